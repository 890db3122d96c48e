// The runtime lighting manager and the dynamic-shadow base: the fade machine,
// the sun levels attached for one rendered frame, the shadow-map pool, the
// factory installed with the effect types, and the depth probe on the GL
// renderer offscreen (a hidden point answers false and the frame is left as
// it was).
#include "effects/Effect.h"
#include "effects/VoskNiCorona.h"
#include "effects/VoskNiDynamicShadow.h"
#include "effects/VoskNiRuntimeLightingManager.h"
#include "effects/VoskNiZBufferProbe.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/render/RendererPixelFixture.h"
#include "engine/scene/NiLight.h"
#include "engine/scene/NiNode.h"
#include "engine/scene/NiVertexColorProperty.h"
#include "level/LevelTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A shadow kind that counts its calls.
class CountingShadow : public CVoskNiDynamicShadow {
public:
    explicit CountingShadow(CVoskGameObject* owner = nullptr) : CVoskNiDynamicShadow(owner) {}
    void Update(float) override { ++m_iUpdates; }
    void Hide() override { ++m_iHides; }
    int m_iUpdates = 0;
    int m_iHides = 0;
};

int g_iMapsMade = 0;
CVoskNiDynamicShadow* MakeCountingMap(NiRenderer*, CVoskGameObject* owner, std::uint32_t size)
{
    EXPECT_EQ(size, 128u);
    ++g_iMapsMade;
    return new CountingShadow(owner);
}

TEST(DynamicShadowTest, FadeMachineRunsOffFadingInOnFadingOutOff)
{
    CountingShadow shadow;
    CVoskNiRuntimeLightingManager manager(nullptr, nullptr, nullptr);
    NiPointer<NiNode> caster = new NiNode;
    EXPECT_EQ(shadow.GetState(), CVoskNiDynamicShadow::STATE_OFF);
    shadow.Activate(caster, &manager);
    EXPECT_EQ(shadow.GetState(), CVoskNiDynamicShadow::STATE_FADING_IN);
    shadow.UpdateFade(0.5f); // 0.6 of the way
    EXPECT_EQ(shadow.GetState(), CVoskNiDynamicShadow::STATE_FADING_IN);
    EXPECT_FLOAT_EQ(shadow.GetIntensity(), 0.6f);
    shadow.UpdateFade(0.5f); // 1.2: cut to 1, on
    EXPECT_EQ(shadow.GetState(), CVoskNiDynamicShadow::STATE_ON);
    EXPECT_FLOAT_EQ(shadow.GetIntensity(), 1.0f);
    EXPECT_EQ(shadow.m_iUpdates, 2);

    // On: the first FadeOut starts fading and answers false.
    EXPECT_FALSE(shadow.FadeOut());
    EXPECT_EQ(shadow.GetState(), CVoskNiDynamicShadow::STATE_FADING_OUT);
    // A fading-out shadow still at full intensity is on again after a zero step.
    shadow.UpdateFade(0.0f);
    EXPECT_EQ(shadow.GetState(), CVoskNiDynamicShadow::STATE_ON);

    EXPECT_FALSE(shadow.FadeOut());
    shadow.UpdateFade(0.5f);
    EXPECT_EQ(shadow.GetState(), CVoskNiDynamicShadow::STATE_FADING_OUT);
    EXPECT_FALSE(shadow.FadeOut()); // intensity 0.4 left
    EXPECT_EQ(shadow.m_iHides, 0);
    shadow.Reactivate();
    EXPECT_EQ(shadow.GetState(), CVoskNiDynamicShadow::STATE_FADING_IN);
    EXPECT_FALSE(shadow.FadeOut());
    shadow.UpdateFade(1.0f); // below 0: cut to 0
    EXPECT_FLOAT_EQ(shadow.GetIntensity(), 0.0f);
    EXPECT_TRUE(shadow.FadeOut());
    EXPECT_EQ(shadow.GetState(), CVoskNiDynamicShadow::STATE_OFF);
    EXPECT_EQ(shadow.GetCaster(), nullptr);
    EXPECT_EQ(shadow.GetManager(), nullptr);
    EXPECT_EQ(shadow.m_iHides, 1);
    // Reactivate leaves an off shadow off.
    shadow.Reactivate();
    EXPECT_EQ(shadow.GetState(), CVoskNiDynamicShadow::STATE_OFF);
}

TEST(DynamicShadowTest, OwnerReadsNullOnceTheObjectIsGone)
{
    auto level = level_test::MakeLevel();
    auto* owner = new CVoskGameObject(VoskString("car"), nullptr);
    CVoskGameObjectHandle hold(owner);
    CountingShadow shadow(owner);
    EXPECT_EQ(shadow.GetOwner(), owner);
    EXPECT_EQ(owner->GetHandleRefCount(), 1); // the shadow keeps no handle
    hold.Release();
    EXPECT_EQ(shadow.GetOwner(), nullptr);
    shadow.SetOwner(nullptr);
    EXPECT_EQ(shadow.GetOwner(), nullptr);
}

struct SunScene {
    NiPointer<NiNode> root = new NiNode;
    NiPointer<NiDirectionalLight> sun = new NiDirectionalLight;
    NiPointer<NiNode> car = new NiNode;
    SunScene()
    {
        root->AttachChild(sun);
        root->AttachChild(car);
    }
    bool Lit(NiLight* light) const
    {
        const auto& nodes = light->GetAffectedNodeList();
        for (NiTListIterator pos = nodes.GetHeadPos(); pos;)
            if (nodes.GetNext(pos) == car)
                return true;
        return false;
    }
};

TEST(RuntimeLightingManagerTest, SunLevelsAreDimmedCopiesAttachedForOneFrame)
{
    SunScene scene;
    CVoskNiRuntimeLightingManager manager(nullptr, nullptr, nullptr);
    manager.SetSunLight(scene.sun, CVoskNiRuntimeLightingManager::SUN_LIGHTS_DYNAMIC);
    ASSERT_EQ(manager.GetSunLevel(1), scene.sun);
    for (std::uint32_t k = 1; k <= 8; ++k) {
        NiLight* level = manager.GetSunLevel(k);
        ASSERT_NE(level, nullptr) << k;
        EXPECT_FLOAT_EQ(level->GetDimmer(), 0.125f * float(k));
        EXPECT_EQ(level->GetParent(), static_cast<NiNode*>(scene.root)) << k;
    }
    EXPECT_EQ(scene.root->GetChildCount(), 2u + 7u);

    struct Case {
        float brightness;
        std::uint32_t level; // 0: none
    };
    for (Case c : {Case{0.0f, 0}, Case{0.12f, 0}, Case{0.125f, 1}, Case{0.5f, 4}, Case{0.99f, 7},
                   Case{1.0f, 8}, Case{3.0f, 8}, Case{-1.0f, 0}}) {
        manager.AttachSunLevel(scene.car, c.brightness);
        for (std::uint32_t k = 1; k <= 8; ++k)
            EXPECT_EQ(scene.Lit(manager.GetSunLevel(k)), k == c.level) << c.brightness << " level " << k;
        // Attachments last one rendered frame.
        manager.RenderFrame(0.02f, nullptr);
        for (std::uint32_t k = 1; k <= 8; ++k)
            EXPECT_FALSE(scene.Lit(manager.GetSunLevel(k)));
    }

    // Without the runtime-lighting flag nothing is attached.
    manager.SetSunLight(scene.sun, CVoskNiRuntimeLightingManager::SUN_DYNAMIC);
    EXPECT_EQ(scene.root->GetChildCount(), 2u + 7u); // the first copies left
    manager.AttachSunLevel(scene.car, 1.0f);
    EXPECT_FALSE(scene.Lit(manager.GetSunLevel(8)));

    manager.ClearSunLight();
    EXPECT_EQ(manager.GetSunLevel(1), nullptr);
    EXPECT_EQ(scene.sun->GetParent(), nullptr);
    EXPECT_EQ(scene.root->GetChildCount(), 1u);
}

TEST(RuntimeLightingManagerTest, EffectListLightsAreDetachedAtTheEndOfEachRender)
{
    SunScene scene;
    CVoskNiRuntimeLightingManager manager(nullptr, nullptr, nullptr);
    NiPointer<NiPointLight> lamp = new NiPointLight;
    scene.root->AttachChild(lamp);
    scene.root->Update(0.0f);
    {
        CVoskNiRuntimeLight record(lamp, 0.0f);
        manager.GetEffectList().Add(&record);
        EXPECT_TRUE(record.IsNodeInRange(scene.car));
        lamp->AttachAffectedNode(scene.car);
        manager.EndRender();
        EXPECT_FALSE(scene.Lit(lamp));
        EXPECT_FALSE(manager.GetEffectList().IsEmpty());
    }
    // A record that dies leaves its list.
    EXPECT_TRUE(manager.GetEffectList().IsEmpty());

    CVoskNiRuntimeLight near(lamp, 10.0f);
    scene.car->SetTranslate(NiPoint3(12.0f, 0.0f, 0.0f));
    scene.root->Update(0.0f);
    EXPECT_FALSE(near.IsNodeInRange(scene.car)); // bound radius 0: 12 > 10
    scene.car->SetTranslate(NiPoint3(9.0f, 0.0f, 0.0f));
    scene.root->Update(0.0f);
    EXPECT_TRUE(near.IsNodeInRange(scene.car));
    // Moving a record between lists takes it out of the first.
    manager.GetRuntimeLightList().Add(&near);
    manager.GetShadowLightList().Add(&near);
    EXPECT_TRUE(manager.GetRuntimeLightList().IsEmpty());
    EXPECT_EQ(manager.GetShadowLightList().GetFirst(), &near);
}

TEST(RuntimeLightingManagerTest, ShadowMapsArePooledAndReusedOnceOff)
{
    CVoskNiRuntimeLightingManager manager(nullptr, nullptr, nullptr);
    CVoskNiRuntimeLightingManager::SetShadowMapMaker(nullptr);
    EXPECT_EQ(manager.AcquireShadowMap(nullptr, nullptr), nullptr); // cannot be made: nothing pooled
    EXPECT_EQ(manager.GetShadowMapCount(), 0u);

    CVoskNiRuntimeLightingManager::SetShadowMapMaker(&MakeCountingMap);
    g_iMapsMade = 0;
    NiPointer<NiNode> caster = new NiNode;
    CVoskNiDynamicShadow* first = manager.AcquireShadowMap(nullptr, nullptr);
    ASSERT_NE(first, nullptr);
    first->Activate(caster, &manager);
    first->UpdateFade(1.0f);
    EXPECT_FALSE(first->FadeOut()); // fading out: still taken
    CVoskNiDynamicShadow* second = manager.AcquireShadowMap(nullptr, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(g_iMapsMade, 2);
    second->Activate(caster, &manager);

    first->UpdateFade(1.0f);
    EXPECT_TRUE(first->FadeOut());
    EXPECT_EQ(manager.AcquireShadowMap(nullptr, nullptr), first);
    EXPECT_EQ(g_iMapsMade, 2);
    EXPECT_EQ(manager.GetShadowMapCount(), 2u);
    CVoskNiRuntimeLightingManager::SetShadowMapMaker(nullptr);
}

TEST(RuntimeLightingManagerTest, EffectTypeRegistrationGivesEveryLevelAManager)
{
    CVoskLevelLightingManager::SetFactory(nullptr);
    auto level = level_test::MakeLevel();
    EXPECT_EQ(level->GetLightingManager(), nullptr);
    CEffect::RegisterTypes(level.Get(), nullptr);
    auto* manager = dynamic_cast<CVoskNiRuntimeLightingManager*>(level->GetLightingManager());
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(CVoskNiZBufferProbe::GetUserCount(), 1u);
    for (std::uint32_t i = 0; i < CVoskNiRuntimeLightingManager::kCoronaInstanceCount; ++i)
        EXPECT_TRUE(manager->GetCoronaInstance(i) && manager->GetCoronaInstance(i)->IsFree());
    // Registering again keeps the manager; the next level gets its own.
    CEffect::RegisterTypes(level.Get(), nullptr);
    EXPECT_EQ(level->GetLightingManager(), manager);
    auto other = level_test::MakeLevel();
    EXPECT_NE(dynamic_cast<CVoskNiRuntimeLightingManager*>(other->GetLightingManager()), nullptr);
    EXPECT_EQ(CVoskNiZBufferProbe::GetUserCount(), 2u);
    other = nullptr;
    level = nullptr;
    EXPECT_EQ(CVoskNiZBufferProbe::Get(), nullptr);
    CVoskLevelLightingManager::SetFactory(nullptr);
}

// The probe on the GL renderer: a red wall at x = 6 fills the upper half of
// the view (y above 0), so a probe that read the wrong row would answer the
// other way.
class ZBufferProbePixelTest : public RendererPixelFixture {
protected:
    ZBufferProbePixelTest() : RendererPixelFixture("probe") {}

    static NiTriShape* Wall(float depth, const NiColorA& c)
    {
        auto* p = new NiPoint3[4]{{depth, 0, -5}, {depth, 0, 5}, {depth, 5, 5}, {depth, 5, -5}};
        auto* n = new NiPoint3[4]{{-1, 0, 0}, {-1, 0, 0}, {-1, 0, 0}, {-1, 0, 0}};
        auto* colors = new NiColorA[4]{c, c, c, c};
        auto* shape = new NiTriShape(4, p, n, colors, nullptr, 2, new std::uint16_t[6]{0, 1, 2, 0, 2, 3});
        auto* v = new NiVertexColorProperty;
        v->SetSourceMode(NiVertexColorProperty::SOURCE_EMISSIVE);
        v->SetLightingMode(NiVertexColorProperty::LIGHTING_E);
        shape->AttachProperty(v);
        return shape;
    }
};

TEST_F(ZBufferProbePixelTest, HiddenPointAnswersFalseAndLeavesTheFrameUnchanged)
{
    ASSERT_TRUE(CreateRenderer());
    NiPointer<NiNode> root = new NiNode;
    root->AttachChild(Wall(6.0f, NiColorA(0.8f, 0.2f, 0.1f, 1.0f)));
    DrawScene(root, NiColor(0.0f, 0.0f, 0.3f));
    const TestImage before = Capture();

    CVoskNiRuntimeLightingManager manager(renderer, nullptr, nullptr);
    // A manager made without a renderer (as levels make theirs) uses the live one.
    CVoskNiRuntimeLightingManager bare(nullptr, nullptr, nullptr);
    EXPECT_EQ(bare.GetRenderer(), static_cast<NiRenderer*>(renderer));
    struct Case {
        NiPoint3 point;
        float bias;
        bool visible;
    };
    // The camera looks along +x (right +z, up +y).
    for (Case c : {Case{{10.0f, 1.0f, 0.0f}, 0.0f, false}, Case{{10.0f, 1.5f, -2.0f}, 0.0f, false},
                   Case{{10.0f, -1.5f, -2.0f}, 0.0f, true}, // below the wall's edge
                   Case{{3.0f, 0.5f, 0.0f}, 0.0f, true}, Case{{3.0f, 1.0f, 1.2f}, 0.0f, true},
                   Case{{5.5f, 0.5f, 0.0f}, 1.0f, false},    // pushed behind the wall by its bias
                   Case{{-3.0f, 0.0f, 0.0f}, 0.0f, false},   // behind the camera
                   Case{{3.0f, 0.0f, 9.0f}, 0.0f, false}}) { // off the screen
        EXPECT_EQ(manager.IsPointVisible(c.point, c.bias, camera), c.visible)
            << c.point.x << "," << c.point.y << "," << c.point.z;
    }
    const TestImage after = Capture();
    ASSERT_EQ(after.pixels.size(), before.pixels.size());
    EXPECT_TRUE(after.pixels == before.pixels);
}

// The same question asked as device queries, all issued before the first
// answer is read, gives the answers of the pixel reads, also at the wall's
// edge; and the corona pass gives the same visibility either way.
TEST_F(ZBufferProbePixelTest, QueriesAnswerAsThePixelReadsDo)
{
    ASSERT_TRUE(CreateRenderer());
    NiPointer<NiNode> root = new NiNode;
    root->AttachChild(Wall(6.0f, NiColorA(0.8f, 0.2f, 0.1f, 1.0f)));
    DrawScene(root, NiColor(0.0f, 0.0f, 0.3f));
    const TestImage before = Capture();

    CVoskNiRuntimeLightingManager manager(renderer, nullptr, nullptr);
    CVoskNiZBufferProbe* probe = CVoskNiZBufferProbe::Get();
    ASSERT_NE(probe, nullptr);
    std::vector<NiPoint3> points;
    for (int i = 0; i < 40; ++i) // across the wall's lower edge (y = 0) and its depth
        points.emplace_back(i % 2 ? 10.0f : 5.9f, -0.4f + 0.02f * float(i), -1.0f + 0.05f * float(i));
    points.emplace_back(-3.0f, 0.0f, 0.0f); // behind the camera
    points.emplace_back(3.0f, 0.0f, 9.0f);  // off the screen
    std::vector<int> issued;
    for (std::uint32_t i = 0; i < points.size(); ++i)
        issued.push_back(probe->IssueQuery(i, points[i], 0.0f, camera));
    probe->EndQueries();
    int hidden = 0, shown = 0;
    for (std::uint32_t i = 0; i < points.size(); ++i) {
        const bool queried = issued[i] == CVoskNiZBufferProbe::QUERY_ISSUED && probe->ResolveQuery(i, camera);
        const bool read = manager.IsPointVisible(points[i], 0.0f, camera);
        EXPECT_EQ(queried, read) << i << ": " << points[i].x << "," << points[i].y << "," << points[i].z;
        (read ? shown : hidden) += 1;
    }
    EXPECT_GT(hidden, 10);
    EXPECT_GT(shown, 10);
    EXPECT_EQ(issued[40], CVoskNiZBufferProbe::QUERY_HIDDEN);
    EXPECT_EQ(issued[41], CVoskNiZBufferProbe::QUERY_HIDDEN);
    EXPECT_TRUE(Capture().pixels == before.pixels);

    // Coronas on those points: one frame with queries, one with pixel reads.
    CVoskNiCorona::SetRayCastSettings(true, 100.0f);
    std::vector<CVoskNiCorona*> coronas;
    for (std::uint32_t i = 0; i < 32; ++i) {
        auto* corona = new CVoskNiCorona(root, "", &manager);
        corona->SetTranslation(points[i]);
        corona->SetVisibilityTest(CVoskNiCorona::TEST_RAYCAST);
        corona->m_ucSwitchedOn = 1;
        coronas.push_back(corona);
    }
    auto frame = [&](bool queries) {
        CVoskNiRuntimeLightingManager::SetProbeQueriesAllowed(queries);
        for (CVoskNiCorona* corona : coronas)
            corona->Draw(camera);
        manager.UpdateCoronaInstances(0.02f, camera);
        std::vector<bool> visible;
        for (CVoskNiCorona* corona : coronas)
            visible.push_back(corona->GetInstance(0) && corona->GetInstance(0)->IsVisible());
        manager.AdvanceFrame();
        return visible;
    };
    const std::vector<bool> withQueries = frame(true);
    const std::vector<bool> withReads = frame(false);
    CVoskNiRuntimeLightingManager::SetProbeQueriesAllowed(true);
    EXPECT_EQ(withQueries, withReads);
    for (std::uint32_t i = 0; i < 32; ++i)
        EXPECT_EQ(withQueries[i], manager.IsPointVisible(points[i], 0.0f, camera)) << i;
    CVoskNiCorona::ForgetRayCastSettings();
}

} // namespace
