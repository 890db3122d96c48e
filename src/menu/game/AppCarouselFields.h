// The properties shared by the three carousel kinds, reached through the
// field a window binds a carousel with, whatever kind the scene made.
#pragma once

#include "menu/framework/VoskMenuProperty.h"

class CVoskMenuControlField;

// "CurrentItem" and "ItemCount" of the bound carousel; null when the field
// holds no carousel.
CVoskMenuPropertyInt* AppCarouselCurrentItem(const CVoskMenuControlField& field);
CVoskMenuPropertyInt* AppCarouselItemCount(const CVoskMenuControlField& field);
