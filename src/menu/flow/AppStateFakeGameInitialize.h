// The initialise phase of the testers' start-up (menu mode 1): the
// quick-start menu, then its options menu, then the race; "Back" in the
// options, or a race the choices cannot make, leads to a new quick-start
// menu.
#pragma once

#include "app/frame/AppState.h"
#include "foundation/VoskString.h"

#include <cstdint>

class CAppStateFakeGameInitialize : public CAppState {
public:
    explicit CAppStateFakeGameInitialize(std::uint32_t id);

    // Loads the game data and fonts when not loaded yet, then shows the
    // quick-start menu.
    void OnStart() override;
    // Finishes with result 1 when the options menu ends with 1.
    void DoUpdate() override;

    // 0 a new quick-start menu, 1 a new options menu.
    void SetPhase(std::uint32_t phase);

private:
    // Shown under the next quick-start menu: why the last choice made no race.
    VoskString m_message;
};

// Installs the quick-start menus as the game flow's menus of menu mode 1.
void AppRegisterQuickStartMenus();
