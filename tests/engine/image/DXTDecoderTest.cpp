/*
 * Checks the block decoder on hand-made DXT blocks whose decoded pixels can be worked out on
 * paper. The Put helpers write end points and indices into a block, DecodeLevel turns it into RGBA
 * bytes, and PixelAt picks pixels out for comparison. Kinds 4, 5 and 6 select DXT1, DXT3 and DXT5;
 * the last two put 8 alpha bytes before the colour half, which is why colours go to block + 8
 * there.
 */
#include "engine/image/NiDXTDecoder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace {

// A tiny block encoder for fixtures: end points and per-pixel indices.
void PutColourBlock(std::uint8_t* b, std::uint16_t c0, std::uint16_t c1, const int idx[16])
{
    b[0] = c0 & 0xFF;
    b[1] = c0 >> 8;
    b[2] = c1 & 0xFF;
    b[3] = c1 >> 8;
    for (int r = 0; r < 4; ++r) {
        // Cleared first because the indices are OR-ed in. Pixel j of the row takes bits 2j and 2j
        // + 1, so indices 0, 1, 2, 3 give 0xE4.
        b[4 + r] = 0;
        for (int j = 0; j < 4; ++j)
            b[4 + r] |= static_cast<std::uint8_t>(idx[4 * r + j] << (2 * j));
    }
}

// Gives each pixel its column number as index, so x alone picks the colour table entry in every
// row.
void PutColourBlock(std::uint8_t* b, std::uint16_t c0, std::uint16_t c1)
{
    int idx[16];
    for (int i = 0; i < 16; ++i)
        idx[i] = i & 3;
    PutColourBlock(b, c0, c1, idx);
}

void PutInterpolatedAlpha(std::uint8_t* b, std::uint8_t a0, std::uint8_t a1, const int idx[16])
{
    b[0] = a0;
    b[1] = a1;
    // Gathers all 48 index bits before splitting them into bytes, because 3-bit indices cross byte
    // borders: index 2 takes bits 6 to 8.
    std::uint64_t bits = 0;
    for (int i = 0; i < 16; ++i)
        bits |= std::uint64_t(idx[i]) << (3 * i);
    for (int i = 0; i < 6; ++i)
        b[2 + i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

using Rgba = std::array<int, 4>;

Rgba PixelAt(const std::vector<std::uint8_t>& img, std::uint32_t width, std::uint32_t x, std::uint32_t y)
{
    const std::uint8_t* p = &img[(y * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// Nothing is masked, so red and blue must lie in 0 to 31 and green in 0 to 63, or they spill into
// a neighbouring field.
std::uint16_t Pack565(int r5, int g6, int b5)
{
    return static_cast<std::uint16_t>((r5 << 11) | (g6 << 5) | b5);
}

} // namespace

TEST(DXTDecoderTest, Dxt1FourColourMode)
{
    // c0 = pure red (31, 0, 0) > c1 = blue (0, 0, 31).
    std::uint8_t block[8];
    PutColourBlock(block, Pack565(31, 0, 0), Pack565(0, 0, 31));
    std::vector<std::uint8_t> out(4 * 4 * 4);
    NiDXTDecoder dec;
    ASSERT_TRUE(dec.DecodeLevel(4, block, sizeof block, 4, 4, out.data()));
    // Expanded end points keep their low bits zero: 31 -> 0xF8.
    EXPECT_EQ(PixelAt(out, 4, 0, 0), (Rgba{0xF8, 0, 0, 255}));
    EXPECT_EQ(PixelAt(out, 4, 1, 0), (Rgba{0, 0, 0xF8, 255}));
    // Index 2 is two thirds of c0 and one third of c1, with integer division: 496 / 3 = 165 red
    // and 248 / 3 = 82 blue.
    EXPECT_EQ(PixelAt(out, 4, 2, 0), (Rgba{2 * 0xF8 / 3, 0, 0xF8 / 3, 255}));
    EXPECT_EQ(PixelAt(out, 4, 3, 3), (Rgba{0xF8 / 3, 0, 2 * 0xF8 / 3, 255}));
}

TEST(DXTDecoderTest, Dxt1ThreeColourModeMakesIndexThreeTransparent)
{
    NiDXTDecoder dec;
    std::vector<std::uint8_t> out(64);
    std::uint8_t block[8];

    // c0 == c1: index 2 is that colour, opaque; index 3 the same colour with alpha 0.
    const std::uint16_t c = Pack565(20, 40, 10);
    PutColourBlock(block, c, c);
    ASSERT_TRUE(dec.DecodeLevel(4, block, 8, 4, 4, out.data()));
    // Moves each field to the top of its byte: 20, 40, 10 become 160, 160, 80.
    const Rgba colour{(c >> 8) & 0xF8, (c >> 3) & 0xFC, (c << 3) & 0xF8, 255};
    EXPECT_EQ(PixelAt(out, 4, 0, 0), colour);
    EXPECT_EQ(PixelAt(out, 4, 2, 0), colour);
    EXPECT_EQ(PixelAt(out, 4, 3, 0), (Rgba{colour[0], colour[1], colour[2], 0}));

    // c0 < c1: index 2 and 3 are the average (>> 1), 3 transparent.
    PutColourBlock(block, Pack565(0, 0, 4), Pack565(31, 63, 0));
    ASSERT_TRUE(dec.DecodeLevel(4, block, 8, 4, 4, out.data()));
    // One end point is 0 in each channel, so halving the other gives the average: 124, 126, 16.
    const Rgba mid{0xF8 >> 1, 0xFC >> 1, 0x20 >> 1, 255};
    EXPECT_EQ(PixelAt(out, 4, 2, 1), mid);
    EXPECT_EQ(PixelAt(out, 4, 3, 1), (Rgba{mid[0], mid[1], mid[2], 0}));
}

TEST(DXTDecoderTest, Dxt3ExplicitAlphaAndFourColours)
{
    std::uint8_t block[16];
    for (int i = 0; i < 8; ++i)
        block[i] = static_cast<std::uint8_t>((2 * i) | ((2 * i + 1) << 4)); // pixel k has alpha nibble k
    // c0 < c1 still uses the four-colour table for DXT3.
    PutColourBlock(block + 8, Pack565(0, 0, 0), Pack565(0, 63, 0));
    std::vector<std::uint8_t> out(64);
    NiDXTDecoder dec;
    ASSERT_TRUE(dec.DecodeLevel(5, block, 16, 4, 4, out.data()));
    // A nibble is widened by repeating it, which is a multiplication by 17: 10 becomes 0xAA, or
    // 170.
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(out[k * 4 + 3], k * 17) << k;
    // A third of the way to c1 is 252 / 3 = 84; the three-colour table would give the average,
    // 126, here.
    EXPECT_EQ(PixelAt(out, 4, 2, 0)[1], 0xFC / 3);
    EXPECT_EQ(PixelAt(out, 4, 3, 0)[1], 2 * 0xFC / 3);
}

TEST(DXTDecoderTest, Dxt5InterpolatedAlphaTables)
{
    int idx[16];
    for (int i = 0; i < 16; ++i)
        idx[i] = i & 7;
    NiDXTDecoder dec;
    std::vector<std::uint8_t> out(64);
    std::uint8_t block[16];
    // Written once for all cases, since PutInterpolatedAlpha touches just the first 8 bytes of the
    // block.
    PutColourBlock(block + 8, Pack565(31, 63, 31), Pack565(31, 63, 31));

    // Equal end points belong to the six-alpha mode, as the 90, 90 case shows with its 0 and 255
    // at the end.
    struct Case {
        std::uint8_t a0, a1;
        int expect[8];
    } cases[] = {
        // a0 > a1: eight alphas by sevenths.
        {200,
         60,
         {200, 60, (6 * 200 + 60) / 7, (5 * 200 + 2 * 60) / 7, (4 * 200 + 3 * 60) / 7, (3 * 200 + 4 * 60) / 7,
          (2 * 200 + 5 * 60) / 7, (200 + 6 * 60) / 7}},
        // a0 < a1: six alphas by fifths, then 0 and 255.
        {0, 255, {0, 255, 51, 102, 153, 204, 0, 255}},
        {90, 90, {90, 90, 90, 90, 90, 90, 0, 255}},
    };
    for (const Case& c : cases) {
        PutInterpolatedAlpha(block, c.a0, c.a1, idx);
        ASSERT_TRUE(dec.DecodeLevel(6, block, 16, 4, 4, out.data()));
        for (int k = 0; k < 16; ++k)
            EXPECT_EQ(out[k * 4 + 3], c.expect[k & 7]) << int(c.a0) << "," << int(c.a1) << " pixel " << k;
        EXPECT_EQ(PixelAt(out, 4, 1, 2)[0], 0xF8);
    }
}

TEST(DXTDecoderTest, EdgeBlocksWriteOnlyPixelsInsideTheLevel)
{
    // 6 x 6 level: 2 x 2 blocks, each a solid colour given by its position.
    const std::uint16_t colours[4] = {Pack565(31, 0, 0), Pack565(0, 63, 0), Pack565(0, 0, 31),
                                      Pack565(31, 63, 31)};
    std::vector<std::uint8_t> src(4 * 8);
    // With index 0 everywhere a block shows plain c0, opaque in both DXT1 modes, so the second end
    // point does not matter.
    int zero[16] = {};
    for (int i = 0; i < 4; ++i)
        PutColourBlock(&src[8 * i], colours[i], 0, zero);

    const std::uint8_t guard = 0xA5;
    std::vector<std::uint8_t> out(6 * 6 * 4 + 64, guard);
    NiDXTDecoder dec;
    ASSERT_TRUE(dec.DecodeLevel(4, src.data(), src.size(), 6, 6, out.data()));
    for (std::uint32_t y = 0; y < 6; ++y) {
        for (std::uint32_t x = 0; x < 6; ++x) {
            // Finds the block that covers the pixel: (5, 4) lies in block 1 * 2 + 1 = 3, the white
            // one.
            std::uint16_t c = colours[(y / 4) * 2 + x / 4];
            Rgba want{(c >> 8) & 0xF8, (c >> 3) & 0xFC, (c << 3) & 0xF8, 255};
            EXPECT_EQ(PixelAt(out, 6, x, y), want) << x << "," << y;
        }
    }
    for (std::size_t i = 6 * 6 * 4; i < out.size(); ++i)
        ASSERT_EQ(out[i], guard) << "byte " << i << " written past the level";
}

TEST(DXTDecoderTest, RejectsShortSourcesAndOtherKinds)
{
    std::vector<std::uint8_t> src(63, 0), out(8 * 8 * 4, 7);
    NiDXTDecoder dec;
    // 5 x 5 DXT3 needs 4 blocks of 16 bytes.
    EXPECT_FALSE(dec.DecodeLevel(5, src.data(), src.size(), 5, 5, out.data()));
    // A 4 x 4 level needs at most 16 bytes here and 63 are given, so the kind is the reason for
    // these refusals, not the size.
    EXPECT_FALSE(dec.DecodeLevel(1, src.data(), src.size(), 4, 4, out.data()));
    EXPECT_FALSE(dec.DecodeLevel(7, src.data(), src.size(), 4, 4, out.data()));
    EXPECT_EQ(out[0], 7);
    // The exact size is enough: 5 x 5 rounds up to 2 x 2 blocks, and 4 * 8 = 32.
    EXPECT_TRUE(dec.DecodeLevel(4, src.data(), 32, 5, 5, out.data()));
}
