// The real-wheel car controller (option "RayCastCars" 0): four ball bodies
// held to the chassis by the kit's wheel joints. A reduced car system: drive
// and brake torques, locking, steering, springs and tyre grip reach the wheels;
// spring pre-tension, stabilizers, the chassis torque factors and rotation
// limits, body downforce and the fast-turn factor do not.
#pragma once

#include "vehicle/physics/VehicleCarSystem.h"

#include <cstdint>

class CPhysicalVehicleTemplate;
class CPhysicalWorldManager;
struct PhysKitWheelJoint;

class CPhysicalRealWheelController : public CVehicleCarSystem {
public:
    // Wheel bodies from the template's wheel templates at its wheel positions
    // around the chassis (created already); null when one cannot be made
    // (what was made is removed again).
    static CPhysicalRealWheelController* Create(CPhysicalObject* chassis, const CPhysicalVehicleTemplate& t);
    ~CPhysicalRealWheelController() override;

    void SetSpring(std::int32_t wheel, float springConstant, float rebound, float compression) override;
    void SetPreTension(std::int32_t, float) override {}
    void SetStabilizer(std::int32_t, float) override {}
    void SetTorqueFactors(float, float, float) override {}
    void SetRotationLimits(const NiPoint3&, const NiPoint3&) override {}
    void SetSteering(float first, float second) override;
    void SetWheelTorque(std::int32_t wheel, float torque) override;
    void SetBodyDownforce(float) override {}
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
    void ResetContacts() override {}
    void UpdateWheelTransforms() override {}
    void OnChassisBeamed() override;
    void Forget() override;
    float GetBodySpeed(std::int32_t axis) const override;
    NiPoint3 GetChassisVelocityAt(const NiPoint3& worldPoint) const override;
    float GetChassisMass() const override;
    NiMatrix3 GetChassisRotation() const override;
    NiPoint3 GetChassisVelocity() const override;
    void SetChassisVelocity(const NiPoint3& velocity) override;

    std::int32_t GetWheelCount() const { return m_iWheelCount; }
    CPhysicalObject* GetWheelObject(std::int32_t wheel) const;

    // Largest steering angle at input 1 (radians), as the ray-cast car's.
    static constexpr float kMaxSteerAngle = 0.55f;
    // The braking torque that holds a locked wheel (N m).
    static constexpr float kLockTorque = 1.0e5f;

private:
    // The chassis' world; null once the world went and detached the chassis.
    CPhysicalWorldManager* World() const;
    explicit CPhysicalRealWheelController(CPhysicalObject* chassis);
    bool Valid(std::int32_t wheel) const { return wheel >= 0 && wheel < m_iWheelCount; }

    CPhysicalObject* m_pkChassis;
    std::int32_t m_iWheelCount = 0;
    CPhysicalObject* m_apkWheels[4] = {nullptr, nullptr, nullptr, nullptr};
    PhysKitWheelJoint* m_apkJoints[4] = {nullptr, nullptr, nullptr, nullptr};
    NiPoint3 m_akHardPoints[4]; // chassis frame, kit units
    float m_afRadius[4] = {0, 0, 0, 0};
    float m_afFriction[4] = {1, 1, 1, 1};
    bool m_abFixed[4] = {false, false, false, false};
    bool m_bForgotten = false;
};
