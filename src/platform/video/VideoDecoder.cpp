// Video decoding on FFmpeg (libavformat, libavcodec, libswscale). The bytes
// come through our own reader (a file or a memory block) and only the AVI
// demuxer sees them: FFmpeg opens no file, protocol or playlist of its own.
#include "platform/video/VideoDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

#include <cstdio>
#include <cstring>

namespace {

constexpr int kReadBufferSize = 32768;

// The bytes of the open video: a file or a caller's memory block.
struct Source {
    std::FILE* file = nullptr;
    const std::uint8_t* data = nullptr;
    std::int64_t size = 0;
    std::int64_t pos = 0;
};

int ReadSource(void* opaque, std::uint8_t* buffer, int size)
{
    Source& s = *static_cast<Source*>(opaque);
    if (size <= 0)
        return 0;
    std::size_t n = 0;
    if (s.file) {
        n = std::fread(buffer, 1, static_cast<std::size_t>(size), s.file);
    } else {
        const std::int64_t left = s.size - s.pos;
        n = static_cast<std::size_t>(left < size ? (left > 0 ? left : 0) : size);
        if (n)
            std::memcpy(buffer, s.data + s.pos, n);
        s.pos += static_cast<std::int64_t>(n);
    }
    return n ? static_cast<int>(n) : AVERROR_EOF;
}

std::int64_t SeekSource(void* opaque, std::int64_t offset, int whence)
{
    Source& s = *static_cast<Source*>(opaque);
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE)
        return s.size;
    std::int64_t base = 0;
    if (whence == SEEK_CUR)
        base = s.file ? static_cast<std::int64_t>(std::ftell(s.file)) : s.pos;
    else if (whence == SEEK_END)
        base = s.size;
    else if (whence != SEEK_SET)
        return -1;
    if (offset > INT64_MAX - base || offset < -base)
        return -1;
    const std::int64_t target = base + offset;
    if (s.file) {
        if (fseeko(s.file, static_cast<off_t>(target), SEEK_SET) != 0)
            return -1;
    } else {
        s.pos = target;
    }
    return target;
}

// A demuxer that asks for a further file (a playlist, an index) gets none.
int RefuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**)
{
    return AVERROR(EPERM);
}

} // namespace

struct CVideoDecoder::Impl {
    Source source;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;   // the current frame
    AVFrame* decoded = nullptr; // decoding target (receiving clears it)
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    int stream = -1;
    bool haveFrame = false;
    bool draining = false;
    double frameTime = 0.0;
    const char* error = "";
};

CVideoDecoder::CVideoDecoder() : m_pImpl(new Impl) {}

CVideoDecoder::~CVideoDecoder()
{
    Close();
    delete m_pImpl;
}

bool CVideoDecoder::Open(const char* path)
{
    Close();
    Impl& d = *m_pImpl;
    std::FILE* file = path ? std::fopen(path, "rb") : nullptr;
    std::int64_t size = -1;
    if (file && fseeko(file, 0, SEEK_END) == 0)
        size = static_cast<std::int64_t>(ftello(file));
    if (!file || size < 0 || fseeko(file, 0, SEEK_SET) != 0) {
        if (file)
            std::fclose(file);
        d.error = "Video file not found or not readable";
        return false;
    }
    d.source.file = file;
    d.source.size = size;
    return OpenSource();
}

bool CVideoDecoder::OpenMemory(const std::uint8_t* data, std::size_t size)
{
    Close();
    Impl& d = *m_pImpl;
    d.source.data = data;
    d.source.size = data ? static_cast<std::int64_t>(size) : 0;
    return OpenSource();
}

bool CVideoDecoder::OpenSource()
{
    Impl& d = *m_pImpl;
    const AVInputFormat* avi = av_find_input_format("avi");
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(kReadBufferSize));
    if (buffer)
        d.io = avio_alloc_context(buffer, kReadBufferSize, 0, &d.source, &ReadSource, nullptr, &SeekSource);
    if (!d.io)
        av_free(buffer);
    d.format = avformat_alloc_context();
    if (!avi || !d.io || !d.format) {
        d.error = avi ? "Out of memory" : "No AVI reader";
        Close();
        return false;
    }
    d.format->pb = d.io;
    d.format->flags |= AVFMT_FLAG_CUSTOM_IO;
    d.format->io_open = &RefuseNestedOpen;
    // The AVI demuxer is named, so nothing is probed; "avi" is also the only
    // format and "file" the only protocol that anything behind it may use.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "format_whitelist", "avi", 0);
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const int opened = avformat_open_input(&d.format, "", avi, &options);
    av_dict_free(&options);
    if (opened < 0) {
        d.format = nullptr; // freed by the failed open
        d.error = "Video file is not an AVI file";
        Close();
        return false;
    }
    if (avformat_find_stream_info(d.format, nullptr) < 0) {
        d.error = "Video file is damaged";
        Close();
        return false;
    }
    const AVCodec* decoder = nullptr;
    d.stream = av_find_best_stream(d.format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (d.stream < 0 || !decoder) {
        d.error = "No playable video stream";
        Close();
        return false;
    }
    AVStream* st = d.format->streams[d.stream];
    d.codec = avcodec_alloc_context3(decoder);
    if (!d.codec || avcodec_parameters_to_context(d.codec, st->codecpar) < 0 ||
        avcodec_open2(d.codec, decoder, nullptr) < 0 || d.codec->width <= 0 || d.codec->height <= 0) {
        d.error = "Video stream cannot be decoded";
        Close();
        return false;
    }
    d.frame = av_frame_alloc();
    d.decoded = av_frame_alloc();
    d.packet = av_packet_alloc();
    if (!d.frame || !d.decoded || !d.packet) {
        d.error = "Out of memory";
        Close();
        return false;
    }
    return true;
}

void CVideoDecoder::Close()
{
    Impl& d = *m_pImpl;
    sws_freeContext(d.scaler);
    d.scaler = nullptr;
    av_packet_free(&d.packet);
    av_frame_free(&d.frame);
    av_frame_free(&d.decoded);
    avcodec_free_context(&d.codec);
    if (d.format)
        avformat_close_input(&d.format);
    if (d.io) {
        av_freep(&d.io->buffer);
        avio_context_free(&d.io);
    }
    if (d.source.file)
        std::fclose(d.source.file);
    d.source = Source{};
    d.stream = -1;
    d.haveFrame = false;
    d.draining = false;
    d.frameTime = 0.0;
}

bool CVideoDecoder::IsOpen() const { return m_pImpl->codec != nullptr; }
int CVideoDecoder::GetWidth() const { return m_pImpl->codec ? m_pImpl->codec->width : 0; }
int CVideoDecoder::GetHeight() const { return m_pImpl->codec ? m_pImpl->codec->height : 0; }

double CVideoDecoder::GetFrameDuration() const
{
    const Impl& d = *m_pImpl;
    if (!d.format || d.stream < 0)
        return 0.0;
    AVRational rate = d.format->streams[d.stream]->avg_frame_rate;
    if (rate.num <= 0 || rate.den <= 0)
        rate = d.format->streams[d.stream]->r_frame_rate;
    return rate.num > 0 && rate.den > 0 ? static_cast<double>(rate.den) / rate.num : 0.0;
}

double CVideoDecoder::GetFrameTime() const { return m_pImpl->frameTime; }

bool CVideoDecoder::Rewind()
{
    Impl& d = *m_pImpl;
    if (!d.codec)
        return false;
    if (av_seek_frame(d.format, d.stream, 0, AVSEEK_FLAG_BACKWARD) < 0)
        return false;
    avcodec_flush_buffers(d.codec);
    d.draining = false;
    d.haveFrame = false;
    return true;
}

int CVideoDecoder::DecodeNextFrame()
{
    Impl& d = *m_pImpl;
    if (!d.codec)
        return VIDEO_ERROR;
    for (;;) {
        int r = avcodec_receive_frame(d.codec, d.decoded);
        if (r == 0) {
            av_frame_unref(d.frame);
            av_frame_move_ref(d.frame, d.decoded);
            d.haveFrame = true;
            const AVStream* st = d.format->streams[d.stream];
            const int64_t pts = d.frame->best_effort_timestamp;
            d.frameTime =
                pts == AV_NOPTS_VALUE ? d.frameTime + GetFrameDuration() : pts * av_q2d(st->time_base);
            return VIDEO_FRAME_OK;
        }
        if (r == AVERROR_EOF)
            return VIDEO_END;
        if (r != AVERROR(EAGAIN)) {
            d.error = "Video frame cannot be decoded";
            return VIDEO_ERROR;
        }
        if (d.draining)
            return VIDEO_END;
        // Feed the decoder the next packet of the video stream.
        r = av_read_frame(d.format, d.packet);
        if (r == AVERROR_EOF) {
            d.draining = true;
            avcodec_send_packet(d.codec, nullptr);
            continue;
        }
        if (r < 0) {
            d.error = "Video file is damaged";
            return VIDEO_ERROR;
        }
        if (d.packet->stream_index == d.stream) {
            r = avcodec_send_packet(d.codec, d.packet);
            if (r < 0 && r != AVERROR(EAGAIN) && r != AVERROR_INVALIDDATA) {
                av_packet_unref(d.packet);
                d.error = "Video packet cannot be decoded";
                return VIDEO_ERROR;
            }
        }
        av_packet_unref(d.packet);
    }
}

bool CVideoDecoder::CopyFrame(std::uint8_t* rgba, int width, int height, int stride)
{
    Impl& d = *m_pImpl;
    if (!d.haveFrame || !rgba || width <= 0 || height <= 0 || stride < width * 4)
        return false;
    d.scaler = sws_getCachedContext(d.scaler, d.frame->width, d.frame->height,
                                    static_cast<AVPixelFormat>(d.frame->format), width, height,
                                    AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!d.scaler)
        return false;
    std::uint8_t* planes[4] = {rgba, nullptr, nullptr, nullptr};
    int strides[4] = {stride, 0, 0, 0};
    return sws_scale(d.scaler, d.frame->data, d.frame->linesize, 0, d.frame->height, planes, strides) ==
           height;
}

const char* CVideoDecoder::GetLastError() const { return m_pImpl->error; }
