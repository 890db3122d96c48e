// Interface of a collision bounding volume and the table through which a
// triangle is tested against a volume of a given kind. No kind is installed by
// the engine itself; the table is an extension point.
#pragma once

#include "engine/core/NiPoint3.h"

class NiBoundingVolume {
public:
    // Kinds 0 to 5 index the routine tables.
    static constexpr unsigned int KIND_COUNT = 6;

    virtual ~NiBoundingVolume() = default;
    virtual unsigned int GetKind() const = 0;
};

// Does the triangle (v0, v1, v2), moving with fTriVelocity, touch the volume,
// moving with kVolumeVelocity, within the time step?
using NiBoundingVolumeTriangleTest = bool (*)(float fTime, const NiBoundingVolume* pkVolume,
                                              const NiPoint3& kVolumeVelocity, const NiPoint3& kV0,
                                              const NiPoint3& kV1, const NiPoint3& kV2,
                                              const NiPoint3& kTriVelocity);

// Routine per volume kind; empty unless an extension installs one.
extern NiBoundingVolumeTriangleTest NiBoundingVolumeTriangleTests[NiBoundingVolume::KIND_COUNT];

// Calls the routine registered for the volume's kind with the same arguments;
// false when the volume is null, its kind is unknown or no routine is installed.
bool NiBoundingVolumeDispatch(float fTime, const NiBoundingVolume* pkVolume,
                              const NiPoint3& kVolumeVelocity, const NiPoint3& kV0,
                              const NiPoint3& kV1, const NiPoint3& kV2, const NiPoint3& kTriVelocity);
