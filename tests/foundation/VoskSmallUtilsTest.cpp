#include "foundation/VoskIntrusiveList.h"
#include "foundation/VoskWrapFloat.h"

#include <gtest/gtest.h>

#include <cmath>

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
