// The video player: opens an ".avi" video from a plain data folder and, frame
// by frame, decodes it and stretches the current frame over a target picture
// (the renderer's back buffer through a frame sink). Used for the intro and
// leader videos, the media screen and background videos.
#pragma once

#include "foundation/VoskRC.h"
#include "foundation/VoskString.h"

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
    // The frame durations real-time playback keeps within, in seconds.
    static constexpr double kFastestFrame = 1.0 / 240.0;
    static constexpr double kSlowestFrame = 2.0;

    CVoskVideoPlayerPC();
    ~CVoskVideoPlayerPC() override;

    // The prefixed, lower-case ".avi" path that Open looks up for a name.
    static VoskString MakeVideoPath(const char* name);

    bool Open(const VoskString& name, CVoskVideoFrameSink* sink) override;
    void Close() override;
    // Starts the stream on the first call. In real time it then decodes until
    // the current frame is the one the video's clock has reached, dropping the
    // frames in between; in step mode it decodes one frame per call.
    void Update() override;
    void Render(CVoskVideoFrameSink* sink) override;
    bool IsFinished() const override { return m_ucFinished != 0; }

    void SetStepMode(bool step) { m_bStepMode = step; }
    // The clock the video's time is measured on, in seconds (a steady clock
    // unless set; tests drive their own).
    using Clock = double (*)();
    void SetClock(Clock clock);
    bool IsRunning() const { return m_ucRunning != 0; }
    int GetVideoWidth() const { return m_iWidth; }
    int GetVideoHeight() const { return m_iHeight; }
    const char* GetLastError() const;

private:
    // Decodes the next frame; at the end (or on damage) the video finishes.
    bool DecodeFrame();

    std::uint8_t m_ucFinished = 0;
    std::uint8_t m_ucRunning = 0;
    int m_iWidth = 0;
    int m_iHeight = 0;
    std::unique_ptr<CVideoDecoder> m_pDecoder;
    bool m_bOpen = false;
    bool m_bStepMode = false;
    Clock m_pfnClock;
    double m_dStart = 0.0;
    std::int64_t m_iShown = 0; // frames decoded since the start
    std::vector<std::uint8_t> m_pixels;
};
