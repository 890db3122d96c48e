// The process-wide list of live renderers, which code with renderer-side
// copies walks to address every renderer; it lives with the renderer class.
#pragma once

#include "engine/render/NiRenderer.h"
