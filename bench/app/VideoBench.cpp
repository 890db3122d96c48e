// Video playback offscreen: a 640x480 MJPEG video decoded and presented (each
// frame stretched into a 640x480 RGBA picture) by the video player, beside
// FFmpeg's own calls decoding and converting the same frames to the same
// pixel format, and the decoder alone without presenting. Frames per second of
// each; goal: at least 5x real time (125 fps for a 25 fps video).
#include "../BenchFFmpegVideo.h"
#include "../BenchMain.h"

#include "app/video/VoskVideoPlayer.h"
#include "foundation/VoskVfs.h"
#include "platform/support/AviWriter.h"
#include "platform/video/VideoDecoder.h"

#include <filesystem>
#include <vector>

namespace {

const char* kVideo = "bench_video_640x480.avi";

void MakeVideo()
{
    static bool made = false;
    if (made)
        return;
    std::vector<std::uint32_t> colours;
    for (int i = 0; i < 50; ++i)
        colours.push_back(0x102030u * static_cast<std::uint32_t>(i % 8) + 0x0F0F0Fu);
    WriteTestAvi(kVideo, 640, 480, 25, colours, "mjpeg");
    VfsAddPrefixDirectory("file:", "./");
    made = true;
}

class CCopySink : public CVoskVideoFrameSink {
public:
    bool GetTargetSize(int* w, int* h) override
    {
        *w = 640;
        *h = 480;
        return true;
    }
    void PresentFrame(const std::uint8_t* rgba, int, int h, int stride) override
    {
        pixels.assign(rgba, rgba + static_cast<std::size_t>(stride) * h);
    }
    std::vector<std::uint8_t> pixels;
};

void BM_VideoPlayerDecodeAndPresent(benchmark::State& state)
{
    MakeVideo();
    CCopySink sink;
    std::int64_t frames = 0;
    for (auto _ : state) {
        CVoskVideoPlayerPC player;
        player.SetStepMode(true);
        player.Open(kVideo, &sink);
        while (!player.IsFinished()) {
            player.Update();
            player.Render(&sink);
            ++frames;
        }
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VideoPlayerDecodeAndPresent)->Unit(benchmark::kMillisecond);

void BM_FFmpegDecodeOnly(benchmark::State& state)
{
    MakeVideo();
    std::int64_t frames = 0;
    for (auto _ : state) {
        CVideoDecoder decoder;
        decoder.Open(kVideo);
        while (decoder.DecodeNextFrame() == VIDEO_FRAME_OK)
            ++frames;
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FFmpegDecodeOnly)->Unit(benchmark::kMillisecond);

// The like-for-like peer: FFmpeg's own calls decode the same file and convert
// each frame to 640x480 RGBA.
void BM_FFmpegDecodeAndConvert(benchmark::State& state)
{
    MakeVideo();
    BenchFFmpegDecodeAndConvert(state, kVideo, 640, 480);
}
BENCHMARK(BM_FFmpegDecodeAndConvert)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithLegend(
        argc, argv,
        "Video: 640x480 MJPEG, 50 frames at 25 fps. fps of the player (decode and "
        "present) beside FFmpeg decoding and converting the same frames to 640x480 RGBA, and "
        "the decode alone; goal: at least 125 fps (5x real time).\n");
}
