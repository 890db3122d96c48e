// The device renderer on the OpenGL back end, offscreen: a small scene of lit,
// fogged, vertex-coloured and stencilled shapes, strips, lines, particles and
// screen polygons, captured with CaptureScreenRect and compared with golden
// images kept in tests/engine/render/golden/.
#include "engine/NiEngineRegistration.h"
#include "engine/geometry/NiLines.h"
#include "engine/geometry/NiLinesData.h"
#include "engine/geometry/NiParticles.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/geometry/NiTriStrips.h"
#include "engine/image/NiPixelData.h"
#include "engine/render/NiCamera.h"
#include "engine/render/NiDX7Renderer.h"
#include "engine/render/NiScreenPolygon.h"
#include "engine/render/RendererPixelFixture.h"
#include "engine/render/device/NiDX7DeviceDesc.h"
#include "engine/render/device/NiDX7Diagnostics.h"
#include "engine/scene/NiFogProperty.h"
#include "engine/scene/NiLight.h"
#include "engine/scene/NiMaterialProperty.h"
#include "engine/scene/NiNode.h"
#include "engine/scene/NiStencilProperty.h"
#include "engine/scene/NiVertexColorProperty.h"
#include "engine/scene/NiZBufferProperty.h"
#include "platform/gfx/gl/GfxGL.h"
#include "support/RendererPixels.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr int kTolerance = 6;

// A quad facing the camera (normals along -x) at depth x, spanning y0..y1 and
// z0..z1 (camera right is +z).
NiTriShape* Quad(float x, float y0, float y1, float z0, float z1, const NiColorA* color = nullptr)
{
    auto* p = new NiPoint3[4]{{x, y0, z0}, {x, y0, z1}, {x, y1, z1}, {x, y1, z0}};
    auto* n = new NiPoint3[4]{{-1, 0, 0}, {-1, 0, 0}, {-1, 0, 0}, {-1, 0, 0}};
    NiColorA* c = nullptr;
    if (color)
        c = new NiColorA[4]{*color, *color, *color, *color};
    // Counter-clockwise as seen from the camera: the front.
    return new NiTriShape(4, p, n, c, nullptr, 2, new std::uint16_t[6]{0, 1, 2, 0, 2, 3});
}

NiMaterialProperty* Material(const NiColor& diffuse, const NiColor& emissive = NiColor(0, 0, 0))
{
    auto* m = new NiMaterialProperty;
    m->SetDiffuseColor(diffuse);
    m->SetAmbientColor(diffuse);
    m->SetEmittance(emissive);
    return m;
}

NiVertexColorProperty* VertexColorsOnly()
{
    auto* v = new NiVertexColorProperty;
    v->SetSourceMode(NiVertexColorProperty::SOURCE_EMISSIVE);
    v->SetLightingMode(NiVertexColorProperty::LIGHTING_E);
    return v;
}

class NiDX7RendererPixelTest : public RendererPixelFixture {
protected:
    NiDX7RendererPixelTest() : RendererPixelFixture("renderer") {}
    void SetUp() override
    {
        RendererPixelFixture::SetUp();
        ASSERT_TRUE(CreateRenderer());
        ASSERT_EQ(renderer->GetScreenWidth(), W);
    }

    void Expect(const std::string& name, const TestImage& image)
    {
        std::string why;
        EXPECT_TRUE(MatchesGolden("engine/render", name, image, kTolerance, why)) << why;
    }
};

TEST_F(NiDX7RendererPixelTest, SceneOfShapesStripsLinesParticlesStencilAndOverlays)
{
    // Camera at the origin looking along +x, 4:3 frustum.
    MakeCamera();

    NiPointer<NiNode> root = new NiNode;
    auto* light = new NiDirectionalLight; // shines along +x, onto the quads
    light->SetDiffuseColor(NiColor(1, 1, 1));
    light->SetAmbientColor(NiColor(0, 0, 0));
    root->AttachChild(light);
    root->AttachEffect(light);

    // Lit red quad on the left.
    NiTriShape* lit = Quad(6.0f, 0.2f, 1.8f, -2.0f, -0.6f);
    lit->AttachProperty(Material(NiColor(1.0f, 0.1f, 0.1f)));
    root->AttachChild(lit);

    // A far, fogged white quad on the right: linear fog to grey.
    NiTriShape* fogged = Quad(16.0f, 1.0f, 5.0f, 1.0f, 5.5f);
    fogged->AttachProperty(Material(NiColor(1, 1, 1)));
    auto* fog = new NiFogProperty;
    fog->SetFog(true);
    fog->SetDepth(1.0f);
    fog->SetFogColor(NiColor(0.4f, 0.4f, 0.4f));
    fogged->AttachProperty(fog);
    root->AttachChild(fogged);

    // A vertex-coloured strip along the bottom.
    auto* sp = new NiPoint3[6]{{6, -2.0f, -3}, {6, -1.2f, -3}, {6, -2.0f, 0},
                               {6, -1.2f, 0},  {6, -2.0f, 3},  {6, -1.2f, 3}};
    auto* sc = new NiColorA[6]{{0, 1, 0, 1},    {0, 1, 0, 1}, {0, 0.5f, 1, 1},
                               {0, 0.5f, 1, 1}, {1, 1, 0, 1}, {1, 1, 0, 1}};
    auto* strip = new NiTriStrips(6, sp, nullptr, sc, nullptr, 4, 1, new std::uint16_t[1]{6},
                                  new std::uint16_t[6]{1, 0, 3, 2, 5, 4});
    strip->AttachProperty(VertexColorsOnly());
    root->AttachChild(strip);

    // White lines: a closed triangle in the upper middle.
    auto* lp = new NiPoint3[3]{{6, 1.6f, -0.3f}, {6, 1.6f, 0.6f}, {6, 2.1f, 0.15f}};
    auto* lc = new NiColorA[3]{{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}};
    auto* lines = new NiLines(new NiLinesData(3, lp, nullptr, lc, nullptr, new std::uint8_t[3]{1, 1, 1}));
    lines->AttachProperty(VertexColorsOnly());
    root->AttachChild(lines);

    // Stencil: an unseen quad marks the stencil (no colour written through a
    // z-test that always fails), then a bigger magenta quad shows only there.
    const NiColorA none(0, 0, 0, 1);
    NiTriShape* marker = Quad(7.0f, -0.6f, 0.4f, 0.6f, 1.6f, &none);
    auto* mark = new NiStencilProperty;
    mark->SetStencilOn(true);
    mark->SetStencilFunction(NiStencilProperty::TEST_ALWAYS);
    mark->SetStencilReference(1);
    mark->SetStencilPassAction(NiStencilProperty::ACTION_REPLACE);
    mark->SetStencilPassZFailAction(NiStencilProperty::ACTION_REPLACE);
    marker->AttachProperty(mark);
    auto* never = new NiZBufferProperty;
    never->SetZBufferTest(true);
    never->SetZBufferWrite(false);
    never->SetTestFunction(NiZBufferProperty::TEST_NEVER);
    marker->AttachProperty(never);
    marker->AttachProperty(VertexColorsOnly());
    root->AttachChild(marker);
    const NiColorA magenta(1, 0, 1, 1);
    NiTriShape* stencilled = Quad(6.5f, -1.0f, 1.0f, 0.2f, 2.4f, &magenta);
    auto* test = new NiStencilProperty;
    test->SetStencilOn(true);
    test->SetStencilFunction(NiStencilProperty::TEST_EQUAL);
    test->SetStencilReference(1);
    stencilled->AttachProperty(test);
    stencilled->AttachProperty(VertexColorsOnly());
    root->AttachChild(stencilled);

    root->Update(0.0f);
    root->UpdatePropertyState();
    root->UpdateEffectState();
    camera->SetScene(root);

    // A screen polygon in the top-right corner, coloured per vertex.
    NiPoint3 sv[4] = {{0.8f, 0.8f, 0.0f}, {0.95f, 0.8f, 0.0f}, {0.95f, 0.95f, 0.0f}, {0.8f, 0.95f, 0.0f}};
    NiColorA svc[4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}};
    NiPointer<NiScreenPolygon> overlay = new NiScreenPolygon(4, sv, nullptr, svc);
    overlay->SetProperty(VertexColorsOnly());
    auto* noDepth = new NiZBufferProperty;
    noDepth->SetZBufferTest(false);
    noDepth->SetZBufferWrite(false);
    overlay->SetProperty(noDepth);
    camera->AddScreenPolygon(overlay);

    renderer->SetClearColor(NiColor(0.1f, 0.1f, 0.3f));
    camera->ClearViewport(NiRenderer::CLEAR_ALL);
    camera->RenderScene();

    // Particles: three coloured quads drawn in a frame of their own.
    auto* pp = new NiPoint3[3]{{8, -0.2f, -3.0f}, {8, -0.2f, -2.2f}, {8, -0.2f, -1.4f}};
    auto* pc = new NiColorA[3]{{1, 0.5f, 0, 1}, {0, 1, 1, 1}, {1, 1, 1, 1}};
    NiPointer<NiParticlesData> particles =
        new NiParticlesData(3, pp, nullptr, pc, 0.2f, new float[3]{1, 1.5f, 0.5f});
    NiPointer<NiPropertyState> particleState = new NiPropertyState;
    particleState->SetProperty(VertexColorsOnly());
    renderer->SetCameraView(camera->GetWorldLocation(), camera->GetWorldDirection(),
                            camera->GetWorldUpVector(), camera->GetWorldRightVector(), camera->GetFrustum(),
                            camera->GetViewPort());
    ASSERT_TRUE(renderer->StartFrame());
    renderer->SetPropertyState(particleState);
    renderer->SetEffectState(nullptr);
    NiTransform identity;
    identity.MakeIdentity();
    renderer->DrawParticles(particles, identity, NiBound());
    renderer->FinishFrame();

    const TestImage image = Capture();
    ASSERT_EQ(image.width, W);
    ASSERT_EQ(image.height, H);
    Expect("renderer_scene", image);

    // A few pixels checked by meaning, beside the golden comparison.
    auto at = [&](std::uint32_t x, std::uint32_t y) { return image.pixels[y * W + x]; };
    EXPECT_EQ(at(2, 2), 0x19194Cu);              // clear colour
    EXPECT_GT((at(40, 40) >> 16) & 0xFF, 0xC0u); // lit red quad
    EXPECT_LT((at(40, 40) >> 8) & 0xFF, 0x40u);

    // A captured rectangle is the same pixels.
    NiRect<int> part{40, 79, 30, 59};
    const TestImage piece = Capture(&part);
    ASSERT_EQ(piece.width, 40u);
    ASSERT_EQ(piece.height, 30u);
    for (std::uint32_t y = 0; y < 30; ++y)
        for (std::uint32_t x = 0; x < 40; ++x)
            ASSERT_EQ(piece.pixels[y * 40 + x], at(40 + x, 30 + y));

    // The frame reaches the window when presented.
    EXPECT_TRUE(renderer->PresentFrame());
}

TEST_F(NiDX7RendererPixelTest, ClearOfAPortAndMirroredView)
{
    renderer->SetClearColor(NiColor(0, 0, 0));
    ASSERT_TRUE(renderer->ClearBuffers(nullptr, NiRenderer::CLEAR_ALL));
    renderer->SetClearColor(NiColor(0, 1, 0));
    NiRect<float> lowerRight{0.5f, 1.0f, 0.5f, 0.0f};
    ASSERT_TRUE(renderer->ClearBuffers(&lowerRight, NiRenderer::CLEAR_BACKBUFFER));

    // A red quad left of centre, drawn mirrored: it appears right of centre.
    MakeCamera();
    const NiColorA red(1, 0, 0, 1);
    NiPointer<NiTriShape> quad = Quad(5.0f, 0.3f, 1.3f, -2.0f, -1.0f, &red);
    quad->AttachProperty(VertexColorsOnly());
    quad->Update(0.0f);
    quad->UpdatePropertyState();
    camera->SetScene(quad);
    renderer->SetMirrorMode(true);
    camera->RenderScene();
    renderer->SetMirrorMode(false);
    Expect("renderer_clear_mirror", Capture());
}

} // namespace
