// The game's services for the application frame (see GameServices.h).
#include "race/GameServices.h"

#include "app/frame/AppGameServices.h"
#include "app/frame/Application.h"
#include "gamedata/AppDataManager.h"
#include "gamedata/AppFixedDatabase.h"
#include "gamedata/AppGameData.h"
#include "gamedata/GameRunSettings.h"
#include "level/VoskRandom.h"
#include "physics/GlobalPhysicsOptions.h"
#include "race/control/AppGameCtrl1PlayerRace.h"
#include "race/control/RaceResults.h"
#include "race/control/RaceTrackController.h"
#include "trackside/TracksideTypes.h"
#include "vehicle/core/Vehicle.h"
#include "vehicle/physics/GOPhysicalVehicle.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace {

SRaceSwitches s_kSwitches;
GameRunStateMaker s_pfnRunStateMaker = nullptr;

CAppDataManagerBase* CreateDataManager() { return new CAppDataManager; }

// The game's race: it cannot start without the tables it needs, and with the
// state lines it prints its results when it ends.
class CGameRaceController : public CAppGameCtrl1PlayerRace {
public:
    using CAppGameCtrl1PlayerRace::CAppGameCtrl1PlayerRace;

    void Finalize() override
    {
        if (m_bPrintResults) {
            // A race left (Escape, the window closed) lists the laps driven.
            const std::vector<SRaceResult> results = RaceResultsOf(*this);
            if (!results.empty())
                PrintRaceResults(results, m_bHalted);
        }
        CAppGameCtrl1PlayerRace::Finalize();
        // A race made from the switches is no race the menus chose: racing
        // again makes it afresh.
        if (m_bRunMadeHere)
            GetRunSettings()->Reset();
    }

    void SetRunMadeHere(bool made) { m_bRunMadeHere = made; }
    void SetPrintResults(bool print) { m_bPrintResults = print; }

protected:
    // A table the race needs that did not load whole: the race cannot start,
    // and says why.
    void OnLevelCreated() override
    {
        CAppGameCtrl1PlayerRace::OnLevelCreated();
        auto* data =
            dynamic_cast<CAppDataManager*>(GetApplication() ? GetApplication()->GetDataManager() : nullptr);
        if (data && !data->GetDatabase().GetLoadError().IsEmpty())
            FailLoad(data->GetDatabase().GetLoadError());
    }

private:
    bool m_bRunMadeHere = false;
    bool m_bPrintResults = false;
};

// The switches' race as the run's league data, as the menus would have set
// it up: the race's results go there, and the after-race menu reads them.
void KeepRunInLeague(CAppLeagueData& league, const CGameRunSettings& run)
{
    league.Reset();
    league.m_uiPlayMode = static_cast<std::uint32_t>(std::max(run.GetPlayMode(), 0));
    league.m_uiDifficulty = run.m_uiDifficulty;
    league.m_fValueF = run.m_fValueF;
    if (CAppLeagueTrackData* race = league.AddRace()) {
        race->m_uiTrackId = static_cast<std::uint32_t>(run.m_iTrackId > 0 ? run.m_iTrackId : 1);
        race->m_uiLapCount = run.m_uiLapCount;
        race->m_uiTimeOfDay = run.m_uiTimeOfDay;
    }
    std::uint32_t humans = 0;
    for (const CVoskRCPtr<CPlayerInfo>& info : run.GetPlayerInfos()) {
        CAppLeagueRacerData* racer = league.AddRacer(info->m_uiKind);
        if (!racer)
            break;
        racer->Set(1, info->m_uiCarId);
        racer->Set(2, info->m_uiPaint);
        racer->Set(3, info->IsHuman() ? info->m_uiPreset : 0);
        racer->Set(6, info->m_uiRole);
        racer->Set(7, info->m_uiStartPosition);
        humans += info->IsHuman() ? 1 : 0;
    }
    league.m_uiPlayerMode = humans > 1 ? 1 : 0;
}

// Who drives player 1's car: the switches' test driver or autopilot, else
// the player at the keys.
CAppGameCtrl1PlayerRace::EPlayerDriver PlayerDriverOfSwitches()
{
    if (s_kSwitches.m_bTestDriver)
        return CAppGameCtrl1PlayerRace::PLAYER_TEST_DRIVER;
    if (s_kSwitches.m_bAutopilot)
        return CAppGameCtrl1PlayerRace::PLAYER_AUTOPILOT;
    return CAppGameCtrl1PlayerRace::PLAYER_AT_KEYS;
}

// The race of the game-run settings; a run the menus did not fill is the
// switches' race. The test driver and the autopilot drive the player's car in
// the same race a player gets.
CGameControllerBase* NewRaceController(CApplication* application)
{
    CVoskRCPtr<CGameRunSettings> run = CGameRunSettings::FromApplication(application);
    if (!run.IsValid())
        run = new CGameRunSettings;
    const bool chosen = run->GetPlayerInfos().GetSize() > 0;
    CRaceTrackController::SSettings demo = CRaceTrackController::DemoSettings(application, false);
    if (!chosen) {
        auto* data = dynamic_cast<CAppDataManager*>(application ? application->GetDataManager() : nullptr);
        const bool tables = data && data->GetDatabase().IsLoaded();
        FillRunFromSwitches(*run, s_kSwitches, tables ? &data->GetDatabase() : nullptr);
        if (data)
            KeepRunInLeague(data->GetLeagueData(), *run);
    }
    if (s_kSwitches.m_bHasSeed)
        VoskRandomGlobal().Seed(s_kSwitches.m_uiSeed);
    auto* controller = new CGameRaceController(run.Get(), demo, application, chosen);
    controller->SetRunMadeHere(!chosen);
    controller->SetPlayerDriver(PlayerDriverOfSwitches());
    // The test driver's race, and a capture counted from the first frame,
    // take frames of a fixed step: the race (and the views before it) show
    // the same frame on any machine.
    if (s_kSwitches.m_bTestDriver ||
        (s_kSwitches.m_bCaptureFromFirstFrame && !s_kSwitches.m_kCaptureFile.IsEmpty()))
        controller->UseFrameStepClock();
    if (!s_kSwitches.m_kCaptureFile.IsEmpty())
        controller->SetCapture(s_kSwitches.m_kCaptureFile, s_kSwitches.m_fCaptureAfter,
                               s_kSwitches.m_bCaptureFromFirstFrame);
    controller->SetStateLines(s_kSwitches.m_bStateLines);
    controller->SetPrintResults(s_kSwitches.m_bStateLines);
    return controller;
}

void ReadPhysicsOptions(CVoskIniFile* mainSettings)
{
    if (mainSettings)
        GlobalPhysicsOptions::GetInstance().Read(*mainSettings);
}

} // namespace

void FillRunFromSwitches(CGameRunSettings& run, const SRaceSwitches& switches, const CAppFixedDatabase* db)
{
    // Player 1 stands on the first place; the opponents take the places of
    // the other column first (a racer straight behind the standing player
    // would drive into it), then the rest of the grid.
    static constexpr std::uint32_t kOpponentPlaces[] = {1, 3, 5, 2, 4};
    constexpr std::int32_t kDefaultOpponents = 3;
    constexpr std::uint32_t kDefaultLaps = 4;
    run.SetPlayMode(CGameRunSettings::PLAY_MODE_RACE);
    run.m_uiLapCount = switches.m_iLaps > 0 ? static_cast<std::uint32_t>(switches.m_iLaps) : kDefaultLaps;
    auto* player = new CPlayerInfo;
    player->m_uiKind = 1;
    run.AddPlayerInfo(player);
    if (switches.m_bTwoPlayers) {
        auto* second = new CPlayerInfo;
        second->m_uiKind = 2;
        second->m_uiStartPosition = 1;
        run.AddPlayerInfo(second);
    }
    if (switches.m_bTimeTrial) {
        run.SetPlayMode(CGameRunSettings::PLAY_MODE_TIME_TRIAL);
        return;
    }
    // Player 2 takes the first of the opponents' places.
    const std::int32_t skip = switches.m_bTwoPlayers ? 1 : 0;
    const std::int32_t opponents =
        std::clamp(switches.m_iOpponents < 0 ? kDefaultOpponents : switches.m_iOpponents, 0,
                   std::int32_t(std::size(kOpponentPlaces)) - skip);
    for (std::int32_t racer = 0; racer < opponents; ++racer) {
        auto* computer = new CPlayerInfo;
        computer->m_uiKind = 3 + std::uint32_t(racer);
        computer->m_uiCarId = 2;
        computer->m_uiStartPosition = kOpponentPlaces[racer + skip];
        computer->m_uiPaint = 1 + std::uint32_t(racer) % 3;
        run.AddPlayerInfo(computer);
    }
    if (!db || switches.m_bTwoPlayers || switches.m_iOpponents >= 0)
        return;
    // A new game's quick race.
    if (const std::uint32_t tracks = db->GetTrackTable()->GetRecordCount())
        if (const CTrack* track = db->GetTrackAt(tracks - 1))
            run.m_iTrackId = track->GetId();
    if (const std::uint32_t cars = db->GetCarsTable()->GetRecordCount())
        if (const CCars* car = db->GetCarAt(cars - 1))
            player->m_uiCarId = static_cast<std::uint32_t>(car->GetId());
    run.m_ucTraffic = 1;
    run.m_ucPolice = 1;
}

void SetRaceSwitches(const SRaceSwitches& switches) { s_kSwitches = switches; }

void SetGameRunStateMaker(GameRunStateMaker maker) { s_pfnRunStateMaker = maker; }

CAppState* NewGameRunState(const char* name, std::uint32_t id)
{
    return s_pfnRunStateMaker ? s_pfnRunStateMaker(VoskString(name), id, &NewRaceController) : nullptr;
}

const SRaceSwitches& GetRaceSwitches() { return s_kSwitches; }

void RegisterGameServices()
{
    SAppGameServices services;
    services.pfnCreateDataManager = &CreateDataManager;
    services.pfnReadPhysicsOptions = &ReadPhysicsOptions;
    services.pfnReadPhysicsTemplateName = &CGOPhysicalVehicle::ReadPhysicsTemplateName;
    SetAppGameServices(services);
    CRaceTrackController::AddTypeRegistrar(&RegisterVehicleTypes);
    CRaceTrackController::AddTypeRegistrar(
        static_cast<CRaceTrackController::ContextTypeRegistrar>(&RegisterTracksideTypes));
}
