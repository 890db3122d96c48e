// AVI writer over FFmpeg's libraries (see the header).
#include "VideoMaker.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include <filesystem>

namespace content {

namespace {

// Sends one frame (or the flush when null) and writes every packet out.
bool Encode(AVCodecContext* codec, AVFormatContext* format, AVStream* stream, AVFrame* frame)
{
    // A null frame switches the encoder to draining; it takes no frames after that, so the flush
    // is sent once, after the last picture.
    if (avcodec_send_frame(codec, frame) < 0)
        return false;
    AVPacket* packet = av_packet_alloc();
    bool ok = packet != nullptr;
    // One frame may yield no packet or several. EAGAIN (more input wanted) and EOF (fully drained)
    // end the loop with ok still true.
    while (ok) {
        const int got = avcodec_receive_packet(codec, packet);
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
            break;
        if (got < 0) {
            ok = false;
            break;
        }
        // Packets come stamped in the encoder's time base, while the muxer may have picked another
        // for the stream when the header was written.
        av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        // This call takes over the packet's data and leaves the packet blank, so the same one
        // serves the next round.
        ok = av_interleaved_write_frame(format, packet) >= 0;
    }
    av_packet_free(&packet);
    return ok;
}

} // namespace

bool WriteAvi(const std::string& path, const VideoSpec& spec)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    AVFormatContext* format = nullptr;
    if (!encoder || avformat_alloc_output_context2(&format, nullptr, "avi", path.c_str()) < 0)
        return false;
    format->flags |= AVFMT_FLAG_BITEXACT;
    AVStream* stream = avformat_new_stream(format, nullptr);
    AVCodecContext* codec = avcodec_alloc_context3(encoder);
    AVFrame* frame = av_frame_alloc();
    bool ok = stream && codec && frame;
    if (ok) {
        codec->width = spec.width;
        codec->height = spec.height;
        // One tick lasts one frame, so a frame's index is its pts: at 10 frames a second, frame 25
        // shows at 2.5 s.
        codec->time_base = AVRational{1, spec.framesPerSecond};
        codec->framerate = AVRational{spec.framesPerSecond, 1};
        codec->pix_fmt = AV_PIX_FMT_YUVJ420P;
        codec->flags |= AV_CODEC_FLAG_BITEXACT | AV_CODEC_FLAG_QSCALE;
        // With the QSCALE flag this sets a fixed quantiser of 2, given in lambda units.
        codec->global_quality = FF_QP2LAMBDA * 2;
        codec->thread_count = 1;
        // The stream's parameters are copied after the open, once the encoder has settled them,
        // and before the header that needs them.
        ok = avcodec_open2(codec, encoder, nullptr) >= 0 &&
             avcodec_parameters_from_context(stream->codecpar, codec) >= 0;
        stream->time_base = codec->time_base;
    }
    ok = ok && avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0;
    ok = ok && avformat_write_header(format, nullptr) >= 0;
    if (ok) {
        frame->format = codec->pix_fmt;
        frame->width = spec.width;
        frame->height = spec.height;
        // The buffer is sized from the format, width and height set just above.
        ok = av_frame_get_buffer(frame, 0) >= 0;
    }
    for (std::size_t i = 0; ok && i < spec.frames.size(); ++i) {
        // The encoder may still hold the last picture's buffer; this gives the frame its own copy
        // before it is painted over.
        ok = av_frame_make_writable(frame) >= 0;
        const std::uint32_t rgb = spec.frames[i];
        const double r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
        // Full-range conversion, as the JPEG pixel format expects.
        const int y = int(0.299 * r + 0.587 * g + 0.114 * b + 0.5);
        const int u = int(-0.168736 * r - 0.331264 * g + 0.5 * b + 128.5);
        const int v = int(0.5 * r - 0.418688 * g - 0.081312 * b + 128.5);
        // With 4 frames of width 160 the bar is 0, 40, 80 and 120 pixels long.
        const int bar = int(i * std::size_t(spec.width) / std::max<std::size_t>(1, spec.frames.size()));
        for (int row = 0; ok && row < spec.height; ++row) {
            // Rows may be padded, so they are stepped by linesize, not by width.
            std::uint8_t* line = frame->data[0] + std::size_t(row) * std::size_t(frame->linesize[0]);
            for (int col = 0; col < spec.width; ++col)
                line[col] = std::uint8_t(row >= spec.height - 8 && col < bar ? 235 : y);
        }
        // Each chroma sample covers two by two pixels.
        for (int row = 0; ok && row < spec.height / 2; ++row) {
            for (int col = 0; col < spec.width / 2; ++col) {
                frame->data[1][std::size_t(row) * std::size_t(frame->linesize[1]) + std::size_t(col)] =
                    std::uint8_t(u);
                frame->data[2][std::size_t(row) * std::size_t(frame->linesize[2]) + std::size_t(col)] =
                    std::uint8_t(v);
            }
        }
        frame->pts = std::int64_t(i);
        ok = ok && Encode(codec, format, stream, frame);
    }
    // The flush must come before the trailer, or packets still held in the encoder would be lost.
    ok = ok && Encode(codec, format, stream, nullptr);
    ok = ok && av_write_trailer(format) >= 0;
    // Success and failure both end here; pb is null if the file was not opened.
    if (format->pb)
        avio_closep(&format->pb);
    av_frame_free(&frame);
    avcodec_free_context(&codec);
    avformat_free_context(format);
    return ok;
}

} // namespace content
