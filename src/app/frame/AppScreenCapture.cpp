// Screen capture to PNG (see AppScreenCapture.h); a 640x480 frame is under 1 MB.
#include "app/frame/AppScreenCapture.h"

#include "engine/image/NiPixelData.h"
#include "engine/render/NiRenderer.h"
#include "foundation/VoskPngWriter.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

bool AppWriteScreenPng(NiRenderer& renderer, const char* path, VoskString& error)
{
    NiPointer<NiPixelData> pixels = renderer.CaptureScreenRect(nullptr);
    if (!pixels || pixels->GetPixelFormat().GetBitsPerPixel() != 32) {
        error = "the renderer cannot read the screen back";
        return false;
    }
    const std::uint32_t width = pixels->GetWidth();
    const std::uint32_t height = pixels->GetHeight();
    std::vector<std::uint32_t> rgb;
    rgb.reserve(std::size_t(width) * height);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            std::uint32_t v;
            std::memcpy(&v, pixels->GetPixel(x, y), 4);
            rgb.push_back(v & 0xFFFFFF);
        }
    const std::vector<std::uint8_t> out = VoskEncodePngRgb(width, height, rgb.data());

    std::FILE* file = std::fopen(path, "wb");
    if (!file) {
        error = VoskString::Format("cannot write %s: %s", path, std::strerror(errno));
        return false;
    }
    const bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        error = VoskString::Format("cannot write %s", path);
        return false;
    }
    return true;
}
