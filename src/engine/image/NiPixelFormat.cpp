// Pixel-format records: standard formats by kind, channel unpacking, level sizes.
#include "engine/image/NiPixelFormat.h"

#include <bit>

void NiPixelFormat::FromFormat(std::uint32_t kind)
{
    switch (kind) {
    case FORMAT_RGB:
        *this = RGB24;
        break;
    case FORMAT_RGBA:
        *this = RGBA32;
        break;
    case FORMAT_PAL:
        *this = PAL8;
        break;
    case FORMAT_PALALPHA:
        *this = PALA8;
        break;
    case FORMAT_DXT1:
    case FORMAT_DXT3:
    case FORMAT_DXT5:
        *this = FromWords(kind, 0, 0, 0, 0, 0, kind, 0);
        break;
    case FORMAT_RGB24_RAW:
        *this = FromWords(kind, 0, 0, 0, 0, 24, 0x67, 0);
        break;
    case FORMAT_BUMP:
        *this = BUMP16;
        break;
    case FORMAT_BUMPLUMA:
        *this = BUMPLUMA32;
        break;
    default:
        break;
    }
}

NiPixelFormat::Channels NiPixelFormat::Unpack(const NiPixelFormat& format)
{
    Channels c;
    c.m_auiMask[0] = format.m_uiRedMask;
    c.m_auiMask[1] = format.m_uiGreenMask;
    c.m_auiMask[2] = format.m_uiBlueMask;
    c.m_auiMask[3] = format.m_uiAlphaMask;
    for (int i = 0; i < 4; ++i) {
        c.m_aucShift[i] = static_cast<std::uint8_t>((format.m_uiShiftBits >> (5 * i)) & 0x1F);
        // Channels wider than 8 bits get loss 0 rather than a negative shift.
        std::uint32_t bits = (format.m_uiLayoutBits >> (8 + 6 * i)) & 0x3F;
        c.m_aucLoss[i] = static_cast<std::uint8_t>(bits < 8 ? 8 - bits : 0);
    }
    return c;
}

namespace NiMipmap {

std::uint32_t FullChainLevels(std::uint32_t width, std::uint32_t height)
{
    if (width == 0 || height == 0)
        return 0;
    if (!std::has_single_bit(width) || !std::has_single_bit(height))
        return 1;
    std::uint32_t lw = static_cast<std::uint32_t>(std::countr_zero(width));
    std::uint32_t lh = static_cast<std::uint32_t>(std::countr_zero(height));
    return (lw > lh ? lw : lh) + 1;
}

std::uint64_t LevelBytes(const NiPixelFormat& format, std::uint32_t width, std::uint32_t height)
{
    // Sides come from files: the product of two 32-bit sides fits 64 bits,
    // the byte count may not, and a wrapped count would pass every size
    // check. Counts beyond 64 bits come back as the largest value.
    std::uint64_t units, unitBytes;
    if (format.IsCompressed()) {
        units = ((std::uint64_t(width) + 3) / 4) * ((std::uint64_t(height) + 3) / 4);
        unitBytes = format.GetFormat() == NiPixelFormat::FORMAT_DXT1 ? 8 : 16;
    } else {
        units = std::uint64_t(width) * height;
        unitBytes = format.GetBitsPerPixel() / 8;
    }
    if (unitBytes && units > UINT64_MAX / unitBytes)
        return UINT64_MAX;
    return units * unitBytes;
}

} // namespace NiMipmap
