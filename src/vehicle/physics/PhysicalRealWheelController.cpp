// The real-wheel car controller (see PhysicalRealWheelController.h).
#include "vehicle/physics/PhysicalRealWheelController.h"

#include "physics/PhysicalObject.h"
#include "physics/PhysicalWorldManager.h"
#include "platform/physics/PhysicsKit.h"
#include "platform/physics/PhysicsKitWheels.h"
#include "vehicle/physics/ChassisBody.h"
#include "vehicle/physics/PhysicalVehicleTemplate.h"

#include <algorithm>
#include <cmath>

namespace {

// Runs a car whose wheels are ball bodies of their own, each tied to the chassis by a kit wheel
// joint that carries its spring, steering, brake and torque. Create places the wheels at their
// hard points and makes the joints; the setters then act on the joints, while the getters read the
// joints and the poses of the bodies. Positions and radii are kept in the kit's units, scaled from
// the template's. The controller owns wheels and joints but not the chassis, whose world it needs
// for contacts and for clean-up.
struct SPose {
    NiPoint3 kPosition = NiPoint3(0, 0, 0);
    float afRows[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    NiMatrix3 Rotation() const
    {
        const float* r = afRows;
        return NiMatrix3(r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8]);
    }
};

// Falls back to the origin and the identity rotation when the object is null or has no body, so
// callers can use the result without a check.
SPose PoseOf(const CPhysicalObject* object)
{
    SPose pose;
    if (object && object->GetBody())
        PhysKitBodyGetPose(object->GetBody(), &pose.kPosition.x, pose.afRows);
    return pose;
}

} // namespace

CPhysicalRealWheelController::CPhysicalRealWheelController(CPhysicalObject* chassis) : m_pkChassis(chassis)
{
    for (NiPoint3& p : m_akHardPoints)
        p = NiPoint3(0, 0, 0);
}

CPhysicalRealWheelController* CPhysicalRealWheelController::Create(CPhysicalObject* chassis,
                                                                   const CPhysicalVehicleTemplate& t)
{
    CPhysicalWorldManager* world = chassis ? chassis->GetWorld() : nullptr;
    if (!world || !chassis->GetBody() || !world->GetEnvironment())
        return nullptr;
    auto* car = new CPhysicalRealWheelController(chassis);
    const float scale = GetPhysicsUnitScale();
    const SPose pose = PoseOf(chassis);
    const NiMatrix3 r = pose.Rotation();
    // The wheel arrays have four places, so a template count of 6 becomes 4, and 0 becomes 1.
    car->m_iWheelCount = std::clamp<std::int32_t>(t.m_iWheelCount, 1, 4);
    for (std::int32_t i = 0; i < car->m_iWheelCount; ++i) {
        // A copy, so that the values forced below do not reach the car's own template.
        CPhysicalObjectTemplate wheel = t.m_akWheelTemplates[i];
        wheel.m_bIsBall = true;
        wheel.m_bCollisionDetection = true;
        wheel.m_bStartActive = true;
        // Written as a negated comparison so that a NaN mass gets the default as well as zero or a
        // negative one.
        if (!(wheel.m_fMass > 0.0f))
            wheel.m_fMass = 150.0f;
        // Converts to the kit's units: with a scale of 0.01, for instance, a ball radius of 35
        // becomes 0.35.
        const float radius = wheel.m_fBallRadius * scale;
        car->m_akHardPoints[i] = t.m_akWheelPositions[i] * scale;
        car->m_afRadius[i] = radius;
        // The hard point is relative to the chassis, so it is turned by the chassis rotation
        // before its position is added. CreateObject takes game units, hence the division by the
        // scale below.
        const NiPoint3 at = pose.kPosition + r * car->m_akHardPoints[i];
        CPhysicalObject* object = radius > 0.0f && std::isfinite(radius)
                                      ? world->CreateObject("RealObject", wheel, at * (1.0f / scale))
                                      : nullptr;
        car->m_apkWheels[i] = object;
        // From here on the wheel belongs to this controller and not to the world, which is why the
        // destructor deletes it itself.
        world->ReleaseObject(object);
        // The wheel is stored in its array before this test, and so is the joint further down, so
        // deleting the half-built car lets the destructor remove whatever was made so far.
        if (!object || !object->GetBody()) {
            delete car;
            return nullptr;
        }
        PhysKitWheelJointDesc desc;
        desc.m_pkChassis = chassis->GetBody();
        desc.m_pkWheel = object->GetBody();
        // The chassis' z axis is the direction of suspension and steering and its x axis the wheel
        // axle, both turned into world space for the joint.
        const NiPoint3 up = r * NiPoint3(0, 0, 1), axle = r * NiPoint3(1, 0, 0);
        for (int k = 0; k < 3; ++k) {
            desc.m_afAnchor[k] = (&at.x)[k];
            desc.m_afUp[k] = (&up.x)[k];
            desc.m_afAxle[k] = (&axle.x)[k];
        }
        desc.m_fSpring = t.m_afSpringConstant[i];
        // The joint has a single damping value and takes the rebound one; SetSpring likewise
        // ignores its compression argument.
        desc.m_fDamping = t.m_afReboundDampening[i];
        car->m_apkJoints[i] = PhysKitCreateWheelJoint(world->GetEnvironment(), desc);
        if (!car->m_apkJoints[i]) {
            delete car;
            return nullptr;
        }
        // Gives the new joint the friction already held in m_afFriction, so that GetWheelFriction
        // and the joint agree from the start.
        PhysKitWheelJointSetFriction(car->m_apkJoints[i], car->m_afFriction[i]);
    }
    return car;
}

CPhysicalRealWheelController::~CPhysicalRealWheelController()
{
    // The wheels are ours; a world that went first has only detached them.
    CPhysicalWorldManager* world = m_bForgotten ? nullptr : World();
    // Stays null after Forget or without a world; the kit calls are then skipped and only the
    // wheel objects are freed.
    PhysKitEnvironment* env = world ? world->GetEnvironment() : nullptr;
    // Goes over all four places instead of m_iWheelCount; empty ones are skipped. Each joint is
    // removed before the wheel body it is attached to.
    for (std::int32_t i = 0; i < 4; ++i) {
        // The kit may have ended the joint with the chassis body already.
        if (m_apkJoints[i] && env && PhysKitWheelJointExists(env, m_apkJoints[i]))
            PhysKitDeleteWheelJoint(env, m_apkJoints[i]);
        m_apkJoints[i] = nullptr;
        if (m_apkWheels[i]) {
            if (world)
                world->DeleteObject(m_apkWheels[i]);
            delete m_apkWheels[i];
            m_apkWheels[i] = nullptr;
        }
    }
}

// Does not always detach: while the world lives on, the flag stays unset and the destructor still
// removes joints and wheels through it.
void CPhysicalRealWheelController::Forget()
{
    // Only a world that is shutting down ends the wheels' kit parts itself;
    // otherwise they are removed with the controller (the chassis body alone went).
    CPhysicalWorldManager* world = World();
    if (!world || world->IsShuttingDown())
        m_bForgotten = true;
}

CPhysicalWorldManager* CPhysicalRealWheelController::World() const
{
    // Asked anew each time, so a chassis that has left its world gives null and the contact
    // queries fall back to their defaults. The chassis object itself must outlive the controller.
    return m_pkChassis ? m_pkChassis->GetWorld() : nullptr;
}

CPhysicalObject* CPhysicalRealWheelController::GetWheelObject(std::int32_t wheel) const
{
    return Valid(wheel) ? m_apkWheels[wheel] : nullptr;
}

void CPhysicalRealWheelController::SetSpring(std::int32_t wheel, float springConstant, float rebound, float)
{
    if (Valid(wheel))
        PhysKitWheelJointSetSpring(m_apkJoints[wheel], springConstant, rebound);
}

void CPhysicalRealWheelController::SetSteering(float first, float)
{
    // Needed before the clamp, which would let a NaN through. An infinite value is ignored too and
    // leaves the last steering in place.
    if (!std::isfinite(first))
        return;
    // Positive steering turns right (clockwise seen from above); the joint's
    // steering limit counts the other way round its up axis.
    const float angle = std::clamp(first, -1.0f, 1.0f) * kMaxSteerAngle;
    // Only wheels 0 and 1 steer, both by the same angle; the second steering value is unused. An
    // input of 1.7 is clamped to 1 and gives the full kMaxSteerAngle, -0.5 gives half of it the
    // other way.
    for (std::int32_t i = 0; i < std::min<std::int32_t>(m_iWheelCount, 2); ++i)
        PhysKitWheelJointSetSteering(m_apkJoints[i], angle);
}

// Torque for a wheel held by FixWheel is dropped, so the drive does not work against the lock.
void CPhysicalRealWheelController::SetWheelTorque(std::int32_t wheel, float torque)
{
    // Rolling forward is a negative spin about the chassis' right axis.
    if (Valid(wheel) && !m_abFixed[wheel])
        PhysKitWheelJointApplyTorque(m_apkJoints[wheel], -torque);
}

void CPhysicalRealWheelController::FixWheel(std::int32_t wheel, bool fixed)
{
    if (!Valid(wheel))
        return;
    // The flag blocks SetWheelTorque while the joint's brake holds the wheel; releasing clears
    // both, so torque acts again from the next call.
    m_abFixed[wheel] = fixed;
    PhysKitWheelJointSetBrake(m_apkJoints[wheel], fixed ? kLockTorque : 0.0f);
}

float CPhysicalRealWheelController::GetWheelAngularVelocity(std::int32_t wheel) const
{
    // The sign is turned as in SetWheelTorque, so forward is positive for callers: an axle speed
    // of -20 is reported as 20.
    return Valid(wheel) ? -PhysKitWheelJointGetAxleSpeed(m_apkJoints[wheel]) : 0.0f;
}

float CPhysicalRealWheelController::GetWheelRadius(std::int32_t wheel) const
{
    return Valid(wheel) ? m_afRadius[wheel] : 0.0f;
}

float CPhysicalRealWheelController::GetWheelFriction(std::int32_t wheel) const
{
    return Valid(wheel) ? m_afFriction[wheel] : 0.0f;
}

void CPhysicalRealWheelController::SetWheelFriction(std::int32_t wheel, float friction)
{
    // A non-finite value leaves both the stored friction and the joint as they were.
    if (!Valid(wheel) || !std::isfinite(friction))
        return;
    m_afFriction[wheel] = friction;
    PhysKitWheelJointSetFriction(m_apkJoints[wheel], friction);
}

float CPhysicalRealWheelController::GetWheelContact(std::int32_t wheel) const
{
    if (!Valid(wheel) || !World())
        return 0.0f;
    float normal[3];
    // The contact is queried on every call and not kept. GetWheelNormal and GetHitObject ask with
    // the same radius and margin, so the three answers fit together as long as the world has not
    // moved between the calls.
    return PhysKitWheelJointGetContact(World()->GetEnvironment(), m_apkJoints[wheel], m_afRadius[wheel],
                                       0.05f, normal, nullptr);
}

NiPoint3 CPhysicalRealWheelController::GetWheelNormal(std::int32_t wheel) const
{
    // Straight up is the answer for an invalid wheel or a chassis without a world.
    NiPoint3 n(0, 0, 1);
    if (Valid(wheel) && World())
        PhysKitWheelJointGetContact(World()->GetEnvironment(), m_apkJoints[wheel], m_afRadius[wheel], 0.05f,
                                    &n.x, nullptr);
    return n;
}

CPhysicalObject* CPhysicalRealWheelController::GetHitObject(std::int32_t wheel) const
{
    if (!Valid(wheel) || !World())
        return nullptr;
    float normal[3];
    PhysKitBody* hit = nullptr;
    PhysKitWheelJointGetContact(World()->GetEnvironment(), m_apkJoints[wheel], m_afRadius[wheel], 0.05f,
                                normal, &hit);
    return hit ? static_cast<CPhysicalObject*>(PhysKitBodyGetUser(hit)) : nullptr;
}

NiPoint3 CPhysicalRealWheelController::GetWheelPoint(std::int32_t wheel) const
{
    return Valid(wheel) ? PoseOf(m_apkWheels[wheel]).kPosition : NiPoint3(0, 0, 0);
}

NiMatrix3 CPhysicalRealWheelController::GetWheelRotation(std::int32_t wheel) const
{
    return Valid(wheel) ? PoseOf(m_apkWheels[wheel]).Rotation() : NiMatrix3::IDENTITY;
}

// Must run after the chassis has its new pose, since the wheel places are worked out from it.
// Without this the wheels would stay at the old place while their joints tie them to the moved
// chassis.
void CPhysicalRealWheelController::OnChassisBeamed()
{
    // The wheels go to their hard points under the chassis, at rest.
    const SPose pose = PoseOf(m_pkChassis);
    const NiMatrix3 r = pose.Rotation();
    const float zero[3] = {0, 0, 0};
    for (std::int32_t i = 0; i < m_iWheelCount; ++i) {
        PhysKitBody* body = m_apkWheels[i] ? m_apkWheels[i]->GetBody() : nullptr;
        if (!body)
            continue;
        const NiPoint3 at = pose.kPosition + r * m_akHardPoints[i];
        // The wheels take the chassis rotation too, which lines their axles up with it and drops
        // any spin or steering angle they had.
        PhysKitBodySetPose(body, &at.x, pose.afRows);
        // Clears linear and angular velocity, so no motion from before the move carries over.
        PhysKitBodySetVelocities(body, zero, zero);
    }
}

float CPhysicalRealWheelController::GetBodySpeed(std::int32_t axis) const
{
    if (axis < 0 || axis > 2)
        return 0.0f;
    NiPoint3 direction(0, 0, 0);
    (&direction.x)[axis] = 1.0f;
    // Projects the world velocity on one chassis axis. For axis 1 on a chassis turned 90 degrees
    // to the left, the axis becomes (-1, 0, 0), so a velocity of (-10, 0, 0) gives a speed of 10.
    const NiPoint3 v = GetChassisVelocity();
    return v.Dot(GetChassisRotation() * direction);
}

NiPoint3 CPhysicalRealWheelController::GetChassisVelocityAt(const NiPoint3& worldPoint) const
{
    PhysKitBody* body = m_pkChassis->GetBody();
    if (!body)
        return NiPoint3(0, 0, 0);
    NiPoint3 angular(0, 0, 0);
    PhysKitBodyGetAngularVelocity(body, &angular.x);
    // Adds the part that comes from turning: with an angular velocity of (0, 0, 2) and a point 3
    // units along y from the chassis position, the cross product adds (-6, 0, 0). The point must
    // be in the kit's units, as the pose is and as GetWheelPoint returns it.
    return GetChassisVelocity() + angular.Cross(worldPoint - PoseOf(m_pkChassis).kPosition);
}

float CPhysicalRealWheelController::GetChassisMass() const { return GetChassisBodyMass(m_pkChassis); }

NiMatrix3 CPhysicalRealWheelController::GetChassisRotation() const { return PoseOf(m_pkChassis).Rotation(); }

NiPoint3 CPhysicalRealWheelController::GetChassisVelocity() const
{
    return GetChassisBodyVelocity(m_pkChassis);
}

void CPhysicalRealWheelController::SetChassisVelocity(const NiPoint3& velocity)
{
    SetChassisBodyVelocity(m_pkChassis, velocity);
}
