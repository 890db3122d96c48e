// The video benchmarks' reference: FFmpeg's own calls decoding an AVI file
// and converting each frame to RGBA of a given size (bilinear, as the video
// player scales), in a plain loop.
#pragma once

#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <cstdint>
#include <vector>

// The frames decoded and converted (0 when the file cannot be read).
inline std::int64_t BenchDecodeAndConvert(const char* path, int width, int height,
                                          std::vector<std::uint8_t>& pixels)
{
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path, nullptr, nullptr) != 0)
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
        pixels.resize(static_cast<std::size_t>(width) * height * 4);
        auto drain = [&] {
            while (avcodec_receive_frame(context, frame) == 0) {
                scale = sws_getCachedContext(scale, frame->width, frame->height,
                                             static_cast<AVPixelFormat>(frame->format), width, height,
                                             AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
                std::uint8_t* planes[1] = {pixels.data()};
                const int strides[1] = {width * 4};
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

// The reference as a benchmark: the whole file decoded and converted in each
// iteration, frames per second in the counter "fps".
inline void BenchFFmpegDecodeAndConvert(benchmark::State& state, const char* path, int width, int height)
{
    // The MJPEG frames' full-range format draws a warning per conversion.
    av_log_set_level(AV_LOG_ERROR);
    std::vector<std::uint8_t> pixels;
    std::int64_t frames = 0;
    for (auto _ : state)
        frames += BenchDecodeAndConvert(path, width, height, pixels);
    state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
