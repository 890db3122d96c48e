// The front end: the menu state the game flow runs between start-up and a
// race. It owns the front-end screens and moves between them by a fixed
// graph of screen ids (each screen's window, the settings it gets before it
// opens, and where each of its results leads), turns the player's choices
// into the league data of the next race, plays the menu music and films, and
// takes the cheat input while it runs. It finishes with result 1 (a race is
// set up) or 2 (the player quit).
#pragma once

#include "menu/game/AppStateMenu.h"
#include "menu/game/frontend/AppFrontEndBuilder.h"

#include <cstdint>

class CAppStateWindowBase;
class CAppSoundManager;

class CAppStateMenuInitialize : public CAppStateMenu, public CAppFrontEndBuilder {
public:
    static constexpr std::uint32_t kStateId = 1;
    static constexpr std::uint32_t kMenuContext = 1;

    // The screens of the graph.
    enum Screen : std::int32_t {
        SCREEN_NONE = 0,
        SCREEN_LOADING = 1,
        SCREEN_MAIN = 2,
        SCREEN_PROGRESS = 3,
        SCREEN_SOUND = 4,
        SCREEN_CONTROLLER = 5,
        SCREEN_DISPLAY = 6,
        SCREEN_MEMORY_CARD = 7,
        SCREEN_HIGHSCORE = 8,
        SCREEN_CREDITS = 9,
        SCREEN_TRACK = 10,
        SCREEN_CAR = 11,
        SCREEN_RACER_SETUP = 12,
        SCREEN_DUEL_TRACK = 14,
        SCREEN_DUEL_CAR_1 = 15,
        SCREEN_DUEL_CAR_2 = 16,
        SCREEN_DUEL_RACER_SETUP = 17,
        SCREEN_CHAMPIONSHIP = 18,
        SCREEN_LEAGUE = 19,
        SCREEN_LEAGUE_CAR = 20,
        SCREEN_ROLE = 21,
        SCREEN_CHASE_TRACK = 22,
        SCREEN_CHASE_CAR_1 = 23,
        SCREEN_CHASE_CAR_2 = 24,
        SCREEN_CHASE_RACER_SETUP = 25,
        SCREEN_PICTURES = 26,
        SCREEN_SERIES = 27,
        SCREEN_FILMS = 28,
        SCREEN_PICTURE_VIEW = 29,
        SCREEN_SERIES_VIEW = 30,
        SCREEN_VIDEO = 31,
        SCREEN_DONE = 32,
        SCREEN_COUNT = 33,
    };
    // The loading screen's window, after the builder's sixteen.
    static constexpr std::int32_t WINDOW_LOAD_MENU = WINDOW_COUNT;
    static constexpr std::int32_t kWindowSlots = WINDOW_COUNT + 1;

    // What the car screen is given before it opens.
    struct SCarScreenSettings {
        std::int32_t m_iTitleTextId = 0;
        std::int32_t m_iPlayer = 0;
        std::uint32_t m_uiVehicleCategory = 0;
    };

    explicit CAppStateMenuInitialize(std::uint32_t id = kStateId);
    ~CAppStateMenuInitialize() override;

    // Menu context 1, background and navigation, the cheat input, the
    // loading screen; then screen 1.
    void OnStart() override;
    // Windows released, the music stopped and released, every sound stopped,
    // the menu data's car and track entries let go.
    void OnStop() override;
    // The menu update, then the transition of a screen that has finished.
    void DoUpdate() override;
    // The film alone on the video screen, else background, navigation and
    // the current window.
    void DoRender(std::uint32_t pass) override;

    // Shows that screen (nothing when it is shown already): its settings,
    // then its window as the current sub-state (none when the window was not
    // made).
    void SetScreen(std::int32_t screen);
    // The transition of the current screen by its window's result.
    void OnWindowResult();
    std::int32_t GetScreen() const { return m_iScreen; }

    // CAppFrontEndBuilder.
    void CreateFrontEndWindow(std::int32_t window) override;
    void SetUpMenuSounds() override;
    void StartMenuMusic();

    // The race set-ups into the data manager's league data; false when the
    // set-up was refused (the main menu then shows why).
    bool SetUpQuickRace();
    bool SetUpLeagueRace();
    bool SetUpRoleRace();
    // The seed of the next set-up's draws (each set-up takes a new one from
    // the project generator unless one was given).
    void SetRaceSeed(std::uint32_t seed)
    {
        m_uiSeed = seed;
        m_bSeedGiven = true;
    }

    // The window of a slot (the builder's windows, then the loading screen);
    // null when it was not made.
    CAppStateWindowBase* GetWindow(std::int32_t slot) const;
    // Puts a window into a slot (the loading screen's builder path; tests).
    void SetWindow(std::int32_t slot, CAppStateWindowBase* window);
    const SCarScreenSettings& GetCarScreenSettings() const { return m_kCarScreen; }
    std::int32_t GetControllerPlayer() const { return m_iControllerPlayer; }
    std::int32_t GetMediaMode() const { return m_iMediaMode; }
    // The text of the message the main menu shows when it opens next (0
    // none); taking it clears it.
    std::int32_t GetPendingMessage() const { return m_iPendingMessage; }
    std::int32_t TakePendingMessage();
    // The message of a race that could not be set up.
    static constexpr std::int32_t kRaceRefusedText = 2024;

    // Settings the screen table applies (public for the table).
    void SetCarScreen(std::int32_t titleTextId, std::int32_t player, std::uint32_t category);
    void SetControllerPlayer(std::int32_t player);
    void SetMediaMode(std::int32_t mode);
    void SetMemoryCardMode(std::int32_t mode);
    void StartVideo();
    void EndVideo();
    // The quick-race vehicle category of the saved game.
    std::uint32_t GetVehicleCategory() const;
    void SetVehicleCategory(std::uint32_t category);
    // A race set up: SetupGameRun, result 1 and the end of the front end; a
    // refused one goes back to the main menu with its message.
    std::int32_t FinishWithRace(bool setUp);

private:
    std::uint32_t NextSeed();
    CAppSoundManager* GetSoundManager() const;

    std::int32_t m_iScreen = SCREEN_NONE;
    CVoskRCPtr<CAppStateWindowBase> m_aspWindows[kWindowSlots];
    CVoskRCPtr<CAppState> m_spVideo;
    SCarScreenSettings m_kCarScreen;
    std::int32_t m_iControllerPlayer = 0;
    std::int32_t m_iMediaMode = 0;
    std::int32_t m_iPendingMessage = 0;
    std::uint32_t m_uiSeed = 0;
    bool m_bSeedGiven = false;
};

// Installs the front end as the game flow's menu of menu mode 0.
void AppRegisterFrontEnd();
