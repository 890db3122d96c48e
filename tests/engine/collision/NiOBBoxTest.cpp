#include "engine/collision/NiOBBox.h"
#include "engine/collision/NiOBBRoot.h"
#include "engine/core/NiMatrix3.h"
#include "engine/core/NiTransform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

// A box placed in the world with the given rotation (columns are the axes).
NiOBBox MakeBox(const NiPoint3& kCenter, const NiMatrix3& kRot, float e0, float e1, float e2)
{
    NiOBBox kBox{};
    kBox.m_kCenter = kBox.m_kWorldCenter = kCenter;
    for (unsigned int k = 0; k < 3; k++) {
        kRot.GetColumn(k, kBox.m_akAxis[k]);
        kBox.m_akWorldAxis[k] = kBox.m_akAxis[k];
    }
    const float afE[3] = {e0, e1, e2};
    for (int k = 0; k < 3; k++)
        kBox.m_afExtent[k] = kBox.m_afWorldExtent[k] = afE[k];
    kBox.m_pkOwner = nullptr;
    return kBox;
}

NiOBBox MakeCube(const NiPoint3& kCenter, const NiMatrix3& kRot = NiMatrix3::IDENTITY)
{
    return MakeBox(kCenter, kRot, 1, 1, 1);
}

void ExpectNear(const NiPoint3& a, const NiPoint3& b, float fTol)
{
    EXPECT_NEAR(a.x, b.x, fTol);
    EXPECT_NEAR(a.y, b.y, fTol);
    EXPECT_NEAR(a.z, b.z, fTol);
}

const NiPoint3 ZERO = NiPoint3::ZERO;

} // namespace

TEST(NiOBBoxTest, OverlappingAtStartGivesTimeZeroAndMidpoint)
{
    const NiOBBox kA = MakeCube({0, 0, 0}), kB = MakeCube({1.5f, 0.5f, 0});
    float fTime = -1;
    NiPoint3 kPt;
    ASSERT_TRUE(kA.FindContactTime(kB, {1, 0, 0}, {-1, 2, 0}, 1.0f, fTime, kPt));
    EXPECT_EQ(fTime, 0.0f);
    EXPECT_EQ(kPt, NiPoint3(0.75f, 0.25f, 0));
}

TEST(NiOBBoxTest, SeparatedAtBothEndsOnOneSideNeverMeets)
{
    const NiOBBox kA = MakeCube({0, 0, 0});
    // Crosses A's extent along y during the step, but stays beyond it in x.
    const NiOBBox kB = MakeCube({3, -10, 0});
    float fTime;
    NiPoint3 kPt;
    EXPECT_FALSE(kA.FindContactTime(kB, ZERO, {0, 20, 0}, 1.0f, fTime, kPt));
    // Approaching, but the step ends first.
    EXPECT_FALSE(kA.FindContactTime(MakeCube({5, 0, 0}), ZERO, {-2.9f, 0, 0}, 1.0f, fTime, kPt));
    // Touching exactly on a face counts.
    ASSERT_TRUE(kA.FindContactTime(MakeCube({2, 0, 0}), ZERO, {0, 1, 0}, 1.0f, fTime, kPt));
    EXPECT_EQ(fTime, 0.0f);
}

TEST(NiOBBoxTest, FaceContactReportsTheLeadingFeature)
{
    const NiOBBox kA = MakeCube({0, 0, 0});
    float fTime;
    NiPoint3 kPt;

    // Axes parallel: zero coefficients put the point in the middle of B's face.
    ASSERT_TRUE(kA.FindContactTime(MakeCube({5, 0, 0}), ZERO, {-4, 0, 0}, 1.0f, fTime, kPt));
    EXPECT_EQ(fTime, 0.75f);
    EXPECT_EQ(kPt, NiPoint3(1, 0, 0));

    // A moving onto B: B's face towards A, advanced with B's velocity.
    ASSERT_TRUE(kA.FindContactTime(MakeCube({0, 0, -5}), {0, 0, -1}, {0, 0, 1}, 2.0f, fTime, kPt));
    EXPECT_EQ(fTime, 1.5f);
    EXPECT_EQ(kPt, NiPoint3(0, 0, -5 + 1.5f + 1));

    // B turned 45 degrees about z leads with a vertical edge; its middle is
    // reported (zero coefficient along z), touching A's face at x = 1.
    NiMatrix3 kRot;
    kRot.SetRotationZ(0.78539816f);
    ASSERT_TRUE(kA.FindContactTime(MakeCube({5, 0, 0}, kRot), ZERO, {-1, 0, 0}, 5.0f, fTime, kPt));
    EXPECT_NEAR(fTime, 5.0f - (1.0f + std::sqrt(2.0f)), 1e-5f);
    ExpectNear(kPt, NiPoint3(1, 0, 0), 1e-5f);

    // B's face against A's leading corner: A's vertex.
    NiMatrix3 kRotA;
    kRotA.FromEulerAnglesZXY(0.3f, 0.4f, 0.2f);
    const NiOBBox kTurned = MakeCube({0, 0, 0}, kRotA);
    const NiOBBox kWall = MakeBox({10, 0, 0}, NiMatrix3::IDENTITY, 1, 20, 20);
    ASSERT_TRUE(kTurned.FindContactTime(kWall, {1, 0, 0}, ZERO, 20.0f, fTime, kPt));
    EXPECT_NEAR(kPt.x, 9.0f, 1e-5f);
    // The reported point is a corner of A at the contact time.
    const NiPoint3 kLocal = kPt - NiPoint3(fTime, 0, 0);
    for (int k = 0; k < 3; k++)
        EXPECT_NEAR(std::fabs(kLocal.Dot(kTurned.m_akWorldAxis[k])), 1.0f, 1e-5f);
}

TEST(NiOBBoxTest, EdgeAgainstEdge)
{
    // A turned about x shows an edge along x on top; B turned about y shows an
    // edge along y underneath. B falls onto A: the edges cross at the origin's
    // vertical, at height sqrt 2.
    const float fQuarter = 0.78539816f;
    NiMatrix3 kRotA, kRotB;
    kRotA.SetRotationX(fQuarter);
    kRotB.SetRotationY(fQuarter);
    const NiOBBox kA = MakeCube({0, 0, 0}, kRotA);
    const NiOBBox kB = MakeCube({0, 0, 5}, kRotB);
    float fTime;
    NiPoint3 kPt;
    ASSERT_TRUE(kA.FindContactTime(kB, ZERO, {0, 0, -1}, 5.0f, fTime, kPt));
    const float fRoot2 = std::sqrt(2.0f);
    EXPECT_NEAR(fTime, 5.0f - 2.0f * fRoot2, 1e-5f);
    ExpectNear(kPt, NiPoint3(0, 0, fRoot2), 1e-5f);
}

TEST(NiOBBoxTest, SweptAxesAgreeWithTheStaticTest)
{
    // With zero relative velocity the axes are the plain static test: an
    // offset along a product axis separates two turned cubes that the face
    // axes alone would let overlap.
    NiMatrix3 kRotA, kRotB;
    kRotA.SetRotationX(0.78539816f);
    kRotB.SetRotationY(0.78539816f);
    const NiOBBox kA = MakeCube({0, 0, 0}, kRotA);
    const NiOBBox kB = MakeCube({0, 0, 2.9f}, kRotB);
    const NiOBBSweptAxes kAxes(kA, kB, ZERO, 1.0f);
    int iSeparating = -1;
    for (int k = 0; k < NiOBBSweptAxes::AXIS_COUNT && iSeparating < 0; k++) {
        float fS0, fS1, fR;
        kAxes.Get(k, fS0, fS1, fR);
        EXPECT_EQ(fS0, fS1);
        if (NiOBBSweptAxes::Separates(fS0, fS1, fR))
            iSeparating = k;
    }
    EXPECT_EQ(iSeparating, 6 + 1); // A_0 x B_1, the vertical
}

TEST(NiOBBoxTest, TransformPlacesTheWorldPart)
{
    NiOBBox kBox = MakeBox({1, 2, 3}, NiMatrix3::IDENTITY, 1, 2, 3);
    NiTransform kXform;
    kXform.m_Rotate.SetRotationZ(0.5f);
    kXform.m_Translate = {10, 0, 0};
    kXform.m_fScale = 2.0f;
    kBox.Transform(kXform);
    EXPECT_EQ(kBox.m_kWorldCenter, kXform * NiPoint3(1, 2, 3));
    EXPECT_EQ(kBox.m_akWorldAxis[1], kXform.m_Rotate * NiPoint3(0, 1, 0));
    EXPECT_EQ(kBox.m_afWorldExtent[2], 6.0f);
    EXPECT_EQ(kBox.m_kCenter, NiPoint3(1, 2, 3)); // the model part stays
}

TEST(NiOBBoxTest, IntersectsOverTheOwnersStep)
{
    NiOBBRoot kOwnerA(0, nullptr, nullptr, nullptr, 1);
    NiOBBRoot kOwnerB(0, nullptr, nullptr, nullptr, 1);
    kOwnerA.m_fTimeStep = 1.0f;
    NiOBBox kA = MakeCube({0, 0, 0});
    NiOBBox kB = MakeCube({2, 0, 0}); // touching on a face
    kA.m_pkOwner = &kOwnerA;
    kB.m_pkOwner = &kOwnerB;
    EXPECT_TRUE(kA.Intersects(kB));

    // Beyond x at both ends of the step while sweeping across y: apart.
    kB = MakeCube({3, -10, 0});
    kB.m_pkOwner = &kOwnerB;
    kOwnerB.m_kVelocity = {0, 20, 0};
    EXPECT_FALSE(kA.Intersects(kB));
    // Moving through A during the step: they meet; B's own step is not read.
    kOwnerB.m_kVelocity = {-6, 20, 0};
    EXPECT_TRUE(kA.Intersects(kB));
    kOwnerA.m_fTimeStep = 0.1f;
    kOwnerB.m_fTimeStep = 10.0f;
    EXPECT_FALSE(kA.Intersects(kB));

    float fTime;
    NiPoint3 kPt;
    kOwnerA.m_fTimeStep = 1.0f;
    kOwnerB.m_kVelocity = {-2, 0, 0};
    kB = MakeCube({3, 0, 0});
    kB.m_pkOwner = &kOwnerB;
    ASSERT_TRUE(kA.FindContactTime(kB, fTime, kPt));
    EXPECT_EQ(fTime, 0.5f);
}

TEST(NiOBBoxTest, NormalAtAPoint)
{
    struct Case {
        float e0, e1, e2;
        NiPoint3 kPoint;
        NiPoint3 kNormal;
    };
    const Case akCases[] = {
        {0, 0, 0, {5, 5, 5}, {1, 0, 0}},   // no size: axis 0
        {2, 1, 0, {5, 5, 5}, {0, 0, 1}},   // flat along axis 2
        {2, 0, 3, {5, 5, 5}, {0, 1, 0}},   // flat along axis 1
        {1, 1, 1, {1, 0, 0}, {1, 0, 0}},   // face of a cube
        {2, 1, 1, {0, -1, 0}, {0, -1, 0}}, // face of a long box
        {1, 1, 1, {0, 0, 0}, {0, 0, 0}},   // the centre has none
    };
    for (const Case& c : akCases) {
        const NiOBBox kBox = MakeBox({0, 0, 0}, NiMatrix3::IDENTITY, c.e0, c.e1, c.e2);
        NiPoint3 kNormal;
        kBox.NormalAt(c.kPoint, kNormal);
        ExpectNear(kNormal, c.kNormal, 1e-6f);
    }
    // A cube's corner: the diagonal.
    NiPoint3 kNormal;
    MakeCube({0, 0, 0}).NormalAt({1, 1, 1}, kNormal);
    const float f = 1.0f / std::sqrt(3.0f);
    ExpectNear(kNormal, {f, f, f}, 1e-6f);
}

TEST(NiOBBoxTest, SlabTestOfRays)
{
    const NiOBBox kBox = MakeBox({0, 0, 0}, NiMatrix3::IDENTITY, 1, 2, 3);
    struct Case {
        NiPoint3 kOrigin, kDir;
        bool bHit;
    };
    const Case akCases[] = {
        {{-5, 0, 0}, {1, 0, 0}, true},     // straight through
        {{5, 0, 0}, {1, 0, 0}, false},     // pointing away
        {{0.5f, 0, 0}, {1, 0, 0}, true},   // from inside
        {{-5, 1.9f, 0}, {1, 0, 0}, true},  // parallel to y's slab, inside it
        {{-5, 2.1f, 0}, {1, 0, 0}, false}, // parallel, outside it
        {{-5, -5, 0}, {1, 1, 0}, true},    // diagonal through the middle
        {{-5, 0, 0}, {1, 1, 0}, false},    // diagonal past the box
        {{-5, 0, 0}, {1, 0.5f, 0}, true},  // leaves through the side
    };
    for (const Case& c : akCases)
        EXPECT_EQ(kBox.IntersectsRay(c.kOrigin, c.kDir), c.bHit) << c.kOrigin.x << "," << c.kOrigin.y;
}

TEST(NiOBBoxTest, IntersectsAgreesWithEveryAxisOfTheSweep)
{
    // The early-out overlap test against the full list of axes, on random
    // turned boxes with random motion.
    std::mt19937 kRng(3);
    std::uniform_real_distribution<float> kU(-1.0f, 1.0f);
    NiOBBRoot kOwnerA(0, nullptr, nullptr, nullptr, 1);
    NiOBBRoot kOwnerB(0, nullptr, nullptr, nullptr, 1);
    kOwnerA.m_fTimeStep = 0.5f;
    int iOverlaps = 0;
    for (int i = 0; i < 5000; i++) {
        NiMatrix3 kRotA, kRotB;
        kRotA.FromEulerAnglesZXY(3 * kU(kRng), 3 * kU(kRng), 3 * kU(kRng));
        kRotB.FromEulerAnglesZXY(3 * kU(kRng), 3 * kU(kRng), 3 * kU(kRng));
        NiOBBox kA = MakeBox({0, 0, 0}, kRotA, 1 + kU(kRng), 1 + kU(kRng), 0.5f + 0.5f * kU(kRng));
        NiOBBox kB =
            MakeBox({4 * kU(kRng), 4 * kU(kRng), 4 * kU(kRng)}, kRotB, 1 + kU(kRng), 1 + kU(kRng), 0);
        kA.m_pkOwner = &kOwnerA;
        kB.m_pkOwner = &kOwnerB;
        kOwnerA.m_kVelocity = {2 * kU(kRng), 2 * kU(kRng), 0};
        kOwnerB.m_kVelocity = {2 * kU(kRng), 0, 2 * kU(kRng)};

        const NiOBBSweptAxes kAxes(kA, kB, kOwnerB.m_kVelocity - kOwnerA.m_kVelocity, 0.5f);
        bool bSeparated = false;
        for (int k = 0; k < NiOBBSweptAxes::AXIS_COUNT; k++) {
            float fS0, fS1, fR;
            kAxes.Get(k, fS0, fS1, fR);
            bSeparated = bSeparated || NiOBBSweptAxes::Separates(fS0, fS1, fR);
        }
        ASSERT_EQ(kA.Intersects(kB), !bSeparated) << "pair " << i;
        iOverlaps += bSeparated ? 0 : 1;
        // A margin only ever loosens the test.
        if (!bSeparated) {
            EXPECT_TRUE(kA.Intersects(kB, 0.1f));
        }
    }
    EXPECT_GT(iOverlaps, 250);
    EXPECT_LT(iOverlaps, 4500);
}
