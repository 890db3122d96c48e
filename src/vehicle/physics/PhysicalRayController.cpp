// The ray-cast car controller (see PhysicalRayController.h).
#include "vehicle/physics/PhysicalRayController.h"

#include "foundation/VoskLog.h"
#include "physics/PhysicalObject.h"
#include "physics/PhysicalWorldManager.h"
#include "platform/physics/PhysicsKit.h"
#include "platform/physics/PhysicsKitCar.h"
#include "vehicle/physics/ChassisBody.h"

namespace {

// Puts the physics kit's ray-cast car behind the car-system interface. Create builds the kit car
// on the chassis body and wraps it; after that nearly every method hands its arguments to the kit
// with the car handle, and the kit does the simulation. What the class adds is the conversion
// between the kit's float arrays and the engine's vectors and matrices, the way from a hit body
// back to its game-side object, and the clean-up of the kit car. Mass, velocity and rotation of
// the chassis come from the chassis object instead of the kit car.
PhysKitEnvironment* EnvOf(CPhysicalObject* object)
{
    return object && object->GetWorld() ? object->GetWorld()->GetEnvironment() : nullptr;
}

// One note for each time the kit puts a car back after a non-finite step.
void ReportCarReset(void* user)
{
    // The pointer is the chassis that Create stores in m_pvResetUser; the cast holds only as long
    // as both places use the same type.
    const auto* chassis = static_cast<const CPhysicalObject*>(user);
    VoskLogDebug(
        VoskString::Format("Car '%s': its physics state became non-finite; put back to its last sane "
                           "pose at rest",
                           chassis ? chassis->GetName().GetChars() : "")
            .GetChars());
}

} // namespace

// Returns null without a chassis, a world, an environment or a chassis body, and also when the kit
// makes no car, so a controller is built only around an existing kit car. The caller owns the
// result.
CPhysicalRayController* CPhysicalRayController::Create(CPhysicalObject* chassis, const PhysKitCarDesc& desc)
{
    PhysKitEnvironment* env = EnvOf(chassis);
    if (!env || !chassis->GetBody())
        return nullptr;
    // The caller's description is const, so the reset callback and its user pointer go into a
    // copy.
    PhysKitCarDesc reported = desc;
    reported.m_pfnOnReset = &ReportCarReset;
    reported.m_pvResetUser = chassis;
    PhysKitCar* car = PhysKitCreateRaycastCar(env, reported);
    return car ? new CPhysicalRayController(chassis, car) : nullptr;
}

CPhysicalRayController::CPhysicalRayController(CPhysicalObject* chassis, PhysKitCar* car)
    : m_pkChassis(chassis), m_pkCar(car)
{
}

CPhysicalRayController::~CPhysicalRayController()
{
    // After Forget the car pointer is null and nothing is deleted here, since the car went with
    // its environment. The environment is reached through the chassis, so the chassis object must
    // still exist when the controller is destroyed.
    if (m_pkCar && EnvOf(m_pkChassis))
        PhysKitDeleteCar(EnvOf(m_pkChassis), m_pkCar);
}

void CPhysicalRayController::SetSpring(std::int32_t wheel, float k, float rebound, float compression)
{
    PhysKitCarSetSpring(m_pkCar, wheel, k, rebound, compression);
}
void CPhysicalRayController::SetPreTension(std::int32_t wheel, float compression)
{
    PhysKitCarSetPreTension(m_pkCar, wheel, compression);
}
void CPhysicalRayController::SetStabilizer(std::int32_t axle, float constant)
{
    PhysKitCarSetStabilizer(m_pkCar, axle, constant);
}
void CPhysicalRayController::SetTorqueFactors(float pitch, float roll, float yaw)
{
    PhysKitCarSetTorqueFactors(m_pkCar, pitch, roll, yaw);
}
void CPhysicalRayController::SetRotationLimits(const NiPoint3& speed, const NiPoint3& accel)
{
    // The kit reads x, y and z as three floats in a row, starting at the address of x. The other
    // calls that pass the address of an x member rely on the same layout.
    PhysKitCarSetRotationLimits(m_pkCar, &speed.x, &accel.x);
}
void CPhysicalRayController::SetVelocityLimits(const NiPoint3& speed, const NiPoint3& accel)
{
    PhysKitCarSetVelocityLimits(m_pkCar, &speed.x, &accel.x);
}
void CPhysicalRayController::SetSteering(float first, float second)
{
    PhysKitCarSetSteering(m_pkCar, first, second);
}
void CPhysicalRayController::SetWheelTorque(std::int32_t wheel, float torque)
{
    PhysKitCarSetWheelTorque(m_pkCar, wheel, torque);
}
void CPhysicalRayController::SetBodyDownforce(float force) { PhysKitCarSetBodyDownforce(m_pkCar, force); }
void CPhysicalRayController::FixWheel(std::int32_t wheel, bool fixed)
{
    PhysKitCarFixWheel(m_pkCar, wheel, fixed);
}
float CPhysicalRayController::GetWheelAngularVelocity(std::int32_t wheel) const
{
    return PhysKitCarGetWheelAngularVelocity(m_pkCar, wheel);
}
float CPhysicalRayController::GetWheelRadius(std::int32_t wheel) const
{
    return PhysKitCarGetWheelRadius(m_pkCar, wheel);
}
float CPhysicalRayController::GetWheelFriction(std::int32_t wheel) const
{
    return PhysKitCarGetWheelFriction(m_pkCar, wheel);
}
void CPhysicalRayController::SetWheelFriction(std::int32_t wheel, float friction)
{
    PhysKitCarSetWheelFriction(m_pkCar, wheel, friction);
}
float CPhysicalRayController::GetWheelContact(std::int32_t wheel) const
{
    return PhysKitCarGetWheelContact(m_pkCar, wheel);
}
NiPoint3 CPhysicalRayController::GetWheelNormal(std::int32_t wheel) const
{
    // Starts as straight up, so the result has a defined value even if the call writes nothing.
    NiPoint3 n(0, 0, 1);
    PhysKitCarGetWheelNormal(m_pkCar, wheel, &n.x);
    return n;
}
NiPoint3 CPhysicalRayController::GetWheelPoint(std::int32_t wheel) const
{
    NiPoint3 p(0, 0, 0);
    // The kit gives position and rotation in one call; the rotation is only a place to write to
    // here, as the position is in GetWheelRotation.
    float r[9];
    PhysKitCarGetWheelTransform(m_pkCar, wheel, &p.x, r);
    return p;
}
NiMatrix3 CPhysicalRayController::GetWheelRotation(std::int32_t wheel) const
{
    NiPoint3 p;
    float r[9];
    PhysKitCarGetWheelTransform(m_pkCar, wheel, &p.x, r);
    // The nine floats are handed over in the order the kit gives them, the first three being the
    // first row.
    return NiMatrix3(r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8]);
}
CPhysicalObject* CPhysicalRayController::GetHitObject(std::int32_t wheel) const
{
    PhysKitBody* body = PhysKitCarGetWheelHitBody(m_pkCar, wheel);
    // The cast relies on the body's user pointer being the CPhysicalObject that owns the body. No
    // body under the wheel gives null.
    return body ? static_cast<CPhysicalObject*>(PhysKitBodyGetUser(body)) : nullptr;
}
CPhysicalSurface* CPhysicalRayController::GetHitSurface(std::int32_t wheel) const
{
    CPhysicalObject* object = GetHitObject(wheel);
    // A wheel whose ray hit nothing has no surface, so callers must expect null.
    return object ? object->GetSurface() : nullptr;
}
float CPhysicalRayController::GetGroundFriction(std::int32_t wheel) const
{
    return PhysKitCarGetWheelGroundFriction(m_pkCar, wheel);
}
void CPhysicalRayController::ResetContacts() { PhysKitCarResetContacts(m_pkCar); }
void CPhysicalRayController::UpdateWheelTransforms() { PhysKitCarUpdateWheelTransforms(m_pkCar); }
float CPhysicalRayController::GetBodySpeed(std::int32_t axis) const
{
    return PhysKitCarGetBodySpeed(m_pkCar, axis);
}
NiPoint3 CPhysicalRayController::GetChassisVelocityAt(const NiPoint3& worldPoint) const
{
    NiPoint3 v(0, 0, 0);
    PhysKitCarGetChassisVelocityAt(m_pkCar, &worldPoint.x, &v.x);
    return v;
}
float CPhysicalRayController::GetChassisMass() const { return GetChassisBodyMass(m_pkChassis); }
NiMatrix3 CPhysicalRayController::GetChassisRotation() const
{
    NiPoint3 p;
    // Begins as the identity, which is what a chassis without a body returns; p is only there
    // because the pose call also writes a position.
    float r[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    if (m_pkChassis->GetBody())
        PhysKitBodyGetPose(m_pkChassis->GetBody(), &p.x, r);
    return NiMatrix3(r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8]);
}
NiPoint3 CPhysicalRayController::GetChassisVelocity() const { return GetChassisBodyVelocity(m_pkChassis); }
void CPhysicalRayController::SetChassisVelocity(const NiPoint3& velocity)
{
    SetChassisBodyVelocity(m_pkChassis, velocity);
}
