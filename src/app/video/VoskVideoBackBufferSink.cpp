// Video frames into the back buffer (see VoskVideoBackBufferSink.h).
#include "app/video/VoskVideoBackBufferSink.h"

#include "engine/render/NiDX7Renderer.h"
#include "platform/gfx/GfxDevice.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// Writes decoded RGBA frames into the renderer's back buffer, in whatever 16- or 32-bit layout
// that surface has. GetTargetSize reports the surface's size; PresentFrame locks the surface, lets
// ConvertRows repack the pixels by the channel masks, and unlocks it. This helper finds the
// surface anew for each call and gives null when there is no renderer or it is not a
// NiDX7Renderer, in which case nothing is drawn.
gfx::Surface* BackBufferOf(NiRenderer* renderer)
{
    auto* device = renderer ? NiDynamicCast<NiDX7Renderer>(renderer) : nullptr;
    return device ? device->GetBackBuffer() : nullptr;
}

// Where an 8-bit channel lands in a masked pixel.
struct Channel {
    int shift = 0;
    int drop = 8; // low bits of the 8-bit value that do not fit
    // Derives shift and drop from the mask, whose bits must be adjacent. The mask 0xF800 gives
    // shift 11 and, with 5 bits, drop 3. An empty mask keeps drop at 8, which makes Put return 0.
    explicit Channel(std::uint32_t mask)
    {
        if (!mask)
            return;
        shift = std::countr_zero(mask);
        const int bits = std::popcount(mask);
        drop = bits >= 8 ? 0 : 8 - bits;
    }
    // Cuts the low bits and moves the rest into place: 200 under the mask 0xF800 becomes 200 >> 3
    // = 25, then 25 << 11 = 0xC800.
    std::uint32_t Put(std::uint8_t value) const
    {
        return drop >= 8 ? 0u : (std::uint32_t(value) >> drop) << shift;
    }
};

} // namespace

// On failure width and height are left untouched, so the caller must check the result before using
// them.
bool CVoskVideoBackBufferSink::GetTargetSize(int* width, int* height)
{
    gfx::Surface* back = BackBufferOf(m_pkRenderer);
    gfx::SurfaceDesc desc;
    if (!back || back->GetSurfaceDesc(desc) != gfx::OK || !desc.width || !desc.height)
        return false;
    *width = static_cast<int>(desc.width);
    *height = static_cast<int>(desc.height);
    return true;
}

// Draws from the upper left corner without scaling. If the lock fails, the frame is skipped.
void CVoskVideoBackBufferSink::PresentFrame(const std::uint8_t* rgba, int width, int height, int stride)
{
    gfx::Surface* back = BackBufferOf(m_pkRenderer);
    gfx::SurfaceDesc desc;
    if (!back || back->Lock(nullptr, desc, gfx::LOCK_WAIT | gfx::LOCK_WRITEONLY) != gfx::OK)
        return;
    // A buffer resized since the size was asked takes what fits.
    const int w = std::min(width, static_cast<int>(desc.width));
    const int h = std::min(height, static_cast<int>(desc.height));
    const gfx::PixelFormat& f = desc.pixelFormat;
    // The result is not checked, so a format that cannot be converted still reaches the Unlock
    // below.
    ConvertRows(rgba, w, h, stride, static_cast<std::uint8_t*>(desc.surface), desc.pitch, f.bitCount,
                f.redMask, f.greenMask, f.blueMask, f.alphaMask);
    back->Unlock(nullptr);
}

bool CVoskVideoBackBufferSink::ConvertRows(const std::uint8_t* rgba, int width, int height, int stride,
                                           std::uint8_t* out, int outPitch, std::uint32_t bitCount,
                                           std::uint32_t redMask, std::uint32_t greenMask,
                                           std::uint32_t blueMask, std::uint32_t alphaMask)
{
    if (!rgba || !out || width <= 0 || height <= 0 || (bitCount != 16 && bitCount != 32))
        return false;
    const Channel r(redMask), g(greenMask), b(blueMask);
    for (int y = 0; y < height; ++y) {
        // Both strides are in bytes and may be larger than a row of pixels, so each row start is
        // computed afresh.
        const std::uint8_t* src = rgba + static_cast<std::size_t>(y) * stride;
        std::uint8_t* dst = out + static_cast<std::size_t>(y) * outPitch;
        if (bitCount == 32) {
            auto* row = reinterpret_cast<std::uint32_t*>(dst);
            for (int x = 0; x < width; ++x, src += 4)
                row[x] = r.Put(src[0]) | g.Put(src[1]) | b.Put(src[2]) | alphaMask;
        } else {
            auto* row = reinterpret_cast<std::uint16_t*>(dst);
            for (int x = 0; x < width; ++x, src += 4)
                row[x] =
                    static_cast<std::uint16_t>(r.Put(src[0]) | g.Put(src[1]) | b.Put(src[2]) | alphaMask);
        }
    }
    return true;
}
