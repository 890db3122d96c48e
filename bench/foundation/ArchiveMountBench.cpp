// Mounting a resource archive: opening an index of 10,000 and of 100,000
// entries (folders of 1,000 files with names of a game's data, or one flat
// folder) and closing it again, per entry, beside a plain read of the same index file's bytes. Goal:
// linear, so 10x the entries cost at most 12x the time.
#include "../BenchMain.h"
#include "../BenchScratch.h"
#include "foundation/VoskResourceArchive.h"
#include "foundation/VoskVfs.h"
#include "platform/system/PlatformFile.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// Writes base.IMG (header only: every entry is empty) and base.IDX; with
// flat set all entries sit in the root folder.
std::string MakeArchive(unsigned int entries, bool flat)
{
    const std::filesystem::path dir = BenchScratchPath("korvu_mount");
    std::filesystem::create_directories(dir);
    std::string base = (dir / (std::to_string(entries) + (flat ? "_flat" : ""))).string();
    int image = VfsOpenStream((base + ".IMG").c_str(), 3);
    if (image < 0 || !CVoskResourceImage::WriteHeader(image) || PlatformFileClose(image) != 0)
        return {};
    CVoskResourceFolder root;
    char name[64];
    for (unsigned int f = 0; f < entries / 1000; ++f) {
        std::snprintf(name, sizeof(name), "Chunk%03u", f);
        CVoskResourceFolder* folder = &root;
        if (!flat) {
            folder = new CVoskResourceFolder(name);
            root.AddChild(folder);
        }
        for (unsigned int i = 0; i < 1000; ++i) {
            std::snprintf(name, sizeof(name), "Object_%03u_%04u.nif", f, i);
            folder->AddChild(new CVoskResourceFile(name));
        }
    }
    if (!CVoskResourceImage::WriteIndexFile((base + ".IDX").c_str(), root))
        return {};
    return base;
}

const std::string& Archive(unsigned int entries, bool flat = false)
{
    static std::map<std::pair<unsigned int, bool>, std::string> archives;
    auto it = archives.find({entries, flat});
    if (it == archives.end())
        it = archives.emplace(std::make_pair(entries, flat), MakeArchive(entries, flat)).first;
    return it->second;
}

void PerEntry(benchmark::State& state, unsigned int entries)
{
    state.counters["ns/entry"] =
        benchmark::Counter(static_cast<double>(entries) * 1e-9,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_MountArchive(benchmark::State& state)
{
    const auto entries = static_cast<unsigned int>(state.range(0));
    const std::string& base = Archive(entries, state.range(1) != 0);
    if (base.empty()) {
        state.SkipWithError("cannot write the archive");
        return;
    }
    for (auto _ : state) {
        CVoskResourceImage image;
        if (image.Open((base + ".IDX").c_str(), 0) != 0) {
            state.SkipWithError(image.GetErrorText());
            break;
        }
        benchmark::DoNotOptimize(image.GetRoot());
        image.Close();
    }
    PerEntry(state, entries);
}
BENCHMARK(BM_MountArchive)
    ->ArgNames({"entries", "flat"})
    ->Args({10000, 0})
    ->Args({100000, 0})
    ->Args({10000, 1})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond);

// The peer: the index file's bytes read into memory.
void BM_ReadIndexBytes(benchmark::State& state)
{
    const auto entries = static_cast<unsigned int>(state.range(0));
    const std::string& base = Archive(entries);
    std::vector<char> bytes;
    for (auto _ : state) {
        std::ifstream in(base + ".IDX", std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        benchmark::DoNotOptimize(bytes.data());
    }
    PerEntry(state, entries);
}
BENCHMARK(BM_ReadIndexBytes)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithLegend(
        argc, argv,
        "Mounting an archive index (open and close), per entry at 10,000 and 100,000 entries, beside\n"
        "a plain read of the index file's bytes. Goal: linear (10x the entries at most 12x the time).\n");
}
