// The intro videos (see AppSubStateIntro.h).
#include "menu/flow/AppSubStateIntro.h"

#include "app/frame/Application.h"
#include "foundation/VoskIniFile.h"
#include "menu/game/AppDisplaySwitch.h"
#include "menu/game/AppStateVideoPlayer.h"

// Plays three videos in turn in one video sub-state, with the display switched to the video mode
// at the start and back at the stop. The phase doubles as the sub-state id: SetPhase hands it to
// PlayVideo, and DoUpdate reads it back from the finished video to choose the next one. Phase 3
// ends the state.
CAppSubStateIntro::CAppSubStateIntro(std::uint32_t id) : CAppState(VoskString("AppSubStateIntro"), id) {}

bool CAppSubStateIntro::IsDisabled()
{
    auto* app = dynamic_cast<CApplication*>(GetApplication());
    CVoskIniFile* settings = app ? app->GetMainSettings() : nullptr;
    return settings && settings->GetBool("General", "DisableIntro", false);
}

void CAppSubStateIntro::OnStart()
{
    if (IsDisabled()) {
        SetPhase(3);
        return;
    }
    AppSwitchDisplay(kAppVideoDisplayMode, kAppVideoColourDepth);
    SetPhase(0);
}

void CAppSubStateIntro::OnStop()
{
    SetSubState(nullptr);
    AppSwitchDisplayToSavedMode();
}

void CAppSubStateIntro::SetPhase(std::int32_t phase)
{
    m_iPhase = phase;
    if (phase >= 0 && phase < 3)
        PlayVideo(VoskString(kVideos[phase]), static_cast<std::uint32_t>(phase));
    else if (phase == 3)
        SetFinished(true);
}

void CAppSubStateIntro::PlayVideo(const VoskString& name, std::uint32_t id)
{
    // The first video finds no video state and creates one; the later ones restart it under their
    // own id.
    if (auto* video = dynamic_cast<CAppStateVideoPlayer*>(GetSubState())) {
        video->Restart(name);
        video->SetId(id);
        return;
    }
    SetSubState(new CAppStateVideoPlayer(name, id, 0.0f, false));
}

void CAppSubStateIntro::DoUpdate()
{
    CAppState::DoUpdate();
    // Finished in the start (no videos): the start cleared the flag again.
    if (m_iPhase == 3) {
        SetFinished(true);
        return;
    }
    CAppState* video = GetSubState();
    // Id 0 leads on to phase 1; id 2 leads to phase 3, which finishes the state.
    if (video && video->IsFinished() && video->GetId() < 3)
        SetPhase(static_cast<std::int32_t>(video->GetId()) + 1);
}
