// The intro videos of the start-up show: the two studio videos and the game's
// intro, one after another in one video state, each skippable on its own.
// The display is switched to the video mode for them and back to the saved
// mode after; with [General] "DisableIntro" it finishes at once.
#pragma once

#include "app/frame/AppState.h"
#include "foundation/VoskString.h"

#include <cstdint>

class CAppSubStateIntro : public CAppState {
public:
    static constexpr const char* kVideos[3] = {"Data/Video/LEADER1.avi", "Data/Video/LEADER2.avi",
                                               "Data/Video/INTRO.avi"};

    explicit CAppSubStateIntro(std::uint32_t id);

    // [General] "DisableIntro" of the main settings.
    static bool IsDisabled();

    void OnStart() override;
    void OnStop() override;
    // The next video when the current one has finished.
    void DoUpdate() override;

    // 0..2 play their video, 3 finishes the state.
    void SetPhase(std::int32_t phase);
    // The video in the current video state (a new one the first time) with
    // that sub-state id.
    void PlayVideo(const VoskString& name, std::uint32_t id);

private:
    std::int32_t m_iPhase = -1;
};
