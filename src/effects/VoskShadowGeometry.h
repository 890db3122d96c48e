// Geometry shared by the decal shadows (projected quad and volume): the
// recursive clip of a ground triangle against a run of planes into a vertex
// array, the heading-aligned rectangle of the projected quad, and the point of
// a triangle nearest to a point.
#pragma once

#include "engine/core/NiMatrix3.h"
#include "engine/core/NiPlane.h"
#include "engine/core/NiPoint3.h"

#include <cstdint>

// Where clipped triangles go: three vertices each, up to the capacity.
struct CVoskShadowClipOutput {
    NiPoint3* m_pkVertices = nullptr;
    std::uint32_t m_uiUsed = 0;
    std::uint32_t m_uiCapacity = 0;
    // The volume's rule: a quadrilateral at the last plane goes in whole
    // (both triangles) or not at all.
    bool m_bWholeQuads = false;
};

// A point is kept on the negative side of every plane; a vertex closer than
// this to a plane lies on it and is kept as it is.
constexpr float kShadowClipEpsilon = 0.0001f;

// Clips the triangle against planes[first .. count - 1] and appends what
// lies inside; false when the output is full (what did not fit is dropped).
bool ShadowClipTriangle(const NiPoint3& a, const NiPoint3& b, const NiPoint3& c, const NiPlane* planes,
                        std::int32_t count, std::int32_t first, CVoskShadowClipOutput& out);

// The rectangle of a projected quad under an object whose parent has the
// world rotation and translation.
struct CVoskShadowQuadFrame {
    NiPoint3 m_kSide;    // horizontal, across the rectangle
    NiPoint3 m_kForward; // horizontal, along it
    NiPoint3 m_kCentre;
    NiPlane m_akPlanes[4];
};
// A tilted object keeps a rectangle at least 0.75 x width wide and 0.5 x
// length long; an axis standing vertical takes the rectangle's own direction
// instead of dividing by its zero horizontal part.
void ComputeShadowQuadFrame(const NiMatrix3& rotation, const NiPoint3& translation,
                            const NiPoint3& centreOffset, float width, float length,
                            CVoskShadowQuadFrame& frame);

// The point of the triangle nearest to p.
NiPoint3 ClosestPointOnTriangle(const NiPoint3& p, const NiPoint3& a, const NiPoint3& b, const NiPoint3& c);
