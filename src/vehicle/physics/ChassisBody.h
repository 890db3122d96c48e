// Reads and writes of a car's chassis body that every car controller makes
// the same way; a chassis without a body reads as massless and at rest, and
// ignores writes.
#pragma once

#include "engine/core/NiPoint3.h"
#include "physics/PhysicalObject.h"
#include "platform/physics/PhysicsKit.h"

inline float GetChassisBodyMass(const CPhysicalObject* chassis)
{
    return chassis->GetBody() ? PhysKitBodyGetMass(chassis->GetBody()) : 0.0f;
}

inline NiPoint3 GetChassisBodyVelocity(const CPhysicalObject* chassis)
{
    NiPoint3 v(0, 0, 0);
    if (chassis->GetBody())
        PhysKitBodyGetVelocity(chassis->GetBody(), &v.x);
    return v;
}

// The body's spin is kept.
inline void SetChassisBodyVelocity(const CPhysicalObject* chassis, const NiPoint3& velocity)
{
    PhysKitBody* body = chassis->GetBody();
    if (!body)
        return;
    NiPoint3 angular(0, 0, 0);
    PhysKitBodyGetAngularVelocity(body, &angular.x);
    PhysKitBodySetVelocities(body, &velocity.x, &angular.x);
}
