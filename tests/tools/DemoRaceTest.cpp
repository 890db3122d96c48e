// The demo track as a race: its grid, cop place and lines load through the
// race's own types in every play mode, without a creation error; and every
// track of the data set, either way round, is raced from its grid through
// its checkpoints in order to the line.
#include "DataSet.h"
#include "TrackFilesFixture.h"
#include "TrackRace.h"

#include "level/RaceGameLevel.h"
#include "level/VoskRandom.h"
#include "race/control/AppLevel.h"
#include "support/HeadlessRace.h"
#include "vehicle/core/GlobalVehicleOptions.h"
#include "vehicle/player/AppGOStartPosition.h"
#include "vehicle/player/AppPlayerVehicle.h"
#include "vehicle/player/AppVehicleDetectionPhantom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

class DemoRaceTest : public TrackFilesTest {
protected:
    void SetUp() override
    {
        TrackFilesTest::SetUp();
        ResetGlobalVehicleOptions();
        ResetCollisionFlagAllocators(true);
    }
    void TearDown() override
    {
        ResetGlobalVehicleOptions();
        TrackFilesTest::TearDown();
    }
};

// The game's demo race as the track controller plays it, watched frame by frame; the
// results are kept as the controller finishes.
class WatchedDemoRace : public CRaceTrackController {
public:
    struct Car {
        bool player = false;
        bool finished = false;
        std::vector<std::vector<float>> splits;
        std::vector<float> laps;
        // Laps driven before the race's end (the rest are estimates).
        int driven = 0;
        float total = 0.0f;
    };
    explicit WatchedDemoRace(const SSettings& settings) : CRaceTrackController(settings, nullptr) {}

    std::vector<CAppPlayerVehicle*> Cars() const
    {
        std::vector<CAppPlayerVehicle*> cars;
        if (GetRaceCar())
            cars.push_back(GetRaceCar());
        for (std::uint32_t i = 0; i < GetOpponentCount(); ++i)
            if (GetOpponent(i))
                cars.push_back(GetOpponent(i));
        return cars;
    }
    void PostUpdate() override
    {
        CRaceTrackController::PostUpdate();
        // The player's place among the cars that have started their race.
        std::vector<CAppPlayerVehicle*> cars = Cars();
        if (cars.empty() || cars[0]->GetRaceInfo().m_iLapsDone < 0)
            return;
        int place = 1;
        for (std::size_t i = 1; i < cars.size(); ++i)
            if (cars[i]->GetRaceInfo().IsAheadOf(cars[0]->GetRaceInfo()))
                ++place;
        places.insert(place);
        driven.resize(cars.size());
        for (std::size_t i = 0; i < cars.size(); ++i)
            driven[i] = std::max(0, cars[i]->GetRaceInfo().m_iLapsDone);
        for (CAppPlayerVehicle* car : cars) {
            const ControlWeightsRecord& r = car->GetControlRecord();
            const NiPoint3 p = car->GetPosition();
            if (!std::isfinite(r.m_fSteering) || !std::isfinite(r.m_fThrottle) ||
                !std::isfinite(r.m_afBrake[0]) || !std::isfinite(p.x) || !std::isfinite(p.y) ||
                !std::isfinite(p.z))
                ++notNumbers;
        }
    }
    void Finalize() override
    {
        for (CAppPlayerVehicle* car : Cars()) {
            Car result;
            result.driven = results.size() < driven.size() ? driven[results.size()] : 0;
            result.player = car == GetRaceCar();
            result.finished = car->GetRaceInfo().m_bFinished;
            result.splits = car->GetRaceInfo().GetLapSplits();
            result.laps = car->GetRaceInfo().GetLapTimes();
            result.total = car->GetRaceInfo().m_fTotalTime;
            results.push_back(result);
        }
        CRaceTrackController::Finalize();
    }

    std::vector<Car> results;
    std::set<int> places;
    std::vector<int> driven;
    int notNumbers = 0;
};

TEST_F(DemoRaceTest, GridCopAndLinesLoadInEveryPlayMode)
{
    for (const char* mode : {"Race", "TimeTrial", "Duel", "VersusCop"}) {
        SCOPED_TRACE(mode);
        CRaceTrackController::SSettings settings;
        settings.m_kSceneFile = VoskString(content::kTrackSceneFile);
        settings.m_kTrackIniFile = VoskString(content::kTrackIniFile);
        settings.m_kPlayMode = VoskString(mode);
        CVoskRCPtr<CRaceTrackController> race = new CRaceTrackController(settings, nullptr);
        ASSERT_TRUE(race->LoadNow()) << race->GetLoadError().GetChars();
        for (const VoskString& error : race->GetCreationErrors())
            ADD_FAILURE() << error.GetChars();
        CVoskGameLevel* level = race->GetLevel();

        // Six places in start order, the player's car first, all behind the
        // line and hidden.
        auto* grid = dynamic_cast<CAppGOStartPositionType*>(level->FindType(VoskString("PlayerStart")));
        ASSERT_NE(grid, nullptr);
        ASSERT_EQ(grid->GetStartPositionCount(), std::uint32_t(content::kGridPlaces));
        const NiPoint3 line = content::TrackFrameAt(content::kStartFinishDistance).centre;
        const NiPoint3 forward = content::TrackFrameAt(content::kStartFinishDistance).forward;
        for (std::uint32_t i = 0; i < grid->GetStartPositionCount(); ++i) {
            const AppStartPosition* place = grid->GetStartPosition(i);
            EXPECT_EQ(place->m_iStartOrder, std::int32_t(i + 1));
            EXPECT_STREQ(place->m_strCarName.GetChars(), i == 0 ? "kestrel" : "heron");
            EXPECT_LT((place->m_spNode->GetTranslate() - line).Dot(forward), -20.0f) << i;
            EXPECT_TRUE(place->m_spNode->GetAppCulled()) << i;
        }
        auto* cops = dynamic_cast<CAppGOStartPositionCopType*>(level->FindType(VoskString("Cop")));
        ASSERT_NE(cops, nullptr);
        ASSERT_EQ(cops->GetStartPositionCount(), 1u);
        EXPECT_EQ(cops->GetStartPosition(0)->m_iCopType, AppCopStartPosition::COP_STATE);

        // The line and two checkpoints, numbered 0, 1, 2; the race starts in
        // the line's chunk.
        CAppVehicleDetectionPhantomObjectType* lines = CAppVehicleDetectionPhantomObjectType::FindIn(level);
        ASSERT_NE(lines, nullptr);
        std::map<std::int32_t, std::string> functions;
        for (std::uint32_t i = 0; i < lines->GetPhantomCount(); ++i)
            if (CAppVehicleDetectionPhantomObject* phantom = lines->GetPhantom(i))
                functions[phantom->GetNumber()] = phantom->GetFunction().GetChars();
        const std::map<std::int32_t, std::string> expected = {
            {0, "StartFinish"}, {1, "CheckPoint"}, {2, "CheckPoint"}};
        EXPECT_EQ(functions, expected);
        EXPECT_EQ(dynamic_cast<CAppLevel*>(level)->GetStartChunkIndex(), 0);
    }
}

// The player's car under the test driver and the three computer racers
// drive two laps from the grid through both checkpoints; the race is over
// when the player has finished, the others are finished by estimate.
TEST_F(DemoRaceTest, TheDemoRaceRunsFromTheGridToItsResults)
{
    VoskRandomGlobal().Seed(63);
    CRaceTrackController::SSettings settings = CRaceTrackController::DemoSettings(nullptr, true);
    settings.m_iLaps = 2;
    CVoskRCPtr<WatchedDemoRace> race = new WatchedDemoRace(settings);
    HeadlessRace runner(race.Get());
    ASSERT_TRUE(runner.RunLoading()) << runner.GetError().GetChars();
    ASSERT_NE(runner.GetCreationState(), nullptr);
    for (const VoskString& error : runner.GetCreationState()->GetErrors())
        ADD_FAILURE() << error.GetChars();
    ASSERT_EQ(race->GetOpponentCount(), 3u);
    // The race, then the finish's hand-over to the autopilots.
    ASSERT_TRUE(runner.RunToEnd(26 * 240 + 600));
    EXPECT_EQ(runner.GetResult(), 1u);
    ASSERT_EQ(race->results.size(), 4u);
    EXPECT_EQ(race->notNumbers, 0);
    for (const WatchedDemoRace::Car& car : race->results) {
        SCOPED_TRACE(car.player ? "player" : "computer racer");
        EXPECT_TRUE(car.finished);
        EXPECT_GT(car.total, 30.0f);
        // Every lap driven passed checkpoint 1, then 2, then the line.
        ASSERT_LE(std::size_t(car.driven), car.laps.size());
        for (std::size_t lap = 0; lap < std::size_t(car.driven); ++lap) {
            ASSERT_EQ(car.splits[lap].size(), 2u) << "lap " << lap;
            EXPECT_LT(car.splits[lap][0], car.splits[lap][1]);
            EXPECT_LT(car.splits[lap][1], car.laps[lap]);
        }
        if (car.player) {
            EXPECT_EQ(car.driven, 2);
        } else {
            EXPECT_GE(car.driven, 1);
        }
    }
    // The player was passed or passed someone.
    EXPECT_GE(race->places.size(), 2u);
}

// Each track and direction as the Track table names it: its stored scene and
// settings in its folder. A lap from the grid by the player's car under the
// test driver and three computer racers passes checkpoint 1, then 2, then
// the line, which only holds when the grid faces the driving direction, the
// checkpoints are numbered along it and the waypoints lead the same way.
TEST_F(DemoRaceTest, EveryTrackIsRacedThroughItsCheckpointsEitherWayRound)
{
    ASSERT_TRUE(content::MountOutput(Dir().string()));
    std::string failed;
    ASSERT_TRUE(content::MakeMoreTracks(Dir().string(), failed)) << failed;
    content::UnmountOutput();
    for (const content::TrackDesign& design : content::TrackDesigns())
        for (bool reverse : {false, true}) {
            const std::string stem =
                std::string("data/tracks/") + design.stem + "/" + content::TrackFileStem(design, reverse);
            SCOPED_TRACE(stem);
            VoskRandomGlobal().Seed(63);
            CRaceTrackController::SSettings settings = CRaceTrackController::DemoSettings(nullptr, true);
            settings.m_kSceneFile = VoskString((stem + ".opt").c_str());
            settings.m_kTrackIniFile = VoskString((stem + ".ini").c_str());
            settings.m_iLaps = 1;
            CVoskRCPtr<WatchedDemoRace> race = new WatchedDemoRace(settings);
            HeadlessRace runner(race.Get());
            ASSERT_TRUE(runner.RunLoading()) << runner.GetError().GetChars();
            ASSERT_NE(runner.GetCreationState(), nullptr);
            for (const VoskString& error : runner.GetCreationState()->GetErrors())
                ADD_FAILURE() << error.GetChars();
            ASSERT_TRUE(runner.RunToEnd(26 * 240 + 600));
            ASSERT_EQ(race->results.size(), 4u);
            EXPECT_EQ(race->notNumbers, 0);
            for (const WatchedDemoRace::Car& car : race->results) {
                SCOPED_TRACE(car.player ? "player" : "computer racer");
                EXPECT_TRUE(car.finished);
                if (car.player) {
                    EXPECT_EQ(car.driven, 1);
                }
                for (std::size_t lap = 0; lap < std::size_t(car.driven); ++lap) {
                    ASSERT_EQ(car.splits[lap].size(), 2u) << "lap " << lap;
                    EXPECT_LT(car.splits[lap][0], car.splits[lap][1]);
                    EXPECT_LT(car.splits[lap][1], car.laps[lap]);
                    // 1.5 km at 15 to 50 m/s.
                    EXPECT_GT(car.laps[lap], 30.0f);
                    EXPECT_LT(car.laps[lap], 100.0f);
                }
            }
            race.Release();
            CVoskIniFileSystem::PurgeUnused();
        }
}

} // namespace
