// Installs the game's own services into the application frame: the data
// manager, the physics options and template names, and the root state's phase
// states chosen by the start-up modes. The program calls it once before it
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

// The state of a phase (boot 0, initialise 1, run 2, finalise 3) for a menu
// mode and game mode: the boot state always; initialise and finalise by the
// menu mode (0 full, 1 quick start, 2 empty markers, others none); run by the
// game mode (0 and 3 race, 1 no race, 2 empty marker, others none).
void CreateGamePhaseState(CVoskRCPtr<CAppState>& out, std::uint32_t phase, std::uint32_t menuMode,
                          std::uint32_t gameMode);
