// Engine containers against the standard library's: the copy and save maps
// (pointer keys, 37 buckets), the texture map (path-mode string keys), array
// appends with the 1024-slot growth, and the recycled pointer-list nodes.
#include "engine/core/NiTArray.h"
#include "engine/core/NiTList.h"
#include "engine/core/NiTMap.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Runs the engine's containers and their standard counterparts through the same sequence of
// operations. The keys and stored values of the pointer tests are addresses of cells in this one
// array, which keeps its size so that they stay valid. The map and array tests build a fresh
// container in each iteration, so construction, growth and destruction are timed, while the string
// map and the queues live across iterations.
std::vector<int> g_cells(4096);

// With 37 buckets, 64 keys average under 2 per bucket and 1,024 keys about 28, so the larger size
// shows the cost of long chains. Values are the cells in mirrored order: with n = 64, key 0 maps
// to cell 63.
void BM_NiTMapPointerKeys(benchmark::State& state)
{
    const unsigned int n = static_cast<unsigned int>(state.range(0));
    for (auto _ : state) {
        NiTMap<int*, int*> map(37);
        for (unsigned int i = 0; i < n; ++i)
            map.SetAt(&g_cells[i], &g_cells[n - 1 - i]);
        int* found = nullptr;
        for (unsigned int i = 0; i < n; ++i)
            map.GetAt(&g_cells[i], found);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_NiTMapPointerKeys)->Arg(64)->Arg(1024);

void BM_ReferenceUnorderedMapPointerKeys(benchmark::State& state)
{
    const unsigned int n = static_cast<unsigned int>(state.range(0));
    for (auto _ : state) {
        std::unordered_map<int*, int*> map;
        for (unsigned int i = 0; i < n; ++i)
            map[&g_cells[i]] = &g_cells[n - 1 - i];
        int* found = nullptr;
        // Each key was inserted just above, so find cannot return end() and needs no check.
        for (unsigned int i = 0; i < n; ++i)
            found = map.find(&g_cells[i])->second;
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_ReferenceUnorderedMapPointerKeys)->Arg(64)->Arg(1024);

// Keys go in with backslashes and are looked up with forward slashes, so a hit depends on path
// mode treating the two alike. For i = 17 both name track01 and tex017.bmp. The map is filled
// before the loop, so only lookups are timed.
void BM_NiTStringMapPathLookup(benchmark::State& state)
{
    std::vector<std::string> names, lookups;
    for (int i = 0; i < 256; ++i) {
        char buffer[64];
        std::snprintf(buffer, sizeof(buffer), "data\\textures\\track%02d\\tex%03d.bmp", i % 16, i);
        names.push_back(buffer);
        std::snprintf(buffer, sizeof(buffer), "data/textures/track%02d/tex%03d.bmp", i % 16, i);
        lookups.push_back(buffer);
    }
    NiTStringMap<int> map(37, true, NiTStringMap<int>::PATH);
    for (int i = 0; i < 256; ++i)
        map.SetAt(names[i].c_str(), i);
    for (auto _ : state) {
        int value = 0;
        for (const std::string& name : lookups)
            map.GetAt(name.c_str(), value);
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_NiTStringMapPathLookup);

void BM_NiTArrayAppend(benchmark::State& state)
{
    for (auto _ : state) {
        NiTArray<int*> array(0, 1);
        // Each index is one past the last slot written, so this is a pure append. The mask wraps
        // the cell index at 4096, the size of g_cells: i = 5000 uses cell 904.
        for (unsigned int i = 0; i < 65535; ++i)
            array.SetAtGrow(i, &g_cells[i & 4095]);
        benchmark::DoNotOptimize(array.GetSize());
    }
}
BENCHMARK(BM_NiTArrayAppend);

void BM_ReferenceVectorAppend(benchmark::State& state)
{
    for (auto _ : state) {
        std::vector<int*> array;
        for (unsigned int i = 0; i < 65535; ++i)
            array.push_back(&g_cells[i & 4095]);
        benchmark::DoNotOptimize(array.size());
    }
}
BENCHMARK(BM_ReferenceVectorAppend);

void BM_NiTPointerListQueue(benchmark::State& state)
{
    // Kept outside the loop so that nodes freed in one iteration can serve the next.
    NiTPointerList<int*> queue;
    for (auto _ : state) {
        for (int i = 0; i < 256; ++i)
            queue.AddHead(&g_cells[i]);
        int* item = nullptr;
        // Adding at the head and removing at the tail gives first in, first out: cell 0 leaves
        // first and cell 255 last. The list is empty again when the iteration ends.
        while (!queue.IsEmpty())
            item = queue.RemoveTail();
        benchmark::DoNotOptimize(item);
    }
}
BENCHMARK(BM_NiTPointerListQueue);

void BM_ReferenceDequeQueue(benchmark::State& state)
{
    std::deque<int*> queue;
    for (auto _ : state) {
        for (int i = 0; i < 256; ++i)
            queue.push_front(&g_cells[i]);
        int* item = nullptr;
        // pop_back returns nothing, so the item is read before it is removed.
        while (!queue.empty()) {
            item = queue.back();
            queue.pop_back();
        }
        benchmark::DoNotOptimize(item);
    }
}
BENCHMARK(BM_ReferenceDequeQueue);

} // namespace

BENCHMARK_MAIN();
