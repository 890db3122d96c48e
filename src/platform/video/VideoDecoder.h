// Video decoding for the video player: opens a video file by its real path,
// decodes its frames one by one on the caller's thread and scales the current
// frame into an RGBA picture of any size.
#pragma once

#include <cstddef>
#include <cstdint>

enum : int {
    VIDEO_FRAME_OK = 0, // a new frame was decoded
    VIDEO_END = 1,      // the stream has no more frames
    VIDEO_ERROR = -1,   // the file is damaged or not open
};

class CVideoDecoder {
public:
    CVideoDecoder();
    ~CVideoDecoder();
    CVideoDecoder(const CVideoDecoder&) = delete;
    CVideoDecoder& operator=(const CVideoDecoder&) = delete;

    // False (with a text in GetLastError) when the file is missing, is not an
    // AVI file or holds no playable video stream. Only AVI is read: no other
    // container, protocol or playlist.
    bool Open(const char* path);
    // The same over a memory block, which must outlive the open decoder.
    bool OpenMemory(const std::uint8_t* data, std::size_t size);
    void Close();
    bool IsOpen() const;

    int GetWidth() const;
    int GetHeight() const;
    // Seconds between frames (0 when the file does not say).
    double GetFrameDuration() const;
    // Presentation time of the current frame in seconds.
    double GetFrameTime() const;

    // Back to the first frame.
    bool Rewind();
    int DecodeNextFrame();
    // Scales the current frame into width x height RGBA pixels (stride in
    // bytes); false without a frame.
    bool CopyFrame(std::uint8_t* rgba, int width, int height, int stride);

    const char* GetLastError() const;

private:
    bool OpenSource();

    struct Impl;
    Impl* m_pImpl;
};
