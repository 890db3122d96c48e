// The generated race the traffic's tests, benchmark and fuzz target drive
// on: a race level with physics and the types traffic cars are built
// through, a flat floor, and a two-lane ring of race chunks (side 1 driven
// along the chunk numbers, side 0 the oncoming lane).
#pragma once

#include "ai/traffic/AICheapTrafficVehicle.h"
#include "ai/traffic/AITrafficGenerator.h"
#include "app/scene/VoskNiScene.h"
#include "level/RaceGameLevel.h"
#include "level/VoskGameObjectPhysics.h"
#include "level/VoskRaceChunk.h"
#include "level/VoskRaceChunkSystem.h"
#include "level/VoskRaceChunkVizMgr.h"
#include "level/VoskWaypointSystem.h"
#include "physics/FlatFloor.h"
#include "vehicle/player/AppHumanVehicleDriver.h"
#include "vehicle/player/AppPlayerVehicle.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace traffic_ring {

// A ring of chunks; each chunk holds stations of a waypoint pair.
struct Ring {
    std::int32_t chunks = 0;
    std::int32_t stationsPerChunk = 0;
    float radius = 0.0f;
    // [station][side]
    std::vector<std::vector<CVoskGameObjectWaypoint*>> waypoints;
    CVoskRaceChunkSystem* system = nullptr;

    std::int32_t Stations() const { return chunks * stationsPerChunk; }
    // The point of the ring at a station (fractions allowed) and lateral offset.
    NiPoint3 At(float station, float lateral) const
    {
        const float a = 6.2831853f * station / static_cast<float>(Stations());
        const float r = radius + lateral;
        return NiPoint3(r * std::cos(a), r * std::sin(a), 0.0f);
    }
    // Counter-clockwise: the direction of the chunk numbers.
    NiPoint3 Forward(float station) const
    {
        const float a = 6.2831853f * station / static_cast<float>(Stations());
        return NiPoint3(-std::sin(a), std::cos(a), 0.0f);
    }
};

// The level over that scene root with materials, physics, the graphical and
// the cheap traffic vehicle types; returns the traffic type.
inline CAICheapTrafficVehicleType* SetUpLevel(CRaceGameLevel* level, NiNode* root)
{
    CVoskRCPtr<CVoskNiScene> scene(new CVoskNiScene);
    scene->SetRoot(root);
    level->SetScene(scene.Get());
    level->LoadMaterials();
    level->SetPhysicsEnabled(true);
    RegisterGraphicalVehicleType(level);
    // The traffic cars' bit comes from the second allocator, as in a race.
    ResetCollisionFlagAllocators(true);
    return RegisterCheapTrafficVehicleType(level, VoskNextFlagBitB(), nullptr);
}

// A two-lane ring: side 1 at radius + 30 linked along the chunk numbers,
// side 0 at radius - 30 linked against them (the oncoming lane); every
// waypoint carries those flags. Chunk origins on the ring's middle; the
// level's waypoint system owns the waypoints.
inline Ring BuildRing(CVoskGameLevel* level, std::int32_t chunks, float radius, std::int32_t stationsPerChunk,
                      std::uint16_t flags)
{
    Ring ring;
    ring.chunks = chunks;
    ring.radius = radius;
    ring.stationsPerChunk = stationsPerChunk;
    CVoskRCPtr<CVoskRaceChunkVizMgr> manager = new CVoskRaceChunkVizMgr(false, false);
    level->SetVizMgr(manager.Get(), 0);
    ring.system = manager->GetChunkSystem();
    for (std::int32_t c = 0; c < chunks; ++c)
        ring.system->AddChunk(ring.At(static_cast<float>(c * stationsPerChunk), 0.0f));
    const std::int32_t stations = ring.Stations();
    ring.waypoints.assign(static_cast<std::size_t>(stations), std::vector<CVoskGameObjectWaypoint*>(2));
    CVoskArray<CVoskGameObjectWaypoint*> all;
    for (std::int32_t k = 0; k < stations; ++k)
        for (std::int32_t side = 0; side < 2; ++side) {
            auto* w = new CVoskGameObjectWaypoint;
            w->m_sNumber = static_cast<std::int16_t>(2 * k + side);
            w->m_sChunk = static_cast<std::int16_t>(k / stationsPerChunk);
            w->m_cRoad = static_cast<std::int8_t>(side);
            w->m_usFlags = flags;
            w->m_kPosition = ring.At(static_cast<float>(k), side == 1 ? 30.0f : -30.0f);
            ring.waypoints[static_cast<std::size_t>(k)][static_cast<std::size_t>(side)] = w;
            all.Add(w);
        }
    for (std::int32_t k = 0; k < stations; ++k) {
        auto& here = ring.waypoints[static_cast<std::size_t>(k)];
        auto& ahead = ring.waypoints[static_cast<std::size_t>((k + 1) % stations)];
        auto& behind = ring.waypoints[static_cast<std::size_t>((k + stations - 1) % stations)];
        here[1]->m_pkNext = ahead[1];
        here[1]->m_pkPrev = behind[1];
        here[0]->m_pkNext = behind[0];
        here[0]->m_pkPrev = ahead[0];
    }
    for (CVoskGameObjectWaypoint* w : all) {
        w->ComputeTurnRadii(nullptr);
        ring.system->GetChunk(w->m_sChunk)->m_aWaypoints.Add(w);
    }
    level->GetWaypointSystem()->AdoptWaypoints(all);
    return ring;
}

// A human driver of that name in the level, driving the vehicle.
inline CAppHumanVehicleDriver* AddHumanDriver(CVoskGameLevel* level, CVehicle* vehicle, const char* name)
{
    auto* driver = new CAppHumanVehicleDriver(VoskString(name), nullptr);
    driver->SetVehicle(vehicle);
    level->AddGameObject(driver);
    return driver;
}

// A player's car placed by its caller each frame (no physics of its own).
class PlacedPlayer : public CAppPlayerVehicle {
public:
    PlacedPlayer() : CAppPlayerVehicle(VoskString("player"), nullptr) { SetInfoUpdateEnabled(false); }
    void Place(const NiPoint3& at, const NiPoint3& velocity, CVoskGameObjectWaypoint* waypoint)
    {
        m_kPosition = at;
        m_kVelocity = velocity;
        m_pkCurrentWaypoint = waypoint;
    }
    void Update(const CVoskGameFrameContext&) override {}
};

} // namespace traffic_ring
