// The car system a physical vehicle drives: the suspension, wheel and tyre
// operations of the physics kit by role, all in kit units. The ray-cast
// controller is the kit's; tests drive the handling model through a scripted
// one. Wheels 0, 1 front (left, right), 2, 3 rear; axle 0 front, 1 rear.
#pragma once

#include "engine/core/NiMatrix3.h"
#include "engine/core/NiPoint3.h"

#include <cstdint>

class CPhysicalObject;

class CVehicleCarSystem {
public:
    virtual ~CVehicleCarSystem() = default;

    // Suspension.
    virtual void SetSpring(std::int32_t wheel, float springConstant, float rebound, float compression) = 0;
    virtual void SetPreTension(std::int32_t wheel, float compression) = 0;
    virtual void SetStabilizer(std::int32_t axle, float constant) = 0;
    virtual void SetTorqueFactors(float pitch, float roll, float yaw) = 0;
    virtual void SetRotationLimits(const NiPoint3& speed, const NiPoint3& accel) = 0;
    // The chassis speed along its axes and the change per 1/60 s the car's
    // own forces may make to it, clipped every physics step.
    virtual void SetVelocityLimits(const NiPoint3& speed, const NiPoint3& accel)
    {
        (void)speed;
        (void)accel;
    }

    // Drive and steering.
    virtual void SetSteering(float first, float second) = 0;
    virtual void SetFastTurnFactor(float factor) { (void)factor; }
    virtual void SetWheelTorque(std::int32_t wheel, float torque) = 0;
    virtual void UpdateBodyCounterTorque() {}
    virtual void SetBodyDownforce(float force) = 0;
    virtual void FixWheel(std::int32_t wheel, bool fixed) = 0;

    // Wheels.
    virtual float GetWheelAngularVelocity(std::int32_t wheel) const = 0; // positive rolling forward
    virtual float GetWheelRadius(std::int32_t wheel) const = 0;
    virtual float GetWheelFriction(std::int32_t wheel) const = 0;
    virtual void SetWheelFriction(std::int32_t wheel, float friction) = 0;
    virtual float GetWheelContact(std::int32_t wheel) const = 0;
    virtual NiPoint3 GetWheelNormal(std::int32_t wheel) const = 0;
    virtual NiPoint3 GetWheelPoint(std::int32_t wheel) const = 0; // world
    virtual NiMatrix3 GetWheelRotation(std::int32_t wheel) const = 0;
    // The object the wheel's ray hit in the last step, or null.
    virtual CPhysicalObject* GetHitObject(std::int32_t wheel) const
    {
        (void)wheel;
        return nullptr;
    }
    virtual void ResetContacts() = 0;
    virtual void UpdateWheelTransforms() = 0;
    // The chassis was put somewhere new (wheels that are bodies follow it).
    virtual void OnChassisBeamed() {}
    // The kit ended the car with its environment: nothing of it may be touched.
    virtual void Forget() {}

    // Chassis.
    virtual float GetBodySpeed(std::int32_t axis) const = 0;
    virtual NiPoint3 GetChassisVelocityAt(const NiPoint3& worldPoint) const = 0;
    virtual float GetChassisMass() const = 0;
    virtual NiMatrix3 GetChassisRotation() const = 0;
    virtual NiPoint3 GetChassisVelocity() const = 0;
    virtual void SetChassisVelocity(const NiPoint3& velocity) = 0;
};
