// The game flow's states of the initialise, run and finalise phases: the
// initialise state that runs the menus before a race (the front end, or the
// quick-start menus), the finalise state that turns the after-race choice
// into the root's next phase, and the states of the start-up modes without
// menus or race, which finish at once.
#pragma once

#include "app/frame/AppState.h"

#include <cstdint>

// Runs the menus of its menu mode from its second update on (0 the front
// end, 1 the quick-start menus) and finishes when they do: result 1 when they
// set up a race, 0 when the player left the game. Without the menus it
// finishes at once with result 0.
class CAppStateGameInitialize : public CAppState {
public:
    enum Phase : std::uint32_t {
        PHASE_MARKER = 0,
        PHASE_MENU = 1,
    };
    // The menus' results it knows.
    enum MenuResult : std::uint32_t {
        MENU_RACE = 1,
        MENU_EXIT = 2,
    };

    CAppStateGameInitialize(std::uint32_t id, std::uint32_t menuMode);

    void OnStart() override;
    void DoUpdate() override;
    void SetPhase(std::uint32_t phase);

    std::uint32_t GetMenuMode() const { return m_uiMenuMode; }

private:
    std::uint32_t m_uiMenuMode;
};

// Decides its result when it starts, from the data manager's after-race
// choice: 1 and 3 run again (1), 2 and 4 to 6 go back to initialise (2), any
// other ends the game (0); without menus to go back to those end it too. The
// root acts on it without waiting.
class CAppStateGameFinalize : public CAppState {
public:
    explicit CAppStateGameFinalize(std::uint32_t id, bool menus = true);
    void OnStart() override;

    static std::uint32_t ResultOfChoice(std::uint32_t afterRaceChoice, bool menus = true);

private:
    bool m_bMenus;
};

// A run phase without a race: finished from its start, result 0.
class CAppStateFakeGameRun : public CAppState {
public:
    explicit CAppStateFakeGameRun(std::uint32_t id);
    bool IsFinished() const override { return true; }
};

// The finalise phase of the quick start: finished from its start, result 0.
class CAppStateFakeGameFinalize : public CAppState {
public:
    explicit CAppStateFakeGameFinalize(std::uint32_t id);
    bool IsFinished() const override { return true; }
};
