// The race as the game sets it up from its game-run settings, on the demo
// track: who is put on the grid in which car with which driver, what the
// set-up reads of the track's settings, how a bad start index fails the
// load, and a whole race (player 1 under its autopilot, two opponents and a
// fugitive) run through the game's run state to its end with the same
// results for the same seed.
#include "AIRaceFixture.h"
#include "TrackFilesFixture.h"

#include "ai/drivers/AppAIVehicleDriver.h"
#include "ai/drivers/AppCopVehicleDriver.h"
#include "ai/goals/AIGoalPatrol.h"
#include "ai/traffic/AICheapTrafficVehicle.h"
#include "ai/traffic/AITrafficGenerator.h"
#include "engine/core/NiExtraData.h"
#include "engine/render/NiClusterAccumulator.h"
#include "engine/scene/NiAlphaProperty.h"
#include "engine/scene/NiTexturingProperty.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskIniFileSystem.h"
#include "gamedata/AppGameData.h"
#include "level/VoskGameObjectPhysics.h"
#include "race/RaceSwitches.h"
#include "race/cameras/AppCinematicDirector.h"
#include "race/control/AppGameCtrl1PlayerRace.h"
#include "race/control/RaceResults.h"
#include "support/HeadlessRace.h"
#include "vehicle/core/GlobalVehicleOptions.h"
#include "vehicle/graphics/GraphicalVehicle.h"
#include "vehicle/player/AppGOStartPosition.h"
#include "vehicle/player/AppGhostVehicle.h"
#include "vehicle/player/AppPlayerVehicleControllerStrategy.h"
#include "vehicle/player/VehicleMotionRecorder.h"

#include <functional>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

CPlayerInfo* SetUpPlayer(std::uint32_t kind, std::uint32_t start, std::uint32_t role = 0)
{
    auto* info = new CPlayerInfo;
    info->m_uiKind = kind;
    info->m_uiStartPosition = start;
    info->m_uiRole = role;
    info->m_fTurboReserve = 3.7f;
    return info;
}

// Player 1, two opponents and a fugitive, one lap.
CVoskRCPtr<CGameRunSettings> SetUpRun()
{
    CVoskRCPtr<CGameRunSettings> run = new CGameRunSettings;
    run->m_uiLapCount = 1;
    run->m_uiTimeOfDay = 0;
    run->AddPlayerInfo(SetUpPlayer(1, 0));
    run->AddPlayerInfo(SetUpPlayer(3, 1));
    run->AddPlayerInfo(SetUpPlayer(4, 2));
    run->AddPlayerInfo(SetUpPlayer(5, 3, CAppPlayerVehicleInfo::ROLE_FUGITIVE));
    return run;
}

// SetUpRun with traffic, on seed 7.
CVoskRCPtr<CGameRunSettings> SeededTrafficRun()
{
    VoskRandomGlobal().Seed(7);
    ResetCollisionFlagAllocators(true);
    CVoskRCPtr<CGameRunSettings> run = SetUpRun();
    run->m_ucTraffic = 1;
    return run;
}

struct CarResult {
    std::int32_t player = 0, position = 0;
    float total = 0.0f, bestLap = 0.0f;
    bool finished = false;
    std::vector<float> laps; // every lap time, in order
    bool operator==(const CarResult& o) const
    {
        return player == o.player && position == o.position && total == o.total && bestLap == o.bestLap &&
               finished == o.finished;
    }
};

// The game's race controller on a fixed clock; its results are taken at the
// end, before the level goes.
class SetUpRace : public CAppGameCtrl1PlayerRace {
public:
    explicit SetUpRace(CGameRunSettings* run) : CAppGameCtrl1PlayerRace(run, DemoTrack(), nullptr)
    {
        UseClock(std::make_unique<TrackFrameClock>());
    }
    static SSettings DemoTrack() { return DemoTrackSettings(); }
    void Finalize() override
    {
        for (const SRaceCheckRacer& racer : CollectRacers()) {
            const CAppPlayerVehicleInfo& info = racer.m_pkCar->GetRaceInfo();
            CarResult r;
            r.player = info.m_iPlayerNumber;
            r.position = info.m_iPosition;
            r.total = info.m_fTotalTime;
            r.bestLap = info.m_iBestLap >= 0 ? info.GetLapTime(info.m_iBestLap) : -1.0f;
            r.finished = info.m_bFinished;
            r.laps = info.GetLapTimes();
            results.push_back(r);
        }
        std::sort(results.begin(), results.end(),
                  [](const CarResult& a, const CarResult& b) { return a.position < b.position; });
        lines = RaceResultsOf(*this);
        CAppGameCtrl1PlayerRace::Finalize();
    }
    // The place each car shows (as the heads-up display does) after the
    // checks of the frame it crossed the line for the last time.
    void PostUpdate() override
    {
        CAppGameCtrl1PlayerRace::PostUpdate();
        for (const SRaceCheckRacer& racer : CollectRacers()) {
            const CAppPlayerVehicleInfo& info = racer.m_pkCar->GetRaceInfo();
            if (info.m_bFinished && !placeAtTheLine.count(info.m_iPlayerNumber))
                placeAtTheLine[info.m_iPlayerNumber] = info.m_iPosition;
        }
    }
    std::vector<CarResult> results;
    std::vector<SRaceResult> lines;
    std::map<std::int32_t, std::int32_t> placeAtTheLine;
};

class RaceSetUpTest : public TrackFilesTest {
protected:
    // The data set as the maker wrote it (the fixture's AI files replaced).
    void UseTheMakersData()
    {
        ai_test::CloseAIFiles();
        std::string failed;
        ASSERT_TRUE(content::MakeTrackAndCar(Dir().string(), failed)) << failed;
        CVoskIniFileSystem::PurgeUnused();
    }
    void SetUp() override
    {
        TrackFilesTest::SetUp();
        ResetGlobalVehicleOptions();
        ai_test::WriteDemoAIFiles(Dir().string());
    }
    void TearDown() override
    {
        ai_test::CloseAIFiles();
        ResetGlobalVehicleOptions();
        TrackFilesTest::TearDown();
    }
};

TEST_F(RaceSetUpTest, EveryPlayerOnItsGridPlaceWithItsDriver)
{
    CVoskRCPtr<CGameRunSettings> run = SetUpRun();
    CVoskRCPtr<SetUpRace> race = new SetUpRace(run.Get());
    HeadlessRace runner(race.Get());
    ASSERT_TRUE(runner.RunLoading()) << runner.GetError().GetChars();
    CRaceGameLevel* level = runner.GetRaceLevel();
    EXPECT_FLOAT_EQ(NiClusterAccumulator::GetDepthDivisor(), 6.0f);
    EXPECT_EQ(level->GetTrafficGenerator(), nullptr);
    EXPECT_EQ(race->GetProgressCount(), CRaceParticipants::kProgressTicks);
    // The demo track has no [AI] section: catch-up off, 10 chunks, 0.01.
    EXPECT_FALSE(race->GetCatchUp().m_bEnabled);
    EXPECT_EQ(race->GetCatchUp().m_iDistance, 10);
    EXPECT_FLOAT_EQ(race->GetCatchUp().m_fMinimumRatio, 0.01f);

    // The human's car is the one player vehicle; all four race.
    ASSERT_EQ(race->GetPlayerVehicleCount(), 1u);
    const std::vector<SRaceCheckRacer> racers = race->CollectRacers();
    ASSERT_EQ(racers.size(), 4u);
    EXPECT_EQ(level->GetHumanDriverCount(), 1u);
    auto* grid = dynamic_cast<CAppGOStartPositionType*>(level->FindType(VoskString("PlayerStart")));
    ASSERT_NE(grid, nullptr);
    const std::int32_t players[4] = {1, 3, 4, 5};
    for (std::size_t i = 0; i < racers.size(); ++i) {
        SCOPED_TRACE(i);
        CAppPlayerVehicle* car = racers[i].m_pkCar;
        const CAppPlayerVehicleInfo& info = car->GetRaceInfo();
        EXPECT_EQ(info.m_iPlayerNumber, players[i]);
        EXPECT_EQ(info.m_iLapsOfRace, 1);
        EXPECT_FLOAT_EQ(info.m_fTurboReserve, 3.0f);
        EXPECT_EQ(info.m_iRole,
                  i == 3 ? CAppPlayerVehicleInfo::ROLE_FUGITIVE : CAppPlayerVehicleInfo::ROLE_RACER);
        EXPECT_EQ(car->IsPlayerControlled(), i == 0);
        EXPECT_TRUE(car->IsDamageEnabled());
        EXPECT_NE(car->GetCollisionHandler(), nullptr);
        EXPECT_STREQ(car->GetCarName().GetChars(), i == 0 ? "kestrel" : "heron");
        // On its grid place, under the race cars' strategy.
        const NiPoint3 start =
            grid->GetStartPosition(static_cast<std::uint32_t>(i))->m_spNode->GetTranslate();
        EXPECT_LT((car->GetNode()->GetTranslate() - start).Length(), 1.0f);
        ASSERT_NE(racers[i].m_pkController, nullptr);
        EXPECT_NE(dynamic_cast<CAppPlayerVehicleControllerStrategy*>(racers[i].m_pkController->GetStrategy()),
                  nullptr);
    }
    auto* fugitiveDriver = dynamic_cast<CVehicleDriver*>(level->GetDriver(3));
    ASSERT_NE(fugitiveDriver, nullptr);
    EXPECT_STREQ(fugitiveDriver->GetName().GetChars(), "Fugitive5");
    EXPECT_STREQ(dynamic_cast<CVehicleDriver*>(level->GetDriver(1))->GetName().GetChars(), "Driver3");
    EXPECT_LE(run->GetPlayerInfos()[3]->m_uiPaint, 3u);
    // The sounds of a race with effects.
    ASSERT_EQ(race->GetSoundFiles().size(), 2u);
    EXPECT_STREQ(race->GetSoundFiles()[0].GetChars(), "SoundMenu.ini");
    // The scene's node texts are gone once the race is set up.
    std::function<bool(NiAVObject*)> hasText = [&](NiAVObject* object) {
        for (NiExtraData* data = object->GetExtraData(); data; data = data->GetNext())
            if (dynamic_cast<NiStringExtraData*>(data))
                return true;
        if (auto* node = dynamic_cast<NiNode*>(object))
            for (unsigned int i = 0; i < node->GetChildCount(); ++i)
                if (node->GetAt(i) && hasText(node->GetAt(i)))
                    return true;
        return false;
    };
    EXPECT_FALSE(hasText(level->GetSceneRoot()));
    // ... and no texture is filtered finer than bilinear.
    std::function<unsigned int(NiAVObject*)> finest = [&](NiAVObject* object) {
        unsigned int mode = 0;
        if (auto* texturing = static_cast<NiTexturingProperty*>(object->GetProperty(NiProperty::TEXTURING)))
            for (unsigned int i = 0; i < texturing->GetMaps().GetSize(); ++i)
                if (NiTexturingProperty::Map* map = texturing->GetMap(i))
                    mode = std::max(mode, map->GetFilterMode());
        if (auto* node = dynamic_cast<NiNode*>(object))
            for (unsigned int i = 0; i < node->GetChildCount(); ++i)
                if (node->GetAt(i))
                    mode = std::max(mode, finest(node->GetAt(i)));
        return mode;
    };
    EXPECT_LE(finest(level->GetSceneRoot()), unsigned(NiTexturingProperty::FILTER_BILERP));

    // The race keeps its racer list between frames; after every change of the
    // level's racers it is still the list a fresh walk over the drivers gives.
    using SListed = std::vector<std::pair<CAppPlayerVehicle*, CVehicleController*>>;
    auto fresh = [&] {
        SListed out;
        for (std::uint32_t i = 0; i < level->GetDriverCount(); ++i) {
            auto* driver = dynamic_cast<CVehicleDriver*>(level->GetDriver(i));
            CVehicleController* controller = driver ? driver->GetController() : nullptr;
            if (auto* car = controller ? dynamic_cast<CAppPlayerVehicle*>(controller->GetVehicle()) : nullptr)
                out.emplace_back(car, controller);
        }
        return out;
    };
    auto listed = [&] {
        SListed out;
        for (const SRaceCheckRacer& racer : race->CollectRacers())
            out.emplace_back(racer.m_pkCar, racer.m_pkController);
        return out;
    };
    ASSERT_EQ(listed(), fresh());
    // A driver handed a controller of another car.
    CVoskRCPtr<CVehicleController> moved = new CVehicleController(racers[2].m_pkCar);
    dynamic_cast<CVehicleDriver*>(level->GetDriver(1))->SetController(moved.Get());
    EXPECT_EQ(listed(), fresh());
    EXPECT_EQ(listed()[1].second, moved.Get());
    // A driver that leaves, then a car that leaves the level.
    level->RemoveGameObject(fugitiveDriver);
    EXPECT_EQ(listed(), fresh());
    level->RemoveGameObject(racers[2].m_pkCar);
    EXPECT_EQ(listed(), fresh());
    runner.Frame();
    EXPECT_EQ(listed(), fresh());
    runner.Leave();
}

// A race on a level of another kind (a plain level, no racer list) fails
// its load naming the missing race level; no participant's car is made.
TEST_F(RaceSetUpTest, APlainLevelFailsTheLoadBeforeAnyCarIsMade)
{
    class PlainLevelRace : public SetUpRace {
    public:
        using SetUpRace::SetUpRace;
        void CreateLevel(CVoskRCPtr<CVoskGameLevel>& level) override { level = new CVoskGameLevel(true); }
    };
    CVoskRCPtr<CGameRunSettings> run = SetUpRun();
    CVoskRCPtr<PlainLevelRace> race = new PlainLevelRace(run.Get());
    HeadlessRace runner(race.Get());
    EXPECT_FALSE(runner.RunLoading());
    EXPECT_NE(std::string(race->GetLoadError().GetChars()).find("no race level"), std::string::npos)
        << race->GetLoadError().GetChars();
    EXPECT_EQ(race->GetPlayerVehicleCount(), 0u);
}

TEST_F(RaceSetUpTest, TrackSettingsOfTheTimeOfDayAndTheLoadsThatFail)
{
    // Time of day 3: night for the cars' lights in the fourth section.
    {
        CVoskRCPtr<CGameRunSettings> run = SetUpRun();
        run->m_uiTimeOfDay = 3;
        run->m_uiValueB = 1;
        CVoskRCPtr<SetUpRace> race = new SetUpRace(run.Get());
        HeadlessRace runner(race.Get());
        ASSERT_TRUE(runner.RunLoading()) << runner.GetError().GetChars();
        CVoskRCPtr<CVoskIniFile> ini;
        CVoskIniFileSystem::OpenRef(ini, content::kTrackIniFile);
        ASSERT_TRUE(ini.IsValid());
        CVoskIniSection* night = ini->FindSection("TimeOfDaySettings4");
        ASSERT_NE(night, nullptr);
        EXPECT_TRUE(CVoskIniSection::QueryBool(night, "NightTimeForVehicleLighting", false));
        // The camera's far plane is the fourth camera section's.
        ASSERT_NE(race->GetCamera(), nullptr);
        EXPECT_FLOAT_EQ(race->GetCamera()->GetFrustum().m_fFar,
                        CVoskIniSection::QueryFloat(ini->FindSection("Camera4"), "Farplane", -1.0f));
        EXPECT_STREQ(CAppGameCtrl1PlayerRace::TimeOfDaySection("Fog", 3).GetChars(), "Fog4");
        EXPECT_STREQ(CAppGameCtrl1PlayerRace::TimeOfDaySection("Fog", 0).GetChars(), "Fog");
        EXPECT_STREQ(CAppGameCtrl1PlayerRace::TimeOfDaySection("Fog", 7).GetChars(), "Fog");
        // Not a time trial: no ghost.
        EXPECT_EQ(race->GetMotionRecorder(), nullptr);
        runner.Leave();
    }
    // A start index beyond the grid fails the load naming the player.
    {
        CVoskRCPtr<CGameRunSettings> run = SetUpRun();
        run->AddPlayerInfo(SetUpPlayer(6, 40));
        CVoskRCPtr<SetUpRace> race = new SetUpRace(run.Get());
        HeadlessRace runner(race.Get());
        EXPECT_FALSE(runner.RunLoading());
        EXPECT_NE(std::string(race->GetLoadError().GetChars()).find("computer player 6: start position 40"),
                  std::string::npos)
            << race->GetLoadError().GetChars();
    }
    // A scene that does not load ends the race with the loader's message.
    {
        CVoskRCPtr<CGameRunSettings> run = SetUpRun();
        CAppGameCtrl1PlayerRace::SSettings track = SetUpRace::DemoTrack();
        track.m_kSceneFile = VoskString("data/nif/none.nif");
        CVoskRCPtr<CAppGameCtrl1PlayerRace> race = new CAppGameCtrl1PlayerRace(run.Get(), track, nullptr);
        HeadlessRace runner(race.Get());
        EXPECT_FALSE(runner.RunLoading());
        EXPECT_NE(std::string(race->GetLoadError().GetChars()).find("Cannot load"), std::string::npos);
    }
}

TEST_F(RaceSetUpTest, TimeTrialGhostFollowsTheBestLap)
{
    CVoskRCPtr<CGameRunSettings> run = new CGameRunSettings;
    run->SetPlayMode(CGameRunSettings::PLAY_MODE_TIME_TRIAL);
    run->m_uiValueB = 1;
    run->AddPlayerInfo(SetUpPlayer(1, 0));
    CVoskRCPtr<SetUpRace> race = new SetUpRace(run.Get());
    HeadlessRace runner(race.Get());
    ASSERT_TRUE(runner.RunLoading()) << runner.GetError().GetChars();
    CVehicleMotionRecorder* recorder = race->GetMotionRecorder();
    ASSERT_NE(recorder, nullptr);
    CAppPlayerVehicle* car = race->GetTrackedVehicle();
    ASSERT_NE(car, nullptr);
    // The ghost: a translucent drawn copy of the car, hidden until it plays.
    auto* ghost = dynamic_cast<CAppGhostVehicle*>(recorder->GetGhost());
    ASSERT_NE(ghost, nullptr);
    NiAVObject* ghostNode = ghost->GetNode();
    ASSERT_NE(ghostNode, nullptr);
    EXPECT_TRUE(ghostNode->GetAppCulled());
    auto* alpha = static_cast<NiAlphaProperty*>(ghostNode->GetProperty(NiProperty::ALPHA));
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(alpha->GetFlags(), CAppGhostVehicleType::kGhostAlphaFlags);
    EXPECT_EQ(ghost->GetCurrentColorSet(), car->GetGraphicalVehicle()->GetCurrentColorSet());
    CAppPlayerVehicleInfo& info = car->GetRaceInfo();
    // The first crossing starts the recording.
    info.m_iLapsDone = 0;
    race->UpdateGhostLaps();
    EXPECT_TRUE(recorder->IsRecording());
    EXPECT_FALSE(recorder->IsPlaying());
    recorder->Record(0.0f);
    // Lap 0 done and the best: it becomes the ghost and plays.
    info.m_iLapsDone = 1;
    info.m_iBestLap = 0;
    race->UpdateGhostLaps();
    const CVehicleMotionBuffer* best = recorder->GetPlaybackBuffer();
    ASSERT_NE(best, nullptr);
    EXPECT_TRUE(recorder->IsPlaying());
    EXPECT_TRUE(recorder->IsRecording());
    recorder->Play(0.5f);
    EXPECT_FALSE(ghostNode->GetAppCulled());
    // A slower lap 1 (best still 0): the ghost stays.
    recorder->Record(1.0f);
    info.m_iLapsDone = 2;
    race->UpdateGhostLaps();
    EXPECT_EQ(recorder->GetPlaybackBuffer(), best);
    // A faster lap 2 replaces it.
    recorder->Record(2.0f);
    info.m_iLapsDone = 3;
    info.m_iBestLap = 2;
    race->UpdateGhostLaps();
    EXPECT_NE(recorder->GetPlaybackBuffer(), best);
    runner.Leave();
}

TEST_F(RaceSetUpTest, TwoHumansSplitTheScreenAndAComputerCopDrivesAsACop)
{
    CVoskRCPtr<CGameRunSettings> run = new CGameRunSettings;
    run->AddPlayerInfo(SetUpPlayer(1, 0));
    run->AddPlayerInfo(SetUpPlayer(2, 1));
    run->AddPlayerInfo(SetUpPlayer(3, 2, CAppPlayerVehicleInfo::ROLE_COP));
    run->SetPlayMode(CGameRunSettings::PLAY_MODE_TIME_TRIAL);
    run->m_uiValueB = 0;
    CVoskRCPtr<SetUpRace> race = new SetUpRace(run.Get());
    HeadlessRace runner(race.Get());
    ASSERT_TRUE(runner.RunLoading()) << runner.GetError().GetChars();
    // Both humans' cars are made for a split screen.
    ASSERT_EQ(race->GetPlayerVehicleCount(), 2u);
    for (std::uint32_t i = 0; i < 2; ++i) {
        CVehicle* car = race->GetPlayerVehicle(i);
        ASSERT_NE(car, nullptr);
        ASSERT_NE(car->GetGraphicalVehicle(), nullptr);
        EXPECT_EQ(car->GetGraphicalVehicle()->GetRole(), CRaceParticipants::CREATE_PLAYER_SPLIT);
    }
    EXPECT_EQ(runner.GetRaceLevel()->GetHumanDriverCount(), 2u);
    // One view each: the upper and the lower half of the screen.
    ASSERT_EQ(race->GetCinematicDirectorCount(), 2u);
    for (std::uint32_t i = 0; i < 2; ++i) {
        auto* director = dynamic_cast<CAppCinematicDirector*>(race->GetCinematicDirector(i));
        ASSERT_NE(director, nullptr);
        EXPECT_EQ(director->GetViewportLayout(), std::int32_t(i + 1));
        EXPECT_EQ(director->GetVehicle(), race->GetPlayerVehicle(i));
    }
    // The computer cop player drives with the cops' driver, listed apart
    // from the racers; outside "VersusCop" its car races for nobody.
    EXPECT_EQ(race->CollectRacers().size(), 2u);
    // The terminal's results name both humans as players.
    std::set<std::string> names;
    for (const SRaceResult& result : RaceResultsOf(*race))
        names.insert(result.m_kName.GetChars());
    EXPECT_EQ(names, (std::set<std::string>{"Player 1", "Player 2"}));
    CRaceGameLevel* level = runner.GetRaceLevel();
    ASSERT_EQ(level->GetCopDriverCount(), 1u);
    auto* cop = dynamic_cast<CAppCopVehicleDriver*>(level->GetCopDriver(0));
    ASSERT_NE(cop, nullptr);
    EXPECT_STREQ(cop->GetName().GetChars(), "Cop3");
    EXPECT_EQ(cop->GetKind(), CAppCopVehicleDriver::KIND_CHASE);
    auto* copCar = dynamic_cast<CAppPlayerVehicle*>(cop->GetVehicle());
    ASSERT_NE(copCar, nullptr);
    EXPECT_EQ(copCar->GetRaceInfo().m_iPlayerNumber, 9);
    EXPECT_EQ(copCar->GetRaceInfo().m_iRole, 0);
    // A time trial without the ghost switch has no ghost.
    EXPECT_EQ(race->GetMotionRecorder(), nullptr);
    runner.Leave();
}

// One whole race; the results by place.
std::vector<CarResult> RunWholeRace(std::uint32_t seed, int& checkedFrames)
{
    VoskRandomGlobal().Seed(seed);
    ResetCollisionFlagAllocators(true);
    CVoskRCPtr<CGameRunSettings> run = SetUpRun();
    CVoskRCPtr<SetUpRace> race = new SetUpRace(run.Get());
    // Player 1's car under its autopilot, in the player's place.
    race->SetPlayerDriver(CAppGameCtrl1PlayerRace::PLAYER_AUTOPILOT);
    HeadlessRace runner(race.Get());
    EXPECT_TRUE(runner.RunLoading()) << runner.GetError().GetChars();
    if (!runner.GetRaceLevel())
        return {};
    for (int frame = 0; frame < 60 * 150 && !runner.HasEnded(); ++frame) {
        runner.Frame();
        if (!runner.IsPlaying())
            continue;
        // Every frame the places are 0 .. 3, each once.
        std::set<std::int32_t> places;
        for (const SRaceCheckRacer& racer : race->CollectRacers()) {
            const CAppPlayerVehicleInfo& info = racer.m_pkCar->GetRaceInfo();
            places.insert(info.m_iPosition);
        }
        EXPECT_EQ(places, (std::set<std::int32_t>{0, 1, 2, 3})) << "frame " << frame;
        ++checkedFrames;
    }
    EXPECT_TRUE(runner.HasEnded());
    EXPECT_EQ(runner.GetResult(), 1u);
    // The place shown at the line is the place of the results.
    EXPECT_FALSE(race->placeAtTheLine.empty());
    for (const CarResult& r : race->results)
        if (race->placeAtTheLine.count(r.player)) {
            EXPECT_EQ(race->placeAtTheLine[r.player], r.position) << "player " << r.player;
        }
    // The terminal's results list every racer.
    EXPECT_EQ(race->lines.size(), race->results.size());
    for (const CarResult& r : race->results)
        std::printf("race result: place %d player %d total %.3f s best lap %.3f s%s\n", r.position + 1,
                    r.player, double(r.total), double(r.bestLap), r.finished ? "" : " (not finished)");
    return race->results;
}

TEST_F(RaceSetUpTest, WholeRaceEndsWithPlayerOneAndTheSameSeedGivesTheSameResults)
{
    int frames = 0;
    const std::vector<CarResult> first = RunWholeRace(4711, frames);
    ASSERT_EQ(first.size(), 4u);
    EXPECT_GT(frames, 60 * 15);
    bool playerOneFinished = false;
    for (const CarResult& r : first) {
        EXPECT_TRUE(r.finished) << "player " << r.player;
        EXPECT_GT(r.total, 0.0f) << "player " << r.player;
        if (r.player == 1)
            playerOneFinished = true;
    }
    EXPECT_TRUE(playerOneFinished);
    int again = 0;
    EXPECT_EQ(RunWholeRace(4711, again), first);
}

} // namespace

namespace {

std::vector<std::uint32_t> StartPositionsOf(const CGameRunSettings& run)
{
    std::vector<std::uint32_t> places;
    for (std::uint32_t i = 0; i < run.GetPlayerInfos().GetSize(); ++i)
        places.push_back(run.GetPlayerInfos()[i]->m_uiStartPosition);
    return places;
}

} // namespace

// The race of the command line's switches: player 1 first, the opponents on
// the next start records (the other column first), a time trial alone.
TEST(RaceSwitchesTest, SwitchesMakeTheParticipantsLapsAndPlayMode)
{
    const struct {
        bool timeTrial;
        std::int32_t laps, opponents;
        std::uint32_t wantLaps;
        std::int32_t wantMode;
        std::vector<std::uint32_t> wantPlaces;
    } cases[] = {
        {false, -1, -1, 4, CGameRunSettings::PLAY_MODE_RACE, {0, 1, 3, 5}},
        {false, 2, 0, 2, CGameRunSettings::PLAY_MODE_RACE, {0}},
        {false, 99, 5, 99, CGameRunSettings::PLAY_MODE_RACE, {0, 1, 3, 5, 2, 4}},
        {true, 3, 4, 3, CGameRunSettings::PLAY_MODE_TIME_TRIAL, {0}},
    };
    for (const auto& c : cases) {
        SRaceSwitches options;
        options.m_bTimeTrial = c.timeTrial;
        options.m_iLaps = c.laps;
        options.m_iOpponents = c.opponents;
        CGameRunSettings run;
        FillRunFromSwitches(run, options);
        EXPECT_EQ(run.m_uiLapCount, c.wantLaps);
        EXPECT_EQ(run.GetPlayMode(), c.wantMode);
        EXPECT_EQ(StartPositionsOf(run), c.wantPlaces) << c.opponents;
        for (std::uint32_t i = 0; i < run.GetPlayerInfos().GetSize(); ++i)
            EXPECT_EQ(run.GetPlayerInfos()[i]->m_uiKind, i == 0 ? 1u : 2u + i) << i;
    }
    // Player 2 beside player 1; the opponents keep their order on the
    // places left.
    SRaceSwitches two;
    two.m_bTwoPlayers = true;
    two.m_iOpponents = 5;
    CGameRunSettings run;
    FillRunFromSwitches(run, two);
    EXPECT_EQ(StartPositionsOf(run), (std::vector<std::uint32_t>{0, 1, 3, 5, 2, 4}));
    EXPECT_EQ(run.m_uiPlayerMode, 1u);
    for (std::uint32_t i = 0; i < run.GetPlayerInfos().GetSize(); ++i)
        EXPECT_EQ(run.GetPlayerInfos()[i]->m_uiKind, i + 1) << i;
}

// A race left lists the laps each racer drove and makes up no total.
TEST(RaceResultsTest, LinesOfARaceLeftListTheLapsDriven)
{
    SRaceResult player;
    player.m_kName = VoskString("Player 1");
    player.m_fBestLap = 52.43f;
    player.m_afLaps = {53.0f, 52.43f};
    player.m_iLapsOfRace = 3;
    SRaceResult none;
    none.m_kName = VoskString("Driver 4");
    none.m_iLapsOfRace = 3;
    EXPECT_STREQ(RaceResultLine(0, player, true).GetChars(),
                 "1. Player 1   2 of 3 laps driven: 53.000 s, 52.430 s");
    EXPECT_STREQ(RaceResultLine(2, none, true).GetChars(), "3. Driver 4   0 of 3 laps driven: none");
}

// With the autopilot player 1's car is driven by the pilot, which takes the
// player's place in the race (the level's player drivers) and leaves the
// grid with the others.
TEST_F(RaceSetUpTest, AutopilotDrivesPlayerOneFromTheGrid)
{
    SRaceSwitches options;
    options.m_iLaps = 1;
    options.m_iOpponents = 1;
    CVoskRCPtr<CGameRunSettings> run = new CGameRunSettings;
    run->m_uiTimeOfDay = 0;
    FillRunFromSwitches(*run, options);
    CVoskRCPtr<SetUpRace> race = new SetUpRace(run.Get());
    race->SetPlayerDriver(CAppGameCtrl1PlayerRace::PLAYER_AUTOPILOT);
    HeadlessRace runner(race.Get());
    ASSERT_TRUE(runner.RunLoading()) << runner.GetError().GetChars();
    CRaceGameLevel* level = runner.GetRaceLevel();
    ASSERT_NE(level, nullptr);
    ASSERT_EQ(level->GetHumanDriverCount(), 1u);
    EXPECT_NE(dynamic_cast<CAppAIAutoPilot*>(level->GetHumanDriver(0)), nullptr);
    EXPECT_EQ(race->CollectRacers().size(), 2u);
    CVehicle* car = race->GetPlayerVehicle(0);
    ASSERT_NE(car, nullptr);
    // From the first frame of play (the cars stand on the grid until then),
    // through the countdown and twenty seconds of racing.
    for (int frame = 0; frame < 60 * 10 && !runner.IsPlaying(); ++frame)
        runner.Frame();
    ASSERT_TRUE(runner.IsPlaying());
    const NiPoint3 start = car->GetPosition();
    for (int frame = 0; frame < 60 * 25; ++frame)
        runner.Frame();
    EXPECT_FALSE(runner.HasEnded()) << runner.GetError().GetChars();
    EXPECT_GT((car->GetPosition() - start).Length(), 100.0f);
    runner.Leave();
}

// The results' lines: place, name, total and best lap; a car without
// a lap shows none and a car finished by estimate says so.
TEST(RaceResultsTest, LinesShowPlaceNameTotalAndBestLap)
{
    SRaceResult won;
    won.m_kName = VoskString("Player 1");
    won.m_fTotal = 93.5f;
    won.m_fBestLap = 30.25f;
    won.m_bFinished = true;
    SRaceResult none;
    none.m_kName = VoskString("Driver 3");
    none.m_fTotal = 12.0f;
    EXPECT_STREQ(RaceResultLine(0, won).GetChars(), "1. Player 1   total 93.500 s  best lap 30.250 s");
    EXPECT_STREQ(RaceResultLine(3, none).GetChars(),
                 "4. Driver 3   total 12.000 s  best lap - (not finished)");
    // A total that holds time in no lap (before a crossing of the line that
    // counted none) says how much, so that the laps add up to it.
    SRaceResult refused = won;
    refused.m_afLaps = {30.25f, 60.0f};
    refused.m_bTimeOutsideLaps = true;
    EXPECT_STREQ(RaceResultLine(1, refused).GetChars(),
                 "2. Player 1   total 93.500 s  best lap 30.250 s  (3.250 s in no lap)");
}

// A whole time trial under the autopilot: three laps; the
// ghost is hidden through the first lap and plays after it; its buffer
// changes only after a lap faster than every one before.
TEST_F(RaceSetUpTest, HeadlessTimeTrialShowsTheGhostOfTheBestLap)
{
    SRaceSwitches options;
    options.m_bTimeTrial = true;
    options.m_iLaps = 3;
    CVoskRCPtr<CGameRunSettings> run = new CGameRunSettings;
    run->m_uiTimeOfDay = 0;
    FillRunFromSwitches(*run, options);
    CVoskRCPtr<SetUpRace> race = new SetUpRace(run.Get());
    race->SetPlayerDriver(CAppGameCtrl1PlayerRace::PLAYER_AUTOPILOT);
    HeadlessRace runner(race.Get());
    ASSERT_TRUE(runner.RunLoading()) << runner.GetError().GetChars();
    CVehicleMotionRecorder* recorder = race->GetMotionRecorder();
    ASSERT_NE(recorder, nullptr);
    auto* car = dynamic_cast<CAppPlayerVehicle*>(race->GetPlayerVehicle(0));
    ASSERT_NE(car, nullptr);
    NiAVObject* ghost = recorder->GetGhost() ? recorder->GetGhost()->GetNode() : nullptr;
    ASSERT_NE(ghost, nullptr);
    const CVehicleMotionBuffer* shown = nullptr;
    float bestSoFar = 1e9f;
    std::int32_t lapsSeen = 0, replaced = 0;
    std::vector<float> seen;
    // The runner lets the level (and the car) go in the frame the race ends:
    // the last lap is read from the results taken before that.
    for (int frame = 0; frame < 60 * 200; ++frame) {
        runner.Frame();
        if (runner.HasEnded())
            break;
        const CAppPlayerVehicleInfo& info = car->GetRaceInfo();
        if (info.m_iLapsDone < 1) {
            EXPECT_TRUE(ghost->GetAppCulled()) << "frame " << frame;
        }
        const bool lapEnded = info.m_iLapsDone > lapsSeen;
        if (lapEnded) {
            lapsSeen = info.m_iLapsDone;
            const float lap = info.GetLapTime(lapsSeen - 1);
            seen.push_back(lap);
            const bool faster = lap < bestSoFar;
            bestSoFar = std::min(bestSoFar, lap);
            const CVehicleMotionBuffer* now = recorder->GetPlaybackBuffer();
            if (lapsSeen < 3) {
                EXPECT_EQ(now != shown, faster) << "lap " << lapsSeen << " " << lap;
                replaced += now != shown;
            }
            shown = now;
        }
        // (The frame a lap ends the ghost starts its lap over.)
        if (!lapEnded && info.m_iLapsDone >= 1 && info.m_iLapsDone < 3 && recorder->IsPlaying()) {
            EXPECT_FALSE(ghost->GetAppCulled()) << "frame " << frame;
        }
    }
    EXPECT_TRUE(runner.HasEnded());
    EXPECT_GE(lapsSeen, 2);
    EXPECT_GE(replaced, 1);
    ASSERT_EQ(race->results.size(), 1u);
    const std::vector<float>& laps = race->results[0].laps;
    ASSERT_EQ(laps.size(), 3u);
    // The laps seen while racing are the race's own.
    for (std::size_t i = 0; i < seen.size(); ++i)
        EXPECT_FLOAT_EQ(laps[i], seen[i]) << "lap " << i + 1;
    EXPECT_FLOAT_EQ(race->results[0].bestLap, *std::min_element(laps.begin(), laps.end()));
}

namespace {

// The cops' files: a track cop that waits at its place (stand-still), then
// patrols, pushes and bashes; a chase cop without the wait.
void WriteCopFiles(const std::string& dir)
{
    std::string catchup;
    for (int i = 1; i <= 3; ++i)
        catchup += "[CatchupDifficulty" + std::to_string(i) + "]\nMaxChunksAhead=15\nMaxChunksBehind=10\n";
    const std::string goals = "[Goals]\nCount=6\n0=Patrol, 1.0\n1=StandStill, 1.0\n2=Push, 1.0\n3=Bash, 1.0\n"
                              "4=BreakFree, 1.0\n5=Drive, 0.2\n[Handbrake]\nUse=0\n";
    std::ofstream(dir + "/data/ini/AICopsFBI_Normal.ini", std::ios::binary) << "[Cops]\nStandStill=1\n"
                                                                            << goals << catchup;
    std::ofstream(dir + "/data/ini/AICopChase_Normal.ini", std::ios::binary) << "[Cops]\nStandStill=0\n"
                                                                             << goals << catchup;
    std::ofstream(dir + "/" + content::kTrackIniFile, std::ios::binary | std::ios::app)
        << "\r\n[CopType]\r\nLocal=heron\r\nInter=heron\r\n";
}

struct CopTrace {
    int nearFrame = -1; // first frame a racer is within the cop's scan distance
    int leftFrame = -1; // first frame the cop is 30 units off its place
    float movedBeforeNear = 0.0f;
    bool stood = false;  // the stand-still goal drove the cop
    bool chased = false; // had a registered target
    std::vector<float> positions;
};

CopTrace RunPoliceRace(std::uint32_t seed, int frames)
{
    VoskRandomGlobal().Seed(seed);
    ResetCollisionFlagAllocators(true);
    CVoskRCPtr<CGameRunSettings> run = SetUpRun();
    run->m_ucPolice = 1;
    CVoskRCPtr<SetUpRace> race = new SetUpRace(run.Get());
    race->SetPlayerDriver(CAppGameCtrl1PlayerRace::PLAYER_AUTOPILOT);
    HeadlessRace runner(race.Get());
    CopTrace trace;
    EXPECT_TRUE(runner.RunLoading()) << runner.GetError().GetChars();
    CRaceGameLevel* level = runner.GetRaceLevel();
    if (!level || level->GetCopDriverCount() != 1) {
        ADD_FAILURE() << "one track cop expected";
        return trace;
    }
    CVoskGameObjectWeak copHandle(level->GetCopDriver(0));
    auto* cop = dynamic_cast<CAppCopVehicleDriver*>(copHandle.Get());
    EXPECT_NE(cop, nullptr);
    if (!cop || !cop->GetVehicle())
        return trace;
    EXPECT_EQ(cop->GetKind(), CAppCopVehicleDriver::KIND_TRACK);
    EXPECT_TRUE(cop->IsStandStill());
    // The cop's place: where its car has settled when the race starts.
    for (int frame = 0; frame < 60 * 20 && !runner.IsPlaying(); ++frame)
        runner.Frame();
    EXPECT_TRUE(runner.IsPlaying());
    const NiPoint3 place = cop->GetVehicle()->GetPosition();
    for (int frame = 0; frame < frames && !runner.HasEnded(); ++frame) {
        runner.Frame();
        cop = dynamic_cast<CAppCopVehicleDriver*>(copHandle.Get());
        if (!cop || !cop->GetVehicle())
            break;
        const NiPoint3 at = cop->GetVehicle()->GetPosition();
        const float moved = (at - place).Length();
        if (trace.nearFrame < 0) {
            trace.movedBeforeNear = std::max(trace.movedBeforeNear, moved);
            for (const SRaceCheckRacer& racer : race->CollectRacers())
                if ((racer.m_pkCar->GetPosition() - at).Length() / 10.0f < 50.0f)
                    trace.nearFrame = frame;
        }
        if (trace.leftFrame < 0 && moved > 30.0f)
            trace.leftFrame = frame;
        trace.stood = trace.stood || dynamic_cast<CAIGoalStandStill*>(cop->GetGoalManager().m_pkCurrent);
        trace.chased = trace.chased || cop->m_kRegisteredTarget.Get() != nullptr;
        if (frame % 30 == 0) {
            trace.positions.push_back(at.x);
            trace.positions.push_back(at.y);
        }
    }
    runner.Leave();
    return trace;
}

} // namespace

// With police the track's cop waits at its place until the racers come by,
// then leaves it within a few seconds to chase them; the same seed gives the
// same cop.
TEST_F(RaceSetUpTest, TrackCopWaitsForTheRacersThenPatrolsAndChases)
{
    WriteCopFiles(Dir().string());
    const CopTrace first = RunPoliceRace(4711, 60 * 60);
    ASSERT_GE(first.nearFrame, 0) << "no racer came by the cop";
    EXPECT_LT(first.movedBeforeNear, 30.0f);
    ASSERT_GE(first.leftFrame, first.nearFrame);
    EXPECT_LE(first.leftFrame - first.nearFrame, 60 * 5);
    EXPECT_TRUE(first.stood);
    EXPECT_TRUE(first.chased);
    const CopTrace again = RunPoliceRace(4711, 60 * 60);
    EXPECT_EQ(again.positions, first.positions);
    EXPECT_EQ(again.leftFrame, first.leftFrame);
}

// The demo data as made: with police and traffic the track's cop (the second
// car, standing still until the racers come) and a fleet of the second car's
// traffic scene load from the data set's own files, and racing a while
// writes nothing into it (every key the readers look for is there).
TEST_F(RaceSetUpTest, PoliceAndTrafficOfTheDemoDataLoadWithoutWritingIntoIt)
{
    namespace fs = std::filesystem;
    auto snapshot = [&] {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(Dir() / "data"))
            if (entry.is_regular_file()) {
                std::ifstream in(entry.path(), std::ios::binary);
                files[entry.path().string()] = std::string(std::istreambuf_iterator<char>(in), {});
            }
        return files;
    };
    UseTheMakersData();
    const std::map<std::string, std::string> before = snapshot();
    VoskRandomGlobal().Seed(7);
    ResetCollisionFlagAllocators(true);
    CVoskRCPtr<CGameRunSettings> run = SetUpRun();
    run->m_ucPolice = 1;
    run->m_ucTraffic = 1;
    {
        CVoskRCPtr<SetUpRace> race = new SetUpRace(run.Get());
        race->SetPlayerDriver(CAppGameCtrl1PlayerRace::PLAYER_AUTOPILOT);
        HeadlessRace runner(race.Get());
        ASSERT_TRUE(runner.RunLoading()) << runner.GetError().GetChars();
        EXPECT_EQ(race->GetCreationErrors().GetSize(), 0u);
        CRaceGameLevel* level = runner.GetRaceLevel();
        ASSERT_EQ(level->GetCopDriverCount(), 1u);
        auto* cop = dynamic_cast<CAppCopVehicleDriver*>(level->GetCopDriver(0));
        ASSERT_NE(cop, nullptr);
        EXPECT_TRUE(cop->IsStandStill());
        ASSERT_NE(cop->GetVehicle(), nullptr);
        EXPECT_STREQ(cop->GetVehicle()->GetCarName().GetChars(), "heronpolice");
        auto* traffic = dynamic_cast<CAITrafficGenerator*>(level->GetTrafficGenerator());
        ASSERT_NE(traffic, nullptr);
        EXPECT_EQ(traffic->GetPooledCount(), 4u);
        for (int frame = 0; frame < 60 * 30 && !runner.HasEnded(); ++frame)
            runner.Frame();
        runner.Leave();
    }
    CVoskIniFileSystem::PurgeUnused();
    const std::map<std::string, std::string> after = snapshot();
    ASSERT_EQ(after.size(), before.size());
    for (const auto& [file, bytes] : before)
        EXPECT_TRUE(after.at(file) == bytes)
            << file << " was written:\n"
            << (after.at(file).size() < 8000 ? after.at(file) : std::string());
}

// The test driver in the player's place of the game's quick race, police and
// traffic as the game's switches make it: the track's cop pulls out ahead
// of the player's car and brakes, and the driver passes it (and any car in
// its way) rather than pushing it down the straight at walking pace.
TEST_F(RaceSetUpTest, TestDriverPassesTheCarsInItsWayAndDrivesALapAtPace)
{
    UseTheMakersData();
    VoskRandomGlobal().Seed(7);
    ResetCollisionFlagAllocators(true);
    SRaceSwitches options;
    options.m_iLaps = 1;
    CVoskRCPtr<CGameRunSettings> run = new CGameRunSettings;
    run->m_uiTimeOfDay = 0;
    FillRunFromSwitches(*run, options);
    run->m_ucPolice = 1;
    run->m_ucTraffic = 1;
    CVoskRCPtr<SetUpRace> race = new SetUpRace(run.Get());
    race->SetPlayerDriver(CAppGameCtrl1PlayerRace::PLAYER_TEST_DRIVER);
    HeadlessRace runner(race.Get());
    ASSERT_TRUE(runner.RunLoading()) << runner.GetError().GetChars();
    ASSERT_EQ(runner.GetRaceLevel()->GetCopDriverCount(), 1u);
    // A lap of 1.5 km: about a minute at the driver's pace; pushing the
    // braking cop down the straight it took close to a minute and a half.
    for (int frame = 0; frame < 60 * 150 && !runner.HasEnded(); ++frame)
        runner.Frame();
    runner.Leave();
    const auto player = std::find_if(race->results.begin(), race->results.end(),
                                     [](const CarResult& r) { return r.player == 1; });
    ASSERT_NE(player, race->results.end());
    ASSERT_EQ(player->laps.size(), 1u) << "no lap in two and a half minutes";
    EXPECT_LT(player->laps[0], 75.0f);
}

// The demo data's traffic as a player meets it, standing on the grid: cars
// are placed (behind it, out of sight), move off (their box slides on the
// road), keep on it and drive their lane's way.
TEST_F(RaceSetUpTest, TrafficOfTheDemoDataDrivesItsLanes)
{
    UseTheMakersData();
    CVoskRCPtr<CGameRunSettings> run = SeededTrafficRun();
    CVoskRCPtr<SetUpRace> race = new SetUpRace(run.Get());
    HeadlessRace runner(race.Get());
    ASSERT_TRUE(runner.RunLoading()) << runner.GetError().GetChars();
    CRaceGameLevel* level = runner.GetRaceLevel();
    auto* traffic = dynamic_cast<CAITrafficGenerator*>(level->GetTrafficGenerator());
    ASSERT_NE(traffic, nullptr);
    int placed = 0, movingFrames = 0, againstLane = 0, sunk = 0;
    float fastest = 0.0f, movingSpeeds = 0.0f;
    for (int frame = 0; frame < 60 * 60 && !runner.HasEnded(); ++frame) {
        runner.Frame();
        // A race that ends in this frame takes its level and traffic with it.
        if (runner.HasEnded())
            break;
        placed = std::max(placed, int(traffic->GetActiveCount()));
        for (std::uint32_t i = 0; i < traffic->GetActiveCount(); ++i) {
            CAICheapTrafficVehicle* car = traffic->GetActive(i);
            const CVoskGameObjectWaypoint* w = car ? car->GetCurrentWaypoint() : nullptr;
            if (!w || !w->m_pkNext)
                continue;
            NiPoint3 v = car->GetVelocity();
            v.z = 0.0f;
            // Its box rests on the road (a box built from its bound sank
            // through the banked curve).
            if (car->GetPosition().z < w->m_kPosition.z - 50.0f)
                ++sunk;
            fastest = std::max(fastest, v.Length());
            if (v.Length() < 2.0f)
                continue;
            ++movingFrames;
            movingSpeeds += v.Length();
            EXPECT_EQ(w->m_cRoad, car->GetLaneSide());
            if ((w->m_pkNext->m_kPosition - w->m_kPosition).Dot(v) < 0.0f)
                ++againstLane;
        }
    }
    EXPECT_GT(placed, 0);
    EXPECT_GT(movingFrames, 300);
    // They pick up their type's speeds (12 to 18 m/s, less in the curve):
    // sliding across the road mesh's seams once held them near 8.6 m/s.
    EXPECT_GT(fastest, 15.0f);
    EXPECT_GT(movingSpeeds / float(movingFrames), 9.0f);
    EXPECT_EQ(sunk, 0);
    EXPECT_LT(againstLane, movingFrames / 20) << "of " << movingFrames;
    runner.Leave();
}

// The autopilot takes the player's place: traffic is placed around its car
// and the opponents' catch-up measures against it, as in the player's race.
TEST_F(RaceSetUpTest, AutopilotRaceWithTrafficPlacesTrafficCars)
{
    UseTheMakersData();
    CVoskRCPtr<CGameRunSettings> run = SeededTrafficRun();
    CVoskRCPtr<SetUpRace> race = new SetUpRace(run.Get());
    race->SetPlayerDriver(CAppGameCtrl1PlayerRace::PLAYER_AUTOPILOT);
    HeadlessRace runner(race.Get());
    ASSERT_TRUE(runner.RunLoading()) << runner.GetError().GetChars();
    CRaceGameLevel* level = runner.GetRaceLevel();
    auto* traffic = dynamic_cast<CAITrafficGenerator*>(level->GetTrafficGenerator());
    ASSERT_NE(traffic, nullptr);
    ASSERT_EQ(level->GetHumanDriverCount(), 1u);
    auto* pilot = dynamic_cast<CAppAIAutoPilot*>(level->GetHumanDriver(0));
    ASSERT_NE(pilot, nullptr);
    EXPECT_EQ(pilot->GetVehicle(), race->GetPlayerVehicle(0));
    auto* rival = dynamic_cast<CAppAIVehicleDriver*>(level->GetDriver(1));
    ASSERT_NE(rival, nullptr);
    EXPECT_EQ(rival->GetReferenceVehicle(), race->GetPlayerVehicle(0));
    std::uint32_t placed = 0;
    for (int frame = 0; frame < 60 * 40 && !runner.HasEnded(); ++frame) {
        runner.Frame();
        if (runner.HasEnded())
            break;
        placed = std::max(placed, traffic->GetActiveCount());
    }
    EXPECT_GT(placed, 0u);
    runner.Leave();
}

// A race left in the middle (Escape, the window closed) ends stopped: every
// car keeps the laps it drove, none is made up, no total is invented.
TEST_F(RaceSetUpTest, ARaceLeftKeepsTheLapsDrivenAndInventsNone)
{
    VoskRandomGlobal().Seed(11);
    ResetCollisionFlagAllocators(true);
    CVoskRCPtr<CGameRunSettings> run = SetUpRun();
    run->m_uiLapCount = 3;
    CVoskRCPtr<SetUpRace> race = new SetUpRace(run.Get());
    race->SetPlayerDriver(CAppGameCtrl1PlayerRace::PLAYER_AUTOPILOT);
    HeadlessRace runner(race.Get());
    ASSERT_TRUE(runner.RunLoading()) << runner.GetError().GetChars();
    auto* car = dynamic_cast<CAppPlayerVehicle*>(race->GetPlayerVehicle(0));
    ASSERT_NE(car, nullptr);
    // TIME runs from GO for every car, before anyone has crossed the line.
    for (int frame = 0; frame < 60 * 20 && !runner.IsRacing(); ++frame)
        runner.Frame();
    for (int frame = 0; frame < 30; ++frame)
        runner.Frame();
    for (const SRaceCheckRacer& racer : race->CollectRacers()) {
        CAppPlayerVehicleInfo& info = racer.m_pkCar->GetRaceInfo();
        EXPECT_GT(info.GetCurrentLapTime(runner.GetRaceLevel()->GetCurrentFrameContext()), 0.4f);
    }
    for (int frame = 0; frame < 60 * 120 && car->GetRaceInfo().m_iLapsDone < 1; ++frame)
        runner.Frame();
    ASSERT_EQ(car->GetRaceInfo().m_iLapsDone, 1);
    const float lap = car->GetRaceInfo().GetLapTime(0);
    runner.Leave();
    ASSERT_TRUE(runner.HasEnded());
    EXPECT_EQ(runner.GetResult(), 0u);
    EXPECT_TRUE(race->m_bHalted);
    ASSERT_EQ(race->results.size(), 4u);
    for (const CarResult& r : race->results) {
        SCOPED_TRACE(r.player);
        EXPECT_FALSE(r.finished);
        EXPECT_EQ(r.total, 0.0f);
        EXPECT_LE(r.laps.size(), 2u);
        if (r.player == 1) {
            EXPECT_EQ(r.laps, std::vector<float>{lap});
            EXPECT_EQ(r.bestLap, lap);
        }
    }
}

// A chase: player 1 the fugitive (under its autopilot) against a computer
// cop; the chase ends when the fugitive's countdown runs out, or earlier
// when its car is wrecked. The heads-up display, which starts and reads the
// countdown in the game, is not drawn here: the test asks for it instead.
TEST_F(RaceSetUpTest, ChaseEndsWhenTheCountdownRunsOutOrTheFugitiveIsWrecked)
{
    WriteCopFiles(Dir().string());
    struct {
        float countdown, wreckAt;
        float endsAfter;
    } cases[] = {{12.0f, -1.0f, 12.0f}, {600.0f, 5.0f, 5.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.countdown);
        VoskRandomGlobal().Seed(99);
        ResetCollisionFlagAllocators(true);
        CVoskRCPtr<CGameRunSettings> run = new CGameRunSettings;
        run->m_uiLapCount = 5;
        run->m_uiTimeOfDay = 0;
        run->SetPlayMode(CGameRunSettings::PLAY_MODE_VERSUS_COP);
        run->m_fValueF = c.countdown;
        run->AddPlayerInfo(SetUpPlayer(1, 0, CAppPlayerVehicleInfo::ROLE_FUGITIVE));
        run->AddPlayerInfo(SetUpPlayer(3, 1, CAppPlayerVehicleInfo::ROLE_COP));
        run->m_ucPolice = 1;
        CVoskRCPtr<SetUpRace> race = new SetUpRace(run.Get());
        race->SetPlayerDriver(CAppGameCtrl1PlayerRace::PLAYER_AUTOPILOT);
        HeadlessRace runner(race.Get());
        ASSERT_TRUE(runner.RunLoading()) << runner.GetError().GetChars();
        CRaceGameLevel* level = runner.GetRaceLevel();
        // The chase cop and, with police, the track's cop: numbered apart.
        ASSERT_EQ(level->GetCopDriverCount(), 2u);
        auto* cop = dynamic_cast<CAppCopVehicleDriver*>(level->GetCopDriver(0));
        auto* trackCop = dynamic_cast<CAppCopVehicleDriver*>(level->GetCopDriver(1));
        ASSERT_NE(cop, nullptr);
        ASSERT_NE(trackCop, nullptr);
        EXPECT_EQ(cop->GetKind(), CAppCopVehicleDriver::KIND_CHASE);
        EXPECT_FALSE(cop->IsStandStill());
        EXPECT_EQ(trackCop->GetKind(), CAppCopVehicleDriver::KIND_TRACK);
        EXPECT_STREQ(cop->GetName().GetChars(), "Cop3");
        EXPECT_STREQ(trackCop->GetName().GetChars(), "Cop1");
        auto* copCar = dynamic_cast<CAppPlayerVehicle*>(cop->GetVehicle());
        auto* trackCopCar = dynamic_cast<CAppPlayerVehicle*>(trackCop->GetVehicle());
        ASSERT_NE(copCar, nullptr);
        ASSERT_NE(trackCopCar, nullptr);
        EXPECT_EQ(copCar->GetRaceInfo().m_iRole, CAppPlayerVehicleInfo::ROLE_COP);
        EXPECT_EQ(copCar->GetRaceInfo().m_iPlayerNumber, 9);
        EXPECT_EQ(trackCopCar->GetRaceInfo().m_iPlayerNumber, 10);
        auto* fugitive = dynamic_cast<CAppPlayerVehicle*>(race->GetPlayerVehicle(0));
        ASSERT_NE(fugitive, nullptr);
        int racing = 0;
        bool chased = false;
        bool copEventsKept = true;
        for (int frame = 0; frame < 60 * 60 && !runner.HasEnded(); ++frame) {
            // Computer cops are no racers: the end checks, which switch off the
            // collision events of a car out of the race, never reach them.
            // (Asked while the race runs: its end lets the cars go.)
            copEventsKept = copEventsKept && copCar->IsCollisionEventsEnabled() &&
                            trackCopCar->IsCollisionEventsEnabled();
            if (level->GetRaceRunning() == 1) {
                ++racing;
                fugitive->GetRaceInfo().GetCurrentLapTime(level->GetCurrentFrameContext());
                if (c.wreckAt >= 0.0f && racing == static_cast<int>(c.wreckAt * 60.0f) &&
                    fugitive->GetDamage())
                    fugitive->GetDamage()->m_ucTotalLoss = 1;
                chased = chased || cop->m_kRegisteredTarget.Get() != nullptr;
            }
            runner.Frame();
        }
        EXPECT_TRUE(runner.HasEnded());
        EXPECT_GE(racing, static_cast<int>(c.endsAfter * 60.0f) - 2);
        // The race's end takes a moment of its own.
        EXPECT_LE(racing, static_cast<int>(c.endsAfter * 60.0f) + 120);
        EXPECT_TRUE(chased) << "the cop went after the fugitive";
        EXPECT_TRUE(copEventsKept) << "a cop lost its collision events";
    }
}
