// A level with the skid-mark pool made as at level start, and a wheel whose
// position, turn and ground contact the test sets.
#pragma once

#include "level/LevelTestSupport.h"
#include "vehicle/graphics/SkidMark.h"
#include "vehicle/physics/WheelInfo.h"

#include <gtest/gtest.h>

namespace skid_test {

class TestWheel : public CWheelInfo {
public:
    TestWheel() : CWheelInfo(nullptr, 0) {}
    void ResetCache() override {}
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

class SkidMarkLevelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_spLevel = level_test::MakeLevel();
        m_pkType = new CVoskGameObjectSkidMarkType;
        m_spLevel->RegisterGameObjectType(m_pkType);
        m_spLevel->Initialize(Frame(0.0f));
        m_spLevel->Finalize(Frame(0.0f), false);
    }
    void TearDown() override { m_spLevel.Release(); }

    CVoskGameFrameContext Frame(float time, float delta = 0.01f)
    {
        return level_test::Frame(m_spLevel.Get(), time, delta);
    }
    CVoskGameObjectSkidMark* Obtain(const NiPoint3& at = NiPoint3(0, 0, 0))
    {
        return m_pkType->ObtainSkidMark(at, Frame(m_fTime), SSkidMarkSurface());
    }

    CVoskRCPtr<CVoskGameLevel> m_spLevel;
    CVoskGameObjectSkidMarkType* m_pkType = nullptr;
    float m_fTime = 0.0f;
};

} // namespace skid_test
