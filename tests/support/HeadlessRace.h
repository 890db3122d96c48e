// A race without a window, run as the game runs it: the run state with its
// loading screen, camera phases, play and finish sub-states, on an
// application whose frame clock steps a fixed time per frame. The tools
// tests, fuzz targets and benchmarks drive their races through it; a test
// that renders gives its renderer, the rest draw nothing. Beside the frame
// bounds of its runs, each call that runs frames has a ceiling of real time
// in the test programs (WallClockCeiling.h): a frame that never ends fails
// the program there.
#pragma once

#include "app/frame/Application.h"
#include "app/input/AppActionHandler.h"
#include "app/input/VoskInputManager.h"
#include "engine/render/NiRenderer.h"
#include "foundation/VoskIniFile.h"
#include "level/AppStateWrappingGameState.h"
#include "level/RaceGameLevel.h"
#include "level/VoskGameLevelStateCreateObjects.h"
#include "menu/flow/AppStateGameRun.h"
#include "menu/flow/AppSubStateGameLoad.h"
#include "race/control/GameControllerBase.h"
#include "support/FixedClockApp.h"
#include "support/StubRenderer.h"
#include "support/WallClockCeiling.h"

#include <cstdint>
#include <cstring>

// The application frame of a headless race: its frame clock is the race's.
using HeadlessRaceApp = FixedClockApp;

class HeadlessRace {
public:
    struct SOptions {
        float m_fFrameSeconds = 1.0f / 60.0f;
        // [General] "EnableLevelIntroduction" for the race (-1: as the data
        // set has it).
        int m_iLevelIntroduction = 1;
        // Frames are drawn through this renderer (none: not drawn).
        NiRenderer* m_pkRenderer = nullptr;
        // The input manager reads the scripted input layer every frame.
        bool m_bInput = false;
    };

    // Uses the running headless application, or makes one (kept until this
    // race goes); then starts the race when a controller is given.
    explicit HeadlessRace(CGameControllerBase* controller = nullptr) : HeadlessRace(SOptions(), controller) {}
    explicit HeadlessRace(const SOptions& options, CGameControllerBase* controller = nullptr)
        : m_kOptions(options), m_kCeiling("HeadlessRace", KORVU_HEADLESS_CEILING_SECONDS)
    {
        m_pkApp = dynamic_cast<HeadlessRaceApp*>(GetApplication());
        if (!m_pkApp) {
            m_pkApp = new HeadlessRaceApp;
            m_bOwnsApp = true;
        }
        m_pkApp->SetRenderer(options.m_pkRenderer ? options.m_pkRenderer : new StubRenderer);
        if (options.m_bInput)
            if (CVoskInputManager* input = GetInputManager())
                input->Initialize(nullptr, &m_iWindow);
        // The progress callback's spacing is for players' eyes: no waits.
        CWinLoadGame::SetCallbackClock(&StandingClock, nullptr);
        CWinLoadGame::ResetCallbackTime();
        if (options.m_iLevelIntroduction >= 0)
            SetLevelIntroduction(options.m_iLevelIntroduction != 0);
        if (controller)
            Start(controller);
    }
    ~HeadlessRace()
    {
        Leave();
        // The level goes before the race's controller, as in the game: its
        // cameras give the controller's clock back its time scale as they go.
        m_spCreation = nullptr;
        m_spRun = nullptr;
        CWinLoadGame::SetCallbackClock(nullptr, nullptr);
        if (m_kOptions.m_bInput)
            if (CVoskInputManager* input = GetInputManager())
                input->Shutdown();
        if (m_bOwnsApp)
            delete m_pkApp;
        else
            m_pkApp->SetRenderer(nullptr);
    }
    HeadlessRace(const HeadlessRace&) = delete;
    HeadlessRace& operator=(const HeadlessRace&) = delete;

    // The run state over the controller (none: the game's race of the run
    // settings), from its first loading step.
    void Start(CGameControllerBase* controller)
    {
        WallClockCeiling::Timed timed(m_kCeiling);
        Leave();
        m_spCreation = nullptr;
        m_bEnded = m_bFailed = m_bPlayedFrame = false;
        m_kError = VoskString();
        m_spRun = new RunState(controller);
        m_spRun->Start();
    }

    // One application frame: input, the run state's updates and, with a
    // renderer, its two passes. False once the race has ended.
    bool Frame()
    {
        if (m_bEnded || m_spRun.IsNull())
            return false;
        WallClockCeiling::Timed timed(m_kCeiling);
        m_fTime += m_kOptions.m_fFrameSeconds;
        m_pkApp->SetFrame(m_fTime, m_kOptions.m_fFrameSeconds);
        if (m_kOptions.m_bInput)
            if (CVoskInputManager* input = GetInputManager())
                input->Update(m_fTime);
        const bool onScreen = IsLoaded();
        m_spRun->PreUpdate();
        m_spRun->Update();
        m_spRun->PostUpdate();
        if (m_kOptions.m_pkRenderer) {
            // The screen's colour and depth cleared first, as the
            // application's frame does: the track's chunks are depth-tested
            // and would fail against the last frame's depth.
            m_kOptions.m_pkRenderer->ClearBuffers(nullptr,
                                                  NiRenderer::CLEAR_BACKBUFFER | NiRenderer::CLEAR_ZBUFFER);
            m_spRun->Render(0);
            m_spRun->Render(1);
        }
        m_bPlayedFrame = m_bPlayedFrame || onScreen;
        WatchLoad();
        // The run state ends after its end phase; a load that failed waits
        // for the player's Escape, which a headless race gives at once.
        if (m_spRun->IsFinished() || m_bFailed)
            End();
        m_kCeiling.FrameEnded();
        return !m_bEnded;
    }
    // Frames until the load is done (the race is on screen, its first frame
    // not played yet) or it failed.
    bool RunLoading(std::uint32_t maxFrames = 100000)
    {
        WallClockCeiling::Timed timed(m_kCeiling);
        for (std::uint32_t frame = 0; frame < maxFrames && IsLoading(); ++frame)
            Frame();
        return IsLoaded();
    }
    // Frames until the run state is in the phase (or past it); false when
    // the race ended first or the frames ran out.
    bool RunToPhase(std::int32_t phase, std::uint32_t maxFrames = 100000)
    {
        WallClockCeiling::Timed timed(m_kCeiling);
        for (std::uint32_t frame = 0; frame < maxFrames && !m_bEnded && GetPhase() < phase; ++frame)
            Frame();
        return !m_bEnded && GetPhase() >= phase;
    }
    // Frames until the race has ended; false when the frames ran out.
    bool RunToEnd(std::uint32_t maxFrames)
    {
        WallClockCeiling::Timed timed(m_kCeiling);
        for (std::uint32_t frame = 0; frame < maxFrames && Frame(); ++frame) {
        }
        return m_bEnded;
    }
    // The race stops where it stands, as when the window closes: it ends as
    // left, with the laps driven (result 0).
    void Leave()
    {
        WallClockCeiling::Timed timed(m_kCeiling);
        if (m_spRun.IsValid() && !m_bEnded)
            End();
    }

    // The ceiling of real time (seconds) of the calls that run frames, from
    // the next one on; 0 times none.
    void SetCeilingSeconds(double seconds) { m_kCeiling.SetSeconds(seconds); }

    CAppStateGameRun* GetRunState() const { return m_spRun.Get(); }
    HeadlessRaceApp* GetApp() const { return m_pkApp; }
    std::int32_t GetPhase() const { return m_spRun.IsValid() && !m_bEnded ? m_spRun->GetPhase() : 0; }
    bool IsLoading() const { return GetPhase() == CAppStateGameRun::PHASE_LOAD && !m_bFailed; }
    // Loaded and on screen: the camera phases and play.
    bool IsLoaded() const
    {
        return GetPhase() >= CAppStateGameRun::PHASE_INTRODUCTION &&
               GetPhase() <= CAppStateGameRun::PHASE_PLAY;
    }
    // On screen with a frame of it played.
    bool IsPlaying() const { return IsLoaded() && m_bPlayedFrame; }
    bool IsRacing() const { return GetPhase() == CAppStateGameRun::PHASE_PLAY; }
    bool HasEnded() const { return m_bEnded; }
    // 1 when the race was run to its end, 0 otherwise (left, failed).
    std::uint32_t GetResult() const { return m_uiResult; }
    bool HasFailed() const { return m_bFailed; }
    const VoskString& GetError() const { return m_kError; }
    CGameControllerBase* GetController() const
    {
        return m_spRun.IsValid() ? m_spRun->GetController() : nullptr;
    }
    CRaceGameLevel* GetRaceLevel() const
    {
        CGameControllerBase* controller = GetController();
        return controller && controller->GetLevel() ? controller->GetLevel()->AsRaceLevel() : nullptr;
    }
    // The load's object creation (its diagnostics), kept once it ran.
    CVoskGameLevelStateCreateObjects* GetCreationState() const { return m_spCreation.Get(); }
    CAppSubStateGameLoad* GetLoadState() const
    {
        return m_spRun.IsValid() ? dynamic_cast<CAppSubStateGameLoad*>(m_spRun->GetSubState()) : nullptr;
    }

    // [General] "EnableLevelIntroduction" in the application's settings.
    void SetLevelIntroduction(bool on)
    {
        CVoskIniFile* settings = m_pkApp->GetMainSettings();
        if (!settings)
            return;
        CVoskIniSection* general = settings->GetSection("General");
        if (!general)
            general = settings->AddSection("General", static_cast<std::uint32_t>(std::strlen("General")));
        general->GetOrAddBool("EnableLevelIntroduction", on);
        if (CVoskIniEntry* entry = general->FindEntry("EnableLevelIntroduction"))
            entry->SetValue(on ? "1" : "0");
    }

private:
    // The run state over the given controller.
    class RunState : public CAppStateGameRun {
    public:
        explicit RunState(CGameControllerBase* controller)
            : CAppStateGameRun(VoskString("AppStateGameRun"), 2), m_spGiven(controller)
        {
        }
        CGameControllerBase* CreateController() override
        {
            return m_spGiven.IsValid() ? m_spGiven.Get() : CAppStateGameRun::CreateController();
        }

    private:
        CVoskRCPtr<CGameControllerBase> m_spGiven;
    };

    static double StandingClock() { return 0.0; }

    // Keeps the object creation once it runs; notes a failed load.
    void WatchLoad()
    {
        CAppSubStateGameLoad* load = GetLoadState();
        CWinLoadGame* window = load ? load->GetLoadWindow() : nullptr;
        if (!window)
            return;
        if (window->HasFailed()) {
            m_bFailed = true;
            m_kError = window->GetError();
        } else if (auto* step = dynamic_cast<CAppStateWrappingGameState*>(window->GetSubState())) {
            if (auto* creation = dynamic_cast<CVoskGameLevelStateCreateObjects*>(step->GetGameState()))
                m_spCreation = creation;
        }
    }
    void End()
    {
        m_bEnded = true;
        m_uiResult = m_spRun->IsFinished() ? m_spRun->GetResult() : 0;
        m_spRun->Stop();
    }

    SOptions m_kOptions;
    WallClockCeiling m_kCeiling;
    HeadlessRaceApp* m_pkApp = nullptr;
    bool m_bOwnsApp = false;
    int m_iWindow = 0; // stands for the platform window
    CVoskRCPtr<RunState> m_spRun;
    CVoskRCPtr<CVoskGameLevelStateCreateObjects> m_spCreation;
    float m_fTime = 0.0f;
    bool m_bEnded = false;
    bool m_bFailed = false;
    bool m_bPlayedFrame = false;
    std::uint32_t m_uiResult = 0;
    VoskString m_kError;
};
