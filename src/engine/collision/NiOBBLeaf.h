// Leaf of an oriented-box collision tree: the flat box of one triangle and
// pointers to the triangle's three entries of the geometry's world-vertex
// array, for the triangle contact and ray tests at the bottom of the tree.
#pragma once

#include "engine/collision/NiOBBNode.h"

class NiOBBLeaf : public NiOBBNode {
public:
    // Box over the model triangle (p0, p1, p2): centred on the centroid, axis
    // 0 along the first edge, axis 2 the winding normal, flat along it.
    NiOBBLeaf(const NiPoint3& kP0, const NiPoint3& kP1, const NiPoint3& kP2, const NiPoint3* pkWorld0,
              const NiPoint3* pkWorld1, const NiPoint3* pkWorld2, NiOBBRoot* pkOwner);

    bool IsLeaf() const override { return true; }

    // Time and point of first contact of the two moving triangles over this
    // owner's time step; false when they do not meet.
    bool FindTriangleContact(const NiOBBLeaf& kOther, float& fTime, NiPoint3& kPoint) const;

    // Ray against the triangle's world vertices; on a hit adds a result
    // record (point, distance, face normal when wanted) to the query.
    bool IntersectRay(const NiPoint3& kOrigin, const NiPoint3& kDir, NiRayQuery& kQuery,
                      NiAVObject* pkGeom) const
    {
        return IntersectRay(*m_apkWorld[0], *m_apkWorld[1], *m_apkWorld[2], kOrigin, kDir, kQuery, pkGeom);
    }
    static bool IntersectRay(const NiPoint3& w0, const NiPoint3& w1, const NiPoint3& w2,
                             const NiPoint3& kOrigin, const NiPoint3& kDir, NiRayQuery& kQuery,
                             NiAVObject* pkGeom);
    // The result record of a hit on the triangle (w0, w1, w2) at the point,
    // t along the ray, added to the query.
    static void AddRayResult(const NiPoint3& w0, const NiPoint3& w1, const NiPoint3& w2,
                             const NiPoint3& kPoint, float fT, NiRayQuery& kQuery, NiAVObject* pkGeom);

    const NiPoint3* m_apkWorld[3];
    std::uint16_t m_usRank = 0; // place among the leaves in the walks' order
};
