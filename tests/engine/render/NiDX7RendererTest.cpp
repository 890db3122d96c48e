// The device renderer on the fake graphics system: creation and shutdown,
// the frame cycle with the present cap, clears, camera transforms, capture,
// the vertex-buffer cache, draw paths, batches and blit sources.
#include "engine/render/NiDX7Renderer.h"
#include "engine/render/NiDX7RenderState.h"
#include "engine/scene/NiAlphaProperty.h"
#include "engine/scene/NiZBufferProperty.h"

#include "device/FakeDeviceScope.h"
#include "engine/NiEngineRegistration.h"
#include "engine/geometry/NiLinesData.h"
#include "engine/geometry/NiParticles.h"
#include "engine/geometry/NiSkinInstance.h"
#include "engine/geometry/NiTriShapeData.h"
#include "engine/geometry/NiTriStripsData.h"
#include "engine/image/NiDevImageConverter.h"
#include "engine/image/NiPixelData.h"
#include "engine/render/NiCamera.h"
#include "engine/render/NiScreenPolygon.h"
#include "engine/render/NiScreenTexture.h"
#include "engine/render/device/NiDX7Diagnostics.h"
#include "engine/texture/NiBltSource.h"
#include "engine/texture/NiRenderedTexture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<std::string> s_reports;
void CollectReport(const char* report) { s_reports.emplace_back(report); }

// Position of the first report containing text, or -1.
long ReportIndex(const std::string& text)
{
    for (std::size_t i = 0; i < s_reports.size(); ++i)
        if (s_reports[i].find(text) != std::string::npos)
            return long(i);
    return -1;
}

// A fake real-time clock: sleeping advances it.
double s_fakeNow = 0.0;
double s_sleptTotal = 0.0;
unsigned s_sleeps = 0;
double FakeClock() { return s_fakeNow; }
void FakeSleep(double seconds)
{
    s_fakeNow += seconds;
    s_sleptTotal += seconds;
    ++s_sleeps;
}
// A clock that never moves, as an engine clock scaled to 0 would.
double FrozenClock() { return 5.0; }
void NoSleep(double seconds)
{
    s_sleptTotal += seconds;
    ++s_sleeps;
}

class NiDX7RendererTest : public ::testing::Test {
protected:
    explicit NiDX7RendererTest(gfx::FakeProfile profile = gfx::FakeProfile::SingleCard()) : scope(profile)
    {
        NiRegisterEngineClasses();
        identity.MakeIdentity();
        s_reports.clear();
        NiDX7Diagnostics::SetReportHook(CollectReport);
    }
    ~NiDX7RendererTest() override
    {
        NiDX7Diagnostics::SetReportHook(nullptr);
        NiDX7Renderer::SetPresentClock(nullptr, nullptr);
    }

    // The renderer, with the draws of its creation (the multitexture probe) forgotten.
    NiPointer<NiDX7Renderer> Make(std::uint32_t flags = NiDX7Renderer::CREATE_ZBUFFER_STENCIL)
    {
        NiPointer<NiDX7Renderer> r = NiDX7Renderer::Create(0, 0, 0, flags, window, nullptr, nullptr);
        if (r)
            Device()->draws.clear();
        return r;
    }
    gfx::FakeDevice* Device() { return scope.system->lastDevice; }

    // A 2-triangle quad in the z = 0 plane.
    static NiPointer<NiTriShapeData> Quad()
    {
        auto* p = new NiPoint3[4]{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        auto* list = new std::uint16_t[6]{0, 1, 2, 0, 2, 3};
        return new NiTriShapeData(4, p, nullptr, nullptr, nullptr, 2, list);
    }

    FakeDeviceScope scope;
    gfx::Window window = scope.system->CreateWindow(0, 0, 160, 120);
    NiTransform identity;
    NiBound bound;
};

TEST_F(NiDX7RendererTest, CreationReportsItsStepsInOrderAndPublishesCapabilities)
{
    NiPointer<NiDX7Renderer> r = Make();
    ASSERT_NE(r, nullptr);
    const char* steps[] = {"(Creation): Attempting to create Direct3D renderer",
                           "(Creation): Attempting to create z-buffer",
                           "(Creation): Z-buffer creation successful",
                           "(Creation): Direct3D device creation successful",
                           "(Creation): Z-buffer format includes a Stencil buffer",
                           "(Creation): Direct3D device has all required capabilities",
                           "(Creation): Attempting to create render state manager",
                           "(Creation): Render state manager creation succeeded",
                           "(Creation): D3D device supports alpha blending",
                           "(Creation): D3D device is true color (24-32 bits)",
                           "(Creation): Renderer creation successful"};
    long last = -1;
    for (const char* step : steps) {
        long at = ReportIndex(step);
        EXPECT_GT(at, last) << step;
        last = at;
    }
    using R = NiDX7Renderer;
    EXPECT_EQ(r->GetFlags(), R::CAPS_INITIALIZED | R::CAPS_DEVICE_READY | R::CAPS_HARDWARE |
                                 R::CAPS_ALPHA_TEXTURES | R::CAPS_STENCIL | R::CAPS_TRUE_COLOR);
    EXPECT_EQ(r->GetScreenWidth(), 160u);
    EXPECT_EQ(r->GetScreenHeight(), 120u);
    EXPECT_EQ(r->GetColorDepth(), 32u);
    EXPECT_STREQ(NiDX7Diagnostics::GetLastErrorString(), "");
    EXPECT_TRUE(r->HasTextureFormat(r->GetTextureFormats().Get(NiDX7TextureFormatTable::RGB565)->m_kFormat));

    // Shutdown releases everything, in its order.
    s_reports.clear();
    r = nullptr;
    const char* shutdown[] = {
        "(Shutdown): Shutting down D3D Renderer", "(Shutdown): Destroying cached geometry data",
        "(Shutdown): Destroying texture manager", "(Shutdown): Releasing D3D device",
        "(Shutdown): Destroying framebuffers",    "(Shutdown): Finished shutting down D3D Renderer"};
    last = -1;
    for (const char* step : shutdown) {
        long at = ReportIndex(step);
        EXPECT_GT(at, last) << step;
        last = at;
    }
    EXPECT_EQ(NiDX7DirectDraw::GetCount(), 0u);
    EXPECT_EQ(scope.system->liveDisplays, 0u);
    EXPECT_EQ(NiRenderer::GetListHead(), nullptr);
}

class NiDX7RendererNoStencilTest : public NiDX7RendererTest {
protected:
    NiDX7RendererNoStencilTest() : NiDX7RendererTest(gfx::FakeProfile::SingleCard().NoStencil()) {}
};

class NiDX7RendererSquareTest : public NiDX7RendererTest {
protected:
    NiDX7RendererSquareTest() : NiDX7RendererTest(gfx::FakeProfile::SingleCard().SquareOnlyTextures()) {}
};

TEST_F(NiDX7RendererSquareTest, SquareOnlyDeviceIsReported)
{
    NiPointer<NiDX7Renderer> r = Make();
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->GetFlags() & NiDX7Renderer::CAPS_SQUARE_TEXTURES);
    EXPECT_GE(ReportIndex("(Creation): D3D device requires square textures"), 0);
}

TEST_F(NiDX7RendererNoStencilTest, StencilWishFallsBackToAnotherZBuffer)
{
    NiPointer<NiDX7Renderer> r = Make();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->GetFlags() & NiDX7Renderer::CAPS_STENCIL, 0u);
    EXPECT_GE(ReportIndex("Z-buffer format does NOT include a Stencil buffer"), 0);
    EXPECT_NE(r->GetCurrentFramebuffer()->GetZBuffer(), nullptr);
}

// A renderer converts texture pixels itself: it installs the full converter
// in place of the plain start-up one, and keeps one the program installed.
TEST_F(NiDX7RendererTest, CreationInstallsTheFullImageConverter)
{
    NiPointer<NiImageConverter> old = NiImageConverter::GetConverter();
    NiImageConverter::SetConverter(new NiImageConverter);
    NiPointer<NiDX7Renderer> r = Make();
    ASSERT_NE(r, nullptr);
    EXPECT_NE(dynamic_cast<NiDevImageConverter*>(NiImageConverter::GetConverter()), nullptr);
    r = nullptr;
    struct Own : NiImageConverter {};
    NiPointer<NiImageConverter> own = new Own;
    NiImageConverter::SetConverter(own);
    r = Make();
    EXPECT_EQ(NiImageConverter::GetConverter(), own);
    r = nullptr;
    NiImageConverter::SetConverter(old);
}

TEST_F(NiDX7RendererTest, FailedCreationLeavesNoRendererAndABoundedError)
{
    scope.system->Profile().failures.createDevice = gfx::ERR_GENERIC;
    EXPECT_EQ(Make(), nullptr);
    EXPECT_STREQ(NiDX7Diagnostics::GetLastErrorString(), "Creation failed: Cannot create D3D device");
    EXPECT_EQ(NiRenderer::GetListHead(), nullptr);
    EXPECT_EQ(NiDX7DirectDraw::GetCount(), 0u);

    // The device layer's reason, when it gives one, ends the text.
    scope.system->Profile().failures.createDeviceText = "the driver lacks clip control";
    EXPECT_EQ(Make(), nullptr);
    EXPECT_STREQ(NiDX7Diagnostics::GetLastErrorString(),
                 "Creation failed: Cannot create D3D device: the driver lacks clip control");

    // Long texts are cut at 255 characters.
    std::string longText(600, 'x');
    NiDX7Diagnostics::Error(longText.c_str());
    EXPECT_EQ(std::strlen(NiDX7Diagnostics::GetLastErrorString()), 255u);
}

TEST_F(NiDX7RendererTest, DeviceWithOnlyPalettisedAndCompressedFormatsFailsSilently)
{
    for (auto& driver : scope.system->Profile().drivers)
        for (auto& device : driver.devices)
            device.textureFormats = {gfx::FormatPal8(), gfx::FormatFourCC(gfx::FOURCC_DXT1)};
    NiDX7Diagnostics::SetLastErrorString("earlier");
    EXPECT_EQ(Make(), nullptr);
    EXPECT_STREQ(NiDX7Diagnostics::GetLastErrorString(), "earlier");
}

TEST_F(NiDX7RendererTest, PresentCapWaitsBySleepingOnRealTime)
{
    NiPointer<NiDX7Renderer> r = Make();
    ASSERT_NE(r, nullptr);
    s_fakeNow = 100.0;
    s_sleptTotal = 0.0;
    NiDX7Renderer::SetPresentClock(FakeClock, FakeSleep);
    EXPECT_TRUE(r->PresentFrame());
    EXPECT_EQ(s_sleptTotal, 0.0); // the first present is immediate
    s_fakeNow += 0.01;
    EXPECT_TRUE(r->PresentFrame());
    EXPECT_NEAR(s_fakeNow - 100.0, 1.0 / 26.0, 1e-9); // waited until 1/26 s had passed
    // A present after the interval has passed does not wait.
    s_fakeNow += 0.5;
    const double slept = s_sleptTotal;
    r->PresentFrame();
    EXPECT_EQ(s_sleptTotal, slept);

    // A clock that stands still (an engine clock scaled to 0) never hangs.
    NiDX7Renderer::SetPresentClock(FrozenClock, NoSleep);
    s_sleeps = 0;
    r->PresentFrame();
    r->PresentFrame();
    r->PresentFrame();
    EXPECT_LE(s_sleeps, 10u);
}

TEST_F(NiDX7RendererTest, ClearBuffersClearsThePortWithRowsFromTheBottom)
{
    NiPointer<NiDX7Renderer> r = Make();
    ASSERT_NE(r, nullptr);
    r->SetClearColor(NiColor(1.0f, 0.5f, 0.0f));
    EXPECT_EQ(r->GetClearColor(), 0xFF7F00u);
    r->SetClearColor(NiColor(0.0f, 0.0f, 0.0f));
    ASSERT_TRUE(r->ClearBuffers(nullptr, NiRenderer::CLEAR_ALL));
    r->SetClearColor(NiColor(0.0f, 0.0f, 1.0f));
    // The lower-left quarter of the target.
    NiRect<float> port{0.0f, 0.5f, 0.5f, 0.0f};
    ASSERT_TRUE(r->ClearBuffers(&port, NiRenderer::CLEAR_BACKBUFFER));
    const gfx::Viewport& v = Device()->viewport;
    EXPECT_EQ(v.x, 0u);
    EXPECT_EQ(v.y, 0u);
    EXPECT_EQ(v.width, 160u);
    EXPECT_EQ(v.height, 120u);

    NiPointer<NiPixelData> pixels = r->CaptureScreenRect(nullptr);
    ASSERT_NE(pixels, nullptr);
    auto at = [&](std::uint32_t x, std::uint32_t y) {
        std::uint32_t v32;
        std::memcpy(&v32, pixels->GetPixel(x, y), 4);
        return v32 & 0xFFFFFF;
    };
    EXPECT_EQ(at(10, 110), 0x0000FFu); // bottom left
    EXPECT_EQ(at(79, 60), 0x0000FFu);
    EXPECT_EQ(at(80, 110), 0u);
    EXPECT_EQ(at(10, 59), 0u); // top half untouched
    EXPECT_EQ(at(150, 10), 0u);
}

TEST_F(NiDX7RendererTest, CameraViewSetsViewProjectionViewportAndMirror)
{
    NiPointer<NiDX7Renderer> r = Make();
    ASSERT_NE(r, nullptr);
    const NiFrustum frustum{-0.5f, 0.5f, 0.25f, -0.25f, 1.0f, 101.0f};
    const NiRect<float> port{0.25f, 0.75f, 1.0f, 0.5f};
    r->SetCameraView(NiPoint3(1, 2, 3), NiPoint3(1, 0, 0), NiPoint3(0, 1, 0), NiPoint3(0, 0, 1), frustum,
                     port);
    const gfx::Matrix& view = Device()->transforms[gfx::TS_VIEW];
    EXPECT_FLOAT_EQ(view.m[0][2], 1.0f); // direction -> z
    EXPECT_FLOAT_EQ(view.m[1][1], 1.0f); // up -> y
    EXPECT_FLOAT_EQ(view.m[2][0], 1.0f); // right -> x
    EXPECT_FLOAT_EQ(view.m[3][0], -3.0f);
    EXPECT_FLOAT_EQ(view.m[3][1], -2.0f);
    EXPECT_FLOAT_EQ(view.m[3][2], -1.0f);
    const gfx::Matrix& p = Device()->transforms[gfx::TS_PROJECTION];
    EXPECT_FLOAT_EQ(p.m[0][0], 2.0f);
    EXPECT_FLOAT_EQ(p.m[1][1], 4.0f);
    EXPECT_FLOAT_EQ(p.m[2][2], 101.0f / 100.0f);
    EXPECT_FLOAT_EQ(p.m[2][3], 1.0f);
    EXPECT_FLOAT_EQ(p.m[3][2], -101.0f / 100.0f);
    const gfx::Viewport& v = Device()->viewport;
    EXPECT_EQ(v.x, 40u);
    EXPECT_EQ(v.y, 0u);
    EXPECT_EQ(v.width, 80u);
    EXPECT_EQ(v.height, 60u);

    EXPECT_TRUE(r->SetMirrorMode(true));
    EXPECT_TRUE(r->GetMirrorMode());
    const NiFrustum offCentre{-0.25f, 0.75f, 0.5f, -0.5f, 1.0f, 11.0f};
    r->SetCameraView(NiPoint3(0, 0, 0), NiPoint3(1, 0, 0), NiPoint3(0, 1, 0), NiPoint3(0, 0, 1), offCentre,
                     port);
    EXPECT_FLOAT_EQ(Device()->transforms[gfx::TS_PROJECTION].m[0][0], -2.0f);
    EXPECT_FLOAT_EQ(Device()->transforms[gfx::TS_PROJECTION].m[2][0], 0.5f);
}

TEST_F(NiDX7RendererTest, CaptureScreenRectClipsAndRefusesBadRectangles)
{
    NiPointer<NiDX7Renderer> r = Make();
    ASSERT_NE(r, nullptr);
    struct Case {
        NiRect<int> rect;
        bool made;
        std::uint32_t width, height;
    } cases[] = {
        {{10, 19, 5, 14}, true, 10, 10},      // inside
        {{150, 200, 100, 300}, true, 10, 20}, // past the right and bottom: clipped
        {{160, 170, 0, 5}, false, 0, 0},      // starts at the right edge
        {{0, 5, 120, 125}, false, 0, 0},      // starts at the bottom edge
        {{-1, 5, 0, 5}, false, 0, 0},         // negative left
        {{0, 5, -3, 5}, false, 0, 0},         // negative top
        {{10, 9, 0, 5}, false, 0, 0},         // inverted
        {{0, 5, 10, 9}, false, 0, 0},         // inverted vertically
    };
    for (const Case& c : cases) {
        NiPointer<NiPixelData> pixels = r->CaptureScreenRect(&c.rect);
        ASSERT_EQ(pixels != nullptr, c.made) << c.rect.m_left << "," << c.rect.m_top;
        if (pixels) {
            EXPECT_EQ(pixels->GetWidth(), c.width);
            EXPECT_EQ(pixels->GetHeight(), c.height);
        }
    }
}

TEST_F(NiDX7RendererTest, FrameBracketAndRenderTargetOnlyWhileClosed)
{
    NiPointer<NiDX7Renderer> r = Make();
    ASSERT_NE(r, nullptr);
    NiPointer<NiTriShapeData> quad = Quad();
    r->DrawTriShape(quad, nullptr, identity, bound); // no frame: nothing
    EXPECT_TRUE(Device()->draws.empty());
    ASSERT_TRUE(r->StartFrame());
    EXPECT_TRUE(Device()->inScene);
    EXPECT_FALSE(r->SetRenderTarget(nullptr));
    r->DrawTriShape(quad, nullptr, identity, bound);
    ASSERT_EQ(Device()->draws.size(), 1u);
    EXPECT_EQ(Device()->draws[0].type, gfx::PT_TRIANGLELIST);
    EXPECT_EQ(Device()->draws[0].indices, (std::vector<std::uint16_t>{0, 1, 2, 0, 2, 3}));
    r->FinishFrame();
    EXPECT_FALSE(Device()->inScene);
    EXPECT_FALSE(r->IsFrameOpen());
    EXPECT_TRUE(r->SetRenderTarget(nullptr));
}

TEST_F(NiDX7RendererTest, RenderedTexturesBecomeTheTargetBetweenFrames)
{
    NiPointer<NiDX7Renderer> r = Make();
    ASSERT_NE(r, nullptr);
    NiPointer<NiRenderedTexture> target = NiRenderedTexture::Create(64, 32, r);
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(r->SetRenderTarget(target));
    EXPECT_EQ(r->GetScreenWidth(), 64u);
    EXPECT_EQ(r->GetScreenHeight(), 32u);
    EXPECT_NE(r->GetCurrentFramebuffer(), r->GetWindowFramebuffer());
    ASSERT_TRUE(r->StartFrame());
    EXPECT_FALSE(r->SetRenderTarget(nullptr)); // not while a frame is open
    EXPECT_EQ(r->GetScreenWidth(), 64u);
    r->FinishFrame();
    ASSERT_TRUE(r->SetRenderTarget(nullptr));
    EXPECT_EQ(r->GetScreenWidth(), 160u);
    // The renderer's record of the texture dies with the renderer.
    r = nullptr;
    EXPECT_EQ(target->GetRendererData(), nullptr);
}

TEST_F(NiDX7RendererTest, RenderStateCacheAgreesWithTheDevice)
{
    NiPointer<NiDX7Renderer> r = Make();
    ASSERT_NE(r, nullptr);
    auto agree = [&]() {
        for (std::uint32_t state = 0; state < gfx::RS_COUNT; ++state)
            ASSERT_EQ(r->GetRenderState()->GetRenderState(state), Device()->renderStates[state]) << state;
    };
    agree();
    EXPECT_EQ(Device()->renderStates[gfx::RS_ZFUNC], gfx::CMP_ALWAYS);
    // Depth testing switched on and off again through properties, with the
    // scale of the model transform toggling normalisation.
    NiPointer<NiTriShapeData> quad = Quad();
    NiPointer<NiPropertyState> on = new NiPropertyState, off = new NiPropertyState;
    auto* test = new NiZBufferProperty;
    test->SetZBufferTest(true);
    test->SetTestFunction(NiZBufferProperty::TEST_LESSEQUAL);
    on->SetProperty(test);
    auto* none = new NiZBufferProperty;
    none->SetZBufferTest(false);
    none->SetTestFunction(NiZBufferProperty::TEST_ALWAYS);
    off->SetProperty(none);
    NiTransform scaled = identity;
    scaled.m_fScale = 3.0f;
    ASSERT_TRUE(r->StartFrame());
    for (NiPropertyState* state : {on.Get(), off.Get(), on.Get()}) {
        r->SetPropertyState(state);
        r->DrawTriShape(quad, nullptr, state == off ? scaled : identity, bound);
        agree();
    }
    r->FinishFrame();
    EXPECT_EQ(Device()->renderStates[gfx::RS_ZFUNC], gfx::CMP_LESSEQUAL);
}

TEST_F(NiDX7RendererTest, CachedBufferIsRepackedOnceAfterAChange)
{
    NiPointer<NiDX7Renderer> r = Make();
    ASSERT_NE(r, nullptr);
    NiPointer<NiTriShapeData> quad = Quad();
    NiPointer<NiTriShapeData> other = Quad();
    auto frame = [&]() {
        ASSERT_TRUE(r->StartFrame());
        r->DrawTriShape(quad, nullptr, identity, bound);
        r->DrawTriShape(other, nullptr, identity, bound);
        r->FinishFrame();
    };
    frame();
    EXPECT_EQ(r->GetGeometryPackCount(), 2u);
    EXPECT_EQ(r->GetCachedGeometryCount(), 2u); // one buffer per data object
    frame();
    frame();
    EXPECT_EQ(r->GetGeometryPackCount(), 2u);
    quad->GetVertices()[2] = NiPoint3(2, 2, 0);
    quad->MarkChanged(NiGeometryData::VERTEX_MASK);
    frame();
    frame();
    EXPECT_EQ(r->GetGeometryPackCount(), 3u);
    // The repacked buffer holds the new position.
    const gfx::FakeDraw& d = Device()->draws[Device()->draws.size() - 2];
    float x;
    std::memcpy(&x, d.vertices.data() + 2 * gfx::FvfStride(d.fvf), 4);
    EXPECT_FLOAT_EQ(x, 2.0f);
    EXPECT_GT(r->GetCachedGeometrySize(quad), 0u);

    // A purge drops the entry; the object's death does too.
    r->PurgeGeometryData(quad);
    EXPECT_EQ(r->GetCachedGeometrySize(quad), 0u);
    other = nullptr;
    EXPECT_EQ(r->GetCachedGeometryCount(), 0u);

    // Lost surfaces empty the cache; it is filled again at the next draw.
    frame();
    scope.system->LoseSurfaces();
    ASSERT_TRUE(r->StartFrame());
    EXPECT_EQ(r->GetCachedGeometryCount(), 0u);
    r->FinishFrame();
}

TEST_F(NiDX7RendererTest, LinesConnectFlaggedVertices)
{
    NiPointer<NiDX7Renderer> r = Make();
    ASSERT_NE(r, nullptr);
    auto* p = new NiPoint3[3]{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    NiPointer<NiLinesData> lines =
        new NiLinesData(3, p, nullptr, nullptr, nullptr, new std::uint8_t[3]{1, 0, 1});
    ASSERT_TRUE(r->StartFrame());
    r->DrawLines(lines, identity, bound);
    r->FinishFrame();
    ASSERT_EQ(Device()->draws.size(), 1u);
    EXPECT_EQ(Device()->draws[0].type, gfx::PT_LINELIST);
    EXPECT_EQ(Device()->draws[0].indices, (std::vector<std::uint16_t>{0, 1, 2, 0}));
}

TEST_F(NiDX7RendererTest, ParticlesAreCameraFacingQuadsAtTheNodesScale)
{
    NiPointer<NiDX7Renderer> r = Make();
    ASSERT_NE(r, nullptr);
    // Camera right +z, up +y; the node is scaled by 2 and turned a quarter
    // turn about y, so the camera's right is the node's -x.
    r->SetCameraView(NiPoint3(0, 0, 0), NiPoint3(1, 0, 0), NiPoint3(0, 1, 0), NiPoint3(0, 0, 1), NiFrustum(),
                     NiRect<float>{0, 1, 1, 0});
    NiTransform node = identity;
    node.m_Rotate = NiMatrix3(0, 0, 1, 0, 1, 0, -1, 0, 0); // model x -> world -z
    node.m_fScale = 2.0f;
    auto* p = new NiPoint3[2]{{0, 0, 0}, {1, 2, 3}};
    auto* n = new NiPoint3[2]{{0, 0, 1}, {0, 1, 0}};
    auto* c = new NiColorA[2]{{1, 0, 0, 1}, {0, 1, 0, 0.5f}};
    NiPointer<NiParticlesData> particles = new NiParticlesData(2, p, n, c, 0.5f, new float[2]{1.0f, 3.0f});
    ASSERT_TRUE(r->StartFrame());
    r->DrawParticles(particles, node, bound);
    r->FinishFrame();
    ASSERT_EQ(Device()->draws.size(), 1u);
    const gfx::FakeDraw& d = Device()->draws[0];
    EXPECT_EQ(d.fvf, gfx::FVF_XYZ | gfx::FVF_NORMAL | gfx::FVF_DIFFUSE | gfx::FVF_TEX1);
    ASSERT_EQ(gfx::FvfStride(d.fvf), 36u);
    EXPECT_EQ(d.indices.size(), 12u);
    auto vertex = [&](int i) {
        float f[3];
        std::memcpy(f, d.vertices.data() + 36 * i, 12);
        return NiPoint3(f[0], f[1], f[2]);
    };
    // Model-space right is -x (unit length: the world transform scales it
    // once); corner 0 of particle 1 is p - (r + u) x radius x size.
    const NiPoint3 corner = vertex(4);
    EXPECT_NEAR(corner.x, 1.0f + 1.5f, 1e-5f);
    EXPECT_NEAR(corner.y, 2.0f - 1.5f, 1e-5f);
    EXPECT_NEAR(corner.z, 3.0f, 1e-5f);
    float normal[3];
    std::memcpy(normal, d.vertices.data() + 36 * 7 + 12, 12);
    EXPECT_EQ(normal[1], 1.0f); // the normal repeats on every corner
    std::uint32_t color;
    std::memcpy(&color, d.vertices.data() + 36 * 5 + 24, 4);
    EXPECT_EQ(color, 0x8000FF00u);
    EXPECT_FLOAT_EQ(Device()->transforms[gfx::TS_WORLD].m[1][1], 2.0f);
}

TEST_F(NiDX7RendererTest, OverlaysDrawInScreenSpaceAndPutTheStateBack)
{
    NiPointer<NiDX7Renderer> r = Make();
    ASSERT_NE(r, nullptr);
    r->SetCameraView(NiPoint3(0, 0, 0), NiPoint3(1, 0, 0), NiPoint3(0, 1, 0), NiPoint3(0, 0, 1),
                     NiFrustum{-0.5f, 0.5f, 0.5f, -0.5f, 1.0f, 11.0f}, NiRect<float>{0, 1, 1, 0});
    const gfx::Matrix view = Device()->transforms[gfx::TS_VIEW];
    NiPoint3 corners[3] = {{0, 0, 0}, {1, 0, 0.5f}, {0, 1, 1}};
    NiPointer<NiScreenPolygon> polygon = new NiScreenPolygon(3, corners, nullptr, nullptr);
    NiScreenTexture::ScreenRect rect{10, 20, 8, 4, 0, 0, NiColorA(1, 1, 1, 1)};
    NiPointer<NiScreenTexture> sprites = new NiScreenTexture;
    sprites->AddScreenRect(rect);
    sprites->AddScreenRect(rect);
    NiPointer<NiPropertyState> state = new NiPropertyState;
    r->SetPropertyState(state);
    ASSERT_TRUE(r->StartFrame());
    r->DrawScreenPolygon(polygon);
    r->DrawScreenTexture(sprites);
    r->FinishFrame();
    const auto& draws = Device()->draws;
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].type, gfx::PT_TRIANGLEFAN);
    EXPECT_EQ(draws[0].vertexCount, 3u);
    // Depth 0.5 lies halfway between near and far.
    float z;
    std::memcpy(&z, draws[0].vertices.data() + gfx::FvfStride(draws[0].fvf) + 8, 4);
    EXPECT_FLOAT_EQ(z, 6.0f);
    EXPECT_EQ(draws[1].type, gfx::PT_TRIANGLELIST);
    EXPECT_EQ(draws[1].indices, (std::vector<std::uint16_t>{0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7}));
    // View and property state are back; the world stays identity.
    EXPECT_EQ(std::memcmp(&Device()->transforms[gfx::TS_VIEW], &view, sizeof(view)), 0);
    EXPECT_EQ(r->GetPropertyState(), state);
    EXPECT_FLOAT_EQ(Device()->transforms[gfx::TS_WORLD].m[0][0], 1.0f);
}

// Text is hundreds of small polygons sharing their properties: a camera hands
// each run of them over at once, and the renderer fills one buffer and makes
// one draw per run instead of one per polygon (the per-draw buffer write was
// what made text drawing slow on the GL back end).
TEST_F(NiDX7RendererTest, ScreenPolygonRunsFillOneBufferAndMakeOneDraw)
{
    NiPointer<NiDX7Renderer> r = Make();
    ASSERT_NE(r, nullptr);
    NiPointer<NiCamera> camera = new NiCamera;
    camera->SetRenderer(r);
    NiPointer<NiAlphaProperty> blend = new NiAlphaProperty;
    blend->SetAlphaBlending(true);
    NiPointer<NiAlphaProperty> opaque = new NiAlphaProperty;
    const NiPoint2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const NiColorA white[5] = {NiColorA(1, 1, 1, 1), NiColorA(1, 1, 1, 1), NiColorA(1, 1, 1, 1),
                               NiColorA(1, 1, 1, 1), NiColorA(1, 1, 1, 1)};
    auto add = [&](unsigned corners, NiAlphaProperty* alpha, float x, bool textured = true) {
        NiPoint3 p[5];
        for (unsigned i = 0; i < corners; ++i)
            p[i] = NiPoint3(x + 0.001f * float(i), 0.5f, 0.0f);
        NiPointer<NiScreenPolygon> polygon = new NiScreenPolygon(corners, p, textured ? uv : nullptr, white);
        polygon->SetProperty(alpha);
        camera->AddScreenPolygon(polygon);
    };
    // 60 glyph quads, one of another blend, 10 more on the first blend, then
    // an untextured five-cornered fan and quad.
    for (int i = 0; i < 60; ++i)
        add(4, blend, 0.01f * float(i));
    add(4, opaque, 0.0f);
    for (int i = 0; i < 10; ++i)
        add(4, blend, 0.02f * float(i));
    add(5, blend, 0.0f, false);
    add(4, blend, 0.5f, false);
    Device()->draws.clear();
    camera->RenderScene();
    const auto& draws = Device()->draws;
    ASSERT_EQ(draws.size(), 4u);
    const std::uint32_t stride = gfx::FvfStride(gfx::FVF_XYZ | gfx::FVF_DIFFUSE | gfx::FVF_TEX1);
    struct Expect {
        std::uint32_t vertices, indices;
    };
    const Expect expect[3] = {{240, 360}, {4, 6}, {40, 60}};
    for (int d = 0; d < 3; ++d) {
        SCOPED_TRACE(d);
        EXPECT_EQ(draws[d].type, gfx::PT_TRIANGLELIST);
        EXPECT_EQ(draws[d].vertexCount, expect[d].vertices);
        // The vertices written for the draw are the polygons' own, no more.
        EXPECT_EQ(draws[d].vertices.size(), std::size_t(expect[d].vertices) * stride);
        ASSERT_EQ(draws[d].indices.size(), expect[d].indices);
    }
    EXPECT_EQ(draws[0].alphaBlend, 1u);
    EXPECT_EQ(draws[1].alphaBlend, 0u);
    // Each quad's fan as two triangles of its own corners.
    EXPECT_EQ(std::vector<std::uint16_t>(draws[0].indices.end() - 6, draws[0].indices.end()),
              (std::vector<std::uint16_t>{236, 237, 238, 236, 238, 239}));
    // The textured run ends before the polygons without coordinates: the
    // five-cornered fan and the last quad share one untextured draw.
    EXPECT_EQ(draws[3].vertexCount, 9u);
    EXPECT_EQ(draws[3].indices, (std::vector<std::uint16_t>{0, 1, 2, 0, 2, 3, 0, 3, 4, 5, 6, 7, 5, 7, 8}));
    EXPECT_EQ(draws[3].fvf, std::uint32_t(gfx::FVF_XYZ | gfx::FVF_DIFFUSE));
}

TEST_F(NiDX7RendererTest, BatchesDrawQueuedGeometryInOrderOnFlush)
{
    NiPointer<NiDX7Renderer> r = Make();
    ASSERT_NE(r, nullptr);
    NiPointer<NiTriShapeData> quad = Quad();
    auto* p = new NiPoint3[5]{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}};
    NiPointer<NiTriStripsData> strips =
        new NiTriStripsData(5, p, nullptr, nullptr, nullptr, 3, 2, new std::uint16_t[2]{3, 4},
                            new std::uint16_t[7]{0, 1, 2, 1, 2, 3, 4});
    r->BatchTriShape(quad, nullptr, identity, bound); // no frame: never queued
    ASSERT_TRUE(r->StartFrame());
    r->FlushBatch(); // empty: nothing
    EXPECT_TRUE(Device()->draws.empty());
    r->BatchTriShape(quad, nullptr, identity, bound);
    r->BatchTriStrips(strips, nullptr, identity, bound);
    NiTransform moved = identity;
    moved.m_Translate = NiPoint3(5, 0, 0);
    r->BatchTriShape(quad, nullptr, moved, bound);
    EXPECT_TRUE(Device()->draws.empty());
    r->FlushBatch();
    r->FinishFrame();
    const auto& draws = Device()->draws;
    ASSERT_EQ(draws.size(), 4u);
    EXPECT_EQ(draws[0].type, gfx::PT_TRIANGLELIST);
    EXPECT_EQ(draws[0].indices.size(), 6u);
    EXPECT_EQ(draws[1].type, gfx::PT_TRIANGLESTRIP);
    EXPECT_EQ(draws[1].indices, (std::vector<std::uint16_t>{0, 1, 2}));
    EXPECT_EQ(draws[2].indices, (std::vector<std::uint16_t>{1, 2, 3, 4}));
    EXPECT_EQ(draws[3].type, gfx::PT_TRIANGLELIST);
    EXPECT_FLOAT_EQ(Device()->transforms[gfx::TS_WORLD].m[3][0], 5.0f);
    EXPECT_EQ(r->GetCachedGeometryCount(), 2u); // both shapes share one buffer
    // A flushed queue is empty.
    ASSERT_TRUE(r->StartFrame());
    r->FlushBatch();
    r->FinishFrame();
    EXPECT_EQ(Device()->draws.size(), 4u);
}

// A queued draw holds its geometry data and skin: geometry the caller
// releases before the flush is still drawn, and both go with the record.
TEST_F(NiDX7RendererTest, BatchRecordsHoldTheirDataAndSkinUntilTheFlush)
{
    NiPointer<NiDX7Renderer> r = Make();
    ASSERT_NE(r, nullptr);
    ASSERT_TRUE(r->StartFrame());
    NiPointer<NiTriShapeData> quad = Quad();
    NiPointer<NiSkinInstance> skin = new NiSkinInstance;
    r->BatchTriShape(quad, skin, identity, bound);
    r->BatchTriShape(quad, nullptr, identity, bound);
    EXPECT_EQ(quad->GetRefCount(), 3u);
    EXPECT_EQ(skin->GetRefCount(), 2u);
    // The caller lets the skin go before the flush: the queue still has it.
    NiSkinInstance* queuedSkin = skin;
    skin = nullptr;
    EXPECT_EQ(queuedSkin->GetRefCount(), 1u);
    r->FlushBatch();
    r->FinishFrame();
    EXPECT_EQ(Device()->draws.size(), 2u);
    EXPECT_EQ(quad->GetRefCount(), 1u);
}

TEST_F(NiDX7RendererTest, BlitSourcesAreClippedOnEverySide)
{
    NiPointer<NiDX7Renderer> r = Make();
    ASSERT_NE(r, nullptr);
    // A 64 x 8 source, every pixel white.
    NiPointer<NiPixelData> image =
        new NiPixelData(64, 8, r->GetWindowFramebuffer()->GetPixelFormat().m_kFormat, 1);
    std::memset(image->GetPixels(), 0xFF, image->GetTotalSizeInBytes());
    NiPointer<NiBltSource> source = NiBltSource::Create(image);
    r->SetClearColor(NiColor(0, 0, 0));
    auto whiteCount = [&]() {
        NiPointer<NiPixelData> shot = r->CaptureScreenRect(nullptr);
        std::uint32_t n = 0;
        for (std::uint32_t y = 0; y < 120; ++y)
            for (std::uint32_t x = 0; x < 160; ++x)
                n += (*reinterpret_cast<const std::uint32_t*>(shot->GetPixel(x, y)) & 0xFFFFFF) == 0xFFFFFF;
        return n;
    };
    struct Case {
        bool whole;
        NiRect<int> rect;
        unsigned x, y;
        std::uint32_t pixels;
    } cases[] = {
        {true, {}, 150, 0, 10 * 8},              // only the left 10 columns fit
        {true, {}, 0, 116, 64 * 4},              // only the top 4 rows fit
        {false, {-10, 20, -5, 4}, 0, 0, 20 * 4}, // negative left and top limited to the source
        {false, {0, 100, 0, 100}, 0, 0, 64 * 8}, // right and bottom limited to the source
        {false, {10, 10, 0, 8}, 0, 0, 0},        // empty
        {false, {20, 10, 0, 8}, 0, 0, 0},        // inverted
        {true, {}, 160, 0, 0},                   // entirely off-screen
    };
    for (const Case& c : cases) {
        r->ClearBuffers(nullptr, NiRenderer::CLEAR_BACKBUFFER);
        r->DrawBlitSource(source, c.whole ? nullptr : &c.rect, c.x, c.y);
        EXPECT_EQ(whiteCount(), c.pixels) << c.x << "," << c.y << " " << c.rect.m_left;
    }
    r = nullptr;
    EXPECT_EQ(source->GetRendererData(), nullptr); // the renderer's copy died with it
}

} // namespace
