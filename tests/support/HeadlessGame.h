// The whole game in the test's process, started as the program starts it:
// the same start-up registrations, the game's application object over the
// data set in the current folder, on the offscreen display, OpenAL's null
// back end and a home folder of the test's own (settings, logs, caches). Its
// frame clock steps a fixed time per frame and the keyboard is a scripted
// device, so a walk plays the same frame for frame on any machine; a test
// steps frames until the game says what it waits for (its states, its data
// manager), never by wall-clock time. Beside those frame bounds, each call
// that runs frames has a ceiling of real time (WallClockCeiling.h): a frame
// that never ends fails the test program there.
//
//   HeadlessGame game(Dir() / "home");
//   ASSERT_TRUE(game.Start());
//   ASSERT_TRUE(game.RunUntil([&] { return game.Find<CAppStateFakeMenu>(); }, 5000));
//   game.Tap(KEYB_RETURN);
//   ...
//   EXPECT_EQ(game.End(), 0);
//
// The player's settings are copied from the data set's korvu04.ini at the
// first start: a walk in another start-up mode ([Boot] "Menu Mode" 0 for the
// front end) edits the test's copy of the data set before Start. Keys are
// read once per frame, so a tap spans two frames; states and windows are
// found down the chain of sub-states from the root (Find, StatePath).
#pragma once

#include "app/frame/AppSettingsFile.h"
#include "app/frame/AppState.h"
#include "app/frame/Application.h"
#include "app/frame/Game.h"
#include "app/frame/NiAppFrameRateDisplay.h"
#include "app/frame/NiApplication.h"
#include "app/input/VoskInputNames.h"
#include "engine/render/NiDX7Renderer.h"
#include "engine/render/device/NiDX7ProbeCache.h"
#include "foundation/VoskLog.h"
#include "gamedata/AppDataManager.h"
#include "menu/flow/AppSubStateGameLoad.h"
#include "menu/flow/GameStartUp.h"
#include "platform/input/InputLayer.h"
#include "platform/input/InputScript.h"
#include "platform/physics/PhysicsKit.h"
#include "race/RaceSwitches.h"
#include "support/EngineFileFixture.h"
#include "support/GameStartUpHooks.h"
#include "support/PngImage.h"
#include "support/RendererPixels.h"
#include "support/WallClockCeiling.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

class HeadlessGame {
public:
    struct SOptions {
        // The frame clock's step.
        double m_dFrameSeconds = 1.0 / 60.0;
        // The command line's run-mode words ("" runs as PC).
        std::string m_kCommandLine;
        // What the command line's switches would set; by default none, so
        // the game starts with its show and menus and the after-race menu
        // waits for the player, as the program without switches does.
        SRaceSwitches m_kSwitches;
    };

    // The process set up as the program's entry sets it up, the player's
    // folders under home. Nothing runs until Start.
    explicit HeadlessGame(const std::filesystem::path& home) : HeadlessGame(home, SOptions()) {}
    HeadlessGame(const std::filesystem::path& home, const SOptions& options)
        : m_kOptions(options), m_kHome(home), m_kCeiling("HeadlessGame", KORVU_HEADLESS_CEILING_SECONDS)
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("ALSOFT_DRIVERS", "null", 1);
        std::filesystem::create_directories(home / "run");
        setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        setenv("XDG_STATE_HOME", (home / "state").c_str(), 1);
        setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (home / "run").c_str(), 1);
        UseEngineFileCreator();
        AppRegisterSceneClasses();
        AppSetGameFolders();
        AppRegisterGame(options.m_kSwitches);
        NiApplication::ResetFrameState();
        NiSetApplicationFactory([]() -> NiApplication* { return CGame::Create(); });
        s_dClock = 0.0;
        NiAppSetFrameClock(&Clock);
        // The loading bar's spacing is for players' eyes: no waits.
        CWinLoadGame::SetCallbackClock(&Clock, nullptr);
        CWinLoadGame::ResetCallbackTime();
        // The frame-rate cap waits on the same clock: a fixed step is never early.
        NiDX7Renderer::SetPresentClock(&Clock, [](double) {});
        m_pkKeyboard = &m_kScript.AddKeyboard();
        InputLayerUseScript(&m_kScript);
    }
    ~HeadlessGame()
    {
        End();
        InputLayerUseScript(nullptr);
        CWinLoadGame::SetCallbackClock(nullptr, nullptr);
        NiDX7Renderer::SetPresentClock(nullptr, nullptr);
        NiAppSetFrameClock(nullptr);
        NiSetApplicationFactory(nullptr);
        // The start-up registrations go with m_kHooks (the after-race menu,
        // for one, waits for a player: a later race in this process would
        // never end with it left installed).
        AppSetSettingsFolder(VoskString());
        VoskSetLogFolder("");
        NiDX7ProbeCache::SetFolder("");
        PhysKitSetCookedFolder(nullptr);
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
            unsetenv(name);
    }
    HeadlessGame(const HeadlessGame&) = delete;
    HeadlessGame& operator=(const HeadlessGame&) = delete;

    // Makes and initialises the game's application; false when it cannot
    // start (End gives the exit code).
    bool Start()
    {
        WallClockCeiling::Timed timed(m_kCeiling);
        if (!m_kRun.Begin(nullptr, m_kOptions.m_kCommandLine.c_str(), 1))
            return false;
        // The frame limiter takes its first reading: no frame yet.
        m_kRun.Pass();
        return m_kRun.IsRunning();
    }
    // One frame on the fixed clock: the queued window messages, input,
    // update and drawing. False once the game has ended.
    bool Frame()
    {
        if (!m_kRun.IsRunning())
            return false;
        WallClockCeiling::Timed timed(m_kCeiling);
        s_dClock += m_kOptions.m_dFrameSeconds;
        ++m_uiFrames;
        const bool running = m_kRun.Pass();
        m_kCeiling.FrameEnded();
        return running;
    }
    // Frames until the condition holds; false when the game ended first or
    // the frames ran out.
    template <class Condition>
    bool RunUntil(Condition condition, std::uint32_t maxFrames)
    {
        WallClockCeiling::Timed timed(m_kCeiling);
        for (std::uint32_t frame = 0; frame < maxFrames && !condition(); ++frame)
            if (!Frame())
                break;
        return condition();
    }
    // Frames until the game has ended on its own; false when they ran out.
    bool RunToEnd(std::uint32_t maxFrames)
    {
        WallClockCeiling::Timed timed(m_kCeiling);
        for (std::uint32_t frame = 0; frame < maxFrames && Frame(); ++frame) {
        }
        return !m_kRun.IsRunning();
    }
    // Ends the run (a game still running is closed as its window would be);
    // the program's exit code.
    int End()
    {
        WallClockCeiling::Timed timed(m_kCeiling);
        if (m_kRun.IsRunning())
            if (NiApplication* app = m_kRun.GetApplication())
                app->PostQuit();
        while (m_kRun.Pass()) {
        }
        return m_kRun.End();
    }
    bool IsRunning() const { return m_kRun.IsRunning(); }
    // The ceiling of real time (seconds) of the calls that run frames, from
    // the next one on; 0 times none. The test program's default is set per
    // build (tests/CMakeLists.txt).
    void SetCeilingSeconds(double seconds) { m_kCeiling.SetSeconds(seconds); }

    // The scripted keyboard: a key (KEYB_ name) held or let go from the next
    // frame on; a tap holds it one frame and lets it go the next.
    void Hold(std::int32_t key, bool down) { m_pkKeyboard->SetKey(VoskKeyScanCode(key), down); }
    void Tap(std::int32_t key)
    {
        WallClockCeiling::Timed timed(m_kCeiling);
        Hold(key, true);
        Frame();
        Hold(key, false);
        Frame();
    }

    CApplication* App() const { return dynamic_cast<CApplication*>(m_kRun.GetApplication()); }
    CAppDataManager* Data() const
    {
        CApplication* app = App();
        return app ? dynamic_cast<CAppDataManager*>(app->GetDataManager()) : nullptr;
    }
    // The first state of a type down the chain of sub-states from the root.
    template <class State>
    State* Find() const
    {
        for (CAppState* state = App() ? App()->GetRootState() : nullptr; state; state = state->GetSubState())
            if (auto* found = dynamic_cast<State*>(state))
                return found;
        return nullptr;
    }
    // The chain of state names from the root, "/" between them.
    std::string StatePath() const
    {
        std::string path;
        for (CAppState* state = App() ? App()->GetRootState() : nullptr; state; state = state->GetSubState())
            path += (path.empty() ? "" : "/") + std::string(state->GetName().GetChars());
        return path;
    }
    std::uint32_t GetFrames() const { return m_uiFrames; }
    const std::filesystem::path& GetHome() const { return m_kHome; }
    // The player's settings folder and main settings file.
    std::filesystem::path SettingsFolder() const { return m_kHome / "config" / "korvu04"; }

    // The last frame drawn, as the renderer's back buffer holds it (the
    // offscreen window keeps the size it was made with, so reading it back
    // would cut a frame of another display mode); empty without one.
    TestImage Capture() const
    {
        NiApplication* app = m_kRun.GetApplication();
        NiRenderer* renderer = app ? app->GetRenderer() : nullptr;
        return renderer ? CaptureScreenImage(*renderer) : TestImage();
    }

private:
    static double Clock() { return s_dClock; }

    inline static double s_dClock = 0.0;
    // First member: made before the start-up registrations, gone after the
    // game has ended.
    GameStartUpHooks m_kHooks;
    SOptions m_kOptions;
    std::filesystem::path m_kHome;
    WallClockCeiling m_kCeiling;
    NiAppRun m_kRun;
    CInputScript m_kScript;
    CInputScript::Device* m_pkKeyboard = nullptr;
    std::uint32_t m_uiFrames = 0;
};
