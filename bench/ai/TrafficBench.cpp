// Traffic. BM_CheapCars: 32 traffic cars driving the lanes of a two-lane ring
// for 10,000 frames (lane following, force model, turn signals, engine
// sound, the physics world's step), beside BM_PlainForceLoop: the same 32
// bodies given the same two point forces by a plain loop with the same world
// step. Goal: at most 1.3 x. BM_Generator: the traffic generator's spawning
// and removal around a player driving round a ring of 40 chunks for 10,000
// frames, beside BM_PlainGenerator: a plain loop that finds the player
// through the level's first human driver as the generator does, keeps the
// same cars in plain records, removes them on the same conditions (distance
// behind, sight times, stuck time, lost lane, wrong way) and scans the same
// chunks and waypoints with the same random numbers. Goal: at most 1.5 x.
#include "../BenchCount.h"
#include "../BenchMain.h"

#include "ai/traffic/TrafficRing.h"
#include "level/LevelTestSupport.h"

#include "ai/traffic/AICheapTrafficVehicle.h"
#include "ai/traffic/AITrafficGenerator.h"
#include "ai/traffic/TrafficTestAccess.h"
#include "app/scene/VoskNiScene.h"
#include "app/sound/SndSource.h"
#include "engine/NiEngineRegistration.h"
#include "engine/core/NiExtraData.h"
#include "engine/core/NiStream.h"
#include "engine/core/VoskNiFileCreator.h"
#include "engine/geometry/NiTriShape.h"
#include "foundation/VoskFileProvider.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskIniFileSystem.h"
#include "foundation/VoskVfs.h"
#include "level/RaceGameLevel.h"
#include "level/VoskRaceChunk.h"
#include "level/VoskRaceChunkSystem.h"
#include "level/VoskRaceChunkVizMgr.h"
#include "level/VoskRandom.h"
#include "level/VoskWaypointSystem.h"
#include "physics/GlobalPhysicsOptions.h"
#include "physics/PhysicalObject.h"
#include "physics/PhysicalSurface.h"
#include "physics/PhysicalWorldManager.h"
#include "vehicle/core/GlobalVehicleOptions.h"
#include "vehicle/player/AppHumanVehicleDriver.h"
#include "vehicle/player/AppPlayerVehicle.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kCars = 32;
const int kFrames = BenchWork<int>(10000, 100);
// 40 chunks of 4 stations make 160 stations, about 126 units apart on a circle of radius 3200.
// Station numbers wrap at 160 and chunk numbers at 40.
constexpr int kChunks = 40;
constexpr int kStationsPerChunk = 4;
constexpr float kRadius = 3200.0f;
constexpr float kDt = 1.0f / 60.0f;

// Mean seconds per iteration. A benchmark that is skipped or ends in an error leaves its value at
// 0, which stops main from printing that ratio.
double g_fCars = 0.0, g_fPlainCars = 0.0, g_fGenerator = 0.0, g_fPlainGenerator = 0.0;
std::string g_kFolder;

// An output stream creates no folders, so the target folder must exist first; WriteCarFiles makes
// them before its first call.
void WriteText(const std::string& name, const std::string& text)
{
    std::ofstream(g_kFolder + "/" + name, std::ios::binary) << text;
}

// A box of half-sizes (x, y, z) resting on z = 0.
NiTriShape* MakeBox(float x, float y, float z)
{
    // The bits of i pick the corner: bit 0 the sign of x, bit 1 the sign of y, bit 2 bottom or
    // top. Corner 5 is binary 101, so it lies at (x, -y, 2z). The face list below depends on this
    // numbering.
    NiPoint3* points = new NiPoint3[8];
    for (int i = 0; i < 8; ++i)
        points[i] = NiPoint3(i & 1 ? x : -x, i & 2 ? y : -y, i & 4 ? 2 * z : 0.0f);
    // Two triangles for each of the six sides, starting with bottom and top. Each is wound
    // counter-clockwise seen from outside, so the normals point outwards; swapping two indices
    // would turn a triangle inside out.
    static const std::uint16_t faces[36] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                            2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    // The shape gets its own heap copy, as the static table is shared by every box. Nothing here
    // frees the arrays after they are handed over.
    auto* list = new std::uint16_t[36];
    std::copy(faces, faces + 36, list);
    return new NiTriShape(8, points, nullptr, nullptr, nullptr, 12, list);
}

void Save(NiNode* root, const std::string& file)
{
    // Brings the node tree's transforms and bounds up to date before they are written out.
    root->Update(0.0f, true);
    NiStream stream;
    stream.InsertObject(root);
    // The name goes through the "file:" prefix, so main must have mapped it to the benchmark's
    // folder before this runs.
    stream.Save(("file:" + file).c_str());
}

// The traffic car "sedan": settings, a frictionless physics box, a model.
void WriteCarFiles()
{
    std::filesystem::create_directories(g_kFolder + "/data/vehicle");
    std::filesystem::create_directories(g_kFolder + "/data/ini");
    WriteText("data/ini/material.ini", "[material1]\nname=trafficbox\nfriction=0\nelasticity=0.1\n");
    // The files form a chain: sedan_0.ini names the physics model and sedan_g.ini, which in turn
    // names the visible model. Renaming one means changing the file that refers to it.
    WriteText("data/vehicle/sedan_0.ini",
              "[physics]\nphysicscheapfilename=sedanbox.nif\n[high]\ngraphicsinifilename=sedan_g.ini\n");
    WriteText("data/vehicle/sedan_g.ini", "[lod_0]\nlodfilename=sedan.nif\n[colorsets]\nsetcount=2\n"
                                          "[colorset_0]\narraycount=1\ncolor_1=200,0,0\n"
                                          "[colorset_1]\narraycount=1\ncolor_1=0,0,200\n");
    NiPointer<NiNode> physics = level_test::MakeNode("SedanPhysics", nullptr, nullptr);
    // The material must be spelled as in material.ini above. The front and rear values of 15 and
    // -15 lie inside the box, which reaches from -20 to 20 along y.
    level_test::MakeNode(
        "TrafficBox",
        "[Physics]\r\nmass=1000\r\nmaterial=trafficbox\r\n[traffic]\r\nfront=15\r\nrear=-15\r\n", physics)
        ->AttachChild(MakeBox(10, 20, 6));
    Save(physics, "data/vehicle/sedanbox.nif");
    NiPointer<NiNode> model = level_test::MakeNode("sedan", nullptr, nullptr);
    model->AttachChild(MakeBox(9, 19, 7));
    Save(model, "data/vehicle/sedan.nif");
}

// A race level with physics, a floor, the traffic types, a ring of 40
// chunks with two lanes (side 1 along the chunk numbers, side 0 against
// them) and a human player's car.
struct STrafficRace {
    // Declared before level because members are initialised in this order and the level's
    // constructor takes this pointer. Swapping the two would pass it on before it is set.
    CAITrafficGenerator* traffic = new CAITrafficGenerator;
    CVoskRCPtr<CRaceGameLevel> level = new CRaceGameLevel(traffic, 0);
    traffic_ring::Ring ring;
    traffic_ring::PlacedPlayer* player = new traffic_ring::PlacedPlayer;

    STrafficRace()
    {
        // Seeded before anything is built, so every benchmark starts from the same random state.
        VoskRandomGlobal().Seed(5);
        traffic_ring::SetUpLevel(level.Get(), level_test::MakeNode("Scene Root"));
        AddFlatFloor(level->GetPhysicsWorld(), 6000.0f);
        // Both kinds of traffic are allowed on every waypoint built here; without WT_ALLOW_TRAFFIC
        // the plain generator's search would reject them all.
        ring = traffic_ring::BuildRing(level.Get(), kChunks, kRadius, kStationsPerChunk,
                                       CVoskGameObjectWaypoint::WT_ALLOW_RACERS |
                                           CVoskGameObjectWaypoint::WT_ALLOW_TRAFFIC);
        level->AddGameObject(player);
        traffic_ring::AddHumanDriver(level.Get(), player, "human");
        level->SetRaceRunning(1);
    }
    // The player at frame f: 25 m/s along side 1.
    void MovePlayer(int f)
    {
        // The circle has radius 3230, so a station is about 126.8 units long. At 250 units a
        // second the player passes one roughly every 30 frames and laps the ring in about 81
        // seconds.
        const float perStation =
            6.2831853f * (kRadius + 30.0f) / static_cast<float>(kChunks * kStationsPerChunk);
        const float station = std::fmod(250.0f * static_cast<float>(f) * kDt / perStation,
                                        static_cast<float>(kChunks * kStationsPerChunk));
        // Rounds to the nearest station. 159.7 rounds to 160, which the remainder turns back into
        // station 0.
        const int k = static_cast<int>(station + 0.5f) % (kChunks * kStationsPerChunk);
        const NiPoint3 at = ring.At(station, 30.0f);
        // A quarter turn of the position gives the counter-clockwise tangent: at (3230, 0) it is
        // (0, 1).
        const NiPoint3 forward = NiPoint3(-at.y, at.x, 0.0f) * (1.0f / at.Length());
        player->Place(at, forward * 25.0f, ring.waypoints[k][1]);
    }
    CVoskGameFrameContext Frame(int f) const
    {
        CVoskGameFrameContext context;
        context.m_fTime = static_cast<float>(f) * kDt;
        context.m_fDelta = kDt;
        context.m_pkLevel = level.Get();
        return context;
    }
};

// ------------------------------------------------------------------ cheap cars

// 32 cars built and placed on alternate stations of both lanes.
struct SCarFleet {
    STrafficRace race;
    std::vector<CAICheapTrafficVehicle*> cars;
    std::vector<CVoskRCPtr<CSndSource>> sounds;

    SCarFleet()
    {
        // If a car cannot be built the loop stops early, leaving fewer than kCars; both benchmarks
        // check the size and skip with an error.
        for (int i = 0; i < kCars; ++i) {
            CheapTrafficCreateArgs args;
            args.m_sCarName = VoskString("sedan");
            args.m_spParentNode = race.level->GetSceneRoot();
            CAICheapTrafficVehicle* car = CAICheapTrafficVehicleType::CreateFromLevel(args, race.Frame(0));
            if (!car)
                break;
            race.level->AddGameObject(car);
            car->Park();
            const int side = i % 2;
            // Cars 0 and 1 share station 0 in opposite lanes, and cars 30 and 31 end at station
            // 150, so the index stays below 160 with ten stations between neighbours in a lane.
            const int station = (i / 2) * 10;
            CVoskGameObjectWaypoint* w = race.ring.waypoints[station][side];
            car->SetLaneSide(side);
            // Speeds run from 12 to 18. Since 7 is odd, the even and odd cars, and so both lanes,
            // each get the full spread.
            car->SetTargetSpeed(12.0f + static_cast<float>(i % 7));
            // The next waypoint on the lane gives the direction to face, so the lane must be
            // linked. Both points are lifted by 1 to start the box just above the floor.
            car->PlaceAt(w->m_kPosition + NiPoint3(0, 0, 1), w->m_pkNext->m_kPosition + NiPoint3(0, 0, 1));
            sounds.push_back(new CSndSourceDummy(nullptr));
            CAICheapTrafficVehicleTestAccess::SetEngineSound(*car, sounds.back().Get());
            cars.push_back(car);
        }
    }
};

void BM_CheapCars(benchmark::State& state)
{
    CVoskIniFileSystem::PurgeUnused();
    SCarFleet fleet;
    if (fleet.cars.size() != kCars) {
        state.SkipWithError("traffic cars could not be built");
        return;
    }
    double seconds = 0.0;
    // Kept outside the iteration loop so that the time handed to the cars keeps rising along with
    // the world they have already moved through.
    int frame = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int f = 0; f < kFrames; ++f, ++frame) {
            const CVoskGameFrameContext context = fleet.race.Frame(frame);
            // The world steps first, so the cars react to the new positions, and the forces they
            // set act in the next step. The plain loop keeps the same order.
            fleet.race.level->GetPhysicsWorld()->Update(kDt);
            for (CAICheapTrafficVehicle* car : fleet.cars) {
                car->Update(context);
                // Every car drawn near: its turn signals and lights.
                car->OnDrawn(context);
            }
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    g_fCars = seconds / static_cast<double>(state.iterations());
}

void BM_PlainForceLoop(benchmark::State& state)
{
    CVoskIniFileSystem::PurgeUnused();
    SCarFleet fleet;
    if (fleet.cars.size() != kCars) {
        state.SkipWithError("traffic cars could not be built");
        return;
    }
    // The body is borrowed from a car of the fleet, which therefore has to outlive the list.
    // Target speed and direction are read once here and stay fixed during the run.
    struct SPlainBody {
        CPhysicalObject* body;
        float target;
        float way; // +1 counter-clockwise (side 1), -1 clockwise (side 0)
    };
    std::vector<SPlainBody> bodies;
    for (CAICheapTrafficVehicle* car : fleet.cars)
        bodies.push_back({car->GetCheapPhysics()->GetPhysicalObject(), car->GetTargetSpeed(),
                          car->GetLaneSide() == 1 ? 1.0f : -1.0f});
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int f = 0; f < kFrames; ++f) {
            fleet.race.level->GetPhysicsWorld()->Update(kDt);
            for (const SPlainBody& b : bodies) {
                // Round the ring along the tangent, the same force formula.
                CPhysicalObject* body = b.body;
                body->RefreshTransform();
                const float m = body->GetMass();
                const NiMatrix3& r = body->GetRotation();
                const NiPoint3 at = body->GetPosition();
                // The tangent of the ring at the car's place: at (3200, 0) it is (0, 1) for way +1
                // and (0, -1) for way -1. The lower bound on the length avoids a division by zero
                // at the centre.
                NiPoint3 d(-at.y * b.way, at.x * b.way, 0.0f);
                d = d * (1.0f / std::max(d.Length(), 1e-6f));
                NiPoint3 right, forward;
                r.GetColumn(0, right);
                r.GetColumn(1, forward);
                // Zero when the car faces along d. If d lies to the left, right.Dot(d) is negative
                // and the steering positive, which asks for a counter-clockwise turn.
                const float steering = std::clamp(-right.Dot(d), -1.0f, 1.0f);
                // The transpose of a rotation is its inverse, so this is the velocity in the car's
                // own axes: x sideways, y forwards.
                const NiPoint3 local = r.Transposed() * body->GetVelocity();
                // For a target of 12 a standing car gets 12 / 13, about 0.92, and a car at 25 gets
                // -1. The added 1 keeps the divisor above zero for a target of 0.
                const float throttle = std::clamp((b.target - local.y) / (b.target + 1.0f), -1.0f, 1.0f);
                NiPoint3 spin;
                body->GetAngularVelocity(spin);
                const float t = throttle + 1.0f;
                // Falls from 2 at full braking through 1.5 at zero throttle to 1 at full throttle.
                // With the factor 1.5 below, braking reaches 3 m and driving 1.5 m at each end.
                const float c = t <= 0.0f ? 2.0f : (t >= 2.0f ? 1.0f : 2.0f - 0.5f * t);
                // Grows with the square of the sideways speed but keeps its sign, so it always
                // opposes the slide: a slip of 2 gives -6 m, a slip of -2 gives 6 m.
                const float drag = -1.5f * m * std::fabs(local.x) * local.x;
                // Steers the spin towards 2.5 times the steering and vanishes once it is reached,
                // so the car does not keep winding up.
                const float turn = 3.0f * m * (2.5f * steering - spin.z);
                const float push = 1.5f * c * m * throttle;
                // The turn part has opposite signs at the two ends, so it cancels in the sum and
                // only rotates the car, while drag and push add up. Each end is also pressed down
                // with 2.5 m.
                NiPoint3 front(drag - turn, push, -2.5f * m), rear(drag + turn, push, -2.5f * m);
                // Limits the length to 5 m without changing the direction, so the downward part
                // shrinks too when a force is cut.
                if (front.Length() > 5.0f * m)
                    front = front * (5.0f * m / front.Length());
                if (rear.Length() > 5.0f * m)
                    rear = rear * (5.0f * m / rear.Length());
                // Point 1 is the front and point 0 the rear; swapping them would reverse the
                // turning effect.
                body->SetPointForce(front, 1);
                body->SetPointForce(rear, 0);
            }
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    g_fPlainCars = seconds / static_cast<double>(state.iterations());
}

// ------------------------------------------------------------------ generator

void BM_Generator(benchmark::State& state)
{
    CVoskIniFileSystem::PurgeUnused();
    STrafficRace race;
    // The settings come from text in memory. The plain loop repeats them as constants: at most 4
    // cars on the road, a fleet of 6, and 0.2 to 0.5 seconds between spawns. Change both together.
    CVoskRCPtr<CVoskIniFile> ini = new CVoskIniFakeFile(
        VoskString("track.ini"),
        VoskString("[Traffic]\nEnabled=1\nMaxDensity=4\nMinSpawnTime=0.2\nMaxSpawnTime=0.5\n"
                   "[TrafficTypes]\nCount=1\n0=sedan,6,12,18\n"));
    race.traffic->Initialize(ini.Get(), race.Frame(0));
    // The 6 is the fleet size in the sedan line above; a smaller pool would make the comparison
    // with the plain loop meaningless.
    if (race.traffic->GetPooledCount() != 6) {
        state.SkipWithError("the fleet could not be built");
        return;
    }
    // Seeded after Initialize, so the measured frames start from a known state, with the same seed
    // as the plain loop.
    race.traffic->GetRandom().Seed(9);
    double seconds = 0.0;
    int frame = 0;
    std::int64_t spawns = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int f = 0; f < kFrames; ++f, ++frame) {
            race.MovePlayer(frame);
            // The last active car is remembered so that a newcomer can be told apart after the
            // update. If a removal merely changes which car is last, the waypoint test below
            // rejects one that already has its lane.
            const std::uint32_t before = race.traffic->GetActiveCount();
            const CAICheapTrafficVehicle* last = before ? race.traffic->GetActive(before - 1) : nullptr;
            race.traffic->Update(race.Frame(frame));
            // A car placed this frame (the last on the road) finds its lane;
            // in the game its first update does.
            if (const std::uint32_t active = race.traffic->GetActiveCount())
                if (CAICheapTrafficVehicle* car = race.traffic->GetActive(active - 1);
                    car != last && !car->GetCurrentWaypoint()) {
                    ++spawns;
                    car->UpdateTrafficWaypoints(race.level.Get());
                }
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // A total over all iterations, not a figure per iteration.
    state.counters["spawns"] = static_cast<double>(spawns);
    g_fGenerator = seconds / static_cast<double>(state.iterations());
}

// The generator's work on plain records: the same player path, the same
// removal tests and the same spawn search over the same chunks and
// waypoints, with the same random numbers.
void BM_PlainGenerator(benchmark::State& state)
{
    CVoskIniFileSystem::PurgeUnused();
    STrafficRace race;
    // What the generator reads of a car for its removal.
    struct SPlainCar {
        // Nothing in this loop changes seen, laneLost, unseen or stuck after the reset, so a
        // record is removed only by falling 12 or more chunks behind. The other tests are still
        // evaluated for their cost.
        int chunk = -1;
        bool active = false;
        bool seen = false;
        bool laneLost = false;
        float unseen = 0.0f;
        float stuck = 0.0f;
        const CVoskGameObjectWaypoint* at = nullptr;
    };
    std::vector<SPlainCar> cars(6);
    CVoskRandom random(9);
    float timer = 0.0f;
    // Squared once here so that the distance tests can use SqrLength and need no square root.
    const float minDistance2 = 2500.0f * 2500.0f;
    auto freeOf = [](const CVoskGameObjectWaypoint* w) { return w->GetVehicleCount() == 0; };
    double seconds = 0.0;
    int frame = 0;
    std::int64_t spawns = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int f = 0; f < kFrames; ++f, ++frame) {
            race.MovePlayer(frame);
            // The first human player's car through the level, as the generator finds it.
            if (race.level->GetHumanDriverCount() == 0)
                continue;
            const auto* driver = static_cast<const CVehicleDriver*>(race.level->GetHumanDriver(0));
            const CVehicle* player = driver->GetVehicle();
            const int c = player->GetCurrentWaypoint()->m_sChunk;
            const NiPoint3 p = player->GetPosition();
            // Either condition reverses the player's direction along the chunk numbers, and both
            // together cancel out.
            const int way = (race.level->GetWaypointSystem()->IsFlipRoadSide() ? -1 : 1) *
                            (race.player->GetRaceInfo().m_bWrongWay ? -1 : 1);
            int active = 0;
            for (SPlainCar& car : cars) {
                if (!car.active)
                    continue;
                int e = (car.chunk - c);
                // Takes the shorter way round the ring: with the player in chunk 2, a car in chunk
                // 38 is 36 ahead, which becomes -4, four behind. Multiplying by way makes negative
                // mean behind in the player's own direction.
                e = (e > kChunks / 2 ? e - kChunks : (e < -kChunks / 2 ? e + kChunks : e)) * way;
                const bool remove = car.stuck > 3.0f || car.laneLost || (car.seen && car.unseen > 2.5f) ||
                                    ((!car.seen || car.unseen > 0.75f) && e < 0 && -e >= 12);
                if (remove) {
                    car.active = false;
                    // Clears the wait, so the spawn search can run in this same frame once kDt has
                    // been subtracted below.
                    timer = 0.0f;
                } else
                    ++active;
            }
            if (race.level->GetRaceRunning() != 1)
                continue;
            timer -= kDt;
            if (timer > 0.0f)
                continue;
            if (active < 4) {
                // The value is not needed, but the draw keeps the place of the generator's choice
                // in the random sequence. With fewer than 4 active the divisor is at least 3, so
                // never zero.
                const int pick = random.Next() % (6 - active);
                (void)pick;
                const bool forward =
                    player->GetVelocity().Dot(player->GetCurrentWaypoint()->m_pkNext->m_kPosition -
                                              player->GetCurrentWaypoint()->m_kPosition) > 0.0f;
                const int side = random.Next() % 2 == 0 ? 1 : 0;
                // Looks up to 20 chunks ahead or 10 behind, and never further than half the ring,
                // beyond which the search would come round from the other side.
                const int range = std::min(forward ? 20 : 10, kChunks / 2);
                const CVoskGameObjectWaypoint* found = nullptr;
                // Starts 9 to 11 chunks away and moves on 1 to 3 at a time. Searching backwards
                // with a range of 10, only a start at 9 enters the loop, and just once.
                for (int k = random.Next() % 3 + 9; k < range && !found; k += 1 + random.Next() % 3) {
                    // Adding kChunks keeps the remainder from going negative: from chunk 3, nine
                    // back is -6, which becomes 34.
                    const CVoskRaceChunk* chunk =
                        race.ring.system->GetChunk(((forward ? c + k : c - k) + kChunks) % kChunks);
                    // One test on the chunk's origin spares the walk through its waypoints; each
                    // waypoint is still measured on its own below.
                    if ((chunk->m_kOrigin - p).SqrLength() <= minDistance2)
                        continue;
                    for (std::uint32_t i = 0; i < chunk->m_aWaypoints.GetSize() && !found; ++i) {
                        const CVoskGameObjectWaypoint* w = chunk->m_aWaypoints[i];
                        if (w->m_cRoad != side || !freeOf(w) ||
                            !(w->m_usFlags & CVoskGameObjectWaypoint::WT_ALLOW_TRAFFIC) ||
                            (w->m_kPosition - p).SqrLength() <= minDistance2)
                            continue;
                        const CVoskGameObjectWaypoint* n1 = w->m_pkNext;
                        const CVoskGameObjectWaypoint* n2 = n1 ? n1->m_pkNext : nullptr;
                        const CVoskGameObjectWaypoint* b1 = w->m_pkPrev;
                        const CVoskGameObjectWaypoint* b2 = b1 ? b1->m_pkPrev : nullptr;
                        // The next waypoint must exist and be free. The second one ahead and the
                        // two behind may be missing, but if present they must be free, which
                        // leaves a gap of up to five empty waypoints.
                        if (n1 && freeOf(n1) && (!n2 || freeOf(n2)) && (!b1 || freeOf(b1)) &&
                            (!b2 || freeOf(b2)))
                            found = w;
                    }
                }
                if (found)
                    for (SPlainCar& car : cars)
                        if (!car.active) {
                            // Resetting the whole record clears what the previous car left. A free
                            // record is certain here, as fewer than 4 of the 6 are active.
                            car = SPlainCar();
                            car.active = true;
                            car.chunk = found->m_sChunk;
                            car.at = found;
                            ++active;
                            ++spawns;
                            break;
                        }
            }
            // Fewer cars mean a shorter wait: a draw of 5000 with 3 cars active gives 0.35 x 3 / 6
            // = 0.175 seconds. With none active the wait is 0 and the next frame searches again.
            // It is set whether or not a place was found.
            timer = (0.2f + 0.3f * static_cast<float>(random.Next() % 10000) * 0.0001f) * active / 6.0f;
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["spawns"] = static_cast<double>(spawns);
    g_fPlainGenerator = seconds / static_cast<double>(state.iterations());
}

// One fixed iteration for each of the two car loops, so both cover the same frames from a freshly
// placed fleet. The generator pair leaves the count to the benchmark library.
BENCHMARK(BM_CheapCars)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PlainForceLoop)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Generator)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainGenerator)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    VoskPushFileProvider(new CVoskNiFileCreator);
    // The engine's classes are registered before WriteCarFiles builds and saves models and before
    // the benchmarks load them.
    NiRegisterEngineClasses();
    ResetGlobalVehicleOptions();
    GlobalPhysicsOptions::GetInstance().m_fInitializeSimulationTime = 0.0f;
    g_kFolder =
        (std::filesystem::temp_directory_path() / ("korvu-bench-traffic-" + std::to_string(::getpid())))
            .string();
    std::filesystem::create_directories(g_kFolder);
    // Must come before WriteCarFiles, whose models are saved through this prefix.
    VfsAddPrefixDirectory("file:", (g_kFolder + "/").c_str());
    std::filesystem::current_path(g_kFolder);
    WriteCarFiles();
    const int result = RunBenchmarksWithLegend(
        argc, argv,
        "Cheap cars: 32 traffic cars on a two-lane ring, 10,000 frames of lane following, forces, signals "
        "and\n"
        "sound with the world's step, beside the same bodies pushed by a plain loop (goal: at most 1.3 x).\n"
        "Generator: spawning and removal around a moving player, 10,000 frames, beside a plain loop over "
        "the\n"
        "same chunks and waypoints (goal: at most 1.5 x).\n");
    // Each pair is reported only if both halves ran to the end, which also rules out a division by
    // zero. Times of 1.2 and 1.0 seconds print as 1200.0 ms, 1000.0 ms and 1.20 x.
    if (g_fCars > 0.0 && g_fPlainCars > 0.0)
        std::printf("cheap cars %.1f ms, plain force loop %.1f ms: %.2f x (goal at most 1.3 x)\n",
                    1e3 * g_fCars, 1e3 * g_fPlainCars, g_fCars / g_fPlainCars);
    if (g_fGenerator > 0.0 && g_fPlainGenerator > 0.0)
        std::printf("generator %.2f ms, plain loop %.2f ms: %.2f x (goal at most 1.5 x)\n",
                    1e3 * g_fGenerator, 1e3 * g_fPlainGenerator, g_fGenerator / g_fPlainGenerator);
    // The working directory moves out first, as some systems will not delete the folder a process
    // is standing in.
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    std::filesystem::remove_all(g_kFolder);
    return result;
}
