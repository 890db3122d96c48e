// The traffic car's update state (see TrafficVehicleUpdateState.h).
#include "vehicle/graphics/TrafficVehicleUpdateState.h"

#include "engine/render/NiCamera.h"
#include "level/VoskGameLevel.h"
#include "vehicle/core/Vehicle.h"
#include "vehicle/graphics/GraphicalVehicle.h"

#include <cmath>

namespace {

const char* const kTrafficCullingParts[] = {"Wheel left front", "Wheel left rear", "Wheel right front",
                                            "Wheel right rear"};

} // namespace

CAICheapTrafficVehicleUpdateState::CAICheapTrafficVehicleUpdateState(CVehicleBase* vehicle,
                                                                     CCheapTrafficVehicleHooks* hooks,
                                                                     const CVoskGameFrameContext& context)
    : CVehicleUpdateStateBase(vehicle, context), m_pkHooks(hooks)
{
    for (const char* part : kTrafficCullingParts)
        AddCulling(new CNodeCulling(part, VDL_MIN));
}

CAICheapTrafficVehicleUpdateState::~CAICheapTrafficVehicleUpdateState() = default;

// Does nothing per frame. Signals, lights and wheels are handled in UpdateVisible, so a car that
// is not drawn costs no such work.
bool CAICheapTrafficVehicleUpdateState::UpdateFrame(const CVoskGameFrameContext& context)
{
    (void)context;
    return true;
}

void CAICheapTrafficVehicleUpdateState::ApplyLevel()
{
    const CVehicleUpdateStateSettings& s = *m_spSettings;
    const std::int32_t effects = m_iLevel >= s.m_iEffectsLevel ? 1 : 0;
    // The graphics are told only when the setting flips, not at each call.
    if (effects != m_iEffectsOn) {
        m_iEffectsOn = effects;
        if (CVoskGameObjectGraphicalVehicle* graphics = m_pkHooks ? m_pkHooks->GetTrafficGraphics() : nullptr)
            graphics->SetDynamicEffectsOn(effects == 1);
    }
    // Only noted here; UpdateVisible reads it when the car is drawn.
    m_iLightingOn = m_iLevel >= s.m_iLightingLevel ? 1 : 0;
}

// Decides whether the car is drawn and, if so, does the work put off until then. The far test
// returns before MarkSeen, so a car dropped for distance does not count as seen.
bool CAICheapTrafficVehicleUpdateState::UpdateVisible(NiAVObject* node, NiCamera* camera)
{
    // Far traffic at the farthest level is not drawn.
    if (camera && node) {
        float s = (camera->GetWorldTranslate() - node->GetWorldTranslate()).SqrLength();
        const float k = camera->GetLODAdjust();
        // The distance is squared, so the adjustment is applied twice: at 2 a car 1000 away counts
        // as 500 away. Values outside the range are ignored.
        if (k > 0.05f && k < 5.0f)
            s *= (1.0f / k) * (1.0f / k);
        if (s >= kMaxDrawDistanceSquared && m_iLevel <= VDL_MIN)
            return false;
    }
    // Drawn: the car counts as seen (its unseen and stuck times start again).
    if (m_pkHooks)
        m_pkHooks->MarkSeen();
    // Turn signals only where they show.
    if (m_iLevel > VDL_LOW && m_bSignalUpdatePending) {
        if (m_pkHooks)
            m_pkHooks->UpdateTurnSignals();
        // Cleared only inside this branch, so an update asked for at a low level waits until the
        // level rises.
        m_bSignalUpdatePending = false;
    }
    CVoskGameObjectGraphicalVehicle* graphics = m_pkHooks ? m_pkHooks->GetTrafficGraphics() : nullptr;
    const CVoskGameFrameContext u = MakeContext();
    if (graphics) {
        // Light states once all are decided.
        bool decided = true;
        // -1 marks a light still undecided; a single one holds back the whole set.
        for (std::int32_t i = 0; i < VLS_COUNT; ++i)
            decided = decided && graphics->GetRequestedLightState(i) != -1;
        if (decided)
            graphics->ApplyLightStates();
        // The car light.
        if ((m_iLightingOn == 1 && m_fLastLightingUpdate != m_fTime) || m_fLastLightingUpdate == -1.0f) {
            if (CVoskGameObjectVizInfo* record = m_pkVehicle ? m_pkVehicle->GetVizRecord() : nullptr)
                graphics->UpdateLighting(record, true, u);
            m_fLastLightingUpdate = m_fTime;
        }
        // Wheels turn with the forward speed.
        if (m_iLevel >= m_spSettings->m_iWheelUpdateLevel) {
            // Angle is speed / radius * time, with the radius first divided by the scene scale to
            // match the velocity's unit. Radius 4 at scale 10 is 0.4; speed 20 over 0.02 s then
            // turns the wheel by 1.0. A radius of zero is kept out of the division.
            const float r = graphics->GetWheelRadius();
            if (r > 0.0f && m_pkVehicle)
                graphics->RotateWheels(m_pkVehicle->GetLocalVelocity().y /
                                       (r / SceneScaleOf(m_pkVehicle->GetLevel())) * m_fDelta);
        }
    }
    // The scene update the frame left pending.
    if (m_bNodeUpdatePending) {
        // Comes last so that the wheel rotation above is already included.
        if (NiAVObject* carNode = m_pkVehicle ? m_pkVehicle->GetNode() : nullptr)
            carNode->UpdateDownward(-1.0f, true);
        m_bNodeUpdatePending = false;
    }
    return true;
}
