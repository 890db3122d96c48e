/*
 * Tests how pixel data is converted between formats, by the plain converter, which copies
 * identical formats, and by the device converter, which also expands palettes, decodes DXT,
 * reorders and packs channels, and builds mipmaps and slope maps. CanConvertPixelData answers for
 * a pair of formats, ConvertPixelData returns a result or null and may reuse a destination, and
 * ConvertPixelDataInto writes one level or all levels of an object the caller owns. Several tests
 * also count references or live objects, so the order in which pointers are taken and dropped is
 * part of what they check.
 */
#include "engine/image/NiDevImageConverter.h"
#include "engine/image/NiImageConverter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// The masks give red, green, blue and alpha in turn. Red in the highest byte means that it comes
// third in memory, the reverse of RGB24.
const NiPixelFormat kBGR24(0xFF0000, 0xFF00, 0xFF, 0, 24);
// Red sits in the middle byte here, a layout the device converter copies to itself but does not
// convert to or from.
const NiPixelFormat kGRB24(0xFF00, 0xFF0000, 0xFF, 0, 24);
const NiPixelFormat kRGB565(0xF800, 0x7E0, 0x1F, 0, 16);
const NiPixelFormat kXRGB32(0xFF0000, 0xFF00, 0xFF, 0, 32);

NiPixelFormat Dxt(std::uint32_t kind)
{
    NiPixelFormat f;
    f.FromFormat(kind);
    return f;
}

// Fills the bytes of all levels, not just the first; a level count of 0 asks for the full chain.
// The step of 7 is odd, so 256 bytes in a row all differ before the pattern repeats.
NiPointer<NiPixelData> Filled(std::uint32_t w, std::uint32_t h, const NiPixelFormat& f, std::uint32_t levels,
                              std::uint8_t seed)
{
    NiPointer<NiPixelData> d = new NiPixelData(w, h, f, levels);
    for (std::uint32_t i = 0; i < d->GetTotalSizeInBytes(); ++i)
        d->GetPixels()[i] = static_cast<std::uint8_t>(seed + i * 7);
    return d;
}

// Derives the four fields from the index in four different ways, so a swapped channel shows up.
// With alpha 0x80, entry 10 holds 10, 95, 245 and 138.
std::vector<NiPalEntry> Entries(std::uint8_t alpha)
{
    std::vector<NiPalEntry> e(256);
    for (int i = 0; i < 256; ++i)
        e[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i ^ 0x55),
                static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(alpha ^ i)};
    return e;
}

std::uint16_t Pack565(int r5, int g6, int b5)
{
    return static_cast<std::uint16_t>((r5 << 11) | (g6 << 5) | b5);
}

} // namespace

TEST(ImageConverterTest, CanConvertTable)
{
    NiDevImageConverter dev;
    // A yes concerns the formats alone: PAL8 to PALA8 is accepted here, yet
    // PaletteSourcesAndPaletteTargets expects null for a source without a palette.
    struct Case {
        const char* what;
        NiPixelFormat s, d;
        bool want;
    } cases[] = {
        {"same odd format", kGRB24, kGRB24, true},
        {"to compressed", NiPixelFormat::RGBA32, Dxt(4), false},
        {"DXT to same DXT", Dxt(5), Dxt(5), true},
        {"to 24 with red in the middle", NiPixelFormat::RGB24, kGRB24, false},
        {"PAL8 to 565", NiPixelFormat::PAL8, kRGB565, true},
        {"PAL8 to BGR24", NiPixelFormat::PAL8, kBGR24, true},
        {"PALA8 to RGBA32", NiPixelFormat::PALA8, NiPixelFormat::RGBA32, true},
        {"PAL8 to PALA8", NiPixelFormat::PAL8, NiPixelFormat::PALA8, true},
        {"PAL8 to bump", NiPixelFormat::PAL8, NiPixelFormat::BUMP16, false},
        {"PAL8 to 8-bit RGB", NiPixelFormat::PAL8, NiPixelFormat(0xE0, 0x1C, 0x3, 0, 8), false},
        {"RGB24 to BUMP16", NiPixelFormat::RGB24, NiPixelFormat::BUMP16, true},
        {"RGBA32 to XRGB32", NiPixelFormat::RGBA32, kXRGB32, true},
        {"DXT1 to RGBA16", Dxt(4), NiPixelFormat::RGBA16, true},
        {"DXT3 to PAL8", Dxt(5), NiPixelFormat::PAL8, false},
        {"RGB24 to PAL8", NiPixelFormat::RGB24, NiPixelFormat::PAL8, false},
        {"BUMP16 to BUMPLUMA32", NiPixelFormat::BUMP16, NiPixelFormat::BUMPLUMA32, true},
        {"BUMPLUMA32 to RGB24", NiPixelFormat::BUMPLUMA32, NiPixelFormat::RGB24, false},
        {"RGBA16 to BGRA16", NiPixelFormat::RGBA16, NiPixelFormat::BGRA16, true},
        {"BGRA16 to RGBA16", NiPixelFormat::BGRA16, NiPixelFormat::RGBA16, true},
        {"RGBA16 to 565", NiPixelFormat::RGBA16, kRGB565, false},
        {"RGBA16 to RGBA32", NiPixelFormat::RGBA16, NiPixelFormat::RGBA32, false},
        {"565 to RGBA32", kRGB565, NiPixelFormat::RGBA32, false},
    };
    NiImageConverter plain;
    for (const Case& c : cases) {
        EXPECT_EQ(dev.CanConvertPixelData(c.s, c.d), c.want) << c.what;
        // The plain converter must agree on identical formats and refuse the rest, so equality of
        // the two formats is its whole answer.
        EXPECT_EQ(plain.CanConvertPixelData(c.s, c.d), c.s == c.d) << c.what;
    }
}

TEST(ImageConverterTest, PlainConverterCopiesIdenticalFormatsOnly)
{
    NiPointer<NiImageConverter> plain = new NiImageConverter;
    NiPointer<NiPixelData> src = Filled(8, 8, NiPixelFormat::PAL8, 0, 3);
    src->SetPalette(new NiPalette(false, Entries(255).data()));

    EXPECT_EQ(plain->ConvertPixelData(src, NiPixelFormat::RGB24, nullptr, false), nullptr);
    // Passing the source as its own destination gives the source back, with no copy made.
    EXPECT_EQ(plain->ConvertPixelData(src, NiPixelFormat::PAL8, src, false), src);

    // Mipmaps are asked for and the source already has its full chain of 4 levels, so an exact
    // copy meets the request.
    NiPointer<NiPixelData> copy = plain->ConvertPixelData(src, NiPixelFormat::PAL8, nullptr, true);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, src);
    EXPECT_TRUE(copy->IsSameAs(src));

    // A fitting existing object with fewer levels is filled in place, palette included.
    NiPointer<NiPixelData> existing = new NiPixelData(8, 8, NiPixelFormat::PAL8, 2);
    EXPECT_EQ(plain->ConvertPixelData(src, NiPixelFormat::PAL8, existing, false), existing);
    // Compares as many bytes as the destination holds: two levels, 64 + 16 = 80, while the source
    // goes on with two more.
    EXPECT_EQ(std::memcmp(existing->GetPixels(), src->GetPixels(), existing->GetTotalSizeInBytes()), 0);
    ASSERT_NE(existing->GetPalette(), nullptr);
    // The palette must be a copy with equal contents. If it were shared, a later change to one
    // image's palette would show in the other.
    EXPECT_NE(existing->GetPalette(), src->GetPalette());
    EXPECT_TRUE(existing->GetPalette()->IsSameAs(src->GetPalette()));

    // One of another size gets a new copy instead.
    NiPointer<NiPixelData> other = new NiPixelData(4, 4, NiPixelFormat::PAL8, 1);
    NiPointer<NiPixelData> fresh = plain->ConvertPixelData(src, NiPixelFormat::PAL8, other, false);
    EXPECT_NE(fresh, other);
    EXPECT_TRUE(fresh->IsSameAs(src));

    NiPixelFormat f;
    bool mip = true;
    std::uint32_t w = 1, h = 1;
    EXPECT_FALSE(plain->ReadImageFileInfo("file:none.bmp", f, mip, w, h));
}

TEST(ImageConverterTest, CurrentConverter)
{
    NiImageConverter* startUp = NiImageConverter::GetConverter();
    ASSERT_NE(startUp, nullptr);
    // Taken before the converter is replaced: SetConverter drops the reference held for the
    // current one, and without this pointer startUp could be gone by the time its count is read.
    NiPointer<NiImageConverter> keep = startUp;

    NiPointer<NiDevImageConverter> dev = new NiDevImageConverter;
    NiImageConverter::SetConverter(dev);
    EXPECT_EQ(NiImageConverter::GetConverter(), dev);
    // One reference is ours and the other belongs to the current-converter slot.
    EXPECT_EQ(dev->GetRefCount(), 2u);
    EXPECT_EQ(startUp->GetRefCount(), 1u); // only ours is left
    NiImageConverter::SetConverter(dev);   // setting the same one keeps it alive
    EXPECT_EQ(dev->GetRefCount(), 2u);

    // Puts the start-up converter back, because the slot is shared by the whole process and other
    // tests would otherwise run with this one's converter.
    NiImageConverter::SetConverter(keep);
    EXPECT_EQ(dev->GetRefCount(), 1u);
    EXPECT_EQ(NiImageConverter::GetConverter(), startUp);
}

TEST(ImageConverterTest, PaletteImageToRgbWithMipmaps)
{
    NiDevImageConverter dev;
    // With 256 columns each index value appears once in a row, so column x must come out as
    // palette entry x.
    NiPointer<NiPixelData> src = new NiPixelData(256, 256, NiPixelFormat::PAL8, 1);
    for (std::uint32_t y = 0; y < 256; ++y)
        for (std::uint32_t x = 0; x < 256; ++x)
            *src->GetPixel(x, y) = static_cast<std::uint8_t>(x);
    const auto entries = Entries(0);
    src->SetPalette(new NiPalette(false, entries.data()));

    // Counted once the source and its palette exist, so the difference is what the conversion
    // itself leaves alive.
    const unsigned int objectsBefore = NiRefObject::GetTotalObjectCount();
    NiPointer<NiPixelData> out = dev.ConvertPixelData(src, NiPixelFormat::RGB24, nullptr, true);
    ASSERT_NE(out, nullptr);
    // Only the answer survives; the mipmapped intermediate is gone.
    EXPECT_EQ(NiRefObject::GetTotalObjectCount(), objectsBefore + 1);
    EXPECT_TRUE(out->GetPixelFormat() == NiPixelFormat::RGB24);
    // Halving 256 down to 1 gives 9 levels, which makes level 8 the 1x1 one.
    ASSERT_EQ(out->GetMipmapLevels(), 9u);
    EXPECT_EQ(out->GetWidth(8), 1u);
    const std::uint8_t* p = out->GetPixel(10, 3);
    EXPECT_EQ(p[0], entries[10].m_ucRed);
    EXPECT_EQ(p[1], entries[10].m_ucGreen);
    EXPECT_EQ(p[2], entries[10].m_ucBlue);
    // Level 1 pixel 5 is the box of columns 10 and 11.
    const std::uint8_t* q = out->GetPixel(5, 0, 1);
    // The rows are alike, so the box holds each column's green twice: (2 * 95 + 2 * 94) >> 2 = 94,
    // rounded down. Averaging index bytes and then looking up the palette would not give this in
    // general, so the colours must be expanded before the mipmaps are built.
    EXPECT_EQ(q[1], (2 * entries[10].m_ucGreen + 2 * entries[11].m_ucGreen) >> 2);
}

TEST(ImageConverterTest, TwentyFourBitOrderAndExistingDestinations)
{
    NiDevImageConverter dev;
    NiPointer<NiPixelData> src = Filled(4, 4, NiPixelFormat::RGB24, 1, 1);

    NiPointer<NiPixelData> same = dev.ConvertPixelData(src, NiPixelFormat::RGB24, nullptr, false);
    ASSERT_NE(same, nullptr);
    EXPECT_TRUE(same->IsSameAs(src));

    NiPointer<NiPixelData> bgr = dev.ConvertPixelData(src, kBGR24, nullptr, false);
    ASSERT_NE(bgr, nullptr);
    // Red and blue change places within the pixel, so byte 0 of one is byte 2 of the other.
    EXPECT_EQ(bgr->GetPixel(1, 2)[0], src->GetPixel(1, 2)[2]);
    EXPECT_EQ(bgr->GetPixel(1, 2)[2], src->GetPixel(1, 2)[0]);

    // A fitting existing destination is written and returned.
    NiPointer<NiPixelData> existing = new NiPixelData(4, 4, kBGR24, 1);
    EXPECT_EQ(dev.ConvertPixelData(src, kBGR24, existing, false), existing);
    EXPECT_TRUE(existing->IsSameAs(bgr));

    // With mipmaps asked, a one-level destination is not reused.
    NiPointer<NiPixelData> mipped = dev.ConvertPixelData(src, kBGR24, existing, true);
    ASSERT_NE(mipped, nullptr);
    EXPECT_NE(mipped, existing);
    EXPECT_EQ(mipped->GetMipmapLevels(), 3u);

    // A mipmapped destination of the working format is reused for the chain.
    NiPointer<NiPixelData> chain = new NiPixelData(4, 4, NiPixelFormat::RGB24, 0);
    EXPECT_EQ(dev.ConvertPixelData(src, NiPixelFormat::RGB24, chain, true), chain);
    EXPECT_EQ(std::memcmp(chain->GetPixels(0), src->GetPixels(0), 48), 0);
    // Byte 0 of the RGB chain and byte 2 of the BGR one are both red, so the two 1x1 levels must
    // agree there: channel order does not change the averages.
    EXPECT_EQ(chain->GetPixels(2)[0], mipped->GetPixels(2)[2]);
}

TEST(ImageConverterTest, ConvertIntoChecksSizesAndLevels)
{
    NiDevImageConverter dev;
    NiPointer<NiPixelData> src = Filled(8, 8, NiPixelFormat::RGBA32, 0, 5);
    // The formats could be converted; the refusal comes from 4 x 4 against 8 x 8, as the converter
    // does not scale.
    NiPointer<NiPixelData> small = new NiPixelData(4, 4, NiPixelFormat::RGBA16, 1);
    EXPECT_FALSE(dev.ConvertPixelDataInto(*small, *src, NiDevImageConverter::ALL_LEVELS));

    NiPointer<NiPixelData> one = Filled(8, 8, NiPixelFormat::RGBA32, 1, 0);
    NiPointer<NiPixelData> four = new NiPixelData(8, 8, NiPixelFormat::RGBA16, 4);
    // The source has one level and the target four. Asking for all levels fails, as does level 1,
    // which the source lacks; level 0 exists in both and succeeds.
    EXPECT_FALSE(dev.ConvertPixelDataInto(*four, *one, NiDevImageConverter::ALL_LEVELS));
    EXPECT_FALSE(dev.ConvertPixelDataInto(*four, *one, 1));
    EXPECT_TRUE(dev.ConvertPixelDataInto(*four, *one, 0));
    // Levels are numbered from 0, so 3 is the 1x1 level, the last that both chains of an 8 x 8
    // image have.
    EXPECT_TRUE(dev.ConvertPixelDataInto(*four, *src, 3));

    // Compressed destinations and odd 24-bit layouts have no routine.
    NiPointer<NiPixelData> dxt = new NiPixelData(8, 8, Dxt(4), 1);
    EXPECT_FALSE(dev.ConvertPixelDataInto(*dxt, *one, 0));
    NiPointer<NiPixelData> grb = new NiPixelData(8, 8, kGRB24, 1);
    EXPECT_FALSE(dev.ConvertPixelDataInto(*grb, *one, 0));

    // A 24-bit source that is not byte ordered fails and leaves the target as it was.
    NiPointer<NiPixelData> oddSource = Filled(8, 8, kGRB24, 1, 9);
    NiPointer<NiPixelData> rgba = Filled(8, 8, NiPixelFormat::RGBA32, 1, 77);
    // A snapshot from before the call. The target starts with its own pattern, so even a partly
    // written level would differ from it.
    NiPointer<NiPixelData> before = new NiPixelData(*rgba);
    EXPECT_FALSE(dev.ConvertPixelDataInto(*rgba, *oddSource, 0));
    EXPECT_TRUE(rgba->IsSameAs(before));
    // The same unsupported source gives null here, where ConvertPixelDataInto reports false.
    EXPECT_EQ(dev.ConvertPixelData(oddSource, NiPixelFormat::RGBA32, nullptr, false), nullptr);
}

TEST(ImageConverterTest, PaletteSourcesAndPaletteTargets)
{
    NiDevImageConverter dev;
    const unsigned int objectsBefore = NiRefObject::GetTotalObjectCount();
    {
        // Has index bytes but no palette to look them up in. The inner scope releases it before
        // the objects are counted again.
        NiPointer<NiPixelData> bare = Filled(4, 4, NiPixelFormat::PAL8, 1, 0);
        EXPECT_EQ(dev.ConvertPixelData(bare, NiPixelFormat::RGBA32, nullptr, false), nullptr);
        EXPECT_EQ(dev.ConvertPixelData(bare, NiPixelFormat::PALA8, nullptr, false), nullptr);
        // A failed conversion leaves nothing behind.
        EXPECT_EQ(dev.ConvertPixelData(bare, NiPixelFormat::RGB24, nullptr, true), nullptr);
    }
    EXPECT_EQ(NiRefObject::GetTotalObjectCount(), objectsBefore);

    NiPointer<NiPixelData> pala = Filled(4, 4, NiPixelFormat::PALA8, 1, 0);
    const auto entries = Entries(0x80);
    pala->SetPalette(new NiPalette(true, entries.data()));

    NiPointer<NiPixelData> rgba = dev.ConvertPixelData(pala, NiPixelFormat::RGBA32, nullptr, false);
    ASSERT_NE(rgba, nullptr);
    // Pixel (2, 1) is byte 6 of the level, so its index is 6 * 7 = 42 and the expected alpha is
    // 0x80 ^ 42 = 170.
    const std::uint8_t index = *pala->GetPixel(2, 1);
    EXPECT_EQ(rgba->GetPixel(2, 1)[3], entries[index].m_ucAlpha);
    EXPECT_EQ(rgba->GetPalette(), nullptr);

    // To PAL8: index bytes and a new palette without alpha, replacing the old one.
    NiPointer<NiPixelData> pal = new NiPixelData(4, 4, NiPixelFormat::PAL8, 1);
    NiPointer<NiPalette> old = new NiPalette(true, entries.data());
    pal->SetPalette(old);
    ASSERT_TRUE(dev.ConvertPixelDataInto(*pal, *pala, 0));
    // The index bytes pass through unchanged, one for each of the 16 pixels; the difference
    // between the two formats lies in the palette.
    EXPECT_EQ(std::memcmp(pal->GetPixels(), pala->GetPixels(), 16), 0);
    ASSERT_NE(pal->GetPalette(), nullptr);
    EXPECT_NE(pal->GetPalette(), old);
    EXPECT_FALSE(pal->GetPalette()->GetAlpha());
    // Only the local pointer still holds the old palette, so the target has let go of it.
    EXPECT_EQ(old->GetRefCount(), 1u);

    // Back to PALA8: a palette the target already has is overwritten in place.
    NiPointer<NiPixelData> back = new NiPixelData(4, 4, NiPixelFormat::PALA8, 1);
    // Uses the palette that the previous step replaced, which still has its alpha flag set; the
    // next check can then show the flag being taken over from the source's palette.
    back->SetPalette(old);
    ASSERT_TRUE(dev.ConvertPixelDataInto(*back, *pal, 0));
    // Overwriting keeps the same object, so everyone else who holds this palette sees the new
    // entries too. The revision of 1 records that change.
    EXPECT_EQ(back->GetPalette(), old);
    EXPECT_FALSE(old->GetAlpha());
    EXPECT_EQ(old->GetRevision(), 1u);
}

TEST(ImageConverterTest, DxtSourcesAreDecodedFirst)
{
    NiDevImageConverter dev;
    // 6 x 6 DXT5: four blocks; alpha a0 = 0, a1 = 255 with index 7 -> 255 everywhere.
    NiPointer<NiPixelData> dxt = new NiPixelData(6, 6, Dxt(6), 1);
    ASSERT_EQ(dxt->GetTotalSizeInBytes(), 64u);
    for (int b = 0; b < 4; ++b) {
        std::uint8_t* block = dxt->GetPixels() + 16 * b;
        block[0] = 0;
        block[1] = 255;
        // Sets all 48 index bits, so each of the 16 pixels has index 7. With a0 below a1 that
        // entry is the fixed 255.
        std::memset(block + 2, 0xFF, 6);
        // Red tells the blocks apart, 0, 8, 16 and 24, and the index bytes cleared below make
        // every pixel show this first end point.
        std::uint16_t c = Pack565(b * 8, 0, 31);
        block[8] = c & 0xFF;
        block[9] = c >> 8;
        block[10] = block[11] = 0;
        std::memset(block + 12, 0, 4);
    }
    NiPointer<NiPixelData> rgba = dev.ConvertPixelData(dxt, NiPixelFormat::RGBA32, nullptr, false);
    ASSERT_NE(rgba, nullptr);
    // The output has 6 x 6 pixels of 4 bytes; the padding pixels of the edge blocks must not be
    // counted in.
    ASSERT_EQ(rgba->GetTotalSizeInBytes(), 36u * 4);
    for (std::uint32_t y = 0; y < 6; ++y) {
        for (std::uint32_t x = 0; x < 6; ++x) {
            const std::uint8_t* p = rgba->GetPixel(x, y);
            // Works out the block from the position and widens its 5-bit red: block 3 has 24, and
            // 24 << 3 = 192.
            EXPECT_EQ(p[0], (((y / 4) * 2 + x / 4) * 8) << 3) << x << "," << y;
            EXPECT_EQ(p[2], 0xF8);
            EXPECT_EQ(p[3], 255);
        }
    }

    // Decoded, then mipmapped, then packed to 16 bits.
    NiPointer<NiPixelData> dxt1 = new NiPixelData(8, 8, Dxt(4), 1);
    std::memset(dxt1->GetPixels(), 0, dxt1->GetTotalSizeInBytes());
    NiPointer<NiPixelData> packed = dev.ConvertPixelData(dxt1, NiPixelFormat::RGBA16, nullptr, true);
    ASSERT_NE(packed, nullptr);
    EXPECT_EQ(packed->GetMipmapLevels(), 4u);
    // c0 == c1 == 0, index 0: opaque black.
    EXPECT_EQ(packed->GetPixel(0, 0, 3)[1], 0x80);
}

TEST(ImageConverterTest, SlopeMaps)
{
    NiDevImageConverter dev;
    NiPointer<NiPixelData> rgb = new NiPixelData(2, 2, NiPixelFormat::RGB24, 1);
    // Heights go into red, laid out as 10, 30 over 60, 100, with the other two channels at 0.
    const std::uint8_t heights[] = {10, 30, 60, 100};
    for (int i = 0; i < 4; ++i) {
        rgb->GetPixels()[3 * i] = heights[i];
        rgb->GetPixels()[3 * i + 1] = rgb->GetPixels()[3 * i + 2] = 0;
    }
    NiPointer<NiPixelData> bump = dev.ConvertPixelData(rgb, NiPixelFormat::BUMP16, nullptr, false);
    ASSERT_NE(bump, nullptr);
    EXPECT_TRUE(bump->GetPixelFormat() == NiPixelFormat::BUMP16);
    // Each pair is the horizontal and then the vertical slope. Pixel (0, 0) gives 30 - 10 = 20 and
    // 60 - 10 = 50. The last column has the same horizontal slope as its left neighbour, and the
    // last row the same vertical slope as the row above.
    const std::uint8_t want[] = {20, 50, 20, 70, 40, 50, 40, 70};
    EXPECT_EQ(std::memcmp(bump->GetPixels(), want, 8), 0);

    NiPointer<NiPixelData> luma = dev.ConvertPixelData(rgb, NiPixelFormat::BUMPLUMA32, nullptr, false);
    ASSERT_NE(luma, nullptr);
    // The third byte carries the source's alpha, 255 for a source without any, and the fourth the
    // height itself, here 100.
    EXPECT_EQ(luma->GetPixel(1, 1)[2], 255);
    EXPECT_EQ(luma->GetPixel(1, 1)[3], 100);

    NiPointer<NiPixelData> rgba = Filled(2, 2, NiPixelFormat::RGBA32, 1, 3);
    NiPointer<NiPixelData> fromAlpha = dev.ConvertPixelData(rgba, NiPixelFormat::BUMPLUMA32, nullptr, false);
    ASSERT_NE(fromAlpha, nullptr);
    EXPECT_EQ(fromAlpha->GetPixel(1, 0)[2], rgba->GetPixel(1, 0)[3]);

    // A 16-bit bump destination packs the slopes of the bump map.
    const NiPixelFormat bump565 = NiPixelFormat::CreateBump(0x1F, 0x3E0, 0xFC00, 16);
    NiPointer<NiPixelData> packed = dev.ConvertPixelData(rgba, bump565, nullptr, true);
    ASSERT_NE(packed, nullptr);
    // Just the success and the chain length are checked, 2x2 and 1x1, not the packed values.
    EXPECT_EQ(packed->GetMipmapLevels(), 2u);
}
