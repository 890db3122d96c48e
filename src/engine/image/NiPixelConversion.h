// The converter's pixel work over plain buffers: the per-format level routines,
// mipmap box filtering and slope (bump) maps. The image converter picks and runs
// these; they know nothing of pixel-data objects.
#pragma once

#include "engine/image/NiPixelFormat.h"

#include <cstdint>

namespace NiPixelConversion {

enum Routine : std::uint8_t {
    ROUTINE_NONE,
    PAL_TO_16,  // PAL8: palette colours, alpha opaque, through a look-up table
    PAL_TO_24,  // PAL8 or PALA8: palette colours as bytes, reversed for a red mask of 0xFF0000
    PAL_TO_32,  // as PAL_TO_16
    PALA_TO_16, // PALA8: palette colours and alpha through a look-up table
    PALA_TO_32,
    INDEX_COPY,   // PAL8 <-> PALA8: index bytes; the caller moves the palette
    RGB24_TO_16,  // colours through the channels, alpha opaque
    RGB24_TO_24,  // bytes copied, or reversed for a red mask of 0xFF0000
    RGB24_TO_32,  // as RGB24_TO_16
    RGBA32_TO_16, // all four channels
    RGBA32_TO_24, // colour bytes, alpha dropped, reversed for a red mask of 0xFF0000
    RGBA32_TO_32, // all four channels
    BUMP_TO_16,   // du, dv through the channels; luminance all ones
    BUMP_TO_32,
    BUMPLUMA_TO_16, // du, dv, luminance through the channels
    BUMPLUMA_TO_32,
    SWAP16,          // RGBA16 <-> BGRA16
    ANY16_TO_RGBA32, // channels expanded; alpha from the source or 255
    ANY24_TO_RGBA32, // byte copy or reversal (by the source red mask), alpha 255
    ANY32_TO_RGBA32,
    ANY16_TO_RGB24,
    ANY24_TO_RGB24,
    ANY32_TO_RGB24
};

// The routine that converts src pixels to dst, or ROUTINE_NONE when there is
// none. The two formats are expected to differ (same formats are copied).
Routine Choose(const NiPixelFormat& src, const NiPixelFormat& dst);

// True when the routine reads the source palette.
bool NeedsPalette(Routine routine);

// Converts one width x height level. palette is the source's 256 entries (for
// the palette routines); channels come from NiPixelFormat::Unpack. False for
// ROUTINE_NONE or a palette routine without a palette.
bool ConvertLevel(Routine routine, std::uint32_t width, std::uint32_t height, std::uint8_t* dst,
                  const NiPalEntry* palette, const NiPixelFormat::Channels& dstChannels,
                  const std::uint8_t* src, const NiPixelFormat::Channels& srcChannels);

// Filters level i - 1 (srcWidth x srcHeight) into level i (dstWidth x dstHeight)
// of 3- or 4-byte pixels: pairs above each other for a 1-wide source, side by side
// for a 1-high source, else 2x2 boxes; integer averages per channel.
void FilterLevel(std::uint32_t bytesPerPixel, const std::uint8_t* src, std::uint32_t srcWidth,
                 std::uint32_t srcHeight, std::uint8_t* dst, std::uint32_t dstWidth, std::uint32_t dstHeight);

// Luminance of a slope map: none (BUMP16), the source's alpha byte, or 255.
enum BumpLuminance : std::uint8_t {
    BUMP_NO_LUMA,
    BUMP_LUMA_FROM_ALPHA,
    BUMP_LUMA_OPAQUE
};

// Builds one level of slopes from a 3- or 4-byte source whose first byte is the
// height: du = h(x + 1, y) - h(x, y), dv = h(x, y + 1) - h(x, y), wrapping, with
// backward differences in the last column and row. Output is du, dv (2 bytes) or
// du, dv, luminance, height (4 bytes, when luminance is not BUMP_NO_LUMA).
void BumpLevel(const std::uint8_t* src, std::uint32_t srcBytesPerPixel, std::uint32_t width,
               std::uint32_t height, std::uint8_t* dst, BumpLuminance luminance);

} // namespace NiPixelConversion
