// Allocation and free through VoskMem against the C runtime's malloc and free,
// measured alternately in the same run. Each line shows the VoskMem time per
// allocate-and-free pair (the benchmark's own time), the malloc figure for the
// same work and their ratio (below 1: VoskMem is faster).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <latch>
#include <random>
#include <thread>
#include <vector>

#include "foundation/VoskMem.h"

namespace {

struct Workload {
    std::vector<std::uint32_t> sizes;
    std::vector<std::uint32_t> freeOrder;
    std::vector<void*> blocks;
};

Workload MakeWorkload(std::uint32_t count, std::uint32_t minSize, std::uint32_t maxSize)
{
    Workload w;
    std::mt19937 rng(1234);
    std::uniform_int_distribution<std::uint32_t> size(minSize, maxSize);
    for (std::uint32_t i = 0; i < count; ++i) {
        w.sizes.push_back(size(rng));
        w.freeOrder.push_back(i);
    }
    std::shuffle(w.freeOrder.begin(), w.freeOrder.end(), rng);
    w.blocks.resize(count);
    return w;
}

using Clock = std::chrono::steady_clock;

// Allocates every block of the workload, then frees them in a shuffled order;
// with pairs set, frees each block right after allocating it instead.
template <class AllocFn, class FreeFn>
double RunOnce(Workload& w, bool pairs, AllocFn alloc, FreeFn release)
{
    auto start = Clock::now();
    const std::size_t n = w.sizes.size();
    if (pairs) {
        for (std::size_t i = 0; i < n; ++i) {
            void* p = alloc(w.sizes[i]);
            static_cast<char*>(p)[0] = 1;
            benchmark::DoNotOptimize(p);
            release(p, w.sizes[i]);
        }
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            void* p = alloc(w.sizes[i]);
            static_cast<char*>(p)[0] = 1;
            w.blocks[i] = p;
        }
        for (std::size_t i = 0; i < n; ++i) {
            std::uint32_t k = w.freeOrder[i];
            release(w.blocks[k], w.sizes[k]);
        }
    }
    benchmark::ClobberMemory();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

template <class AllocFn, class FreeFn>
void Compare(benchmark::State& state, std::uint32_t count, std::uint32_t minSize, std::uint32_t maxSize,
             AllocFn alloc, FreeFn release, bool pairs = false)
{
    Workload w = MakeWorkload(count, minSize, maxSize);
    auto cAlloc = [](std::uint32_t size) { return std::malloc(size); };
    auto cFree = [](void* p, std::uint32_t) { std::free(p); };
    // Warm both up so neither pays for its first growth inside the figures.
    RunOnce(w, pairs, alloc, release);
    RunOnce(w, pairs, cAlloc, cFree);
    double own = 0, ref = 0;
    for (auto _ : state) {
        double t = RunOnce(w, pairs, alloc, release);
        state.SetIterationTime(t);
        own += t;
        ref += RunOnce(w, pairs, cAlloc, cFree);
    }
    double ops = double(state.iterations()) * count;
    state.SetItemsProcessed(static_cast<std::int64_t>(ops));
    state.counters["vosk_ns"] = own / ops * 1e9;
    state.counters["malloc_ns"] = ref / ops * 1e9;
    state.counters["ratio"] = own / ref;
}

auto VAlloc = [](std::uint32_t size) { return VoskMem::Alloc(size); };
auto VFree = [](void* p, std::uint32_t) { VoskMem::Free(p); };
auto VAllocSized = [](std::uint32_t size) { return VoskMem::AllocSized(size); };
auto VFreeSized = [](void* p, std::uint32_t size) { VoskMem::FreeSized(p, size); };

void BM_Small_8_to_64(benchmark::State& state) { Compare(state, 1024, 8, 64, VAlloc, VFree); }
void BM_SmallSized_8_to_64(benchmark::State& state) { Compare(state, 1024, 8, 64, VAllocSized, VFreeSized); }
void BM_Medium_256_to_4K(benchmark::State& state) { Compare(state, 1024, 256, 4096, VAlloc, VFree); }
void BM_Large_64K_to_1M(benchmark::State& state) { Compare(state, 32, 65536, 1 << 20, VAlloc, VFree); }

// Allocate and free at once, one block at a time: the allocators' quickest path.
void BM_SmallPairs_8_to_64(benchmark::State& state) { Compare(state, 1024, 8, 64, VAlloc, VFree, true); }
void BM_MediumPairs_256_to_4K(benchmark::State& state)
{
    Compare(state, 1024, 256, 4096, VAlloc, VFree, true);
}

// A game's live set: 20,000 blocks of 8 bytes to 1 MB (most small, a few large)
// stay allocated while random ones are replaced, so free lists hold blocks of
// many sizes in a long-lived order. Threads split the live set and the work.
constexpr std::uint32_t kLiveBlocks = 20000;
constexpr std::uint32_t kReplacements = 200000;

struct GameMix {
    std::vector<std::uint32_t> fillSizes;
    std::vector<std::uint32_t> slots; // block replaced at each step
    std::vector<std::uint32_t> sizes; // its new size
};

// smallOnly: log-uniform 8 B..4 KB alone. The few large blocks of the full mix
// cost both allocators the same system calls and page faults, which hide the
// cost of the common small blocks.
std::uint32_t GameSize(std::mt19937& rng, bool smallOnly = false)
{
    if (smallOnly)
        return static_cast<std::uint32_t>(
            std::exp2(3 + 9 * std::uniform_real_distribution<double>(0, 1)(rng)));
    // Log-uniform within three ranges: 90% 8 B..4 KB, 9% 4..64 KB, 1% 64 KB..1 MB.
    std::uint32_t r = rng() % 100;
    double lo = r < 90 ? 3 : r < 99 ? 12 : 16;
    double hi = r < 90 ? 12 : r < 99 ? 16 : 20;
    double e = lo + (hi - lo) * std::uniform_real_distribution<double>(0, 1)(rng);
    return static_cast<std::uint32_t>(std::exp2(e));
}

GameMix MakeGameMix(std::uint32_t live, std::uint32_t steps, std::uint32_t seed, bool smallOnly = false)
{
    GameMix m;
    std::mt19937 rng(seed);
    for (std::uint32_t i = 0; i < live; ++i)
        m.fillSizes.push_back(GameSize(rng, smallOnly));
    for (std::uint32_t i = 0; i < steps; ++i) {
        m.slots.push_back(rng() % live);
        m.sizes.push_back(GameSize(rng, smallOnly));
    }
    return m;
}

// Fills the live set, times the replacements, then frees the rest untimed.
template <class AllocFn, class FreeFn>
double RunGameMix(const GameMix& m, AllocFn alloc, FreeFn release)
{
    std::vector<void*> blocks(m.fillSizes.size());
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        blocks[i] = alloc(m.fillSizes[i]);
        static_cast<char*>(blocks[i])[0] = 1;
    }
    auto start = Clock::now();
    for (std::size_t i = 0; i < m.slots.size(); ++i) {
        void*& slot = blocks[m.slots[i]];
        release(slot);
        slot = alloc(m.sizes[i]);
        static_cast<char*>(slot)[0] = 1;
    }
    benchmark::ClobberMemory();
    double t = std::chrono::duration<double>(Clock::now() - start).count();
    for (void* p : blocks)
        release(p);
    return t;
}

// threads == 1 runs on the calling (main) thread; otherwise each worker thread
// runs its share and the figure is the wall time of the slowest.
template <class AllocFn, class FreeFn>
double RunGameMixThreads(const std::vector<GameMix>& mixes, AllocFn alloc, FreeFn release)
{
    if (mixes.size() == 1)
        return RunGameMix(mixes[0], alloc, release);
    std::vector<double> times(mixes.size());
    std::vector<std::thread> workers;
    for (std::size_t t = 0; t < mixes.size(); ++t)
        workers.emplace_back([&, t] { times[t] = RunGameMix(mixes[t], alloc, release); });
    for (std::thread& w : workers)
        w.join();
    return *std::max_element(times.begin(), times.end());
}

void BM_GameMix(benchmark::State& state)
{
    const auto threads = static_cast<std::uint32_t>(state.range(0));
    std::vector<GameMix> mixes;
    for (std::uint32_t t = 0; t < threads; ++t)
        mixes.push_back(MakeGameMix(kLiveBlocks / threads, kReplacements / threads, 77 + t));
    auto vAlloc = [](std::uint32_t size) { return VoskMem::Alloc(size); };
    auto vFree = [](void* p) { VoskMem::Free(p); };
    auto cAlloc = [](std::uint32_t size) { return std::malloc(size); };
    auto cFree = [](void* p) { std::free(p); };
    RunGameMixThreads(mixes, vAlloc, vFree);
    RunGameMixThreads(mixes, cAlloc, cFree);
    double own = 0, ref = 0;
    for (auto _ : state) {
        double t = RunGameMixThreads(mixes, vAlloc, vFree);
        state.SetIterationTime(t);
        own += t;
        ref += RunGameMixThreads(mixes, cAlloc, cFree);
    }
    double ops = double(state.iterations()) * kReplacements;
    state.SetItemsProcessed(static_cast<std::int64_t>(ops));
    state.counters["vosk_ns"] = own / ops * 1e9;
    state.counters["malloc_ns"] = ref / ops * 1e9;
    state.counters["ratio"] = own / ref;
}

// The same game mix on four threads with a live set of 50,000 blocks, where
// one block in ten is not freed by the thread that took it but handed to the
// next thread, which frees it on its next step. Each thread's hand-over ring is
// made before the timing and takes no memory while it runs. main=1 runs one of
// the four on the main thread (the program's own heap, whose blocks other
// threads hand back to it); main=0 runs four worker threads (the thread
// allocator over the C runtime). small=1 uses the small-block mix.
constexpr std::uint32_t kHandOverThreads = 4;
constexpr std::uint32_t kHandOverLive = 50000;
constexpr std::uint32_t kHandOverSteps = 400000;
constexpr std::uint32_t kRingSize = 1u << 16;

struct HandOverRing {
    std::vector<void*> slots = std::vector<void*>(kRingSize);
    alignas(64) std::atomic<std::uint32_t> head{0}; // next slot the producer fills
    alignas(64) std::atomic<std::uint32_t> tail{0}; // next slot the consumer frees
};

template <class AllocFn, class FreeFn>
double RunHandOverThread(const GameMix& m, HandOverRing& in, HandOverRing& out, AllocFn alloc, FreeFn release,
                         std::latch& started, std::latch& finished)
{
    std::vector<void*> blocks(m.fillSizes.size());
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        blocks[i] = alloc(m.fillSizes[i]);
        static_cast<char*>(blocks[i])[0] = 1;
    }
    auto drain = [&] {
        std::uint32_t t = in.tail.load(std::memory_order_relaxed);
        std::uint32_t h = in.head.load(std::memory_order_acquire);
        for (; t != h; ++t)
            release(in.slots[t % kRingSize]);
        in.tail.store(t, std::memory_order_release);
    };
    started.arrive_and_wait();
    auto start = Clock::now();
    for (std::size_t i = 0; i < m.slots.size(); ++i) {
        void*& slot = blocks[m.slots[i]];
        std::uint32_t h = out.head.load(std::memory_order_relaxed);
        if (i % 10 == 0 && h - out.tail.load(std::memory_order_acquire) < kRingSize) {
            out.slots[h % kRingSize] = slot;
            out.head.store(h + 1, std::memory_order_release);
        } else {
            release(slot);
        }
        slot = alloc(m.sizes[i]);
        static_cast<char*>(slot)[0] = 1;
        drain();
    }
    benchmark::ClobberMemory();
    double t = std::chrono::duration<double>(Clock::now() - start).count();
    // Blocks handed over after this thread's last step are freed by their
    // receiver once every thread has finished.
    finished.arrive_and_wait();
    drain();
    for (void* p : blocks)
        release(p);
    return t;
}

template <class AllocFn, class FreeFn>
double RunHandOver(const std::vector<GameMix>& mixes, AllocFn alloc, FreeFn release, bool withMain)
{
    std::vector<HandOverRing> rings(kHandOverThreads);
    std::vector<double> times(kHandOverThreads);
    std::latch started(kHandOverThreads), finished(kHandOverThreads);
    std::vector<std::thread> workers;
    auto run = [&](std::uint32_t t) {
        times[t] = RunHandOverThread(mixes[t], rings[t], rings[(t + 1) % kHandOverThreads], alloc, release,
                                     started, finished);
    };
    for (std::uint32_t t = withMain ? 1 : 0; t < kHandOverThreads; ++t)
        workers.emplace_back(run, t);
    if (withMain)
        run(0);
    for (std::thread& w : workers)
        w.join();
    return *std::max_element(times.begin(), times.end());
}

void BM_GameMixHandOver(benchmark::State& state)
{
    const bool withMain = state.range(0) != 0;
    const bool smallOnly = state.range(1) != 0;
    std::vector<GameMix> mixes;
    for (std::uint32_t t = 0; t < kHandOverThreads; ++t)
        mixes.push_back(MakeGameMix(kHandOverLive / kHandOverThreads, kHandOverSteps / kHandOverThreads,
                                    91 + t, smallOnly));
    auto vAlloc = [](std::uint32_t size) { return VoskMem::Alloc(size); };
    auto vFree = [](void* p) { VoskMem::Free(p); };
    auto cAlloc = [](std::uint32_t size) { return std::malloc(size); };
    auto cFree = [](void* p) { std::free(p); };
    RunHandOver(mixes, vAlloc, vFree, withMain);
    RunHandOver(mixes, cAlloc, cFree, withMain);
    double own = 0, ref = 0;
    for (auto _ : state) {
        double t = RunHandOver(mixes, vAlloc, vFree, withMain);
        state.SetIterationTime(t);
        own += t;
        ref += RunHandOver(mixes, cAlloc, cFree, withMain);
    }
    double ops = double(state.iterations()) * kHandOverSteps;
    state.SetItemsProcessed(static_cast<std::int64_t>(ops));
    state.counters["vosk_ns"] = own / ops * 1e9;
    state.counters["malloc_ns"] = ref / ops * 1e9;
    state.counters["ratio"] = own / ref;
}

} // namespace

BENCHMARK(BM_GameMixHandOver)
    ->ArgNames({"main", "small"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_GameMix)->Arg(1)->Arg(4)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Small_8_to_64)->UseManualTime();
BENCHMARK(BM_SmallSized_8_to_64)->UseManualTime();
BENCHMARK(BM_Medium_256_to_4K)->UseManualTime();
BENCHMARK(BM_Large_64K_to_1M)->UseManualTime();
BENCHMARK(BM_SmallPairs_8_to_64)->UseManualTime();
BENCHMARK(BM_MediumPairs_256_to_4K)->UseManualTime();

BENCHMARK_MAIN();
