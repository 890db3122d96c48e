// The vehicle game object: a car in a race level with its physics component,
// its control records, its engine sound and what track objects give it or ask
// of it (money, nitro, repairs, respawns, water and dust marks, reverberation).
// Drivers write the short control record; every frame the vehicle's controller
// strategy turns it into the full record, which drives the physics.
#pragma once

#include "engine/core/NiPoint3.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskString.h"
#include "level/RaceGameLevel.h"
#include "vehicle/physics/PhysicalVehicle.h"

#include <cstdint>

class CAudibleVehicle;
class CGOPhysicalVehicle;
class CVehicleControllerStrategy;
class CVehicleDriver;
class NiNode;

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

// The part of a vehicle that drivers and strategies see: its short control record.
class CVehicleBase : public CRaceGameObjectEntity {
public:
    CVehicleBase(const VoskString& name, CVoskGameObjectType* type);
    ~CVehicleBase() override;

    SVehicleControlsSimple& GetControls() { return m_kControls; }
    const SVehicleControlsSimple& GetControls() const { return m_kControls; }

protected:
    SVehicleControlsSimple m_kControls;
};

class CVehicle : public CVehicleBase {
public:
    enum {
        kWheelCount = 4
    };

    CVehicle(const VoskString& name, CVoskGameObjectType* type);
    ~CVehicle() override;

    // Respawn, controls to physics, node sync, position block, velocity, sound.
    void Update(const CVoskGameFrameContext& context) override;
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
    CGOPhysicalVehicle* GetPhysicalComponent() const { return m_pkVehiclePhysics; }
    CPhysicalVehicle* GetPhysicalVehicle() const;

    // --- Controls.
    // Lets the strategy fill the full record and drives the physics with it
    // while the body is active.
    void ApplyControls(float dt);
    // The strategy (the vehicle holds it; null restores the default one).
    void SetControllerStrategy(CVehicleControllerStrategy* strategy);
    CVehicleControllerStrategy* GetControllerStrategy() const { return m_spStrategy.Get(); }
    SVehicleControls& GetFullControls() { return m_kFullControls; }
    const SVehicleControls& GetFullControls() const { return m_kFullControls; }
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

    // Asks for a respawn at the waypoint (-1: the nearest one) facing along
    // the road (forward) or against it; carried out in the next update.
    void RequestRespawn(std::int32_t waypoint, bool forward);
    bool IsRespawnPending() const { return m_ucRespawnPending != 0; }
    std::int32_t GetRespawnWaypoint() const { return m_iRespawnWaypoint; }
    bool GetRespawnForward() const { return m_ucRespawnForward != 0; }
    // Carries out a pending respawn now; false when none was pending or the
    // level has no waypoint to put the car on (the request is dropped then).
    bool PerformRespawn();

    // Water mark of the four wheels, and the audible vehicle's surface sound.
    void SetSurfaceSound(bool on);
    // Dust mark of the four wheels.
    void SetSurfaceSoundOff(bool on);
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

protected:
    void UpdateSound();
    // Front wheel nodes turn with the steering; every wheel node spins with its wheel.
    void UpdateWheelNodes(float dt);

    CGOPhysicalVehicle* m_pkVehiclePhysics = nullptr; // owned by the entity
    CVoskRCPtr<CVehicleControllerStrategy> m_spStrategy;
    SVehicleControls m_kFullControls;
    CVoskGameObjectWeak m_kDriver;
    CAudibleVehicle* m_pkAudible = nullptr;
    SVehicleDamage* m_pkDamage = nullptr;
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
    NiPoint3 m_kVelocity = NiPoint3(0, 0, 0);

    std::uint8_t m_ucRespawnPending = 0;
    std::uint8_t m_ucRespawnForward = 1;
    std::int32_t m_iRespawnWaypoint = -1;

    SVehicleWheelMarks m_akWheelMarks[kWheelCount];
    std::uint8_t m_ucWheelMarksChanged = 0;
};

// The vehicle kind ("Vehicle"): a car built from a model node (the body and
// four "VEHICLEwheel" wheel nodes). Node text [Vehicle]: "Car" (default the
// node's name), "UpgradeLevel" (0), "EngineSound" (none), "Prefer2D" (false).
class CVehicleType : public CRaceGameObjectEntityType {
public:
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

protected:
    // CreateVehicle without adding it to the level (the caller holds it).
    CVehicle* BuildVehicle(NiAVObject* model, const VoskString& carName, std::int32_t upgradeLevel,
                           CVoskGameLevel* level, CApplication* application, CVoskIniFile* nodeIni);
};

// The vehicle library's types and world creator for a new level (the race
// loader's registrar): "Vehicle", the physical vehicle's "VehicleObject"
// creator and the glowable-object factory.
void RegisterVehicleTypes(CVoskGameLevel* level);
