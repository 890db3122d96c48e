// A wheel whose position, turn and ground contact its caller sets: what a
// skid mark follows, without a car's physics behind it.
#pragma once

#include "vehicle/physics/WheelInfo.h"

namespace skid_test {

// Gives skid-mark code a wheel that stays exactly where the caller puts it, with no physics behind
// it. Position, rotation, velocity and ground contact are read from public fields, and the
// remaining getters return constants.
class TestWheel : public CWheelInfo {
public:
    TestWheel() : CWheelInfo(nullptr, 0) {}
    void ResetCache() override {}
    // Returns a reference to the field, so a holder of it sees later changes.
    const NiPoint3& GetPosition() override { return m_kPosition; }
    const NiMatrix3& GetRotation() override { return m_kRotation; }
    const NiPoint3& GetVelocity() override { return m_kVelocity; }
    float GetAngularVelocity() override { return 0.0f; }
    bool IsOnGround() override { return m_bOnGround; }
    float GetMass() override { return 1.0f; }
    float GetRadius() override { return 0.4f; }
    float GetFriction() override { return 1.0f; }
    std::int32_t GetCollisionGroup() override { return -1; }
    std::int32_t GetUserValue() override { return 0; }
    void SetUserValue(std::int32_t) override {}
    void SetCollisionGroup(std::int32_t) override {}
    void SetFriction(float) override {}
    void ApplyFriction() override {}
    // Velocity is left as it was, so a caller that moves the wheel must set it separately.
    void SetTransform(const NiPoint3& position, const NiMatrix3& rotation) override
    {
        m_kPosition = position;
        m_kRotation = rotation;
    }

    NiPoint3 m_kPosition = NiPoint3(0, 0, 4);
    NiMatrix3 m_kRotation = NiMatrix3::IDENTITY;
    NiPoint3 m_kVelocity = NiPoint3(0, 0, 0);
    bool m_bOnGround = true;
};

} // namespace skid_test
