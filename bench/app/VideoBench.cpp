// Video playback offscreen: a 640x480 MJPEG video decoded and presented (each
// frame stretched into a 640x480 RGBA picture) by the video player, beside
// FFmpeg's own calls decoding and converting the same frames to the same
// pixel format, and the decoder alone without presenting. Frames per second of
// each; goal: at least 5x real time (125 fps for a 25 fps video).
#include "../BenchMain.h"

#include "app/video/VoskVideoPlayer.h"
#include "foundation/VoskVfs.h"
#include "platform/support/AviWriter.h"
#include "platform/video/VideoDecoder.h"

#include <filesystem>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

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
// each frame to 640x480 RGBA, copied out as the player's sink copies it.
std::int64_t DecodeAndConvert(std::vector<std::uint8_t>& pixels)
{
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, kVideo, nullptr, nullptr) != 0)
        return 0;
    std::int64_t frames = 0;
    const int index = avformat_find_stream_info(format, nullptr) >= 0
                          ? av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0)
                          : -1;
    const AVCodec* codec =
        index >= 0 ? avcodec_find_decoder(format->streams[index]->codecpar->codec_id) : nullptr;
    AVCodecContext* context = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (context && avcodec_parameters_to_context(context, format->streams[index]->codecpar) >= 0 &&
        avcodec_open2(context, codec, nullptr) == 0) {
        AVFrame* frame = av_frame_alloc();
        AVPacket* packet = av_packet_alloc();
        SwsContext* scale = nullptr;
        pixels.resize(640 * 480 * 4);
        auto drain = [&] {
            while (avcodec_receive_frame(context, frame) == 0) {
                scale = sws_getCachedContext(scale, frame->width, frame->height,
                                             static_cast<AVPixelFormat>(frame->format), 640, 480,
                                             AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
                std::uint8_t* planes[1] = {pixels.data()};
                const int strides[1] = {640 * 4};
                sws_scale(scale, frame->data, frame->linesize, 0, frame->height, planes, strides);
                ++frames;
            }
        };
        while (av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == index && avcodec_send_packet(context, packet) == 0)
                drain();
            av_packet_unref(packet);
        }
        avcodec_send_packet(context, nullptr);
        drain();
        sws_freeContext(scale);
        av_packet_free(&packet);
        av_frame_free(&frame);
    }
    avcodec_free_context(&context);
    avformat_close_input(&format);
    return frames;
}

void BM_FFmpegDecodeAndConvert(benchmark::State& state)
{
    MakeVideo();
    // The MJPEG frames' full-range format draws a warning per conversion.
    av_log_set_level(AV_LOG_ERROR);
    std::vector<std::uint8_t> pixels;
    std::int64_t frames = 0;
    for (auto _ : state)
        frames += DecodeAndConvert(pixels);
    state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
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
