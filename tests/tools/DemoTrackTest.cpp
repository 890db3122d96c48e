// The demo track and car of the data set, loaded and driven by the game's own
// code: the race loader takes both track variants to race levels with the
// same chunks, waypoints and surfaces; the car is built from its parameter
// set on both upgrade levels and settles on its wheels; the test driver takes
// it once round the ring on the road; its engine sound loads.
#include "../app/InputTestSupport.h"
#include "../app/SndFakeBackEnd.h"
#include "CarMaker.h"
#include "DataSet.h"
#include "DataSetFixture.h"
#include "TrackMaker.h"
#include "TrackParts.h"

#include "app/frame/AppGameServices.h"
#include "app/frame/VoskGameClock.h"
#include "app/input/VoskInputNames.h"
#include "engine/core/NiStream.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/geometry/NiTriShapeData.h"
#include "engine/scene/NiNode.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskIniFileSystem.h"
#include "gamedata/AppDataManager.h"
#include "level/ShadowSkin.h"
#include "level/VoskGameLevel.h"
#include "level/VoskGameObjectDummy.h"
#include "level/VoskRaceChunk.h"
#include "level/VoskRaceChunkSystem.h"
#include "level/VoskRaceChunkVizMgr.h"
#include "level/VoskWaypointSystem.h"
#include "physics/PhysicalObject.h"
#include "physics/PhysicalSurface.h"
#include "physics/PhysicalWorldManager.h"
#include "physics/PhysicsRay.h"
#include "platform/physics/PhysicsKit.h"
#include "race/cameras/AppCinematicDirector.h"
#include "race/control/RaceStandInCar.h"
#include "race/control/RaceTestDriver.h"
#include "race/control/RaceTrackController.h"
#include "support/HeadlessRace.h"
#include "trackside/TracksideTypes.h"
#include "vehicle/physics/GOPhysicalVehicle.h"
#include "vehicle/physics/PhysicalVehicle.h"
#include "vehicle/physics/PhysicsDataLibrary.h"
#include "vehicle/physics/VehicleCarSystem.h"
#include "vehicle/physics/VehicleDriveTrain.h"
#include "vehicle/physics/VoskCarSoundLayerSet.h"
#include "vehicle/physics/WheelInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// Frames of exactly 1/60 s.
class FixedClock : public CVoskGameClock {
public:
    FixedClock() : CVoskGameClock(0.5f) {}
    double GetSystemTime() override { return m_dNow += double(kFrame); }
    double m_dNow = 0.0;
};

const CRaceTrackController::ContextTypeRegistrar kTracksideTypes = &RegisterTracksideTypes;

bool Finite(const NiPoint3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

class DemoTrackTest : public DemoDataSetTest {
protected:
    void SetUp() override
    {
        DemoDataSetTest::SetUp();
        // The track objects' types, as the game's services offer them.
        CRaceTrackController::AddTypeRegistrar(kTracksideTypes);
    }
    void TearDown() override
    {
        CRaceTrackController::RemoveTypeRegistrar(kTracksideTypes);
        m_aCars.clear();
        m_aSessions.clear();
        DestroyPhysicsDataLibrary();
        CVoskIniFileSystem::PurgeUnused();
        DemoDataSetTest::TearDown();
    }

    CRaceTrackController* LoadTrack(const char* scene, const char* ini = content::kTrackIniFile)
    {
        CRaceTrackController::SSettings settings;
        settings.m_kSceneFile = VoskString(scene);
        settings.m_kTrackIniFile = VoskString(ini);
        m_aSessions.push_back(new CRaceTrackController(settings, nullptr));
        CRaceTrackController* session = m_aSessions.back().Get();
        EXPECT_TRUE(session->LoadNow()) << session->GetLoadError().GetChars();
        m_pkClock->Tick(); // started: every frame from here is a step
        return session;
    }

    CRaceStandInCar* PlaceCar(CRaceTrackController* session, int level)
    {
        CVoskWaypointSystem* waypoints = session->GetRaceLevel()->GetWaypointSystem();
        NiPoint3 at;
        NiMatrix3 facing;
        CRaceStandInCar::PoseOnWaypoint(waypoints->GetAt(0), 6.0f, at, facing);
        CRaceStandInCar::SSettings settings;
        settings.m_kModelFile = VoskString(content::kCarModelFile);
        settings.m_kCarName = VoskString(content::kCarName);
        settings.m_iUpgradeLevel = level;
        m_aCars.push_back(std::make_unique<CRaceStandInCar>());
        VoskString error;
        EXPECT_TRUE(m_aCars.back()->Create(session->GetRaceLevel(), nullptr, settings, at, facing, error))
            << error.GetChars();
        return m_aCars.back().get();
    }

    // One race frame: the level (physics with the last controls), the car's
    // node, then the next controls.
    void Frame(CRaceTrackController* session, CRaceStandInCar* car, const SVehicleControls* controls)
    {
        m_pkClock->Tick();
        CVoskGameLevel* level = session->GetRaceLevel();
        level->Update(CGameControllerBase::MakeFrame(*m_pkClock, false, nullptr, level));
        car->FollowBody(m_pkClock->GetGameTime());
        if (controls)
            car->Drive(*controls, kFrame);
    }

    // A fresh clock gives the same frame deltas again.
    void ResetClock() { m_pkClock = std::make_unique<FixedClock>(); }
    std::unique_ptr<FixedClock> m_pkClock = std::make_unique<FixedClock>();
    std::vector<CVoskRCPtr<CRaceTrackController>> m_aSessions;
    std::vector<std::unique_ptr<CRaceStandInCar>> m_aCars;
};

// What a loaded track is made of, for comparing the variants.
struct TrackSummary {
    std::vector<std::tuple<float, float, float>> origins;
    std::vector<std::tuple<int, int, int, int, int, int>> links; // number, chunk, next, prev, left, right
    std::map<std::string, std::string> surfaces;                 // name -> compact image
    std::set<std::vector<float>> skin;                           // every triangle's corners
    std::vector<std::vector<float>> chunkSets; // per chunk and set: its triangles' corners in order
};

int Number(const CVoskGameObjectWaypoint* w) { return w ? w->m_sNumber : -1; }

void Check(CRaceTrackController* session, TrackSummary& summary)
{
    EXPECT_EQ(session->GetCreationErrors().GetSize(), 0u)
        << (session->GetCreationErrors().GetSize() ? session->GetCreationErrors()[0].GetChars() : "");
    CVoskGameLevel* level = session->GetRaceLevel();
    CVoskRaceChunkSystem* chunks = session->GetVizMgr()->GetChunkSystem();
    EXPECT_EQ(chunks->GetChunkCount(), content::kTrackChunks);
    for (int i = 0; i < chunks->GetChunkCount(); ++i) {
        const CVoskRaceChunk* chunk = chunks->GetChunk(i);
        const CVoskRaceChunk* next = chunks->GetChunk(chunks->WrapIndex(i, 1));
        summary.origins.emplace_back(chunk->m_kOrigin.x, chunk->m_kOrigin.y, chunk->m_kOrigin.z);
        // Horizontal unit planes that face along the ring; the chunk's
        // middle lies in the chunk, its road outline was taken.
        EXPECT_NEAR(chunk->m_kNormal.Length(), 1.0f, 1e-4f) << i;
        EXPECT_EQ(chunk->m_kNormal.z, 0.0f) << i;
        EXPECT_GT((next->m_kOrigin - chunk->m_kOrigin).Dot(chunk->m_kNormal), 0.0f) << i;
        const NiPoint3 middle =
            content::TrackFrameAt(0.5f * (content::TrackChunkStart(i) + content::TrackChunkStart(i + 1)))
                .centre;
        EXPECT_EQ(chunks->FindChunkIndex(middle, i), i);
        EXPECT_EQ(chunks->FindChunkIndex(middle, chunks->WrapIndex(i, 3)), i);
        EXPECT_EQ(chunks->FindChunkIndex(middle, chunks->WrapIndex(i, -2)), i);
        EXPECT_EQ(chunk->m_aRoadNodes.GetSize(), 1u) << i;
        EXPECT_TRUE(chunk->m_spColors.IsValid()) << i;
    }
    EXPECT_EQ(chunks->m_aLandmarks.GetSize(), 2u);
    EXPECT_NE(chunks->GetChunk(12)->m_pkDelimiter, nullptr);
    EXPECT_NE(chunks->GetChunk(0)->m_pkDelimiter, nullptr);

    CVoskWaypointSystem* waypoints = level->GetWaypointSystem();
    EXPECT_EQ(waypoints->GetCount(), 2u * content::kTrackStations);
    for (std::uint32_t i = 0; i < waypoints->GetCount(); ++i) {
        const CVoskGameObjectWaypoint* w = waypoints->GetAt(i);
        ASSERT_NE(w->m_pkNext, nullptr);
        ASSERT_NE(w->m_pkPrev, nullptr);
        EXPECT_EQ(w->m_pkNext->m_pkPrev, w);
        EXPECT_EQ(w->m_pkPrev->m_pkNext, w);
        EXPECT_EQ(w->m_pkNext->m_cRoad, w->m_cRoad);
        // The branch to the other lane leads forward: a car passing on it
        // plans a gentle curve, not a turn across the road (on a straight a
        // branch straight across would be a curve of 15 m). A racer takes a
        // branch wider than its lane even with the lane free, so no branch
        // is; the inner lane of the wide curve has none (there one would
        // lead the racers 50 m ahead round the curve, into the inner barrier)
        // and the straights keep theirs for passing.
        const CVoskGameObjectWaypoint* across = w->m_pkRight ? w->m_pkRight : w->m_pkLeft;
        EXPECT_EQ(w->m_pkRight ? w->m_pkLeft : w->m_pkRight, nullptr);
        const int station = w->m_sNumber / 2;
        const float s = content::TrackStations()[std::size_t(station)];
        const content::TrackLayout& layout = content::TheTrackLayout();
        const bool straight = (s >= 300.0f && s < layout.wideCurveStart - 600.0f) ||
                              (s >= layout.backStraightStart + 300.0f && s < layout.chicaneStart - 600.0f);
        if (straight) {
            EXPECT_NE(across, nullptr) << i;
        }
        if (w->m_cRoad == 1 && s > layout.wideCurveStart && s < layout.backStraightStart - 600.0f) {
            EXPECT_EQ(across, nullptr) << i;
        }
        if (across) {
            const float branchRadius = w->m_pkRight ? w->m_fRightRadius : w->m_fLeftRadius;
            EXPECT_LE(0.95f * branchRadius, w->m_fNextRadius) << i;
            EXPECT_NE(across->m_cRoad, w->m_cRoad);
            const int stations = int(content::kTrackStations);
            EXPECT_GT((across->m_sNumber / 2 - station + stations) % stations, 0) << i;
            if (straight && s < layout.wideCurveStart) {
                EXPECT_GE(branchRadius, 2000.0f) << i;
            }
        }
        EXPECT_EQ(w->m_sChunk, chunks->FindChunkIndex(w->m_kPosition, chunks->WrapIndex(w->m_sChunk, 2)))
            << i;
        summary.links.emplace_back(w->m_sNumber, w->m_sChunk, Number(w->m_pkNext), Number(w->m_pkPrev),
                                   Number(w->m_pkLeft), Number(w->m_pkRight));
    }

    // The lanes' flags: racers and traffic drive and spawn everywhere; boost
    // on both straights, the handbrake only in the hairpin; through the
    // chicane both lanes may be cut (runs of at least three waypoints) and
    // the right lane is the alternate route.
    {
        using W = CVoskGameObjectWaypoint;
        const content::TrackLayout& layout = content::TheTrackLayout();
        const std::vector<float>& stations = content::TrackStations();
        int boostStart = 0, boostBack = 0, cutRun[2] = {0, 0}, longestCut[2] = {0, 0};
        for (std::uint32_t i = 0; i < waypoints->GetCount(); ++i) {
            const W* w = waypoints->GetAt(i);
            ASSERT_EQ(w->m_sNumber, std::int16_t(i));
            const float s = stations[i / 2];
            const int side = w->m_cRoad;
            constexpr std::uint16_t kEverywhere =
                W::WT_ALLOW_RACERS | W::WT_ALLOW_TRAFFIC | W::WT_SPAWN_RACERS | W::WT_SPAWN_TRAFFIC;
            EXPECT_EQ(w->m_usFlags & kEverywhere, kEverywhere) << i;
            if (w->m_usFlags & W::WT_ALLOW_RACER_BOOST)
                ++(s < layout.wideCurveStart ? boostStart : boostBack);
            EXPECT_EQ((w->m_usFlags & W::WT_ALLOW_RACER_HANDBRAKE) != 0, s >= layout.hairpinStart) << i;
            const bool chicane = s >= layout.chicaneStart && s <= layout.chicaneEnd;
            EXPECT_EQ((w->m_usFlags & W::WT_ALLOW_RACER_CUTOFF) != 0, chicane) << i;
            EXPECT_EQ((w->m_usFlags & W::WT_RACER_ALTERNATE_ROUTE) != 0, chicane && side == 1) << i;
            cutRun[side] = (w->m_usFlags & W::WT_ALLOW_RACER_CUTOFF) ? cutRun[side] + 1 : 0;
            longestCut[side] = std::max(longestCut[side], cutRun[side]);
            if (w->m_usFlags & (W::WT_ALLOW_RACER_BOOST | W::WT_ALLOW_RACER_HANDBRAKE)) {
                EXPECT_FALSE(chicane) << i;
            }
        }
        EXPECT_GT(boostStart, 20);
        EXPECT_GT(boostBack, 10);
        EXPECT_GE(longestCut[0], 3);
        EXPECT_GE(longestCut[1], 3);
    }
    // The chase camera stays low in the bridge's chunk only.
    for (int i = 0; i < chunks->GetChunkCount(); ++i)
        EXPECT_EQ(chunks->GetChunk(i)->m_fCameraCeiling, i == content::TrackChunkAt(content::kBridgeDistance)
                                                             ? 35.0f
                                                         : i >= 12 ? 300.0f
                                                                   : 400.0f)
            << i;

    CPhysicalWorldManager* world = level->GetPhysicsWorld();
    for (const char* material : {"rails", "debris", "vehicle_body", "asphalt", "grass", "DefaultMaterial"})
        EXPECT_NE(world->FindMaterial(VoskString(material)), nullptr) << material;
    for (int i = 0; i < content::kTrackChunks; ++i)
        for (const char* kind : {"roadfloor", "vergefloor"}) {
            const std::string name = kind + std::to_string(i) + "triangles";
            CPhysicalSurface* surface = world->FindSurface(VoskString(name.c_str()));
            ASSERT_NE(surface, nullptr) << name;
            ASSERT_NE(surface->GetData(), nullptr) << name;
            summary.surfaces[name] = std::string(reinterpret_cast<const char*>(surface->GetData()),
                                                 PhysicsImageGetSize(surface->GetData()));
        }
    // Objects by the start of their names: floors, barrier pieces, props,
    // the placeholders' cones and the phantom zone.
    std::map<std::string, int> kinds;
    for (std::uint32_t i = 0; i < level->GetObjectSlotCount(); ++i)
        if (CVoskGameObject* object = level->GetObjectAt(i)) {
            const std::string name = object->GetName().GetChars();
            for (const char* kind :
                 {"RoadFloor", "VergeFloor", "Barrier", "TyreStack", "GatePost", "Cone", "PitZone"})
                if (name.rfind(kind, 0) == 0)
                    ++kinds[kind];
        }
    const std::map<std::string, int> expected = {{"RoadFloor", content::kTrackChunks},
                                                 {"VergeFloor", content::kTrackChunks},
                                                 {"Barrier", 288},
                                                 {"TyreStack", 3},
                                                 {"GatePost", 2},
                                                 {"Cone", 4},
                                                 {"PitZone", 1}};
    EXPECT_EQ(kinds, expected);
    auto* locators = dynamic_cast<CVoskGameObjectDummyType*>(level->FindType(VoskString("Dummy")));
    ASSERT_NE(locators, nullptr);
    EXPECT_NE(locators->FindEntry(VoskString("StartGrid0")), nullptr);

    // The skin's chunk sets together hold every triangle of the skin.
    CShadowSkin* skin = session->GetShadowSkin();
    EXPECT_GT(skin->GetTriangleCount(), 1000u);
    std::set<std::int32_t> covered;
    for (int i = 0; i < chunks->GetChunkCount(); ++i)
        for (const CShadowSkinTriangles* set :
             {chunks->GetChunk(i)->m_spSharedTriangles.Get(), chunks->GetChunk(i)->m_spOwnTriangles.Get()}) {
            summary.chunkSets.emplace_back();
            if (set)
                for (std::int32_t t : set->m_aTriangles) {
                    covered.insert(t);
                    for (int k = 0; k < 3; ++k) {
                        const NiPoint3& p = skin->m_aVertices[std::uint32_t(t + k)];
                        summary.chunkSets.back().insert(summary.chunkSets.back().end(), {p.x, p.y, p.z});
                    }
                }
        }
    EXPECT_EQ(covered.size(), skin->GetTriangleCount());
    for (std::uint32_t t = 0; t < skin->GetTriangleCount(); ++t) {
        std::vector<float> corners;
        for (int k = 0; k < 3; ++k) {
            const NiPoint3& p = skin->m_aVertices[3 * t + k];
            corners.insert(corners.end(), {p.x, p.y, p.z});
        }
        summary.skin.insert(corners);
    }
}

TEST_F(DemoTrackTest, BothVariantsLoadIntoTheSameRaceLevel)
{
    CRaceTrackController* plain = LoadTrack(content::kTrackSceneFile);
    ASSERT_TRUE(plain->GetLevel());
    CRaceTrackController* stored = LoadTrack(content::kTrackStoredSceneFile);
    ASSERT_TRUE(stored->GetLevel());
    TrackSummary a, b;
    Check(plain, a);
    Check(stored, b);
    EXPECT_EQ(a.origins, b.origins);
    EXPECT_EQ(a.links, b.links);
    EXPECT_EQ(a.surfaces, b.surfaces);
    EXPECT_EQ(a.skin, b.skin);
    EXPECT_TRUE(a.chunkSets == b.chunkSets) << "the stored skin is split as the game splits it";
    // The stored variant's record left the scene; the plain one has none.
    EXPECT_EQ(stored->GetLevel()->GetSceneRoot()->FindByName("PhysicsRoot"), nullptr);
    EXPECT_EQ(stored->GetShadowSkin()->m_spStream, nullptr);

    // Day fog from the track file; the night file makes the track dark.
    EXPECT_TRUE(plain->GetFog().m_ucEnabled);
    EXPECT_FALSE(plain->GetRaceLevel()->GetTimeOfDay()->IsNightTime());
    CRaceTrackController* night = LoadTrack(content::kTrackSceneFile, content::kTrackNightIniFile);
    ASSERT_TRUE(night->GetLevel());
    EXPECT_TRUE(night->GetRaceLevel()->GetTimeOfDay()->IsNightTime());
    EXPECT_TRUE(night->GetRaceLevel()->GetTimeOfDay()->IsNightTimeForVehicleLighting());
}

TEST_F(DemoTrackTest, CarIsBuiltFromItsSetAndSettlesOnTheStartWaypoint)
{
    CRaceTrackController* session = LoadTrack(content::kTrackSceneFile);
    ASSERT_TRUE(session->GetRaceLevel());
    const float masses[2] = {1200.0f, 1150.0f};
    const float power[2] = {150.0f, 175.0f};
    for (int level = 0; level < content::kCarUpgradeLevels; ++level) {
        SCOPED_TRACE("upgrade level " + std::to_string(level));
        CRaceStandInCar* car = PlaceCar(session, level);
        CPhysicalVehicle* vehicle = car->GetVehicle();
        ASSERT_NE(vehicle, nullptr);
        EXPECT_TRUE(CGOPhysicalVehicle::IsValidLevel(content::kCarName, level));
        EXPECT_FLOAT_EQ(vehicle->GetCarSystem()->GetChassisMass(), masses[level]);
        EXPECT_FLOAT_EQ(vehicle->m_fEngineHP, power[level]);
        EXPECT_EQ(vehicle->m_iGearCount, 6);
        EXPECT_LT(vehicle->m_afGearRatios[0], 0.0f) << "reverse first";
        EXPECT_NEAR(vehicle->GetMeanWheelRadius(), 0.33f, 1e-5f);
        vehicle->RefreshTransform();
        const NiPoint3 start = vehicle->GetPosition();
        SVehicleControls hold;
        for (int i = 0; i < 4; ++i)
            hold.m_afBrake[i] = 1.0f;
        // Dropped a little above its rest height, it is still within the
        // last quarter of its first second.
        NiPoint3 quarter(0, 0, 0);
        for (int frame = 0; frame < 60; ++frame) {
            Frame(session, car, &hold);
            vehicle->RefreshTransform();
            if (frame == 44)
                quarter = vehicle->GetPosition();
        }
        EXPECT_EQ(vehicle->GetWheelsOnGround(), 4);
        EXPECT_LT((vehicle->GetPosition() - quarter).Length(), 0.1f) << "still moving after a second";
        const NiPoint3 moved = vehicle->GetPosition() - start;
        EXPECT_LT(NiPoint3(moved.x, moved.y, 0).Length(), 2.0f);
        EXPECT_GT(vehicle->GetRotation().GetEntry(2, 2), 0.99f) << "upright";
        // Off the track before the next one is placed.
        session->GetRaceLevel()->RemoveGameObject(car->GetObject());
    }
}

TEST_F(DemoTrackTest, TestDriverTakesTheCarOnceRoundOnTheRoad)
{
    auto lap = [&](float& seconds, std::string& trace) {
        ResetClock();
        CRaceTrackController* session = LoadTrack(content::kTrackSceneFile);
        ASSERT_TRUE(session->GetRaceLevel());
        CRaceStandInCar* car = PlaceCar(session, 0);
        CPhysicalVehicle* vehicle = car->GetVehicle();
        ASSERT_NE(vehicle, nullptr);
        CPhysicalWorldManager* world = session->GetRaceLevel()->GetPhysicsWorld();
        CRaceTestDriver driver(session->GetRaceLevel()->GetWaypointSystem(), vehicle);
        SVehicleControls controls;
        const std::int32_t pairs = content::kTrackStations;
        int frames = 0;
        int offRoad = 0;
        float topSpeed = 0.0f;
        const std::uint32_t firstStep = world->GetStepCounter();
        for (; frames < 60 * 120 && driver.GetPassed() <= pairs; ++frames) {
            driver.Think(*vehicle, controls);
            ASSERT_TRUE(std::isfinite(controls.m_fSteering) && std::isfinite(controls.m_fThrottle));
            Frame(session, car, &controls);
            ASSERT_TRUE(Finite(vehicle->GetPosition())) << "frame " << frames;
            ASSERT_TRUE(Finite(vehicle->GetCarSystem()->GetChassisVelocity())) << "frame " << frames;
            topSpeed = std::max(topSpeed, vehicle->GetForwardSpeed());
            if (frames < 60)
                continue; // dropping onto its wheels
            for (int w = 0; w < 4; ++w) {
                CPhysicalObject* hit = vehicle->GetCarSystem()->GetHitObject(w);
                CPhysicalSurface* surface = hit ? hit->GetSurface() : nullptr;
                const std::string name = surface ? surface->GetName().GetChars() : "";
                if (name.rfind("roadfloor", 0) != 0 && name.rfind("vergefloor", 0) != 0) {
                    if (offRoad++ == 0)
                        trace = "frame " + std::to_string(frames) + " wheel " + std::to_string(w) + " on '" +
                                name + "' near waypoint " + std::to_string(Number(driver.GetTarget()));
                }
            }
        }
        seconds = frames * kFrame;
        EXPECT_GT(driver.GetPassed(), pairs) << "no lap in two minutes; " << trace;
        EXPECT_EQ(offRoad, 0) << trace;
        // One fixed step of the world per frame, all the way.
        EXPECT_EQ(world->GetStepCounter() - firstStep, std::uint32_t(frames));
        EXPECT_NEAR(world->GetSimulatedTime(), frames * kFrame, 0.01f);
        EXPECT_GT(topSpeed, 20.0f);
    };
    float first = 0.0f, second = 0.0f;
    std::string trace;
    lap(first, trace);
    // A lap of 1.5 km at 20 to 40 m/s on average.
    RecordProperty("lap_seconds", std::to_string(first));
    EXPECT_GT(first, 37.5f);
    EXPECT_LT(first, 75.0f);
    lap(second, trace);
    EXPECT_EQ(first, second) << "the same lap twice";
}

// Where a point is relative to the road: across it (from the middle, along
// the banked right axis) and above its surface.
struct RoadPlace {
    float lateral = 0.0f;
    float height = 0.0f;
};

RoadPlace PlaceOnRoad(const NiPoint3& p)
{
    float best = 1e30f, bestS = 0.0f;
    for (float s = 0.0f; s < content::kTrackLength; s += 10.0f) {
        const NiPoint3 d = p - content::TrackFrameAt(s).centre;
        const float flat = d.x * d.x + d.y * d.y;
        if (flat < best) {
            best = flat;
            bestS = s;
        }
    }
    for (float step = 5.0f; step > 0.1f; step *= 0.5f)
        for (float s : {bestS - step, bestS + step}) {
            const NiPoint3 d = p - content::TrackFrameAt(s).centre;
            if (d.x * d.x + d.y * d.y < best) {
                best = d.x * d.x + d.y * d.y;
                bestS = s;
            }
        }
    const content::TrackFrame frame = content::TrackFrameAt(bestS);
    const NiPoint3 d = p - frame.centre;
    return RoadPlace{d.Dot(frame.right), d.Dot(frame.up)};
}

// The demo race with the player's car on a clock, run through the game's
// run state, driven by scripted key presses through the input layer as a
// player drives it (the play state binds the data set's presets).
class StandInRace {
public:
    // Opponents -1: the demo race's computer racers.
    StandInRace(std::unique_ptr<CVoskGameClock> clock, float frameSeconds, std::int32_t opponents = -1)
        : m_fFrame(frameSeconds)
    {
        InputLayerUseScript(&m_kScript);
        m_pkKeys = &m_kScript.AddKeyboard();
        SAppGameServices services;
        services.pfnCreateDataManager = []() -> CAppDataManagerBase* { return new CAppDataManager; };
        SetAppGameServices(services);
        HeadlessRace::SOptions options;
        options.m_fFrameSeconds = frameSeconds;
        options.m_bInput = true;
        m_pkRace = std::make_unique<HeadlessRace>(options);
        CApplication* app = m_pkRace->GetApp();
        if (auto* data = dynamic_cast<CAppDataManager*>(app->GetDataManager()))
            data->GetDatabase().Load();
        CRaceTrackController::SSettings settings = CRaceTrackController::DemoSettings(app, false);
        if (opponents >= 0)
            settings.m_iOpponents = opponents;
        CVoskRCPtr<CRaceTrackController> controller = new CRaceTrackController(settings, app);
        controller->UseClock(std::move(clock));
        m_pkRace->Start(controller.Get());
        // The loading steps, one per frame, up to the race on screen, and its
        // first frame.
        for (int frame = 0; frame < 10000 && !m_pkRace->IsPlaying() && !m_pkRace->HasEnded(); ++frame)
            m_pkRace->Frame();
        CVehicle* car = Controller() ? Controller()->GetVehicle() : nullptr;
        m_pkVehicle = car ? car->GetPhysicalVehicle() : nullptr;
    }
    ~StandInRace()
    {
        m_pkRace.reset();
        SetAppGameServices(SAppGameServices());
        InputLayerUseScript(nullptr);
    }

    HeadlessRace* Runner() const { return m_pkRace.get(); }
    CRaceTrackController* Controller() const
    {
        return dynamic_cast<CRaceTrackController*>(m_pkRace->GetController());
    }
    bool IsLoaded() const { return Runner()->IsPlaying() && m_pkVehicle; }
    const char* LoadError() const { return Runner()->GetError().GetChars(); }
    CPhysicalVehicle* Vehicle() const { return m_pkVehicle; }
    float RaceTime() const { return m_fRaceTime; }

    // Holds the keys for that much race time (frames longer than the race
    // clock's largest step count that step), calling check after each frame.
    template <typename Check>
    void Run(float seconds, const std::vector<std::int32_t>& held, const Check& check)
    {
        for (std::int32_t key : {KEYB_UP, KEYB_DOWN, KEYB_LEFT, KEYB_RIGHT, KEYB_SPACE, KEYB_LSHIFT, KEYB_C})
            m_pkKeys->SetKey(VoskKeyScanCode(key), false);
        for (std::int32_t key : held)
            m_pkKeys->SetKey(VoskKeyScanCode(key), true);
        for (const float end = m_fRaceTime + seconds; m_fRaceTime < end - 1e-4f;) {
            m_pkRace->Frame();
            m_fRaceTime += std::min(m_fFrame, CGameControllerBase::kMaxClockStep);
            m_pkVehicle->RefreshTransform();
            check();
        }
    }
    void Run(float seconds, const std::vector<std::int32_t>& held)
    {
        Run(seconds, held, [] {});
    }
    // Through the views' intro, line-up and countdown to the start.
    void RunToStart()
    {
        for (int frame = 0; frame < 2000 && !Runner()->IsRacing() && !Runner()->HasEnded(); ++frame)
            Run(m_fFrame, {});
    }

private:
    CInputScript m_kScript;
    CInputScript::Device* m_pkKeys = nullptr;
    std::unique_ptr<HeadlessRace> m_pkRace;
    CPhysicalVehicle* m_pkVehicle = nullptr;
    float m_fFrame;
    float m_fRaceTime = 0.0f;
};

// Keys make the human-driven car accelerate, steer and brake.
TEST_F(DemoTrackTest, KeysDriveThePlayersCarInTheStandIn)
{
    StandInRace race(std::make_unique<FixedClock>(), kFrame);
    ASSERT_TRUE(race.IsLoaded()) << race.LoadError();
    CPhysicalVehicle* vehicle = race.Vehicle();
    ASSERT_NE(vehicle, nullptr);
    race.RunToStart();
    ASSERT_TRUE(race.Runner()->IsRacing());
    race.Run(1.0f, {});
    EXPECT_LT(std::fabs(vehicle->GetForwardSpeed()), 0.5f) << "standing at the start";
    const NiPoint3 start = vehicle->GetPosition();
    const NiPoint3 heading = vehicle->GetRotation() * NiPoint3(0, 1, 0);
    race.Run(2.0f, {KEYB_UP});
    EXPECT_GT(vehicle->GetForwardSpeed(), 6.0f) << "accelerates";
    EXPECT_GT((vehicle->GetPosition() - start).Dot(heading), 60.0f) << "forward along the road";
    race.Run(0.3f, {KEYB_UP, KEYB_RIGHT});
    race.Run(0.3f, {KEYB_UP});
    const NiPoint3 turned = vehicle->GetRotation() * NiPoint3(0, 1, 0);
    EXPECT_LT(heading.Cross(turned).z, -0.02f) << "turns right";
    const float before = vehicle->GetForwardSpeed();
    race.Run(1.0f, {KEYB_DOWN});
    EXPECT_LT(vehicle->GetForwardSpeed(), before - 4.0f) << "brakes";
    race.Run(2.0f, {KEYB_DOWN});
    EXPECT_LT(vehicle->GetForwardSpeed(), before * 0.6f) << "keeps braking";
}

// A car on its roof or fallen below the road is put back on the nearest
// waypoint after three seconds, upright; not before.
// The race is seen through the player's director: the intro, the line-up and
// the countdown (the race is not running meanwhile), then the chase camera,
// which the camera key swaps for the bumper view and back; driving, the chase
// camera always sees the car (never inside a wall).
TEST_F(DemoTrackTest, TheRaceIsSeenThroughTheDirectorFromTheIntroToTheRace)
{
    StandInRace race(std::make_unique<FixedClock>(), kFrame);
    ASSERT_TRUE(race.IsLoaded()) << race.LoadError();
    CAppCinematicDirector* director = race.Controller()->GetDirector();
    ASSERT_NE(director, nullptr);
    auto* level = dynamic_cast<CRaceGameLevel*>(race.Controller()->GetLevel());
    // The first played frame showed the intro: the flight down the start
    // straight (3 s), then the line-up round the car (3 s).
    std::vector<std::string> modes{director->GetCurrentController()->GetName().GetChars()};
    const float introFrom = race.RaceTime();
    float lineUpFrom = -1.0f, countdownFrom = -1.0f, raceFrom = -1.0f;
    for (int frame = 0; frame < 2000 && !race.Runner()->IsRacing(); ++frame) {
        race.Run(kFrame, {});
        const std::string mode = director->GetCurrentController()->GetName().GetChars();
        if (modes.empty() || modes.back() != mode)
            modes.push_back(mode);
        if (mode == "Line up" && lineUpFrom < 0.0f)
            lineUpFrom = race.RaceTime();
        if (mode == "Countdown" && countdownFrom < 0.0f)
            countdownFrom = race.RaceTime();
        if (!race.Runner()->IsRacing()) {
            ASSERT_EQ(level->GetRaceRunning(), 0);
        }
    }
    raceFrom = race.RaceTime();
    race.Run(kFrame, {});
    EXPECT_EQ(level->GetRaceRunning(), 1);
    modes.push_back(director->GetCurrentController()->GetName().GetChars());
    EXPECT_EQ(modes, (std::vector<std::string>{"Intro", "Line up", "Countdown", "Race"}));
    EXPECT_NEAR(lineUpFrom - introFrom, 3.0f, 0.2f) << "the intro flight";
    EXPECT_NEAR(countdownFrom - lineUpFrom, 3.0f, 0.2f) << "the line-up";
    EXPECT_NEAR(raceFrom - countdownFrom, 3.0f, 0.2f) << "three counted steps: the race starts with GO";
    // The camera key: the bumper view at the car, then the chase camera again.
    race.Run(kFrame, {KEYB_C});
    race.Run(kFrame, {});
    EXPECT_STREQ(director->GetCurrentController()->GetName().GetChars(), "Bumber cam");
    CVehicle* car = race.Controller()->GetVehicle();
    EXPECT_LT(
        (director->GetEngineCamera()->GetWorldTranslate() - car->GetNode()->GetWorldTranslate()).Length(),
        30.0f);
    race.Run(kFrame, {KEYB_C});
    race.Run(kFrame, {});
    EXPECT_STREQ(director->GetCurrentController()->GetName().GetChars(), "Race");
    // Driving into the first bend and along: every frame's camera point sees the car.
    const CPhysicalWorldManager* world = level->GetPhysicsWorld();
    const float scale = GetPhysicsUnitScale();
    int hidden = 0, frames = 0;
    auto sees = [&] {
        const NiPoint3 eye = director->GetEngineCamera()->GetWorldTranslate();
        const NiPoint3 at = car->GetNode()->GetWorldTranslate() + NiPoint3(0, 0, 8);
        float length = 0.0f;
        const NiPoint3 direction = CameraNormalize((at - eye) * scale, &length);
        ++frames;
        if (CastPhysicsRayKit(world, eye * scale, direction, length, car->GetPhysicalVehicle()) < 1e20f)
            ++hidden;
    };
    race.Run(6.0f, {KEYB_UP}, sees);
    race.Run(3.0f, {KEYB_UP, KEYB_LEFT}, sees);
    race.Run(3.0f, {KEYB_UP}, sees);
    EXPECT_GT(frames, 500);
    EXPECT_EQ(hidden, 0) << "frames with the car out of the camera's sight";
}

TEST_F(DemoTrackTest, AnUpsetCarIsPutBackAfterThreeSeconds)
{
    for (const bool onRoof : {true, false}) {
        SCOPED_TRACE(onRoof ? "on its roof" : "below the road");
        // Alone: the computer racers would push a car lying on the road.
        StandInRace race(std::make_unique<FixedClock>(), kFrame, 0);
        ASSERT_TRUE(race.IsLoaded()) << race.LoadError();
        CVehicle* car = race.Controller()->GetVehicle();
        CPhysicalVehicle* vehicle = race.Vehicle();
        race.Run(1.0f, {});
        NiAVObject* node = car->GetNode();
        if (onRoof) {
            node->SetTranslate(node->GetTranslate() + NiPoint3(0, 0, 20));
            node->SetRotate(NiMatrix3(-1, 0, 0, 0, 1, 0, 0, 0, -1) * node->GetRotate());
        } else {
            node->SetTranslate(node->GetTranslate() - NiPoint3(0, 0, 400));
        }
        node->UpdateDownward(0.0f, true);
        car->GetPhysicalComponent()->BeamToNode();
        auto upset = [&] {
            vehicle->RefreshTransform();
            return vehicle->GetRotation().GetEntry(2, 2) < 0.3f || vehicle->GetPosition().z < -100.0f;
        };
        race.Run(2.5f, {});
        EXPECT_TRUE(upset()) << "put back early";
        race.Run(2.0f, {});
        EXPECT_FALSE(upset()) << "never put back";
        EXPECT_GT(vehicle->GetRotation().GetEntry(2, 2), 0.95f);
        const RoadPlace place = PlaceOnRoad(vehicle->GetPosition());
        EXPECT_LT(std::fabs(place.lateral), content::kRoadHalfWidth);
        EXPECT_LT(std::fabs(place.height), 10.0f);
    }
}

// The triangles below the nodes of a track scene whose names start with one
// of the prefixes, in world space, for rays straight down.
class FloorRays {
public:
    FloorRays(NiNode* root, std::vector<std::string> prefixes) : m_kPrefixes(std::move(prefixes))
    {
        Collect(root, false);
    }

    // The highest floor at or below z over (x, y); NaN when there is none.
    float Below(float x, float y, float z) const
    {
        float best = std::numeric_limits<float>::quiet_NaN();
        const auto it = m_kCells.find(Cell(x, y));
        if (it == m_kCells.end())
            return best;
        for (std::size_t t : it->second) {
            const std::array<NiPoint3, 3>& c = m_aTriangles[t];
            const float d = (c[1].x - c[0].x) * (c[2].y - c[0].y) - (c[2].x - c[0].x) * (c[1].y - c[0].y);
            if (std::fabs(d) < 1e-6f)
                continue;
            const float u = ((x - c[0].x) * (c[2].y - c[0].y) - (c[2].x - c[0].x) * (y - c[0].y)) / d;
            const float v = ((c[1].x - c[0].x) * (y - c[0].y) - (x - c[0].x) * (c[1].y - c[0].y)) / d;
            if (u < -1e-4f || v < -1e-4f || u + v > 1.0001f)
                continue;
            const float h = c[0].z + u * (c[1].z - c[0].z) + v * (c[2].z - c[0].z);
            if (h <= z + 0.01f && !(h <= best))
                best = h;
        }
        return best;
    }

private:
    static constexpr float kCell = 200.0f;
    static std::pair<int, int> Cell(float x, float y)
    {
        return {int(std::floor(x / kCell)), int(std::floor(y / kCell))};
    }

    void Collect(NiAVObject* object, bool floor)
    {
        if (auto* node = NiDynamicCast<NiNode>(object)) {
            const std::string name = node->GetName() ? node->GetName() : "";
            for (const std::string& prefix : m_kPrefixes)
                floor = floor || name.rfind(prefix, 0) == 0;
            for (unsigned int i = 0; i < node->GetArrayCount(); ++i)
                if (NiAVObject* child = node->GetAt(i))
                    Collect(child, floor);
            return;
        }
        auto* shape = NiDynamicCast<NiTriShape>(object);
        auto* data = shape ? NiDynamicCast<NiTriShapeData>(shape->GetModelData()) : nullptr;
        if (!floor || !data)
            return;
        const NiTransform& world = shape->GetWorldTransform();
        for (std::uint32_t t = 0; t + 2 < data->GetTriListLength(); t += 3) {
            std::array<NiPoint3, 3> c;
            for (int k = 0; k < 3; ++k)
                c[std::size_t(k)] = world * data->GetVertices()[data->GetTriList()[t + std::uint32_t(k)]];
            const int x0 = Cell(std::min({c[0].x, c[1].x, c[2].x}), 0).first;
            const int x1 = Cell(std::max({c[0].x, c[1].x, c[2].x}), 0).first;
            const int y0 = Cell(0, std::min({c[0].y, c[1].y, c[2].y})).second;
            const int y1 = Cell(0, std::max({c[0].y, c[1].y, c[2].y})).second;
            for (int cx = x0; cx <= x1; ++cx)
                for (int cy = y0; cy <= y1; ++cy)
                    m_kCells[{cx, cy}].push_back(m_aTriangles.size());
            m_aTriangles.push_back(c);
        }
    }

    std::vector<std::string> m_kPrefixes;
    std::vector<std::array<NiPoint3, 3>> m_aTriangles;
    std::map<std::pair<int, int>, std::vector<std::size_t>> m_kCells;
};

// Every world-space vertex of the shapes below the object.
void CollectVertices(NiAVObject* object, std::vector<NiPoint3>& out)
{
    if (auto* node = NiDynamicCast<NiNode>(object)) {
        for (unsigned int i = 0; i < node->GetArrayCount(); ++i)
            if (NiAVObject* child = node->GetAt(i))
                CollectVertices(child, out);
        return;
    }
    auto* shape = NiDynamicCast<NiTriShape>(object);
    NiGeometryData* data = shape ? shape->GetModelData() : nullptr;
    if (!data)
        return;
    for (std::uint16_t i = 0; i < data->GetVertexCount(); ++i)
        out.push_back(shape->GetWorldTransform() * data->GetVertices()[i]);
}

// The pieces of the scene standing on their own: the first node on each path
// from the root that holds a shape itself, outside the road's chunks and the
// land.
void CollectPieces(NiNode* node, std::vector<NiNode*>& out)
{
    for (unsigned int i = 0; i < node->GetArrayCount(); ++i)
        if (NiIsKindOf<NiTriShape>(node->GetAt(i))) {
            out.push_back(node);
            return;
        }
    for (unsigned int i = 0; i < node->GetArrayCount(); ++i) {
        auto* child = NiDynamicCast<NiNode>(node->GetAt(i));
        const std::string name = child && child->GetName() ? child->GetName() : "";
        if (child && name.rfind("ChunkRoot", 0) != 0 && name != "Ground" && name != "PhysicsRoot")
            CollectPieces(child, out);
    }
}

// The land reaches out past the far plane all round the ring, and every piece
// of scenery and every track object stands on a floor: the lowest points of
// each have a floor straight above or below them, one of them no more than
// 25 cm below (a mast may stand sunk into the land). The bridge deck and the
// start banner span the road on their pillars and posts.
TEST_F(DemoTrackTest, TheLandReachesTheHorizonAndEveryPieceStandsOnAFloor)
{
    NiStream stream;
    ASSERT_TRUE(stream.Load("file:data/nif/track.nif")) << NiStream::GetLastErrorMessage();
    NiNode* root = NiDynamicCast<NiNode>(stream.GetObjectAt(0));
    ASSERT_NE(root, nullptr);
    root->Update(0.0f);
    // The land is drawn out to 500 m from the road, and a car finds a floor
    // on it 80 m beyond the barriers.
    const FloorRays land(root, {"Ground"});
    const FloorRays floors(root, {"RoadFloor", "VergeFloor", "GroundFloor"});
    for (float s = 0.0f; s < content::kTrackLength; s += 500.0f) {
        const content::TrackFrame frame = content::TrackFrameAt(s);
        const NiPoint3 flatRight(frame.forward.y, -frame.forward.x, 0.0f);
        for (float out : {-5000.0f, -2000.0f, -300.0f, 300.0f, 2000.0f, 5000.0f}) {
            const NiPoint3 p = frame.centre + flatRight * out;
            EXPECT_FALSE(std::isnan(land.Below(p.x, p.y, 1e5f))) << "no land " << out << " across at " << s;
        }
        for (float out : {-900.0f, -300.0f, 300.0f, 900.0f}) {
            const NiPoint3 p = frame.centre + flatRight * out;
            EXPECT_FALSE(std::isnan(floors.Below(p.x, p.y, 1e5f)))
                << "no floor " << out << " across at " << s;
        }
    }
    std::vector<NiNode*> pieces;
    CollectPieces(root, pieces);
    EXPECT_GT(pieces.size(), 30u);
    for (NiNode* piece : pieces) {
        const std::string name = piece->GetName() ? piece->GetName() : "";
        if (name == "Bridge" || name == "GateBanner")
            continue;
        std::vector<NiPoint3> points;
        CollectVertices(piece, points);
        ASSERT_FALSE(points.empty()) << name;
        float lowest = points.front().z;
        for (const NiPoint3& p : points)
            lowest = std::min(lowest, p.z);
        float gap = 1e30f;
        for (const NiPoint3& p : points) {
            if (p.z > lowest + 0.5f)
                continue;
            const float floor = floors.Below(p.x, p.y, p.z + 200.0f);
            EXPECT_FALSE(std::isnan(floor)) << name << " has no floor under a foot";
            if (!std::isnan(floor))
                gap = std::min(gap, p.z - floor);
        }
        EXPECT_LE(gap, 2.5f) << name << " hangs in the air";
    }
}

// A car put over the barrier lands on the land beyond it and comes to rest
// there: it does not fall through, and nothing puts it back on the road
// while it stands upright.
TEST_F(DemoTrackTest, ACarOverTheBarrierComesToRestOnTheLand)
{
    StandInRace race(std::make_unique<FixedClock>(), kFrame, 0);
    ASSERT_TRUE(race.IsLoaded()) << race.LoadError();
    CVehicle* car = race.Controller()->GetVehicle();
    CPhysicalVehicle* vehicle = race.Vehicle();
    race.Run(1.0f, {});
    NiAVObject* node = car->GetNode();
    // Beside the start straight, two barrier widths out and 3 m up.
    node->SetTranslate(node->GetTranslate() + NiPoint3(-(content::kBarrierOffset + 80.0f), 0.0f, 30.0f));
    node->UpdateDownward(0.0f, true);
    car->GetPhysicalComponent()->BeamToNode();
    race.Run(4.0f, {});
    vehicle->RefreshTransform();
    const RoadPlace place = PlaceOnRoad(vehicle->GetPosition());
    EXPECT_LT(place.lateral, -content::kBarrierOffset) << "not beyond the barrier";
    EXPECT_GT(vehicle->GetRotation().GetEntry(2, 2), 0.95f) << "not on its wheels";
    EXPECT_GT(place.height, -5.0f) << "sank into the land";
    EXPECT_LT(place.height, 12.0f) << "not down on the land";
    const NiPoint3 before = vehicle->GetPosition();
    race.Run(1.0f, {});
    vehicle->RefreshTransform();
    EXPECT_LT((vehicle->GetPosition() - before).Length(), 5.0f) << "still moving";
}

// The outer edge of the verges, from the middle of the road.
constexpr float kVergesEdge = content::kRoadHalfWidth + content::kVergeWidth;
// How near the floors beside the road keep to the drawn land: within half a
// metre (the verges' edge keeps the verges' height, and the floor's near
// strip follows the land's cells more coarsely than they do).
constexpr float kLandTolerance = 5.0f;

// The horizontal distance of p from the road's centre line.
float FromCentreLine(const NiPoint3& p)
{
    static const std::vector<NiPoint3> s_kCentres = [] {
        std::vector<NiPoint3> centres;
        for (float s = 0.0f; s < content::kTrackLength; s += 10.0f)
            centres.push_back(content::TrackFrameAt(s).centre);
        return centres;
    }();
    float nearest = 1e30f;
    for (const NiPoint3& c : s_kCentres)
        nearest = std::min(nearest, (p.x - c.x) * (p.x - c.x) + (p.y - c.y) * (p.y - c.y));
    return std::sqrt(nearest);
}

// The land's collision floors keep clear of the road and the verges, their
// bounds too (a wheel ray on the road never meets one), and beyond the verges
// the floors (the verges' own, then the land's) carry on without a gap at the
// drawn land's height out to a car's reach.
TEST_F(DemoTrackTest, TheLandsFloorsKeepClearOfTheRoadAndCarryOnBesideIt)
{
    NiStream stream;
    ASSERT_TRUE(stream.Load("file:data/nif/track.nif")) << NiStream::GetLastErrorMessage();
    NiNode* root = NiDynamicCast<NiNode>(stream.GetObjectAt(0));
    ASSERT_NE(root, nullptr);
    root->Update(0.0f);
    NiNode* ground = NiDynamicCast<NiNode>(root->FindByName("Ground"));
    ASSERT_NE(ground, nullptr);
    struct Rect {
        std::string name;
        float x0, y0, x1, y1;
    };
    std::vector<Rect> rects;
    for (unsigned int i = 0; i < ground->GetArrayCount(); ++i) {
        auto* floor = NiDynamicCast<NiNode>(ground->GetAt(i));
        const std::string name = floor && floor->GetName() ? floor->GetName() : "";
        if (name.rfind("GroundFloor", 0) != 0)
            continue;
        std::vector<NiPoint3> points;
        CollectVertices(floor, points);
        ASSERT_FALSE(points.empty()) << name;
        Rect r{name, 1e30f, 1e30f, -1e30f, -1e30f};
        for (const NiPoint3& p : points) {
            r.x0 = std::min(r.x0, p.x), r.y0 = std::min(r.y0, p.y);
            r.x1 = std::max(r.x1, p.x), r.y1 = std::max(r.y1, p.y);
        }
        rects.push_back(r);
    }
    ASSERT_GT(rects.size(), 10u);
    const float edge = kVergesEdge;
    const FloorRays floors(root, {"RoadFloor", "VergeFloor", "GroundFloor"});
    int under = 0, raised = 0, misses = 0, off = 0;
    std::string first, firstRaised;
    for (float s = 0.0f; s < content::kTrackLength; s += 25.0f) {
        const content::TrackFrame frame = content::TrackFrameAt(s);
        for (float lateral = -edge + 1.0f; lateral < edge; lateral += 13.0f) {
            const NiPoint3 p = frame.Across(lateral);
            for (const Rect& r : rects)
                if (p.x > r.x0 && p.x < r.x1 && p.y > r.y0 && p.y < r.y1 && !under++)
                    first = r.name + " at " + std::to_string(s) + ", " + std::to_string(lateral) + " across";
            // Nothing stands above the road and verges' own surface.
            const float top = floors.Below(p.x, p.y, 1e5f);
            if (!(std::fabs(top - p.z) < 0.5f) && !raised++)
                firstRaised = std::to_string(top - p.z) + " at " + std::to_string(s) + ", " +
                              std::to_string(lateral) + " across";
        }
        const NiPoint3 flatRight = content::track::Normalised(NiPoint3(frame.right.x, frame.right.y, 0.0f));
        for (float out = edge + 1.0f; out < 950.0f; out += 7.0f)
            for (float side : {-1.0f, 1.0f}) {
                const NiPoint3 p = frame.centre + flatRight * (side * out);
                if (FromCentreLine(p) < edge)
                    continue; // over another stretch of the road
                const float floor = floors.Below(p.x, p.y, 1e5f);
                const float land = content::track::GroundHeight(p.x, p.y);
                misses += std::isnan(floor) ? 1 : 0;
                off += !std::isnan(floor) && std::fabs(floor - land) > kLandTolerance ? 1 : 0;
            }
    }
    EXPECT_EQ(under, 0) << "points of the road within a land floor's bounds, first " << first;
    EXPECT_EQ(raised, 0) << "points of the road whose top floor is off its surface, first " << firstRaised;
    EXPECT_EQ(misses, 0) << "points beside the road with no floor";
    EXPECT_EQ(off, 0) << "points whose floor is off the drawn land";
}

// The cars' wheel rays (drivable floors only, as the cars cast them) meet
// the road's floor over the road with nothing of the land below it, and a
// grass floor at the land's height over the ground beyond the barriers.
TEST_F(DemoTrackTest, AWheelRayOverTheRoadMeetsTheRoadAndOverTheGrassTheLand)
{
    const PhysKitEnvironment* env =
        LoadTrack(content::kTrackSceneFile)->GetRaceLevel()->GetPhysicsWorld()->GetEnvironment();
    const float scale = GetPhysicsUnitScale();
    // The name of the floor a ray from `from` straight down within `length`
    // meets (scene units), "" for none; its height into `height`.
    auto floorBelow = [&](const NiPoint3& from, float length, float& height) -> std::string {
        const float start[3] = {from.x * scale, from.y * scale, from.z * scale};
        const float down[3] = {0.0f, 0.0f, -1.0f};
        PhysKitRayHit hit;
        if (!PhysKitRayCastExcept(env, start, down, length * scale, hit, nullptr, true))
            return "";
        height = hit.m_afPoint[2] / scale;
        const auto* object = static_cast<const CPhysicalObject*>(PhysKitBodyGetUser(hit.m_pkBody));
        return object ? object->GetName().GetChars() : "?";
    };
    int grass = 0;
    for (float s = 0.0f; s < content::kTrackLength; s += 250.0f) {
        const content::TrackFrame frame = content::TrackFrameAt(s);
        for (float lateral : {-50.0f, 0.0f, 50.0f}) {
            const NiPoint3 road = frame.Across(lateral);
            float height = 0.0f;
            EXPECT_NE(floorBelow(road + NiPoint3(0, 0, 10), 30.0f, height).find("RoadFloor"),
                      std::string::npos)
                << "at " << s << ", " << lateral << " across";
            EXPECT_NEAR(height, road.z, 0.5f);
            EXPECT_EQ(floorBelow(road - NiPoint3(0, 0, 0.5f), 100.0f, height), "")
                << "a floor under the road at " << s << ", " << lateral << " across";
        }
        const NiPoint3 flatRight = content::track::Normalised(NiPoint3(frame.right.x, frame.right.y, 0.0f));
        for (float out : {kVergesEdge + 20.0f, kVergesEdge + 150.0f, kVergesEdge + 400.0f, 900.0f})
            for (float side : {-1.0f, 1.0f}) {
                NiPoint3 p = frame.centre + flatRight * (side * out);
                if (FromCentreLine(p) < kVergesEdge + 10.0f)
                    continue; // over another stretch of the road
                p.z = content::track::GroundHeight(p.x, p.y);
                float height = 0.0f;
                const std::string name = floorBelow(p + NiPoint3(0, 0, 10), 40.0f, height);
                EXPECT_TRUE(name.find("GroundFloor") != std::string::npos ||
                            name.find("VergeFloor") != std::string::npos)
                    << "'" << name << "' at " << s << ", " << side * out << " across";
                EXPECT_NEAR(height, p.z, kLandTolerance) << "at " << s << ", " << side * out << " across";
                grass += name.find("GroundFloor") != std::string::npos ? 1 : 0;
            }
    }
    EXPECT_GT(grass, 100) << "rays met the land's own floors";
}

TEST_F(DemoTrackTest, EngineSoundLoadsWithItsSamples)
{
    CSndEngine::DestroyInstance();
    auto* engine = new CFakeSndEngine;
    CSndEngine::InstallInstance(engine);
    ASSERT_TRUE(engine->Initialize(0, 1 << 20, false));
    CVoskRCPtr<CVoskIniFile> types;
    CVoskIniFileSystem::OpenRef(types, "data/sound/soundeffects.ini");
    ASSERT_TRUE(types.IsValid());
    engine->LoadSoundTypes(types.Get(), "Sound", 0);
    {
        CVoskCarSoundLayerSet set;
        ASSERT_TRUE(set.Load(content::kCarEngineSoundFile, true, 0))
            << CVoskCarSoundLayerSet::GetLastError().GetChars();
        EXPECT_EQ(set.GetLayerCount(), 3);
        for (int l = 0; l < 3; ++l)
            EXPECT_TRUE(set.GetLayer(l).m_spSound.IsValid()) << l;
        set.Start();
        set.Update(2, 4000, true);
    }
    CSndEngine::DestroyInstance();
}

// The player's car driven by keys through the input layer on a clock of the
// given frame rate, as a player drives it: it stays on its wheels and on the
// track. Frames longer than the race clock's largest step (0.05 s) slow the
// race rather than stretch the physics step.
struct DrivingCase {
    const char* name;
    int framesPerSecond;
    // Race seconds of each key set after the car has settled.
    std::vector<std::pair<float, std::vector<std::int32_t>>> script;
    // The drive must take the car to the barrier.
    bool reachesBarrier;
};

std::ostream& operator<<(std::ostream& out, const DrivingCase& c)
{
    return out << c.name << " at " << c.framesPerSecond << " fps";
}

// Frames of 1/rate s on a clock whose steps stop at 0.05 s, as the race clock's do.
class RateClock : public CVoskGameClock {
public:
    explicit RateClock(int rate) : CVoskGameClock(CGameControllerBase::kMaxClockStep), m_dFrame(1.0 / rate) {}
    double GetSystemTime() override { return m_dNow += m_dFrame; }
    double m_dFrame;
    double m_dNow = 0.0;
};

class DemoTrackDrivingTest : public DemoTrackTest, public ::testing::WithParamInterface<DrivingCase> {};

TEST_P(DemoTrackDrivingTest, TheCarStaysOnItsWheelsAndOnTheTrack)
{
    const DrivingCase& c = GetParam();
    StandInRace race(std::make_unique<RateClock>(c.framesPerSecond), 1.0f / float(c.framesPerSecond));
    ASSERT_TRUE(race.IsLoaded()) << race.LoadError();
    CPhysicalVehicle* vehicle = race.Vehicle();
    ASSERT_NE(vehicle, nullptr);
    CPhysicalWorldManager* world = race.Controller()->GetLevel()->GetPhysicsWorld();
    race.RunToStart();
    race.Run(1.0f, {});
    const float restHeight = PlaceOnRoad(vehicle->GetPosition()).height;
    float lowestUp = 1.0f, highest = -1e30f, lowest = 1e30f, widest = 0.0f, fastest = 0.0f;
    std::string trace;
    auto check = [&] {
        const RoadPlace place = PlaceOnRoad(vehicle->GetPosition());
        const float up = vehicle->GetRotation().GetEntry(2, 2);
        const float height = place.height - restHeight;
        if (trace.empty() && (up < 0.5f || height > 14.0f || height < -5.0f ||
                              std::fabs(place.lateral) > content::kBarrierOffset))
            trace = "at " + std::to_string(race.RaceTime()) + " s: up " + std::to_string(up) + ", " +
                    std::to_string(height) + " above its rest, " + std::to_string(place.lateral) + " across";
        lowestUp = std::min(lowestUp, up);
        highest = std::max(highest, height);
        lowest = std::min(lowest, height);
        widest = std::max(widest, std::fabs(place.lateral));
        fastest = std::max(fastest, vehicle->GetForwardSpeed());
    };
    for (const auto& [seconds, held] : c.script)
        race.Run(seconds, held, check);
    // A car's height (1.4 m) into the air at most, never below the road,
    // never beyond the barriers.
    EXPECT_GT(lowestUp, 0.5f) << "off its wheels; " << trace;
    EXPECT_LT(highest, 14.0f) << trace;
    EXPECT_GT(lowest, -5.0f) << trace;
    EXPECT_LT(widest, content::kBarrierOffset) << trace;
    if (c.reachesBarrier) {
        EXPECT_GT(widest, 85.0f) << "the drive never reached the barrier";
    }
    EXPECT_GT(fastest, 8.0f) << "the car hardly moved";
    // The physics ran the race clock's whole time in fixed steps (the clock
    // slows with the view's slow motion at speed), a frame's time at most apart.
    EXPECT_NEAR(world->GetSimulatedTime(), race.Controller()->GetClock().GetGameTime(),
                0.05f + 1.0f / float(c.framesPerSecond));
}

std::vector<DrivingCase> DrivingCases()
{
    const std::vector<std::pair<const char*, std::vector<std::pair<float, std::vector<std::int32_t>>>>>
        drives = {
            {"FullThrottle", {{10.0f, {KEYB_UP}}}},
            // The first bend turns right, 75 m ahead of the start. (Past it, the
            // crest of the hill throws a car as fast as this into the air.)
            {"IntoTheFirstBend", {{4.0f, {KEYB_UP}}, {4.0f, {KEYB_UP, KEYB_RIGHT}}}},
            {"TurboFromStandstill", {{4.0f, {KEYB_UP, KEYB_LSHIFT}}}},
            {"HandbrakeTurn", {{3.0f, {KEYB_UP}}, {1.5f, {KEYB_SPACE, KEYB_LEFT}}, {1.5f, {}}}},
            {"IntoTheBarrier", {{3.0f, {KEYB_UP}}, {2.0f, {KEYB_UP, KEYB_LEFT}}, {2.0f, {KEYB_UP}}}},
        };
    std::vector<DrivingCase> cases;
    for (const auto& [name, script] : drives)
        for (int rate : {60, 20, 5})
            cases.push_back(DrivingCase{name, rate, script, std::string(name) == "IntoTheBarrier"});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Drives, DemoTrackDrivingTest, ::testing::ValuesIn(DrivingCases()),
                         [](const ::testing::TestParamInfo<DrivingCase>& info) {
                             return std::string(info.param.name) + "At" +
                                    std::to_string(info.param.framesPerSecond);
                         });

} // namespace
