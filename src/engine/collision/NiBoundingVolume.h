// Collision volumes that a scene object may carry besides its bounding sphere,
// and the tables of contact routines by pair of volume kinds. The engine
// itself defines no kind and installs no routine; an extension adds both.
#pragma once

#include "engine/core/NiTArray.h"

class NiAVObject;
class NiPoint3;
class NiTransform;

class NiBoundingVolume {
public:
    enum : unsigned int {
        MAX_KINDS = 6,
        SPHERE_KIND = 0, // an object without a volume takes part as its world sphere
    };

    virtual ~NiBoundingVolume() = default;

    // The volume's kind, 0 to 5.
    virtual unsigned int GetKind() const = 0;
    // A new volume of the same kind and shape.
    virtual NiBoundingVolume* Clone() const = 0;
    // Places this (world) volume as the model volume moved by the transform.
    virtual void UpdateWorldData(const NiBoundingVolume& model, const NiTransform& world) = 0;
    virtual bool IsSameAs(const NiBoundingVolume& other) const = 0;
    virtual void AppendDebugStrings(NiTArray<char*>& strings) const = 0;
};

// Contact routines for a pair of volumes over a time step. A null volume
// stands for the object's world bounding sphere.
using NiBoundingVolumeTest = bool (*)(float time, NiAVObject* object0, NiBoundingVolume* volume0,
                                      NiAVObject* object1, NiBoundingVolume* volume1);
using NiBoundingVolumeFind = bool (*)(float time, NiAVObject* object0, NiBoundingVolume* volume0,
                                      NiAVObject* object1, NiBoundingVolume* volume1, float& contactTime,
                                      NiPoint3& contactPoint, bool calcNormals, NiPoint3& normal0,
                                      NiPoint3& normal1);
