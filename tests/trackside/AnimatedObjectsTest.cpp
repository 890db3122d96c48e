// Race animations, the intro camera flight and time-controlled animations.
#include "vehicle/RaceLevelTestSupport.h"

#include "engine/scene/NiAlphaProperty.h"
#include "engine/scene/NiMaterialProperty.h"
#include "trackside/RaceGameObjectAnimation.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace trackside_test;

namespace {

class AnimatedObjectsTest : public ::testing::Test {
protected:
    // The level owns the type.
    AnimatedObjectsTest() { m_spLevel->RegisterGameObjectType(m_pkTimeType); }
    CGOTimeControllerAnimation* TimeAnimation(const std::string& animation)
    {
        NiNode* node =
            level_test::MakeNode("arm", ("[Animation]\r\n" + animation).c_str(), m_spLevel->GetSceneRoot());
        MoveAlongX(node, 100.0f);
        auto* object = dynamic_cast<CGOTimeControllerAnimation*>(Make(m_spLevel.Get(), m_pkTimeType, node));
        EXPECT_NE(object, nullptr);
        return object;
    }
    // Runs one update of the object with the delta.
    void Step(CVoskGameObject* object, float delta)
    {
        m_fTime += delta;
        object->Update(level_test::Frame(m_spLevel.Get(), m_fTime, delta));
    }

    CVoskRCPtr<CVoskGameLevel> m_spLevel = level_test::MakeLevel();
    CGOTimeControllerAnimationType* m_pkTimeType = new CGOTimeControllerAnimationType;
    float m_fTime = 0.0f;
};

TEST_F(AnimatedObjectsTest, ForwardsPlaysItsFrameRangeAndStops)
{
    CGOTimeControllerAnimation* arm =
        TimeAnimation("UseGameTime=0\r\nAnimType=forwards\r\nStart=30\r\nDuration=61\r\n");
    ASSERT_NE(arm, nullptr);
    EXPECT_STREQ(arm->GetName().GetChars(), "GOTimeControllerAnimation_0");
    EXPECT_EQ(arm->GetControllerCount(), 1u);
    EXPECT_FLOAT_EQ(arm->GetStartTime(), 1.0f);
    EXPECT_FLOAT_EQ(arm->GetEndTime(), 3.0f);
    EXPECT_FLOAT_EQ(arm->GetAnimationTime(), 1.0f);
    const float expected[] = {1.5f, 2.0f, 2.5f, 3.0f, 3.0f, 3.0f};
    for (float time : expected) {
        Step(arm, 0.5f);
        EXPECT_FLOAT_EQ(arm->GetAnimationTime(), time);
        EXPECT_FLOAT_EQ(arm->GetNode()->GetTranslate().x, time) << "the node follows the animation time";
    }
    EXPECT_EQ(arm->GetAnimType(), CGOTimeControllerAnimation::ANIM_STOPPED);
}

TEST_F(AnimatedObjectsTest, LoopedWrapsAtTheEndTimeOverTheFrequency)
{
    CGOTimeControllerAnimation* arm =
        TimeAnimation("UseGameTime=0\r\nAnimType=Looped\r\nDuration=61\r\nfrequency=2\r\n");
    ASSERT_NE(arm, nullptr);
    EXPECT_FLOAT_EQ(arm->GetController(0)->GetFrequency(), 2.0f);
    const float expected[] = {0.25f, 0.5f, 0.75f, 0.0f, 0.25f};
    for (float time : expected) {
        Step(arm, 0.25f);
        EXPECT_NEAR(arm->GetAnimationTime(), time, 1e-6f);
    }
}

TEST_F(AnimatedObjectsTest, LoopedWithAnEmptyRangeOrNoFrequencyStillWraps)
{
    for (const char* text :
         {"Duration=0\r\nfrequency=0\r\n", "Duration=1\r\n", "Start=2000000000\r\nDuration=2\r\n"}) {
        CGOTimeControllerAnimation* arm =
            TimeAnimation(std::string("UseGameTime=0\r\nAnimType=Looped\r\n") + text);
        ASSERT_NE(arm, nullptr);
        const auto started = std::chrono::steady_clock::now();
        Step(arm, 1.0e6f);
        Step(arm, 0.5f);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1)) << text;
        EXPECT_GE(arm->GetAnimationTime(), arm->GetStartTime() / arm->GetController(0)->GetFrequency())
            << text;
        EXPECT_LE(arm->GetAnimationTime() * arm->GetController(0)->GetFrequency(), arm->GetEndTime()) << text;
    }
}

TEST_F(AnimatedObjectsTest, DurationsOutsideTheirRangeAreHeldToIt)
{
    struct Case {
        const char* duration;
        float endAfterStart; // seconds
    } cases[] = {
        {"-2147483648", -1.0f / 30.0f}, {"-5", -1.0f / 30.0f}, {"2147483647", 86400.0f - 1.0f / 30.0f}};
    for (const Case& c : cases) {
        CGOTimeControllerAnimation* arm = TimeAnimation(
            std::string("UseGameTime=0\r\nAnimType=Forwards\r\nStart=30\r\nDuration=") + c.duration + "\r\n");
        ASSERT_NE(arm, nullptr);
        EXPECT_NEAR(arm->GetEndTime() - arm->GetStartTime(), c.endAfterStart, 1e-2f) << c.duration;
    }
}

TEST_F(AnimatedObjectsTest, GameTimeSkipsTheAnimType)
{
    CGOTimeControllerAnimation* arm = TimeAnimation("AnimType=Backwards\r\nStart=60\r\n");
    ASSERT_NE(arm, nullptr);
    EXPECT_EQ(arm->GetAnimType(), CGOTimeControllerAnimation::ANIM_GAME_TIME);
    Step(arm, 0.7f);
    EXPECT_FLOAT_EQ(arm->GetAnimationTime(), m_fTime);
}

TEST_F(AnimatedObjectsTest, OffRunsTheLifeTimeThenFreezesUntilOn)
{
    CGOTimeControllerAnimation* arm = TimeAnimation("UseGameTime=0\r\nAnimType=Looped\r\nDuration=301\r\n");
    ASSERT_NE(arm, nullptr);
    Step(arm, 0.1f);
    arm->HandleEvent(nullptr, VoskString("OFF"));
    EXPECT_TRUE(arm->IsEnabled()) << "enabled until the life time ends";
    Step(arm, 0.1f);
    EXPECT_TRUE(arm->IsEnabled()) << "a life time of 0 ends with the update after the one that starts it";
    Step(arm, 0.1f);
    EXPECT_FALSE(arm->IsEnabled());
    const float frozen = arm->GetAnimationTime();
    Step(arm, 0.1f);
    EXPECT_FLOAT_EQ(arm->GetAnimationTime(), frozen);
    arm->HandleEvent(nullptr, VoskString("toggle"));
    EXPECT_TRUE(arm->IsEnabled());
    Step(arm, 0.1f);
    EXPECT_NEAR(arm->GetAnimationTime(), frozen + 0.1f, 1e-5f);

    // A stopped animation's time no longer moves: its life time never ends.
    CGOTimeControllerAnimation* still = TimeAnimation("UseGameTime=0\r\nAnimType=NoType\r\nLifeTime=1\r\n");
    ASSERT_NE(still, nullptr);
    still->HandleEvent(nullptr, VoskString("off"));
    for (int i = 0; i < 20; ++i)
        Step(still, 0.5f);
    EXPECT_TRUE(still->IsEnabled());
    EXPECT_TRUE(still->IsLifeTimeRunning());
}

// The life time counts in animation time from the first update after "off":
// that update fixes its end, and the animation stops at the first update past
// it. Switched off before the level's first frame, a game-time animation
// counts from its first update (10 s into the race), not from time 0.
TEST_F(AnimatedObjectsTest, LifeTimeCountsFromTheFirstUpdateAfterTheSwitchOff)
{
    struct Case {
        const char* text;
        float startTime; // the race time before the first update
        int updatesBeforeOff;
        float delta;
        float lastEnabled; // the animation time of the last update still enabled
    } cases[] = {
        {"LifeTime=2\r\n", 9.5f, 0, 0.5f, 12.0f},
        {"UseGameTime=0\r\nAnimType=Looped\r\nDuration=301\r\nLifeTime=1\r\n", 0.0f, 1, 0.25f, 1.5f},
        {"UseGameTime=0\r\nAnimType=Looped\r\nDuration=301\r\n", 0.0f, 1, 0.25f, 0.5f},
        {"UseGameTime=0\r\nAnimType=Forwards\r\nDuration=301\r\nLifeTime=0.5\r\n", 0.0f, 0, 0.25f, 0.75f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        m_fTime = c.startTime;
        CGOTimeControllerAnimation* arm = TimeAnimation(c.text);
        ASSERT_NE(arm, nullptr);
        for (int i = 0; i < c.updatesBeforeOff; ++i)
            Step(arm, c.delta);
        arm->HandleEvent(nullptr, VoskString("off"));
        float lastEnabled = -1.0f;
        for (int i = 0; i < 100 && arm->IsEnabled(); ++i) {
            Step(arm, c.delta);
            if (arm->IsEnabled())
                lastEnabled = arm->GetAnimationTime();
        }
        EXPECT_FALSE(arm->IsEnabled());
        EXPECT_FLOAT_EQ(lastEnabled, c.lastEnabled);
    }
}

TEST_F(AnimatedObjectsTest, IntroCameraHoldsUntilPlayedAndStopsPastItsEnd)
{
    auto* type = new CVoskGameObjectIntroCameraAnimationType;
    NiNode* path = level_test::MakeNode("IntroPath", nullptr, m_spLevel->GetSceneRoot());
    MoveAlongX(path, 2.0f);
    NiNode* marker = level_test::MakeNode("marker", nullptr, path);
    NiPointer<NiAlphaProperty> opaque = new NiAlphaProperty;
    opaque->SetFlags(0x1000); // no blending
    marker->AttachProperty(opaque);
    NiNode* bare = level_test::MakeNode("bare", nullptr, path);
    auto* camera = dynamic_cast<CVoskGameObjectIntroCameraAnimation*>(Make(m_spLevel.Get(), type, path));
    ASSERT_NE(camera, nullptr);
    EXPECT_STREQ(camera->GetName().GetChars(), "IntroPath_0");

    // Every child is made transparent and blends (an alpha property that did
    // not blend gets the blending bit too).
    for (NiNode* child : {marker, bare}) {
        auto* alpha = NiDynamicCast<NiAlphaProperty>(child->GetProperty(NiProperty::ALPHA));
        ASSERT_NE(alpha, nullptr);
        EXPECT_TRUE(alpha->GetAlphaBlending()) << child->GetName();
        EXPECT_EQ(alpha->GetSrcBlendMode(), 6u);
        EXPECT_EQ(alpha->GetDestBlendMode(), 7u);
        auto* material = NiDynamicCast<NiMaterialProperty>(child->GetProperty(NiProperty::MATERIAL));
        ASSERT_NE(material, nullptr);
        EXPECT_EQ(material->GetAlpha(), 0.0f);
    }

    for (int i = 0; i < 5; ++i)
        Step(camera, 0.3f);
    EXPECT_EQ(camera->GetTime(), 0.0f);
    EXPECT_EQ(path->GetTranslate().x, 0.0f) << "never played, never moved";
    EXPECT_FLOAT_EQ(camera->GetEndTime(), 2.0f);
    camera->Play();
    for (int i = 0; i < 12; ++i)
        Step(camera, 0.3f);
    EXPECT_NEAR(camera->GetTime(), 2.1f, 1e-5f) << "the first time past the end";
    EXPECT_NEAR(path->GetTranslate().x, 2.0f, 1e-5f);
}

TEST_F(AnimatedObjectsTest, RaceAnimationPlaysInGameTimeAndStopsOnAnyEvent)
{
    auto* type = new CVoskRaceGameObjectAnimationType;
    NiNode* windmill = level_test::MakeNode("windmill", nullptr, m_spLevel->GetSceneRoot());
    NiKeyframeController* keys = MoveAlongX(windmill, 10.0f);
    CVoskGameObject* animation = Make(m_spLevel.Get(), type, windmill);
    ASSERT_NE(animation, nullptr);
    EXPECT_STREQ(animation->GetName().GetChars(), "Animation0");
    EXPECT_TRUE(animation->HasFlag(CVoskGameObject::FLAG_RACE_MARK));
    EXPECT_TRUE(keys->GetActive());
    Step(animation, 1.5f);
    EXPECT_NEAR(windmill->GetTranslate().x, 1.5f, 1e-5f);
    animation->HandleEvent(nullptr, VoskString("anything"));
    EXPECT_FALSE(keys->GetActive());
    Step(animation, 1.0f);
    EXPECT_NEAR(windmill->GetTranslate().x, 1.5f, 1e-5f);
}

} // namespace
