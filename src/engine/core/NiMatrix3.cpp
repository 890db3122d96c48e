/*
 * Builds, multiplies, inverts and re-orthogonalises 3x3 matrices and solves symmetric ones for
 * their eigenvectors. The setters assemble a whole matrix and assign it, while the products gather
 * their entries in a local result, so a matrix can be assigned a product of itself. InvertTo
 * instead writes straight into the caller's matrix, and Reorthogonalize changes its own columns
 * step by step, so both can leave partial results behind when they return false.
 */
#include "engine/core/NiMatrix3.h"

#include <cassert>
#include <cmath>

void NiMatrix3::SetDiagonal(float fD0, float fD1, float fD2)
{
    *this = NiMatrix3(fD0, 0.0f, 0.0f, 0.0f, fD1, 0.0f, 0.0f, 0.0f, fD2);
}

void NiMatrix3::SetRotationX(float fAngle)
{
    const float c = std::cos(fAngle);
    const float s = std::sin(fAngle);
    *this = NiMatrix3(1.0f, 0.0f, 0.0f, 0.0f, c, s, 0.0f, -s, c);
}

void NiMatrix3::SetRotationY(float fAngle)
{
    const float c = std::cos(fAngle);
    const float s = std::sin(fAngle);
    *this = NiMatrix3(c, 0.0f, -s, 0.0f, 1.0f, 0.0f, s, 0.0f, c);
}

void NiMatrix3::SetRotationZ(float fAngle)
{
    const float c = std::cos(fAngle);
    const float s = std::sin(fAngle);
    *this = NiMatrix3(c, s, 0.0f, -s, c, 0.0f, 0.0f, 0.0f, 1.0f);
}

// The axis is used as given, so it must have unit length. With (0, 0, 1) the terms reduce to the
// matrix of SetRotationZ; with (0, 0, 2) and a quarter turn the last entry would be 4 instead of
// 1.
void NiMatrix3::SetRotationAxis(float fAngle, float x, float y, float z)
{
    const float c = std::cos(fAngle);
    const float s = std::sin(fAngle);
    const float t = 1.0f - c;
    *this = NiMatrix3(t * x * x + c, t * x * y + s * z, t * x * z - s * y, t * x * y - s * z, t * y * y + c,
                      t * y * z + s * x, t * x * z + s * y, t * y * z - s * x, t * z * z + c);
}

// With column vectors the rightmost factor acts first: the Y rotation, then X, then Z. Changing
// the order of the factors gives a different orientation.
void NiMatrix3::FromEulerAnglesZXY(float fZAngle, float fXAngle, float fYAngle)
{
    NiMatrix3 kZ, kX, kY;
    kZ.SetRotationZ(fZAngle);
    kX.SetRotationX(fXAngle);
    kY.SetRotationY(fYAngle);
    *this = kZ * kX * kY;
}

void NiMatrix3::GetRow(unsigned int uiRow, NiPoint3& kRow) const
{
    kRow = NiPoint3(m_pEntry[uiRow][0], m_pEntry[uiRow][1], m_pEntry[uiRow][2]);
}

void NiMatrix3::GetColumn(unsigned int uiCol, NiPoint3& kCol) const
{
    kCol = NiPoint3(m_pEntry[0][uiCol], m_pEntry[1][uiCol], m_pEntry[2][uiCol]);
}

void NiMatrix3::SetColumn(unsigned int uiCol, float fX, float fY, float fZ)
{
    assert(uiCol <= 2);
    // With NDEBUG the assert vanishes, and this test alone keeps a bad column from being written
    // outside its row.
    if (uiCol > 2)
        return;
    m_pEntry[0][uiCol] = fX;
    m_pEntry[1][uiCol] = fY;
    m_pEntry[2][uiCol] = fZ;
}

void NiMatrix3::SetColumnPoint(unsigned int uiCol, const NiPoint3& kCol)
{
    SetColumn(uiCol, kCol.x, kCol.y, kCol.z);
}

// The constructor takes its entries row by row, so the points are interleaved: the first row is
// the three x values.
void NiMatrix3::SetColumns(const NiPoint3& kCol0, const NiPoint3& kCol1, const NiPoint3& kCol2)
{
    *this = NiMatrix3(kCol0.x, kCol1.x, kCol2.x, kCol0.y, kCol1.y, kCol2.y, kCol0.z, kCol1.z, kCol2.z);
}

// There is no tolerance: 0 equals -0, but a matrix holding a NaN differs even from itself.
bool NiMatrix3::operator==(const NiMatrix3& m) const
{
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            if (m_pEntry[r][c] != m.m_pEntry[r][c])
                return false;
    return true;
}

NiMatrix3 NiMatrix3::operator*(const NiMatrix3& m) const
{
    NiMatrix3 kProd;
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            kProd.m_pEntry[r][c] = m_pEntry[r][0] * m.m_pEntry[0][c] + m_pEntry[r][1] * m.m_pEntry[1][c] +
                                   m_pEntry[r][2] * m.m_pEntry[2][c];
    return kProd;
}

NiMatrix3 NiMatrix3::operator*(float fScale) const
{
    NiMatrix3 kProd;
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            kProd.m_pEntry[r][c] = m_pEntry[r][c] * fScale;
    return kProd;
}

NiMatrix3 NiMatrix3::Transposed() const
{
    return NiMatrix3(m_pEntry[0][0], m_pEntry[1][0], m_pEntry[2][0], m_pEntry[0][1], m_pEntry[1][1],
                     m_pEntry[2][1], m_pEntry[0][2], m_pEntry[1][2], m_pEntry[2][2]);
}

// Entry (r, c) is column r of this matrix dotted with column c of m. For a pure rotation the
// transpose is the inverse, so this gives inverse times m without building the transpose.
NiMatrix3 NiMatrix3::TransposeTimes(const NiMatrix3& m) const
{
    NiMatrix3 kProd;
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            kProd.m_pEntry[r][c] = m_pEntry[0][r] * m.m_pEntry[0][c] + m_pEntry[1][r] * m.m_pEntry[1][c] +
                                   m_pEntry[2][r] * m.m_pEntry[2][c];
    return kProd;
}

// kOut must be a different matrix from this one, because its entries are written while the source
// entries are still being read.
bool NiMatrix3::InvertTo(NiMatrix3& kOut) const
{
    const auto& m = m_pEntry;
    // Adjugate: the transposed cofactors.
    kOut.m_pEntry[0][0] = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    kOut.m_pEntry[0][1] = m[0][2] * m[2][1] - m[0][1] * m[2][2];
    kOut.m_pEntry[0][2] = m[0][1] * m[1][2] - m[0][2] * m[1][1];
    kOut.m_pEntry[1][0] = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    kOut.m_pEntry[1][1] = m[0][0] * m[2][2] - m[0][2] * m[2][0];
    kOut.m_pEntry[1][2] = m[0][2] * m[1][0] - m[0][0] * m[1][2];
    kOut.m_pEntry[2][0] = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    kOut.m_pEntry[2][1] = m[0][1] * m[2][0] - m[0][0] * m[2][1];
    kOut.m_pEntry[2][2] = m[0][0] * m[1][1] - m[0][1] * m[1][0];

    // Expands along row 0, reusing the first adjugate column. For the diagonal 2, 4, 5 the first
    // cofactor is 20 and the determinant 40, so the inverse entry becomes 20 / 40 = 0.5.
    const float fDet =
        m[0][0] * kOut.m_pEntry[0][0] + m[0][1] * kOut.m_pEntry[1][0] + m[0][2] * kOut.m_pEntry[2][0];
    // The limit is absolute while the determinant goes with the cube of the scale: a uniform scale
    // of 0.005 gives 1.25e-7 and is refused.
    if (std::fabs(fDet) <= 1e-06f)
        return false;

    const float fInvDet = 1.0f / fDet;
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            kOut.m_pEntry[r][c] *= fInvDet;
    return true;
}

NiMatrix3 NiMatrix3::Inverted() const
{
    NiMatrix3 kInv;
    if (!InvertTo(kInv))
        return ZERO;
    return kInv;
}

// Column 0 keeps its direction, and each later column gives up the parts lying along the ones
// before it, so the column order decides which axis is trusted most.
bool NiMatrix3::Reorthogonalize()
{
    NiPoint3 kCol0, kCol1, kCol2;
    GetColumn(0, kCol0);
    GetColumn(1, kCol1);
    GetColumn(2, kCol2);

    float fLength = kCol0.Length();
    if (fLength < 1e-05f)
        return false;
    kCol0 = NiPoint3(kCol0.x / fLength, kCol0.y / fLength, kCol0.z / fLength);
    SetColumnPoint(0, kCol0);

    // The dot product is the full projection only because kCol0 already has unit length. Columns
    // (2, 0, 0) and (1, 1, 0) become (1, 0, 0) and (0, 1, 0). A column parallel to the first
    // shrinks to almost nothing and fails the length test.
    kCol1 -= kCol0 * kCol0.Dot(kCol1);
    fLength = kCol1.Length();
    if (fLength < 1e-05f)
        return false;
    kCol1 = NiPoint3(kCol1.x / fLength, kCol1.y / fLength, kCol1.z / fLength);
    SetColumnPoint(1, kCol1);

    kCol2 -= kCol0 * kCol0.Dot(kCol2);
    kCol2 -= kCol1 * kCol1.Dot(kCol2);
    fLength = kCol2.Length();
    if (fLength < 1e-05f)
        return false;
    kCol2 = NiPoint3(kCol2.x / fLength, kCol2.y / fLength, kCol2.z / fLength);
    SetColumnPoint(2, kCol2);
    return true;
}

// Only the diagonal and the entries above it are read; the lower triangle is taken to mirror them.
void NiMatrix3::EigenSolveSymmetric(float afEigenvalue[3], NiPoint3 akEigenvector[3]) const
{
    const auto& m = m_pEntry;
    float afDiag[3];
    float afSubd[3];
    float kRot[3][3];

    // Householder reduction to tridiagonal form.
    float b = m[0][1];
    float c = m[0][2];
    // Entry (0, 2) is the only one outside the tridiagonal band. When it is negligible the matrix
    // already has the wanted form and the rotation starts as identity.
    if (std::fabs(c) >= 1e-08f) {
        // The reflection folds both off-diagonal entries of row 0 into one: 3 and 4 give the
        // length 5 and the direction (0.6, 0.8).
        const float fEll = std::sqrt(b * b + c * c);
        b /= fEll;
        c /= fEll;
        const float q = 2.0f * b * m[1][2] + c * (m[2][2] - m[1][1]);
        afDiag[0] = m[0][0];
        afDiag[1] = m[1][1] + c * q;
        afDiag[2] = m[2][2] - c * q;
        afSubd[0] = fEll;
        afSubd[1] = m[1][2] - b * q;
        afSubd[2] = 0.0f;
        const float afRot[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, b, c}, {0.0f, c, -b}};
        for (int r = 0; r < 3; r++)
            for (int k = 0; k < 3; k++)
                kRot[r][k] = afRot[r][k];
    } else {
        afDiag[0] = m[0][0];
        afDiag[1] = m[1][1];
        afDiag[2] = m[2][2];
        afSubd[0] = b;
        afSubd[1] = m[1][2];
        afSubd[2] = 0.0f;
        for (int r = 0; r < 3; r++)
            for (int k = 0; k < 3; k++)
                kRot[r][k] = r == k ? 1.0f : 0.0f;
    }

    // QL iteration with implicit shifts, accumulating the rotations. A
    // diagonal entry that has not converged after 32 sweeps stops the solver
    // with what it has.
    bool bStopped = false;
    for (int i0 = 0; i0 < 3 && !bStopped; i0++) {
        int iIter;
        for (iIter = 0; iIter < 32; iIter++) {
            int i2;
            // Looks for the first coupling too small to change the sum of its two diagonal
            // neighbours in float arithmetic. Finding it at i0 means that eigenvalue is done;
            // otherwise the sweep covers i0 to i2.
            for (i2 = i0; i2 <= 1; i2++) {
                const float fSum = std::fabs(afDiag[i2]) + std::fabs(afDiag[i2 + 1]);
                if (std::fabs(afSubd[i2]) + fSum == fSum)
                    break;
            }
            if (i2 == i0)
                break;

            // The shift estimates an eigenvalue from the upper 2x2 block. For finite input the
            // divisor is not zero, since a zero coupling would have ended the search at i0. The
            // sign test below makes g and r add up instead of cancelling. Diagonal 2, 2 with
            // coupling 1 gives the shift 1, and one sweep ends with 1 and 3.
            float g = (afDiag[i0 + 1] - afDiag[i0]) / (2.0f * afSubd[i0]);
            float r = std::sqrt(g * g + 1.0f);
            if (g < 0.0f)
                g = afDiag[i2] - afDiag[i0] + afSubd[i0] / (g - r);
            else
                g = afDiag[i2] - afDiag[i0] + afSubd[i0] / (g + r);

            float fSin = 1.0f, fCos = 1.0f, p = 0.0f;
            for (int i3 = i2 - 1; i3 >= i0; i3--) {
                float f = fSin * afSubd[i3];
                const float fB = fCos * afSubd[i3];
                // Dividing by the larger of the two keeps the ratio within 1, so its square cannot
                // overflow.
                if (std::fabs(f) >= std::fabs(g)) {
                    fCos = g / f;
                    r = std::sqrt(fCos * fCos + 1.0f);
                    afSubd[i3 + 1] = f * r;
                    fSin = 1.0f / r;
                    fCos *= fSin;
                } else {
                    fSin = f / g;
                    r = std::sqrt(fSin * fSin + 1.0f);
                    afSubd[i3 + 1] = g * r;
                    fCos = 1.0f / r;
                    fSin *= fCos;
                }
                g = afDiag[i3 + 1] - p;
                r = (afDiag[i3] - g) * fSin + 2.0f * fB * fCos;
                p = fSin * r;
                afDiag[i3 + 1] = g + p;
                g = fCos * r - fB;

                // Applies the same rotation to two columns of kRot, which is how they turn into
                // eigenvectors. The old second column is kept in f because it is overwritten
                // before the first one is computed.
                for (int i4 = 0; i4 < 3; i4++) {
                    f = kRot[i4][i3 + 1];
                    kRot[i4][i3 + 1] = fSin * kRot[i4][i3] + fCos * f;
                    kRot[i4][i3] = fCos * kRot[i4][i3] - fSin * f;
                }
            }
            afDiag[i0] -= p;
            afSubd[i0] = g;
            // The first step of the sweep used this slot as scratch, so it is cleared to keep the
            // block separated from the rest.
            afSubd[i2] = 0.0f;
        }
        if (iIter == 32)
            bStopped = true;
    }

    for (int k = 0; k < 3; k++) {
        afEigenvalue[k] = afDiag[k];
        akEigenvector[k] = NiPoint3(kRot[0][k], kRot[1][k], kRot[2][k]);
    }

    // Keep the frame right-handed.
    const float fDet = akEigenvector[0].Dot(akEigenvector[1].Cross(akEigenvector[2]));
    // The reduction above may have been a reflection, with determinant -1, and the later rotations
    // keep that sign. A negated eigenvector still belongs to the same eigenvalue.
    if (fDet < 0.0f)
        akEigenvector[2] = -akEigenvector[2];
}
