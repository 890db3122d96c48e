// The race's traffic generator: owned by the race level and updated after
// each of its frames. It builds a fixed fleet of cheap traffic cars while the
// race loads and parks them in a pool; while the race runs it places pooled
// cars on free lane waypoints some race chunks ahead of (or behind) the
// first human player, out of sight, and parks them again once they have
// fallen far enough behind or have not been seen for a while. Distances,
// timing, density and the car models come from the track's [Traffic] and
// [TrafficTypes].
#pragma once

#include "ai/goals/AICastMemo.h"
#include "ai/traffic/AICheapTrafficVehicle.h"
#include "engine/core/NiPoint3.h"
#include "foundation/VoskArray.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskString.h"
#include "level/RaceGameLevel.h"
#include "level/VoskRandom.h"

#include <cstdint>
#include <vector>

class CAppPlayerVehicle;
class CVehicle;
class CVehicleDriver;
class CVoskGameObjectWaypoint;
class CVoskIniFile;
class CVoskNiGeometryCache;
class CVoskRaceChunk;
class CVoskRaceChunkSystem;

// One car model of the fleet (a line of [TrafficTypes]).
struct TrafficType {
    VoskString m_sCarName;
    VoskString m_sSoundName;
    std::int32_t m_iCount = 0;
    // Cruising speeds are drawn between these (whole numbers, m/s).
    float m_fMinSpeed = 0.0f;
    float m_fMaxSpeed = 0.0f;
};

// Settings, types, spawn timer and the search for a spawn place.
class CAITrafficGeneratorBase : public CVoskTrafficGeneratorBase {
public:
    // Most cars on the road at once, whatever the file says.
    static constexpr std::int32_t kMaxDensity = 4;
    // Type lines read at most and cars built at most: the file sets the
    // fleet that is built while the race loads.
    static constexpr std::int32_t kMaxTypes = 16;
    static constexpr std::int32_t kMaxFleet = 32;
    // Nothing is placed nearer than this to the player (world units).
    static constexpr float kMinPlayerDistance = 2500.0f;

    // What a frame needs of the first human player: absent when any part is.
    struct SPlayerView {
        CVehicle* m_pkCar = nullptr;
        CVoskRaceChunkSystem* m_pkChunks = nullptr;
        std::int32_t m_iChunkCount = 0;
        // The race chunk of the car's current waypoint, -1 without one.
        std::int32_t m_iChunk = -1;
    };

    CAITrafficGeneratorBase();
    ~CAITrafficGeneratorBase() override;

    // Reads the settings, builds the fleet, then the post-initialisation.
    void Initialize(CVoskIniFile* trackIni, const CVoskGameFrameContext& context) override;
    // Removal, then spawning while the race runs.
    void Update(const CVoskGameFrameContext& context) override;

    virtual void PostInitialize(CVoskIniFile* trackIni, const CVoskGameFrameContext& context);
    virtual void RemoveVehicles(const CVoskGameFrameContext& context);
    virtual void UpdateSpawning(const CVoskGameFrameContext& context);
    virtual void CreateVehicles(const CVoskGameFrameContext& context) = 0;
    virtual bool SpawnVehicle(const CVoskGameFrameContext& context, std::int32_t maxActive) = 0;
    virtual float GetActiveRatio() const = 0;

    // [Traffic] and, when enabled, [TrafficTypes] (missing keys are added).
    void ReadSettings(CVoskIniFile* trackIni);
    // 0..3: forward (0, 2) or backward (1, 3) search, road side 0 (0, 1) or 1 (2, 3).
    std::int32_t ChooseSpawnMode(const CVoskGameFrameContext& context, const SPlayerView& player);
    CVoskGameObjectWaypoint* FindSpawnWaypoint(std::int32_t mode, std::int32_t spawnDistance,
                                               const CVoskGameFrameContext& context,
                                               const SPlayerView& player);
    // The first free traffic waypoint of the side in the chunk, farther than
    // the minimum distance from the point, with free lane ahead and behind.
    static CVoskGameObjectWaypoint* FindLaneWaypoint(const CVoskRaceChunk* chunk, std::int32_t side,
                                                     const NiPoint3* point);
    static bool CheckAhead(const CVoskGameObjectWaypoint* waypoint, std::int32_t steps);
    static bool CheckBehind(const CVoskGameObjectWaypoint* waypoint, std::int32_t steps);
    // False when the level, the first human driver, its car, the visibility
    // manager or its race chunks are missing: the frame is skipped then.
    bool GetPlayerView(const CVoskGameFrameContext& context, SPlayerView& out);
    // The view of the frame: the one Update read (no copy), else read into
    // the store; null when the frame is skipped.
    const SPlayerView* FrameView(const CVoskGameFrameContext& context, SPlayerView& store)
    {
        if (&context == m_pkViewContext)
            return m_bViewValid ? &m_kView : nullptr;
        return GetPlayerView(context, store) ? &store : nullptr;
    }

    bool IsEnabled() const { return m_bEnabled; }
    bool GetPaintVehicles() const { return m_bPaintVehicles; }
    std::int32_t GetSpawnDistance() const { return m_iSpawnDistance; }
    std::int32_t GetRemoveDistance() const { return m_iRemoveDistance; }
    std::int32_t GetMaxDensity() const { return m_iMaxDensity; }
    float GetMaxInvisibleTime() const { return m_fMaxInvisibleTime; }
    float GetSpawnHeight() const { return m_fSpawnHeight; }
    float GetMinSpawnTime() const { return m_fMinSpawnTime; }
    float GetMaxSpawnTime() const { return m_fMaxSpawnTime; }
    float GetSpawnTimer() const { return m_fSpawnTimer; }
    void SetSpawnTimer(float seconds) { m_fSpawnTimer = seconds; }
    const std::vector<TrafficType>& GetTypes() const { return m_aTypes; }
    // The generator's own random numbers, seeded from the project's
    // generator when the race initialises it (runs repeat with its seed).
    CVoskRandom& GetRandom() { return m_kRandom; }

protected:
    bool m_bEnabled = false;
    bool m_bPaintVehicles = false;
    std::int32_t m_iSpawnDistance = 10;
    std::int32_t m_iRemoveDistance = 12;
    std::int32_t m_iMaxDensity = 10;
    float m_fMaxInvisibleTime = 2.5f;
    float m_fSpawnHeight = 5.0f;
    float m_fMinSpawnTime = 1.0f;
    float m_fMaxSpawnTime = 3.0f;
    // Sorted by car name without regard to case; equal names all kept.
    std::vector<TrafficType> m_aTypes;
    float m_fSpawnTimer = 0.0f;
    CVoskRandom m_kRandom;

private:
    // The kinds of the objects the player view reads, found once for each
    // object met (a frame would otherwise spend most of its time on them).
    // The human driver is held through a weak handle, so one that died (or
    // a new one at its address) is looked at afresh.
    struct SKindCache {
        const CVoskGameLevel* m_pkLevel = nullptr;
        CRaceGameLevel* m_pkRace = nullptr;
        SAICastMemo<CVehicleDriver> m_kDriver;
    };
    SKindCache m_kKinds;
    // The level's kind found anew when the level changes (rare: kept out of
    // the frame's path).
    void RefreshLevelKinds(CVoskGameLevel* level);
    // The view of the frame Update runs (its steps read it once).
    const CVoskGameFrameContext* m_pkViewContext = nullptr;
    SPlayerView m_kView;
    bool m_bViewValid = false;

public:
    // The first human player's car as a race car (null for another kind).
    CAppPlayerVehicle* RacerOf(CVehicle* car);
};

// The car lists and the cheap cars.
class CAITrafficGenerator : public CAITrafficGeneratorBase {
public:
    CAITrafficGenerator();
    ~CAITrafficGenerator() override;

    void RemoveVehicles(const CVoskGameFrameContext& context) override;
    void CreateVehicles(const CVoskGameFrameContext& context) override;
    bool SpawnVehicle(const CVoskGameFrameContext& context, std::int32_t maxActive) override;
    float GetActiveRatio() const override;

    // One car of the type through the level's "CheapTrafficVehicle" type, or null.
    virtual CAICheapTrafficVehicle* CreateVehicle(const TrafficType& type,
                                                  const CVoskGameFrameContext& context);

    std::uint32_t GetActiveCount() const { return static_cast<std::uint32_t>(m_aActive.size()); }
    std::uint32_t GetPooledCount() const { return static_cast<std::uint32_t>(m_aPooled.size()); }
    // Null once the car is gone.
    CAICheapTrafficVehicle* GetActive(std::uint32_t i) const
    {
        return i < m_aActive.size() ? static_cast<CAICheapTrafficVehicle*>(m_aActive[i].Get()) : nullptr;
    }
    CAICheapTrafficVehicle* GetPooled(std::uint32_t i) const
    {
        return i < m_aPooled.size() ? static_cast<CAICheapTrafficVehicle*>(m_aPooled[i].Get()) : nullptr;
    }

private:
    // The tests put cars into the pool as the fleet's creation does.
    friend class CAITrafficGeneratorTestAccess;

    // Forgets the cars that are gone (removed from the level by others), so
    // they count neither against the density nor in the pool.
    void DropDeadCars();

    std::vector<CVoskGameObjectWeak> m_aActive;
    std::vector<CVoskGameObjectWeak> m_aPooled;
    // Exists only while the fleet is built.
    CVoskRCPtr<CVoskNiGeometryCache> m_spGeometryCache;
};
