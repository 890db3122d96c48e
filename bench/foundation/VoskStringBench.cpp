// Counted strings against std::string: building by appends, copying (sharing a
// buffer against a deep copy), searching; plus the string pool and the name hash.
#include "foundation/VoskString.h"
#include "foundation/VoskStringHash.h"
#include "foundation/VoskStringPool.h"

#include <benchmark/benchmark.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Times the counted string, its pool and its name hash, with twin benchmarks on std::string and
// std::set for appending, copying and pooling; the search and the hash run without a twin. Each
// twin repeats the same steps on the same input, so a change to one side must be made to the
// other. Inputs are built before the timed loop, while the strings and pools under test are
// created and destroyed inside it.
void BM_VoskStringAppendChars(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        VoskString s;
        for (int i = 0; i < n; ++i)
            s += static_cast<char>('a' + i % 26);
        benchmark::DoNotOptimize(s.GetChars());
    }
}
BENCHMARK(BM_VoskStringAppendChars)->Arg(64)->Arg(4096);

void BM_ReferenceStdStringAppendChars(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += static_cast<char>('a' + i % 26);
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(BM_ReferenceStdStringAppendChars)->Arg(64)->Arg(4096);

void BM_VoskStringCopy(benchmark::State& state)
{
    VoskString source(std::string(static_cast<std::size_t>(state.range(0)), 'x').c_str());
    for (auto _ : state) {
        VoskString copy(source);
        benchmark::DoNotOptimize(copy.GetChars());
    }
}
BENCHMARK(BM_VoskStringCopy)->Arg(12)->Arg(200);

// The 12-character case fits the inline buffer of the common std::string implementations and needs
// no heap; the 200-character case has to allocate for each copy.
void BM_ReferenceStdStringCopy(benchmark::State& state)
{
    std::string source(static_cast<std::size_t>(state.range(0)), 'x');
    for (auto _ : state) {
        std::string copy(source);
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_ReferenceStdStringCopy)->Arg(12)->Arg(200);

void BM_VoskStringFindNoCase(benchmark::State& state)
{
    // The only match starts at index 1000 and differs in case, so the search has to get past all
    // the filler first.
    VoskString hay((std::string(1000, 'a') + "Needle").c_str());
    VoskString needle("NEEDLE");
    for (auto _ : state)
        benchmark::DoNotOptimize(hay.FindNoCase(needle));
}
BENCHMARK(BM_VoskStringFindNoCase);

// Gives n different names in scattered order as long as n shares no factor with the prime 7919.
// For n = 1000 the numbers run 0, 919, 838, 757 and so on.
std::vector<VoskString> MakeNames(int n)
{
    std::vector<VoskString> names;
    for (int i = 0; i < n; ++i)
        names.push_back(VoskString::Format("TEXT_%05d", (i * 7919) % n));
    return names;
}

void BM_VoskStringPoolAdd(benchmark::State& state)
{
    std::vector<VoskString> names = MakeNames(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        CVoskStringPool pool;
        // The first round adds new names, the second meets each of them again, so half the calls
        // handle duplicates.
        for (int round = 0; round < 2; ++round) {
            for (const VoskString& name : names)
                benchmark::DoNotOptimize(pool.Add(name));
        }
    }
}
BENCHMARK(BM_VoskStringPoolAdd)->Arg(1000);

void BM_ReferenceStdSetInsert(benchmark::State& state)
{
    std::vector<VoskString> names = MakeNames(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::set<std::string> pool;
        for (int round = 0; round < 2; ++round) {
            for (const VoskString& name : names)
                benchmark::DoNotOptimize(pool.insert(name.GetChars()));
        }
    }
}
BENCHMARK(BM_ReferenceStdSetInsert)->Arg(1000);

void BM_VoskStringHash(benchmark::State& state)
{
    const std::string name = "ENGINE_IDLE_LOOP_" + std::string(static_cast<std::size_t>(state.range(0)), 'A');
    for (auto _ : state)
        benchmark::DoNotOptimize(VoskStringHash(name.c_str()));
    // The size includes the 17-character prefix: argument 16 hashes 33 bytes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(name.size()));
}
BENCHMARK(BM_VoskStringHash)->Arg(16)->Arg(1024);

} // namespace

BENCHMARK_MAIN();
