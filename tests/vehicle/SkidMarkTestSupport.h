// A level with the skid-mark pool made as at level start, and a wheel whose
// position, turn and ground contact the test sets.
#pragma once

#include "level/LevelTestSupport.h"
#include "vehicle/SkidMarkWheel.h"
#include "vehicle/graphics/SkidMark.h"

#include <gtest/gtest.h>

namespace skid_test {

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
