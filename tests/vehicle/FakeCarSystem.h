// A scripted car system: the wheels, speeds and contacts a test sets, and
// what the handling model told it.
#pragma once

#include "vehicle/physics/VehicleCarSystem.h"

// Replaces the car physics with plain fields: a test sets the wheel and body state, the handling
// code reads it through the getters, and what that code commands is stored for the test to check.
// Nothing is simulated, so a torque or a locked wheel changes no speed by itself. Calls with an
// empty body are accepted and leave no trace.
class FakeCarSystem : public CVehicleCarSystem {
public:
    void SetSpring(std::int32_t, float, float, float) override {}
    void SetPreTension(std::int32_t, float) override {}
    void SetStabilizer(std::int32_t, float) override {}
    void SetTorqueFactors(float, float, float) override {}
    void SetRotationLimits(const NiPoint3&, const NiPoint3&) override {}
    // Only the first value is kept.
    void SetSteering(float first, float) override { steering = first; }
    // Wheel indices are not checked and must be 0 to 3, here and in the other wheel calls.
    void SetWheelTorque(std::int32_t wheel, float t) override { torque[wheel] = t; }
    void SetBodyDownforce(float f) override { downforce = f; }
    void FixWheel(std::int32_t wheel, bool fixed) override
    {
        locked[wheel] = fixed;
        // Counts repeated calls too, even when the lock does not change.
        ++fixCalls;
    }
    float GetWheelAngularVelocity(std::int32_t wheel) const override { return omega[wheel]; }
    // With this radius, a wheel turning at 20 rad/s rolls at 10 units per second.
    float GetWheelRadius(std::int32_t) const override { return 0.5f; }
    float GetWheelFriction(std::int32_t wheel) const override { return friction[wheel]; }
    void SetWheelFriction(std::int32_t wheel, float f) override
    {
        friction[wheel] = f;
        ++frictionCalls;
    }
    float GetWheelContact(std::int32_t wheel) const override { return contact[wheel] ? 1.0f : 0.0f; }
    NiPoint3 GetWheelNormal(std::int32_t) const override { return NiPoint3(0, 0, 1); }
    NiPoint3 GetWheelPoint(std::int32_t) const override { return NiPoint3(0, 0, 0); }
    NiMatrix3 GetWheelRotation(std::int32_t) const override { return NiMatrix3::IDENTITY; }
    void ResetContacts() override {}
    void UpdateWheelTransforms() override {}
    float GetBodySpeed(std::int32_t) const override { return speed; }
    // Built from sideways (X) and speed (Y), whatever the point. The separate velocity field does
    // not affect it.
    NiPoint3 GetChassisVelocityAt(const NiPoint3&) const override { return NiPoint3(sideways, speed, 0); }
    float GetChassisMass() const override { return 1000.0f; }
    NiMatrix3 GetChassisRotation() const override { return NiMatrix3::IDENTITY; }
    NiPoint3 GetChassisVelocity() const override { return velocity; }
    void SetChassisVelocity(const NiPoint3& v) override { velocity = v; }

    float omega[4] = {0, 0, 0, 0};
    // The car starts with all wheels on the ground.
    bool contact[4] = {true, true, true, true};
    bool locked[4] = {false, false, false, false};
    float torque[4] = {0, 0, 0, 0};
    float friction[4] = {1, 1, 1, 1};
    float speed = 0.0f, sideways = 0.0f, steering = 0.0f, downforce = 0.0f;
    NiPoint3 velocity = NiPoint3(0, 0, 0);
    int fixCalls = 0, frictionCalls = 0;
};
