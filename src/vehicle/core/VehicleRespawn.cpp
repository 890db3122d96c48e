// Putting a car back on the road: at a waypoint the race names, or the free
// spawn waypoint nearest where it stands (see CVehicle in Vehicle.h).
#include "level/VoskGameLevel.h"
#include "level/VoskGameObjectPhysics.h"
#include "level/VoskLevelLog.h"
#include "level/VoskRaceChunk.h"
#include "level/VoskRaceChunkSystem.h"
#include "level/VoskWaypointSystem.h"
#include "physics/PhysicalObject.h"
#include "physics/PhysicsRay.h"
#include "vehicle/core/GlobalVehicleOptions.h"
#include "vehicle/core/Vehicle.h"

#include <algorithm>
#include <cmath>

namespace {

// Height above a respawn waypoint, in scene scales (the wheels start clear
// of the road).
constexpr float kRespawnLift = 2.0f;

// The rotation that turns the car's forward axis (y) along the heading and
// keeps it upright (z up).
NiMatrix3 HeadingRotation(const NiPoint3& direction)
{
    NiPoint3 f(direction.x, direction.y, 0.0f);
    const float length = std::sqrt(f.x * f.x + f.y * f.y);
    if (!(length > 1e-6f) || !std::isfinite(length))
        return NiMatrix3::IDENTITY;
    f = f * (1.0f / length);
    const NiPoint3 right(f.y, -f.x, 0.0f);
    return NiMatrix3(right.x, f.x, 0.0f, right.y, f.y, 0.0f, 0.0f, 0.0f, 1.0f);
}

// Whether the waypoint can take a respawned car: on the side, allowed, free.
bool IsFreeSpawn(const CVoskGameObjectWaypoint* w, std::uint16_t flag, std::int32_t side)
{
    return w && w->m_cRoad == side && (w->m_usFlags & flag) && w->GetVehicleCount() == 0;
}

// The first free waypoint chunk by chunk from the start chunk, wrapping; null
// when no chunk has one.
CVoskGameObjectWaypoint* FindFreeSpawn(CVoskRaceChunkSystem* chunks, std::int32_t startChunk,
                                       std::uint16_t flag, std::int32_t side)
{
    const std::int32_t count = chunks ? chunks->GetChunkCount() : 0;
    if (count <= 0)
        return nullptr;
    // A waypoint outside every chunk starts the search at the first one.
    const std::int32_t start = startChunk >= 0 && startChunk < count ? startChunk : 0;
    for (std::int32_t k = 0; k < count; ++k) {
        const CVoskRaceChunk* chunk = chunks->GetChunk((start + k) % count);
        if (!chunk)
            continue;
        for (std::uint32_t i = 0; i < chunk->m_aWaypoints.GetSize(); ++i)
            if (IsFreeSpawn(chunk->m_aWaypoints[i], flag, side))
                return chunk->m_aWaypoints[i];
    }
    return nullptr;
}

} // namespace

void CVehicle::RequestRespawn(std::int32_t waypoint, bool forward)
{
    m_iRespawnWaypoint = waypoint;
    m_ucRespawnForward = forward ? 1 : 0;
    m_ucRespawnPending = 1;
}

bool CVehicle::PerformRespawn()
{
    if (!m_ucRespawnPending)
        return false;
    m_ucRespawnPending = 0;
    return Respawn(m_iRespawnWaypoint, m_ucRespawnForward != 0, true);
}

bool CVehicle::Respawn(std::int32_t waypoint, bool forward, bool useRacerFlag)
{
    UnregisterFromWaypoints();
    CVoskGameLevel* level = GetLevel();
    CVoskWaypointSystem* waypoints = level ? level->GetWaypointSystem() : nullptr;
    if (!waypoints || waypoints->GetCount() == 0) {
        VoskLevelLog("Vehicle '%s': no waypoint to respawn at", GetName().GetChars());
        return false;
    }
    const std::int32_t side = waypoints->IsBritishMode() ? 0 : 1;

    CVoskGameObjectWaypoint* at = nullptr;
    if (waypoint == -1) {
        CVoskGameObjectPhysics* physics = GetPhysics();
        CPhysicalObject* body = physics ? physics->GetPhysicalObject() : nullptr;
        NiPoint3 from = m_kPosition;
        if (body) {
            body->RefreshTransform();
            from = body->GetPosition();
        } else if (GetNode()) {
            from = GetNode()->GetWorldTranslate();
        }
        at = waypoints->FindNearestWaypointAll(from, side);
        if (!at)
            return false;
        CVoskGameObjectWaypoint* step = m_ucHumanPlayer ? at->m_pkPrev : at->m_pkNext;
        if (step)
            at = step;
    } else if (waypoint >= 0 && static_cast<std::uint32_t>(waypoint) < waypoints->GetCount()) {
        at = waypoints->GetAt(static_cast<std::uint32_t>(waypoint));
    }
    if (!at) {
        VoskLevelLog("Vehicle '%s': respawn waypoint %d does not exist", GetName().GetChars(),
                     static_cast<int>(waypoint));
        return false;
    }

    const std::uint16_t flag =
        useRacerFlag ? CVoskGameObjectWaypoint::WT_SPAWN_RACERS : CVoskGameObjectWaypoint::WT_SPAWN_TRAFFIC;
    if (!(at->m_usFlags & flag) || at->GetVehicleCount() > 0) {
        at = FindFreeSpawn(RaceChunkSystemOf(level), at->m_sChunk, flag, side);
        if (!at)
            return false;
    }

    NiPoint3 position = at->m_kPosition + NiPoint3(0, 0, kRespawnLift * SceneScaleOf(level));
    // Heading along the road, or against it; a missing link faces +X.
    const CVoskGameObjectWaypoint* toward = forward ? at->m_pkNext : at->m_pkPrev;
    NiPoint3 direction = toward ? toward->m_kPosition - at->m_kPosition : NiPoint3(0, 0, 0);
    direction.z = 0.0f;
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y);
    float angle = 1.5707964f;
    if (length > 1e-6f && std::isfinite(length)) {
        const float cosine = std::clamp(direction.y / length, -1.0f, 1.0f);
        angle = std::acos(cosine) * (direction.x >= 0.0f ? 1.0f : -1.0f);
    }
    // The forward column (y) turns by the angle towards +X.
    const NiMatrix3 rotation = HeadingRotation(NiPoint3(std::sin(angle), std::cos(angle), 0.0f));

    const GlobalVehicleOptions& options = GetGlobalVehicleOptions();
    if (options.m_bRespawnRayCast && level)
        position = CastPhysicsRay(position, options.m_fRespawnRayLength, options.m_fRespawnRayMargin,
                                  level->GetPhysicsWorld());

    if (NiAVObject* node = GetNode()) {
        node->SetTranslate(position);
        node->SetRotate(rotation);
        node->UpdateDownward(0.0f, true);
    }
    CVoskGameObjectPhysics* physics = GetPhysics();
    if (CPhysicalObject* body = physics ? physics->GetPhysicalObject() : nullptr)
        body->BeamTo(position, rotation);
    m_kPosition = position;
    m_kRotation = rotation;
    m_kVelocity = NiPoint3(0, 0, 0);
    m_kPositionBlock.m_kPosition = m_kPositionBlock.m_kPreviousPosition = position;
    m_fLastRespawnTime = level ? std::max(level->GetFrameTime(), 0.0f) : 0.0f;
    return true;
}
