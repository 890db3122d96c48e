#include "engine/collision/NiTriIntersector.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct Tri {
    NiPoint3 v[3];
};

struct Result {
    bool bTest;
    bool bFind;
    float fTime;
    NiPoint3 kPoint, kNormalA, kNormalB;
};

Result RunPair(const Tri& kA, const NiPoint3& kVA, const Tri& kB, const NiPoint3& kVB, float fStep)
{
    NiTriIntersector kInt;
    kInt.Set(&kA.v[0], &kA.v[1], &kA.v[2], &kVA, &kB.v[0], &kB.v[1], &kB.v[2], &kVB);
    Result r{};
    r.bTest = kInt.Test(fStep);
    r.fTime = -1.0f;
    r.bFind = kInt.Find(fStep, r.fTime, r.kPoint, 1, r.kNormalA, r.kNormalB);
    return r;
}

void ExpectNear(const NiPoint3& a, const NiPoint3& b, float fTol)
{
    EXPECT_NEAR(a.x, b.x, fTol);
    EXPECT_NEAR(a.y, b.y, fTol);
    EXPECT_NEAR(a.z, b.z, fTol);
}

bool Finite(const NiPoint3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

const NiPoint3 ZERO = NiPoint3::ZERO;
// A large triangle in the plane z = 0, normal +z.
const Tri FLOOR = {{{-4, -4, 0}, {4, -4, 0}, {0, 4, 0}}};

} // namespace

TEST(NiTriIntersectorTest, IntersectingAtRestGivesCentroidOfSmaller)
{
    // A small vertical triangle through the floor.
    const Tri kSmall = {{{0, -0.5f, -1}, {0, 0.5f, -1}, {0, 0, 1}}};
    const NiPoint3 kCentroid = (kSmall.v[0] + kSmall.v[1] + kSmall.v[2]) * (1.0f / 3.0f);

    for (bool bSmallFirst : {true, false}) {
        SCOPED_TRACE(bSmallFirst);
        const Result r =
            bSmallFirst ? RunPair(kSmall, ZERO, FLOOR, ZERO, 1.0f) : RunPair(FLOOR, ZERO, kSmall, ZERO, 1.0f);
        EXPECT_TRUE(r.bTest);
        ASSERT_TRUE(r.bFind);
        EXPECT_EQ(r.fTime, 0.0f);
        EXPECT_EQ(r.kPoint, kCentroid);
    }
    const Result r = RunPair(kSmall, ZERO, FLOOR, ZERO, 1.0f);
    EXPECT_EQ(r.kNormalA, NiPoint3::UNIT_X);
    EXPECT_EQ(r.kNormalB, NiPoint3::UNIT_Z);
}

TEST(NiTriIntersectorTest, ApartAtRestAndSeparatedMotion)
{
    const Tri kAbove = {{{0, -0.5f, 1}, {0, 0.5f, 1}, {0, 0, 2}}};
    Result r = RunPair(FLOOR, ZERO, kAbove, ZERO, 1.0f);
    EXPECT_FALSE(r.bTest);
    EXPECT_FALSE(r.bFind);

    // Falling, but the step ends before the gap of 1 is closed.
    r = RunPair(FLOOR, ZERO, kAbove, {0, 0, -0.9f}, 1.0f);
    EXPECT_FALSE(r.bTest);
    EXPECT_FALSE(r.bFind);

    // Moving sideways only: the normal axis separates at both ends.
    r = RunPair(FLOOR, ZERO, kAbove, {100, 0, 0}, 1.0f);
    EXPECT_FALSE(r.bTest);
    EXPECT_FALSE(r.bFind);
}

TEST(NiTriIntersectorTest, VertexStrikesFace)
{
    // B's lowest vertex falls onto the floor's face at time 0.5.
    const Tri kB = {{{0.5f, 0, 1}, {0.5f, -1, 2}, {0.5f, 1, 2}}};
    for (const NiPoint3& kVA : {ZERO, NiPoint3(0, 0, 1)}) {
        SCOPED_TRACE(kVA.z);
        const NiPoint3 kVB = NiPoint3(0, 0, -2) + kVA;
        const Result r = RunPair(FLOOR, kVA, kB, kVB, 1.0f);
        EXPECT_TRUE(r.bTest);
        ASSERT_TRUE(r.bFind);
        EXPECT_FLOAT_EQ(r.fTime, 0.5f);
        ExpectNear(r.kPoint, kB.v[0] + kVB * 0.5f, 1e-6f);
    }
}

TEST(NiTriIntersectorTest, EdgeMeetsEdge)
{
    // A's top edge along x at z = 0; B's bottom edge along y, falling onto it.
    const Tri kA = {{{-1, 0, 0}, {1, 0, 0}, {0, 0, -1}}};
    const Tri kB = {{{0, -1, 1}, {0, 1, 1}, {0, 0, 2}}};
    const Result r = RunPair(kA, ZERO, kB, {0, 0, -1}, 2.0f);
    EXPECT_TRUE(r.bTest);
    ASSERT_TRUE(r.bFind);
    EXPECT_FLOAT_EQ(r.fTime, 1.0f);
    ExpectNear(r.kPoint, ZERO, 1e-6f);
}

TEST(NiTriIntersectorTest, ParallelPlanesDecideInTheCommonPlane)
{
    // B parallel to the floor, one unit above, falling: the planes meet at 0.5.
    const Tri kB = {{{-1, -1, 1}, {1, -1, 1}, {0, 1, 1}}};
    Result r = RunPair(FLOOR, ZERO, kB, {0, 0, -2}, 1.0f);
    EXPECT_TRUE(r.bTest);
    ASSERT_TRUE(r.bFind);
    EXPECT_FLOAT_EQ(r.fTime, 0.5f);
    // Face on face: B's first vertex, which lies inside the floor, at the meeting.
    ExpectNear(r.kPoint, NiPoint3(-1, -1, 0), 1e-6f);

    // Sliding sideways as it falls: beside the floor when the planes meet at
    // 0.5, though over it by the end of the step. Only the meeting counts.
    const Tri kFar = {{{25, -1, 1}, {27, -1, 1}, {26, 1, 1}}};
    r = RunPair(FLOOR, ZERO, kFar, {-30, 0, -2}, 1.0f);
    EXPECT_FALSE(r.bTest);
    EXPECT_FALSE(r.bFind);
}

TEST(NiTriIntersectorTest, DegenerateTrianglesStayFinite)
{
    const Tri kPoint = {{{0, 0, 1}, {0, 0, 1}, {0, 0, 1}}};
    const Tri kLine = {{{-1, 0, 1}, {0, 0, 1}, {1, 0, 1}}};
    const Tri kNeedle = {{{0.2f, 0.1f, 2}, {0.2f, 0.1f, 2}, {0.3f, 0.1f, 3}}};
    for (const Tri* pkTri : {&kPoint, &kLine, &kNeedle}) {
        for (bool bFirst : {true, false}) {
            const NiPoint3 kFall(0, 0, -4);
            const Result r = bFirst ? RunPair(*pkTri, kFall, FLOOR, ZERO, 1.0f)
                                    : RunPair(FLOOR, ZERO, *pkTri, kFall, 1.0f);
            if (r.bFind) {
                EXPECT_TRUE(std::isfinite(r.fTime));
                EXPECT_TRUE(Finite(r.kPoint));
                EXPECT_TRUE(Finite(r.kNormalA));
                EXPECT_TRUE(Finite(r.kNormalB));
            }
        }
        // Both degenerate.
        const Result r = RunPair(*pkTri, ZERO, kLine, {0, 0, 0.5f}, 1.0f);
        if (r.bFind) {
            EXPECT_TRUE(std::isfinite(r.fTime));
            EXPECT_TRUE(Finite(r.kPoint));
        }
    }
}
