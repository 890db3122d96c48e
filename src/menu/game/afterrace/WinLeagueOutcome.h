// The screens that close a league race: the standings with the points won,
// the verdict when a league is over (which records progress and finds what it
// unlocks), the presentation of a league's unlocks, and the same pair for a
// completed championship with its two bonuses. Verdicts leave their unlocks
// pending in the run's league data; a presentation unlocks each item in the
// saved game as it shows it. Each screen leaves a result for the after-race
// controller.
#pragma once

#include "gamedata/AppMenuData.h"
#include "menu/framework/VoskMenuControlField.h"
#include "menu/game/AppStateWindow.h"
#include "menu/game/afterrace/LeagueRules.h"

#include <cstdint>

class CAppDataManager;
class CVoskMenuControlLabel;

// A screen of the league run: its own result code (0 until it closes) and
// the layout of the outcome screens.
class CWinLeagueWindow : public CAppStateWindow {
public:
    CWinLeagueWindow(CAppStateMenuBase* owner, const char* name, const char* scene);
    ~CWinLeagueWindow() override;

    std::int32_t GetResult() const { return m_iResult; }
    // "MenuSelect" closes with "Confirm".
    bool OnActionReleased(std::int32_t action) override;

protected:
    // Border and the see-through element, the accept hint "continue", no
    // cancel hint.
    void LayoutOutcome();
    static CVoskMenuControlLabel* Label(CVoskMenuControlField& field);

    std::int32_t m_iResult = 0;
};

// The standings: points of the race and totals of the first four racers.
// Result 2 after the league's last race, else 1 (the run moved on to the next
// race).
class CWinLeagueResults : public CWinLeagueWindow {
public:
    explicit CWinLeagueResults(CAppStateMenuBase* owner);
    ~CWinLeagueResults() override;

    void BindControls() override;
    void Refresh() override;
    void OnShowBegin() override;

private:
    CVoskMenuControlField m_kChampionship;
    CVoskMenuControlField m_kRace;
    CVoskMenuControlField m_kTrack;
    // Per row: name, previous total, points won, total.
    CVoskMenuControlField m_akRows[kLeagueStandingRows][4];
};

// The verdict: 2 when the league was failed, or won without completing its
// championship; 3 when the championship is now complete; 1 when the won
// league unlocked a car or track still locked (shown next).
class CWinLeagueCompleted : public CWinLeagueWindow {
public:
    explicit CWinLeagueCompleted(CAppStateMenuBase* owner);
    ~CWinLeagueCompleted() override;

    void BindControls() override;
    void Refresh() override;
    void OnShowBegin() override;

private:
    bool LeagueWon(CAppDataManager& data, const CAppMenuDataLeague& league) const;

    CVoskMenuControlField m_kCompleted;
};

// The screens of "ScrUnlock.nif": a picture frame for a track, a frame with
// a model node for a car, an info line and a name.
class CWinUnlockWindow : public CWinLeagueWindow {
public:
    CWinUnlockWindow(CAppStateMenuBase* owner, const char* name);
    ~CWinUnlockWindow() override;

    void BindControls() override;

protected:
    void ShowFrames(bool track, bool car);
    void ShowTexts(std::int32_t infoId, const VoskString& name);
    // The car's preview model on "NulUnlockedCar" (its old children gone),
    // and the car unlocked.
    void PresentCar(CAppDataManager& data, std::int32_t carId);
    // The track's picture on "FrmUnlockedTrack", and the track unlocked in
    // both directions.
    void PresentTrack(CAppDataManager& data, std::int32_t trackId);
    // The run's pending car, else its pending track, presented and taken
    // off the run (ids without a flag in the saved game dropped first);
    // false when neither was pending.
    bool PresentPendingCarOrTrack(CAppDataManager& data);
    // "MenuSelect" with result 1 presents the next item, else closes;
    // "Confirm" either way.
    bool NextOrClose(std::int32_t action);
    // Shows the background picture or not, whatever the RunTime Settings say.
    void SetBackgroundDirect(std::int32_t element, bool visible);

    CVoskMenuControlField m_kTrackFrame;
    CVoskMenuControlField m_kCarFrame;
    CVoskMenuControlField m_kInfo;
    CVoskMenuControlField m_kName;
    CAppMenuDataVehicleColor m_kCar;
};

// The league's unlocks, one per "MenuSelect": the car first, then the track.
// Result 3 when the championship is complete, else 2; 1 while one remains.
class CWinLeagueUnlock : public CWinUnlockWindow {
public:
    explicit CWinLeagueUnlock(CAppStateMenuBase* owner);
    ~CWinLeagueUnlock() override;

    // The layout only: this screen keeps the background its RunTime
    // Settings would change.
    void Refresh() override;
    void OnShowBegin() override;
    bool OnActionReleased(std::int32_t action) override;
};

// The championship's verdict: finds its unlocks and bonuses. Result 1 when
// there is something to present, else 2.
class CWinChampionshipCompleted : public CWinUnlockWindow {
public:
    explicit CWinChampionshipCompleted(CAppStateMenuBase* owner);
    ~CWinChampionshipCompleted() override;

    void Refresh() override;
    void OnShowBegin() override;
};

// The championship's unlocks, one per "MenuSelect": car, track, movie, the
// first bonus (the first championship's, once per saved game) and the second
// (the last championship's: everything unlocked, the game's effects muted).
// Result 1 while another item remains, else 2.
class CWinChampionshipUnlock : public CWinUnlockWindow {
public:
    explicit CWinChampionshipUnlock(CAppStateMenuBase* owner);
    ~CWinChampionshipUnlock() override;

    void Refresh() override;
    void OnShowBegin() override;
    bool OnActionReleased(std::int32_t action) override;
};
