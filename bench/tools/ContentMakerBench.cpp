// Time to make the whole demo data set (settings, fonts, textures, sounds,
// videos, scenes and the archive) into a fresh folder, as `make data` does,
// beside the time the game's own readers take to load the same files from
// the folder (scenes and images decoded, settings parsed, sounds and videos
// read whole). Goal: making at most 3x loading, and the whole set under 15 s
// so that `make run` stays quick.
#include "../BenchMain.h"
#include "DataSet.h"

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

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::filesystem::path BenchDataFolder()
{
    return std::filesystem::temp_directory_path() / "korvu-bench-content";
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
BENCHMARK(BM_MakeDataSet)->Unit(benchmark::kMillisecond)->Iterations(3);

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

void BM_LoadDataSet(benchmark::State& state)
{
    const std::filesystem::path dir = BenchDataFolder();
    std::string error;
    if (!std::filesystem::is_directory(dir / "data") && !content::MakeDataSet(dir.string(), error)) {
        state.SkipWithError(("data set not made: " + error).c_str());
        return;
    }
    const std::vector<std::string> files = content::ListDataFiles(dir.string());
    VoskPushFileProvider(new CVoskNiFileCreator);
    VfsShutdown();
    VfsAddPrefixDirectory("file:", (dir.string() + "/").c_str());
    NiPointer<NiDevImageConverter> images = new NiDevImageConverter;
    for (auto _ : state)
        for (const std::string& file : files)
            if (!LoadFile(file, *images)) {
                state.SkipWithError(("cannot load " + file).c_str());
                break;
            }
    VfsShutdown();
    state.counters["files"] = static_cast<double>(files.size());
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LoadDataSet)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithLegend(
        argc, argv,
        "Content maker: wall time to make the whole demo data set, beside the game's\n"
        "readers loading every file of it from the folder.\n"
        "Reference: making at most 3x loading (BM_MakeDataSet / BM_LoadDataSet),\n"
        "and under 15000 ms per data set.\n");
}
