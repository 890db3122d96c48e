// What screens do with a carousel in a control field, whichever of the three
// carousel kinds the scene made: read and set its item, hang the menu sounds
// and a change handler on it, and the eleven steps (tenths) a volume or
// sensitivity carousel stands for.
#pragma once

#include "menu/game/AppStateWindow.h"

#include <cstdint>

class CVoskMenuControlField;
class CVoskMenuEvent;
class CVoskMenuPropertyInt;

// "CurrentItem" and "ItemCount" of the carousel in the field; null for
// another control or none.
CVoskMenuPropertyInt* AppCarouselItem(const CVoskMenuControlField& field);
CVoskMenuPropertyInt* AppCarouselItemCount(const CVoskMenuControlField& field);
// The committed current item; 0 without a carousel.
std::int32_t AppCarouselValue(const CVoskMenuControlField& field);
// The item the carousel stands on once its change is done (a select right
// after a step reads the new item); fallback without a carousel.
std::int32_t AppCarouselTarget(const CVoskMenuControlField& field, std::int32_t fallback = 0);
// Sets the current item (a text carousel also shows its text); an item
// outside 0 .. count - 1 is ignored.
void AppShowCarouselItem(const CVoskMenuControlField& field, std::int32_t item);
// The carousel plays the focus sound when it loses (or takes) the focus and
// the selection sound when a change of its item begins; changed (when given)
// runs once a change is committed. False, with changed dropped, without a
// carousel in the field.
bool AppRegisterCarousel(CAppStateWindow* window, const CVoskMenuControlField& field, CVoskMenuEvent* changed,
                         CAppStateWindow::FocusSound sound = CAppStateWindow::FOCUS_SOUND_ON_LEAVE);

// The step of a value 0..1 (tenths, rounded: 0.96 is 10; outside or not
// finite clamped) and the value of a step (clamped to 0..10).
std::int32_t AppTenthsToItem(float value);
float AppItemToTenths(std::int32_t item);
