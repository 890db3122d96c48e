// A headless race on the demo track: two computer opponents and player 1's
// car, handed to its autopilot at the start, drive two laps each on a fixed
// clock with the project generator seeded. The cars stay on the road, no
// control record carries a value that is not a number, and the same seed
// gives the same finishing order and times.
#include "AIRaceFixture.h"
#include "TrackFilesFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

class AIRaceTest : public TrackFilesTest {
protected:
    void TearDown() override
    {
        ai_test::CloseAIFiles();
        TrackFilesTest::TearDown();
    }
};

TEST_F(AIRaceTest, OpponentsAndAnAutopilotDriveTwoLapsOnTheRoad)
{
    ai_test::WriteDemoAIFiles(Dir().string());
    std::vector<ai_test::RaceResult> results;
    for (int run = 0; run < 2; ++run) {
        CVoskRCPtr<CRaceTrackController> session = NewLoadedSession(content::kTrackIniFile, 0);
        ASSERT_NE(session->GetRaceLevel(), nullptr);
        ai_test::AIRace race(session->GetRaceLevel(), 4711);
        ASSERT_TRUE(race.Build()) << race.error;
        EXPECT_EQ(race.autopilotName, "AutoPilot1");
        race.Run(2, 150.0f);
        EXPECT_LT(race.standingStartDrift, 0.5f) << "revs without moving before the start";
        results.push_back(race.result);
        session.Release();
        ai_test::CloseAIFiles();
    }
    const ai_test::RaceResult& r = results[0];
    ASSERT_EQ(r.lapTimes.size(), 3u);
    for (std::size_t car = 0; car < r.lapTimes.size(); ++car) {
        SCOPED_TRACE("car " + std::to_string(car));
        ASSERT_GE(r.lapTimes[car].size(), 2u) << r.trace;
        for (float lap : r.lapTimes[car]) {
            // 1.5 km at 15 to 42 m/s on average.
            EXPECT_GT(lap, 36.0f);
            EXPECT_LT(lap, 100.0f);
        }
        EXPECT_LE(r.respawns[car], 1) << r.trace;
        EXPECT_EQ(r.offRoadFrames[car], 0) << r.trace;
    }
    EXPECT_EQ(r.nanRecords, 0);
    EXPECT_GT(r.boostFrames, 0) << "boosts on the straight";
    // The same seed on the same build: the same order and times.
    EXPECT_EQ(results[0].finishOrder, results[1].finishOrder);
    EXPECT_EQ(results[0].lapTimes, results[1].lapTimes);
    RecordProperty("lap_seconds", std::to_string(r.lapTimes[0][0]));
}

} // namespace
