// Bounding sphere of the engine (centre, radius): fitting it to points,
// growing it to enclose another, placing it with a transform, and the tests
// of two spheres moving over a time step.
#pragma once

#include "engine/core/NiPoint3.h"

class NiTransform;

class NiBound {
public:
    NiPoint3 m_kCenter;
    float m_fRadius;

    constexpr NiBound() : m_kCenter(NiPoint3::ZERO), m_fRadius(0.0f) {}
    constexpr NiBound(const NiPoint3& kCenter, float fRadius) : m_kCenter(kCenter), m_fRadius(fRadius) {}

    const NiPoint3& GetCenter() const { return m_kCenter; }
    void SetCenter(const NiPoint3& kCenter) { m_kCenter = kCenter; }
    float GetRadius() const { return m_fRadius; }
    void SetRadius(float fRadius) { m_fRadius = fRadius; }
    void SetCenterAndRadius(const NiPoint3& kCenter, float fRadius)
    {
        m_kCenter = kCenter;
        m_fRadius = fRadius;
    }

    // Fits the sphere to the points: centre of their axis-aligned box, radius
    // to the farthest point. No points give centre zero and radius 0.
    void ComputeFromPoints(int count, const NiPoint3* points);
    // Grows this sphere to enclose the other.
    void Merge(const NiBound& other);
    // This sphere becomes the given one placed by the transform.
    void Transform(const NiBound& bound, const NiTransform& transform);

    // True when the spheres, each moving with its velocity, overlap or touch at
    // some time in [0, fTime].
    static bool TestMovingContact(float fTime, const NiBound& kB0, const NiPoint3& kV0, const NiBound& kB1,
                                  const NiPoint3& kV1);
    // Time and point of first contact within [0, fTime]; with bCalcNormals also
    // the unit normal of sphere 0 towards sphere 1 (zero when the centres
    // coincide) and its negative for sphere 1.
    static bool FindMovingContact(float fTime, const NiBound& kB0, const NiPoint3& kV0, const NiBound& kB1,
                                  const NiPoint3& kV1, float& fIntrTime, NiPoint3& kIntrPt, bool bCalcNormals,
                                  NiPoint3& kNormal0, NiPoint3& kNormal1);
};
