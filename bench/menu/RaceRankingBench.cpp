// The race's results into the league: 100,000 rankings of 10 racers per
// iteration (a chaser and a chased among them, a wreck, finished cars and
// cars still racing, times changing from one ranking to the next), beside a
// plain loop that sorts the same keys with std::sort and writes the same
// league records (position, status, race time, best lap) found the same way.
// Goal: at most 2 x the plain loop.
#include "../BenchMain.h"

#include "menu/flow/RaceRanking.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Two benchmarks push the same made-up racers into a league, one through CAppRaceRanking and one
// through a hand-written sort and write-back. FillRacers derives every racer from the ranking
// number alone, so both sides meet the same inputs in the same order, and its cost lies inside
// both timings. Each benchmark leaves its mean thread seconds per iteration in a global, and main
// divides the two once the runs are over.
constexpr int kRacers = 10;
constexpr int kRankings = 100000;

// Stays 0 when its benchmark is filtered out on the command line; main prints the ratio only when
// both figures are above 0.
double g_fRanking = 0.0;
double g_fPlain = 0.0;

CAppLeagueData* MakeLeague()
{
    // The caller owns the league and deletes it after its loop.
    auto* league = new CAppLeagueData;
    league->m_uiPlayMode = CAppRaceRanking::kPlayModeChase;
    // Ids run from 1 to 10, as in FillRacers, and value 6 takes the same 3, 4 or 0 that FillRacers
    // puts in m_iRole, so record and racer agree.
    for (int c = 0; c < kRacers; ++c)
        league->AddRacer(static_cast<std::uint32_t>(c + 1))->Set(6, c == 0 ? 3 : c == 1 ? 4 : 0);
    return league;
}

// Racer c of ranking r: racer 0 chases racer 1; racer 9 is a wreck; the
// even ones have finished.
void FillRacers(std::vector<SRaceRankingRacer>& racers, int r)
{
    for (int c = 0; c < kRacers; ++c) {
        SRaceRankingRacer& racer = racers[static_cast<std::size_t>(c)];
        racer.m_iRacerId = c + 1;
        racer.m_iRole = c == 0 ? 3 : c == 1 ? 4 : 0;
        // The chased racer finishes in every third ranking only, so both outcomes of the chase are
        // exercised.
        racer.m_bFinished = c % 2 == 0 || (c == 1 && r % 3 == 0);
        racer.m_bTotalLoss = c == kRacers - 1;
        // 7 and 10 share no factor, so the places are a permutation of 0 to 9: ranking 0 gives 0,
        // 7, 4, 1, 8, 5, 2, 9, 6, 3.
        racer.m_iPlace = (c * 7 + r) % kRacers;
        racer.m_fRaceTime = 90.0f + static_cast<float>((c * 13 + r * 7) % 50);
        racer.m_fBestLap = racer.m_fRaceTime / 3.0f;
        // Zero for racers with c + r divisible by 4, which the plain loop takes as stalled.
        racer.m_fRaceDistance = static_cast<float>((c + r) % 4);
        racer.m_iFinishState = c == 3 ? 3 : 1;
    }
}

void BM_RaceRanking(benchmark::State& state)
{
    CAppLeagueData* league = MakeLeague();
    std::vector<SRaceRankingRacer> racers(kRacers);
    CAppRaceRanking ranking;
    double seconds = 0.0;
    for (auto _ : state) {
        const double start = BenchThreadSeconds();
        for (int r = 0; r < kRankings; ++r) {
            // Refilled for each ranking, because the plain loop overwrites some places in the
            // racers.
            FillRacers(racers, r);
            ranking.Rank(racers, *league, 54.0f, 3);
            benchmark::DoNotOptimize(league->GetRacer(0)->m_auiValues);
        }
        seconds += BenchThreadSeconds() - start;
    }
    g_fRanking = seconds / static_cast<double>(state.iterations());
    delete league;
}

void BM_PlainSortAndWrite(benchmark::State& state)
{
    CAppLeagueData* league = MakeLeague();
    std::vector<SRaceRankingRacer> racers(kRacers);
    struct SKey {
        bool wreck;
        float key;
        int racer;
    };
    std::vector<SKey> keys(kRacers);
    double seconds = 0.0;
    for (auto _ : state) {
        const double start = BenchThreadSeconds();
        for (int r = 0; r < kRankings; ++r) {
            FillRacers(racers, r);
            SRaceRankingRacer* chaser = nullptr;
            SRaceRankingRacer* chased = nullptr;
            for (int c = 0; c < kRacers; ++c) {
                SRaceRankingRacer& racer = racers[static_cast<std::size_t>(c)];
                if (racer.m_iRole == 3) {
                    chaser = &racer;
                    racer.m_iPlace = racer.m_fRaceDistance > 0.0f ? 0 : kRacers - 1;
                } else if (racer.m_iRole == 4) {
                    chased = &racer;
                    racer.m_iPlace = !racer.m_bTotalLoss && racer.m_bFinished ? 0 : kRacers - 1;
                }
                // Finished cars sort by place (0 to 9), the others by race time (90 or more), so
                // one float puts every finisher ahead. Ranking 0 gives racers 1, 6, 2, 8, 4, 0,
                // then 5 (105 s), 3 (129 s), 7 (131 s) and the wreck 9.
                keys[static_cast<std::size_t>(c)] = {
                    racer.m_bTotalLoss,
                    racer.m_bFinished ? static_cast<float>(racer.m_iPlace) : racer.m_fRaceTime, c};
            }
            std::sort(keys.begin(), keys.end(), [](const SKey& a, const SKey& b) {
                if (a.wreck != b.wreck)
                    return b.wreck;
                if (a.key != b.key)
                    return a.key < b.key;
                // Settles ties, which std::sort would leave in no fixed order: in ranking 3 chaser
                // and chased both have key 0, and racer 0 goes first.
                return a.racer < b.racer;
            });
            const bool escaped = chased && !chased->m_bTotalLoss && chased->m_bFinished;
            // The keys were copied before this, so these places change the racers but not the
            // order written below.
            if (chaser && chased) {
                chased->m_iPlace = escaped ? 0 : kRacers - 1;
                chaser->m_iPlace = escaped ? kRacers - 1 : 0;
            }
            for (int p = 0; p < kRacers; ++p) {
                const SRaceRankingRacer& racer =
                    racers[static_cast<std::size_t>(keys[static_cast<std::size_t>(p)].racer)];
                CAppLeagueRacerData* record =
                    league->FindRacerData(static_cast<std::uint32_t>(racer.m_iRacerId));
                record->SetPosition(static_cast<std::uint32_t>(p + 1));
                if (racer.m_bTotalLoss) {
                    record->SetStatus(1);
                    record->SetRaceTime(0.0f);
                    record->SetBestLap(racer.m_fBestLap);
                    continue;
                }
                const bool stalled = !(racer.m_fRaceDistance > 0.0f);
                // The chaser loses when it has stalled or the chased got away; the chased loses
                // only by stalling. Other roles never get status 2.
                const bool lost =
                    record->GetRole() == 3 ? stalled || escaped : record->GetRole() == 4 && stalled;
                record->SetStatus(lost ? 2 : 0);
                record->SetRaceTime(racer.m_fRaceTime);
                record->SetBestLap(racer.m_iFinishState == 3 || racer.m_iFinishState == 4 ? 3000.0f
                                                                                          : racer.m_fBestLap);
            }
            league->m_uiForcedResult = 0;
            benchmark::DoNotOptimize(league->GetRacer(0)->m_auiValues);
        }
        seconds += BenchThreadSeconds() - start;
    }
    g_fPlain = seconds / static_cast<double>(state.iterations());
    delete league;
}

BENCHMARK(BM_RaceRanking)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSortAndWrite)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    const int result = RunBenchmarksWithLegend(
        argc, argv,
        "The race's results into the league: 100,000 rankings of 10 racers with the chase rules per "
        "iteration, beside a plain loop\nsorting the same keys with std::sort and writing the same records. "
        "Goal: at most 2 x the plain loop.\n");
    if (g_fRanking > 0.0 && g_fPlain > 0.0)
        std::printf("ranking %.2f ms, plain loop %.2f ms: %.3f x (goal at most 2 x)\n", 1e3 * g_fRanking,
                    1e3 * g_fPlain, g_fRanking / g_fPlain);
    return result;
}
