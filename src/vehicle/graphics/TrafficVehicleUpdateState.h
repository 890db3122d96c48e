// The traffic car's update state (CAICheapTrafficVehicleUpdateState), the
// detail levels of a traffic car: lighter than the race car's. Far traffic
// is not drawn at all; a drawn car is marked seen, blinks, shows its light
// states and car light, turns its wheels from its speed and takes the scene
// update its frame left pending.
#pragma once

#include "vehicle/graphics/VehicleUpdateStateBase.h"

class CVoskGameObjectGraphicalVehicle;

// What the state asks of the traffic car it belongs to (the car lives in the
// AI library, above this one).
class CCheapTrafficVehicleHooks {
public:
    virtual ~CCheapTrafficVehicleHooks() = default;
    virtual CVoskGameObjectGraphicalVehicle* GetTrafficGraphics() const = 0;
    // Drawn: the unseen and stuck times go back to 0 and the car counts as seen.
    virtual void MarkSeen() = 0;
    virtual void UpdateTurnSignals() = 0;
};

class CAICheapTrafficVehicleUpdateState : public CVehicleUpdateStateBase {
public:
    // Cars further than this (squared) are not drawn at the farthest level.
    static constexpr float kMaxDrawDistanceSquared = 4000000.0f;

    CAICheapTrafficVehicleUpdateState(CVehicleBase* vehicle, CCheapTrafficVehicleHooks* hooks,
                                      const CVoskGameFrameContext& context);
    ~CAICheapTrafficVehicleUpdateState() override;

    bool UpdateVisible(NiAVObject* node, NiCamera* camera) override;
    bool UpdateFrame(const CVoskGameFrameContext& context) override;
    void ApplyLevel() override;
    void ApplyFraction() override {}

    std::int32_t m_iEffectsOn = -1;
    std::int32_t m_iLightingOn = -1;
    float m_fLastLightingUpdate = -1.0f;
    // The car moved its node without a scene update.
    bool m_bNodeUpdatePending = true;
    // The car has a target waypoint whose turn signal may change.
    bool m_bSignalUpdatePending = false;

private:
    CCheapTrafficVehicleHooks* m_pkHooks;
};
