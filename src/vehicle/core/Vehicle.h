// The vehicle game object: a car in a race level with its physics component,
// its control records, its engine sound and what track objects give it or ask
// of it (money, nitro, repairs, respawns, water and dust marks, reverberation).
// A driver's controller strategy writes the vehicle's control input and
// control record; a driver without one writes the input directly and the
// vehicle's own strategy turns it into the record. Every frame the vehicle
// hands the record to the physics, reads speed, gear, revs and wheel states
// back, and registers itself on the waypoints around it.
#pragma once

#include "app/scene/VoskNiGeometryCache.h"
#include "engine/core/NiMatrix3.h"
#include "engine/core/NiPoint3.h"
#include "engine/scene/NiNode.h"
#include "foundation/VoskArray.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskString.h"
#include "level/RaceGameLevel.h"
#include "level/VoskWeakHandle.h"
#include "vehicle/physics/ControlWeightsRecord.h"
#include "vehicle/physics/PhysicalVehicle.h"

#include <cstdint>
#include <memory>

class CAppPlayerVehicle;
class CAudibleVehicle;
class CGOPhysicalVehicle;
class CPhysicalSurface;
class CVehicleCollisionHandler;
class CVehicleControllerStrategy;
class CVehicleDriver;
class CVehicleEffect;
class CVehicleEffectHull;
class CVehicleUpdateState;
class CVoskGameObjectGraphicalVehicle;
class CVoskGameObjectWaypoint;
class CVoskIniFile;
class CVoskNiGeometryCache;
class CVoskWaypointSystem;
class NiNode;
struct CPhysicalCollisionEvent;

// The raw controls of a car as its strategy (or a driver without one) left them.
using VehicleControlInput = SVehicleControlsSimple;

// One wheel as the physics left it after the last step.
struct VehicleWheelState {
    NiPoint3 m_kPosition = NiPoint3(0, 0, 0);
    NiMatrix3 m_kRotation = NiMatrix3::IDENTITY;
    float m_fSpin = 0.0f;
    float m_fSkidIntensity = 0.0f;
    // Negative while the wheel turns slower than the ground, 0 off the ground.
    float m_fSlip = 0.0f;
    // How rough the ground under the wheel shakes a pad: 1 on grass or dirt,
    // 0 elsewhere. Stays 0 until the cars detect the surface under them.
    float m_fRumble = 0.0f;
};

// A registration slot: while both are set the owner is registered on the waypoint.
struct CWaypointRegistration {
    CVoskGameObjectWeak m_kOwner;
    CVoskGameObjectWaypoint* m_pkWaypoint = nullptr;
};

// The vehicle's damage: 0 intact .. 1 total loss.
struct SVehicleDamage {
    float m_fDamage = 0.0f;
    // Set once the damage reaches 1 (the car is wrecked).
    std::uint8_t m_ucTotalLoss = 0;
};

// The two points handed to a particle system that follows the car: where the
// car is now and where it was the frame before (world).
struct SVehiclePositionBlock {
    NiPoint3 m_kPosition = NiPoint3(0, 0, 0);
    NiPoint3 m_kPreviousPosition = NiPoint3(0, 0, 0);
};

// Surface marks of one wheel: whether it runs through water or dust.
struct SVehicleWheelMarks {
    std::uint8_t m_ucWater = 0;
    std::uint8_t m_ucDust = 0;
};

// What every car has: its control input, the physics state it read back and
// its registrations on the waypoints around it.
class CVehicleBase : public CRaceGameObjectEntity {
public:
    enum {
        kWheelCount = 4
    };

    CVehicleBase(const VoskString& name, CVoskGameObjectType* type);
    ~CVehicleBase() override;

    // The short update: controls to the physics and state back while the
    // level's physics runs, then the waypoints.
    void Update(const CVoskGameFrameContext& context) override;
    void OnAddedToLevel() override;
    void OnRemovedFromLevel() override;

    VehicleControlInput& GetControls() { return m_kControls; }
    const VehicleControlInput& GetControls() const { return m_kControls; }

    virtual void ApplyControls(const CVoskGameFrameContext& context) { (void)context; }
    // Copies the physics object's position, rotation and velocity (and, for a
    // car, speed, gearing and wheels).
    virtual void FetchPhysicsState();
    // Registers the car on the waypoint nearest to it and the slots ahead and
    // behind; a car whose waypoints are unchanged keeps its registrations.
    void UpdateWaypoints(CVoskGameLevel* level);
    void UnregisterFromWaypoints();
    // Rebuilds the slots (everything unregistered first).
    void SetWaypointSlots(std::int32_t behind, std::int32_t ahead);

    const NiPoint3& GetPosition() const { return m_kPosition; }
    const NiMatrix3& GetRotation() const { return m_kRotation; }
    const NiPoint3& GetLocalVelocity() const { return m_kLocalVelocity; }
    // Signed forward speed (m/s) and top speed (km/h) as the physics has them.
    float GetSpeed() const { return m_fSpeed; }
    float GetTopSpeed() const { return m_fTopSpeed; }
    std::int32_t GetCurrentGear() const { return m_iCurrentGear; }
    float GetEngineSpeed() const { return m_fEngineSpeed; }
    const VehicleWheelState& GetWheelState(std::int32_t i) const { return m_akWheelStates[i & 3]; }
    CVoskGameObjectWaypoint* GetCurrentWaypoint() const { return m_pkCurrentWaypoint; }
    std::uint32_t GetAheadSlotCount() const { return m_aAhead.GetSize(); }
    std::uint32_t GetBehindSlotCount() const { return m_aBehind.GetSize(); }
    CVoskGameObjectWaypoint* GetAheadWaypoint(std::uint32_t i) const { return m_aAhead[i].m_pkWaypoint; }
    CVoskGameObjectWaypoint* GetBehindWaypoint(std::uint32_t i) const { return m_aBehind[i].m_pkWaypoint; }

protected:
    VehicleControlInput m_kControls;
    VehicleWheelState m_akWheelStates[kWheelCount];
    NiPoint3 m_kPosition = NiPoint3(0, 0, 0);
    NiMatrix3 m_kRotation = NiMatrix3::IDENTITY;
    NiPoint3 m_kVelocity = NiPoint3(0, 0, 0);
    NiPoint3 m_kLocalVelocity = NiPoint3(0, 0, 0);
    float m_fSpeed = 0.0f;
    float m_fTopSpeed = 0.0f;
    std::int32_t m_iCurrentGear = 0;
    float m_fEngineSpeed = 0.0f;
    CVoskGameObjectWeak m_kSelf;
    CVoskGameObjectWaypoint* m_pkCurrentWaypoint = nullptr;
    CVoskArray<CWaypointRegistration> m_aBehind;
    CVoskArray<CWaypointRegistration> m_aAhead;
    // Set while the current waypoint and the slots are registered by
    // UpdateWaypoints (a current waypoint set otherwise is not).
    bool m_bWaypointsRegistered = false;

private:
    // Whether the slots hold the waypoints ahead of and behind the found one.
    bool SlotsFollow(const CVoskGameObjectWaypoint* found) const;
};

class CVehicle : public CVehicleBase {
    friend class CVehicleType;

public:
    CVehicle(const VoskString& name, CVoskGameObjectType* type);
    ~CVehicle() override;

    // The player vehicle this is, or null: a cheap test for the per-frame
    // reads of a player's race info.
    virtual CAppPlayerVehicle* AsPlayerVehicle() { return nullptr; }
    virtual const CAppPlayerVehicle* AsPlayerVehicle() const { return nullptr; }

    // Respawn, controls to physics and state back, waypoints, node, sound,
    // child objects.
    void Update(const CVoskGameFrameContext& context) override;
    void FetchPhysicsState() override;
    // False while the camera sits in this car; otherwise true, and after the
    // car's first update its update state evaluates the detail level for the
    // camera and runs the per-draw work.
    bool TestVisibility(NiAVObject* node, NiCamera* camera) override;
    bool OnVisible(NiAVObject* node, NiCamera* camera) { return TestVisibility(node, camera); }
    // The physics' collision event: to the sound, then the damage.
    void OnCollision(void* event) override;
    bool NeedsUpdate() const override { return true; }
    void OnRemovedFromLevel() override;

    // --- Set-up (before CreatePhysics).
    // The car's name (its parameter set and "<car>_<level>.ini") and upgrade level.
    void SetCar(const VoskString& carName, std::int32_t upgradeLevel);
    const VoskString& GetCarName() const { return m_kCarName; }
    std::int32_t GetUpgradeLevel() const { return m_iUpgradeLevel; }
    // The wheel nodes: every object of the model whose name starts with
    // "VEHICLEwheel" (at most four, in walk order); returns the count.
    std::int32_t FindWheelNodes();
    NiAVObject* GetWheelNode(std::int32_t i) const;
    std::int32_t GetWheelNodeCount() const { return m_iWheelNodeCount; }
    // The physical wheel a wheel node shows (by the signs of its position:
    // 0 front left, 1 front right, 2 rear left, 3 rear right).
    std::int32_t GetWheelNodeWheel(std::int32_t i) const { return m_aiWheelNodeWheel[i & 3]; }
    // Creates the physics component and the physical vehicle at the node's
    // pose; the node's ini text (may be null) gives its [Physics] keys. False
    // when no physical vehicle could be made.
    bool CreatePhysics(CVoskGameLevel* level, CVoskIniFile* nodeIni, CApplication* application,
                       std::uint32_t flags);
    // Writes each wheel node's position (model space) into the component.
    void CreateWheels();
    // The collision skins the physics may switch the body between: when the
    // car's settings file has a [physics] section, the body's own surface,
    // then one movable triangle surface "<object name>Skin<i>" for each scene
    // "PhysicsAltNifFilename<i>" (i = 0, 1, ... up to the first "None") that
    // loads from the vehicle folder through the cache. Nothing here switches them.
    void CreatePhysicsSkins(CVoskIniFile* settings, CVoskGameLevel* level, CVoskNiGeometryCache* cache,
                            const char* objectName);
    std::uint32_t GetPhysicsSkinCount() const { return m_aPhysicsSkins.GetSize(); }
    CPhysicalSurface* GetPhysicsSkin(std::uint32_t i) const
    {
        return i < m_aPhysicsSkins.GetSize() ? m_aPhysicsSkins[i] : nullptr;
    }
    CGOPhysicalVehicle* GetPhysicalComponent() const { return m_pkVehiclePhysics; }
    CPhysicalVehicle* GetPhysicalVehicle() const;

    // --- Controls.
    // Hands the control record and the frame's delta to the physics while
    // its body exists; a car whose driver has no strategy first lets its own
    // strategy make the record from the control input.
    void ApplyControls(const CVoskGameFrameContext& context) override;
    void ApplyControls(float dt);
    // The strategy (the vehicle holds it; null restores the default one).
    void SetControllerStrategy(CVehicleControllerStrategy* strategy);
    CVehicleControllerStrategy* GetControllerStrategy() const { return m_spStrategy.Get(); }
    ControlWeightsRecord& GetControlRecord() { return m_kControlRecord; }
    const ControlWeightsRecord& GetControlRecord() const { return m_kControlRecord; }
    // The driver that steers this car (not owned; cleared when it dies).
    void SetDriver(CVehicleDriver* driver);
    CVehicleDriver* GetDriver() const;

    // --- What track objects give and ask.
    std::int32_t GetMoney() const { return m_iMoney; }
    void SetMoney(std::int32_t money) { m_iMoney = money; }
    void AddMoney(std::int32_t amount) { m_iMoney += amount; }
    float GetNitro() const { return m_fNitro; }
    // Clamped to 0..1.
    void SetNitro(float level);
    bool IsHumanPlayer() const { return m_ucHumanPlayer != 0; }
    void SetHumanPlayer(bool on) { m_ucHumanPlayer = on ? 1 : 0; }
    std::int32_t GetReverbType() const { return m_iReverbType; }
    void SetReverbType(std::int32_t type) { m_iReverbType = type; }
    const SVehiclePositionBlock& GetPositionBlock() const { return m_kPositionBlock; }
    // Metres per second, world.
    const NiPoint3& GetVelocity() const { return m_kVelocity; }

    // The damage record (none until enabled; repairs then do nothing).
    void EnableDamage();
    SVehicleDamage* GetDamage() const { return m_pkDamage; }
    // Lowers the damage by the amount, clamped to 0..1; reaching 1 marks the
    // total loss and stores exactly 1.
    void Repair(float amount);
    float GetDamageValue() const { return m_pkDamage ? m_pkDamage->m_fDamage : 0.0f; }
    bool IsTotalLoss() const { return m_pkDamage && m_pkDamage->m_ucTotalLoss; }
    // Damage counts only while set (clearing keeps the record).
    void SetVisualFlag(bool on);
    bool IsDamageEnabled() const { return m_ucDamageEnabled != 0; }
    // The player's car: its sound takes priority.
    void SetPlayerControlled(bool on);
    bool IsPlayerControlled() const { return m_ucHumanPlayer != 0; }
    // False while the camera sits in or at this car.
    void SetCameraInside(bool exterior);
    bool IsExteriorView() const { return m_ucExteriorView != 0; }
    void SetEffectsEnabled(bool on) { m_ucEffectsEnabled = on ? 1 : 0; }
    bool IsEffectsEnabled() const { return m_ucEffectsEnabled != 0; }
    void SetCollisionEventsEnabled(bool on) { m_ucCollisionEvents = on ? 1 : 0; }
    bool IsCollisionEventsEnabled() const { return m_ucCollisionEvents != 0; }
    // The damage of collisions: the handler (made on first use by
    // CreateCollisionHandler) reads section "DamageRegistration" of the
    // car's settings file for a car of that creation role.
    void LoadDamageSettings(CVoskIniFile* settings, std::int32_t role);
    CVehicleCollisionHandler* GetCollisionHandler() const { return m_pkCollisionHandler.get(); }
    virtual CVehicleCollisionHandler* CreateCollisionHandler();

    // Restarts the horn when the car has one.
    void SoundHorn();
    virtual bool HasFinished() const { return false; }
    // A fresh collision-group bit (0 when none is left).
    virtual std::uint32_t NewCollisionBit();

    // Asks for a respawn at the waypoint (-1: the nearest one) facing along
    // the road (forward) or against it; carried out in the next update.
    void RequestRespawn(std::int32_t waypoint, bool forward);
    bool IsRespawnPending() const { return m_ucRespawnPending != 0; }
    std::int32_t GetRespawnWaypoint() const { return m_iRespawnWaypoint; }
    bool GetRespawnForward() const { return m_ucRespawnForward != 0; }
    // Carries out a pending respawn now; false when none was pending or the
    // car stayed where it was (the request is dropped then).
    bool PerformRespawn();
    // Puts the car on the waypoint of that number (-1: one along the road
    // from the nearest; behind for a human's car, ahead otherwise), or on the
    // first free one of its road side allowed for racers (use racer flag) or
    // traffic; false when none is found and the car stays.
    virtual bool Respawn(std::int32_t waypoint, bool forward, bool useRacerFlag);
    // The level time of the last respawn that moved the car; -1 before the first.
    float GetLastRespawnTime() const { return m_fLastRespawnTime; }

    // Water mark of the four wheels, and the audible vehicle's surface sound.
    void SetSurfaceSound(bool on);
    // Dust mark of the four wheels.
    void SetSurfaceSoundOff(bool on);
    // Tells the sound whether any wheel is in water or on dirt, by the
    // track's marks or by the surfaces the drawn car detected.
    void UpdateSurfaceSound();
    // The names the track objects use for the two.
    void SetInWater(bool on) { SetSurfaceSound(on); }
    void SetInDust(bool on) { SetSurfaceSoundOff(on); }
    const SVehicleWheelMarks& GetWheelMarks(std::int32_t wheel) const { return m_akWheelMarks[wheel & 3]; }
    // True when a mark changed since the flag was last cleared.
    bool HaveWheelMarksChanged() const { return m_ucWheelMarksChanged != 0; }
    void ClearWheelMarksChanged() { m_ucWheelMarksChanged = 0; }

    // --- Sound.
    // Loads and starts the engine sound of the file (null when it fails to load).
    bool CreateSound(const char* engineSoundFile, bool prefer2D, std::int32_t context);
    CAudibleVehicle* GetAudible() const { return m_pkAudible; }
    // Takes over the car's sound (the vehicle owns it from now on).
    void SetAudible(CAudibleVehicle* audible);
    bool IsTurboSoundLatched() const { return m_ucTurboSoundLatch != 0; }
    // The car's own wheel nodes: the direct children typed "wheel" in their
    // node text, at most four (a fifth is ignored with a diagnostic).
    std::int32_t FindTypedWheelNodes();

    // --- The drawn car.
    // Takes the graphical vehicle (weakly) and becomes its owner; makes the
    // hull effect anew for it.
    void Initialize(CVoskGameObjectGraphicalVehicle* graphics);
    void Initialize(CVoskGameObjectGraphicalVehicle* graphics, const CVoskGameFrameContext& context);
    // The per-wheel skid-mark control (four empty wheels).
    CVehicleEffect* CreateVehicleEffect();
    CVehicleEffect* GetVehicleEffect() const { return m_spEffect.Get(); }
    CVehicleEffectHull* GetHullEffect() const { return m_spHull.Get(); }
    // Per-draw work of the car's effects, run by the update state. The skid
    // marks: mode 2 lets marks start, 1 only continues running ones, 0 ends
    // them all; the answer is the number of wheels with a running mark.
    virtual std::int32_t UpdateSkidMarks(std::int32_t mode, const CVoskGameFrameContext& context);
    virtual void UpdateHullEffect(const CVoskGameFrameContext& context);
    // Null before Initialize and once the graphical vehicle is gone.
    CVoskGameObjectGraphicalVehicle* GetGraphicalVehicle() const;
    // The detail-level scheduler (made at the first update when the
    // creation did not make it).
    void CreateUpdateState(const CVoskGameFrameContext& context);
    CVehicleUpdateState* GetUpdateState() const { return m_spUpdateState.Get(); }

protected:
    void UpdateSound();
    void UpdateSound(bool visible, const CVoskGameFrameContext& context);
    // Front wheel nodes turn with the steering; every wheel node spins with its wheel.
    void UpdateWheelNodes(float dt);

    CGOPhysicalVehicle* m_pkVehiclePhysics = nullptr; // owned by the entity
    // Surfaces of the level's physics world (which owns them); emptied when
    // the car leaves the level.
    CVoskArray<CPhysicalSurface*> m_aPhysicsSkins;
    CVoskRCPtr<CVehicleControllerStrategy> m_spStrategy;
    ControlWeightsRecord m_kControlRecord;
    CVoskGameObjectWeak m_kDriver;
    CAudibleVehicle* m_pkAudible = nullptr;
    SVehicleDamage* m_pkDamage = nullptr;
    std::unique_ptr<CVehicleCollisionHandler> m_pkCollisionHandler;
    VoskString m_kCarName;
    std::int32_t m_iUpgradeLevel = 0;
    NiPointer<NiAVObject> m_aspWheelNodes[kWheelCount];
    std::int32_t m_iWheelNodeCount = 0;
    // Per wheel node: its wheel, its rotation as modelled and its spin so far.
    std::int32_t m_aiWheelNodeWheel[kWheelCount] = {0, 1, 2, 3};
    NiMatrix3 m_akWheelNodeRest[kWheelCount];
    float m_afWheelSpin[kWheelCount] = {0, 0, 0, 0};

    std::int32_t m_iMoney = 0;
    float m_fNitro = 0.0f;
    std::uint8_t m_ucHumanPlayer = 0;
    std::int32_t m_iReverbType = 0;
    SVehiclePositionBlock m_kPositionBlock;

    std::uint8_t m_ucRespawnPending = 0;
    std::uint8_t m_ucRespawnForward = 1;
    std::int32_t m_iRespawnWaypoint = -1;
    float m_fLastRespawnTime = -1.0f;

    SVehicleWheelMarks m_akWheelMarks[kWheelCount];
    std::uint8_t m_ucWheelMarksChanged = 0;

    std::int32_t m_iVariant = 0;
    std::uint8_t m_ucDamageEnabled = 0;
    std::uint8_t m_ucEffectsEnabled = 0;
    std::uint8_t m_ucExteriorView = 1;
    std::uint8_t m_ucTurboSoundLatch = 0;
    std::uint8_t m_ucCollisionEvents = 1;
    // Set once the car has updated (its sound and detail start then).
    std::uint8_t m_ucUpdated = 0;
    CVoskGameObjectWeak m_kGraphicalVehicle;
    CVoskRCPtr<CVehicleEffect> m_spEffect;
    CVoskRCPtr<CVehicleEffectHull> m_spHull;
    CVoskRCPtr<CVehicleUpdateState> m_spUpdateState;
    // The model the physics was made from, once the drawn car replaced it
    // as the car's node.
    NiPointer<NiAVObject> m_spPhysicsNode;
};

// The vehicle kind ("Vehicle"): a car built from a model node (the body and
// four "VEHICLEwheel" wheel nodes). Node text [Vehicle]: "Car" (default the
// node's name), "UpgradeLevel" (0), "EngineSound" (none), "Prefer2D" (false).
// The race makes its cars by name instead (CreateFromArgs).
class CVehicleType : public CRaceGameObjectEntityType {
public:
    // The level of detail cars are drawn at unless told otherwise.
    static constexpr std::int32_t kDefaultLevelOfDetail = 2;

    // What one car is made from.
    class CCreateArgs : public CVoskObjectVirtual {
    public:
        ~CCreateArgs() override;
        std::uint32_t m_uiVolumeShadow = 0;
        std::uint32_t m_uiKeepShadowType = 0;
        VoskString m_sCarName;
        CVoskRCPtr<CVoskIniFile> m_spGraphicsIni;
        CVoskRCPtr<CVoskIniFile> m_spAudibleIni;
        NiPointer<NiNode> m_spSceneRoot;
        NiPoint3 m_kPosition = NiPoint3(0, 0, 0);
        NiMatrix3 m_kRotation = NiMatrix3::IDENTITY;
        // 0 low, 1 medium, 2 and more high.
        std::int32_t m_iLevelOfDetail = kDefaultLevelOfDetail;
        std::int32_t m_iVariant = 0;
        std::int32_t m_iRole = -1;
        std::int32_t m_iColourSet = -1;
        std::uint32_t m_uiListener = 0;
    };

    CVehicleType();
    explicit CVehicleType(const VoskString& name);
    ~CVehicleType() override;

    CVoskGameObject* CreateObject(NiAVObject* node, CVoskIniFile* nodeIni, CVoskGameLevel* level,
                                  CApplication* application) override;
    CVoskGameObject* NewObject(const VoskString& name) override;
    const char* GetClassName() const override { return "CVehicleType"; }
    std::uint32_t GetPhysicsFlags() const override { return 0; }

    // A vehicle over a model node put in the level: wheels, physics of the car
    // at the upgrade level, the engine sound when a file is named. Null when
    // the model is missing or no physical vehicle could be made.
    CVehicle* CreateVehicle(NiAVObject* model, const VoskString& carName, std::int32_t upgradeLevel,
                            CVoskGameLevel* level, CApplication* application,
                            CVoskIniFile* nodeIni = nullptr);

    // The whole loading of one car by name from its settings file
    // "<car>_<variant>.ini" (kind "vehicle"): its scene, physics, sound; the
    // car joins the level. Null with a diagnostic naming the car when it
    // cannot be built; the settings file is written back with its defaults.
    CVehicle* CreateFromArgs(CCreateArgs& args, const CVoskGameFrameContext& context);
    // Builds the car over its scene node in the fixed order of creation.
    virtual CVehicle* CreateVehicle(CCreateArgs& args, const CVoskGameFrameContext& context, NiNode* node,
                                    CVoskIniFile* nodeSettings);

    // The graphics settings named by the car's settings file for the level
    // of detail (0 low, 1 medium, 2 and more high): kept only when the file
    // has something in it; null otherwise.
    static CVoskRCPtr<CVoskIniFile> OpenGraphicsSettings(CVoskIniFile* carSettings,
                                                         std::int32_t levelOfDetail);
    // Creation step 9: the drawn car of the arguments becomes the car's node,
    // joins the level and follows the car. Null (the car keeps its node) when
    // it cannot be built.
    CVoskGameObjectGraphicalVehicle* CreateGraphics(CVehicle* vehicle, CCreateArgs& args,
                                                    const CVoskGameFrameContext& context);

    CVoskNiGeometryCache* GetGeometryCache();
    void SetGeometryCache(CVoskNiGeometryCache* cache);
    bool IsSoundOnlyWhenVisible() const { return m_ucSoundOnlyWhenVisible != 0; }
    void SetSoundOnlyWhenVisible(bool on) { m_ucSoundOnlyWhenVisible = on ? 1 : 0; }
    std::uint32_t GetVehicleCount() const { return m_aVehicles.GetSize(); }
    // Null once the car is gone.
    CVehicle* GetVehicle(std::uint32_t i) const;

protected:
    // CreateVehicle without adding it to the level (the caller holds it).
    CVehicle* BuildVehicle(NiAVObject* model, const VoskString& carName, std::int32_t upgradeLevel,
                           CVoskGameLevel* level, CApplication* application, CVoskIniFile* nodeIni);

    std::uint8_t m_ucSoundOnlyWhenVisible = 0;
    CVoskArray<CVoskGameObjectWeak> m_aVehicles;
    CVoskRCPtr<CVoskNiGeometryCache> m_spGeometryCache;
};

// The vehicle library's types and world creator for a new level (the race
// loader's registrar): "Vehicle", the physical vehicle's "VehicleObject"
// creator and the glowable-object factory.
void RegisterVehicleTypes(CVoskGameLevel* level);
