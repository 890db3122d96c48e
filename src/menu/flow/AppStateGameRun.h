// The run phase of one race, from its first loading step to the last frame
// of its end. It owns the race controller and steps through seven phases,
// each a sub-state whose id is the phase: 1 load, 2 level introduction
// (only with [General] "EnableLevelIntroduction"), 3 line-up, 4 countdown
// (camera phases that keep the level running), 5 play, 6 outro and results,
// 7 end. The debug game mode (3) goes from load to play. Each phase sets the
// music fade and the sound groups' volumes; a race run to its end plays the
// "OUTRO" sting. A load that fails goes to the end at once. The cheat codes
// are read throughout.
#pragma once

#include "app/frame/AppState.h"
#include "app/frame/VoskGameObjectScreenFade.h"
#include "app/sound/SndSource.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskString.h"
#include "race/GameServices.h"

#include <cstdint>

class CGameControllerBase;

class CAppStateGameRun : public CAppState {
public:
    enum Phase : std::int32_t {
        PHASE_LOAD = 1,
        PHASE_INTRODUCTION = 2,
        PHASE_LINE_UP = 3,
        PHASE_COUNTDOWN = 4,
        PHASE_PLAY = 5,
        PHASE_OUTRO = 6,
        PHASE_END = 7,
    };
    static constexpr float kFadeSeconds = 1.0f;

    // The factory makes the race's controller (none: the game's race of the
    // run settings).
    CAppStateGameRun(const VoskString& name, std::uint32_t id, GameRaceControllerFactory factory = nullptr);
    ~CAppStateGameRun() override;

    // A new controller, the level-introduction switch (added as "0" when
    // missing), the cheat input for the whole race, then the load.
    void OnStart() override;
    // Sub-states, music, level and controller are let go; a race stopped in
    // its middle ends as left.
    void OnStop() override;
    // The phase's sub-state, then the move to the next phase once it has
    // finished.
    void DoUpdate() override;
    void DoRender(std::uint32_t pass) override;

    virtual CGameControllerBase* CreateController();
    // Enters a phase (1 to 7; others do nothing).
    void SetPhase(std::int32_t phase);
    // The play and finished sub-states, made once the track has loaded.
    void PrepareRaceStates();

    std::int32_t GetPhase() const
    {
        return GetSubState() ? static_cast<std::int32_t>(GetSubState()->GetId()) : 0;
    }
    CGameControllerBase* GetController() const { return m_spController.Get(); }
    bool IsLevelIntroduction() const { return m_bLevelIntroduction; }
    CSndSource* GetOutroSound() const { return m_spOutroSound.Get(); }
    CAppState* GetPlayState() const { return m_spPlayState.Get(); }
    CAppState* GetFinishedState() const { return m_spFinishedState.Get(); }

    // The camera modes the phases select on every view.
    static const char* const kIntroduction;
    static const char* const kLineUp;
    static const char* const kCountdown;
    static const char* const kRace;

private:
    void SelectOnEveryView(const char* mode);
    // The race's end once, when it has not run yet (the results are taken,
    // or a race stopped in its middle is left).
    void EndRace();

    GameRaceControllerFactory m_pfnFactory;
    CVoskRCPtr<CGameControllerBase> m_spController;
    bool m_bLevelIntroduction = false;
    CVoskRCPtr<CAppState> m_spPlayState;
    CVoskRCPtr<CAppState> m_spFinishedState;
    CVoskRCPtr<CSndSource> m_spOutroSound;
    CVoskGameObjectScreenFade m_kFade;
    bool m_bRaceEnded = false;
};

// Installs the run state's maker for the game's phase factories.
void RegisterGameRunState();
