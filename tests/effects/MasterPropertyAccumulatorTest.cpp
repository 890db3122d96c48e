// The master property accumulator on the offscreen GL renderer: a textured,
// vertex-coloured shape draws as a flat 0.25 grey; lines are skipped.
#include "effects/MasterPropertyAccumulator.h"
#include "engine/geometry/NiLines.h"
#include "engine/geometry/NiLinesData.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/image/NiPixelData.h"
#include "engine/render/RendererPixelFixture.h"
#include "engine/scene/NiMaterialProperty.h"
#include "engine/scene/NiShadeProperty.h"
#include "engine/scene/NiTexturingProperty.h"
#include "engine/scene/NiVertexColorProperty.h"
#include "engine/texture/NiSourceTexture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Checks the accumulator first by its master state, without a renderer, and then by the pixels it
// produces. The drawing test renders one scene twice, normally and with the accumulator set on the
// renderer, and compares the captured images. Quad builds a shape with vertex colours and texture
// coordinates, so that there is something for the master state to override, and Pixel reads single
// values from a capture.
class MasterPropertyAccumulatorTest : public RendererPixelFixture {
protected:
    MasterPropertyAccumulatorTest() : RendererPixelFixture("master accumulator") {}
};

// A quad facing the camera at depth x, spanning y0..y1 and z0..z1.
NiTriShape* Quad(float x, float y0, float y1, float z0, float z1)
{
    // The corners run around the quad, so the triangles 0,1,2 and 0,2,3 share the diagonal from
    // corner 0 to corner 2. The arrays come from new[] because they are handed to the shape.
    auto* p = new NiPoint3[4]{{x, y0, z0}, {x, y0, z1}, {x, y1, z1}, {x, y1, z0}};
    auto* c = new NiColorA[4]{{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}};
    auto* t = new NiPoint2[4]{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    return new NiTriShape(4, p, nullptr, c, t, 2, new std::uint16_t[6]{0, 1, 2, 0, 2, 3});
}

std::uint32_t Pixel(const TestImage& image, std::uint32_t x, std::uint32_t y)
{
    // Pixels are stored row by row; the row is widened before the multiplication so that the index
    // is computed in size_t.
    return image.pixels[std::size_t(y) * image.width + x];
}

} // namespace

TEST(MasterPropertyAccumulatorStateTest, MasterStateAndCopy)
{
    NiPointer<MasterPropertyAccumulator> accumulator = new MasterPropertyAccumulator;
    NiPropertyState* state = accumulator->GetMasterState();
    auto* material = static_cast<NiMaterialProperty*>(state->GetProperty(NiProperty::MATERIAL));
    // The material must be a separate object: the default is shared, and changing it would
    // recolour everything drawn without a material.
    EXPECT_NE(material, NiPropertyState::GetDefault(NiProperty::MATERIAL));
    EXPECT_EQ(material->GetEmittance(), NiColor(0.25f, 0.25f, 0.25f));
    EXPECT_FLOAT_EQ(material->GetAlpha(), 0.25f);
    // Two above a newly made material, in step with the two values that were changed, emittance
    // and alpha.
    EXPECT_EQ(material->GetRevisionID(), NiMaterialProperty().GetRevisionID() + 2);
    auto* colors = static_cast<NiVertexColorProperty*>(state->GetProperty(NiProperty::VERTEX_COLOR));
    // Ignoring vertex colours and lighting with emittance only leaves the 0.25 emittance as the
    // one source of colour, whatever the shape or the lights supply.
    EXPECT_EQ(colors->GetSourceMode(), NiVertexColorProperty::SOURCE_IGNORE);
    EXPECT_EQ(colors->GetLightingMode(), NiVertexColorProperty::LIGHTING_E);
    EXPECT_FALSE(static_cast<NiShadeProperty*>(state->GetProperty(NiProperty::SHADE))->GetSmooth());
    NiPointer<NiObject> copy = accumulator->CreateCopy();
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(NiIsKindOf<MasterPropertyAccumulator>(copy));
    EXPECT_STREQ(copy->GetTypeRecord()->GetName(), "MasterPropertyAccumulator");
}

TEST_F(MasterPropertyAccumulatorTest, FlatGreySilhouetteSkipsLines)
{
    ASSERT_TRUE(CreateRenderer());
    MakeCamera();
    NiPointer<NiNode> root = new NiNode;

    // A textured, vertex-coloured quad in the middle.
    NiPointer<NiPixelData> pixels = new NiPixelData(4, 4, NiPixelFormat::RGBA32, 1);
    // The 4 by 4 image has 16 pixels of 4 bytes each. On a little-endian machine the value is
    // stored as the bytes 00 FF 00 FF, which is opaque green in RGBA.
    for (std::uint32_t i = 0; i < 16; ++i) {
        const std::uint32_t green = 0xFF00FF00u;
        std::memcpy(pixels->GetPixels() + i * 4, &green, 4);
    }
    NiTriShape* quad = Quad(6.0f, -1.0f, 1.0f, -1.0f, 1.0f);
    auto* texturing = new NiTexturingProperty;
    texturing->SetBaseTexture(NiSourceTexture::CreateFromPixelData(pixels));
    quad->AttachProperty(texturing);
    auto* colors = new NiVertexColorProperty;
    // Feeds the vertex colours into the emittance, so that the quad is coloured without a light in
    // the plain picture; the master state has to override this very setting.
    colors->SetSourceMode(NiVertexColorProperty::SOURCE_EMISSIVE);
    colors->SetLightingMode(NiVertexColorProperty::LIGHTING_E);
    quad->AttachProperty(colors);
    root->AttachChild(quad);

    // White lines across the top that the accumulator must not draw.
    auto* lp = new NiPoint3[2]{{6, 1.5f, -2.0f}, {6, 1.5f, 2.0f}};
    auto* lc = new NiColorA[2]{{1, 1, 1, 1}, {1, 1, 1, 1}};
    root->AttachChild(new NiLines(new NiLinesData(2, lp, nullptr, lc, nullptr, new std::uint8_t[2]{1, 1})));

    // Without the accumulator the quad shows its own colours and the line.
    DrawScene(root, NiColor(1, 1, 1));
    TestImage plain = Capture();
    // An empty capture has no pixels, and Pixel would read outside the image.
    ASSERT_FALSE(plain.pixels.empty());
    // 0.25 * 255 is 63.75, or about 64, which is 0x40 in each channel. The plain picture must
    // differ from that grey, or the second one would prove nothing.
    EXPECT_NE(Pixel(plain, 80, 60), 0x404040u);

    NiPointer<MasterPropertyAccumulator> accumulator = new MasterPropertyAccumulator;
    renderer->SetAccumulator(accumulator);
    // This pass does not go through DrawScene, so it has to set the background and clear the
    // picture itself; the camera still holds the scene from the first drawing.
    renderer->SetClearColor(NiColor(1, 1, 1));
    camera->ClearViewport(NiRenderer::CLEAR_ALL);
    camera->RenderScene();
    // Taken off again so that the renderer does not go on using it after this picture.
    renderer->SetAccumulator(nullptr);
    TestImage flat = Capture();
    ASSERT_FALSE(flat.pixels.empty());
    // Samples a grid of 6 by 6 points inside the quad, with y from 40 to 75 and x from 60 to 95,
    // so a texture or vertex colour showing through in one part would be noticed.
    for (std::uint32_t y = 40; y < 80; y += 7) {
        for (std::uint32_t x = 60; x < 100; x += 7) {
            const std::uint32_t p = Pixel(flat, x, y);
            // Compares the three colour bytes one by one, with a tolerance of 2 for rounding in
            // the renderer.
            for (int shift : {0, 8, 16})
                EXPECT_NEAR(static_cast<int>((p >> shift) & 0xFF), 64, 2) << x << "," << y;
        }
    }
    // Every pixel away from the quad stays white: no line drawn.
    for (std::uint32_t y = 0; y < 30; ++y) {
        for (std::uint32_t x = 0; x < flat.width; ++x)
            ASSERT_EQ(Pixel(flat, x, y), 0xFFFFFFu) << x << "," << y;
    }
}
