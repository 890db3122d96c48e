// Collision queries of triangle geometry by collision mode, and the triangle
// tests they run.
#include "engine/geometry/NiTriBasedGeomCollision.h"

// Solves origin + t dir = p0 + u e1 + v e2 with u, v and t still scaled by the determinant, so
// misses return before any division. From (0.25, 0.25, 1) along (0, 0, -1) onto (0,0,0), (1,0,0),
// (0,1,0), the determinant is 1, u and v are 0.25 and t is 1.
bool IntersectRayTriangle(const NiPoint3& kOrigin, const NiPoint3& kDir, const NiPoint3& kP0, const NiPoint3& kP1,
                          const NiPoint3& kP2, bool bFrontOnly, NiPoint3& kPoint, float& fT, float& fU, float& fV)
{
    const NiPoint3 e1 = kP1 - kP0;
    const NiPoint3 e2 = kP2 - kP0;
    const NiPoint3 p = kDir.Cross(e2);
    const float fDet = e1.Dot(p);

    float u, v, t;
    if (fDet >= 1e-05f) {
        const NiPoint3 kT = kOrigin - kP0;
        u = kT.Dot(p);
        if (u < 0.0f || u > fDet)
            return false;
        const NiPoint3 q = kT.Cross(e1);
        v = kDir.Dot(q);
        if (v < 0.0f || u + v > fDet)
            return false;
        t = e2.Dot(q);
        if (t < 0.0f)
            return false;
    } else if (fDet <= -1e-05f) {
        // A negative determinant means the ray runs with e1 x e2, that is, from behind. The scaled
        // values change sign too, so each comparison is mirrored.
        if (bFrontOnly)
            return false;
        const NiPoint3 kT = kOrigin - kP0;
        u = kT.Dot(p);
        if (u > 0.0f || u < fDet)
            return false;
        const NiPoint3 q = kT.Cross(e1);
        v = kDir.Dot(q);
        if (v > 0.0f || u + v < fDet)
            return false;
        t = e2.Dot(q);
        if (t > 0.0f)
            return false;
    } else {
        return false; // parallel to the plane
    }

    // The outputs are written only on a hit.
    fU = u / fDet;
    fV = v / fDet;
    fT = t / fDet;
    kPoint = kOrigin + kDir * fT;
    return true;
}
