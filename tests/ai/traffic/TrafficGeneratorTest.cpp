// The traffic generator as the race level drives it.
#include "ai/traffic/AITrafficGenerator.h"

#include <gtest/gtest.h>

TEST(TrafficGeneratorTest, RaceLevelOwnsItsGenerator)
{
    auto* traffic = new CAITrafficGenerator;
    CVoskRCPtr<CRaceGameLevel> level = new CRaceGameLevel(traffic, 0);
    CVoskGameFrameContext context;
    context.m_fDelta = 0.02f;
    context.m_pkLevel = level.Get();
    level->Update(context);
    EXPECT_EQ(level->GetTrafficGenerator(), traffic);
}
