// Eight cars on a 20,000-triangle rolling track for 600 steps at 60 Hz: the
// game's cars (the handling model over our ray-cast car) beside the physics
// library's own ray-cast vehicle with the same chassis, wheels and
// suspension, its engine force, brake and steering set directly, in the same
// run. Both worlds hold only the track and the cars. Goal: at most 1.5 times
// the library's vehicle per step.
#include "../BenchMain.h"
#include "../BenchPhysics.h"

#include "foundation/VoskCreator.h"
#include "physics/PhysicalObject.h"
#include "physics/PhysicalSurface.h"
#include "physics/PhysicalWorldManager.h"
#include "vehicle/physics/PhysicalVehicle.h"
#include "vehicle/physics/PhysicalVehicleTemplate.h"

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Input scripts one drive, and two scene types play it: SOurScene through CPhysicalVehicle,
// SLibraryScene through btRaycastVehicle. Both take the track from TrackSoup, the starting places
// from Start and the car's figures from BuiltInTemplate, so a change there reaches both sides. The
// game's scene works in game units, while the library's scene multiplies lengths by kScale.
// RunScene builds a fresh scene for each iteration, times its steps alone and stores the
// microseconds per step that main compares.
constexpr float kScale = 0.1f; // game units to metres
constexpr float kStep = 1.0f / 60.0f;
constexpr int kSteps = 600;
constexpr int kCars = 8;
constexpr int kGrid = 100;      // 100 x 100 quads, two triangles each
constexpr float kCell = 100.0f; // 10 m quads: a 1 km square
// The chassis box (game units, full size) and the wheel hard points.
const NiPoint3 kChassis(16.0f, 30.0f, 4.0f);
// Wheels 0 and 1 are the front pair, as forward is +y, and 2 and 3 the rear pair. The library
// scene relies on this order for steering and the handbrake.
const NiPoint3 kWheels[4] = {{-14, 22, -3}, {14, 22, -3}, {-14, -22, -3}, {14, -22, -3}};
constexpr float kWheelRadius = 5.5f;
// Metres the library car's mass centre lies below its chassis box's middle.
constexpr float kMassDrop = 0.5f;

double g_fOursPerStep = 0.0; // microseconds
double g_fLibraryPerStep = 0.0;

// Game units: the ground stays within 6 units, or 0.6 m, of zero and slopes by no more than a few
// percent.
float Height(float x, float y) { return 6.0f * std::sin(x * 0.004f) * std::cos(y * 0.005f); }

// Centres the grid on the origin: index 0 lies at -5000, 50 at 0 and 100 at 5000 game units.
NiPoint3 Corner(int i, int j)
{
    const float h = 0.5f * kGrid * kCell;
    const float x = static_cast<float>(i) * kCell - h, y = static_cast<float>(j) * kCell - h;
    return NiPoint3(x, y, Height(x, y));
}

// Built on the first call and kept for the whole program, so both scenes share the same triangles
// and the returned reference stays valid.
const std::vector<NiPoint3>& TrackSoup()
{
    static const std::vector<NiPoint3> s_kSoup = bench_physics::GridSoup(kGrid, Corner);
    return s_kSoup;
}

// Two rows of four cars. Car 5 is in column 1 and row 1, so it starts at x = -100, y = 100, with
// its origin 12 units above the ground there.
NiPoint3 Start(int car)
{
    const float x = -300.0f + 200.0f * static_cast<float>(car % 4),
                y = -400.0f + 500.0f * static_cast<float>(car / 4);
    return NiPoint3(x, y, Height(x, y) + 12.0f);
}

// Scripted driving: full throttle with gentle weaving, a braking phase, and
// a turn with the handbrake.
struct SInput {
    float throttle, brake, steering;
    bool handbrake;
};

// A function of car and step alone, so both scenes get identical driving. Braking covers steps 300
// to 379, from 5 s on, and the handbrake turn steps 480 to 519, from 8 s on. Throttle stays full
// in the turn, and the weaving goes on while braking.
SInput Input(int car, int k)
{
    SInput in{1.0f, 0.0f, 0.4f * std::sin(0.02f * static_cast<float>(k) + static_cast<float>(car)), false};
    if (k >= 300 && k < 380) {
        in.throttle = 0.0f;
        in.brake = 1.0f;
    } else if (k >= 480 && k < 520) {
        in.steering = 1.0f;
        in.handbrake = true;
    }
    return in;
}

// The game's cars are built from this directly; the library scene reads mass, springs, dampers and
// engine power out of it.
CPhysicalVehicleTemplate BuiltInTemplate()
{
    CPhysicalVehicleTemplate t;
    t.ApplyBuiltInValues();
    t.m_bCollisionDetection = true;
    t.m_bStartActive = true;
    for (int i = 0; i < 4; ++i) {
        t.m_akWheelTemplates[i].m_bIsBall = true;
        t.m_akWheelTemplates[i].m_fBallRadius = kWheelRadius;
        t.m_akWheelPositions[i] = kWheels[i];
    }
    return t;
}

// ---------------------------------------------------------------------------
// The game's cars.

struct SOurScene {
    // Registered with the world by address, so it is declared before the world and is therefore
    // destroyed after it.
    CCommonCreator<CPhysicalObject, CPhysicalVehicle> kCreator{VoskString("VehicleObject")};
    std::unique_ptr<CPhysicalWorldManager> spWorld = std::make_unique<CPhysicalWorldManager>();
    std::vector<CPhysicalVehicle*> apkCars;

    SOurScene()
    {
        spWorld->SetUp(kStep);
        spWorld->SetGravity(0.0f, 0.0f, -9.81f);
        CPhysicalSurface* floor = bench_physics::BuildSoupSurface(*spWorld, "track", TrackSoup());
        CPhysicalObjectTemplate track;
        track.m_pkSurface = floor;
        track.m_bUnmovable = true;
        track.m_bCollisionDetection = true;
        spWorld->CreateObject("MapObject", track, NiPoint3(0, 0, 0));

        // Must come before AddObject, which asks for a vehicle by the creator's name. The cast
        // below relies on this creator making CPhysicalVehicle objects.
        spWorld->RegisterCreator(&kCreator);
        CPhysicalVehicleTemplate t = BuiltInTemplate();
        // One chassis surface, built once and used by all the cars through the shared template.
        t.m_pkSurface = spWorld->BuildCompactSurface(VoskString("chassis"), 0, kChassis, NiPoint3(1, 1, 1));
        for (int c = 0; c < kCars; ++c) {
            auto* car = static_cast<CPhysicalVehicle*>(spWorld->AddObject("VehicleObject"));
            car->BuildFromTemplate(t, Start(c));
            apkCars.push_back(car);
        }
    }
    // Shuts the world down while the creator and the other members still exist.
    ~SOurScene() { spWorld->Shutdown(); }

    // Mean forward speed (km/h) and wheels on the ground, to show both sides drive.
    double Speed() const
    {
        double sum = 0.0;
        for (CPhysicalVehicle* car : apkCars)
            sum += 3.6 * car->GetForwardSpeed();
        return sum / kCars;
    }
    double WheelsOnGround() const
    {
        double sum = 0.0;
        for (CPhysicalVehicle* car : apkCars)
            sum += car->GetWheelsOnGround();
        return sum / kCars;
    }

    // Every car gets its controls and forces first, then the world advances once for all of them.
    // Transforms are refreshed before positions are read. The returned sum has no meaning as a
    // quantity; it gives the caller a value that depends on the step's results.
    double Step(int k)
    {
        double sum = 0.0;
        for (int c = 0; c < kCars; ++c) {
            const SInput in = Input(c, k);
            SVehicleControls controls;
            controls.m_fThrottle = in.throttle;
            controls.m_fSteering = in.steering;
            controls.m_ucHandbrake = in.handbrake ? 1 : 0;
            controls.m_iGear = 2;
            for (int w = 0; w < 4; ++w) {
                controls.m_afBrake[w] = in.brake;
                // Four shares of 0.25 make up the whole drive, matching the quarter of the engine
                // force that the library scene puts on each wheel.
                controls.m_afDriveShare[w] = 0.25f;
            }
            // A fresh copy for each car, so whatever is done through the pointer below cannot
            // carry over to the next one.
            float dt = kStep;
            apkCars[static_cast<std::size_t>(c)]->UpdateDriving(controls, dt);
            apkCars[static_cast<std::size_t>(c)]->ApplyContributedForces(&dt);
        }
        spWorld->Simulate(kStep);
        for (CPhysicalVehicle* car : apkCars) {
            car->RefreshTransform();
            sum += car->GetForwardSpeed() + car->GetPosition().z;
        }
        return sum;
    }
};

// ---------------------------------------------------------------------------
// The library's own vehicle: same chassis box and mass, same hard points,
// wheel radius, suspension rest and travel; springs and dampers per unit of
// chassis mass as the library wants them.

struct SLibraryScene {
    // Declaration order matters from here on. The dispatcher and the world take addresses of
    // earlier members, and destruction runs in reverse, so shapes outlive the bodies using them
    // and bodies outlive their vehicles.
    btDefaultCollisionConfiguration kConfig;
    btCollisionDispatcher kDispatcher{&kConfig};
    btDbvtBroadphase kBroadphase;
    btSequentialImpulseConstraintSolver kSolver;
    btDiscreteDynamicsWorld kWorld{&kDispatcher, &kBroadphase, &kSolver, &kConfig};
    btDefaultVehicleRaycaster kRaycaster{&kWorld};
    // The track shape refers to this mesh without copying it, so the mesh has to outlive the
    // shape.
    bench_physics::LibraryMesh kMesh{TrackSoup(), kScale};
    std::unique_ptr<btBvhTriangleMeshShape> spTrack;
    std::unique_ptr<btBoxShape> spChassis;
    std::unique_ptr<btCompoundShape> spBody;
    std::vector<std::unique_ptr<btRigidBody>> aspBodies;
    std::vector<std::unique_ptr<btRaycastVehicle>> aspCars;
    btRaycastVehicle::btVehicleTuning kTuning;
    float fEngineForce = 0.0f;
    float fBrakeForce = 0.0f;

    SLibraryScene()
    {
        kWorld.setGravity(btVector3(0, 0, -9.81f));
        spTrack = std::make_unique<btBvhTriangleMeshShape>(kMesh.spMesh.get(), true);
        // Mass 0 makes the body static in Bullet, so the track never moves. It is the first entry
        // in aspBodies, ahead of the cars.
        btRigidBody::btRigidBodyConstructionInfo trackInfo(0.0f, nullptr, spTrack.get());
        aspBodies.push_back(std::make_unique<btRigidBody>(trackInfo));
        kWorld.addRigidBody(aspBodies.back().get());

        const CPhysicalVehicleTemplate t = BuiltInTemplate();
        const float mass = t.m_fMass;
        // Bullet takes half sizes: 16 x 30 x 4 game units become 0.8 x 1.5 x 0.2 m.
        spChassis = std::make_unique<btBoxShape>(
            btVector3(0.5f * kChassis.x * kScale, 0.5f * kChassis.y * kScale, 0.5f * kChassis.z * kScale));
        // The chassis box above the body's mass centre, as the library's own
        // vehicle example sets it up: with the mass centre at the box's middle
        // the car goes over in full braking.
        spBody = std::make_unique<btCompoundShape>(false, 1);
        spBody->addChildShape(btTransform(btMatrix3x3::getIdentity(), btVector3(0, 0, kMassDrop)),
                              spChassis.get());
        btVector3 inertia;
        spChassis->calculateLocalInertia(mass, inertia);
        // Wheel 0's spring and dampers serve for all four library wheels, so a template with
        // different front and rear values would not be matched.
        kTuning.m_suspensionStiffness = t.m_afSpringConstant[0] / mass;
        kTuning.m_suspensionDamping = t.m_afReboundDampening[0] / mass;
        kTuning.m_suspensionCompression = t.m_afCompressionDampening[0] / mass;
        kTuning.m_maxSuspensionForce = t.m_afMaxBodyForce[0];
        kTuning.m_maxSuspensionTravelCm = 25.0f;
        kTuning.m_frictionSlip = 1.0f;
        // Full throttle of the built-in engine through second gear, and brakes of
        // the same order as the handling model's.
        fEngineForce = t.m_fEngineHP * 745.7f / 15.0f;
        // For a mass of 1000 kg this is about 2450. Full braking puts a quarter of it on each
        // wheel, while the handbrake adds the whole of it to each rear wheel.
        fBrakeForce = 0.25f * mass * 9.81f;
        for (int c = 0; c < kCars; ++c) {
            const NiPoint3 at = Start(c) * kScale;
            btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, spBody.get(), inertia);
            info.m_startWorldTransform.setIdentity();
            // The body's origin is its mass centre, so it is placed kMassDrop lower; the box,
            // raised by the same amount inside the compound, then has its middle at the start
            // point.
            info.m_startWorldTransform.setOrigin(btVector3(at.x, at.y, at.z - kMassDrop));
            aspBodies.push_back(std::make_unique<btRigidBody>(info));
            btRigidBody* body = aspBodies.back().get();
            // Keeps Bullet from putting a slow or resting car to sleep, which would take it out of
            // the simulation.
            body->setActivationState(DISABLE_DEACTIVATION);
            kWorld.addRigidBody(body);
            aspCars.push_back(std::make_unique<btRaycastVehicle>(kTuning, body, &kRaycaster));
            btRaycastVehicle* car = aspCars.back().get();
            // Axis numbers for right, up and forward: x, z and y.
            car->setCoordinateSystem(0, 2, 1);
            for (int w = 0; w < 4; ++w) {
                const NiPoint3 p = kWheels[w] * kScale;
                // The hard point is raised by kMassDrop to undo the lowered origin: -0.3 m becomes
                // 0.2 m in the body and is still 0.3 m below the box's middle. Rest length is 0.3
                // m, the wheel radius 0.55 m, and the last argument marks the front pair.
                car->addWheel(btVector3(p.x, p.y, p.z + kMassDrop), btVector3(0, 0, -1), btVector3(-1, 0, 0),
                              0.3f, kWheelRadius * kScale, kTuning, w < 2);
            }
            // Makes stepSimulation update the vehicle; without it the wheel forces set in Step
            // would never reach the chassis.
            kWorld.addAction(car);
        }
    }
    double Speed() const
    {
        double sum = 0.0;
        for (const auto& car : aspCars)
            sum += car->getCurrentSpeedKmHour();
        return sum / kCars;
    }
    double WheelsOnGround() const
    {
        double sum = 0.0;
        for (const auto& car : aspCars)
            for (int w = 0; w < car->getNumWheels(); ++w)
                sum += car->getWheelInfo(w).m_raycastInfo.m_isInContact ? 1.0 : 0.0;
        // A mean per car, so 4 means that every wheel touches the ground.
        return sum / kCars;
    }

    // Vehicles and bodies leave the world while all of them still exist. The members are freed
    // afterwards, bodies before the world, which would otherwise be left with pointers to deleted
    // bodies.
    ~SLibraryScene()
    {
        for (auto& car : aspCars)
            kWorld.removeAction(car.get());
        for (auto& body : aspBodies)
            kWorld.removeRigidBody(body.get());
    }

    double Step(int k)
    {
        for (int c = 0; c < kCars; ++c) {
            const SInput in = Input(c, k);
            btRaycastVehicle* car = aspCars[static_cast<std::size_t>(c)].get();
            for (int w = 0; w < 4; ++w) {
                // With these axes the library's wheels push forward (+y) for a negative force.
                car->applyEngineForce(-0.25f * in.throttle * fEngineForce, w);
                const bool rear = w >= 2;
                // In the handbrake turn the brake input is 0, so the rear wheels get fBrakeForce
                // each and the front wheels nothing.
                car->setBrake(in.brake * fBrakeForce * 0.25f + (rear && in.handbrake ? fBrakeForce : 0.0f),
                              w);
            }
            // Only the front wheels steer. A positive angle turns left about the upward z axis, so
            // the minus sign makes positive input steer right; full input is 0.55 rad, about 31
            // degrees.
            car->setSteeringValue(-0.55f * in.steering, 0);
            car->setSteeringValue(-0.55f * in.steering, 1);
        }
        // Frame time and fixed step are equal and one substep is allowed, so each call advances
        // exactly one step, as the game's world does with its single Simulate call.
        kWorld.stepSimulation(kStep, 1, kStep);
        double sum = 0.0;
        for (auto& car : aspCars)
            sum += car->getCurrentSpeedKmHour() + car->getChassisWorldTransform().getOrigin().z();
        return sum;
    }
};

// Works with any type that can be built without arguments and has Step, Speed and WheelsOnGround.
// perStep refers to the global that main reads.
template <class Scene>
void RunScene(benchmark::State& state, double& perStep)
{
    double seconds = 0.0, sum = 0.0, speed = 0.0, wheels = 0.0, topSpeed = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            // The inner block ends with timing paused, so tearing the scene down is left out of
            // the measurement, as building it is.
            Scene scene;
            state.ResumeTiming();
            const auto start = std::chrono::steady_clock::now();
            for (int k = 0; k < kSteps; k++) {
                sum += scene.Step(k);
                // Step 299 is the last before braking starts, and 300 steps at 60 Hz are the 5 s
                // in the counter's name.
                if (k == 299)
                    topSpeed = scene.Speed();
            }
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            state.PauseTiming();
            // Read after the clock has stopped and overwritten each time, so the counters show the
            // last iteration.
            speed = scene.Speed();
            wheels = scene.WheelsOnGround();
        }
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(sum);
    // With 3 iterations there are 1800 steps, so 0.9 s in total would give 500 us per step.
    perStep = 1e6 * seconds / (static_cast<double>(state.iterations()) * kSteps);
    state.counters["us per step"] = perStep;
    state.counters["km/h at 5 s"] = topSpeed;
    state.counters["km/h at end"] = speed;
    state.counters["wheels down"] = wheels;
}

void BM_GameCars(benchmark::State& state) { RunScene<SOurScene>(state, g_fOursPerStep); }
void BM_LibraryRaycastVehicles(benchmark::State& state) { RunScene<SLibraryScene>(state, g_fLibraryPerStep); }

// A fixed count, because each iteration already covers 600 steps and needs a whole new scene that
// is not timed.
BENCHMARK(BM_GameCars)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LibraryRaycastVehicles)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    const int result = RunBenchmarksWithLegend(
        argc, argv,
        "8 cars on a 20,000-triangle track, 600 steps at 60 Hz: the game's cars (handling model and "
        "ray-cast\n"
        "car) beside the physics library's own ray-cast vehicle. Goal: at most 1.5 x per step.\n");
    // Skipped when only one of the two benchmarks was selected, since its figure would still be
    // zero.
    if (g_fOursPerStep > 0.0 && g_fLibraryPerStep > 0.0)
        std::printf(
            "game cars %.1f us per step, library vehicles %.1f us per step: %.2f x (goal at most 1.5 x)\n",
            g_fOursPerStep, g_fLibraryPerStep, g_fOursPerStep / g_fLibraryPerStep);
    return result;
}
