// The traffic generator as the race level drives it.
#include "ai/AITrafficGenerator.h"

#include <gtest/gtest.h>

// Runs a race level for two frames and checks that each level update reaches the generator passed
// to its constructor and that the level still returns that same object.
TEST(TrafficGeneratorTest, RaceLevelUpdatesItsGeneratorEachFrame)
{
    auto* traffic = new CAITrafficGenerator;
    CVoskRCPtr<CRaceGameLevel> level = new CRaceGameLevel(traffic, 0);
    CVoskGameFrameContext context;
    context.m_fDelta = 0.02f;
    context.m_pkLevel = level.Get();
    level->Update(context);
    level->Update(context);
    EXPECT_EQ(traffic->GetUpdateCount(), 2u);
    EXPECT_EQ(level->GetTrafficGenerator(), traffic);
}
