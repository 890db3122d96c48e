/*
 * Pins down pixel format descriptors and the mipmap arithmetic built on them. A format carries
 * channel masks plus a layout word and a shift word, and the tests compare those words with
 * literal values or with values assembled from bit fields. One table of predefined formats serves
 * several tests, which pick rows by index. The rest covers level counts, level sides and byte
 * sizes, including inputs that would overflow 32 bits.
 */
#include "engine/image/NiPixelFormat.h"

#include <gtest/gtest.h>

namespace {

struct Predefined {
    const char* name;
    // May be null in rows built on the spot, because ExpectWords reads only the name and the
    // expected words.
    const NiPixelFormat* format;
    std::uint32_t kind, red, green, blue, alpha, bits, layout, shift;
};

// Row order matters, since other tests use indices into this table. The words can be checked by
// hand: for RGB24 the layout is 3 << 5 | 8 << 8 | 8 << 14 | 8 << 20 = 0x820860, and the shifts are
// 8 << 5 | 16 << 10 = 0x4100.
const Predefined kPredefined[] = {
    {"PAL8", &NiPixelFormat::PAL8, 2, 0, 0, 0, 0, 8, 0x22, 0},
    {"PALA8", &NiPixelFormat::PALA8, 3, 0, 0, 0, 0, 8, 0x23, 0},
    {"RGB24", &NiPixelFormat::RGB24, 0, 0xFF, 0xFF00, 0xFF0000, 0, 24, 0x820860, 0x4100},
    {"RGBA32", &NiPixelFormat::RGBA32, 1, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, 32, 0x20820881, 0xC4100},
    {"RGBA16", &NiPixelFormat::RGBA16, 1, 0x1F, 0x3E0, 0x7C00, 0x8000, 16, 0x4514541, 0x7A8A0},
    {"BGRA16", &NiPixelFormat::BGRA16, 1, 0x7C00, 0x3E0, 0x1F, 0x8000, 16, 0x4514541, 0x780AA},
    {"BUMP16", &NiPixelFormat::BUMP16, 8, 0xFF, 0xFF00, 0, 0, 16, 0x20848, 0x100},
    {"BUMPLUMA32", &NiPixelFormat::BUMPLUMA32, 9, 0xFF, 0xFF00, 0, 0xFF0000, 32, 0x20020889, 0x80100},
};

void ExpectWords(const NiPixelFormat& f, const Predefined& p)
{
    SCOPED_TRACE(p.name);
    EXPECT_EQ(f.GetFormat(), p.kind);
    EXPECT_EQ(f.GetRedMask(), p.red);
    EXPECT_EQ(f.GetGreenMask(), p.green);
    EXPECT_EQ(f.GetBlueMask(), p.blue);
    EXPECT_EQ(f.GetAlphaMask(), p.alpha);
    EXPECT_EQ(f.GetBitsPerPixel(), p.bits);
    EXPECT_EQ(f.GetLayoutBits(), p.layout);
    EXPECT_EQ(f.GetShiftBits(), p.shift);
}

} // namespace

TEST(PixelFormatTest, PredefinedFormatsHaveTheirDescriptorWords)
{
    for (const Predefined& p : kPredefined)
        ExpectWords(*p.format, p);
    // The constructors give the palette formats.
    ExpectWords(NiPixelFormat(), kPredefined[0]);
    ExpectWords(NiPixelFormat(false), kPredefined[0]);
    ExpectWords(NiPixelFormat(true), kPredefined[1]);
}

TEST(PixelFormatTest, FromFormatGivesTheStandardFormatOfEachKind)
{
    // Maps a kind to its row in kPredefined, with -1 for kinds that have no row. Three rows share
    // kind 1, and FromFormat must choose RGBA32, row 3.
    const int predefinedOfKind[] = {2, 3, 0, 1, -1, -1, -1, -1, 6, 7};
    for (std::uint32_t kind = 0; kind < 10; ++kind) {
        // Starts from a 16-bit format with non-zero masks, so any word that FromFormat failed to
        // overwrite would show.
        NiPixelFormat f(0x1F, 0x7E0, 0xF800, 0, 16);
        f.FromFormat(kind);
        int i = predefinedOfKind[kind];
        if (i >= 0) {
            ExpectWords(f, kPredefined[i]);
        } else if (kind == 7) {
            // The layout 0x67 is kind 7 with 3 bytes per pixel in the field at bit 5, and the
            // channel fields stay 0.
            ExpectWords(f, {"RGB24_RAW", nullptr, 7, 0, 0, 0, 0, 24, 0x67, 0});
        } else {
            ExpectWords(f, {"DXT", nullptr, kind, 0, 0, 0, 0, 0, kind, 0});
            EXPECT_TRUE(f.IsCompressed());
        }
    }

    NiPixelFormat keep = NiPixelFormat::BGRA16;
    // Kind 10 is just past the last one, and the format must stay as it was.
    keep.FromFormat(10);
    ExpectWords(keep, kPredefined[5]);
}

TEST(PixelFormatTest, MaskConstructorMeasuresRunsAndShifts)
{
    // 5:6:5 without alpha: kind RGB, 2 bytes.
    NiPixelFormat rgb565(0xF800, 0x7E0, 0x1F, 0, 16);
    EXPECT_EQ(rgb565.GetFormat(), NiPixelFormat::FORMAT_RGB);
    EXPECT_EQ(rgb565.GetLayoutBits(), 0u | (2u << 5) | (5u << 8) | (6u << 14) | (5u << 20));
    // Red starts at bit 11 and green at bit 5, and blue adds nothing because it starts at bit 0.
    EXPECT_EQ(rgb565.GetShiftBits(), 11u | (5u << 5));

    // Only the run of ones above the trailing zeros counts; odd bit counts give 0 bytes.
    NiPixelFormat gappy(0x0D, 0x30, 0, 0xC0, 12);
    EXPECT_EQ(gappy.GetFormat(), NiPixelFormat::FORMAT_RGBA);
    // 0x0D is binary 1101, whose lowest run is a single one, so red counts 1 bit and not 3. The
    // byte field is left out of the sum because 12 bits give 0 bytes.
    EXPECT_EQ(gappy.GetLayoutBits(), 1u | (1u << 8) | (2u << 14) | (0u << 20) | (2u << 26));
    EXPECT_EQ(gappy.GetShiftBits(), 0u | (4u << 5) | (6u << 15));

    // The third mask goes to the alpha slot and blue stays empty. 0xFC00 has six ones, hence 6 <<
    // 26 in the layout.
    NiPixelFormat bump = NiPixelFormat::CreateBump(0x1F, 0x3E0, 0xFC00, 16);
    EXPECT_EQ(bump.GetFormat(), NiPixelFormat::FORMAT_BUMPLUMA);
    EXPECT_EQ(bump.GetBlueMask(), 0u);
    EXPECT_EQ(bump.GetAlphaMask(), 0xFC00u);
    EXPECT_EQ(bump.GetLayoutBits(), 9u | (2u << 5) | (5u << 8) | (5u << 14) | (6u << 26));
}

TEST(PixelFormatTest, SameFormatMeansEqualDescriptorWords)
{
    NiPixelFormat a = NiPixelFormat::RGBA32;
    // Different masks with the same descriptor words are the same format.
    NiPixelFormat b = NiPixelFormat::FromWords(1, 1, 2, 3, 4, 32, a.GetLayoutBits(), a.GetShiftBits());
    EXPECT_TRUE(a == b);
    // RGBA16 and BGRA16 share their layout word, not their shift word.
    EXPECT_FALSE(NiPixelFormat::RGBA16 == NiPixelFormat::BGRA16);

    NiPixelFormat c;
    c.CopyFrom(b);
    // Copying takes the masks along even though equality ignores them.
    EXPECT_EQ(c.GetRedMask(), 1u);
    EXPECT_EQ(c.GetAlphaMask(), 4u);
    EXPECT_TRUE(c == a);
}

TEST(PixelFormatTest, UnpackGivesShiftsAndLosses)
{
    NiPixelFormat::Channels c = NiPixelFormat::Unpack(NiPixelFormat::RGBA16);
    EXPECT_EQ(c.m_auiMask[2], 0x7C00u);
    // The loss is 8 minus the channel's width, so 5 bits lose 3 and a single alpha bit loses 7.
    // Packing 255 into blue gives 255 >> 3 << 10 = 0x7C00, which is its mask.
    const std::uint8_t shifts[] = {0, 5, 10, 15}, losses[] = {3, 3, 3, 7};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(c.m_aucShift[i], shifts[i]);
        EXPECT_EQ(c.m_aucLoss[i], losses[i]);
    }
    NiPixelFormat::Channels rgb = NiPixelFormat::Unpack(NiPixelFormat::RGB24);
    EXPECT_EQ(rgb.m_aucLoss[0], 0);
    // A channel that is absent loses all 8 bits.
    EXPECT_EQ(rgb.m_aucLoss[3], 8);
    EXPECT_EQ(rgb.m_aucShift[2], 16);
}

TEST(PixelFormatTest, MipmapChains)
{
    struct Case {
        // One side that is not a power of two limits the chain to a single level, and a zero side
        // gives none. The 2^31 side is the largest power of two in 32 bits and gives 32 levels.
        std::uint32_t w, h, levels;
    } cases[] = {{256, 64, 9},  {512, 8, 10}, {100, 100, 1}, {1, 1, 1},
                 {256, 100, 1}, {0, 16, 0},   {16, 0, 0},    {1u << 31, 1, 32}};
    for (const Case& c : cases)
        EXPECT_EQ(NiMipmap::FullChainLevels(c.w, c.h), c.levels) << c.w << "x" << c.h;

    // Heights of a 512 x 8 chain stay 1 from level 3 on.
    EXPECT_EQ(NiMipmap::LevelSide(8, 2), 2u);
    EXPECT_EQ(NiMipmap::LevelSide(8, 3), 1u);
    EXPECT_EQ(NiMipmap::LevelSide(8, 9), 1u);
    EXPECT_EQ(NiMipmap::LevelSide(512, 9), 1u);
    // Level 40 exceeds the width of a 32-bit value, where a plain shift would be undefined in C++,
    // so the level needs handling before any shift.
    EXPECT_EQ(NiMipmap::LevelSide(7, 40), 1u);
}

// Compressed sides round up to whole 4 x 4 blocks: 5 x 5 takes four blocks, 32 bytes at 8 each or
// 64 at 16, and 1 x 1 still takes one. Other formats multiply directly, as in 5 * 3 * 3 = 45.
TEST(PixelFormatTest, LevelBytes)
{
    NiPixelFormat dxt1, dxt3, dxt5;
    dxt1.FromFormat(4);
    dxt3.FromFormat(5);
    dxt5.FromFormat(6);
    EXPECT_EQ(NiMipmap::LevelBytes(dxt1, 5, 5), 32u);
    EXPECT_EQ(NiMipmap::LevelBytes(dxt3, 5, 5), 64u);
    EXPECT_EQ(NiMipmap::LevelBytes(dxt5, 1, 1), 16u);
    EXPECT_EQ(NiMipmap::LevelBytes(NiPixelFormat::RGB24, 5, 3), 45u);
    EXPECT_EQ(NiMipmap::LevelBytes(NiPixelFormat::PAL8, 5, 3), 15u);
    // Sizes beyond 32 bits are reported, not wrapped.
    EXPECT_EQ(NiMipmap::LevelBytes(NiPixelFormat::RGBA32, 65536, 65536), 1ull << 34);
}
