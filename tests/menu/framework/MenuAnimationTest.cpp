// Menu animations: time ranges, entry parsing and the queue's yield, hurry
// and loop rules, checked through the times the scene node is set to.
#include "menu/framework/MenuTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace menu_test;

CVoskGameFrameContext Delta(float delta)
{
    CVoskGameFrameContext context;
    context.m_fDelta = delta;
    return context;
}

CVoskRCPtr<CVoskMenuAnimation> Parse(const char* text)
{
    CVoskIniEntry entry{VoskString(text)};
    return CVoskRCPtr<CVoskMenuAnimation>(VoskParseMenuAnimation(entry));
}

TEST(MenuAnimationTest, EntriesGiveFramesAndDuration)
{
    struct Case {
        const char* entry;
        std::int32_t start, end;
        float speed;
    };
    const Case cases[] = {
        {"A=10,20", 10, 20, 1.0f},
        {"A=30", 30, 30, 1.0f},
        {"A=40,60,50", 40, 60, 20.0f / 15.0f}, // 20 frames in 0.5 s
        {"A=20,10,100", 20, 10, 10.0f / 30.0f},
        {"A=", 0, 0, 1.0f}, // no number at all
        {"A=abc,def", 0, 0, 1.0f},
        {"A=10,20,0", 10, 20, 1.0f},   // a duration of 0 ...
        {"A=10,20,-50", 10, 20, 1.0f}, // ... or less is the range's own length
        {"A=5,5,100", 5, 5, 1.0f},
        {"A=99999999999,-99999999999", 2147483647, -2147483647 - 1, 1.0f},
        {"A=1,2,3,4,5", 1, 2, 1.0f / 0.9f}, // items past the third are ignored
    };
    for (const Case& c : cases) {
        CVoskRCPtr<CVoskMenuAnimation> a = Parse(c.entry);
        EXPECT_STREQ(a->GetName().GetChars(), "A");
        EXPECT_EQ(a->GetStartFrame(), c.start) << c.entry;
        EXPECT_EQ(a->GetEndFrame(), c.end) << c.entry;
        EXPECT_NEAR(a->GetSpeed(), c.speed, 1e-5f) << c.entry;
        EXPECT_EQ(a->IsForward(), c.start <= c.end) << c.entry;
        EXPECT_TRUE(std::isfinite(a->GetStartTime()) && std::isfinite(a->GetEndTime())) << c.entry;
    }
}

TEST(MenuAnimationTest, ZeroLengthRangeFinishesOnTheFirstPositiveDelta)
{
    CVoskRCPtr<CVoskMenuAnimation> a = Parse("X=10,10");
    a->Restart();
    EXPECT_FLOAT_EQ(a->Advance(Delta(0.0f), false, false), 10.0f / 30.0f);
    EXPECT_FALSE(a->IsFinished());
    EXPECT_FLOAT_EQ(a->Advance(Delta(0.01f), false, false), 10.0f / 30.0f);
    EXPECT_TRUE(a->IsFinished());
    a->Restart();
    for (int i = 0; i < 3; ++i) // looping, it stays at frame 10
        EXPECT_FLOAT_EQ(a->Advance(Delta(0.5f), true, false), 10.0f / 30.0f);
}

TEST(MenuAnimationTest, BackwardRangesAndDurations)
{
    CVoskRCPtr<CVoskMenuAnimation> a = Parse("X=20,10");
    a->Restart();
    EXPECT_FLOAT_EQ(a->GetCurrentTime(), 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(a->Advance(Delta(0.1f), false, false), 2.0f / 3.0f - 0.1f);
    a->Advance(Delta(0.3f), false, false);
    EXPECT_TRUE(a->IsFinished());
    EXPECT_FLOAT_EQ(a->GetCurrentTime(), 1.0f / 3.0f);

    // Frames 20 to 10 in one second.
    CVoskRCPtr<CVoskMenuAnimation> timed = Parse("X=20,10,100");
    timed->Restart();
    timed->Advance(Delta(0.99f), false, false);
    EXPECT_FALSE(timed->IsFinished());
    timed->Advance(Delta(0.02f), false, false);
    EXPECT_TRUE(timed->IsFinished());
}

TEST(MenuAnimationTest, ExactlyAtTheEndFinishesOnlyOnTheNextFrame)
{
    // Frames 0 to 15: 0.5 s, reached by two steps that sum exactly.
    CVoskRCPtr<CVoskMenuAnimation> a(new CVoskMenuAnimation(VoskString("X"), 0, 15, 0.0f));
    a->Restart();
    EXPECT_EQ(a->Advance(Delta(0.25f), false, false), 0.25f);
    EXPECT_EQ(a->Advance(Delta(0.25f), false, false), 0.5f);
    EXPECT_FALSE(a->IsFinished());
    a->Advance(Delta(0.001f), false, false);
    EXPECT_TRUE(a->IsFinished());
}

TEST(MenuAnimationTest, LoopsWrapIntoTheRangeHoweverFarTheyRun)
{
    // Frames 30 to 60: 1 s to 2 s.
    struct Case {
        float delta;
        float expected;
    };
    const Case cases[] = {
        {0.25f, 1.25f},  // inside
        {1.25f, 1.25f},  // past the end by a quarter
        {3.25f, 1.25f},  // past by more than two lengths
        {2.0f, 2.0f},    // a whole number of lengths past: at the end
        {1.0e9f, -1.0f}, // a stall: somewhere in the range, at once
        {std::numeric_limits<float>::infinity(), 1.0f},
        {std::numeric_limits<float>::quiet_NaN(), 1.0f},
    };
    for (const Case& c : cases) {
        CVoskRCPtr<CVoskMenuAnimation> a = Parse("X=30,60");
        a->Restart();
        const float t = a->Advance(Delta(c.delta), true, false);
        EXPECT_GE(t, 1.0f) << c.delta;
        EXPECT_LE(t, 2.0f) << c.delta;
        if (c.expected >= 0.0f) {
            EXPECT_NEAR(t, c.expected, 1e-4f) << c.delta;
        }
    }
    CVoskRCPtr<CVoskMenuAnimation> back = Parse("X=60,30");
    back->Restart();
    EXPECT_NEAR(back->Advance(Delta(1.25f), true, false), 1.75f, 1e-5f);
    EXPECT_TRUE(back->IsFinished()); // set for the frame that wrapped
}

class MenuAnimationQueueTest : public MenuFixture {
protected:
    void SetUp() override
    {
        node = MakeTimedNode("Node", "[Animations]\r\nA=0,30\r\nB=30,60\r\nA=90,120\r\n", root);
        manager = new CVoskMenuAnimationManager;
        manager->SetNode(node);
        for (const char* entry : {"A=0,30", "B=30,60", "A=90,120", "Idle=60,60"}) {
            CVoskIniEntry parsed{VoskString(entry)};
            manager->AddAnimation(VoskParseMenuAnimation(parsed));
        }
    }
    void QueueName(const char* name, bool loop = false, bool yield = false, bool hurry = false)
    {
        manager->Queue(new CVoskMenuAnimationNameRef(VoskString(name), loop, yield, hurry));
    }
    TimedNode* node = nullptr;
    CVoskRCPtr<CVoskMenuAnimationManager> manager;
};

TEST_F(MenuAnimationQueueTest, FirstOfTwoNamesPlaysAndMissingOnesEndAtOnce)
{
    QueueName("Missing");
    QueueName("a");
    manager->Update(Delta(0.5f));
    // "Missing" ended at once; the first A (0..1 s) plays, not the one at 3 s.
    EXPECT_NEAR(node->Last(), 0.5f, 1e-6f);
    ASSERT_NE(manager->GetCurrentAnimation(), nullptr);
    EXPECT_EQ(manager->GetCurrentAnimation()->GetStartFrame(), 0);
    manager->Update(Delta(0.6f));
    EXPECT_EQ(manager->GetCurrent(), nullptr); // finished, not looping
    EXPECT_NEAR(node->Last(), 1.0f, 1e-6f);
    EXPECT_EQ(manager->Play("Missing", Delta(0.0f)), 0.0f);
    EXPECT_EQ(manager->GetPlayedName().GetLength(), 0);
    EXPECT_EQ(manager->Play("B", Delta(0.0f)), 1.0f);
    EXPECT_NEAR(manager->AdvancePlayed(Delta(0.25f), false), 1.25f, 1e-6f);
    EXPECT_STREQ(manager->GetPlayedName().GetChars(), "B");
}

TEST_F(MenuAnimationQueueTest, HurriedRequestsDoubleOnlyWithMoreThanThreeWaiting)
{
    for (int waiting : {3, 5}) {
        manager->Clear();
        CVoskIniEntry a{VoskString("A=0,30")};
        manager->AddAnimation(VoskParseMenuAnimation(a));
        QueueName("A", false, false, true);
        for (int i = 0; i < waiting; ++i)
            QueueName("A");
        manager->Update(Delta(0.0f)); // starts the hurried request
        manager->Update(Delta(0.1f));
        EXPECT_NEAR(node->Last(), waiting > 3 ? 0.2f : 0.1f, 1e-6f) << waiting;
    }
}

TEST_F(MenuAnimationQueueTest, IdleYieldsAndTheLastLoopStays)
{
    QueueName("Idle", true, true);
    manager->Update(Delta(0.1f));
    manager->Update(Delta(0.1f));
    EXPECT_NE(manager->GetCurrent(), nullptr); // the looping last request stays
    EXPECT_NEAR(node->Last(), 2.0f, 1e-6f);
    QueueName("B");
    manager->Update(Delta(0.25f)); // the idle gives way at once, B starts and plays
    EXPECT_NEAR(node->Last(), 1.25f, 1e-6f);
    EXPECT_EQ(manager->GetQueueCount(), 0u);
}

// A request whose stop step clears the manager.
class ClearingRef : public CVoskMenuAnimationNameRef {
public:
    ClearingRef() : CVoskMenuAnimationNameRef(VoskString("Missing"), false, false, false) {}
    ~ClearingRef() override { ++deleted; }
    void OnStop() override
    {
        ++stopped;
        GetManager()->Clear();
    }
    static inline int stopped = 0;
    static inline int deleted = 0;
};

TEST_F(MenuAnimationQueueTest, StopStepThatClearsTheManagerIsSafe)
{
    ClearingRef::stopped = ClearingRef::deleted = 0;
    manager->Queue(new ClearingRef);
    QueueName("A");
    CVoskMenuAnimationManager* raw = manager.Get();
    manager->Update(Delta(0.1f));
    EXPECT_EQ(ClearingRef::stopped, 1);
    EXPECT_EQ(ClearingRef::deleted, 1);
    EXPECT_EQ(raw->GetQueueCount(), 0u);
    EXPECT_EQ(raw->GetAnimationCount(), 0u);

    // Holding the manager only in its queue: the update keeps it alive.
    manager.Release();
    CVoskRCPtr<CVoskMenuAnimationManager> other(new CVoskMenuAnimationManager);
    other->Queue(new ClearingRef);
    other->Update(Delta(0.1f));
    EXPECT_EQ(ClearingRef::deleted, 2);
}

} // namespace
