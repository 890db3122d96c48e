// Screen capture to PNG (see AppScreenCapture.h); a 640x480 frame is under 1 MB.
#include "app/frame/AppScreenCapture.h"

#include "engine/image/NiPixelData.h"
#include "engine/render/NiRenderer.h"
#include "foundation/VoskPngWriter.h"

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// One channel of a pixel by its mask, widened to 0..255.
std::uint32_t Channel(std::uint32_t value, std::uint32_t mask)
{
    // A zero mask has to leave here: countr_zero would give 32 for it, a shift too wide for 32
    // bits, and the division below would be by zero.
    if (!mask)
        return 0;
    const std::uint32_t shift = std::uint32_t(std::countr_zero(mask));
    // Dividing by the channel's own maximum makes full intensity 255 at any width. With the mask
    // 0xF800 the shift is 11 and the maximum 31, so 31 gives 255 and 16 gives 16 * 255 / 31 = 131.
    return ((value & mask) >> shift) * 255u / (mask >> shift);
}

} // namespace

bool AppWriteScreenPng(NiRenderer& renderer, const char* path, VoskString& error)
{
    NiPointer<NiPixelData> pixels = renderer.CaptureScreenRect(nullptr);
    if (!pixels) {
        error = "the renderer cannot read the screen back";
        return false;
    }
    // A screen of 16 or 32 bits a pixel, each channel by its mask (the
    // menus may run on a 16-bit display mode).
    const NiPixelFormat& format = pixels->GetPixelFormat();
    const std::uint32_t bytes = format.GetBitsPerPixel() / 8;
    // The remainder test catches depths that the division rounds down: 17 bits would otherwise
    // pass as 2 bytes.
    if ((bytes != 2 && bytes != 4) || format.GetBitsPerPixel() % 8 ||
        (format.GetFormat() != NiPixelFormat::FORMAT_RGB &&
         format.GetFormat() != NiPixelFormat::FORMAT_RGBA)) {
        error = VoskString::Format("the screen's pixels (%u bits) are not 16 or 32-bit colour",
                                   unsigned(format.GetBitsPerPixel()));
        return false;
    }
    const std::uint32_t width = pixels->GetWidth();
    const std::uint32_t height = pixels->GetHeight();
    std::vector<std::uint32_t> rgb;
    rgb.reserve(std::size_t(width) * height);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            // Cleared for each pixel because a 16-bit pixel fills only two of the four bytes. The
            // memcpy also avoids reading a 32-bit value from an unaligned address.
            std::uint32_t v = 0;
            std::memcpy(&v, pixels->GetPixel(x, y), bytes);
            rgb.push_back(Channel(v, format.GetRedMask()) << 16 | Channel(v, format.GetGreenMask()) << 8 |
                          Channel(v, format.GetBlueMask()));
        }
    const std::vector<std::uint8_t> out = VoskEncodePngRgb(width, height, rgb.data());

    std::FILE* file = std::fopen(path, "wb");
    if (!file) {
        error = VoskString::Format("cannot write %s: %s", path, std::strerror(errno));
        return false;
    }
    const bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    // Closed on its own line so that the file is closed after a short write too. Buffered data may
    // reach the disk only here, so a full disk can show up as a failed close.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        error = VoskString::Format("cannot write %s", path);
        return false;
    }
    return true;
}
