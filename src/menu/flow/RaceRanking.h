// The results of a race as the league keeps them: every racer's finishing
// position, status, race time and best lap written into its league record.
// A cheat's forced outcome replaces the ranking; otherwise the racers are
// ranked by total loss, place and race time, with the chase decided between
// the chaser and the chased. Works on plain racer records so that the game,
// the tests and the fuzz target rank alike.
#pragma once

#include "gamedata/LeagueData.h"

#include <cstdint>
#include <span>
#include <vector>

// One racer as the ranking reads it (the race's car and race info).
struct SRaceRankingRacer {
    std::int32_t m_iRacerId = 0;
    // The car's role (3 the chaser, 4 the chased of a chase).
    std::int32_t m_iRole = 0;
    // Crossed the finish by itself (taken before any estimate of the rest).
    bool m_bFinished = false;
    bool m_bTotalLoss = false;
    // The 0-based place; the chase's two sides get theirs from the ranking.
    std::int32_t m_iPlace = 0;
    // Seconds: the whole race (driven or estimated), the best lap (0 without
    // one).
    float m_fRaceTime = 0.0f;
    float m_fBestLap = 0.0f;
    // The progress round the track (0 or less: never got going).
    float m_fRaceDistance = 0.0f;
    // 3 and 4 report the best lap as 3000.0 (a result not driven).
    std::int32_t m_iFinishState = 0;
};

class CAppRaceRanking {
public:
    // The key that puts a total loss behind every other racer.
    static constexpr float kTotalLossKey = 1.0e20f;
    // The best lap of a result that was not driven.
    static constexpr float kUndrivenBestLap = 3000.0f;
    // The play mode whose two sides are a chaser (role 3) and a chased (4).
    static constexpr std::uint32_t kPlayModeChase = 3;
    static constexpr std::uint32_t kPlayModeTimeTrial = 1;
    static constexpr std::int32_t kRoleChaser = 3;
    static constexpr std::int32_t kRoleChased = 4;

    // The reference lap of the forced outcomes "with highscore": 0.9 x the
    // track's reference lap, in a time trial at most 0.9 x the target time
    // (a target of 0 or less sets none).
    static float ReferenceLap(float trackReferenceLap, std::uint32_t playMode, float targetTime);

    // Writes the results of the racers into the league's records: a forced
    // outcome (then cleared) or the ranking. Writes the racers' places back
    // for the chase's sides. A racer without league record is skipped with a
    // diagnostic. Nothing happens without racers.
    void Rank(std::span<SRaceRankingRacer> racers, CAppLeagueData& league, float referenceLap,
              std::uint32_t laps);

    // The racers in ranking order (indexes into the last Rank's racers).
    const std::vector<std::uint32_t>& GetOrder() const { return m_aOrder; }

private:
    void ApplyForcedChase(CAppLeagueData& league, std::uint32_t forced);
    void ApplyForced(CAppLeagueData& league, std::uint32_t forced, float referenceLap, std::uint32_t laps);
    void RankRacers(std::span<SRaceRankingRacer> racers, CAppLeagueData& league);

    // Reused between rankings: no allocation once it has grown.
    std::vector<std::uint32_t> m_aOrder;
    std::vector<float> m_afKeys;
};
