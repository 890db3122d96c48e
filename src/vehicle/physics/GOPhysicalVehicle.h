// The physics component of a vehicle game object: picks the car's tuning (its
// parameter set or the built-in values), prepares the chassis and wheel
// templates, builds the physical vehicle through the world's "VehicleObject"
// creator and from then on drives it and keeps the scene node on the chassis.
#pragma once

#include "engine/core/NiPoint3.h"
#include "foundation/VoskString.h"
#include "level/VoskGameObjectPhysics.h"

#include <cstdint>

class CPhysicalVehicle;
class CPhysicalVehicleTemplate;
class CPhysicalWorldManager;
struct ControlWeightsRecord;
struct SVehicleControls;
struct SVehicleControlsSimple;

class CGOPhysicalVehicle : public CVoskGameObjectPhysics {
public:
    CGOPhysicalVehicle();
    ~CGOPhysicalVehicle() override;

    // Builds the vehicle at the owner node through the world's "VehicleObject" creator.
    void CreatePhysicalObject(CVoskGameLevel* level) override;
    // The vehicle's creation entry (the arguments of ReadSettings).
    virtual void CreatePhysicalVehicle(CVoskGameObject* owner, CVoskIniFile* ini, CVoskGameLevel* level,
                                       CApplication* extra, std::uint32_t flags);
    // One handling step with the full or the short control record.
    virtual void Drive(const SVehicleControls& controls, float dt);
    virtual void DriveSimple(const SVehicleControlsSimple& controls, float dt);
    // The vehicle core's record for the next physics step: steering, throttle,
    // clutch, gear, turbo, handbrake, brakes and drive shares as they stand;
    // the catch-up axis scales the engine torque by 1 + k x axis (k the
    // physics option "SecondAxisTorqueFactor"); the steering assist and the
    // flags are not the physics' business.
    virtual void ApplyControlRecord(const ControlWeightsRecord& record, float dt);
    // Whether the physical vehicle's body exists.
    bool HasBody() const;
    // Copies the chassis pose into the owner's node while collision is enabled.
    virtual void SyncNode();
    virtual void BeamToNode();

    void SetCar(const VoskString& carName, std::int32_t level);
    const VoskString& GetCarName() const { return m_kCarName; }
    std::int32_t GetLevel() const { return m_iLevel; }
    void SetWheelPosition(std::int32_t i, const NiPoint3& position) { m_akWheelPositions[i & 3] = position; }
    const NiPoint3& GetWheelPosition(std::int32_t i) const { return m_akWheelPositions[i & 3]; }
    CPhysicalVehicle* GetVehicle() const;
    CPhysicalVehicleTemplate* GetVehicleTemplate() const;

    // [physics] "physicstemplatename" of the vehicle settings file
    // "<car>_<number>.ini" (kind "Vehicle"); false when the file has no
    // section "physics".
    static bool ReadPhysicsTemplateName(VoskString& out, const VoskString& carName, std::int32_t carNumber);
    // The car's physics template name (of its first settings file), or the
    // car name when it names none: the section its computer drivers' tables
    // file the car under.
    static VoskString PhysicsTemplateSectionOf(const VoskString& carName);
    // Whether the named set has a template for the level.
    static bool IsValidLevel(const char* setName, std::int32_t level);
    // Bits 11 and up of the flags of every vehicle made since the last reset.
    static std::uint32_t GetVehicleGroupMask();
    static void ResetVehicleGroupMask();
    // The first bit of the vehicle collision groups and the last one a
    // 32-bit word holds.
    static constexpr std::uint32_t kFirstVehicleBit = 0x800;
    // The process-wide wheel counter (the next wheel's number).
    static std::int32_t GetWheelCounter();
    // Adds the library's "VehicleObject" creator to the world (once).
    static void RegisterVehicleCreator(CPhysicalWorldManager* world);

protected:
    void ApplyBuiltInValues();
    void SetupWheels(CVoskGameLevel* level, float wheelRadius);
    void SetupWheelTemplate(CVoskGameLevel* level, std::int32_t wheel, float wheelRadius);

    NiPoint3 m_akWheelPositions[4];
    VoskString m_kCarName;
    std::int32_t m_iWheelCount = 4;
    std::int32_t m_iLevel = 0;
};

// Clears the mask of vehicle collision bits that the cars' creation fills.
inline void ResetVehicleCollisionMask() { CGOPhysicalVehicle::ResetVehicleGroupMask(); }
