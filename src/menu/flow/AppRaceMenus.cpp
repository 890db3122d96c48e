// The race's menu makers (see AppRaceMenus.h).
#include "menu/flow/AppRaceMenus.h"

#include <utility>

namespace {

// Setter, query and create all go through this one reference, so they share a single slot that
// starts empty.
CAppRaceMenus::Maker& PauseMenuMaker()
{
    static CAppRaceMenus::Maker s_kMaker;
    return s_kMaker;
}

CAppRaceMenus::Maker& AfterRaceMenuMaker()
{
    static CAppRaceMenus::Maker s_kMaker;
    return s_kMaker;
}

} // namespace

// A later call replaces the earlier maker, and installing an empty one takes the pause menu away
// again.
void CAppRaceMenus::SetPauseMenuMaker(Maker maker) { PauseMenuMaker() = std::move(maker); }

void CAppRaceMenus::SetAfterRaceMenuMaker(Maker maker) { AfterRaceMenuMaker() = std::move(maker); }

bool CAppRaceMenus::HasPauseMenu() { return static_cast<bool>(PauseMenuMaker()); }

bool CAppRaceMenus::HasAfterRaceMenu() { return static_cast<bool>(AfterRaceMenuMaker()); }

CAppState* CAppRaceMenus::CreatePauseMenu(std::uint32_t id, bool loadNow, CGameControllerBase* controller)
{
    return PauseMenuMaker() ? PauseMenuMaker()(id, loadNow, controller) : nullptr;
}

CAppState* CAppRaceMenus::CreateAfterRaceMenu(std::uint32_t id, bool loadNow, CGameControllerBase* controller)
{
    // Null comes back without a maker and also when the maker itself returns null, so a true
    // HasAfterRaceMenu does not promise a state.
    return AfterRaceMenuMaker() ? AfterRaceMenuMaker()(id, loadNow, controller) : nullptr;
}
