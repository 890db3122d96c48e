// The player's progress between runs: championship state, best-lap lists per
// track, play time and completion, options, the last quick-race choices, lock
// flags of tracks, cars and movies, car paints and the names last entered. It
// is written into a save buffer byte for byte in a fixed layout (stamp 22) and
// read back; a read that fails at any point changes nothing.
#pragma once

#include "foundation/VoskString.h"

#include <cstdint>
#include <string>
#include <vector>

class CAppFixedDatabase;
class CVoskSaveGame;
class CVoskSaveReader;

struct CAppGameDataChampionship {
    static constexpr std::uint32_t kLeagues = 4;
    static constexpr std::uint32_t kRaces = 4;

    // The championship unlocked last (0..3; 4 once the last one is done).
    std::uint32_t m_uiCurrentLeague = 0;
    static constexpr std::uint32_t kAllUnlocked = kLeagues;
    std::uint8_t m_aucLocked[kLeagues] = {0, 1, 1, 1};
    std::uint8_t m_aucCompleted[kLeagues] = {};
    std::uint8_t m_aaucRaceWon[kLeagues][kRaces] = {};

    // Nonzero race-won bytes of the league (0 outside 0..3).
    std::uint32_t CountCompletedRaces(std::uint32_t league) const;
};

struct CAppGameDataTrackHighscore {
    VoskString m_kName;
    float m_fTime = 0.0f;
};

// Best times first, at most five entries, held in place (a saved game's
// forty lists take no block each).
class CAppGameDataTrackHighscores {
public:
    static constexpr std::uint32_t kMaxEntries = 5;

    // Sign of the entry's time minus the time.
    static std::int32_t CompareByTime(const CAppGameDataTrackHighscore& entry, float time);
    // Where an entry goes among equal times: a lap just driven goes ahead of
    // them; an entry read back from a saved list goes behind them, so the
    // list keeps the order it was saved in.
    enum class Ties {
        Ahead,
        Behind
    };
    // Inserts at the sorted place and drops a sixth.
    void Insert(float time, const VoskString& name, Ties ties = Ties::Ahead);
    // The shortest time that is a lap: the game keeps none below it.
    static constexpr float kMinLapTime = 0.1f;
    // Below the shortest lap never; otherwise when the list is not full or its
    // fifth time is greater (a tie does not qualify).
    bool IsHighscore(float time) const;
    // False for an empty list.
    bool GetBest(float& time, VoskString& name) const;
    void Clear();
    std::uint32_t GetCount() const { return m_uiCount; }
    const CAppGameDataTrackHighscore& GetAt(std::uint32_t index) const { return m_akEntries[index]; }

private:
    CAppGameDataTrackHighscore m_akEntries[kMaxEntries];
    std::uint32_t m_uiCount = 0;
};

// One list per Track record, in table order.
class CAppGameDataHighscores {
public:
    // Empty lists, one per Track record, filled with the default best laps of
    // the TrackBestLapTime table (hundredths of a second).
    void Reset(const CAppFixedDatabase& db);
    void Clear() { m_kLists.clear(); }
    std::uint32_t GetListCount() const { return static_cast<std::uint32_t>(m_kLists.size()); }
    // The list of a track id 1..count; null for any other id.
    CAppGameDataTrackHighscores* GetTrackHighscores(std::int32_t trackId);
    const CAppGameDataTrackHighscores* GetTrackHighscores(std::int32_t trackId) const;
    // False for an unknown track or an empty list.
    bool GetBestHighscore(std::int32_t trackId, float& time, VoskString& name) const;

private:
    friend class CAppGameData;
    std::vector<CAppGameDataTrackHighscores> m_kLists;
};

struct CAppGameDataInfo {
    float m_fPlayTime = 0.0f;
    float m_fClockMark = 0.0f; // engine clock when the play time was brought up to date
    std::uint32_t m_uiCompletion = 0;
};

struct CAppGameDataOptions {
    float m_fMusicVolume = 1.0f;
    float m_fEffectsVolume = 1.0f;
    std::uint32_t m_uiPlayer1Preset = 1;
    std::uint32_t m_uiPlayer2Preset = 4;
    std::uint8_t m_ucFlag1 = 1;
    std::uint8_t m_ucFlag2 = 1;
    float m_fSensitivity = 0.5f;
    std::uint32_t m_uiResolution = 7;
    std::uint32_t m_uiColourDepth = 0;
    std::uint32_t m_uiQuality = 1;

    // Every value; the display values only here.
    void ResetForNewGame();
    // Every value but resolution, colour depth and quality.
    void Reset();
};

struct CAppGameDataQuickRace {
    std::uint32_t m_uiPlayerMode = 0;
    std::uint32_t m_uiPlayMode = 0;
    std::uint32_t m_uiTrackIndex = 17;
    std::uint32_t m_uiTimeOfDay = 0;
    std::uint32_t m_uiCarIndex1 = 6;
    std::uint32_t m_uiCarIndex2 = 6;
    std::uint32_t m_uiPaint1 = 0;
    std::uint32_t m_uiPaint2 = 0;
    std::uint32_t m_uiLapChoice = 1;
    // The race's setting A: the difficulty its computer drivers get (the
    // racer set-up stores 1 when accepted).
    std::uint32_t m_uiSettingA = 1;
    std::uint32_t m_uiRole = 0;
    std::uint8_t m_ucDamage = 1;
    std::uint8_t m_ucTraffic = 1;
    std::uint8_t m_ucPolice = 1;
    std::uint8_t m_ucGhostCar = 1;
    std::uint8_t m_ucCatchUp = 1;
    // The racer set-up's difficulty: a chase's countdown (0 300 s, 1 240 s,
    // 2 210 s).
    std::uint32_t m_uiCopTimeChoice = 1;

    bool operator==(const CAppGameDataQuickRace&) const = default;
};

class CAppGameData {
public:
    static constexpr std::uint32_t kStamp = 22;
    static constexpr std::uint32_t kTracks = 40;
    static constexpr std::uint32_t kCars = 40;
    static constexpr std::uint32_t kMovies = 20;
    // More entries than this in one stored list make a read fail.
    static constexpr std::uint32_t kMaxStoredEntries = 64;
    // Paint indices above this fail a read (a car has at most 16 colour sets).
    static constexpr std::uint32_t kMaxPaints = 16;
    static constexpr std::uint32_t kMaxNameLength = 255;

    CAppGameData();
    virtual ~CAppGameData();
    CAppGameData(const CAppGameData&) = default;
    CAppGameData& operator=(const CAppGameData&) = default;
    CAppGameData(CAppGameData&&) = default;
    CAppGameData& operator=(CAppGameData&&) = default;

    // The new-game state from the loaded database: progress, the options with
    // their display values, lock flags and paints. The quick-race track, car
    // and preset defaults are kept within the tables.
    void Init(const CAppFixedDatabase& db);
    // Starts over: the new-game state, but resolution, colour depth and
    // quality keep their values.
    void ResetToDefaults(const CAppFixedDatabase& db);
    // Deletes the highscore lists.
    void Clear() { m_kHighscores.Clear(); }

    // Brings the play time and completion up to date, then appends the
    // stream; false when the buffer cannot take it all.
    bool Write(CVoskSaveGame& save);
    // Reads a whole stream into a copy and takes it only when every field was
    // read and is in range and no byte is left over; false changes nothing
    // and says why in reason (when given). Values it takes changed are listed
    // in changes (when given; "; " between them, empty when there are none):
    // highscore times that are no lap (under the shortest lap, not finite)
    // and times past a list's five are dropped (the writer stores none),
    // volumes and the sensitivity are held to 0..1, input presets outside
    // the table become preset 1.
    bool Read(CVoskSaveGame& save, const CAppFixedDatabase& db, VoskString* reason = nullptr,
              VoskString* changes = nullptr);

    // The clock of the play time (the engine's frame time unless set; null
    // puts it back).
    using ClockFn = double (*)();
    static void SetClock(ClockFn clock);

    const VoskString& GetFileName() const { return m_kFileName; }
    std::uint32_t GetSaveParameterA() const { return m_uiSaveParameterA; }
    std::uint32_t GetSaveParameterB() const { return m_uiSaveParameterB; }
    std::uint32_t GetStamp() const { return m_uiStamp; }

    CAppGameDataChampionship& GetChampionship() { return m_kChampionship; }
    CAppGameDataHighscores& GetHighscores() { return m_kHighscores; }
    const CAppGameDataHighscores& GetHighscores() const { return m_kHighscores; }
    CAppGameDataInfo& GetInfo() { return m_kInfo; }
    CAppGameDataOptions& GetOptions() { return m_kOptions; }
    const CAppGameDataOptions& GetOptions() const { return m_kOptions; }
    CAppGameDataQuickRace& GetQuickRace() { return m_kQuickRace; }
    const CAppGameDataQuickRace& GetQuickRace() const { return m_kQuickRace; }

    std::uint8_t GetTrackLocked(std::uint32_t i) const { return i < kTracks ? m_aucTrackLocked[i] : 0; }
    void SetTrackLocked(std::uint32_t i, std::uint8_t flag)
    {
        if (i < kTracks)
            m_aucTrackLocked[i] = flag;
    }
    std::uint8_t GetCarLocked(std::uint32_t i) const { return i < kCars ? m_aucCarLocked[i] : 0; }
    void SetCarLocked(std::uint32_t i, std::uint8_t flag)
    {
        if (i < kCars)
            m_aucCarLocked[i] = flag;
    }
    std::uint8_t GetMovieLocked(std::uint32_t i) const { return i < kMovies ? m_aucMovieLocked[i] : 0; }
    void SetMovieLocked(std::uint32_t i, std::uint8_t flag)
    {
        if (i < kMovies)
            m_aucMovieLocked[i] = flag;
    }
    // The first championship bonus is still to be given (1 in a new saved
    // game; the stored stream has no place for it, so a loaded game has 1).
    std::uint8_t GetBonusFlag() const { return m_ucBonus; }
    void SetBonusFlag(std::uint8_t flag) { m_ucBonus = flag; }
    std::uint8_t GetReverseLock() const { return m_ucReverseLock; }
    void SetReverseLock(std::uint8_t flag) { m_ucReverseLock = flag; }
    std::uint32_t GetCarPaint(std::uint32_t i) const { return i < kCars ? m_auiCarPaint[i] : 0; }
    void SetCarPaint(std::uint32_t i, std::uint32_t paint)
    {
        if (i < kCars)
            m_auiCarPaint[i] = paint;
    }
    const VoskString& GetName(std::uint32_t player) const { return player == 0 ? m_kName1 : m_kName2; }
    void SetName(std::uint32_t player, const VoskString& name) { (player == 0 ? m_kName1 : m_kName2) = name; }

private:
    void ResetProgress(const CAppFixedDatabase& db);
    void ResetLocks(const CAppFixedDatabase& db);
    void KeepQuickRaceInTables(const CAppFixedDatabase& db);
    void OpenQuickRaceTrack(const CAppFixedDatabase& db);
    bool ReadWhole(CVoskSaveGame& save, const CAppFixedDatabase& db, VoskString& why, std::string& changes);
    bool ReadFields(CVoskSaveReader& in, const CAppFixedDatabase& db, VoskString& why, std::string& changes);

    VoskString m_kFileName;
    std::uint32_t m_uiSaveParameterA = 2;
    std::uint32_t m_uiSaveParameterB = 99999;
    std::uint32_t m_uiStamp = kStamp;
    CAppGameDataChampionship m_kChampionship;
    CAppGameDataHighscores m_kHighscores;
    CAppGameDataInfo m_kInfo;
    CAppGameDataOptions m_kOptions;
    CAppGameDataQuickRace m_kQuickRace;
    std::uint8_t m_aucTrackLocked[kTracks] = {};
    std::uint8_t m_aucCarLocked[kCars] = {};
    std::uint8_t m_aucMovieLocked[kMovies] = {};
    std::uint8_t m_ucReverseLock = 1;
    std::uint8_t m_ucBonus = 1;
    std::uint32_t m_auiCarPaint[kCars] = {};
    VoskString m_kName1;
    VoskString m_kName2;
};
