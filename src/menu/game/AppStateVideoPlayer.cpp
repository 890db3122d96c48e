// The video state (see AppStateVideoPlayer.h).
#include "menu/game/AppStateVideoPlayer.h"

#include "app/frame/Application.h"
#include "app/input/AppSkipActionHandler.h"
#include "app/video/VoskVideoPlayer.h"
#include "menu/game/AppDisplaySwitch.h"

namespace {

// Plays a video as an application state in three phases: playing, an optional wait after it, and
// done. DoUpdate decides when a phase ends and EnterPhase carries out the change, including
// opening and closing the player. Both the player and the wait follow the application's frame
// time, and the frames go to a back buffer sink owned by the state. Where allowed, the display
// mode is switched at the start and put back at the stop.
CApplication* VideoStateApp() { return dynamic_cast<CApplication*>(GetApplication()); }

// Videos keep the application's frame time: a fixed-step clock plays them
// frame for frame the same on any machine.
double ApplicationSeconds()
{
    CApplication* app = VideoStateApp();
    return app ? static_cast<double>(app->GetFrameTimer(false).m_fTime) : 0.0;
}

} // namespace

CAppStateVideoPlayer::CAppStateVideoPlayer(const VoskString& videoName, std::uint32_t id, float waitTime,
                                           bool keepDisplayMode)
    : CAppState(VoskString("AppStateVideoPlayer"), id), m_kVideoName(videoName), m_fWaitTime(waitTime),
      m_bKeepDisplayMode(keepDisplayMode)
{
}

CAppStateVideoPlayer::~CAppStateVideoPlayer() { ClosePlayer(); }

bool CAppStateVideoPlayer::ChangesDisplay() const { return !m_bKeepDisplayMode && AppMayChangeDisplay(); }

void CAppStateVideoPlayer::OnStart()
{
    if (ChangesDisplay())
        SwitchDisplay(true);
    Restart(m_kVideoName);
}

void CAppStateVideoPlayer::OnStop()
{
    SetActionHandler(nullptr);
    // The player is closed before the display mode changes back, so no video is open across the
    // switch.
    ClosePlayer();
    if (ChangesDisplay())
        SwitchDisplay(false);
}

void CAppStateVideoPlayer::SwitchDisplay(bool videoMode)
{
    if (videoMode)
        AppSwitchDisplay(kAppVideoDisplayMode, kAppVideoColourDepth);
    else
        AppSwitchDisplayToSavedMode();
}

void CAppStateVideoPlayer::Restart(const VoskString& videoName)
{
    // Must come before EnterPhase: if the video cannot be opened, that call marks the state
    // finished, and clearing the mark afterwards would lose it.
    SetFinished(false);
    ClosePlayer();
    m_kVideoName = videoName;
    EnterPhase(PHASE_PLAYING);
    // A fresh handler, so a skip of the previous video does not end this one.
    SetActionHandler(new CAppSkipActionHandler);
}

void CAppStateVideoPlayer::ClosePlayer()
{
    if (m_spPlayer.IsValid())
        m_spPlayer->Close();
    m_spPlayer = nullptr;
}

void CAppStateVideoPlayer::EnterPhase(std::int32_t phase)
{
    m_iPhase = phase;
    switch (phase) {
    case PHASE_PLAYING:
        m_spPlayer = new CVoskVideoPlayerPC;
        m_spPlayer->SetClock(&ApplicationSeconds);
        // A video that fails to open goes straight to done, without the wait.
        if (!m_spPlayer->Open(m_kVideoName, GetFrameSink()))
            EnterPhase(PHASE_DONE);
        break;
    case PHASE_WAITING:
        // -1 marks an end time not yet fixed; the first update in this phase sets it.
        if (m_fWaitTime > 0.0f)
            m_fWaitEnd = -1.0f;
        else
            EnterPhase(PHASE_DONE);
        break;
    default:
        // An unknown phase number is turned into done as well.
        m_iPhase = PHASE_DONE;
        SetFinished(true);
        ClosePlayer();
        break;
    }
}

void CAppStateVideoPlayer::DoUpdate()
{
    switch (m_iPhase) {
    case PHASE_PLAYING: {
        auto* skip = dynamic_cast<CAppSkipActionHandler*>(GetActionHandler());
        if (skip && skip->IsSkipped()) {
            // A skip passes over the wait too.
            EnterPhase(PHASE_DONE);
            break;
        }
        if (m_spPlayer.IsValid()) {
            m_spPlayer->Update();
            if (m_spPlayer->IsFinished())
                EnterPhase(PHASE_WAITING);
        }
        break;
    }
    case PHASE_WAITING: {
        const float now = static_cast<float>(ApplicationSeconds());
        // With a wait of 2 s and a first waiting update at 10 s, the end is 12 s, and the first
        // update later than that finishes the state.
        if (m_fWaitEnd < 0.0f)
            m_fWaitEnd = now + m_fWaitTime;
        if (now > m_fWaitEnd)
            EnterPhase(PHASE_DONE);
        break;
    }
    default:
        EnterPhase(PHASE_DONE);
        break;
    }
}

void CAppStateVideoPlayer::DoRender(std::uint32_t pass)
{
    // The frame is drawn in the first pass only, and nothing is drawn during the wait.
    if (pass == 0 && m_iPhase == PHASE_PLAYING && m_spPlayer.IsValid())
        m_spPlayer->Render(GetFrameSink());
}

CVoskVideoFrameSink* CAppStateVideoPlayer::GetFrameSink()
{
    CApplication* app = VideoStateApp();
    // Looked up at each use, so the sink does not keep a renderer from an earlier call.
    m_kBackBuffer.SetRenderer(app ? app->GetRenderer() : nullptr);
    return &m_kBackBuffer;
}
