// Video files: opened from memory as AVI, up to a few dozen frames decoded and
// scaled, rewound and decoded again; every step answers one of its results.
#include "FuzzCommon.h"
#include "platform/video/VideoDecoder.h"

#include <cmath>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CVideoDecoder decoder;
    if (!decoder.OpenMemory(data, size)) {
        FUZZ_CHECK(!decoder.IsOpen());
        return 0;
    }
    FUZZ_CHECK(decoder.GetWidth() > 0 && decoder.GetHeight() > 0);
    const double duration = decoder.GetFrameDuration();
    FUZZ_CHECK(std::isfinite(duration) && duration >= 0.0);
    constexpr int kWidth = 16, kHeight = 12;
    std::vector<std::uint8_t> pixels(kWidth * kHeight * 4);
    for (int pass = 0; pass < 2; ++pass) {
        for (int frame = 0; frame < 32; ++frame) {
            const int result = decoder.DecodeNextFrame();
            FUZZ_CHECK(result == VIDEO_FRAME_OK || result == VIDEO_END || result == VIDEO_ERROR);
            if (result != VIDEO_FRAME_OK)
                break;
            (void)decoder.CopyFrame(pixels.data(), kWidth, kHeight, kWidth * 4);
        }
        if (!decoder.Rewind())
            break;
    }
    decoder.Close();
    FUZZ_CHECK(!decoder.IsOpen());
    return 0;
}
