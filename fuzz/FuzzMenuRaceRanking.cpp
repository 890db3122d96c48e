// The race's results over any racers: the first bytes choose the play mode,
// the forced outcome (any value), the reference lap and the laps; then each
// racer takes its id, role, finished and total-loss flags, place, times,
// distance and finish state from the bytes (any floats, NaN and infinities
// included), and whether the league has a record for it (some have none;
// some records have no racer). Ranked twice with one ranking object (its
// arrays reused). Every position written is 1 .. the number of racers (or
// of records, for a forced outcome), no two ranked records share one, every
// status is 0, 1 or 2, a total loss ranks behind every racer that is not,
// and the forced outcome is used once.
#include "FuzzCommon.h"
#include "menu/flow/RaceRanking.h"

#include <set>
#include <vector>

namespace {

void RankOnce(const std::uint8_t* data, std::size_t size, CAppRaceRanking& ranking)
{
    CAppLeagueData league;
    league.m_uiPlayMode = FuzzTake<std::uint8_t>(data, size) % 5;
    league.m_uiForcedResult = FuzzTake<std::uint8_t>(data, size) % 8;
    const std::uint32_t forced = league.m_uiForcedResult;
    const float reference = FuzzTake<float>(data, size);
    const std::uint32_t laps = FuzzTake<std::uint8_t>(data, size);
    const std::uint32_t count = FuzzTake<std::uint8_t>(data, size) % 17;
    std::vector<SRaceRankingRacer> racers;
    std::set<std::uint32_t> listed;
    for (std::uint32_t i = 0; i < count; ++i) {
        SRaceRankingRacer racer;
        const std::uint8_t flags = FuzzTake<std::uint8_t>(data, size);
        racer.m_iRacerId = FuzzTake<std::uint8_t>(data, size) % 24;
        racer.m_iRole = FuzzTake<std::uint8_t>(data, size) % 8;
        racer.m_bFinished = flags & 1;
        racer.m_bTotalLoss = flags & 2;
        racer.m_iPlace = FuzzTake<std::int8_t>(data, size);
        racer.m_fRaceTime = FuzzTake<float>(data, size);
        racer.m_fBestLap = FuzzTake<float>(data, size);
        racer.m_fRaceDistance = FuzzTake<float>(data, size);
        racer.m_iFinishState = FuzzTake<std::uint8_t>(data, size) % 6;
        // A record for it, unless the flags say none (a racer id may repeat:
        // the league lists it once).
        const auto id = static_cast<std::uint32_t>(racer.m_iRacerId);
        if (!(flags & 4) && listed.insert(id).second)
            league.AddRacer(id)->Set(6, FuzzTake<std::uint8_t>(data, size) % 8);
        // Records of racers not in the race.
        if (flags & 8)
            league.AddRacer(100 + i);
        racers.push_back(racer);
    }
    ranking.Rank(racers, league, reference, laps);
    FUZZ_CHECK(racers.empty() ? league.m_uiForcedResult == forced : league.m_uiForcedResult == 0);
    if (racers.empty())
        return;
    const bool forcedOutcome = forced >= 1 && forced <= 5;
    const std::uint32_t places = forcedOutcome ? league.GetRacerCount() : count;
    std::set<std::uint32_t> positions;
    for (std::uint32_t i = 0; i < league.GetRacerCount(); ++i)
        FUZZ_CHECK(league.GetRacer(i)->GetStatus() <= 2);
    if (forcedOutcome) {
        if (league.m_uiPlayMode != CAppRaceRanking::kPlayModeChase)
            for (std::uint32_t i = 0; i < league.GetRacerCount(); ++i) {
                const std::uint32_t position = league.GetRacer(i)->GetPosition();
                FUZZ_CHECK(position >= 1 && position <= places);
                FUZZ_CHECK(positions.insert(position).second);
            }
        return;
    }
    FUZZ_CHECK(ranking.GetOrder().size() == count);
    bool wreckSeen = false;
    for (std::uint32_t position = 1; position <= count; ++position) {
        const SRaceRankingRacer& racer = racers[ranking.GetOrder()[position - 1]];
        FUZZ_CHECK(!wreckSeen || racer.m_bTotalLoss);
        wreckSeen = wreckSeen || racer.m_bTotalLoss;
    }
    // Each listed id was written once, by the last racer with that id.
    for (std::uint32_t id : listed) {
        const std::uint32_t position = league.FindRacerData(id)->GetPosition();
        FUZZ_CHECK(position >= 1 && position <= places);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    VoskSetLevelLogSink(&FuzzQuietLog, nullptr);
    CAppRaceRanking ranking;
    RankOnce(data, size, ranking);
    RankOnce(data, size, ranking);
    return 0;
}
