// Calls per second of the collision kernels: moving spheres, the moving
// triangle intersector, and the swept box and triangle contacts of the box
// trees, on pools of random pairs of which a fair share touch.
#include "engine/collision/NiOBBox.h"
#include "engine/collision/NiTriIntersector.h"
#include "engine/collision/NiTriangleSweep.h"
#include "engine/core/NiBound.h"
#include "engine/core/NiMatrix3.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <vector>

namespace {

// Must stay a power of two, because the loops pick an entry with i++ & (POOL - 1) instead of a
// division. With 4096 the mask is 4095, so i = 4095 gives the last pair and i = 4096 wraps to pair
// 0. With a size such as 3000 the mask would skip some entries.
constexpr std::size_t POOL = 4096; // pairs cycled through, to keep branches honest

struct SpherePair {
    NiBound kA, kB;
    NiPoint3 kVA, kVB;
};

struct TriPair {
    NiPoint3 akA[3], akB[3];
    NiPoint3 kVA, kVB;
};

struct BoxPair {
    NiOBBox kA, kB;
    NiPoint3 kVA, kVB;
};

// One generator with a fixed seed feeds all three pools, so a pool's contents depend on which
// pools were filled before it. A run filtered to the box benchmark alone draws its boxes from the
// start of the sequence and times other pairs than a full run does.
std::mt19937& Rng()
{
    static std::mt19937 s_kRng(2024);
    return s_kRng;
}

NiPoint3 RandomPoint(float fRange)
{
    std::uniform_real_distribution<float> kDist(-fRange, fRange);
    return NiPoint3(kDist(Rng()), kDist(Rng()), kDist(Rng()));
}

// The pool is filled on the first call and then shared by each later run. The benchmarks call this
// before their timed loop, so filling it never counts towards the result.
const std::vector<SpherePair>& Spheres()
{
    static const std::vector<SpherePair> s_kPairs = [] {
        std::vector<SpherePair> kPairs(POOL);
        std::uniform_real_distribution<float> kRadius(0.2f, 1.5f);
        for (SpherePair& p : kPairs) {
            // Centres lie within 2 of the origin on each axis and radii run from 0.2 to 1.5, which
            // gives a mix of pairs that overlap, meet or miss. Widening the range lowers hit_share
            // and so changes which branches are timed.
            p.kA = NiBound(RandomPoint(2.0f), kRadius(Rng()));
            p.kB = NiBound(RandomPoint(2.0f), kRadius(Rng()));
            p.kVA = RandomPoint(3.0f);
            p.kVB = RandomPoint(3.0f);
        }
        return kPairs;
    }();
    return s_kPairs;
}

const std::vector<TriPair>& Triangles()
{
    static const std::vector<TriPair> s_kPairs = [] {
        std::vector<TriPair> kPairs(POOL);
        for (TriPair& p : kPairs) {
            // Each triangle gets its own centre, and its corners lie within 1 of that centre on
            // each axis. Coordinates therefore stay within 1.7 of the origin, close enough for
            // many pairs to meet.
            const NiPoint3 kCA = RandomPoint(0.7f), kCB = RandomPoint(0.7f);
            for (int k = 0; k < 3; k++) {
                p.akA[k] = kCA + RandomPoint(1.0f);
                p.akB[k] = kCB + RandomPoint(1.0f);
            }
            p.kVA = RandomPoint(1.0f);
            p.kVB = RandomPoint(1.0f);
        }
        return kPairs;
    }();
    return s_kPairs;
}

NiOBBox RandomBox()
{
    NiMatrix3 kRot;
    std::uniform_real_distribution<float> kAngle(-3.0f, 3.0f), kExtent(0.2f, 1.0f);
    kRot.FromEulerAnglesZXY(kAngle(Rng()), kAngle(Rng()), kAngle(Rng()));
    NiOBBox kBox{};
    // Model and world fields get the same values here and in the loop below, as if the box sat
    // under an identity transform. A change to one set has to be made to the other to keep them in
    // step.
    kBox.m_kCenter = kBox.m_kWorldCenter = RandomPoint(1.5f);
    for (unsigned int k = 0; k < 3; k++) {
        // The columns of a rotation matrix are perpendicular unit vectors, so they serve as box
        // axes without being normalized.
        kRot.GetColumn(k, kBox.m_akAxis[k]);
        kBox.m_akWorldAxis[k] = kBox.m_akAxis[k];
        kBox.m_afExtent[k] = kBox.m_afWorldExtent[k] = kExtent(Rng());
    }
    return kBox;
}

const std::vector<BoxPair>& Boxes()
{
    static const std::vector<BoxPair> s_kPairs = [] {
        std::vector<BoxPair> kPairs(POOL);
        for (BoxPair& p : kPairs) {
            p.kA = RandomBox();
            p.kB = RandomBox();
            p.kVA = RandomPoint(2.0f);
            p.kVB = RandomPoint(2.0f);
        }
        return kPairs;
    }();
    return s_kPairs;
}

void BM_SphereTestMovingContact(benchmark::State& state)
{
    const auto& kPairs = Spheres();
    std::size_t i = 0, uiHits = 0;
    for (auto _ : state) {
        const SpherePair& p = kPairs[i++ & (POOL - 1)];
        // The result adds 0 or 1 to the count. Since the count is reported after the loop, it also
        // keeps the compiler from dropping the call.
        uiHits += NiBound::TestMovingContact(1.0f, p.kA, p.kVA, p.kB, p.kVB);
    }
    state.SetItemsProcessed(state.iterations());
    // 1024 hits in 4096 iterations give 0.25. A run shorter than the pool covers only its first
    // pairs, so its share can differ from that of a long run.
    state.counters["hit_share"] = static_cast<double>(uiHits) / static_cast<double>(state.iterations());
}
// Registration happens during static initialization, before main, and the benchmarks run in this
// order by default. A full run thus fills the sphere pool first, then the triangles, then the
// boxes.
BENCHMARK(BM_SphereTestMovingContact);

void BM_SphereFindMovingContact(benchmark::State& state)
{
    const auto& kPairs = Spheres();
    std::size_t i = 0, uiHits = 0;
    float fTime;
    NiPoint3 kPt, kN0, kN1;
    for (auto _ : state) {
        const SpherePair& p = kPairs[i++ & (POOL - 1)];
        uiHits += NiBound::FindMovingContact(1.0f, p.kA, p.kVA, p.kB, p.kVB, fTime, kPt, true, kN0, kN1);
        // The contact point is not read anywhere else, so this stops the compiler from discarding
        // the work that produces it.
        benchmark::DoNotOptimize(kPt);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["hit_share"] = static_cast<double>(uiHits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SphereFindMovingContact);

void BM_TriIntersectorTest(benchmark::State& state)
{
    const auto& kPairs = Triangles();
    std::size_t i = 0, uiHits = 0;
    for (auto _ : state) {
        const TriPair& p = kPairs[i++ & (POOL - 1)];
        // A fresh intersector is built and set for each pair inside the timed loop, so the figure
        // includes that setup as well as the query. Set takes addresses into the pool, which lives
        // until the program exits.
        NiTriIntersector kInt;
        kInt.Set(&p.akA[0], &p.akA[1], &p.akA[2], &p.kVA, &p.akB[0], &p.akB[1], &p.akB[2], &p.kVB);
        uiHits += kInt.Test(1.0f);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["hit_share"] = static_cast<double>(uiHits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TriIntersectorTest);

void BM_TriIntersectorFind(benchmark::State& state)
{
    const auto& kPairs = Triangles();
    std::size_t i = 0, uiHits = 0;
    float fTime;
    NiPoint3 kPt, kNA, kNB;
    for (auto _ : state) {
        const TriPair& p = kPairs[i++ & (POOL - 1)];
        NiTriIntersector kInt;
        kInt.Set(&p.akA[0], &p.akA[1], &p.akA[2], &p.kVA, &p.akB[0], &p.akB[1], &p.akB[2], &p.kVB);
        uiHits += kInt.Find(1.0f, fTime, kPt, 1, kNA, kNB);
        benchmark::DoNotOptimize(kPt);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["hit_share"] = static_cast<double>(uiHits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TriIntersectorFind);

void BM_TriangleSweepContact(benchmark::State& state)
{
    const auto& kPairs = Triangles();
    std::size_t i = 0, uiHits = 0;
    float fTime;
    NiPoint3 kPt;
    for (auto _ : state) {
        const TriPair& p = kPairs[i++ & (POOL - 1)];
        // Only pointers to the corners are gathered here, not copies. This small cost is part of
        // the timed call.
        const NiPoint3* const apkA[3] = {&p.akA[0], &p.akA[1], &p.akA[2]};
        const NiPoint3* const apkB[3] = {&p.akB[0], &p.akB[1], &p.akB[2]};
        uiHits += NiTriangleSweep::FindTriangleContact(apkA, p.kVA, apkB, p.kVB, 1.0f, fTime, kPt);
        benchmark::DoNotOptimize(kPt);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["hit_share"] = static_cast<double>(uiHits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TriangleSweepContact);

void BM_BoxFindContactTime(benchmark::State& state)
{
    const auto& kPairs = Boxes();
    std::size_t i = 0, uiHits = 0;
    float fTime;
    NiPoint3 kPt;
    for (auto _ : state) {
        const BoxPair& p = kPairs[i++ & (POOL - 1)];
        uiHits += p.kA.FindContactTime(p.kB, p.kVA, p.kVB, 1.0f, fTime, kPt);
        benchmark::DoNotOptimize(kPt);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["hit_share"] = static_cast<double>(uiHits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BoxFindContactTime);

} // namespace

int main(int argc, char** argv)
{
    std::printf("Collision kernels (items_per_second = calls per second; hit_share = share of\n"
                "pairs that touch). Reference: the moving-sphere test, the cheapest query, which\n"
                "screens pairs before the triangle and box kernels run.\n");
    benchmark::Initialize(&argc, argv);
    // Initialize removes the flags it knows from argv, so anything left over is a mistyped or
    // unknown option and ends the program before a benchmark runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
