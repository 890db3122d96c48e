// The game's services for the application frame (see GameServices.h).
#include "race/GameServices.h"

#include "app/frame/AppGameServices.h"
#include "app/frame/Application.h"
#include "foundation/VoskLoadReport.h"
#include "gamedata/AppDataManager.h"
#include "gamedata/AppFixedDatabase.h"
#include "gamedata/AppGameData.h"
#include "gamedata/GameRunSettings.h"
#include "level/VoskLevelLog.h"
#include "level/VoskRandom.h"
#include "physics/GlobalPhysicsOptions.h"
#include "platform/system/PlatformConsole.h"
#include "race/AppStateDemoScene.h"
#include "race/AppStateStandInRaces.h"
#include "race/control/AppGameCtrl1PlayerRace.h"
#include "race/control/RaceTrackController.h"
#include "race/standin/StandInSaveGame.h"
#include "trackside/TracksideTypes.h"
#include "vehicle/core/Vehicle.h"
#include "vehicle/physics/GOPhysicalVehicle.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace {

SStandInOptions s_kStandIn;
GameRunStateMaker s_pfnRunStateMaker = nullptr;

CAppDataManagerBase* CreateDataManager() { return new CAppDataManager; }

// The after-race choice to race again.
constexpr std::uint32_t kChoiceRetry = 1;

// The results screen's lines of the last stand-in race (taken once).
std::vector<VoskString> s_kResultLines;

// What reading the saved game found at the start; its message is shown once
// on the results screen (the terminal has it at once).
SSavedGameLoad s_kSavedGame;
bool s_bSavedGameShown = false;

std::vector<VoskString> TakeStandInResultLines()
{
    std::vector<VoskString> lines;
    lines.swap(s_kResultLines);
    return lines;
}

// The game's race of the stand-in start-up: the saved game is read before
// it; after it the results are logged, player 1's best lap is kept as a
// highscore of the track and the race's choices as the quick-race choices,
// and the saved game is written.
class CStandInRaceController : public CAppGameCtrl1PlayerRace {
public:
    using CAppGameCtrl1PlayerRace::CAppGameCtrl1PlayerRace;

    void Finalize() override
    {
        // A race left (Escape, the window closed) lists the laps driven and
        // keeps none of them.
        const bool left = m_bHalted;
        const std::vector<SStandInResult> results = StandInResultsOf(*this);
        s_kResultLines.clear();
        // The after-race menu has shown the results and kept the best laps.
        const bool menu = s_kStandIn.m_bAfterRaceMenu;
        if (!results.empty())
            LogStandInResults(results, left);
        if (!results.empty() && !menu) {
            s_kResultLines.push_back(VoskString(left ? "Race left (Enter to race again, Escape to leave)"
                                                     : "Results (Enter to race again, Escape to leave)"));
            for (std::size_t i = 0; i < results.size(); ++i)
                s_kResultLines.push_back(StandInResultLine(i, results[i], left));
        }
        // This race's best lap (any racer's, driven), then the track's best
        // lap as kept: a player's lap that went into the highscores, or an
        // earlier one.
        auto tell = [](const VoskString& line) {
            s_kResultLines.push_back(line);
            std::printf("%s%s\n", PlatformConsolePrefix(), line.GetChars());
            std::fflush(stdout);
        };
        float best = 0.0f;
        VoskString holder;
        if (!menu && StandInBestLapOf(results, best, holder))
            tell(VoskString::Format("Best lap of this race: %.3f s (%s)", double(best), holder.GetChars()));
        auto* data =
            dynamic_cast<CAppDataManager*>(GetApplication() ? GetApplication()->GetDataManager() : nullptr);
        if (data && data->GetDatabase().IsLoaded() && !results.empty()) {
            CAppGameData& game = data->GetGameData();
            const CGameRunSettings& run = *GetRunSettings();
            const std::int32_t track = run.m_iTrackId > 0 ? run.m_iTrackId : 1;
            if (!left && !menu)
                for (const SStandInResult& r : results)
                    if (r.m_bHuman && r.m_fBestLap > 0.0f)
                        KeepStandInBestLap(game, track, r.m_fBestLap, r.m_kName);
            float kept = 0.0f;
            VoskString keptHolder;
            if (!menu && game.GetHighscores().GetBestHighscore(track, kept, keptHolder) && kept > 0.0f)
                tell(VoskString::Format("Best lap of the track: %.3f s (%s)", double(kept),
                                        keptHolder.GetChars()));
            KeepStandInChoices(game, run, &data->GetDatabase());
            const VoskString path = StandInSaveGamePath(game);
            if (!path.IsEmpty() &&
                !WriteStandInSaveGame(game, data->GetDatabase(), path.GetChars(), s_kSavedGame))
                VoskLevelLog("the saved game cannot be written: %s", path.GetChars());
        }
        if (!s_kSavedGame.m_kMessage.IsEmpty() && !s_bSavedGameShown && !s_kResultLines.empty()) {
            s_bSavedGameShown = true;
            s_kResultLines.push_back(VoskString("Your saved game:"));
            s_kResultLines.push_back(s_kSavedGame.m_kMessage);
        }
        CAppGameCtrl1PlayerRace::Finalize();
        // A race made here is no race the menus chose: racing again makes
        // it afresh.
        if (m_bRunMadeHere)
            GetRunSettings()->Reset();
    }

    void SetRunMadeHere(bool made) { m_bRunMadeHere = made; }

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
};

// Reads the saved game (highscores and choices of earlier runs) once.
void ReadStandInSavedGame(CApplication* application)
{
    static bool s_bRead = false;
    auto* data = dynamic_cast<CAppDataManager*>(application ? application->GetDataManager() : nullptr);
    if (s_bRead || !data || !data->GetDatabase().IsLoaded())
        return;
    s_bRead = true;
    const VoskString path = StandInSaveGamePath(data->GetGameData());
    if (path.IsEmpty())
        return;
    ReadStandInSaveGame(data->GetGameData(), data->GetDatabase(), path.GetChars(), &s_kSavedGame);
    if (!s_kSavedGame.m_kMessage.IsEmpty())
        VoskTellPlayer(s_kSavedGame.m_kMessage.GetChars());
}

// The stand-in's race as the run's league data, as the menus would have set
// it up: the race's results go there, and the after-race menu reads them.
void KeepStandInRunInLeague(CAppLeagueData& league, const CGameRunSettings& run)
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
CAppGameCtrl1PlayerRace::EPlayerDriver StandInPlayerDriver()
{
    if (s_kStandIn.m_bTestDriver)
        return CAppGameCtrl1PlayerRace::PLAYER_TEST_DRIVER;
    if (s_kStandIn.m_bAutopilot)
        return CAppGameCtrl1PlayerRace::PLAYER_AUTOPILOT;
    return CAppGameCtrl1PlayerRace::PLAYER_AT_KEYS;
}

// The race of the game-run settings. Until the menus fill them, a run
// without participants is the stand-in's race: the command line's, else the
// saved quick-race choices, with the laps of StandInLaps. The test driver and
// the autopilot drive the player's car in the same race a player gets.
CGameControllerBase* NewRaceController(CApplication* application)
{
    CVoskRCPtr<CGameRunSettings> run = CGameRunSettings::FromApplication(application);
    if (!run.IsValid())
        run = new CGameRunSettings;
    const bool chosen = run->GetPlayerInfos().GetSize() > 0;
    CRaceTrackController::SSettings demo = CRaceTrackController::DemoSettings(application, false);
    ReadStandInSavedGame(application);
    // A race the menus did not set up: the command line's race, else the
    // saved quick-race choices.
    if (!chosen) {
        auto* data = dynamic_cast<CAppDataManager*>(application ? application->GetDataManager() : nullptr);
        const bool saved = data && data->GetDatabase().IsLoaded();
        if (!HasStandInRaceSwitches(s_kStandIn) && saved)
            FillStandInRunFromChoices(*run, data->GetGameData().GetQuickRace(), data->GetDatabase());
        else
            FillStandInRun(*run, s_kStandIn);
        run->m_uiLapCount =
            StandInLaps(s_kStandIn, saved ? data->GetGameData().GetQuickRace() : CAppGameDataQuickRace());
        if (data)
            KeepStandInRunInLeague(data->GetLeagueData(), *run);
    }
    if (s_kStandIn.m_bHasSeed)
        VoskRandomGlobal().Seed(s_kStandIn.m_uiSeed);
    auto* controller = new CStandInRaceController(run.Get(), demo, application, chosen);
    controller->SetRunMadeHere(!chosen);
    controller->SetPlayerDriver(StandInPlayerDriver());
    // The test driver's race, and a capture counted from the first frame,
    // take frames of a fixed step: the race (and the views before it) show
    // the same frame on any machine.
    if (s_kStandIn.m_bTestDriver ||
        (s_kStandIn.m_bCaptureFromFirstFrame && !s_kStandIn.m_kCaptureFile.IsEmpty()))
        controller->UseFrameStepClock();
    if (!s_kStandIn.m_kCaptureFile.IsEmpty())
        controller->SetCapture(s_kStandIn.m_kCaptureFile, s_kStandIn.m_fCaptureAfter,
                               s_kStandIn.m_bCaptureFromFirstFrame);
    controller->SetStateLines(s_kStandIn.m_bStateLines);
    return controller;
}

void ReadPhysicsOptions(CVoskIniFile* mainSettings)
{
    if (mainSettings)
        GlobalPhysicsOptions::GetInstance().Read(*mainSettings);
}

} // namespace

CAppState* NewStandInState(const char* name, std::uint32_t phase)
{
    if (s_kStandIn.m_bDemoScene)
        return new CAppStateDemoScene(VoskString(name), phase);
    auto* races = new CAppStateStandInRaces(
        VoskString(name), phase,
        [] { return NewGameRunState("AppStateGameRun", CAppStateApplication::PHASE_RUN); },
        &TakeStandInResultLines);
    // Only a player at the keys is there to press one.
    races->SetResultsWaitForKey(StandInPlayerDriver() == CAppGameCtrl1PlayerRace::PLAYER_AT_KEYS);
    // The after-race menu (or the pause menu) asked to race again.
    races->SetRetrySource([] {
        auto* app = dynamic_cast<CApplication*>(GetApplication());
        auto* data = dynamic_cast<CAppDataManager*>(app ? app->GetDataManager() : nullptr);
        if (!data || data->GetAfterRaceChoice() != kChoiceRetry)
            return false;
        data->SetAfterRaceChoice(0);
        return true;
    });
    return races;
}

void FillStandInRun(CGameRunSettings& run, const SStandInOptions& options)
{
    // Player 1 stands on the first place; the opponents take the places of
    // the other column first (a racer straight behind the standing player
    // would drive into it), then the rest of the grid.
    static constexpr std::uint32_t kOpponentPlaces[] = {1, 3, 5, 2, 4};
    constexpr std::int32_t kDefaultOpponents = 3;
    run.SetPlayMode(CGameRunSettings::PLAY_MODE_RACE);
    auto* player = new CPlayerInfo;
    player->m_uiKind = 1;
    run.AddPlayerInfo(player);
    if (options.m_bTwoPlayers) {
        auto* second = new CPlayerInfo;
        second->m_uiKind = 2;
        second->m_uiStartPosition = 1;
        run.AddPlayerInfo(second);
    }
    if (options.m_iLaps > 0)
        run.m_uiLapCount = static_cast<std::uint32_t>(options.m_iLaps);
    if (options.m_bTimeTrial) {
        run.SetPlayMode(CGameRunSettings::PLAY_MODE_TIME_TRIAL);
        return;
    }
    // Player 2 takes the first of the opponents' places.
    const std::int32_t skip = options.m_bTwoPlayers ? 1 : 0;
    const std::int32_t opponents =
        std::clamp(options.m_iOpponents < 0 ? kDefaultOpponents : options.m_iOpponents, 0,
                   std::int32_t(std::size(kOpponentPlaces)) - skip);
    for (std::int32_t racer = 0; racer < opponents; ++racer) {
        auto* computer = new CPlayerInfo;
        computer->m_uiKind = 3 + std::uint32_t(racer);
        computer->m_uiCarId = 2;
        computer->m_uiStartPosition = kOpponentPlaces[racer + skip];
        computer->m_uiPaint = 1 + std::uint32_t(racer) % 3;
        run.AddPlayerInfo(computer);
    }
}

bool HasStandInRaceSwitches(const SStandInOptions& options)
{
    return options.m_bTimeTrial || options.m_bTwoPlayers || options.m_iOpponents >= 0;
}

std::uint32_t StandInLaps(const SStandInOptions& options, const CAppGameDataQuickRace& choices)
{
    if (options.m_iLaps > 0)
        return static_cast<std::uint32_t>(options.m_iLaps);
    const std::uint32_t kept = StandInLapsOfChoice(choices.m_uiLapChoice);
    return kept ? kept : StandInLapsOfChoice(CAppGameDataQuickRace().m_uiLapChoice);
}

void FillStandInRunFromChoices(CGameRunSettings& run, const CAppGameDataQuickRace& choices,
                               const CAppFixedDatabase& db)
{
    // Indexes past the end of a demo table take its last record.
    auto last = [](std::uint32_t index, std::uint32_t count) { return std::min(index, count - 1); };
    SStandInOptions options;
    if (choices.m_uiPlayMode == CGameRunSettings::PLAY_MODE_TIME_TRIAL)
        options.m_bTimeTrial = true;
    else if (choices.m_uiPlayMode == CGameRunSettings::PLAY_MODE_DUEL)
        options.m_iOpponents = 1;
    // A lap choice without a lap count keeps the run's laps.
    options.m_iLaps = static_cast<std::int32_t>(StandInLapsOfChoice(choices.m_uiLapChoice));
    FillStandInRun(run, options);
    if (choices.m_uiPlayMode == CGameRunSettings::PLAY_MODE_DUEL)
        run.SetPlayMode(CGameRunSettings::PLAY_MODE_DUEL);
    if (const std::uint32_t tracks = db.GetTrackTable()->GetRecordCount())
        if (const CTrack* track = db.GetTrackAt(last(choices.m_uiTrackIndex, tracks)))
            run.m_iTrackId = track->GetId();
    run.m_uiDifficulty = std::min<std::uint32_t>(choices.m_uiDifficulty, 2);
    run.m_ucTraffic = choices.m_ucTraffic;
    run.m_ucPolice = choices.m_ucPolice;
    run.m_uiValueA = choices.m_ucDamage;
    run.m_uiValueB = choices.m_ucGhostCar;
    run.m_uiValueC = choices.m_ucCatchUp;
    for (const CVoskRCPtr<CPlayerInfo>& info : run.GetPlayerInfos())
        info->m_uiDifficulty = run.m_uiDifficulty;
    if (CPlayerInfo* player = run.FindPlayerInfo(1)) {
        if (const std::uint32_t cars = db.GetCarsTable()->GetRecordCount())
            if (const CCars* car = db.GetCarAt(last(choices.m_uiCarIndex1, cars)))
                player->m_uiCarId = static_cast<std::uint32_t>(car->GetId());
        player->m_uiPaint = std::min<std::uint32_t>(choices.m_uiPaint1, kStandInPaints - 1);
    }
}

void SetStandInOptions(const SStandInOptions& options) { s_kStandIn = options; }

void SetGameRunStateMaker(GameRunStateMaker maker) { s_pfnRunStateMaker = maker; }

CAppState* NewGameRunState(const char* name, std::uint32_t id)
{
    return s_pfnRunStateMaker ? s_pfnRunStateMaker(VoskString(name), id, &NewRaceController) : nullptr;
}

const SStandInOptions& GetStandInOptions() { return s_kStandIn; }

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
