// The race's heads-up overlay scenes: a camera and the 27 named elements
// (speed, nitro and damage bars, the wrong-way and countdown signs and the
// text fields of lap, position, money, speed, gear and times), laid out for
// the whole screen and for a half of a two-player split screen. The bars are
// a marker sliding along its track over the element's animation; the
// countdown's animation shows "3", "2", "1" and "GO" in turn. Labels and
// signs name their words by text id, so they follow the player's language.
#pragma once

#include "engine/core/NiRefObject.h"
#include "engine/scene/NiNode.h"

#include <string>
#include <utility>
#include <vector>

namespace content {

// Scene files (kind "Nif").
inline constexpr const char* kOverlayFile = "data/nif/Overlay.nif";
inline constexpr const char* kOverlayHalfFile = "data/nif/Overlay2.nif";

// A screen box in pixels of a 640-wide view (480 high for the whole screen,
// 240 for a half), x to the right and y down.
struct OverlayBox {
    float x0, y0, x1, y1;
};
// Where an element stands in each layout.
struct OverlayPlace {
    const char* entity;
    OverlayBox whole;
    OverlayBox half;
};
const std::vector<OverlayPlace>& OverlayPlaces();

std::vector<std::pair<std::string, NiPointer<NiNode>>> OverlayScenes();

// Writes both scenes below root, the mounted output; false and the failing
// file in error otherwise.
bool WriteOverlayScenes(const std::string& root, std::string& error);

} // namespace content
