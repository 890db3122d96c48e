// The menus' current race selection: run type, modes and switches, the races
// of the set-up with the index of the next one, and the racers. The data
// manager turns it into game-run settings just before a race.
#pragma once

#include "foundation/VoskArray.h"

#include <bit>
#include <cstdint>

// One race of the selection.
struct CAppLeagueTrackData {
    std::uint32_t m_uiTrackId = 0;
    std::uint32_t m_uiTimeOfDay = 0;
    std::uint32_t m_uiLapCount = 0;
};

// One participant: R1 car id, R2 paint, R3 input preset, R5 turbo reserve,
// R6 role, R7 start position; R8..R11 the results the race writes back:
// status, race time and best lap (seconds, stored as float bits) and the
// finishing position (1-based); R12..R15 the league standings: total before
// the race, points won in it, total after it and the standing rank.
struct CAppLeagueRacerData {
    // The result status: finished, a total loss, or the chase decided
    // against this racer.
    enum EStatus : std::uint32_t {
        STATUS_FINISHED = 0,
        STATUS_TOTAL_LOSS = 1,
        STATUS_CHASE_LOST = 2
    };

    std::uint32_t m_uiRacerId = 0;
    std::uint32_t m_auiValues[15] = {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0};

    // Value Rn, n = 1..15 (0 outside).
    std::uint32_t Get(std::uint32_t n) const { return n >= 1 && n <= 15 ? m_auiValues[n - 1] : 0; }
    void Set(std::uint32_t n, std::uint32_t value)
    {
        if (n >= 1 && n <= 15)
            m_auiValues[n - 1] = value;
    }

    std::int32_t GetRole() const { return static_cast<std::int32_t>(Get(6)); }
    std::uint32_t GetStatus() const { return Get(8); }
    void SetStatus(std::uint32_t status) { Set(8, status); }
    float GetRaceTime() const { return std::bit_cast<float>(Get(9)); }
    void SetRaceTime(float seconds) { Set(9, std::bit_cast<std::uint32_t>(seconds)); }
    float GetBestLap() const { return std::bit_cast<float>(Get(10)); }
    void SetBestLap(float seconds) { Set(10, std::bit_cast<std::uint32_t>(seconds)); }
    std::uint32_t GetPosition() const { return Get(11); }
    void SetPosition(std::uint32_t position) { Set(11, position); }
    std::int32_t GetPreviousTotal() const { return static_cast<std::int32_t>(Get(12)); }
    void SetPreviousTotal(std::int32_t points) { Set(12, static_cast<std::uint32_t>(points)); }
    std::int32_t GetPointsWon() const { return static_cast<std::int32_t>(Get(13)); }
    void SetPointsWon(std::int32_t points) { Set(13, static_cast<std::uint32_t>(points)); }
    std::int32_t GetTotalPoints() const { return static_cast<std::int32_t>(Get(14)); }
    void SetTotalPoints(std::int32_t points) { Set(14, static_cast<std::uint32_t>(points)); }
    std::int32_t GetStandingRank() const { return static_cast<std::int32_t>(Get(15)); }
    void SetStandingRank(std::int32_t rank) { Set(15, static_cast<std::uint32_t>(rank)); }
};

class CAppLeagueData {
public:
    CAppLeagueData() = default;
    virtual ~CAppLeagueData();
    CAppLeagueData(const CAppLeagueData&) = delete;
    CAppLeagueData& operator=(const CAppLeagueData&) = delete;

    // Deletes races and racers and restores the defaults; value F and value J
    // are kept.
    void Reset();

    // Appends a race or racer (owned); null when the list is full.
    CAppLeagueTrackData* AddRace();
    CAppLeagueRacerData* AddRacer(std::uint32_t racerId);
    std::uint32_t GetRaceCount() const { return m_kRaces.GetSize(); }
    const CAppLeagueTrackData* GetRace(std::uint32_t i) const
    {
        return i < m_kRaces.GetSize() ? m_kRaces[i] : nullptr;
    }
    std::uint32_t GetRacerCount() const { return m_kRacers.GetSize(); }
    CAppLeagueRacerData* GetRacer(std::uint32_t i) const
    {
        return i < m_kRacers.GetSize() ? m_kRacers[i] : nullptr;
    }
    // The racer of that id, or null.
    CAppLeagueRacerData* FindRacerData(std::uint32_t racerId) const;

    std::uint32_t m_uiRunType = 0;
    std::uint32_t m_uiPlayMode = 0;
    std::uint32_t m_uiPlayerMode = 0;
    std::uint32_t m_uiDifficulty = 1;
    std::uint32_t m_uiValueA = 1;
    std::uint32_t m_uiValueB = 1;
    std::uint32_t m_uiValueC = 1;
    std::uint8_t m_ucTraffic = 0;
    std::uint8_t m_ucPolice = 0;
    // The target time (seconds) of a time trial or chase.
    float m_fValueF = 0.0f;
    // The race the league standings counted last.
    std::uint32_t m_uiLastRaceRun = 0;
    std::uint32_t m_uiCurrentRace = 0;
    // What a league or championship verdict unlocked and its presentation
    // has not shown yet: car, track and movie ids (0 none) and the two
    // championship bonuses. The movie is kept by Reset.
    std::int32_t m_iPendingCar = 0;
    std::int32_t m_iPendingTrack = 0;
    std::int32_t m_iPendingMovie = 0;
    std::uint8_t m_ucPendingBonusA = 0;
    std::uint8_t m_ucPendingBonusB = 0;
    // The outcome a cheat forces on the race (1 to 5, 0 none); the race's
    // results apply it once and clear it.
    std::uint32_t m_uiForcedResult = 0;

private:
    CVoskArray<CAppLeagueTrackData*> m_kRaces;
    CVoskArray<CAppLeagueRacerData*> m_kRacers;
};
