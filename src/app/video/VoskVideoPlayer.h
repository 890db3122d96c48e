// The video player: opens an ".avi" video from a plain data folder and, frame
// by frame, decodes it and stretches the current frame over a target picture
// (the renderer's back buffer through a frame sink). Used for the intro and
// leader videos, the media screen and background videos.
#pragma once

#include "foundation/VoskRC.h"
#include "foundation/VoskString.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

class CVideoDecoder;

// Where decoded frames go: the target's size, and the frame stretched to it.
class CVoskVideoFrameSink {
public:
    virtual ~CVoskVideoFrameSink() = default;
    virtual bool GetTargetSize(int* width, int* height) = 0;
    // RGBA pixels, rows from the top, stride in bytes.
    virtual void PresentFrame(const std::uint8_t* rgba, int width, int height, int stride) = 0;
};

class CVoskVideoPlayer : public CVoskRC {
public:
    virtual bool Open(const VoskString& name, CVoskVideoFrameSink* sink) = 0;
    virtual void Close() = 0;
    virtual void Update() = 0;
    virtual void Render(CVoskVideoFrameSink* sink) = 0;
    virtual bool IsFinished() const = 0;
};

class CVoskVideoPlayerPC : public CVoskVideoPlayer {
public:
    CVoskVideoPlayerPC();
    ~CVoskVideoPlayerPC() override;

    // The prefixed, lower-case ".avi" path that Open looks up for a name.
    static VoskString MakeVideoPath(const char* name);

    bool Open(const VoskString& name, CVoskVideoFrameSink* sink) override;
    void Close() override;
    // Starts the stream on the first call and decodes the next frame (in real
    // time: only once its time has come; in step mode: one frame per call).
    void Update() override;
    void Render(CVoskVideoFrameSink* sink) override;
    bool IsFinished() const override { return m_ucFinished != 0; }

    void SetStepMode(bool step) { m_bStepMode = step; }
    bool IsRunning() const { return m_ucRunning != 0; }
    int GetVideoWidth() const { return m_iWidth; }
    int GetVideoHeight() const { return m_iHeight; }
    const char* GetLastError() const;

private:
    std::uint8_t m_ucFinished = 0;
    std::uint8_t m_ucRunning = 0;
    int m_iWidth = 0;
    int m_iHeight = 0;
    std::unique_ptr<CVideoDecoder> m_pDecoder;
    bool m_bOpen = false;
    bool m_bStepMode = false;
    std::chrono::steady_clock::time_point m_start;
    std::vector<std::uint8_t> m_pixels;
};
