// Leaf boxes of the collision trees and their triangle tests.
#include "engine/collision/NiOBBLeaf.h"

#include "engine/collision/NiOBBRoot.h"
#include "engine/collision/NiRayQuery.h"
#include "engine/collision/NiTriBasedGeomCollision.h"
#include "engine/collision/NiTriangleSweep.h"
#include "engine/scene/NiAVObject.h"

// The base constructor leaves the box unfilled, so this body has to set its model part, world part
// and owner. The world vertices are kept as pointers, so that array must stay in place as long as
// the leaf is used.
NiOBBLeaf::NiOBBLeaf(const NiPoint3& kP0, const NiPoint3& kP1, const NiPoint3& kP2, const NiPoint3* pkWorld0,
                     const NiPoint3* pkWorld1, const NiPoint3* pkWorld2, NiOBBRoot* pkOwner)
    : NiOBBNode(true, BoxFilledLater{}), m_apkWorld{pkWorld0, pkWorld1, pkWorld2}
{
    NiOBBox& kBox = m_kBox;
    kBox.m_kCenter = (kP0 + kP1 + kP2) * (1.0f / 3.0f);

    // Axes from the first edge and the second edge made perpendicular to it;
    // a degenerate triangle leaves zero axes.
    kBox.m_akAxis[0] = kP1 - kP0;
    kBox.m_akAxis[0].Normalize();
    const NiPoint3 kE2 = kP2 - kP0;
    // Taking away the part along axis 0 relies on that axis having unit length already.
    kBox.m_akAxis[1] = kE2 - kBox.m_akAxis[0] * kE2.Dot(kBox.m_akAxis[0]);
    kBox.m_akAxis[1].Normalize();
    kBox.m_akAxis[2] = kBox.m_akAxis[0].Cross(kBox.m_akAxis[1]);

    const NiPoint3* apkCorner[3] = {&kP0, &kP1, &kP2};
    NiPoint3 kShift = NiPoint3::ZERO;
    for (int k = 0; k < 3; k++) {
        // Starting from zero is correct because the corners' offsets from the centroid sum to
        // zero, so the range along an axis includes zero.
        float fMin = 0.0f, fMax = 0.0f;
        for (const NiPoint3* pkCorner : apkCorner) {
            const float d = (*pkCorner - kBox.m_kCenter).Dot(kBox.m_akAxis[k]);
            if (d < fMin)
                fMin = d;
            if (d > fMax)
                fMax = d;
        }
        // For corners (0,0,0), (3,0,0), (0,3,0) the centroid is (1,1,0) and the offsets along axis
        // 0 run from -1 to 2. That gives an extent of 1.5 and a shift of 0.5; axis 1 does the
        // same, so the centre ends at (1.5,1.5,0).
        kBox.m_afExtent[k] = (fMax - fMin) * 0.5f;
        kShift += kBox.m_akAxis[k] * ((fMax + fMin) * 0.5f);
    }
    kBox.m_kCenter += kShift;

    // Until the box is placed, its world part equals the model part, as under an identity
    // transform.
    kBox.m_kWorldCenter = kBox.m_kCenter;
    for (int k = 0; k < 3; k++) {
        kBox.m_akWorldAxis[k] = kBox.m_akAxis[k];
        kBox.m_afWorldExtent[k] = kBox.m_afExtent[k];
    }
    kBox.m_pkOwner = pkOwner;
}

bool NiOBBLeaf::FindTriangleContact(const NiOBBLeaf& kOther, float& fTime, NiPoint3& kPoint) const
{
    const NiOBBRoot* pkOwner = m_kBox.m_pkOwner;
    const NiOBBRoot* pkOtherOwner = kOther.m_kBox.m_pkOwner;
    const NiPoint3& kVelocity = pkOwner ? pkOwner->m_kVelocity : NiPoint3::ZERO;
    const NiPoint3& kOtherVelocity = pkOtherOwner ? pkOtherOwner->m_kVelocity : NiPoint3::ZERO;
    // The step comes from this leaf's owner; the other owner supplies just its velocity. Without
    // an owner the triangle counts as at rest, and here the step is 0.
    const float fTimeStep = pkOwner ? pkOwner->m_fTimeStep : 0.0f;
    return NiTriangleSweep::FindTriangleContact(m_apkWorld, kVelocity, kOther.m_apkWorld, kOtherVelocity,
                                                fTimeStep, fTime, kPoint);
}

bool NiOBBLeaf::IntersectRay(const NiPoint3& w0, const NiPoint3& w1, const NiPoint3& w2,
                             const NiPoint3& kOrigin, const NiPoint3& kDir, NiRayQuery& kQuery,
                             NiAVObject* pkGeom)
{
    NiPoint3 kPoint;
    float t, u, v;
    if (!IntersectRayTriangle(kOrigin, kDir, w0, w1, w2, kQuery.m_bFrontOnly, kPoint, t, u, v))
        return false;
    AddRayResult(w0, w1, w2, kPoint, t, kQuery, pkGeom);
    return true;
}

void NiOBBLeaf::AddRayResult(const NiPoint3& w0, const NiPoint3& w1, const NiPoint3& w2,
                             const NiPoint3& kPoint, float fT, NiRayQuery& kQuery, NiAVObject* pkGeom)
{
    NiRayQueryResult* pkResult = new NiRayQueryResult(pkGeom);
    pkResult->m_kIntersect = kPoint;
    pkResult->m_fDistance = fT;
    if (kQuery.m_bWantNormal) {
        // The corner order sets the direction: (0,0,0), (1,0,0), (0,1,0) give +z, and swapping the
        // last two gives -z.
        pkResult->m_kNormal = (w1 - w0).Cross(w2 - w0);
        pkResult->m_kNormal.Normalize();
    }
    kQuery.AddResult(pkResult);
}
