// The league rules after a race: 100,000 standings of four racers (points by
// position, totals, the order with humans above computer racers at equal
// totals, ranks), run as 25,000 leagues of four races, beside a plain loop
// that sums the same points and sorts the same keys. Goal: at most 2 x the
// plain loop.
#include "../BenchMain.h"

#include "gamedata/LeagueData.h"
#include "menu/game/afterrace/LeagueRules.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

constexpr int kLeagues = 25000;
constexpr int kRaces = 4;
// The finishing positions of racers 1, 3, 4 and 5 in each race, and a total
// loss of the human in the third.
constexpr std::uint32_t kPositions[kRaces][4] = {{2, 1, 3, 4}, {1, 4, 2, 3}, {3, 2, 1, 4}, {4, 3, 2, 1}};
constexpr std::uint32_t kIds[4] = {1, 3, 4, 5};

void BM_LeagueStandings(benchmark::State& state)
{
    CAppLeagueData league;
    CAppLeagueRacerData* racers[4];
    for (int i = 0; i < 4; ++i)
        racers[i] = league.AddRacer(kIds[i]);
    std::int64_t check = 0;
    for (auto _ : state) {
        for (int l = 0; l < kLeagues; ++l) {
            for (CAppLeagueRacerData* racer : racers)
                racer->SetTotalPoints(0);
            for (int r = 0; r < kRaces; ++r) {
                for (int i = 0; i < 4; ++i) {
                    racers[i]->SetPosition(kPositions[r][i]);
                    racers[i]->SetStatus(r == 2 && i == 0 ? 1 : 0);
                }
                const SLeagueStandings standings = ComputeLeagueStandings(league);
                check += standings.m_apRacers[0]->m_uiRacerId;
            }
        }
        benchmark::DoNotOptimize(check);
    }
    state.counters["standings"] = static_cast<double>(kLeagues * kRaces);
}

// The same points summed and the same keys sorted, in plain arrays.
void BM_PlainPointsAndSort(benchmark::State& state)
{
    struct SRacer {
        std::uint32_t id, position, status;
        std::int32_t previous, won, total, rank;
    };
    constexpr std::int32_t points[4] = {4, 3, 2, 1};
    std::array<SRacer, 4> racers{};
    std::int64_t check = 0;
    for (auto _ : state) {
        for (int l = 0; l < kLeagues; ++l) {
            for (int i = 0; i < 4; ++i)
                racers[i] = {kIds[i], 0, 0, 0, 0, 0, 0};
            for (int r = 0; r < kRaces; ++r) {
                std::array<std::pair<std::int64_t, SRacer*>, 4> order;
                for (int i = 0; i < 4; ++i) {
                    SRacer& racer = racers[i];
                    racer.position = kPositions[r][i];
                    racer.status = r == 2 && i == 0 ? 1 : 0;
                    racer.previous = racer.total;
                    racer.won = racer.status == 0 && racer.position >= 1 && racer.position <= 4
                                    ? points[racer.position - 1]
                                    : 0;
                    racer.total += racer.won;
                    order[i] = {std::int64_t{racer.total} * 2 + (racer.id <= 2 ? 1 : 0), &racer};
                }
                std::stable_sort(order.begin(), order.end(),
                                 [](const auto& a, const auto& b) { return a.first > b.first; });
                for (int j = 0; j < 4; ++j)
                    order[j].second->rank = j + 1;
                check += order[0].second->id;
            }
        }
        benchmark::DoNotOptimize(check);
    }
    state.counters["standings"] = static_cast<double>(kLeagues * kRaces);
}

BENCHMARK(BM_LeagueStandings)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainPointsAndSort)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithLegend(
        argc, argv,
        "League standings: 100,000 standings of four racers (25,000 leagues of four "
        "races) through the league rules, beside a plain loop summing the same points "
        "and sorting the same keys. Goal: at most 2 x the plain loop.\n");
}
