// The race cars' collision handler (see AppVehicleCollisionHandler.h).
#include "vehicle/player/AppVehicleCollisionHandler.h"

#include "physics/PhysicalObject.h"
#include "vehicle/player/AppPlayerVehicle.h"

#include <algorithm>

float CAppVehicleCollisionHandler::ScaleFor(const CPhysicalCollisionEvent& event) const
{
    auto* self = dynamic_cast<CAppPlayerVehicle*>(m_pkVehicle);
    CPhysicalObject* first = event.GetCollisionObject0();
    CPhysicalObject* second = event.GetCollisionObject1();
    // The bonus applies only to a fugitive's handler, and only when the fugitive owns the event's
    // first object and a cop the second.
    if (!self || !first || !second || self->GetRaceInfo().m_iRole != CAppPlayerVehicleInfo::ROLE_FUGITIVE ||
        first->GetOwner() != self)
        return m_fDamageScale;
    auto* cop = dynamic_cast<CAppPlayerVehicle*>(second->GetOwner());
    if (!cop || cop->GetRaceInfo().m_iRole != CAppPlayerVehicleInfo::ROLE_COP)
        return m_fDamageScale;
    const CVehicleCollisionHandler* attacker = cop->GetCollisionHandler();
    // A scale of 0.4 with an attack of 0.5 gives 0.9; 0.8 with 0.5 is capped at 1.
    return std::min(1.0f, (attacker ? attacker->GetAttackDamage() : 0.0f) + m_fDamageScale);
}

void CAppVehicleCollisionHandler::OnCollision(const CPhysicalCollisionEvent& event)
{
    if (!dynamic_cast<CAppPlayerVehicle*>(m_pkVehicle))
        return;
    // The raised scale lasts for the base call only. Without the restore, each hit by a cop would
    // add its bonus to the previous one.
    const float scale = m_fDamageScale;
    m_fDamageScale = ScaleFor(event);
    CVehicleCollisionHandler::OnCollision(event);
    m_fDamageScale = scale;
}
