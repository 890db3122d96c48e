// The front end's main menu scene: the game's name over four rows of text
// carousels (single player, multiplayer, options, extras), each with its
// caption, and the exit button below them.
#pragma once

#include "engine/core/NiRefObject.h"
#include "engine/scene/NiNode.h"

namespace content {

inline constexpr const char* kMenuMainFile = "data/menu/ScrMainMenu.nif";
// The texts of the rows' items, in row order, and of the captions.
inline constexpr int kMainMenuRowItems[4] = {4, 2, 6, 3};

NiPointer<NiNode> MainMenuScene();

} // namespace content
