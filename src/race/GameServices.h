// Installs the game's own services into the application frame: the data
// manager and the physics options and template names (the game flow installs
// the root state's phase states). The program calls it once before it
// creates the application object.
#pragma once

#include "app/frame/AppState.h"
#include "foundation/VoskString.h"

#include <cstdint>

void RegisterGameServices();

class CApplication;
class CGameControllerBase;
// The game's run state of one race lives with the menus: their library
// installs its maker at start-up. The factory makes the race's controller.
using GameRaceControllerFactory = CGameControllerBase* (*)(CApplication* application);
using GameRunStateMaker = CAppState* (*)(const VoskString& name, std::uint32_t id,
                                         GameRaceControllerFactory factory);
void SetGameRunStateMaker(GameRunStateMaker maker);
// The run state of a race with the game's race controller; null while no
// maker is installed.
CAppState* NewGameRunState(const char* name, std::uint32_t id);
