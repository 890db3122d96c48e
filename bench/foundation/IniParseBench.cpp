// Ini parsing and lookups over a generated settings text of about 1 MiB
// (10,000 sections, 100,000 keys): parse speed in bytes per second and typed
// lookups per second, each key looked up once per pass.
#include "foundation/VoskIniFile.h"
#include "foundation/VoskIniFileReader.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kSections = 10000;
constexpr int kKeysPerSection = 10;

struct SGenerated {
    std::string text;
    std::vector<std::string> sections;
    std::vector<std::string> keys;
};

// Section and key names of mixed case, a few blanks around '=' and a comment
// now and then, as hand-edited settings files have them.
const SGenerated& Generated()
{
    static const SGenerated g = [] {
        SGenerated out;
        char line[96];
        for (int k = 0; k < kKeysPerSection; ++k) {
            std::snprintf(line, sizeof line, "Key%d", k);
            out.keys.emplace_back(line);
        }
        for (int s = 0; s < kSections; ++s) {
            std::snprintf(line, sizeof line, "Sect%04d", s);
            out.sections.emplace_back(line);
            out.text += "[" + out.sections.back() + "]\r\n";
            if (s % 16 == 0)
                out.text += "// generated\r\n";
            for (int k = 0; k < kKeysPerSection; ++k) {
                const char* form = (k % 4 == 0) ? "%s = %d\r\n" : "%s=%d\r\n";
                std::snprintf(line, sizeof line, form, out.keys[k].c_str(), (s * 7 + k) % 1000);
                out.text += line;
            }
        }
        return out;
    }();
    return g;
}

void BM_IniParse(benchmark::State& state)
{
    const SGenerated& g = Generated();
    for (auto _ : state) {
        auto* file = new CVoskIniFile("bench.ini");
        CVoskIniStringReader reader(g.text.data(), static_cast<std::uint32_t>(g.text.size()));
        file->Parse(reader);
        benchmark::DoNotOptimize(file->GetSectionCount());
        // Parsing is measured; freeing the model is not.
        state.PauseTiming();
        delete file;
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(g.text.size()));
    state.counters["bytes"] = static_cast<double>(g.text.size());
}
BENCHMARK(BM_IniParse)->Unit(benchmark::kMillisecond);

void BM_IniLookupEveryKey(benchmark::State& state)
{
    const SGenerated& g = Generated();
    CVoskIniFile file("bench.ini");
    CVoskIniStringReader reader(g.text.data(), static_cast<std::uint32_t>(g.text.size()));
    file.Parse(reader);
    std::int64_t sum = 0;
    for (auto _ : state) {
        for (const std::string& section : g.sections) {
            for (const std::string& key : g.keys)
                sum += file.GetInt(section.c_str(), key.c_str(), 0);
        }
    }
    benchmark::DoNotOptimize(sum);
    state.counters["lookups/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kSections * kKeysPerSection, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_IniLookupEveryKey)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
