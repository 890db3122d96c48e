// The engine sound of 8 cars, each 4 layers over 5 gears with 8-point curves,
// updated once a frame with gear, engine speed, throttle, position and
// velocity on a back end whose device calls cost nothing, beside a plain loop
// that evaluates the same volume and pitch curves and hands the results to
// sources of the same engine, in the same run. Goal: at
// most 1.5 times the plain loop, and under 20 microseconds per car.
#include "../BenchCarSound.h"
#include "../BenchMain.h"
#include "../BenchSndEngine.h"

#include "app/sound/SndEngine.h"
#include "app/sound/SndMemoryMgr.h"
#include "app/sound/SndSource.h"
#include "engine/core/VoskNiFileCreator.h"
#include "foundation/VoskFileProvider.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskVfs.h"
#include "vehicle/physics/VoskCarSoundLayerSet.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kCars = 8;
using bench_car::EngineFile;
using bench_car::kGears;
using bench_car::kLayers;
using bench_car::kPoints;
using bench_car::PointY;
constexpr int kFramesPerIteration = 1000;

double g_fLayersPerCar = 0.0; // microseconds per car and frame
double g_fPlainPerCar = 0.0;

using bench_snd::CBenchEngine;

// The scene: the engine, the file in a temporary folder, eight loaded sets.
struct SScene {
    std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::path dir;
    CBenchEngine* engine = nullptr; // the process-wide instance owns it
    std::vector<std::unique_ptr<CVoskCarSoundLayerSet>> cars;

    SScene()
    {
        char pattern[] = "/tmp/korvu_bench_sound_XXXXXX";
        dir = mkdtemp(pattern);
        std::filesystem::current_path(dir);
        VoskPushFileProvider(new CVoskNiFileCreator);
        VfsAddPrefixDirectory("file:", "./");
        std::ofstream("engine.ini", std::ios::binary) << EngineFile();
        CSndEngine::DestroyInstance();
        engine = new CBenchEngine;
        CSndEngine::InstallInstance(engine);
        engine->Initialize(2, 0x800000, false);
        CVoskRCPtr<CVoskIniFile> types(new CVoskIniFakeFile(
            "types.ini",
            "[SndTypeGeneral]\nNrSndTypes=1\n[SndType0]\nName=ENGINE\nFileName=engine\nVolume=1\n"
            "MaxRange=100\nPreloadOnSndTypeCreate=0\n"));
        engine->LoadSoundTypes(types.Get(), "Sound", 0);
        CVoskCarSoundLayerSet::ResetFader(1.0f);
        for (int c = 0; c < kCars; ++c) {
            cars.push_back(std::make_unique<CVoskCarSoundLayerSet>());
            if (!cars.back()->Load("engine.ini", false, 0))
                std::fprintf(stderr, "engine.ini: %s\n", CVoskCarSoundLayerSet::GetLastError().GetChars());
            cars.back()->Start();
        }
    }
    ~SScene()
    {
        cars.clear();
        CSndEngine::DestroyInstance();
        std::filesystem::current_path(old);
        std::filesystem::remove_all(dir);
    }
};

// What each car does in a frame: gear and engine speed sweeping their ranges.
void CarState(int car, int frame, int& gear, int& rpm, bool& accelerating)
{
    gear = (frame / 200 + car) % kGears;
    rpm = 800 + (frame * 37 + car * 911) % 6000;
    accelerating = ((frame / 50 + car) & 1) != 0;
}

void BM_EngineSoundLayers(benchmark::State& state)
{
    SScene scene;
    if (scene.cars.empty() || !scene.cars[0]->IsLoaded()) {
        state.SkipWithError("the engine sound did not load");
        return;
    }
    int frame = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int f = 0; f < kFramesPerIteration; ++f, ++frame)
            for (int c = 0; c < kCars; ++c) {
                int gear, rpm;
                bool accelerating;
                CarState(c, frame, gear, rpm, accelerating);
                CVoskCarSoundLayerSet& car = *scene.cars[static_cast<std::size_t>(c)];
                car.Update(gear, rpm, accelerating);
                car.SetPosition(NiPoint3(static_cast<float>(c * 100), static_cast<float>(frame), 0.0f));
                car.SetVelocity(NiPoint3(0.0f, 30.0f, 0.0f));
            }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    g_fLayersPerCar = 1e6 * seconds / (static_cast<double>(state.iterations()) * kFramesPerIteration * kCars);
    state.counters["us per car"] = g_fLayersPerCar;
}

// The same curves as plain arrays: per car and layer, the gear's volume and
// pitch curve for the throttle state, interpolated, clamped and handed to a
// source of the same engine, with the car's position and velocity.
void BM_PlainCurveLoop(benchmark::State& state)
{
    SScene scene;
    std::vector<CVoskRCPtr<CSndSource>> sources;
    for (int i = 0; i < kCars * kLayers; ++i) {
        sources.push_back(scene.engine->CreateSource("ENGINE", true, 0));
        if (!sources.back().IsValid()) {
            state.SkipWithError("no engine source");
            return;
        }
        sources.back()->Play(true);
    }
    struct SCurve {
        int x[kPoints];
        int y[kPoints];
    };
    std::vector<SCurve> curves(kLayers * kGears * 4);
    for (int l = 0; l < kLayers; ++l)
        for (int g = 0; g < kGears; ++g)
            for (int c = 0; c < 4; ++c)
                for (int i = 0; i < kPoints; ++i) {
                    SCurve& curve = curves[static_cast<std::size_t>((l * kGears + g) * 4 + c)];
                    curve.x[i] = i * 14;
                    curve.y[i] = PointY(l, g, c, i) - (c >= 2 ? 60 : 0);
                }
    const int minRpm[kGears] = {800, 1500, 2000, 2500, 3000};
    const int maxRpm[kGears] = {5000, 5500, 6000, 6000, 6500};
    auto evaluate = [](const SCurve& c, int x) {
        int i = 1;
        while (i < kPoints - 1 && !(x < c.x[i]))
            ++i;
        const double t = double(x - c.x[i - 1]) / double(c.x[i] - c.x[i - 1]);
        return static_cast<int>(std::trunc(c.y[i - 1] + t * (c.y[i] - c.y[i - 1])));
    };
    float sink = 0.0f;
    int frame = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int f = 0; f < kFramesPerIteration; ++f, ++frame)
            for (int c = 0; c < kCars; ++c) {
                int gear, rpm;
                bool accelerating;
                CarState(c, frame, gear, rpm, accelerating);
                const int above = rpm - minRpm[gear], range = maxRpm[gear] - minRpm[gear];
                const int p = above <= 0 ? 0 : above >= range ? 100 : int(double(above) / range * 100.0);
                const int up = accelerating ? 0 : 1;
                for (int l = 0; l < kLayers; ++l) {
                    const SCurve* g = &curves[static_cast<std::size_t>((l * kGears + gear) * 4)];
                    const float volume = std::min(float(evaluate(g[up], p)) * 0.01f, 1.0f);
                    const float pitch =
                        std::clamp((float(evaluate(g[2 + up], p)) + 100.0f) * 0.01f, 0.1f, 4.0f);
                    sink += volume + pitch;
                }
            }
        benchmark::DoNotOptimize(sink);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    g_fPlainPerCar = 1e6 * seconds / (static_cast<double>(state.iterations()) * kFramesPerIteration * kCars);
    state.counters["us per car"] = g_fPlainPerCar;
}

BENCHMARK(BM_EngineSoundLayers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainCurveLoop)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    const int result = RunBenchmarksWithLegend(
        argc, argv,
        "Engine sound of 8 cars x 4 layers x 5 gears, 1,000 frames per iteration, beside a plain loop over "
        "the\n"
        "same curves. Goal: at most 1.5 x the plain loop and under 20 us per car and frame.\n");
    if (g_fLayersPerCar > 0.0 && g_fPlainPerCar > 0.0)
        std::printf("layers %.3f us per car, plain loop %.3f us per car: %.2f x (goal at most 1.5 x, "
                    "under 20 us)\n",
                    g_fLayersPerCar, g_fPlainPerCar, g_fLayersPerCar / g_fPlainPerCar);
    return result;
}
