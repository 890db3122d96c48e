// Video decoding on FFmpeg (libavformat, libavcodec, libswscale).
#include "platform/video/VideoDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

struct CVideoDecoder::Impl {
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
    if (!path || avformat_open_input(&d.format, path, nullptr, nullptr) < 0) {
        d.format = nullptr;
        d.error = "Video file not found or not readable";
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
