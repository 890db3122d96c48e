// Textured drawing on the OpenGL back end, offscreen: quads with base, dark,
// detail, decal, glow and gloss maps compared with golden images kept in
// tests/engine/render/golden/, and the same scene drawn by a renderer that
// pairs nothing (every map its own blended pass) giving the same picture.
#include "engine/NiEngineRegistration.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/image/NiDevImageConverter.h"
#include "engine/image/NiPixelData.h"
#include "engine/render/NiCamera.h"
#include "engine/render/NiDX7Renderer.h"
#include "engine/render/NiDX7TexturePipeline.h"
#include "engine/render/RendererPixelFixture.h"
#include "engine/render/device/NiDX7DeviceDesc.h"
#include "engine/render/device/NiDX7Diagnostics.h"
#include "engine/scene/NiNode.h"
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

// Largest channel difference accepted, on the 0 to 255 scale. Both tests use it, so widening it
// loosens the golden comparison and the comparison of paired with separate passes alike.
constexpr int kTolerance = 6;

using Prop = NiTexturingProperty;
using Texel = std::function<void(std::uint32_t x, std::uint32_t y, std::uint8_t* rgba)>;

// A 16x16 texture painted texel by texel (RGB, or RGBA with alpha).
NiPointer<NiTexture> Paint(bool alpha, bool mipmapped, const Texel& texel)
{
    // Rows are addressed as tightly packed: texel (3, 2) in RGB starts at byte (2 * 16 + 3) * 3 =
    // 105.
    const NiPixelFormat& format = alpha ? NiPixelFormat::RGBA32 : NiPixelFormat::RGB24;
    NiPointer<NiPixelData> pixels = new NiPixelData(16, 16, format, 1);
    const std::uint32_t bytes = alpha ? 4 : 3;
    for (std::uint32_t y = 0; y < 16; ++y) {
        for (std::uint32_t x = 0; x < 16; ++x) {
            // Alpha starts at 255, so a painter that sets only three channels gives an opaque
            // texel. For RGB the copy below takes three bytes and drops the alpha.
            std::uint8_t rgba[4] = {0, 0, 0, 255};
            texel(x, y, rgba);
            std::memcpy(pixels->GetPixels() + (y * 16 + x) * bytes, rgba, bytes);
        }
    }
    // The pixel data holds a single level either way; the mipmapped flag only changes the
    // preference handed over with it.
    NiTexture::FormatPreferences prefs(NiTexture::FormatPreferences::PIXEL_LAYOUT_DEFAULT,
                                       mipmapped ? NiTexture::FormatPreferences::MIPMAP_YES
                                                 : NiTexture::FormatPreferences::MIPMAP_NO,
                                       NiTexture::FormatPreferences::ALPHA_DEFAULT);
    return NiSourceTexture::CreateFromPixelData(pixels, prefs);
}

// The scene's textures, made once per renderer.
struct Textures {
    Textures()
    {
        base = Paint(false, true, [](std::uint32_t x, std::uint32_t y, std::uint8_t* c) {
            // Squares of 4x4 texels: at (5, 2) the sum is 1 + 0 = 1, which is odd and so light.
            const bool light = ((x / 4) + (y / 4)) & 1;
            c[0] = light ? 230 : 200;
            c[1] = light ? 230 : 70;
            c[2] = light ? 230 : 60;
        });
        dark = Paint(false, false, [](std::uint32_t x, std::uint32_t, std::uint8_t* c) {
            // A ramp along x from 80 to 80 + 15 * 11 = 245. A steeper step could overflow the byte
            // and wrap to dark.
            c[0] = c[1] = c[2] = std::uint8_t(80 + x * 11);
        });
        detail = Paint(false, false, [](std::uint32_t x, std::uint32_t y, std::uint8_t* c) {
            c[0] = c[1] = c[2] = ((x + y) & 1) ? 150 : 100;
        });
        decal = Paint(true, false, [](std::uint32_t x, std::uint32_t y, std::uint8_t* c) {
            // Doubling the coordinates puts the centre between texels 7 and 8 without fractions,
            // so dx runs over the odd numbers from -15 to 15. The limit of 100 is a radius of 5
            // texels: (3, 7) gives 81 + 1 = 82 and is opaque, (2, 7) gives 121 + 1 = 122 and is
            // clear. The border texels are all clear, so clamping repeats only transparent ones.
            const int dx = int(x) * 2 - 15, dy = int(y) * 2 - 15;
            c[0] = 40;
            c[1] = 90;
            c[2] = 230;
            c[3] = dx * dx + dy * dy < 100 ? 255 : 0;
        });
        glow = Paint(false, false, [](std::uint32_t x, std::uint32_t y, std::uint8_t* c) {
            const bool bar = (x >= 6 && x < 10) || (y >= 6 && y < 10);
            c[0] = 0;
            c[1] = bar ? 160 : 0;
            c[2] = 0;
        });
        gloss = Paint(false, false, [](std::uint32_t x, std::uint32_t, std::uint8_t* c) {
            c[0] = c[1] = c[2] = x < 8 ? 255 : 0;
        });
    }
    NiPointer<NiTexture> base, dark, detail, decal, glow, gloss;
};

// A quad facing the camera at depth x, spanning y0..y1 and z0..z1, white per
// vertex, with texture coordinates 0..1 (twice over for detail maps in set 1).
NiTriShape* Quad(float x, float y0, float y1, float z0, float z1)
{
    // The corners run round the quad, which lets the indices 0, 1, 2 and 0, 2, 3 split it along
    // the diagonal from corner 0 to corner 2. The texture coordinates below follow the same corner
    // order.
    auto* p = new NiPoint3[4]{{x, y0, z0}, {x, y0, z1}, {x, y1, z1}, {x, y1, z0}};
    auto* n = new NiPoint3[4]{{-1, 0, 0}, {-1, 0, 0}, {-1, 0, 0}, {-1, 0, 0}};
    auto* c = new NiColorA[4]{{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}};
    // The first four pairs are set 0 and the last four set 1, one per corner in each set. Set 1
    // reaches 2, so a map using it has to wrap to repeat.
    auto* uv = new NiPoint2[8]{{0, 1}, {1, 1}, {1, 0}, {0, 0}, {0, 2}, {2, 2}, {2, 0}, {0, 0}};
    auto* shape = new NiTriShape(4, p, n, c, uv, 2, new std::uint16_t[6]{0, 1, 2, 0, 2, 3});
    shape->GetModelData()->SetTextureSets(2);
    // The white vertex colours act as the emissive term and lighting is limited to that term, so
    // the maps show at full strength without a light in the scene.
    auto* v = new NiVertexColorProperty;
    v->SetSourceMode(NiVertexColorProperty::SOURCE_EMISSIVE);
    v->SetLightingMode(NiVertexColorProperty::LIGHTING_E);
    shape->AttachProperty(v);
    return shape;
}

class NiDX7TexturePipelinePixelTest : public RendererPixelFixture {
protected:
    NiDX7TexturePipelinePixelTest() : RendererPixelFixture("textures") {}
    void SetUp() override
    {
        // The previous converter is kept so that TearDown can put it back; the setting is global
        // and would otherwise leak into later tests.
        plainConverter = NiImageConverter::GetConverter();
        NiImageConverter::SetConverter(new NiDevImageConverter);
        RendererPixelFixture::SetUp();
    }
    void TearDown() override
    {
        RendererPixelFixture::TearDown();
        NiImageConverter::SetConverter(plainConverter);
    }
    void ReleaseRenderer() override
    {
        // The scene goes before the textures its maps refer to, and the renderer is let go last,
        // after everything that was drawn with it.
        camera = nullptr;
        root = nullptr;
        textures.reset();
        renderer = nullptr;
    }

    // Draws the scene with a new renderer (flags as given) and captures it.
    TestImage Render(std::uint32_t flags)
    {
        // A failed creation gives an empty image, which callers must check for before they read
        // pixels.
        if (!CreateRenderer(flags))
            return {};
        // Made after the renderer and before BuildMaps, which dereferences them.
        textures = std::make_unique<Textures>();
        MakeCamera();
        root = new NiNode;
        BuildMaps();
        DrawScene(root, NiColor(0.1f, 0.1f, 0.3f));
        return Capture();
    }

    // Two rows of three quads; each shows the base with other maps.
    void BuildMaps()
    {
        const Textures& t = *textures;
        struct Cell {
            std::function<void(Prop*)> maps;
        };
        // Unless a cell says otherwise, a map reads coordinate set 0, wraps and takes the nearest
        // texel.
        auto map = [](NiTexture* texture, unsigned int set = 0, unsigned int clamp = Prop::WRAP_S_WRAP_T,
                      unsigned int filter = Prop::FILTER_NEAREST) {
            return new Prop::Map(texture, set, clamp, filter);
        };
        const Cell cells[6] = {
            {[&](Prop* p) {
                p->SetMap(Prop::BASE_INDEX, map(t.base, 0, Prop::WRAP_S_WRAP_T, Prop::FILTER_TRILERP));
            }},
            {[&](Prop* p) { p->SetMap(Prop::DARK_INDEX, map(t.dark)); }},
            {[&](Prop* p) { p->SetMap(Prop::DETAIL_INDEX, map(t.detail, 1)); }},
            {[&](Prop* p) { p->SetMap(Prop::DECAL_BASE, map(t.decal, 0, Prop::CLAMP_S_CLAMP_T)); }},
            {[&](Prop* p) { p->SetMap(Prop::GLOW_INDEX, map(t.glow)); }},
            {[&](Prop* p) {
                p->SetMap(Prop::DARK_INDEX, map(t.dark));
                p->SetMap(Prop::DECAL_BASE, map(t.decal, 0, Prop::CLAMP_S_CLAMP_T));
                p->SetMap(Prop::GLOW_INDEX, map(t.glow));
                p->SetMap(Prop::GLOSS_INDEX, map(t.gloss)); // drawn only with an environment map
            }},
        };
        // Quads are 1.3 wide at a step of 1.45, leaving gaps of 0.15: z0 is -2.1, -0.65 and 0.8,
        // and the last quad ends at 2.1, so the row is centred. The rows span 0.15 to 1.45 and
        // -1.45 to -0.15 in y.
        for (int i = 0; i < 6; ++i) {
            const float z0 = -2.1f + float(i % 3) * 1.45f;
            const float y0 = i < 3 ? 0.15f : -1.45f;
            NiTriShape* quad = Quad(6.0f, y0, y0 + 1.3f, z0, z0 + 1.3f);
            auto* texturing = new Prop;
            // Cell 0 brings its own trilinear base map; the other cells add their maps to this
            // nearest-filtered one.
            if (i != 0)
                texturing->SetMap(Prop::BASE_INDEX, map(t.base));
            cells[i].maps(texturing);
            quad->AttachProperty(texturing);
            root->AttachChild(quad);
        }
    }

    NiPointer<NiNode> root;
    std::unique_ptr<Textures> textures;
    NiPointer<NiImageConverter> plainConverter;
};

// Largest channel difference between two pixels.
int Difference(std::uint32_t a, std::uint32_t b)
{
    // Only the low three bytes count; the top byte is ignored. For 0x102030 and 0x142010 the
    // channels differ by 32, 0 and 4, so the result is 32.
    int most = 0;
    for (int shift = 0; shift < 24; shift += 8)
        most = std::max(most, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return most;
}

TEST_F(NiDX7TexturePipelinePixelTest, TexturedSceneMatchesItsGoldenImage)
{
    const TestImage image = Render(0);
    ASSERT_EQ(image.width, W);
    ASSERT_EQ(image.height, H);
    // The GL device pairs what it validates: maps share passes.
    NiDX7TexturePipeline* pipeline = renderer->GetTexturePipeline();
    // The picture alone cannot show this, because separate passes are expected to look the same
    // within the tolerance.
    EXPECT_NE(pipeline->GetPairing(NiDX7TexturePipeline::OP_MODULATE, NiDX7TextureFormatTable::RGB888,
                                   NiDX7TextureFormatTable::RGB888) &
                  NiDX7TexturePipeline::PAIR_SINGLE_PASS,
              0);
    std::string why;
    EXPECT_TRUE(MatchesGolden("engine/render", "texture_scene", image, kTolerance, why)) << why;
}

TEST_F(NiDX7TexturePipelinePixelTest, OneStageDeviceDrawsTheSamePictureInPasses)
{
    const TestImage paired = Render(0);
    const TestImage passes = Render(NiDX7Renderer::CREATE_NO_MULTITEXTURE);
    ASSERT_EQ(paired.pixels.size(), passes.pixels.size());
    // Two failed renders would both be empty and pass the size check, and the loop would then have
    // nothing sound to compare.
    ASSERT_FALSE(paired.pixels.empty());
    // The detail map cannot be a pass of its own: its quad (top right) shows
    // the base alone there, so it is left out of the comparison.
    const int detailLeft = 95, detailRight = 145, detailTop = 15, detailBottom = 62;
    int worst = 0;
    for (std::uint32_t y = 0; y < H; ++y) {
        for (std::uint32_t x = 0; x < W; ++x) {
            // The rectangle is in image pixels, with right and bottom exclusive. It has to follow
            // any change to the quad layout in BuildMaps, the camera or the image size.
            if (int(x) >= detailLeft && int(x) < detailRight && int(y) >= detailTop && int(y) < detailBottom)
                continue;
            // Keeping the maximum means a single bad pixel fails the test, with one message that
            // gives the worst difference.
            worst = std::max(worst, Difference(paired.pixels[y * W + x], passes.pixels[y * W + x]));
        }
    }
    EXPECT_LE(worst, kTolerance);
}

} // namespace
