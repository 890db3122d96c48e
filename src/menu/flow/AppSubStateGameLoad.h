// The race's loading screen: a menu state whose one window, "WinLoad" over
// "ScrLoadMenu.nif", says what is loading (championship, race, track, a line
// of race information) and runs the race controller's load one step per
// frame once the window is shown, driving a progress bar of 100 ticks. The
// track scene's objects and textures and the players' creation tick the bar
// through a progress callback, spaced at least 0.02 s apart so the bar is
// seen to move. A step that fails ends the load: its reason is shown until
// Escape, the game then goes back to the menus (after-race choice 2) or, in
// the quick start, ends with exit code 1.
#pragma once

#include "app/text/VoskNiFontText.h"
#include "foundation/VoskIniTextCache.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskString.h"
#include "menu/framework/VoskMenuControlField.h"
#include "menu/game/AppStateMenu.h"
#include "menu/game/AppStateWindow.h"
#include "race/control/RaceFlowSteps.h"

#include <cstdint>
#include <memory>

class CAppDemoSceneActionHandler;
class CGameControllerBase;

class CWinLoadGame : public CAppStateWindow {
public:
    static constexpr std::uint32_t kTotalTicks = 100;
    // Callbacks while the track scene's objects and its textures are read,
    // and while the players are made.
    static constexpr int kObjectCallbacks = 26;
    static constexpr int kTextureCallbacks = 14;
    static constexpr std::int32_t kPlayerCallbacks = 20;
    // The object creation fills the bar up to here.
    static constexpr std::uint32_t kObjectsTickLimit = 75;
    static constexpr std::int32_t kObjectsPerFrame = kRaceObjectsPerUpdate;
    static constexpr double kCallbackSpacing = 0.02;

    // The progress callback's clock and wait (seconds); the monotonic clock
    // and a sleep by default. Tests give a scripted clock; a wait of null
    // (or the benchmark's plain run) waits not at all.
    using ClockFunction = double (*)();
    using WaitFunction = void (*)(double seconds);
    static void SetCallbackClock(ClockFunction clock, WaitFunction wait);
    // The time of the last callback goes back to "none yet" (tests).
    static void ResetCallbackTime();
    // The progress callback: waits out the spacing since the previous call,
    // then ticks the window loading now (none outside the two steps).
    static void Callback();

    CWinLoadGame(CAppStateMenuBase* owner, CGameControllerBase* controller);
    ~CWinLoadGame() override;

    void BindControls() override;
    void OnShowBegin() override;
    void OnShowEnd() override;
    // Loading starts once the window is shown: step 1.
    void OnActivate() override;
    // The staged loader, in place of the window's own state machine.
    void DoUpdate() override;
    // The window without its steps; a failed load shows only its reason.
    void DoRender(std::uint32_t pass) override;

    // The step's state becomes the current sub-state (a marker carrying the
    // step, or for step 6 the level's object creation).
    void SetStep(std::int32_t step);
    // One tick: true when the count grew (it stops at the total).
    bool Tick();
    // The bar shows round(maximum x fraction).
    void ShowProgress();

    std::int32_t GetStep() const;
    std::uint32_t GetTicks() const { return m_uiTicks; }
    float GetFraction() const { return m_fFraction; }
    const VoskString& GetInfoText() const { return m_kInfoText; }
    bool HasFailed() const { return m_bFailed; }
    const VoskString& GetError() const { return m_kError; }
    CGameControllerBase* GetController() const { return m_spController.Get(); }

    // The texts of the labels (championship, race, track, information) of
    // the run; public for the tests.
    struct STexts {
        VoskString m_kChampionship, m_kRace, m_kTrack, m_kInfo;
        bool m_bChampionship = false, m_bRace = false, m_bTrack = false;
    };
    static STexts MakeTexts();

private:
    void RunStep(std::int32_t step, bool finished);
    void Fail();

    CVoskRCPtr<CGameControllerBase> m_spController;
    std::uint32_t m_uiTotal = kTotalTicks;
    std::uint32_t m_uiTicks = 0;
    float m_fFraction = 0.0f;
    VoskString m_kInfoText;
    CVoskMenuControlField m_kLoadTitle, m_kLoading, m_kInfo, m_kProgress, m_kChampionship, m_kRace, m_kTrack;
    bool m_bFailed = false;
    VoskString m_kError;
    CVoskRCPtr<CVoskNiFontText> m_spErrorText;
    CVoskRCPtr<CAppDemoSceneActionHandler> m_spQuit;
    // Open from the first step to the players: the node texts of the track
    // are parsed once for the object creation, the chunks and the skin.
    std::unique_ptr<CVoskIniTextCache::CScope> m_pkTexts;
};

class CAppSubStateGameLoad : public CAppStateMenu {
public:
    CAppSubStateGameLoad(std::uint32_t id, CGameControllerBase* controller);
    ~CAppSubStateGameLoad() override;

    // The menu state's windows, then the loading window.
    void OnStart() override;
    // Textures nothing else holds leave the engine's file-name map.
    void OnStop() override;
    // Finished with the loading window.
    void DoUpdate() override;
    // The menu state's render; after a failure only its reason.
    void DoRender(std::uint32_t pass) override;

    CWinLoadGame* GetLoadWindow() const;
    // The load failed (its reason was shown): the race does not run.
    bool HasFailed() const;
    // A capture asked for on the command line is taken at once when the
    // load fails, so it shows why.
    void SetCaptureOnFailure(const VoskString& file) { m_kFailureCapture = file; }
    const VoskString& GetCaptureOnFailure() const { return m_kFailureCapture; }

private:
    CVoskRCPtr<CGameControllerBase> m_spController;
    VoskString m_kFailureCapture;
    bool m_bFailureShown = false;
};
