// The initialise phase of the quick start until its menus exist: it runs
// races one after another through the game's run state (made by the state
// maker the menus install) and, after each race run or left, shows the
// results screen over black until Enter (race again) or Escape (the phase
// ends with the last race's result). A race that shows no results (it could
// not start, no player sits at the keys, or the after-race menu showed them)
// or that the player left ends the phase at once, unless the race's menus
// asked to race again.
#pragma once

#include "app/frame/AppState.h"
#include "app/text/VoskNiFontText.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskString.h"

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class CAppDemoSceneActionHandler;

class CAppStateStandInRaces : public CAppState {
public:
    // Makes the state of one race (null: no race).
    using RaceMaker = std::function<CAppState*()>;
    // The lines of the results screen, asked for once a race has ended.
    using ResultsSource = std::function<std::vector<VoskString>()>;
    // Whether the race's own menus asked to race again (asked once a race
    // has ended).
    using RetrySource = std::function<bool()>;

    CAppStateStandInRaces(const VoskString& name, std::uint32_t id, RaceMaker maker, ResultsSource results);
    ~CAppStateStandInRaces() override;

    void OnStart() override;
    void OnStop() override;
    void DoUpdate() override;
    void DoRender(std::uint32_t pass) override;

    // True (the default) when a player at the keys ends the results screen;
    // false for a car no one drives by hand: the phase then ends with the
    // race, its results told on the terminal.
    void SetResultsWaitForKey(bool wait) { m_bResultsWaitForKey = wait; }
    void SetRetrySource(RetrySource retry) { m_kRetry = std::move(retry); }
    bool IsShowingResults() const { return m_bShowingResults; }
    const std::vector<CVoskRCPtr<CVoskNiFontText>>& GetResultsTexts() const { return m_aResultsTexts; }

private:
    void StartRace();
    void OnRaceEnded(std::uint32_t result);
    void FinishPhase(std::uint32_t result);

    RaceMaker m_kMaker;
    ResultsSource m_kResults;
    RetrySource m_kRetry;
    CVoskRCPtr<CAppDemoSceneActionHandler> m_spHandler;
    std::vector<CVoskRCPtr<CVoskNiFontText>> m_aResultsTexts;
    std::uint32_t m_uiRaceResult = 0;
    bool m_bShowingResults = false;
    bool m_bResultsWaitForKey = true;
};
