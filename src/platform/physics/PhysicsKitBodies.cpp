// The kit's bodies: rigid bodies, balls, phantoms, their poses, velocities
// and states (see PhysicsKit.h).
#include "platform/physics/PhysicsKit.h"

#include "platform/physics/PhysicsKitInternal.h"

#include <algorithm>
#include <cmath>

using namespace physkit;

namespace {

// Treats the shape as a solid box filling its bounding box, in the shape's own frame, and gives
// the diagonal inertia m/12 * (sum of the two other squared sides). Sides 2, 4, 6 with mass 12
// give (16+36, 4+36, 4+16) = (52, 40, 20). PhysKitCreateBody takes this for concave shapes,
// triangle soups having no volume of their own to integrate. Only the sides count, not where the
// box lies relative to the origin.
btVector3 BoxInertia(btCollisionShape* shape, float mass)
{
    btVector3 lo, hi;
    shape->getAabb(btTransform::getIdentity(), lo, hi);
    const btVector3 d = hi - lo;
    return btVector3(d.y() * d.y() + d.z() * d.z(), d.x() * d.x() + d.z() * d.z(),
                     d.x() * d.x() + d.y() * d.y()) *
           (mass / 12.0f);
}

} // namespace

// Bullet puts a rigid body's origin at its mass centre, while callers give poses at the body's own
// origin. m_kShift, the mass centre in the own frame, bridges the two here and in every pose and
// velocity function below. A missing shape or a non-finite pose gives null before anything is
// allocated; other bad numbers fall back to usable values. The shape from the description stays
// the caller's and must outlive the body.
PhysKitBody* PhysKitCreateBody(PhysKitEnvironment* env, const PhysKitBodyDesc& desc)
{
    if (!env || (!desc.m_bBall && (!desc.m_pkShape || !desc.m_pkShape->m_pkShape)))
        return nullptr;
    if (!Finite3(desc.m_afPosition))
        return nullptr;
    for (float r : desc.m_afRotation)
        if (!std::isfinite(r))
            return nullptr;
    auto* body = new PhysKitBody();
    body->m_pkEnv = env;
    btCollisionShape* shape = nullptr;
    if (desc.m_bBall) {
        // A zero, negative or non-finite radius becomes 1e-4, so the sphere always has some
        // extent.
        const float r =
            std::isfinite(desc.m_fBallRadius) && desc.m_fBallRadius > 1e-4f ? desc.m_fBallRadius : 1e-4f;
        shape = body->m_pkOwnedShape = new btSphereShape(r);
    } else {
        shape = desc.m_pkShape->m_pkShape;
    }
    // The child is moved back by the shift so that the compound's origin is the mass centre. With
    // a shift of (0, 0, 0.5), what lay at the own origin now lies at (0, 0, -0.5). An unmovable
    // body takes no shift, since its mass centre plays no part in the simulation.
    if (desc.m_bMassCentreShift && Finite3(desc.m_afMassCentre) && !desc.m_bUnmovable) {
        body->m_kShift = V(desc.m_afMassCentre);
        auto* compound = new btCompoundShape(false, 1);
        compound->addChildShape(btTransform(btMatrix3x3::getIdentity(), -body->m_kShift), shape);
        // For a shifted ball this overwrites the pointer to the sphere, which from here on is
        // reached only as the compound's child 0; PhysKitFreeBody finds it there.
        body->m_pkOwnedShape = compound;
        body->m_pkShape = compound;
    } else {
        body->m_pkShape = shape;
    }
    // A compound of our own keeps the sphere alive through the child pointer.
    if (desc.m_bBall && body->m_pkOwnedShape != shape) {
        // the sphere is owned through the compound below
    }
    body->m_pvUser = desc.m_pvUser;
    body->m_pvMaterial = desc.m_pvMaterial;
    body->m_fFriction = desc.m_fFriction;
    if (desc.m_pcNoCollisionGroup)
        body->m_kNoCollisionGroup = desc.m_pcNoCollisionGroup;
    body->m_fLinearDamping = std::isfinite(desc.m_fLinearDamping) ? desc.m_fLinearDamping : 0.0f;
    for (int i = 0; i < 3; ++i)
        body->m_afRotationDamping[i] =
            std::isfinite(desc.m_afRotationDamping[i]) ? desc.m_afRotationDamping[i] : 0.0f;
    body->m_bUnmovable = desc.m_bUnmovable;
    body->m_bCollision = desc.m_bCollisionEnabled;
    body->m_bDrivable = desc.m_bDrivable;

    float mass = 0.0f;
    btVector3 inertia(0, 0, 0);
    if (!desc.m_bUnmovable) {
        mass = std::isfinite(desc.m_fMass) && desc.m_fMass > 0.0f ? desc.m_fMass : 10.0f;
        // For a shifted body the inertia comes from the inner shape, not from the compound around
        // it, so the shift itself adds nothing to the automatic value.
        const bool concave = body->m_pkShape->isConcave() || body->m_pkShape->isCompound();
        btVector3 automatic(0, 0, 0);
        if (concave && !body->m_pkShape->isCompound())
            automatic = BoxInertia(body->m_pkShape, mass);
        else if (body->m_pkShape->isCompound())
            shape->isConcave() ? (void)(automatic = BoxInertia(shape, mass))
                               : shape->calculateLocalInertia(mass, automatic);
        else
            body->m_pkShape->calculateLocalInertia(mass, automatic);
        inertia = automatic;
        if (desc.m_iInertiaMode == PHYSKIT_INERTIA_FACTORS && Finite3(desc.m_afInertia))
            inertia = automatic * V(desc.m_afInertia);
        else if (desc.m_iInertiaMode == PHYSKIT_INERTIA_ABSOLUTE && Finite3(desc.m_afInertia))
            inertia = V(desc.m_afInertia);
        // Bullet takes an inertia of exactly zero as an axis that cannot turn. The floor keeps
        // each axis turnable when a factor or given value is zero or negative, and the negated
        // test catches NaN as well.
        for (int i = 0; i < 3; ++i)
            if (!(inertia[i] > 1e-9f))
                inertia[i] = 1e-9f;
    }
    // Kept because pinning sets the Bullet body's mass to zero; PhysKitBodySetPinned restores both
    // from here.
    body->m_fMass = mass;
    body->m_kInertia = inertia;
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, body->m_pkShape, inertia);
    const btMatrix3x3 basis = M(desc.m_afRotation);
    // The rigid body starts at its mass centre: position (1, 0, 0) without rotation and shift (0,
    // 0, 0.5) give (1, 0, 0.5). PhysKitBodyGetPose undoes this.
    info.m_startWorldTransform = btTransform(basis, V(desc.m_afPosition) + basis * body->m_kShift);
    info.m_friction = std::isfinite(desc.m_fFriction) ? desc.m_fFriction : 0.5f;
    info.m_restitution = std::isfinite(desc.m_fElasticity) ? desc.m_fElasticity : 0.0f;
    body->m_pkRigid = new btRigidBody(info);
    body->m_pkRigid->setUserPointer(body);
    if (desc.m_bUnmovable)
        body->m_pkRigid->setCollisionFlags(body->m_pkRigid->getCollisionFlags() |
                                           btCollisionObject::CF_STATIC_OBJECT);

    env->m_kBodies.push_back(body);
    // Added with its group and mask (as Readd would, without first looking
    // for it among the world's objects: a search of every body per body).
    int group = 0, mask = 0;
    env->GroupAndMask(body, group, mask);
    // An unmovable body pairs only with movable and pinned ones: while the
    // world holds none (a level puts its unmovable track in first), the
    // broadphase is spared its search of both trees for the pairs it could
    // form, which would find none. The body's leaf goes in all the same.
    env->m_pkBroadphase->m_deferedcollide =
        desc.m_bUnmovable && env->m_pkWorld->getNonStaticRigidBodies().size() == 0;
    env->m_pkWorld->addRigidBody(body->m_pkRigid, group, mask);
    // The deferral covers that single add; left on, later bodies would enter the broadphase
    // without searching for their pairs.
    env->m_pkBroadphase->m_deferedcollide = false;
    if (!desc.m_bUnmovable) {
        body->m_pkRigid->setGravity(env->m_pkWorld->getGravity());
        // Sleep is set after the body is in the world, and m_bLastSleeping is set along with it so
        // that the recorded state agrees with Bullet's from the start.
        if (!desc.m_bStartActive) {
            body->m_pkRigid->setActivationState(ISLAND_SLEEPING);
            body->m_bLastSleeping = true;
        }
    }
    return body;
}

namespace {

// What goes with a body before it leaves: its cars, constraints, actuators
// and motion controller, its phantom's deletion report or its contacts' and
// phantom stays' end reports.
void EndBody(PhysKitEnvironment* env, PhysKitBody* body)
{
    PhysKitDeleteCarsOf(env, body);
    // Each list is walked from its end, so an entry taken out at i moves only those already
    // visited and none is skipped.
    for (std::size_t i = env->m_kConstraints.size(); i-- > 0;)
        if (env->m_kConstraints[i]->m_pkBody == body)
            PhysKitDeleteConstraint(env, env->m_kConstraints[i]);
    for (std::size_t i = env->m_kActuators.size(); i-- > 0;)
        if (env->m_kActuators[i]->m_pkBody == body)
            PhysKitDeleteActuator(env, env->m_kActuators[i]);
    for (std::size_t i = env->m_kMotions.size(); i-- > 0;)
        if (env->m_kMotions[i]->m_pkBody == body)
            PhysKitDeleteMotion(env, env->m_kMotions[i]);
    // A phantom leaves m_kPhantoms before its report goes out. The listener still gets a whole
    // body with its user pointer, as both callers free or clear it only after EndBody returns.
    if (body->m_pkGhost) {
        auto it = std::find(env->m_kPhantoms.begin(), env->m_kPhantoms.end(), body);
        if (it != env->m_kPhantoms.end())
            env->m_kPhantoms.erase(it);
        if (env->m_pkListener)
            env->m_pkListener->OnPhantomDeleted(body);
    } else {
        env->EndContactsOf(body);
    }
}

} // namespace

// The Bullet objects and memory of a body out of the world already (or of a
// world that goes with it).
void PhysKitFreeBody(PhysKitBody* body)
{
    // The collision objects go before the shapes they point to. A phantom has both a ghost and a
    // rigid body, and deleting a null ghost does nothing.
    delete body->m_pkGhost;
    delete body->m_pkRigid;
    if (body->m_pkOwnedShape) {
        // Deleting a compound leaves its children alive. A sphere child was made by
        // PhysKitCreateBody for a shifted ball and goes here; another child belongs to the
        // caller's PhysKitShape and must stay.
        if (auto* compound = dynamic_cast<btCompoundShape*>(body->m_pkOwnedShape)) {
            btCollisionShape* child = compound->getNumChildShapes() ? compound->getChildShape(0) : nullptr;
            if (child && dynamic_cast<btSphereShape*>(child))
                delete child;
        }
        delete body->m_pkOwnedShape;
    }
    delete body;
}

// The reports and attached objects go first, while the body is still in the world and in
// m_kBodies; its memory goes last.
void PhysKitDeleteBody(PhysKitEnvironment* env, PhysKitBody* body)
{
    if (!env || !body)
        return;
    EndBody(env, body);
    // A phantom's rigid body left the world in PhysKitBodyMakePhantom, so only its ghost is taken
    // out here.
    if (body->m_pkGhost)
        env->m_pkWorld->removeCollisionObject(body->m_pkGhost);
    else if (body->m_pkRigid)
        env->m_pkWorld->removeRigidBody(body->m_pkRigid);
    auto it = std::find(env->m_kBodies.begin(), env->m_kBodies.end(), body);
    if (it != env->m_kBodies.end())
        env->m_kBodies.erase(it);
    PhysKitFreeBody(body);
}

void PhysKitBodyRetire(PhysKitEnvironment* env, PhysKitBody* body)
{
    if (!env || !body)
        return;
    EndBody(env, body);
    // Cleared only after EndBody, whose reports may still need the owner.
    body->m_pvUser = nullptr;
    body->m_bCollision = false;
    // Forced, because Bullet's plain setActivationState does not leave DISABLE_DEACTIVATION, the
    // state of a pinned body. The body stays in m_kBodies, through which the environment can still
    // delete it.
    if (body->m_pkRigid && !body->m_pkGhost)
        body->m_pkRigid->forceActivationState(DISABLE_SIMULATION);
}

// Does nothing for a phantom, whose end is reported by OnPhantomDeleted when it is deleted or
// retired.
void PhysKitBodyEndReports(PhysKitEnvironment* env, PhysKitBody* body)
{
    if (env && body && !body->m_pkGhost)
        env->EndContactsOf(body);
}

void* PhysKitBodyGetUser(const PhysKitBody* body) { return body ? body->m_pvUser : nullptr; }
void PhysKitBodySetUser(PhysKitBody* body, void* user)
{
    if (body)
        body->m_pvUser = user;
}
void* PhysKitBodyGetMaterial(const PhysKitBody* body) { return body ? body->m_pvMaterial : nullptr; }
// The values go to Bullet as given, without the finite checks of PhysKitCreateBody, so the caller
// must pass finite numbers and a valid body.
void PhysKitBodySetMaterial(PhysKitBody* body, void* material, float friction, float elasticity)
{
    body->m_pvMaterial = material;
    body->m_fFriction = friction;
    if (body->m_pkRigid) {
        body->m_pkRigid->setFriction(friction);
        body->m_pkRigid->setRestitution(elasticity);
    }
}
float PhysKitBodyGetFriction(const PhysKitBody* body) { return body->m_fFriction; }

void PhysKitBodySetWeldedContacts(PhysKitBody* body, bool on)
{
    if (!body || !body->m_pkRigid)
        return;
    // Bullet has one such callback for the whole process and calls it only for contacts where an
    // object carries the flag set below. Setting it again is harmless, and switching one body off
    // clears just that body's flag, leaving the others welded.
    gContactAddedCallback = &PhysKitWeldSoupContact;
    const int flags = body->m_pkRigid->getCollisionFlags();
    body->m_pkRigid->setCollisionFlags(on ? flags | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK
                                          : flags & ~btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
}
float PhysKitBodyGetMass(const PhysKitBody* body) { return body->m_fMass; }
bool PhysKitBodyIsPhantom(const PhysKitBody* body) { return body && body->m_pkGhost; }

namespace {
// The ghost comes first: once a body is a phantom, its rigid body is out of the world and keeps an
// outdated transform.
const btTransform& XfOf(const PhysKitBody* body)
{
    return body->m_pkGhost ? body->m_pkGhost->getWorldTransform() : body->m_pkRigid->getWorldTransform();
}
} // namespace

// Takes the rotated shift off the mass centre: a centre at (1, 0, 0.5) with shift (0, 0, 0.5) and
// no rotation gives (1, 0, 0).
void PhysKitBodyGetPose(const PhysKitBody* body, float position[3], float rotation[9])
{
    const btTransform& xf = XfOf(body);
    Out(xf.getOrigin() - xf.getBasis() * body->m_kShift, position);
    Out(xf.getBasis(), rotation);
}

// Moves the body without waking it or changing its velocities. One non-finite value leaves the
// whole pose as it was.
void PhysKitBodySetPose(PhysKitBody* body, const float position[3], const float rotation[9])
{
    if (!Finite3(position) || !Finite3(rotation) || !Finite3(rotation + 3) || !Finite3(rotation + 6))
        return;
    btMatrix3x3 basis = M(rotation);
    btTransform xf(basis, V(position) + basis * body->m_kShift);
    if (body->m_pkGhost) {
        body->m_pkGhost->setWorldTransform(xf);
    } else {
        body->m_pkRigid->setWorldTransform(xf);
        // Bullet derives a kinematic body's velocity from the difference between these two
        // transforms. Setting both keeps a pinned body from gaining speed out of the jump.
        body->m_pkRigid->setInterpolationWorldTransform(xf);
    }
    // Between steps the bounds are refreshed at once, so a ray cast before the next step meets the
    // body at its new place. An object outside the broadphase has no handle and nothing to
    // refresh.
    if (body->m_pkEnv && !body->m_pkEnv->m_bStepping) {
        btCollisionObject* object = body->m_pkGhost ? static_cast<btCollisionObject*>(body->m_pkGhost)
                                                    : static_cast<btCollisionObject*>(body->m_pkRigid);
        if (object->getBroadphaseHandle())
            body->m_pkEnv->m_pkWorld->updateSingleAabb(object);
    }
}

// Bullet's linear velocity is that of the mass centre, so the turning part at the own origin is
// added. With shift (0, 0, 0.5), no rotation, a centre at rest and spin (2, 0, 0), r is (0, 0,
// -0.5) and the result (0, 1, 0).
void PhysKitBodyGetVelocity(const PhysKitBody* body, float velocity[3])
{
    if (!body->m_pkRigid || body->m_pkGhost) {
        velocity[0] = velocity[1] = velocity[2] = 0.0f;
        return;
    }
    const btTransform& xf = body->m_pkRigid->getWorldTransform();
    const btVector3 r = -(xf.getBasis() * body->m_kShift);
    Out(body->m_pkRigid->getLinearVelocity() + body->m_pkRigid->getAngularVelocity().cross(r), velocity);
}

void PhysKitBodyGetAngularVelocity(const PhysKitBody* body, float angular[3])
{
    if (!body->m_pkRigid || body->m_pkGhost) {
        angular[0] = angular[1] = angular[2] = 0.0f;
        return;
    }
    Out(body->m_pkRigid->getAngularVelocity(), angular);
}

void PhysKitBodyGetLocalAngularVelocity(const PhysKitBody* body, float angular[3])
{
    if (!body->m_pkRigid || body->m_pkGhost) {
        angular[0] = angular[1] = angular[2] = 0.0f;
        return;
    }
    // The transpose of a rotation is its inverse and takes world axes to own axes. For a body
    // turned 90 degrees about z, a world spin of (0, 2, 0) reads (2, 0, 0).
    Out(body->m_pkRigid->getWorldTransform().getBasis().transpose() * body->m_pkRigid->getAngularVelocity(),
        angular);
}

void PhysKitBodySetVelocities(PhysKitBody* body, const float linear[3], const float angular[3])
{
    if (!body->m_pkRigid || body->m_pkGhost || !Finite3(linear) || !Finite3(angular))
        return;
    // Pinned bodies stop here too, since Bullet marks a body of zero mass as static. A sleeping
    // body takes the velocities but is not woken.
    if (body->m_pkRigid->isStaticObject())
        return;
    body->m_pkRigid->setAngularVelocity(V(angular));
    // The given linear velocity is that of the own origin.
    const btVector3 r = -(body->m_pkRigid->getWorldTransform().getBasis() * body->m_kShift);
    body->m_pkRigid->setLinearVelocity(V(linear) - V(angular).cross(r));
}

void PhysKitBodyApplyImpulse(PhysKitBody* body, const float worldPoint[3], const float impulse[3])
{
    btRigidBody* rigid = body->m_pkRigid;
    if (!rigid || body->m_pkGhost || rigid->isStaticOrKinematicObject() || !Finite3(worldPoint) ||
        !Finite3(impulse))
        return;
    // Bullet's applyImpulse does not wake a sleeping body, so that comes first. The lever arm
    // below runs from the mass centre, which is the rigid body's origin, so no shift is needed.
    rigid->activate(true);
    rigid->applyImpulse(V(impulse), V(worldPoint) - rigid->getCenterOfMassPosition());
}

std::uint32_t PhysKitBodyGetMovementState(const PhysKitBody* body)
{
    if (!body)
        return 0;
    // Tested before the pinned flag, so a phantom reads as unmovable whatever it was before.
    if (body->m_bUnmovable || body->m_pkGhost)
        return 4;
    return body->m_bPinned ? 1 : 0;
}

void PhysKitBodySetPinned(PhysKitEnvironment* env, PhysKitBody* body, bool pinned)
{
    btRigidBody* rigid = body->m_pkRigid;
    if (!rigid || body->m_pkGhost || body->m_bUnmovable || body->m_bPinned == pinned)
        return;
    body->m_bPinned = pinned;
    if (pinned) {
        // Pinning clears the motion for good: unpinning restores mass and inertia but not the
        // earlier velocities.
        rigid->setLinearVelocity(btVector3(0, 0, 0));
        rigid->setAngularVelocity(btVector3(0, 0, 0));
        rigid->setMassProps(0.0f, btVector3(0, 0, 0));
        rigid->setCollisionFlags(rigid->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        // Never sleeping, a pinned body counts as simulated in PhysKitBodyIsSimulated.
        rigid->forceActivationState(DISABLE_DEACTIVATION);
    } else {
        rigid->setCollisionFlags(rigid->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        // Mass comes before gravity, because setGravity turns the acceleration into a force with
        // the current mass. The world inertia tensor is then rebuilt from the restored values and
        // the present rotation.
        rigid->setMassProps(body->m_fMass, body->m_kInertia);
        rigid->updateInertiaTensor();
        rigid->forceActivationState(ACTIVE_TAG);
        rigid->setDeactivationTime(0);
        rigid->setGravity(env->m_pkWorld->getGravity());
    }
    body->m_bLastSleeping = false;
    // Bullet chooses its list of non-static bodies when a body is added, and the group and mask
    // depend on the state too, so the body has to go in anew after the change.
    env->Readd(body);
    if (!pinned) {
        rigid->setGravity(env->m_pkWorld->getGravity());
        rigid->activate(true);
    }
}

bool PhysKitBodyIsSimulated(const PhysKitBody* body)
{
    if (!body->m_pkRigid || body->m_pkGhost || body->m_bUnmovable)
        return false;
    return body->m_pkRigid->isActive();
}

void PhysKitBodyFreeze(PhysKitBody* body)
{
    btRigidBody* rigid = body->m_pkRigid;
    if (!rigid || body->m_pkGhost || rigid->isStaticOrKinematicObject())
        return;
    // Zeroed so that the body does not resume its old motion when something wakes it.
    rigid->setLinearVelocity(btVector3(0, 0, 0));
    rigid->setAngularVelocity(btVector3(0, 0, 0));
    rigid->forceActivationState(ISLAND_SLEEPING);
}

void PhysKitBodyWake(PhysKitBody* body)
{
    btRigidBody* rigid = body->m_pkRigid;
    if (!rigid || body->m_pkGhost || rigid->isStaticOrKinematicObject())
        return;
    // Forced only out of sleep. The plain activate below does not leave DISABLE_SIMULATION, so a
    // retired body stays out of the simulation.
    if (rigid->getActivationState() == ISLAND_SLEEPING)
        rigid->forceActivationState(ACTIVE_TAG);
    rigid->activate(true);
    rigid->setDeactivationTime(0);
}

void PhysKitBodySetCollisionEnabled(PhysKitEnvironment* env, PhysKitBody* body, bool on)
{
    if (body->m_bCollision == on)
        return;
    // Set before Readd, which places the body by the new state.
    body->m_bCollision = on;
    env->Readd(body);
}

bool PhysKitBodyIsCollisionEnabled(const PhysKitBody* body) { return body->m_bCollision; }

// One way: no function here turns a phantom back. The ghost shares the body's shape and takes over
// its transform, so its origin is the mass centre too and the shift arithmetic still holds. The
// rigid body is kept, out of the world, until the body is freed.
void PhysKitBodyMakePhantom(PhysKitEnvironment* env, PhysKitBody* body)
{
    if (body->m_pkGhost || !body->m_pkRigid)
        return;
    // Open contacts end while m_pkGhost is still null, before the rigid body leaves the world.
    env->EndContactsOf(body);
    auto* ghost = new btPairCachingGhostObject();
    ghost->setCollisionShape(body->m_pkShape);
    ghost->setWorldTransform(body->m_pkRigid->getWorldTransform());
    ghost->setCollisionFlags(ghost->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    ghost->setUserPointer(body);
    env->m_pkWorld->removeRigidBody(body->m_pkRigid);
    body->m_pkGhost = ghost;
    env->m_kPhantoms.push_back(body);
    // The mask leaves out static bodies and other phantoms, so neither forms a pair with this one.
    env->m_pkWorld->addCollisionObject(ghost, kGroupPhantom, kAll & ~(kGroupPhantom | kGroupStatic));
    // The add above ignores the collision switch; Readd applies it for a body that had collision
    // off.
    if (!body->m_bCollision)
        env->Readd(body);
}

// Bullet behind the handles, for the car systems (PhysicsKitInternal.h).
btRigidBody* PhysKitBulletBody(PhysKitBody* body) { return body ? body->m_pkRigid : nullptr; }
// In the body's own frame: a caller rotates it by the body's basis before subtracting it from
// Bullet's origin to reach the own origin.
btVector3 PhysKitBulletShift(const PhysKitBody* body) { return body->m_kShift; }
