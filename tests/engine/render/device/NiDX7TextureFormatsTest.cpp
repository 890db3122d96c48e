// Device texture formats: conversions, the slot table of a device, the choice
// of a format for a texture, and device palettes.
#include "engine/render/device/NiDX7TextureFormats.h"
#include "FakeDeviceScope.h"
#include "engine/image/NiImageConverter.h"
#include "engine/image/NiPalette.h"
#include "engine/render/device/NiDX7PaletteData.h"

#include <gtest/gtest.h>

namespace {

using Slot = NiDX7TextureFormatTable;
using Prefs = NiTexture::FormatPreferences;
namespace TF = NiDX7TextureFormats;

// The index of an entry is also its slot number: Fill stores entry s in slot s, and the table test
// compares slot s with entry s. The order therefore has to stay as it is, because the tests name
// slots by bare numbers; {2, 3, 4, 5} stands for XRGB8888, ARGB1555, ARGB4444 and ARGB8888.
const gfx::PixelFormat kDeviceFormats[10] = {gfx::FormatRGB555(),
                                             gfx::FormatRGB565(),
                                             gfx::FormatXRGB8888(),
                                             gfx::FormatARGB1555(),
                                             gfx::FormatARGB4444(),
                                             gfx::FormatARGB8888(),
                                             gfx::FormatPal8(),
                                             gfx::FormatFourCC(gfx::FOURCC_DXT1),
                                             gfx::FormatFourCC(gfx::FOURCC_DXT3),
                                             gfx::FormatFourCC(gfx::FOURCC_DXT5)};

// Each format goes from device to engine and back. The engine value is compared with a literal in
// between, because two conversions with matching mistakes would still agree with each other at the
// end of the round trip.
TEST(NiDX7TextureFormatsTest, AllTenDeviceFormatsConvertBothWays)
{
    // Entries follow the order of kDeviceFormats. The uncompressed ones are given as red, green,
    // blue and alpha masks and a bit count, so entry 1 has five red bits (0xF800), six green
    // (0x7E0) and five blue (0x1F). For the compressed ones the seventh word, 4, 5 or 6, is the
    // value that GetLayoutBits reads back.
    const NiPixelFormat expected[10] = {
        NiPixelFormat(0x7C00, 0x3E0, 0x1F, 0, 16),
        NiPixelFormat(0xF800, 0x7E0, 0x1F, 0, 16),
        NiPixelFormat(0xFF0000, 0xFF00, 0xFF, 0, 32),
        NiPixelFormat(0x7C00, 0x3E0, 0x1F, 0x8000, 16),
        NiPixelFormat(0xF00, 0xF0, 0xF, 0xF000, 16),
        NiPixelFormat(0xFF0000, 0xFF00, 0xFF, 0xFF000000, 32),
        NiPixelFormat::PAL8,
        NiPixelFormat::FromWords(NiPixelFormat::FORMAT_DXT1, 0, 0, 0, 0, 0, 4, 0),
        NiPixelFormat::FromWords(NiPixelFormat::FORMAT_DXT3, 0, 0, 0, 0, 0, 5, 0),
        NiPixelFormat::FromWords(NiPixelFormat::FORMAT_DXT5, 0, 0, 0, 0, 0, 6, 0),
    };
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        NiPixelFormat engine;
        TF::PixelFormatFromDD(engine, kDeviceFormats[i]);
        EXPECT_EQ(engine, expected[i]);
        EXPECT_EQ(engine.GetFormat(), expected[i].GetFormat());
        gfx::PixelFormat back;
        TF::PixelFormatToDD(engine, back);
        EXPECT_EQ(back.flags, kDeviceFormats[i].flags);
        EXPECT_EQ(back.fourCC, kDeviceFormats[i].fourCC);
        EXPECT_EQ(back.bitCount, kDeviceFormats[i].bitCount);
        EXPECT_EQ(back.redMask, kDeviceFormats[i].redMask);
        EXPECT_EQ(back.alphaMask, kDeviceFormats[i].alphaMask);
    }
}

TEST(NiDX7TextureFormatsTest, ZPixelsAndUnknownFourCCConvertAsSpecified)
{
    // A plain 32-bit format gets the depth flag and an alpha mask on top. The result must still be
    // FORMAT_RGB with a zero alpha mask, so the 0xFF000000 set here must not reach the engine
    // format.
    gfx::PixelFormat z = gfx::FormatXRGB8888();
    z.flags |= gfx::PF_ZPIXELS;
    z.alphaMask = 0xFF000000;
    NiPixelFormat engine;
    TF::PixelFormatFromDD(engine, z);
    EXPECT_EQ(engine.GetFormat(), NiPixelFormat::FORMAT_RGB);
    EXPECT_EQ(engine.GetAlphaMask(), 0u);

    // The output starts as DXT3 rather than as a default format, so that "left untouched" can be
    // told from "reset". A FourCC the conversion does not know leaves the output as it was, and a
    // caller that reuses a variable would keep its old format.
    NiPixelFormat kept = NiPixelFormat::FromWords(NiPixelFormat::FORMAT_DXT3, 0, 0, 0, 0, 0, 5, 0);
    TF::PixelFormatFromDD(kept, gfx::FormatFourCC(gfx::MakeFourCC('Y', 'U', 'Y', '2')));
    EXPECT_EQ(kept.GetFormat(), NiPixelFormat::FORMAT_DXT3);
    EXPECT_EQ(kept.GetLayoutBits(), 5u);
}

// A table with the given slots filled with their standard formats.
void Fill(NiDX7TextureFormatTable& table, std::initializer_list<std::uint32_t> slots)
{
    for (std::uint32_t s : slots) {
        // A fresh format for each slot matters because an unrecognised device format leaves the
        // output unchanged; a variable shared between passes would then carry the previous slot's
        // format into this one.
        NiPixelFormat f;
        TF::PixelFormatFromDD(f, kDeviceFormats[s]);
        table.SetSlot(s, f);
    }
}

// Turning null into NO_SLOT lets "nothing chosen" stand in the expectation tables beside real slot
// numbers.
std::uint32_t SlotOf(const NiDX7TextureFormat* f) { return f ? f->m_uiSlot : Slot::NO_SLOT; }

TEST(NiDX7TextureFormatsTest, DeviceFormatsFillTheirSlotsInSearchOrder)
{
    gfx::FakeProfile profile = gfx::FakeProfile::SingleCard();
    // The format list is edited before the scope is built from the profile, and it belongs to the
    // device that is created below as DEVICE_HAL.
    std::vector<gfx::PixelFormat>& formats = profile.drivers[0].devices[1].textureFormats;
    // An alpha-only format fits no slot; a second 565 loses to the first.
    formats.push_back(gfx::FormatRGB565());
    formats.insert(formats.begin(), gfx::PixelFormat{32, gfx::PF_ALPHAPIXELS, 0, 8, 0, 0, 0, 0xFF});
    // The insertion at the front has moved the original entries up by one, so index 8 now holds
    // what was at index 7. Swapping the two steps would remove a different format.
    formats.erase(formats.begin() + 8); // no DXT1
    FakeDeviceScope scope(profile);
    gfx::Display* display = nullptr;
    ASSERT_EQ(scope.system->CreateDisplay(nullptr, &display), gfx::OK);
    gfx::Direct3D* d3d = nullptr;
    ASSERT_EQ(display->QueryDirect3D(&d3d), gfx::OK);
    gfx::SurfaceDesc desc;
    // The flags announce which members of the description are filled in: the caps, the width and
    // the height. SCAPS_3DDEVICE is there because the surface becomes the render target passed to
    // CreateDevice.
    desc.flags = gfx::SD_CAPS | gfx::SD_WIDTH | gfx::SD_HEIGHT;
    desc.caps = gfx::SCAPS_3DDEVICE;
    desc.width = 8;
    desc.height = 8;
    gfx::Surface* target = nullptr;
    ASSERT_EQ(display->CreateSurface(desc, &target), gfx::OK);
    gfx::Device* device = nullptr;
    ASSERT_EQ(d3d->CreateDevice(gfx::DEVICE_HAL, target, &device), gfx::OK);

    NiDX7TextureFormatTable table;
    ASSERT_TRUE(table.FindDeviceFormats(device));
    // Ten slots less the missing DXT1 leave nine. Neither the alpha-only format nor the repeated
    // 565 adds an entry.
    EXPECT_EQ(table.Formats().size(), 9u);
    for (std::uint32_t s = 0; s < 10; ++s) {
        SCOPED_TRACE(s);
        // An empty slot yields null, so this case has to leave the loop body before the slot is
        // dereferenced.
        if (s == Slot::DXT1) {
            EXPECT_EQ(table.Get(s), nullptr);
            continue;
        }
        ASSERT_NE(table.Get(s), nullptr);
        EXPECT_EQ(table.Get(s)->m_uiSlot, s);
        NiPixelFormat expected;
        TF::PixelFormatFromDD(expected, kDeviceFormats[s]);
        EXPECT_EQ(table.Get(s)->m_kFormat, expected);
    }
    EXPECT_TRUE(table.HasFormat(NiPixelFormat(0xF800, 0x7E0, 0x1F, 0, 16)));
    EXPECT_FALSE(table.HasFormat(NiPixelFormat::RGBA16));
    // The search order of the table: 4444 first, then the palettised format.
    EXPECT_EQ(table.Formats()[0]->m_uiSlot, Slot::ARGB4444);
    // A position in Formats() is not a slot number: slot 4 stands at position 0 and slot 6 at
    // position 1. Looking a format up by slot has to go through Get.
    EXPECT_EQ(table.Formats()[1]->m_uiSlot, Slot::PAL8);
    // The objects are released in the reverse order of their creation, while the scope that
    // supplied the system is still alive.
    device->Release();
    target->Release();
    d3d->Release();
    display->Release();
}

// A converter that converts anything, so that only the order of the candidates decides.
struct AnyConverter : NiImageConverter {
    bool CanConvertPixelData(const NiPixelFormat&, const NiPixelFormat&) const override { return true; }
};

// Swaps the global converter for the lifetime of the object. The old one is read in the
// initialiser list, before the body replaces it, and is held through a NiPointer until the
// destructor puts it back. Scopes can be nested: the inner one is destroyed first and restores the
// converter of the outer one.
struct ConverterScope {
    ConverterScope(NiImageConverter* converter) : old(NiImageConverter::GetConverter())
    {
        NiImageConverter::SetConverter(converter);
    }
    ~ConverterScope() { NiImageConverter::SetConverter(old); }
    NiPointer<NiImageConverter> old;
};

TEST(NiDX7TextureFormatsTest, ChoiceFollowsThePreferenceOrders)
{
    ConverterScope converter(new AnyConverter);
    NiDX7TextureFormatTable all;
    Fill(all, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    const NiPixelFormat rgb = NiPixelFormat::RGB24, rgba = NiPixelFormat::RGBA32, pal = NiPixelFormat::PAL8;
    const NiPixelFormat dxt1 = NiPixelFormat::FromWords(4, 0, 0, 0, 0, 0, 4, 0);
    const NiPixelFormat dxt3 = NiPixelFormat::FromWords(5, 0, 0, 0, 0, 0, 5, 0);
    // The middle preference value 2 defers to this global default, so the expected slots below
    // hold only while it is true.
    NiTexture::SetDefaultMipmapping(true);
    // Prefs takes the pixel layout, the mipmap wish and the alpha wish, in that order. The
    // trueColor flag decides when the layout is the default 5: a palettised source with (5, 2, 3)
    // gets RGB555 without it and RGB888 with it. An explicit layout outranks the flag, as in the
    // row where layout 1 gives RGB555 although trueColor is set.
    struct Case {
        const char* what;
        NiPixelFormat source;
        Prefs prefs;
        bool trueColor;
        std::uint32_t slot;
    } cases[] = {
        {"palettised, default with mipmaps, 16-bit", pal, Prefs(5, 2, 3), false, Slot::RGB555},
        {"palettised, default with mipmaps, 32-bit", pal, Prefs(5, 2, 3), true, Slot::RGB888},
        {"palettised, no mipmaps", pal, Prefs(5, 0, 3), false, Slot::PAL8},
        {"palettised layout", pal, Prefs(0, 1, 3), true, Slot::PAL8},
        {"rgb compressed wish", rgb, Prefs(3, 2, 3), true, Slot::DXT1},
        {"rgb high colour on true colour", rgb, Prefs(1, 2, 3), true, Slot::RGB555},
        {"dxt1 default keeps dxt1", dxt1, Prefs(5, 2, 3), false, Slot::DXT1},
        {"dxt3 true colour skips dxt3", dxt3, Prefs(2, 2, 3), false, Slot::ARGB8888},
        {"rgba 16-bit smooth alpha", rgba, Prefs(5, 2, 2), false, Slot::ARGB4444},
        {"rgba 16-bit one-bit alpha", rgba, Prefs(5, 2, 1), false, Slot::ARGB1555},
        {"rgba compressed one-bit", rgba, Prefs(3, 2, 1), false, Slot::DXT1},
        {"rgba compressed smooth", rgba, Prefs(3, 2, 2), false, Slot::DXT3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SlotOf(TF::ChooseDeviceFormat(c.source, c.prefs, all, c.trueColor)), c.slot) << c.what;

    // No 16-bit RGB slots: RGB goes to 888 or 8888 before any alpha format.
    NiDX7TextureFormatTable no16;
    Fill(no16, {2, 3, 4, 5});
    EXPECT_EQ(SlotOf(TF::ChooseDeviceFormat(rgb, Prefs(5, 2, 3), no16, false)), Slot::RGB888);
    NiDX7TextureFormatTable only8888;
    // Slots 3 and 4 are 16-bit and trueColor is false, yet 8888 is expected: for a source without
    // alpha it comes before the smaller alpha formats.
    Fill(only8888, {3, 4, 5});
    EXPECT_EQ(SlotOf(TF::ChooseDeviceFormat(rgb, Prefs(5, 2, 3), only8888, false)), Slot::ARGB8888);
    // DXT3 true colour with one-bit alpha: 8888, then 1555 before 4444.
    NiDX7TextureFormatTable no8888;
    // Slot 8 holds the very format of the source, but layout 2 asks for true colour, so it is
    // passed over. With no 8888 slot the alpha wish decides between the other two: 1 gives 1555
    // and 2 gives 4444.
    Fill(no8888, {3, 4, 8});
    EXPECT_EQ(SlotOf(TF::ChooseDeviceFormat(dxt3, Prefs(2, 2, 1), no8888, false)), Slot::ARGB1555);
    EXPECT_EQ(SlotOf(TF::ChooseDeviceFormat(dxt3, Prefs(2, 2, 2), no8888, false)), Slot::ARGB4444);
    NiTexture::SetDefaultMipmapping(false);
    // This is the request of the first table row, which gave RGB555. Only the global mipmap
    // default has changed, and the palettised slot becomes acceptable.
    EXPECT_EQ(SlotOf(TF::ChooseDeviceFormat(pal, Prefs(5, 2, 3), all, false)), Slot::PAL8);
    // The default is static state, so a false left behind would reach whatever test runs next.
    NiTexture::SetDefaultMipmapping(true);

    // Candidates the converter cannot reach are passed over.
    ConverterScope plain(new NiImageConverter);
    // RGBA32 is stored in a slot as it is and needs no conversion. RGB24 equals neither stored
    // format, and the plain converter offers no way to either, so the choice ends in null even
    // though an RGB888 slot is filled.
    NiDX7TextureFormatTable same;
    same.SetSlot(Slot::RGB888, NiPixelFormat(0xFF0000, 0xFF00, 0xFF, 0, 32));
    same.SetSlot(Slot::ARGB8888, NiPixelFormat::RGBA32);
    EXPECT_EQ(SlotOf(TF::ChooseDeviceFormat(rgba, Prefs(5, 2, 3), same, true)), Slot::ARGB8888);
    EXPECT_EQ(SlotOf(TF::ChooseDeviceFormat(rgb, Prefs(5, 2, 3), same, true)), Slot::NO_SLOT);
}

TEST(NiDX7TextureFormatsTest, FindTextureFormatFollowsItsTable)
{
    NiDX7TextureFormatTable all;
    Fill(all, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    // No source format is involved here; the preferences and the trueColor flag decide alone.
    // Alpha wish 3 finds a slot with layout 0 but none with layouts 1, 2 or 3, and layout 4 finds
    // none. Only layout 5 is tried with both values of trueColor.
    struct Case {
        unsigned layout, alpha;
        bool trueColor;
        std::uint32_t slot;
    } cases[] = {
        {0, 0, false, Slot::PAL8},     {0, 3, false, Slot::PAL8},    {0, 1, false, Slot::DXT1},
        {0, 2, false, Slot::DXT3},     {3, 0, false, Slot::DXT1},    {3, 2, false, Slot::DXT3},
        {3, 3, false, Slot::NO_SLOT},  {1, 0, false, Slot::RGB555},  {1, 1, false, Slot::ARGB1555},
        {1, 2, false, Slot::ARGB4444}, {1, 3, false, Slot::NO_SLOT}, {2, 0, false, Slot::RGB888},
        {2, 1, false, Slot::ARGB8888}, {2, 3, false, Slot::NO_SLOT}, {4, 0, false, Slot::NO_SLOT},
        {5, 0, true, Slot::RGB888},    {5, 0, false, Slot::RGB555},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SlotOf(TF::FindTextureFormat(Prefs(c.layout, 2, c.alpha), all, c.trueColor)), c.slot)
            << c.layout << "/" << c.alpha;
    // With just the two 32-bit slots filled, wishes that have no slot of their own fall back by
    // alpha: compressed without alpha ends at RGB888, and 16-bit with smooth alpha at ARGB8888.
    NiDX7TextureFormatTable few;
    Fill(few, {2, 5});
    EXPECT_EQ(SlotOf(TF::FindTextureFormat(Prefs(3, 2, 0), few, false)), Slot::RGB888);
    EXPECT_EQ(SlotOf(TF::FindTextureFormat(Prefs(1, 2, 2), few, false)), Slot::ARGB8888);
}

TEST(NiDX7TextureFormatsTest, PaletteWithoutAlphaReachesTheDeviceOpaque)
{
    FakeDeviceScope scope;
    gfx::Display* display = nullptr;
    ASSERT_EQ(scope.system->CreateDisplay(nullptr, &display), gfx::OK);
    // Red carries the index, so a shifted copy would show, and the fourth byte is 7, which is
    // neither transparent nor opaque and so cannot be mistaken for a default.
    NiPalEntry entries[256];
    for (int i = 0; i < 256; ++i)
        entries[i] = {std::uint8_t(i), 1, 2, 7};
    for (bool alpha : {false, true}) {
        NiPointer<NiPalette> palette = new NiPalette(alpha, entries);
        // The new object attaches itself to the palette under the renderer it is given, here null,
        // which is why FindRendererData(nullptr) finds it without any further call.
        auto* data = new NiDX7PaletteData(palette, nullptr, display);
        ASSERT_NE(data->GetDevicePalette(), nullptr);
        gfx::PaletteEntry out[256];
        data->GetDevicePalette()->GetEntries(0, 256, out);
        EXPECT_EQ(out[9].red, 9);
        // The alpha byte travels in the flags member. A palette with alpha passes on its 7; one
        // without must arrive as 255, whatever its entries say.
        EXPECT_EQ(out[9].flags, alpha ? 7 : 255);
        EXPECT_EQ(palette->FindRendererData(nullptr), data);
        EXPECT_FALSE(data->Update()); // same revision: nothing to copy
        // Deleting the data has to detach it from the palette, which would otherwise keep a
        // pointer to freed memory.
        delete data;
        EXPECT_EQ(palette->FindRendererData(nullptr), nullptr);
    }
    display->Release();
}

} // namespace
