// The four dynamic shadows drawn on the offscreen GL renderer: a car-sized
// box (the box caster of a car without shadow model) standing over a ground
// skin, shadowed by the projected quad, the volume, and a ground-quad shadow
// map filled by software and through a render target; each picture is
// compared with its golden image.
#include "ShadowTestSupport.h"
#include "effects/VoskNiDynamicProjectedShadowQuad.h"
#include "effects/VoskNiDynamicShadowMap.h"
#include "effects/VoskNiDynamicShadowVolume.h"
#include "effects/VoskShadowSilhouette.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/render/NiClusterAccumulator.h"
#include "engine/render/RendererPixelFixture.h"
#include "engine/scene/NiLight.h"
#include "engine/scene/NiTextureEffect.h"
#include "engine/scene/NiVertexColorProperty.h"

#include <gtest/gtest.h>

#include <memory>

using namespace shadow_test;

namespace {

NiVertexColorProperty* Emissive()
{
    auto* v = new NiVertexColorProperty;
    v->SetSourceMode(NiVertexColorProperty::SOURCE_EMISSIVE);
    v->SetLightingMode(NiVertexColorProperty::LIGHTING_E);
    return v;
}

// A flat square of the colour at z = 0, facing up.
NiTriShape* Ground(float half, const NiColorA& colour)
{
    auto* p = new NiPoint3[4]{{-half, -half, 0}, {half, -half, 0}, {half, half, 0}, {-half, half, 0}};
    auto* c = new NiColorA[4]{colour, colour, colour, colour};
    auto* shape = new NiTriShape(4, p, nullptr, c, nullptr, 2, new std::uint16_t[6]{0, 1, 2, 0, 2, 3});
    shape->AttachProperty(Emissive());
    return shape;
}

class ShadowScenePixelTest : public RendererPixelFixture {
protected:
    ShadowScenePixelTest() : RendererPixelFixture("shadow scene") {}
    void TearDown() override
    {
        CVoskNiRealDynamicShadowMap::SetRenderTargetsAllowed(true);
        RendererPixelFixture::TearDown();
    }

    // The scene: ground skin and drawn ground, the car at (0, 0, 12) with its
    // red box body (the caster's 50 x 80 footprint, 10 high), the sun above
    // and to the side.
    void Build(ShadowScene& scene)
    {
        scene.viz->AddGround(400.0f, 0.0f);
        NiNode* root = scene.level->GetSceneRoot();
        root->AttachChild(Ground(400.0f, NiColorA(0.8f, 0.8f, 0.7f, 1.0f)));
        NiPointer<NiTriShape> body = BuildCasterBox(50.0f, 80.0f);
        NiPoint3* v = body->GetModelData()->GetVertices();
        for (int i = 0; i < 8; ++i)
            v[i].z = v[i].z > 10.0f ? 15.0f : 5.0f;
        NiColorA* c = body->GetModelData()->GetColors();
        for (int i = 0; i < 8; ++i)
            c[i] = NiColorA(0.8f, 0.1f, 0.1f, 1.0f);
        body->AttachProperty(Emissive());
        scene.body->AttachChild(body);
        scene.MoveTo(NiPoint3(0, 0, 40));
        m_spSun = new NiDirectionalLight;
        m_spSun->SetTranslate(NiPoint3(-6000, 3000, 10000));
        root->AttachChild(m_spSun);
        root->Update(0.0f, true);
        scene.manager->SetSunLight(m_spSun, 0);
    }

    TestImage Draw(ShadowScene& scene)
    {
        MakeCamera();
        camera->SetFrustum({-0.5f, 0.5f, 0.375f, -0.375f, 10.0f, 2000.0f});
        camera->SetTranslate(NiPoint3(-220, -60, 200));
        camera->Update(0.0f);
        camera->LookAt(NiPoint3(0, 0, 0), NiPoint3(0, 0, 1));
        camera->Update(0.0f);
        // Blended geometry is drawn after the rest, as in the game.
        renderer->SetAccumulator(new NiAlphaAccumulator);
        DrawScene(scene.level->GetSceneRoot(), NiColor(0.2f, 0.3f, 0.5f));
        renderer->SetAccumulator(nullptr);
        TestImage image = Capture();
        scene.manager->ClearSunLight();
        return image;
    }

    void Expect(const char* name, const TestImage& image)
    {
        std::string why;
        EXPECT_TRUE(MatchesGolden("effects", name, image, 8, why)) << why;
    }

    NiPointer<NiLight> m_spSun;
};

} // namespace

TEST_F(ShadowScenePixelTest, ProjectedQuad)
{
    ASSERT_TRUE(CreateRenderer());
    ShadowScene scene;
    Build(scene);
    CVoskNiDynamicProjectedShadowQuad quad(nullptr, scene.object, 150, false, -1);
    quad.m_fWidth = 50.0f;
    quad.m_fLength = 80.0f;
    quad.m_fOpacity = 0.6f;
    quad.Activate(scene.body, scene.manager);
    scene.NextFrame();
    quad.UpdateFade(1.0f);
    ASSERT_GT(quad.GetUsedVertices(), 0);
    Expect("shadow_scene_quad", Draw(scene));
}

TEST_F(ShadowScenePixelTest, Volume)
{
    ASSERT_TRUE(CreateRenderer());
    ShadowScene scene;
    Build(scene);
    CVoskNiDynamicShadowVolume volume(VoskString("missing.nif"), VoskString("ShadowNode"), 40.0f, 100.0f,
                                      nullptr, scene.object);
    volume.Activate(scene.body, scene.manager);
    volume.UpdateFade(1.0f);
    ASSERT_GT(volume.GetUsedVertices(), 0u);
    Expect("shadow_scene_volume", Draw(scene));
}

TEST_F(ShadowScenePixelTest, ShadowMapsOnTheGround)
{
    ASSERT_TRUE(CreateRenderer());
    for (bool target : {false, true}) {
        CVoskNiRealDynamicShadowMap::SetRenderTargetsAllowed(target);
        ShadowScene scene;
        Build(scene);
        auto map = std::make_unique<CVoskNiRealDynamicShadowMap>(128, 128, renderer, scene.object);
        ASSERT_EQ(map->HasRenderTarget(), target);
        map->m_uiMode = CVoskNiDynamicShadow::MODE_TEXTURED_QUAD;
        map->m_kGroundPlane = NiPlane(NiPoint3(0, 0, 1), 0.0f);
        map->m_kLightPosition = m_spSun->GetWorldTranslate();
        map->Activate(scene.body, scene.manager);
        map->UpdateFade(1.0f);
        Expect(target ? "shadow_scene_map_target" : "shadow_scene_map_software", Draw(scene));
        map.reset();
    }
}

TEST_F(ShadowScenePixelTest, ShadowMapProjectedOnAReceiver)
{
    ASSERT_TRUE(CreateRenderer());
    for (bool target : {false, true}) {
        CVoskNiRealDynamicShadowMap::SetRenderTargetsAllowed(target);
        ShadowScene scene;
        Build(scene);
        auto map = std::make_unique<CVoskNiRealDynamicShadowMap>(128, 128, renderer, scene.object);
        map->m_kLightPosition = m_spSun->GetWorldTranslate();
        map->Activate(scene.body, scene.manager);
        map->UpdateFade(1.0f);
        // The visibility manager's part: the effect goes onto the receivers
        // in its cone (here the ground, under a node of its own).
        NiNode* root = scene.level->GetSceneRoot();
        NiPointer<NiNode> receiver = new NiNode;
        for (unsigned int i = 0; i < root->GetArrayCount(); ++i) {
            if (NiIsKindOf<NiTriShape>(root->GetAt(i))) {
                NiPointer<NiAVObject> ground = root->GetAt(i);
                root->DetachChild(ground);
                receiver->AttachChild(ground);
                break;
            }
        }
        root->AttachChild(receiver);
        receiver->AttachEffect(map->GetEffect());
        ASSERT_TRUE(map->AddReceiver(receiver));
        Expect(target ? "shadow_scene_projected_target" : "shadow_scene_projected_software", Draw(scene));
        // The next frame takes the effect off its receivers again.
        map->UpdateFade(0.1f);
        EXPECT_TRUE(receiver->GetEffectList().IsEmpty());
        map.reset();
    }
}
