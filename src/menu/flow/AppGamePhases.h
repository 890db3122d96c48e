// The root state's phase states by start-up mode: the boot state always;
// initialise and finalise by the menu mode (0 the front end, 1 the
// quick-start menus, 2 empty markers); run by the game mode (0 and 3 a race,
// 1 none, 2 an empty marker); no state for other modes. The race switches of
// the command line go from the boot straight into a race and end the game
// after it unless it is raced again.
#pragma once

#include "app/frame/AppState.h"
#include "foundation/VoskRC.h"

#include <cstdint>

void AppCreateGamePhaseState(CVoskRCPtr<CAppState>& out, std::uint32_t phase, std::uint32_t menuMode,
                             std::uint32_t gameMode);

// Installs the phase states into the application frame's game services
// (after RegisterGameServices, whose other services it keeps).
void AppRegisterGameFlow();
