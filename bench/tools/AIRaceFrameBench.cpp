// The race frame without drawing: 1, 4, 8 and 16 computer drivers race the
// demo track (goals, path and speed plan, steering, the controller strategy,
// the race checks, the cars' updates and the physics step), 600 frames at
// 60 Hz after a second of driving; beside a plain world of the physics
// library holding the same track bodies (the same shapes at the same places,
// the movable props with their mass) and as many of the library's own
// ray-cast vehicles with the game car's chassis, mass and wheels, stepped at
// the same rate and steered by a minimal loop that follows the same waypoints
// at a fixed speed.
// Goals: at most 1.5 x at 8 and 16 cars, at most 2 x with one car.
// BM_WheelRays / BM_LibraryRays: the wheels' ground rays of the game's cars
// (the kit's ray cast: its own body left out, drivable bodies only) beside
// the library's world ray test with a closest-hit callback, on the same world
// and the same rays. Goal: at most 1.2 x per ray.
#include "../BenchCount.h"
#include "../BenchDemoRace.h"
#include "../BenchMain.h"
#include "CarMaker.h"
#include "DataSet.h"
#include "TrackMaker.h"
#include "tools/AIRaceFixture.h"

#include "ai/drivers/AIVehicleDriverOpponent.h"
#include "engine/NiEngineRegistration.h"
#include "engine/core/VoskNiFileCreator.h"
#include "foundation/VoskFileProvider.h"
#include "foundation/VoskIniFileSystem.h"
#include "level/VoskWaypointSystem.h"
#include "physics/PhysicalObject.h"
#include "physics/PhysicalWorldManager.h"
#include "platform/physics/PhysicsKitCar.h"
#include "platform/physics/PhysicsKitInternal.h"
#include "race/control/RaceStandInCar.h"
#include "vehicle/physics/PhysicalRayController.h"
#include "vehicle/physics/PhysicalVehicle.h"
#include "vehicle/physics/PhysicsDataLibrary.h"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const int kFrames = BenchWork<int>(600, 30);
const int kWarmUp = BenchWork(60, 10);
constexpr float kFrame = 1.0f / 60.0f;
const int kRayRounds = BenchWork<int>(200, 10);

// Seconds per frame, by car count.
std::map<int, double> g_kRace, g_kPlain, g_kPlainLand;
double g_fRayOurs = 0.0, g_fRayLibrary = 0.0; // seconds per ray

// The demo track and its AI files in a fresh folder, made once.
struct SData {
    std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("korvu-bench-ai-race-" + std::to_string(getpid()));
    SData()
    {
        MakeDemoTrackFolder(dir);
        ai_test::WriteDemoAIFiles(dir.string());
    }
    ~SData()
    {
        std::filesystem::current_path(old);
        std::filesystem::remove_all(dir);
    }
};

SData& Data()
{
    static SData s_kData;
    return s_kData;
}

// The demo track loaded as the race loads it, with the given number of
// computer drivers in race cars on the waypoints.
struct SRace {
    CVoskRCPtr<CRaceTrackController> session;
    CRaceGameLevel* level = nullptr;
    std::vector<CVehicle*> cars;
    float time = 0.0f;

    explicit SRace(int count, bool drivers)
    {
        Data();
        session = LoadDemoTrackSession();
        level = session->GetRaceLevel();
        if (!level->FindType(VoskString("PlayerVehicle")))
            level->RegisterGameObjectType(new CAppPlayerVehicleType);
        auto* type = dynamic_cast<CVehicleType*>(level->FindType(VoskString("PlayerVehicle")));
        CVoskWaypointSystem* waypoints = level->GetWaypointSystem();
        CVoskGameFrameContext context;
        context.m_pkLevel = level;
        for (int i = 0; i < count && type && waypoints; ++i) {
            CVehicleType::CCreateArgs args;
            const char* name = i & 1 ? content::kSecondCarName : content::kCarName;
            args.m_sCarName = VoskString(name);
            const std::uint32_t at = static_cast<std::uint32_t>(2 + 3 * i) % waypoints->GetCount();
            CRaceStandInCar::PoseOnWaypoint(waypoints->GetAt(at), 6.0f, args.m_kPosition, args.m_kRotation);
            auto* car = dynamic_cast<CAppPlayerVehicle*>(type->CreateFromArgs(args, context));
            if (!car)
                continue;
            car->GetRaceInfo().m_iLapsOfRace = 100;
            cars.push_back(car);
            if (!drivers)
                continue;
            auto* driver = new CAIVehicleDriverOpponent(VoskString::Format("Rival%d", i), nullptr, 1,
                                                        CAIVehicleDriverOpponent::KIND_OPPONENT);
            driver->SetVehicle(car);
            level->AddGameObject(driver);
            driver->LoadSettings(VoskString(name));
            CVoskRCPtr<CVehicleController> controller = new CVehicleController(car);
            controller->SetStrategy(
                new CVehicleControllerStrategy(controller.Get(), 0, 1, 0, driver->m_iDriveSystemType));
            driver->SetController(controller.Get());
        }
        level->SetRaceRunning(1);
        level->SetPhysicsEnabled(true);
    }
    ~SRace()
    {
        session.Release();
        DestroyPhysicsDataLibrary();
        ai_test::CloseAIFiles();
        CVoskIniFileSystem::PurgeUnused();
    }
    void Step() { StepDemoRace(level, time, kFrame); }
};

// The library's world with the game world's track bodies (their shapes
// shared, at the same places, the props with their mass), its own ray-cast
// vehicles built like the game's cars, and the waypoints they follow (kit
// units).
struct SPlain {
    btDefaultCollisionConfiguration kConfig;
    btCollisionDispatcher kDispatcher{&kConfig};
    btDbvtBroadphase kBroadphase;
    btSequentialImpulseConstraintSolver kSolver;
    btDiscreteDynamicsWorld kWorld{&kDispatcher, &kBroadphase, &kSolver, &kConfig};
    btDefaultVehicleRaycaster kRaycaster{&kWorld};
    std::vector<std::unique_ptr<btRigidBody>> aspTrack;
    std::vector<std::unique_ptr<btRigidBody>> aspBodies;
    std::vector<std::unique_ptr<btRaycastVehicle>> aspCars;
    std::vector<btVector3> akWaypoints;
    std::vector<std::size_t> akTarget;
    btRaycastVehicle::btVehicleTuning kTuning;
    float fEngineForce = 0.0f;

    std::unique_ptr<btHeightfieldTerrainShape> spLand;
    std::vector<float> afLandHeights;

    // landAsHeightfield: the land's collision floors are left out and the
    // land is held as the library's own height field over the same ground.
    SPlain(const SRace& race, bool landAsHeightfield)
    {
        PhysKitEnvironment* env = race.level->GetPhysicsWorld()->GetEnvironment();
        btDiscreteDynamicsWorld* game = PhysKitBulletWorld(env);
        kWorld.setGravity(game->getGravity());
        // Resting bodies' bounds are not refreshed every step (as in the game's world).
        kWorld.setForceUpdateAllAabbs(false);
        // The cars' chassis are the library's vehicles' below.
        std::vector<const btCollisionObject*> chassis;
        for (CVehicle* car : race.cars)
            chassis.push_back(PhysKitBulletBody(car->GetPhysicalVehicle()->GetBody()));
        for (int i = 0; i < game->getNumCollisionObjects(); ++i) {
            const btCollisionObject* object = game->getCollisionObjectArray()[i];
            // Phantoms (trigger volumes) are not bodies a car meets.
            if (!object->getBroadphaseHandle() || btGhostObject::upcast(object) ||
                !object->hasContactResponse() ||
                std::find(chassis.begin(), chassis.end(), object) != chassis.end() ||
                (landAsHeightfield && IsLandFloor(object)))
                continue;
            // The track's bodies, resting ones of no mass (the library's
            // vehicle stands only on rigid bodies) and its movable props with
            // their mass, both at their places and asleep as they are.
            const btRigidBody* rigid = btRigidBody::upcast(object);
            const float mass = rigid && rigid->getInvMass() > 0.0f ? 1.0f / rigid->getInvMass() : 0.0f;
            btVector3 inertia(0, 0, 0);
            if (mass > 0.0f) {
                const btVector3 inverse = rigid->getInvInertiaDiagLocal();
                for (int k = 0; k < 3; ++k)
                    inertia[k] = inverse[k] > 0.0f ? 1.0f / inverse[k] : 0.0f;
            }
            btRigidBody::btRigidBodyConstructionInfo info(
                mass, nullptr, const_cast<btCollisionShape*>(object->getCollisionShape()), inertia);
            info.m_startWorldTransform = object->getWorldTransform();
            info.m_friction = object->getFriction();
            aspTrack.push_back(std::make_unique<btRigidBody>(info));
            kWorld.addRigidBody(aspTrack.back().get());
            aspTrack.back()->forceActivationState(object->getActivationState());
        }
        const float scale = GetPhysicsUnitScale();
        CVoskWaypointSystem* waypoints = race.level->GetWaypointSystem();
        for (std::uint32_t i = 0; waypoints && i < waypoints->GetCount(); ++i) {
            const NiPoint3 p = waypoints->GetAt(i)->m_kPosition * scale;
            akWaypoints.emplace_back(p.x, p.y, p.z);
        }
        if (landAsHeightfield)
            AddLand(race);
        for (std::size_t c = 0; c < race.cars.size(); ++c)
            AddCar(race, c);
    }

    // The track's floors of a kind ("GroundFloor": the land's), by the name
    // the content maker gives them.
    static bool IsFloor(const btCollisionObject* object, const char* kind = "Floor")
    {
        const PhysKitBody* body = object ? physkit::BodyOf(object) : nullptr;
        const auto* owner = body ? static_cast<const CPhysicalObject*>(body->m_pvUser) : nullptr;
        return owner && std::strstr(owner->GetName().GetChars(), kind);
    }
    static bool IsLandFloor(const btCollisionObject* object) { return IsFloor(object, "GroundFloor"); }

    // A height field of 10 m cells over the land floors' extent, its heights
    // the track's highest floor at each corner (0.6 m lower under the road
    // and verges, where the land lies hidden below them; what stands on the
    // floors, as a bridge, is passed through); corners beyond every floor
    // take the lowest height found.
    void AddLand(const SRace& race)
    {
        btDiscreteDynamicsWorld* game = PhysKitBulletWorld(race.level->GetPhysicsWorld()->GetEnvironment());
        btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi = -lo;
        for (int i = 0; i < game->getNumCollisionObjects(); ++i) {
            const btCollisionObject* object = game->getCollisionObjectArray()[i];
            if (!IsLandFloor(object))
                continue;
            btVector3 a, b;
            object->getCollisionShape()->getAabb(object->getWorldTransform(), a, b);
            lo.setMin(a);
            hi.setMax(b);
        }
        if (lo.x() > hi.x())
            return;
        const float cell = 100.0f * GetPhysicsUnitScale(); // scene units: 10 a metre
        const int columns = int(std::ceil((hi.x() - lo.x()) / cell)) + 1;
        const int rows = int(std::ceil((hi.y() - lo.y()) / cell)) + 1;
        afLandHeights.assign(std::size_t(columns) * std::size_t(rows), BT_LARGE_FLOAT);
        const PhysKitEnvironment* env = race.level->GetPhysicsWorld()->GetEnvironment();
        const float down[3] = {0.0f, 0.0f, -1.0f};
        const float length = float(hi.z() - lo.z()) + 2.0f;
        float lowest = BT_LARGE_FLOAT, highest = -BT_LARGE_FLOAT;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                float start[3] = {float(lo.x()) + float(c) * cell, float(lo.y()) + float(r) * cell,
                                  float(hi.z()) + 1.0f};
                PhysKitRayHit hit;
                const btCollisionObject* object = nullptr;
                while (PhysKitRayCastExcept(env, start, down, length, hit, nullptr, false)) {
                    object = PhysKitBulletBody(hit.m_pkBody);
                    if (IsFloor(object))
                        break;
                    object = nullptr;
                    start[2] = hit.m_afPoint[2] - 0.01f;
                }
                if (!object)
                    continue;
                const float sunk = IsLandFloor(object) ? 0.0f : 6.0f * GetPhysicsUnitScale();
                const float z = hit.m_afPoint[2] - sunk;
                afLandHeights[std::size_t(r) * std::size_t(columns) + std::size_t(c)] = z;
                lowest = std::min(lowest, z);
                highest = std::max(highest, z);
            }
        for (float& z : afLandHeights)
            z = std::min(z, lowest);
        spLand = std::make_unique<btHeightfieldTerrainShape>(columns, rows, afLandHeights.data(), 1.0f,
                                                             lowest, highest, 2, PHY_FLOAT, false);
        spLand->setLocalScaling(btVector3(cell, cell, 1.0f));
        btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, spLand.get());
        info.m_startWorldTransform.setIdentity();
        info.m_startWorldTransform.setOrigin(btVector3(lo.x() + 0.5f * cell * float(columns - 1),
                                                       lo.y() + 0.5f * cell * float(rows - 1),
                                                       0.5f * (lowest + highest)));
        info.m_friction = 1.0f;
        aspTrack.push_back(std::make_unique<btRigidBody>(info));
        kWorld.addRigidBody(aspTrack.back().get());
    }

    // A vehicle of the library with the game car's chassis shape, mass,
    // pose, wheel hard points and radii.
    void AddCar(const SRace& race, std::size_t c)
    {
        CPhysicalVehicle* vehicle = race.cars[c]->GetPhysicalVehicle();
        btRigidBody* chassis = PhysKitBulletBody(vehicle->GetBody());
        auto* rays = dynamic_cast<CPhysicalRayController*>(vehicle->GetCarSystem());
        const float mass = 1.0f / chassis->getInvMass();
        const btVector3 inverse = chassis->getInvInertiaDiagLocal();
        const btVector3 inertia(inverse.x() > 0 ? 1 / inverse.x() : 0, inverse.y() > 0 ? 1 / inverse.y() : 0,
                                inverse.z() > 0 ? 1 / inverse.z() : 0);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, chassis->getCollisionShape(), inertia);
        info.m_startWorldTransform = chassis->getWorldTransform();
        aspBodies.push_back(std::make_unique<btRigidBody>(info));
        btRigidBody* body = aspBodies.back().get();
        body->setActivationState(DISABLE_DEACTIVATION);
        kWorld.addRigidBody(body);
        kTuning.m_suspensionStiffness = 15000.0f / mass;
        kTuning.m_suspensionDamping = 8000.0f / mass;
        kTuning.m_suspensionCompression = 1600.0f / mass;
        kTuning.m_maxSuspensionForce = 8000.0f * 4.0f;
        kTuning.m_maxSuspensionTravelCm = 25.0f;
        kTuning.m_frictionSlip = 1.0f;
        fEngineForce = 0.6f * mass * 9.81f;
        aspCars.push_back(std::make_unique<btRaycastVehicle>(kTuning, body, &kRaycaster));
        btRaycastVehicle* car = aspCars.back().get();
        car->setCoordinateSystem(0, 2, 1);
        const btTransform toChassis = chassis->getWorldTransform().inverse();
        PhysKitCar* kit = rays ? rays->GetKitCar() : nullptr;
        for (int w = 0; w < 4; ++w) {
            float position[3] = {0, 0, 0}, rotation[9];
            if (kit)
                PhysKitCarGetWheelTransform(kit, w, position, rotation);
            const float radius = kit ? PhysKitCarGetWheelRadius(kit, w) : 0.35f;
            // The hard point a rest length above the wheel's centre.
            const btVector3 centre = toChassis * btVector3(position[0], position[1], position[2]);
            car->addWheel(centre + btVector3(0, 0, 0.3f), btVector3(0, 0, -1), btVector3(-1, 0, 0), 0.3f,
                          radius, kTuning, w < 2);
        }
        kWorld.addAction(car);
        // The waypoint nearest the car first.
        std::size_t best = 0;
        float bestDistance = 1e30f;
        for (std::size_t i = 0; i < akWaypoints.size(); ++i) {
            const float d = akWaypoints[i].distance2(body->getCenterOfMassPosition());
            if (d < bestDistance) {
                bestDistance = d;
                best = i;
            }
        }
        akTarget.push_back(best);
    }

    ~SPlain()
    {
        for (auto& car : aspCars)
            kWorld.removeAction(car.get());
        for (auto& body : aspBodies)
            kWorld.removeRigidBody(body.get());
        for (auto& object : aspTrack)
            kWorld.removeRigidBody(object.get());
    }

    // Steer at the next waypoint, the one after it once within 15 m; hold
    // about 25 m/s.
    void Step()
    {
        for (std::size_t c = 0; c < aspCars.size() && !akWaypoints.empty(); ++c) {
            btRaycastVehicle* car = aspCars[c].get();
            const btTransform& pose = car->getChassisWorldTransform();
            btVector3 to = akWaypoints[akTarget[c]] - pose.getOrigin();
            if (to.length2() < 225.0f) {
                akTarget[c] = (akTarget[c] + 1) % akWaypoints.size();
                to = akWaypoints[akTarget[c]] - pose.getOrigin();
            }
            const btVector3 forward = pose.getBasis().getColumn(1);
            const btVector3 right = pose.getBasis().getColumn(0);
            const float angle = std::atan2(to.dot(right), std::max(to.dot(forward), 1e-3f));
            const float steering = std::clamp(angle, -0.5f, 0.5f);
            const float speed = car->getCurrentSpeedKmHour() / 3.6f;
            const float force = speed < 25.0f ? -fEngineForce : 0.0f;
            for (int w = 0; w < 4; ++w)
                car->applyEngineForce(0.25f * force, w);
            car->setSteeringValue(-steering, 0);
            car->setSteeringValue(-steering, 1);
        }
        kWorld.stepSimulation(kFrame, 1, kFrame);
    }
};

// Touching pairs in the world and the cars' mean speed (km/h), to show that
// both sides drive and what their steps collide.
int TouchingPairs(btCollisionWorld* world)
{
    int touching = 0;
    btDispatcher* dispatcher = world->getDispatcher();
    for (int i = 0; i < dispatcher->getNumManifolds(); ++i)
        touching += dispatcher->getManifoldByIndexInternal(i)->getNumContacts() > 0 ? 1 : 0;
    return touching;
}

// Seconds per frame of the fastest run of frames (the least disturbed by
// other work on the machine), in this thread's processor time: the race and
// the plain world run on this thread alone.
template <class Step>
double TimeFrames(benchmark::State& state, Step step)
{
    double best = 1e30;
    for (auto _ : state) {
        const double start = BenchThreadSeconds();
        for (int f = 0; f < kFrames; ++f)
            step();
        const double elapsed = BenchThreadSeconds() - start;
        state.SetIterationTime(elapsed);
        best = std::min(best, elapsed);
    }
    return best / kFrames;
}

void BM_AIRaceFrame(benchmark::State& state, int count)
{
    SRace race(count, true);
    if (static_cast<int>(race.cars.size()) != count) {
        state.SkipWithError("the cars were not made");
        return;
    }
    for (int f = 0; f < kWarmUp; ++f)
        race.Step();
    g_kRace[count] = TimeFrames(state, [&] { race.Step(); });
    state.counters["us per frame"] = 1e6 * g_kRace[count];
    double speed = 0.0;
    for (CVehicle* car : race.cars)
        speed += 3.6 * std::fabs(car->GetPhysicalVehicle()->GetForwardSpeed()) / count;
    state.counters["km/h"] = speed;
    state.counters["touching"] =
        TouchingPairs(PhysKitBulletWorld(race.level->GetPhysicsWorld()->GetEnvironment()));
}

void PlainFrames(benchmark::State& state, int count, bool landAsHeightfield, double& perFrame)
{
    SRace race(count, false);
    if (static_cast<int>(race.cars.size()) != count) {
        state.SkipWithError("the cars were not made");
        return;
    }
    SPlain plain(race, landAsHeightfield);
    if (landAsHeightfield && !plain.spLand) {
        state.SkipWithError("the track has no land");
        return;
    }
    for (int f = 0; f < kWarmUp; ++f)
        plain.Step();
    perFrame = TimeFrames(state, [&] { plain.Step(); });
    state.counters["us per frame"] = 1e6 * perFrame;
    double speed = 0.0;
    for (const auto& car : plain.aspCars)
        speed += std::fabs(car->getCurrentSpeedKmHour()) / count;
    state.counters["km/h"] = speed;
    state.counters["touching"] = TouchingPairs(&plain.kWorld);
}

void BM_PlainBulletFrame(benchmark::State& state, int count)
{
    PlainFrames(state, count, false, g_kPlain[count]);
}

// The plain world with the land held as the library's height field instead of
// the track's land floors: what the land costs a plain program, so that the
// land's cost to the race shows beside it.
void BM_PlainBulletLandFrame(benchmark::State& state, int count)
{
    PlainFrames(state, count, true, g_kPlainLand[count]);
}

// The race and its plain world side by side for each car count, so that a
// busy spell of the machine falls on both.
void RegisterFrames()
{
    for (int count : {1, 4, 8, 16}) {
        const std::string suffix = "/" + std::to_string(count);
        benchmark::RegisterBenchmark(("BM_AIRaceFrame" + suffix).c_str(), BM_AIRaceFrame, count)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3)
            ->UseManualTime();
        benchmark::RegisterBenchmark(("BM_PlainBulletFrame" + suffix).c_str(), BM_PlainBulletFrame, count)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3)
            ->UseManualTime();
    }
    benchmark::RegisterBenchmark("BM_PlainBulletLandFrame/16", BM_PlainBulletLandFrame, 16)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3)
        ->UseManualTime();
}

// The wheel rays of 16 cars after a second of racing: from each wheel's
// centre down the chassis' up axis, as long as the radius and suspension.
struct SRays {
    SRace race{16, true};
    std::vector<btVector3> from, to;
    std::vector<const PhysKitBody*> except;
    std::vector<const btCollisionObject*> chassis;
    SRays()
    {
        for (int f = 0; f < kWarmUp; ++f)
            race.Step();
        for (CVehicle* car : race.cars) {
            CPhysicalVehicle* vehicle = car->GetPhysicalVehicle();
            auto* rays = dynamic_cast<CPhysicalRayController*>(vehicle->GetCarSystem());
            if (!rays)
                continue;
            const btMatrix3x3& basis = PhysKitBulletBody(vehicle->GetBody())->getWorldTransform().getBasis();
            for (int w = 0; w < 4; ++w) {
                float position[3], rotation[9];
                PhysKitCarGetWheelTransform(rays->GetKitCar(), w, position, rotation);
                const btVector3 centre(position[0], position[1], position[2]);
                const float length = PhysKitCarGetWheelRadius(rays->GetKitCar(), w) + 0.6f;
                from.push_back(centre + basis.getColumn(2) * 0.3f);
                to.push_back(centre - basis.getColumn(2) * length);
                except.push_back(vehicle->GetBody());
                chassis.push_back(PhysKitBulletBody(vehicle->GetBody()));
            }
        }
    }
    const PhysKitEnvironment* Env() const { return race.level->GetPhysicsWorld()->GetEnvironment(); }
};

// The library's closest hit, its own car left out as the wheel rays leave it.
struct ClosestExcept : btCollisionWorld::ClosestRayResultCallback {
    ClosestExcept(const btVector3& from, const btVector3& to, const btCollisionObject* except)
        : ClosestRayResultCallback(from, to), m_pkExcept(except)
    {
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        return proxy->m_clientObject != m_pkExcept && ClosestRayResultCallback::needsCollision(proxy);
    }
    const btCollisionObject* m_pkExcept;
};

// Casts every ray kRayRounds times a run with cast(i) (true for a hit);
// seconds per ray into perRay.
template <class Cast>
void TimeRays(benchmark::State& state, const SRays& rays, Cast cast, double& perRay)
{
    double seconds = 0.0, hits = 0.0;
    for (auto _ : state) {
        const double start = BenchThreadSeconds();
        for (int r = 0; r < kRayRounds; ++r)
            for (std::size_t i = 0; i < rays.from.size(); ++i)
                hits += cast(i) ? 1 : 0;
        const double elapsed = BenchThreadSeconds() - start;
        state.SetIterationTime(elapsed);
        seconds += elapsed;
    }
    const double count = static_cast<double>(state.iterations()) * kRayRounds * rays.from.size();
    perRay = seconds / count;
    state.counters["hits per ray"] = hits / count;
}

void BM_WheelRays(benchmark::State& state)
{
    SRays rays;
    TimeRays(
        state, rays,
        [&](std::size_t i) {
            const btVector3 d = rays.to[i] - rays.from[i];
            const float length = d.length();
            const btVector3 unit = d / length;
            const float s[3] = {rays.from[i].x(), rays.from[i].y(), rays.from[i].z()};
            const float u[3] = {unit.x(), unit.y(), unit.z()};
            PhysKitRayHit hit;
            return PhysKitRayCastExcept(rays.Env(), s, u, length, hit, rays.except[i], true);
        },
        g_fRayOurs);
}

void BM_LibraryRays(benchmark::State& state)
{
    SRays rays;
    btDiscreteDynamicsWorld* world = PhysKitBulletWorld(const_cast<PhysKitEnvironment*>(rays.Env()));
    TimeRays(
        state, rays,
        [&](std::size_t i) {
            ClosestExcept callback(rays.from[i], rays.to[i], rays.chassis[i]);
            world->rayTest(rays.from[i], rays.to[i], callback);
            return callback.hasHit();
        },
        g_fRayLibrary);
}

BENCHMARK(BM_WheelRays)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
BENCHMARK(BM_LibraryRays)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

} // namespace

int main(int argc, char** argv)
{
    NiRegisterEngineClasses();
    RegisterFrames();
    const int result = RunBenchmarksWithLegend(
        argc, argv,
        "Race frame without drawing: computer drivers race the demo track (AI, strategies, race checks, car\n"
        "updates, physics), beside the physics library's own ray-cast vehicles on the same track bodies,\n"
        "steered along the same waypoints by a minimal loop. Goals: at most 2 x with 1 car, 1.5 x at 8 and "
        "16.\nWheel rays beside the library's world ray test on the same world. Goal: at most 1.2 x.\n");
    for (const auto& [count, race] : g_kRace)
        if (g_kPlain.count(count) && g_kPlain[count] > 0.0)
            std::printf("%2d cars: race frame %7.1f us, plain world %7.1f us: %.2f x (goal at most %.1f x)\n",
                        count, 1e6 * race, 1e6 * g_kPlain[count], race / g_kPlain[count],
                        count == 1 ? 2.0 : 1.5);
    for (const auto& [count, land] : g_kPlainLand)
        if (g_kRace.count(count) && land > 0.0)
            std::printf(
                "%2d cars: race frame %7.1f us, plain world with a height field for land %7.1f us: %.2f x\n",
                count, 1e6 * g_kRace[count], 1e6 * land, g_kRace[count] / land);
    if (g_fRayOurs > 0.0 && g_fRayLibrary > 0.0)
        std::printf("wheel ray %.3f us, library ray test %.3f us: %.2f x (goal at most 1.2 x)\n",
                    1e6 * g_fRayOurs, 1e6 * g_fRayLibrary, g_fRayOurs / g_fRayLibrary);
    return result;
}
