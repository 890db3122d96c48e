// The pixel-format value: kind, channel masks and two packed descriptor words.
// Two formats are the same exactly when both descriptor words are equal; the
// predefined formats are compile-time constants, usable from any initialiser.
#pragma once

#include <cstdint>

class NiPixelFormat {
public:
    enum Format : std::uint32_t {
        FORMAT_RGB = 0,
        FORMAT_RGBA = 1,
        FORMAT_PAL = 2,
        FORMAT_PALALPHA = 3,
        FORMAT_DXT1 = 4,
        FORMAT_DXT3 = 5,
        FORMAT_DXT5 = 6,
        FORMAT_RGB24_RAW = 7,
        FORMAT_BUMP = 8,
        FORMAT_BUMPLUMA = 9
    };

    // Working record for the converter: a channel value of pixel p is
    // (p & mask) >> shift; it becomes 8 bits as value << loss.
    // Index 0..3: red (du), green (dv), blue, alpha (luminance).
    struct Channels {
        std::uint32_t m_auiMask[4];
        std::uint8_t m_aucShift[4];
        std::uint8_t m_aucLoss[4];
    };

    // PAL8.
    constexpr NiPixelFormat() = default;
    // PALA8 when alpha is true, else PAL8.
    constexpr explicit NiPixelFormat(bool alpha)
        : m_eFormat(alpha ? FORMAT_PALALPHA : FORMAT_PAL), m_uiLayoutBits(alpha ? 0x23u : 0x22u)
    {
    }
    // True colour from channel masks; RGBA when the alpha mask is non-zero.
    constexpr NiPixelFormat(std::uint32_t red, std::uint32_t green, std::uint32_t blue, std::uint32_t alpha,
                            std::uint32_t bitsPerPixel)
    {
        Build(alpha ? FORMAT_RGBA : FORMAT_RGB, red, green, blue, alpha, bitsPerPixel);
    }

    // Bump format: du in the red place, dv in the green place, luminance in the
    // alpha place; BUMPLUMA when the luminance mask is non-zero.
    static constexpr NiPixelFormat CreateBump(std::uint32_t du, std::uint32_t dv, std::uint32_t luminance,
                                              std::uint32_t bitsPerPixel)
    {
        NiPixelFormat f;
        f.Build(luminance ? FORMAT_BUMPLUMA : FORMAT_BUMP, du, dv, 0, luminance, bitsPerPixel);
        return f;
    }

    // Sets the record to the standard format of a kind; values above 9 leave it unchanged.
    void FromFormat(std::uint32_t kind);
    void CopyFrom(const NiPixelFormat& other) { *this = other; }
    static Channels Unpack(const NiPixelFormat& format);

    // Same format: both descriptor words equal (the masks follow from them).
    constexpr bool operator==(const NiPixelFormat& other) const
    {
        return m_uiLayoutBits == other.m_uiLayoutBits && m_uiShiftBits == other.m_uiShiftBits;
    }

    constexpr Format GetFormat() const { return m_eFormat; }
    constexpr std::uint32_t GetRedMask() const { return m_uiRedMask; }
    constexpr std::uint32_t GetGreenMask() const { return m_uiGreenMask; }
    constexpr std::uint32_t GetBlueMask() const { return m_uiBlueMask; }
    constexpr std::uint32_t GetAlphaMask() const { return m_uiAlphaMask; }
    constexpr std::uint32_t GetBitsPerPixel() const { return m_uiBitsPerPixel; }
    constexpr std::uint32_t GetLayoutBits() const { return m_uiLayoutBits; }
    constexpr std::uint32_t GetShiftBits() const { return m_uiShiftBits; }
    constexpr bool IsCompressed() const
    {
        return m_eFormat == FORMAT_DXT1 || m_eFormat == FORMAT_DXT3 || m_eFormat == FORMAT_DXT5;
    }

    // Builds a record word for word, as stored in scene files.
    static constexpr NiPixelFormat FromWords(std::uint32_t kind, std::uint32_t red, std::uint32_t green,
                                             std::uint32_t blue, std::uint32_t alpha, std::uint32_t bits,
                                             std::uint32_t layoutBits, std::uint32_t shiftBits)
    {
        NiPixelFormat f;
        f.m_eFormat = static_cast<Format>(kind);
        f.m_uiRedMask = red;
        f.m_uiGreenMask = green;
        f.m_uiBlueMask = blue;
        f.m_uiAlphaMask = alpha;
        f.m_uiBitsPerPixel = bits;
        f.m_uiLayoutBits = layoutBits;
        f.m_uiShiftBits = shiftBits;
        return f;
    }

    static const NiPixelFormat PAL8;
    static const NiPixelFormat PALA8;
    static const NiPixelFormat RGB24;
    static const NiPixelFormat RGBA32;
    static const NiPixelFormat RGBA16;
    static const NiPixelFormat BGRA16;
    static const NiPixelFormat BUMP16;
    static const NiPixelFormat BUMPLUMA32;

private:
    static constexpr std::uint32_t TrailingZeros(std::uint32_t mask)
    {
        std::uint32_t n = 0;
        while (mask && !(mask & 1u)) {
            mask >>= 1;
            ++n;
        }
        return n;
    }
    static constexpr std::uint32_t RunLength(std::uint32_t mask)
    {
        mask >>= TrailingZeros(mask);
        std::uint32_t n = 0;
        while (mask & 1u) {
            mask >>= 1;
            ++n;
        }
        return n;
    }
    constexpr void Build(Format kind, std::uint32_t red, std::uint32_t green, std::uint32_t blue,
                         std::uint32_t alpha, std::uint32_t bits)
    {
        m_eFormat = kind;
        m_uiRedMask = red;
        m_uiGreenMask = green;
        m_uiBlueMask = blue;
        m_uiAlphaMask = alpha;
        m_uiBitsPerPixel = bits;
        std::uint32_t bytes = bits == 16 ? 2 : bits == 24 ? 3 : bits == 32 ? 4 : 0;
        m_uiLayoutBits = (kind & 0x1F) | (bytes << 5) | ((RunLength(red) & 0x3F) << 8) |
                         ((RunLength(green) & 0x3F) << 14) | ((RunLength(blue) & 0x3F) << 20) |
                         ((RunLength(alpha) & 0x3F) << 26);
        m_uiShiftBits = (TrailingZeros(red) & 0x1F) | ((TrailingZeros(green) & 0x1F) << 5) |
                        ((TrailingZeros(blue) & 0x1F) << 10) | ((TrailingZeros(alpha) & 0x1F) << 15);
    }

    Format m_eFormat = FORMAT_PAL;
    std::uint32_t m_uiRedMask = 0;
    std::uint32_t m_uiGreenMask = 0;
    std::uint32_t m_uiBlueMask = 0;
    std::uint32_t m_uiAlphaMask = 0;
    std::uint32_t m_uiBitsPerPixel = 8;
    std::uint32_t m_uiLayoutBits = 0x22;
    std::uint32_t m_uiShiftBits = 0;
};

inline constexpr NiPixelFormat NiPixelFormat::PAL8{};
inline constexpr NiPixelFormat NiPixelFormat::PALA8{true};
inline constexpr NiPixelFormat NiPixelFormat::RGB24{0xFFu, 0xFF00u, 0xFF0000u, 0u, 24u};
inline constexpr NiPixelFormat NiPixelFormat::RGBA32{0xFFu, 0xFF00u, 0xFF0000u, 0xFF000000u, 32u};
inline constexpr NiPixelFormat NiPixelFormat::RGBA16{0x1Fu, 0x3E0u, 0x7C00u, 0x8000u, 16u};
inline constexpr NiPixelFormat NiPixelFormat::BGRA16{0x7C00u, 0x3E0u, 0x1Fu, 0x8000u, 16u};
inline constexpr NiPixelFormat NiPixelFormat::BUMP16 = NiPixelFormat::CreateBump(0xFFu, 0xFF00u, 0u, 16u);
inline constexpr NiPixelFormat NiPixelFormat::BUMPLUMA32 =
    NiPixelFormat::CreateBump(0xFFu, 0xFF00u, 0xFF0000u, 32u);

// One palette entry: red, green, blue, alpha bytes.
struct NiPalEntry {
    std::uint8_t m_ucRed;
    std::uint8_t m_ucGreen;
    std::uint8_t m_ucBlue;
    std::uint8_t m_ucAlpha;
};

// Mipmap level layout shared by pixel data and its readers.
namespace NiMipmap {
// Levels of a full chain: 0 when either side is 0, max(log2) + 1 when both
// sides are powers of two, else 1.
std::uint32_t FullChainLevels(std::uint32_t width, std::uint32_t height);
// Side of level i: size >> i, raised to 1.
inline std::uint32_t LevelSide(std::uint32_t size, std::uint32_t level)
{
    std::uint32_t s = level < 32 ? size >> level : 0;
    return s ? s : 1;
}
// Bytes of one level of the given size (whole 4x4 blocks for compressed kinds).
std::uint64_t LevelBytes(const NiPixelFormat& format, std::uint32_t width, std::uint32_t height);
} // namespace NiMipmap
