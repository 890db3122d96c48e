// Saved game (see AppGameData.h).
#include "gamedata/AppGameData.h"

#include "engine/core/NiSystem.h"
#include "gamedata/AppFixedDatabase.h"
#include "gamedata/GameDataLog.h"
#include "gamedata/MemoryCard.h"
#include "gamedata/SaveGameStream.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// One clock for all CAppGameData objects; while it is null, ClockNow takes the engine's frame
// time.
CAppGameData::ClockFn s_pfnClock = nullptr;

float ClockNow() { return static_cast<float>(s_pfnClock ? s_pfnClock() : NiGetFrameTime()); }

// A stored time that can be a lap: finite and not under the shortest lap.
bool IsLapTime(float time) { return std::isfinite(time) && time >= CAppGameDataTrackHighscores::kMinLapTime; }

// Adds a value the reader took changed to the list, and to the debug log.
void NoteChange(std::string& changes, const VoskString& change)
{
    GameDataDiagnostic("saved game: %s", change.GetChars());
    // The separator depends on the list as it was before this note, so two notes read "first;
    // second" with none in front.
    changes += (changes.empty() ? "" : "; ") + std::string(change.GetChars());
}

// Holds a stored fraction to 0..1, noting a value outside.
void KeepFraction(float& value, const char* what, std::string& changes)
{
    // A NaN fails both comparisons and would come out as 1, so ReadFields refuses values that are
    // not finite before it calls this.
    if (value >= 0.0f && value <= 1.0f)
        return;
    // For example, -0.2 becomes 0 and 1.5 becomes 1.
    const float held = value < 0.0f ? 0.0f : 1.0f;
    NoteChange(changes, VoskString::Format("the %s %g is outside 0..1: %g is used", what, double(value),
                                           double(held)));
    value = held;
}

// Highest valid index of a table of count records (0 for an empty table).
std::uint32_t IndexLimit(std::uint32_t count) { return count > 0 ? count : 1; }

// The quick-race track index holds the direction too (id - 1 + 20 for the
// reverse way): an index names a track of the table when its forward part
// does.
bool TrackIndexInTable(std::uint32_t index, std::uint32_t tracks)
{
    // Index 23 has the forward part 3 and so needs a table of at least four tracks. The first test
    // bounds the whole index, which the remainder alone would not.
    return index < CAppGameData::kTracks && index % 20 < tracks;
}

} // namespace

// Championship -----------------------------------------------------------------

std::uint32_t CAppGameDataChampionship::CountCompletedRaces(std::uint32_t league) const
{
    // A league out of range counts as having no wins instead of reading past the array.
    if (league >= kLeagues)
        return 0;
    std::uint32_t won = 0;
    for (std::uint32_t race = 0; race < kRaces; ++race)
        won += m_aaucRaceWon[league][race] != 0 ? 1 : 0;
    return won;
}

// Highscores -------------------------------------------------------------------

std::int32_t CAppGameDataTrackHighscores::CompareByTime(const CAppGameDataTrackHighscore& entry, float time)
{
    // Gives 1 when the entry is slower than the time, -1 when it is faster and 0 when equal. A NaN
    // would make both comparisons false and pass as equal; the reader drops such times before
    // Insert.
    return (entry.m_fTime > time) - (entry.m_fTime < time);
}

// Keeps the list sorted with the shortest time first, which GetBest and IsHighscore rely on. Take
// 40, 42, 45 and a new 42: Ahead puts it at index 1, before the old 42, and Behind at index 2,
// after it. The time is not checked here, so callers filter what is no lap.
void CAppGameDataTrackHighscores::Insert(float time, const VoskString& name, Ties ties)
{
    // A time behind the last goes after it at once (a saved list is read in
    // order); otherwise bisection. Ahead, an equal time stops the search and
    // the new entry goes before it; behind, the search goes on past the
    // equal times.
    const std::int32_t count = static_cast<std::int32_t>(m_uiCount);
    // The sign of (last - time) from which the search runs: behind, a time
    // equal to the last goes after it too.
    const std::int32_t search = ties == Ties::Behind ? 1 : 0;
    // Stays at the end for an empty list or a time behind the last; the search below replaces it
    // otherwise.
    std::int32_t at = count;
    if (count > 0 && CompareByTime(m_akEntries[count - 1], time) >= search) {
        std::int32_t lo = 0;
        std::int32_t hi = count - 1;
        at = 0;
        while (lo <= hi) {
            const std::int32_t mid = (lo + hi) / 2;
            const std::int32_t r = CompareByTime(m_akEntries[mid], time);
            // With several equal times this is the one the bisection meets first, which need not
            // be the foremost.
            if (r == 0 && ties == Ties::Ahead) {
                at = mid;
                break;
            }
            // The position follows whichever bound moved, so when the loop ends it is the first
            // place whose entry is slower than the new time.
            if (r <= 0)
                lo = at = mid + 1;
            else
                hi = (at = mid) - 1;
        }
    }
    // A sixth entry drops off the end.
    if (at >= static_cast<std::int32_t>(kMaxEntries))
        return;
    // The slot that the shift fills: a new one while there is room, otherwise the last, whose
    // entry is lost. With five entries and position 2, entry 3 moves to 4 and entry 2 to 3. Going
    // from the back keeps an entry from being overwritten before it has moved.
    const std::int32_t last = count < static_cast<std::int32_t>(kMaxEntries) ? count : count - 1;
    for (std::int32_t i = last; i > at; --i)
        m_akEntries[i] = std::move(m_akEntries[i - 1]);
    m_akEntries[at].m_kName = name;
    m_akEntries[at].m_fTime = time;
    // A full list has replaced its last entry, so its count stays.
    if (m_uiCount < kMaxEntries)
        ++m_uiCount;
}

void CAppGameDataTrackHighscores::Clear()
{
    // Frees the name texts. The old times stay in the array, but the count of 0 puts them out of
    // use.
    for (std::uint32_t i = 0; i < m_uiCount; ++i)
        m_akEntries[i].m_kName = VoskString();
    m_uiCount = 0;
}

bool CAppGameDataTrackHighscores::IsHighscore(float time) const
{
    // Written as a negated comparison so that a NaN is refused too.
    if (!(time >= kMinLapTime))
        return false;
    // While a place is free, any time long enough to be a lap gets in.
    if (m_uiCount != kMaxEntries)
        return true;
    // The time has to beat the last entry: with 50 s in last place, another 50 s is no highscore.
    return m_akEntries[kMaxEntries - 1].m_fTime > time;
}

bool CAppGameDataTrackHighscores::GetBest(float& time, VoskString& name) const
{
    // Without entries both outputs are left untouched, so the caller has to look at the result
    // first.
    if (m_uiCount == 0)
        return false;
    time = m_akEntries[0].m_fTime;
    name = m_akEntries[0].m_kName;
    return true;
}

void CAppGameDataHighscores::Reset(const CAppFixedDatabase& db)
{
    // Drops all earlier times and makes one empty list per Track record, which are then filled
    // from the default best laps.
    m_kLists.assign(db.GetTrackTable()->GetRecordCount(), CAppGameDataTrackHighscores());
    const CFixedTable* defaults = db.GetTrackBestLapTimeTable();
    for (std::uint32_t i = 0; i < defaults->GetRecordCount(); ++i) {
        const auto* best = static_cast<const CTrackBestLapTime*>(defaults->GetRecordAt(i));
        // A row whose track id has no list is logged and passed over, and the remaining rows are
        // still used.
        CAppGameDataTrackHighscores* list = GetTrackHighscores(best->GetTrackId());
        if (!list) {
            GameDataDiagnostic("best lap time %d names track %d, which has no highscore list", best->GetId(),
                               best->GetTrackId());
            continue;
        }
        // The table holds hundredths and the lists hold seconds: 6250 becomes 62.5.
        list->Insert(static_cast<float>(best->GetBestLapTime()) * 0.01f, best->GetName());
    }
}

CAppGameDataTrackHighscores* CAppGameDataHighscores::GetTrackHighscores(std::int32_t trackId)
{
    // Track ids start at 1, so id 1 is list 0. Testing for less than 1 first keeps a negative id
    // from turning into a large unsigned number in the second comparison.
    if (trackId < 1 || static_cast<std::uint32_t>(trackId) > m_kLists.size())
        return nullptr;
    return &m_kLists[static_cast<std::size_t>(trackId) - 1];
}

const CAppGameDataTrackHighscores* CAppGameDataHighscores::GetTrackHighscores(std::int32_t trackId) const
{
    // Shares the range check of the other overload, which changes nothing, so casting the const
    // away has no effect on the object.
    return const_cast<CAppGameDataHighscores*>(this)->GetTrackHighscores(trackId);
}

bool CAppGameDataHighscores::GetBestHighscore(std::int32_t trackId, float& time, VoskString& name) const
{
    const CAppGameDataTrackHighscores* list = GetTrackHighscores(trackId);
    // False for an unknown track as well as for an empty list; time and name are then unchanged.
    return list && list->GetBest(time, name);
}

// Options ----------------------------------------------------------------------

void CAppGameDataOptions::Reset()
{
    // The display settings are saved before the whole object is overwritten with its defaults and
    // put back after it, so a reset of progress does not change them.
    const std::uint32_t resolution = m_uiResolution, depth = m_uiColourDepth, quality = m_uiQuality;
    *this = CAppGameDataOptions();
    m_uiResolution = resolution;
    m_uiColourDepth = depth;
    m_uiQuality = quality;
}

// Unlike Reset, this returns the display settings to their defaults as well.
void CAppGameDataOptions::ResetForNewGame() { *this = CAppGameDataOptions(); }

// Game data --------------------------------------------------------------------

CAppGameData::CAppGameData() : m_kFileName("SaveGame.dat") {}

CAppGameData::~CAppGameData() = default;

// Null goes back to the engine's frame time. Set the clock before Init or Read: both take the
// clock mark from it, and Write would otherwise subtract a mark of one clock from the time of
// another.
void CAppGameData::SetClock(ClockFn clock) { s_pfnClock = clock; }

// Shared by Init and ResetToDefaults. It leaves the locks and car paints to ResetLocks and does
// not touch the file name or the save parameters.
void CAppGameData::ResetProgress(const CAppFixedDatabase& db)
{
    m_kChampionship = CAppGameDataChampionship();
    m_kHighscores.Reset(db);
    m_kInfo = CAppGameDataInfo();
    // Play time is counted from this mark; the next Write adds what has passed since.
    m_kInfo.m_fClockMark = ClockNow();
    m_kOptions.Reset();
    m_kQuickRace = CAppGameDataQuickRace();
    // Runs after both the options and the quick race have their defaults, because it corrects
    // fields of both. The track has to be within the tables before the next call looks at its
    // lock.
    KeepQuickRaceInTables(db);
    OpenQuickRaceTrack(db);
    m_ucReverseLock = 1;
    m_ucBonus = 1;
    m_kName1 = VoskString();
    m_kName2 = VoskString();
}

void CAppGameData::KeepQuickRaceInTables(const CAppFixedDatabase& db)
{
    // IndexLimit answers at least 1, so subtracting 1 below cannot wrap around when a table is
    // empty.
    const std::uint32_t tracks = IndexLimit(db.GetTrackTable()->GetRecordCount());
    const std::uint32_t cars = IndexLimit(db.GetCarsTable()->GetRecordCount());
    const std::uint32_t presets = IndexLimit(db.GetPresetTable()->GetRecordCount());
    // With 12 tracks, index 15 becomes 11. The cap of 20 keeps the replacement in the forward
    // direction even if the table has more records.
    if (!TrackIndexInTable(m_kQuickRace.m_uiTrackIndex, tracks))
        m_kQuickRace.m_uiTrackIndex = std::min<std::uint32_t>(tracks, 20) - 1;
    if (m_kQuickRace.m_uiCarIndex1 >= cars)
        m_kQuickRace.m_uiCarIndex1 = cars - 1;
    if (m_kQuickRace.m_uiCarIndex2 >= cars)
        m_kQuickRace.m_uiCarIndex2 = cars - 1;
    // Presets are numbered from 1, so the limit itself is still valid here, whereas a car index
    // equal to its limit is not.
    if (m_kOptions.m_uiPlayer1Preset > presets)
        m_kOptions.m_uiPlayer1Preset = presets;
    if (m_kOptions.m_uiPlayer2Preset > presets)
        m_kOptions.m_uiPlayer2Preset = presets;
}

void CAppGameData::OpenQuickRaceTrack(const CAppFixedDatabase& db)
{
    // The default may name a record the tables hold locked (the tables fill
    // the ids between their tracks and the tracks' second directions with
    // such records): the new game's quick race then starts on the first
    // open track.
    auto locked = [&db](std::int32_t id) {
        // FindTrack answers the first record for an unknown id; comparing the id makes an absent
        // track count as locked, so it is not chosen.
        const CTrack* track = db.FindTrack(id);
        return !track || track->GetId() != id || track->GetLocked() == 1;
    };
    // The lock is looked up for the forward track: index 25 has the forward part 5 and asks for id
    // 6. If that one is open, the index stays as it is, direction included.
    if (!locked(static_cast<std::int32_t>(m_kQuickRace.m_uiTrackIndex % 20) + 1))
        return;
    // Takes the lowest open id and stores it less one, as a forward index. If none of the 20 is
    // open, the index is left alone.
    for (std::int32_t id = 1; id <= 20; ++id)
        if (!locked(id)) {
            m_kQuickRace.m_uiTrackIndex = static_cast<std::uint32_t>(id - 1);
            return;
        }
}

void CAppGameData::ResetLocks(const CAppFixedDatabase& db)
{
    // Slot i belongs to track id i + 1. The id comparison keeps a slot beyond the table from
    // copying the lock of the first record; such a slot becomes 0, open.
    for (std::uint32_t i = 0; i < kTracks; ++i) {
        const CTrack* track = db.FindTrack(static_cast<std::int32_t>(i + 1));
        m_aucTrackLocked[i] =
            track && track->GetId() == static_cast<std::int32_t>(i + 1) && track->GetLocked() == 1;
    }
    for (std::uint32_t i = 0; i < kCars; ++i) {
        const CCars* car = db.FindCar(static_cast<std::int32_t>(i + 1));
        m_aucCarLocked[i] = car && car->GetId() == static_cast<std::int32_t>(i + 1) && car->GetLocked() == 1;
    }
    // Movie locks follow the order of MovieIds in the first Media record. With an empty Media
    // table, or past the end of the list, the movie is null and its slot open.
    const auto* media = static_cast<const CMedia*>(db.GetMediaTable()->GetRecordAt(0));
    for (std::uint32_t i = 0; i < kMovies; ++i) {
        const CThumbnailMovie* movie =
            media ? FixedKeyRecord<CThumbnailMovie>(media->GetMovieIds(), i) : nullptr;
        m_aucMovieLocked[i] = movie && movie->GetLocked() == 1;
    }
    for (std::uint32_t& paint : m_auiCarPaint)
        paint = 0;
}

// The full options reset has to come first: ResetProgress then keeps the display settings, by now
// at their defaults, and fits the presets to the table. In the other order that fitting would be
// undone.
void CAppGameData::Init(const CAppFixedDatabase& db)
{
    m_kOptions.ResetForNewGame();
    ResetProgress(db);
    ResetLocks(db);
}

// Differs from Init in one point: the resolution, colour depth and quality chosen by the player
// survive.
void CAppGameData::ResetToDefaults(const CAppFixedDatabase& db)
{
    ResetProgress(db);
    ResetLocks(db);
}

// Brings the play time and completion up to date in this object, then writes the fields in a fixed
// order which ReadFields follows exactly. A field added, moved or resized here needs the same
// change there and a new stamp. The first failed write stops the rest through ok.
bool CAppGameData::Write(CVoskSaveGame& save)
{
    // One reading of the clock serves both lines: with a mark of 100 and a time of 160, 60 is
    // added and the mark becomes 160. Saving twice therefore counts no time twice, even if the
    // writing fails.
    const float now = ClockNow();
    m_kInfo.m_fPlayTime += now - m_kInfo.m_fClockMark;
    m_kInfo.m_fClockMark = now;
    std::uint32_t won = 0;
    for (std::uint32_t league = 0; league < CAppGameDataChampionship::kLeagues; ++league)
        won += m_kChampionship.CountCompletedRaces(league);
    // Worked out afresh from the races won, in whole percent: 5 wins give 500 / 16 = 31, and 16
    // give 100. Multiplying first keeps the division from cutting the result to 0.
    m_kInfo.m_uiCompletion = won * 100 / 16;

    bool ok = VoskSaveWriteU32(save, m_uiStamp) && VoskSaveWriteU32(save, m_kChampionship.m_uiCurrentLeague);
    for (std::uint32_t league = 0; ok && league < CAppGameDataChampionship::kLeagues; ++league) {
        ok = VoskSaveWriteU8(save, m_kChampionship.m_aucLocked[league]) &&
             VoskSaveWriteU8(save, m_kChampionship.m_aucCompleted[league]);
        for (std::uint32_t race = 0; ok && race < CAppGameDataChampionship::kRaces; ++race)
            ok = VoskSaveWriteU8(save, m_kChampionship.m_aaucRaceWon[league][race]);
    }
    // Only lap times are stored: a reader drops any other.
    for (std::size_t t = 0; ok && t < m_kHighscores.m_kLists.size(); ++t) {
        // The number of lists is not written; the reader takes it from its Track table.
        const CAppGameDataTrackHighscores& list = m_kHighscores.m_kLists[t];
        std::uint32_t laps = 0;
        // The count stands before the entries in the file, so they are counted in a pass of their
        // own. Both passes have to use the same test, or the reader would lose its place.
        for (std::uint32_t e = 0; e < list.GetCount(); ++e)
            laps += IsLapTime(list.GetAt(e).m_fTime) ? 1 : 0;
        ok = VoskSaveWriteU32(save, laps);
        for (std::uint32_t e = 0; ok && e < list.GetCount(); ++e)
            if (IsLapTime(list.GetAt(e).m_fTime))
                ok = VoskSaveWriteString(save, list.GetAt(e).m_kName, kMaxNameLength) &&
                     VoskSaveWriteF32(save, list.GetAt(e).m_fTime);
    }
    ok = ok && VoskSaveWriteF32(save, m_kInfo.m_fPlayTime) && VoskSaveWriteU32(save, m_kInfo.m_uiCompletion);
    const CAppGameDataOptions& o = m_kOptions;
    ok = ok && VoskSaveWriteF32(save, o.m_fMusicVolume) && VoskSaveWriteF32(save, o.m_fEffectsVolume) &&
         VoskSaveWriteU32(save, o.m_uiPlayer1Preset) && VoskSaveWriteU32(save, o.m_uiPlayer2Preset) &&
         VoskSaveWriteU8(save, o.m_ucFlag1) && VoskSaveWriteU8(save, o.m_ucFlag2) &&
         VoskSaveWriteF32(save, o.m_fSensitivity) && VoskSaveWriteU32(save, o.m_uiResolution) &&
         VoskSaveWriteU32(save, o.m_uiColourDepth) && VoskSaveWriteU32(save, o.m_uiQuality);
    // Car index 1, paint 1, car index 2, paint 2: the stored order.
    const CAppGameDataQuickRace& q = m_kQuickRace;
    // The loop runs on after a failure, but ok keeps the remaining values from being written.
    for (std::uint32_t value :
         {q.m_uiPlayerMode, q.m_uiPlayMode, q.m_uiTrackIndex, q.m_uiTimeOfDay, q.m_uiCarIndex1, q.m_uiPaint1,
          q.m_uiCarIndex2, q.m_uiPaint2, q.m_uiLapChoice, q.m_uiSettingA, q.m_uiRole, q.m_uiCopTimeChoice})
        ok = ok && VoskSaveWriteU32(save, value);
    for (std::uint8_t flag : {q.m_ucDamage, q.m_ucTraffic, q.m_ucPolice, q.m_ucGhostCar, q.m_ucCatchUp})
        ok = ok && VoskSaveWriteU8(save, flag);
    ok = ok && save.Write(m_aucTrackLocked, kTracks);
    // Lock and paint alternate car by car, unlike the track and movie locks, which are stored as
    // whole blocks.
    for (std::uint32_t car = 0; ok && car < kCars; ++car)
        ok = VoskSaveWriteU8(save, m_aucCarLocked[car]) && VoskSaveWriteU32(save, m_auiCarPaint[car]);
    ok = ok && save.Write(m_aucMovieLocked, kMovies) && VoskSaveWriteU8(save, m_ucReverseLock) &&
         VoskSaveWriteString(save, m_kName1, kMaxNameLength) &&
         VoskSaveWriteString(save, m_kName2, kMaxNameLength);
    return ok;
}

// Works on local texts and hands them out at the end, so reason and changes may each be null.
// After a success the reason is empty, and after a failure the changes are, even if some were
// noted before the save was refused.
bool CAppGameData::Read(CVoskSaveGame& save, const CAppFixedDatabase& db, VoskString* reason,
                        VoskString* changes)
{
    VoskString why;
    std::string changed;
    const bool ok = ReadWhole(save, db, why, changed);
    if (!ok)
        GameDataDiagnostic("saved game: %s; not read", why.GetChars());
    if (reason)
        *reason = ok ? VoskString() : why;
    if (changes)
        *changes = VoskString(ok ? changed.c_str() : "");
    return ok;
}

// Checks the stamp, reads the fields into a separate object, makes sure that nothing is left over
// and only then takes the result over.
bool CAppGameData::ReadWhole(CVoskSaveGame& save, const CAppFixedDatabase& db, VoskString& why,
                             std::string& changes)
{
    CVoskSaveReader in(save);
    std::uint32_t stamp = 0;
    if (!in.ReadU32(stamp)) {
        why = "it is empty";
        return false;
    }
    // Compared before anything else is read, because the layout of the fields after it depends on
    // the format.
    if (stamp != kStamp) {
        why = VoskString::Format("it is of another version of the game (format %u, this game reads %u)",
                                 stamp, kStamp);
        return false;
    }
    // Every stored field is read into the copy; the rest is taken over.
    CAppGameData read;
    // These three are not in the save; without the copies the assignment at the end would replace
    // them with the values of a new object.
    read.m_kFileName = m_kFileName;
    read.m_uiSaveParameterA = m_uiSaveParameterA;
    read.m_uiSaveParameterB = m_uiSaveParameterB;
    if (!read.ReadFields(in, db, why, changes)) {
        // An empty text means that the data simply ran out; a value out of range has already given
        // its own reason through fail.
        if (why.IsEmpty())
            why = VoskString::Format(
                "it is cut short, damaged or made with another number of tracks (this game "
                "has %u)",
                db.GetTrackTable()->GetRecordCount());
        return false;
    }
    // Nothing may follow the second name: a save made with another Track
    // table would otherwise be taken with its fields shifted.
    if (!in.AtEnd()) {
        why = VoskString::Format("it is longer than a save of this game: damaged or made with another number "
                                 "of tracks (this game has %u)",
                                 db.GetTrackTable()->GetRecordCount());
        return false;
    }
    // No check is left after this point. The game data is replaced in one step below, so a refused
    // save leaves the present state as it was.
    in.Finish();
    *this = std::move(read);
    return true;
}

// Runs on the temporary object of ReadWhole, so stopping halfway does no harm to the current game.
// It returns false with an empty reason when the data ends early and with a text when a value
// cannot be used. Some bad values are repaired instead and noted in changes.
bool CAppGameData::ReadFields(CVoskSaveReader& in, const CAppFixedDatabase& db, VoskString& why,
                              std::string& changes)
{
    // Sets the reason and answers false, so that a check can do both in one return statement.
    auto fail = [&why](const char* what) {
        why = what;
        return false;
    };
    CAppGameDataChampionship& c = m_kChampionship;
    if (!in.ReadU32(c.m_uiCurrentLeague))
        return false;
    // One past the last league is allowed: kAllUnlocked stands for a championship with nothing
    // left to unlock.
    if (c.m_uiCurrentLeague > CAppGameDataChampionship::kAllUnlocked)
        return fail("last unlocked championship outside 0..4");
    for (std::uint32_t league = 0; league < CAppGameDataChampionship::kLeagues; ++league) {
        if (!in.ReadU8(c.m_aucLocked[league]) || !in.ReadU8(c.m_aucCompleted[league]) ||
            !in.ReadBytes(c.m_aaucRaceWon[league], CAppGameDataChampionship::kRaces))
            return false;
    }
    // One list per Track record: the number of lists is not stored.
    m_kHighscores.m_kLists.assign(db.GetTrackTable()->GetRecordCount(), CAppGameDataTrackHighscores());
    CVoskSaveTextShare names;
    VoskString name;
    std::uint32_t track = 0;
    for (CAppGameDataTrackHighscores& list : m_kHighscores.m_kLists) {
        // Counted from 1 so that the messages name the track as its id does.
        ++track;
        std::uint32_t count = 0, laps = 0;
        if (!in.ReadU32(count))
            return false;
        // Bounds the loop below when the count is damaged. A list may still hold more than fits;
        // Insert then keeps the best.
        if (count > kMaxStoredEntries)
            return fail("a highscore list holds too many entries");
        for (std::uint32_t e = 0; e < count; ++e) {
            float time = 0.0f;
            // Name and time are both taken from the stream before the time is judged, so a dropped
            // entry does not shift the fields after it.
            if (!in.ReadString(name, kMaxNameLength, &names) || !in.ReadF32(time))
                return false;
            // A time that is no lap (too short, not finite) is dropped, so
            // it never stands as a best lap; the rest of the save stays.
            if (!IsLapTime(time)) {
                NoteChange(changes, VoskString::Format("the highscore time %g s of %s on track %u is no lap "
                                                       "time: dropped",
                                                       double(time), name.GetChars(), track));
                continue;
            }
            ++laps;
            // The entries arrive in their saved order, and Behind keeps equal times in that order;
            // Ahead would turn them round on each load.
            list.Insert(time, name, CAppGameDataTrackHighscores::Ties::Behind);
        }
        // Dropped entries are not counted here: a list of seven with one bad time is reported as
        // six.
        if (laps > CAppGameDataTrackHighscores::kMaxEntries)
            NoteChange(changes,
                       VoskString::Format("the highscore list of track %u holds %u times: the best %u "
                                          "are kept",
                                          track, laps, CAppGameDataTrackHighscores::kMaxEntries));
    }
    if (!in.ReadF32(m_kInfo.m_fPlayTime) || !in.ReadU32(m_kInfo.m_uiCompletion))
        return false;
    // Write adds to this number, so a NaN or an infinity would stay in it from then on.
    if (!std::isfinite(m_kInfo.m_fPlayTime))
        return fail("the play time is not a number");
    // The mark is not stored. Starting it at the moment of loading keeps the time between two
    // sessions out of the play time.
    m_kInfo.m_fClockMark = ClockNow();

    CAppGameDataOptions& o = m_kOptions;
    if (!in.ReadF32(o.m_fMusicVolume) || !in.ReadF32(o.m_fEffectsVolume) ||
        !in.ReadU32(o.m_uiPlayer1Preset) || !in.ReadU32(o.m_uiPlayer2Preset) || !in.ReadU8(o.m_ucFlag1) ||
        !in.ReadU8(o.m_ucFlag2) || !in.ReadF32(o.m_fSensitivity) || !in.ReadU32(o.m_uiResolution) ||
        !in.ReadU32(o.m_uiColourDepth) || !in.ReadU32(o.m_uiQuality))
        return false;
    // A value that is not finite refuses the save, while a finite one outside 0..1 is only held to
    // the range below. This test has to come first, since KeepFraction would turn a NaN into 1.
    if (!std::isfinite(o.m_fMusicVolume) || !std::isfinite(o.m_fEffectsVolume) ||
        !std::isfinite(o.m_fSensitivity))
        return fail("a volume or the sensitivity is not a number");
    KeepFraction(o.m_fMusicVolume, "music volume", changes);
    KeepFraction(o.m_fEffectsVolume, "effects volume", changes);
    KeepFraction(o.m_fSensitivity, "controller sensitivity", changes);
    const std::uint32_t presets = IndexLimit(db.GetPresetTable()->GetRecordCount());
    for (std::uint32_t* preset : {&o.m_uiPlayer1Preset, &o.m_uiPlayer2Preset}) {
        // Presets are numbered from 1, so 0 is replaced as well. The note is made before the
        // assignment because it quotes the old number.
        if (*preset < 1 || *preset > presets) {
            NoteChange(changes, VoskString::Format("the input preset %u of player %d is not in the table: "
                                                   "preset 1 is used",
                                                   *preset, preset == &o.m_uiPlayer1Preset ? 1 : 2));
            *preset = 1;
        }
    }

    CAppGameDataQuickRace& q = m_kQuickRace;
    // The pointers stand in the order in which Write lists the values, with each paint after its
    // car.
    for (std::uint32_t* value : {&q.m_uiPlayerMode, &q.m_uiPlayMode, &q.m_uiTrackIndex, &q.m_uiTimeOfDay,
                                 &q.m_uiCarIndex1, &q.m_uiPaint1, &q.m_uiCarIndex2, &q.m_uiPaint2,
                                 &q.m_uiLapChoice, &q.m_uiSettingA, &q.m_uiRole, &q.m_uiCopTimeChoice})
        if (!in.ReadU32(*value))
            return false;
    for (std::uint8_t* flag : {&q.m_ucDamage, &q.m_ucTraffic, &q.m_ucPolice, &q.m_ucGhostCar, &q.m_ucCatchUp})
        if (!in.ReadU8(*flag))
            return false;
    const std::uint32_t tracks = IndexLimit(db.GetTrackTable()->GetRecordCount());
    const std::uint32_t cars = IndexLimit(db.GetCarsTable()->GetRecordCount());
    // Quick-race values out of range refuse the whole save; they are not repaired like the
    // options.
    if (q.m_uiPlayerMode > 1 || q.m_uiPlayMode > 3)
        return fail("quick-race player or play mode out of range");
    // The same test as in KeepQuickRaceInTables, so an index for the reverse direction is accepted
    // when its forward track is in the table.
    if (!TrackIndexInTable(q.m_uiTrackIndex, tracks))
        return fail("quick-race track is not in the Track table");
    // The limit is at least 1, so index 0 passes even with an empty Cars table.
    if (q.m_uiCarIndex1 >= cars || q.m_uiCarIndex2 >= cars)
        return fail("quick-race car is not in the Cars table");
    if (q.m_uiPaint1 >= kMaxPaints || q.m_uiPaint2 >= kMaxPaints)
        return fail("quick-race paint out of range");
    if (q.m_uiLapChoice > 5 || q.m_uiSettingA > 2 || q.m_uiCopTimeChoice > 2)
        return fail("quick-race laps, setting A or difficulty out of range");

    if (!in.ReadBytes(m_aucTrackLocked, kTracks))
        return false;
    for (std::uint32_t car = 0; car < kCars; ++car) {
        if (!in.ReadU8(m_aucCarLocked[car]) || !in.ReadU32(m_auiCarPaint[car]))
            return false;
        // Checked car by car, apart from the two paints of the quick race tested above.
        if (m_auiCarPaint[car] >= kMaxPaints)
            return fail("car paint out of range");
    }
    // The second name is the last stored field; ReadWhole expects the end of the data right after
    // it.
    return in.ReadBytes(m_aucMovieLocked, kMovies) && in.ReadU8(m_ucReverseLock) &&
           in.ReadString(m_kName1, kMaxNameLength) && in.ReadString(m_kName2, kMaxNameLength);
}
