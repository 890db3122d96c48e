// The boot phase of the game flow: reads the start-up modes of [Boot] into
// the data manager, then runs the start-up show (language, saved game, intro
// videos, display check, title screen) between two empty markers and
// finishes when the player has pressed start. The race switches of the
// command line run only the language and the saved game of the show, the
// demo scene none of it (the language is still set).
#pragma once

#include "app/frame/AppState.h"

#include <cstdint>

class CAppStateGameBoot : public CAppState {
public:
    enum Phase : std::uint32_t {
        PHASE_FIRST = 0,    // empty marker
        PHASE_SHOW = 2,     // the start-up show
        PHASE_FINISHED = 3, // empty marker
    };
    // The exit code of a program whose start-up modes give no game flow.
    static constexpr int kBadModesExitCode = 2;

    explicit CAppStateGameBoot(std::uint32_t id);

    // [Boot] "Menu Mode" and "Game Mode" (added with 1 when missing) are kept
    // and copied to the data manager; a value the game flow has no states
    // for is logged.
    void OnStart() override;
    void OnStop() override;
    // Moves through its phases as each sub-state finishes. With modes the
    // game flow cannot run, the boot finishes with result 1 and exit code 2
    // (the root then ends the program) instead of leaving the root without
    // a phase state.
    void DoUpdate() override;

    void SetPhase(std::uint32_t phase);

    std::int32_t GetMenuMode() const { return m_iMenuMode; }
    std::int32_t GetGameMode() const { return m_iGameMode; }
    // Menu modes 0..2 and game modes 0..3 have a game flow.
    static bool AreModesValid(std::int32_t menuMode, std::int32_t gameMode);

private:
    std::int32_t m_iMenuMode = 1;
    std::int32_t m_iGameMode = 1;
};
