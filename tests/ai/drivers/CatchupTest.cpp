// Catch-up: the ratio and its boldness and speed factor from where two cars
// stand in the race, the wandering target gap, the finish floor and the ring
// distances.
#include "ai/drivers/AICatchupSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// A ring of 100 chunks, 3 laps (300 chunks) and the default range of 60.
constexpr int kChunks = 100;
constexpr int kLaps = 3;

CAICatchupSettings Steady()
{
    CAICatchupSettings s;
    s.m_iVariableShiftRange = 0;
    return s;
}

TEST(CatchupTest, FarAheadSlowsFarBehindSpeedsUpLevelIsNear)
{
    struct {
        int ai, reference;
        float boldness, speed;
    } cases[] = {
        {100 + 15, 100, 0.6f, 0.6f}, // 15 chunks ahead of the target (offset 0 mid-race)
        {100 + 40, 100, 0.6f, 0.6f}, // further ahead: the same
        {100 - 10, 100, 1.0f, 1.1f}, // 10 behind
        {100 - 30, 100, 1.0f, 1.1f}, // further behind
        {100, 100, 0.95f, 0.95f},    // on the target
    };
    for (const auto& c : cases) {
        CAICatchupSettings s = Steady();
        float offset = 0.0f, boldness = 0.0f, speed = 0.0f;
        const float ratio = s.ComputeRatio(c.ai, c.reference, kChunks, kLaps, 5.0f, offset);
        s.EvaluateRatio(ratio, boldness, speed);
        EXPECT_FLOAT_EQ(offset, 0.0f);
        EXPECT_NEAR(boldness, c.boldness, 1e-5f) << c.ai;
        EXPECT_NEAR(speed, c.speed, 1e-5f) << c.ai;
    }
}

TEST(CatchupTest, TargetGapStartsAsALeadAndWandersMidRace)
{
    CAICatchupSettings s;
    float offset = 0.0f;
    s.ComputeRatio(0, 0, kChunks, kLaps, 3.0f, offset);
    EXPECT_FLOAT_EQ(offset, 2.0f) << "the start bonus: lead by 2 chunks";
    // Level with the reference at the start: 2 chunks short of the target.
    EXPECT_NEAR(s.ComputeRatio(0, 0, kChunks, kLaps, 3.0f, offset), 0.2f, 1e-5f);

    // Mid-race the offset swings between -12 and +12 with a 20 s period.
    float low = 1e9f, high = -1e9f;
    for (float t = 0.0f; t < 20.0f; t += 0.05f) {
        s.ComputeRatio(150, 150, kChunks, kLaps, t, offset);
        low = std::min(low, offset);
        high = std::max(high, offset);
        float later = 0.0f;
        s.ComputeRatio(150, 150, kChunks, kLaps, t + 20.0f, later);
        EXPECT_NEAR(later, offset, 1e-3f);
    }
    EXPECT_NEAR(low, -12.0f, 0.05f);
    EXPECT_NEAR(high, 12.0f, 0.05f);
    // Each car in its own phase.
    CAICatchupSettings other;
    ASSERT_NE(other.m_fPhase, s.m_fPhase);
    float a = 0.0f, b = 0.0f;
    s.ComputeRatio(150, 150, kChunks, kLaps, 7.0f, a);
    other.ComputeRatio(150, 150, kChunks, kLaps, 7.0f, b);
    EXPECT_NE(a, b);
}

TEST(CatchupTest, FloorRisesOverTheLastStretchAndALapAheadCountsAsNear)
{
    CAICatchupSettings s = Steady();
    float offset = 0.0f;
    // Far ahead at the line: the floor is 1.
    EXPECT_FLOAT_EQ(s.ComputeRatio(300, 200, kChunks, kLaps, 0.0f, offset), 1.0f);
    // Half-way through the last 60 chunks: the floor is 0.
    EXPECT_NEAR(s.ComputeRatio(270, 200, kChunks, kLaps, 0.0f, offset), 0.0f, 1e-5f);
    // Before the last stretch it does not hold the car back.
    EXPECT_FLOAT_EQ(s.ComputeRatio(200, 100, kChunks, kLaps, 0.0f, offset), -1.0f);
    // A reference a lap behind (difference above 2R) is near: a one-lap race
    // of 300 chunks, the reference a lap back.
    EXPECT_NEAR(s.ComputeRatio(150, 150 - 300, 300, 1, 0.0f, offset), 0.0f, 1e-5f);
    EXPECT_NEAR(s.ComputeRatio(150, 150 - 310, 300, 1, 0.0f, offset), -10.0f / 15.0f, 1e-5f)
        << "10 ahead after the lap";
    // In races of several laps a lap is one lap's chunks, not the race's.
    struct {
        int ai, reference, chunks, laps;
        float ratio;
    } laps[] = {
        {500, 200, 300, 3, 0.0f},           // one lap ahead: level
        {510, 200, 300, 3, -10.0f / 15.0f}, // a lap and 10 chunks
        {800, 200, 300, 5, 0.0f},           // two laps ahead
        {330, 200, 100, 10, -1.0f},         // 130 ahead on 100-chunk laps: 30 ahead
        {200 + 120, 200, 300, 3, -1.0f},    // within twice the range: no lap taken off
    };
    for (const auto& c : laps)
        EXPECT_NEAR(s.ComputeRatio(c.ai, c.reference, c.chunks, c.laps, 0.0f, offset), c.ratio, 1e-5f)
            << c.ai << " " << c.chunks;
}

TEST(CatchupTest, ZeroDivisorsGiveFiniteValues)
{
    float offset = 0.0f;
    CAICatchupSettings s;
    EXPECT_EQ(s.ComputeRatio(10, 0, 0, 3, 1.0f, offset), 0.0f) << "no race length";
    EXPECT_EQ(s.ComputeRatio(10, 0, 100, 0, 1.0f, offset), 0.0f);
    CAICatchupSettings z;
    z.m_iConsiderableChunkRange = 0;
    z.m_iMaxChunksAhead = 0;
    z.m_iMaxChunksBehind = 0;
    z.m_fVariableShiftTime = 0.0f;
    for (int ai : {0, 5, 150, 299, 300, 400})
        for (int reference : {0, 150, 300}) {
            const float ratio = z.ComputeRatio(ai, reference, kChunks, kLaps, 12.5f, offset);
            EXPECT_TRUE(std::isfinite(ratio) && std::isfinite(offset)) << ai << " " << reference;
            EXPECT_GE(ratio, -1.0f);
            EXPECT_LE(ratio, 1.0f);
        }
}

TEST(CatchupTest, RingDistances)
{
    struct {
        int a, b, n, expected;
    } cases[] = {{5, 1, 10, 4},    {9, 1, 10, -2},      {1, 9, 10, 2}, {5, 0, 10, 5}, {6, 0, 10, -4},
                 {-25, 0, 10, -5}, {1000001, 0, 10, 1}, {7, 3, 0, 4},  {7, 3, -5, 4}, {3, 7, 1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(CAICatchupSettings::RingDistance(c.a, c.b, c.n), c.expected)
            << c.a << " " << c.b << " " << c.n;
}

} // namespace
