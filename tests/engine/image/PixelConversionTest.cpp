#include "engine/image/NiPixelConversion.h"

#include <gtest/gtest.h>

#include <vector>

using namespace NiPixelConversion;

namespace {

const NiPixelFormat kBGR24(0xFF0000, 0xFF00, 0xFF, 0, 24);
const NiPixelFormat kBGRA32(0xFF0000, 0xFF00, 0xFF, 0xFF000000, 32);
const NiPixelFormat kRGB565(0xF800, 0x7E0, 0x1F, 0, 16);
const NiPixelFormat kARGB4444(0xF00, 0xF0, 0xF, 0xF000, 16);
const NiPixelFormat kXRGB32(0xFF0000, 0xFF00, 0xFF, 0, 32);
const NiPixelFormat kOdd24(0xFF00, 0xFF, 0xFF0000, 0, 24); // green not in the middle
const NiPixelFormat kGRB24(0xFF00, 0xFF0000, 0xFF, 0, 24);
const NiPixelFormat kBumpLuma16 = NiPixelFormat::CreateBump(0x1F, 0x3E0, 0xFC00, 16);
const NiPixelFormat kBump24 = NiPixelFormat::CreateBump(0xFF, 0xFF00, 0, 24);

NiPixelFormat Dxt(std::uint32_t kind)
{
    NiPixelFormat f;
    f.FromFormat(kind);
    return f;
}

std::vector<std::uint8_t> Convert(const NiPixelFormat& from, const NiPixelFormat& to,
                                  const std::vector<std::uint8_t>& src, std::uint32_t width,
                                  const NiPalEntry* palette = nullptr)
{
    Routine r = Choose(from, to);
    std::uint32_t pixels = static_cast<std::uint32_t>(src.size() / (from.GetBitsPerPixel() / 8));
    std::vector<std::uint8_t> out(pixels * (to.GetBitsPerPixel() / 8), 0xEE);
    EXPECT_TRUE(ConvertLevel(r, width, pixels / width, out.data(), palette, NiPixelFormat::Unpack(to),
                             src.data(), NiPixelFormat::Unpack(from)));
    return out;
}

} // namespace

TEST(PixelConversionTest, ChoosesARoutinePerFormatPair)
{
    struct Case {
        const char* what;
        NiPixelFormat src, dst;
        Routine want;
    } cases[] = {
        {"PAL8 to 16", NiPixelFormat::PAL8, NiPixelFormat::RGBA16, PAL_TO_16},
        {"PAL8 to BGR24", NiPixelFormat::PAL8, kBGR24, PAL_TO_24},
        {"PAL8 to 32", NiPixelFormat::PAL8, kXRGB32, PAL_TO_32},
        {"PAL8 to PALA8", NiPixelFormat::PAL8, NiPixelFormat::PALA8, INDEX_COPY},
        {"PALA8 to PAL8", NiPixelFormat::PALA8, NiPixelFormat::PAL8, INDEX_COPY},
        {"PALA8 to 16", NiPixelFormat::PALA8, kARGB4444, PALA_TO_16},
        {"PALA8 to 24", NiPixelFormat::PALA8, NiPixelFormat::RGB24, PAL_TO_24},
        {"PALA8 to 32", NiPixelFormat::PALA8, NiPixelFormat::RGBA32, PALA_TO_32},
        {"PAL8 to bump", NiPixelFormat::PAL8, NiPixelFormat::BUMP16, ROUTINE_NONE},
        {"RGB24 to 565", NiPixelFormat::RGB24, kRGB565, RGB24_TO_16},
        {"RGB24 to BGR24", NiPixelFormat::RGB24, kBGR24, RGB24_TO_24},
        {"RGB24 to 32", NiPixelFormat::RGB24, NiPixelFormat::RGBA32, RGB24_TO_32},
        {"RGB24 to bump", NiPixelFormat::RGB24, NiPixelFormat::BUMP16, ROUTINE_NONE},
        {"RGBA32 to 16", NiPixelFormat::RGBA32, NiPixelFormat::BGRA16, RGBA32_TO_16},
        {"RGBA32 to 24", NiPixelFormat::RGBA32, NiPixelFormat::RGB24, RGBA32_TO_24},
        {"RGBA32 to BGRA32", NiPixelFormat::RGBA32, kBGRA32, RGBA32_TO_32},
        {"BUMP16 to 16", NiPixelFormat::BUMP16, kBumpLuma16, BUMP_TO_16},
        {"BUMP16 to 32", NiPixelFormat::BUMP16, NiPixelFormat::BUMPLUMA32, BUMP_TO_32},
        {"BUMP16 to 24", NiPixelFormat::BUMP16, kBump24, ROUTINE_NONE},
        {"BUMP16 to RGB", NiPixelFormat::BUMP16, NiPixelFormat::RGBA32, ROUTINE_NONE},
        {"BUMPLUMA32 to 16", NiPixelFormat::BUMPLUMA32, kBumpLuma16, BUMPLUMA_TO_16},
        {"BUMPLUMA32 to 16 bump", NiPixelFormat::BUMPLUMA32, NiPixelFormat::BUMP16, BUMPLUMA_TO_16},
        {"RGBA16 to BGRA16", NiPixelFormat::RGBA16, NiPixelFormat::BGRA16, SWAP16},
        {"BGRA16 to RGBA16", NiPixelFormat::BGRA16, NiPixelFormat::RGBA16, SWAP16},
        {"RGBA16 to RGBA32", NiPixelFormat::RGBA16, NiPixelFormat::RGBA32, ROUTINE_NONE},
        {"565 to RGBA32", kRGB565, NiPixelFormat::RGBA32, ANY16_TO_RGBA32},
        {"565 to RGB24", kRGB565, NiPixelFormat::RGB24, ANY16_TO_RGB24},
        {"565 to BGR24", kRGB565, kBGR24, ROUTINE_NONE},
        {"BGR24 to RGBA32", kBGR24, NiPixelFormat::RGBA32, ANY24_TO_RGBA32},
        {"BGR24 to RGB24", kBGR24, NiPixelFormat::RGB24, ANY24_TO_RGB24},
        {"other 24 to RGBA32", kGRB24, NiPixelFormat::RGBA32, ROUTINE_NONE},
        {"BGRA32 to RGBA32", kBGRA32, NiPixelFormat::RGBA32, ANY32_TO_RGBA32},
        {"XRGB32 to RGB24", kXRGB32, NiPixelFormat::RGB24, ANY32_TO_RGB24},
        {"to odd 24", NiPixelFormat::RGB24, kOdd24, ROUTINE_NONE},
        {"to DXT1", NiPixelFormat::RGBA32, Dxt(4), ROUTINE_NONE},
        {"from DXT5", Dxt(6), NiPixelFormat::RGBA32, ROUTINE_NONE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Choose(c.src, c.dst), c.want) << c.what;
}

TEST(PixelConversionTest, TwentyFourBitChannelOrder)
{
    const std::vector<std::uint8_t> rgb = {1, 2, 3, 40, 50, 60};
    EXPECT_EQ(Convert(NiPixelFormat::RGB24, kBGR24, rgb, 2),
              (std::vector<std::uint8_t>{3, 2, 1, 60, 50, 40}));
    EXPECT_EQ(Convert(kBGR24, NiPixelFormat::RGB24, rgb, 2),
              (std::vector<std::uint8_t>{3, 2, 1, 60, 50, 40}));
    EXPECT_EQ(Convert(kBGR24, NiPixelFormat::RGBA32, rgb, 1),
              (std::vector<std::uint8_t>{3, 2, 1, 255, 60, 50, 40, 255}));
    EXPECT_EQ(Convert(NiPixelFormat::RGBA32, kBGR24, {1, 2, 3, 4}, 1), (std::vector<std::uint8_t>{3, 2, 1}));
    EXPECT_EQ(Convert(NiPixelFormat::RGBA32, NiPixelFormat::RGB24, {1, 2, 3, 4}, 1),
              (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(Convert(NiPixelFormat::RGB24, kXRGB32, {1, 2, 3}, 1), (std::vector<std::uint8_t>{3, 2, 1, 0}));
}

TEST(PixelConversionTest, ChannelsLoseLowBitsWithoutReplication)
{
    // 0xFF, 0x80, 0x08, alpha 0x7F into RGBA16: 31, 16, 1, alpha 0.
    auto to16 = Convert(NiPixelFormat::RGBA32, NiPixelFormat::RGBA16, {0xFF, 0x80, 0x08, 0x7F}, 1);
    std::uint32_t p = to16[0] | (to16[1] << 8);
    EXPECT_EQ(p, 31u | (16u << 5) | (1u << 10));
    // RGB24 sources are opaque.
    auto opaque = Convert(NiPixelFormat::RGB24, NiPixelFormat::BGRA16, {0, 0, 0}, 1);
    EXPECT_EQ(opaque[1], 0x80);

    // 5:6:5 expands by shifting: all ones become 0xF8, 0xFC, 0xF8; no alpha mask gives 255.
    auto expanded = Convert(kRGB565, NiPixelFormat::RGBA32, {0xFF, 0xFF}, 1);
    EXPECT_EQ(expanded, (std::vector<std::uint8_t>{0xF8, 0xFC, 0xF8, 255}));
    auto withAlpha = Convert(kARGB4444, NiPixelFormat::RGBA32, {0x21, 0x43}, 1);
    EXPECT_EQ(withAlpha, (std::vector<std::uint8_t>{0x30, 0x20, 0x10, 0x40}));
    EXPECT_EQ(Convert(kBGRA32, NiPixelFormat::RGB24, {1, 2, 3, 4}, 1), (std::vector<std::uint8_t>{3, 2, 1}));

    // The 16-bit swap moves red and blue and keeps green and alpha.
    auto swapped = Convert(NiPixelFormat::RGBA16, NiPixelFormat::BGRA16, {0x1F, 0x80 | (0x7 << 2)}, 1);
    std::uint32_t s = swapped[0] | (swapped[1] << 8);
    EXPECT_EQ(s, 0x8000u | (0x1Fu << 10) | 0x7u);
}

TEST(PixelConversionTest, PaletteSources)
{
    NiPalEntry palette[256] = {};
    palette[0] = {10, 20, 30, 40};
    palette[5] = {0xFF, 0x00, 0x80, 0x00};
    const std::vector<std::uint8_t> idx = {5, 0};

    EXPECT_EQ(Convert(NiPixelFormat::PAL8, NiPixelFormat::RGBA32, idx, 2, palette),
              (std::vector<std::uint8_t>{0xFF, 0, 0x80, 255, 10, 20, 30, 255}));
    EXPECT_EQ(Convert(NiPixelFormat::PALA8, NiPixelFormat::RGBA32, idx, 2, palette),
              (std::vector<std::uint8_t>{0xFF, 0, 0x80, 0, 10, 20, 30, 40}));
    EXPECT_EQ(Convert(NiPixelFormat::PALA8, kBGR24, idx, 1, palette),
              (std::vector<std::uint8_t>{0x80, 0, 0xFF, 30, 20, 10}));
    auto to16 = Convert(NiPixelFormat::PAL8, NiPixelFormat::RGBA16, {5}, 1, palette);
    EXPECT_EQ(to16[0] | (to16[1] << 8), 31 | (16 << 10) | 0x8000);
    EXPECT_EQ(Convert(NiPixelFormat::PAL8, NiPixelFormat::PALA8, idx, 2), idx);

    // A palette routine without a palette fails.
    std::uint8_t out[4];
    EXPECT_FALSE(ConvertLevel(PAL_TO_32, 1, 1, out, nullptr, NiPixelFormat::Unpack(NiPixelFormat::RGBA32),
                              idx.data(), NiPixelFormat::Unpack(NiPixelFormat::PAL8)));
    EXPECT_FALSE(ConvertLevel(ROUTINE_NONE, 1, 1, out, palette, NiPixelFormat::Unpack(NiPixelFormat::RGBA32),
                              idx.data(), NiPixelFormat::Unpack(NiPixelFormat::PAL8)));
}

TEST(PixelConversionTest, BumpSourcesGiveFullLuminanceWhenTheyHaveNone)
{
    auto luma = Convert(NiPixelFormat::BUMP16, NiPixelFormat::BUMPLUMA32, {0x12, 0xF0}, 1);
    EXPECT_EQ(luma, (std::vector<std::uint8_t>{0x12, 0xF0, 0xFF, 0}));
    auto packed = Convert(NiPixelFormat::BUMPLUMA32, kBumpLuma16, {0xFF, 0x08, 0x80, 9}, 1);
    EXPECT_EQ(packed[0] | (packed[1] << 8), 31 | (1 << 5) | (32 << 10));
}

TEST(PixelConversionTest, MipmapFilterAveragesBoxesAndPairs)
{
    // 4 x 2 RGB level into 2 x 1: 2 x 2 boxes.
    std::vector<std::uint8_t> level(4 * 2 * 3);
    for (std::size_t i = 0; i < level.size(); ++i)
        level[i] = static_cast<std::uint8_t>(i * 10);
    std::vector<std::uint8_t> next(2 * 3);
    FilterLevel(3, level.data(), 4, 2, next.data(), 2, 1);
    // Pixel (0,0): bytes 0, 3, 12, 15 of each channel start -> (0 + 30 + 120 + 150) / 4.
    EXPECT_EQ(next[0], (0 + 30 + 120 + 150) >> 2);
    EXPECT_EQ(next[5], (80 + 110 + 200 + 230) >> 2);

    // 1-wide: pairs above each other; 1-high: pairs side by side.
    const std::uint8_t column[] = {10, 20, 30, 41, 1, 2, 3, 4};
    std::uint8_t one[4];
    FilterLevel(4, column, 1, 2, one, 1, 1);
    EXPECT_EQ(std::vector<std::uint8_t>(one, one + 4), (std::vector<std::uint8_t>{5, 11, 16, 22}));
    FilterLevel(4, column, 2, 1, one, 1, 1);
    EXPECT_EQ(std::vector<std::uint8_t>(one, one + 4), (std::vector<std::uint8_t>{5, 11, 16, 22}));

    // A 1 x 1 level past the end of a chain stays inside its source.
    FilterLevel(4, column, 1, 1, one, 1, 1);
    EXPECT_EQ(std::vector<std::uint8_t>(one, one + 4), (std::vector<std::uint8_t>{10, 20, 30, 41}));
}

TEST(PixelConversionTest, BumpLevelDifferencesWrapAndLookBackAtTheEdges)
{
    // Heights (first byte) of a 3 x 2 RGB image:  10 250 20 / 15 5 255.
    const std::uint8_t h[] = {10, 250, 20, 15, 5, 255};
    std::vector<std::uint8_t> rgb;
    for (std::uint8_t v : h)
        rgb.insert(rgb.end(), {v, 0, 0});
    std::vector<std::uint8_t> out(6 * 2);
    BumpLevel(rgb.data(), 3, 3, 2, out.data(), BUMP_NO_LUMA);
    const std::uint8_t want[] = {240, 5,   // (0,0): 250-10, 15-10
                                 26,  11,  // (1,0): 20-250 wraps, 5-250 wraps
                                 26,  235, // (2,0): last column 20-250, 255-20
                                 246, 5,   // (1,0) of row 1: 5-15, last row 15-10
                                 250, 11,  // 255-5, 5-250
                                 250, 235};
    EXPECT_EQ(out, std::vector<std::uint8_t>(want, want + 12));

    // RGBA sources give luminance from alpha and keep the height in the fourth byte.
    const std::uint8_t single[] = {77, 0, 0, 99};
    std::uint8_t lum[4];
    BumpLevel(single, 4, 1, 1, lum, BUMP_LUMA_FROM_ALPHA);
    EXPECT_EQ(std::vector<std::uint8_t>(lum, lum + 4), (std::vector<std::uint8_t>{0, 0, 99, 77}));
    BumpLevel(single, 4, 1, 1, lum, BUMP_LUMA_OPAQUE);
    EXPECT_EQ(lum[2], 255);
}
