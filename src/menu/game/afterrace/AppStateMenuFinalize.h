// The after-race menu: the menu state that leads the player from the end of
// a race through its screens (outcome, results, league standings, league and
// championship verdicts with their unlocks, a name for each new best lap,
// the save, the retry question after a single race) and leaves the
// after-race choice in the menu data. The screens follow a fixed graph held
// as tables: the window each screen shows, and where each window's result
// leads. Its windows are made ahead, while the race loads, so the end of
// the race shows them without loading.
#pragma once

#include "foundation/VoskRC.h"
#include "menu/game/AppStateMenu.h"
#include "menu/game/AppStateWindow.h"

#include <cstdint>

class CAppDataManager;
class CGameControllerBase;
class CWinFinishRace;
class CWinInputName;
class CWinMemoryCard;
class CWinRaceResults;
class CWinRetry;

class CAppStateMenuFinalize : public CAppStateMenu {
public:
    static constexpr std::uint32_t kStateId = 2;
    static constexpr std::uint32_t kMenuContext = 2;

    enum Screen : std::int32_t {
        SCREEN_NONE = 0,
        SCREEN_OUTCOME = 1,
        SCREEN_RESULTS = 2,
        SCREEN_RETRY = 3,
        SCREEN_STANDINGS = 4,
        SCREEN_LEAGUE_COMPLETED = 5,
        SCREEN_LEAGUE_UNLOCK = 6,
        SCREEN_CHAMPIONSHIP_COMPLETED = 7,
        SCREEN_CHAMPIONSHIP_UNLOCK = 8,
        SCREEN_HIGHSCORE_PLAYER1 = 9,
        SCREEN_HIGHSCORE_PLAYER2 = 10,
        SCREEN_NAME_PLAYER1 = 11,
        SCREEN_NAME_PLAYER2 = 12,
        SCREEN_SAVE = 13,
        SCREEN_DONE = 14,
        SCREEN_COUNT = 15,
    };
    // The ten windows, in the order they are made and loaded.
    enum Window : std::int32_t {
        WINDOW_CHAMPIONSHIP_COMPLETED,
        WINDOW_CHAMPIONSHIP_UNLOCK,
        WINDOW_FINISH_RACE,
        WINDOW_LEAGUE_COMPLETED,
        WINDOW_LEAGUE_RESULTS,
        WINDOW_LEAGUE_UNLOCK,
        WINDOW_MEMORY_CARD,
        WINDOW_RACE_RESULTS,
        WINDOW_RETRY,
        WINDOW_INPUT_NAME,
        WINDOW_COUNT,
        WINDOW_NONE = -1,
    };
    // The after-race choices the game flow reads when the menu has finished.
    enum Choice : std::uint32_t {
        CHOICE_NONE = 0,
        CHOICE_RETRY = 1,
        CHOICE_MENUS = 2,
        CHOICE_NEXT_LEAGUE_RACE = 3,
        CHOICE_LEAGUE_COMPLETED = 4,
        CHOICE_CHAMPIONSHIP_COMPLETED = 5,
    };

    explicit CAppStateMenuFinalize(std::uint32_t id = kStateId);
    ~CAppStateMenuFinalize() override;

    // Sets the menu context, makes the windows unless they were made ahead,
    // and shows the race outcome.
    void OnStart() override;
    // Closes the standing windows and lets go of every window and of the
    // menus' track entries.
    void OnStop() override;
    // The menu, then the result of a window that has finished.
    void DoUpdate() override;
    // Over the race picture: its depth cleared, then the menu.
    void DoRender(std::uint32_t pass) override;

    // Opens the standing windows, makes the pop-ups and the ten windows and
    // loads their scenes.
    void CreateWindows();
    bool AreWindowsCreated() const { return m_bWindowsCreated; }
    // Shows a screen; asking for the current one does nothing.
    void SetScreen(std::int32_t screen);
    std::int32_t GetScreen() const { return m_iScreen; }
    // Where the finished window's result leads.
    void OnWindowResult();

    // The window of a slot; null when it could not be made (or not yet).
    CAppStateWindow* GetWindow(std::int32_t window) const;
    CWinFinishRace* GetFinishRaceWindow() const;
    CWinRaceResults* GetRaceResultsWindow() const;
    CWinRetry* GetRetryWindow() const;
    CWinInputName* GetInputNameWindow() const;
    CWinMemoryCard* GetMemoryCardWindow() const;
    // How many times the save screen was shown since the start.
    std::int32_t GetSaveCount() const { return m_iSaveCount; }

    // The window shown by a screen (WINDOW_NONE for the screens that decide
    // at once).
    static std::int32_t WindowOfScreen(std::int32_t screen);

private:
    // Whether player n (1 or 2) drove a lap that makes the track's table.
    bool QualifiesForHighscore(std::uint32_t player) const;
    // Player n's name from the name entry: the saved name, and the player's
    // best lap in the track's table.
    void StoreNameEntry(std::uint32_t player);
    void ShowNameEntry(std::uint32_t player);
    void SetChoice(std::uint32_t choice);
    void ShowWindow(std::int32_t window);
    // The window's result code as its screen reads it.
    std::int32_t ResultOf(std::int32_t window) const;
    bool IsSingleRace() const;

    CVoskRCPtr<CAppStateWindow> m_aspWindows[WINDOW_COUNT];
    std::int32_t m_iScreen = SCREEN_NONE;
    bool m_bWindowsCreated = false;
    std::int32_t m_iSaveCount = 0;
};

// Installs the after-race menu as the one the race shows when it ends.
void AppRegisterAfterRaceMenu();
