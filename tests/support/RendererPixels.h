// Pixel tests of a renderer: the offscreen display they run on, and the
// renderer's screen read back as a test image to compare with a golden one.
#pragma once

#include "engine/image/NiPixelData.h"
#include "engine/render/NiRect.h"
#include "engine/render/NiRenderer.h"
#include "support/PngImage.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// Every test program that draws through a renderer draws offscreen.
struct OffscreenVideo : ::testing::Environment {
    void SetUp() override { setenv("SDL_VIDEODRIVER", "offscreen", 1); }
};
inline const ::testing::Environment* const g_pkOffscreenVideo =
    ::testing::AddGlobalTestEnvironment(new OffscreenVideo);

// One channel of a pixel by its mask, scaled to 0..255.
inline std::uint32_t PixelChannel(std::uint32_t value, std::uint32_t mask)
{
    if (!mask)
        return 0;
    const std::uint32_t shift = std::uint32_t(std::countr_zero(mask));
    const std::uint32_t top = mask >> shift;
    return ((value & mask) >> shift) * 255u / top;
}

// The screen (or a rectangle of it) as 0x00RRGGBB pixels; empty when the
// renderer cannot capture it. A screen of 16 bits per pixel is widened by
// its channel masks.
inline TestImage CaptureScreenImage(NiRenderer& renderer, const NiRect<int>* rect = nullptr)
{
    TestImage image;
    NiPointer<NiPixelData> pixels = renderer.CaptureScreenRect(rect);
    if (!pixels)
        return image;
    const NiPixelFormat& format = pixels->GetPixelFormat();
    const std::uint32_t bytes = format.GetBitsPerPixel() / 8;
    EXPECT_TRUE(bytes == 2 || bytes == 4) << format.GetBitsPerPixel();
    if (bytes != 2 && bytes != 4)
        return image;
    image.width = pixels->GetWidth();
    image.height = pixels->GetHeight();
    image.pixels.reserve(std::size_t(image.width) * image.height);
    for (std::uint32_t y = 0; y < image.height; ++y)
        for (std::uint32_t x = 0; x < image.width; ++x) {
            std::uint32_t v = 0;
            std::memcpy(&v, pixels->GetPixel(x, y), bytes);
            image.pixels.push_back(PixelChannel(v, format.GetRedMask()) << 16 |
                                   PixelChannel(v, format.GetGreenMask()) << 8 |
                                   PixelChannel(v, format.GetBlueMask()));
        }
    return image;
}
