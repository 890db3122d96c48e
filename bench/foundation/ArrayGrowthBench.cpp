// Growth of the growable array: 1,000,000 appends of plain pointers and of
// counted pointers to an empty array per iteration (the 32-bit count form:
// the usual 16-bit one holds at most 65,535), beside std::vector doing the
// same appends. Goal: at most 1.3 times std::vector.
#include "../BenchMain.h"

#include "foundation/VoskArray.h"
#include "foundation/VoskRC.h"

#include <chrono>
#include <cstdio>
#include <vector>

namespace {

// Shared by the four benchmarks, so both sides of each ratio do the same number of appends.
constexpr int kAppends = 1000000;

struct Item : CVoskRC {};

// The arrays store just this object's address, over and over, so no item is allocated while
// timing.
Item g_item;
// Mean seconds per iteration. Even slots hold the array and the odd slot after each holds the
// vector for the same kind of pointer; zero means the benchmark did not run.
double g_afTimes[4] = {};

// Keeps a time of its own beside the library's, so that main can print ratios. The container lives
// inside fill, so its destruction is timed too, for both sides alike.
template <class Fill>
void Measure(benchmark::State& state, int slot, Fill fill)
{
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        fill();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // The library may call a benchmark several times with growing iteration counts; each call
    // overwrites the slot, so the last one stands.
    g_afTimes[slot] = seconds / static_cast<double>(state.iterations());
}

void BM_VoskArrayPointers(benchmark::State& state)
{
    Measure(state, 0, [] {
        CVoskArray<Item*, std::int32_t> items;
        for (int i = 0; i < kAppends; ++i)
            items.Add(&g_item);
        benchmark::DoNotOptimize(items.GetData());
    });
}

void BM_VectorPointers(benchmark::State& state)
{
    Measure(state, 1, [] {
        std::vector<Item*> items;
        for (int i = 0; i < kAppends; ++i)
            items.push_back(&g_item);
        benchmark::DoNotOptimize(items.data());
    });
}

void BM_VoskArrayCounted(benchmark::State& state)
{
    g_item.AddRef(); // never destroyed by the arrays' releases
    Measure(state, 2, [] {
        CVoskArray<CVoskRCPtr<Item>, std::int32_t> items;
        for (int i = 0; i < kAppends; ++i)
            items.Add(CVoskRCPtr<Item>(&g_item));
        benchmark::DoNotOptimize(items.GetData());
    });
}

void BM_VectorCounted(benchmark::State& state)
{
    // The same extra reference as for the array: the vector's releases cannot bring the count of
    // this global object to zero.
    g_item.AddRef();
    Measure(state, 3, [] {
        std::vector<CVoskRCPtr<Item>> items;
        for (int i = 0; i < kAppends; ++i)
            items.push_back(CVoskRCPtr<Item>(&g_item));
        benchmark::DoNotOptimize(items.data());
    });
}

BENCHMARK(BM_VoskArrayPointers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorPointers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VoskArrayCounted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorCounted)->Unit(benchmark::kMillisecond);

} // namespace

// The summary has to follow the run, which fills g_afTimes, and the run's result is still what the
// program returns.
int main(int argc, char** argv)
{
    const int result = RunBenchmarksWithLegend(
        argc, argv,
        "1,000,000 appends to an empty growable array per iteration, plain and counted pointers, beside "
        "std::vector\ndoing the same appends. Goal: at most 1.3 x std::vector.\n");
    const char* kinds[] = {"pointers", "counted pointers"};
    // Pairs slots 0 and 1, then 2 and 3. A pair is left out when a filter skipped either half,
    // which also avoids dividing by zero.
    for (int k = 0; k < 2; ++k)
        if (g_afTimes[2 * k] > 0.0 && g_afTimes[2 * k + 1] > 0.0)
            std::printf("%s: array %.2f ms, vector %.2f ms: %.3f x (goal at most 1.3 x)\n", kinds[k],
                        1e3 * g_afTimes[2 * k], 1e3 * g_afTimes[2 * k + 1],
                        g_afTimes[2 * k] / g_afTimes[2 * k + 1]);
    return result;
}
