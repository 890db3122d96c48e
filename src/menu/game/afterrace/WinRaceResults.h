// The race results: championship, race and track of the race just run, and
// the top four racers with their total and best lap times (best lap and
// target time in a time trial). Select goes on; its result tells the
// after-race screens where: 1 a single race, 2 the league standings, 3 the
// league verdict of a time trial.
#pragma once

#include "menu/framework/VoskMenuControlField.h"
#include "menu/game/AppStateWindow.h"

#include <cstdint>

class CVoskMenuControlLabel;

class CWinRaceResults : public CAppStateWindow {
public:
    static constexpr std::int32_t kRows = 4;
    enum Result : std::int32_t {
        RESULT_NONE = 0,
        RESULT_SINGLE_RACE = 1,
        RESULT_LEAGUE_STANDINGS = 2,
        RESULT_LEAGUE_VERDICT = 3,
    };

    explicit CWinRaceResults(CAppStateMenuBase* owner);
    ~CWinRaceResults() override;

    void BindControls() override;
    void Refresh() override;
    void OnShowBegin() override;
    // Select closes (taken); nothing else is taken.
    bool OnActionReleased(std::int32_t action) override;

    std::int32_t GetResultCode() const { return m_iResult; }
    // Row 0..3: the racer's name, total time and lap time labels.
    CVoskMenuControlLabel* GetRowLabel(std::int32_t row, std::int32_t column) const;

private:
    void FillHeader();
    void FillRows();

    std::int32_t m_iResult = RESULT_NONE;
    CVoskMenuControlField m_kChampionship;
    CVoskMenuControlField m_kRace;
    CVoskMenuControlField m_kTrack;
    CVoskMenuControlField m_kTotalTime;
    CVoskMenuControlField m_kLapTime;
    // Per row: name, total time, lap time.
    CVoskMenuControlField m_akRows[kRows][3];
};
