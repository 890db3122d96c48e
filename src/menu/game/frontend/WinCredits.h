// The credits screen: a scene to look at; select or back leaves it.
#pragma once

#include "foundation/VoskFadeTimer.h"
#include "menu/framework/VoskMenuControlField.h"
#include "menu/game/AppStateWindow.h"

#include <cstdint>

class CWinCredits : public CAppStateWindow {
public:
    explicit CWinCredits(CAppStateMenuBase* owner);
    ~CWinCredits() override;

    bool OnActionReleased(std::int32_t action) override;
};

// The attract screen: the press-start label for the configured time
// ([SplashScreen] "DemoTime"), then a fade to black with the menu music
// ("FadeTime"), then it closes. Any key starts the fade at once.
class CWinPlayDemo : public CAppStateWindow {
public:
    enum Phase : std::int32_t {
        PHASE_IDLE = 0,
        PHASE_SHOWING = 1,
        PHASE_FADING = 2,
        PHASE_CLOSING = 3,
    };

    // Reads the two times of [SplashScreen] from the main settings file.
    explicit CWinPlayDemo(CAppStateMenuBase* owner);
    ~CWinPlayDemo() override;

    void BindControls() override;
    // No background or hints of its own.
    void Refresh() override {}
    void RegisterEvents() override {}
    void OnShowBegin() override;
    void OnShowEnd() override {}
    void DoUpdate() override;
    // A key while showing starts the fade; the key goes on to the controls.
    bool OnActionReleased(std::int32_t action) override;

    std::int32_t GetPhase() const { return m_iPhase; }
    float GetFadeTime() const { return m_fFadeTime; }
    float GetDemoTime() const { return m_fDemoTime; }

private:
    void SetPhase(std::int32_t phase);

    CVoskMenuControlField m_akLogos[4];
    CVoskMenuControlField m_kPressStart;
    std::int32_t m_iPhase = PHASE_IDLE;
    float m_fFadeTime = 1.5f;
    float m_fDemoTime = 60.0f;
    // The display timer and the frame time it has run through.
    VoskFadeTimer m_kTimer{0.0f, -1.0f, 1.0f, 1};
    float m_fElapsed = 0.0f;
};
