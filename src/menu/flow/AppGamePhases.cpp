// The root state's phase states (see AppGamePhases.h).
#include "menu/flow/AppGamePhases.h"

#include "app/frame/AppGameServices.h"
#include "app/frame/Application.h"
#include "gamedata/AppDataManager.h"
#include "menu/flow/AppStateGameBoot.h"
#include "menu/flow/AppStateGameFlow.h"
#include "race/AppStateDemoScene.h"
#include "race/GameServices.h"
#include "race/RaceSwitches.h"

namespace {

// The initialise state of a menu mode that has menus. The race switches go
// straight into the race (the run fills itself from them), or show the demo
// scene, which ends the game when the player leaves it.
CAppState* NewInitializeState(std::uint32_t phase, std::uint32_t menuMode)
{
    const SRaceSwitches& switches = GetRaceSwitches();
    if (switches.m_bDemoScene)
        return new CAppStateDemoScene(
            VoskString(menuMode == 1 ? "AppStateFakeGameInitialize" : "AppStateGameInitialize"), phase);
    if (switches.m_bStraightToRace) {
        CAppStateNull* marker = new CAppStateNull(phase);
        marker->SetResult(1);
        return marker;
    }
    return new CAppStateGameInitialize(phase, menuMode);
}

void CreatePhaseState(CVoskRCPtr<CAppState>& out, std::uint32_t phase)
{
    auto* app = dynamic_cast<CApplication*>(GetApplication());
    auto* data = dynamic_cast<CAppDataManager*>(app ? app->GetDataManager() : nullptr);
    // Before the boot phase has stored its modes the manager holds 2 and 2.
    AppCreateGamePhaseState(out, phase, data ? data->GetMenuMode() : 2, data ? data->GetGameMode() : 2);
}

} // namespace

void AppCreateGamePhaseState(CVoskRCPtr<CAppState>& out, std::uint32_t phase, std::uint32_t menuMode,
                             std::uint32_t gameMode)
{
    out = nullptr;
    switch (phase) {
    case CAppStateApplication::PHASE_BOOT:
        out = new CAppStateGameBoot(phase);
        break;
    case CAppStateApplication::PHASE_INITIALIZE:
        if (menuMode == 0 || menuMode == 1) {
            out = NewInitializeState(phase, menuMode);
        } else if (menuMode == 2) {
            CAppStateNull* marker = new CAppStateNull(phase);
            marker->SetResult(1);
            out = marker;
        }
        break;
    case CAppStateApplication::PHASE_RUN:
        if (gameMode == 0 || gameMode == 3 || GetRaceSwitches().m_bStraightToRace)
            out = NewGameRunState("AppStateGameRun", phase);
        else if (gameMode == 1)
            out = new CAppStateFakeGameRun(phase);
        else if (gameMode == 2)
            out = new CAppStateNull(phase);
        break;
    case CAppStateApplication::PHASE_FINALIZE:
        // The switches' race has no menus to go back to.
        if (GetRaceSwitches().m_bStraightToRace && menuMode <= 2)
            out = new CAppStateGameFinalize(phase, false);
        else if (menuMode == 0)
            out = new CAppStateGameFinalize(phase);
        else if (menuMode == 1)
            out = new CAppStateFakeGameFinalize(phase);
        else if (menuMode == 2)
            out = new CAppStateNull(phase);
        break;
    default:
        break;
    }
}

void AppRegisterGameFlow()
{
    SAppGameServices services = GetAppGameServices();
    services.pfnCreatePhaseState = &CreatePhaseState;
    SetAppGameServices(services);
}
