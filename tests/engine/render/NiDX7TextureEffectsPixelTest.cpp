// Texture effects drawn by the device renderer on the OpenGL back end,
// offscreen: a projected light, a projected shadow cut by its plane, a gloss
// map with an environment map and a fog map, each on its own quad, compared
// with golden images kept in tests/engine/render/golden/ and checked by
// meaning at a few pixels.
#include "engine/NiEngineRegistration.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/image/NiPixelData.h"
#include "engine/render/NiCamera.h"
#include "engine/render/NiDX7Renderer.h"
#include "engine/render/NiDX7TexturePipeline.h"
#include "engine/render/RendererPixelFixture.h"
#include "engine/render/device/NiDX7DeviceDesc.h"
#include "engine/render/device/NiDX7Diagnostics.h"
#include "engine/scene/NiNode.h"
#include "engine/scene/NiPropertyState.h"
#include "engine/scene/NiTextureEffect.h"
#include "engine/scene/NiTexturingProperty.h"
#include "engine/scene/NiVertexColorProperty.h"
#include "engine/texture/NiSourceTexture.h"
#include "platform/gfx/gl/GfxGL.h"
#include "support/RendererPixels.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

constexpr int kTolerance = 6;

// The camera sits at the origin looking along +x (up +y, right +z); quads lie
// in the plane x = 6, where the view spans z -3..3 and y -2.25..2.25.
constexpr float kDepth = 6.0f;

struct Rgb {
    int r, g, b;
};
Rgb Split(std::uint32_t pixel)
{
    return {int(pixel >> 16 & 0xFF), int(pixel >> 8 & 0xFF), int(pixel & 0xFF)};
}

// A quad facing the camera over y0..y1 and z0..z1, vertex colour c, with
// texture coordinates (0,0) at top left to (1,1) at bottom right.
NiTriShape* Quad(float y0, float y1, float z0, float z1, const NiColorA& c)
{
    auto* p = new NiPoint3[4]{{kDepth, y0, z0}, {kDepth, y0, z1}, {kDepth, y1, z1}, {kDepth, y1, z0}};
    auto* n = new NiPoint3[4]{{-1, 0, 0}, {-1, 0, 0}, {-1, 0, 0}, {-1, 0, 0}};
    auto* colors = new NiColorA[4]{c, c, c, c};
    auto* uv = new NiPoint2[4]{{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    auto* shape = new NiTriShape(4, p, n, colors, uv, 2, new std::uint16_t[6]{0, 1, 2, 0, 2, 3});
    auto* v = new NiVertexColorProperty;
    v->SetSourceMode(NiVertexColorProperty::SOURCE_EMISSIVE);
    v->SetLightingMode(NiVertexColorProperty::LIGHTING_E);
    shape->AttachProperty(v);
    return shape;
}

// A projection that maps the quad's z0..z1 to u 0..1 and y1..y0 to v 0..1.
// A perspective projection gives the same coordinates times w = 2, which the
// device divides out again.
void ProjectOnto(NiTextureEffect* effect, float y0, float y1, float z0, float z1)
{
    const float w = effect->GetTextureCoordGen() == NiTextureEffect::WORLD_PERSPECTIVE ? 2.0f : 1.0f;
    const float su = w / (z1 - z0), sv = -w / (y1 - y0);
    effect->SetModelProjectionMatrix(NiMatrix3(0, 0, su, 0, sv, 0, 0, 0, 0));
    effect->SetModelProjectionTranslation(NiPoint3(-z0 * su, -y1 * sv, w > 1.0f ? w : 0.0f));
}

class NiDX7TextureEffectsPixelTest : public RendererPixelFixture {
protected:
    NiDX7TextureEffectsPixelTest() : RendererPixelFixture("effects") {}
    void SetUp() override
    {
        RendererPixelFixture::SetUp();
        ASSERT_TRUE(CreateRenderer(m_uiExtraFlags));
        const NiDX7TextureFormat* argb = renderer->GetTextureFormats().Get(NiDX7TextureFormatTable::ARGB8888);
        ASSERT_NE(argb, nullptr);
        format = argb->m_kFormat;
    }

    // A texture of w x h texels in the device's ARGB 8888 format, coloured by
    // texel (0xAARRGGBB), without mipmaps.
    NiPointer<NiSourceTexture> Texture(std::uint32_t w, std::uint32_t h,
                                       const std::function<std::uint32_t(int, int)>& texel)
    {
        NiPointer<NiPixelData> pixels = new NiPixelData(w, h, format, 1);
        for (std::uint32_t y = 0; y < h; ++y)
            for (std::uint32_t x = 0; x < w; ++x) {
                const std::uint32_t v = texel(int(x), int(y));
                std::memcpy(pixels->GetPixel(x, y), &v, 4);
            }
        return NiSourceTexture::CreateFromPixelData(pixels, NiTexture::FormatPreferences(5, 0, 3));
    }

    void Draw(NiNode* root)
    {
        MakeCamera();
        DrawScene(root, NiColor(0.0f, 0.0f, 0.0f));
    }

    // Screen pixel of the point (y, z) on the quad plane.
    std::uint32_t At(const TestImage& image, float y, float z) const
    {
        const int x = int((z / kDepth + 0.5f) * W);
        const int row = int((0.375f - y / kDepth) / 0.75f * H);
        return image.pixels[std::size_t(row) * W + std::size_t(x)];
    }

    // Four quads, each under a node with its own texture effect.
    NiPointer<NiNode> Scene()
    {
        NiPointer<NiNode> root = new NiNode;
        const NiColorA light(0.8f, 0.8f, 0.8f, 1.0f);

        // Top left: a perspective projected light of yellow and dim grey squares
        // (4 x 4 over the quad) lights a light grey quad in front of the plane
        // z = -1.2 (normal -z), through the third column of squares.
        auto* lit = new NiNode;
        lit->AttachChild(Quad(0.25f, 2.0f, -2.8f, -0.25f, light));
        auto* projector = new NiTextureEffect;
        projector->SetTextureMode(NiTextureEffect::PROJECTED_LIGHT);
        projector->SetEffectTexture(
            Texture(4, 4, [](int x, int y) { return (x + y) % 2 ? 0xFFFFFF00u : 0xFF333333u; }));
        projector->SetTextureClamp(NiTexturingProperty::CLAMP_S_CLAMP_T);
        projector->SetTextureCoordGen(NiTextureEffect::WORLD_PERSPECTIVE);
        projector->SetClippingPlaneEnable(true);
        projector->SetModelClippingPlane(NiPlane(NiPoint3(0, 0, -1), 1.2f));
        ProjectOnto(projector, 0.25f, 2.0f, -2.8f, -0.25f);
        lit->AttachChild(projector);
        lit->AttachEffect(projector);
        root->AttachChild(lit);

        // Top right: a projected shadow of dark squares, cut by the plane z = 1.2
        // through the second column of squares: only the part right of it is
        // shadowed.
        auto* shaded = new NiNode;
        shaded->AttachChild(Quad(0.25f, 2.0f, 0.25f, 2.8f, light));
        auto* shadow = new NiTextureEffect;
        shadow->SetTextureMode(NiTextureEffect::PROJECTED_SHADOW);
        shadow->SetEffectTexture(
            Texture(4, 4, [](int x, int y) { return (x + y) % 2 ? 0xFF202020u : 0xFFFFFFFFu; }));
        ProjectOnto(shadow, 0.25f, 2.0f, 0.25f, 2.8f);
        shadow->SetClippingPlaneEnable(true);
        shadow->SetModelClippingPlane(NiPlane(NiPoint3(0, 0, 1), 1.2f));
        shaded->AttachChild(shadow);
        shaded->AttachEffect(shadow);
        root->AttachChild(shaded);

        // Bottom left: a blue base map with a gloss map white on its left half,
        // and a red-to-green sphere environment map shining only there.
        auto* glossy = new NiNode;
        NiTriShape* glossQuad = Quad(-2.0f, -0.25f, -2.8f, -0.25f, NiColorA(1, 1, 1, 1));
        auto* texturing = new NiTexturingProperty;
        texturing->SetMap(
            NiTexturingProperty::BASE_INDEX,
            new NiTexturingProperty::Map(Texture(2, 2, [](int, int) { return 0xFF202080u; }), 0));
        texturing->SetMap(NiTexturingProperty::GLOSS_INDEX,
                          new NiTexturingProperty::Map(
                              Texture(4, 4, [](int x, int) { return x < 2 ? 0xFFFFFFFFu : 0xFF000000u; }), 0,
                              NiTexturingProperty::CLAMP_S_CLAMP_T));
        glossQuad->AttachProperty(texturing);
        glossy->AttachChild(glossQuad);
        auto* environment = new NiTextureEffect;
        environment->SetTextureMode(NiTextureEffect::ENVIRONMENT_MAP);
        environment->SetTextureCoordGen(NiTextureEffect::SPHERE_MAP);
        environment->SetEffectTexture(Texture(8, 8, [](int x, int) {
            const std::uint32_t r = 255 - 32 * std::uint32_t(x), g = 32 * std::uint32_t(x);
            return 0xFF000000u | r << 16 | g << 8;
        }));
        environment->SetTextureFilter(NiTexturingProperty::FILTER_BILERP);
        glossy->AttachChild(environment);
        glossy->AttachEffect(environment);
        root->AttachChild(glossy);

        // Bottom right: a white fog map whose opacity rises from left to right
        // over a dark green quad.
        auto* fogged = new NiNode;
        fogged->AttachChild(Quad(-2.0f, -0.25f, 0.25f, 2.8f, NiColorA(0.0f, 0.4f, 0.0f, 1.0f)));
        auto* fog = new NiTextureEffect;
        fog->SetTextureMode(NiTextureEffect::FOG_MAP);
        fog->SetEffectTexture(
            Texture(4, 1, [](int x, int) { return std::uint32_t(x * 85) << 24 | 0xFFFFFFu; }));
        fog->SetTextureClamp(NiTexturingProperty::CLAMP_S_CLAMP_T);
        ProjectOnto(fog, -2.0f, -0.25f, 0.25f, 2.8f);
        fogged->AttachChild(fog);
        fogged->AttachEffect(fog);
        root->AttachChild(fogged);
        return root;
    }

    std::uint32_t m_uiExtraFlags = 0;
    NiPixelFormat format;
};

TEST_F(NiDX7TextureEffectsPixelTest, ProjectedLightShadowWithPlaneGlossWithEnvironmentAndFogMap)
{
    NiPointer<NiNode> root = Scene();
    Draw(root);
    const TestImage image = Capture();
    ASSERT_EQ(image.width, W);
    ASSERT_EQ(image.height, H);
    std::string why;
    EXPECT_TRUE(MatchesGolden("engine/render", "texture_effects", image, kTolerance, why)) << why;

    // The light: yellow squares times the grey quad; the dim squares stay dark.
    // Square (0, 0) is dim, square (1, 0) yellow.
    const float sq = (2.8f - 0.25f) / 4, sy = (2.0f - 0.25f) / 4;
    const Rgb dim = Split(At(image, 2.0f - 0.5f * sy, -2.8f + 0.5f * sq));
    const Rgb yellow = Split(At(image, 2.0f - 0.5f * sy, -2.8f + 1.5f * sq));
    EXPECT_NEAR(yellow.r, 204, 8);
    EXPECT_NEAR(yellow.g, 204, 8);
    EXPECT_LT(yellow.b, 10);
    EXPECT_NEAR(dim.r, 41, 8);
    EXPECT_NEAR(dim.b, 41, 8);
    const Rgb litPart = Split(At(image, 2.0f - 0.5f * sy, -2.8f + 2.2f * sq));
    const Rgb maskedPart = Split(At(image, 2.0f - 0.5f * sy, -2.8f + 2.8f * sq));
    const Rgb masked = Split(At(image, 2.0f - 0.5f * sy, -2.8f + 3.5f * sq));
    EXPECT_NEAR(litPart.g, 41, 8);
    EXPECT_LT(maskedPart.g + masked.g + masked.r, 10);

    // The shadow: left of the plane the quad is untouched; right of it the
    // dark squares darken it.
    const Rgb open = Split(At(image, 2.0f - 1.5f * sy, 0.25f + 0.5f * sq));
    const Rgb cutOff = Split(At(image, 2.0f - 0.5f * sy, 0.25f + 1.2f * sq));
    const Rgb cutShadow = Split(At(image, 2.0f - 0.5f * sy, 0.25f + 1.8f * sq));
    const Rgb shadowed = Split(At(image, 2.0f - 0.5f * sy, 0.25f + 3.5f * sq));
    const Rgb sunny = Split(At(image, 2.0f - 1.5f * sy, 0.25f + 3.5f * sq));
    EXPECT_NEAR(open.g, 204, 8);
    EXPECT_NEAR(cutOff.g, 204, 8); // a shadow square, but behind the plane
    EXPECT_NEAR(cutShadow.g, 26, 8);
    EXPECT_NEAR(shadowed.g, 26, 8);
    EXPECT_NEAR(sunny.g, 204, 8);

    // Gloss: the environment adds red and green on the left half only; the
    // right half shows the blue base alone.
    const Rgb shiny = Split(At(image, -1.1f, -2.2f));
    const Rgb matte = Split(At(image, -1.1f, -0.8f));
    EXPECT_GT(shiny.r + shiny.g, 150);
    EXPECT_NEAR(matte.r, 0x20, 8);
    EXPECT_NEAR(matte.g, 0x20, 8);
    EXPECT_NEAR(matte.b, 0x80, 8);

    // Fog: clear at the left edge, white at the right.
    const Rgb clear = Split(At(image, -1.1f, 0.25f + 0.1f * sq));
    const Rgb fogged1 = Split(At(image, -1.1f, 2.8f - 0.1f * sq));
    EXPECT_NEAR(clear.r, 0, 8);
    EXPECT_NEAR(clear.g, 102, 8);
    EXPECT_GT(fogged1.r, 240);
    EXPECT_GT(fogged1.g, 240);
}

// Without multitexturing every stage is a pass of its own, blended onto the
// frame. Plane masks are drawn only in the pass of their effect, so here the
// effects go without them (and the query says so); the rest matches.
class NiDX7TextureEffectsOneStageTest : public NiDX7TextureEffectsPixelTest {
protected:
    NiDX7TextureEffectsOneStageTest() { m_uiExtraFlags = NiDX7Renderer::CREATE_NO_MULTITEXTURE; }
};

TEST_F(NiDX7TextureEffectsOneStageTest, EffectsMatchInSeparatePassesAndMasksAreReportedMissing)
{
    NiDX7TexturePipeline* pipeline = renderer->GetTexturePipeline();
    ASSERT_NE(pipeline, nullptr);
    const std::uint32_t slot = NiDX7TextureFormatTable::ARGB8888;
    for (std::uint32_t op = 0; op < NiDX7TexturePipeline::OP_COUNT; ++op)
        ASSERT_EQ(pipeline->GetPairing(op, slot, slot) & NiDX7TexturePipeline::PAIR_SINGLE_PASS, 0);

    Draw(Scene());
    const TestImage image = Capture();
    TestImage golden;
    ASSERT_TRUE(ReadPng(std::string(KORVU_TESTS_DIR) + "/engine/render/golden/texture_effects.png", golden));
    ASSERT_EQ(image.pixels.size(), golden.pixels.size());
    // The light left of its plane (z = -1.2 falls on column 48) and the fog
    // map quarter, pixel for pixel.
    std::size_t compared = 0, differing = 0;
    for (std::uint32_t y = 0; y < H; ++y)
        for (std::uint32_t x = 0; x < W; ++x) {
            const bool light = x < 46 && y < H / 2, fog = x >= W / 2 && y >= H / 2;
            if (!light && !fog)
                continue;
            ++compared;
            const Rgb a = Split(image.pixels[y * W + x]), b = Split(golden.pixels[y * W + x]);
            if (std::abs(a.r - b.r) > kTolerance || std::abs(a.g - b.g) > kTolerance ||
                std::abs(a.b - b.b) > kTolerance)
                ++differing;
        }
    EXPECT_GT(compared, 0u);
    EXPECT_EQ(differing, 0u);
    // Right of the plane the light shines on, unmasked.
    EXPECT_GT(Split(At(image, 1.9f, -0.4f)).g, 150);

    NiPointer<NiTextureEffect> effect = new NiTextureEffect;
    effect->SetEffectTexture(Texture(2, 2, [](int, int) { return 0xFFFFFFFFu; }));
    effect->SetClippingPlaneEnable(true);
    NiPointer<NiDynamicEffectState> state = new NiDynamicEffectState;
    state->AddEffect(effect);
    NiPointer<NiPropertyState> properties = new NiPropertyState;
    EXPECT_NE(renderer->GetUnsupportedFeatures(properties, state) & NiDX7TexturePipeline::MISSING_PLANE_MASK,
              0u);
}

} // namespace
