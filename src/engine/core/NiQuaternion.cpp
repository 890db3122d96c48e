/*
 * Converts rotations between angle-axis, matrix and quaternion form and interpolates between
 * quaternions. Squad blends two FastSlerp results with a third call, using inner control points
 * such as Intermediate derives through Log and Exp. The formulas expect unit quaternions and do
 * not normalise their inputs; FastSlerp only pulls its result back towards unit length.
 */
#include "engine/core/NiQuaternion.h"

#include "engine/core/NiMath.h"
#include "engine/core/NiMatrix3.h"
#include "engine/core/NiPoint3.h"

#include <cmath>

namespace {
// Polynomial reciprocal square root about s = 0.959066 used by FastSlerp.
constexpr float SLERP_CENTRE = 0.959066f;
// 1.000311 / sqrt(c) and -0.5 / (sqrt(c) * c) * 1.000311 for c = SLERP_CENTRE,
// rounded to float; written out so that every compiler folds the same bits.
constexpr float s_fSlerpA = 0x1.057cc6p+0f;
constexpr float s_fSlerpF = -0x1.10a5e2p-1f;

// Cubic correction of the interpolation parameter, for t <= 0.5.
inline float CorrectParameter(float t, float fCos)
{
    const float fBase = 1.0f - 0.8227969f * fCos;
    const float k = 0.5854922f * (fBase * fBase);
    // The inner polynomial equals (2t - 1)(t - 1), so the correction vanishes at t = 0 and t = 0.5
    // and the two mirrored halves meet. With fCos = 0, t = 0.25 becomes about 0.305.
    return t * (k * ((2.0f * t - 3.0f) * t + 1.0f) + 1.0f);
}
} // namespace

void NiQuaternion::SetFromAngleAxis(float fAngle, const NiPoint3& kAxis)
{
    // The quaternion holds half the angle: a half turn gives w near 0 and the axis itself as x, y,
    // z.
    const float fHalf = 0.5f * fAngle;
    const float fSin = std::sin(fHalf);
    w = std::cos(fHalf);
    x = fSin * kAxis.x;
    y = fSin * kAxis.y;
    z = fSin * kAxis.z;
}

void NiQuaternion::ToRotation(NiMatrix3& kRot) const
{
    // Every term is a product of two components, so q and -q give the same matrix.
    const float fTx = 2.0f * x;
    const float fTy = 2.0f * y;
    const float fTz = 2.0f * z;
    const float fTwx = fTx * w;
    const float fTwy = fTy * w;
    const float fTwz = fTz * w;
    const float fTxx = fTx * x;
    const float fTxy = fTy * x;
    const float fTxz = fTz * x;
    const float fTyy = fTy * y;
    const float fTyz = fTz * y;
    const float fTzz = fTz * z;

    kRot = NiMatrix3(1.0f - fTyy - fTzz, fTxy - fTwz, fTxz + fTwy, fTxy + fTwz, 1.0f - fTxx - fTzz,
                     fTyz - fTwx, fTxz - fTwy, fTyz + fTwx, 1.0f - fTxx - fTyy);
}

void NiQuaternion::SetFromRotation(const NiMatrix3& kRot)
{
    const auto& m = kRot.m_pEntry;
    const float fTrace = m[0][0] + m[1][1] + m[2][2];
    // For a unit quaternion the trace is 4w² - 1, so this branch means |w| above 0.5 and a divisor
    // above 1.
    if (fTrace > 0.0f) {
        const float fRoot = std::sqrt(fTrace + 1.0f);
        w = 0.5f * fRoot;
        const float f = 0.5f / fRoot;
        x = (m[2][1] - m[1][2]) * f;
        y = (m[0][2] - m[2][0]) * f;
        z = (m[1][0] - m[0][1]) * f;
        return;
    }

    static constexpr int s_aiNext[3] = {1, 2, 0};
    // Otherwise the largest diagonal entry selects the largest of x, y and z, which keeps fRoot
    // well away from zero. A half turn about z has the diagonal -1, -1, 1: i = 2, fRoot = 2, z = 1
    // and w = 0.
    int i = 0;
    if (m[1][1] > m[0][0])
        i = 1;
    if (m[2][2] > m[i][i])
        i = 2;
    const int j = s_aiNext[i];
    const int k = s_aiNext[j];

    float* apfVec[3] = {&x, &y, &z};
    const float fRoot = std::sqrt(m[i][i] - m[j][j] - m[k][k] + 1.0f);
    *apfVec[i] = 0.5f * fRoot;
    const float f = 0.5f / fRoot;
    w = (m[k][j] - m[j][k]) * f;
    *apfVec[j] = (m[i][j] + m[j][i]) * f;
    *apfVec[k] = (m[i][k] + m[k][i]) * f;
}

NiQuaternion NiQuaternion::Log() const
{
    float fAngle;
    // Rounding can carry w slightly past 1 or -1, where acos would return NaN.
    if (w <= -1.0f)
        fAngle = NI_PI;
    else if (w >= 1.0f)
        fAngle = 0.0f;
    else
        fAngle = std::acos(w);

    const float fSin = std::sin(fAngle);
    const float fFactor = std::fabs(fSin) >= 0.001f ? fAngle / fSin : 1.0f;
    return {0.0f, fFactor * x, fFactor * y, fFactor * z};
}

NiQuaternion NiQuaternion::Exp() const
{
    const float fAngle = std::sqrt(x * x + y * y + z * z);
    const float fSin = std::sin(fAngle);
    // A zero vector part would divide 0 by 0; with the factor 1 it yields the identity.
    const float fFactor = std::fabs(fSin) >= 0.001f ? fSin / fAngle : 1.0f;
    return {std::cos(fAngle), fFactor * x, fFactor * y, fFactor * z};
}

NiQuaternion NiQuaternion::FastSlerp(float t, const NiQuaternion& p, const NiQuaternion& q)
{
    const float fCos = Dot(p, q);
    float fT;
    // The correction is made for t up to 0.5, so the upper half is mirrored: 0.75 is corrected as
    // 0.25 and subtracted from 1.
    if (t <= 0.5f)
        fT = CorrectParameter(t, fCos);
    else
        fT = 1.0f - CorrectParameter(1.0f - t, fCos);

    const NiQuaternion r = p + fT * (q - p);

    // Renormalise with the polynomial reciprocal root, refined for short results.
    const float s = Dot(r, r);
    float a = (s - SLERP_CENTRE) * s_fSlerpF + s_fSlerpA;
    // Each further step applies the same line to a * a * s, the squared length reached so far.
    // Perpendicular p and q at t = 0.5 give s = 0.5, so both steps run.
    if (s <= 0.915212f) {
        a = a * ((a * a * s - SLERP_CENTRE) * s_fSlerpF + s_fSlerpA);
        if (s <= 0.6521197f)
            a = a * ((a * a * s - SLERP_CENTRE) * s_fSlerpF + s_fSlerpA);
    }
    return a * r;
}

NiQuaternion NiQuaternion::Intermediate(const NiQuaternion& q0, const NiQuaternion& q1,
                                        const NiQuaternion& q2)
{
    // Both neighbours are taken relative to q1, which must be of unit length; if they lie
    // symmetrically about it, their logs cancel and the result is q1.
    const NiQuaternion kInv = q1.UnitInverse();
    const NiQuaternion kLog2 = (kInv * q2).Log();
    const NiQuaternion kLog0 = (kInv * q0).Log();
    // Log gives (0, v): the sum and the scaling act on v only.
    const NiQuaternion kArg(0.0f, -0.25f * (kLog2.x + kLog0.x), -0.25f * (kLog2.y + kLog0.y),
                            -0.25f * (kLog2.z + kLog0.z));
    return q1 * kArg.Exp();
}

NiQuaternion NiQuaternion::Squad(float t, const NiQuaternion& p, const NiQuaternion& a, const NiQuaternion& b,
                                 const NiQuaternion& q)
{
    // The outer parameter is 0 at both ends, leaving the p to q curve alone there, and peaks at
    // 0.5 for t = 0.5, where both curves weigh the same.
    return FastSlerp(2.0f * t * (1.0f - t), FastSlerp(t, p, q), FastSlerp(t, a, b));
}
