// A race level with physics, a floor and player cars for the camera tests,
// with a view camera of its own.
#pragma once

#include "../../vehicle/RaceLevelTestSupport.h"

#include "app/scene/VoskNiCamera.h"
#include "engine/render/NiCamera.h"
#include "race/cameras/CameraFramework.h"
#include "vehicle/player/AppPlayerVehicle.h"

#include <gtest/gtest.h>

#include <cmath>

namespace camera_test {

// The comparison is made axis by axis, so the tolerance spans a box, not a sphere: a point off by
// 0.0009 on all three axes still passes. A NaN fails, since no comparison with it is true.
inline ::testing::AssertionResult Near(const NiPoint3& a, const NiPoint3& b, float tolerance = 1e-3f)
{
    if (std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance &&
        std::fabs(a.z - b.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") is not near ("
                                         << b.x << ", " << b.y << ", " << b.z << ")";
}

inline NiPoint3 Column(const NiMatrix3& m, unsigned int c)
{
    NiPoint3 p;
    m.GetColumn(c, p);
    return p;
}

class CameraLevelTest : public trackside_test::RaceLevelTest {
protected:
    void SetUp() override
    {
        RaceLevelTest::SetUp();
        Floor();
        NiCamera* camera = new NiCamera;
        NiFrustum frustum;
        // The window is 1 wide and 0.75 high, a 4:3 view centred on the axis. The split-screen
        // test scales these four sides, so none of them may be zero.
        frustum.m_fLeft = -0.5f;
        frustum.m_fRight = 0.5f;
        frustum.m_fTop = 0.375f;
        frustum.m_fBottom = -0.375f;
        frustum.m_fNear = 1.0f;
        frustum.m_fFar = 5000.0f;
        camera->SetFrustum(frustum);
        m_spCamera = new CVoskNiCamera(camera, false);
    }
    void TearDown() override
    {
        // Let go before the base tears the level down, the reverse of the order in SetUp.
        m_spCamera.Release();
        RaceLevelTest::TearDown();
    }

    // A player's car double (box body) facing +Y at the point.
    CAppPlayerVehicle* PlayerCar(const char* name, const NiPoint3& at, bool humanDriver = false)
    {
        // The downcast holds only while Car hands back the vehicle given as its last argument.
        return static_cast<CAppPlayerVehicle*>(
            Car(name, at, true, humanDriver, new CAppPlayerVehicle(VoskString(name), nullptr)));
    }
    CVoskGameFrameContext FrameAt(float time, float delta) const
    {
        return level_test::Frame(m_spLevel.Get(), time, delta);
    }
    NiCamera* View() const { return m_spCamera->GetCamera(); }

    CVoskRCPtr<CVoskNiCamera> m_spCamera;
};

} // namespace camera_test
