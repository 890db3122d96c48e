// Game clock: the first tick starts it, later steps are capped.
#include "app/frame/VoskGameClock.h"

#include <gtest/gtest.h>

namespace {

// Replaces the system time with a value set by hand, so a test decides exactly how far apart two
// ticks lie. The inherited constructor takes the maximum step in seconds.
class ScriptedClock : public CVoskGameClock {
public:
    using CVoskGameClock::CVoskGameClock;
    double GetSystemTime() override { return m_dNow; }
    double m_dNow = 10.0;
};

TEST(VoskGameClockTest, StepsAreCappedAndTheExcessIsKeptApart)
{
    ScriptedClock clock(1.0f);
    EXPECT_EQ(clock.GetMaxStep(), 0.5f); // above 0.5 becomes 0.5
    clock.Tick();
    EXPECT_EQ(clock.GetDelta(), 0.0f);
    EXPECT_EQ(clock.GetGameTime(), 10.0f);
    clock.m_dNow = 10.25;
    clock.Tick();
    EXPECT_FLOAT_EQ(clock.GetDelta(), 0.25f);
    EXPECT_FLOAT_EQ(clock.GetGameTime(), 10.25f);
    // The time jumps by 2.0 s against a cap of 0.5 s. Game time moves from 10.25 to 10.75, and the
    // remaining 1.5 s shows up as excess.
    clock.m_dNow = 12.25;
    clock.Tick();
    EXPECT_EQ(clock.GetDelta(), 0.5f);
    EXPECT_FLOAT_EQ(clock.GetGameTime(), 10.75f);
    EXPECT_FLOAT_EQ(clock.GetExcess(), 1.5f);
    // The starting tick counts as well, though its delta was 0.
    EXPECT_EQ(clock.GetTicks(), 3u);

    ScriptedClock fine(0.1f);
    EXPECT_FLOAT_EQ(fine.GetMaxStep(), 0.1f);
}

} // namespace

namespace {

TEST(VoskGameClockTest, MaximumOfTwoCapsAHitchAtHalfASecond)
{
    ScriptedClock clock(2.0f);
    EXPECT_EQ(clock.GetMaxStep(), 0.5f);
    clock.Tick();
    clock.m_dNow += 1.2;
    clock.Tick();
    EXPECT_FLOAT_EQ(clock.GetDelta(), 0.5f);
    EXPECT_FLOAT_EQ(clock.GetGameTime(), 10.5f);
    // A tolerance is needed because 1.2 has no exact binary form.
    EXPECT_NEAR(clock.GetExcess(), 0.7f, 1e-5f);
}

TEST(VoskGameClockTest, NegativeMaximumMeansNoCapAndNeverRunsBackwards)
{
    ScriptedClock clock(-1.0f);
    clock.Tick();
    clock.m_dNow += 0.75;
    clock.Tick();
    EXPECT_FLOAT_EQ(clock.GetDelta(), 0.75f);
    EXPECT_FLOAT_EQ(clock.GetGameTime(), 10.75f);
    EXPECT_EQ(clock.GetExcess(), 0.0f);
}

TEST(VoskGameClockTest, MaximumOfZeroHoldsTheClock)
{
    // Zero is a real cap, unlike a negative maximum: the whole 0.75 s becomes excess, while the
    // tick is still counted.
    ScriptedClock clock(0.0f);
    clock.Tick();
    clock.m_dNow += 0.75;
    clock.Tick();
    EXPECT_EQ(clock.GetDelta(), 0.0f);
    EXPECT_EQ(clock.GetGameTime(), 10.0f);
    EXPECT_FLOAT_EQ(clock.GetExcess(), 0.75f);
    EXPECT_EQ(clock.GetTicks(), 2u);
}

} // namespace
