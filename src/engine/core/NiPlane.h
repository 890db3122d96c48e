// Plane of the engine: points p with normal . p = constant; normal . p -
// constant is the signed distance when the normal has unit length.
#pragma once

#include "engine/core/NiPoint3.h"

class NiPlane {
public:
    NiPoint3 m_kNormal;
    float m_fConstant;

    constexpr NiPlane() : m_kNormal(NiPoint3::ZERO), m_fConstant(0.0f) {}
    constexpr NiPlane(const NiPoint3& kNormal, float fConstant) : m_kNormal(kNormal), m_fConstant(fConstant)
    {
    }
    constexpr NiPlane(const NiPoint3& kNormal, const NiPoint3& kPoint)
        : m_kNormal(kNormal), m_fConstant(kNormal.Dot(kPoint))
    {
    }
    // Through three points, normal (p1 - p0) x (p2 - p1) made unit length
    // (zero for collinear points).
    NiPlane(const NiPoint3& kP0, const NiPoint3& kP1, const NiPoint3& kP2);

    const NiPoint3& GetNormal() const { return m_kNormal; }
    void SetNormal(const NiPoint3& kNormal) { m_kNormal = kNormal; }
    float GetConstant() const { return m_fConstant; }
    void SetConstant(float fConstant) { m_fConstant = fConstant; }
    float Distance(const NiPoint3& p) const { return m_kNormal.Dot(p) - m_fConstant; }

    // "(nx,ny,nz), c" in a new heap text; the caller frees it with delete[].
    char* GetViewerString() const;
};
