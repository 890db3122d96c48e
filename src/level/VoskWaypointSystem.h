// The road graph that AI drivers, traffic and respawning follow: waypoints
// with their links, road sides and turn radii, the registered vehicles of each
// waypoint, and the level's waypoint system that takes them out of the track
// scene's "WaypointCollection" record and answers nearest-waypoint searches.
#pragma once

#include "engine/core/NiPoint3.h"
#include "foundation/VoskArray.h"
#include "foundation/VoskObject.h"
#include "foundation/VoskRC.h"
#include "level/VoskGameObject.h"
#include "level/VoskGameObjectType.h"

#include <cstdint>

class CVoskGameLevel;
class CVoskIniFile;
class NiNode;

class CVoskGameObjectWaypoint : public CVoskObjectNoCopy {
public:
    enum Flags : std::uint16_t {
        WT_ALLOW_RACERS = 0x001,
        WT_ALLOW_TRAFFIC = 0x002,
        WT_SPAWN_RACERS = 0x004,
        WT_SPAWN_TRAFFIC = 0x008,
        WT_ALLOW_RACER_CUTOFF = 0x010,
        WT_ALLOW_RACER_BOOST = 0x020,
        WT_ALLOW_RACER_HANDBRAKE = 0x040,
        WT_RESERVED = 0x080,
        WT_RACER_CAUTION = 0x100,
        WT_RACER_ALTERNATE_ROUTE = 0x200,
        WT_DISABLE_TRAFFIC_SPAWN = 0x400,
        WT_MASK = 0x7FF,
    };
    static constexpr float kDefaultRadius = 10000.0f;
    static constexpr float kStraightRadius = 100000.0f;

    CVoskGameObjectWaypoint() { ++s_uiStructureChanges; }
    virtual ~CVoskGameObjectWaypoint() { ++s_uiStructureChanges; }

    // Counts the changes of the waypoint graph a path is walked over: a
    // waypoint made or gone, its turn radii computed, the links reversed. A
    // plan built while the count stood still follows the same road.
    static std::uint32_t GetStructureChangeCount() { return s_uiStructureChanges; }
    // Counts the vehicles registered on and unregistered from waypoints (a
    // car counts only when it moves to other waypoints). Only a path that
    // keeps off occupied waypoints depends on it.
    static std::uint32_t GetRegistrationChangeCount() { return s_uiRegistrationChanges; }

    // The turn radii prev -> this -> each link (only with a prev).
    virtual void ComputeTurnRadii(CVoskGameLevel* level);

    void RegisterVehicle(CVoskGameObject* vehicle);
    void UnregisterVehicle(CVoskGameObject* vehicle);
    // True with no registered vehicle, or exactly one and it is this one.
    bool IsAvailableFor(const CVoskGameObject* vehicle) const;
    std::uint32_t GetVehicleCount() const { return m_aVehicles.GetSize(); }
    // order[k]: 0 next, 1 left, 2 right; bit -1 takes the first available link.
    CVoskGameObjectWaypoint* SelectNextWaypoint(const std::int32_t order[3], const CVoskGameObject* vehicle,
                                                std::int32_t bit) const;
    static float TurnRadius(const CVoskGameObjectWaypoint* a, const CVoskGameObjectWaypoint* b,
                            const CVoskGameObjectWaypoint* c);

    std::int16_t m_sNumber = -1;
    std::int16_t m_sChunk = -1;
    std::uint16_t m_usFlags = 0;
    std::int8_t m_cRoad = -1;
    CVoskGameObjectWaypoint* m_pkNext = nullptr;
    CVoskGameObjectWaypoint* m_pkRight = nullptr;
    CVoskGameObjectWaypoint* m_pkLeft = nullptr;
    CVoskGameObjectWaypoint* m_pkPrev = nullptr;
    NiPoint3 m_kPosition = NiPoint3(0.0f, 0.0f, 0.0f);
    CVoskArray<CVoskGameObjectWeak> m_aVehicles;
    float m_fNextRadius = kDefaultRadius;
    float m_fLeftRadius = kDefaultRadius;
    float m_fRightRadius = kDefaultRadius;

private:
    static inline std::uint32_t s_uiStructureChanges = 0;
    static inline std::uint32_t s_uiRegistrationChanges = 0;
    friend class CVoskWaypointSystem;
};

// Lets "Waypoint" nodes be recognised; waypoints themselves come from the
// scene's waypoint record, so creation makes no object.
class CVoskGameObjectWaypointType : public CVoskGameObjectType {
public:
    CVoskGameObjectWaypointType() : CVoskGameObjectType(VoskString("Waypoint")) {}
    virtual CVoskGameObjectWaypoint* NewWaypoint() { return new CVoskGameObjectWaypoint; }
    const char* GetClassName() const override { return "CVoskGameObjectWaypointType"; }
};

class CVoskWaypointSystem : public CVoskRC {
public:
    // Below this many waypoints the windowed search is not worth it.
    static constexpr std::uint32_t kWindowMinimum = 30;
    static constexpr std::int32_t kWindowAhead = 15;
    static constexpr std::int32_t kWindowBehind = 14;

    CVoskWaypointSystem();
    ~CVoskWaypointSystem() override;

    // Takes the waypoints of the scene's "WaypointCollection" record, reads
    // [WaypointSystem] of the track ini file, computes the turn radii, flips
    // road sides and reverses the graph as the settings say.
    void Init(CVoskGameLevel* level, CVoskIniFile* trackIni, NiNode* sceneRoot, bool detach);
    void ReadSettings(CVoskIniFile* trackIni);
    // Reverses every link (driving on the other side of the road).
    void LinkByNumbers();
    // A hook for callers that watch single waypoints; nothing here.
    void NotifyWaypoint(CVoskGameObjectWaypoint*, std::int32_t) {}

    // Nearest of a window of waypoints around the start's number (the full
    // search below 30 waypoints, or when the start is not one of these), of
    // the side unless it is -1.
    CVoskGameObjectWaypoint* FindNearestWaypoint(const NiPoint3& point, const CVoskGameObjectWaypoint* start,
                                                 std::int32_t side) const;
    CVoskGameObjectWaypoint* FindNearestWaypointAll(const NiPoint3& point, std::int32_t side) const;

    // Takes ownership of the waypoints of an array (the array is emptied).
    void AdoptWaypoints(CVoskArray<CVoskGameObjectWaypoint*>& waypoints);
    void Clear();

    bool IsBritishMode() const { return m_ucBritishMode != 0; }
    bool IsFlipRoadSide() const { return m_ucFlipRoadSide != 0; }
    std::int32_t GetHideMode() const { return m_iHideMode; }
    bool AreWaypointsShown() const { return m_ucShown != 0; }
    std::uint32_t GetCount() const { return m_aWaypoints.GetSize(); }
    CVoskGameObjectWaypoint* GetAt(std::uint32_t i) const { return m_aWaypoints[i]; }

    // The main settings file's debug flag is read once per run; tests reset it.
    static void ResetGlobalDebugFlag();

private:
    CVoskArray<CVoskGameObjectWaypoint*> m_aWaypoints;
    std::uint8_t m_ucBritishMode = 0;
    std::uint8_t m_ucFlipRoadSide = 0;
    std::int32_t m_iHideMode = 1;
    std::uint8_t m_ucShown = 0;
};
