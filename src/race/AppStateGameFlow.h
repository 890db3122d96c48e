// The game flow's states of the initialise, run and finalise phases that need
// no menus or race: the finalise state that turns the after-race choice into
// the root's next phase, and the "fake" states that finish at once.
#pragma once

#include "app/frame/AppState.h"

#include <cstdint>

// Decides its result when it starts, from the data manager's after-race
// choice: 1 and 3 run again (1), 2 and 4 to 6 go back to initialise (2), any
// other ends the game (0). The root acts on it without waiting.
class CAppStateGameFinalize : public CAppState {
public:
    explicit CAppStateGameFinalize(std::uint32_t id);
    void OnStart() override;

    static std::uint32_t ResultOfChoice(std::uint32_t afterRaceChoice);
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
