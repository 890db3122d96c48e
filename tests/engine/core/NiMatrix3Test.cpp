/*
 * Pins down the matrix conventions and the failure behaviour that callers of NiMatrix3 depend on.
 * Rotations are checked by sign, by agreement between the ways of building them, and against
 * quaternions; then come inversion, products, reorthogonalising and eigenvectors. Results that
 * pass through rounding are mostly compared entry by entry with a tolerance, the others with plain
 * equality.
 */
#include "engine/core/NiMatrix3.h"
#include "engine/core/NiMath.h"
#include "engine/core/NiQuaternion.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
void ExpectMatrixNear(const NiMatrix3& kA, const NiMatrix3& kB, float fTol)
{
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            EXPECT_NEAR(kA.m_pEntry[r][c], kB.m_pEntry[r][c], fTol) << "entry " << r << "," << c;
}
} // namespace

TEST(NiMatrix3Test, RotationsFollowTheEngineConvention)
{
    NiMatrix3 kZ;
    kZ.SetRotationZ(NI_HALF_PI);
    // A quarter turn about Z takes +X to -Y, the opposite sense to the usual counter-clockwise
    // matrix for column vectors.
    const NiPoint3 p = kZ * NiPoint3::UNIT_X;
    EXPECT_NEAR(p.x, 0.0f, 1e-6f);
    EXPECT_NEAR(p.y, -1.0f, 1e-6f);
    EXPECT_NEAR(p.z, 0.0f, 1e-6f);

    // The axis form agrees with the single-axis forms, and ZXY is their product.
    NiMatrix3 kAxis, kX, kY, kEuler;
    kAxis.SetRotationAxis(0.7f, 1.0f, 0.0f, 0.0f);
    kX.SetRotationX(0.7f);
    ExpectMatrixNear(kAxis, kX, 1e-6f);
    kAxis.SetRotationAxis(-1.1f, 0.0f, 1.0f, 0.0f);
    kY.SetRotationY(-1.1f);
    ExpectMatrixNear(kAxis, kY, 1e-6f);

    kZ.SetRotationZ(0.3f);
    kX.SetRotationX(0.5f);
    kY.SetRotationY(0.9f);
    // The angles are passed in the order Z, X, Y, matching the order of the product.
    kEuler.FromEulerAnglesZXY(0.3f, 0.5f, 0.9f);
    EXPECT_TRUE(kEuler == kZ * kX * kY);
}

TEST(NiMatrix3Test, QuaternionRotationIsTransposeOfAxisRotation)
{
    // The axis (1, 2, 3) has squared length 1 + 4 + 9 = 14; dividing by the root makes it a unit
    // vector.
    const float fLen = std::sqrt(14.0f);
    const NiPoint3 kAxis(1.0f / fLen, 2.0f / fLen, 3.0f / fLen);
    NiQuaternion q;
    q.SetFromAngleAxis(1.2f, kAxis);
    NiMatrix3 kFromQuat, kAxisRot;
    q.ToRotation(kFromQuat);
    kAxisRot.SetRotationAxis(1.2f, kAxis.x, kAxis.y, kAxis.z);
    // The two classes turn in opposite senses for the same angle and axis, so code that mixes them
    // must transpose one side.
    ExpectMatrixNear(kFromQuat, kAxisRot.Transposed(), 1e-6f);
}

TEST(NiMatrix3Test, InvertFailsAtSmallDeterminant)
{
    // Two equal rows make the determinant 0. kSmall is invertible in theory, but its determinant
    // of 0.000001 is treated as singular, while 0.1 * 0.1 * 0.2 = 0.002 below is accepted.
    const NiMatrix3 kTwoRows(1, 2, 3, 1, 2, 3, 0, 1, 5);
    NiMatrix3 kSmall;
    kSmall.SetDiagonal(0.01f, 0.01f, 0.01f);
    for (const NiMatrix3& kM : {kTwoRows, kSmall}) {
        NiMatrix3 kOut;
        EXPECT_FALSE(kM.InvertTo(kOut));
        EXPECT_TRUE(kM.Inverted() == NiMatrix3::ZERO);
    }
    // The failed inverse keeps the unscaled adjugate.
    NiMatrix3 kAdj;
    // InvertTo writes to its output even when it returns false, so the result must be checked
    // before the matrix is used. Inverted has no flag and returns ZERO instead.
    kSmall.InvertTo(kAdj);
    EXPECT_EQ(kAdj.m_pEntry[0][0], 0.01f * 0.01f);

    NiMatrix3 kOk;
    kOk.SetDiagonal(0.1f, 0.1f, 0.2f);
    NiMatrix3 kInv;
    ASSERT_TRUE(kOk.InvertTo(kInv));
    ExpectMatrixNear(kOk * kInv, NiMatrix3::IDENTITY, 1e-6f);

    const NiMatrix3 kGeneral(2, 1, 0, -1, 3, 1, 0.5f, 0, 4);
    ExpectMatrixNear(kGeneral * kGeneral.Inverted(), NiMatrix3::IDENTITY, 1e-6f);
}

TEST(NiMatrix3Test, ProductsAndTransposes)
{
    const NiMatrix3 kA(1, 2, 3, 4, 5, 6, 7, 8, 10);
    const NiMatrix3 kB(0, 1, 0, -1, 0, 2, 3, 1, 1);
    EXPECT_TRUE(kA.TransposeTimes(kB) == kA.Transposed() * kB);
    const NiPoint3 p(1, -2, 0.5f);
    // p^T x A equals A^T x p.
    EXPECT_EQ(p * kA, kA.Transposed() * p);
    EXPECT_EQ(kA * p, NiPoint3(1 - 4 + 1.5f, 4 - 10 + 3, 7 - 16 + 5));
    EXPECT_TRUE(kA * 2.0f == NiMatrix3(2, 4, 6, 8, 10, 12, 14, 16, 20));

    NiMatrix3 kCols = NiMatrix3::ZERO;
    // The first argument is the column index: column 1 becomes (1, 2, 3) and column 2 (4, 5, 6),
    // so row 1 reads (0, 2, 5).
    kCols.SetColumn(1, 1, 2, 3);
    kCols.SetColumnPoint(2, NiPoint3(4, 5, 6));
    NiPoint3 kRow;
    kCols.GetRow(1, kRow);
    EXPECT_EQ(kRow, NiPoint3(0, 2, 5));
}

TEST(NiMatrix3Test, ReorthogonalizeRestoresRotationOrFailsEarly)
{
    NiMatrix3 kRot;
    kRot.FromEulerAnglesZXY(0.4f, -0.2f, 1.0f);
    NiMatrix3 kDrift = kRot;
    kDrift.m_pEntry[0][1] += 0.01f;
    kDrift.m_pEntry[2][0] -= 0.02f;
    ASSERT_TRUE(kDrift.Reorthogonalize());
    // The transpose times the matrix is the identity only when the columns are unit length and
    // perpendicular.
    ExpectMatrixNear(kDrift.TransposeTimes(kDrift), NiMatrix3::IDENTITY, 1e-6f);
    // The result is a rotation near the original, not the original itself; the tolerance leaves
    // room for the 0.01 and 0.02 errors added above.
    ExpectMatrixNear(kDrift, kRot, 0.03f);

    // Column 1 parallel to column 0: fails after normalising column 0 only.
    NiMatrix3 kBad(2, 4, 0, 0, 0, 0, 0, 0, 1);
    // Column 0 goes from (2, 0, 0) to (1, 0, 0), and column 1 has nothing left once its part along
    // column 0 is removed. A failed call thus leaves the matrix changed.
    EXPECT_FALSE(kBad.Reorthogonalize());
    EXPECT_TRUE(kBad == NiMatrix3(1, 4, 0, 0, 0, 0, 0, 0, 1));
}

TEST(NiMatrix3Test, EigenSolveDiagonalGivesAxes)
{
    NiMatrix3 kDiag;
    kDiag.SetDiagonal(3.0f, 1.0f, 2.0f);
    float afVal[3];
    NiPoint3 akVec[3];
    kDiag.EigenSolveSymmetric(afVal, akVec);
    // Eigenvalues keep the order of the diagonal and are not sorted by size.
    EXPECT_EQ(afVal[0], 3.0f);
    EXPECT_EQ(afVal[1], 1.0f);
    EXPECT_EQ(afVal[2], 2.0f);
    EXPECT_EQ(akVec[0], NiPoint3::UNIT_X);
    EXPECT_EQ(akVec[1], NiPoint3::UNIT_Y);
    EXPECT_EQ(akVec[2], NiPoint3::UNIT_Z);
}

TEST(NiMatrix3Test, EigenSolveSymmetricGivesRightHandedEigenframe)
{
    // The reduction path (non-zero m[0][2]) starts from a reflection.
    const NiMatrix3 kSym(4, 1, 2, 1, 3, 0.5f, 2, 0.5f, 5);
    float afVal[3];
    NiPoint3 akVec[3];
    kSym.EigenSolveSymmetric(afVal, akVec);
    for (int k = 0; k < 3; k++) {
        EXPECT_NEAR(akVec[k].Length(), 1.0f, 1e-5f);
        // Value k must belong to vector k: multiplying by the matrix has to equal scaling by the
        // eigenvalue.
        const NiPoint3 kMv = kSym * akVec[k];
        const NiPoint3 kLv = akVec[k] * afVal[k];
        EXPECT_NEAR(kMv.x, kLv.x, 1e-4f);
        EXPECT_NEAR(kMv.y, kLv.y, 1e-4f);
        EXPECT_NEAR(kMv.z, kLv.z, 1e-4f);
    }
    EXPECT_NEAR(akVec[0].Dot(akVec[1]), 0.0f, 1e-5f);
    // A reflection alone would make this triple product negative, so the solver has to make up for
    // it.
    EXPECT_GT(akVec[0].Cross(akVec[1]).Dot(akVec[2]), 0.0f);
}
