// A race car put back on the road just past the start line (the respawn key,
// or a car stuck against the gate): the respawn sets it down behind the
// line, and its next crossing counts no lap. The heads-up display says so;
// the lap is timed again from that crossing, and the terminal says the race
// time before it is in no lap, so that the laps and the race time it shows
// add up.
#include "TrackFilesFixture.h"

#include "level/RaceGameLevel.h"
#include "level/VoskGameObjectPhysics.h"
#include "level/VoskRandom.h"
#include "support/HeadlessRace.h"
#include "vehicle/core/GlobalVehicleOptions.h"
#include "vehicle/player/AppPlayerVehicle.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The seeded demo race, two laps of the player's car under the test driver:
// a second after its crossing of the line from the grid it is put back on
// the road as the respawn key puts it.
class RespawnAtTheLineRace : public CRaceTrackController {
public:
    explicit RespawnAtTheLineRace(const SSettings& settings) : CRaceTrackController(settings, nullptr)
    {
        UseClock(std::make_unique<TrackFrameClock>());
    }
    void PostUpdate() override
    {
        CRaceTrackController::PostUpdate();
        CAppPlayerVehicle* car = GetRaceCar();
        if (!car)
            return;
        const CAppPlayerVehicleInfo& info = car->GetRaceInfo();
        const float now = GetClock().GetGameTime();
        if (crossedAt < 0.0f && info.m_iLapsDone == 0)
            crossedAt = now;
        if (!respawned && crossedAt >= 0.0f && now >= crossedAt + 1.0f) {
            respawned = true;
            car->RequestRespawn(-1, true);
        }
        if (info.GetLapRefusal() != CAppPlayerVehicleInfo::LAP_COUNTED && refusal < 0) {
            refusal = info.GetLapRefusal();
            lapsAtRefusal = info.m_iLapsDone;
        }
        if (info.m_bFinished && laps.empty()) {
            laps = info.GetLapTimes();
            total = info.m_fTotalTime;
            outside = info.GetTimeOutsideLaps();
        }
    }

    float crossedAt = -1.0f;
    bool respawned = false;
    int refusal = -1;
    int lapsAtRefusal = -1;
    std::vector<float> laps;
    float total = 0.0f;
    float outside = 0.0f;
};

class RespawnAtTheLineTest : public TrackFilesTest {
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

// The terminal's number after a text, or -1.
double NumberAfter(const std::string& text, const std::string& before)
{
    const std::size_t at = text.find(before);
    return at == std::string::npos ? -1.0 : std::atof(text.c_str() + at + before.size());
}

TEST_F(RespawnAtTheLineTest, TheCrossingAfterIsRefusedAndTheLapsAndTheRaceTimeAddUp)
{
    VoskRandomGlobal().Seed(7);
    CRaceTrackController::SSettings settings = CRaceTrackController::DemoSettings(nullptr, true);
    settings.m_iLaps = 2;
    settings.m_iOpponents = 0;
    CVoskRCPtr<RespawnAtTheLineRace> race = new RespawnAtTheLineRace(settings);
    HeadlessRace runner(race.Get());
    ASSERT_TRUE(runner.RunLoading()) << runner.GetError().GetChars();
    testing::internal::CaptureStdout();
    const bool ended = runner.RunToEnd(60 * 400);
    const std::string said = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(ended);
    ASSERT_TRUE(race->respawned);

    // The crossing after the respawn counted no lap, and the HUD said why.
    EXPECT_EQ(race->refusal, CAppPlayerVehicleInfo::LAP_MISSED_CHECKPOINT);
    EXPECT_EQ(race->lapsAtRefusal, 0);
    ASSERT_EQ(race->laps.size(), 2u);
    EXPECT_GT(race->outside, 1.0f) << "the race time before the crossing";
    EXPECT_NEAR(std::accumulate(race->laps.begin(), race->laps.end(), race->outside), race->total, 0.01f);

    // The terminal: the refused crossing, both laps, and a race time that
    // the laps and the time in no lap add up to, to the millisecond shown.
    std::vector<std::string> lines;
    std::istringstream in(said);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    auto find = [&](const std::string& text) {
        for (const std::string& line : lines)
            if (line.find(text) != std::string::npos)
                return line;
        return std::string();
    };
    const std::string refused = find("lap 1 of 2: the line crossed at");
    EXPECT_NE(refused.find("counts no lap (a checkpoint missed)"), std::string::npos) << said;
    auto lapTime = [&](const std::string& head) {
        for (const std::string& line : lines)
            if (const std::size_t at = line.find(head);
                at != std::string::npos && std::isdigit(static_cast<unsigned char>(line[at + head.size()])))
                return NumberAfter(line, head);
        return -1.0;
    };
    const double lap1 = lapTime("lap 1 of 2: ");
    const double lap2 = lapTime("lap 2 of 2: ");
    const std::string over = find("race over: 2 laps in ");
    const double total = NumberAfter(over, "race over: 2 laps in ");
    const double lapsShown = NumberAfter(over, "(the laps ");
    const double outsideShown = NumberAfter(over, " s, ");
    ASSERT_GT(lap1, 0.0) << said;
    ASSERT_GT(lap2, 0.0) << said;
    ASSERT_GT(outsideShown, 1.0) << said;
    EXPECT_NEAR(lap1 + lap2, lapsShown, 1e-6) << over;
    EXPECT_NEAR(lapsShown + outsideShown, total, 1e-6) << over;
    EXPECT_NE(over.find(" s in no lap)"), std::string::npos) << over;
    EXPECT_NE(find("1. player ").find(" s in no lap"), std::string::npos) << said;
}

} // namespace
