// Animated sound effect against a recording sound engine: the limited play
// time, events and an unknown sound type.
#include "effects/EffectAnimatedSound.h"
#include "../app/SndFakeBackEnd.h"
#include "effects/EffectTestSupport.h"

#include <gtest/gtest.h>

using namespace effect_test;

namespace {

// Installs the fake engine before the world is built, so that effects made by the tests get their
// sounds from it, and takes both down in the opposite order.
class EffectAnimatedSoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine = InstallFakeSndEngine({{"HUM", "hum"}});
        // A fatal failure in SetUp makes gtest skip the test body, so the tests may use engine and
        // world unchecked.
        ASSERT_TRUE(engine);
        world = std::make_unique<World>();
    }
    void TearDown() override
    {
        // The world goes first, while the engine its effects took their sounds from still exists.
        world.reset();
        CSndEngine::DestroyInstance();
    }

    // Places the node and updates it before the effect is made, so its world position is already
    // valid at creation. The settings go to the effect alone; the node gets none.
    CEffectAnimatedSound* Make(const std::string& text)
    {
        NiNode* node = world->Node("transformer");
        node->SetTranslate(NiPoint3(100.0f, 20.0f, 0.0f));
        node->Update(0.0f);
        return world->Make<CEffectAnimatedSound>("EffectAnimatedSound", node, text);
    }

    // Not deleted through this pointer: TearDown ends the engine with DestroyInstance.
    CFakeSndEngine* engine = nullptr;
    std::unique_ptr<World> world;
};

} // namespace

TEST_F(EffectAnimatedSoundTest, DurationStopsTheLoopWhileTheEffectStaysEnabled)
{
    CEffectAnimatedSound* effect =
        Make("[Effect]\r\nInitiallyEnabled=1\r\n[Sound]\r\nSoundType=HUM\r\nDuration=2\r\nLooping=1\r\n");
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->GetName(), "EffectAnimatedSound0");
    // The cast holds because the installed engine is the fake one, which hands out its own
    // sources.
    auto* sound = static_cast<CFakeSndSource*>(effect->GetSound());
    ASSERT_NE(sound, nullptr);
    EXPECT_TRUE(sound->playing);
    EXPECT_TRUE(sound->looping);
    EXPECT_TRUE(effect->IsActive()); // timed though it stands still
    // Nineteen steps of 0.1 s make 1.9 s, just short of the 2 s limit. The next step of 0.15 s
    // reaches 2.05 s, so the result does not hang on rounding at exactly 2.
    for (int frame = 0; frame < 19; ++frame)
        world->Step(0.1f);
    EXPECT_TRUE(sound->playing);
    world->Step(0.15f);
    EXPECT_FALSE(sound->playing);
    EXPECT_TRUE(effect->IsEnabled());

    // The effect is still enabled after its time ran out, so "on" changes nothing and the sound
    // stays silent. Only "off" followed by "on" starts it again: the second play, with the play
    // time back at 0.
    effect->HandleEvent(nullptr, VoskString("on"));
    EXPECT_FALSE(sound->playing);
    effect->HandleEvent(nullptr, VoskString("off"));
    effect->HandleEvent(nullptr, VoskString("on"));
    EXPECT_TRUE(sound->playing);
    EXPECT_EQ(sound->plays, 2);
    EXPECT_FLOAT_EQ(effect->GetPlayTime(), 0.0f);
}

TEST_F(EffectAnimatedSoundTest, DefaultsAreWrittenAndDisabledSoundWaitsForOn)
{
    CVoskRCPtr<CVoskIniFile> ini = Ini("[Sound]\r\nSoundType=hum\r\n");
    NiNode* node = world->Node("hum");
    CVoskGameObjectType* type = world->level->FindType(VoskString("EffectAnimatedSound"));
    // Creates the effect through its type instead of Make, because the test needs to keep the ini
    // file and look for the default keys written into it. The effect then has to be added to the
    // level by hand.
    auto* effect =
        static_cast<CEffectAnimatedSound*>(type->Create(node, ini.Get(), world->level.Get(), nullptr));
    world->level->AddGameObject(effect);
    EXPECT_NE(ini->FindSection("Sound")->FindEntry("Looping"), nullptr);
    EXPECT_NE(ini->FindSection("Sound")->FindEntry("Duration"), nullptr);
    EXPECT_FALSE(effect->IsActive()); // unlimited and static: nothing to do per frame
    auto* sound = static_cast<CFakeSndSource*>(effect->GetSound());
    ASSERT_NE(sound, nullptr);
    EXPECT_FALSE(sound->playing);
    // One toggle turns the disabled effect on and starts the sound at once, without a level step.
    effect->ReceiveEvent(nullptr, VoskString("toggle"));
    EXPECT_TRUE(sound->playing);
    EXPECT_TRUE(effect->IsEnabled());
}

TEST_F(EffectAnimatedSoundTest, UnknownOrEmptySoundTypeGivesASilentEffect)
{
    // Three ways to end up without a sound: a name the engine does not know, an empty name and no
    // section at all. The effect is still created.
    for (const char* text : {"[Sound]\r\nSoundType=NOSUCH\r\n", "[Sound]\r\nSoundType=\r\n", ""}) {
        CEffectAnimatedSound* effect = Make(text);
        ASSERT_NE(effect, nullptr) << text;
        EXPECT_EQ(effect->GetSound(), nullptr);
        // Without a sound neither event can enable the effect, so it never reports a playing state
        // it cannot deliver.
        effect->HandleEvent(nullptr, VoskString("on"));
        EXPECT_FALSE(effect->IsEnabled()) << text;
        effect->HandleEvent(nullptr, VoskString("toggle"));
        EXPECT_FALSE(effect->IsEnabled()) << text;
    }
}
