/*
 * Routes a triangle query to the routine held for the volume's kind and passes its answer back
 * unchanged. Yes-or-no tests and contact finds have separate tables, so a kind may have a routine
 * in one and none in the other. Both dispatchers read the tables on each call, so a routine
 * installed later takes effect at the next query.
 */
#include "engine/collision/NiBoundingVolumeRoutines.h"

NiBoundingVolumeTriangleTest NiBoundingVolumeTriangleTests[NiBoundingVolume::MAX_KINDS] = {};
NiBoundingVolumeTriangleFind NiBoundingVolumeTriangleFinds[NiBoundingVolume::MAX_KINDS] = {};
NiBoundingVolumeFactory NiBoundingVolumeCreateFromVertices = nullptr;

bool NiBoundingVolumeDispatch(float fTime, const NiBoundingVolume* pkVolume, const NiPoint3& kVolumeVelocity,
                              const NiPoint3& kV0, const NiPoint3& kV1, const NiPoint3& kV2,
                              const NiPoint3& kTriVelocity)
{
    if (!pkVolume)
        return false;
    const unsigned int uiKind = pkVolume->GetKind();
    // The range check must come first: a kind of 6 would otherwise index past the table's end.
    if (uiKind >= NiBoundingVolume::MAX_KINDS || !NiBoundingVolumeTriangleTests[uiKind])
        return false;
    return NiBoundingVolumeTriangleTests[uiKind](fTime, pkVolume, kVolumeVelocity, kV0, kV1, kV2,
                                                 kTriVelocity);
}

bool NiBoundingVolumeFindDispatch(float fTime, const NiBoundingVolume* pkVolume,
                                  const NiPoint3& kVolumeVelocity, const NiPoint3& kV0, const NiPoint3& kV1,
                                  const NiPoint3& kV2, const NiPoint3& kTriVelocity, float& fContactTime,
                                  NiPoint3& kContactPoint, bool bCalcNormals, NiPoint3& kNormal0,
                                  NiPoint3& kNormal1)
{
    if (!pkVolume)
        return false;
    const unsigned int uiKind = pkVolume->GetKind();
    // On this path the contact time, point and normals keep whatever the caller had in them.
    if (uiKind >= NiBoundingVolume::MAX_KINDS || !NiBoundingVolumeTriangleFinds[uiKind])
        return false;
    return NiBoundingVolumeTriangleFinds[uiKind](fTime, pkVolume, kVolumeVelocity, kV0, kV1, kV2,
                                                 kTriVelocity, fContactTime, kContactPoint, bCalcNormals,
                                                 kNormal0, kNormal1);
}
