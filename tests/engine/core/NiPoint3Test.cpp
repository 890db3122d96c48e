/*
 * Checks vector and plane arithmetic against results worked out by hand. Most comparisons are
 * exact; the array normaliser uses a fast approximate root and gets a tolerance. Degenerate input
 * must give zero vectors.
 */
#include "engine/core/NiPoint3.h"
#include "engine/core/NiPlane.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(NiPoint3Test, NormalizeThresholdAndResult)
{
    NiPoint3 kTiny(1e-7f, 0.0f, 0.0f);
    // A length of 1e-7 is under the threshold, so the vector is zeroed instead of scaled up.
    EXPECT_EQ(kTiny.Normalize(), 0.0f);
    EXPECT_EQ(kTiny, NiPoint3::ZERO);

    NiPoint3 kP(3.0f, 0.0f, 4.0f);
    // Returns the length before scaling: the root of 9 + 16 is 5, giving 3/5 and 4/5.
    EXPECT_EQ(kP.Normalize(), 5.0f);
    EXPECT_EQ(kP, NiPoint3(0.6f, 0.0f, 0.8f));
}

TEST(NiPoint3Test, CrossAndUnitCross)
{
    EXPECT_EQ(NiPoint3::UNIT_X.Cross(NiPoint3::UNIT_Y), NiPoint3::UNIT_Z);
    // The cross product is (0, -10, 0), then scaled to length 1.
    EXPECT_EQ(NiPoint3(2, 0, 0).UnitCross(NiPoint3(0, 0, 5)), NiPoint3(0, -1, 0));
    // Parallel vectors: zero, not a division by zero.
    EXPECT_EQ(NiPoint3(1, 2, 3).UnitCross(NiPoint3(2, 4, 6)), NiPoint3::ZERO);
}

TEST(NiPoint3Test, NormalizeArrayUsesStrideAndKeepsZero)
{
    // Points interleaved with a normal-sized float pad: a 16-byte stride.
    struct Vertex {
        NiPoint3 kPos;
        float fPad;
    } akVerts[3] = {{{0, 4, 0}, 7.0f}, {{0, 0, 0}, 7.0f}, {{3, 0, 4}, 7.0f}};
    NiPoint3::NormalizeArray(&akVerts[0].kPos, 3, sizeof(Vertex));

    EXPECT_EQ(akVerts[0].kPos, NiPoint3(0, 1, 0)); // 16 has an exact fast root
    EXPECT_EQ(akVerts[1].kPos, NiPoint3::ZERO);
    EXPECT_NEAR(akVerts[2].kPos.x, 0.6f, 0.6f / 128);
    EXPECT_NEAR(akVerts[2].kPos.z, 0.8f, 0.8f / 128);
    // An untouched pad shows that writes stay within each point.
    for (const Vertex& kV : akVerts)
        EXPECT_EQ(kV.fPad, 7.0f);
}

TEST(NiPoint3Test, AddScaledArray)
{
    NiPoint3 akDest[2] = {{1, 1, 1}, {0, 0, 0}};
    const NiPoint3 akSrc[2] = {{2, 4, 6}, {-1, 0, 1}};
    NiPoint3::AddScaledArray(akDest, 0.5f, akSrc, 2);
    // Adds to the destination: 1 + 0.5 * 2 = 2, then 3 and 4.
    EXPECT_EQ(akDest[0], NiPoint3(2, 3, 4));
    EXPECT_EQ(akDest[1], NiPoint3(-0.5f, 0, 0.5f));
}

TEST(NiPlaneTest, FromPointsAndCollinear)
{
    const NiPlane kPlane(NiPoint3(0, 0, 2), NiPoint3(1, 0, 2), NiPoint3(1, 1, 2));
    EXPECT_EQ(kPlane.m_kNormal, NiPoint3::UNIT_Z);
    EXPECT_EQ(kPlane.m_fConstant, 2.0f);
    // Height 7 minus the plane constant 2 gives 5.
    EXPECT_EQ(kPlane.Distance(NiPoint3(5, 5, 7)), 5.0f);

    const NiPlane kFlat(NiPoint3(0, 0, 0), NiPoint3(1, 1, 1), NiPoint3(2, 2, 2));
    EXPECT_EQ(kFlat.m_kNormal, NiPoint3::ZERO);
    EXPECT_EQ(kFlat.m_fConstant, 0.0f);

    char* pcText = NiPlane(NiPoint3(0, 1, 0), 2.5f).GetViewerString();
    EXPECT_STREQ(pcText, "(0,1,0), 2.5");
    // The text is allocated with new[] and belongs to the caller.
    delete[] pcText;
}
