// The main menu: four carousels (single player, multiplayer, options,
// extras) and an exit button. Choosing an item records the game set-up in
// the saved game's quick-race settings and the menu data and closes with a
// result that tells the front end where to go; the carousels' items and the
// column last used are remembered for the next visit.
#pragma once

#include "menu/framework/VoskMenuControlField.h"
#include "menu/game/AppStateWindow.h"

#include <cstdint>

class CVoskMenuNode;

class CWinMain : public CAppStateWindow {
public:
    enum Column : std::uint32_t {
        COLUMN_SINGLE_PLAYER = 0,
        COLUMN_MULTIPLAYER = 1,
        COLUMN_OPTIONS = 2,
        COLUMN_EXTRAS = 3,
        COLUMN_COUNT = 4,
    };
    // Results: 1 single race, 2 championship, 3 time trial, 4 one-player
    // police chase, 5 two-player duel, 6 two-player police chase, 7 to 9 the
    // extras, 10 to 15 the options, 17 exit confirmed.
    static constexpr std::int32_t RESULT_EXIT = 17;

    explicit CWinMain(CAppStateMenuBase* owner);
    ~CWinMain() override;

    void BindControls() override;
    void RegisterEvents() override;
    void OnShowBegin() override;
    void OnShowEnd() override;
    void OnPopupResult(std::uint32_t answer) override;
    bool OnActionPressed(std::int32_t action) override;
    bool OnActionReleased(std::int32_t action) override;

    std::int32_t GetResult() const { return m_iResult; }
    // The selection of the focussed carousel, as "MenuSelect" makes it.
    void Select();

private:
    void OnExit(CVoskMenuNode*);
    // The yes/no question whether to quit.
    void AskExit();

    std::int32_t m_iResult = 0;
    bool m_bAskingExit = false;
    CVoskMenuControlField m_akCarousels[COLUMN_COUNT];
    CVoskMenuControlField m_kExit;
};
