// Rigid transform with uniform scale: maps p to rotation x p x scale +
// translation. The scene graph keeps a local and a world one per object.
#pragma once

#include "engine/core/NiMatrix3.h"
#include "engine/core/NiPoint3.h"

class NiTransform {
public:
    NiMatrix3 m_Rotate;
    NiPoint3 m_Translate;
    float m_fScale;

    void MakeIdentity();

    // this x B: B applied first.
    NiTransform operator*(const NiTransform& kB) const;
    NiPoint3 operator*(const NiPoint3& p) const { return (m_Rotate * p) * m_fScale + m_Translate; }

    // The inverse of a transform with orthonormal rotation and non-zero scale.
    void Inverted(NiTransform& kOut) const;

    bool operator!=(const NiTransform& kB) const;
    bool operator==(const NiTransform& kB) const { return !(*this != kB); }
};
