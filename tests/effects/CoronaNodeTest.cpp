// Corona nodes and their instances: claiming an instance per camera when the
// engine reaches the node, fading in and out, the hidden-point decision when
// ray casts are off, the influence curves with their minimums, instances
// going back to the pool once their corona is no longer drawn, and the sprite
// drawn on the GL renderer offscreen against a golden image.
#include "effects/VoskNiCorona.h"
#include "effects/VoskNiRuntimeLightingManager.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/render/NiScreenPolygon.h"
#include "engine/render/RendererPixelFixture.h"
#include "engine/scene/NiAlphaProperty.h"
#include "engine/scene/NiNode.h"
#include "engine/scene/NiVertexColorProperty.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float kPi = 3.14159265358979f;

// A camera at the origin looking along +x, and coronas placed in front of it.
struct CoronaWorld {
    CVoskNiRuntimeLightingManager manager{nullptr, nullptr, nullptr};
    NiPointer<NiNode> root = new NiNode;
    NiPointer<NiCamera> camera = new NiCamera;

    CoronaWorld()
    {
        camera->SetFrustum({-0.5f, 0.5f, 0.375f, -0.375f, 1.0f, 1000.0f});
        camera->Update(0.0f);
        CVoskNiCorona::SetRayCastSettings(true, 100.0f);
    }
    ~CoronaWorld() { CVoskNiCorona::ForgetRayCastSettings(); }

    CVoskNiCorona* Add(const NiPoint3& at)
    {
        auto* corona = new CVoskNiCorona(root, "", &manager);
        corona->SetTranslation(at);
        return corona;
    }
    // One rendered frame: the engine reaches the coronas given, then the
    // manager's passes run.
    void Frame(std::initializer_list<CVoskNiCorona*> drawn, float delta = 0.02f)
    {
        for (CVoskNiCorona* corona : drawn)
            corona->Draw(camera);
        manager.RenderFrame(delta, camera);
    }
    std::uint32_t FreeCount() const
    {
        std::uint32_t n = 0;
        for (std::uint32_t i = 0; i < CVoskNiRuntimeLightingManager::kCoronaInstanceCount; ++i)
            n += manager.GetCoronaInstance(i)->IsFree() ? 1 : 0;
        return n;
    }
};

TEST(CoronaNodeTest, DefaultSpeedsComeOnAndGoOutWithinOneFrame)
{
    CoronaWorld world;
    CVoskNiCorona* corona = world.Add(NiPoint3(50.0f, 0.0f, 0.0f));
    world.Frame({corona});
    CVoskNiCoronaInstance* instance = corona->GetInstance(0);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->GetState(), CVoskNiCoronaInstance::STATE_ON);
    EXPECT_EQ(instance->GetCamera(), static_cast<NiCamera*>(world.camera));
    // Drawn again by the same camera: the same instance.
    world.Frame({corona});
    EXPECT_EQ(corona->GetInstance(0), instance);
    EXPECT_EQ(corona->GetInstance(1), nullptr);

    // Hidden (ray casts off, never visible): gone within one frame.
    CVoskNiCorona::SetRayCastSettings(false, 0.0f);
    corona->SetVisibilityTest(CVoskNiCorona::TEST_RAYCAST);
    world.Frame({corona});
    EXPECT_TRUE(instance->IsFree());
    EXPECT_EQ(corona->GetInstance(0), nullptr);
    EXPECT_EQ(world.FreeCount(), 32u);

    // Slow speeds fade over several frames.
    CVoskNiCorona::SetRayCastSettings(false, 100.0f);
    corona->m_fFadeInSpeed = 2.0f;
    world.Frame({corona}, 0.25f);
    instance = corona->GetInstance(0);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->GetState(), CVoskNiCoronaInstance::STATE_FADING_IN);
    EXPECT_FLOAT_EQ(instance->GetIntensity(), 0.5f);
    world.Frame({corona}, 0.25f);
    EXPECT_EQ(instance->GetState(), CVoskNiCoronaInstance::STATE_ON);
}

TEST(CoronaNodeTest, IntensityIsHeldAtOneSoAFadeOutShowsAtOnce)
{
    CoronaWorld world;
    CVoskNiCorona* corona = world.Add(NiPoint3(50.0f, 0.0f, 0.0f));
    world.Frame({corona}); // the default speed would reach 20 in this frame
    CVoskNiCoronaInstance* instance = corona->GetInstance(0);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->GetState(), CVoskNiCoronaInstance::STATE_ON);
    EXPECT_EQ(instance->GetIntensity(), 1.0f);
    world.Frame({corona});
    EXPECT_EQ(instance->GetIntensity(), 1.0f);

    CVoskNiCorona::SetRayCastSettings(false, 0.0f);
    corona->SetVisibilityTest(CVoskNiCorona::TEST_RAYCAST);
    corona->m_fFadeOutSpeed = 2.0f;
    world.Frame({corona}, 0.25f);
    EXPECT_EQ(instance->GetState(), CVoskNiCoronaInstance::STATE_FADING_OUT);
    EXPECT_FLOAT_EQ(instance->GetIntensity(), 0.5f);
    for (unsigned int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(instance->GetSprite()->GetColors()[i].a, 0.5f * instance->m_fOpacity);
}

TEST(CoronaNodeTest, NodeAlphaBlendsAddedInSortGroupThree)
{
    CoronaWorld world;
    CVoskNiCorona* corona = world.Add(NiPoint3(50.0f, 0.0f, 0.0f));
    auto* alpha = static_cast<NiAlphaProperty*>(corona->GetProperty(NiProperty::ALPHA));
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(alpha->GetFlags(), 0x120D);
    EXPECT_EQ(alpha->GetTestRef(), 0);
    EXPECT_EQ(alpha->GetSortGroup(), 3u);
}

TEST(CoronaNodeTest, CoronaNotDrawnOrBehindTheCameraFreesItsInstanceInTheSameFrame)
{
    CoronaWorld world;
    CVoskNiCorona* ahead = world.Add(NiPoint3(50.0f, 0.0f, 0.0f));
    CVoskNiCorona* behind = world.Add(NiPoint3(-50.0f, 0.0f, 0.0f));
    world.Frame({ahead, behind});
    EXPECT_NE(ahead->GetInstance(0), nullptr);
    EXPECT_EQ(behind->GetInstance(0), nullptr); // never claimed
    EXPECT_EQ(world.FreeCount(), 31u);

    // The camera turns round: the corona now behind it frees its instance.
    world.camera->SetRotate(NiMatrix3(-1, 0, 0, 0, 1, 0, 0, 0, -1));
    world.camera->Update(0.0f);
    world.Frame({ahead, behind});
    EXPECT_EQ(ahead->GetInstance(0), nullptr);
    EXPECT_NE(behind->GetInstance(0), nullptr);
    EXPECT_EQ(world.FreeCount(), 31u);

    // Out of range, switched off, or not drawn at all: freed too.
    behind->m_fMaxRange = 40.0f;
    world.Frame({behind});
    EXPECT_EQ(world.FreeCount(), 32u);
    behind->m_fMaxRange = 0.0f;
    world.Frame({behind});
    EXPECT_EQ(world.FreeCount(), 31u);
    behind->m_ucSwitchedOn = 0;
    world.Frame({behind});
    EXPECT_EQ(world.FreeCount(), 32u);
}

TEST(CoronaNodeTest, VisibilityPercentageDecidesWhenRayCastsAreOff)
{
    CoronaWorld world;
    CVoskNiCorona* corona = world.Add(NiPoint3(50.0f, 0.0f, 0.0f));
    corona->SetVisibilityTest(CVoskNiCorona::TEST_RAYCAST);
    CVoskNiCorona::SetRayCastSettings(false, 0.0f);
    for (int i = 0; i < 20; ++i) {
        world.Frame({corona});
        EXPECT_EQ(corona->GetInstance(0), nullptr) << i;
    }
    CVoskNiCorona::SetRayCastSettings(false, 50.0f);
    int shown = 0;
    for (int i = 0; i < 400; ++i) {
        world.Frame({corona});
        shown += corona->GetInstance(0) ? 1 : 0;
    }
    EXPECT_GT(shown, 120);
    EXPECT_LT(shown, 280);
    // The "always" test ignores the percentage.
    CVoskNiCorona::SetRayCastSettings(false, 0.0f);
    corona->SetVisibilityTest(CVoskNiCorona::TEST_ALWAYS);
    world.Frame({corona});
    EXPECT_NE(corona->GetInstance(0), nullptr);
}

TEST(CoronaNodeTest, InfluenceCurvesKeepTheirMinimumsAndAlphaStaysAtMostOne)
{
    CoronaWorld world;
    CVoskNiCorona* corona = world.Add(NiPoint3(50.0f, 0.0f, 0.0f));
    // Size and opacity follow the view angle only; a zero direction: pi/2.
    corona->SetInfluence(CVoskNiCorona::SOURCE_DISTANCE, CVoskNiCorona::TARGET_SIZE, 0, 0, 0);
    corona->SetInfluence(CVoskNiCorona::SOURCE_DISTANCE, CVoskNiCorona::TARGET_OPACITY, 0, 0, 0);
    corona->SetInfluence(CVoskNiCorona::SOURCE_DISTANCE, CVoskNiCorona::TARGET_ANGLE, 0, 0, 0);
    corona->SetInfluence(CVoskNiCorona::SOURCE_VIEW_ANGLE, CVoskNiCorona::TARGET_SIZE, 0, 1, 0);
    corona->SetInfluence(CVoskNiCorona::SOURCE_VIEW_ANGLE, CVoskNiCorona::TARGET_OPACITY, 0, 0, 3);
    corona->SetInfluence(7, CVoskNiCorona::TARGET_SIZE, 9, 9, 9); // no such source: nothing
    corona->SetInfluence(CVoskNiCorona::SOURCE_DISTANCE, 5, 9, 9, 9);
    world.Frame({corona});
    CVoskNiCoronaInstance* instance = corona->GetInstance(0);
    ASSERT_NE(instance, nullptr);
    EXPECT_NEAR(instance->m_fSize, kPi / 2.0f, 1e-5f);
    EXPECT_NEAR(instance->m_fAngle, kPi / 4.0f, 1e-5f);
    EXPECT_FLOAT_EQ(instance->m_fOpacity, 3.0f);
    // Full intensity with opacity 3: the sprite's alpha is 1.
    EXPECT_EQ(instance->GetIntensity(), 1.0f);
    for (unsigned int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(instance->GetSprite()->GetColors()[i].a, 1.0f);

    // The light shining back at the camera: angle 0; away from it: pi.
    corona->m_kDirection = NiPoint3(-1.0f, 0.0f, 0.0f);
    world.Frame({corona});
    EXPECT_NEAR(instance->m_fSize, 0.0f, 1e-5f);
    corona->m_kDirection = NiPoint3(1.0f, 0.0f, 0.0f);
    world.Frame({corona});
    EXPECT_NEAR(instance->m_fSize, kPi, 1e-5f);

    // Below the minimums: the minimums.
    corona->SetInfluence(CVoskNiCorona::SOURCE_VIEW_ANGLE, CVoskNiCorona::TARGET_SIZE, 0, -5, 0);
    corona->SetInfluence(CVoskNiCorona::SOURCE_VIEW_ANGLE, CVoskNiCorona::TARGET_OPACITY, 0, 0, -2);
    corona->m_fMinSize = 0.25f;
    corona->m_fMinOpacity = 0.4f;
    world.Frame({corona});
    EXPECT_FLOAT_EQ(instance->m_fSize, 0.25f);
    EXPECT_FLOAT_EQ(instance->m_fOpacity, 0.4f);
    for (unsigned int i = 0; i < 4; ++i)
        EXPECT_GE(instance->GetSprite()->GetColors()[i].a, 0.4f - 1e-6f);
}

TEST(CoronaNodeTest, DrivingPastAHundredLampsGivesEveryLampInViewAnInstance)
{
    CoronaWorld world;
    std::vector<CVoskNiCorona*> lamps;
    for (int i = 0; i < 100; ++i)
        lamps.push_back(world.Add(NiPoint3(20.0f * float(i + 1), 3.0f, 0.0f)));
    for (int step = 0; step < 100; ++step) {
        world.camera->SetTranslate(NiPoint3(20.0f * float(step), 0.0f, 0.0f));
        world.camera->Update(0.0f);
        // The ten lamps ahead are in view; the engine reaches them.
        for (int i = step; i < step + 10 && i < 100; ++i)
            lamps[i]->Draw(world.camera);
        for (int i = step; i < step + 10 && i < 100; ++i)
            ASSERT_NE(lamps[i]->GetInstance(0), nullptr) << "lamp " << i << " at step " << step;
        world.manager.RenderFrame(0.02f, world.camera);
    }
    EXPECT_GE(world.FreeCount(), 22u);
}

TEST(CoronaNodeTest, SharedCoronaServesACameraWithTheSameViewport)
{
    CoronaWorld world;
    CVoskNiCorona* sun = world.Add(NiPoint3(50.0f, 0.0f, 0.0f));
    NiPointer<NiCamera> sky = new NiCamera;
    sky->SetFrustum(world.camera->GetFrustum());
    sky->Update(0.0f);
    sun->Draw(sky);
    world.manager.RenderFrame(0.02f, world.camera); // another camera: claimed, not served
    ASSERT_NE(sun->GetInstance(0), nullptr);
    EXPECT_EQ(sun->GetInstance(0)->GetState(), CVoskNiCoronaInstance::STATE_FADING_IN);
    EXPECT_EQ(sun->GetInstance(0)->GetIntensity(), 0.0f);
    sun->m_ucShare = 1;
    sun->Draw(sky);
    world.manager.RenderFrame(0.02f, world.camera);
    ASSERT_NE(sun->GetInstance(0), nullptr);
    EXPECT_EQ(sun->GetInstance(0)->GetCamera(), static_cast<NiCamera*>(sky));
    EXPECT_EQ(sun->GetInstance(0)->GetState(), CVoskNiCoronaInstance::STATE_ON);
}

TEST(CoronaNodeTest, NodeAndManagerMayDieInEitherOrder)
{
    {
        CoronaWorld world;
        CVoskNiCorona* corona = world.Add(NiPoint3(50.0f, 0.0f, 0.0f));
        world.Frame({corona});
        // The node leaves the scene while claimed: its instance holds it
        // until its next update, which frees both.
        NiPointer<CVoskNiCorona> held = corona;
        world.root->DetachChild(corona);
        held = nullptr;
        world.Frame({});
        EXPECT_EQ(world.FreeCount(), 32u);
    }
    NiPointer<CVoskNiCorona> survivor;
    {
        CoronaWorld world;
        survivor = world.Add(NiPoint3(50.0f, 0.0f, 0.0f));
        world.Frame({survivor});
        EXPECT_NE(survivor->GetInstance(0), nullptr);
    }
    // The manager died first: slots cleared, the node draws nothing.
    EXPECT_EQ(survivor->GetInstance(0), nullptr);
    EXPECT_EQ(survivor->GetManager(), nullptr);
    NiPointer<NiCamera> camera = new NiCamera;
    survivor->Draw(camera);
    EXPECT_EQ(survivor->GetInstance(0), nullptr);
}

TEST(CoronaNodeTest, BoundIsASphereOfFiveUnitsAtTheNode)
{
    CoronaWorld world;
    CVoskNiCorona* corona = world.Add(NiPoint3(5.0f, 6.0f, 7.0f));
    corona->SetScale(2.0f);
    world.root->Update(0.0f);
    EXPECT_EQ(corona->GetWorldBound().m_kCenter, NiPoint3(5.0f, 6.0f, 7.0f));
    EXPECT_FLOAT_EQ(corona->GetWorldBound().m_fRadius, 10.0f);
    EXPECT_EQ(corona->GetParent(), static_cast<NiNode*>(world.root));
    EXPECT_TRUE(NiIsKindOf<NiAVObject>(corona));
    EXPECT_STREQ(corona->GetTypeRecord()->GetName(), "CVoskNiCorona");
}

// The sprites on the GL renderer: a green corona in the open, a red one with
// the depth-tested sprite half behind a grey wall on the right half of the
// view (z above 0).
class CoronaPixelTest : public RendererPixelFixture {
protected:
    CoronaPixelTest() : RendererPixelFixture("corona") {}
};

TEST_F(CoronaPixelTest, SpritesAreDrawnAfterTheSceneAndDepthTestedOnRequest)
{
    ASSERT_TRUE(CreateRenderer());
    NiPointer<NiNode> root = new NiNode;
    {
        auto* p = new NiPoint3[4]{{8, -5, 0}, {8, -5, 5}, {8, 5, 5}, {8, 5, 0}};
        auto* n = new NiPoint3[4]{{-1, 0, 0}, {-1, 0, 0}, {-1, 0, 0}, {-1, 0, 0}};
        const NiColorA grey(0.4f, 0.4f, 0.4f, 1.0f);
        auto* colors = new NiColorA[4]{grey, grey, grey, grey};
        auto* wall = new NiTriShape(4, p, n, colors, nullptr, 2, new std::uint16_t[6]{0, 1, 2, 0, 2, 3});
        auto* v = new NiVertexColorProperty;
        v->SetSourceMode(NiVertexColorProperty::SOURCE_EMISSIVE);
        v->SetLightingMode(NiVertexColorProperty::LIGHTING_E);
        wall->AttachProperty(v);
        root->AttachChild(wall);
    }
    CVoskNiRuntimeLightingManager manager(renderer, nullptr, nullptr);
    CVoskNiCorona::SetRayCastSettings(true, 100.0f);
    auto* open = new CVoskNiCorona(root, "", &manager);
    open->SetTranslation(NiPoint3(10.0f, 1.0f, -2.0f));
    open->m_kColor = NiColor(0.1f, 0.9f, 0.2f);
    auto* hidden = new CVoskNiCorona(root, "", &manager);
    hidden->SetTranslation(NiPoint3(10.0f, -1.0f, 0.3f)); // behind the wall's left edge
    hidden->m_kColor = NiColor(0.9f, 0.1f, 0.1f);
    hidden->SetVisibilityTest(CVoskNiCorona::TEST_ZBUFFER);
    for (CVoskNiCorona* corona : {open, hidden}) {
        corona->SetInfluence(CVoskNiCorona::SOURCE_DISTANCE, CVoskNiCorona::TARGET_SIZE, 0, 0, 0.15f);
        corona->SetInfluence(CVoskNiCorona::SOURCE_DISTANCE, CVoskNiCorona::TARGET_OPACITY, 0, 0, 1.0f);
        corona->SetInfluence(CVoskNiCorona::SOURCE_DISTANCE, CVoskNiCorona::TARGET_ANGLE, 0, 0, 0);
    }
    DrawScene(root, NiColor(0.0f, 0.0f, 0.2f));
    EXPECT_NE(open->GetInstance(0), nullptr);
    EXPECT_NE(hidden->GetInstance(0), nullptr);
    manager.RenderFrame(0.02f, camera);
    const TestImage image = Capture();
    std::string why;
    EXPECT_TRUE(MatchesGolden("effects", "corona_sprites", image, 6, why)) << why;
    // The green sprite lies over the background left of the centre and above it.
    const NiPoint3 green(10.0f, 1.0f, -2.0f);
    float x = 0, y = 0;
    ASSERT_TRUE(camera->WorldToScreen(green, x, y));
    const std::uint32_t pixel = image.pixels[std::uint32_t((1 - y) * H) * W + std::uint32_t(x * W)];
    EXPECT_GT(int(pixel >> 8 & 0xFF), 150);
    EXPECT_LT(int(pixel >> 16 & 0xFF), 80);
    // The red sprite shows left of the wall's edge (the screen's centre) only.
    ASSERT_TRUE(camera->WorldToScreen(NiPoint3(10.0f, -1.0f, 0.3f), x, y));
    const std::uint32_t row = std::uint32_t((1 - y) * H) * W;
    EXPECT_GT(int(image.pixels[row + W / 2 - 4] >> 16 & 0xFF), 150);
    EXPECT_EQ(image.pixels[row + W / 2 + 4], image.pixels[row + W - 2]);
    CVoskNiCorona::ForgetRayCastSettings();
}

// A corona below full opacity adds its colour times its alpha to the scene:
// nothing saturates, so the golden sees the alpha.
TEST_F(CoronaPixelTest, PartlyOpaqueSpriteAddsItsColourTimesAlpha)
{
    ASSERT_TRUE(CreateRenderer());
    NiPointer<NiNode> root = new NiNode;
    CVoskNiRuntimeLightingManager manager(renderer, nullptr, nullptr);
    CVoskNiCorona::SetRayCastSettings(true, 100.0f);
    auto* dim = new CVoskNiCorona(root, "", &manager);
    dim->SetTranslation(NiPoint3(10.0f, 0.0f, 0.0f));
    dim->m_kColor = NiColor(0.8f, 0.6f, 0.2f);
    dim->SetInfluence(CVoskNiCorona::SOURCE_DISTANCE, CVoskNiCorona::TARGET_SIZE, 0, 0, 0.2f);
    dim->SetInfluence(CVoskNiCorona::SOURCE_DISTANCE, CVoskNiCorona::TARGET_OPACITY, 0, 0, 0.4f);
    dim->SetInfluence(CVoskNiCorona::SOURCE_DISTANCE, CVoskNiCorona::TARGET_ANGLE, 0, 0, 0);
    const NiColor background(0.0f, 0.0f, 0.2f);
    DrawScene(root, background);
    manager.RenderFrame(0.02f, camera);
    const TestImage image = Capture();
    std::string why;
    EXPECT_TRUE(MatchesGolden("effects", "corona_partly_opaque", image, 6, why)) << why;
    // At the corona: the background plus the colour at 40 percent.
    float x = 0, y = 0;
    ASSERT_TRUE(camera->WorldToScreen(NiPoint3(10.0f, 0.0f, 0.0f), x, y));
    const std::uint32_t pixel = image.pixels[std::uint32_t((1 - y) * H) * W + std::uint32_t(x * W)];
    const auto expect = [](float base, float colour) { return int((base + colour * 0.4f) * 255.0f + 0.5f); };
    EXPECT_NEAR(int(pixel >> 16 & 0xFF), expect(background.r, 0.8f), 6);
    EXPECT_NEAR(int(pixel >> 8 & 0xFF), expect(background.g, 0.6f), 6);
    EXPECT_NEAR(int(pixel & 0xFF), expect(background.b, 0.2f), 6);
    CVoskNiCorona::ForgetRayCastSettings();
}

} // namespace
