// Boot phase (see AppStateGameBoot.h).
#include "menu/flow/AppStateGameBoot.h"

#include "app/frame/Application.h"
#include "foundation/VoskIniFile.h"
#include "gamedata/AppDataManager.h"
#include "level/VoskLevelLog.h"
#include "menu/flow/AppStateMenuBootDemo.h"
#include "race/RaceSwitches.h"

namespace {

// Runs the boot as a chain of sub-states: OnStart reads the two start-up modes, hands them to the
// data manager and enters the first marker, and DoUpdate picks the next phase when the current
// sub-state reports finished. Each sub-state carries its phase as its id, and that id is what
// DoUpdate switches on. The modes are checked again wherever they matter: for the log line, for
// skipping the show and for the failing result.
CApplication* BootApp() { return dynamic_cast<CApplication*>(GetApplication()); }

// The demo scene goes without the show; so do the race switches, but for the
// saved game.
bool SkipsTheShow() { return GetRaceSwitches().m_bDemoScene; }

} // namespace

CAppStateGameBoot::CAppStateGameBoot(std::uint32_t id) : CAppState(VoskString("AppStateGameBoot"), id) {}

bool CAppStateGameBoot::AreModesValid(std::int32_t menuMode, std::int32_t gameMode)
{
    return menuMode >= 0 && menuMode <= 2 && gameMode >= 0 && gameMode <= 3;
}

void CAppStateGameBoot::OnStart()
{
    CApplication* app = BootApp();
    if (CVoskIniFile* settings = app ? app->GetMainSettings() : nullptr) {
        if (CVoskIniSection* boot = settings->GetSection("Boot")) {
            // The member is its own default, so without settings or a stored value the 1 from its
            // declaration stays in force.
            m_iMenuMode = boot->GetOrAddInt("Menu Mode", m_iMenuMode);
            m_iGameMode = boot->GetOrAddInt("Game Mode", m_iGameMode);
        }
    }
    if (!AreModesValid(m_iMenuMode, m_iGameMode))
        VoskLevelLog(
            "[Boot] \"Menu Mode\" %d and \"Game Mode\" %d: menu modes are 0 to 2 and game modes 0 to 3; "
            "the game ends",
            m_iMenuMode, m_iGameMode);
    if (auto* data = dynamic_cast<CAppDataManager*>(app ? app->GetDataManager() : nullptr)) {
        data->SetMenuMode(static_cast<std::uint32_t>(m_iMenuMode));
        data->SetGameMode(static_cast<std::uint32_t>(m_iGameMode));
        // Without the show, the language is set here.
        if (SkipsTheShow())
            if (CVoskIniFile* settings = app->GetMainSettings())
                data->ApplyLanguageSetting(*settings);
    }
    SetPhase(PHASE_FIRST);
}

void CAppStateGameBoot::OnStop() { SetSubState(nullptr); }

void CAppStateGameBoot::SetPhase(std::uint32_t phase)
{
    // Both markers share this branch and differ only by id. A phase that is neither a marker nor
    // the show, such as 1, leaves the current sub-state in place.
    if (phase == PHASE_FIRST || phase == PHASE_FINISHED)
        SetSubState(new CAppStateNull(phase));
    else if (phase == PHASE_SHOW) {
        CAppStateMenuBootDemo* show = new CAppStateMenuBootDemo(phase);
        show->SetSavedGameOnly(GetRaceSwitches().m_bStraightToRace);
        SetSubState(show);
    }
}

void CAppStateGameBoot::DoUpdate()
{
    CAppState::DoUpdate();
    // The counted pointer keeps the finished sub-state alive while SetPhase puts another in its
    // place.
    CVoskRCPtr<CAppState> sub(GetSubState());
    if (sub.IsNull() || !sub->IsFinished())
        return;
    switch (sub->GetId()) {
    case PHASE_FIRST:
        // Modes without a game flow end the program before any show.
        if (!AreModesValid(m_iMenuMode, m_iGameMode) || SkipsTheShow())
            SetPhase(PHASE_FINISHED);
        else
            SetPhase(PHASE_SHOW);
        break;
    case PHASE_SHOW:
        SetPhase(PHASE_FINISHED);
        break;
    case PHASE_FINISHED:
        if (!AreModesValid(m_iMenuMode, m_iGameMode)) {
            // Result and exit code are set before the finished flag, so whoever sees the boot
            // finished also finds its outcome.
            SetResult(1);
            if (CApplication* app = BootApp())
                app->SetExitCode(kBadModesExitCode);
        }
        SetFinished(true);
        break;
    default:
        break;
    }
}
