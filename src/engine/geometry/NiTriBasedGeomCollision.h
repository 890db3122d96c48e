// Collision of triangle geometry: the ray-triangle test shared by the
// geometry's ray query and the collision-tree leaves, and the triangle loops
// behind the geometry's collision queries.
#pragma once

#include "engine/core/NiPoint3.h"

// Ray origin + t dir (t >= 0) against the triangle (p0, p1, p2). Rays nearly
// parallel to the plane miss; a triangle seen from behind is hit only when
// bFrontOnly is false. On a hit: the point, t, and the barycentric weights u
// of p1 and v of p2.
bool IntersectRayTriangle(const NiPoint3& kOrigin, const NiPoint3& kDir, const NiPoint3& kP0, const NiPoint3& kP1,
                          const NiPoint3& kP2, bool bFrontOnly, NiPoint3& kPoint, float& fT, float& fU, float& fV);
