// Animated corona and glowable texture effects: the on threshold, events,
// the collection of glowable geometry and the corona made through the
// level's "Corona" type.
#include "effects/EffectAnimatedCorona.h"
#include "effects/EffectGlowableTexture.h"
#include "effects/EffectTestSupport.h"
#include "effects/VoskGameObjectCorona.h"
#include "effects/VoskNiCorona.h"
#include "engine/geometry/NiTriShape.h"

#include <gtest/gtest.h>

using namespace effect_test;
using level_test::Trace;
using level_test::TraceType;
using level_test::Typed;

namespace {

// Checks which geometry a glowable texture effect collects and switches, and how an animated
// corona effect drives the corona it makes through the level. The GlowTest cases install
// MakeGlowable as the factory, so the objects an effect asks for also land in this vector, where
// their state and switch counts are read. The corona cases register a "Corona" type before making
// the effect and then watch either the traced events or the real corona node. Animation time moves
// only through world.Step, which adds up the steps.
std::vector<RecordingGlowable*> g_glowables;

// Hands the new object to the caller and keeps only a raw pointer beside it, so an entry may be
// read only while the effect under test still has its glowables.
CGlowableObjectInterface* MakeGlowable()
{
    auto* glowable = new RecordingGlowable;
    g_glowables.push_back(glowable);
    return glowable;
}

// The events in a trace, in order.
std::vector<std::string> Events(const Trace& trace)
{
    std::vector<std::string> events;
    // rfind with position 0 can match only at the start of the line, so this is a prefix test:
    // "event:on beacon" is kept, and a line with "event:" further in is not.
    for (const std::string& line : trace)
        if (line.rfind("event:", 0) == 0)
            events.push_back(line);
    return events;
}

// Both arrays come from new[] and are not freed here, since the shape is handed them; arrays on
// the stack would not do.
NiTriShape* Triangle()
{
    auto* p = new NiPoint3[3]{NiPoint3(0, 0, 0), NiPoint3(1, 0, 0), NiPoint3(0, 1, 0)};
    auto* list = new std::uint16_t[3]{0, 1, 2};
    return new NiTriShape(3, p, nullptr, nullptr, nullptr, 1, list);
}

class GlowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The vector outlives each test, so stale pointers from the test before would shift the
        // indices the tests rely on.
        g_glowables.clear();
        CGlowableObjectInterface::SetFactory(&MakeGlowable);
    }
    // The factory is static and shared by the whole program; without the reset, later tests would
    // still fill g_glowables.
    void TearDown() override { CGlowableObjectInterface::SetFactory(nullptr); }

    World world;
};

} // namespace

TEST_F(GlowTest, GeometryBelowTheTargetIsTakenAndTypedChildrenAreSkipped)
{
    NiNode* building = world.Node("building", "[General]\r\nType=EffectGlowableTexture\r\n");
    building->AttachChild(Triangle());
    NiNode* floor = world.Node("floor", "", building);
    floor->AttachChild(Triangle());
    // The sign has a type of its own, so its triangle belongs to another effect's subtree: three
    // triangles hang below the building, but only two are collected.
    NiNode* sign = world.Node("sign", Typed("EffectDummy"), building);
    sign->AttachChild(Triangle());
    auto* effect = world.Make<CEffectGlowableTexture>("EffectGlowableTexture", building,
                                                      "[GlowAnimation]\r\nValues=0.45\r\n");
    ASSERT_NE(effect, nullptr);
    // The target's own geometry and the floor's; not the sign's.
    ASSERT_EQ(effect->GetGlowableCount(), 2u);
    // The target's own triangle comes first in the collection.
    EXPECT_EQ(g_glowables[0]->geometry, building->GetAt(0));
    // 0.45 itself is off; a single key needs no update.
    EXPECT_FALSE(g_glowables[0]->on);
    // RecordingGlowable starts with on false, so only the count shows that the effect really sent
    // its initial "off".
    EXPECT_EQ(g_glowables[0]->switches, 1);
    EXPECT_FALSE(effect->IsActive());
}

TEST_F(GlowTest, EventsSwitchEveryGlowableToTheOppositeOfTheFlag)
{
    NiNode* windows = world.Node("windows");
    windows->AttachChild(Triangle());
    windows->AttachChild(Triangle());
    auto* effect = world.Make<CEffectGlowableTexture>("EffectGlowableTexture", windows,
                                                      "[Effect]\r\nInitiallyEnabled=1\r\n");
    ASSERT_EQ(effect->GetGlowableCount(), 2u);
    // The effect is already enabled, so "on" changes nothing and the switch count stays at 1.
    effect->HandleEvent(nullptr, VoskString("ON"));
    EXPECT_TRUE(effect->IsEnabled());
    EXPECT_EQ(g_glowables[0]->switches, 1); // only the initial switch
    // A toggle takes the new state from the enabled flag: enabled becomes disabled with the
    // glowables off, and the next toggle turns both back on.
    effect->HandleEvent(nullptr, VoskString("toggle"));
    EXPECT_FALSE(effect->IsEnabled());
    EXPECT_FALSE(g_glowables[1]->on);
    effect->HandleEvent(nullptr, VoskString("toggle"));
    EXPECT_TRUE(effect->IsEnabled());
    EXPECT_TRUE(g_glowables[0]->on);
    EXPECT_TRUE(g_glowables[1]->on);
}

TEST_F(GlowTest, AnimatedGlowFollowsTheThreshold)
{
    NiNode* sign = world.Node("sign");
    sign->AttachChild(Triangle());
    auto* effect = world.Make<CEffectGlowableTexture>("EffectGlowableTexture", sign,
                                                      "[Effect]\r\nInitiallyEnabled=1\r\n[GlowAnimation]"
                                                      "\r\nValues=0,0.9\r\nDuration=1\r\nInterpolate=1\r\n");
    // Two keys make the effect need updates, unlike the single key of the first test.
    ASSERT_TRUE(effect->IsActive());
    // The value runs from 0 to 0.9 over one second, so 0.4 s gives 0.4 * 0.9 = 0.36, below the
    // 0.45 threshold; the next step reaches 0.6 s and 0.54, which is above it.
    world.Step(0.4f); // 0.36
    EXPECT_FALSE(g_glowables[0]->on);
    world.Step(0.2f); // 0.54
    EXPECT_TRUE(g_glowables[0]->on);
}

TEST_F(GlowTest, NoFactoryNoGlowables)
{
    // Undoes what SetUp installed; it must come before Make, because the effect collects its
    // glowables while it is created.
    CGlowableObjectInterface::SetFactory(nullptr);
    NiNode* sign = world.Node("sign");
    sign->AttachChild(Triangle());
    auto* effect = world.Make<CEffectGlowableTexture>("EffectGlowableTexture", sign,
                                                      "[GlowAnimation]\r\nValues=0,1\r\n");
    EXPECT_EQ(effect->GetGlowableCount(), 0u);
    // With nothing to switch, the effect stays inactive even though its two keys would otherwise
    // need updates.
    EXPECT_FALSE(effect->IsActive());
}

TEST(EffectAnimatedCoronaTest, WithoutCoronaTypeTheEffectHasNoCorona)
{
    World world;
    NiNode* beacon = world.Node("beacon");
    auto* effect = world.Make<CEffectAnimatedCorona>("EffectAnimatedCorona", beacon,
                                                     "[CoronaEnableAnimation]\r\nValues=0,1\r\n");
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->GetName(), "EffectAnimatedCorona0");
    // The effect itself is still made and named, but without a corona it has no node and does not
    // run, despite its two keys.
    EXPECT_EQ(effect->GetCorona(), nullptr);
    EXPECT_EQ(effect->GetNode(), nullptr);
    EXPECT_FALSE(effect->IsActive());
}

TEST(EffectAnimatedCoronaTest, BlinksItsCoronaThroughEvents)
{
    Trace trace;
    World world;
    // Must precede Make: the effect creates its corona while it is being created itself, by
    // looking for the type named "Corona".
    world.level->RegisterGameObjectType(new TraceType("Corona", &trace));
    NiNode* beacon = world.Node("beacon");
    auto* effect = world.Make<CEffectAnimatedCorona>(
        "EffectAnimatedCorona", beacon,
        "[Effect]\r\nInitiallyEnabled=1\r\n[EffectEvents]\r\nblink=toggle\r\n"
        "[CoronaEnableAnimation]\r\nValues=1,0\r\nDuration=1\r\nInterpolate=0\r\n");
    ASSERT_NE(effect->GetCorona(), nullptr);
    // With a trace object as corona the effect reports the beacon; with CVoskGameObjectCorona it
    // reports that object's corona node instead.
    EXPECT_EQ(effect->GetNode(), beacon);
    EXPECT_EQ(effect->GetCorona()->GetLevel(), world.level.Get());
    EXPECT_TRUE(effect->IsActive());
    // The first key, 1, is applied at creation, so one "on" is sent before any frame has run.
    ASSERT_EQ(Events(trace).size(), 1u);
    EXPECT_EQ(Events(trace)[0], "event:on beacon");
    // Without interpolation the value jumps from key to key: at 0.6 s the second key, 0, holds,
    // and at 0.7 s it still does.
    world.Step(0.6f);
    EXPECT_EQ(Events(trace).back(), "event:off beacon");
    const std::size_t events = Events(trace).size();
    world.Step(0.1f); // unchanged: nothing sent
    EXPECT_EQ(Events(trace).size(), events);
    // Translated events reach the corona.
    effect->ReceiveEvent(nullptr, VoskString("blink"));
    EXPECT_EQ(Events(trace).back(), "event:toggle beacon");
}

TEST(EffectAnimatedCoronaTest, SwitchesTheCoronaNodeOfTheLevelsCoronaType)
{
    World world;
    world.level->RegisterGameObjectType(new CVoskGameObjectCoronaType);
    NiNode* beacon = world.Node("beacon");
    auto* effect =
        world.Make<CEffectAnimatedCorona>("EffectAnimatedCorona", beacon,
                                          "[Effect]\r\nInitiallyEnabled=1\r\n[CoronaEnableAnimation]"
                                          "\r\nValues=1,0\r\nDuration=1\r\nInterpolate=0\r\n");
    auto* corona = dynamic_cast<CVoskGameObjectCorona*>(effect->GetCorona());
    ASSERT_NE(corona, nullptr);
    ASSERT_NE(corona->GetCorona(), nullptr);
    EXPECT_EQ(effect->GetNode(), corona->GetCorona());
    EXPECT_EQ(corona->GetCorona()->m_ucSwitchedOn, 1);
    world.Step(0.6f);
    EXPECT_EQ(corona->GetCorona()->m_ucSwitchedOn, 0);
    // The time is now 1.1 s, past the duration of 1 s, so the animation has wrapped to 0.1 s and
    // the first key holds again.
    world.Step(0.5f);
    EXPECT_EQ(corona->GetCorona()->m_ucSwitchedOn, 1);
    // Events reach the corona object: "off" puts it out.
    effect->SetEnabled(false, false);
    effect->ReceiveEvent(nullptr, VoskString("off"));
    EXPECT_EQ(corona->GetCorona()->m_ucSwitchedOn, 0);
}

TEST(EffectAnimatedCoronaTest, SingleKeySetsTheCoronaOnceAndNeedsNoUpdate)
{
    Trace trace;
    World world;
    world.level->RegisterGameObjectType(new TraceType("Corona", &trace));
    NiNode* beacon = world.Node("beacon");
    auto* effect = world.Make<CEffectAnimatedCorona>("EffectAnimatedCorona", beacon,
                                                     "[CoronaEnableAnimation]\r\nValues=0.46\r\n");
    EXPECT_FALSE(effect->IsActive());
    // 0.46 lies just above the threshold, where 0.45 is still off, so the switch is on though the
    // settings never enable the effect.
    EXPECT_EQ(effect->GetCoronaSwitch(), 1);
    EXPECT_EQ(Events(trace).size(), 1u);
}

TEST(EffectAnimatedCoronaTest, SettingsFileNamesStayInsideTheDataRoots)
{
    CVoskRCPtr<CVoskIniFile> holder;
    // The names cover a step up at the start, a rooted path, a drive letter, a file prefix and a
    // step up in the middle of a path; each must give null.
    for (const char* name : {"..\\secret.ini", "/etc/passwd", "c:\\boot.ini", "file:x.ini", "a/../../b.ini"})
        EXPECT_EQ(CEffectAnimatedCoronaType::OpenSettingsFile(VoskString(name), holder), nullptr) << name;
    // Such a name gives an empty settings file: the node's own keys are not read.
    World world;
    NiNode* beacon = world.Node("beacon");
    auto* effect = world.Make<CEffectAnimatedCorona>(
        "EffectAnimatedCorona", beacon,
        "[General]\r\nIniFile=..\\..\\x.ini\r\n[Effect]\r\nInitiallyEnabled=1\r\n");
    ASSERT_NE(effect, nullptr);
    // The node text asks for InitiallyEnabled=1, so false shows that the empty settings replaced
    // it as a whole and that effects start disabled by default.
    EXPECT_FALSE(effect->IsEnabled());
}
