// Wheel infos (see WheelInfo.h).
#include "vehicle/physics/WheelInfo.h"

#include "physics/PhysicalObject.h"
#include "physics/PhysicalWorldManager.h"
#include "platform/physics/PhysicsKit.h"
#include "vehicle/physics/PhysicalRealWheelController.h"
#include "vehicle/physics/PhysicalVehicle.h"
#include "vehicle/physics/VehicleCarSystem.h"

// Clears just the two flags: the old values stay in the members until the next getter fetches
// again. It also ends the hold of a pose given through SetTransform.
void CRayCastWheelInfo::ResetCache()
{
    m_bPositionCached = false;
    m_bContactCached = false;
}

void CRayCastWheelInfo::FetchPose()
{
    if (m_bPositionCached)
        return;
    const CVehicleCarSystem* car = m_pkOwner->GetCarSystem();
    // The car system answers in kit units, so dividing by the unit scale gives the game units that
    // GetPosition promises.
    m_kPosition = car->GetWheelPoint(m_iIndex) / GetPhysicsUnitScale();
    m_kRotation = car->GetWheelRotation(m_iIndex);
    m_bPositionCached = true;
}

void CRayCastWheelInfo::FetchContact()
{
    if (m_bContactCached)
        return;
    const CVehicleCarSystem* car = m_pkOwner->GetCarSystem();
    // The wheel point goes in undivided, in kit units. m_kPosition would be wrong here, as it
    // holds game units.
    m_kVelocity = car->GetChassisVelocityAt(car->GetWheelPoint(m_iIndex));
    // A contact value of 1e-10 or less, zero included, counts as in the air.
    m_bOnGround = car->GetWheelContact(m_iIndex) > 1e-10f;
    m_kGroundNormal = car->GetWheelNormal(m_iIndex);
    m_bContactCached = true;
}

const NiPoint3& CRayCastWheelInfo::GetPosition()
{
    FetchPose();
    return m_kPosition;
}

const NiMatrix3& CRayCastWheelInfo::GetRotation()
{
    FetchPose();
    return m_kRotation;
}

const NiPoint3& CRayCastWheelInfo::GetVelocity()
{
    FetchContact();
    return m_kVelocity;
}

bool CRayCastWheelInfo::IsOnGround()
{
    FetchContact();
    return m_bOnGround;
}

const NiPoint3& CRayCastWheelInfo::GetGroundNormal()
{
    FetchContact();
    return m_kGroundNormal;
}

float CRayCastWheelInfo::GetAngularVelocity()
{
    // The sign is turned so that rolling forward reads negative. Neither cache is involved; the
    // car system is asked on each call.
    return -m_pkOwner->GetCarSystem()->GetWheelAngularVelocity(m_iIndex);
}
// A ray has no body to weigh, so a twentieth of the chassis mass stands in: a chassis of 1200
// gives 60.
float CRayCastWheelInfo::GetMass() { return m_pkOwner->GetCarSystem()->GetChassisMass() * 0.05f; }
float CRayCastWheelInfo::GetRadius() { return m_pkOwner->GetCarSystem()->GetWheelRadius(m_iIndex); }
float CRayCastWheelInfo::GetFriction() { return m_pkOwner->GetCarSystem()->GetWheelFriction(m_iIndex); }
void CRayCastWheelInfo::SetFriction(float friction)
{
    m_pkOwner->GetCarSystem()->SetWheelFriction(m_iIndex, friction);
}

void CRayCastWheelInfo::SetTransform(const NiPoint3& position, const NiMatrix3& rotation)
{
    m_kPosition = position;
    m_kRotation = rotation;
    m_bPositionCached = true;
    // Marking the contact as cached too keeps FetchContact from replacing the resting, airborne
    // state set below. Both hold until ResetCache; the car system itself is not told of the pose.
    m_bContactCached = true;
    m_kVelocity = NiPoint3(0, 0, 0);
    m_kGroundNormal = NiPoint3(0, 0, 1);
    m_bOnGround = false;
}

CPhysicalObject* CRealWheelInfo::GetWheelObject() const
{
    // The cast gives null when the car system is not a real-wheel controller, so each caller
    // checks the result before using it.
    const auto* car = dynamic_cast<const CPhysicalRealWheelController*>(m_pkOwner->GetCarSystem());
    return car ? car->GetWheelObject(m_iIndex) : nullptr;
}

float CRealWheelInfo::GetMass()
{
    const CPhysicalObject* wheel = GetWheelObject();
    return wheel && wheel->GetBody() ? PhysKitBodyGetMass(wheel->GetBody()) : 0.0f;
}

std::int32_t CRealWheelInfo::GetCollisionGroup()
{
    const CPhysicalObject* wheel = GetWheelObject();
    // Without a wheel body the answer is 0, no group bits, where the plain ray-cast wheel answers
    // -1.
    return wheel ? static_cast<std::int32_t>(wheel->GetGroupBits()) : 0;
}

void CRealWheelInfo::SetCollisionGroup(std::int32_t bits)
{
    if (CPhysicalObject* wheel = GetWheelObject())
        wheel->SetGroupBits(static_cast<std::uint32_t>(bits));
}
