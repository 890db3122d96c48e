// Animation controller effect: delays, play-time limit, frame ranges, bad
// timings, controller collection and the once-per-frame advance.
#include "effects/EffectAnimationController.h"
#include "effects/EffectTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace effect_test;
using level_test::Typed;

namespace {

// A world with one node, one recording controller on it and the effect that drives it. The bare
// pointers refer to objects of this world and are valid only as long as the struct lives.
struct Animated {
    World world;
    NiNode* node = nullptr;
    RecordingController* controller = nullptr;
    CEffectAnimationController* effect = nullptr;

    // The animation text comes last, so its keys land in the [Animation] section. The effect is
    // enabled from the start unless a test passes other effect keys.
    explicit Animated(const std::string& animation, const std::string& effectKeys = "InitiallyEnabled=1\r\n")
    {
        node = world.Node("anim");
        controller = new RecordingController;
        // The controller must be on the node before the effect is made. An effect that finds no
        // controllers does not become ready.
        controller->SetTargetObject(node);
        effect = world.Make<CEffectAnimationController>(
            "EffectAnimationController", node, "[Effect]\r\n" + effectKeys + "[Animation]\r\n" + animation);
    }
    // Gives -1 if the controller never ran, which cannot be mistaken for a run at time 0.
    float LastTime() const { return controller->times.empty() ? -1.0f : controller->times.back(); }
};

} // namespace

TEST(EffectAnimationControllerTest, ProgressiveStartDelayRampsUpThenPlaysAtFullSpeed)
{
    Animated a("StartDelay=2\r\n");
    ASSERT_NE(a.effect, nullptr);
    EXPECT_EQ(a.effect->GetName(), "EffectAnimationController_0");
    EXPECT_EQ(a.effect->GetState(), CEffectAnimationController::STATE_START_DELAY);
    std::vector<float> steps;
    float last = 0.0f;
    // Thirty frames make 3 s: the 2 s delay and then about a second at full speed. Each entry of
    // steps is how far the effect's own time moved in that frame, so it shows the speed.
    for (int frame = 0; frame < 30; ++frame) {
        a.world.Step(0.1f);
        steps.push_back(a.effect->GetAnimationTime() - last);
        last = a.effect->GetAnimationTime();
    }
    EXPECT_EQ(a.effect->GetState(), CEffectAnimationController::STATE_PLAYING);
    // The speed grows during the delay and is the frame's delta afterwards.
    EXPECT_FLOAT_EQ(steps[0], 0.0f);
    // Both frames lie inside the delay, at about 0.5 s and 1.5 s, while frames 25 and 29 lie well
    // after it.
    EXPECT_LT(steps[5], steps[15]);
    EXPECT_NEAR(steps[25], 0.1f, 1e-5f);
    EXPECT_NEAR(steps[29], 0.1f, 1e-5f);
    // With game time the controllers see the effect's own time, not the level's.
    EXPECT_FLOAT_EQ(a.LastTime(), a.effect->GetAnimationTime());
    // The slow start costs the effect time that it does not catch up later, so it stays more than
    // half a second behind the level.
    EXPECT_LT(a.LastTime(), a.world.time - 0.5f);
}

TEST(EffectAnimationControllerTest, DisablingDuringTheStartDelayShortensTheStopDelay)
{
    Animated a("StartDelay=2\r\nStopDelay=4\r\n");
    for (int frame = 0; frame < 3; ++frame)
        a.world.Step(0.25f); // the delay runs from the first frame: 25 % passed
    // The first frame only starts the timer, so three frames give 0.5 s of 2 s. The fraction is
    // what remains, 1 - 0.25 = 0.75.
    EXPECT_FLOAT_EQ(a.effect->GetDelayTimer().m_fFraction, 0.75f);
    a.effect->SetEnabled(false, false);
    EXPECT_EQ(a.effect->GetState(), CEffectAnimationController::STATE_STOP_DELAY);
    // Only a quarter of the speed was reached, so only a quarter of the stop delay is needed: 4 s
    // x 0.25 = 1 s.
    EXPECT_FLOAT_EQ(a.effect->GetDelayTimer().m_fDuration, 1.0f);
    // Six frames are 1.5 s, enough for the shortened delay but far from the full 4 s.
    for (int frame = 0; frame < 6; ++frame)
        a.world.Step(0.25f);
    EXPECT_EQ(a.effect->GetState(), CEffectAnimationController::STATE_STOPPED);
}

TEST(EffectAnimationControllerTest, MaxAnimationTimeStopsAndDisables)
{
    Animated a("MaxAnimationTime=5\r\n");
    EXPECT_EQ(a.effect->GetState(), CEffectAnimationController::STATE_PLAYING);
    // Ten frames of 0.5 s add up to exactly the 5 s limit and the effect still runs. The eleventh
    // frame ends it.
    for (int frame = 0; frame < 10; ++frame)
        a.world.Step(0.5f);
    EXPECT_TRUE(a.effect->IsEnabled());
    a.world.Step(0.5f);
    EXPECT_EQ(a.effect->GetState(), CEffectAnimationController::STATE_STOPPED);
    EXPECT_FALSE(a.effect->IsEnabled());
    // Once stopped, the effect no longer runs its controllers, so the number of recorded times
    // must stay the same.
    const std::size_t runs = a.controller->times.size();
    a.world.Step(0.5f);
    EXPECT_EQ(a.controller->times.size(), runs);
}

TEST(EffectAnimationControllerTest, FrameRangesForwardsBackwardsAndLooped)
{
    {
        Animated a("UseGameTime=0\r\nAnimType=looped\r\nStart=0\r\nDuration=31\r\nFrequency=1\r\n");
        // Frames count 30 to the second and Duration includes the first one, so 31 frames from 0
        // end at (31 - 1) / 30 = 1 s.
        EXPECT_FLOAT_EQ(a.effect->GetRangeEnd(), 1.0f);
        // Each step adds 0.3 and wraps at 1 with the remainder kept: 0.9 + 0.3 = 1.2 becomes 0.2,
        // and 0.8 + 0.3 = 1.1 becomes 0.1.
        const float expected[] = {0.3f, 0.6f, 0.9f, 0.2f, 0.5f, 0.8f, 0.1f};
        for (float e : expected) {
            a.world.Step(0.3f);
            EXPECT_NEAR(a.effect->GetAnimationTime(), e, 1e-4f);
        }
    }
    {
        Animated a("UseGameTime=0\r\nAnimType=Backwards\r\nStart=0\r\nDuration=31\r\n");
        // Playing backwards starts at the end of the range, before any step. Three steps reach
        // 0.1, and the fourth is held at 0 instead of going to -0.2, which also ends the
        // animation.
        EXPECT_FLOAT_EQ(a.effect->GetAnimationTime(), 1.0f);
        for (int frame = 0; frame < 3; ++frame)
            a.world.Step(0.3f);
        EXPECT_NEAR(a.effect->GetAnimationTime(), 0.1f, 1e-4f);
        a.world.Step(0.3f);
        EXPECT_FLOAT_EQ(a.effect->GetAnimationTime(), 0.0f);
        EXPECT_EQ(a.effect->GetAnimType(), CEffectAnimationController::ANIM_NONE);
        a.world.Step(0.3f);
        EXPECT_FLOAT_EQ(a.effect->GetAnimationTime(), 0.0f); // holds its last pose
    }
    {
        Animated a("UseGameTime=0\r\nAnimType=Forwards\r\nStart=30\r\nDuration=1\r\n");
        // Start is a frame number as well: 30 / 30 = 1 s. The range is a single frame interval
        // long, so one step of 0.5 s runs past its end.
        EXPECT_FLOAT_EQ(a.effect->GetRangeStart(), 1.0f);
        EXPECT_NEAR(a.effect->GetRangeEnd(), 1.0f + 1.0f / 30.0f, 1e-6f); // Duration below 2 is 2
        a.world.Step(0.5f);
        EXPECT_EQ(a.effect->GetAnimType(), CEffectAnimationController::ANIM_NONE);
    }
}

// A cycle type outside the known ones falls back to LOOP, and a frequency that is zero, negative
// or not a number falls back to 1. Valid values pass through to the controller unchanged.
TEST(EffectAnimationControllerTest, BadTimingsNeitherDivideNorLoop)
{
    const struct {
        const char* text;
        NiTimeController::CycleType cycle;
        float frequency;
    } cases[] = {
        {"CycleType=5\r\nFrequency=0\r\n", NiTimeController::LOOP, 1.0f},
        {"CycleType=-1\r\nFrequency=-3\r\n", NiTimeController::LOOP, 1.0f},
        {"CycleType=2\r\nFrequency=nonsense\r\n", NiTimeController::CLAMP, 1.0f},
        {"CycleType=1\r\nFrequency=2\r\n", NiTimeController::REVERSE, 2.0f},
    };
    for (const auto& c : cases) {
        Animated a(c.text);
        EXPECT_EQ(a.controller->GetCycleType(), c.cycle) << c.text;
        EXPECT_FLOAT_EQ(a.controller->GetFrequency(), c.frequency) << c.text;
        EXPECT_TRUE(a.controller->GetActive()) << c.text;
    }
    // A huge frequency and range: the looped wrap ends at once.
    Animated huge("UseGameTime=0\r\nAnimType=Looped\r\nStart=2000000000\r\nDuration=2\r\nFrequency=1e30\r\n");
    // Each step asks for an advance of about 1e33 s, which subtracting one range length at a time
    // would never bring back. The start lies near 6.7e7 s, where single precision values are 4
    // apart, so the range of 1/30 s can shrink to nothing there.
    for (int frame = 0; frame < 5; ++frame)
        huge.world.Step(1000.0f);
    EXPECT_TRUE(std::isfinite(huge.effect->GetAnimationTime()));
}

TEST(EffectAnimationControllerTest, NodeWithoutControllersNeverBecomesReady)
{
    World world;
    NiNode* node = world.Node("plain");
    auto* effect = world.Make<CEffectAnimationController>("EffectAnimationController", node,
                                                          "[Effect]\r\nInitiallyEnabled=1\r\n");
    // The effect is still created. Being enabled in its settings is not enough to make it active
    // without a controller.
    ASSERT_NE(effect, nullptr);
    EXPECT_FALSE(effect->IsReady());
    EXPECT_FALSE(effect->IsActive());
    EXPECT_EQ(node->GetGameObjectList().GetCount(), 0u); // not registered for drawing
}

TEST(EffectAnimationControllerTest, CollectsTheSubtreeButNotAnotherOwnersPart)
{
    World world;
    NiNode* node = world.Node("anim");
    NiNode* child = world.Node("child", "", node);
    // This node's type is itself an animation controller effect, so the controller on it belongs
    // to that effect and must not be driven twice.
    NiNode* owned = world.Node("owned", Typed("EffectAnimationController"), node);
    NiNode* typedOther = world.Node("dummy", Typed("EffectDummy"), node);
    // One controller for each node, so the count below tells how many of the four nodes were
    // taken.
    for (NiNode* n : {node, child, owned, typedOther}) {
        auto* controller = new RecordingController;
        controller->SetTargetObject(n);
    }
    auto* effect = world.Make<CEffectAnimationController>("EffectAnimationController", node, "");
    ASSERT_NE(effect, nullptr);
    // The node's, the child's and the dummy's (its type owns no animations).
    EXPECT_EQ(effect->GetControllerCount(), 3u);
}

TEST(EffectAnimationControllerTest, AdvancesOncePerFrameWhenAlsoDrawnAndEventsSwitchIt)
{
    Animated a("");
    ASSERT_TRUE(a.effect->IsActive());
    a.world.Step(0.1f);
    const std::size_t runs = a.controller->times.size();
    // Stands for the node being drawn in the same frame. The step has already advanced the
    // animation, so drawing must neither run the controllers again nor add time.
    EXPECT_TRUE(a.effect->TestVisibility(a.node, nullptr));
    EXPECT_EQ(a.controller->times.size(), runs);
    EXPECT_NEAR(a.effect->GetAnimationTime(), 0.1f, 1e-6f);

    // With no delays set, "off" and "Toggle" switch straight between stopped and playing. The
    // event words ignore case, and "reset" sets the time to 0 without waiting for a step.
    a.effect->HandleEvent(nullptr, VoskString("off"));
    EXPECT_EQ(a.effect->GetState(), CEffectAnimationController::STATE_STOPPED);
    a.effect->HandleEvent(nullptr, VoskString("Toggle"));
    EXPECT_EQ(a.effect->GetState(), CEffectAnimationController::STATE_PLAYING);
    a.effect->HandleEvent(nullptr, VoskString("reset"));
    EXPECT_FLOAT_EQ(a.effect->GetAnimationTime(), 0.0f);
}
