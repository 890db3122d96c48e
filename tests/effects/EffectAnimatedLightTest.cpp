// Animated light effect: collecting lights and projected textures, affected
// nodes, the enable threshold and dimmer, and the effect cones.
#include "effects/EffectAnimatedLight.h"
#include "effects/EffectTestSupport.h"

#include <gtest/gtest.h>

using namespace effect_test;

namespace {

// Compares by pointer, so a second node with the same name does not count. An empty list gives
// false.
bool Affects(NiDynamicEffect* effect, NiNode* node)
{
    const NiTRefList<NiNode*>& list = effect->GetAffectedNodeList();
    // GetNext returns the entry at pos and moves pos on to the next one, which is why the loop
    // header has no step of its own. Calling it twice in one pass would skip entries.
    for (NiTListIterator pos = list.GetHeadPos(); pos;)
        if (list.GetNext(pos) == node)
            return true;
    return false;
}

} // namespace

// The lights sit at different depths, one directly under the lamp and one two nodes further down,
// so the search has to go through the whole subtree and not just the direct children.
TEST(EffectAnimatedLightTest, CollectsBelowTheNodeAndBindsAffectedNodesWithGaps)
{
    World world;
    NiNode* lamp = world.Node("lamp");
    auto* near = new NiPointLight;
    lamp->AttachChild(near);
    NiNode* middle = world.Node("middle", "", lamp);
    NiNode* deeper = world.Node("deeper", "", middle);
    auto* far = new NiPointLight;
    deeper->AttachChild(far);
    auto* projector = new NiTextureEffect;
    middle->AttachChild(projector);
    NiNode* road = world.Node("road", "[Effect]\r\nEffectName=Road\r\n");
    NiNode* walls = world.Node("walls", "[Effect]\r\nEffectName=Walls\r\n");

    // The affected node keys are 0, 5, 12 and an empty 3. A reader that stopped at the first
    // missing number, 1, would find Road and lose Walls. Key 12 names Road a second time, and the
    // empty key must not disturb the others.
    auto* effect = world.Make<CEffectAnimatedLight>(
        "EffectAnimatedLight", lamp,
        "[Effect]\r\nInitiallyEnabled=1\r\n[AffectedNodes]\r\nAffectedNode0=..\\Road\r\n"
        "AffectedNode5=..\\Walls\r\nAffectedNode12=..\\Road\r\nAffectedNode3=\r\n");
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->GetName(), "EffectAnimatedLight0");
    EXPECT_EQ(effect->GetNode(), nullptr); // not bound to its node
    // The projector is counted apart from the lights. The order is fixed too: the light nearer the
    // lamp comes before the deeper one.
    ASSERT_EQ(effect->GetLightCount(), 2u);
    EXPECT_EQ(effect->GetLight(0), near);
    EXPECT_EQ(effect->GetLight(1), far);
    ASSERT_EQ(effect->GetTextureEffectCount(), 1u);
    // The casts give the braced list a single element type. Without them the compiler cannot
    // deduce one from the two different pointer types.
    for (NiDynamicEffect* e : {static_cast<NiDynamicEffect*>(near), static_cast<NiDynamicEffect*>(far),
                               static_cast<NiDynamicEffect*>(projector)}) {
        EXPECT_TRUE(Affects(e, road));
        EXPECT_TRUE(Affects(e, walls));
    }
    EXPECT_FALSE(effect->IsActive()); // no animations

    // A light as the effect's own node collects nothing.
    auto* lone = new NiPointLight;
    world.level->GetSceneRoot()->AttachChild(lone);
    auto* onLight = world.Make<CEffectAnimatedLight>("EffectAnimatedLight", lone, "");
    ASSERT_NE(onLight, nullptr);
    EXPECT_EQ(onLight->GetLightCount(), 0u);
}

TEST(EffectAnimatedLightTest, EnableThresholdAndDimmer)
{
    const struct {
        const char* value;
        bool on;
    } cases[] = {{"0.001", false}, {"0.0011", true}, {"0", false}, {"1", true}};
    for (const auto& c : cases) {
        World world;
        NiNode* lamp = world.Node("lamp");
        auto* light = new NiPointLight;
        lamp->AttachChild(light);
        // The switch starts in the opposite state, so the check below passes only if the effect
        // has really written it.
        light->SetSwitch(!c.on);
        // A single enable value stays constant over time, while the dimmer runs from 0 to 1 in one
        // second. The step of 0.25 s must therefore leave it at 0.25.
        auto* effect = world.Make<CEffectAnimatedLight>(
            "EffectAnimatedLight", lamp,
            std::string("[Effect]\r\nInitiallyEnabled=1\r\n[LightEnableAnimation]\r\nValues=") + c.value +
                "\r\n[LightDimmerAnimation]\r\nValues=0,1\r\nDuration=1\r\n");
        ASSERT_TRUE(effect->IsActive());
        // Read after the effect is made and before the step, so the higher number below can only
        // come from the frame's own change to the light.
        const std::uint32_t revision = light->GetRevisionID();
        world.Step(0.25f);
        EXPECT_EQ(light->GetSwitch(), c.on) << c.value;
        EXPECT_NEAR(light->GetDimmer(), 0.25f, 1e-5f) << c.value;
        EXPECT_GT(light->GetRevisionID(), revision);
    }
}

TEST(EffectAnimatedLightTest, DisabledWithoutAnimationsSwitchesOffOnceAndSleeps)
{
    World world;
    NiNode* lamp = world.Node("lamp");
    auto* light = new NiPointLight;
    lamp->AttachChild(light);
    light->SetSwitch(true);
    // With empty settings the effect starts disabled. The light is already off when Make returns,
    // without any level step, and as nothing is left to animate the effect is not active.
    auto* effect = world.Make<CEffectAnimatedLight>("EffectAnimatedLight", lamp, "");
    EXPECT_FALSE(light->GetSwitch());
    EXPECT_FALSE(effect->IsActive());
    // Disabling later freezes the animations and leaves the lights alone.
    World other;
    NiNode* lamp2 = other.Node("lamp");
    auto* light2 = new NiPointLight;
    lamp2->AttachChild(light2);
    auto* animated = other.Make<CEffectAnimatedLight>(
        "EffectAnimatedLight", lamp2,
        "[Effect]\r\nInitiallyEnabled=1\r\n[LightDimmerAnimation]\r\nValues=0,1\r\n");
    other.Step(1.0f);
    // Taken right before disabling. The dimmer must still have this value after another full
    // second, neither running on nor falling back to a default.
    const float dimmer = light2->GetDimmer();
    animated->SetEnabled(false, false);
    other.Step(1.0f);
    EXPECT_FLOAT_EQ(light2->GetDimmer(), dimmer);
}

TEST(EffectAnimatedLightTest, ConesOnlyWithAutoUpdate)
{
    for (bool autoUpdate : {false, true}) {
        World world;
        // Locals are destroyed in reverse order, so this reference goes before world does. The
        // level is detached from the manager at the end of the loop body, ahead of both.
        CVoskRCPtr<RecordingVizMgr> manager(new RecordingVizMgr);
        NiNode* lamp = world.Node("lamp");
        auto* light = new NiPointLight;
        light->SetTranslate(NiPoint3(1.0f, 2.0f, 3.0f));
        lamp->AttachChild(light);
        lamp->AttachChild(new NiTextureEffect);
        // Brings the light's translation into its world transform before the effect is made. The
        // cone is expected at that place, with z = 3.
        lamp->Update(0.0f);
        auto* effect = world.Make<CEffectAnimatedLight>(
            "EffectAnimatedLight", lamp,
            std::string("[Effect]\r\nInitiallyEnabled=1\r\n[AffectedNodes]\r\nAutoUpdateRadius=300\r\n"
                        "AutoUpdate=") +
                (autoUpdate ? "1" : "0") + "\r\n");
        // The effect exists before the level gets a manager, so the cones have to be made when the
        // manager arrives. There are two with AutoUpdate, one for the light and one for the
        // texture effect, and none without it.
        world.level->SetVizMgr(manager.Get(), 0);
        ASSERT_EQ(effect->GetConeCount(), autoUpdate ? 2u : 0u);
        EXPECT_EQ(manager->created, autoUpdate ? 2 : 0);
        if (autoUpdate) {
            const CVoskGameLevelVizMgr::CEffectCone* cone = effect->GetCone(0);
            EXPECT_FLOAT_EQ(cone->m_fParameter, 300.0f);
            EXPECT_FLOAT_EQ(cone->m_afPosition[2], 3.0f);
            EXPECT_TRUE(cone->IsChanged());
        }
        // Taking the manager away must drop every cone. Equal counts of created and destroyed
        // cones, 2 and 2 or 0 and 0, show that none is left behind in the manager.
        world.level->SetVizMgr(nullptr, 0);
        EXPECT_EQ(effect->GetConeCount(), 0u);
        EXPECT_EQ(manager->destroyed, manager->created);
    }
}

TEST(EffectAnimatedLightTest, UnmatchedTargetControlsNothingButAnimates)
{
    World world;
    // The target name stands in the node's own text, not in the text handed to Make, and it still
    // decides which lights are taken.
    NiNode* lamp = world.Node("lamp", "[Effect]\r\nTargetName=Nowhere\r\n");
    auto* light = new NiPointLight;
    lamp->AttachChild(light);
    light->SetSwitch(true);
    auto* effect = world.Make<CEffectAnimatedLight>(
        "EffectAnimatedLight", lamp,
        "[Effect]\r\nInitiallyEnabled=1\r\n[LightEnableAnimation]\r\nValues=0,1\r\n");
    // A name that matches nothing does not fall back to the lamp's own lights, although one hangs
    // right below it.
    EXPECT_EQ(effect->GetLightCount(), 0u);
    world.Step(1.0f);
    // The animation's time runs even with no light to drive, and the light that was not taken
    // keeps the switch it was given above.
    EXPECT_GT(effect->GetEnableAnimation()->GetTime(), 0.0f);
    EXPECT_TRUE(light->GetSwitch());

    // A target found by name: its lights are taken.
    NiNode* post = world.Node("post", "[Effect]\r\nTargetName=Bulb\r\n");
    // The target is written Bulb and the effect name bulb, so the match ignores case. An unmatched
    // name would give no lights, as above.
    NiNode* bulb = world.Node("bulb", "[Effect]\r\nEffectName=bulb\r\n", post);
    bulb->AttachChild(new NiPointLight);
    auto* targeted = world.Make<CEffectAnimatedLight>("EffectAnimatedLight", post, "");
    EXPECT_EQ(targeted->GetLightCount(), 1u);
}
