// Texture records and texture memory of the device renderer on the fake
// display with little video memory: staging copies and the white fallback,
// surface keys, reuse before eviction, locking, restore, statistics and
// skipped levels.
#include "engine/render/NiDX7TextureManager.h"
#include "engine/image/ImageFileBuilder.h"
#include "engine/image/NiDevImageConverter.h"
#include "engine/render/NiDX7TextureData.h"
#include "engine/render/device/FakeDeviceScope.h"
#include "engine/texture/NiSourceTexture.h"
#include "foundation/VoskVfs.h"
#include "support/StubRenderer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

using Slot = NiDX7TextureFormatTable::Slot;
using Manager = NiDX7TextureManager;

// Makes records through the manager, as the device renderer does.
class TextureRenderer : public StubRenderer {
public:
    bool CreateSourceTextureData(NiSourceTexture* texture) override
    {
        if (manager && !NiDX7TextureData::Find(texture, this))
            new NiDX7SourceTextureData(texture, manager);
        return true;
    }
    Manager* manager = nullptr;
};

class NiDX7TextureManagerTest : public ::testing::Test {
protected:
    // Room for exactly two 64x64 16-bit textures without mipmaps.
    static constexpr std::uint64_t kTwoTextures = 2 * 64 * 64 * 2;

    void TearDown() override { Shutdown(); }

    void Start(
        gfx::FakeProfile profile, bool multitexture = true,
        void (*edit)(gfx::DeviceDesc&) = [](gfx::DeviceDesc&) {})
    {
        for (auto& driver : profile.drivers)
            for (auto& d : driver.devices)
                edit(d.desc);
        scope = std::make_unique<FakeDeviceScope>(std::move(profile));
        ASSERT_EQ(scope->system->CreateDisplay(nullptr, &display), gfx::OK);
        ASSERT_EQ(display->QueryDirect3D(&d3d), gfx::OK);
        gfx::SurfaceDesc desc;
        desc.flags = gfx::SD_CAPS | gfx::SD_WIDTH | gfx::SD_HEIGHT;
        desc.caps = gfx::SCAPS_3DDEVICE | gfx::SCAPS_SYSTEMMEMORY;
        desc.width = 8;
        desc.height = 8;
        ASSERT_EQ(display->CreateSurface(desc, &target), gfx::OK);
        ASSERT_EQ(d3d->CreateDevice(gfx::DEVICE_HAL, target, &device), gfx::OK);
        gfx::DeviceDesc caps;
        device->GetCaps(caps);
        ASSERT_TRUE(table.FindDeviceFormats(device));

        rgb565 = table.Get(Slot::RGB565)->m_kFormat;
        fallback = new NiPixelData(4, 4, rgb565, 1);
        std::memset(fallback->GetPixels(0), 0xFF, fallback->GetTotalSizeInBytes());
        renderer = new TextureRenderer;
        manager = Manager::Create(multitexture, display, caps, renderer, &table, false, fallback, rgb565);
        renderer->manager = manager;
    }

    void Shutdown()
    {
        cached = nullptr;
        textures.clear();
        for (NiTexture* t = NiTexture::GetListHead(); t; t = t->GetListNext())
            if (NiTexture::RendererData* data = t->FindRendererData(renderer))
                delete data;
        if (manager)
            manager->Release();
        manager = nullptr;
        renderer = nullptr;
        fallback = nullptr;
        for (gfx::Object** o :
             {reinterpret_cast<gfx::Object**>(&device), reinterpret_cast<gfx::Object**>(&target),
              reinterpret_cast<gfx::Object**>(&d3d), reinterpret_cast<gfx::Object**>(&display)})
            if (*o) {
                (*o)->Release();
                *o = nullptr;
            }
        table.Clear();
        scope.reset();
    }

    // A texture of pixel data in the device's 565 format, every pixel the value.
    NiSourceTexture* Texture(std::uint32_t width, std::uint32_t height, std::uint16_t value = 0x1234,
                             std::uint32_t levels = 1)
    {
        NiPointer<NiPixelData> pixels = new NiPixelData(width, height, rgb565, levels);
        for (std::uint32_t l = 0; l < pixels->GetMipmapLevels(); ++l) {
            auto* p = reinterpret_cast<std::uint16_t*>(pixels->GetPixels(l));
            for (std::uint32_t i = 0; i < pixels->GetSizeInBytes(l) / 2; ++i)
                p[i] = value;
        }
        NiPointer<NiSourceTexture> texture = NiSourceTexture::CreateFromPixelData(pixels);
        textures.push_back(texture);
        return texture;
    }

    NiDX7SourceTextureData* Data(NiTexture* texture)
    {
        NiDX7TextureData* data = NiDX7TextureData::Find(texture, renderer);
        return data ? data->GetAsSourceTextureData() : nullptr;
    }

    gfx::Surface* Get(NiTexture* texture, bool* changedOut = nullptr, int stage = -1)
    {
        bool changed = false, mipmapped = false;
        gfx::Surface* s = manager->GetSurface(stage, texture, cached, changed, mipmapped);
        if (changedOut)
            *changedOut = changed;
        return s;
    }

    static gfx::BasicSurface* Basic(gfx::Surface* s) { return static_cast<gfx::BasicSurface*>(s); }
    static std::uint16_t FirstTexel(gfx::Surface* s)
    {
        std::uint16_t v;
        std::memcpy(&v, Basic(s)->Pixels(), 2);
        return v;
    }

    std::unique_ptr<FakeDeviceScope> scope;
    gfx::Display* display = nullptr;
    gfx::Direct3D* d3d = nullptr;
    gfx::Surface* target = nullptr;
    gfx::Device* device = nullptr;
    NiDX7TextureFormatTable table;
    NiPixelFormat rgb565;
    NiPointer<NiPixelData> fallback;
    NiPointer<TextureRenderer> renderer;
    Manager* manager = nullptr;
    NiPointer<NiTexture> cached;
    std::vector<NiPointer<NiSourceTexture>> textures;
};

TEST_F(NiDX7TextureManagerTest, SurfaceKeys)
{
    struct Case {
        std::uint32_t width, height;
        bool mipmapped;
        std::uint32_t slot, bits;
        std::uint32_t key;
    } cases[] = {
        // log2 h | log2 w << 4 | mip << 8 | code << 9 | aspect << 13 | size class << 15
        {256, 256, true, Slot::RGB565, 16, 8 | 8 << 4 | 1 << 8 | 2 << 9 | 2 << 13 | 8 << 15},
        {128, 64, false, Slot::ARGB8888, 32, 6 | 7 << 4 | 9 << 9 | 3 << 13 | 6 << 15},
        {64, 128, false, Slot::PAL8, 8, 7 | 6 << 4 | 4 << 9 | 1 << 13 | 4 << 15},
        {16, 256, false, Slot::DXT5, 0, 8 | 4 << 4 | 10 << 9 | 0 << 13 | 3 << 15},
        {4, 4, false, Slot::RGB555, 16, 2 | 2 << 4 | 1 << 9 | 2 << 13 | 0 << 15}, // size class floors at 0
        {16384, 16384, false, Slot::RGB888, 32, 14 | 14 << 4 | 6 << 9 | 2 << 13 | 15 << 15}, // and caps at 15
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        std::uint32_t key = Manager::MakeKey(c.width, c.height, c.mipmapped, c.slot, c.bits);
        EXPECT_EQ(key, c.key);
        EXPECT_EQ(Manager::KeyBucket(key), (c.key >> 11) & 0xFF);
        EXPECT_EQ(Manager::KeyGroup(key), (c.key >> 15) & 0xF);
    }
}

TEST_F(NiDX7TextureManagerTest, RecordsStageTexturesAndFallBackToWhite)
{
    Start(gfx::FakeProfile::SingleCard());
    NiSourceTexture* good = Texture(64, 32, 0x0F0F, 0);
    NiDX7SourceTextureData* data = Data(good);
    ASSERT_NE(data, nullptr);
    EXPECT_FALSE(data->IsFallback());
    EXPECT_TRUE(data->IsMipmapped());
    EXPECT_EQ(data->GetLevelCount(), 7u);
    EXPECT_EQ(data->GetWidth(), 64u);
    EXPECT_EQ(data->GetPixelFormat().m_uiSlot, std::uint32_t(Slot::RGB565));
    EXPECT_EQ(FirstTexel(data->GetStagingSurface()), 0x0F0F);
    EXPECT_FALSE(data->HasDeviceSurface());

    // Sides that are not powers of two draw the 4x4 white fallback.
    NiSourceTexture* odd = Texture(100, 64, 0x0F0F);
    NiDX7SourceTextureData* fb = Data(odd);
    ASSERT_NE(fb, nullptr);
    EXPECT_TRUE(fb->IsFallback());
    EXPECT_EQ(fb->GetPixelRevisionSeen(), 1u);
    EXPECT_EQ(fb->GetWidth(), 4u);
    EXPECT_FALSE(fb->IsMipmapped());
    gfx::BasicSurface* staging = Basic(fb->GetStagingSurface());
    EXPECT_EQ(staging->Desc().width, 4u);
    EXPECT_EQ(FirstTexel(staging), 0xFFFF);

    // Changed pixels of a fallen-back texture never reach the 4x4 surface as
    // rows of their own width: the choice is made again and still falls back.
    static_cast<NiSourceTexture*>(odd)->GetPixelData()->MarkAsChanged();
    std::uint32_t revision = fb->GetDataRevision();
    fb->Refresh();
    EXPECT_TRUE(fb->IsFallback());
    EXPECT_EQ(fb->GetWidth(), 4u);
    EXPECT_GT(fb->GetDataRevision(), revision);
    EXPECT_EQ(FirstTexel(fb->GetStagingSurface()), 0xFFFF);
    fb->Refresh(); // seen: nothing more to do
    EXPECT_EQ(fb->GetDataRevision(), revision + 1);
    // A texture that cannot be made is named in the log once, however often
    // it falls back. Only this test's part of the log is read: the log
    // keeps what earlier runs in the same folder wrote.
    std::error_code sizeError;
    const auto logStart = std::filesystem::file_size("Error.log", sizeError);
    NiPointer<NiSourceTexture> missing = NiSourceTexture::Create("missing-sign-7f3a.nif");
    NiDX7SourceTextureData* md = Data(missing);
    ASSERT_NE(md, nullptr);
    EXPECT_TRUE(md->IsFallback());
    md->Refresh();
    std::ifstream log("Error.log");
    if (!sizeError)
        log.seekg(std::streamoff(logStart));
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    const std::size_t first = text.find("missing-sign-7f3a.nif' cannot be made");
    EXPECT_NE(first, std::string::npos) << text;
    EXPECT_EQ(text.find("missing-sign-7f3a", first + 1), std::string::npos) << text;

    // Copies into a surface of another size are cut to what it holds.
    NiPointer<NiPixelData> big = new NiPixelData(64, 64, rgb565, 1);
    std::memset(big->GetPixels(0), 0x22, big->GetTotalSizeInBytes());
    EXPECT_TRUE(fb->CopyToSystemSurface(big));
    EXPECT_EQ(FirstTexel(fb->GetStagingSurface()), 0x2222);

    // Pixels changed in place reach the staging copy with a new data revision.
    NiPixelData* pixels = static_cast<NiSourceTexture*>(good)->GetPixelData();
    std::memset(pixels->GetPixels(0), 0x33, pixels->GetSizeInBytes(0));
    pixels->MarkAsChanged();
    revision = data->GetDataRevision();
    data->Refresh();
    EXPECT_EQ(data->GetDataRevision(), revision + 1);
    EXPECT_EQ(FirstTexel(data->GetStagingSurface()), 0x3333);
}

TEST_F(NiDX7TextureManagerTest, SurfacesAreBoundUploadedAndCounted)
{
    Start(gfx::FakeProfile::SingleCard());
    NiSourceTexture* a = Texture(64, 64, 0x1111);
    manager->StartFrame();
    bool changed = false;
    gfx::Surface* s = Get(a, &changed);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(changed);
    std::uint32_t caps = 0;
    s->GetCaps(caps);
    EXPECT_TRUE(caps & gfx::SCAPS_VIDEOMEMORY);
    EXPECT_EQ(FirstTexel(s), 0x1111);
    EXPECT_TRUE(Data(a)->HasDeviceSurface());
    EXPECT_EQ(Get(a, &changed), s);
    EXPECT_FALSE(changed);

    const Manager::Pool& pool = manager->GetPool(0);
    EXPECT_EQ(pool.m_uiResident, 1u);
    EXPECT_EQ(pool.m_uiUsedThisFrame, 1u);
    EXPECT_EQ(pool.m_uiLoadsThisFrame, 1u);
    EXPECT_EQ(pool.m_uiBytes, 64u * 64u * 2u);
    manager->StartFrame();
    EXPECT_EQ(pool.m_uiUsedThisFrame, 0u);
    EXPECT_EQ(pool.m_uiLoadsThisFrame, 0u);
    EXPECT_EQ(manager->GetFrameEvents(), Manager::EVENT_FRAME_START);

    // A fixed image is not looked at again; a changing one is uploaded anew.
    NiPixelData* pixels = static_cast<NiSourceTexture*>(a)->GetPixelData();
    std::memset(pixels->GetPixels(0), 0x22, pixels->GetSizeInBytes(0));
    pixels->MarkAsChanged();
    Get(a, &changed);
    EXPECT_FALSE(changed);
    EXPECT_EQ(FirstTexel(s), 0x1111);
    static_cast<NiSourceTexture*>(a)->SetFixedImage(false);
    EXPECT_EQ(Get(a, &changed), s);
    EXPECT_TRUE(changed);
    EXPECT_EQ(FirstTexel(s), 0x2222);

    // After lost surfaces every copy is stale, fixed images included.
    static_cast<NiSourceTexture*>(a)->SetFixedImage(true);
    scope->system->LoseSurfaces();
    manager->RestorePool(0);
    EXPECT_EQ(s->IsLost(), gfx::OK);
    std::memset(Basic(s)->Pixels(), 0, 2);
    EXPECT_EQ(Get(a, &changed), s);
    EXPECT_TRUE(changed);
    EXPECT_EQ(FirstTexel(s), 0x2222);
}

TEST_F(NiDX7TextureManagerTest, EqualKeySurfaceIsTakenOverBeforeAnyEviction)
{
    Start(gfx::FakeProfile::SingleCard().TinyVideoMemory(kTwoTextures));
    NiSourceTexture* a = Texture(64, 64, 0xAAAA);
    NiSourceTexture* b = Texture(64, 64, 0xBBBB);
    NiSourceTexture* c = Texture(64, 64, 0xCCCC);
    manager->StartFrame();
    gfx::Surface* sa = Get(a);
    gfx::Surface* sb = Get(b);
    ASSERT_NE(sa, nullptr);
    ASSERT_NE(sb, nullptr);

    // Next frame b is drawn first; c (same key as a and b) takes a's surface.
    manager->StartFrame();
    Get(b);
    std::size_t creates = scope->Count("CreateSurface");
    EXPECT_EQ(Get(c), sa);
    EXPECT_EQ(FirstTexel(sa), 0xCCCC);
    EXPECT_FALSE(Data(a)->HasDeviceSurface());
    EXPECT_TRUE(Data(b)->HasDeviceSurface());
    EXPECT_EQ(scope->Count("CreateSurface"), creates + 1); // the one failed try only
    EXPECT_TRUE(manager->GetFrameEvents() & Manager::EVENT_TOOK_UNUSED_EQUAL);
    const Manager::Pool& pool = manager->GetPool(0);
    EXPECT_EQ(pool.m_uiResident, 2u);
    EXPECT_EQ(pool.m_uiLoadsThisFrame, 1u);
    EXPECT_EQ(pool.m_uiReleasesThisFrame, 1u);

    // Both surfaces drawn this frame: a takes one of them as a last resort.
    EXPECT_NE(Get(a), nullptr);
    EXPECT_TRUE(manager->GetFrameEvents() & Manager::EVENT_TOOK_USED_EQUAL);
}

TEST_F(NiDX7TextureManagerTest, LeastRecentlyUsedSurfacesAreEvictedAndLockedOnesKept)
{
    Start(gfx::FakeProfile::SingleCard().TinyVideoMemory(kTwoTextures));
    NiSourceTexture* a = Texture(64, 64);
    NiSourceTexture* b = Texture(64, 64);
    NiSourceTexture* wide = Texture(128, 32); // another key, same bytes
    manager->StartFrame();
    ASSERT_TRUE(manager->Precache(a, false, true, -1)); // locked
    Get(b);
    manager->StartFrame();
    // Only b can go: a is locked.
    ASSERT_NE(Get(wide), nullptr);
    EXPECT_TRUE(manager->GetFrameEvents() & Manager::EVENT_RELEASED_UNUSED);
    EXPECT_TRUE(Data(a)->HasDeviceSurface());
    EXPECT_FALSE(Data(b)->HasDeviceSurface());

    // Nothing unused is left: b is placed by releasing what was drawn this frame.
    EXPECT_NE(Get(b), nullptr);
    EXPECT_TRUE(manager->GetFrameEvents() & Manager::EVENT_RELEASED_USED);
    EXPECT_FALSE(Data(wide)->HasDeviceSurface());
    // Larger than all memory but the locked texture's: not placed at all.
    NiSourceTexture* large = Texture(128, 64);
    EXPECT_EQ(Get(large), nullptr);
    EXPECT_TRUE(manager->GetFrameEvents() & Manager::EVENT_NOT_PLACED);
    EXPECT_TRUE(Data(a)->HasDeviceSurface());

    // Purging all textures keeps the locked one; purging it releases it.
    ASSERT_NE(Get(b), nullptr);
    manager->Purge(nullptr, false, -1);
    EXPECT_TRUE(Data(a)->HasDeviceSurface());
    EXPECT_FALSE(Data(b)->HasDeviceSurface());
    manager->Purge(a, true, -1);
    EXPECT_FALSE(Data(a)->HasDeviceSurface());
    const Manager::Pool& pool = manager->GetPool(0);
    EXPECT_EQ(pool.m_uiBytes, 0u);
    EXPECT_EQ(pool.m_uiResident, 0u);
    EXPECT_EQ(scope->system->videoMemory->used, 0u);
}

TEST_F(NiDX7TextureManagerTest, TopLevelsAreSkippedForSizeAndMode)
{
    Start(gfx::FakeProfile::SingleCard(), true,
          [](gfx::DeviceDesc& d) { d.maxTextureWidth = d.maxTextureHeight = 128; });
    NiSourceTexture* mipmapped = Texture(256, 256, 0x5555, 0);
    NiSourceTexture* single = Texture(256, 256, 0x6666, 1);
    struct Case {
        std::uint32_t mode;
        NiSourceTexture* texture;
        std::uint32_t side, levels;
    } cases[] = {
        {0, mipmapped, 128, 8}, // the device limit drops one level
        {2, mipmapped, 32, 6},  // and the mode two more
        {2, single, 256, 1},    // a single level is kept whatever the count
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        manager->Purge(nullptr, true, -1);
        manager->SetSkippedLevels(c.mode);
        gfx::Surface* s = Get(c.texture);
        ASSERT_NE(s, nullptr);
        gfx::SurfaceDesc d;
        s->GetSurfaceDesc(d);
        EXPECT_EQ(d.width, c.side);
        EXPECT_EQ(d.mipMapCount, c.levels);
        EXPECT_EQ(FirstTexel(s), c.texture == single ? 0x6666 : 0x5555);
    }
}

TEST_F(NiDX7TextureManagerTest, SquareOnlyDevicesRefuseOtherShapes)
{
    Start(gfx::FakeProfile::SingleCard().SquareOnlyTextures());
    NiSourceTexture* wide = Texture(128, 64);
    EXPECT_EQ(Get(wide), nullptr);
    EXPECT_STREQ(NiDX7Diagnostics::GetLastErrorString(),
                 "(TexDebug): Non-square texture cannot be loaded to this hardware");
    EXPECT_NE(Get(Texture(64, 64)), nullptr);
}

TEST_F(NiDX7TextureManagerTest, TwoMemoriesKeepAPoolPerStage)
{
    Start(gfx::FakeProfile::SingleCard().SeparateTextureMemories());
    ASSERT_TRUE(manager->GetTwoMemories());
    NiSourceTexture* small = Texture(32, 32);
    NiSourceTexture* big = Texture(64, 64);
    NiSourceTexture* next = Texture(16, 16);

    // On a tie the texture goes to pool 1; then to the pool holding fewer bytes.
    ASSERT_NE(Get(small), nullptr);
    EXPECT_EQ(manager->GetCurrentPool(), 1u);
    ASSERT_NE(Get(big, nullptr, 0), nullptr);
    EXPECT_EQ(manager->GetCurrentPool(), 0u);
    ASSERT_NE(Get(next), nullptr);
    EXPECT_EQ(manager->GetCurrentPool(), 1u);
    EXPECT_TRUE(Data(next)->GetSlot(1).m_pkSurface);
    // A placed texture stays in its pool for any stage.
    Get(small);
    EXPECT_EQ(manager->GetCurrentPool(), 1u);

    // Without the multitexture wish there is one pool.
    Shutdown();
    Start(gfx::FakeProfile::SingleCard().SeparateTextureMemories(), false);
    EXPECT_FALSE(manager->GetTwoMemories());
}

TEST_F(NiDX7TextureManagerTest, PaletteChangesReachTheStagingCopy)
{
    Start(gfx::FakeProfile::SingleCard());
    NiPointer<NiImageConverter> plain = NiImageConverter::GetConverter();
    NiImageConverter::SetConverter(new NiDevImageConverter);
    NiPalEntry entries[256] = {};
    entries[1] = {255, 0, 0, 255};
    auto paletted = [&](unsigned int layout) {
        NiPointer<NiPixelData> pixels = new NiPixelData(8, 8, NiPixelFormat::PAL8, 1);
        std::memset(pixels->GetPixels(0), 1, pixels->GetTotalSizeInBytes());
        pixels->SetPalette(new NiPalette(false, entries));
        NiPointer<NiSourceTexture> texture = NiSourceTexture::CreateFromPixelData(
            pixels, NiTexture::FormatPreferences(layout, NiTexture::FormatPreferences::MIPMAP_NO, 0));
        textures.push_back(texture);
        return Data(texture);
    };
    // New entries, as the converter writes them: the palette's records are made anew.
    auto replace = [&](NiPalette* palette, NiPalEntry colour) {
        entries[1] = colour;
        palette->DeleteRendererData();
        palette->ReplaceEntries(false, entries);
    };

    // Placed in an RGB format, the pixels are converted again.
    NiDX7SourceTextureData* rgb = paletted(1);
    ASSERT_NE(rgb, nullptr);
    EXPECT_EQ(rgb->GetPixelFormat().m_uiSlot, std::uint32_t(Slot::RGB555));
    EXPECT_EQ(FirstTexel(rgb->GetStagingSurface()), 0x7C00);
    std::uint32_t revision = rgb->GetDataRevision();
    replace(rgb->GetPalette(), {0, 0, 255, 255});
    rgb->Refresh();
    EXPECT_EQ(rgb->GetDataRevision(), revision + 1);
    EXPECT_EQ(FirstTexel(rgb->GetStagingSurface()), 0x001F);

    // Placed palettised, only the device palette changes.
    entries[1] = {255, 0, 0, 255};
    NiDX7SourceTextureData* pal = paletted(0);
    ASSERT_NE(pal, nullptr);
    EXPECT_EQ(pal->GetPixelFormat().m_uiSlot, std::uint32_t(Slot::PAL8));
    auto stagingEntry = [&] {
        gfx::Palette* device = nullptr;
        EXPECT_EQ(pal->GetStagingSurface()->GetPalette(&device), gfx::OK);
        gfx::PaletteEntry e{};
        if (device) {
            device->GetEntries(1, 1, &e);
            device->Release();
        }
        return e;
    };
    EXPECT_EQ(stagingEntry().red, 255);
    EXPECT_EQ(stagingEntry().flags, 255); // a palette without alpha is opaque
    revision = pal->GetDataRevision();
    replace(pal->GetPalette(), {0, 200, 0, 0});
    pal->Refresh();
    EXPECT_EQ(pal->GetDataRevision(), revision);
    EXPECT_EQ(stagingEntry().green, 200);
    EXPECT_EQ(stagingEntry().flags, 255);

    NiImageConverter::SetConverter(plain);
}

TEST_F(NiDX7TextureManagerTest, FileTexturesDropTheirStagingCopyOnceUploaded)
{
    Start(gfx::FakeProfile::SingleCard());
    NiPointer<NiImageConverter> plain = NiImageConverter::GetConverter();
    NiImageConverter::SetConverter(new NiDevImageConverter);
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("staging-drop-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
         std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    std::filesystem::create_directories(folder);
    ASSERT_EQ(VfsAddPrefixDirectory("file:", (folder.string() + "/").c_str()), 0);
    const std::string path = "sign.tga";
    image_test::TgaSpec spec;
    spec.width = 16;
    spec.height = 16;
    {
        std::string pixels;
        for (int i = 0; i < 16 * 16; ++i)
            pixels += std::string{char(0x10), char(0x80), char(0xF0)}; // B, G, R
        std::ofstream(folder / path, std::ios::binary) << image_test::MakeTga(spec, "", pixels);
    }
    auto contents = [](gfx::Surface* s) {
        const gfx::BasicSurface* b = Basic(s);
        return std::string(reinterpret_cast<const char*>(Basic(s)->Pixels()), b->Bytes());
    };

    NiPointer<NiSourceTexture> file = NiSourceTexture::Create(path.c_str());
    NiDX7SourceTextureData* data = Data(file);
    ASSERT_NE(data, nullptr);
    ASSERT_FALSE(data->IsFallback());
    ASSERT_NE(data->GetStagingSurface(), nullptr);
    const std::string staged = contents(data->GetStagingSurface());

    // Once texture memory holds the image, the staging copy is gone.
    gfx::Surface* surface = Get(file);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(data->GetStagingSurface(), nullptr);
    EXPECT_TRUE(data->IsStagingDropped());
    EXPECT_EQ(contents(surface), staged);

    // Evicted and placed again, or lost and restored: the copy is read again
    // from the file, uploaded and dropped; the second time it is kept.
    manager->Purge(file, true, -1);
    surface = Get(file);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(contents(surface), staged);
    EXPECT_EQ(data->GetStagingSurface(), nullptr);
    manager->RestorePool(0);
    std::memset(Basic(surface)->Pixels(), 0, Basic(surface)->Bytes());
    EXPECT_EQ(Get(file), surface);
    EXPECT_EQ(contents(surface), staged);
    ASSERT_NE(data->GetStagingSurface(), nullptr);
    EXPECT_EQ(contents(data->GetStagingSurface()), staged);

    // A texture of pixel data keeps its copy: its pixels may change.
    NiSourceTexture* made = Texture(16, 16, 0x4321);
    ASSERT_NE(Get(made), nullptr);
    EXPECT_NE(Data(made)->GetStagingSurface(), nullptr);

    // A file gone before it is read again draws the white fallback.
    NiPointer<NiSourceTexture> gone = NiSourceTexture::Create(path.c_str());
    ASSERT_NE(Get(gone), nullptr);
    std::filesystem::remove_all(folder);
    manager->Purge(gone, true, -1);
    gfx::Surface* white = Get(gone);
    ASSERT_NE(white, nullptr);
    EXPECT_TRUE(Data(gone)->IsFallback());
    EXPECT_EQ(FirstTexel(white), 0xFFFF);
    NiImageConverter::SetConverter(plain);
    VfsShutdown();
}

TEST_F(NiDX7TextureManagerTest, ProbeSurfaces)
{
    Start(gfx::FakeProfile::SingleCard());
    gfx::Surface* pal = manager->CreateProbeSurface(Slot::PAL8, 1);
    ASSERT_NE(pal, nullptr);
    gfx::Palette* palette = nullptr;
    EXPECT_EQ(pal->GetPalette(&palette), gfx::OK);
    palette->Release();
    pal->Release();
    gfx::Surface* rgb = manager->CreateProbeSurface(Slot::RGB565, -1);
    ASSERT_NE(rgb, nullptr);
    gfx::SurfaceDesc d;
    rgb->GetSurfaceDesc(d);
    EXPECT_EQ(d.width, 16u);
    EXPECT_TRUE(d.caps & gfx::SCAPS_MIPMAP);
    rgb->Release();
    table.Clear();
    EXPECT_EQ(manager->CreateProbeSurface(Slot::RGB565, -1), nullptr);
}

} // namespace
