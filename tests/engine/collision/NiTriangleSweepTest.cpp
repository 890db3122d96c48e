#include "engine/collision/NiTriangleSweep.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace NiTriangleSweep;

namespace {

struct Tri {
    NiPoint3 v[3];
    const NiPoint3* p[3];
    Tri(const NiPoint3& a, const NiPoint3& b, const NiPoint3& c) : v{a, b, c}, p{&v[0], &v[1], &v[2]} {}
    Tri(const Tri&) = delete;
};

void ExpectNear(const NiPoint3& a, const NiPoint3& b, float fTol)
{
    EXPECT_NEAR(a.x, b.x, fTol);
    EXPECT_NEAR(a.y, b.y, fTol);
    EXPECT_NEAR(a.z, b.z, fTol);
}

const NiPoint3 ZERO = NiPoint3::ZERO;

} // namespace

TEST(NiTriangleSweepTest, Barycentric)
{
    const NiPoint3 w0(0, 0, 0), w1(2, 0, 0), w2(0, 2, 0);
    float af[3];
    ComputeBarycentric(w0, w1, w2, w0, af);
    EXPECT_EQ(af[0], 1.0f);
    EXPECT_EQ(af[1], 0.0f);
    EXPECT_EQ(af[2], 0.0f);
    ComputeBarycentric(w0, w1, w2, NiPoint3(0.5f, 0.5f, 3.0f), af); // measured in the plane
    EXPECT_FLOAT_EQ(af[0], 0.5f);
    EXPECT_FLOAT_EQ(af[1], 0.25f);
    EXPECT_FLOAT_EQ(af[2], 0.25f);
    // Zero area: no coordinates, nothing is inside.
    ComputeBarycentric(w0, w1, NiPoint3(4, 0, 0), NiPoint3(1, 0, 0), af);
    EXPECT_EQ(af[0], -1.0f);
    EXPECT_EQ(af[1], -1.0f);
    EXPECT_EQ(af[2], -1.0f);
}

TEST(NiTriangleSweepTest, StaticPiercingGivesTimeZeroOnThePiercedTriangle)
{
    const Tri kFloor({-2, -2, 0}, {2, -2, 0}, {0, 2, 0});
    const Tri kPost({0, -0.5f, -1}, {0, 0.5f, -1}, {0, 0, 1});
    float fTime = -1;
    NiPoint3 kPt;
    ASSERT_TRUE(FindTriangleContact(kFloor.p, ZERO, kPost.p, ZERO, 1.0f, fTime, kPt));
    EXPECT_EQ(fTime, 0.0f);
    // The post's edge B0-B2 pierces the floor.
    ExpectNear(kPt, NiPoint3(0, -0.25f, 0), 1e-6f);
}

TEST(NiTriangleSweepTest, FallingVertexLandsOnFace)
{
    const Tri kFloor({-2, -2, 0}, {2, -2, 0}, {0, 2, 0});
    const Tri kFall({0, 0, 1}, {0, -1, 2}, {0, 1, 2});
    float fTime;
    NiPoint3 kPt;
    // The floor rises while B falls: they meet at 0.25 at height 0.25.
    ASSERT_TRUE(FindTriangleContact(kFloor.p, {0, 0, 1}, kFall.p, {0, 0, -2}, 1.0f, fTime, kPt));
    EXPECT_FLOAT_EQ(fTime, 1.0f / 3.0f);
    ExpectNear(kPt, NiPoint3(0, 0, 1.0f / 3.0f), 1e-6f);

    EXPECT_FALSE(FindTriangleContact(kFloor.p, ZERO, kFall.p, {0, 0, -0.5f}, 1.0f, fTime, kPt));
    EXPECT_FALSE(FindTriangleContact(kFloor.p, ZERO, kFall.p, {3, 0, 0}, 1.0f, fTime, kPt));
}

TEST(NiTriangleSweepTest, TiesGoToTheFirstTrianglesEdges)
{
    // Two links of a chain: an edge of each pierces the other at time 0.
    const Tri kA({0, -1, 0}, {0, 1, 0}, {2, 0, 0});
    const Tri kB({1, 0, -1}, {1, 0, 1}, {-1, 0, 0});
    float fTime;
    NiPoint3 kPt;
    ASSERT_TRUE(FindTriangleContact(kA.p, ZERO, kB.p, ZERO, 1.0f, fTime, kPt));
    EXPECT_EQ(fTime, 0.0f);
    ExpectNear(kPt, NiPoint3(0, 0, 0), 1e-6f); // A's edge on B
    ASSERT_TRUE(FindTriangleContact(kB.p, ZERO, kA.p, ZERO, 1.0f, fTime, kPt));
    ExpectNear(kPt, NiPoint3(1, 0, 0), 1e-6f); // B's edge on A
}

TEST(NiTriangleSweepTest, EdgeInThePlaneIsItsOwnPiece)
{
    const Tri kStruck({-2, -2, 0}, {2, -2, 0}, {0, 2, 0});
    const NiPoint3 kNormal = (kStruck.v[1] - kStruck.v[0]).Cross(kStruck.v[2] - kStruck.v[0]);
    const float fConstant = kNormal.Dot(kStruck.v[0]);

    float fT0, fT1;
    NiPoint3 kP0, kP1;
    ASSERT_TRUE(SweepEdgeAgainstPlane(1.0f, kNormal, fConstant, {0, 0, 1}, {-5, 0, 0}, {0, 0, 0}, fT0, kP0,
                                      fT1, kP1));
    EXPECT_EQ(kP0, NiPoint3(-5, 0, 0));
    EXPECT_EQ(kP1, NiPoint3(0, 0, 0));
    EXPECT_EQ(fT0, 0.0f);
    EXPECT_EQ(fT1, 0.0f);

    // Entering through the side x = -1 (at y = 0) at time 0.
    float fBest = 3.4028235e38f;
    NiPoint3 kBest;
    ASSERT_TRUE(SweepEdgeAgainstTriangle({-5, 0, 0}, {0, 0, 0}, kStruck.p, kNormal, fConstant, {0, 0, 1},
                                         1.0f, fBest, kBest));
    EXPECT_EQ(fBest, 0.0f);
    ExpectNear(kBest, NiPoint3(-1, 0, 0), 1e-6f);

    // A later hit does not replace an earlier best.
    fBest = -1.0f;
    EXPECT_FALSE(SweepEdgeAgainstTriangle({-5, 0, 0}, {0, 0, 0}, kStruck.p, kNormal, fConstant, {0, 0, 1},
                                          1.0f, fBest, kBest));
    EXPECT_EQ(fBest, -1.0f);
}

TEST(NiTriangleSweepTest, SweptEdgeCrossingThePlaneMidStep)
{
    // A horizontal edge above the plane, falling through it: the piece is the
    // edge at the moment it reaches the plane.
    const NiPoint3 kNormal(0, 0, 2);
    float fT0, fT1;
    NiPoint3 kP0, kP1;
    ASSERT_TRUE(
        SweepEdgeAgainstPlane(2.0f, kNormal, 0.0f, {0, 0, -1}, {-1, 0, 1}, {1, 0, 1}, fT0, kP0, fT1, kP1));
    EXPECT_EQ(fT0, 1.0f);
    EXPECT_EQ(kP0, NiPoint3(-1, 0, 0));
    EXPECT_EQ(fT1, 1.0f);
    EXPECT_EQ(kP1, NiPoint3(1, 0, 0));

    EXPECT_FALSE(
        SweepEdgeAgainstPlane(0.5f, kNormal, 0.0f, {0, 0, -1}, {-1, 0, 1}, {1, 0, 1}, fT0, kP0, fT1, kP1));
}

TEST(NiTriangleSweepTest, DegenerateTrianglesGiveNoNaN)
{
    const Tri kFloor({-2, -2, 0}, {2, -2, 0}, {0, 2, 0});
    const Tri kFlat({0, 0, 1}, {0, 0, 2}, {0, 0, 3}); // a line
    const Tri kDot({0, 0, 1}, {0, 0, 1}, {0, 0, 1});  // a point
    for (const Tri* pkTri : {&kFlat, &kDot}) {
        for (bool bFirst : {true, false}) {
            float fTime = -1;
            NiPoint3 kPt(0, 0, 0);
            const bool bHit =
                bFirst ? FindTriangleContact(pkTri->p, {0, 0, -2}, kFloor.p, ZERO, 1.0f, fTime, kPt)
                       : FindTriangleContact(kFloor.p, ZERO, pkTri->p, {0, 0, -2}, 1.0f, fTime, kPt);
            // The lower end lands on the floor at 0.5 (its zero-length edges still
            // sweep a path); the floor's edges find no area to strike.
            ASSERT_TRUE(bHit);
            EXPECT_FLOAT_EQ(fTime, 0.5f);
            ExpectNear(kPt, NiPoint3(0, 0, 0), 1e-6f);
        }
    }
}
