// DXT block decoding: per-block colour and alpha tables, then one look-up per pixel.
#include "engine/image/NiDXTDecoder.h"

#include "engine/image/NiPixelFormat.h"

#include <bit>
#include <cstring>

// Pixels are built as little-endian RGBA words and stored with memcpy.
static_assert(std::endian::native == std::endian::little, "RGBA words assume a little-endian host");

namespace {

// Expands block-compressed levels into RGBA words, one 4x4 block at a time. DecodeLevel checks its
// arguments, sets the read cursor and row pitch, and picks the block loop compiled for the format.
// That loop builds a colour table per block, and alpha values where the format stores them
// separately, then looks pixels up and copies out the part that lies inside the image. The cursor
// and pitch are members, so one decoder must not run two levels at the same time.
enum : int {
    KIND_DXT1 = 4,
    KIND_DXT3 = 5,
    KIND_DXT5 = 6
};

inline std::uint32_t Rgba(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a)
{
    // Red lands in the lowest byte, so on a little-endian host memcpy writes the bytes in the
    // order R, G, B, A.
    return r | (g << 8) | (b << 16) | (a << 24);
}

// Colour block: two 5:6:5 end points (low bits zero) and 2-bit indices. With
// Dxt1 the table carries alpha (255, or 0 for index 3 of the three-colour
// mode); otherwise alpha stays 0 for the alpha block to fill in.
template <bool Dxt1>
inline void ColourTable(const std::uint8_t* block, std::uint32_t table[4])
{
    std::uint32_t c0 = block[0] | (std::uint32_t(block[1]) << 8);
    std::uint32_t c1 = block[2] | (std::uint32_t(block[3]) << 8);
    // Shifts each field to the top of its byte: 0xF800 gives red 248 with green and blue 0, and
    // 0xFFFF gives 248, 252, 248.
    std::uint32_t r0 = (c0 >> 8) & 0xF8, g0 = (c0 >> 3) & 0xFC, b0 = (c0 << 3) & 0xF8;
    std::uint32_t r1 = (c1 >> 8) & 0xF8, g1 = (c1 >> 3) & 0xFC, b1 = (c1 << 3) & 0xF8;
    std::uint32_t a = Dxt1 ? 255 : 0;
    table[0] = Rgba(r0, g0, b0, a);
    table[1] = Rgba(r1, g1, b1, a);
    // The order of the end points selects the mode in DXT1. DXT3 and DXT5 colour blocks use four
    // colours whatever the order.
    if (!Dxt1 || c0 > c1) {
        // Entries at one third and two thirds between the end points, rounded down: reds 240 and 0
        // give 160 and 80.
        table[2] = Rgba((2 * r0 + r1) / 3, (2 * g0 + g1) / 3, (2 * b0 + b1) / 3, a);
        table[3] = Rgba((r0 + 2 * r1) / 3, (g0 + 2 * g1) / 3, (b0 + 2 * b1) / 3, a);
    } else {
        std::uint32_t mid = Rgba((r0 + r1) >> 1, (g0 + g1) >> 1, (b0 + b1) >> 1, 0);
        table[2] = mid | 0xFF000000u;
        table[3] = mid;
    }
}

// Interpolated alpha: eight alphas from a0, a1 (six-alpha mode with 0 and 255
// when a0 <= a1), placed in the top byte.
inline void AlphaTable(const std::uint8_t* block, std::uint32_t table[8])
{
    std::uint32_t a0 = block[0], a1 = block[1];
    std::uint32_t a[8];
    a[0] = a0;
    a[1] = a1;
    if (a0 > a1) {
        // With a0 = 210 and a1 = 0 the six steps are 180, 150, 120, 90, 60 and 30.
        for (std::uint32_t k = 1; k <= 6; ++k)
            a[1 + k] = ((7 - k) * a0 + k * a1) / 7;
    } else {
        // With a0 = 0 and a1 = 100 the four steps are 20, 40, 60 and 80.
        for (std::uint32_t k = 1; k <= 4; ++k)
            a[1 + k] = ((5 - k) * a0 + k * a1) / 5;
        a[6] = 0;
        a[7] = 255;
    }
    for (int i = 0; i < 8; ++i)
        table[i] = a[i] << 24;
}

} // namespace

NiDXTDecoder::NiDXTDecoder()
{
    // Multiplying by 17 spreads 0..15 over 0..255 exactly: byte 0x2F gives 255 for its low nibble
    // and 34 for its high one.
    for (std::uint32_t i = 0; i < 256; ++i) {
        m_aaucNibbleAlpha[i][0] = static_cast<std::uint8_t>((i & 0xF) * 17);
        m_aaucNibbleAlpha[i][1] = static_cast<std::uint8_t>((i >> 4) * 17);
    }
}

template <int Kind>
void NiDXTDecoder::DecodeBlocks(std::uint32_t width, std::uint32_t height, std::uint8_t* dst)
{
    // Partial blocks count as whole ones: a width of 5 takes 2 blocks.
    const std::uint32_t blocksWide = (width + 3) / 4;
    const std::uint32_t blocksHigh = (height + 3) / 4;
    // Locals, not members, inside the loop: the output stores may alias this object.
    const std::uint8_t* cursor = m_pucCursor;
    const std::uint64_t pitch = m_uiPitch;
    for (std::uint32_t by = 0; by < blocksHigh; ++by) {
        // The last block row may cover fewer than 4 pixel rows: a height of 6 leaves 2.
        const std::uint32_t rows = height - by * 4 < 4 ? height - by * 4 : 4;
        std::uint8_t* rowStart = dst + std::uint64_t(by) * 4 * pitch;
        for (std::uint32_t bx = 0; bx < blocksWide; ++bx) {
            std::uint32_t block[16];
            const std::uint8_t* colour = cursor;
            if constexpr (Kind == KIND_DXT1) {
                std::uint32_t table[4];
                ColourTable<true>(colour, table);
                for (int r = 0; r < 4; ++r) {
                    // One byte holds a row of four 2-bit indices, leftmost pixel in the low bits:
                    // 0xE4 selects entries 0, 1, 2, 3.
                    std::uint32_t bits = colour[4 + r];
                    block[4 * r + 0] = table[bits & 3];
                    block[4 * r + 1] = table[(bits >> 2) & 3];
                    block[4 * r + 2] = table[(bits >> 4) & 3];
                    block[4 * r + 3] = table[bits >> 6];
                }
                cursor += 8;
            } else {
                std::uint32_t alpha[16];
                const std::uint8_t* ab = cursor;
                if constexpr (Kind == KIND_DXT3) {
                    // Explicit alpha stores 4 bits per pixel, low nibble first, so 8 bytes cover
                    // the 16 pixels.
                    for (int i = 0; i < 8; ++i) {
                        alpha[2 * i] = std::uint32_t(m_aaucNibbleAlpha[ab[i]][0]) << 24;
                        alpha[2 * i + 1] = std::uint32_t(m_aaucNibbleAlpha[ab[i]][1]) << 24;
                    }
                } else {
                    std::uint32_t atable[8];
                    AlphaTable(ab, atable);
                    // The 16 alpha indices of 3 bits fill 6 bytes. Splitting them into two 24-bit
                    // halves of eight pixels keeps an index from straddling two words.
                    std::uint32_t g0 = ab[2] | (std::uint32_t(ab[3]) << 8) | (std::uint32_t(ab[4]) << 16);
                    std::uint32_t g1 = ab[5] | (std::uint32_t(ab[6]) << 8) | (std::uint32_t(ab[7]) << 16);
                    for (int i = 0; i < 8; ++i) {
                        alpha[i] = atable[(g0 >> (3 * i)) & 7];
                        alpha[8 + i] = atable[(g1 >> (3 * i)) & 7];
                    }
                }
                // The colour block follows the 8 alpha bytes.
                colour += 8;
                std::uint32_t table[4];
                ColourTable<false>(colour, table);
                for (int r = 0; r < 4; ++r) {
                    std::uint32_t bits = colour[4 + r];
                    // The colour table was built with alpha 0, so OR places the alpha without
                    // disturbing the colour.
                    block[4 * r + 0] = table[bits & 3] | alpha[4 * r + 0];
                    block[4 * r + 1] = table[(bits >> 2) & 3] | alpha[4 * r + 1];
                    block[4 * r + 2] = table[(bits >> 4) & 3] | alpha[4 * r + 2];
                    block[4 * r + 3] = table[bits >> 6] | alpha[4 * r + 3];
                }
                cursor += 16;
            }

            // Copy the block, clipped at the right and bottom edges of the level.
            const std::uint32_t cols = width - bx * 4 < 4 ? width - bx * 4 : 4;
            std::uint8_t* out = rowStart + std::uint64_t(bx) * 16;
            if (rows == 4 && cols == 4) {
                std::memcpy(out, block, 16);
                std::memcpy(out + pitch, block + 4, 16);
                std::memcpy(out + 2 * pitch, block + 8, 16);
                std::memcpy(out + 3 * pitch, block + 12, 16);
            } else {
                // Writing full blocks here would run into the next row's pixels, or past the
                // buffer on the last rows.
                for (std::uint32_t r = 0; r < rows; ++r)
                    std::memcpy(out + r * pitch, block + 4 * r, cols * 4);
            }
        }
    }
    m_pucCursor = cursor;
}

bool NiDXTDecoder::DecodeLevel(std::uint32_t kind, const std::uint8_t* src, std::uint64_t srcBytes,
                               std::uint32_t width, std::uint32_t height, std::uint8_t* dst)
{
    if (kind < KIND_DXT1 || kind > KIND_DXT5)
        return false;
    // An empty level succeeds without looking at the pointers, so they may be null here.
    if (width == 0 || height == 0)
        return true;
    NiPixelFormat format;
    format.FromFormat(kind);
    // Checked before anything is written, as the block loop does no bounds checks of its own. A
    // 5x5 DXT1 level has 2 x 2 blocks of 8 bytes and needs 32 bytes.
    if (!src || !dst || NiMipmap::LevelBytes(format, width, height) > srcBytes)
        return false;
    // A row pitch beyond 32 bits cannot describe a real level.
    if (std::uint64_t(width) * 4 > 0xFFFFFFFFu)
        return false;

    m_pucCursor = src;
    m_uiPitch = width * 4;
    switch (kind) {
    case KIND_DXT1:
        DecodeBlocks<KIND_DXT1>(width, height, dst);
        break;
    case KIND_DXT3:
        DecodeBlocks<KIND_DXT3>(width, height, dst);
        break;
    // The range check above leaves DXT5 as the remaining kind.
    default:
        DecodeBlocks<KIND_DXT5>(width, height, dst);
        break;
    }
    return true;
}
