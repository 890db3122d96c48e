// The ray-cast car controller: the kit's ray-cast car under the car-system
// interface, with the object and surface each wheel's ray hit last.
#pragma once

#include "vehicle/physics/VehicleCarSystem.h"

// Declares the car system in which the wheels are rays cast by the physics kit and not bodies of
// their own. A caller gets an instance from Create, tunes it through the setters and reads each
// wheel's contact, transform and hit object back through the getters. The instance refers to two
// things: the chassis object and the kit's car, and the setters and wheel queries act on the
// latter.
struct PhysKitCar;
struct PhysKitCarDesc;
struct PhysKitEnvironment;
class CPhysicalSurface;

class CPhysicalRayController : public CVehicleCarSystem {
public:
    // Null when the kit refuses the car (no movable chassis, bad values).
    static CPhysicalRayController* Create(CPhysicalObject* chassis, const PhysKitCarDesc& desc);
    // Deletes the kit car unless Forget was called first.
    ~CPhysicalRayController() override;

    void SetSpring(std::int32_t wheel, float springConstant, float rebound, float compression) override;
    void SetPreTension(std::int32_t wheel, float compression) override;
    void SetStabilizer(std::int32_t axle, float constant) override;
    void SetTorqueFactors(float pitch, float roll, float yaw) override;
    void SetRotationLimits(const NiPoint3& speed, const NiPoint3& accel) override;
    void SetVelocityLimits(const NiPoint3& speed, const NiPoint3& accel) override;
    void SetSteering(float first, float second) override;
    void SetWheelTorque(std::int32_t wheel, float torque) override;
    void SetBodyDownforce(float force) override;
    void FixWheel(std::int32_t wheel, bool fixed) override;
    float GetWheelAngularVelocity(std::int32_t wheel) const override;
    float GetWheelRadius(std::int32_t wheel) const override;
    float GetWheelFriction(std::int32_t wheel) const override;
    void SetWheelFriction(std::int32_t wheel, float friction) override;
    float GetWheelContact(std::int32_t wheel) const override;
    NiPoint3 GetWheelNormal(std::int32_t wheel) const override;
    NiPoint3 GetWheelPoint(std::int32_t wheel) const override;
    NiMatrix3 GetWheelRotation(std::int32_t wheel) const override;
    CPhysicalObject* GetHitObject(std::int32_t wheel) const override;
    // This and GetGroundFriction do not override anything, so they need a pointer to this class
    // and not to the car-system interface.
    CPhysicalSurface* GetHitSurface(std::int32_t wheel) const;
    float GetGroundFriction(std::int32_t wheel) const;
    void ResetContacts() override;
    void UpdateWheelTransforms() override;
    float GetBodySpeed(std::int32_t axis) const override;
    NiPoint3 GetChassisVelocityAt(const NiPoint3& worldPoint) const override;
    float GetChassisMass() const override;
    NiMatrix3 GetChassisRotation() const override;
    NiPoint3 GetChassisVelocity() const override;
    void SetChassisVelocity(const NiPoint3& velocity) override;

    PhysKitCar* GetKitCar() const { return m_pkCar; }
    // The kit deleted the car with its environment.
    void Forget() override { m_pkCar = nullptr; }

private:
    // Private, so that construction goes through Create, which checks the chassis and the kit car
    // first.
    CPhysicalRayController(CPhysicalObject* chassis, PhysKitCar* car);

    // Not owned, but must outlive the controller: the destructor asks it for its world.
    CPhysicalObject* m_pkChassis;
    // Owned until Forget clears it; the destructor then leaves the car alone.
    PhysKitCar* m_pkCar;
};
