// Installs the game's own services into the application frame: the data
// manager and the physics options and template names (the game flow installs
// the root state's phase states). The program calls it once before it
// creates the application object.
#pragma once

#include "app/frame/AppState.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskString.h"

#include <cstdint>

void RegisterGameServices();

class CApplication;
class CGameControllerBase;
// The game's run state of one race lives with the menus: their library
// installs its maker at start-up. The factory makes the race's controller.
using GameRaceControllerFactory = CGameControllerBase* (*)(CApplication* application);
using GameRunStateMaker = CAppState* (*)(const VoskString& name, std::uint32_t id,
                                         GameRaceControllerFactory factory);
void SetGameRunStateMaker(GameRunStateMaker maker);
// The run state of a race with the stand-in's controller; null while no
// maker is installed.
CAppState* NewGameRunState(const char* name, std::uint32_t id);

// What the stand-in for the menus and the race shows: the demo track with the
// player's car (driven by the player, or by the test driver), or the demo
// scene. The program's command line sets them before the game starts.
struct SStandInOptions {
    // A switch of the command line asks for a race (or a picture of one): the
    // game goes straight into it, without the start-up show or the menus.
    bool m_bStraightToRace = false;
    bool m_bDemoScene = false;
    bool m_bTestDriver = false;
    // With the test driver, a screen capture is taken after this much race
    // time (frames of a fixed step), so the frame does not depend on the
    // machine's speed; empty for none.
    VoskString m_kCaptureFile;
    float m_fCaptureAfter = 0.0f;
    // The capture time counts from the first played frame (the views' intro,
    // line-up and countdown included), not from the start of the race.
    bool m_bCaptureFromFirstFrame = false;
    // Prints the player's car's state once a second of race time.
    bool m_bStateLines = false;
    // The race of the command line, while no saved choice or menu sets one:
    // a time trial (player 1 alone, with the ghost), laps and opponents (-1:
    // the defaults, 3 and 3), the seed of the race's random numbers, and
    // player 1's car under the autopilot.
    bool m_bTimeTrial = false;
    bool m_bAutopilot = false;
    // Player 2 beside player 1 on the grid, each on a half of the screen.
    bool m_bTwoPlayers = false;
    std::int32_t m_iLaps = -1;
    std::int32_t m_iOpponents = -1;
    bool m_bHasSeed = false;
    std::uint32_t m_uiSeed = 0;
    // The race ends in the after-race menu: it shows the results, keeps the
    // best laps and asks whether to race again, so the stand-in does none of
    // it.
    bool m_bAfterRaceMenu = false;
};

class CGameRunSettings;
struct CAppGameDataQuickRace;
class CAppFixedDatabase;
// Fills a run without participants with the stand-in's race: player 1 on
// the first start record, the opponents (kinds 3.., the second car, paints
// 1..) on the next start records of the other column, the laps and the play
// mode of the options.
void FillStandInRun(CGameRunSettings& run, const SStandInOptions& options);
// True when the command line names the race (time trial, two players or
// opponents); without these the saved quick-race choices make it.
bool HasStandInRaceSwitches(const SStandInOptions& options);
// The laps of the stand-in's race, whoever drives: the command line's, else
// the lap choice the saved game keeps from the last race (that of a fresh
// saved game at first).
std::uint32_t StandInLaps(const SStandInOptions& options, const CAppGameDataQuickRace& choices);
// The stand-in's race from the saved quick-race choices: play mode (race,
// time trial or duel; a cop chase runs as a race), laps, track, player 1's
// car and paint, difficulty, traffic, police, damage, ghost and catch-up;
// indexes past the demo tables take their last record.
inline constexpr std::uint32_t kStandInPaints = 4;
void FillStandInRunFromChoices(CGameRunSettings& run, const CAppGameDataQuickRace& choices,
                               const CAppFixedDatabase& db);
void SetStandInOptions(const SStandInOptions& options);
const SStandInOptions& GetStandInOptions();

// The stand-in for the menus that the test switches start (and the menu modes
// whose menus are not installed): the races of the command line (or of the
// saved quick-race choices) one after another with their results between,
// or the demo scene; it ends the program when the player leaves.
CAppState* NewStandInState(const char* name, std::uint32_t phase);
