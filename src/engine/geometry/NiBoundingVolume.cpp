/*
 * Routes a triangle-against-volume test to the routine in the table slot for the volume's kind;
 * all slots start null, so one must be filled before a call can return anything but false.
 */
#include "engine/geometry/NiBoundingVolume.h"

NiBoundingVolumeTriangleTest NiBoundingVolumeTriangleTests[NiBoundingVolume::KIND_COUNT] = {};

bool NiBoundingVolumeDispatch(float fTime, const NiBoundingVolume* pkVolume,
                              const NiPoint3& kVolumeVelocity, const NiPoint3& kV0,
                              const NiPoint3& kV1, const NiPoint3& kV2, const NiPoint3& kTriVelocity)
{
    if (!pkVolume)
        return false;
    const unsigned int uiKind = pkVolume->GetKind();
    if (uiKind >= NiBoundingVolume::KIND_COUNT || !NiBoundingVolumeTriangleTests[uiKind])
        return false;
    return NiBoundingVolumeTriangleTests[uiKind](fTime, pkVolume, kVolumeVelocity, kV0, kV1, kV2,
                                                 kTriVelocity);
}
