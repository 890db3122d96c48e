// Loading a race: the race controller's five load steps and the loading
// screen's steps after them (sounds, environment with the scene file,
// traffic, the level's object creation five objects an update, players,
// cameras, music) on the demo track, called one after another; beside the same level with the same types, the
// same scene file and the same objects made through the level's creation state alone. Both sides do the same
// work; the figure is what the staging costs. Goal: at most 1.2 times the creation state alone.
#include "../BenchMain.h"
#include "../BenchRaceLoad.h"
#include "DataSet.h"
#include "TrackMaker.h"

#include "app/scene/VoskNiScene.h"
#include "engine/NiEngineRegistration.h"
#include "engine/core/VoskNiFileCreator.h"
#include "foundation/VoskFileProvider.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskIniFileSystem.h"
#include "foundation/VoskVfs.h"
#include "level/VoskGameLevelStateCreateObjects.h"
#include "race/control/AppLevel.h"
#include "race/control/GameControllerBase.h"
#include "race/control/RaceFlowSteps.h"
#include "race/control/RaceTrackController.h"
#include "trackside/TracksideTypes.h"
#include "vehicle/core/Vehicle.h"
#include "vehicle/physics/PhysicsDataLibrary.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

double g_fStaged = 0.0; // seconds per load
double g_fAlone = 0.0;

// One staged load; false when it failed.
bool StagedLoad(benchmark::State& state)
{
    CVoskRCPtr<CLoadBenchController> controller = new CLoadBenchController;
    if (!RaceLoadSteps(*controller)) {
        state.SkipWithError(controller->GetLoadError().GetChars());
        return false;
    }
    benchmark::DoNotOptimize(controller->GetLevel()->GetObjectSlotCount());
    return true;
}

// The same level, types, scene and objects through the creation state.
bool LoadAlone(benchmark::State& state)
{
    CVoskRCPtr<CVoskGameLevel> level = new CAppLevel(nullptr, 0);
    CVoskRCPtr<CVoskIniFile> trackIni;
    CVoskIniFileSystem::OpenRef(trackIni, content::kTrackIniFile);
    CVoskGameFrameContext context;
    context.m_pkLevel = level.Get();
    RegisterLoadBenchTypes(level.Get(), trackIni.Get(), context);
    level->SetScene(CVoskRCPtr<CVoskNiScene>(new CVoskNiScene).Get());
    level->Initialize(context);
    VoskString error;
    if (!level->GetScene()->Load(content::kTrackSceneFile, error, false)) {
        state.SkipWithError(error.GetChars());
        return false;
    }
    CVoskRCPtr<CVoskGameLevelStateCreateObjects> creation = new CVoskGameLevelStateCreateObjects(level.Get());
    creation->SetStepsPerUpdate(kRaceObjectsPerUpdate);
    creation->AddPriorityTypeName(VoskString("Physics"));
    while (!creation->IsFinished())
        creation->Update(context);
    benchmark::DoNotOptimize(level->GetObjectSlotCount());
    return true;
}

// Seconds per load, after one untimed load that fills the file caches.
double TimeLoads(benchmark::State& state, bool (*load)(benchmark::State&))
{
    if (!load(state))
        return 0.0;
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!load(state))
            return 0.0;
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    return seconds / static_cast<double>(state.iterations());
}

void BM_RaceLoadStages(benchmark::State& state)
{
    SLoadBenchData data;
    g_fStaged = TimeLoads(state, &StagedLoad);
}

void BM_CreationStateAlone(benchmark::State& state)
{
    SLoadBenchData data;
    g_fAlone = TimeLoads(state, &LoadAlone);
}

BENCHMARK(BM_RaceLoadStages)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_CreationStateAlone)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    NiRegisterEngineClasses();
    const int result = RunBenchmarksWithLegend(
        argc, argv,
        "Race loading: the controller's five load steps and the loading screen's steps after them on the "
        "demo track,\nbeside the same types, scene file and objects through the level's creation state "
        "alone. "
        "Goal: at\nmost 1.2 x the creation state alone.\n");
    if (g_fStaged > 0.0 && g_fAlone > 0.0)
        std::printf("staged load %.1f ms, creation state alone %.1f ms: %.2f x (goal at most 1.2 x)\n",
                    1e3 * g_fStaged, 1e3 * g_fAlone, g_fStaged / g_fAlone);
    return result;
}
