// The rules of a league run after each race: points by finishing position,
// the standings of the first four racers, the test for the league's last race
// and the unlocks of the saved game that leagues and championships earn.
#pragma once

#include "foundation/VoskString.h"

#include <cstdint>

class CAppDataManager;
class CAppGameData;
class CAppFixedDatabase;
class CAppLeagueData;
struct CAppMenuDataChampionship;
struct CAppMenuDataLeague;
struct CAppLeagueRacerData;

// Standings count at most this many racers.
constexpr std::uint32_t kLeagueStandingRows = 4;

// 4, 3, 2, 1 for positions 1 to 4; any other position earns nothing.
std::int32_t LeaguePointsForPosition(std::uint32_t position);

// The standings after a race: the run's first four racer records, each with
// its previous total, points won (nothing for a racer that did not finish
// normally) and new total, in standing order (highest total first, a human
// player above a computer racer with the same total), each given its rank.
struct SLeagueStandings {
    CAppLeagueRacerData* m_apRacers[kLeagueStandingRows] = {};
    std::uint32_t m_uiCount = 0;
};
SLeagueStandings ComputeLeagueStandings(CAppLeagueData& league);

// Whether the current race is the league's last; a league without races
// counts its race as the last. Moves the run on: the last race run becomes
// the current race and, when more follow, the current race the next one.
bool AdvanceLeagueRace(CAppLeagueData& league);

// The current championship's index (0..3) and its menu entry; false (with a
// diagnostic) when the menu data holds an index outside the tables.
bool CurrentChampionshipIndex(CAppDataManager& data, std::uint32_t& index);
// The current league of the current championship; null when either index is
// outside 0..3.
const CAppMenuDataLeague* CurrentLeagueEntry(CAppDataManager& data, std::uint32_t* championship = nullptr,
                                             std::uint32_t* league = nullptr);
// The name text of the championship record at the index; empty without one.
VoskString ChampionshipNameText(const CAppFixedDatabase& db, std::uint32_t index);

// Lock state of unlockable items by id (cars and tracks 1..40, movies 1..20).
// An id outside its range is never locked and cannot be unlocked; when it is
// not 0 a diagnostic names it.
enum class EUnlockKind {
    CAR,
    TRACK,
    MOVIE
};
bool IsUnlockable(EUnlockKind kind, std::int32_t id);
bool IsLockedItem(const CAppGameData& game, EUnlockKind kind, std::int32_t id);
// Clears the item's lock flag; a track in both directions (id and id + 20).
void UnlockItem(CAppGameData& game, EUnlockKind kind, std::int32_t id);
// The id when it names a locked item, else 0 (what a verdict leaves pending).
std::int32_t PendingIfLocked(const CAppGameData& game, EUnlockKind kind, std::int32_t id);

// Every track and car of the tables (at most the 40 flags the saved game
// holds, with a diagnostic when the tables hold more) and every movie.
void UnlockEverything(CAppGameData& game, const CAppFixedDatabase& db);
