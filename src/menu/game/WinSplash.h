// The title screen after the intro: it waits for the player's select, then
// plays the "Start" sound and closes when it has ended; without a select it
// times out and fades to black. Its result tells the boot sequence which:
// 1 start pressed, 2 timed out (0 while it waits).
#pragma once

#include "foundation/VoskFadeTimer.h"
#include "menu/framework/VoskMenuControlField.h"
#include "menu/game/AppStateWindow.h"

#include <cstdint>

class CSndSource;

class CWinSplash : public CAppStateWindow {
public:
    enum Result : std::uint32_t {
        RESULT_WAITING = 0,
        RESULT_START = 1,
        RESULT_TIMED_OUT = 2,
    };
    // The longest the screen waits for the "Start" sound after select: a
    // looping or stuck sound must not keep the title screen for ever.
    static constexpr float kMaxStartSoundWait = 5.0f;

    // Reads [SplashScreen] "WaitTime" and "FadeTime" from the main settings
    // file (added with their defaults when missing).
    explicit CWinSplash(CAppStateMenuBase* owner);
    ~CWinSplash() override;

    void BindControls() override;
    void Refresh() override;
    void OnShowBegin() override;
    void DoUpdate() override;
    // Select starts the game (and plays "Start" once); every release is taken.
    bool OnActionReleased(std::int32_t action) override;

    float GetWaitTime() const { return m_fWaitTime; }
    float GetFadeTime() const { return m_fFadeTime; }
    CSndSource* GetStartSound() const { return m_spStartSound.Get(); }

private:
    CVoskMenuControlField m_kPressStart;
    CVoskRCPtr<CSndSource> m_spStartSound;
    float m_fWaitTime = 30.0f;
    float m_fFadeTime = 1.5f;
    // Spans of application time whose ends are fixed by their first update.
    VoskFadeTimer m_kTimer;
    VoskFadeTimer m_kSoundTimer;
};
