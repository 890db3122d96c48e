// The race's checks after each frame: places, catch-up and the end of the
// race for 10 racers, 10,000 frames per iteration, beside a plain loop that
// sorts the same race-info keys with std::sort, applies the same catch-up
// arithmetic and tests every car for the end of the race by its role, in the
// same run. Goal: at most 1.5 times the plain loop.
#include "../BenchMain.h"

#include "race/control/RaceChecks.h"
#include "vehicle/player/AppPlayerVehicle.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

// Both benchmarks draw their inputs from ChecksProgress and ChecksDistance, so frame f poses the
// same race to CRaceChecks and to the plain loop. Building the cars stays off the clock, while
// writing each frame's inputs is timed on both sides. Each run leaves its seconds per iteration in
// a global, and main divides the two once the library has run everything. A change to the inputs
// or the work on one side alone makes that ratio meaningless.
constexpr int kRacers = 10;
constexpr int kFrames = 10000;

// Zero until its benchmark has run, and main prints no ratio while either figure is zero. The
// library may call a benchmark several times to settle its iteration count; each call overwrites
// the value, so the last one stands.
double g_fChecks = 0.0;
double g_fPlain = 0.0;

// Racer c's chunk progress and distance to the next chunk at frame f.
std::int32_t ChecksProgress(int c, int f) { return (f * (10 + c)) / 400; }
// Whole numbers from 0 to 99, different for all ten cars within a frame, so distance settles equal
// progress. At frame 10 every progress is 0; car 0 has 70 and car 3 has 109 % 100 = 9, which puts
// car 3 first in the plain sort.
float ChecksDistance(int c, int f) { return static_cast<float>((f * 7 + c * 13) % 100); }

void BM_RaceChecks(benchmark::State& state)
{
    // Declared before the racers made from these cars, so the handles are destroyed after them.
    std::vector<CVoskGameObjectHandle> holds;
    std::vector<SRaceCheckRacer> racers;
    for (int c = 0; c < kRacers; ++c) {
        holds.emplace_back(new CAppPlayerVehicle(VoskString::Format("car%d", c), nullptr));
        auto* car = static_cast<CAppPlayerVehicle*>(holds.back().Get());
        // The numbers run 1, 3, 4 and on to 11; without a 2, only car 0 matches the plain loop's
        // test for player 1 or 2.
        car->GetRaceInfo().m_iPlayerNumber = c == 0 ? 1 : c + 2;
        racers.push_back(SRaceCheckRacer{car, nullptr, 0.0f});
    }
    const SRaceCatchUpSettings catchUp{true, 10, 0.01f};
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        bool over = false;
        for (int f = 0; f < kFrames; ++f) {
            for (int c = 0; c < kRacers; ++c) {
                CAppPlayerVehicleInfo& info = racers[static_cast<std::size_t>(c)].m_pkCar->GetRaceInfo();
                info.m_iChunkProgress = ChecksProgress(c, f);
                info.m_fDistanceToNext = ChecksDistance(c, f);
            }
            CRaceChecks::UpdatePositions(racers, 0);
            CRaceChecks::UpdateCatchUp(racers, catchUp, 1, 1);
            // The call stands left of ||, so it still runs on every frame once over is true; the
            // other way round it would drop out of the timing.
            over = CRaceChecks::CheckRaceEnd(racers) || over;
        }
        benchmark::DoNotOptimize(over);
        benchmark::DoNotOptimize(racers.back().m_fCatchUp);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    g_fChecks = seconds / static_cast<double>(state.iterations());
}

void BM_PlainSortAndCatchUp(benchmark::State& state)
{
    // The ranking key the checks copy: finished and total time, laps,
    // checkpoints, chunk progress, distance.
    struct SKey {
        bool finished;
        float total;
        std::int32_t laps;
        std::int32_t checkpoints;
        std::int32_t progress;
        float distance;
        int car;
    };
    // What the race's end test reads and writes per car.
    struct SCar {
        std::int32_t role;
        std::int32_t player;
        bool finished;
        bool totalLoss;
        float remaining;
        bool collisions;
    };
    std::vector<SKey> keys(kRacers);
    std::vector<int> place(kRacers);
    std::vector<float> factor(kRacers);
    std::vector<SCar> cars(kRacers);
    for (int c = 0; c < kRacers; ++c)
        cars[static_cast<std::size_t>(c)] = {0, c == 0 ? 1 : c + 2, false, false, -1.0f, true};
    double seconds = 0.0;
    for (auto _ : state) {
        bool over = false;
        const auto start = std::chrono::steady_clock::now();
        for (int f = 0; f < kFrames; ++f) {
            // Refilled in car order, so the sort never starts from the last frame's ranking.
            for (int c = 0; c < kRacers; ++c)
                keys[static_cast<std::size_t>(c)] = {
                    false, 0.0f, -1, 0, ChecksProgress(c, f), ChecksDistance(c, f), c};
            std::sort(keys.begin(), keys.end(), [](const SKey& a, const SKey& b) {
                if (a.finished != b.finished)
                    return a.finished;
                if (a.finished && a.total != b.total)
                    return a.total < b.total;
                if (a.laps != b.laps)
                    return a.laps > b.laps;
                if (a.checkpoints != b.checkpoints)
                    return a.checkpoints > b.checkpoints;
                if (a.progress != b.progress)
                    return a.progress > b.progress;
                if (a.distance != b.distance)
                    return a.distance < b.distance;
                // Keeps the order strict and repeatable should all the other keys be equal.
                return a.car < b.car;
            });
            for (int p = 0; p < kRacers; ++p) {
                const SKey& key = keys[static_cast<std::size_t>(p)];
                place[static_cast<std::size_t>(key.car)] = p;
                // Progress behind the leader, in tenths. At frame 1000 car 9 leads with 47; car 8
                // has 45 and keeps its gap of 0.2, while car 0 has 25 and its 2.2 is cut to 1.
                const float gap = static_cast<float>(keys[0].progress - key.progress) / 10.0f;
                factor[static_cast<std::size_t>(key.car)] = p == 0        ? 0.0f
                                                            : gap > 1.0f  ? 1.0f
                                                            : gap < 0.01f ? 0.0f
                                                                          : gap;
            }
            for (SCar& car : cars) {
                // Role 3 goes out on remaining alone, role 4 on any of the three, other roles on
                // finished or totalLoss.
                const bool out = car.role == 3   ? car.remaining <= 0.0f
                                 : car.role == 4 ? car.remaining <= 0.0f || car.finished || car.totalLoss
                                                 : car.finished || car.totalLoss;
                if (!out)
                    continue;
                car.collisions = false;
                if (car.player == 1 || car.player == 2 || car.role == 4)
                    over = true;
            }
            // Makes the compiler treat the cars as read and changed here, so it cannot work out
            // the end test once for all frames.
            benchmark::DoNotOptimize(cars.data());
        }
        benchmark::DoNotOptimize(over);
        benchmark::DoNotOptimize(place.data());
        benchmark::DoNotOptimize(factor.data());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    g_fPlain = seconds / static_cast<double>(state.iterations());
}

BENCHMARK(BM_RaceChecks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSortAndCatchUp)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    const int result = RunBenchmarksWithLegend(
        argc, argv,
        "The race's checks (places, catch-up, race end) for 10 racers, 10,000 frames per iteration, beside a "
        "plain loop\nsorting the same keys with std::sort, applying the same catch-up and testing the same "
        "race "
        "end. Goal: at most 1.5 "
        "x the "
        "plain loop.\n");
    if (g_fChecks > 0.0 && g_fPlain > 0.0)
        std::printf("race checks %.2f ms, plain loop %.2f ms: %.3f x (goal at most 1.5 x)\n", 1e3 * g_fChecks,
                    1e3 * g_fPlain, g_fChecks / g_fPlain);
    return result;
}
