// Display objects, framebuffers and z-buffers on the fake system, and the
// windowed and emulated full-screen framebuffers on the OpenGL back end.
#include "engine/render/device/NiDX7Framebuffer.h"
#include "FakeDeviceScope.h"
#include "platform/gfx/gl/GfxGL.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

using NiDX7Diagnostics::GetLastErrorString;

// Runs each test on a fresh fake system with one small window. A test makes a display with
// Display(), builds framebuffers on it, and checks the objects themselves, the last error string
// and the log of calls that the fake system received. Displays and framebuffers are raw pointers
// which the test releases itself, framebuffers before their display.
class NiDX7FramebufferTest : public ::testing::Test {
protected:
    explicit NiDX7FramebufferTest(gfx::FakeProfile profile = gfx::FakeProfile::SingleCard()) : scope(profile)
    {
    }

    // Dereferences the default full-screen device unchecked, so the profile must offer one. The
    // first call also enumerates the devices; a profile change that should affect the device list
    // has to come before it. A failed creation is reported but still returns null to the test.
    NiDX7DirectDraw* Display()
    {
        NiDX7DirectDraw* dd = NiDX7DirectDraw::Create(*NiDX7Devices::GetDefaultFullscreenDevice(), true);
        EXPECT_NE(dd, nullptr);
        return dd;
    }
    // The profile the running system reads, not a copy: failures set here take effect on later
    // calls, even on displays that already exist.
    gfx::FakeProfile& Profile() { return scope.system->Profile(); }

    // Must stay declared before the window, whose initialiser calls into the system that this
    // member creates. Destruction runs the other way round.
    FakeDeviceScope scope;
    // Client area at (100, 50), 64 x 48 pixels; the sizes and screen positions expected below are
    // derived from these numbers.
    gfx::Window window = scope.system->CreateWindow(100, 50, 64, 48);
};

TEST_F(NiDX7FramebufferTest, WindowedFramebufferHasBackBufferClipperAndClientSize)
{
    NiDX7DirectDraw* dd = Display();
    NiDX7Framebuffer* fb = NiDX7Framebuffer::CreateForWindow(dd, false, 0, 0, 0, window, window);
    ASSERT_NE(fb, nullptr);
    EXPECT_EQ(fb->GetKind(), NiDX7Framebuffer::WINDOWED);
    EXPECT_EQ(fb->GetWidth(), 64u);
    EXPECT_EQ(fb->GetHeight(), 48u);
    EXPECT_NE(fb->GetClipper(), nullptr);
    // A windowed framebuffer has no front buffer of its own but uses the display's primary
    // surface, so presenting means copying to the part of the screen under the window.
    EXPECT_EQ(fb->GetFrontBuffer(), dd->GetPrimarySurface());
    EXPECT_EQ(fb->GetPixelFormat().m_kFormat.GetBitsPerPixel(), 32u);
    EXPECT_EQ(dd->GetDisplayBitDepth(), 32u);
    EXPECT_EQ(scope.Count("SetCooperativeLevel 0x1008"), 1u); // normal, preserving the FPU
    // A second framebuffer on the same display leaves the level and mode alone.
    NiDX7Framebuffer* second = NiDX7Framebuffer::CreateForWindow(dd, false, 0, 0, 0, window, window);
    ASSERT_NE(second, nullptr);
    // Count matches by prefix, so leaving out the value counts calls with any level; the total is
    // still the single call of the first framebuffer.
    EXPECT_EQ(scope.Count("SetCooperativeLevel"), 1u);
    second->Release();
    fb->Release();
    dd->Release();
    // Both counts reach zero only if the framebuffers gave back whatever hold they had on the
    // display; a reference kept by either would show here.
    EXPECT_EQ(NiDX7DirectDraw::GetCount(), 0u);
    EXPECT_EQ(scope.system->liveDisplays, 0u);
}

TEST_F(NiDX7FramebufferTest, WindowedPresentCopiesToTheWindowsCurrentPosition)
{
    NiDX7DirectDraw* dd = Display();
    NiDX7Framebuffer* fb = NiDX7Framebuffer::CreateForWindow(dd, false, 0, 0, 0, window, window);
    ASSERT_NE(fb, nullptr);
    gfx::BltFx fx;
    fx.fillColor = 0x00ABCDEF;
    ASSERT_EQ(fb->GetBackBuffer()->Blt(nullptr, nullptr, nullptr, gfx::BLT_COLORFILL, &fx), gfx::OK);
    scope.system->MoveWindow(window, 300, 200);
    // The client area grows; the back buffer keeps its size and is copied unscaled.
    scope.system->ResizeWindow(window, 128, 96);
    ASSERT_TRUE(fb->Present());
    auto* primary = static_cast<gfx::BasicSurface*>(dd->GetPrimarySurface());
    // Reads one screen pixel as 32 bits, which fits the 32-bit desktop of this profile. Rows are
    // stepped by the pitch, since a row may be longer than its visible pixels, and memcpy avoids
    // any demand on alignment.
    auto at = [&](int x, int y) {
        std::uint32_t v;
        std::memcpy(&v, primary->Pixels() + std::size_t(y) * primary->Pitch() + std::size_t(x) * 4, 4);
        return v;
    };
    // The 64 x 48 back buffer lands at (300, 200) and so covers x 300 to 363 and y 200 to 247. Its
    // two opposite corners are filled; x = 364 is not, although the grown client area reaches
    // further, and the window's old position is untouched.
    EXPECT_EQ(at(300, 200), 0x00ABCDEFu);
    EXPECT_EQ(at(363, 247), 0x00ABCDEFu);
    EXPECT_EQ(at(364, 247), 0u);
    EXPECT_EQ(at(100, 50), 0u);
    // A lost surface is not presented.
    static_cast<gfx::BasicSurface*>(fb->GetBackBuffer())->SetLost(true);
    EXPECT_FALSE(fb->Present());
    fb->Release();
    dd->Release();
}

TEST_F(NiDX7FramebufferTest, FullscreenFallsBackToDoubleBufferingSilently)
{
    // With at most one back buffer allowed, the request for triple buffering, which needs two, is
    // refused and has to be repeated with one.
    Profile().failures.maxBackBuffers = 1;
    NiDX7DirectDraw* dd = Display();
    NiDX7Framebuffer* fb = NiDX7Framebuffer::CreateForWindow(
        dd, true, NiDX7Framebuffer::CREATE_FULLSCREEN_32BIT | NiDX7Framebuffer::CREATE_TRIPLE_BUFFER, 640,
        480, window, window);
    ASSERT_NE(fb, nullptr);
    EXPECT_EQ(fb->GetKind(), NiDX7Framebuffer::FULLSCREEN);
    EXPECT_EQ(fb->GetBackBufferCount(), 1u);
    // The refused first attempt must leave no message behind, or a caller would read an error
    // after a successful creation.
    EXPECT_STREQ(GetLastErrorString(), "");
    EXPECT_EQ(scope.Count("SetDisplayMode 640x480x32"), 1u);
    EXPECT_EQ(scope.Count("SetCooperativeLevel 0x1013"), 1u);
    EXPECT_TRUE(fb->Present());
    EXPECT_TRUE(fb->HasFlipped());
    fb->Release();
    dd->Release();
    // Checked after both releases: the desktop mode must be back by then, and be restored once,
    // not by each object in turn.
    EXPECT_EQ(scope.Count("RestoreDisplayMode"), 1u);
}

TEST_F(NiDX7FramebufferTest, TripleBufferingWhenTheDriverAllowsIt)
{
    NiDX7DirectDraw* dd = Display();
    NiDX7Framebuffer* fb = NiDX7Framebuffer::CreateForWindow(dd, true, NiDX7Framebuffer::CREATE_TRIPLE_BUFFER,
                                                             800, 600, window, window);
    ASSERT_NE(fb, nullptr);
    // Two back buffers and the front buffer make the three.
    EXPECT_EQ(fb->GetBackBufferCount(), 2u);
    // Without CREATE_FULLSCREEN_32BIT the mode is a 16-bit one, even though the desktop has 32
    // bits.
    EXPECT_EQ(fb->GetPixelFormat().m_kFormat.GetBitsPerPixel(), 16u);
    fb->Release();
    dd->Release();
}

TEST_F(NiDX7FramebufferTest, CreationFailuresGiveTheirMessagesAndRestoreTheNormalLevel)
{
    // One row per point of failure: the result to inject for setting the level and for setting the
    // mode, and the message expected. The 720 row injects nothing and fails because that width is
    // not among the listed modes.
    struct Case {
        const char* what;
        bool fullscreen;
        std::uint32_t width;
        gfx::Result level, mode;
        const char* error;
        bool restored;
    } cases[] = {
        {"windowed level", false, 0, gfx::ERR_GENERIC, gfx::OK,
         "Creation failed: Set Cooperative Level failed", true},
        {"full-screen level", true, 640, gfx::ERR_GENERIC, gfx::OK,
         "Creation failed: Set Cooperative Level failed", true},
        {"mode not listed", true, 720, gfx::OK, gfx::OK,
         "Creation failed: Desired fullscreen display mode not supported", true},
        {"mode refused", true, 640, gfx::OK, gfx::ERR_INVALIDMODE, "Creation failed: Set Display Mode failed",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied for each row, so that the last entry and the counts below speak of this row's
        // calls alone.
        scope.system->log.clear();
        Profile().failures.cooperativeLevel = c.level;
        // Limits the injected failure to one call. The first attempt to set the level fails, and
        // the later call that returns to the normal level can go through.
        Profile().failures.cooperativeLevelFailCount = 1;
        Profile().failures.displayMode = c.mode;
        NiDX7DirectDraw* dd = Display();
        NiDX7Framebuffer* fb =
            NiDX7Framebuffer::CreateForWindow(dd, c.fullscreen, 0x10, c.width, 480, window, window);
        EXPECT_EQ(fb, nullptr);
        EXPECT_STREQ(GetLastErrorString(), c.error);
        ASSERT_FALSE(scope.system->log.empty());
        // Whatever step failed, the last thing the system hears is the return to the normal level;
        // otherwise a failed full-screen attempt could leave the display in exclusive use.
        EXPECT_EQ(scope.system->log.back(), "SetCooperativeLevel 0x1008");
        // An unlisted mode is turned down from the mode list before the driver is asked. The 640
        // row with ERR_INVALIDMODE is the other case: listed, tried and then refused by the
        // driver.
        if (c.width == 720) {
            EXPECT_EQ(scope.Count("SetDisplayMode"), 0u);
        }
        dd->Release();
    }
}

TEST_F(NiDX7FramebufferTest, WindowedNeedsA16Or32BitDesktopAndAWindow)
{
    // A desktop of 24 bits per pixel. Its colour masks are those of a 32-bit one, so the bit count
    // alone is what gets it refused.
    Profile().desktop.pixelFormat = gfx::PixelFormat{32, gfx::PF_RGB, 0, 24, 0xFF0000, 0xFF00, 0xFF, 0};
    NiDX7DirectDraw* dd = Display();
    EXPECT_EQ(NiDX7Framebuffer::CreateForWindow(dd, false, 0, 0, 0, window, window), nullptr);
    EXPECT_STREQ(GetLastErrorString(), "Creation failed: Windowed mode must be 16 or 32 bits");
    // The desktop still has 24 bits here, yet the missing handle is what gets reported. Windowed
    // mode needs the first of the two handles; full-screen mode, further down, needs the second,
    // the top-level window.
    EXPECT_EQ(NiDX7Framebuffer::CreateForWindow(dd, false, 0, 0, 0, nullptr, window), nullptr);
    EXPECT_STREQ(GetLastErrorString(), "(Creation): Windowed renderer requires a non-NULL window handle");
    dd->Release();
    dd = Display(); // a display whose level is not set yet
    EXPECT_EQ(NiDX7Framebuffer::CreateForWindow(dd, true, 0, 640, 480, window, nullptr), nullptr);
    EXPECT_STREQ(GetLastErrorString(),
                 "Creation failed: Fullscreen renderer requires a non-NULL top-level window handle");
    dd->Release();
}

TEST_F(NiDX7FramebufferTest, FailedFlipReportsFailure)
{
    NiDX7DirectDraw* dd = Display();
    NiDX7Framebuffer* fb = NiDX7Framebuffer::CreateForWindow(dd, true, 0, 640, 480, window, window);
    ASSERT_NE(fb, nullptr);
    // Makes sure the surface does not count as lost, since Present also fails for a lost surface
    // and this test is about the flip itself.
    static_cast<gfx::BasicSurface*>(fb->GetFrontBuffer())->SetLost(false);
    // A front buffer that cannot flip (no back buffer attached any more).
    fb->GetFrontBuffer()->DeleteAttachedSurface(0, fb->GetBackBuffer());
    EXPECT_FALSE(fb->Present());
    // HasFlipped must stay false after a failed flip, so it tells of a flip that happened and not
    // of one that was tried.
    EXPECT_FALSE(fb->HasFlipped());
    fb->Release();
    dd->Release();
}

TEST_F(NiDX7FramebufferTest, ZBuffersAreCreatedFoundOrRefused)
{
    NiDX7DirectDraw* dd = Display();
    NiDX7Framebuffer* fb = NiDX7Framebuffer::CreateForWindow(dd, false, 0, 0, 0, window, window);
    ASSERT_NE(fb, nullptr);
    gfx::PixelFormat none{};
    // A size of 0 marks a format as absent, which is how a device without a suitable z-buffer
    // format is passed on.
    none.size = 0;
    EXPECT_FALSE(fb->CreateZBuffer(none, true));
    EXPECT_STREQ(GetLastErrorString(), "Creation failed: 3D Hardware does not support a Z-buffer format");
    ASSERT_TRUE(fb->CreateZBuffer(gfx::FormatZ(24, 8), true));
    ASSERT_NE(fb->GetZBuffer(), nullptr);
    // This z-buffer was made by the framebuffer itself, so the flag for one that was already
    // attached stays clear.
    EXPECT_EQ(fb->GetFlags() & NiDX7Framebuffer::ZBUFFER_FOUND_ATTACHED, 0u);
    gfx::Surface* attached = nullptr;
    ASSERT_EQ(fb->GetBackBuffer()->GetAttachedSurface(gfx::SCAPS_ZBUFFER, &attached), gfx::OK);
    EXPECT_EQ(attached, fb->GetZBuffer());
    // GetAttachedSurface hands out a reference of its own, which has to be given back apart from
    // the framebuffer's.
    attached->Release();
    // The same back buffer asked again finds the attached one.
    NiDX7Framebuffer* again = NiDX7Framebuffer::CreateForWindow(dd, false, 0, 0, 0, window, window);
    ASSERT_NE(again, nullptr);
    // Attaches the first framebuffer's z-buffer to the second one's back buffer by hand. The call
    // that follows asks for 16 bits but takes this 24 + 8 surface: what is attached wins over the
    // format asked for.
    again->GetBackBuffer()->AddAttachedSurface(fb->GetZBuffer());
    ASSERT_TRUE(again->CreateZBuffer(gfx::FormatZ(16, 0), true));
    EXPECT_EQ(again->GetFlags() & NiDX7Framebuffer::ZBUFFER_FOUND_ATTACHED,
              NiDX7Framebuffer::ZBUFFER_FOUND_ATTACHED);
    // The result tells whether the framebuffer released a z-buffer of its own making. It is false
    // for the borrowed one here and true below for the framebuffer that created it.
    EXPECT_FALSE(again->ReleaseZBuffer());
    again->Release();
    EXPECT_TRUE(fb->ReleaseZBuffer());
    EXPECT_EQ(fb->GetZBuffer(), nullptr);
    // Makes the creation of z-buffer surfaces fail. The framebuffer had to let go of its z-buffer
    // first, because one still attached would have been found and no surface created.
    Profile().failures.surfaceCapsMask = gfx::SCAPS_ZBUFFER;
    EXPECT_FALSE(fb->CreateZBuffer(gfx::FormatZ(16, 0), true));
    EXPECT_STREQ(GetLastErrorString(), "Creation failed: ZBuffer Surface Creation failed");
    fb->Release();
    dd->Release();
}

TEST_F(NiDX7FramebufferTest, RenderedTextureFramebufferChoosesItsFormatAndNeedsIt)
{
    NiDX7DirectDraw* dd = Display();
    NiDX7Framebuffer* window32 = NiDX7Framebuffer::CreateForWindow(dd, false, 0, 0, 0, window, window);
    ASSERT_NE(window32, nullptr);
    ASSERT_TRUE(window32->CreateZBuffer(gfx::FormatZ(16, 0), true));
    NiDX7TextureFormatTable table;
    // Only slots set here are available to the framebuffer. ARGB8888 is left out at first so that
    // the request for alpha can fail, and is added further down.
    table.SetSlot(NiDX7TextureFormatTable::RGB565, NiPixelFormat(0xF800, 0x7E0, 0x1F, 0, 16));
    table.SetSlot(NiDX7TextureFormatTable::RGB888, NiPixelFormat(0xFF0000, 0xFF00, 0xFF, 0, 32));
    NiDX7Framebuffer* plain =
        NiDX7Framebuffer::CreateForRenderedTexture(window32, table, 0, 32, 16, true, gfx::FormatZ(16, 0));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetKind(), NiDX7Framebuffer::OFFSCREEN);
    // Both opaque formats are on offer, and the 32-bit one is taken on this 32-bit display.
    EXPECT_EQ(plain->GetPixelFormat().m_uiSlot, NiDX7TextureFormatTable::RGB888);
    // One surface serves as both buffers, as the texture is drawn into directly; there is nothing
    // to copy or flip, and Present merely succeeds.
    EXPECT_EQ(plain->GetBackBuffer(), plain->GetFrontBuffer());
    EXPECT_NE(plain->GetZBuffer(), nullptr);
    EXPECT_TRUE(plain->Present());
    plain->Release();
    // Alpha wanted on a device without 32-bit ARGB: no framebuffer.
    EXPECT_EQ(
        NiDX7Framebuffer::CreateForRenderedTexture(window32, table, 2, 32, 16, true, gfx::FormatZ(16, 0)),
        nullptr);
    table.SetSlot(NiDX7TextureFormatTable::ARGB8888, NiPixelFormat(0xFF0000, 0xFF00, 0xFF, 0xFF000000, 32));
    // The same table with the slot added now gives a framebuffer. Both 1 here and 2 in the refused
    // call ask for alpha; 0 above did not.
    NiDX7Framebuffer* alpha =
        NiDX7Framebuffer::CreateForRenderedTexture(window32, table, 1, 32, 16, true, gfx::FormatZ(16, 0));
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(alpha->GetPixelFormat().m_kFormat.GetAlphaMask(), 0xFF000000u);
    alpha->Release();
    window32->Release();
    dd->Release();
}

TEST(NiDX7DirectDrawTest, DisplayWithout3DFailsWithItsMessage)
{
    gfx::FakeProfile profile = gfx::FakeProfile::SingleCard();
    FakeDeviceScope scope(profile);
    // Copied while the card still has its 3D capabilities. Create is then given a record that
    // promises more than the changed driver offers, and has to find that out from the driver
    // itself.
    NiDX7DeviceDesc record = *NiDX7Devices::GetDefaultDevice();
    scope.system->Profile().drivers[0].hardware.caps = 0;
    scope.system->Profile().drivers[0].emulation.caps = 0;
    EXPECT_EQ(NiDX7DirectDraw::Create(record, false), nullptr);
    EXPECT_STREQ(GetLastErrorString(), "Creation failed: Software DirectDraw has no 3D capabilities");
    // Gives 3D back to the emulation side alone, so a display can be made again but must report
    // itself as not being hardware.
    scope.system->Profile().drivers[0].emulation.caps = gfx::DCAPS_3D;
    NiDX7DirectDraw* dd = NiDX7DirectDraw::Create(record, false);
    ASSERT_NE(dd, nullptr);
    EXPECT_FALSE(dd->IsHardware());
    dd->Release();
    scope.system->Profile().drivers[0].createFails = true;
    EXPECT_EQ(NiDX7DirectDraw::Create(record, false), nullptr);
    EXPECT_STREQ(GetLastErrorString(), "Creation failed: DirectDrawCreate for HEL failed");
}

// The same framebuffers on OpenGL, offscreen.
TEST(NiDX7FramebufferGLTest, WindowedAndEmulatedFullscreenFramebuffersWithZBuffers)
{
    // SDL reads this when its video part starts, so it has to be set before the window is created;
    // the test then needs no real screen.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // Drops any earlier device list and installed system, so that the devices below are enumerated
    // from the GL back end.
    NiDX7Devices::Shutdown();
    gfx::SetSystem(nullptr);
    gfx::Window window = gfx::CreateGLWindow("framebuffer", 160, 120, false);
    ASSERT_NE(window, nullptr);
    const NiDX7DeviceDesc* device = NiDX7Devices::GetDefaultWindowedDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_NE(NiDX7Devices::GetDefaultFullscreenDevice(), nullptr);
    EXPECT_NE(NiDX7Devices::GetDefaultDevice(), nullptr);
    for (bool fullscreen : {false, true}) {
        SCOPED_TRACE(fullscreen);
        NiDX7DirectDraw* dd = NiDX7DirectDraw::Create(*device, true);
        ASSERT_NE(dd, nullptr);
        NiDX7Framebuffer* fb =
            NiDX7Framebuffer::CreateForWindow(dd, fullscreen, 0x10, 640, 480, window, window);
        ASSERT_NE(fb, nullptr) << GetLastErrorString();
        // A window's framebuffer takes the client width and ignores the 640 x 480 passed in, while
        // the emulated full-screen one has the size requested.
        EXPECT_EQ(fb->GetWidth(), fullscreen ? 640u : 160u);
        ASSERT_TRUE(fb->CreateZBuffer(gfx::FormatZ(24, 8), true));
        gfx::BltFx fx;
        fx.fillColor = 0x00FF8000;
        ASSERT_EQ(fb->GetBackBuffer()->Blt(nullptr, nullptr, nullptr, gfx::BLT_COLORFILL, &fx), gfx::OK);
        EXPECT_TRUE(fb->Present());
        std::uint32_t w = 0, h = 0;
        std::vector<std::uint32_t> pixels;
        // Reads what Present put into the window, so it has to come after it. The rows follow one
        // another without gaps: in a window of 160 x 120 the pixel checked below is number 119 *
        // 160 = 19040, the first of the last row.
        ASSERT_TRUE(gfx::ReadWindowPixels(window, w, h, pixels));
        // The offscreen window keeps its first size; its bottom row shows either way.
        EXPECT_EQ(pixels[std::size_t(h - 1) * w], 0xFF8000u);
        fb->Release();
        dd->Release();
    }
    gfx::DestroyGLWindow(window);
    NiDX7Devices::Shutdown();
}

} // namespace

namespace {

TEST_F(NiDX7FramebufferTest, ZBufferCandidatesAreChosenAndTriedInTheFlagsOrder)
{
    // The plain HAL device is second both here and in the device list, where std::next picks it:
    // the profile starts with the software device, which the list moves to the end behind the
    // hardware ones.
    gfx::FakeDeviceProfile& hal = Profile().drivers[0].devices[1];
    hal.zBufferFormats = {gfx::FormatZ(15, 1), gfx::FormatZ(16, 0), gfx::FormatZ(24, 0),
                          gfx::FormatZ(32, 0), gfx::FormatZ(24, 8), gfx::FormatZ(31, 1)};
    NiDX7DirectDraw* dd = NiDX7DirectDraw::Create(**std::next(NiDX7Devices::GetDeviceList().begin()), true);
    ASSERT_NE(dd, nullptr);
    gfx::Direct3D* d3d = nullptr;
    ASSERT_EQ(dd->GetDirectDraw()->QueryDirect3D(&d3d), gfx::OK);
    gfx::PixelFormat c[3];
    // Reduces the device's six formats to one candidate per kind. In a z-buffer format bitCount is
    // the total of depth and stencil bits, and redMask shares its place with the stencil bit
    // count, so 24 + 8 reads as 32 and 8.
    NiDX7Framebuffer::FindZBufferCandidates(d3d, gfx::DEVICE_HAL, c);
    EXPECT_EQ(c[NiDX7Framebuffer::ZBUFFER_16].bitCount, 16u);
    EXPECT_EQ(c[NiDX7Framebuffer::ZBUFFER_16].redMask, 1u); // 16 depth bits do not exceed the 15+1 total
    EXPECT_EQ(c[NiDX7Framebuffer::ZBUFFER_DEEP].bitCount, 32u);
    EXPECT_EQ(c[NiDX7Framebuffer::ZBUFFER_STENCIL].bitCount, 32u); // 24+8 beats 31+1: two stencil bits
    EXPECT_EQ(c[NiDX7Framebuffer::ZBUFFER_STENCIL].redMask, 8u);

    // The flags decide which candidate is tried first: 0x1 the 16-bit one, 0x2 the deep one, 0x4
    // the one with stencil. With 0x6 two are asked for and stencil must win; a total of 32 bits
    // fits both, hence the extra look at the stencil bits below.
    struct Case {
        std::uint32_t flags, first;
    } cases[] = {{0x1, 16}, {0x2, 32}, {0x4, 32}, {0x6, 32}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.flags);
        // Each row needs a new framebuffer, because a z-buffer left attached by the previous row
        // would be found and used whatever the flags say.
        NiDX7Framebuffer* fb = NiDX7Framebuffer::CreateForWindow(dd, false, 0, 0, 0, window, window);
        ASSERT_NE(fb, nullptr);
        gfx::PixelFormat chosen;
        gfx::Device* device = fb->CreateDevice(d3d, gfx::DEVICE_HAL, k.flags, c, true, chosen);
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(chosen.bitCount, k.first);
        if (k.flags & 0x4) {
            EXPECT_EQ(chosen.redMask, 8u);
        }
        device->Release();
        fb->Release();
    }
    // Stencil first on a device without stencil formats: the empty candidate
    // fails with its message and the next one is used.
    c[NiDX7Framebuffer::ZBUFFER_STENCIL] = gfx::PixelFormat{};
    c[NiDX7Framebuffer::ZBUFFER_STENCIL].size = 0;
    NiDX7Framebuffer* fb = NiDX7Framebuffer::CreateForWindow(dd, false, 0, 0, 0, window, window);
    gfx::PixelFormat chosen;
    gfx::Device* device = fb->CreateDevice(d3d, gfx::DEVICE_HAL, 0x4, c, true, chosen);
    // The device is what shows success here: the message of the skipped candidate remains readable
    // although the call went on and succeeded with 16 bits.
    ASSERT_NE(device, nullptr);
    EXPECT_STREQ(GetLastErrorString(), "Creation failed: 3D Hardware does not support a Z-buffer format");
    EXPECT_EQ(chosen.bitCount, 16u);
    device->Release();
    // A device that cannot be made with any z-buffer leaves none attached.
    Profile().failures.createDevice = gfx::ERR_GENERIC;
    gfx::Surface* z = nullptr;
    // Removes the z-buffer of the successful call above, so that finding none afterwards says
    // something about the failed call.
    fb->ReleaseZBuffer();
    EXPECT_EQ(fb->CreateDevice(d3d, gfx::DEVICE_HAL, 0x1, c, true, chosen), nullptr);
    EXPECT_EQ(fb->GetZBuffer(), nullptr);
    // Asks the surface as well as the framebuffer, since forgetting the pointer without detaching
    // the z-buffer would let a later creation find it again.
    EXPECT_EQ(fb->GetBackBuffer()->GetAttachedSurface(gfx::SCAPS_ZBUFFER, &z), gfx::ERR_NOTFOUND);
    fb->Release();
    d3d->Release();
    dd->Release();
}

} // namespace
