// Shadow maps: the software fill of the pool's real maps (grey of the fade,
// an empty caster, a light at the caster), the projected effect's frame, the
// ground quad, and on the offscreen GL renderer the render-target fill beside
// the software fill (shown full screen and compared with golden images).
#include "effects/VoskNiDynamicShadowMap.h"
#include "ShadowTestSupport.h"
#include "effects/VoskShadowSilhouette.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/geometry/NiTriStrip.h"
#include "engine/image/NiPixelData.h"
#include "engine/render/RendererPixelFixture.h"
#include "engine/scene/NiTextureEffect.h"
#include "engine/scene/NiTexturingProperty.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

using namespace shadow_test;

namespace {

// An L-shaped caster of two boxes (not symmetric in any axis) under the
// scene's car node, as the caster node "Body".
void AddCasterShape(NiNode* body)
{
    NiPointer<NiTriShape> a = BuildCasterBox(20.0f, 60.0f);
    NiPointer<NiTriShape> b = BuildCasterBox(40.0f, 16.0f);
    NiPoint3* v = b->GetModelData()->GetVertices();
    for (int i = 0; i < 8; ++i)
        v[i] += NiPoint3(20.0f, 22.0f, 0.0f);
    body->AttachChild(a);
    body->AttachChild(b);
}

std::uint32_t Texel(NiPixelData* pixels, std::uint32_t x, std::uint32_t y)
{
    std::uint32_t value;
    std::memcpy(&value, pixels->GetPixels() + (std::size_t(y) * pixels->GetWidth() + x) * 4, 4);
    return value;
}

struct MapScene : ShadowScene {
    MapScene(NiRenderer* renderer = nullptr)
    {
        AddCasterShape(body);
        MoveTo(NiPoint3(0, 0, 20));
        map = std::make_unique<CVoskNiRealDynamicShadowMap>(128, 128, renderer, object);
        map->m_kLightPosition = NiPoint3(0, 0, 5000);
        map->Activate(body, manager);
    }
    ~MapScene() { map.reset(); }
    std::unique_ptr<CVoskNiRealDynamicShadowMap> map;
};

} // namespace

TEST(VoskNiDynamicShadowMapTest, SoftwareFillFollowsTheFade)
{
    MapScene scene;
    CVoskNiRealDynamicShadowMap& map = *scene.map;
    ASSERT_FALSE(map.HasRenderTarget());
    ASSERT_NE(map.GetPixelData(), nullptr);
    EXPECT_EQ(map.GetEffect()->GetEffectTexture(), map.GetTexture());
    EXPECT_EQ(map.GetEffect()->GetTextureMode(), NiDynamicEffect::PROJECTED_SHADOW);

    // Fading in from 0: the first step fills with the grey of its intensity.
    const std::uint32_t revision = map.GetPixelData()->GetRevision();
    map.UpdateFade(0.0f);
    EXPECT_EQ(Texel(map.GetPixelData(), 64, 64), 0xFFFFFFFFu); // intensity 0: white
    EXPECT_GT(map.GetPixelData()->GetRevision(), revision);
    map.UpdateFade(1.0f);
    EXPECT_EQ(Texel(map.GetPixelData(), 64, 64), 0x66666666u); // intensity 1: grey 102

    // The effect sits at the light looking down: e1 = -x, e2 = -y.
    const CVoskShadowLightFrame& frame = map.GetFrame();
    EXPECT_EQ(frame.m_kE1, NiPoint3(-1, 0, 0));
    EXPECT_EQ(map.GetEffect()->GetWorldTranslate(), NiPoint3(0, 0, 5000));
    const float s = 0.5f / (1.05f * frame.m_fSize);
    EXPECT_FLOAT_EQ(map.GetEffect()->GetModelProjectionMatrix().GetEntry(0, 0), s);
    EXPECT_FLOAT_EQ(map.GetEffect()->GetModelProjectionMatrix().GetEntry(2, 2), 0.0f);

    // Disabled: the texture is left as it was and the quad hidden.
    map.m_ucEnabled = 0;
    map.UpdateFade(0.1f);
    EXPECT_TRUE(map.GetQuadNode()->GetAppCulled());
}

TEST(VoskNiDynamicShadowMapTest, EmptyCasterAndLightAtTheCaster)
{
    ShadowScene scene;
    CVoskNiRealDynamicShadowMap map(128, 128, nullptr, scene.object);
    map.Activate(scene.body, scene.manager); // a caster without triangles
    map.m_kLightPosition = NiPoint3(0, 0, 500);
    map.UpdateFade(1.0f);
    for (std::uint32_t y = 0; y < 128; y += 9)
        for (std::uint32_t x = 0; x < 128; x += 9)
            ASSERT_EQ(Texel(map.GetPixelData(), x, y), 0xFFFFFFFFu);

    MapScene lit;
    lit.map->m_kLightPosition = lit.body->GetWorldBound().GetCenter();
    lit.map->UpdateFade(1.0f); // the frame collapses; nothing fails
    EXPECT_EQ(lit.map->GetFrame().m_kDir, NiPoint3(0, 0, 0));
    lit.map->m_uiMode = CVoskNiDynamicShadow::MODE_TEXTURED_QUAD;
    lit.map->UpdateFade(0.1f);
    const NiPoint3* quad = lit.map->GetQuad()->GetModelData()->GetVertices();
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(std::isfinite(quad[i].x) && std::isfinite(quad[i].z));
}

TEST(VoskNiDynamicShadowMapTest, GroundQuadUnderTheCaster)
{
    MapScene scene;
    CVoskNiRealDynamicShadowMap& map = *scene.map;
    map.m_uiMode = CVoskNiDynamicShadow::MODE_TEXTURED_QUAD;
    map.m_kGroundPlane = NiPlane(NiPoint3(0, 0, 1), 0.3f);
    map.UpdateFade(1.0f);
    NiNode* quadNode = map.GetQuadNode();
    EXPECT_EQ(quadNode->GetParent(), scene.level->GetSceneRoot());
    EXPECT_FALSE(quadNode->GetAppCulled());
    const float size = map.GetFrame().m_fSize;
    const NiPoint3 c = scene.body->GetWorldBound().GetCenter();
    const NiPoint3* v = map.GetQuad()->GetModelData()->GetVertices();
    // Corners -e1 + e2, -e1 - e2, +e1 + e2, +e1 - e2 with e1 = -x, e2 = -y,
    // dropped straight down onto the plane z = 0.3 and lifted 0.1.
    const NiPoint3 expected[4] = {{c.x + size, c.y - size, 0.4f},
                                  {c.x + size, c.y + size, 0.4f},
                                  {c.x - size, c.y - size, 0.4f},
                                  {c.x - size, c.y + size, 0.4f}};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR((v[i] - expected[i]).Length(), 0.0f, 1e-3f) << i;

    // The next frame starts hidden; mode 1 shows it again. SetVisible(false)
    // hides it in mode 1.
    map.SetVisible(false);
    EXPECT_TRUE(quadNode->GetAppCulled());
}

namespace {

class ShadowMapPixelTest : public RendererPixelFixture {
protected:
    ShadowMapPixelTest() : RendererPixelFixture("shadow map") {}
    void TearDown() override
    {
        CVoskNiRealDynamicShadowMap::SetRenderTargetsAllowed(true);
        RendererPixelFixture::TearDown();
    }

    // The texture drawn over the whole screen.
    TestImage Show(NiTexture* texture)
    {
        NiPointer<NiNode> root = new NiNode;
        auto* p = new NiPoint3[4]{{6, -2.25f, -3}, {6, -2.25f, 3}, {6, 2.25f, 3}, {6, 2.25f, -3}};
        auto* t = new NiPoint2[4]{{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        auto* quad = new NiTriShape(4, p, nullptr, nullptr, t, 2, new std::uint16_t[6]{0, 1, 2, 0, 2, 3});
        auto* texturing = new NiTexturingProperty;
        texturing->SetApplyMode(0);
        texturing->SetBaseTexture(texture);
        quad->AttachProperty(texturing);
        root->AttachChild(quad);
        DrawScene(root, NiColor(1, 0, 1));
        return Capture();
    }
};

bool Dark(std::uint32_t pixel) { return (pixel & 0xFF) < 200; }

} // namespace

TEST_F(ShadowMapPixelTest, RenderTargetAndSoftwareFillsMatch)
{
    ASSERT_TRUE(CreateRenderer());
    MakeCamera();

    MapScene target(renderer);
    ASSERT_TRUE(target.map->HasRenderTarget());
    target.body->SetAppCulled(true); // the game hid the caster
    target.map->UpdateFade(1.0f);
    EXPECT_TRUE(target.body->GetAppCulled()); // and it stays hidden
    TestImage rendered = Show(target.map->GetTexture());

    CVoskNiRealDynamicShadowMap::SetRenderTargetsAllowed(false);
    MapScene software(renderer);
    ASSERT_FALSE(software.map->HasRenderTarget());
    software.map->UpdateFade(1.0f);
    TestImage filled = Show(software.map->GetTexture());

    ASSERT_EQ(rendered.pixels.size(), filled.pixels.size());
    ASSERT_FALSE(rendered.pixels.empty());
    // The same silhouette in the same place; the greys differ by design (the
    // render draws the flat 0.25 master grey, the fill the fade's 0.4), and so
    // do the margins (1.05 x the radius against 2 texels), which moves edges.
    std::size_t dark = 0, differ = 0;
    for (std::size_t i = 0; i < filled.pixels.size(); ++i) {
        dark += Dark(filled.pixels[i]);
        differ += Dark(filled.pixels[i]) != Dark(rendered.pixels[i]);
    }
    EXPECT_GT(dark, filled.pixels.size() / 10);
    EXPECT_LT(differ, filled.pixels.size() / 20) << "dark " << dark;

    std::string why;
    EXPECT_TRUE(MatchesGolden("effects", "shadow_map_render_target", rendered, 8, why)) << why;
    EXPECT_TRUE(MatchesGolden("effects", "shadow_map_software", filled, 8, why)) << why;
}
