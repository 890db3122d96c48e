// What the kit's own files share behind the opaque handles: Bullet's world and
// bodies for the car systems, and the hook that ends a body's cars with it.
#pragma once

#include "platform/physics/PhysicsKit.h"

#include <btBulletDynamicsCommon.h>

btDiscreteDynamicsWorld* PhysKitBulletWorld(PhysKitEnvironment* env);
btRigidBody* PhysKitBulletBody(PhysKitBody* body);
// The centre of mass in the body's own frame.
btVector3 PhysKitBulletShift(const PhysKitBody* body);
// The closest hit as PhysKitRayCast, never the body given; with drivableOnly
// only bodies a wheel may stand on (a car's wheel rays).
bool PhysKitRayCastExcept(const PhysKitEnvironment* env, const float start[3], const float direction[3],
                          float length, PhysKitRayHit& hit, const PhysKitBody* except,
                          bool drivableOnly = false);
// Deletes the cars whose chassis is the body (every car of the environment
// for null): a body or environment never outlives its cars.
void PhysKitDeleteCarsOf(PhysKitEnvironment* env, PhysKitBody* body);
