// A race frame: 20 cars made by name on the demo track, each with a driver
// whose controller strategy (automatic gearbox, ABS, drive split) writes its
// controls, the car's update with waypoint registration, and the physics
// step, 600 frames at 60 Hz per iteration; beside a plain loop that hands the
// same control records to the same physical vehicles and steps the same
// world, in the same run. The plain loop replays the records the race's
// strategies made, frame by frame, so that both worlds see the same driving
// (a fixed record drives the cars differently and the physics costs differ).
// Goal: at most 1.2 times the plain loop.
#include "../BenchCount.h"
#include "../BenchDemoRace.h"
#include "../BenchMain.h"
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
#include "level/VoskWaypointSystem.h"
#include "physics/PhysicalWorldManager.h"
#include "race/control/RaceStandInCar.h"
#include "race/control/RaceTrackController.h"
#include "vehicle/core/Vehicle.h"
#include "vehicle/core/VehicleController.h"
#include "vehicle/core/VehicleControllerStrategy.h"
#include "vehicle/core/VehicleDriver.h"
#include "vehicle/physics/GOPhysicalVehicle.h"
#include "vehicle/physics/PhysicsDataLibrary.h"

#include "app/frame/VoskGameClock.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kCars = 20;
const int kFrames = BenchWork<int>(600, 30);
constexpr float kFrame = 1.0f / 60.0f;

double g_fRaceFrame = 0.0; // seconds per iteration
double g_fPlain = 0.0;
// The control record of every car after every frame of the race, in order
// of iteration, frame and car.
std::vector<ControlWeightsRecord> g_kRaceRecords;

// The demo track in a fresh folder with 20 cars on it; with drivers (full
// throttle, a little steering by the car's number) or not.
struct SRace {
    std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::path dir;
    CVoskRCPtr<CRaceTrackController> session;
    std::vector<CVehicle*> cars;

    explicit SRace(bool drivers)
    {
        dir = BenchScratchPath("korvu-bench-race-" + std::to_string(drivers));
        MakeDemoTrackFolder(dir);
        session = LoadDemoTrackSession();
        CRaceGameLevel* level = session->GetRaceLevel();
        auto* type = dynamic_cast<CVehicleType*>(level->FindType(VoskString("Vehicle")));
        CVoskWaypointSystem* waypoints = level->GetWaypointSystem();
        CVoskGameFrameContext context;
        context.m_pkLevel = level;
        for (int i = 0; i < kCars && type; ++i) {
            CVehicleType::CCreateArgs args;
            args.m_sCarName = VoskString(i & 1 ? content::kSecondCarName : content::kCarName);
            const std::uint32_t at = static_cast<std::uint32_t>(8 * i) % waypoints->GetCount();
            CRaceStandInCar::PoseOnWaypoint(waypoints->GetAt(at), 6.0f, args.m_kPosition, args.m_kRotation);
            CVehicle* car = type->CreateFromArgs(args, context);
            if (!car)
                continue;
            cars.push_back(car);
            if (!drivers)
                continue;
            AddSteadyDriver(level, car, 0.05f * static_cast<float>(i % 3 - 1));
        }
        level->SetRaceRunning(1);
        level->SetPhysicsEnabled(true);
    }
    ~SRace()
    {
        session.Release();
        DestroyPhysicsDataLibrary();
        CVoskIniFileSystem::PurgeUnused();
        std::filesystem::current_path(old);
        std::filesystem::remove_all(dir);
    }
};

void BM_RaceFrame(benchmark::State& state)
{
    SRace race(true);
    if (race.cars.size() != kCars) {
        state.SkipWithError("the cars were not made");
        return;
    }
    CRaceGameLevel* level = race.session->GetRaceLevel();
    float time = 0.0f;
    double seconds = 0.0;
    g_kRaceRecords.clear();
    g_kRaceRecords.reserve(static_cast<std::size_t>(state.max_iterations) * kFrames * kCars);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int f = 0; f < kFrames; ++f) {
            StepDemoRace(level, time, kFrame);
            for (const CVehicle* car : race.cars)
                g_kRaceRecords.push_back(car->GetControlRecord());
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Back on the start for the next iteration.
        for (CVehicle* car : race.cars)
            car->Respawn(-1, true, false);
    }
    g_fRaceFrame = seconds / static_cast<double>(state.iterations());
}

void BM_PlainControlsAndStep(benchmark::State& state)
{
    SRace race(false);
    if (race.cars.size() != kCars) {
        state.SkipWithError("the cars were not made");
        return;
    }
    CPhysicalWorldManager* world = race.session->GetRaceLevel()->GetPhysicsWorld();
    std::vector<ControlWeightsRecord> records(kCars);
    for (int i = 0; i < kCars; ++i) {
        records[static_cast<std::size_t>(i)].m_fThrottle = 1.0f;
        records[static_cast<std::size_t>(i)].m_iGear = 2;
        records[static_cast<std::size_t>(i)].m_fSteering = 0.05f * static_cast<float>(i % 3 - 1);
    }
    double seconds = 0.0;
    std::size_t next = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int f = 0; f < kFrames; ++f) {
            world->Update(kFrame);
            // The race's records when it ran before, else the fixed ones.
            const ControlWeightsRecord* frame =
                next + kCars <= g_kRaceRecords.size() ? &g_kRaceRecords[next] : records.data();
            next += kCars;
            for (int i = 0; i < kCars; ++i)
                race.cars[static_cast<std::size_t>(i)]->GetPhysicalComponent()->ApplyControlRecord(frame[i],
                                                                                                   kFrame);
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        for (CVehicle* car : race.cars)
            car->Respawn(-1, true, false);
    }
    g_fPlain = seconds / static_cast<double>(state.iterations());
}

BENCHMARK(BM_RaceFrame)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlainControlsAndStep)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    NiRegisterEngineClasses();
    const int result = RunBenchmarksWithLegend(
        argc, argv,
        "Race frame: 20 cars with drivers on the demo track, 600 frames at 60 Hz per iteration (strategies, "
        "car\nupdates with waypoints, physics), beside a plain loop handing the same records to the same "
        "cars "
        "and\nstepping the same world. Goal: at most 1.2 x the plain loop.\n");
    if (g_fRaceFrame > 0.0 && g_fPlain > 0.0)
        std::printf("race frame %.1f ms, plain loop %.1f ms per 600 frames: %.2f x (goal at most 1.2 x)\n",
                    1e3 * g_fRaceFrame, 1e3 * g_fPlain, g_fRaceFrame / g_fPlain);
    return result;
}
