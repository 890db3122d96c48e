#include "foundation/VoskFadeTimer.h"
#include "foundation/VoskIntrusiveList.h"
#include "foundation/VoskWrapFloat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

TEST(VoskWrapFloat, WrapsIntoTheRange)
{
    struct Case {
        float value, low, high, want;
    } cases[] = {
        {370.0f, 0.0f, 360.0f, 10.0f},       {-10.0f, 0.0f, 360.0f, 350.0f},
        {360.0f, 0.0f, 360.0f, 0.0f},        {0.0f, 0.0f, 360.0f, 0.0f},
        {725.0f, 0.0f, 360.0f, 5.0f},        {190.0f, -180.0f, 180.0f, -170.0f},
        {-180.0f, -180.0f, 180.0f, -180.0f}, {5.0f, 2.0f, 2.0f, 2.0f}, // empty range: low, not NaN
        {-1e-8f, 0.0f, 360.0f, 0.0f},                                  // rounding would give high itself
    };
    for (const Case& c : cases) {
        float r = VoskWrapFloat(c.value, c.low, c.high);
        EXPECT_EQ(r, c.want) << c.value << " into [" << c.low << ", " << c.high << ")";
        EXPECT_FALSE(std::isnan(r));
    }
}

// The first update fixes the end at now + duration and reports as every later
// one does: the fraction of the span left, none for a span of no length; the
// timer stops once now is past the end; a duration of -1 runs for ever.
TEST(VoskFadeTimer, FirstUpdateFixesTheEndAndReportsTheFractionLeft)
{
    struct Step {
        float now;
        bool running;
        float fraction;
    };
    struct Case {
        float duration;
        std::vector<Step> steps;
    } cases[] = {
        {2.0f, {{10.0f, true, 1.0f}, {11.0f, true, 0.5f}, {12.0f, true, 0.0f}, {12.5f, false, 0.0f}}},
        {0.0f, {{10.0f, true, 0.0f}, {10.0f, true, 0.0f}, {10.25f, false, 0.0f}}},
        {30.0f, {{100.0f, true, 1.0f}, {130.0f, true, 0.0f}, {130.25f, false, 0.0f}}},
        {-1.0f, {{10.0f, true, 1.0f}, {1000.0f, true, 1.0f}}},
    };
    for (const Case& c : cases) {
        VoskFadeTimer timer;
        timer.Restart(c.duration);
        for (const Step& step : c.steps) {
            SCOPED_TRACE(testing::Message() << "duration " << c.duration << " at " << step.now);
            EXPECT_EQ(UpdateFadeTimer(timer, step.now), step.running);
            EXPECT_EQ(timer.m_ucRunning != 0, step.running);
            EXPECT_FLOAT_EQ(timer.m_fFraction, step.fraction);
        }
    }
}

struct Node {
    Node* m_pNext = reinterpret_cast<Node*>(1);
    Node* m_pPrev = reinterpret_cast<Node*>(1);
};

TEST(VoskIntrusiveList, PushAndRemoveKeepNeighboursLinked)
{
    Node a, b, c;
    Node* head = nullptr;
    VoskListPushFront(head, &c);
    EXPECT_EQ(head, &c);
    EXPECT_EQ(c.m_pNext, nullptr);
    EXPECT_EQ(c.m_pPrev, nullptr);
    VoskListPushFront(head, &b);
    VoskListPushFront(head, &a); // a b c
    EXPECT_EQ(c.m_pPrev, &b);
    EXPECT_EQ(b.m_pPrev, &a);

    VoskListRemove(head, &a); // the head goes: b is the new head
    EXPECT_EQ(head, &b);
    EXPECT_EQ(b.m_pPrev, nullptr);
    EXPECT_EQ(a.m_pNext, &b); // the removed node's links are left as they were

    VoskListPushFront(head, &a);
    VoskListRemove(head, &b); // from the middle
    EXPECT_EQ(head, &a);
    EXPECT_EQ(a.m_pNext, &c);
    EXPECT_EQ(c.m_pPrev, &a);

    VoskListRemove(head, &c); // the tail
    EXPECT_EQ(a.m_pNext, nullptr);
    VoskListRemove(head, &a);
    EXPECT_EQ(head, nullptr);
}

TEST(VoskIntrusiveList, WorksWithTheReadyMadeLink)
{
    SVoskListLink x, y;
    SVoskListLink* head = nullptr;
    VoskListPushFront(head, &x);
    VoskListPushFront(head, &y);
    EXPECT_EQ(head, &y);
    EXPECT_EQ(y.m_pNext, &x);
    EXPECT_EQ(x.m_pPrev, &y);
}

} // namespace
