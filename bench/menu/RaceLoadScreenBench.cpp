// The race's loading screen: the demo track's staged load through the
// loading menu state (its standing windows and the loading window with its
// labels and bar, one load step a frame, the progress callback's wait off),
// up to the load's end (BM_LoadingScreen); beside the same controller's load
// steps called in a plain loop (BM_PlainLoadSteps). Both load the same types,
// scene file and objects; the figure is what the screen costs. Goal: at most
// 1.1 times the plain loop. The screen's load is also printed beside reading
// the track's scene file and the pixels of its textures alone
// (BM_SceneAndTexturesRead): the launch's loading without the bar's paced
// waits, whose goal is at most 1.5 times that read. Both load as a player's
// second start does: the collision hulls and trees from the cache folder the
// first load filled, the data set's folders as an installed one's (not made
// seconds before, which would make each name looked up in vain read its folder
// again).
#include "../../tests/support/FixedClockApp.h"
#include "../BenchMain.h"
#include "../BenchRaceLoad.h"
#include "../BenchSceneRead.h"

#include "MenuMaker.h"

#include "app/frame/Application.h"
#include "app/scene/SceneClassRegistration.h"
#include "engine/NiEngineRegistration.h"
#include "menu/flow/AppSubStateGameLoad.h"
#include "platform/physics/PhysicsKit.h"
#include "race/control/RaceFlowSteps.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace {

double g_fScreen = 0.0; // seconds per load
double g_fPlain = 0.0;
double g_fRead = 0.0;

// The application frame the menus read: its clock set by the benchmark.
using LoadBenchApp = FixedClockApp;

// The demo track and the menu scenes; the application made once they exist.
// The track's hulls and trees go to a cache folder as the game keeps them in
// the player's cache: the first, untimed load fills it, and the timed loads
// are a player's second start.
struct SLoadScreenData {
    SLoadBenchData data{"korvu-bench-race-load-screen"};
    LoadBenchApp* app = nullptr;
    SLoadScreenData()
    {
        std::string error;
        if (!content::WriteMenuFixtures(".", error))
            std::fprintf(stderr, "cannot write the menu scenes: %s\n", error.c_str());
        std::filesystem::create_directories(data.dir / "cooked");
        AgeDataFolders(data.dir);
        app = new LoadBenchApp;
        PhysKitSetCookedFolder((data.dir / "cooked").c_str());
    }
    ~SLoadScreenData()
    {
        PhysKitSetCookedFolder(nullptr);
        delete app;
    }
};

// One load through the loading screen; false when it failed.
bool ScreenLoad(benchmark::State& state, LoadBenchApp& app)
{
    CVoskRCPtr<CLoadBenchController> controller = new CLoadBenchController;
    CVoskRCPtr<CAppSubStateGameLoad> load = new CAppSubStateGameLoad(1, controller.Get());
    load->Start();
    for (int frame = 0; frame < 100000 && !load->IsFinished(); ++frame) {
        app.Advance(1.0f / 60.0f);
        load->PreUpdate();
        load->Update();
    }
    const bool loaded = load->IsFinished() && !load->HasFailed();
    load->Stop();
    if (!loaded) {
        state.SkipWithError(controller->GetLoadError().GetChars());
        return false;
    }
    benchmark::DoNotOptimize(controller->GetLevel()->GetObjectSlotCount());
    return true;
}

// The same steps in a plain loop.
bool PlainLoad(benchmark::State& state, LoadBenchApp&)
{
    CVoskRCPtr<CLoadBenchController> controller = new CLoadBenchController;
    if (!RaceLoadSteps(*controller)) {
        state.SkipWithError(controller->GetLoadError().GetChars());
        return false;
    }
    benchmark::DoNotOptimize(controller->GetLevel()->GetObjectSlotCount());
    return true;
}

// Seconds per load, after one untimed load that fills the file caches.
double TimeLoads(benchmark::State& state, bool (*load)(benchmark::State&, LoadBenchApp&))
{
    SLoadScreenData data;
    if (!load(state, *data.app))
        return 0.0;
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!load(state, *data.app))
            return 0.0;
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    return seconds / static_cast<double>(state.iterations());
}

void BM_LoadingScreen(benchmark::State& state) { g_fScreen = TimeLoads(state, &ScreenLoad); }

void BM_PlainLoadSteps(benchmark::State& state) { g_fPlain = TimeLoads(state, &PlainLoad); }

// The scene file and its textures' pixels read alone, in the same folder.
void BM_SceneAndTexturesRead(benchmark::State& state)
{
    SLoadScreenData data;
    std::size_t textures = 0;
    if (ReadTrackSceneAndTextures(textures) <= 0.0) {
        state.SkipWithError("cannot read the track's scene file");
        return;
    }
    double seconds = 0.0;
    for (auto _ : state) {
        const double one = ReadTrackSceneAndTextures(textures);
        if (one <= 0.0) {
            state.SkipWithError("cannot read the track's scene file");
            return;
        }
        seconds += one;
    }
    state.counters["textures"] = static_cast<double>(textures);
    g_fRead = seconds / static_cast<double>(state.iterations());
}

BENCHMARK(BM_LoadingScreen)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_PlainLoadSteps)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_SceneAndTexturesRead)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    NiRegisterEngineClasses();
    RegisterSceneFileClasses();
    // The progress callback's spacing is no part of the work.
    CWinLoadGame::SetCallbackClock(nullptr, nullptr);
    const int result = RunBenchmarksWithLegend(
        argc, argv,
        "The race's loading screen: the demo track's load one step a frame through the loading menu\n"
        "state with its windows, bar and progress callback (its wait off), beside the same load steps in\n"
        "a plain loop. Goal: at most 1.1 x the plain loop. Beside reading the track's scene file and\n"
        "its textures' pixels alone (the launch's loading without its paced waits): at most 1.5 x.\n");
    if (g_fScreen > 0.0 && g_fPlain > 0.0)
        std::printf("loading screen %.1f ms, plain steps %.1f ms: %.2f x (goal at most 1.1 x)\n",
                    1e3 * g_fScreen, 1e3 * g_fPlain, g_fScreen / g_fPlain);
    if (g_fScreen > 0.0 && g_fRead > 0.0)
        std::printf("loading screen %.1f ms, the scene and its textures read alone %.1f ms: %.2f x "
                    "(goal at most 1.5 x)\n",
                    1e3 * g_fScreen, 1e3 * g_fRead, g_fScreen / g_fRead);
    return result;
}
