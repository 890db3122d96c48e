/*
 * Checks transforms against rules they must satisfy instead of stored results: a product against
 * two nested steps, an inverse against the round trip, and the batch routines against single
 * points. Results are compared exactly where the same arithmetic is expected and within a
 * tolerance elsewhere.
 */
#include "engine/core/NiTransform.h"
#include "engine/core/NiBatchTransform.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
NiTransform MakeTransform(float fZ, float fX, float fY, const NiPoint3& kT, float fScale)
{
    NiTransform kXf;
    kXf.m_Rotate.FromEulerAnglesZXY(fZ, fX, fY);
    kXf.m_Translate = kT;
    kXf.m_fScale = fScale;
    return kXf;
}

void ExpectPointNear(const NiPoint3& a, const NiPoint3& b, float fTol)
{
    EXPECT_NEAR(a.x, b.x, fTol);
    EXPECT_NEAR(a.y, b.y, fTol);
    EXPECT_NEAR(a.z, b.z, fTol);
}
} // namespace

TEST(NiTransformTest, CompositionAndInverse)
{
    const NiTransform kA = MakeTransform(0.3f, 0.1f, -0.7f, NiPoint3(1, 2, 3), 2.0f);
    const NiTransform kB = MakeTransform(-1.0f, 0.4f, 0.2f, NiPoint3(-4, 0.5f, 1), 0.5f);
    const NiPoint3 p(0.25f, -3.0f, 7.0f);

    // The product applies kB first and then kA.
    ExpectPointNear((kA * kB) * p, kA * (kB * p), 1e-5f);
    // Scales multiply, and 2.0 * 0.5 is exact in binary, so no tolerance is needed.
    EXPECT_EQ((kA * kB).m_fScale, 1.0f);

    NiTransform kInv;
    kA.Inverted(kInv);
    ExpectPointNear(kInv * (kA * p), p, 1e-5f);

    NiTransform kId;
    kId.MakeIdentity();
    EXPECT_FALSE(kId * kA != kA);
    NiTransform kMoved = kA;
    // Each change touches a single field, so != has to look at that field to notice it.
    kMoved.m_Translate.z += 1.0f;
    EXPECT_TRUE(kMoved != kA);
    kMoved = kA;
    kMoved.m_fScale = 3.0f;
    EXPECT_TRUE(kMoved != kA);
}

TEST(NiTransformTest, BatchRoutinesMatchPerPointTransform)
{
    const NiTransform kXf = MakeTransform(0.9f, -0.3f, 0.5f, NiPoint3(10, -20, 5), 1.5f);
    std::vector<NiPoint3> kIn;
    for (int i = 0; i < 100; i++)
        kIn.emplace_back(0.1f * i, -0.37f * i, 3.0f - 0.05f * i);

    std::vector<NiPoint3> kOut(kIn.size()), kPortable(kIn.size());
    // The batch routines take a 16-bit count, so one call covers at most 65535 points.
    const auto usCount = static_cast<unsigned short>(kIn.size());
    NiBatchTransformPoints(usCount, kIn.data(), kOut.data(), kXf);
    NiBatchTransformPointsPortable(usCount, kIn.data(), kPortable.data(), kXf);
    for (std::size_t i = 0; i < kIn.size(); i++) {
        ExpectPointNear(kOut[i], kXf * kIn[i], 1e-4f);
        // The per-point scale form is the transform's own formula, bit for bit.
        EXPECT_EQ(kPortable[i], kXf * kIn[i]);
    }

    NiBatchTransformVectors(usCount, kIn.data(), kOut.data(), kXf.m_Rotate);
    for (std::size_t i = 0; i < kIn.size(); i++)
        EXPECT_EQ(kOut[i], kXf.m_Rotate * kIn[i]);

    // In place works too.
    std::vector<NiPoint3> kInPlace = kIn;
    // Source and target are the same array, so a point must be read whole before its result is
    // written; otherwise the new x would enter the sums for y and z.
    NiBatchTransformPoints(usCount, kInPlace.data(), kInPlace.data(), kXf);
    NiBatchTransformPoints(usCount, kIn.data(), kOut.data(), kXf);
    EXPECT_EQ(kInPlace, kOut);
}
