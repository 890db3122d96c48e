// Contact tests of two bounding spheres moving with constant velocities over a
// time step: used for scene objects without finer collision data.
#include "engine/core/NiBound.h"

#include <cmath>

namespace {

// Quantities shared by both tests: relative motion of sphere 1 seen from 0.
struct MovingSpheres {
    NiPoint3 kD; // centre 1 - centre 0 at time 0
    NiPoint3 kV; // velocity 1 - velocity 0
    float a;     // V . V
    float b;     // D . V
    float fD2;   // D . D
    float fR;    // summed radii
    float fR2;

    MovingSpheres(const NiBound& kB0, const NiPoint3& kV0, const NiBound& kB1, const NiPoint3& kV1)
        : kD(kB1.m_kCenter - kB0.m_kCenter), kV(kV1 - kV0), a(kV.Dot(kV)), b(kD.Dot(kV)), fD2(kD.Dot(kD)),
          fR(kB0.m_fRadius + kB1.m_fRadius), fR2(fR * fR)
    {
    }
};

void ContactAtStart(const NiBound& kB0, const NiBound& kB1, const NiPoint3& kD, float& fIntrTime,
                    NiPoint3& kIntrPt, bool bCalcNormals, NiPoint3& kNormal0, NiPoint3& kNormal1)
{
    fIntrTime = 0.0f;
    kIntrPt = (kB0.m_kCenter + kB1.m_kCenter) * 0.5f;
    if (bCalcNormals) {
        kNormal0 = kD;
        kNormal0.Normalize();
        kNormal1 = -kNormal0;
    }
}

} // namespace

bool NiBound::TestMovingContact(float fTime, const NiBound& kB0, const NiPoint3& kV0, const NiBound& kB1,
                                const NiPoint3& kV1)
{
    const MovingSpheres s(kB0, kV0, kB1, kV1);

    // No relative motion, or moving apart: only an overlap at the start counts.
    if (s.a <= 0.0f || s.b > 0.0f)
        return s.fD2 <= s.fR2;

    // Closest approach beyond the step: the distance at the end decides.
    if (s.b < -s.a * fTime)
        return (2.0f * s.b + s.a * fTime) * fTime + s.fD2 <= s.fR2;

    // Closest approach within the step (squared distance there, times a).
    return s.a * s.fD2 - s.b * s.b <= s.a * s.fR2;
}

bool NiBound::FindMovingContact(float fTime, const NiBound& kB0, const NiPoint3& kV0, const NiBound& kB1,
                                const NiPoint3& kV1, float& fIntrTime, NiPoint3& kIntrPt, bool bCalcNormals,
                                NiPoint3& kNormal0, NiPoint3& kNormal1)
{
    const MovingSpheres s(kB0, kV0, kB1, kV1);

    if (s.a <= 0.0f || s.b > 0.0f) {
        if (s.fD2 > s.fR2)
            return false;
        ContactAtStart(kB0, kB1, s.kD, fIntrTime, kIntrPt, bCalcNormals, kNormal0, kNormal1);
        return true;
    }

    if (s.b < -s.a * fTime && (2.0f * s.b + s.a * fTime) * fTime + s.fD2 > s.fR2)
        return false;

    const float c = s.fD2 - s.fR2;
    const float fDisc = s.b * s.b - s.a * c;
    if (fDisc < 0.0f)
        return false;

    if (c <= 0.0f) {
        ContactAtStart(kB0, kB1, s.kD, fIntrTime, kIntrPt, bCalcNormals, kNormal0, kNormal1);
        return true;
    }

    // First root of |D + V u| = R (a > 0 here).
    float fT = -(std::sqrt(fDisc) + s.b) / s.a;
    if (fT < 0.0f)
        fT = 0.0f;
    else if (fT > fTime)
        fT = fTime;

    // The point on the segment between the centres at A's share of the radii;
    // two zero radii share it evenly.
    const NiPoint3 kDAtT = s.kD + s.kV * fT;
    const float fShare = s.fR > 0.0f ? kB0.m_fRadius / s.fR : 0.5f;
    fIntrTime = fT;
    kIntrPt = kB0.m_kCenter + kV0 * fT + kDAtT * fShare;
    if (bCalcNormals) {
        kNormal0 = kDAtT;
        kNormal0.Normalize();
        kNormal1 = -kNormal0;
    }
    return true;
}
