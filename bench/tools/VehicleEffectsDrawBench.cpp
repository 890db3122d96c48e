// Drawing the demo cars with their effects: ten cars made by name on the demo
// track, driven with full throttle and a little steering, each frame the
// level's update (drivers, cars, physics) and a draw of the track and cars on
// the OpenGL back end at 640x480 through a camera over the field, 600 frames
// per iteration (BM_CarsWithEffects); beside the same race with the effects
// switched off by the global vehicle options (particle systems, shadows, car
// lights, track environment maps, surface detection), made and driven the
// same way (BM_CarsWithoutEffects), in the same run. Goal: at most 1.5 times
// per frame.
#include "../BenchDemoRace.h"
#include "../BenchGL.h"
#include "../BenchScratch.h"
#include "CarMaker.h"
#include "DataSet.h"
#include "TrackMaker.h"

#include "engine/NiEngineRegistration.h"
#include "engine/core/VoskNiFileCreator.h"
#include "foundation/VoskFileProvider.h"
#include "foundation/VoskIniFileSystem.h"
#include "foundation/VoskVfs.h"
#include "level/VoskGameObjectPhysics.h"
#include "level/VoskLevelLog.h"
#include "level/VoskWaypointSystem.h"
#include "race/control/RaceStandInCar.h"
#include "race/control/RaceTrackController.h"
#include "vehicle/core/GlobalVehicleOptions.h"
#include "vehicle/core/Vehicle.h"
#include "vehicle/core/VehicleController.h"
#include "vehicle/core/VehicleControllerStrategy.h"
#include "vehicle/core/VehicleDriver.h"
#include "vehicle/graphics/VehicleUpdateState.h"
#include "vehicle/physics/PhysicsDataLibrary.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kWidth = 640, kHeight = 480;
constexpr int kCars = 10;
constexpr int kFrames = 600;
constexpr float kFrame = 1.0f / 60.0f;

double g_fEffects = 0.0; // seconds per frame
double g_fPlain = 0.0;
int g_iDrawnEffects = 0;
int g_iDrawnPlain = 0;

void QuietEffectsDraw(const char*, void*) {}

// The demo track in a fresh folder with ten driven cars on it, at full
// throttle and full lock, left or right by the car's number (they turn on the
// spot, skidding, and stay in view); the global options are set before
// anything is made (the cars read them at creation).
struct SEffectsRace {
    std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::path dir;
    CVoskRCPtr<CRaceTrackController> session;
    std::vector<CVehicle*> cars;

    explicit SEffectsRace(bool effects)
    {
        ResetGlobalVehicleOptions();
        GlobalVehicleOptions& options = EditGlobalVehicleOptions();
        options.m_bParticleSystems = effects;
        options.m_bShadows = effects;
        options.m_bVehicleLights = effects;
        options.m_bTrackEnvMaps = effects;
        options.m_bSurfaceDetection = effects;
        CVehicleUpdateStateSettings::Set(nullptr);
        dir = BenchScratchPath("korvu-bench-vfx-" + std::to_string(effects));
        std::filesystem::remove_all(dir);
        std::string failed;
        // The whole data set: the cars' lamp, skid and hull bitmaps too.
        if (!content::MakeDataSet(dir.string(), failed))
            std::fprintf(stderr, "demo data: %s\n", failed.c_str());
        std::filesystem::current_path(dir);
        static const bool s_bProvider = (VoskPushFileProvider(new CVoskNiFileCreator), true);
        (void)s_bProvider;
        VoskSetLevelLogSink(&QuietEffectsDraw, nullptr);
        session = LoadDemoTrackSession();
        CRaceGameLevel* level = session->GetRaceLevel();
        auto* type = dynamic_cast<CVehicleType*>(level->FindType(VoskString("Vehicle")));
        CVoskWaypointSystem* waypoints = level->GetWaypointSystem();
        CVoskGameFrameContext context;
        context.m_pkLevel = level;
        for (int i = 0; i < kCars && type && waypoints->GetCount() > 0; ++i) {
            CVehicleType::CCreateArgs args;
            args.m_sCarName = VoskString(i & 1 ? content::kSecondCarName : content::kCarName);
            // Two columns of five on the start, far enough apart to turn.
            CRaceStandInCar::PoseOnWaypoint(waypoints->GetAt(0), 6.0f, args.m_kPosition, args.m_kRotation);
            // Hung under the level's scene, the drawn model replaces the physics' one.
            args.m_spSceneRoot = level->GetSceneRoot();
            args.m_kPosition += args.m_kRotation * NiPoint3(i & 1 ? 25.0f : -25.0f, 50.0f * (i / 2), 0.0f);
            CVehicle* car = type->CreateFromArgs(args, context);
            if (!car)
                continue;
            cars.push_back(car);
            AddSteadyDriver(level, car, i & 1 ? 1.0f : -1.0f);
        }
        level->SetRaceRunning(1);
        level->SetPhysicsEnabled(true);
    }
    ~SEffectsRace()
    {
        session.Release();
        DestroyPhysicsDataLibrary();
        CVoskIniFileSystem::PurgeUnused();
        CVehicleUpdateStateSettings::Set(nullptr);
        ResetGlobalVehicleOptions();
        std::filesystem::current_path(old);
        std::filesystem::remove_all(dir);
    }
};

// Over the field: behind and above the cars' middle, looking at it along the
// first car's heading.
void PlaceEffectsCamera(NiCamera* camera, const std::vector<CVehicle*>& cars)
{
    NiPoint3 middle(0, 0, 0);
    for (const CVehicle* car : cars)
        middle += car->GetPosition();
    middle = middle * (1.0f / static_cast<float>(cars.size()));
    NiPoint3 forward = cars.front()->GetRotation() * NiPoint3(0, 1, 0);
    forward.z = 0.0f;
    const float length = forward.Length();
    forward = length > 1e-4f ? forward * (1.0f / length) : NiPoint3(0, 1, 0);
    camera->SetTranslate(middle - forward * 260.0f + NiPoint3(0, 0, 140.0f));
    camera->Update(0.0f);
    camera->LookAt(middle, NiPoint3(0, 0, 1));
    camera->Update(0.0f);
}

// The cars the last draw evaluated (a car out of view is never asked).
int CountDrawnCars(const std::vector<CVehicle*>& cars, float time)
{
    int drawn = 0;
    for (const CVehicle* car : cars)
        if (CVehicleUpdateState* state = car->GetUpdateState())
            drawn += state->GetLevel() > 0 && state->GetTime() == time ? 1 : 0;
    return drawn;
}

void RunEffectsDraw(benchmark::State& state, bool effects, double& perFrame, int& drawn)
{
    NiPointer<NiDX7Renderer> renderer = bench_gl::CreateRenderer();
    if (!renderer) {
        state.SkipWithError("no renderer");
        return;
    }
    SEffectsRace race(effects);
    if (race.cars.size() != kCars) {
        state.SkipWithError("the cars were not made");
        return;
    }
    CRaceGameLevel* level = race.session->GetRaceLevel();
    NiNode* root = level->GetSceneRoot();
    root->UpdatePropertyState();
    root->UpdateEffectState();
    NiPointer<NiCamera> camera = bench_gl::MakeCamera(renderer, root, 3000.0f);
    float time = 0.0f;
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int f = 0; f < kFrames; ++f) {
            StepDemoRace(level, time, kFrame);
            PlaceEffectsCamera(camera, race.cars);
            camera->ClearViewport(NiRenderer::CLEAR_ALL);
            camera->RenderScene();
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        drawn = CountDrawnCars(race.cars, time);
        // Back on the start for the next iteration.
        for (CVehicle* car : race.cars)
            car->Respawn(-1, true, false);
    }
    perFrame = seconds / static_cast<double>(state.iterations()) / kFrames;
    camera = nullptr;
}

void BM_CarsWithEffects(benchmark::State& state) { RunEffectsDraw(state, true, g_fEffects, g_iDrawnEffects); }

void BM_CarsWithoutEffects(benchmark::State& state) { RunEffectsDraw(state, false, g_fPlain, g_iDrawnPlain); }

BENCHMARK(BM_CarsWithEffects)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_CarsWithoutEffects)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    NiRegisterEngineClasses();
    const int result = bench_gl::RunGLBenchmarks(
        argc, argv, kWidth, kHeight,
        "Ten demo cars driven on the demo track and drawn at 640x480 with all their effects, 600 frames per "
        "iteration\n(level update and draw), beside the same cars with the effects switched off by the "
        "global "
        "vehicle options.\nGoal: at most 1.5 x per frame.\n");
    if (g_fEffects > 0.0 && g_fPlain > 0.0)
        std::printf("with effects %.3f ms (%d cars drawn at the end), without %.3f ms (%d) per frame: %.2f x "
                    "(goal at most 1.5 x)\n",
                    1e3 * g_fEffects, g_iDrawnEffects, 1e3 * g_fPlain, g_iDrawnPlain, g_fEffects / g_fPlain);
    return result;
}
