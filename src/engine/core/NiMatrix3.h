// 3x3 single-precision matrix of the engine: rotations, their products and
// inverses, re-orthogonalising after blends, and the symmetric eigen solver
// used to fit oriented boxes. Stored row-major; multiplies column vectors.
#pragma once

#include "engine/core/NiPoint3.h"

class NiStream;

class NiMatrix3 {
public:
    // Entry (row r, column c).
    float m_pEntry[3][3];

    NiMatrix3() = default;
    constexpr NiMatrix3(float m00, float m01, float m02, float m10, float m11, float m12, float m20,
                        float m21, float m22)
        : m_pEntry{{m00, m01, m02}, {m10, m11, m12}, {m20, m21, m22}}
    {
    }

    static const NiMatrix3 ZERO;
    static const NiMatrix3 IDENTITY;

    constexpr float GetEntry(unsigned int uiRow, unsigned int uiCol) const { return m_pEntry[uiRow][uiCol]; }
    constexpr void SetEntry(unsigned int uiRow, unsigned int uiCol, float fValue)
    {
        m_pEntry[uiRow][uiCol] = fValue;
    }

    void SetIdentity() { *this = IDENTITY; }
    void SetDiagonal(float fD0, float fD1, float fD2);
    // Engine rotations: SetRotationZ(a) maps (1, 0, 0) to (cos a, -sin a, 0).
    void SetRotationX(float fAngle);
    void SetRotationY(float fAngle);
    void SetRotationZ(float fAngle);
    // Rotation about a unit axis, the transpose of the quaternion's rotation.
    void SetRotationAxis(float fAngle, float fX, float fY, float fZ);
    // Z(z) x X(x) x Y(y).
    void FromEulerAnglesZXY(float fZAngle, float fXAngle, float fYAngle);

    void GetRow(unsigned int uiRow, NiPoint3& kRow) const;
    void GetColumn(unsigned int uiCol, NiPoint3& kCol) const;
    // A column above 2 is a programming error: asserted, and ignored.
    void SetColumn(unsigned int uiCol, float fX, float fY, float fZ);
    void SetColumnPoint(unsigned int uiCol, const NiPoint3& kCol);
    void SetColumns(const NiPoint3& kCol0, const NiPoint3& kCol1, const NiPoint3& kCol2);

    // Exact entry-wise equality.
    bool operator==(const NiMatrix3& m) const;
    bool operator!=(const NiMatrix3& m) const { return !(*this == m); }

    NiMatrix3 operator*(const NiMatrix3& m) const;
    NiMatrix3 operator*(float fScale) const;
    NiPoint3 operator*(const NiPoint3& p) const
    {
        return {m_pEntry[0][0] * p.x + m_pEntry[0][1] * p.y + m_pEntry[0][2] * p.z,
                m_pEntry[1][0] * p.x + m_pEntry[1][1] * p.y + m_pEntry[1][2] * p.z,
                m_pEntry[2][0] * p.x + m_pEntry[2][1] * p.y + m_pEntry[2][2] * p.z};
    }
    // Row vector times matrix: component j = sum over i of p_i m[i][j].
    friend NiPoint3 operator*(const NiPoint3& p, const NiMatrix3& m)
    {
        return {p.x * m.m_pEntry[0][0] + p.y * m.m_pEntry[1][0] + p.z * m.m_pEntry[2][0],
                p.x * m.m_pEntry[0][1] + p.y * m.m_pEntry[1][1] + p.z * m.m_pEntry[2][1],
                p.x * m.m_pEntry[0][2] + p.y * m.m_pEntry[1][2] + p.z * m.m_pEntry[2][2]};
    }

    NiMatrix3 Transposed() const;
    // this^T x m.
    NiMatrix3 TransposeTimes(const NiMatrix3& m) const;

    // Writes the inverse to kOut; false (kOut holds the unscaled adjugate)
    // when |determinant| <= 1e-6.
    bool InvertTo(NiMatrix3& kOut) const;
    // The inverse, or ZERO when InvertTo fails.
    NiMatrix3 Inverted() const;

    // Gram-Schmidt over the columns; false at once when a column's length
    // falls below 1e-5 (the columns done so far stay changed).
    bool Reorthogonalize();

    // Eigenvalues (unsorted) and unit eigenvectors of a symmetric matrix; the
    // eigenvectors form a right-handed frame.
    void EigenSolveSymmetric(float afEigenvalue[3], NiPoint3 akEigenvector[3]) const;

    // Scene-file form: nine floats, row by row.
    void ReadFromStream(NiStream& stream);
    void WriteToStream(NiStream& stream) const;
};

inline constexpr NiMatrix3 NiMatrix3::ZERO{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
inline constexpr NiMatrix3 NiMatrix3::IDENTITY{1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
