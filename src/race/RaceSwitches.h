// The testers' race of the command line: its switches go straight into the
// game's run state (no start-up show, no menus), the game-run settings made
// from them. Set by the program before the game starts.
#pragma once

#include "foundation/VoskString.h"

#include <cstdint>

struct SRaceSwitches {
    // A switch asks for a race (or a picture of one).
    bool m_bStraightToRace = false;
    // The engine's demo scene in place of the race.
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
    // Prints the player's car's state once a second of race time, and the
    // results when the race ends.
    bool m_bStateLines = false;
    // A time trial (player 1 alone, with the ghost), laps and opponents (-1:
    // 4 laps and 3 opponents), the seed of the race's random numbers, and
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

class CAppFixedDatabase;
class CAppLeagueData;
class CGameRunSettings;
// Fills a run without participants with the race of the switches: player 1
// on the first start record, the opponents (kinds 3.., the second car, paints
// 1..) on the next start records of the other column, the laps and the play
// mode. Switches that do not name the field (time trial, two players,
// opponents) race a new game's quick race when the tables are given: player 1
// in the new game's car (the seventh, or the table's last when it holds
// fewer) on the table's first track, with traffic and police.
void FillRunFromSwitches(CGameRunSettings& run, const SRaceSwitches& switches,
                         const CAppFixedDatabase* db = nullptr);
// The run as the league data of a single race, as the menus would have set
// it up: the race's results go there, and the after-race menu reads them.
void FillLeagueFromRun(CAppLeagueData& league, const CGameRunSettings& run);
void SetRaceSwitches(const SRaceSwitches& switches);
const SRaceSwitches& GetRaceSwitches();
