// Race bookkeeping of a car: laps from the detection lines, splits, best
// lap, progress round the ring of chunks, ranking, the end-of-race estimate,
// turbo and the chase countdown.
#include "level/LevelTestSupport.h"
#include "level/RaceGameLevel.h"
#include "level/VoskGameLevelStateCreateObjects.h"
#include "level/VoskRaceChunk.h"
#include "level/VoskRaceChunkVizMgr.h"
#include "level/VoskRandom.h"
#include "level/VoskWaypointSystem.h"
#include "vehicle/player/AppPlayerVehicleInfo.h"
#include "vehicle/player/AppVehicleDetectionPhantom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <string>
#include <vector>

using namespace level_test;

namespace {

// Points run anticlockwise on a circle of radius 1000, starting at (1000, 0). Point 1 of 8 is
// about (707, 707), and the square of the distance between neighbours is then about 585786, the
// size of value m_fDistanceToNext holds in the tests below.
NiPoint3 RingPoint(int i, int count)
{
    const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(count);
    return NiPoint3(1000.0f * std::cos(a), 1000.0f * std::sin(a), 0.0f);
}

// A race level with a ring of chunks and detection phantoms made from
// annotated nodes ("function" or "function:number" per phantom).
struct RaceTrack {
    // Builds in the order the level needs: annotated nodes, the scene that holds them, the phantom
    // type, the objects made from the nodes, and last the chunks. The section names the block of
    // the annotation in which the phantom's id and function stand.
    explicit RaceTrack(int chunks, const std::vector<std::string>& phantoms = {},
                       const char* section = "TimeTrial")
    {
        NiNode* root = MakeNode("Scene Root");
        for (std::size_t i = 0; i < phantoms.size(); ++i) {
            std::string function = phantoms[i];
            std::string id = "0";
            if (const std::size_t colon = function.find(':'); colon != std::string::npos) {
                // The number is copied out before resize cuts it off the name. "CheckPoint:1"
                // gives the function CheckPoint and id 1; a name without a colon keeps id 0.
                id = function.substr(colon + 1);
                function.resize(colon);
            }
            const std::string text =
                "[" + std::string(section) + "]\r\nid=" + id + "\r\nfunction=" + function + "\r\n";
            MakeNode(("line" + std::to_string(i)).c_str(),
                     Typed("VehicleDetectionPhantomObject", text.c_str()).c_str(), root);
        }
        CVoskRCPtr<CVoskNiScene> scene(new CVoskNiScene);
        scene->SetRoot(root);
        level->SetScene(scene.Get());
        phantomType = new CAppVehicleDetectionPhantomObjectType;
        // The type has to be registered before the state below runs, as that is what creates the
        // phantoms from the nodes.
        level->RegisterGameObjectType(phantomType);
        CVoskRCPtr<CVoskGameLevelStateCreateObjects> state =
            new CVoskGameLevelStateCreateObjects(level.Get());
        // Creation is spread over several updates. The bound of 100 keeps a state that does not
        // finish from hanging the test.
        for (int frame = 0; frame < 100 && !state->IsFinished(); ++frame)
            state->Update(Frame(level.Get(), 0.0f));
        auto* viz = new CVoskRaceChunkVizMgr(true, false);
        level->SetVizMgr(viz, 0);
        // Chunks are numbered in the order they are added, so chunk i lies at RingPoint(i,
        // chunks).
        for (int i = 0; i < chunks; ++i)
            viz->GetChunkSystem()->AddChunk(RingPoint(i, chunks));
    }
    CVoskGameFrameContext At(float time) { return Frame(level.Get(), time, 0.02f); }
    // Turns the driving direction round: with the flag set, forwards is towards lower chunk
    // numbers. The tests call it before the car's first Update.
    void Flip()
    {
        CVoskRCPtr<CVoskIniFile> ini(new CVoskIniFile(VoskString("track.ini")));
        ini->GetSection("WaypointSystem")->AddEntry("FlipRoadSide", "1");
        level->GetWaypointSystem()->ReadSettings(ini.Get());
    }

    // Initialised here because the constructor's body already works with the level.
    CVoskRCPtr<CRaceGameLevel> level = new CRaceGameLevel(nullptr, 0);
    CAppVehicleDetectionPhantomObjectType* phantomType = nullptr;
};

// One drive through a phantom, with the time in seconds. Start and finish lines use number 0,
// checkpoints their number from 1 up.
struct Crossing {
    const char* function;
    int number;
    float time;
};

TEST(RaceLapsTest, LapsCountFromTheLinesInOrder)
{
    struct Case {
        const char* name;
        std::vector<std::string> phantoms;
        std::vector<Crossing> crossings;
        // Counts finished laps: the first crossing of the start line brings it from -1 to 0, so 0
        // means that the car is on its first lap.
        int lapsDone;
        // Seconds from the crossing that started the lap clock to the one that counted the lap.
        std::vector<float> lapTimes;
        bool finished;
        // Why the last crossing of the line counted no lap.
        CAppPlayerVehicleInfo::ELapRefusal refusal = CAppPlayerVehicleInfo::LAP_COUNTED;
    };
    constexpr auto kMissed = CAppPlayerVehicleInfo::LAP_MISSED_CHECKPOINT;
    constexpr auto kWrongWay = CAppPlayerVehicleInfo::LAP_WRONG_WAY;
    // In the case where 2 comes before 1, the line at 11 counts no lap but restarts the lap clock.
    // Checkpoints 1 and 2 then follow in order, and the line at 21 counts 21 - 11 = 10 s. That
    // counted lap also sets the refusal back to LAP_COUNTED.
    const Case cases[] = {
        {"no checkpoints: every crossing after the first",
         {"StartFinish"},
         {{"StartFinish", 0, 1}, {"StartFinish", 0, 11}, {"StartFinish", 0, 23}},
         2,
         {10, 12},
         true},
        {"one checkpoint: crossing it then the line is a lap",
         {"StartFinish", "CheckPoint:1"},
         {{"StartFinish", 0, 1},
          {"CheckPoint", 1, 5},
          {"StartFinish", 0, 11},
          {"CheckPoint", 1, 14},
          {"StartFinish", 0, 21}},
         2,
         {10, 10},
         true},
        {"one checkpoint missed: no lap",
         {"StartFinish", "CheckPoint:1"},
         {{"StartFinish", 0, 1}, {"StartFinish", 0, 11}},
         0,
         {},
         false,
         kMissed},
        {"2 before 1 sets neither; in order it counts",
         {"StartFinish", "CheckPoint:1", "CheckPoint:2"},
         {{"StartFinish", 0, 1},
          {"CheckPoint", 2, 3},
          {"CheckPoint", 1, 5},
          {"StartFinish", 0, 11},
          {"CheckPoint", 1, 12},
          {"CheckPoint", 2, 15},
          {"StartFinish", 0, 21}},
         1,
         {10},
         false},
        {"back over the line after the first checkpoint",
         {"StartFinish", "CheckPoint:1", "CheckPoint:2"},
         {{"StartFinish", 0, 1},
          {"CheckPoint", 1, 3},
          {"StartFinish", 0, 5},
          {"CheckPoint", 2, 7},
          {"StartFinish", 0, 9}},
         0,
         {},
         false,
         kMissed},
        {"back over the line after the first checkpoint says wrong way",
         {"StartFinish", "CheckPoint:1", "CheckPoint:2"},
         {{"StartFinish", 0, 1}, {"CheckPoint", 1, 3}, {"StartFinish", 0, 5}},
         0,
         {},
         false,
         kWrongWay},
        {"a detour over a later checkpoint does not lock out the one missed",
         {"StartFinish", "CheckPoint:1", "CheckPoint:2", "CheckPoint:3"},
         {{"StartFinish", 0, 1},
          {"CheckPoint", 1, 3},
          {"CheckPoint", 3, 5},
          {"CheckPoint", 2, 6},
          {"CheckPoint", 3, 7},
          {"StartFinish", 0, 11}},
         1,
         {10},
         false},
        {"separate start and finish lines",
         {"Start", "Finish"},
         {{"Finish", 0, 0.5f}, {"Start", 0, 1}, {"Finish", 0, 31}, {"Start", 0, 31}, {"Finish", 0, 52}},
         2,
         {30, 21},
         true},
        {"unknown function is ignored",
         {"StartFinish"},
         {{"StartFinish", 0, 1}, {"Lap", 0, 5}, {"startfinish", 0, 6}},
         0,
         {},
         false},
    };
    // Laps, checkpoints and refusals build up in the info, so each case has a fresh track and a
    // fresh car.
    for (const Case& c : cases) {
        RaceTrack track(8, c.phantoms);
        CAppPlayerVehicleInfo info;
        info.m_iLapsOfRace = 2;
        // The Update comes ahead of the crossings, as the number of checkpoints is known after it.
        // Chunk -1 means no waypoint, so it adds no progress.
        info.Update(track.At(0.0f), -1, NiPoint3(0, 0, 0), NiMatrix3::IDENTITY);
        for (const Crossing& crossing : c.crossings)
            info.OnPhantom(crossing.number, VoskString(crossing.function), track.At(crossing.time));
        EXPECT_EQ(info.m_iLapsDone, c.lapsDone) << c.name;
        // Exact comparison of floats works here: whole and half seconds, and the differences
        // between them, have no rounding.
        EXPECT_EQ(info.GetLapTimes(), c.lapTimes) << c.name;
        EXPECT_EQ(info.m_bFinished, c.finished) << c.name;
        // Holds the outcome of the latest crossing. Only checkpoint 1 set at the line reads as
        // wrong way, none set as a missed checkpoint; this is why the two cases with the same
        // first three crossings end differently.
        EXPECT_EQ(info.GetLapRefusal(), c.refusal) << c.name;
    }
}

// GO starts the race clock of every car at once: TIME runs from it, the
// first crossing of the line from the grid does not restart it, and the
// first lap and the total count from it.
TEST(RaceLapsTest, GoStartsTheClockAndTheFirstLapCountsFromIt)
{
    RaceTrack track(8, {"StartFinish", "CheckPoint:1"});
    CAppPlayerVehicleInfo info;
    info.m_iLapsOfRace = 2;
    info.Update(track.At(0.0f), -1, NiPoint3(0, 0, 0), NiMatrix3::IDENTITY);
    // GO at 2.0 is the zero point for the times below, so the race time is the frame's time less
    // 2.
    info.StartRaceClock(2.0f);
    EXPECT_EQ(info.GetCurrentLapTime(track.At(3.0f)), 1.0f) << "TIME runs before the car moves";
    // This crossing takes the lap count from -1 to 0 and leaves the lap clock at GO, so at 5.0 the
    // lap has run for 3 s, not 1 s.
    info.OnPhantom(0, VoskString("StartFinish"), track.At(4.0f));
    EXPECT_EQ(info.m_iLapsDone, 0);
    EXPECT_EQ(info.GetCurrentLapTime(track.At(5.0f)), 3.0f);
    info.OnPhantom(1, VoskString("CheckPoint"), track.At(8.0f));
    info.OnPhantom(0, VoskString("StartFinish"), track.At(12.0f));
    info.OnPhantom(1, VoskString("CheckPoint"), track.At(16.0f));
    info.OnPhantom(0, VoskString("StartFinish"), track.At(21.0f));
    // The first lap is 12 - 2 = 10 s from GO, the second 21 - 12 = 9 s from the line.
    EXPECT_EQ(info.GetLapTimes(), (std::vector<float>{10.0f, 9.0f}));
    ASSERT_TRUE(info.m_bFinished);
    EXPECT_EQ(info.m_fTotalTime, 19.0f);
    // A second GO changes nothing.
    info.StartRaceClock(30.0f);
    EXPECT_EQ(info.m_fTotalTime, 19.0f);
    // The elapsed time goes on after the finish, 22 - 2 = 20, while the total stays as it was at
    // the last crossing.
    EXPECT_EQ(info.GetElapsedRaceTime(track.At(22.0f)), 20.0f);
}

// A grid slot past the line: the car first crosses a lap after GO. That
// crossing opens lap counting and starts the first lap, which holds no part
// of the lap driven before it; the total still runs from GO.
TEST(RaceLapsTest, AGridSlotPastTheLineStartsTheFirstLapAtItsFirstCrossing)
{
    RaceTrack track(8, {"StartFinish", "CheckPoint:1"});
    CAppPlayerVehicleInfo info;
    info.m_iLapsOfRace = 1;
    info.Update(track.At(0.0f), -1, NiPoint3(0, 0, 0), NiMatrix3::IDENTITY);
    info.StartRaceClock(2.0f);
    // Eight chunks are the whole ring, which is how the first crossing can tell this car from one
    // that started just behind the line. Set after the Update so that the value stands when the
    // line is crossed.
    info.m_iChunkProgress = 8; // a lap round from a slot just past the line
    info.OnPhantom(0, VoskString("StartFinish"), track.At(12.0f));
    EXPECT_EQ(info.m_iLapsDone, 0);
    // The lap clock started at the crossing at 12, not at GO.
    EXPECT_EQ(info.GetCurrentLapTime(track.At(13.0f)), 1.0f);
    info.OnPhantom(1, VoskString("CheckPoint"), track.At(16.0f));
    info.OnPhantom(0, VoskString("StartFinish"), track.At(21.0f));
    // The lap is 21 - 12 = 9 s and the total 21 - 2 = 19 s; the 10 s between GO and the first
    // crossing belong to no lap.
    EXPECT_EQ(info.GetLapTimes(), (std::vector<float>{9.0f}));
    ASSERT_TRUE(info.m_bFinished);
    EXPECT_EQ(info.m_fTotalTime, 19.0f);
}

// A crossing of the line that counts no lap times the lap again from there:
// the race time before it lies in no lap, as does the way from a finish line
// to a start line apart from it and, for a grid slot past the line, the way
// from GO to the first crossing. The laps and that time make up the race
// time.
TEST(RaceLapsTest, TheTimeOutsideTheLapsMakesUpTheRaceTime)
{
    const std::vector<std::string> ring = {"StartFinish", "CheckPoint:1", "CheckPoint:2"};
    struct Case {
        const char* name;
        std::vector<std::string> phantoms;
        float go; // below 0: no GO, the first crossing starts the clock
        int chunkProgress;
        std::vector<Crossing> crossings;
        std::vector<float> lapTimes;
        // Seconds of the race that lie in no lap. Going back over the line at 5 and forward again
        // at 7 refuses two laps, of 5 s and 2 s, so 7 s are outside. With two laps of 10 s that
        // makes the 27 s at the finish.
        float outside;
    } cases[] = {
        {"put back behind the line just past it: the crossing again counts no lap",
         ring,
         0.0f,
         0,
         {{"StartFinish", 0, 0.5f},
          {"StartFinish", 0, 34.5f},
          {"CheckPoint", 1, 80.0f},
          {"CheckPoint", 2, 120.0f},
          {"StartFinish", 0, 146.5f},
          {"CheckPoint", 1, 170.0f},
          {"CheckPoint", 2, 190.0f},
          {"StartFinish", 0, 206.5f}},
         {112.0f, 60.0f},
         34.5f},
        {"back over the line the wrong way and forward again",
         ring,
         0.0f,
         0,
         {{"StartFinish", 0, 1.0f},
          {"CheckPoint", 1, 3.0f},
          {"StartFinish", 0, 5.0f},
          {"StartFinish", 0, 7.0f},
          {"CheckPoint", 1, 10.0f},
          {"CheckPoint", 2, 13.0f},
          {"StartFinish", 0, 17.0f},
          {"CheckPoint", 1, 20.0f},
          {"CheckPoint", 2, 23.0f},
          {"StartFinish", 0, 27.0f}},
         {10.0f, 10.0f},
         7.0f},
        {"every crossing counted",
         ring,
         0.0f,
         0,
         {{"StartFinish", 0, 1.0f},
          {"CheckPoint", 1, 4.0f},
          {"CheckPoint", 2, 8.0f},
          {"StartFinish", 0, 12.0f},
          {"CheckPoint", 1, 15.0f},
          {"CheckPoint", 2, 19.0f},
          {"StartFinish", 0, 23.0f}},
         {12.0f, 11.0f},
         0.0f},
        {"a start line two seconds past the finish line",
         {"Start", "Finish"},
         -1.0f,
         0,
         {{"Finish", 0, 0.5f},
          {"Start", 0, 1.0f},
          {"Finish", 0, 31.0f},
          {"Start", 0, 33.0f},
          {"Finish", 0, 54.0f}},
         {30.0f, 21.0f},
         2.0f},
        {"a grid slot past the line",
         ring,
         2.0f,
         8,
         {{"StartFinish", 0, 12.0f},
          {"CheckPoint", 1, 15.0f},
          {"CheckPoint", 2, 18.0f},
          {"StartFinish", 0, 21.0f},
          {"CheckPoint", 1, 25.0f},
          {"CheckPoint", 2, 28.0f},
          {"StartFinish", 0, 31.0f}},
         {9.0f, 10.0f},
         10.0f},
    };
    for (const Case& c : cases) {
        RaceTrack track(8, c.phantoms);
        CAppPlayerVehicleInfo info;
        info.m_iLapsOfRace = 2;
        info.Update(track.At(0.0f), -1, NiPoint3(0, 0, 0), NiMatrix3::IDENTITY);
        // Without GO the first crossing of the start line sets the race clock. The case with
        // separate lines then counts from 1.0, and the Finish crossed at 0.5 has no effect.
        if (c.go >= 0.0f)
            info.StartRaceClock(c.go);
        // 0 stands for a start just behind the line, 8 for a whole ring driven before the first
        // crossing. It has to be in place before the crossings are played.
        info.m_iChunkProgress = c.chunkProgress;
        for (const Crossing& crossing : c.crossings)
            info.OnPhantom(crossing.number, VoskString(crossing.function), track.At(crossing.time));
        // The total is settled at the finish, so the sums below mean something only for a finished
        // car.
        ASSERT_TRUE(info.m_bFinished) << c.name;
        EXPECT_EQ(info.GetLapTimes(), c.lapTimes) << c.name;
        EXPECT_FLOAT_EQ(info.GetTimeOutsideLaps(), c.outside) << c.name;
        // The sum starts from the time outside the laps. For the first case that is 34.5 + 112 +
        // 60 = 206.5, the time of the last crossing with GO at 0.
        EXPECT_FLOAT_EQ(std::accumulate(c.lapTimes.begin(), c.lapTimes.end(), c.outside), info.m_fTotalTime)
            << c.name;
    }
}

TEST(RaceLapsTest, FirstCrossingStartsTheClockAndSplitsFollowTheChain)
{
    RaceTrack track(8, {"StartFinish", "CheckPoint:1", "CheckPoint:2"});
    CAppPlayerVehicleInfo info;
    info.m_iLapsOfRace = 3;
    info.Update(track.At(0.0f), -1, NiPoint3(0, 0, 0), NiMatrix3::IDENTITY);
    // Counts the checkpoints alone; the start and finish line is a phantom too but is left out.
    EXPECT_EQ(info.GetCheckpointCount(), 2);
    EXPECT_EQ(info.GetCurrentLapTime(track.At(1.0f)), 0.0f) << "no lap under way";

    info.OnPhantom(0, VoskString("StartFinish"), track.At(2.0f));
    EXPECT_EQ(info.m_iLapsDone, 0);
    EXPECT_TRUE(info.GetLapTimes().empty());
    // No GO was given, so the race clock starts at the first crossing: 5 - 2 = 3.
    EXPECT_EQ(info.GetElapsedRaceTime(track.At(5.0f)), 3.0f);
    info.OnPhantom(1, VoskString("CheckPoint"), track.At(6.0f));
    info.OnPhantom(2, VoskString("CheckPoint"), track.At(9.0f));
    // Splits are measured from the start of the lap, not from the checkpoint before: 6 - 2 = 4 and
    // 9 - 2 = 7.
    EXPECT_EQ(info.GetCurrentSplits(), (std::vector<float>{4.0f, 7.0f}));
    EXPECT_EQ(info.GetCurrentLapTime(track.At(10.0f)), 8.0f);
    info.OnPhantom(0, VoskString("StartFinish"), track.At(12.0f));
    // A counted lap moves the current splits into the list of laps, at the same index as its lap
    // time, and leaves the current ones empty for the next lap.
    ASSERT_EQ(info.GetLapSplits().size(), 1u);
    EXPECT_EQ(info.GetLapSplits()[0], (std::vector<float>{4.0f, 7.0f}));
    EXPECT_EQ(info.GetLapTimes(), (std::vector<float>{10.0f}));
    EXPECT_TRUE(info.GetCurrentSplits().empty());
    EXPECT_EQ(info.GetCurrentLapTime(track.At(13.0f)), 1.0f) << "the line restarted the lap clock";
    // The two clocks part at the line: the lap runs from 12, the race still from 2.
    EXPECT_EQ(info.GetElapsedRaceTime(track.At(13.0f)), 11.0f);
    // Numbers beyond the track's checkpoints are no index.
    info.OnPhantom(7, VoskString("CheckPoint"), track.At(23.0f));
    info.OnPhantom(-3, VoskString("CheckPoint"), track.At(24.0f));
    // Checkpoint 1 was set during the first lap, so this also shows that a counted lap clears the
    // checkpoints.
    EXPECT_FALSE(info.IsCheckpointSet(1));
}

// A lap refused for going back over the line after the first checkpoint
// takes its splits with it: the next counted lap holds its own splits, the
// first of them included.
TEST(RaceLapsTest, ARefusedLapsSplitsAreNotTheNextLaps)
{
    RaceTrack track(8, {"StartFinish", "CheckPoint:1", "CheckPoint:2"});
    CAppPlayerVehicleInfo info;
    info.m_iLapsOfRace = 3;
    info.Update(track.At(0.0f), -1, NiPoint3(0, 0, 0), NiMatrix3::IDENTITY);
    info.OnPhantom(0, VoskString("StartFinish"), track.At(2.0f));
    info.OnPhantom(1, VoskString("CheckPoint"), track.At(5.0f));
    // One split so far, 5 - 2 = 3 s, which must be gone once the lap is refused.
    EXPECT_EQ(info.GetCurrentSplits(), (std::vector<float>{3.0f}));
    // Turned round after checkpoint 1 and back over the line.
    info.OnPhantom(0, VoskString("StartFinish"), track.At(8.0f));
    EXPECT_EQ(info.GetLapRefusal(), CAppPlayerVehicleInfo::LAP_WRONG_WAY);
    EXPECT_TRUE(info.GetCurrentSplits().empty());
    info.OnPhantom(1, VoskString("CheckPoint"), track.At(12.0f));
    info.OnPhantom(2, VoskString("CheckPoint"), track.At(15.0f));
    // The refused crossing at 8 restarted the lap clock, so this lap is 19 - 8 = 11 s with splits
    // 12 - 8 = 4 and 15 - 8 = 7. A leftover 3 would have stood in the first place.
    info.OnPhantom(0, VoskString("StartFinish"), track.At(19.0f));
    EXPECT_EQ(info.GetLapRefusal(), CAppPlayerVehicleInfo::LAP_COUNTED);
    EXPECT_EQ(info.GetLapTimes(), (std::vector<float>{11.0f}));
    ASSERT_EQ(info.GetLapSplits().size(), 1u);
    EXPECT_EQ(info.GetLapSplits()[0], (std::vector<float>{4.0f, 7.0f}));
}

TEST(RaceLapsTest, ClockZeroIsAStartAndAFinishedCarKeepsItsResult)
{
    RaceTrack track(8, {"StartFinish", "CheckPoint:1", "CheckPoint:2"});
    CAppPlayerVehicleInfo info;
    info.m_iLapsOfRace = 1;
    info.Update(track.At(0.0f), -1, NiPoint3(0, 0, 0), NiMatrix3::IDENTITY);
    auto lap = [&](float start) {
        info.OnPhantom(1, VoskString("CheckPoint"), track.At(start + 3.0f));
        info.OnPhantom(2, VoskString("CheckPoint"), track.At(start + 6.0f));
        info.OnPhantom(0, VoskString("StartFinish"), track.At(start + 10.0f));
    };
    // Crossing the line in the race's first frame starts both clocks.
    info.OnPhantom(0, VoskString("StartFinish"), track.At(0.0f));
    // A start time of 0 has to count as started. If 0 stood for no start, the lap time would read
    // 0 here and the next crossing would start the race anew.
    EXPECT_EQ(info.GetCurrentLapTime(track.At(3.0f)), 3.0f);
    EXPECT_EQ(info.GetElapsedRaceTime(track.At(4.0f)), 4.0f);
    lap(0.0f);
    ASSERT_TRUE(info.m_bFinished);
    EXPECT_EQ(info.m_fTotalTime, 10.0f) << "the second crossing did not restart the race clock";
    // Driving on after the finish changes nothing of the result.
    lap(10.0f);
    EXPECT_EQ(info.GetLapTimes(), (std::vector<float>{10.0f}));
    EXPECT_EQ(info.m_iLapsDone, 1);
    EXPECT_EQ(info.m_iBestLap, 0);
    EXPECT_EQ(info.m_fTotalTime, 10.0f);
    // A finished car has no lap under way, so its lap time reads 0 however late the frame is.
    EXPECT_EQ(info.GetCurrentLapTime(track.At(25.0f)), 0.0f);
}

TEST(RaceLapsTest, TimesArriveInOrderOnlyAndTheBestLapKeepsTheEarlier)
{
    CAppPlayerVehicleInfo info;
    info.AddLapTime(50.0f); // laps done is -1: dropped
    EXPECT_TRUE(info.GetLapTimes().empty());
    info.AddCheckpointTime(1, 3.0f); // no split 0 yet: dropped
    EXPECT_TRUE(info.GetCurrentSplits().empty());
    const float laps[] = {40.0f, 38.0f, 38.0f, 39.0f};
    for (float lap : laps) {
        // A time is taken only while the laps done equal the number of times stored. The index of
        // the lap is therefore set first: 0 before 40, 1 before the first 38, and so on.
        info.m_iLapsDone = static_cast<std::int32_t>(info.GetLapTimes().size());
        info.AddLapTime(lap);
    }
    // Four times are stored but the laps done still stand at 3, so the fastest time of all is not
    // taken.
    info.AddLapTime(30.0f); // count differs from laps done: dropped
    EXPECT_EQ(info.GetLapTimes().size(), 4u);
    // Laps 1 and 2 both took 38 s. An equal time does not replace the best lap, so the index stays
    // at the earlier one.
    EXPECT_EQ(info.m_iBestLap, 1);
    EXPECT_EQ(info.GetLapTime(1), 38.0f);
    // An index past the end gives 0 instead of reading beyond the list.
    EXPECT_EQ(info.GetLapTime(9), 0.0f);
}

TEST(RaceProgressTest, ProgressFollowsTheRingBothWaysAndWraps)
{
    RaceTrack track(8);
    CAppPlayerVehicleInfo info;
    // The position stays the same throughout, as progress follows the chunk index passed in and
    // not where the car is.
    const NiPoint3 at = RingPoint(0, 8);
    info.Update(track.At(0.0f), 0, at, NiMatrix3::IDENTITY);
    EXPECT_EQ(info.m_iCurrentChunk, 0) << "a plain race level starts at chunk 0";
    // The last step goes from chunk 7 to chunk 0. The difference of -7 is more than half the ring,
    // so 8 is added and it counts as +1.
    for (int chunk = 1; chunk <= 8; ++chunk)
        info.Update(track.At(0.0f), chunk % 8, at, NiMatrix3::IDENTITY);
    EXPECT_EQ(info.m_iChunkProgress, 8) << "a whole lap forwards";
    // Here the wrap comes first: from 0 to 7 is +7, taken as -1, and the seven steps down to 0
    // bring the progress back from 8 to 0.
    for (int chunk = 7; chunk >= 0; --chunk)
        info.Update(track.At(0.0f), chunk, at, NiMatrix3::IDENTITY);
    EXPECT_EQ(info.m_iChunkProgress, 0) << "and the whole ring backwards";
    // From 0 to 6 is +6, over the half of 4, so it counts as 6 - 8 = -2.
    info.Update(track.At(0.0f), 6, at, NiMatrix3::IDENTITY);
    EXPECT_EQ(info.m_iChunkProgress, -2) << "a jump over half the ring is a wrap";
    // From 6 to 2 is -4. That is the half itself and not over it, so nothing is added: -2 - 4 =
    // -6.
    info.Update(track.At(0.0f), 2, at, NiMatrix3::IDENTITY);
    EXPECT_EQ(info.m_iChunkProgress, -6) << "exactly half the ring is a plain step";
    info.Update(track.At(0.0f), -1, at, NiMatrix3::IDENTITY);
    EXPECT_EQ(info.m_iChunkProgress, -6) << "no waypoint keeps the progress";

    RaceTrack flipped(8);
    flipped.Flip();
    CAppPlayerVehicleInfo reverse;
    reverse.Update(flipped.At(0.0f), 0, at, NiMatrix3::IDENTITY);
    // From 0 to 7 wraps to -1, and the flipped track turns the sign to +1. The step from 7 to 6
    // gives the second.
    reverse.Update(flipped.At(0.0f), 7, at, NiMatrix3::IDENTITY);
    reverse.Update(flipped.At(0.0f), 6, at, NiMatrix3::IDENTITY);
    EXPECT_EQ(reverse.m_iChunkProgress, 2) << "against the numbering is forwards";
}

// A race level whose track has no start line.
class NoStartLineLevel : public CRaceGameLevel {
public:
    using CRaceGameLevel::CRaceGameLevel;
    // An index of -1 is no chunk, so the car has to take chunk 0 as its start rather than use the
    // value as it is.
    std::int32_t GetStartChunkIndex() override { return -1; }
};

TEST(RaceProgressTest, WithoutAStartLineProgressCountsFromChunkZero)
{
    CVoskRCPtr<CRaceGameLevel> level = new NoStartLineLevel(nullptr, 0);
    // The ring is set up by hand, since RaceTrack builds a plain race level that has a start
    // chunk.
    auto* viz = new CVoskRaceChunkVizMgr(true, false);
    level->SetVizMgr(viz, 0);
    for (int i = 0; i < 8; ++i)
        viz->GetChunkSystem()->AddChunk(RingPoint(i, 8));
    CAppPlayerVehicleInfo info;
    // Chunk -1 is passed as well, so neither the level nor the car names a chunk and the 0 below
    // is the fallback.
    info.Update(Frame(level.Get(), 0.0f, 0.02f), -1, RingPoint(0, 8), NiMatrix3::IDENTITY);
    EXPECT_EQ(info.m_iCurrentChunk, 0);
    // The distance is kept squared, about 585786 for neighbours on this ring, not 765.
    EXPECT_FLOAT_EQ(info.m_fDistanceToNext, (RingPoint(1, 8) - RingPoint(0, 8)).SqrLength());
    info.Update(Frame(level.Get(), 0.1f, 0.02f), 1, RingPoint(1, 8), NiMatrix3::IDENTITY);
    EXPECT_EQ(info.m_iChunkProgress, 1);
}

TEST(RaceProgressTest, WrongWayAndDistanceToTheNextChunk)
{
    // Chunk 0 at (1000, 0), chunk 1 ahead at about (707, 707): the road runs
    // towards +y and -x there.
    const NiMatrix3 north = NiMatrix3::IDENTITY; // forward axis (0, 1, 0)
    NiMatrix3 south;
    // Half a turn about z, which points the forward axis at (0, -1, 0), against the road at chunk
    // 0.
    south.FromEulerAnglesZXY(3.14159265f, 0.0f, 0.0f);
    // Flipping the track swaps which heading is wrong; the expected flag follows from flip alone.
    for (bool flip : {false, true}) {
        RaceTrack track(8);
        if (flip)
            track.Flip();
        CAppPlayerVehicleInfo info;
        info.Update(track.At(0.0f), 0, RingPoint(0, 8), north);
        EXPECT_EQ(info.m_bWrongWay, flip) << flip;
        // On a flipped track the neighbour ahead is chunk 7, which lies as far from chunk 0 as
        // chunk 1 does, so one value fits both passes.
        EXPECT_NEAR(info.m_fDistanceToNext, (RingPoint(1, 8) - RingPoint(0, 8)).SqrLength(), 1.0f);
        info.Update(track.At(0.0f), 0, RingPoint(0, 8), south);
        EXPECT_EQ(info.m_bWrongWay, !flip) << flip;
    }
    // A level without chunks leaves the flag and the distance alone.
    CVoskRCPtr<CRaceGameLevel> bare = new CRaceGameLevel(nullptr, 0);
    CAppPlayerVehicleInfo info;
    // Set by hand, so that a flag left alone can be told from one that Update has cleared.
    info.m_bWrongWay = true;
    info.Update(Frame(bare.Get(), 0.0f), 3, NiPoint3(5, 5, 5), north);
    EXPECT_TRUE(info.m_bWrongWay);
    EXPECT_EQ(info.m_fDistanceToNext, 0.0f);
}

TEST(RaceProgressTest, RankingIsATotalOrderWithStableTies)
{
    // The four values that decide a rank, in order of weight: finished before not finished, then
    // the shorter total, then more progress, then the shorter distance to the next chunk.
    struct Record {
        bool finished;
        float total;
        int progress;
        float distance;
    };
    // In expected rank order; the pairs 0/1 and 3/4 are exact ties.
    const Record records[] = {{true, 100, 0, 0}, {true, 100, 0, 0}, {true, 120, 0, 0}, {false, 0, 30, 5},
                              {false, 0, 30, 5}, {false, 0, 30, 9}, {false, 0, 12, 1}};
    std::vector<CAppPlayerVehicleInfo> infos(std::size(records));
    for (std::size_t i = 0; i < infos.size(); ++i) {
        infos[i].m_bFinished = records[i].finished;
        infos[i].m_fTotalTime = records[i].total;
        infos[i].m_iChunkProgress = records[i].progress;
        infos[i].m_fDistanceToNext = records[i].distance;
    }
    for (std::size_t a = 0; a < infos.size(); ++a) {
        // No car is ahead of itself, which sorting by this comparison relies on.
        EXPECT_FALSE(infos[a].IsAheadOf(infos[a]));
        for (std::size_t b = a + 1; b < infos.size(); ++b) {
            // Of two different cars exactly one is ahead, ties included. If both or neither were,
            // equal cars could swap places or share a rank.
            EXPECT_NE(infos[a].IsAheadOf(infos[b]), infos[b].IsAheadOf(infos[a])) << a << " " << b;
            const bool tie = (a == 0 && b == 1) || (a == 3 && b == 4);
            // For an exact tie the test leaves open which car comes first; the check above already
            // asks that one of them does.
            if (!tie) {
                EXPECT_TRUE(infos[a].IsAheadOf(infos[b])) << a << " " << b;
            }
        }
    }
}

TEST(RaceProgressTest, FinishWithEstimateFillsTheMissingLaps)
{
    RaceTrack track(8);
    // A fixed seed gives the same draws in each run. The blocks below share the generator, so a
    // changed number of draws in one moves the values in the next; the drawn laps are therefore
    // checked by range.
    CVoskRandom random(7);
    {
        // Little progress: random laps of 180 to 240 s, summing to the total.
        CAppPlayerVehicleInfo info;
        info.m_iLapsOfRace = 3;
        // Nothing was driven, so all three laps are made up, and they come out equal: the total is
        // three times the first.
        info.FinishWithEstimate(track.At(50.0f), random);
        EXPECT_TRUE(info.m_bFinished);
        EXPECT_EQ(info.m_iLapsDone, 3);
        ASSERT_EQ(info.GetLapTimes().size(), 3u);
        const float lap = info.GetLapTime(0);
        EXPECT_GE(lap, 180.0f);
        EXPECT_LE(lap, 240.0f);
        EXPECT_NEAR(info.m_fTotalTime, 3 * lap, 0.01f);
    }
    {
        // One lap driven: the remaining ones share the rest of the estimate.
        CAppPlayerVehicleInfo info;
        info.m_iLapsOfRace = 3;
        // AddLapTime takes a time only when the laps done match the times stored, so the count is
        // 0 for the call and goes up to 1 after it.
        info.m_iLapsDone = 0;
        info.AddLapTime(200.0f);
        info.m_iLapsDone = 1;
        info.FinishWithEstimate(track.At(250.0f), random);
        ASSERT_EQ(info.GetLapTimes().size(), 3u);
        EXPECT_EQ(info.GetLapTime(0), 200.0f);
        // The driven 200 s are kept and the rest is split evenly. A total of 600, for example,
        // would leave 400 and so 200 for each of the two laps.
        EXPECT_EQ(info.GetLapTime(1), info.GetLapTime(2));
        // The estimate's laps were not driven: no best lap comes from them.
        EXPECT_TRUE(info.IsEstimated());
        EXPECT_EQ(info.GetDrivenLapCount(), 1);
        EXPECT_EQ(info.GetBestDrivenLap(), 200.0f);
        const float sum = std::accumulate(info.GetLapTimes().begin(), info.GetLapTimes().end(), 0.0f);
        EXPECT_FLOAT_EQ(info.m_fTotalTime, sum);
        // The range applies to the whole race, 540 to 720 s, and not to the single lap: a total of
        // 540 would leave 170 s for each made-up lap.
        EXPECT_GE(sum, 3 * 180.0f - 0.01f);
        EXPECT_LE(sum, 3 * 240.0f + 0.01f);
    }
    {
        // A slow lap driven, then faster laps made up at the pace of the
        // progress (12 of 24 chunks in 300 s: 600 s in all): the best lap
        // index takes the first made-up lap, as every lap counts there; the
        // driven laps and their best leave the estimate out.
        CAppPlayerVehicleInfo info;
        info.m_iLapsOfRace = 3;
        info.m_iPosition = 0;
        // Starts the race clock at 10, so the estimate at 310 sees 300 s of racing.
        info.OnStartLine(track.At(10.0f));
        info.m_iLapsDone = 0;
        info.AddLapTime(300.0f);
        info.m_iLapsDone = 1;
        info.m_iChunkProgress = 12;
        info.FinishWithEstimate(track.At(310.0f), random);
        // 600 s in all less the 300 driven leaves 300 for two laps, 150 each.
        EXPECT_EQ(info.GetLapTimes(), (std::vector<float>{300.0f, 150.0f, 150.0f}));
        // Laps 1 and 2 tie at 150, and the earlier index is kept.
        EXPECT_EQ(info.m_iBestLap, 1);
        EXPECT_EQ(info.GetBestDrivenLap(), 300.0f);
        EXPECT_EQ(std::vector<float>(info.GetDrivenLaps().begin(), info.GetDrivenLaps().end()),
                  (std::vector<float>{300.0f}));
    }
    {
        // Progress 12 of 16 chunks in 60 s at the front: 80 s at that pace.
        CAppPlayerVehicleInfo info;
        info.m_iLapsOfRace = 2;
        info.m_iChunkProgress = 12;
        info.m_iPosition = 0;
        info.OnStartLine(track.At(10.0f));
        // Set once more after OnStartLine, so that the estimate works from 12 whatever that call
        // does to the progress.
        info.m_iChunkProgress = 12;
        info.FinishWithEstimate(track.At(70.0f), random);
        // Two laps of 8 chunks make 16. 12 of them took 70 - 10 = 60 s, so the whole race takes 60
        // * 16 / 12 = 80 s, split into two laps of 40.
        EXPECT_FLOAT_EQ(info.m_fTotalTime, 80.0f);
        EXPECT_EQ(info.GetLapTimes(), (std::vector<float>{40.0f, 40.0f}));
    }
    {
        // No laps in the race and no chunks: nothing divides by zero.
        CVoskRCPtr<CRaceGameLevel> bare = new CRaceGameLevel(nullptr, 0);
        CAppPlayerVehicleInfo info;
        // There is progress but a race length of 0 chunks and 0 laps, so both the pace and the
        // share per lap would have 0 as divisor.
        info.m_iChunkProgress = 40;
        info.FinishWithEstimate(Frame(bare.Get(), 99.0f), random);
        EXPECT_TRUE(info.m_bFinished);
        EXPECT_EQ(info.m_fTotalTime, 0.0f);
        EXPECT_TRUE(std::isfinite(info.m_fTotalTime));
    }
    {
        // A finished car keeps its result.
        CAppPlayerVehicleInfo info;
        info.m_bFinished = true;
        info.m_fTotalTime = 77.0f;
        info.m_iLapsOfRace = 2;
        info.FinishWithEstimate(track.At(200.0f), random);
        EXPECT_EQ(info.m_fTotalTime, 77.0f);
        // The list stays empty although the race has two laps, so a finished car gets no made-up
        // laps either.
        EXPECT_TRUE(info.GetLapTimes().empty());
    }
}

TEST(RaceProgressTest, TurboAndChaseCountdown)
{
    CAppPlayerVehicleInfo turbo;
    turbo.m_fTurboReserve = 0.5f;
    // 50 steps of 0.02 s are 1 s of turbo, which takes 0.1 from the reserve. The tolerance covers
    // the rounding of 50 subtractions.
    for (int i = 0; i < 50; ++i)
        turbo.ConsumeTurbo(0.02f);
    EXPECT_NEAR(turbo.m_fTurboReserve, 0.4f, 1e-4f);
    // 100 s would take 10, far more than is left; the reserve stops at 0 and does not go negative.
    turbo.ConsumeTurbo(100.0f);
    EXPECT_EQ(turbo.m_fTurboReserve, 0.0f);
    turbo.m_bTurboUnlimited = true;
    turbo.m_fTurboReserve = 0.5f;
    turbo.ConsumeTurbo(3.0f);
    EXPECT_EQ(turbo.m_fTurboReserve, 0.5f);

    RaceTrack track(8);
    CAppPlayerVehicleInfo chase;
    // For this role GetCurrentLapTime counts down from the time limit instead of up from the start
    // of a lap.
    chase.m_iRole = CAppPlayerVehicleInfo::ROLE_COP;
    chase.m_fTimeLimit = 100.0f;
    EXPECT_EQ(chase.GetCurrentLapTime(track.At(1.0f)), 100.0f) << "before the race: the whole limit";
    // An end time of -1 means that the countdown has not begun; asking for the time before the
    // race does not start it.
    EXPECT_EQ(chase.m_fEndTime, -1.0f);
    track.level->SetRaceRunning(1);
    // The first call while the race runs fixes the end at 5 + 100 = 105. The getter thus changes
    // the car's state, and a later first call would move the end back.
    EXPECT_EQ(chase.GetCurrentLapTime(track.At(5.0f)), 100.0f);
    EXPECT_EQ(chase.m_fEndTime, 105.0f);
    EXPECT_FLOAT_EQ(chase.GetCurrentLapTime(track.At(55.0f)), 50.0f);
    // Takes no time of its own and gives what the call before it worked out, 105 - 55 = 50, so
    // GetCurrentLapTime has to run first.
    EXPECT_FLOAT_EQ(chase.GetRemainingTime(), 50.0f);
    EXPECT_TRUE(chase.m_bTimeLeft);
    // One second past the end the value is held at 0, and the same call clears m_bTimeLeft.
    EXPECT_EQ(chase.GetCurrentLapTime(track.At(106.0f)), 0.0f);
    EXPECT_FALSE(chase.m_bTimeLeft);
}

} // namespace
