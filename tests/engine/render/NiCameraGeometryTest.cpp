// Camera geometry: frustum planes, near raising, projection to the port,
// screen boxes, aiming, fitting near and far, mirrored axes and overlay slots.
#include "RenderTestSupport.h"
#include "engine/scene/NiNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

using rendertest::LoggingRenderer;
using rendertest::ViewCamera;

namespace {

NiPoint3 Unit(const NiPoint3& v) { return v * (1.0f / std::sqrt(v.SqrLength())); }

void ExpectNear(const NiPoint3& actual, const NiPoint3& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << what;
}

} // namespace

TEST(NiCameraGeometryTest, SixInwardPlanesOfTheDefaultFrustum)
{
    NiPointer<NiCamera> camera = new NiCamera;
    camera->SetTranslate(NiPoint3(0, 0, 0));
    camera->Update(0);
    struct Case {
        unsigned int plane;
        NiPoint3 normal;
        float constant;
    } cases[] = {
        {NiCamera::NEAR_PLANE, NiPoint3(1, 0, 0), 1.0f},
        {NiCamera::FAR_PLANE, NiPoint3(-1, 0, 0), -2.0f},
        {NiCamera::LEFT_PLANE, Unit(NiPoint3(0.5f, 0, 1)), 0.0f},
        {NiCamera::RIGHT_PLANE, Unit(NiPoint3(0.5f, 0, -1)), 0.0f},
        {NiCamera::TOP_PLANE, Unit(NiPoint3(0.5f, -1, 0)), 0.0f},
        {NiCamera::BOTTOM_PLANE, Unit(NiPoint3(0.5f, 1, 0)), 0.0f},
    };
    for (const Case& c : cases) {
        ExpectNear(camera->GetPlane(c.plane).m_kNormal, c.normal, "normal");
        EXPECT_NEAR(camera->GetPlane(c.plane).m_fConstant, c.constant, 1e-6f) << c.plane;
    }
    // A point in the middle of the view lies inside all six; the frustum
    // moves with the camera.
    EXPECT_EQ(camera->ClassifyBound(NiBound(NiPoint3(1.5f, 0, 0), 0.1f)), 0u);
    camera->SetTranslate(NiPoint3(0, 0, 10));
    camera->Update(0);
    EXPECT_EQ(camera->ClassifyBound(NiBound(NiPoint3(1.5f, 0, 10), 0.1f)), 0u);
    EXPECT_EQ(camera->ClassifyBound(NiBound(NiPoint3(1.5f, 0, 0), 0.1f)), 0x04u); // left of it
}

TEST(NiCameraGeometryTest, NearIsRaisedByFarAndByAMinimum)
{
    struct Case {
        float nearDistance, farDistance, expected;
    } cases[] = {
        {0.01f, 1000.0f, 0.1f}, {0.01f, 5000.0f, 0.5f}, {2.0f, 100.0f, 2.0f}, {0.0f, 20000.0f, 2.0f}};
    for (const Case& c : cases) {
        NiPointer<NiCamera> camera = new NiCamera;
        camera->SetFrustum({-1, 1, 1, -1, c.nearDistance, c.farDistance});
        EXPECT_FLOAT_EQ(camera->GetFrustum().m_fNear, c.expected) << c.nearDistance << " " << c.farDistance;
        EXPECT_EQ(camera->GetFrustum().m_fFar, c.farDistance);
    }
}

TEST(NiCameraGeometryTest, WorldToScreenAtThePortsEdges)
{
    NiPointer<NiCamera> camera = ViewCamera(nullptr);
    struct Case {
        NiPoint3 point;
        bool projects;
        float x, y; // written values (untouched ones stay at -7)
    } cases[] = {
        {NiPoint3(10, 0, 0), true, 0.5f, 0.5f},
        {NiPoint3(10, 0, 5), true, 1.0f, 0.5f},  // exactly on the right edge
        {NiPoint3(10, -5, 0), true, 0.5f, 0.0f}, // exactly on the bottom edge
        {NiPoint3(10, 5, -5), true, 0.0f, 1.0f},
        {NiPoint3(10, 0, 6), false, 1.2f, 0.0f},   // off the screen: normalised values
        {NiPoint3(0, 3, 0), false, -7.0f, -7.0f},  // in the eye plane
        {NiPoint3(-4, 0, 0), false, -7.0f, -7.0f}, // behind
    };
    for (const Case& c : cases) {
        float x = -7.0f, y = -7.0f;
        EXPECT_EQ(camera->WorldToScreen(c.point, x, y), c.projects) << c.point.x << "," << c.point.y;
        EXPECT_NEAR(x, c.x, 1e-6f);
        EXPECT_NEAR(y, c.y, 1e-6f);
    }
    // A port in the lower left quarter.
    camera->SetViewPort({0.0f, 0.5f, 0.5f, 0.0f});
    float x = 0, y = 0;
    EXPECT_TRUE(camera->WorldToScreen(NiPoint3(10, 5, 5), x, y));
    EXPECT_FLOAT_EQ(x, 0.5f);
    EXPECT_FLOAT_EQ(y, 0.5f);
}

TEST(NiCameraGeometryTest, BoundToScreenBox)
{
    NiPointer<NiCamera> camera = ViewCamera(nullptr);
    NiPoint3 low, high;
    camera->BoundToScreenBox(NiBound(NiPoint3(10, 0, 0), 1), low, high);
    ExpectNear(low, NiPoint3(-0.2f, -0.2f, 8.0f / 99.0f), "in view, low");
    ExpectNear(high, NiPoint3(0.2f, 0.2f, 10.0f / 99.0f), "in view, high");

    // Reaching behind the eye: the whole screen, depth clamped.
    camera->BoundToScreenBox(NiBound(NiPoint3(-1, 0, 0), 3), low, high);
    ExpectNear(low, NiPoint3(-1, -1, 0), "behind, low");
    ExpectNear(high, NiPoint3(1, 1, 1.0f / 99.0f), "behind, high");

    // Wholly off to the right and beyond the far plane: ends move to the
    // nearer limit.
    camera->BoundToScreenBox(NiBound(NiPoint3(200, 0, 300), 1), low, high);
    EXPECT_EQ(low.x, 1.0f);
    EXPECT_EQ(high.x, 1.0f);
    EXPECT_EQ(low.z, 1.0f);
}

// The batch gives every sphere the box BoundToScreenBox gives it, bit for
// bit: in view, off to a side, behind, at the eye, with no radius and with
// values that are not numbers, seen by a turned and moved camera; the count
// leaves a remainder past the last four.
TEST(NiCameraGeometryTest, ScreenBoxesInABatchMatchOneByOne)
{
    NiPointer<NiCamera> camera = ViewCamera(nullptr);
    camera->SetTranslate(NiPoint3(3, -2, 5));
    NiMatrix3 turn;
    turn.FromEulerAnglesZXY(0.3f, 0.2f, -0.7f);
    camera->SetRotate(turn);
    camera->Update(0.0f);
    std::mt19937 random(5);
    std::uniform_real_distribution<float> spread(-60.0f, 60.0f), size(0.0f, 20.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    std::vector<NiBound> bounds = {NiBound(NiPoint3(3, -2, 5), 1),   NiBound(NiPoint3(3, -2, 5), 0),
                                   NiBound(NiPoint3(10, 0, 0), 0),   NiBound(NiPoint3(nan, 0, 0), 1),
                                   NiBound(NiPoint3(10, 0, 0), nan), NiBound(NiPoint3(10, 0, 0), inf),
                                   NiBound(NiPoint3(inf, 0, 0), 1),  NiBound(NiPoint3(10, 0, 0), -2)};
    while (bounds.size() < 1003)
        bounds.push_back(NiBound(NiPoint3(spread(random), spread(random), spread(random)), size(random)));
    std::vector<NiPoint3> low(bounds.size()), high(bounds.size());
    camera->BoundsToScreenBoxes(bounds.data(), static_cast<unsigned int>(bounds.size()), low.data(),
                                high.data());
    for (std::size_t i = 0; i < bounds.size(); ++i) {
        NiPoint3 oneLow, oneHigh;
        camera->BoundToScreenBox(bounds[i], oneLow, oneHigh);
        ASSERT_EQ(std::memcmp(&low[i], &oneLow, sizeof oneLow), 0) << "sphere " << i;
        ASSERT_EQ(std::memcmp(&high[i], &oneHigh, sizeof oneHigh), 0) << "sphere " << i;
    }
}

TEST(NiCameraGeometryTest, LookAtTurnsTowardsTheTargetOrRefuses)
{
    NiPointer<NiCamera> camera = new NiCamera;
    camera->SetTranslate(NiPoint3(1, 2, 3));
    camera->Update(0);
    NiMatrix3 before = camera->GetRotate();
    EXPECT_FALSE(camera->LookAt(NiPoint3(1, 2, 3), NiPoint3::UNIT_Y)); // at the camera
    EXPECT_FALSE(camera->LookAt(NiPoint3(1, 7, 3), NiPoint3::UNIT_Y)); // up along the view line
    EXPECT_EQ(camera->GetRotate(), before);

    EXPECT_TRUE(camera->LookAt(NiPoint3(1, 2, 13), NiPoint3::UNIT_Y));
    ExpectNear(camera->GetWorldDirection(), NiPoint3(0, 0, 1), "direction");
    ExpectNear(camera->GetWorldUpVector(), NiPoint3(0, 1, 0), "up");
    ExpectNear(camera->GetWorldRightVector(), NiPoint3(-1, 0, 0), "right");

    // Under a turned parent the world direction still points at the target.
    NiPointer<NiNode> parent = new NiNode;
    NiMatrix3 turn;
    turn.SetRotationZ(0.7f);
    parent->SetRotate(turn);
    parent->SetTranslate(NiPoint3(5, 0, 0));
    NiPointer<NiCamera> child = new NiCamera;
    parent->AttachChild(child);
    parent->Update(0);
    NiPoint3 target(20, -4, 9);
    ASSERT_TRUE(child->LookAt(target, NiPoint3::UNIT_Z));
    ExpectNear(child->GetWorldDirection(), Unit(target - child->GetWorldLocation()), "child direction");
    float x = 0, y = 0;
    EXPECT_TRUE(child->WorldToScreen(target, x, y));
    EXPECT_NEAR(x, 0.5f, 1e-5f);
    EXPECT_NEAR(y, 0.5f, 1e-5f);
}

TEST(NiCameraGeometryTest, FitNearFarToBound)
{
    struct Case {
        NiBound bound;
        bool fits;
        float nearDistance, farDistance;
    } cases[] = {
        {NiBound(NiPoint3(50, 3, 0), 10), true, 40, 60},
        {NiBound(NiPoint3(5, 0, 0), 10), true, 0.1f, 15},  // near raised
        {NiBound(NiPoint3(-50, 0, 0), 10), false, 1, 100}, // wholly behind: unchanged
    };
    for (const Case& c : cases) {
        NiPointer<NiCamera> camera = ViewCamera(nullptr);
        EXPECT_EQ(camera->FitNearFarToBound(c.bound), c.fits);
        EXPECT_FLOAT_EQ(camera->GetFrustum().m_fNear, c.nearDistance);
        EXPECT_FLOAT_EQ(camera->GetFrustum().m_fFar, c.farDistance);
        // The planes follow the fit.
        EXPECT_FLOAT_EQ(camera->GetPlane(NiCamera::FAR_PLANE).m_fConstant, -c.farDistance);
    }
}

TEST(NiCameraGeometryTest, FlippedAxesKeepTheCullingPlanesOnWhatIsShown)
{
    NiPointer<NiCamera> camera = new NiCamera;
    camera->SetFrustum({-0.2f, 0.6f, 0.5f, -0.3f, 1, 100});
    camera->Update(0);
    camera->FlipAxes(NiCamera::FLIP_RIGHT | NiCamera::FLIP_UP);
    EXPECT_EQ(camera->GetWorldRightVector(), NiPoint3(0, 0, -1));
    EXPECT_EQ(camera->GetWorldUpVector(), NiPoint3(0, -1, 0));
    camera->FlipAxes(NiCamera::FLIP_RIGHT); // up flipped only: mirrored axes
    // A small sphere is inside every plane exactly when its centre projects
    // well inside the screen.
    for (float y = -6.1f; y <= 6; y += 1.37f) {
        for (float z = -6.1f; z <= 6; z += 1.37f) {
            NiPoint3 p(10, y, z);
            float sx, sy;
            bool shown = camera->WorldToScreen(p, sx, sy);
            bool inside = camera->ClassifyBound(NiBound(p, 0.001f)) == 0;
            EXPECT_EQ(shown, inside) << y << " " << z;
        }
    }
    camera->Update(0);
    EXPECT_EQ(camera->GetWorldUpVector(), NiPoint3(0, 1, 0));
}

TEST(NiCameraGeometryTest, MirroredFrustumKeepsTheCullingPlanesOnWhatIsShown)
{
    // Looking along +Z at the square 0..1 x 0..1 of the plane z = 0 with up
    // along -Y and right along -X, and a frustum mirrored in both directions,
    // as the screen-space text camera does.
    NiPointer<NiCamera> camera = new NiCamera;
    NiMatrix3 rotate;
    rotate.SetColumns(NiPoint3(0, 0, 1), NiPoint3(0, -1, 0), NiPoint3(-1, 0, 0));
    camera->SetRotate(rotate);
    camera->SetTranslate(NiPoint3(0.5f, 0.5f, -1));
    camera->SetFrustum({0.5f, -0.5f, -0.5f, 0.5f, 0.1f, 10});
    camera->Update(0);
    for (float x = -0.45f; x <= 1.5f; x += 0.2f) {
        for (float y = -0.45f; y <= 1.5f; y += 0.2f) {
            const bool inside = x > 0.01f && x < 0.99f && y > 0.01f && y < 0.99f;
            EXPECT_EQ(camera->ClassifyBound(NiBound(NiPoint3(x, y, 0), 0.001f)) == 0, inside)
                << x << " " << y;
        }
    }
}

TEST(NiCameraGeometryTest, ScreenPolygonSlots)
{
    NiPointer<NiCamera> camera = new NiCamera;
    NiPoint3 corners[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    NiPointer<NiScreenPolygon> p[4];
    for (auto& polygon : p)
        polygon = new NiScreenPolygon(3, corners, nullptr, nullptr);
    camera->AddScreenPolygon(p[0]);
    camera->AddScreenPolygon(p[1]);
    camera->AddScreenPolygon(p[2]);
    camera->RemoveScreenPolygon(p[1]);
    EXPECT_EQ(p[1]->GetRefCount(), 1u); // the camera's reference is gone
    camera->RemoveScreenPolygon(p[1]);  // absent: ignored
    camera->AddScreenPolygon(p[3]);
    const NiCamera::ScreenPolygonArray& slots = camera->GetScreenPolygons();
    ASSERT_EQ(slots.GetSize(), 3u);
    EXPECT_EQ(slots.GetAt(1), p[3].Get());
    EXPECT_EQ(slots.GetEffectiveSize(), 3u);
}
