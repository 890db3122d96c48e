// Pixel tests of a renderer: the offscreen display they run on, and the
// renderer's screen read back as a test image to compare with a golden one.
#pragma once

#include "engine/image/NiPixelData.h"
#include "engine/render/NiRect.h"
#include "engine/render/NiRenderer.h"
#include "support/PngImage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

// Every test program that draws through a renderer draws offscreen.
struct OffscreenVideo : ::testing::Environment {
    void SetUp() override { setenv("SDL_VIDEODRIVER", "offscreen", 1); }
};
inline const ::testing::Environment* const g_pkOffscreenVideo =
    ::testing::AddGlobalTestEnvironment(new OffscreenVideo);

// The screen (or a rectangle of it) as 0x00RRGGBB pixels; empty when the
// renderer cannot capture it. Captures are 32 bits per pixel.
inline TestImage CaptureScreenImage(NiRenderer& renderer, const NiRect<int>* rect = nullptr)
{
    TestImage image;
    NiPointer<NiPixelData> pixels = renderer.CaptureScreenRect(rect);
    if (!pixels)
        return image;
    EXPECT_EQ(pixels->GetPixelFormat().GetBitsPerPixel(), 32u);
    image.width = pixels->GetWidth();
    image.height = pixels->GetHeight();
    image.pixels.reserve(std::size_t(image.width) * image.height);
    for (std::uint32_t y = 0; y < image.height; ++y)
        for (std::uint32_t x = 0; x < image.width; ++x) {
            std::uint32_t v;
            std::memcpy(&v, pixels->GetPixel(x, y), 4);
            image.pixels.push_back(v & 0xFFFFFF);
        }
    return image;
}
