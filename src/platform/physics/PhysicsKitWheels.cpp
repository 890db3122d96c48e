// The real-wheel car joints over Bullet's hinge-2 constraint (see PhysicsKitWheels.h).
#include "platform/physics/PhysicsKitWheels.h"

#include "platform/physics/PhysicsKitInternal.h"

#include <BulletDynamics/ConstraintSolver/btHinge2Constraint.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

// Joins a wheel body to a chassis body with one Bullet constraint that gives sprung travel, a
// steering angle and a spinning axle. Creation checks the description, sets up the constraint,
// adds it to the Bullet world and records the joint in the environment's list. That list decides
// which joints exist, and both deletion paths take a joint out of it before destroying it. The
// setters and getters work directly on the joint pointer and check it only for null, so callers
// must not pass a deleted joint.
struct PhysKitWheelJoint {
    // Both bodies are borrowed; destroying the joint leaves them alone.
    PhysKitBody* m_pkChassis = nullptr;
    PhysKitBody* m_pkWheel = nullptr;
    // Owned by the joint and freed in Destroy.
    btHinge2Constraint* m_pkHinge = nullptr;
};

namespace {

bool Finite3(const float v[3]) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

btVector3 V(const float v[3]) { return btVector3(v[0], v[1], v[2]); }

// Index of the hinge-2 axes in its six-axis base: linear z of frame A is the
// suspension, angular x the axle (angular z, the steering, is set through the
// constraint's own limit calls).
constexpr int kSuspension = 2;
// Indices 0 to 2 are linear and 3 to 5 angular, so 3 is angular x.
constexpr int kAxle = 3;

// Expects the joint to be off the environment's list already. The world holds a raw pointer to the
// constraint, so it must be removed there before the delete.
void Destroy(PhysKitEnvironment* env, PhysKitWheelJoint* joint)
{
    PhysKitBulletWorld(env)->removeConstraint(joint->m_pkHinge);
    delete joint->m_pkHinge;
    delete joint;
}

} // namespace

PhysKitWheelJoint* PhysKitCreateWheelJoint(PhysKitEnvironment* env, const PhysKitWheelJointDesc& desc)
{
    if (!env || !desc.m_pkChassis || !desc.m_pkWheel || desc.m_pkChassis == desc.m_pkWheel)
        return nullptr;
    if (!Finite3(desc.m_afAnchor) || !Finite3(desc.m_afUp) || !Finite3(desc.m_afAxle) ||
        !std::isfinite(desc.m_fSpring) || !std::isfinite(desc.m_fDamping) || !std::isfinite(desc.m_fTravel))
        return nullptr;
    btRigidBody* chassis = PhysKitBulletBody(desc.m_pkChassis);
    btRigidBody* wheel = PhysKitBulletBody(desc.m_pkWheel);
    if (!chassis || !wheel || chassis->isStaticOrKinematicObject() || wheel->isStaticOrKinematicObject())
        return nullptr;
    btVector3 up = V(desc.m_afUp), axle = V(desc.m_afAxle);
    // These are squared lengths, so 1e-12 means a length of 1e-6. The cross product rejects
    // parallel axes: up (0,0,1) with axle (0,0,2) gives zero, which leaves no third axis for the
    // frame.
    if (up.length2() < 1e-12f || axle.length2() < 1e-12f || up.cross(axle).length2() < 1e-12f)
        return nullptr;
    btVector3 anchor = V(desc.m_afAnchor);
    auto* joint = new PhysKitWheelJoint;
    joint->m_pkChassis = desc.m_pkChassis;
    joint->m_pkWheel = desc.m_pkWheel;
    btVector3 upAxis = up.normalized(), axleAxis = axle.normalized();
    joint->m_pkHinge = new btHinge2Constraint(*chassis, *wheel, anchor, upAxis, axleAxis);
    btHinge2Constraint* h = joint->m_pkHinge;
    // The suspension: free travel either way along the up axis, with its spring.
    const float travel = std::max(desc.m_fTravel, 0.0f);
    // A travel of 0.1 allows -0.1 to 0.1 around the anchor; zero or negative travel locks the
    // suspension.
    h->setLinearLowerLimit(btVector3(0, 0, -travel));
    h->setLinearUpperLimit(btVector3(0, 0, travel));
    h->enableSpring(kSuspension, true);
    h->setStiffness(kSuspension, std::max(desc.m_fSpring, 0.0f));
    h->setDamping(kSuspension, std::max(desc.m_fDamping, 0.0f));
    h->setEquilibriumPoint(kSuspension, 0.0f);
    // Straight ahead until steered; the axle spins freely until braked.
    h->setLowerLimit(0.0f);
    h->setUpperLimit(0.0f);
    h->enableMotor(kAxle, false);
    // Passing true turns off collision between the two linked bodies, so the wheel can overlap the
    // chassis.
    PhysKitBulletWorld(env)->addConstraint(h, true);
    // A sleeping body would not respond to later torque or steering changes, so both are kept
    // awake.
    wheel->setActivationState(DISABLE_DEACTIVATION);
    chassis->setActivationState(DISABLE_DEACTIVATION);
    env->m_kWheelJoints.push_back(joint);
    return joint;
}

// Compares addresses without dereferencing the joint, so a pointer to a deleted one can be passed.
bool PhysKitWheelJointExists(PhysKitEnvironment* env, const PhysKitWheelJoint* joint)
{
    return env && joint &&
           std::find(env->m_kWheelJoints.begin(), env->m_kWheelJoints.end(), joint) !=
               env->m_kWheelJoints.end();
}

void PhysKitDeleteWheelJoint(PhysKitEnvironment* env, PhysKitWheelJoint* joint)
{
    if (!env || !joint)
        return;
    auto& list = env->m_kWheelJoints;
    auto it = std::find(list.begin(), list.end(), joint);
    if (it == list.end())
        return;
    list.erase(it);
    Destroy(env, joint);
}

// A null body matches every joint, which clears the whole list. The environment itself must not be
// null.
void PhysKitDeleteWheelJointsOf(PhysKitEnvironment* env, PhysKitBody* body)
{
    auto& list = env->m_kWheelJoints;
    // Walking backwards keeps the index valid, because an erase shifts only entries already
    // visited.
    for (std::size_t i = list.size(); i-- > 0;) {
        PhysKitWheelJoint* joint = list[i];
        if (body && joint->m_pkChassis != body && joint->m_pkWheel != body)
            continue;
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        Destroy(env, joint);
    }
}

void PhysKitWheelJointSetSteering(PhysKitWheelJoint* joint, float angle)
{
    if (!joint || !std::isfinite(angle))
        return;
    // Radians: a request of 2.0 becomes 1.2. Setting both limits to the same value holds the wheel
    // at that angle instead of giving it a range.
    const float a = std::clamp(angle, -1.2f, 1.2f);
    joint->m_pkHinge->setLowerLimit(a);
    joint->m_pkHinge->setUpperLimit(a);
}

void PhysKitWheelJointSetSpring(PhysKitWheelJoint* joint, float spring, float damping)
{
    if (!joint || !std::isfinite(spring) || !std::isfinite(damping))
        return;
    joint->m_pkHinge->setStiffness(kSuspension, std::max(spring, 0.0f));
    joint->m_pkHinge->setDamping(kSuspension, std::max(damping, 0.0f));
}

void PhysKitWheelJointGetAxle(const PhysKitWheelJoint* joint, float axle[3])
{
    const btVector3 a = joint ? joint->m_pkHinge->getAxis2() : btVector3(1, 0, 0);
    axle[0] = a.x();
    axle[1] = a.y();
    axle[2] = a.z();
}

void PhysKitWheelJointApplyTorque(PhysKitWheelJoint* joint, float torque)
{
    if (!joint || !std::isfinite(torque))
        return;
    // Wheel and chassis get opposite torques, so 200 on the wheel puts -200 on the chassis and the
    // pair adds no net spin.
    const btVector3 t = joint->m_pkHinge->getAxis2() * torque;
    PhysKitBulletBody(joint->m_pkWheel)->applyTorque(t);
    PhysKitBulletBody(joint->m_pkChassis)->applyTorque(-t);
}

void PhysKitWheelJointSetBrake(PhysKitWheelJoint* joint, float maxTorque)
{
    if (!joint || !std::isfinite(maxTorque))
        return;
    btHinge2Constraint* h = joint->m_pkHinge;
    // Zero or less releases the brake by switching the axle motor off.
    if (maxTorque <= 0.0f) {
        h->enableMotor(kAxle, false);
        return;
    }
    h->enableMotor(kAxle, true);
    // The brake is a motor aiming for zero speed, with maxTorque capping how hard it may work to
    // get there.
    h->setTargetVelocity(kAxle, 0.0f);
    h->setMaxMotorForce(kAxle, maxTorque);
}

float PhysKitWheelJointGetAxleSpeed(const PhysKitWheelJoint* joint)
{
    if (!joint)
        return 0.0f;
    const btVector3 axle = joint->m_pkHinge->getAxis2();
    // Subtracting the chassis spin leaves only rolling relative to the car: 10 for the wheel and 2
    // for the chassis along the axle give 8.
    const btVector3 relative = PhysKitBulletBody(joint->m_pkWheel)->getAngularVelocity() -
                               PhysKitBulletBody(joint->m_pkChassis)->getAngularVelocity();
    return relative.dot(axle);
}

void PhysKitWheelJointSetFriction(PhysKitWheelJoint* joint, float friction)
{
    if (joint && std::isfinite(friction))
        PhysKitBulletBody(joint->m_pkWheel)->setFriction(std::max(friction, 0.0f));
}

float PhysKitWheelJointGetContact(const PhysKitEnvironment* env, const PhysKitWheelJoint* joint, float radius,
                                  float margin, float normal[3], PhysKitBody** hit)
{
    // Outputs are filled first, so every early return leaves an upward normal and a null hit. Only
    // hit may be null.
    normal[0] = normal[1] = 0.0f;
    normal[2] = 1.0f;
    if (hit)
        *hit = nullptr;
    // Writing the test as !(radius > 0) also rejects NaN, and the sum catches a non-finite margin.
    if (!env || !joint || !(radius > 0.0f) || !std::isfinite(radius + margin))
        return 0.0f;
    const btVector3 centre = PhysKitBulletBody(joint->m_pkWheel)->getCenterOfMassPosition();
    // Down comes from the chassis's local z axis, since the wheel's own axes turn as it rolls.
    const btVector3 down =
        -(PhysKitBulletBody(joint->m_pkChassis)->getWorldTransform().getBasis().getColumn(2));
    const float start[3] = {centre.x(), centre.y(), centre.z()};
    const float direction[3] = {down.x(), down.y(), down.z()};
    PhysKitRayHit ray;
    // The ray starts at the wheel's centre, so the wheel itself is excluded. Radius 0.3 with
    // margin 0.05 reaches 0.35; a negative margin counts as zero.
    if (!PhysKitRayCastExcept(env, start, direction, radius + std::max(margin, 0.0f), ray, joint->m_pkWheel))
        return 0.0f;
    // Hitting the car's own chassis counts as no contact.
    if (ray.m_pkBody == joint->m_pkChassis)
        return 0.0f;
    normal[0] = ray.m_afNormal[0];
    normal[1] = ray.m_afNormal[1];
    normal[2] = ray.m_afNormal[2];
    if (hit)
        *hit = ray.m_pkBody;
    return 1.0f;
}
