// Fixture scenes of the value, marker and choice controls of the menus: a
// progress bar of five items, a slider whose thumb has one keyframe per
// position, a three-state control, a focus follower over three buttons, a
// mouse cursor scene with its camera, the three carousels (a strip with one
// keyframe per item), the character wheel (one keyframe per character) with
// its label, and an edit grid whose cells show their characters. Every control's ranges are frame-addressed
// (frames of 1/30 s) on position keys of its own node, so a test reads the
// frame a control shows from where its node stands. Each key list ends one
// frame after its last range: a looping controller shows its end time as
// its start.
#pragma once

#include "engine/core/NiRefObject.h"
#include "engine/scene/NiNode.h"

#include <string>
#include <utility>
#include <vector>

namespace content {

// Scene files (kind "Menu").
inline constexpr const char* kMenuProgressFile = "data/menu/ScrFixtureProgress.nif";
inline constexpr const char* kMenuSliderFile = "data/menu/ScrFixtureSlider.nif";
inline constexpr const char* kMenuStateFile = "data/menu/ScrFixtureState.nif";
inline constexpr const char* kMenuFollowerFile = "data/menu/ScrFixtureFollower.nif";
inline constexpr const char* kMenuMouseFile = "data/menu/ScrFixtureMouse.nif";
// A screen of a car carousel (four cars), a name wheel (characters
// kSessionWheelItems typed into a label) and a volume slider, with a focus
// marker, drawn with coloured boxes: each row's current item stands in the
// middle of the view of a camera at the origin looking along +x.
inline constexpr const char* kMenuSessionFile = "data/menu/ScrFixtureSession.nif";
inline constexpr const char* kSessionWheelItems = "ABC~";
inline constexpr int kSessionCars = 4;
inline constexpr int kSessionFramesPerCar = 10;

// The carousels, the character wheel and the edit grid; their items and
// characters have one keyframe each (a carousel's strip, the wheel).
inline constexpr const char* kMenuFixtureCarouselFile = "data/menu/ScrFixtureCarousel.nif";
inline constexpr const char* kMenuFixtureCarouselSimpleFile = "data/menu/ScrFixtureCarouselSimple.nif";
inline constexpr const char* kMenuFixtureCarouselTextFile = "data/menu/ScrFixtureCarouselText.nif";
inline constexpr const char* kMenuFixtureEditFile = "data/menu/ScrFixtureEdit.nif";
inline constexpr const char* kMenuFixtureEditGridFile = "data/menu/ScrFixtureEditGrid.nif";

// Items of the carousels, characters of the wheel and of the grid.
inline constexpr int kMenuFixtureCarouselItems = 4;
inline constexpr int kMenuFixtureFramesPerItem = 10;
inline constexpr const char* kMenuFixtureWheelItems = "ABC~";
inline constexpr const char* kMenuFixtureGridCharacters = "ABCDE~";

// Places of the fixtures' nodes: the slider's thumb stands at x =
// kThumbStartX + position * kThumbStepX; the follower's marker at y = -0.5
// per button below the first; a lit progress item rises to z = 0.3.
inline constexpr float kThumbStartX = -0.8f;
inline constexpr float kThumbStepX = 0.4f;
inline constexpr int kSliderPositions = 5;
inline constexpr int kProgressItems = 5;

// The scenes by file name, each a root holding one window node
// ("AppWindow") with its controls, or (the mouse) one cursor node.
std::vector<std::pair<std::string, NiPointer<NiNode>>> MenuControlScenes();

// Writes the scenes below root, the mounted output; false and the failing
// file in error otherwise.
bool WriteMenuControlScenes(const std::string& root, std::string& error);

} // namespace content
