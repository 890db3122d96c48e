// Game-flow states of the initialise, run and finalise phases (see
// AppStateGameFlow.h).
#include "menu/flow/AppStateGameFlow.h"

#include "app/frame/Application.h"
#include "gamedata/AppDataManager.h"
#include "level/VoskLevelLog.h"
#include "menu/flow/AppGameFlowMenus.h"

// Turns the outcome of menus and races into the small result numbers the root works with. The
// initialise state shows an empty marker first, swaps it for the menus on the update that finds
// the marker finished, and translates the menus' result when they finish. The finalise state has
// no sub-states and decides everything in its start.
CAppStateGameInitialize::CAppStateGameInitialize(std::uint32_t id, std::uint32_t menuMode)
    : CAppState(VoskString("AppStateGameInitialize"), id), m_uiMenuMode(menuMode)
{
}

void CAppStateGameInitialize::OnStart() { SetPhase(PHASE_MARKER); }

void CAppStateGameInitialize::SetPhase(std::uint32_t phase)
{
    if (phase == PHASE_MARKER) {
        SetSubState(new CAppStateNull(PHASE_MARKER));
        return;
    }
    // The marker is dropped before the menus are made, so if making them fails the state finishes
    // with no sub-state left.
    SetSubState(nullptr);
    // Only mode 1 gives the quick-start menus; 0 and 2 both give the front end.
    CVoskRCPtr<CAppState> menu(m_uiMenuMode == 1 ? CAppGameFlowMenus::CreateQuickStart(PHASE_MENU)
                                                 : CAppGameFlowMenus::CreateFrontEnd(PHASE_MENU));
    if (menu.IsNull()) {
        VoskLevelLog("game flow: the %s cannot be made; the game ends",
                     m_uiMenuMode == 1 ? "quick-start menus" : "front-end menus");
        SetResult(0);
        SetFinished(true);
        return;
    }
    SetSubState(menu.Get());
}

void CAppStateGameInitialize::DoUpdate()
{
    CAppState::DoUpdate();
    CVoskRCPtr<CAppState> sub(GetSubState());
    if (sub.IsNull() || !sub->IsFinished())
        return;
    if (sub->GetId() == PHASE_MARKER) {
        SetPhase(PHASE_MENU);
        return;
    }
    // A result other than these two sets nothing, and the state finishes with the result it
    // already had.
    if (sub->GetResult() == MENU_RACE)
        SetResult(1);
    else if (sub->GetResult() == MENU_EXIT)
        SetResult(0);
    SetFinished(true);
}

CAppStateGameFinalize::CAppStateGameFinalize(std::uint32_t id, bool menus)
    : CAppState(VoskString("AppStateGameFinalize"), id), m_bMenus(menus)
{
}

std::uint32_t CAppStateGameFinalize::ResultOfChoice(std::uint32_t choice, bool menus)
{
    // For example, choice 5 gives 2 with menus and 0 without, while choice 3 gives 1 in both
    // cases.
    switch (choice) {
    case 1:
    case 3:
        return 1;
    case 2:
    case 4:
    case 5:
    case 6:
        return menus ? 2 : 0;
    default:
        return 0;
    }
}

void CAppStateGameFinalize::OnStart()
{
    auto* app = dynamic_cast<CApplication*>(GetApplication());
    auto* data = dynamic_cast<CAppDataManager*>(app ? app->GetDataManager() : nullptr);
    // The start clears the flag again right after this; the root reads the
    // result on its next update.
    SetFinished(true);
    // Without a data manager the choice counts as 0, which ends the game.
    SetResult(ResultOfChoice(data ? data->GetAfterRaceChoice() : 0, m_bMenus));
}

CAppStateFakeGameRun::CAppStateFakeGameRun(std::uint32_t id)
    : CAppState(VoskString("AppStateFakeGameRun"), id)
{
}

CAppStateFakeGameFinalize::CAppStateFakeGameFinalize(std::uint32_t id)
    : CAppState(VoskString("AppStateFakeGameFinalize"), id)
{
}
