// Video decoding on FFmpeg (libavformat, libavcodec, libswscale). The bytes
// come through our own reader (a file or a memory block) and only the AVI
// demuxer sees them: FFmpeg opens no file, protocol or playlist of its own.
//
// The libraries are opened when the first video opens, not linked: with the
// hundred-odd libraries they bring they would double the program's start-up
// (every later library, the GL driver's among them, resolves its symbols
// past all of them) and its resident memory, for videos most runs never play.
#include "platform/video/VideoDecoder.h"
#include "platform/system/PlatformFile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/version.h>
#include <libavformat/avformat.h>
#include <libavformat/version.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
#include <libswscale/version.h>
}

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

// The FFmpeg functions the decoder calls.
#define VIDEO_FFMPEG_FUNCTIONS(X)                                                                            \
    X(av_malloc)                                                                                             \
    X(av_free)                                                                                               \
    X(av_freep)                                                                                              \
    X(av_dict_set)                                                                                           \
    X(av_dict_free)                                                                                          \
    X(av_frame_alloc)                                                                                        \
    X(av_frame_free)                                                                                         \
    X(av_frame_unref)                                                                                        \
    X(av_frame_move_ref)                                                                                     \
    X(av_find_input_format)                                                                                  \
    X(avio_alloc_context)                                                                                    \
    X(avio_context_free)                                                                                     \
    X(avformat_alloc_context)                                                                                \
    X(avformat_open_input)                                                                                   \
    X(avformat_find_stream_info)                                                                             \
    X(av_find_best_stream)                                                                                   \
    X(avformat_close_input)                                                                                  \
    X(av_seek_frame)                                                                                         \
    X(av_read_frame)                                                                                         \
    X(avcodec_alloc_context3)                                                                                \
    X(avcodec_parameters_to_context)                                                                         \
    X(avcodec_open2)                                                                                         \
    X(avcodec_free_context)                                                                                  \
    X(avcodec_flush_buffers)                                                                                 \
    X(avcodec_receive_frame)                                                                                 \
    X(avcodec_send_packet)                                                                                   \
    X(av_packet_alloc)                                                                                       \
    X(av_packet_free)                                                                                        \
    X(av_packet_unref)                                                                                       \
    X(sws_getCachedContext)                                                                                  \
    X(sws_scale)                                                                                             \
    X(sws_freeContext)                                                                                       \
    X(av_log_set_level)

// One pointer for each listed function, with the function's own name and type. decltype uses only
// the declaration, so the table needs no FFmpeg symbol at link time. A further FFmpeg call must be
// added to the list and made through this table.
struct VideoFfmpeg {
#define VIDEO_FFMPEG_POINTER(name) decltype(&::name) name = nullptr;
    VIDEO_FFMPEG_FUNCTIONS(VIDEO_FFMPEG_POINTER)
#undef VIDEO_FFMPEG_POINTER
    bool loaded = false;
};

#define VIDEO_FFMPEG_TEXT(x) #x
// The second macro passes the version on so that it is expanded before it is turned into text: a
// major version of 60 gives "libavformat.so.60", not the macro's name.
#define VIDEO_FFMPEG_SONAME(lib, major) "lib" lib ".so." VIDEO_FFMPEG_TEXT(major)

// The functions, looked up once in the libraries of the major versions the
// decoder was built against; loaded stays false when one is missing (the
// libraries stay open for the rest of the run).
const VideoFfmpeg* g_pkVideoFfmpeg = nullptr; // set once looked up

// The static is initialised once, even when several threads arrive together. A failed lookup is
// kept too: later calls get the same unloaded table without another try.
const VideoFfmpeg& VideoFfmpegFunctions()
{
    static const VideoFfmpeg s_kFunctions = [] {
        VideoFfmpeg f;
        void* format =
            dlopen(VIDEO_FFMPEG_SONAME("avformat", LIBAVFORMAT_VERSION_MAJOR), RTLD_NOW | RTLD_LOCAL);
        // RTLD_LOCAL keeps the library's symbols out of the global scope, so they are reached
        // through the handles here. RTLD_NOW makes an unresolved function fail the dlopen rather
        // than a later call.
        void* codec = dlopen(VIDEO_FFMPEG_SONAME("avcodec", LIBAVCODEC_VERSION_MAJOR), RTLD_NOW | RTLD_LOCAL);
        void* scale = dlopen(VIDEO_FFMPEG_SONAME("swscale", LIBSWSCALE_VERSION_MAJOR), RTLD_NOW | RTLD_LOCAL);
        if (!format || !codec || !scale)
            return f;
        bool all = true;
        // dlsym on a handle also searches the libraries that one depends on, which is how the
        // libavutil functions, such as av_malloc, are found without a handle of their own. One
        // miss clears all, and the table then counts as not loaded.
        auto find = [&](const char* name) -> void* {
            for (void* library : {format, codec, scale})
                if (void* symbol = dlsym(library, name))
                    return symbol;
            all = false;
            return nullptr;
        };
#define VIDEO_FFMPEG_FIND(name) f.name = reinterpret_cast<decltype(f.name)>(find(#name));
        VIDEO_FFMPEG_FUNCTIONS(VIDEO_FFMPEG_FIND)
#undef VIDEO_FFMPEG_FIND
        f.loaded = all;
        // The libraries' own warnings (a JPEG frame's full-range pixel format
        // "deprecated", a missing end marker patched up) would fill the
        // player's terminal on every frame; the decoder reports real errors
        // itself.
        if (f.av_log_set_level)
            f.av_log_set_level(AV_LOG_ERROR);
        return f;
    }();
    // Close looks at this pointer instead of calling the function, so closing a decoder that never
    // opened a video does not load the libraries.
    g_pkVideoFfmpeg = &s_kFunctions;
    return s_kFunctions;
}

constexpr int kReadBufferSize = 32768;

// The bytes of the open video: a file or a caller's memory block.
struct Source {
    // Owned, and closed by Close; null while the bytes come from memory.
    std::FILE* file = nullptr;
    // Borrowed from the caller: the block must stay valid until Close or the next open.
    const std::uint8_t* data = nullptr;
    std::int64_t size = 0;
    // Counts for a memory block only; a file keeps its own position.
    std::int64_t pos = 0;
};

// FFmpeg's read hook. It returns the count of bytes delivered, which may be less than asked, and
// AVERROR_EOF when there are none, because FFmpeg does not take 0 as the end.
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
        // Cuts the request to what is left: size 100, position 90 and a request for 32 give 10.
        // SeekSource may set a position past the end; left is then negative and n is 0.
        n = static_cast<std::size_t>(left < size ? (left > 0 ? left : 0) : size);
        if (n)
            std::memcpy(buffer, s.data + s.pos, n);
        s.pos += static_cast<std::int64_t>(n);
    }
    return n ? static_cast<int>(n) : AVERROR_EOF;
}

// FFmpeg's seek hook: returns the new position from the start, or a negative value with the
// position unchanged when the target is refused.
std::int64_t SeekSource(void* opaque, std::int64_t offset, int whence)
{
    Source& s = *static_cast<Source*>(opaque);
    // The force flag may be combined with the origin and has to go before the comparisons below.
    whence &= ~AVSEEK_FORCE;
    // A question for the total size, which must not move the position.
    if (whence == AVSEEK_SIZE)
        return s.size;
    std::int64_t base = 0;
    if (whence == SEEK_CUR)
        base = s.file ? static_cast<std::int64_t>(std::ftell(s.file)) : s.pos;
    else if (whence == SEEK_END)
        base = s.size;
    else if (whence != SEEK_SET)
        return -1;
    // Tested before the addition, since signed overflow is undefined. A target before the start is
    // refused too: base 100 with offset -101 fails, with offset -100 it gives 0.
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

// The state of one video. A set codec is what the other methods take as open. Close puts
// everything back to its default except error, which therefore outlives a failed open.
struct CVideoDecoder::Impl {
    Source source;
    // Keeps the address of source as its opaque pointer, so the Impl must stay at one address
    // while a video is open.
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;   // the current frame
    AVFrame* decoded = nullptr; // decoding target (receiving clears it)
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    int stream = -1;
    // Whether frame holds a picture that CopyFrame may convert.
    bool haveFrame = false;
    // Set once the file has no more packets and the decoder only hands out the frames it still
    // holds.
    bool draining = false;
    // Time of the current frame in seconds.
    double frameTime = 0.0;
    const char* error = "";
};

CVideoDecoder::CVideoDecoder() : m_pImpl(new Impl) {}

CVideoDecoder::~CVideoDecoder()
{
    // Deleting the Impl would only drop its raw pointers, so the FFmpeg objects and the file are
    // released first.
    Close();
    delete m_pImpl;
}

bool CVideoDecoder::Open(const char* path)
{
    Close();
    Impl& d = *m_pImpl;
    // Opened as every data file is: a named pipe or a device in its place is
    // refused, not waited on.
    const int fd = path ? PlatformFileOpen(path, PlatformOpenRead) : -1;
    std::FILE* file = fd >= 0 ? fdopen(fd, "rb") : nullptr;
    // A failed fdopen leaves the descriptor with us. After a successful one it belongs to the
    // FILE, and fclose closes both.
    if (fd >= 0 && !file)
        PlatformFileClose(fd);
    std::int64_t size = -1;
    // The size is measured by seeking to the end, because SeekSource needs it for size questions
    // and seeks from the end.
    if (file && fseeko(file, 0, SEEK_END) == 0)
        size = static_cast<std::int64_t>(ftello(file));
    if (!file || size < 0 || fseeko(file, 0, SEEK_SET) != 0) {
        if (file)
            std::fclose(file);
        d.error = "Video file not found or not readable";
        return false;
    }
    // From here on Close is responsible for the file, also when OpenSource fails.
    d.source.file = file;
    d.source.size = size;
    return OpenSource();
}

// Plays from the caller's block without copying it. A null block counts as empty, whatever size
// says.
bool CVideoDecoder::OpenMemory(const std::uint8_t* data, std::size_t size)
{
    Close();
    Impl& d = *m_pImpl;
    d.source.data = data;
    d.source.size = data ? static_cast<std::int64_t>(size) : 0;
    return OpenSource();
}

// The common second half of both opens; source must be filled in before. It builds the reader, the
// demuxer, the decoder and the frames in that order. A failure sets the error text and calls
// Close, which releases whatever was made so far and leaves the text alone.
bool CVideoDecoder::OpenSource()
{
    Impl& d = *m_pImpl;
    const VideoFfmpeg& ff = VideoFfmpegFunctions();
    if (!ff.loaded) {
        d.error = "The video libraries cannot be loaded";
        Close();
        return false;
    }
    const AVInputFormat* avi = ff.av_find_input_format("avi");
    auto* buffer = static_cast<std::uint8_t*>(ff.av_malloc(kReadBufferSize));
    if (buffer)
        d.io =
            ff.avio_alloc_context(buffer, kReadBufferSize, 0, &d.source, &ReadSource, nullptr, &SeekSource);
    // The I/O context takes over the buffer only when it is created; otherwise the buffer is still
    // ours to free, and freeing null does nothing.
    if (!d.io)
        ff.av_free(buffer);
    d.format = ff.avformat_alloc_context();
    if (!avi || !d.io || !d.format) {
        d.error = avi ? "Out of memory" : "No AVI reader";
        Close();
        return false;
    }
    d.format->pb = d.io;
    // Marks pb as the caller's own, so closing the format leaves it alone and Close has to free
    // it.
    d.format->flags |= AVFMT_FLAG_CUSTOM_IO;
    d.format->io_open = &RefuseNestedOpen;
    // The AVI demuxer is named, so nothing is probed; "avi" is also the only
    // format and "file" the only protocol that anything behind it may use.
    AVDictionary* options = nullptr;
    ff.av_dict_set(&options, "format_whitelist", "avi", 0);
    ff.av_dict_set(&options, "protocol_whitelist", "file", 0);
    const int opened = ff.avformat_open_input(&d.format, "", avi, &options);
    ff.av_dict_free(&options);
    if (opened < 0) {
        d.format = nullptr; // freed by the failed open
        d.error = "Video file is not an AVI file";
        Close();
        return false;
    }
    // Reads some packets ahead to fill in what the headers leave open, such as the frame rates
    // GetFrameDuration uses.
    if (ff.avformat_find_stream_info(d.format, nullptr) < 0) {
        d.error = "Video file is damaged";
        Close();
        return false;
    }
    const AVCodec* decoder = nullptr;
    // The two -1 values ask for no particular stream and no related one. The call also picks the
    // matching decoder, and its result is negative when no video stream can be played.
    d.stream = ff.av_find_best_stream(d.format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (d.stream < 0 || !decoder) {
        d.error = "No playable video stream";
        Close();
        return false;
    }
    AVStream* st = d.format->streams[d.stream];
    d.codec = ff.avcodec_alloc_context3(decoder);
    // The stream's parameters must be in the context before it is opened. A size that is not
    // positive is refused as well, so an opened video starts with a usable width and height.
    if (!d.codec || ff.avcodec_parameters_to_context(d.codec, st->codecpar) < 0 ||
        ff.avcodec_open2(d.codec, decoder, nullptr) < 0 || d.codec->width <= 0 || d.codec->height <= 0) {
        d.error = "Video stream cannot be decoded";
        Close();
        return false;
    }
    d.frame = ff.av_frame_alloc();
    d.decoded = ff.av_frame_alloc();
    d.packet = ff.av_packet_alloc();
    if (!d.frame || !d.decoded || !d.packet) {
        d.error = "Out of memory";
        Close();
        return false;
    }
    return true;
}

// Releases whatever part of an open was reached and returns to the closed state. It may be called
// repeatedly, since the pointers are null afterwards and the free functions accept null.
void CVideoDecoder::Close()
{
    Impl& d = *m_pImpl;
    // Nothing of FFmpeg's is held before its libraries were looked up.
    if (g_pkVideoFfmpeg && g_pkVideoFfmpeg->loaded) {
        const VideoFfmpeg& ff = *g_pkVideoFfmpeg;
        // This function takes the pointer by value, so the field must be cleared by hand; the
        // other free functions take its address and clear it themselves.
        ff.sws_freeContext(d.scaler);
        d.scaler = nullptr;
        ff.av_packet_free(&d.packet);
        ff.av_frame_free(&d.frame);
        ff.av_frame_free(&d.decoded);
        ff.avcodec_free_context(&d.codec);
        if (d.format)
            ff.avformat_close_input(&d.format);
        // Freed after the format, which reads through it. The buffer is reached through the
        // context because FFmpeg may have replaced the one allocated in OpenSource, and
        // avio_context_free does not release it.
        if (d.io) {
            ff.av_freep(&d.io->buffer);
            ff.avio_context_free(&d.io);
        }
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
    // The average rate can be unset, for example 0/0; the stream's base frame rate then takes its
    // place.
    if (rate.num <= 0 || rate.den <= 0)
        rate = d.format->streams[d.stream]->r_frame_rate;
    // The duration is the inverse of the rate, hence den over num: 15/1 gives about 0.067 seconds.
    // Without a usable rate the answer is 0.
    return rate.num > 0 && rate.den > 0 ? static_cast<double>(rate.den) / rate.num : 0.0;
}

double CVideoDecoder::GetFrameTime() const { return m_pImpl->frameTime; }

// Goes back to the start without reopening. The next DecodeNextFrame delivers the first picture;
// until then there is none to copy.
bool CVideoDecoder::Rewind()
{
    Impl& d = *m_pImpl;
    const VideoFfmpeg& ff = VideoFfmpegFunctions();
    if (!d.codec)
        return false;
    // The backward flag lets the demuxer choose a key frame at or before timestamp 0, from which
    // decoding can start.
    if (ff.av_seek_frame(d.format, d.stream, 0, AVSEEK_FLAG_BACKWARD) < 0)
        return false;
    // Drops the frames and references kept from the old position. It also ends draining inside the
    // decoder, which would otherwise refuse new packets, so the flag below must be cleared with
    // it.
    ff.avcodec_flush_buffers(d.codec);
    d.draining = false;
    d.haveFrame = false;
    return true;
}

// Asks the decoder for a frame first and feeds a packet only when it wants more input, since one
// packet may yield no frame or several. The loop ends with a frame, the end of the video or an
// error.
int CVideoDecoder::DecodeNextFrame()
{
    Impl& d = *m_pImpl;
    const VideoFfmpeg& ff = VideoFfmpegFunctions();
    if (!d.codec)
        return VIDEO_ERROR;
    for (;;) {
        int r = ff.avcodec_receive_frame(d.codec, d.decoded);
        if (r == 0) {
            // av_frame_move_ref overwrites its target without releasing it, so the old picture is
            // dropped first or its buffers would leak. The move leaves decoded empty for the next
            // receive.
            ff.av_frame_unref(d.frame);
            ff.av_frame_move_ref(d.frame, d.decoded);
            d.haveFrame = true;
            const AVStream* st = d.format->streams[d.stream];
            const int64_t pts = d.frame->best_effort_timestamp;
            // The timestamp counts in units of the stream's time base: 30 at a base of 1/15 is 2.0
            // seconds. A frame without a timestamp is placed one frame duration after the one
            // before.
            d.frameTime =
                pts == AV_NOPTS_VALUE ? d.frameTime + GetFrameDuration() : pts * av_q2d(st->time_base);
            return VIDEO_FRAME_OK;
        }
        // The decoder has been drained and has given out its last frame.
        if (r == AVERROR_EOF)
            return VIDEO_END;
        if (r != AVERROR(EAGAIN)) {
            d.error = "Video frame cannot be decoded";
            return VIDEO_ERROR;
        }
        if (d.draining)
            return VIDEO_END;
        // Feed the decoder the next packet of the video stream.
        r = ff.av_read_frame(d.format, d.packet);
        if (r == AVERROR_EOF) {
            d.draining = true;
            // A null packet tells the decoder that no more input comes. The next rounds then fetch
            // the frames it held back, until it reports the end.
            ff.avcodec_send_packet(d.codec, nullptr);
            continue;
        }
        if (r < 0) {
            d.error = "Video file is damaged";
            return VIDEO_ERROR;
        }
        // Packets of other streams, such as sound, are read and dropped.
        if (d.packet->stream_index == d.stream) {
            r = ff.avcodec_send_packet(d.codec, d.packet);
            // Invalid data is let pass, so a damaged packet is skipped and decoding goes on with
            // the next one instead of ending the video.
            if (r < 0 && r != AVERROR(EAGAIN) && r != AVERROR_INVALIDDATA) {
                ff.av_packet_unref(d.packet);
                d.error = "Video packet cannot be decoded";
                return VIDEO_ERROR;
            }
        }
        // av_read_frame hands over a reference each time, which must be released before the packet
        // is filled again, whether it was used or not.
        ff.av_packet_unref(d.packet);
    }
}

// Converts the current frame to RGBA and scales it to the width and height given, which need not
// be the video's own. The frame stays, so it can be copied again at another size.
bool CVideoDecoder::CopyFrame(std::uint8_t* rgba, int width, int height, int stride)
{
    Impl& d = *m_pImpl;
    const VideoFfmpeg& ff = VideoFfmpegFunctions();
    // stride is in bytes and a pixel takes four: a width of 320 needs at least 1280. A larger
    // stride leaves the rest of each row unused.
    if (!d.haveFrame || !rgba || width <= 0 || height <= 0 || stride < width * 4)
        return false;
    // Returns the same scaler while sizes and format are unchanged; otherwise it frees the old one
    // and makes another. The result must therefore replace the stored pointer even when it is
    // null.
    d.scaler = ff.sws_getCachedContext(d.scaler, d.frame->width, d.frame->height,
                                       static_cast<AVPixelFormat>(d.frame->format), width, height,
                                       AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!d.scaler)
        return false;
    // RGBA is packed into a single plane, so only the first pointer and stride are used.
    std::uint8_t* planes[4] = {rgba, nullptr, nullptr, nullptr};
    int strides[4] = {stride, 0, 0, 0};
    // sws_scale returns the number of rows it wrote; fewer than height means the picture is
    // incomplete.
    return ff.sws_scale(d.scaler, d.frame->data, d.frame->linesize, 0, d.frame->height, planes, strides) ==
           height;
}

// The text of the last recorded failure; a later success does not clear it.
const char* CVideoDecoder::GetLastError() const { return m_pImpl->error; }
