// The state that plays one video over the whole screen and then finishes:
// the intro videos of the start-up and the films of the media screen. While
// it plays, a skip handler owns the input (Space, Return or Escape end the
// video), each frame is drawn straight into the back buffer, and the display
// is switched to the video mode and back to the player's saved mode after,
// unless told to keep it. Its owner can restart it with another video.
#pragma once

#include "app/frame/AppState.h"
#include "app/video/VoskVideoBackBufferSink.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskString.h"

#include <cstdint>

class CVoskVideoPlayerPC;
class CVoskVideoFrameSink;

class CAppStateVideoPlayer : public CAppState {
public:
    enum Phase : std::int32_t {
        PHASE_PLAYING = 0,
        PHASE_WAITING = 1, // the video has ended; held for the wait time
        PHASE_DONE = 2,
    };

    // waitTime: seconds the state holds after the video ends (0 or less:
    // none); keepDisplayMode: no display switch at start or stop.
    CAppStateVideoPlayer(const VoskString& videoName, std::uint32_t id, float waitTime, bool keepDisplayMode);
    ~CAppStateVideoPlayer() override;

    // The display switched to the video mode, then the video started.
    void OnStart() override;
    // Handler and player gone, the display back to the saved mode.
    void OnStop() override;
    void DoUpdate() override;
    // The current frame into the back buffer (pass 0, while playing).
    void DoRender(std::uint32_t pass) override;

    // Plays that video from its start with a new skip handler; not finished
    // until it ends (or cannot be opened).
    void Restart(const VoskString& videoName);

    std::int32_t GetPhase() const { return m_iPhase; }
    const VoskString& GetVideoName() const { return m_kVideoName; }
    bool KeepsDisplayMode() const { return m_bKeepDisplayMode; }
    CVoskVideoPlayerPC* GetPlayer() const { return m_spPlayer.Get(); }

protected:
    // Where the frames go: the application renderer's back buffer.
    virtual CVoskVideoFrameSink* GetFrameSink();
    // To the video mode, or back to the saved display mode.
    virtual void SwitchDisplay(bool videoMode);

private:
    void EnterPhase(std::int32_t phase);
    void ClosePlayer();
    bool ChangesDisplay() const;

    VoskString m_kVideoName;
    CVoskRCPtr<CVoskVideoPlayerPC> m_spPlayer;
    std::int32_t m_iPhase = PHASE_DONE;
    float m_fWaitTime = 0.0f;
    // When the wait ends on the application clock; set by its first check.
    float m_fWaitEnd = -1.0f;
    bool m_bKeepDisplayMode = false;
    CVoskVideoBackBufferSink m_kBackBuffer;
};
