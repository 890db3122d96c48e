// Level routines of the image converter. Pixel words are little-endian; channels
// move by (p & mask) >> shift << loss into 8 bits and ((c >> loss) << shift) & mask out.
#include "engine/image/NiPixelConversion.h"

#include <cstring>

namespace NiPixelConversion {

namespace {

using Channels = NiPixelFormat::Channels;

// Converts, shrinks and derives slope maps from single mipmap levels held as tightly packed rows.
// Choose maps a pair of formats to a Routine, and ConvertLevel runs that routine over one level,
// so the choice can be made once and reused for a chain. The templates in between do the pixel
// loops, either through channel masks or by moving whole bytes. FilterLevel and BumpLevel work on
// raw bytes without format records. Nothing is allocated or kept between calls: the caller
// supplies buffers large enough for the sizes it passes.
bool IsTrueColour(const NiPixelFormat& f)
{
    return f.GetFormat() == NiPixelFormat::FORMAT_RGB || f.GetFormat() == NiPixelFormat::FORMAT_RGBA;
}

bool IsBump(const NiPixelFormat& f)
{
    return f.GetFormat() == NiPixelFormat::FORMAT_BUMP || f.GetFormat() == NiPixelFormat::FORMAT_BUMPLUMA;
}

// A 24-bit layout the byte routines handle: green in the middle, red first or last.
bool IsByteOrdered24(const NiPixelFormat& f)
{
    // Green must fill the middle byte, and red the first byte (mask 0xFF) or the last (0xFF0000).
    // The blue mask is not examined; the byte routines take blue to be the remaining byte.
    return f.GetGreenMask() == 0xFF00 && (f.GetRedMask() == 0xFF || f.GetRedMask() == 0xFF0000);
}

// Picks the routine for the destination's pixel size. Callers pass ROUTINE_NONE for a size they do
// not support, and sizes other than 16, 24 and 32 also give ROUTINE_NONE.
Routine BySize(std::uint32_t bits, Routine r16, Routine r24, Routine r32)
{
    switch (bits) {
    case 16:
        return r16;
    case 24:
        return r24;
    case 32:
        return r32;
    default:
        return ROUTINE_NONE;
    }
}

// Builds the word byte by byte, so the pointer needs no alignment and the result is the same on
// any host: bytes 0x34, 0x12 load as 0x1234.
template <int Bytes>
inline std::uint32_t Load(const std::uint8_t* p)
{
    std::uint32_t v = p[0];
    if constexpr (Bytes > 1)
        v |= std::uint32_t(p[1]) << 8;
    if constexpr (Bytes > 2)
        v |= std::uint32_t(p[2]) << 16;
    if constexpr (Bytes > 3)
        v |= std::uint32_t(p[3]) << 24;
    return v;
}

// The reverse of Load: writes the low byte first and drops any bits above the pixel's size.
template <int Bytes>
inline void Store(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    if constexpr (Bytes > 1)
        p[1] = static_cast<std::uint8_t>(v >> 8);
    if constexpr (Bytes > 2)
        p[2] = static_cast<std::uint8_t>(v >> 16);
    if constexpr (Bytes > 3)
        p[3] = static_cast<std::uint8_t>(v >> 24);
}

// Channel moves with the masks and shifts held in locals: the byte stores of a
// row could otherwise alias the channel records and force a reload per pixel.
struct Unpacked {
    std::uint32_t mask[4], shift[4], loss[4];
    explicit Unpacked(const Channels& c)
    {
        for (int i = 0; i < 4; ++i) {
            mask[i] = c.m_auiMask[i];
            shift[i] = c.m_aucShift[i];
            loss[i] = c.m_aucLoss[i];
        }
    }
    // Widens channel i to 8 bits, leaving the lost low bits zero. With mask 0x7C00, shift 10 and
    // loss 3, a full channel gives 31, then 31 << 3 = 248, not 255.
    std::uint32_t Take(std::uint32_t p, int i) const
    {
        return (((p & mask[i]) >> shift[i]) << loss[i]) & 0xFF;
    }
    // Narrows an 8-bit value by dropping its low bits: with loss 3 and shift 10, 255 becomes 31
    // and then 0x7C00. A channel the format lacks has mask 0, so it contributes nothing.
    std::uint32_t Put(std::uint32_t value, int i) const { return ((value >> loss[i]) << shift[i]) & mask[i]; }
};

// Source channels to destination channels; alpha from the source channel, or
// 255 through the destination's alpha channel when Opaque.
template <int SrcBytes, int DstBytes, bool Opaque>
void MoveChannels(std::uint64_t count, std::uint8_t* dst, const Channels& dc, const std::uint8_t* src,
                  const Channels& sc)
{
    const Unpacked d(dc), s(sc);
    // Worked out once because it is the same for every pixel; it is 0 when the destination has no
    // alpha channel.
    const std::uint32_t opaque = d.Put(255, 3);
    for (std::uint64_t i = 0; i < count; ++i) {
        std::uint32_t p = Load<SrcBytes>(src);
        // Each channel passes through 8 bits on its way, so any two layouts can be paired. The
        // channels are matched by index, which lets the bump formats use the same loop.
        std::uint32_t out = d.Put(s.Take(p, 0), 0) | d.Put(s.Take(p, 1), 1) | d.Put(s.Take(p, 2), 2);
        out |= Opaque ? opaque : d.Put(s.Take(p, 3), 3);
        Store<DstBytes>(dst, out);
        src += SrcBytes;
        dst += DstBytes;
    }
}

// Any source of 16 or 32 bits into the colour bytes (and alpha) of RGB24/RGBA32.
template <int SrcBytes, bool WithAlpha>
void ExpandChannels(std::uint64_t count, std::uint8_t* dst, const std::uint8_t* src, const Channels& sc)
{
    const Unpacked s(sc);
    // A source without an alpha channel would yield 0, fully transparent, so such pixels get 255
    // instead.
    const bool srcAlpha = s.mask[3] != 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        std::uint32_t p = Load<SrcBytes>(src);
        dst[0] = static_cast<std::uint8_t>(s.Take(p, 0));
        dst[1] = static_cast<std::uint8_t>(s.Take(p, 1));
        dst[2] = static_cast<std::uint8_t>(s.Take(p, 2));
        if constexpr (WithAlpha)
            dst[3] = static_cast<std::uint8_t>(srcAlpha ? s.Take(p, 3) : 255);
        src += SrcBytes;
        dst += WithAlpha ? 4 : 3;
    }
}

// Three colour bytes of each source pixel into 3- or 4-byte output, in order or
// reversed; a 4-byte output gets alpha from the source's fourth byte or 255.
template <int SrcBytes, int DstBytes, bool KeepAlpha>
void MoveBytes(std::uint64_t count, std::uint8_t* dst, const std::uint8_t* src, bool reverse)
{
    // Only the outer two bytes trade places; green is in the middle either way. Reversed, the
    // bytes 30, 20, 10 come out as 10, 20, 30.
    const int r = reverse ? 2 : 0, b = reverse ? 0 : 2;
    for (std::uint64_t i = 0; i < count; ++i) {
        dst[0] = src[r];
        dst[1] = src[1];
        dst[2] = src[b];
        if constexpr (DstBytes == 4)
            dst[3] = KeepAlpha ? src[3] : 255;
        src += SrcBytes;
        dst += DstBytes;
    }
}

// Converts all 256 entries to destination words first, so each pixel then costs one lookup and one
// store. An index is a single byte and cannot run past the table. Without withAlpha, the entries'
// own alpha is ignored and 255 is used.
template <int DstBytes>
void PaletteTable(std::uint64_t count, std::uint8_t* dst, const std::uint8_t* src, const NiPalEntry* palette,
                  bool withAlpha, const Channels& dc)
{
    const Unpacked d(dc);
    std::uint32_t table[256];
    for (int i = 0; i < 256; ++i) {
        const NiPalEntry& e = palette[i];
        table[i] = d.Put(e.m_ucRed, 0) | d.Put(e.m_ucGreen, 1) | d.Put(e.m_ucBlue, 2) |
                   d.Put(withAlpha ? e.m_ucAlpha : 255, 3);
    }
    for (std::uint64_t i = 0; i < count; ++i) {
        Store<DstBytes>(dst, table[src[i]]);
        dst += DstBytes;
    }
}

} // namespace

// Picks the routine for a format pair, or ROUTINE_NONE when there is none. The predefined source
// formats are tested first and each of those branches returns, so the general true-colour case
// near the end sees only the remaining layouts.
Routine Choose(const NiPixelFormat& src, const NiPixelFormat& dst)
{
    if (dst.IsCompressed())
        return ROUTINE_NONE;
    // The 24-bit routines write whole bytes or test only the red mask, so other 24-bit layouts are
    // refused up front.
    if (dst.GetBitsPerPixel() == 24 && !IsByteOrdered24(dst))
        return ROUTINE_NONE;

    const std::uint32_t bits = dst.GetBitsPerPixel();
    if (src == NiPixelFormat::PAL8 || src == NiPixelFormat::PALA8) {
        // A 24-bit destination has no room for alpha, so both palette formats share PAL_TO_24.
        if (IsTrueColour(dst))
            return src == NiPixelFormat::PALA8 ? BySize(bits, PALA_TO_16, PAL_TO_24, PALA_TO_32)
                                               : BySize(bits, PAL_TO_16, PAL_TO_24, PAL_TO_32);
        // The two palette formats differ in how entry alpha is treated, not in the pixels, so the
        // index bytes can be copied as they are.
        if ((src == NiPixelFormat::PAL8 && dst == NiPixelFormat::PALA8) ||
            (src == NiPixelFormat::PALA8 && dst == NiPixelFormat::PAL8))
            return INDEX_COPY;
        return ROUTINE_NONE;
    }
    if (src == NiPixelFormat::RGB24)
        return IsTrueColour(dst) ? BySize(bits, RGB24_TO_16, RGB24_TO_24, RGB24_TO_32) : ROUTINE_NONE;
    if (src == NiPixelFormat::RGBA32)
        return IsTrueColour(dst) ? BySize(bits, RGBA32_TO_16, RGBA32_TO_24, RGBA32_TO_32) : ROUTINE_NONE;
    // Bump sources convert only to bump formats, and a 24-bit bump destination has no routine.
    if (src == NiPixelFormat::BUMP16)
        return IsBump(dst) ? BySize(bits, BUMP_TO_16, ROUTINE_NONE, BUMP_TO_32) : ROUTINE_NONE;
    if (src == NiPixelFormat::BUMPLUMA32)
        return IsBump(dst) ? BySize(bits, BUMPLUMA_TO_16, ROUTINE_NONE, BUMPLUMA_TO_32) : ROUTINE_NONE;
    // This returns in every case, so these two layouts do not reach the general 16-bit branch
    // below.
    if (src == NiPixelFormat::RGBA16 || src == NiPixelFormat::BGRA16)
        return (dst == NiPixelFormat::RGBA16 || dst == NiPixelFormat::BGRA16) ? SWAP16 : ROUTINE_NONE;
    if (IsTrueColour(src)) {
        const bool toRgba = dst == NiPixelFormat::RGBA32;
        // Other true-colour layouts convert only to these two destinations, whose byte order is
        // fixed; that is why the ANY routines need no destination channels.
        if (!toRgba && !(dst == NiPixelFormat::RGB24))
            return ROUTINE_NONE;
        switch (src.GetBitsPerPixel()) {
        case 16:
            return toRgba ? ANY16_TO_RGBA32 : ANY16_TO_RGB24;
        case 24:
            // Only byte-ordered 24-bit sources are handled; others fail.
            if (!IsByteOrdered24(src))
                return ROUTINE_NONE;
            return toRgba ? ANY24_TO_RGBA32 : ANY24_TO_RGB24;
        case 32:
            return toRgba ? ANY32_TO_RGBA32 : ANY32_TO_RGB24;
        default:
            return ROUTINE_NONE;
        }
    }
    return ROUTINE_NONE;
}

// INDEX_COPY is left out because it moves indices without looking up a colour.
bool NeedsPalette(Routine routine)
{
    return routine == PAL_TO_16 || routine == PAL_TO_24 || routine == PAL_TO_32 || routine == PALA_TO_16 ||
           routine == PALA_TO_32;
}

// Runs a routine from Choose over width x height pixels. The channel records must belong to the
// same formats the routine was chosen for, since the routine fixes the bytes per pixel and the
// masks fix the layout within them. It returns false, with dst untouched, for ROUTINE_NONE, for a
// missing palette that the routine needs, and for a value without a case.
bool ConvertLevel(Routine routine, std::uint32_t width, std::uint32_t height, std::uint8_t* dst,
                  const NiPalEntry* palette, const Channels& dc, const std::uint8_t* src, const Channels& sc)
{
    if (routine == ROUTINE_NONE || (NeedsPalette(routine) && !palette))
        return false;
    // Widened before the multiplication, so large sides cannot wrap at 32 bits.
    const std::uint64_t n = std::uint64_t(width) * height;
    // Red at the top of a 24-bit word means the bytes run blue, green, red.
    const bool dstReversed = dc.m_auiMask[0] == 0xFF0000;
    const bool srcReversed = sc.m_auiMask[0] == 0xFF0000;

    switch (routine) {
    case PAL_TO_16:
        PaletteTable<2>(n, dst, src, palette, false, dc);
        break;
    case PAL_TO_32:
        PaletteTable<4>(n, dst, src, palette, false, dc);
        break;
    case PALA_TO_16:
        PaletteTable<2>(n, dst, src, palette, true, dc);
        break;
    case PALA_TO_32:
        PaletteTable<4>(n, dst, src, palette, true, dc);
        break;
    case PAL_TO_24:
        // Bytes are written directly here. For an entry with red 10, green 20 and blue 30, a
        // reversed destination receives 30, 20, 10.
        for (std::uint64_t i = 0; i < n; ++i) {
            const NiPalEntry& e = palette[src[i]];
            dst[3 * i + 0] = dstReversed ? e.m_ucBlue : e.m_ucRed;
            dst[3 * i + 1] = e.m_ucGreen;
            dst[3 * i + 2] = dstReversed ? e.m_ucRed : e.m_ucBlue;
        }
        break;
    case INDEX_COPY:
        std::memcpy(dst, src, n);
        break;
    case RGB24_TO_16:
        MoveChannels<3, 2, true>(n, dst, dc, src, sc);
        break;
    case RGB24_TO_24:
        // The source has red first, so bytes move one by one only for a destination with red last;
        // otherwise the level is already in the right order.
        if (dstReversed)
            MoveBytes<3, 3, false>(n, dst, src, true);
        else
            std::memcpy(dst, src, n * 3);
        break;
    case RGB24_TO_32:
        MoveChannels<3, 4, true>(n, dst, dc, src, sc);
        break;
    case RGBA32_TO_16:
        MoveChannels<4, 2, false>(n, dst, dc, src, sc);
        break;
    case RGBA32_TO_24:
        // The source's fourth byte is stepped over, as the output has no alpha.
        MoveBytes<4, 3, false>(n, dst, src, dstReversed);
        break;
    case RGBA32_TO_32:
        MoveChannels<4, 4, false>(n, dst, dc, src, sc);
        break;
    case BUMP_TO_16:
        // The 16-bit bump source is widened or repacked with its fourth channel set to 255, where
        // the destination has one.
        MoveChannels<2, 2, true>(n, dst, dc, src, sc);
        break;
    case BUMP_TO_32:
        MoveChannels<2, 4, true>(n, dst, dc, src, sc);
        break;
    case BUMPLUMA_TO_16:
        MoveChannels<4, 2, false>(n, dst, dc, src, sc);
        break;
    case BUMPLUMA_TO_32:
        MoveChannels<4, 4, false>(n, dst, dc, src, sc);
        break;
    case SWAP16:
        for (std::uint64_t i = 0; i < n; ++i) {
            // Swaps the two outer 5-bit fields. The mask 0x83E0 keeps the top bit and the middle
            // field in place: 0x801F becomes 0x8000 | 0x7C00 = 0xFC00.
            std::uint32_t p = Load<2>(src + 2 * i);
            Store<2>(dst + 2 * i, (p & 0x83E0) | ((p & 0x1F) << 10) | ((p >> 10) & 0x1F));
        }
        break;
    case ANY16_TO_RGBA32:
        ExpandChannels<2, true>(n, dst, src, sc);
        break;
    case ANY32_TO_RGBA32:
        ExpandChannels<4, true>(n, dst, src, sc);
        break;
    case ANY16_TO_RGB24:
        ExpandChannels<2, false>(n, dst, src, sc);
        break;
    case ANY32_TO_RGB24:
        ExpandChannels<4, false>(n, dst, src, sc);
        break;
    case ANY24_TO_RGBA32:
        // The destination always has red first here, so the source's order alone decides whether
        // to reverse; alpha becomes 255.
        MoveBytes<3, 4, false>(n, dst, src, srcReversed);
        break;
    case ANY24_TO_RGB24:
        MoveBytes<3, 3, false>(n, dst, src, srcReversed);
        break;
    default:
        return false;
    }
    return true;
}

namespace {

// Halves a level with a box filter, averaging bytes separately, so each channel must fill exactly
// one byte. A side that is already 1 cannot be halved, so those cases average two pixels along the
// other side instead of four.
template <int Bpp>
void Filter(const std::uint8_t* src, std::uint32_t sw, std::uint32_t sh, std::uint8_t* dst, std::uint32_t dw,
            std::uint32_t dh)
{
    const std::uint64_t pitch = std::uint64_t(sw) * Bpp;
    // Source coordinates are clamped so levels past the end of a chain stay inside.
    auto clampX = [sw](std::uint64_t x) { return x < sw ? x : sw - 1; };
    // Without the clamp, a one-row source would be read at row 1 for the second sample, beyond its
    // end.
    auto clampY = [sh](std::uint64_t y) { return y < sh ? y : sh - 1; };
    if (sw == 1) {
        for (std::uint32_t y = 0; y < dh; ++y) {
            // For a 1 x 1 source both rows clamp to row 0, and averaging a pixel with itself
            // returns it unchanged.
            const std::uint8_t* a = src + clampY(2 * std::uint64_t(y)) * pitch;
            const std::uint8_t* b = src + clampY(2 * std::uint64_t(y) + 1) * pitch;
            for (std::uint32_t x = 0; x < dw; ++x, dst += Bpp)
                for (int c = 0; c < Bpp; ++c)
                    dst[c] = static_cast<std::uint8_t>((a[c] + b[c]) >> 1);
        }
    } else if (sh == 1) {
        for (std::uint32_t y = 0; y < dh; ++y) {
            for (std::uint32_t x = 0; x < dw; ++x, dst += Bpp) {
                const std::uint8_t* a = src + clampX(2 * std::uint64_t(x)) * Bpp;
                const std::uint8_t* b = src + clampX(2 * std::uint64_t(x) + 1) * Bpp;
                for (int c = 0; c < Bpp; ++c)
                    dst[c] = static_cast<std::uint8_t>((a[c] + b[c]) >> 1);
            }
        }
    } else {
        // When twice the output width fits in the source, no column can run past the row, and the
        // quicker loop needs no column clamp. An odd width drops its last column: 5 source pixels
        // give 2, made from columns 0 to 3.
        const bool inside = 2 * std::uint64_t(dw) <= sw;
        for (std::uint32_t y = 0; y < dh; ++y) {
            const std::uint8_t* r0 = src + clampY(2 * std::uint64_t(y)) * pitch;
            const std::uint8_t* r1 = src + clampY(2 * std::uint64_t(y) + 1) * pitch;
            if (inside) {
                // Both row pointers advance two source pixels for each output pixel. The sum is
                // truncated, not rounded: 10, 20, 30 and 41 add up to 101 and give 25.
                for (std::uint32_t x = 0; x < dw; ++x, dst += Bpp, r0 += 2 * Bpp, r1 += 2 * Bpp)
                    for (int c = 0; c < Bpp; ++c)
                        dst[c] = static_cast<std::uint8_t>((r0[c] + r0[Bpp + c] + r1[c] + r1[Bpp + c]) >> 2);
            } else {
                // Columns past the edge repeat the last one: with both widths 2, output column 1
                // samples columns 2 and 3, and both clamp to 1.
                for (std::uint32_t x = 0; x < dw; ++x, dst += Bpp) {
                    std::uint64_t x0 = clampX(2 * std::uint64_t(x)) * Bpp;
                    std::uint64_t x1 = clampX(2 * std::uint64_t(x) + 1) * Bpp;
                    for (int c = 0; c < Bpp; ++c)
                        dst[c] = static_cast<std::uint8_t>(
                            (r0[x0 + c] + r0[x1 + c] + r1[x0 + c] + r1[x1 + c]) >> 2);
                }
            }
        }
    }
}

} // namespace

// Writes one smaller level from the one above it. Pixel sizes other than 3 and 4 bytes write
// nothing, so the caller must bring the level to such a format first.
void FilterLevel(std::uint32_t bytesPerPixel, const std::uint8_t* src, std::uint32_t srcWidth,
                 std::uint32_t srcHeight, std::uint8_t* dst, std::uint32_t dstWidth, std::uint32_t dstHeight)
{
    // The clamps compute size minus one, which would wrap to a huge coordinate for an empty
    // source.
    if (srcWidth == 0 || srcHeight == 0)
        return;
    if (bytesPerPixel == 3)
        Filter<3>(src, srcWidth, srcHeight, dst, dstWidth, dstHeight);
    else if (bytesPerPixel == 4)
        Filter<4>(src, srcWidth, srcHeight, dst, dstWidth, dstHeight);
}

// Turns a height image into slopes: each output pixel holds the change in height towards its right
// and lower neighbours. The output pixel is 2 bytes without luminance and 4 with it.
void BumpLevel(const std::uint8_t* src, std::uint32_t srcBpp, std::uint32_t width, std::uint32_t height,
               std::uint8_t* dst, BumpLuminance luminance)
{
    const std::uint32_t dstBpp = luminance == BUMP_NO_LUMA ? 2 : 4;
    const std::uint64_t pitch = std::uint64_t(width) * srcBpp;
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* row = src + y * pitch;
        for (std::uint32_t x = 0; x < width; ++x, dst += dstBpp) {
            const std::uint8_t* p = row + std::uint64_t(x) * srcBpp;
            // Only the first byte of a pixel serves as its height; other colour bytes have no
            // influence.
            const std::uint8_t h = p[0];
            std::uint8_t du = 0, dv = 0;
            // The last column has no right neighbour and takes the difference from the left one,
            // while a one-pixel-wide level keeps slope 0. Differences are stored modulo 256, so a
            // fall from 200 to 190 is -10, stored as 246. The step back is cast to a signed type
            // because negating the unsigned size would give a large positive offset.
            if (x + 1 < width)
                du = static_cast<std::uint8_t>(p[srcBpp] - h);
            else if (x > 0)
                du = static_cast<std::uint8_t>(h - p[-std::int64_t(srcBpp)]);
            // The same rule downwards: the last row looks up one pitch instead, and a single row
            // gets slope 0.
            if (y + 1 < height)
                dv = static_cast<std::uint8_t>(p[pitch] - h);
            else if (y > 0)
                dv = static_cast<std::uint8_t>(h - *(p - pitch));
            dst[0] = du;
            dst[1] = dv;
            if (dstBpp == 4) {
                // Alpha is used only when it was asked for and the source pixel has a fourth byte
                // to read; otherwise luminance is full.
                dst[2] = luminance == BUMP_LUMA_FROM_ALPHA && srcBpp == 4 ? p[3] : 255;
                // The original height is kept in the fourth byte beside the slopes.
                dst[3] = h;
            }
        }
    }
}

} // namespace NiPixelConversion
