// Triangle-against-volume routines by volume kind, and the optional factory
// that makes a collision volume from a geometry's vertices. The engine itself
// installs none of them; they are extension points, and every route that
// finds one missing answers "no contact".
#pragma once

#include "engine/collision/NiBoundingVolume.h"
#include "engine/core/NiPoint3.h"

// Does the triangle (v0, v1, v2), moving with kTriVelocity, touch the volume,
// moving with kVolumeVelocity, within the time step?
using NiBoundingVolumeTriangleTest = bool (*)(float fTime, const NiBoundingVolume* pkVolume,
                                              const NiPoint3& kVolumeVelocity, const NiPoint3& kV0,
                                              const NiPoint3& kV1, const NiPoint3& kV2,
                                              const NiPoint3& kTriVelocity);

// The same with the time and point of first contact and, when asked, the
// normals of the volume's side and the triangle's side.
using NiBoundingVolumeTriangleFind = bool (*)(float fTime, const NiBoundingVolume* pkVolume,
                                              const NiPoint3& kVolumeVelocity, const NiPoint3& kV0,
                                              const NiPoint3& kV1, const NiPoint3& kV2,
                                              const NiPoint3& kTriVelocity, float& fContactTime,
                                              NiPoint3& kContactPoint, bool bCalcNormals, NiPoint3& kNormal0,
                                              NiPoint3& kNormal1);

// A model-space collision volume fitted to the vertices (null positions when
// the geometry withholds them); null when it makes none.
using NiBoundingVolumeFactory = NiBoundingVolume* (*)(unsigned short usVertices, const NiPoint3* pkVertex);

// Routines per volume kind; empty unless an extension installs some.
extern NiBoundingVolumeTriangleTest NiBoundingVolumeTriangleTests[NiBoundingVolume::MAX_KINDS];
extern NiBoundingVolumeTriangleFind NiBoundingVolumeTriangleFinds[NiBoundingVolume::MAX_KINDS];
extern NiBoundingVolumeFactory NiBoundingVolumeCreateFromVertices;

// Calls the test routine registered for the volume's kind with the same
// arguments; false when the volume is null, its kind is unknown or no routine
// is installed.
bool NiBoundingVolumeDispatch(float fTime, const NiBoundingVolume* pkVolume, const NiPoint3& kVolumeVelocity,
                              const NiPoint3& kV0, const NiPoint3& kV1, const NiPoint3& kV2,
                              const NiPoint3& kTriVelocity);

// The same for the contact routines.
bool NiBoundingVolumeFindDispatch(float fTime, const NiBoundingVolume* pkVolume,
                                  const NiPoint3& kVolumeVelocity, const NiPoint3& kV0, const NiPoint3& kV1,
                                  const NiPoint3& kV2, const NiPoint3& kTriVelocity, float& fContactTime,
                                  NiPoint3& kContactPoint, bool bCalcNormals, NiPoint3& kNormal0,
                                  NiPoint3& kNormal1);
