// The league rules (see LeagueRules.h).
#include "menu/game/afterrace/LeagueRules.h"

#include "gamedata/AppDataManager.h"
#include "gamedata/AppFixedDatabase.h"
#include "gamedata/AppGameData.h"
#include "gamedata/AppMenuData.h"
#include "gamedata/GameDataLog.h"
#include "gamedata/LeagueData.h"
#include "menu/game/AppMenuTexts.h"

#include <algorithm>

namespace {

// Turns finishing positions into points and standings, moves a league run on to its next race,
// finds the current championship and league in the menu data, and reads or clears the saved game's
// lock flags. No state is kept here: results go into the racer records, the run or the saved game
// handed in. ComputeLeagueStandings adds to the stored totals and AdvanceLeagueRace steps the
// stored race index, so a second call for the same race would count it twice. The unlock functions
// take ids that start at 1 and turn them into flag indices that start at 0.
constexpr std::int32_t kPoints[kLeagueStandingRows] = {4, 3, 2, 1};
// The reverse direction of a track has its id + 20.
constexpr std::int32_t kRulesReverseOffset = 20;

// The sort key of a racer: twice its total, one more for a human player, so
// that at equal totals a human player stands above a computer racer.
std::int64_t StandingKey(const CAppLeagueRacerData& racer)
{
    // Widened to 64 bits before doubling, so a total near the int32 limit cannot overflow. With 7
    // points a human player gets key 15 and a computer racer 14, while a computer racer with 8
    // points gets 16: the extra one only settles ties.
    const std::int64_t key = std::int64_t{racer.GetTotalPoints()} * 2;
    return racer.m_uiRacerId == 1 || racer.m_uiRacerId == 2 ? key + 1 : key;
}

std::uint32_t ItemLimit(EUnlockKind kind)
{
    return kind == EUnlockKind::MOVIE ? CAppGameData::kMovies
           : kind == EUnlockKind::CAR ? CAppGameData::kCars
                                      : CAppGameData::kTracks;
}

const char* ItemName(EUnlockKind kind)
{
    return kind == EUnlockKind::MOVIE ? "movie" : kind == EUnlockKind::CAR ? "car" : "track";
}

// The number of records of the table, at most the flags the saved game has.
std::uint32_t FlagCount(const CFixedTable* table, std::uint32_t flags, const char* what)
{
    // A missing table counts as empty, so nothing of that kind is unlocked.
    const std::uint32_t records = table ? table->GetRecordCount() : 0;
    if (records > flags)
        GameDataDiagnostic("unlocking every %s: the table holds %u records, the saved game %u flags", what,
                           records, flags);
    return std::min(records, flags);
}

} // namespace

std::int32_t LeaguePointsForPosition(std::uint32_t position)
{
    // The lower bound is tested first, so position 0 never reaches the subtraction, which would
    // wrap.
    return position >= 1 && position <= kLeagueStandingRows ? kPoints[position - 1] : 0;
}

// An insertion sort: each racer's new total is worked out, then the racer is placed among those
// already sorted. The result holds the pointers GetRacer returned, not copies, so it is usable
// only as long as those records live.
SLeagueStandings ComputeLeagueStandings(CAppLeagueData& league)
{
    SLeagueStandings standings;
    std::int64_t keys[kLeagueStandingRows] = {};
    // Racers after the fourth record are left untouched: no points, no new total and no rank.
    const std::uint32_t count = std::min(league.GetRacerCount(), kLeagueStandingRows);
    for (std::uint32_t i = 0; i < count; ++i) {
        CAppLeagueRacerData* racer = league.GetRacer(i);
        const std::int32_t previous = racer->GetTotalPoints();
        const std::int32_t won = racer->GetStatus() == CAppLeagueRacerData::STATUS_FINISHED
                                     ? LeaguePointsForPosition(racer->GetPosition())
                                     : 0;
        racer->SetPreviousTotal(previous);
        racer->SetPointsWon(won);
        // Summed in 64 bits and clamped, so a total at the int32 limit stays there instead of
        // overflowing.
        racer->SetTotalPoints(static_cast<std::int32_t>(
            std::clamp<std::int64_t>(std::int64_t{previous} + won, INT32_MIN, INT32_MAX)));

        // Halving search of the descending list: an equal key is the place,
        // and the new racer goes ahead of it.
        const std::int64_t key = StandingKey(*racer);
        // With keys 16, 12, 8 and a new key 10, probe 1 finds 12 and moves low to 2, probe 2 finds
        // 8 and moves high to 1, and low (2) is the place. A new key 12 stops at probe 1 and
        // pushes the older 12 down.
        std::int32_t low = 0;
        std::int32_t high = static_cast<std::int32_t>(standings.m_uiCount) - 1;
        std::int32_t place = -1;
        while (low <= high) {
            const std::int32_t probe = (low + high) / 2;
            if (keys[probe] == key) {
                place = probe;
                break;
            }
            if (keys[probe] > key)
                low = probe + 1;
            else
                high = probe - 1;
        }
        if (place < 0)
            place = low;
        // Runs from the end so that each entry is copied before it is overwritten.
        for (std::int32_t j = static_cast<std::int32_t>(standings.m_uiCount); j > place; --j) {
            keys[j] = keys[j - 1];
            standings.m_apRacers[j] = standings.m_apRacers[j - 1];
        }
        keys[place] = key;
        standings.m_apRacers[place] = racer;
        ++standings.m_uiCount;
    }
    // Ranks wait until every racer is placed, because a later insertion can still push an earlier
    // racer down.
    for (std::uint32_t j = 0; j < standings.m_uiCount; ++j)
        standings.m_apRacers[j]->SetStandingRank(static_cast<std::int32_t>(j + 1));
    return standings;
}

bool AdvanceLeagueRace(CAppLeagueData& league)
{
    const std::uint32_t races = league.GetRaceCount();
    league.m_uiLastRaceRun = league.m_uiCurrentRace;
    // Zero races is tested first because races - 1 would wrap. With 4 races and current race 2,
    // the call leaves last run 2 and current 3 and returns false; the next call sets last run 3,
    // keeps current 3 and returns true.
    if (races == 0 || league.m_uiCurrentRace >= races - 1) {
        // Never past the last race (a run left beyond it stays there).
        if (races > 0 && league.m_uiCurrentRace > races - 1)
            league.m_uiLastRaceRun = league.m_uiCurrentRace = races - 1;
        return true;
    }
    ++league.m_uiCurrentRace;
    return false;
}

bool CurrentChampionshipIndex(CAppDataManager& data, std::uint32_t& index)
{
    // The index is written even when the check fails, so callers must not use it after a false
    // result.
    index = data.GetMenuData().m_uiCurrentChampionship;
    if (index < CAppMenuData::kChampionships)
        return true;
    GameDataDiagnostic("current championship %u is outside 0..%u", index, CAppMenuData::kChampionships - 1);
    return false;
}

const CAppMenuDataLeague* CurrentLeagueEntry(CAppDataManager& data, std::uint32_t* championship,
                                             std::uint32_t* league)
{
    std::uint32_t c = 0;
    if (!CurrentChampionshipIndex(data, c))
        return nullptr;
    const CAppMenuDataChampionship& entry = data.GetMenuData().GetChampionship(c);
    // The entry's m_uiValue is the index of its current league. Both optional outputs are written
    // only after this check, so a null result leaves them as they were.
    if (entry.m_uiValue >= CAppGameDataChampionship::kRaces) {
        GameDataDiagnostic("current league %u of championship %u is outside 0..3", entry.m_uiValue, c);
        return nullptr;
    }
    if (championship)
        *championship = c;
    if (league)
        *league = entry.m_uiValue;
    return &entry.m_akLeagues[entry.m_uiValue];
}

VoskString ChampionshipNameText(const CAppFixedDatabase& db, std::uint32_t index)
{
    const CFixedTable* table = db.GetChampionshipTable();
    const auto* record = table ? dynamic_cast<const CChampionship*>(table->GetRecordAt(index)) : nullptr;
    return record ? GetText(record->GetNameId()) : VoskString();
}

bool IsUnlockable(EUnlockKind kind, std::int32_t id)
{
    if (id >= 1 && static_cast<std::uint32_t>(id) <= ItemLimit(kind))
        return true;
    if (id != 0)
        GameDataDiagnostic("unlock of %s %d ignored: the saved game holds ids 1..%u", ItemName(kind), id,
                           ItemLimit(kind));
    return false;
}

bool IsLockedItem(const CAppGameData& game, EUnlockKind kind, std::int32_t id)
{
    // The same range as IsUnlockable but without a diagnostic, so PendingIfLocked, which calls
    // both, reports a bad id once.
    if (id < 1 || static_cast<std::uint32_t>(id) > ItemLimit(kind))
        return false;
    const auto index = static_cast<std::uint32_t>(id - 1);
    switch (kind) {
    case EUnlockKind::CAR:
        return game.GetCarLocked(index) != 0;
    case EUnlockKind::TRACK:
        return game.GetTrackLocked(index) != 0;
    case EUnlockKind::MOVIE:
        return game.GetMovieLocked(index) != 0;
    }
    return false;
}

void UnlockItem(CAppGameData& game, EUnlockKind kind, std::int32_t id)
{
    if (!IsUnlockable(kind, id))
        return;
    const auto index = static_cast<std::uint32_t>(id - 1);
    switch (kind) {
    case EUnlockKind::CAR:
        game.SetCarLocked(index, 0);
        break;
    case EUnlockKind::TRACK:
        game.SetTrackLocked(index, 0);
        game.SetTrackLocked(index + kRulesReverseOffset, 0);
        break;
    case EUnlockKind::MOVIE:
        game.SetMovieLocked(index, 0);
        break;
    }
}

std::int32_t PendingIfLocked(const CAppGameData& game, EUnlockKind kind, std::int32_t id)
{
    // A locked car 7 gives 7; once it is unlocked the same call gives 0.
    return IsUnlockable(kind, id) && IsLockedItem(game, kind, id) ? id : 0;
}

void UnlockEverything(CAppGameData& game, const CAppFixedDatabase& db)
{
    const std::uint32_t tracks = FlagCount(db.GetTrackTable(), CAppGameData::kTracks, "track");
    for (std::uint32_t i = 0; i < tracks; ++i)
        game.SetTrackLocked(i, 0);
    const std::uint32_t cars = FlagCount(db.GetCarsTable(), CAppGameData::kCars, "car");
    for (std::uint32_t i = 0; i < cars; ++i)
        game.SetCarLocked(i, 0);
    // Movies are not counted from a table: each movie flag is cleared.
    for (std::uint32_t i = 0; i < CAppGameData::kMovies; ++i)
        game.SetMovieLocked(i, 0);
}
