// The OpenGL back end, rendering offscreen: framebuffers, clears, presents,
// texture uploads in every device format and texel-exact screen-space copies.
#include "platform/gfx/gl/GfxGL.h"
#include "platform/gfx/fake/GfxFake.h"
#include "platform/gfx/gl/GfxGLInternal.h"
#include "support/PngImage.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

using namespace gfx;

namespace {

struct OffscreenVideo : ::testing::Environment {
    void SetUp() override { setenv("SDL_VIDEODRIVER", "offscreen", 1); }
};
const auto* const s_env = ::testing::AddGlobalTestEnvironment(new OffscreenVideo);

constexpr std::uint32_t W = 160, H = 120;

template <class T>
struct Ref {
    T* p = nullptr;
    ~Ref()
    {
        if (p)
            p->Release();
    }
    T** operator&() { return &p; }
    T* operator->() const { return p; }
    operator T*() const { return p; }
};

class GfxGLTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = CreateGLWindow("test", W, H, false);
        ASSERT_NE(window, nullptr) << "no offscreen GL window";
        ASSERT_EQ(GetGLSystem()->CreateDisplay(nullptr, &display), OK);
        ASSERT_EQ(display->SetCooperativeLevel(window, SCL_NORMAL), OK);
        ASSERT_EQ(display->QueryDirect3D(&d3d), OK);
    }
    void TearDown() override
    {
        if (d3d)
            d3d->Release();
        if (display)
            display->Release();
        DestroyGLWindow(window);
    }

    // A back buffer with a depth buffer and a device on it.
    void MakeTarget(std::uint32_t w, std::uint32_t h, const PixelFormat& format)
    {
        SurfaceDesc d;
        d.flags = SD_CAPS | SD_WIDTH | SD_HEIGHT | SD_PIXELFORMAT;
        d.caps = SCAPS_3DDEVICE | SCAPS_VIDEOMEMORY;
        d.width = w;
        d.height = h;
        d.pixelFormat = format;
        ASSERT_EQ(display->CreateSurface(d, &back), OK);
        SurfaceDesc z;
        z.flags = SD_CAPS | SD_WIDTH | SD_HEIGHT | SD_PIXELFORMAT;
        z.caps = SCAPS_ZBUFFER | SCAPS_VIDEOMEMORY;
        z.width = w;
        z.height = h;
        z.pixelFormat = FormatZ(24, 8);
        ASSERT_EQ(display->CreateSurface(z, &depth), OK);
        ASSERT_EQ(back->AddAttachedSurface(depth), OK);
        ASSERT_EQ(d3d->CreateDevice(DEVICE_TNLHAL, back, &device), OK);
        Viewport v{0, 0, w, h, 0.0f, 1.0f};
        ASSERT_EQ(device->SetViewport(v), OK);
    }

    // The window's primary surface, clipped to the window, as the game presents to.
    void MakeWindowPrimary(Ref<Surface>& primary)
    {
        SurfaceDesc pd;
        pd.flags = SD_CAPS;
        pd.caps = SCAPS_PRIMARYSURFACE;
        ASSERT_EQ(display->CreateSurface(pd, &primary), OK);
        Ref<Clipper> clipper;
        ASSERT_EQ(display->CreateClipper(0, &clipper), OK);
        clipper->SetWindow(window);
        primary->SetClipper(clipper);
    }

    // A W x H target drawn with vertex colours alone: no depth test, no
    // culling, no lighting, no texture.
    void MakeVertexColourTarget()
    {
        MakeTarget(W, H, FormatXRGB8888());
        device->SetRenderState(RS_ZENABLE, ZB_FALSE);
        device->SetRenderState(RS_CULLMODE, CULL_NONE);
        device->SetRenderState(RS_LIGHTING, 0);
        device->SetTextureStageState(0, TSS_COLOROP, TOP_DISABLE);
    }

    TestImage ReadBack()
    {
        TestImage img;
        SurfaceDesc d;
        EXPECT_EQ(back->Lock(nullptr, d, LOCK_WAIT | LOCK_READONLY), OK);
        img.width = d.width;
        img.height = d.height;
        for (std::uint32_t y = 0; y < d.height; ++y)
            for (std::uint32_t x = 0; x < d.width; ++x) {
                std::uint32_t v = 0;
                const std::uint8_t* p = static_cast<std::uint8_t*>(d.surface) + std::size_t(y) * d.pitch;
                if (d.pixelFormat.bitCount == 32) {
                    std::memcpy(&v, p + x * 4, 4);
                    v &= 0xFFFFFF;
                } else {
                    std::uint16_t s;
                    std::memcpy(&s, p + x * 2, 2);
                    v = std::uint32_t((s >> 11) * 255 / 31) << 16 |
                        std::uint32_t(((s >> 5) & 63) * 255 / 63) << 8 | std::uint32_t((s & 31) * 255 / 31);
                }
                img.pixels.push_back(v);
            }
        back->Unlock(nullptr);
        return img;
    }

    Window window = nullptr;
    Display* display = nullptr;
    Direct3D* d3d = nullptr;
    Ref<Surface> back, depth;
    Ref<Device> device;
};

TEST_F(GfxGLTest, EnumeratesOneDriverWithHardwareAndSoftwareDevicesAndModes)
{
    int drivers = 0;
    GetGLSystem()->EnumerateDrivers(
        [](const Guid* guid, const char*, const char*, void* c) {
            EXPECT_EQ(guid, nullptr);
            ++*static_cast<int*>(c);
            return true;
        },
        &drivers, 7);
    EXPECT_EQ(drivers, 1);
    std::vector<DeviceDesc> devices;
    d3d->EnumDevices(
        [](const char*, const char*, const DeviceDesc& d, void* c) {
            static_cast<std::vector<DeviceDesc>*>(c)->push_back(d);
            return true;
        },
        &devices);
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_TRUE(devices[0].devCaps & DEVCAPS_HWRASTERIZATION);
    EXPECT_FALSE(devices[1].devCaps & DEVCAPS_HWRASTERIZATION);
    // The fake's hardware transform-and-light device is this one: the same
    // record but for the texture units and size the GL driver reports.
    DeviceDesc fake = FakeProfile::SingleCard().drivers[0].devices[2].desc;
    const DeviceDesc& gl = devices[0];
    fake.maxTextureBlendStages = gl.maxTextureBlendStages;
    fake.maxSimultaneousTextures = gl.maxSimultaneousTextures;
    fake.maxTextureWidth = fake.maxTextureHeight = fake.maxTextureAspectRatio = gl.maxTextureWidth;
    const std::pair<const char*, std::uint32_t> fields[][2] = {
        {{"devCaps", fake.devCaps}, {"", gl.devCaps}},
        {{"rasterCaps", fake.triCaps.rasterCaps}, {"", gl.triCaps.rasterCaps}},
        {{"srcBlendCaps", fake.triCaps.srcBlendCaps}, {"", gl.triCaps.srcBlendCaps}},
        {{"destBlendCaps", fake.triCaps.destBlendCaps}, {"", gl.triCaps.destBlendCaps}},
        {{"line destBlendCaps", fake.lineCaps.destBlendCaps}, {"", gl.lineCaps.destBlendCaps}},
        {{"textureCaps", fake.triCaps.textureCaps}, {"", gl.triCaps.textureCaps}},
        {{"textureFilterCaps", fake.triCaps.textureFilterCaps}, {"", gl.triCaps.textureFilterCaps}},
        {{"textureAddressCaps", fake.triCaps.textureAddressCaps}, {"", gl.triCaps.textureAddressCaps}},
        {{"maxTextureRepeat", fake.maxTextureRepeat}, {"", gl.maxTextureRepeat}},
        {{"stencilCaps", fake.stencilCaps}, {"", gl.stencilCaps}},
        {{"fvfCaps", fake.fvfCaps}, {"", gl.fvfCaps}},
        {{"textureOpCaps", fake.textureOpCaps}, {"", gl.textureOpCaps}},
        {{"maxActiveLights", fake.maxActiveLights}, {"", gl.maxActiveLights}},
    };
    for (const auto& f : fields)
        EXPECT_EQ(f[0].second, f[1].second) << f[0].first;
    EXPECT_TRUE(fake.deviceType == gl.deviceType);
    std::vector<SurfaceDesc> modes;
    display->EnumDisplayModes(
        0,
        [](const SurfaceDesc& m, void* c) {
            static_cast<std::vector<SurfaceDesc>*>(c)->push_back(m);
            return true;
        },
        &modes);
    ASSERT_FALSE(modes.empty());
    for (const SurfaceDesc& m : modes)
        EXPECT_TRUE(m.pixelFormat.bitCount == 16 || m.pixelFormat.bitCount == 32);
    // The display's own modes as SDL reports them (the offscreen driver
    // reports none: the window's own size and the desktop's stand in), then the standard
    // sizes one of them holds, marked as shown scaled.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> own;
    for (int i = 0; i < SDL_GetNumDisplayModes(0); ++i) {
        SDL_DisplayMode m;
        if (SDL_GetDisplayMode(0, i, &m) == 0 && m.w > 0 && m.h > 0)
            own.push_back({std::uint32_t(m.w), std::uint32_t(m.h)});
    }
    if (own.empty()) {
        own.push_back({W, H});
        SDL_DisplayMode desktop;
        if (SDL_GetDesktopDisplayMode(0, &desktop) == 0 && desktop.w > 0 && desktop.h > 0)
            own.push_back({std::uint32_t(desktop.w), std::uint32_t(desktop.h)});
    }
    std::uint32_t widest = 0, tallest = 0;
    for (const auto& size : own) {
        const std::uint32_t w = size.first, h = size.second;
        widest = std::max(widest, w);
        tallest = std::max(tallest, h);
        EXPECT_TRUE(std::any_of(modes.begin(), modes.end(),
                                [&](const SurfaceDesc& m) {
                                    return m.width == w && m.height == h && !(m.flags & SD_SCALEDMODE);
                                }))
            << w << "x" << h << " is not offered";
    }
    for (const SurfaceDesc& m : modes) {
        if (m.flags & SD_SCALEDMODE) {
            EXPECT_TRUE(m.width <= widest && m.height <= tallest) << m.width << "x" << m.height;
        }
    }
    SurfaceDesc mode;
    ASSERT_EQ(display->GetDisplayMode(mode), OK);
    EXPECT_TRUE(mode.pixelFormat.bitCount == 16 || mode.pixelFormat.bitCount == 32);
}

TEST_F(GfxGLTest, ClearedRectangleReadsBackExactly)
{
    for (PixelFormat format : {FormatXRGB8888(), FormatRGB565()}) {
        back.p = nullptr;
        MakeTarget(W, H, format);
        device->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER | CLEAR_STENCIL, 0xFF000000, 1.0f, 0);
        Rect r{10, 20, 50, 40};
        device->Clear(1, &r, CLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
        TestImage img = ReadBack();
        for (std::uint32_t y = 0; y < H; ++y)
            for (std::uint32_t x = 0; x < W; ++x) {
                bool inside = std::int32_t(x) >= r.left && std::int32_t(x) < r.right &&
                              std::int32_t(y) >= r.top && std::int32_t(y) < r.bottom;
                ASSERT_EQ(img.pixels[y * W + x], inside ? 0xFF0000u : 0u) << x << "," << y;
            }
        device.p->Release();
        device.p = nullptr;
        depth.p->Release();
        depth.p = nullptr;
        back.p->Release();
        back.p = nullptr;
    }
}

// A rectangle lock reads only its pixels, rows top-down like a whole lock;
// rectangles outside the surface or empty are refused, and a read-only
// unlock leaves the target as it was.
TEST_F(GfxGLTest, RectangleLockReadsOnePixelAsTheWholeLockDoes)
{
    MakeTarget(W, H, FormatXRGB8888());
    device->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER | CLEAR_STENCIL, 0xFF000000, 1.0f, 0);
    Rect red{10, 20, 50, 40};
    device->Clear(1, &red, CLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
    struct Case {
        std::int32_t x, y;
        std::uint32_t expected;
    };
    for (Case c : {Case{10, 20, 0xFF0000u}, Case{49, 39, 0xFF0000u}, Case{50, 39, 0u}, Case{10, 19, 0u},
                   Case{0, 0, 0u}, Case{std::int32_t(W) - 1, std::int32_t(H) - 1, 0u}}) {
        Rect one{c.x, c.y, c.x + 1, c.y + 1};
        SurfaceDesc d;
        ASSERT_EQ(back->Lock(&one, d, LOCK_WAIT | LOCK_READONLY), OK);
        EXPECT_EQ(d.width, 1u);
        EXPECT_EQ(d.height, 1u);
        std::uint32_t v = 0;
        std::memcpy(&v, d.surface, 4);
        // A second lock while locked is refused.
        SurfaceDesc again;
        EXPECT_EQ(back->Lock(nullptr, again, LOCK_WAIT | LOCK_READONLY), ERR_SURFACEBUSY);
        EXPECT_EQ(back->Unlock(&one), OK);
        EXPECT_EQ(v & 0xFFFFFF, c.expected) << c.x << "," << c.y;
    }
    for (Rect bad :
         {Rect{-1, 0, 1, 1}, Rect{0, 0, std::int32_t(W) + 1, 1}, Rect{5, 5, 5, 6}, Rect{5, 6, 6, 5}}) {
        SurfaceDesc d;
        EXPECT_EQ(back->Lock(&bad, d, LOCK_WAIT | LOCK_READONLY), ERR_INVALIDPARAMS);
    }
    // A writing rectangle lock puts its pixels back.
    Rect patch{60, 60, 62, 61};
    SurfaceDesc d;
    ASSERT_EQ(back->Lock(&patch, d, LOCK_WAIT), OK);
    const std::uint32_t green = 0xFF00FF00u;
    std::memcpy(static_cast<std::uint8_t*>(d.surface) + 4, &green, 4);
    ASSERT_EQ(back->Unlock(&patch), OK);
    TestImage img = ReadBack();
    EXPECT_EQ(img.pixels[60 * W + 60], 0u);
    EXPECT_EQ(img.pixels[60 * W + 61], 0x00FF00u);
    EXPECT_EQ(img.pixels[25 * W + 15], 0xFF0000u);
}

TEST_F(GfxGLTest, WindowedPresentCopiesUnscaledToTheClientArea)
{
    MakeTarget(W / 2, H / 2, FormatXRGB8888());
    Ref<Surface> primary;
    ASSERT_NO_FATAL_FAILURE(MakeWindowPrimary(primary));
    device->Clear(0, nullptr, CLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
    std::int32_t x = 0, y = 0;
    GetGLSystem()->ClientToScreen(window, x, y);
    Rect dst{x, y, x + std::int32_t(W / 2), y + std::int32_t(H / 2)};
    ASSERT_EQ(primary->Blt(&dst, back, nullptr, BLT_WAIT, nullptr), OK);
    std::uint32_t w = 0, h = 0;
    std::vector<std::uint32_t> px;
    ASSERT_TRUE(ReadWindowPixels(window, w, h, px));
    ASSERT_EQ(w, W);
    EXPECT_EQ(px[0], 0x00FF00u);
    EXPECT_EQ(px[(H / 2 - 1) * W + W / 2 - 1], 0x00FF00u);
    EXPECT_EQ(px[(H / 2) * W], 0u);
    EXPECT_EQ(px[W / 2], 0u);
}

// A window whose manager made it larger than the program asked for (here:
// the program's picture is a quarter of it) shows the picture scaled to the
// whole window, with no black margin.
TEST_F(GfxGLTest, PresentScalesThePictureToTheWindowItGot)
{
    MakeTarget(W / 2, H / 2, FormatXRGB8888());
    Ref<Surface> primary;
    ASSERT_NO_FATAL_FAILURE(MakeWindowPrimary(primary));
    SetWindowPictureSize(window, W / 2, H / 2);
    device->Clear(0, nullptr, CLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
    std::int32_t x = 0, y = 0;
    GetGLSystem()->ClientToScreen(window, x, y);
    Rect dst{x, y, x + std::int32_t(W / 2), y + std::int32_t(H / 2)};
    ASSERT_EQ(primary->Blt(&dst, back, nullptr, BLT_WAIT, nullptr), OK);
    SetWindowPictureSize(window, W, H);
    std::uint32_t w = 0, h = 0;
    std::vector<std::uint32_t> px;
    ASSERT_TRUE(ReadWindowPixels(window, w, h, px));
    ASSERT_EQ(w, W);
    ASSERT_EQ(h, H);
    for (std::uint32_t at : {0u, W - 1, (H - 1) * W, H * W - 1, (H / 2) * W + W / 2})
        EXPECT_EQ(px[at], 0x00FF00u) << at;
}

struct FormatCase {
    const char* name;
    PixelFormat format;
    int tolerance;
};

// 4x4 blocks of one colour each: RGB565-exact colours, so every format holds them.
void FillSource(const PixelFormat& f, std::uint32_t size, std::vector<std::uint8_t>& pixels,
                std::int32_t pitch, std::uint32_t* expect)
{
    const std::uint32_t colors[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    for (std::uint32_t y = 0; y < size; ++y)
        for (std::uint32_t x = 0; x < size; ++x) {
            std::uint32_t c = colors[((x / 4) + (y / 4)) % 4];
            expect[y * size + x] = c & 0xFFFFFF;
            std::uint8_t* p = pixels.data() + std::size_t(y) * pitch;
            std::uint32_t r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
            if (f.flags & PF_PALETTEINDEXED8) {
                p[x] = std::uint8_t(((x / 4) + (y / 4)) % 4);
            } else if (f.bitCount == 32) {
                std::memcpy(p + x * 4, &c, 4);
            } else {
                std::uint16_t v = 0;
                if (f.greenMask == 0x7E0)
                    v = std::uint16_t((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
                else if (f.greenMask == 0x3E0)
                    v = std::uint16_t(0x8000 | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
                else
                    v = std::uint16_t(0xF000 | (r >> 4) << 8 | (g >> 4) << 4 | (b >> 4));
                std::memcpy(p + x * 2, &v, 2);
            }
        }
}

// DXT blocks of one colour: colour0 = colour1 = c (565), indices 0.
void FillDxt(std::uint32_t fourCC, std::uint32_t size, std::vector<std::uint8_t>& pixels,
             std::uint32_t* expect)
{
    const std::uint16_t colors[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
    const std::uint32_t rgb[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    std::size_t blockBytes = fourCC == FOURCC_DXT1 ? 8 : 16;
    std::size_t blocks = size / 4;
    for (std::size_t by = 0; by < blocks; ++by)
        for (std::size_t bx = 0; bx < blocks; ++bx) {
            std::uint8_t* b = pixels.data() + (by * blocks + bx) * blockBytes;
            std::size_t k = (bx + by) % 4;
            if (blockBytes == 16) {
                std::memset(b, 0xFF, 8); // alpha: opaque (DXT3 nibbles; DXT5 endpoints 255 and indices 7s)
                if (fourCC == FOURCC_DXT5) {
                    b[0] = 255;
                    b[1] = 255;
                    std::memset(b + 2, 0, 6);
                }
                b += 8;
            }
            b[0] = std::uint8_t(colors[k]);
            b[1] = std::uint8_t(colors[k] >> 8);
            b[2] = b[0];
            b[3] = b[1];
            std::memset(b + 4, 0, 4);
            for (std::size_t y = 0; y < 4; ++y)
                for (std::size_t x = 0; x < 4; ++x)
                    expect[(by * 4 + y) * size + bx * 4 + x] = rgb[k];
        }
}

TEST_F(GfxGLTest, EveryTextureFormatUploadsAndSamplesBackTexelForTexel)
{
    MakeTarget(W, H, FormatXRGB8888());
    const FormatCase cases[] = {
        {"555", FormatRGB555(), 8},
        {"565", FormatRGB565(), 8},
        {"x888", FormatXRGB8888(), 0},
        {"1555", FormatARGB1555(), 8},
        {"4444", FormatARGB4444(), 17},
        {"8888", FormatARGB8888(), 0},
        {"pal8", FormatPal8(), 0},
        {"dxt1", FormatFourCC(FOURCC_DXT1), 8},
        {"dxt3", FormatFourCC(FOURCC_DXT3), 8},
        {"dxt5", FormatFourCC(FOURCC_DXT5), 8},
    };
    constexpr std::uint32_t S = 32;
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.name);
        SurfaceDesc sd;
        sd.flags = SD_CAPS | SD_WIDTH | SD_HEIGHT | SD_PIXELFORMAT;
        sd.caps = SCAPS_TEXTURE | SCAPS_SYSTEMMEMORY;
        sd.width = sd.height = S;
        sd.pixelFormat = c.format;
        Ref<Surface> staging, texture;
        ASSERT_EQ(display->CreateSurface(sd, &staging), OK);
        sd.caps = SCAPS_TEXTURE | SCAPS_VIDEOMEMORY;
        ASSERT_EQ(display->CreateSurface(sd, &texture), OK);
        std::vector<std::uint32_t> expect(S * S);
        SurfaceDesc ld;
        ASSERT_EQ(staging->Lock(nullptr, ld, LOCK_WAIT | LOCK_WRITEONLY), OK);
        std::size_t bytes = ld.flags & SD_PITCH ? std::size_t(ld.pitch) * S : ld.linearSize;
        std::vector<std::uint8_t> px(bytes);
        if (c.format.flags & PF_FOURCC)
            FillDxt(c.format.fourCC, S, px, expect.data());
        else
            FillSource(c.format, S, px, ld.pitch, expect.data());
        std::memcpy(ld.surface, px.data(), bytes);
        staging->Unlock(nullptr);
        if (c.format.flags & PF_PALETTEINDEXED8) {
            PaletteEntry entries[256] = {};
            entries[0] = {255, 0, 0, 255};
            entries[1] = {0, 255, 0, 255};
            entries[2] = {0, 0, 255, 255};
            entries[3] = {255, 255, 255, 255};
            Ref<Palette> pal;
            ASSERT_EQ(display->CreatePalette(PCAPS_8BIT | PCAPS_ALLOW256, entries, &pal), OK);
            texture->SetPalette(pal);
        }
        ASSERT_EQ(texture->Blt(nullptr, staging, nullptr, 0, nullptr), OK);

        // A screen-space rectangle maps the texture one texel per pixel at (8, 8).
        struct V {
            float x, y, z, rhw;
            std::uint32_t color;
            float u, v;
        } quad[4];
        const float x0 = 8 - 0.5f, y0 = 8 - 0.5f;
        for (int k = 0; k < 4; ++k)
            quad[k] = {x0 + (k >= 2 ? S : 0), y0 + (k & 1 ? S : 0), 0.0f, 1.0f, 0xFFFFFFFF,
                       k >= 2 ? 1.0f : 0.0f,  k & 1 ? 1.0f : 0.0f};
        device->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        device->SetRenderState(RS_ZENABLE, ZB_FALSE);
        device->SetRenderState(RS_LIGHTING, 0);
        // The quad winds counter-clockwise on the screen: culling clockwise faces keeps it.
        device->SetRenderState(RS_CULLMODE, CULL_CW);
        device->SetTexture(0, texture);
        device->SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1);
        device->SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
        const std::uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
        ASSERT_EQ(device->DrawIndexedPrimitive(PT_TRIANGLELIST, FVF_XYZRHW | FVF_DIFFUSE | FVF_TEX1, quad, 4,
                                               idx, 6, 0),
                  OK);
        device->SetTexture(0, nullptr);
        TestImage img = ReadBack();
        for (std::uint32_t y = 0; y < S; ++y)
            for (std::uint32_t x = 0; x < S; ++x) {
                std::uint32_t got = img.pixels[(y + 8) * W + x + 8], want = expect[y * S + x];
                for (int s = 0; s < 24; s += 8)
                    ASSERT_NEAR(int((got >> s) & 0xFF), int((want >> s) & 0xFF), c.tolerance)
                        << x << "," << y << " got " << std::hex << got << " want " << want;
            }
        EXPECT_EQ(img.pixels[7 * W + 7], 0u);
        EXPECT_EQ(img.pixels[(8 + S) * W + 8 + S], 0u);
    }
    // Culling counter-clockwise faces removes it.
    device->SetRenderState(RS_CULLMODE, CULL_CCW);
    device->Clear(0, nullptr, CLEAR_TARGET, 0xFF000000, 1.0f, 0);
    struct P {
        float x, y, z, rhw;
    } quad[4] = {{0, 0, 0, 1}, {0, 16, 0, 1}, {16, 0, 0, 1}, {16, 16, 0, 1}};
    const std::uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
    device->SetTextureStageState(0, TSS_COLOROP, TOP_DISABLE);
    ASSERT_EQ(device->DrawIndexedPrimitive(PT_TRIANGLELIST, FVF_XYZRHW, quad, 4, idx, 6, 0), OK);
    EXPECT_EQ(ReadBack().pixels[4 * W + 4], 0u);
    device->SetRenderState(RS_CULLMODE, CULL_CW);
    ASSERT_EQ(device->DrawIndexedPrimitive(PT_TRIANGLELIST, FVF_XYZRHW, quad, 4, idx, 6, 0), OK);
    EXPECT_EQ(ReadBack().pixels[4 * W + 4], 0xFFFFFFu);
}

// One pixel of a target, as 0xRRGGBB. Reading is a GL use of its own, so the
// tests below read only after their last draw.
std::uint32_t PixelAt(Surface* target, std::uint32_t x, std::uint32_t y)
{
    SurfaceDesc ld;
    EXPECT_EQ(target->Lock(nullptr, ld, LOCK_WAIT | LOCK_READONLY), OK);
    std::uint32_t v = 0;
    std::memcpy(&v, static_cast<std::uint8_t*>(ld.surface) + y * ld.pitch + 4 * x, 4);
    target->Unlock(nullptr);
    return v & 0xFFFFFF;
}

// A 16 x 16 screen square at (x, 0), with texture coordinates.
struct ScreenSquare {
    struct V {
        float x, y, z, rhw, u, v;
    } v[4];
    explicit ScreenSquare(float x)
        : v{{x, 0, 0, 1, 0, 0}, {x, 16, 0, 1, 0, 1}, {x + 16, 0, 0, 1, 1, 0}, {x + 16, 16, 0, 1, 1, 1}}
    {
    }
};
const std::uint16_t kSquare[6] = {0, 1, 2, 2, 1, 3};

// A texture whose texels were never written samples black: opaque in a
// format without alpha, clear in one with alpha; once written, its texels.
TEST_F(GfxGLTest, UnwrittenTexturesSampleBlackUntilWritten)
{
    MakeTarget(W, H, FormatXRGB8888());
    const struct {
        const char* name;
        PixelFormat format;
        bool opaque;
    } cases[] = {
        {"565", FormatRGB565(), true},
        {"x888", FormatXRGB8888(), true},
        {"8888", FormatARGB8888(), false},
        {"4444", FormatARGB4444(), false},
        {"pal8", FormatPal8(), false},
        {"dxt1", FormatFourCC(FOURCC_DXT1), true},
        {"dxt5", FormatFourCC(FOURCC_DXT5), false},
    };
    device->SetRenderState(RS_ZENABLE, ZB_FALSE);
    device->SetRenderState(RS_LIGHTING, 0);
    device->SetRenderState(RS_CULLMODE, CULL_NONE);
    device->SetRenderState(RS_ALPHABLENDENABLE, 1);
    device->SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
    device->SetRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
    device->SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1);
    device->SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
    device->SetTextureStageState(0, TSS_ALPHAOP, TOP_SELECTARG1);
    device->SetTextureStageState(0, TSS_ALPHAARG1, TA_TEXTURE);
    const ScreenSquare square(8);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SurfaceDesc sd;
        sd.flags = SD_CAPS | SD_WIDTH | SD_HEIGHT | SD_PIXELFORMAT;
        sd.caps = SCAPS_TEXTURE | SCAPS_VIDEOMEMORY;
        sd.width = sd.height = 16;
        sd.pixelFormat = c.format;
        Ref<Surface> texture;
        ASSERT_EQ(display->CreateSurface(sd, &texture), OK);
        device->SetTexture(0, texture);
        device->Clear(0, nullptr, CLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0);
        ASSERT_EQ(
            device->DrawIndexedPrimitive(PT_TRIANGLELIST, FVF_XYZRHW | FVF_TEX1, square.v, 4, kSquare, 6, 0),
            OK);
        EXPECT_EQ(ReadBack().pixels[16 * W + 16], c.opaque ? 0x000000u : 0xFFFFFFu);
    }
    // Written: its own texels, opaque red.
    SurfaceDesc sd;
    sd.flags = SD_CAPS | SD_WIDTH | SD_HEIGHT | SD_PIXELFORMAT;
    sd.caps = SCAPS_TEXTURE | SCAPS_VIDEOMEMORY;
    sd.width = sd.height = 16;
    sd.pixelFormat = FormatARGB8888();
    Ref<Surface> texture;
    ASSERT_EQ(display->CreateSurface(sd, &texture), OK);
    device->SetTexture(0, texture);
    SurfaceDesc ld;
    ASSERT_EQ(texture->Lock(nullptr, ld, LOCK_WAIT | LOCK_WRITEONLY), OK);
    for (std::uint32_t y = 0; y < 16; ++y)
        for (std::uint32_t x = 0; x < 16; ++x) {
            const std::uint32_t red = 0xFFFF0000u;
            std::memcpy(static_cast<std::uint8_t*>(ld.surface) + std::size_t(y) * ld.pitch + x * 4, &red, 4);
        }
    ASSERT_EQ(texture->Unlock(nullptr), OK);
    device->Clear(0, nullptr, CLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0);
    ASSERT_EQ(
        device->DrawIndexedPrimitive(PT_TRIANGLELIST, FVF_XYZRHW | FVF_TEX1, square.v, 4, kSquare, 6, 0), OK);
    device->SetTexture(0, nullptr);
    EXPECT_EQ(ReadBack().pixels[16 * W + 16], 0xFF0000u);
}

// Visibility queries count the samples of the draws between begin and end
// that pass the depth test; misuse is refused.
TEST_F(GfxGLTest, VisibilityQueriesCountSamplesPassingTheDepthTest)
{
    MakeTarget(W, H, FormatXRGB8888());
    device->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    device->SetTextureStageState(0, TSS_COLOROP, TOP_DISABLE);
    device->SetRenderState(RS_CULLMODE, CULL_NONE);
    device->SetRenderState(RS_ZENABLE, ZB_TRUE);
    device->SetRenderState(RS_ZFUNC, CMP_LESSEQUAL);
    device->SetRenderState(RS_ZWRITEENABLE, 1);
    // A wall at depth 0.5 over the left half.
    struct P {
        float x, y, z, rhw;
    };
    const float half = float(W) / 2.0f;
    P wall[4] = {{0, 0, 0.5f, 1}, {0, float(H), 0.5f, 1}, {half, 0, 0.5f, 1}, {half, float(H), 0.5f, 1}};
    ASSERT_EQ(device->DrawIndexedPrimitive(PT_TRIANGLELIST, FVF_XYZRHW, wall, 4, kSquare, 6, 0), OK);
    device->SetRenderState(RS_ZWRITEENABLE, 0);
    struct Case {
        float x, z;
        std::uint32_t samples;
    };
    const Case cases[] = {{10, 0.7f, 0}, {10, 0.3f, 16}, {100, 0.7f, 16}, {half - 2, 0.7f, 8}};
    for (std::uint32_t slot = 0; slot < 4; ++slot) {
        const Case& c = cases[slot];
        P square[4] = {{c.x, 10, c.z, 1}, {c.x, 14, c.z, 1}, {c.x + 4, 10, c.z, 1}, {c.x + 4, 14, c.z, 1}};
        ASSERT_EQ(device->BeginVisibilityQuery(slot), OK);
        EXPECT_EQ(device->BeginVisibilityQuery(slot + 1), ERR_INVALIDPARAMS); // one open at a time
        ASSERT_EQ(device->DrawIndexedPrimitive(PT_TRIANGLELIST, FVF_XYZRHW, square, 4, kSquare, 6, 0), OK);
        EXPECT_EQ(device->EndVisibilityQuery(slot + 1), ERR_INVALIDPARAMS);
        ASSERT_EQ(device->EndVisibilityQuery(slot), OK);
    }
    for (std::uint32_t slot = 0; slot < 4; ++slot) {
        std::uint32_t samples = 99;
        ASSERT_EQ(device->GetVisibilityQueryResult(slot, samples), OK);
        EXPECT_EQ(samples, cases[slot].samples) << slot;
    }
    std::uint32_t samples = 99;
    EXPECT_EQ(device->GetVisibilityQueryResult(10, samples), ERR_INVALIDPARAMS); // never asked
    EXPECT_EQ(samples, 0u);
    EXPECT_EQ(device->BeginVisibilityQuery(VISIBILITY_QUERY_SLOTS), ERR_INVALIDPARAMS);
    EXPECT_EQ(device->EndVisibilityQuery(0), ERR_INVALIDPARAMS);
}

// The device hands GL its render states again only when they may differ from
// what GL holds: after a change, after another device drew, and after its
// target gained a stencil buffer.
TEST_F(GfxGLTest, RenderStatesReachGLAfterChangesOtherDevicesAndANewStencil)
{
    MakeTarget(W, H, FormatXRGB8888());
    SurfaceDesc d;
    d.flags = SD_CAPS | SD_WIDTH | SD_HEIGHT | SD_PIXELFORMAT;
    d.caps = SCAPS_3DDEVICE | SCAPS_VIDEOMEMORY;
    d.width = W;
    d.height = H;
    d.pixelFormat = FormatXRGB8888();
    Ref<Surface> other;
    ASSERT_EQ(display->CreateSurface(d, &other), OK);
    Ref<Device> otherDevice;
    ASSERT_EQ(d3d->CreateDevice(DEVICE_TNLHAL, other, &otherDevice), OK);

    // A white square at (x, 0); the pixel at (x + 4, 4) tells whether it landed.
    auto drawWhite = [](Device* dev, float x) {
        ScreenSquare square(x);
        dev->SetRenderState(RS_ZENABLE, ZB_FALSE);
        dev->SetRenderState(RS_CULLMODE, CULL_NONE);
        dev->SetTextureStageState(0, TSS_COLOROP, TOP_DISABLE);
        return dev->DrawIndexedPrimitive(PT_TRIANGLELIST, FVF_XYZRHW | FVF_TEX1, square.v, 4, kSquare, 6, 0);
    };

    // Blending that keeps the destination: the square leaves the target black.
    device->Clear(0, nullptr, CLEAR_TARGET, 0xFF000000, 1.0f, 0);
    device->SetRenderState(RS_ALPHABLENDENABLE, 1);
    device->SetRenderState(RS_SRCBLEND, BLEND_ZERO);
    device->SetRenderState(RS_DESTBLEND, BLEND_ONE);
    ASSERT_EQ(drawWhite(device, 0), OK);
    // Another device without blending draws in between; the first keeps its own states.
    otherDevice->Clear(0, nullptr, CLEAR_TARGET, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(drawWhite(otherDevice, 0), OK);
    ASSERT_EQ(drawWhite(device, 16), OK);
    // A change after a draw reaches the next draw.
    device->SetRenderState(RS_ALPHABLENDENABLE, 0);
    ASSERT_EQ(drawWhite(device, 32), OK);

    // A stencil test that never passes does nothing without a stencil buffer...
    otherDevice->SetRenderState(RS_STENCILENABLE, 1);
    otherDevice->SetRenderState(RS_STENCILFUNC, CMP_NEVER);
    ASSERT_EQ(drawWhite(otherDevice, 16), OK);
    // ...and rejects every pixel once one is attached, no state having changed.
    SurfaceDesc z = d;
    z.caps = SCAPS_ZBUFFER | SCAPS_VIDEOMEMORY;
    z.pixelFormat = FormatZ(24, 8);
    Ref<Surface> stencil;
    ASSERT_EQ(display->CreateSurface(z, &stencil), OK);
    ASSERT_EQ(other->AddAttachedSurface(stencil), OK);
    ASSERT_EQ(drawWhite(otherDevice, 32), OK);
    otherDevice->SetRenderState(RS_STENCILENABLE, 0);
    ASSERT_EQ(drawWhite(otherDevice, 48), OK);

    EXPECT_EQ(PixelAt(back, 4, 4), 0u);
    EXPECT_EQ(PixelAt(back, 20, 4), 0u);
    EXPECT_EQ(PixelAt(back, 36, 4), 0xFFFFFFu);
    EXPECT_EQ(PixelAt(other, 4, 4), 0xFFFFFFu);
    EXPECT_EQ(PixelAt(other, 20, 4), 0xFFFFFFu);
    EXPECT_EQ(PixelAt(other, 36, 4), 0u);
    EXPECT_EQ(PixelAt(other, 52, 4), 0xFFFFFFu);
}

// What GL may hold besides the device's own states: a material colour left
// by vertex colours, a texture unit an upload rebound, another target.
TEST_F(GfxGLTest, DrawsSeeTheirOwnStatesAfterColourTrackingUploadsAndTargetSwitches)
{
    MakeTarget(W, H, FormatXRGB8888());
    device->Clear(0, nullptr, CLEAR_TARGET, 0xFF000000, 1.0f, 0);
    device->SetRenderState(RS_ZENABLE, ZB_FALSE);
    device->SetRenderState(RS_CULLMODE, CULL_NONE);
    device->SetTextureStageState(0, TSS_COLOROP, TOP_DISABLE);

    // Lit halves of the target facing a white light: the left one takes its
    // diffuse colour from red vertices, the right one from the green material.
    struct Lit {
        float x, y, z, nx, ny, nz;
        std::uint32_t color;
    } lit[4];
    struct Plain {
        float x, y, z, nx, ny, nz;
    } plain[4];
    for (int k = 0; k < 4; ++k) {
        const float y = k & 1 ? 1.0f : -1.0f;
        lit[k] = {k >= 2 ? 0.0f : -1.0f, y, 0.5f, 0, 0, -1, 0xFFFF0000};
        plain[k] = {k >= 2 ? 1.0f : 0.0f, y, 0.5f, 0, 0, -1};
    }
    Material green{};
    green.diffuse = {0, 1, 0, 1};
    device->SetMaterial(green);
    device->LightEnable(0, true);
    ASSERT_EQ(device->DrawIndexedPrimitive(PT_TRIANGLELIST, FVF_XYZ | FVF_NORMAL | FVF_DIFFUSE, lit, 4,
                                           kSquare, 6, 0),
              OK);
    ASSERT_EQ(device->DrawIndexedPrimitive(PT_TRIANGLELIST, FVF_XYZ | FVF_NORMAL, plain, 4, kSquare, 6, 0),
              OK);

    // Textured squares; the texture is filled again between draws, and a new
    // texture is made, both through the unit the device samples with.
    SurfaceDesc td;
    td.flags = SD_CAPS | SD_WIDTH | SD_HEIGHT | SD_PIXELFORMAT;
    td.caps = SCAPS_TEXTURE | SCAPS_VIDEOMEMORY;
    td.width = td.height = 8;
    td.pixelFormat = FormatXRGB8888();
    Ref<Surface> texture;
    ASSERT_EQ(display->CreateSurface(td, &texture), OK);
    auto fill = [&texture](std::uint32_t color) {
        SurfaceDesc ld;
        ASSERT_EQ(texture->Lock(nullptr, ld, LOCK_WAIT | LOCK_WRITEONLY), OK);
        for (std::uint32_t y = 0; y < 8; ++y)
            for (std::uint32_t x = 0; x < 8; ++x)
                std::memcpy(static_cast<std::uint8_t*>(ld.surface) + y * ld.pitch + 4 * x, &color, 4);
        texture->Unlock(nullptr);
    };
    auto drawTextured = [this](float x) {
        ScreenSquare square(x);
        return device->DrawIndexedPrimitive(PT_TRIANGLELIST, FVF_XYZRHW | FVF_TEX1, square.v, 4, kSquare, 6,
                                            0);
    };
    device->SetRenderState(RS_LIGHTING, 0);
    device->SetTexture(0, texture);
    device->SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1);
    device->SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
    fill(0xFF0000FF);
    ASSERT_EQ(drawTextured(0), OK);
    fill(0xFFFFFF00);
    ASSERT_EQ(drawTextured(16), OK);
    Ref<Surface> another;
    ASSERT_EQ(display->CreateSurface(td, &another), OK);
    ASSERT_EQ(drawTextured(32), OK);

    // The same draw on another target, then on the first again.
    SurfaceDesc od = td;
    od.caps = SCAPS_3DDEVICE | SCAPS_VIDEOMEMORY;
    od.width = W;
    od.height = H;
    Ref<Surface> other;
    ASSERT_EQ(display->CreateSurface(od, &other), OK);
    ASSERT_EQ(device->SetRenderTarget(other, 0), OK);
    ASSERT_EQ(drawTextured(48), OK);
    ASSERT_EQ(device->SetRenderTarget(back, 0), OK);
    ASSERT_EQ(drawTextured(64), OK);

    EXPECT_EQ(PixelAt(back, 40, 100), 0xFF0000u);
    EXPECT_EQ(PixelAt(back, 120, 100), 0x00FF00u);
    EXPECT_EQ(PixelAt(back, 4, 4), 0x0000FFu);
    EXPECT_EQ(PixelAt(back, 20, 4), 0xFFFF00u);
    EXPECT_EQ(PixelAt(back, 36, 4), 0xFFFF00u);
    EXPECT_EQ(PixelAt(back, 52, 4), 0xFF0000u);
    EXPECT_EQ(PixelAt(other, 52, 4), 0xFFFF00u);
    EXPECT_EQ(PixelAt(back, 68, 4), 0xFFFF00u);
}

// Stages that hand on what came before them are left off in GL; every
// stage still draws as its combiners say, among them the near misses: a
// complemented or other argument, the vertex colour at a later stage, an
// alpha combiner that reads the texture.
TEST_F(GfxGLTest, StagesDrawAsTheirCombinersSayWhetherTheyPassTheirInputOnOrNot)
{
    MakeVertexColourTarget();
    device->Clear(0, nullptr, CLEAR_TARGET, 0xFF000000, 1.0f, 0);
    device->SetRenderState(RS_ALPHABLENDENABLE, 1);
    device->SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
    device->SetRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
    // A clear blue texture; red opaque vertices.
    SurfaceDesc td;
    td.flags = SD_CAPS | SD_WIDTH | SD_HEIGHT | SD_PIXELFORMAT;
    td.caps = SCAPS_TEXTURE | SCAPS_VIDEOMEMORY;
    td.width = td.height = 8;
    td.pixelFormat = FormatARGB8888();
    Ref<Surface> texture;
    ASSERT_EQ(display->CreateSurface(td, &texture), OK);
    SurfaceDesc ld;
    ASSERT_EQ(texture->Lock(nullptr, ld, LOCK_WAIT | LOCK_WRITEONLY), OK);
    for (std::uint32_t y = 0; y < 8; ++y)
        for (std::uint32_t x = 0; x < 8; ++x) {
            const std::uint32_t clearBlue = 0x000000FFu;
            std::memcpy(static_cast<std::uint8_t*>(ld.surface) + y * ld.pitch + 4 * x, &clearBlue, 4);
        }
    ASSERT_EQ(texture->Unlock(nullptr), OK);
    device->SetTexture(0, texture);
    device->SetTexture(1, texture);

    struct Stage {
        std::uint32_t op, arg1, arg2, alphaOp, alpha1, alpha2;
    };
    const Stage off{TOP_DISABLE, TA_TEXTURE, TA_CURRENT, TOP_DISABLE, TA_TEXTURE, TA_CURRENT};
    const struct {
        const char* name;
        Stage first, second;
        std::uint32_t expected;
    } cases[] = {
        {"vertex colour selected",
         {TOP_SELECTARG2, TA_TEXTURE, TA_DIFFUSE, TOP_SELECTARG2, TA_TEXTURE, TA_DIFFUSE},
         off,
         0xFF0000},
        {"current selected, alpha off",
         {TOP_SELECTARG1, TA_CURRENT, TA_TEXTURE, TOP_DISABLE, 0, 0},
         off,
         0xFF0000},
        {"complemented vertex colour",
         {TOP_SELECTARG1, TA_DIFFUSE | TA_COMPLEMENT, 0, TOP_SELECTARG1, TA_DIFFUSE, 0},
         off,
         0x00FFFF},
        {"alpha from the texture",
         {TOP_SELECTARG2, TA_TEXTURE, TA_DIFFUSE, TOP_SELECTARG1, TA_TEXTURE, 0},
         off,
         0},
        {"complemented alpha",
         {TOP_SELECTARG1, TA_DIFFUSE, 0, TOP_SELECTARG1, TA_DIFFUSE | TA_COMPLEMENT, 0},
         off,
         0},
        {"texture, then current",
         {TOP_SELECTARG1, TA_TEXTURE, 0, TOP_SELECTARG1, TA_DIFFUSE, 0},
         {TOP_SELECTARG1, TA_CURRENT, 0, TOP_DISABLE, 0, 0},
         0x0000FF},
        {"texture, then vertex colour",
         {TOP_SELECTARG1, TA_TEXTURE, 0, TOP_SELECTARG1, TA_DIFFUSE, 0},
         {TOP_SELECTARG1, TA_DIFFUSE, 0, TOP_SELECTARG1, TA_CURRENT, 0},
         0xFF0000},
    };
    struct V {
        float x, y, z, rhw;
        std::uint32_t color;
        float u, v;
    };
    float x = 0;
    for (const auto& c : cases) {
        const Stage* stages[2] = {&c.first, &c.second};
        for (std::uint32_t s = 0; s < 2; ++s) {
            device->SetTextureStageState(s, TSS_COLOROP, stages[s]->op);
            device->SetTextureStageState(s, TSS_COLORARG1, stages[s]->arg1);
            device->SetTextureStageState(s, TSS_COLORARG2, stages[s]->arg2);
            device->SetTextureStageState(s, TSS_ALPHAOP, stages[s]->alphaOp);
            device->SetTextureStageState(s, TSS_ALPHAARG1, stages[s]->alpha1);
            device->SetTextureStageState(s, TSS_ALPHAARG2, stages[s]->alpha2);
            device->SetTextureStageState(s, TSS_TEXCOORDINDEX, 0);
        }
        const V quad[4] = {{x, 0, 0, 1, 0xFFFF0000u, 0, 0},
                           {x, 16, 0, 1, 0xFFFF0000u, 0, 1},
                           {x + 16, 0, 0, 1, 0xFFFF0000u, 1, 0},
                           {x + 16, 16, 0, 1, 0xFFFF0000u, 1, 1}};
        ASSERT_EQ(device->DrawIndexedPrimitive(PT_TRIANGLELIST, FVF_XYZRHW | FVF_DIFFUSE | FVF_TEX1, quad, 4,
                                               kSquare, 6, 0),
                  OK);
        x += 16;
    }
    device->SetTexture(0, nullptr);
    device->SetTexture(1, nullptr);
    x = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PixelAt(back, std::uint32_t(x) + 8, 8), c.expected);
        x += 16;
    }
}

// A light's specular colour reaches the picture when it turns from black
// (while no light shines specular, GL is given no power) to white, with
// no change of the material between the draws: the highlight then has the
// material's power, narrow where the half vector leans off the normal.
TEST_F(GfxGLTest, SpecularLightAfterABlackOneShowsTheMaterialsHighlight)
{
    MakeTarget(W, H, FormatXRGB8888());
    device->Clear(0, nullptr, CLEAR_TARGET, 0xFF000000, 1.0f, 0);
    device->SetRenderState(RS_ZENABLE, ZB_FALSE);
    device->SetRenderState(RS_CULLMODE, CULL_NONE);
    device->SetRenderState(RS_LIGHTING, 1);
    device->SetTextureStageState(0, TSS_COLOROP, TOP_DISABLE);
    Material m{};
    m.diffuse = {1, 0, 0, 1};
    m.specular = {0, 0, 1, 1};
    m.power = 40;
    device->SetMaterial(m);
    // From above the viewer, at 45 degrees to the normal: the half vector
    // is 22.5 degrees off it (cos^40 of that is about 0.04).
    Light light{};
    light.type = LIGHT_DIRECTIONAL;
    light.diffuse = {1, 1, 1, 1};
    light.direction = {0, -0.70710678f, -0.70710678f};
    device->SetLight(0, light);
    device->LightEnable(0, true);
    struct Lit {
        float x, y, z, nx, ny, nz;
    } half[4];
    auto draw = [&](float left) {
        for (int k = 0; k < 4; ++k)
            half[k] = {k >= 2 ? left + 1.0f : left, k & 1 ? 1.0f : -1.0f, 0.5f, 0, 0, 1};
        return device->DrawIndexedPrimitive(PT_TRIANGLELIST, FVF_XYZ | FVF_NORMAL, half, 4, kSquare, 6, 0);
    };
    ASSERT_EQ(draw(-1.0f), OK);
    light.specular = {1, 1, 1, 1};
    device->SetLight(0, light);
    ASSERT_EQ(draw(0.0f), OK);
    const std::uint32_t dull = PixelAt(back, W / 4, H / 2), shiny = PixelAt(back, 3 * W / 4, H / 2);
    EXPECT_EQ(dull & 0xFF, 0u);
    EXPECT_EQ(shiny >> 8, dull >> 8); // the same diffuse red
    EXPECT_GT(shiny & 0xFF, 0u);
    EXPECT_LT(shiny & 0xFF, 0x30u);
}

// A vertex buffer draws what it holds now, whether it is refilled before
// every draw or drawn unchanged many times and then refilled.
// A present of a picture holding only its whole clear shows that colour
// without copying it; whatever changed the picture after the clear (a clear
// of a part, a draw, a written lock, a fill) is shown as it is.
TEST_F(GfxGLTest, PresentShowsWhatChangedThePictureAfterItsWholeClear)
{
    MakeVertexColourTarget();
    Ref<Surface> primary;
    ASSERT_NO_FATAL_FAILURE(MakeWindowPrimary(primary));
    const Rect part{10, 20, 50, 40};
    struct Case {
        const char* name;
        std::function<void()> change; // after a whole clear to green
        std::uint32_t atPart, elsewhere;
    };
    const Case cases[] = {
        {"nothing", [] {}, 0x00FF00u, 0x00FF00u},
        {"a clear of a part", [&] { device->Clear(1, &part, CLEAR_TARGET, 0xFFFF0000, 1.0f, 0); }, 0xFF0000u,
         0x00FF00u},
        {"a draw",
         [&] {
             struct V {
                 float x, y, z;
                 std::uint32_t color;
             };
             const V square[4] = {{-1, -1, 0.5f, 0xFF0000FF},
                                  {-1, 1, 0.5f, 0xFF0000FF},
                                  {1, -1, 0.5f, 0xFF0000FF},
                                  {1, 1, 0.5f, 0xFF0000FF}};
             ASSERT_EQ(device->DrawIndexedPrimitive(PT_TRIANGLELIST, FVF_XYZ | FVF_DIFFUSE, square, 4,
                                                    kSquare, 6, 0),
                       OK);
         },
         0x0000FFu, 0x0000FFu},
        {"a written lock",
         [&] {
             SurfaceDesc d;
             ASSERT_EQ(back->Lock(&part, d, LOCK_WAIT), OK);
             for (std::uint32_t y = 0; y < d.height; ++y)
                 for (std::uint32_t x = 0; x < d.width; ++x) {
                     const std::uint32_t white = 0xFFFFFFFFu;
                     std::memcpy(static_cast<std::uint8_t*>(d.surface) + y * d.pitch + x * 4, &white, 4);
                 }
             ASSERT_EQ(back->Unlock(&part), OK);
         },
         0xFFFFFFu, 0x00FF00u},
        {"a fill",
         [&] {
             BltFx fx;
             fx.fillColor = 0xFFFFFF00;
             Rect whole{0, 0, std::int32_t(W), std::int32_t(H)};
             ASSERT_EQ(back->Blt(&whole, nullptr, nullptr, BLT_COLORFILL | BLT_WAIT, &fx), OK);
         },
         0xFFFF00u, 0xFFFF00u},
    };
    std::int32_t x = 0, y = 0;
    GetGLSystem()->ClientToScreen(window, x, y);
    Rect dst{x, y, x + std::int32_t(W), y + std::int32_t(H)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device->Clear(0, nullptr, CLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
        c.change();
        ASSERT_EQ(primary->Blt(&dst, back, nullptr, BLT_WAIT, nullptr), OK);
        std::uint32_t w = 0, h = 0;
        std::vector<std::uint32_t> px;
        ASSERT_TRUE(ReadWindowPixels(window, w, h, px));
        ASSERT_EQ(w, W);
        EXPECT_EQ(px[30 * W + 30], c.atPart);
        EXPECT_EQ(px[100 * W + 100], c.elsewhere);
        EXPECT_EQ(px[5 * W + 5], c.elsewhere);
    }
}

TEST_F(GfxGLTest, VertexBufferDrawsItsLatestContent)
{
    MakeVertexColourTarget();
    VertexBufferDesc vd;
    vd.fvf = FVF_XYZ | FVF_DIFFUSE;
    vd.numVertices = 4;
    Ref<VertexBuffer> vb;
    ASSERT_EQ(d3d->CreateVertexBuffer(vd, &vb, 0), OK);
    // The whole target in one colour.
    auto fill = [&vb](std::uint32_t color) {
        struct V {
            float x, y, z;
            std::uint32_t color;
        };
        void* data = nullptr;
        ASSERT_EQ(vb->Lock(LOCK_WAIT | LOCK_WRITEONLY | LOCK_DISCARDCONTENTS, &data, nullptr), OK);
        const V square[4] = {
            {-1, -1, 0.5f, color}, {-1, 1, 0.5f, color}, {1, -1, 0.5f, color}, {1, 1, 0.5f, color}};
        std::memcpy(data, square, sizeof(square));
        ASSERT_EQ(vb->Unlock(), OK);
    };
    const std::uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
    // Each colour is drawn three times before the next fill, then each draw gets a fill of its own.
    const std::uint32_t colors[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        fill(colors[i]);
        for (int draw = 0; draw < (i < 3 ? 3 : 1); ++draw) {
            ASSERT_EQ(device->DrawIndexedPrimitiveVB(PT_TRIANGLELIST, vb, 0, 4, idx, 6, 0), OK);
            EXPECT_EQ(PixelAt(back, 80, 60), colors[i] & 0xFFFFFFu) << "draw " << draw;
        }
    }
}

// Content that GL reads once goes through the stream ring: a large buffer
// refilled before every draw wraps the ring many times, a refilled small one
// drawn unchanged meanwhile outlives its ring copy, and memory draws too large
// for the ring are drawn from memory; each draw shows its own content.
TEST_F(GfxGLTest, StreamedContentSurvivesTheRingWrapping)
{
    MakeVertexColourTarget();
    struct V {
        float x, y, z;
        std::uint32_t color;
    };
    // A whole-target square in the first four vertices of count.
    auto square = [](V* out, std::uint32_t color) {
        for (int k = 0; k < 4; ++k)
            out[k] = {k & 2 ? 1.0f : -1.0f, k & 1 ? 1.0f : -1.0f, 0.5f, color};
    };
    auto makeBuffer = [&](std::uint32_t vertices, Ref<VertexBuffer>& vb) {
        VertexBufferDesc vd;
        vd.fvf = FVF_XYZ | FVF_DIFFUSE;
        vd.numVertices = vertices;
        ASSERT_EQ(d3d->CreateVertexBuffer(vd, &vb, 0), OK);
    };
    auto fill = [&square](VertexBuffer* vb, std::uint32_t color) {
        void* data = nullptr;
        ASSERT_EQ(vb->Lock(LOCK_WAIT | LOCK_WRITEONLY | LOCK_DISCARDCONTENTS, &data, nullptr), OK);
        square(static_cast<V*>(data), color);
        ASSERT_EQ(vb->Unlock(), OK);
    };
    constexpr std::uint32_t kLarge = 50000; // 800 KB a draw: the stores grow, fill and take turns
    Ref<VertexBuffer> large, small;
    makeBuffer(kLarge, large);
    makeBuffer(4, small);
    const std::uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
    fill(small, 0xFF00FF00);
    ASSERT_EQ(device->DrawIndexedPrimitiveVB(PT_TRIANGLELIST, small, 0, 4, idx, 6, 0), OK);
    fill(small, 0xFF0000FF);
    const std::uint32_t colors[] = {0xFFFF0000, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};
    for (int i = 0; i < 40; ++i) {
        SCOPED_TRACE(i);
        const std::uint32_t color = colors[i % 4];
        // Scenes end now and then: their fences let the ring write a store again
        // from its start.
        const bool scene = i % 3 != 0;
        if (scene) {
            ASSERT_EQ(device->BeginScene(), OK);
        }
        fill(large, color);
        ASSERT_EQ(device->DrawIndexedPrimitiveVB(PT_TRIANGLELIST, large, 0, kLarge, idx, 6, 0), OK);
        EXPECT_EQ(PixelAt(back, 80, 60), color & 0xFFFFFFu);
        ASSERT_EQ(device->DrawIndexedPrimitiveVB(PT_TRIANGLELIST, small, 0, 4, idx, 6, 0), OK);
        EXPECT_EQ(PixelAt(back, 80, 60), 0x0000FFu);
        if (scene) {
            ASSERT_EQ(device->EndScene(), OK);
        }
    }
    // From memory: within the ring, and beyond half of it.
    for (std::uint32_t count : {4u, 300000u}) {
        SCOPED_TRACE(count);
        std::vector<V> vertices(count);
        square(vertices.data(), count == 4 ? 0xFFFF0000u : 0xFF00FF00u);
        ASSERT_EQ(device->DrawIndexedPrimitive(PT_TRIANGLELIST, FVF_XYZ | FVF_DIFFUSE, vertices.data(), count,
                                               idx, 6, 0),
                  OK);
        EXPECT_EQ(PixelAt(back, 80, 60), count == 4 ? 0xFF0000u : 0x00FF00u);
    }
}

// A buffer drawn from a later vertex, from its GL copy made at its first
// draw, draws the vertices from there.
TEST_F(GfxGLTest, VertexBufferDrawsFromALaterFirstVertex)
{
    MakeVertexColourTarget();
    VertexBufferDesc vd;
    vd.fvf = FVF_XYZ | FVF_DIFFUSE;
    vd.numVertices = 8;
    Ref<VertexBuffer> vb;
    ASSERT_EQ(d3d->CreateVertexBuffer(vd, &vb, 0), OK);
    struct V {
        float x, y, z;
        std::uint32_t color;
    };
    // Two whole-target squares: red, then green.
    V squares[8];
    for (int k = 0; k < 8; ++k)
        squares[k] = {k & 2 ? 1.0f : -1.0f, k & 1 ? 1.0f : -1.0f, 0.5f, k < 4 ? 0xFFFF0000u : 0xFF00FF00u};
    void* data = nullptr;
    ASSERT_EQ(vb->Lock(LOCK_WAIT | LOCK_WRITEONLY, &data, nullptr), OK);
    std::memcpy(data, squares, sizeof(squares));
    ASSERT_EQ(vb->Unlock(), OK);
    const std::uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
    for (int draw = 0; draw < 3; ++draw) {
        SCOPED_TRACE(draw);
        ASSERT_EQ(device->DrawIndexedPrimitiveVB(PT_TRIANGLELIST, vb, 4, 4, idx, 6, 0), OK);
        EXPECT_EQ(PixelAt(back, 80, 60), 0x00FF00u);
        ASSERT_EQ(device->DrawPrimitiveVB(PT_TRIANGLESTRIP, vb, 0, 4, 0), OK);
        EXPECT_EQ(PixelAt(back, 80, 60), 0xFF0000u);
    }
}

// A buffer filled once keeps its vertices only in GL after its first draw; a
// later lock reads them back from there, so a write that changes part of the
// vertices (a skin moving positions, colours left as they were) draws the
// whole of them, and the refilled buffer keeps its memory copy.
TEST_F(GfxGLTest, VertexBufferGivesUpItsCopyAtUploadAndLocksReadItBack)
{
    MakeVertexColourTarget();
    struct V {
        float x, y, z;
        std::uint32_t color;
    };
    VertexBufferDesc vd;
    vd.fvf = FVF_XYZ | FVF_DIFFUSE;
    vd.numVertices = 4;
    Ref<VertexBuffer> vb;
    ASSERT_EQ(d3d->CreateVertexBuffer(vd, &vb, 0), OK);
    auto* gl = dynamic_cast<gl::VertexBufferGL*>(vb.p);
    ASSERT_NE(gl, nullptr);
    // A red square over the left half of the target.
    V square[4];
    for (int k = 0; k < 4; ++k)
        square[k] = {k & 2 ? 0.0f : -1.0f, k & 1 ? 1.0f : -1.0f, 0.5f, 0xFFFF0000u};
    void* data = nullptr;
    ASSERT_EQ(vb->Lock(LOCK_WAIT | LOCK_WRITEONLY | LOCK_DISCARDCONTENTS, &data, nullptr), OK);
    std::memcpy(data, square, sizeof(square));
    ASSERT_EQ(vb->Unlock(), OK);
    const std::uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
    ASSERT_EQ(device->DrawIndexedPrimitiveVB(PT_TRIANGLELIST, vb, 0, 4, idx, 6, 0), OK);
    EXPECT_TRUE(gl->CopyDropped());
    EXPECT_EQ(gl->Data(), nullptr);
    EXPECT_EQ(PixelAt(back, 40, 60), 0xFF0000u);
    ASSERT_EQ(device->DrawPrimitiveVB(PT_TRIANGLESTRIP, vb, 0, 4, 0), OK);
    EXPECT_EQ(PixelAt(back, 40, 60), 0xFF0000u);

    // Positions moved to the right half; the colours stay as GL holds them.
    std::uint32_t bytes = 0;
    ASSERT_EQ(vb->Lock(LOCK_WAIT | LOCK_WRITEONLY, &data, &bytes), OK);
    ASSERT_EQ(bytes, sizeof(square));
    auto* v = static_cast<V*>(data);
    EXPECT_EQ(std::memcmp(v, square, sizeof(square)), 0);
    for (int k = 0; k < 4; ++k)
        v[k].x += 1.0f;
    ASSERT_EQ(vb->Unlock(), OK);
    ASSERT_EQ(device->Clear(0, nullptr, CLEAR_TARGET, 0xFF000000u, 1.0f, 0), OK);
    for (int draw = 0; draw < 2; ++draw) {
        SCOPED_TRACE(draw);
        ASSERT_EQ(device->DrawIndexedPrimitiveVB(PT_TRIANGLELIST, vb, 0, 4, idx, 6, 0), OK);
        EXPECT_EQ(PixelAt(back, 120, 60), 0xFF0000u);
        EXPECT_EQ(PixelAt(back, 40, 60), 0x000000u);
        EXPECT_FALSE(gl->CopyDropped());
    }
    // A discarding lock of a dropped copy hands out the buffer's size too.
    Ref<VertexBuffer> other;
    ASSERT_EQ(d3d->CreateVertexBuffer(vd, &other, 0), OK);
    ASSERT_EQ(other->Lock(LOCK_WAIT | LOCK_WRITEONLY | LOCK_DISCARDCONTENTS, &data, nullptr), OK);
    std::memcpy(data, square, sizeof(square));
    ASSERT_EQ(other->Unlock(), OK);
    ASSERT_EQ(device->DrawPrimitiveVB(PT_TRIANGLESTRIP, other, 0, 4, 0), OK);
    bytes = 0;
    ASSERT_EQ(other->Lock(LOCK_WAIT | LOCK_WRITEONLY | LOCK_DISCARDCONTENTS, &data, &bytes), OK);
    EXPECT_EQ(bytes, sizeof(square));
    EXPECT_NE(data, nullptr);
    ASSERT_EQ(other->Unlock(), OK);
}

// Index lists drawn with vertices in GL are kept in GL: a list the caller
// rewrites in place draws its new indices, and one that reaches past the
// vertices drawn is refused however often it was drawn before.
TEST_F(GfxGLTest, KeptIndexListsFollowTheCallersList)
{
    MakeVertexColourTarget();
    VertexBufferDesc vd;
    vd.fvf = FVF_XYZ | FVF_DIFFUSE;
    vd.numVertices = 8;
    Ref<VertexBuffer> vb;
    ASSERT_EQ(d3d->CreateVertexBuffer(vd, &vb, 0), OK);
    struct V {
        float x, y, z;
        std::uint32_t color;
    };
    // Two whole-target squares: red (vertices 0-3), then green (4-7).
    V squares[8];
    for (int k = 0; k < 8; ++k)
        squares[k] = {k & 2 ? 1.0f : -1.0f, k & 1 ? 1.0f : -1.0f, 0.5f, k < 4 ? 0xFFFF0000u : 0xFF00FF00u};
    void* data = nullptr;
    ASSERT_EQ(vb->Lock(LOCK_WAIT | LOCK_WRITEONLY, &data, nullptr), OK);
    std::memcpy(data, squares, sizeof(squares));
    ASSERT_EQ(vb->Unlock(), OK);
    std::uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
    const std::uint16_t other[6] = {4, 5, 6, 6, 5, 7};
    for (int draw = 0; draw < 2; ++draw) {
        ASSERT_EQ(device->DrawIndexedPrimitiveVB(PT_TRIANGLELIST, vb, 0, 8, idx, 6, 0), OK);
        EXPECT_EQ(PixelAt(back, 80, 60), 0xFF0000u);
        ASSERT_EQ(device->DrawIndexedPrimitiveVB(PT_TRIANGLELIST, vb, 0, 8, other, 6, 0), OK);
        EXPECT_EQ(PixelAt(back, 80, 60), 0x00FF00u);
    }
    std::memcpy(idx, other, sizeof(idx));
    ASSERT_EQ(device->DrawIndexedPrimitiveVB(PT_TRIANGLELIST, vb, 0, 8, other, 6, 0), OK);
    device->Clear(0, nullptr, CLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
    ASSERT_EQ(device->DrawIndexedPrimitiveVB(PT_TRIANGLELIST, vb, 0, 8, idx, 6, 0), OK);
    EXPECT_EQ(PixelAt(back, 80, 60), 0x00FF00u);
    // The green indices reach past four vertices.
    EXPECT_EQ(device->DrawIndexedPrimitiveVB(PT_TRIANGLELIST, vb, 0, 4, idx, 6, 0), ERR_INVALIDPARAMS);
    EXPECT_EQ(device->DrawIndexedPrimitiveVB(PT_TRIANGLELIST, vb, 0, 4, other, 6, 0), ERR_INVALIDPARAMS);
}

// Draws leave their buffers bound for the next one: within a scene, without a
// read-back between them, draws from buffers, from memory through the ring,
// from memory too large for it and of screen vertices each read their own
// vertices and indices; a buffer made where a deleted one was uploads into
// its own store; after the scene no buffer is left bound for GL code outside.
TEST_F(GfxGLTest, DrawsInOneSceneReadTheirOwnBuffersAndLeaveNoneBound)
{
    MakeVertexColourTarget();
    struct V {
        float x, y, z;
        std::uint32_t color;
    };
    // The square of one quadrant of the target (column, row from the top).
    auto quadrant = [](V* out, int column, int row, std::uint32_t color) {
        for (int k = 0; k < 4; ++k)
            out[k] = {float(column - 1 + (k & 2 ? 1 : 0)), float(-row + (k & 1 ? 1 : 0)), 0.5f, color};
    };
    auto makeBuffer = [&](Ref<VertexBuffer>& vb, int column, int row, std::uint32_t color) {
        VertexBufferDesc vd;
        vd.fvf = FVF_XYZ | FVF_DIFFUSE;
        vd.numVertices = 4;
        ASSERT_EQ(d3d->CreateVertexBuffer(vd, &vb, 0), OK);
        void* data = nullptr;
        ASSERT_EQ(vb->Lock(LOCK_WAIT | LOCK_WRITEONLY, &data, nullptr), OK);
        quadrant(static_cast<V*>(data), column, row, color);
        ASSERT_EQ(vb->Unlock(), OK);
    };
    const std::uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
    ASSERT_EQ(device->BeginScene(), OK);
    ASSERT_EQ(device->Clear(0, nullptr, CLEAR_TARGET, 0xFF000000, 1.0f, 0), OK);
    {
        // A buffer drawn and deleted: its GL names are free again.
        Ref<VertexBuffer> gone;
        makeBuffer(gone, 0, 0, 0xFF808080);
        ASSERT_EQ(device->DrawIndexedPrimitiveVB(PT_TRIANGLELIST, gone, 0, 4, idx, 6, 0), OK);
    }
    Ref<VertexBuffer> red, blue;
    makeBuffer(red, 0, 0, 0xFFFF0000);
    makeBuffer(blue, 0, 1, 0xFF0000FF);
    ASSERT_EQ(device->DrawIndexedPrimitiveVB(PT_TRIANGLELIST, red, 0, 4, idx, 6, 0), OK);
    V green[4];
    quadrant(green, 1, 0, 0xFF00FF00);
    ASSERT_EQ(device->DrawIndexedPrimitive(PT_TRIANGLELIST, FVF_XYZ | FVF_DIFFUSE, green, 4, idx, 6, 0), OK);
    ASSERT_EQ(device->DrawPrimitiveVB(PT_TRIANGLESTRIP, blue, 0, 4, 0), OK);
    // Screen vertices over the bottom right quadrant, from a list too large for the ring.
    struct S {
        float x, y, z, rhw;
        std::uint32_t color;
    };
    std::vector<S> screen(150000);
    for (int k = 0; k < 4; ++k)
        screen[std::size_t(k)] = {k & 2 ? float(W) : W / 2.0f, k & 1 ? float(H) : H / 2.0f, 0.5f, 1.0f,
                                  0xFFFFFF00};
    ASSERT_EQ(device->DrawIndexedPrimitive(PT_TRIANGLELIST, FVF_XYZRHW | FVF_DIFFUSE, screen.data(),
                                           std::uint32_t(screen.size()), idx, 6, 0),
              OK);
    // Red again, after the draws from memory.
    ASSERT_EQ(device->DrawIndexedPrimitiveVB(PT_TRIANGLELIST, red, 0, 4, idx, 6, 0), OK);
    ASSERT_EQ(device->EndScene(), OK);
    GLint arrayBuffer = -1, elementBuffer = -1;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elementBuffer);
    EXPECT_EQ(arrayBuffer, 0);
    EXPECT_EQ(elementBuffer, 0);
    EXPECT_EQ(PixelAt(back, 40, 30), 0xFF0000u);
    EXPECT_EQ(PixelAt(back, 120, 30), 0x00FF00u);
    EXPECT_EQ(PixelAt(back, 40, 90), 0x0000FFu);
    EXPECT_EQ(PixelAt(back, 120, 90), 0xFFFF00u);
}

// Without clip control every frame would come out upside down: no device is
// made, and the back end says why.
TEST_F(GfxGLTest, NoDeviceWithoutClipControl)
{
    MakeTarget(W, H, FormatXRGB8888());
    gl::Context* ctx = gl::Context::Get();
    ASSERT_TRUE(ctx->m_bClipControl) << "the test driver has clip control";
    ctx->m_bClipControl = false;
    Ref<Device> other;
    const Result r = d3d->CreateDevice(DEVICE_TNLHAL, back, &other);
    ctx->m_bClipControl = true;
    EXPECT_EQ(r, ERR_UNSUPPORTED);
    EXPECT_EQ(other.p, nullptr);
    EXPECT_NE(std::strstr(GetFailureText(), "clip control"), nullptr) << GetFailureText();
}

// Blocks decode to the colour their first three bytes hold.
bool DecodeFlat(std::uint32_t, const std::uint8_t* src, std::uint64_t srcBytes, std::uint32_t width,
                std::uint32_t height, std::uint8_t* dst)
{
    if (srcBytes < 3)
        return false;
    for (std::uint32_t i = 0; i < width * height; ++i) {
        dst[i * 4 + 0] = src[0];
        dst[i * 4 + 1] = src[1];
        dst[i * 4 + 2] = src[2];
        dst[i * 4 + 3] = 255;
    }
    return true;
}

// On a driver without compressed textures the device decodes them: a
// read-only lock, which cannot read them back, leaves them as they were.
TEST_F(GfxGLTest, ReadOnlyLockKeepsACompressedTextureTheDriverCannotRead)
{
    MakeTarget(W, H, FormatXRGB8888());
    gl::Context* ctx = gl::Context::Get();
    const bool s3tc = ctx->m_bS3TC;
    const CompressedDecoder decoder = GetCompressedDecoder();
    ctx->m_bS3TC = false;
    SetCompressedDecoder(DecodeFlat);
    SurfaceDesc sd;
    sd.flags = SD_CAPS | SD_WIDTH | SD_HEIGHT | SD_PIXELFORMAT;
    sd.caps = SCAPS_TEXTURE | SCAPS_SYSTEMMEMORY;
    sd.width = sd.height = 16;
    sd.pixelFormat = FormatFourCC(FOURCC_DXT1);
    Ref<Surface> staging, texture;
    ASSERT_EQ(display->CreateSurface(sd, &staging), OK);
    sd.caps = SCAPS_TEXTURE | SCAPS_VIDEOMEMORY;
    ASSERT_EQ(display->CreateSurface(sd, &texture), OK);
    SurfaceDesc ld;
    ASSERT_EQ(staging->Lock(nullptr, ld, LOCK_WAIT | LOCK_WRITEONLY), OK);
    std::memset(ld.surface, 0, ld.linearSize);
    static_cast<std::uint8_t*>(ld.surface)[0] = 0xFF; // red
    staging->Unlock(nullptr);
    ASSERT_EQ(texture->Blt(nullptr, staging, nullptr, 0, nullptr), OK);

    device->SetRenderState(RS_ZENABLE, ZB_FALSE);
    device->SetRenderState(RS_LIGHTING, 0);
    device->SetRenderState(RS_CULLMODE, CULL_NONE);
    device->SetTexture(0, texture);
    device->SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1);
    device->SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
    const ScreenSquare square(0);
    auto drawn = [&] {
        device->Clear(0, nullptr, CLEAR_TARGET, 0xFF000000, 1.0f, 0);
        EXPECT_EQ(
            device->DrawIndexedPrimitive(PT_TRIANGLELIST, FVF_XYZRHW | FVF_TEX1, square.v, 4, kSquare, 6, 0),
            OK);
        return PixelAt(back, 8, 8);
    };
    EXPECT_EQ(drawn(), 0xFF0000u);
    ASSERT_EQ(texture->Lock(nullptr, ld, LOCK_WAIT | LOCK_READONLY), OK);
    ASSERT_EQ(texture->Unlock(nullptr), OK);
    EXPECT_EQ(drawn(), 0xFF0000u);
    device->SetTexture(0, nullptr);
    ctx->m_bS3TC = s3tc;
    SetCompressedDecoder(decoder);
}

TEST_F(GfxGLTest, LitTexturedSceneMatchesGolden)
{
    MakeTarget(W, H, FormatXRGB8888());
    device->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF202040, 1.0f, 0);
    // Camera at the origin looking along +z; a projection with near 1 and far 10.
    Matrix id{};
    for (int i = 0; i < 4; ++i)
        id.m[i][i] = 1;
    Matrix proj{};
    float n = 1, f = 10;
    proj.m[0][0] = 1.0f / (4.0f / 3.0f);
    proj.m[1][1] = 1.0f;
    proj.m[2][2] = f / (f - n);
    proj.m[2][3] = 1;
    proj.m[3][2] = -f * n / (f - n);
    device->SetTransform(TS_WORLD, id);
    device->SetTransform(TS_VIEW, id);
    device->SetTransform(TS_PROJECTION, proj);
    device->SetRenderState(RS_ZENABLE, ZB_TRUE);
    device->SetRenderState(RS_ZWRITEENABLE, 1);
    device->SetRenderState(RS_ZFUNC, CMP_LESSEQUAL);
    device->SetRenderState(RS_CULLMODE, CULL_CCW);
    device->SetRenderState(RS_LIGHTING, 1);
    device->SetRenderState(RS_AMBIENT, 0xFF202020);
    Material m{};
    m.diffuse = {1, 0.8f, 0.2f, 1};
    m.ambient = {1, 1, 1, 1};
    device->SetMaterial(m);
    Light l{};
    l.type = LIGHT_DIRECTIONAL;
    l.diffuse = {1, 1, 1, 1};
    l.direction = {0.3f, -0.3f, 1.0f};
    // Engine lights are numbered process-wide, so any index names a light.
    device->SetLight(500, l);
    device->LightEnable(500, true);
    device->SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG2);
    device->SetTextureStageState(0, TSS_COLORARG2, TA_DIFFUSE);
    // Two triangles facing the camera (clockwise on screen), the nearer one in front.
    struct V {
        float x, y, z, nx, ny, nz;
    };
    const V tris[6] = {
        {-1, -1, 4, 0, 0, -1},       {-1, 1, 4, 0, 0, -1}, {1, -1, 4, 0, 0, -1},
        {-0.5f, -0.5f, 3, 0, 0, -1}, {0, 1, 3, 0, 0, -1},  {0.5f, -0.5f, 3, 0, 0, -1},
    };
    ASSERT_EQ(device->DrawPrimitive(PT_TRIANGLELIST, FVF_XYZ | FVF_NORMAL, tris, 6, 0), OK);
    // A counter-clockwise triangle is culled.
    const V back[3] = {{-1, -1, 2, 0, 0, -1}, {1, -1, 2, 0, 0, -1}, {-1, 1, 2, 0, 0, -1}};
    ASSERT_EQ(device->DrawPrimitive(PT_TRIANGLELIST, FVF_XYZ | FVF_NORMAL, back, 3, 0), OK);

    // A dimmed light alone on a square below: a quarter of the light's colour
    // over the ambient term.
    Light dim{};
    dim.type = LIGHT_DIRECTIONAL;
    dim.diffuse = {0.25f, 0.25f, 0.25f, 1};
    dim.direction = {0, 0, 1};
    device->LightEnable(500, false);
    device->SetLight(501, dim);
    device->LightEnable(501, true);
    const V dimmed[6] = {
        {-0.5f, -2.5f, 4, 0, 0, -1}, {-0.5f, -1.5f, 4, 0, 0, -1}, {0.5f, -2.5f, 4, 0, 0, -1},
        {0.5f, -2.5f, 4, 0, 0, -1},  {-0.5f, -1.5f, 4, 0, 0, -1}, {0.5f, -1.5f, 4, 0, 0, -1},
    };
    ASSERT_EQ(device->DrawPrimitive(PT_TRIANGLELIST, FVF_XYZ | FVF_NORMAL, dimmed, 6, 0), OK);

    // A band of unlit white squares along the top, each farther away, under
    // linear fog from 3 to 8: clear before the start, all fog past the end.
    device->SetRenderState(RS_LIGHTING, 0);
    device->SetRenderState(RS_FOGENABLE, 1);
    device->SetRenderState(RS_FOGCOLOR, 0x0000FF00);
    device->SetRenderState(RS_FOGTABLEMODE, FOG_LINEAR);
    const float fogStart = 3, fogEnd = 8;
    std::uint32_t bits;
    std::memcpy(&bits, &fogStart, 4);
    device->SetRenderState(RS_FOGSTART, bits);
    std::memcpy(&bits, &fogEnd, 4);
    device->SetRenderState(RS_FOGEND, bits);
    const float depths[5] = {2, 4, 5.5f, 7, 9};
    struct C {
        float x, y, z;
        std::uint32_t color;
    };
    for (int i = 0; i < 5; ++i) {
        // Squares a fifth of the screen wide at a fixed height on the screen.
        const float z = depths[i], x0 = (-0.9f + 0.4f * float(i)) * z / 0.75f, x1 = x0 + 0.3f * z / 0.75f;
        const float y0 = 0.6f * z, y1 = 0.9f * z;
        const C sq[6] = {{x0, y0, z, ~0u}, {x0, y1, z, ~0u}, {x1, y0, z, ~0u},
                         {x1, y0, z, ~0u}, {x0, y1, z, ~0u}, {x1, y1, z, ~0u}};
        ASSERT_EQ(device->DrawPrimitive(PT_TRIANGLELIST, FVF_XYZ | FVF_DIFFUSE, sq, 6, 0), OK);
    }
    device->SetRenderState(RS_FOGENABLE, 0);
    const TestImage img = ReadBack();
    // Square centres: x at 12.5% + 20% i of the width, y at 12.5% of the height.
    auto at = [&img](int i) {
        return img.pixels[std::size_t(H / 8) * W + std::size_t(W * (125 + 200 * i) / 1000)];
    };
    // Fog factor (end - z) / (end - start): 1, 0.8, 0.5, 0.2, 0 (white to green).
    const int expectRed[5] = {255, 204, 128, 51, 0};
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(int(at(i) >> 16), expectRed[i], 8) << "square " << i << std::hex << " " << at(i);
        EXPECT_NEAR(int((at(i) >> 8) & 0xFF), 255, 8) << "square " << i;
    }
    // Dimmed square: ambient 0x20 plus a quarter of the material diffuse (1, 0.8, 0.2).
    const std::uint32_t d = img.pixels[std::size_t(H * 3 / 4) * W + W / 2];
    EXPECT_NEAR(int(d >> 16), 0x20 + 64, 4) << std::hex << d;
    EXPECT_NEAR(int((d >> 8) & 0xFF), 0x20 + 51, 4) << std::hex << d;
    EXPECT_NEAR(int(d & 0xFF), 0x20 + 13, 4) << std::hex << d;
    std::string why;
    EXPECT_TRUE(MatchesGolden("platform", "lit_scene", img, 2, why)) << why;
}

} // namespace
