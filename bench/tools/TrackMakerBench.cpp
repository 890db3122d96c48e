// Time to make the demo track and car (both track variants, textures, ini
// files, the car's model, parameter and sound files, its samples) beside the
// time the game's own readers take to load the same files: scene files and
// images through the scene-file stream, ini files through the ini parser,
// samples through the virtual file system. Goal: making at most 3x loading.
#include "../BenchMain.h"
#include "../BenchScratch.h"
#include "CarMaker.h"
#include "ContentWriters.h"
#include "DataSet.h"
#include "TrackMaker.h"

#include "engine/core/NiFile.h"
#include "engine/core/NiStream.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskIniFileReader.h"
#include "foundation/VoskVfs.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::filesystem::path& Folder()
{
    static const std::filesystem::path dir = BenchScratchPath("korvu-bench-track");
    return dir;
}

// The whole data set once: it sets the writers up and leaves the files to load.
bool Prepare()
{
    static const bool s_bMade = [] {
        std::string error;
        return content::MakeDataSet(Folder().string(), error);
    }();
    return s_bMade;
}

void BM_MakeTrackAndCar(benchmark::State& state)
{
    if (!Prepare()) {
        state.SkipWithError("data set not made");
        return;
    }
    for (auto _ : state) {
        content::MountOutput(Folder().string());
        std::string failed;
        const bool made = content::MakeTrackAndCar(Folder().string(), failed);
        content::UnmountOutput();
        if (!made) {
            state.SkipWithError(("not made: " + failed).c_str());
            break;
        }
    }
}
BENCHMARK(BM_MakeTrackAndCar)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_LoadTrackAndCar(benchmark::State& state)
{
    if (!Prepare()) {
        state.SkipWithError("data set not made");
        return;
    }
    std::vector<std::string> scenes = {content::kTrackSceneFile, content::kTrackStoredSceneFile,
                                       content::kCarModelFile, content::kTrackPropsFile};
    for (const content::TrackTexture& texture : content::TrackTextures())
        scenes.push_back(texture.file);
    std::vector<std::string> inis = {content::kTrackIniFile, content::kTrackNightIniFile,
                                     "data/ini/material.ini"};
    for (const auto& [name, ini] : content::CarIniFiles())
        inis.push_back(name);
    std::vector<std::string> samples;
    for (const content::CarSample& sample : content::CarSamples())
        samples.push_back(sample.file);
    VfsShutdown();
    VfsAddPrefixDirectory("file:", (Folder().string() + "/").c_str());
    std::size_t objects = 0;
    for (auto _ : state) {
        for (const std::string& scene : scenes) {
            NiStream stream;
            if (!stream.Load(("file:" + scene).c_str())) {
                state.SkipWithError(("cannot load " + scene).c_str());
                return;
            }
            objects += stream.GetObjectCount();
        }
        for (const std::string& name : inis) {
            const VoskString path(("file:" + name).c_str());
            CVoskIniFileReader reader{path};
            CVoskIniFile* ini = new CVoskIniFile(path);
            ini->AddRef();
            ini->Parse(reader);
            objects += ini->GetSectionCount();
            ini->Release();
        }
        for (const std::string& name : samples) {
            NiFile in(("file:" + name).c_str(), NiFile::READ_ONLY);
            std::vector<char> bytes(1 << 16);
            while (in.IsGood() && in.Read(bytes.data(), unsigned(bytes.size())) == bytes.size()) {
            }
        }
    }
    benchmark::DoNotOptimize(objects);
    VfsShutdown();
}
BENCHMARK(BM_LoadTrackAndCar)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    const int result = RunBenchmarksWithLegend(
        argc, argv,
        "Demo track and car: wall time to make them (MakeTrackAndCar) beside the\n"
        "time the game's readers take to load the same files (LoadTrackAndCar).\n"
        "Reference: goal making <= 3x loading; the whole data set (ContentMakerBench)\n"
        "under 10000 ms.\n");
    std::filesystem::remove_all(Folder());
    return result;
}
