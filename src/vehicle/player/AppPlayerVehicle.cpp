/*
 * Keeps a race car's bookkeeping in step with its driving and builds such cars through a type
 * registered with the level. A detection line is only latched when it is reported; the next frame
 * update hands it to the race info. The factory overrides supply the race versions of the vehicle
 * and its collision handler.
 */
#include "vehicle/player/AppPlayerVehicle.h"

#include "level/VoskGameLevel.h"
#include "level/VoskWaypointSystem.h"
#include "vehicle/player/AppVehicleCollisionHandler.h"

CAppPlayerVehicle::CAppPlayerVehicle(const VoskString& name, CVoskGameObjectType* type) : CVehicle(name, type)
{
}

CAppPlayerVehicle::~CAppPlayerVehicle() = default;

void CAppPlayerVehicle::Update(const CVoskGameFrameContext& context)
{
    if (m_bInfoUpdateEnabled) {
        const CVoskGameObjectWaypoint* waypoint = GetCurrentWaypoint();
        m_kRaceInfo.Update(context, waypoint ? waypoint->m_sChunk : -1, GetPosition(), GetRotation());
        // Follows the info's own update, whose first call counts the track's checkpoints and which
        // brings the chunk progress up to date; line handling reads both.
        if (m_bPhantomPending) {
            m_kRaceInfo.OnPhantom(m_iPhantomNumber, m_strPhantomFunction, context);
            m_bPhantomPending = false;
        }
    }
    CVehicle::Update(context);
}

void CAppPlayerVehicle::NotifyPhantom(std::int32_t number, const VoskString& function)
{
    // There is one slot, so a second line reported before the next update replaces the first.
    m_iPhantomNumber = number;
    m_strPhantomFunction = function;
    m_bPhantomPending = true;
}

CAppPlayerVehicleType::CAppPlayerVehicleType() : CVehicleType(VoskString("PlayerVehicle")) {}

CAppPlayerVehicleType::~CAppPlayerVehicleType() = default;

CVoskGameObject* CAppPlayerVehicleType::NewObject(const VoskString& name)
{
    return new CAppPlayerVehicle(name, this);
}

CVehicleCollisionHandler* CAppPlayerVehicle::CreateCollisionHandler()
{
    return new CAppVehicleCollisionHandler(this);
}

CAppPlayerVehicle* CAppPlayerVehicleType::CreateFromName(CCreateArgs& args,
                                                         const CVoskGameFrameContext& context)
{
    auto* type =
        context.m_pkLevel
            ? dynamic_cast<CAppPlayerVehicleType*>(context.m_pkLevel->FindType(VoskString("PlayerVehicle")))
            : nullptr;
    return type ? dynamic_cast<CAppPlayerVehicle*>(type->CreateFromArgs(args, context)) : nullptr;
}
