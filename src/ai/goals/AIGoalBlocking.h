// Rival goals that need no registration: cut-off moves in front of a car that
// comes up from behind, hinder drives just ahead of a faster car to hold it
// up (both choose their car afresh every frame), and break-free gets a stuck
// or overturned car going again by reversing and driving on, or has it put
// back on the road by its distance to the leading human player.
#pragma once

#include "ai/goals/AIGoal.h"
#include "level/VoskGameObject.h"

#include <cstdint>

class CAIVehicleDriver;
class CVehicleDriver;

class CAIGoalCutoff : public CAIGoalDriverSpecific<CAIVehicleDriver> {
public:
    CAIGoalCutoff(float weight, CAIVehicleDriver* driver);
    float GetDesirability(const CVoskGameFrameContext& context) override;
    // Without a target the controls stay as they are.
    void ProcessForDriver(CAIVehicleDriver& driver, const CVoskGameFrameContext& context) override;
    const VoskString& GetName() const override;
    CVehicleDriver* GetTarget() const;

    float m_fVerticalRange = 100.0f;
    float m_fHorizontalRange = 100.0f;
    float m_fSideOffset = 30.0f;
    float m_fSideFrontOffset = -40.0f;
    float m_fFrontOffset = -200.0f;
    float m_fFrontSideOffset = 10.0f;
    CVoskGameObjectWeak m_kTarget;
};

class CAIGoalHinder : public CAIGoalDriverSpecific<CAIVehicleDriver> {
public:
    CAIGoalHinder(float weight, CAIVehicleDriver* driver);
    float GetDesirability(const CVoskGameFrameContext& context) override;
    // Without a target the controls stay as they are.
    void ProcessForDriver(CAIVehicleDriver& driver, const CVoskGameFrameContext& context) override;
    const VoskString& GetName() const override;
    CVehicleDriver* GetTarget() const;

    float m_fRearRange = 300.0f;
    float m_fFrontRange = 30.0f;
    float m_fSideRange = 100.0f;
    float m_fSpeedRange = 20.0f;
    float m_fMaxRelativeSpeed = 20.0f;
    float m_fMinRelativeSpeed = 5.0f;
    float m_fPositionOffset = 30.0f;
    float m_fSpeedOffset = -5.0f;
    CVoskGameObjectWeak m_kTarget;
};

class CAIGoalBreakFree : public CAIGoalDriverSpecific<CAIVehicleDriver> {
public:
    enum State : std::int32_t {
        STATE_NONE = 0,
        STATE_REVERSING = 1,
        STATE_DRIVING_ON = 2,
        STATE_RESPAWN = 3,
        STATE_OVER = 4
    };

    CAIGoalBreakFree(float weight, CAIVehicleDriver* driver);
    float GetDesirability(const CVoskGameFrameContext& context) override;
    void Activate(const CVoskGameFrameContext& context) override;
    void Deactivate(const CVoskGameFrameContext& context) override;
    void ProcessForDriver(CAIVehicleDriver& driver, const CVoskGameFrameContext& context) override;
    const VoskString& GetName() const override;

    float m_fAttemptTime = 6.0f;
    float m_fBreakFreeSpeed = 30.0f;
    bool m_bUseRespawn = true;
    std::int32_t m_iRespawnChunksAhead = 15;
    std::int32_t m_iRespawnChunksBehind = 13;
    float m_fRespawnTimeAhead = 15.0f;
    float m_fRespawnTimeInRange = 10.0f;
    float m_fRespawnTimeBehind = 0.0f;

    std::int32_t m_iState = STATE_NONE;
    float m_fStateTimer = 0.0f;
    float m_fRespawnTimer = 0.0f;
    float m_fLastEndTime = 0.0f;
};
