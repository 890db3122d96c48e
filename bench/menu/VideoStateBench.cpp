// The video state playing a 640x480 Motion-JPEG video of 300 frames at 25
// frames a second on a fixed application clock (one video frame per
// application frame), each frame stretched into a 640x480 RGBA picture
// (BM_VideoStateFrames), beside FFmpeg's own calls decoding the same file
// and converting each frame to the same picture in a plain loop
// (BM_FFmpegDecodeAndConvert). Goal: at most 1.2 times the plain loop.
#include "../../tests/support/FixedClockApp.h"
#include "../BenchCount.h"
#include "../BenchFFmpegVideo.h"
#include "../BenchMain.h"

#include "app/video/VoskVideoPlayer.h"
#include "foundation/VoskVfs.h"
#include "menu/game/AppStateVideoPlayer.h"
#include "platform/support/AviWriter.h"

#include <cstring>
#include <vector>

namespace {

const char* kVideo = "bench_video_state_640x480.avi";
const int kFrames = BenchWork<int>(300, 40);
constexpr int kFps = 25;

// The state drawing into a picture, as the back buffer takes it; the display
// is not switched.
class CBenchVideoState : public CAppStateVideoPlayer {
public:
    using CAppStateVideoPlayer::CAppStateVideoPlayer;
    CVoskVideoFrameSink* GetFrameSink() override { return &sink; }
    void SwitchDisplay(bool) override {}

    struct Sink : CVoskVideoFrameSink {
        bool GetTargetSize(int* width, int* height) override
        {
            *width = 640;
            *height = 480;
            return true;
        }
        void PresentFrame(const std::uint8_t* rgba, int, int height, int stride) override
        {
            pixels.resize(static_cast<std::size_t>(stride) * height);
            std::memcpy(pixels.data(), rgba, pixels.size());
            ++frames;
        }
        std::vector<std::uint8_t> pixels;
        std::int64_t frames = 0;
    } sink;
};

FixedClockApp* Setup()
{
    static FixedClockApp* s_app = nullptr;
    if (!s_app) {
        std::vector<std::uint32_t> colours;
        for (int i = 0; i < kFrames; ++i)
            colours.push_back(0x102030u * static_cast<std::uint32_t>(i % 8) + 0x0F0F0Fu);
        WriteTestAvi(kVideo, 640, 480, kFps, colours, "mjpeg");
        VfsAddPrefixDirectory("file:", "./");
        s_app = new FixedClockApp;
        // The MJPEG frames' full-range format draws a warning per conversion.
        av_log_set_level(AV_LOG_ERROR);
    }
    return s_app;
}

void BM_VideoStateFrames(benchmark::State& state)
{
    FixedClockApp* app = Setup();
    std::int64_t frames = 0;
    float start = 0.0f;
    for (auto _ : state) {
        CVoskRCPtr<CBenchVideoState> video = new CBenchVideoState(VoskString(kVideo), 2, 0.0f, true);
        app->SetFrame(start, 0.0f);
        video->Start();
        // Each application frame a little past the next video frame's time,
        // so every frame is drawn once.
        for (int frame = 0; !video->IsFinished() && frame < 2 * kFrames; ++frame) {
            app->SetFrame(start + 0.001f + static_cast<float>(frame) / kFps, 1.0f / kFps);
            video->PreUpdate();
            video->Update();
            video->Render(0);
            video->Render(1);
        }
        video->Stop();
        frames += video->sink.frames;
        start += 100.0f;
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VideoStateFrames)->Unit(benchmark::kMillisecond);

void BM_FFmpegDecodeAndConvert(benchmark::State& state)
{
    Setup();
    BenchFFmpegDecodeAndConvert(state, kVideo, 640, 480);
}
BENCHMARK(BM_FFmpegDecodeAndConvert)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithLegend(
        argc, argv,
        "Video state: 640x480 MJPEG, 300 frames at 25 fps, each frame drawn once into a 640x480 RGBA "
        "picture, beside FFmpeg decoding and converting the same frames in a plain loop; goal: at most "
        "1.2x.\n");
}
