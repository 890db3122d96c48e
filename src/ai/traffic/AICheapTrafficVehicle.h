// Cheap traffic cars: civilian cars that only have to look and sound right
// around the player. One rigid body pushed by two constant force points (no
// wheels, no gearbox, no rays per frame), a small lane-following rule over
// the waypoints, a reduced drawn car sharing its painted model per model and
// colour, an engine note that follows the speed, and blinking turn signals.
// The traffic generator builds them through the "CheapTrafficVehicle" type,
// parks them, and places them on the road and parks them again.
#pragma once

#include "app/scene/VoskNiGeometryCache.h"
#include "engine/core/NiMatrix3.h"
#include "engine/core/NiPoint3.h"
#include "engine/scene/NiNode.h"
#include "foundation/VoskArray.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskString.h"
#include "level/VoskGameObjectPhysics.h"
#include "level/VoskWaypointSystem.h"
#include "vehicle/core/Vehicle.h"
#include "vehicle/graphics/GraphicalVehicle.h"
#include "vehicle/graphics/TrafficVehicleUpdateState.h"

#include <cstdint>
#include <set>

class CAICheapTrafficVehicle;
class CAICheapTrafficVehicleType;
class CSndSource;
class NiGeometry;

// What the traffic generator fills for one car.
struct CheapTrafficCreateArgs {
    VoskString m_sCarName;
    VoskString m_sSoundName;
    NiPointer<NiNode> m_spParentNode;
    NiPoint3 m_kPosition = NiPoint3(0, 0, 0);
    NiMatrix3 m_kRotation = NiMatrix3::IDENTITY;
    // 0 "low", 1 "medium", anything else "high".
    std::int32_t m_iLevelOfDetail = 2;
    // The cache the drawn model is shared through (may be null).
    CVoskRCPtr<CVoskNiGeometryCache> m_spGeometryCache;
    // Filled during creation: the graphics settings named by the car's file.
    CVoskRCPtr<CVoskIniFile> m_spGraphicsSettings;
};

// The traffic car's physics: one body and two force points at (0, front, 5)
// and (0, rear, 5) in car coordinates, whose forces are set once a frame.
class CCheapPhysicalVehicle : public CVoskGameObjectPhysics {
public:
    // Forces of one step in car axes (both points), from the body's mass,
    // rotation, world velocity, yaw rate (about the car's Z axis) and the
    // drive command; each limited to 5 x mass.
    static void ComputeForces(float mass, const NiMatrix3& rotation, const NiPoint3& velocity, float yawRate,
                              float throttle, float steering, NiPoint3& front, NiPoint3& rear);

    // The body without speed damping: the force model is the car's only drag
    // (a throttle in proportion to the missing speed would settle about a
    // sixth short of the cruising speed against the damping); its contacts
    // with the road's soups are welded (it slides across their seams).
    void CreatePhysicalObject(CVoskGameLevel* level) override;
    void SetForcePoints(float front, float rear);
    // Computes and applies this frame's forces; the forward speed is kept.
    void Step(const CVoskGameFrameContext& context, float throttle, float steering);

    float GetForwardSpeed() const { return m_fForwardSpeed; }
    const NiPoint3& GetFrontPoint() const { return m_kFrontPoint; }
    const NiPoint3& GetRearPoint() const { return m_kRearPoint; }

private:
    NiPoint3 m_kRearPoint = NiPoint3(0, -20.0f, 5.0f);
    NiPoint3 m_kFrontPoint = NiPoint3(0, 20.0f, 5.0f);
    std::int32_t m_iRearForce = -1;
    std::int32_t m_iFrontForce = -1;
    float m_fForwardSpeed = 0.0f;
};

// The creation record of a traffic car's drawn car: no effects, no wheel
// settings or shadow, one of the model's colour sets chosen at random, and
// the shared model painted only by the first car of each model and colour.
class CAICheapTrafficVehicleArgs : public CVoskGameObjectGraphicalVehicleType::CArgs {
public:
    // Colour sets beyond this many are never chosen.
    static constexpr std::int32_t kMaxColorSets = 10;

    explicit CAICheapTrafficVehicleArgs(CAICheapTrafficVehicleType* type);
    ~CAICheapTrafficVehicleArgs() override;

    VoskString GetColorSetName(CVoskGameObjectGraphicalVehicle* vehicle,
                               const CVoskGameFrameContext& context) override;
    std::int32_t GetColorIndex(CVoskGameObjectGraphicalVehicle* vehicle,
                               const CVoskGameFrameContext& context) override;
    bool UsesWheelRoot() override { return false; }

    // -2 not chosen yet, -1 none.
    std::int32_t m_iColorIndex = -2;
    CAICheapTrafficVehicleType* m_pkType;
};

class CAICheapTrafficVehicleType : public CVoskGameObjectType {
public:
    CAICheapTrafficVehicleType();
    ~CAICheapTrafficVehicleType() override;

    // Traffic cars never come from scene nodes.
    CVoskGameObject* CreateObject(NiAVObject* node, CVoskIniFile* nodeIni, CVoskGameLevel* level,
                                  CApplication* application) override;
    // Hands the collected geometry to the renderer as static.
    void Finalize(const CVoskGameFrameContext& context) override;
    CVoskGameObject* NewObject(const VoskString& name) override;
    const char* GetClassName() const override { return "CAICheapTrafficVehicleType"; }

    // The level's "CheapTrafficVehicle" type builds the car; null without it.
    static CAICheapTrafficVehicle* CreateFromLevel(CheapTrafficCreateArgs& args,
                                                   const CVoskGameFrameContext& context);
    // A car from its settings file "<car>_0.ini" (kind "vehicle"): its body
    // from the "physicscheapfilename" scene, its drawn car and its engine
    // sound. Null with a diagnostic when it has no physics scene or body;
    // the caller adds it to the level.
    CAICheapTrafficVehicle* CreateVehicle(CheapTrafficCreateArgs& args, const CVoskGameFrameContext& context);

    void SetGeometryCache(CVoskNiGeometryCache* cache) { m_spGeometryCache = cache; }
    CVoskNiGeometryCache* GetGeometryCache();
    std::uint32_t GetCollisionValue() const { return m_uiCollisionValue; }
    void SetCollisionValue(std::uint32_t value) { m_uiCollisionValue = value; }
    std::uint32_t GetCollisionFlagBit() const { return m_uiCollisionFlagBit; }
    void SetCollisionFlagBit(std::uint32_t bit) { m_uiCollisionFlagBit = bit; }

    // The "%s with color %d" keys already painted: true when the key is new
    // (and is now remembered).
    bool ClaimPaint(const VoskString& key);
    std::uint32_t GetPaintedModelCount() const { return m_aPaintedModels.GetSize(); }
    std::size_t GetCollectedGeometryCount() const { return m_kCollectedGeometry.size(); }

private:
    void CollectGeometry(NiAVObject* object);

    std::uint32_t m_uiCollisionValue = 0;
    std::uint32_t m_uiCollisionFlagBit = 0;
    CVoskRCPtr<CVoskNiGeometryCache> m_spGeometryCache;
    std::set<NiPointer<NiGeometry>> m_kCollectedGeometry;
    CVoskArray<VoskString> m_aPaintedModels;
};

// Registers "CheapTrafficVehicle" with the level unless it is there: the
// flag bit is every car's collision value and goes into its collision
// flags, the cache holds their physics scenes.
CAICheapTrafficVehicleType* RegisterCheapTrafficVehicleType(CVoskGameLevel* level, std::uint32_t flagBit,
                                                            CVoskNiGeometryCache* cache);

class CAICheapTrafficVehicle : public CVehicleBase, public CCheapTrafficVehicleHooks {
    friend class CAICheapTrafficVehicleType;

public:
    enum Signal : std::int32_t {
        SIGNAL_NONE = 0,
        SIGNAL_LEFT = 1,
        SIGNAL_RIGHT = 2
    };
    // The straight-ahead speed limit and the limit without corners ahead.
    static constexpr float kStraightSpeed = 40.0f;
    static constexpr float kDefaultLimit = 20.0f;
    static constexpr float kStuckSeconds = 3.0f;
    // Below this speed (m/s) a car stands: only then does its stuck time grow.
    static constexpr float kStandingSpeed = 1.0f;

    CAICheapTrafficVehicle(const VoskString& name, CVoskGameObjectType* type);
    ~CAICheapTrafficVehicle() override;

    void Update(const CVoskGameFrameContext& context) override;
    bool TestVisibility(NiAVObject* node, NiCamera* camera) override;
    void OnLevelFinalized() override;
    void OnRemovedFromLevel() override;

    // Puts a parked car on the road at the position facing the look-at point
    // (a look-at point on the position keeps the car's last orientation).
    void PlaceAt(const NiPoint3& position, const NiPoint3& lookAt);
    // Takes the car off the road: hidden, no collisions, no registrations.
    void Park();

    // The frame's steps.
    void Drive(const CVoskGameFrameContext& context);
    float PlanAhead(CVoskGameObjectWaypoint* target, std::int32_t count, const NiPoint3& position,
                    const NiPoint3& forward);
    void UpdateTurnSignals(const CVoskGameFrameContext& context);
    // What the update state asks of the car when it is drawn.
    CVoskGameObjectGraphicalVehicle* GetTrafficGraphics() const override { return GetGraphicalVehicle(); }
    void MarkSeen() override;
    void UpdateTurnSignals() override;
    void UpdateSound(const CVoskGameFrameContext& context);
    void UpdateTrafficWaypoints(CVoskGameLevel* level);
    void UnregisterTrafficWaypoints();
    // What a draw of the car does without a camera (the update state's
    // per-draw step): seen, signals, lights, scene update.
    void OnDrawn(const CVoskGameFrameContext& context);

    // --- State the generator reads and sets.
    float GetTargetSpeed() const { return m_fTargetSpeed; }
    void SetTargetSpeed(float speed) { m_fTargetSpeed = speed; }
    std::int32_t GetLaneSide() const { return m_iLaneSide; }
    void SetLaneSide(std::int32_t side) { m_iLaneSide = side; }
    // The race chunk of the current waypoint, -1 without one.
    std::int32_t GetChunkNumber() const { return m_pkCurrentWaypoint ? m_pkCurrentWaypoint->m_sChunk : -1; }
    bool IsSeen() const { return m_bSeen; }
    float GetUnseenTime() const { return m_fUnseenTime; }
    float GetStuckTime() const { return m_fStuckTime; }
    bool IsOnRoad() const { return m_bOnRoad; }
    // True once the car found no waypoint of its lane side (the track has no
    // lane there): the generator parks it back.
    bool IsLaneLost() const { return m_bLaneLost; }
    // The waypoint the car drives to (registered on it), or null.
    CVoskGameObjectWaypoint* GetTargetWaypoint() const { return m_kTarget.m_pkWaypoint; }

    float GetThrottle() const { return m_fThrottle; }
    float GetSteering() const { return m_fSteering; }
    std::int32_t GetTurnSignal() const { return m_iTurnSignal; }
    float GetBlinkStart() const { return m_fBlinkStart; }
    const NiPoint3& GetAimPoint() const { return m_kAimPoint; }
    const NiPoint3& GetVelocity() const { return m_kVelocity; }
    // A stable per-car number: one car in four drives with its lights on by day.
    std::uint32_t GetSerial() const { return m_uiSerial; }
    bool IsDayLightCar() const { return (m_uiSerial & 3u) == 0; }
    bool IsSignalUpdatePending() const;
    bool IsNodeUpdatePending() const;
    CAICheapTrafficVehicleUpdateState* GetUpdateState() const { return m_spUpdateState.Get(); }

    CVoskGameObjectGraphicalVehicle* GetGraphicalVehicle() const;
    CCheapPhysicalVehicle* GetCheapPhysics() const { return m_pkCheapPhysics; }
    CSndSource* GetEngineSound() const { return m_spEngineSound.Get(); }
    const VoskString& GetSoundName() const { return m_sSoundName; }

private:
    // The tests set the state the physics and the level would give.
    friend class CAICheapTrafficVehicleTestAccess;

    // Registers this car on the waypoint in the slot (the old one let go).
    void SetRegistration(CWaypointRegistration& slot, CVoskGameObjectWaypoint* waypoint);
    void SetNodeUpdatePending(bool on);
    void SetSignalUpdatePending(bool on);
    // The node's world transform made its local one, the bound moved along
    // (no scene-graph walk).
    void CopyLocalToWorld(NiAVObject* node);

    std::int32_t m_iTurnSignal = SIGNAL_NONE;
    NiPoint3 m_kAimPoint = NiPoint3(0, 0, 0);
    float m_fBlinkStart = -1.0f;
    CWaypointRegistration m_kTarget;
    std::int32_t m_aiLinkOrder[3] = {0, 1, 2};
    bool m_bOnRoad = false;
    bool m_bLaneLost = false;
    bool m_bCollisionsOn = true;
    CVoskRCPtr<CSndSource> m_spEngineSound;
    VoskString m_sSoundName;
    bool m_bSeen = false;
    float m_fUnseenTime = 0.0f;
    float m_fStuckTime = 0.0f;
    float m_fTargetSpeed = 0.0f;
    float m_fThrottle = 0.0f;
    float m_fSteering = 0.0f;
    std::int32_t m_iLaneSide = 0;
    std::uint32_t m_uiSerial = 0;
    // Kept by the update state; these serve a car built without one.
    bool m_bNodeUpdatePending = true;
    bool m_bSignalUpdatePending = false;
    CVoskRCPtr<CAICheapTrafficVehicleUpdateState> m_spUpdateState;
    CCheapPhysicalVehicle* m_pkCheapPhysics = nullptr; // owned by the entity
    CVoskGameObjectWeak m_kGraphicalVehicle;
};
