// The race outcome: how the race ended for the player (or each of two
// players) for 5 seconds, then, where there is more to say, the details page
// (the place reached, who won the duel or the chase) until any key. Its
// result is not read.
#pragma once

#include "foundation/VoskFadeTimer.h"
#include "menu/framework/VoskMenuControlField.h"
#include "menu/game/AppStateWindow.h"

#include <cstdint>

class CAppLeagueData;
class CVoskMenuControlLabel;

class CWinFinishRace : public CAppStateWindow {
public:
    enum Page : std::int32_t {
        PAGE_NONE = 0,
        PAGE_OUTCOME = 1,
        PAGE_DETAILS = 2,
        PAGE_CLOSING = 3,
    };
    static constexpr float kOutcomeTime = 5.0f;

    // The texts of one page: into the single player's label, or each
    // player's (-1: no text), and whether the details page is skipped.
    struct STexts {
        std::int32_t m_aiText[2] = {-1, -1};
        bool m_bSkipDetails = false;
    };
    // The outcome and the details page of the run's results.
    static STexts OutcomeTexts(const CAppLeagueData& league);
    static STexts DetailTexts(const CAppLeagueData& league);

    explicit CWinFinishRace(CAppStateMenuBase* owner);
    ~CWinFinishRace() override;

    // The outcome page's time runs on the application's frame time.
    void DoUpdate() override;
    void BindControls() override;
    void Refresh() override;
    void OnShowBegin() override;
    // On the details page any key closes; no action is ever taken.
    bool OnActionReleased(std::int32_t action) override;
    // Only the details page takes input: a key pressed while the outcome
    // shows is kept for it.
    bool TakesInput() const override { return m_iPage == PAGE_DETAILS; }

    void SetPage(std::int32_t page);
    std::int32_t GetPage() const { return m_iPage; }
    bool GetSkipDetails() const { return m_bSkipDetails; }
    std::int32_t GetResultCode() const { return m_iResult; }

private:
    void ShowTexts(const STexts& texts);
    CVoskMenuControlLabel* LabelOf(CVoskMenuControlField& field) const;

    std::int32_t m_iResult = 0;
    VoskFadeTimer m_kTimer{0.0f, -1.0f, 1.0f, 1};
    std::int32_t m_iPage = PAGE_NONE;
    bool m_bSkipDetails = false;
    CVoskMenuControlField m_kResult;
    CVoskMenuControlField m_kInfo;
    CVoskMenuControlField m_kMultiPlayer1;
    CVoskMenuControlField m_kMultiPlayer2;
    CVoskMenuControlField m_kSinglePlayer;
};
