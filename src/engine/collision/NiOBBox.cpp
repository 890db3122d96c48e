#include "engine/collision/NiOBBox.h"

#include "engine/collision/NiOBBRoot.h"
#include "engine/core/NiTransform.h"

#include <cmath>

NiOBBSweptAxes::NiOBBSweptAxes(const NiOBBox& kA, const NiOBBox& kB, const NiPoint3& kRelVelocity,
                               float fTimeStep)
    : m_kA(kA), m_kB(kB), m_fTimeStep(fTimeStep)
{
    const NiPoint3 kD = kB.m_kWorldCenter - kA.m_kWorldCenter;
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) {
            m_afC[i][j] = kA.m_akWorldAxis[i].Dot(kB.m_akWorldAxis[j]);
            m_afAbsC[i][j] = std::fabs(m_afC[i][j]);
        }
        m_afDA[i] = kD.Dot(kA.m_akWorldAxis[i]);
        m_afVA[i] = kRelVelocity.Dot(kA.m_akWorldAxis[i]);
        m_afDB[i] = kD.Dot(kB.m_akWorldAxis[i]);
        m_afVB[i] = kRelVelocity.Dot(kB.m_akWorldAxis[i]);
    }
}

void NiOBBSweptAxes::Get(int iAxis, float& fS0, float& fS1, float& fR) const
{
    const float* afEA = m_kA.m_afWorldExtent;
    const float* afEB = m_kB.m_afWorldExtent;
    const auto& c = m_afC;
    const auto& ac = m_afAbsC;
    float fSpeed;

    if (iAxis < 3) {
        const int k = iAxis;
        fR = afEA[k] + (afEB[0] * ac[k][0] + afEB[1] * ac[k][1] + afEB[2] * ac[k][2]);
        fS0 = m_afDA[k];
        fSpeed = m_afVA[k];
    } else if (iAxis < 6) {
        const int k = iAxis - 3;
        fR = (afEA[0] * ac[0][k] + afEA[1] * ac[1][k] + afEA[2] * ac[2][k]) + afEB[k];
        fS0 = m_afDB[k];
        fSpeed = m_afVB[k];
    } else {
        // A_i x B_j expressed in A's frame: -c[i2][j] A_i1 + c[i1][j] A_i2.
        const int i = (iAxis - 6) / 3;
        const int j = (iAxis - 6) % 3;
        const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
        fR = afEA[i1] * ac[i2][j] + afEA[i2] * ac[i1][j] + afEB[j1] * ac[i][j2] + afEB[j2] * ac[i][j1];
        fS0 = m_afDA[i2] * c[i1][j] - m_afDA[i1] * c[i2][j];
        fSpeed = m_afVA[i2] * c[i1][j] - m_afVA[i1] * c[i2][j];
    }
    fS1 = fS0 + m_fTimeStep * fSpeed;
}

namespace {

// Corner coordinate along one axis of the box whose corner leads in the
// direction of the given coefficient's sign; an exactly zero coefficient picks
// the middle.
inline float LeadingCoordinate(float fCoefficient, float fExtent)
{
    if (fCoefficient > 0.0f)
        return fExtent;
    if (fCoefficient < 0.0f)
        return -fExtent;
    return 0.0f;
}

} // namespace

bool NiOBBox::FindContactTime(const NiOBBox& kOther, const NiPoint3& kVelocity,
                              const NiPoint3& kOtherVelocity, float fTimeStep, float& fTime,
                              NiPoint3& kPoint) const
{
    const NiOBBox& kA = *this;
    const NiOBBox& kB = kOther;
    const NiOBBSweptAxes kAxes(kA, kB, kOtherVelocity - kVelocity, fTimeStep);

    float t = 0.0f;
    int iChosen = -1;
    float fSide = 0.0f;
    for (int iAxis = 0; iAxis < NiOBBSweptAxes::AXIS_COUNT; iAxis++) {
        float fS0, fS1, fR;
        kAxes.Get(iAxis, fS0, fS1, fR);
        float fEntry;
        float fAxisSide;
        if (fS0 > fR) {
            if (fS1 > fR)
                return false;
            // s1 <= R < s0, so the denominator is never zero.
            fEntry = (fR - fS0) * fTimeStep / (fS1 - fS0);
            fAxisSide = 1.0f;
        } else if (fS0 < -fR) {
            if (fS1 < -fR)
                return false;
            fEntry = (-fR - fS0) * fTimeStep / (fS1 - fS0);
            fAxisSide = -1.0f;
        } else {
            continue;
        }
        if (fEntry > t) {
            t = fEntry;
            iChosen = iAxis;
            fSide = fAxisSide;
        }
    }

    fTime = t;
    if (iChosen < 0) {
        // Overlapping at the start: no touching feature to report.
        kPoint = (kA.m_kWorldCenter + kB.m_kWorldCenter) * 0.5f;
        return true;
    }

    const NiPoint3 kCenterA = kA.m_kWorldCenter + kVelocity * t;
    const NiPoint3 kCenterB = kB.m_kWorldCenter + kOtherVelocity * t;
    const auto& c = kAxes.m_afC;

    if (iChosen < 3) {
        // Face of A: B's corner leading toward A (against the side).
        const int i = iChosen;
        kPoint = kCenterB;
        for (int j = 0; j < 3; j++)
            kPoint += kB.m_akWorldAxis[j] * LeadingCoordinate(-fSide * c[i][j], kB.m_afWorldExtent[j]);
        return true;
    }
    if (iChosen < 6) {
        // Face of B: A's corner leading toward B (along the side).
        const int j = iChosen - 3;
        kPoint = kCenterA;
        for (int i = 0; i < 3; i++)
            kPoint += kA.m_akWorldAxis[i] * LeadingCoordinate(fSide * c[i][j], kA.m_afWorldExtent[i]);
        return true;
    }

    // Edge of A along A_i against edge of B along B_j. With L = A_i x B_j:
    // L . A_i1 = -c[i2][j], L . A_i2 = c[i1][j], L . B_j1 = c[i][j2],
    // L . B_j2 = -c[i][j1]. A's edge leads along side x L, B's against it.
    const int i = (iChosen - 6) / 3;
    const int j = (iChosen - 6) % 3;
    const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;

    const NiPoint3 kEdgeA =
        kCenterA + kA.m_akWorldAxis[i1] * LeadingCoordinate(-fSide * c[i2][j], kA.m_afWorldExtent[i1]) +
        kA.m_akWorldAxis[i2] * LeadingCoordinate(fSide * c[i1][j], kA.m_afWorldExtent[i2]);
    const NiPoint3 kEdgeB =
        kCenterB + kB.m_akWorldAxis[j1] * LeadingCoordinate(-fSide * c[i][j2], kB.m_afWorldExtent[j1]) +
        kB.m_akWorldAxis[j2] * LeadingCoordinate(fSide * c[i][j1], kB.m_afWorldExtent[j2]);

    // Closest approach of the two edge lines (unit directions).
    const NiPoint3& kDirA = kA.m_akWorldAxis[i];
    const NiPoint3& kDirB = kB.m_akWorldAxis[j];
    const float fC = c[i][j];
    const float fDenom = 1.0f - fC * fC;
    float s = 0.0f;
    if (std::fabs(fDenom) > 1e-06f) {
        const NiPoint3 w = kEdgeA - kEdgeB;
        s = (fC * kDirB.Dot(w) - kDirA.Dot(w)) / fDenom;
    }
    kPoint = kEdgeA + kDirA * s;
    return true;
}

namespace {

// A box without an owner stands still over an empty step.
inline const NiPoint3& OwnerVelocity(const NiOBBox& kBox)
{
    return kBox.m_pkOwner ? kBox.m_pkOwner->m_kVelocity : NiPoint3::ZERO;
}

inline float OwnerTimeStep(const NiOBBox& kBox)
{
    return kBox.m_pkOwner ? kBox.m_pkOwner->m_fTimeStep : 0.0f;
}

} // namespace

void NiOBBox::Transform(const NiTransform& kXform)
{
    m_kWorldCenter = (kXform.m_Rotate * m_kCenter) * kXform.m_fScale + kXform.m_Translate;
    for (int k = 0; k < 3; k++) {
        m_akWorldAxis[k] = kXform.m_Rotate * m_akAxis[k];
        m_afWorldExtent[k] = kXform.m_fScale * m_afExtent[k];
    }
}

bool NiOBBox::Intersects(const NiOBBox& kOther) const { return Intersects(kOther, 0.0f); }

bool NiOBBox::Intersects(const NiOBBox& kOther, float fMargin) const
{
    // The axes of NiOBBSweptAxes in the same order and with the same
    // arithmetic, each computed only when the axes before it did not
    // separate: most pairs in a tree walk part on one of the first axes.
    const NiOBBox& kA = *this;
    const NiOBBox& kB = kOther;
    const NiPoint3 kV = OwnerVelocity(kB) - OwnerVelocity(kA);
    const float dt = OwnerTimeStep(kA);
    const NiPoint3 kD = kB.m_kWorldCenter - kA.m_kWorldCenter;
    const float* eA = kA.m_afWorldExtent;
    const float* eB = kB.m_afWorldExtent;
    float c[3][3], ac[3][3], afDA[3], afVA[3];

    for (int k = 0; k < 3; k++) {
        for (int j = 0; j < 3; j++) {
            c[k][j] = kA.m_akWorldAxis[k].Dot(kB.m_akWorldAxis[j]);
            ac[k][j] = std::fabs(c[k][j]);
        }
        afDA[k] = kD.Dot(kA.m_akWorldAxis[k]);
        afVA[k] = kV.Dot(kA.m_akWorldAxis[k]);
        const float fR = eA[k] + (eB[0] * ac[k][0] + eB[1] * ac[k][1] + eB[2] * ac[k][2]);
        const float fS0 = afDA[k];
        if (NiOBBSweptAxes::Separates(fS0, fS0 + dt * afVA[k], fR + fMargin))
            return false;
    }
    // A box whose centre lies inside the other at the start overlaps it
    // then, and no axis can part them: the answer is known. The check keeps
    // clear of the faces by far more than the rounding of the sums below.
    const float fClear = 1e-05f * (std::fabs(kD.x) + std::fabs(kD.y) + std::fabs(kD.z) + eA[0] + eA[1] +
                                   eA[2] + eB[0] + eB[1] + eB[2]);
    if (std::fabs(afDA[0]) <= eA[0] - fClear && std::fabs(afDA[1]) <= eA[1] - fClear &&
        std::fabs(afDA[2]) <= eA[2] - fClear)
        return true;
    float afDB[3];
    for (int k = 0; k < 3; k++)
        afDB[k] = kD.Dot(kB.m_akWorldAxis[k]);
    if (std::fabs(afDB[0]) <= eB[0] - fClear && std::fabs(afDB[1]) <= eB[1] - fClear &&
        std::fabs(afDB[2]) <= eB[2] - fClear)
        return true;

    for (int k = 0; k < 3; k++) {
        const float fR = (eA[0] * ac[0][k] + eA[1] * ac[1][k] + eA[2] * ac[2][k]) + eB[k];
        const float fS0 = afDB[k];
        if (NiOBBSweptAxes::Separates(fS0, fS0 + dt * kV.Dot(kB.m_akWorldAxis[k]), fR + fMargin))
            return false;
    }
    for (int i = 0; i < 3; i++) {
        const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; j++) {
            const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            const float fR =
                eA[i1] * ac[i2][j] + eA[i2] * ac[i1][j] + eB[j1] * ac[i][j2] + eB[j2] * ac[i][j1];
            const float fS0 = afDA[i2] * c[i1][j] - afDA[i1] * c[i2][j];
            const float fSpeed = afVA[i2] * c[i1][j] - afVA[i1] * c[i2][j];
            if (NiOBBSweptAxes::Separates(fS0, fS0 + dt * fSpeed, fR + fMargin))
                return false;
        }
    }
    return true;
}

bool NiOBBox::FindContactTime(const NiOBBox& kOther, float& fTime, NiPoint3& kPoint) const
{
    return FindContactTime(kOther, OwnerVelocity(*this), OwnerVelocity(kOther), OwnerTimeStep(*this), fTime,
                           kPoint);
}

void NiOBBox::NormalAt(const NiPoint3& kPoint, NiPoint3& kNormal) const
{
    const float* e = m_afWorldExtent;
    const float fLength = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
    if (fLength <= 1e-06f) {
        kNormal = m_akWorldAxis[0];
        return;
    }
    // A side that is flat relative to the box's size gives its axis.
    for (int k = 0; k < 3; k++) {
        if (e[k] / fLength <= 1e-04f) {
            kNormal = m_akWorldAxis[k];
            return;
        }
    }
    const NiPoint3 q = kPoint - m_kWorldCenter;
    NiPoint3 kSum = NiPoint3::ZERO;
    for (int k = 0; k < 3; k++)
        kSum += m_akWorldAxis[k] * (q.Dot(m_akWorldAxis[k]) / (e[k] * e[k]));
    kSum.Normalize();
    kNormal = kSum;
}

bool NiOBBox::IntersectsRay(const NiPoint3& kOrigin, const NiPoint3& kDir) const
{
    float fMin = -3.4028235e38f;
    float fMax = 3.4028235e38f;
    const NiPoint3 kToCenter = m_kWorldCenter - kOrigin;
    for (int k = 0; k < 3; k++) {
        const float e = kDir.Dot(m_akWorldAxis[k]);
        const float s = kToCenter.Dot(m_akWorldAxis[k]);
        const float fExtent = m_afWorldExtent[k];
        if (std::fabs(e) <= 1e-07f) {
            // Parallel to the slab: inside it or never.
            if (std::fabs(s) > fExtent)
                return false;
            continue;
        }
        float t0 = (s + fExtent) / e;
        float t1 = (s - fExtent) / e;
        if (t0 > t1) {
            const float t = t0;
            t0 = t1;
            t1 = t;
        }
        if (t0 > fMin)
            fMin = t0;
        if (t1 < fMax)
            fMax = t1;
        if (fMin > fMax || fMax < 0.0f)
            return false;
    }
    return true;
}
