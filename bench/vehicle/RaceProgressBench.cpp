// Race progress: the race-info update of 20 cars driving round a ring of 48
// race chunks (chunk progress, distance to the next chunk, wrong way) and
// their ranking, 10,000 frames per iteration, beside a plain loop that works
// out the same chunk indices, steps, distances and dot products and sorts the
// same keys with std::sort, in the same run. Goal: at most 1.5 times the plain
// loop.
#include "../BenchMain.h"

#include "level/RaceGameLevel.h"
#include "level/VoskRaceChunk.h"
#include "level/VoskRaceChunkVizMgr.h"
#include "vehicle/player/AppPlayerVehicleInfo.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int kCars = 20;
constexpr int kChunks = 48;
constexpr int kFrames = 10000;
// With 48 chunks on this radius, neighbouring origins lie about 654 units apart along the ring.
constexpr float kRadius = 5000.0f;
constexpr float kTwoPi = 6.2831853f;

// Stays 0 when its benchmark did not run, and main then prints no comparison.
double g_fRaceInfo = 0.0; // seconds per iteration
double g_fPlain = 0.0;

// Angle 0 is (5000, 0, 0), and growing angles run counterclockwise in the xy plane.
NiPoint3 ProgressRingPoint(float angle)
{
    return NiPoint3(kRadius * std::cos(angle), kRadius * std::sin(angle), 0.0f);
}

// Car c at frame f: its angle round the ring, the chunk it is in, where it is
// and its rotation (forward along the ring; every fifth car facing backwards).
struct SCarPose {
    std::int32_t chunk;
    NiPoint3 position;
    NiMatrix3 rotation;
};

// Depends on nothing but c and f, so both benchmarks get the same poses, and both work them out
// inside the timed loop.
SCarPose PoseOf(int c, int f)
{
    // Each car starts 0.3 rad ahead of the one before and is 5% of the base speed faster. Car 4 at
    // frame 1000 is at 0.4 * 1.2 + 1.2 = 1.68 rad, which is 0.267 turns and so chunk 12.
    const float angle = 0.0004f * static_cast<float>(f) * (1.0f + 0.05f * static_cast<float>(c)) +
                        0.3f * static_cast<float>(c);
    SCarPose pose;
    const float turns = angle / kTwoPi;
    // Taking off the whole turns leaves the fraction of the current lap; the remainder keeps the
    // index below 48.
    pose.chunk = static_cast<std::int32_t>((turns - std::floor(turns)) * kChunks) % kChunks;
    pose.position = ProgressRingPoint(angle);
    // Turns cars 4, 9, 14 and 19 round. Only the facing changes: they still move forward along the
    // ring, which gives the wrong-way test cases of both kinds.
    const float sign = c % 5 == 4 ? -1.0f : 1.0f;
    const NiPoint3 forward(-std::sin(angle) * sign, std::cos(angle) * sign, 0.0f);
    const NiPoint3 right(forward.y, -forward.x, 0.0f);
    // The arguments go row by row, so right, forward and up end up as columns 0, 1 and 2. The
    // plain loop reads forward back from column 1.
    pose.rotation = NiMatrix3(right.x, forward.x, 0.0f, right.y, forward.y, 0.0f, 0.0f, 0.0f, 1.0f);
    return pose;
}

// A level whose chunk system holds the ring, with a copy of the origins for the plain loop, which
// does not go through the level.
struct SProgressRing {
    CVoskRCPtr<CRaceGameLevel> level = new CRaceGameLevel(nullptr, 0);
    std::vector<NiPoint3> chunkOrigins;

    SProgressRing()
    {
        auto* viz = new CVoskRaceChunkVizMgr(true, false);
        level->SetVizMgr(viz, 0);
        for (int i = 0; i < kChunks; ++i) {
            const NiPoint3 p = ProgressRingPoint(kTwoPi * static_cast<float>(i) / kChunks);
            // Chunks are added in ring order so that chunk i starts at angle i * 2 pi / 48, the
            // numbering PoseOf uses. The copy has to keep the same order.
            viz->GetChunkSystem()->AddChunk(p);
            chunkOrigins.push_back(p);
        }
    }
};

void BM_RaceProgress(benchmark::State& state)
{
    SProgressRing ring;
    CVoskGameFrameContext context;
    context.m_pkLevel = ring.level.Get();
    double seconds = 0.0;
    for (auto _ : state) {
        // Fresh infos for each iteration, so progress does not carry over. The vector is not
        // resized after this, which keeps the pointers in order valid.
        std::vector<CAppPlayerVehicleInfo> infos(kCars);
        std::vector<CAppPlayerVehicleInfo*> order;
        for (CAppPlayerVehicleInfo& info : infos)
            order.push_back(&info);
        const auto start = std::chrono::steady_clock::now();
        for (int f = 0; f < kFrames; ++f) {
            context.m_fTime = 0.02f * static_cast<float>(f);
            // All cars are updated before the sort, because the ranking compares their progress
            // and distance of the same frame.
            for (int c = 0; c < kCars; ++c) {
                const SCarPose pose = PoseOf(c, f);
                infos[static_cast<std::size_t>(c)].Update(context, pose.chunk, pose.position, pose.rotation);
            }
            // The order carries over from the frame before, so the input is mostly sorted already;
            // the plain loop refills its keys in car order instead.
            std::sort(order.begin(), order.end(),
                      [](const CAppPlayerVehicleInfo* a, const CAppPlayerVehicleInfo* b) {
                          return a->IsAheadOf(*b);
                      });
            // Position 0 is the leader.
            for (int i = 0; i < kCars; ++i)
                order[static_cast<std::size_t>(i)]->m_iPosition = i;
        }
        benchmark::DoNotOptimize(order.front()->m_iChunkProgress);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    g_fRaceInfo = seconds / static_cast<double>(state.iterations());
}

// The same work written out: chunk steps with the wrap, the distance to the
// next chunk, the facing test and a sort of (progress, distance) keys.
void BM_PlainProgressLoop(benchmark::State& state)
{
    SProgressRing ring;
    double seconds = 0.0;
    struct SKey {
        std::int32_t progress;
        float distance;
        std::int32_t car;
    };
    for (auto _ : state) {
        // Every car starts in chunk 0, so the first frame brings a jump to its real chunk. Car 10
        // starts in chunk 22 and gets progress 22; car 19 starts in chunk 43, which the wrap below
        // turns into -5.
        std::vector<std::int32_t> current(kCars, 0), progress(kCars, 0), position(kCars, 0);
        std::vector<float> distance(kCars, 0.0f);
        std::vector<bool> wrongWay(kCars, false);
        std::vector<SKey> keys(kCars);
        const auto start = std::chrono::steady_clock::now();
        for (int f = 0; f < kFrames; ++f) {
            for (int c = 0; c < kCars; ++c) {
                const SCarPose pose = PoseOf(c, f);
                const auto i = static_cast<std::size_t>(c);
                if (pose.chunk != current[i]) {
                    const std::int32_t step = pose.chunk - current[i];
                    current[i] = pose.chunk;
                    // A step of more than half the ring is taken as the short way round: from 47
                    // to 0 is -47 + 48 = 1, and from 0 to 47 is 47 - 48 = -1.
                    progress[i] += step > kChunks / 2      ? step - kChunks
                                   : step < -(kChunks / 2) ? step + kChunks
                                                           : step;
                }
                const std::int32_t next = current[i] == kChunks - 1 ? 0 : current[i] + 1;
                const NiPoint3& here = ring.chunkOrigins[static_cast<std::size_t>(current[i])];
                const NiPoint3& there = ring.chunkOrigins[static_cast<std::size_t>(next)];
                // The squared length orders cars just as the distance would and needs no square
                // root.
                distance[i] = (there - pose.position).SqrLength();
                NiPoint3 d = there - here;
                const float length = d.Length();
                // Two origins at the same spot would give a division by zero; the zero vector
                // makes the dot product 0, which counts as the right way.
                d = length > 1e-6f ? d * (1.0f / length) : NiPoint3(0.0f, 0.0f, 0.0f);
                NiPoint3 forward;
                pose.rotation.GetColumn(1, forward);
                // Negative when the car faces against the direction from this chunk to the next.
                wrongWay[i] = d.Dot(forward) < 0.0f;
                keys[i] = {progress[i], distance[i], c};
            }
            // More progress ranks first, then the shorter distance to the next chunk. The car
            // number settles full ties, so the result does not depend on how std::sort treats
            // equal keys.
            std::sort(keys.begin(), keys.end(), [](const SKey& a, const SKey& b) {
                if (a.progress != b.progress)
                    return a.progress > b.progress;
                if (a.distance != b.distance)
                    return a.distance < b.distance;
                return a.car < b.car;
            });
            // Turns the sorted list round: the car found at place i gets position i.
            for (int i = 0; i < kCars; ++i)
                position[static_cast<std::size_t>(keys[static_cast<std::size_t>(i)].car)] = i;
        }
        // Neither positions nor flags are read again, so without these two calls the compiler
        // could drop the work behind them.
        benchmark::DoNotOptimize(position.data());
        benchmark::DoNotOptimize(wrongWay);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    g_fPlain = seconds / static_cast<double>(state.iterations());
}

BENCHMARK(BM_RaceProgress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainProgressLoop)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    const int result = RunBenchmarksWithLegend(
        argc, argv,
        "Race-info update and ranking of 20 cars on a ring of 48 race chunks, 10,000 frames per iteration, "
        "beside a plain\nloop with the same chunk steps, distances, dot products and std::sort of the same "
        "keys. Goal: at most 1.5 x the plain loop.\n");
    // Times are per iteration of 10,000 frames, so 1 ms printed here stands for 0.1 us per frame
    // for all 20 cars.
    if (g_fRaceInfo > 0.0 && g_fPlain > 0.0)
        std::printf("race info %.2f ms, plain loop %.2f ms: %.3f x (goal at most 1.5 x)\n", 1e3 * g_fRaceInfo,
                    1e3 * g_fPlain, g_fRaceInfo / g_fPlain);
    return result;
}
