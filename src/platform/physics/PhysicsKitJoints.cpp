// The kit's joints and drives: local constraints, force actuators and
// motion controllers (see PhysicsKit.h).
#include "platform/physics/PhysicsKit.h"

#include "platform/physics/PhysicsKitInternal.h"

#include <algorithm>
#include <cmath>

using namespace physkit;

// Ties one body to the world at a world-space anchor and returns a record the environment lists
// until PhysKitDeleteConstraint. It returns null, with nothing allocated, for phantoms, unmovable
// bodies and an anchor or axis that is not finite. What axis means depends on fixedRotations: a
// direction for 1, a set of flags for 2, unused otherwise.
PhysKitConstraint* PhysKitCreateLocalConstraint(PhysKitEnvironment* env, PhysKitBody* body,
                                                const float anchor[3], const float* axis,
                                                std::int32_t fixedTranslations, std::int32_t fixedRotations,
                                                float breakForce)
{
    if (!env || !body || !body->m_pkRigid || body->m_pkGhost || body->m_bUnmovable || !Finite3(anchor))
        return nullptr;
    if (axis && !Finite3(axis))
        return nullptr;
    btRigidBody* rigid = body->m_pkRigid;
    const btTransform& com = rigid->getWorldTransform();
    btMatrix3x3 frameBasis = btMatrix3x3::getIdentity();
    // Counts are held to 0..3, so 5 acts as 3 and -1 as 0; the loop over linLo relies on this to
    // stay within three components.
    fixedTranslations = std::clamp(fixedTranslations, 0, 3);
    fixedRotations = std::clamp(fixedRotations, 0, 3);
    bool fixedAxis[3] = {fixedRotations >= 1, fixedRotations >= 2, fixedRotations >= 3};
    if (fixedRotations == 1 && axis) {
        // The fixed axis is the vector (world): the frame's x axis along it.
        btVector3 x = V(axis);
        // An axis shorter than about 1e-6 cannot be normalised; the frame then stays the body's
        // own and its x axis is the one locked.
        if (x.length2() > 1e-12f) {
            x.normalize();
            btVector3 y, z;
            btPlaneSpace1(x, y, z);
            btMatrix3x3 world(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
            // The columns of world are the frame's axes in world space. The joint wants them
            // relative to the body, and a rotation's transpose is its inverse.
            frameBasis = com.getBasis().transpose() * world;
        }
    } else if (fixedRotations == 2 && axis) {
        // Here axis is three flags, not a direction: (1, 0, 1) locks x and z and leaves y free,
        // replacing the default of x and y.
        for (int i = 0; i < 3; ++i)
            fixedAxis[i] = axis[i] != 0.0f;
    }
    // Bullet's body transform sits at the centre of mass, so the anchor goes into that frame and
    // m_kShift plays no part.
    btTransform frameInB(frameBasis, com.inverse() * V(anchor));
    auto* constraint = new btGeneric6DofSpring2Constraint(*rigid, frameInB);
    // Bullet treats a lower limit above the upper as a free axis and equal limits as a locked one.
    // All six start free, and the loops below set the fixed ones to 0.
    btVector3 linLo(1, 1, 1), linHi(-1, -1, -1), angLo(1, 1, 1), angHi(-1, -1, -1);
    for (int i = 0; i < fixedTranslations; ++i)
        linLo[i] = linHi[i] = 0.0f;
    for (int i = 0; i < 3; ++i)
        if (fixedAxis[i])
            angLo[i] = angHi[i] = 0.0f;
    constraint->setLinearLowerLimit(linLo);
    constraint->setLinearUpperLimit(linHi);
    constraint->setAngularLowerLimit(angLo);
    constraint->setAngularUpperLimit(angHi);
    // Bullet compares impulses, not forces: a force of 600 at a step of 1/60 gives a threshold of
    // 10. Zero, negative or non-finite values leave the joint unbreakable.
    if (std::isfinite(breakForce) && breakForce > 0.0f)
        constraint->setBreakingImpulseThreshold(breakForce * env->m_fFixedStep);
    env->m_pkWorld->addConstraint(constraint, true);
    auto* result = new PhysKitConstraint();
    result->m_pkBody = body;
    result->m_pkConstraint = constraint;
    env->m_kConstraints.push_back(result);
    return result;
}

void PhysKitDeleteConstraint(PhysKitEnvironment* env, PhysKitConstraint* constraint)
{
    if (!env || !constraint)
        return;
    // The pointer is looked up before it is used, so a constraint this environment does not list
    // is left alone.
    auto it = std::find(env->m_kConstraints.begin(), env->m_kConstraints.end(), constraint);
    if (it == env->m_kConstraints.end())
        return;
    env->m_kConstraints.erase(it);
    // The world keeps a plain pointer to the constraint, so it must let go before the delete.
    env->m_pkWorld->removeConstraint(constraint->m_pkConstraint);
    delete constraint->m_pkConstraint;
    delete constraint;
}

bool PhysKitConstraintIsBroken(const PhysKitConstraint* constraint)
{
    // Bullet disables a constraint whose impulse passes its threshold, so the enabled flag tells a
    // break. Null counts as broken.
    return !constraint || !constraint->m_pkConstraint->isEnabled();
}

// Actuators and motion controllers ---------------------------------------------------

PhysKitActuator* PhysKitCreateActuator(PhysKitEnvironment* env, PhysKitBody* body, const float attach[3])
{
    if (!env || !body)
        return nullptr;
    auto* actuator = new PhysKitActuator();
    actuator->m_pkBody = body;
    // Without a finite attach point the actuator keeps the zero default.
    if (attach && Finite3(attach))
        actuator->m_kAttach = V(attach);
    env->m_kActuators.push_back(actuator);
    return actuator;
}

void PhysKitActuatorSetForce(PhysKitActuator* actuator, const float force[3], bool active)
{
    if (!actuator)
        return;
    // A force that is not finite switches the actuator off, whatever active says, and leaves the
    // last good force stored.
    if (!Finite3(force)) {
        actuator->m_bActive = false;
        return;
    }
    actuator->m_kForce = V(force);
    actuator->m_bActive = active;
}

void PhysKitDeleteActuator(PhysKitEnvironment* env, PhysKitActuator* actuator)
{
    auto it = std::find(env->m_kActuators.begin(), env->m_kActuators.end(), actuator);
    if (it == env->m_kActuators.end())
        return;
    env->m_kActuators.erase(it);
    delete actuator;
}

PhysKitMotion* PhysKitCreateMotion(PhysKitEnvironment* env, PhysKitBody* body, const float gains[4])
{
    if (!env || !body || !body->m_pkRigid || body->m_pkGhost)
        return nullptr;
    auto* motion = new PhysKitMotion();
    motion->m_pkBody = body;
    // Each gain is taken by itself: a missing or non-finite one keeps its default. The finite test
    // is needed because clamp lets NaN through.
    for (int i = 0; i < 4; ++i)
        if (gains && std::isfinite(gains[i]))
            motion->m_afGains[i] = std::clamp(gains[i], 0.0f, kPhysKitMaxMotionGain);
    const btTransform& xf = body->m_pkRigid->getWorldTransform();
    // Targets start at the body's present pose, so a new controller asks for no movement. The
    // position is that of the body's own origin, not its mass centre: unrotated, with the centre
    // at (0, 5, 0) and a shift of (0, 1, 0), it is (0, 4, 0).
    motion->m_kTargetPosition = xf.getOrigin() - xf.getBasis() * body->m_kShift;
    motion->m_kTargetOrientation = xf.getRotation();
    env->m_kMotions.push_back(motion);
    return motion;
}

void PhysKitMotionSetTargetPosition(PhysKitMotion* motion, const float position[3])
{
    if (motion && Finite3(position))
        motion->m_kTargetPosition = V(position);
}

void PhysKitMotionSetTargetOrientation(PhysKitMotion* motion, const float q[4])
{
    if (!motion || !std::isfinite(q[0]) || !Finite3(q + 1))
        return;
    // The caller's order is w, x, y, z, while btQuaternion takes w last.
    btQuaternion quat(q[1], q[2], q[3], q[0]);
    // A quaternion this close to zero has no direction to normalise, so the former target stays.
    if (quat.length2() < 1e-12f)
        return;
    motion->m_kTargetOrientation = quat.normalized();
}

void PhysKitDeleteMotion(PhysKitEnvironment* env, PhysKitMotion* motion)
{
    auto it = std::find(env->m_kMotions.begin(), env->m_kMotions.end(), motion);
    if (it == env->m_kMotions.end())
        return;
    env->m_kMotions.erase(it);
    delete motion;
}
