// The saved game of the stand-in start-up (until the menus keep it): read at
// the start of a race from the player's settings folder, and after the race
// the best lap of player 1 kept as a highscore of the track and the race's
// choices kept as the quick-race choices, written back through the memory
// card.
#pragma once

#include "foundation/VoskString.h"
#include "gamedata/SavedGameFile.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CAppFixedDatabase;
class CAppGameCtrl1PlayerRace;
class CAppGameData;
class CGameRunSettings;

// The saved game's file in the settings folder (never in the data set),
// through the file system's "save:" prefix; empty without a settings folder.
VoskString StandInSaveGamePath(const CAppGameData& data);

// Reads the saved game (or its backup) into data; false (data unchanged) when
// there is none or nothing reads. An unreadable save is moved aside; what
// happened goes to load when given.
bool ReadStandInSaveGame(CAppGameData& data, const CAppFixedDatabase& db, const char* path,
                         SSavedGameLoad* load = nullptr);
// Writes data as the saved game unless the load forbids it; false when
// nothing was written.
bool WriteStandInSaveGame(CAppGameData& data, const CAppFixedDatabase& db, const char* path,
                          const SSavedGameLoad& load = SSavedGameLoad());

// The laps of a quick-race lap choice (0 for a choice without laps).
std::uint32_t StandInLapsOfChoice(std::uint32_t choice);
// Keeps a best lap (seconds) as a highscore of the track when it is one;
// true when it was taken.
bool KeepStandInBestLap(CAppGameData& data, std::int32_t trackId, float bestLap, const VoskString& name);
// The run's play mode, laps, difficulty and switches as the quick-race
// choices; with the tables also its track and player 1's car and paint.
void KeepStandInChoices(CAppGameData& data, const CGameRunSettings& run,
                        const CAppFixedDatabase* db = nullptr);

// One line of the race's results.
struct SStandInResult {
    std::int32_t m_iPosition = 0; // 0 for the winner
    VoskString m_kName;           // "Player %d" or "Driver %d"
    bool m_bHuman = false;        // player 1 at the keys: only these laps are kept
    float m_fTotal = 0.0f;
    float m_fBestLap = -1.0f; // of the laps driven; below 0 without one
    bool m_bFinished = false;
    std::vector<float> m_afLaps; // the laps driven (no estimate)
    std::int32_t m_iLapsOfRace = 0;
};
// The racers of the race by their places.
std::vector<SStandInResult> StandInResultsOf(const CAppGameCtrl1PlayerRace& race);
// The fastest lap driven by any racer and whose it is; false without one.
bool StandInBestLapOf(const std::vector<SStandInResult>& results, float& best, VoskString& name);
// The results as lines of the log; a race left lists the laps driven.
void LogStandInResults(const std::vector<SStandInResult>& results, bool left = false);
// One line of the results screen: place, name, total time and best lap; of
// a race left, the laps driven instead of a total.
VoskString StandInResultLine(std::size_t index, const SStandInResult& result, bool left = false);
