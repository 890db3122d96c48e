// Runs one race for the game flow: the in-race loader's stages one per frame
// (the controller's five load steps, sounds, environment, traffic, the
// level's object creation, players, cameras, music), then, when the race has
// views, the intro, line-up and countdown phases shown by the directors, and
// play: the race clock ticks unless paused, the controller updates and
// post-updates, and race over ends the race. GO starts every racer's race
// clock at once. At the end of a race run to its end every car still racing
// gets its estimated result; a race left ends stopped, with the laps driven
// only. Then the controller is finalised and level and controller are let go.
#pragma once

#include "foundation/VoskArray.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskString.h"

#include <cstdint>

class CGameControllerBase;
class CRaceGameLevel;
class CVoskGameLevelStateCreateObjects;

class CRaceRunner {
public:
    // The loader's stages (4 and 8 make no call and are never entered),
    // then the start of play, play and the end.
    enum Stage : std::int32_t {
        STAGE_LOAD_STEPS = 1,
        STAGE_SOUNDS = 2,
        STAGE_ENVIRONMENT = 3,
        STAGE_TRAFFIC = 5,
        STAGE_OBJECTS = 6,
        STAGE_PLAYERS = 7,
        STAGE_CAMERAS = 9,
        STAGE_MUSIC = 10,
        STAGE_LOADED = 11,
        STAGE_START_PLAY = 12,
        STAGE_PLAY = 13,
        STAGE_ENDED = 14
    };
    // The phases of play: the views' intro flight, the line-up and the
    // countdown (the race is not running yet), then the race.
    enum Phase : std::int32_t {
        PHASE_INTRO = 0,
        PHASE_LINE_UP = 1,
        PHASE_COUNTDOWN = 2,
        PHASE_RACE = 3
    };
    // The level's creation state makes this many objects per frame.
    static constexpr std::int32_t kObjectsPerFrame = 5;

    explicit CRaceRunner(CGameControllerBase* controller);
    // Lets go of the controller; a race not ended keeps its level.
    ~CRaceRunner();
    CRaceRunner(const CRaceRunner&) = delete;
    CRaceRunner& operator=(const CRaceRunner&) = delete;

    // One frame: the next loader stage or one played frame. False once the
    // race has ended.
    bool Frame();
    // Frames until the load is done (at most maxFrames): the world is awake
    // and play begins with the next frame; false when the load failed or did
    // not finish.
    bool RunLoading(std::uint32_t maxFrames = 100000);

    // The pause menu: the race stands (clock, physics) until it ends, by
    // continuing or by leaving the race (result 0).
    void BeginPause();
    void EndPause(bool leave);
    bool IsPauseOpen() const { return m_bPauseOpen; }
    // Ends the race at the next frame with result 0 (the player quits; the
    // race's end is the game data's "leave the race").
    void RequestLeave() { m_bLeaveRequested = true; }
    // Ends the race now, as left (the window closes, the game quits): the
    // controller is stopped and finalised with the laps driven.
    void Abandon();

    Stage GetStage() const { return m_eStage; }
    Phase GetPhase() const { return m_ePhase; }
    bool IsPlaying() const { return m_eStage == STAGE_PLAY; }
    bool HasEnded() const { return m_eStage == STAGE_ENDED; }
    // 1 when the race ended by race over, 0 otherwise (stopped, left, failed).
    std::uint32_t GetResult() const { return m_uiResult; }
    bool HasFailed() const { return m_bFailed; }
    const VoskString& GetError() const { return m_sError; }
    CGameControllerBase* GetController() const { return m_spController.Get(); }
    CRaceGameLevel* GetRaceLevel() const;
    CVoskGameLevelStateCreateObjects* GetCreationState() const { return m_spCreation.Get(); }
    // The creation state's diagnostics (unknown types), kept after it is gone.
    const CVoskArray<VoskString>& GetCreationErrors() const { return m_aCreationErrors; }

private:
    void LoadFrame();
    void PlayFrame();
    // Moves on to the phase and selects its camera mode on every view.
    void EnterPhase(Phase phase);
    void AdvancePhase();
    void Fail(const VoskString& error);
    void End(std::uint32_t result);

    CVoskRCPtr<CGameControllerBase> m_spController;
    CVoskRCPtr<CVoskGameLevelStateCreateObjects> m_spCreation;
    CVoskArray<VoskString> m_aCreationErrors;
    Stage m_eStage = STAGE_LOAD_STEPS;
    Phase m_ePhase = PHASE_INTRO;
    std::uint32_t m_uiResult = 0;
    bool m_bFailed = false;
    VoskString m_sError;
    bool m_bPauseOpen = false;
    bool m_bPhysicsBeforePause = true;
    bool m_bLeaveRequested = false;
};
