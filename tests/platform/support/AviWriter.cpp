/*
 * Turns a list of colours into a video file through FFmpeg. Each colour fills an RGB24 frame,
 * swscale converts it to the encoder's pixel format, and Drain moves the finished packets into the
 * AVI container. The flag ok carries the first failure past the later stages down to the shared
 * cleanup, where FFmpeg's free functions accept null, so a half-built setup unwinds the same way
 * as a complete one.
 */
#include "platform/support/AviWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace {

// Writes out whatever packets the encoder has ready. EAGAIN means it wants another frame and EOF
// that a flush is complete, so both count as success.
bool Drain(AVCodecContext* codec, AVFormatContext* format, AVStream* stream, AVPacket* packet)
{
    for (;;) {
        int r = avcodec_receive_packet(codec, packet);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            return true;
        if (r < 0)
            return false;
        // Packets are timed in units of 1/fps, but avformat_write_header may have given the stream
        // another time base.
        av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        if (av_interleaved_write_frame(format, packet) < 0)
            return false;
    }
}

} // namespace

bool WriteTestAvi(const std::string& path, int width, int height, int fps,
                  const std::vector<std::uint32_t>& colours, const char* codecName)
{
    AVFormatContext* format = nullptr;
    if (avformat_alloc_output_context2(&format, nullptr, "avi", path.c_str()) < 0)
        return false;
    const AVCodec* encoder = avcodec_find_encoder_by_name(codecName);
    AVStream* stream = encoder ? avformat_new_stream(format, nullptr) : nullptr;
    AVCodecContext* codec = encoder ? avcodec_alloc_context3(encoder) : nullptr;
    bool ok = stream && codec;
    const bool raw = std::string(codecName) == "rawvideo";
    if (ok) {
        codec->width = width;
        codec->height = height;
        codec->time_base = AVRational{1, fps};
        codec->framerate = AVRational{fps, 1};
        // Raw BGR24 keeps every pixel exact, while YUVJ420P halves the colour resolution both
        // ways.
        codec->pix_fmt = raw ? AV_PIX_FMT_BGR24 : AV_PIX_FMT_YUVJ420P;
        // Has to be set before avcodec_open2, which decides where the codec headers go.
        if (format->oformat->flags & AVFMT_GLOBALHEADER)
            codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        ok = avcodec_open2(codec, encoder, nullptr) >= 0 &&
             avcodec_parameters_from_context(stream->codecpar, codec) >= 0;
        stream->time_base = codec->time_base;
    }
    ok = ok && avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0;
    ok = ok && avformat_write_header(format, nullptr) >= 0;
    AVFrame* frame = av_frame_alloc();
    AVFrame* rgb = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    SwsContext* sws = nullptr;
    if (ok) {
        frame->format = codec->pix_fmt;
        frame->width = width;
        frame->height = height;
        rgb->format = AV_PIX_FMT_RGB24;
        rgb->width = width;
        rgb->height = height;
        ok = av_frame_get_buffer(frame, 0) >= 0 && av_frame_get_buffer(rgb, 0) >= 0;
        sws = sws_getContext(width, height, AV_PIX_FMT_RGB24, width, height, codec->pix_fmt, SWS_POINT,
                             nullptr, nullptr, nullptr);
        ok = ok && sws;
    }
    for (std::size_t i = 0; ok && i < colours.size(); ++i) {
        const std::uint32_t c = colours[i];
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Rows are linesize bytes apart, which can exceed width * 3 because of alignment
                // padding.
                std::uint8_t* p = rgb->data[0] + y * rgb->linesize[0] + x * 3;
                p[0] = static_cast<std::uint8_t>(c >> 16);
                p[1] = static_cast<std::uint8_t>(c >> 8);
                p[2] = static_cast<std::uint8_t>(c);
            }
        // The encoder may still hold a reference to the previous picture's buffer; this gives the
        // frame its own buffer before it is overwritten.
        ok = av_frame_make_writable(frame) >= 0;
        sws_scale(sws, rgb->data, rgb->linesize, 0, height, frame->data, frame->linesize);
        frame->pts = static_cast<std::int64_t>(i);
        ok = ok && avcodec_send_frame(codec, frame) >= 0 && Drain(codec, format, stream, packet);
    }
    if (ok) {
        // A null frame starts the flush, so delayed packets come out before the trailer is
        // written.
        avcodec_send_frame(codec, nullptr);
        ok = Drain(codec, format, stream, packet) && av_write_trailer(format) >= 0;
    }
    sws_freeContext(sws);
    av_packet_free(&packet);
    av_frame_free(&rgb);
    av_frame_free(&frame);
    avcodec_free_context(&codec);
    if (format->pb)
        avio_closep(&format->pb);
    avformat_free_context(format);
    return ok;
}
