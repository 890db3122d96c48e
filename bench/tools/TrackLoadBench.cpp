// Loading the demo track as a race does (the race controller's load steps
// and stages: the scene file, time of day, fog and colour morph, the level's
// objects with their physics, the sky, the chunks and the shadow skin),
// beside reading the same scene file alone through the scene-file stream.
// The types of the level are those the game's services offer. Both track
// variants: the plain scene the game starts on, and the stored one that
// carries its collision surfaces and shadow skin; and the plain one again
// with its hulls, soups and trees taken from the cooked collision cache, as a second
// start of the game loads it. Goal: loading at most 3x reading.
#include "../BenchDemoRace.h"
#include "../BenchMain.h"
#include "DataSet.h"
#include "TrackMaker.h"

#include "engine/NiEngineRegistration.h"
#include "engine/core/NiStream.h"
#include "engine/core/VoskNiFileCreator.h"
#include "foundation/VoskFileProvider.h"
#include "foundation/VoskIniFileSystem.h"
#include "foundation/VoskVfs.h"
#include "level/VoskGameObject.h"
#include "physics/NiVoskPhysicsStreamable.h"
#include "platform/physics/PhysicsKit.h"
#include "race/control/RaceTrackController.h"
#include "trackside/TracksideTypes.h"
#include "vehicle/core/Vehicle.h"
#include "vehicle/physics/PhysicsDataLibrary.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>

namespace {

std::map<std::string, double> g_kSeconds; // per load, by benchmark

// The demo track and car made once in a fresh folder of this process (two runs
// at once keep apart), which is the current folder while the benchmarks run.
struct STrackLoadBenchData {
    std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("korvu-bench-track-load-" + std::to_string(::getpid()));
    bool made = false;
    STrackLoadBenchData()
    {
        made = MakeDemoTrackFolder(dir);
        VfsShutdown();
        VfsAddPrefixDirectory("file:", "./");
        CRaceTrackController::AddTypeRegistrar(&RegisterVehicleTypes);
        CRaceTrackController::AddTypeRegistrar(
            static_cast<CRaceTrackController::ContextTypeRegistrar>(&RegisterTracksideTypes));
        // Every class the scene files name, for the stream read alone too.
        RegisterLevelSceneClasses();
        RegisterPhysicsSceneClasses();
    }
    ~STrackLoadBenchData()
    {
        DestroyPhysicsDataLibrary();
        CVoskIniFileSystem::PurgeUnused();
        std::filesystem::current_path(old);
        std::filesystem::remove_all(dir);
    }
};

STrackLoadBenchData& Data()
{
    static STrackLoadBenchData s_kData;
    return s_kData;
}

// Elapsed time in seconds: the load builds its hulls on a few threads at
// once, and a player waits for the whole of it.
double ElapsedSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// Keeps the fastest mean of the runs of a benchmark (repetitions).
void Record(const char* name, double seconds, benchmark::State& state)
{
    if (state.iterations() == 0)
        return;
    const double each = seconds / static_cast<double>(state.iterations());
    auto it = g_kSeconds.find(name);
    if (it == g_kSeconds.end() || each < it->second)
        g_kSeconds[name] = each;
}

bool LoadOnce(benchmark::State& state, const char* scene)
{
    CRaceTrackController::SSettings settings;
    settings.m_kSceneFile = VoskString(scene);
    settings.m_kTrackIniFile = VoskString(content::kTrackIniFile);
    CVoskRCPtr<CRaceTrackController> session = new CRaceTrackController(settings, nullptr);
    if (!session->LoadNow()) {
        state.SkipWithError(session->GetLoadError().GetChars());
        return false;
    }
    benchmark::DoNotOptimize(session->GetRaceLevel());
    return true;
}

// With cooked, the load takes its hulls and trees from a cache folder that
// an untimed load filled first, as a second start of the game does.
void LoadTrack(benchmark::State& state, const char* scene, const char* name, bool cooked = false)
{
    if (!Data().made) {
        state.SkipWithError("demo data not made");
        return;
    }
    const std::string folder = (Data().dir / "cooked").string();
    if (cooked) {
        PhysKitSetCookedFolder(folder.c_str());
        if (!LoadOnce(state, scene))
            return;
    }
    double seconds = 0.0;
    for (auto _ : state) {
        const double start = ElapsedSeconds();
        if (!LoadOnce(state, scene))
            break;
        seconds += ElapsedSeconds() - start;
    }
    PhysKitSetCookedFolder(nullptr);
    Record(name, seconds, state);
}

void ReadScene(benchmark::State& state, const char* scene, const char* name)
{
    if (!Data().made) {
        state.SkipWithError("demo data not made");
        return;
    }
    double seconds = 0.0;
    for (auto _ : state) {
        const double start = ElapsedSeconds();
        NiStream stream;
        if (!stream.Load(scene)) {
            state.SkipWithError("cannot read the scene file");
            return;
        }
        benchmark::DoNotOptimize(stream.GetObjectCount());
        stream.RemoveAllObjects();
        seconds += ElapsedSeconds() - start;
    }
    Record(name, seconds, state);
}

void BM_LoadDemoTrack(benchmark::State& state) { LoadTrack(state, content::kTrackSceneFile, "load"); }
void BM_ReadDemoTrackScene(benchmark::State& state) { ReadScene(state, content::kTrackSceneFile, "read"); }
void BM_LoadStoredTrack(benchmark::State& state)
{
    LoadTrack(state, content::kTrackStoredSceneFile, "load stored");
}
void BM_ReadStoredTrackScene(benchmark::State& state)
{
    ReadScene(state, content::kTrackStoredSceneFile, "read stored");
}
void BM_LoadDemoTrackCooked(benchmark::State& state)
{
    LoadTrack(state, content::kTrackSceneFile, "load cooked", true);
}
BENCHMARK(BM_LoadDemoTrack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadDemoTrackCooked)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadDemoTrackScene)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadStoredTrack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadStoredTrackScene)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    NiRegisterEngineClasses();
    const int result = RunBenchmarksWithLegend(
        argc, argv,
        "Demo track: loading it as a race does (scene, settings, objects with their\n"
        "physics, sky, chunks, shadow skin) beside reading its scene file alone\n"
        "through the scene-file stream; the plain track the game starts on and the\n"
        "stored one; the plain one again with its hulls, soups and trees from the cooked\n"
        "collision cache (a second start). Goal: loading at most 3x reading.\n");
    for (const char* variant : {"", " cooked", " stored"}) {
        const double load = g_kSeconds["load" + std::string(variant)];
        const double read =
            g_kSeconds[std::string("read") + (variant[0] && variant[1] == 's' ? variant : "")];
        if (load > 0.0 && read > 0.0)
            std::printf("%s track: loaded in %.1f ms, its scene file read alone in %.1f ms: %.2f x (goal at "
                        "most 3 x with the cooked collision data)\n",
                        *variant ? variant + 1 : "plain", 1e3 * load, 1e3 * read, load / read);
    }
    return result;
}
