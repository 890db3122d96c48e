// The menus the game flow runs between races: the front end (menu mode 0)
// and the quick-start menus (menu mode 1). Each menu library installs its
// maker at start-up; the game flow's initialise phase creates the menu state
// through here. Without a maker the menu is not there and the initialise
// phase ends at once.
#pragma once

#include "app/frame/AppState.h"

#include <cstdint>
#include <functional>

class CAppGameFlowMenus {
public:
    // A new menu state with that id; it finishes when the player leaves the
    // menus, with the state's result and the game-run settings filled for the
    // race that follows. Null when it cannot be made.
    using Maker = std::function<CAppState*(std::uint32_t id)>;
    static void SetFrontEndMaker(Maker maker);
    static void SetQuickStartMaker(Maker maker);
    static bool HasFrontEnd();
    static bool HasQuickStart();
    static CAppState* CreateFrontEnd(std::uint32_t id);
    static CAppState* CreateQuickStart(std::uint32_t id);
};
