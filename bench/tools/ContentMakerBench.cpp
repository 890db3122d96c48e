// Time to make the whole demo data set (settings, fonts, textures, sounds,
// videos, scenes and the archive) into a fresh folder, as `make data` does,
// beside the time the game's own readers take to load the same files from
// the folder and from the archive (scenes and images decoded, settings
// parsed, sounds and videos read whole, archive items unpacked). Goal: making
// at most 3x loading, and the whole set under 15 s so that `make run` stays
// quick.
#include "../BenchMain.h"
#include "DataSet.h"

#include "engine/NiEngineRegistration.h"
#include "engine/animation/NiSequence.h"
#include "engine/core/NiFile.h"
#include "engine/core/NiStream.h"
#include "engine/core/VoskNiFileCreator.h"
#include "engine/image/NiDevImageConverter.h"
#include "engine/image/NiPixelData.h"
#include "foundation/VoskFileProvider.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskIniFileReader.h"
#include "foundation/VoskVfs.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A folder of this process's own: two checks running at once, or one left
// behind by a run that was stopped, never meet.
std::filesystem::path BenchDataFolder()
{
    return std::filesystem::temp_directory_path() / ("korvu-bench-content-" + std::to_string(getpid()));
}

bool EndsWith(const std::string& s, const char* tail)
{
    const std::string t(tail);
    return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

void BM_MakeDataSet(benchmark::State& state)
{
    const std::filesystem::path dir = BenchDataFolder();
    std::string error;
    for (auto _ : state) {
        if (!content::MakeDataSet(dir.string(), error)) {
            state.SkipWithError(("data set not made: " + error).c_str());
            break;
        }
    }
    std::uintmax_t bytes = 0;
    for (const std::string& file : content::ListDataFiles(dir.string()))
        bytes += std::filesystem::file_size(dir / file);
    state.counters["data_bytes"] = static_cast<double>(bytes);
}
// Processor time of every thread of the process beside the wall time: the
// speed check compares the work, which a busy machine does not stretch as it
// stretches the elapsed time of work spread over threads.
BENCHMARK(BM_MakeDataSet)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime();

// Every file of the data set through the reader the game uses for its kind.
bool LoadFile(const std::string& file, NiDevImageConverter& images)
{
    const std::string path = "file:" + file;
    if (EndsWith(file, ".ini") || EndsWith(file, ".INI")) {
        CVoskIniFileReader reader{VoskString(path.c_str())};
        CVoskIniFile* ini = new CVoskIniFile(VoskString(path.c_str()));
        ini->AddRef();
        const bool ok = ini->Parse(reader);
        ini->Release();
        return ok;
    }
    if (EndsWith(file, ".nif") || EndsWith(file, ".opt")) {
        NiStream stream;
        return stream.Load(path.c_str());
    }
    if (EndsWith(file, ".kf"))
        return NiSequence::LoadFromFile(path.c_str(), 0, nullptr) != nullptr;
    if (EndsWith(file, ".tga") || EndsWith(file, ".bmp")) {
        NiPointer<NiPixelData> pixels = images.ReadImageFile(path.c_str(), nullptr);
        return pixels != nullptr;
    }
    // Sounds, videos and the rest: read whole, as their players stream them.
    NiFile in(path.c_str(), NiFile::READ_ONLY);
    if (!in.IsGood())
        return false;
    std::vector<char> bytes(64 * 1024);
    while (in.Read(bytes.data(), unsigned(bytes.size())) == bytes.size()) {
    }
    return true;
}

// Loads every file once through the game's readers; false (and the bench
// skipped) when one does not load.
bool LoadAll(benchmark::State& state, const std::vector<std::string>& files, NiDevImageConverter& images)
{
    for (const std::string& file : files)
        if (!LoadFile(file, images)) {
            state.SkipWithError(("cannot load " + file).c_str());
            return false;
        }
    return true;
}

// The maker writes the data set twice: as the folder and as the archive.
// Loading is the game's start on each: the folder with the archive mounted
// behind it (the index read, the files served from the folder), then the
// archive alone (every item read from it and unpacked).
void BM_LoadDataSet(benchmark::State& state)
{
    // The rounds of both benchmarks may come in any order: the load makes its
    // own data set when none stands and needs the scene classes registered.
    NiRegisterEngineClasses();
    const std::filesystem::path dir = BenchDataFolder();
    std::string error;
    if (!std::filesystem::is_directory(dir / "data") && !content::MakeDataSet(dir.string(), error)) {
        state.SkipWithError(("data set not made: " + error).c_str());
        return;
    }
    const std::vector<std::string> files = content::ListDataFiles(dir.string());
    const std::string archive = (dir / (std::string(content::ArchiveBaseName()) + ".img")).string();
    VoskPushFileProvider(new CVoskNiFileCreator);
    NiPointer<NiDevImageConverter> images = new NiDevImageConverter;
    // Each start's share, shown beside the whole.
    double folderMs = 0.0, archiveMs = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        VfsShutdown();
        if (VfsAddPrefixDirectory("file:", (dir.string() + "/").c_str()) < 0 ||
            VfsAddPrefixImage("file:", archive.c_str()) < 0) {
            state.SkipWithError("data set not mounted");
            break;
        }
        if (!LoadAll(state, files, *images))
            break;
        const auto folderDone = std::chrono::steady_clock::now();
        VfsShutdown();
        if (VfsAddPrefixImage("file:", archive.c_str()) < 0) {
            state.SkipWithError("archive not mounted");
            break;
        }
        if (!LoadAll(state, files, *images))
            break;
        folderMs += std::chrono::duration<double, std::milli>(folderDone - start).count();
        archiveMs +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - folderDone).count();
    }
    VfsShutdown();
    state.counters["files"] = static_cast<double>(files.size());
    state.counters["folder_ms"] = benchmark::Counter(folderMs, benchmark::Counter::kAvgIterations);
    state.counters["archive_ms"] = benchmark::Counter(archiveMs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LoadDataSet)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime();

} // namespace

int main(int argc, char** argv)
{
    const int result = RunBenchmarksWithLegend(
        argc, argv,
        "Content maker: time to make the whole demo data set (folder and archive), beside\n"
        "the game's readers loading every file of it from the folder (the archive mounted\n"
        "behind it) and again from the archive alone; Time is elapsed, CPU the processor\n"
        "time of all the process's threads (the maker packs on several).\n"
        "Goal: making at most 3x loading in elapsed time (BM_MakeDataSet / BM_LoadDataSet),\n"
        "and under 15000 ms per data set.\n");
    std::error_code ignored;
    std::filesystem::remove_all(BenchDataFolder(), ignored);
    return result;
}
