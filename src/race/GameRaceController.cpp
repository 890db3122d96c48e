// The game's race (see GameRaceController.h).
#include "race/GameRaceController.h"

#include "app/frame/Application.h"
#include "gamedata/AppDataManager.h"
#include "gamedata/AppFixedDatabase.h"
#include "gamedata/GameRunSettings.h"
#include "level/VoskRandom.h"
#include "race/RaceSwitches.h"
#include "race/control/RaceResults.h"

#include <vector>

void CGameRaceController::Finalize()
{
    if (m_bPrintResults) {
        // A race left (Escape, the window closed) lists the laps driven.
        const std::vector<SRaceResult> results = RaceResultsOf(*this);
        if (!results.empty())
            PrintRaceResults(results, m_bHalted);
    }
    CAppGameCtrl1PlayerRace::Finalize();
    if (m_bRunMadeHere)
        GetRunSettings()->Reset();
}

void CGameRaceController::OnLevelCreated()
{
    CAppGameCtrl1PlayerRace::OnLevelCreated();
    auto* data =
        dynamic_cast<CAppDataManager*>(GetApplication() ? GetApplication()->GetDataManager() : nullptr);
    if (data && !data->GetDatabase().GetLoadError().IsEmpty())
        FailLoad(data->GetDatabase().GetLoadError());
}

namespace {

// Who drives player 1's car: the switches' test driver or autopilot, else
// the player at the keys.
CAppGameCtrl1PlayerRace::EPlayerDriver PlayerDriverOfSwitches()
{
    if (GetRaceSwitches().m_bTestDriver)
        return CAppGameCtrl1PlayerRace::PLAYER_TEST_DRIVER;
    if (GetRaceSwitches().m_bAutopilot)
        return CAppGameCtrl1PlayerRace::PLAYER_AUTOPILOT;
    return CAppGameCtrl1PlayerRace::PLAYER_AT_KEYS;
}

} // namespace

CGameControllerBase* NewGameRaceController(CApplication* application)
{
    const SRaceSwitches& switches = GetRaceSwitches();
    CVoskRCPtr<CGameRunSettings> run = CGameRunSettings::FromApplication(application);
    if (!run.IsValid())
        run = new CGameRunSettings;
    const bool chosen = run->GetPlayerInfos().GetSize() > 0;
    CRaceTrackController::SSettings demo = CRaceTrackController::DemoSettings(application, false);
    if (!chosen) {
        auto* data = dynamic_cast<CAppDataManager*>(application ? application->GetDataManager() : nullptr);
        const bool tables = data && data->GetDatabase().IsLoaded();
        FillRunFromSwitches(*run, switches, tables ? &data->GetDatabase() : nullptr);
        if (data)
            FillLeagueFromRun(data->GetLeagueData(), *run);
    }
    if (switches.m_bHasSeed)
        VoskRandomGlobal().Seed(switches.m_uiSeed);
    auto* controller = new CGameRaceController(run.Get(), demo, application, chosen);
    controller->SetRunMadeHere(!chosen);
    controller->SetPlayerDriver(PlayerDriverOfSwitches());
    // The test driver's race, and a capture counted from the first frame,
    // take frames of a fixed step: the race (and the views before it) show
    // the same frame on any machine.
    if (switches.m_bTestDriver || (switches.m_bCaptureFromFirstFrame && !switches.m_kCaptureFile.IsEmpty()))
        controller->UseFrameStepClock();
    if (!switches.m_kCaptureFile.IsEmpty())
        controller->SetCapture(switches.m_kCaptureFile, switches.m_fCaptureAfter,
                               switches.m_bCaptureFromFirstFrame);
    controller->SetStateLines(switches.m_bStateLines);
    controller->SetPrintResults(switches.m_bStateLines);
    return controller;
}
