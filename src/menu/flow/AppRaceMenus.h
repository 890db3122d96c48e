// The menus a race shows over itself: the pause menu and the after-race
// menu. The menu screens install their makers at start-up; the race's
// game-flow states create them through here, so the race flow needs no
// screen of its own. Without a maker the menu is not there and the race
// goes on without it.
#pragma once

#include "app/frame/AppState.h"

#include <cstdint>
#include <functional>

class CGameControllerBase;

class CAppRaceMenus {
public:
    // A new menu state with that id for the race of the controller; with
    // loadNow it creates and loads its windows at once (a menu made ahead
    // of use, so that showing it later costs no loading). Null when it cannot
    // be made.
    using Maker = std::function<CAppState*(std::uint32_t id, bool loadNow, CGameControllerBase* controller)>;

    // The pause menu finishes with the player's choice: 2 restart, 3 quit,
    // anything else resumes the race.
    static void SetPauseMenuMaker(Maker maker);
    // The after-race menu finishes when the player has gone through it,
    // leaving the after-race choice in the menu data.
    static void SetAfterRaceMenuMaker(Maker maker);

    static bool HasPauseMenu();
    static bool HasAfterRaceMenu();
    // Null without a maker (or when the maker makes none).
    static CAppState* CreatePauseMenu(std::uint32_t id, bool loadNow, CGameControllerBase* controller);
    static CAppState* CreateAfterRaceMenu(std::uint32_t id, bool loadNow, CGameControllerBase* controller);
};
