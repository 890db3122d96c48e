// The run phase of the game flow: creates the race controller, lets the race
// runner load and play the race, and shows it (the controller's two render
// passes, then the fade and the overlays). Escape leaves the race (result
// 0); race over ends it with result 1. A race that cannot be loaded shows
// why until Escape, and the game then ends in failure. Once the race is on,
// the race's action handler binds the players' controls; the pause key
// stands the race until it is pressed again (Escape then leaves).
// When a results source gives lines after the race, they are shown until
// Enter (race again) or Escape (the phase ends). Stopped in the middle of a
// race (the window closes), the race ends as left.
#pragma once

#include "app/frame/AppState.h"
#include "app/frame/VoskGameObjectScreenFade.h"
#include "app/text/VoskNiFontText.h"
#include "foundation/VoskRC.h"
#include "race/control/RaceRunner.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CApplication;
class CAppDemoSceneActionHandler;
class CAppFixedDatabase;
class CAppRaceActionHandler;
class CGameControllerBase;

class CAppStateGameRun : public CAppState {
public:
    static constexpr float kFadeSeconds = 1.0f;
    // The lines of the results screen, asked for once the race has ended
    // (none: no results screen).
    using ResultsSource = std::function<std::vector<VoskString>()>;
    // Makes the race's controller (null: no race).
    using ControllerFactory = std::function<CGameControllerBase*(CApplication* application)>;

    CAppStateGameRun(const VoskString& name, std::uint32_t id, ControllerFactory factory);
    ~CAppStateGameRun() override;

    void OnStart() override;
    void OnStop() override;
    // One frame of the runner: a loader stage or a race frame.
    void DoUpdate() override;
    // Passes 0 and 1 of the controller; pass 1 also the fade and the overlays.
    void DoRender(std::uint32_t pass) override;

    // Asks for a screen capture at once when the race cannot be loaded.
    void SetCaptureOnFailure(const VoskString& file) { m_kFailureCapture = file; }
    void SetResultsSource(ResultsSource source) { m_kResultsSource = std::move(source); }
    // Where the players' controller presets are looked up (null, the
    // default: the application's data).
    void SetPresetDatabase(CAppFixedDatabase* database) { m_pkPresets = database; }
    // True (the default) when a player at the keys ends the results screen;
    // false for a car no one drives by hand (autopilot, test driver): the
    // phase then ends with the race, its results told on the terminal.
    void SetResultsWaitForKey(bool wait) { m_bResultsWaitForKey = wait; }
    // The results screen's lines while it is shown.
    const std::vector<CVoskRCPtr<CVoskNiFontText>>& GetResultsTexts() const { return m_aResultsTexts; }
    // Why the race could not start, on screen; null while it runs (or when
    // no font can show it).
    const CVoskNiFontText* GetErrorText() const { return m_spErrorText.Get(); }

    CRaceRunner* GetRunner() const { return m_pkRunner.get(); }
    // The controller while the race runs (null once it has ended).
    CGameControllerBase* GetController() const { return m_pkRunner ? m_pkRunner->GetController() : nullptr; }

private:
    void OnRaceEnded();
    // A new controller and runner from the factory, with a fresh key handler.
    void StartRace();
    void FinishPhase();
    // The players' controls while the race is on: made at the start of
    // the race, read each frame, let go when the race ends.
    void UpdateRaceInput();
    void StopRaceInput();

    ControllerFactory m_kFactory;
    std::unique_ptr<CRaceRunner> m_pkRunner;
    CVoskRCPtr<CAppDemoSceneActionHandler> m_spHandler;
    CVoskRCPtr<CAppRaceActionHandler> m_spRaceInput;
    CAppFixedDatabase* m_pkPresets = nullptr;
    CVoskGameObjectScreenFade m_kFade;
    CVoskRCPtr<CVoskNiFontText> m_spErrorText;
    VoskString m_kFailureCapture;
    ResultsSource m_kResultsSource;
    std::vector<CVoskRCPtr<CVoskNiFontText>> m_aResultsTexts;
    bool m_bShowingResults = false;
    bool m_bResultsWaitForKey = true;
};
