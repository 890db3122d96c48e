// Throughput of the engine's math on vertex arrays: batch point and vector
// transforms over 1M points, bulk normalising and the fast square root, each
// beside the plain per-point code it replaces.
#include "engine/core/NiBatchTransform.h"
#include "engine/core/NiFastSqrt.h"
#include "engine/core/NiTransform.h"

#include "../BenchMain.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// Times engine math against plain loops that do the same work on the same input. The shared points
// and the fixed transform are ready before a timing loop starts, so building them is not measured.
// Batch transforms go through a helper that cuts the array into pieces their count type can hold,
// while the normalise and square root runs cover the array in one go. Compiler barriers keep the
// results from being discarded, and the item counts turn pass times into points per second.
constexpr std::size_t POINT_COUNT = 1u << 20; // 1M points
// The largest value an unsigned short holds; a chunk of 65536 would be cast to a count of 0.
constexpr std::size_t CHUNK = 65535;          // the routines take a 16-bit count

// Built on the first call and shared by reference afterwards. The benchmarks fetch it before their
// loops, and those that change points work on a copy, so every run sees the same input.
const std::vector<NiPoint3>& Points()
{
    static const std::vector<NiPoint3> s_kPoints = [] {
        std::vector<NiPoint3> kPoints(POINT_COUNT);
        // The fixed seed gives the same points on every run of a build, so timings can be compared
        // between runs.
        std::mt19937 kRng(7);
        std::uniform_real_distribution<float> kDist(-100.0f, 100.0f);
        for (NiPoint3& p : kPoints)
            p = NiPoint3(kDist(kRng), kDist(kRng), kDist(kRng));
        return kPoints;
    }();
    return s_kPoints;
}

// Rotation, translation and a scale other than 1 are all set, so the result depends on every part
// of the transform.
NiTransform MakeTransform()
{
    NiTransform kXf;
    kXf.m_Rotate.FromEulerAnglesZXY(0.3f, -0.8f, 1.9f);
    kXf.m_Translate = NiPoint3(12.0f, -3.0f, 40.0f);
    kXf.m_fScale = 1.25f;
    return kXf;
}

// Calls fn(start, count) for consecutive pieces that cover the range without overlap. For
// 1,048,576 points that is 16 calls of 65,535 and a last one of 16 starting at 1,048,560. A count
// of 0 makes no call.
template <typename Fn>
void OverChunks(std::size_t uiCount, Fn&& fn)
{
    for (std::size_t i = 0; i < uiCount; i += CHUNK) {
        // The loop condition keeps i below uiCount, so the subtraction cannot wrap.
        const std::size_t uiN = uiCount - i < CHUNK ? uiCount - i : CHUNK;
        fn(i, static_cast<unsigned short>(uiN));
    }
}

void BM_BatchTransformPoints(benchmark::State& state)
{
    const auto& kIn = Points();
    std::vector<NiPoint3> kOut(kIn.size());
    const NiTransform kXf = MakeTransform();
    for (auto _ : state) {
        OverChunks(kIn.size(), [&](std::size_t i, unsigned short n) {
            NiBatchTransformPoints(n, &kIn[i], &kOut[i], kXf);
        });
        // Passing the pointer out makes the buffer visible to the outside, and the clobber then
        // counts as a read of it; without the pair the compiler could drop the writes.
        benchmark::DoNotOptimize(kOut.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kIn.size()));
}
BENCHMARK(BM_BatchTransformPoints)->Unit(benchmark::kMillisecond);

void BM_BatchTransformPointsPortable(benchmark::State& state)
{
    const auto& kIn = Points();
    std::vector<NiPoint3> kOut(kIn.size());
    const NiTransform kXf = MakeTransform();
    for (auto _ : state) {
        OverChunks(kIn.size(), [&](std::size_t i, unsigned short n) {
            NiBatchTransformPointsPortable(n, &kIn[i], &kOut[i], kXf);
        });
        benchmark::DoNotOptimize(kOut.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kIn.size()));
}
BENCHMARK(BM_BatchTransformPointsPortable)->Unit(benchmark::kMillisecond);

// Reference: the transform applied point by point through NiTransform.
void BM_Reference_PerPointTransform(benchmark::State& state)
{
    const auto& kIn = Points();
    std::vector<NiPoint3> kOut(kIn.size());
    const NiTransform kXf = MakeTransform();
    for (auto _ : state) {
        for (std::size_t i = 0; i < kIn.size(); i++) {
            kOut[i] = kXf * kIn[i];
            // A barrier per point, not per pass, forces each result to be stored before the next,
            // so the compiler cannot merge the loop into a vectorised batch of its own.
            benchmark::DoNotOptimize(&kOut[i]);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kIn.size()));
}
BENCHMARK(BM_Reference_PerPointTransform)->Unit(benchmark::kMillisecond);

// Uses the rotation alone, without translation or scale, and treats the shared points as
// directions.
void BM_BatchTransformVectors(benchmark::State& state)
{
    const auto& kIn = Points();
    std::vector<NiPoint3> kOut(kIn.size());
    const NiMatrix3 kRot = MakeTransform().m_Rotate;
    for (auto _ : state) {
        OverChunks(kIn.size(), [&](std::size_t i, unsigned short n) {
            NiBatchTransformVectors(n, &kIn[i], &kOut[i], kRot);
        });
        benchmark::DoNotOptimize(kOut.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kIn.size()));
}
BENCHMARK(BM_BatchTransformVectors)->Unit(benchmark::kMillisecond);

// Reference: NiMatrix3 x NiPoint3 point by point.
void BM_Reference_PerPointMatrix(benchmark::State& state)
{
    const auto& kIn = Points();
    std::vector<NiPoint3> kOut(kIn.size());
    const NiMatrix3 kRot = MakeTransform().m_Rotate;
    for (auto _ : state) {
        for (std::size_t i = 0; i < kIn.size(); i++) {
            kOut[i] = kRot * kIn[i];
            benchmark::DoNotOptimize(&kOut[i]);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kIn.size()));
}
BENCHMARK(BM_Reference_PerPointMatrix)->Unit(benchmark::kMillisecond);

void BM_NormalizeArray(benchmark::State& state)
{
    std::vector<NiPoint3> kWork(Points());
    for (auto _ : state) {
        state.PauseTiming();
        // Normalising works in place, so the input is restored before each pass; otherwise later
        // passes would measure vectors already of unit length. The sizes match, so the copy reuses
        // the storage, and it is kept off the clock.
        kWork = Points();
        state.ResumeTiming();
        NiPoint3::NormalizeArray(kWork.data(), static_cast<unsigned int>(kWork.size()), sizeof(NiPoint3));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kWork.size()));
}
BENCHMARK(BM_NormalizeArray)->Unit(benchmark::kMillisecond);

// Reference: NiPoint3::Normalize (true square root and three divisions).
void BM_Reference_Normalize(benchmark::State& state)
{
    std::vector<NiPoint3> kWork(Points());
    for (auto _ : state) {
        state.PauseTiming();
        kWork = Points();
        state.ResumeTiming();
        for (NiPoint3& p : kWork)
            p.Normalize();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kWork.size()));
}
BENCHMARK(BM_Reference_Normalize)->Unit(benchmark::kMillisecond);

// The argument x * x + 1 lies between 1 and about 10,001, so zero and negative input never occur;
// x = 3 gives the root of 10. Summing makes every root count towards the value handed to the
// barrier.
void BM_FastSqrt(benchmark::State& state)
{
    const auto& kIn = Points();
    for (auto _ : state) {
        float fSum = 0.0f;
        for (const NiPoint3& p : kIn)
            fSum += NiFastSqrt(p.x * p.x + 1.0f);
        benchmark::DoNotOptimize(fSum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kIn.size()));
}
BENCHMARK(BM_FastSqrt)->Unit(benchmark::kMillisecond);

// Same arguments and same float summation as the fast version, so the two differ only in the root
// itself.
void BM_Reference_StdSqrt(benchmark::State& state)
{
    const auto& kIn = Points();
    for (auto _ : state) {
        float fSum = 0.0f;
        for (const NiPoint3& p : kIn)
            fSum += std::sqrt(p.x * p.x + 1.0f);
        benchmark::DoNotOptimize(fSum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kIn.size()));
}
BENCHMARK(BM_Reference_StdSqrt)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithLegend(
        argc, argv,
        "Engine math over 1M points (items_per_second = points per second).\n"
        "References: BM_Reference_* run the plain per-point code the batch routines replace.\n");
}
