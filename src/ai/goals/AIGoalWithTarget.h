// Goals that pick another car as their target: every frame they score the
// race's racers and keep the best; while such a goal drives, its driver is
// registered with the target's driver as one of the drivers chasing it (so
// the number of chasers of one car can be limited). Bash drives into the
// target at a pulsing speed (a cop rates slow cars near it, an opponent the
// cars that keep hitting it); push follows the target and, once close and
// matched in speed, pushes it from behind.
//
// The target, the registration and the ignored car are weak handles: a car
// that leaves the level reads as gone and is never touched again.
#pragma once

#include "ai/goals/AIGoal.h"
#include "engine/core/NiPoint3.h"
#include "level/VoskGameObject.h"

#include <cstdint>

class CAppAIVehicleDriver;
class CVehicle;
class CVehicleDriver;
class CVoskIniSection;

class CAIGoalWithTarget : public CAIGoalDriverSpecific<CAppAIVehicleDriver> {
public:
    CAIGoalWithTarget(float weight, CAppAIVehicleDriver* driver);
    ~CAIGoalWithTarget() override;

    // Scores the candidates and keeps the best as the chosen target; its score,
    // 0 without a live target.
    float GetDesirability(const CVoskGameFrameContext& context) override;
    // Lets go of the chosen target and of the registration.
    void Deactivate(const CVoskGameFrameContext& context) override;
    const VoskString& GetName() const override;

    virtual float RateTarget(const CVoskGameFrameContext& context, float distance,
                             CVehicleDriver& candidate) = 0;
    // The racers' drivers of the race level (no cops) are the candidates.
    virtual bool IsValidTarget(const CVehicleDriver& candidate, const CVoskGameFrameContext& context)
    {
        (void)candidate;
        (void)context;
        return true;
    }
    virtual bool KeepSameTarget() const { return false; }
    virtual float GetTakeoverDistance() const { return 0.0f; }
    virtual std::int32_t GetMaxTargetedCount() const { return 2147483647; }

    // Moves the driver's registration to the chosen target (run at the start
    // of every frame the goal drives).
    void UpdateTargetRegistration(const CVoskGameFrameContext& context);
    // Drives along the road towards the target: boldly when it is ahead on the
    // track, else no faster than its speed times the speed factor.
    void DriveTowardTarget(const CVoskGameFrameContext& context, float throttleLimit, float speedFactor);

    CVehicleDriver* GetChosenTarget() const;
    // The driver chasing: its registered target's driver, or null.
    CVehicleDriver* GetRegisteredTarget() const;

    // The level's scene scale (a scene length over it is a physics length).
    float SceneScale() const;
    // Signed race-chunk distance from the driver's car to the other car along
    // the driving direction, wrapped by the number of chunks; 0 while either
    // car has no current waypoint.
    std::int32_t ChunkDistanceTo(const CVehicle& other) const;

protected:
    CVoskGameObjectWeak m_kChosenTarget;
    // The scene scale of the current choice (the ratings divide by it).
    float m_fUnit = 10.0f;
};

class CAIGoalBash : public CAIGoalWithTarget {
public:
    CAIGoalBash(float weight, CAppAIVehicleDriver* driver);
    void ProcessForDriver(CAppAIVehicleDriver& driver, const CVoskGameFrameContext& context) override;
    // The point the bash aims at for the target at the time (advanced sweep
    // for a slow target); the decrement timers run as a side effect.
    NiPoint3 AimPoint(CAppAIVehicleDriver& driver, const CVehicle& target,
                      const CVoskGameFrameContext& context);

    float m_fBashSpeed = 100.0f;
    float m_fDecrementInterval = 20.0f;
    float m_fAdvancedBashThreshold = 30.0f;
    float m_fAdvancedBashInterval = 5.0f;
    float m_fAdvancedBashRange = 50.0f;
    float m_fAdvancedDecrementInterval = 5.0f;
    float m_fPhase = 0.0f;
    float m_fDecrementTimer = 0.0f;
    float m_fAdvancedDecrementTimer = 0.0f;

protected:
    // [GoalBash] of the driver's file; the section (null without a file).
    CVoskIniSection* ReadBashSettings();
};

class CAIGoalBashByCop : public CAIGoalBash {
public:
    CAIGoalBashByCop(float weight, CAppAIVehicleDriver* driver);
    float RateTarget(const CVoskGameFrameContext& context, float distance,
                     CVehicleDriver& candidate) override;
    const VoskString& GetName() const override;

    std::int32_t m_iMaxPlayerSpeed = 15;
    float m_fBashRange = 800.0f;
};

class CAIGoalBashByOpponent : public CAIGoalBash {
public:
    CAIGoalBashByOpponent(float weight, CAppAIVehicleDriver* driver);
    float RateTarget(const CVoskGameFrameContext& context, float distance,
                     CVehicleDriver& candidate) override;
    const VoskString& GetName() const override;

    std::int32_t m_iMinIrritationThreshold = 2;
    std::int32_t m_iMaxIrritationThreshold = 3;
    float m_fBashRange = 800.0f;
    float m_fSideRange = 100.0f;
    std::int32_t m_iIrritationSpan = 1;
    bool m_bCapSet = false;
};

class CAIGoalPush : public CAIGoalWithTarget {
public:
    CAIGoalPush(float weight, CAppAIVehicleDriver* driver);
    float GetDesirability(const CVoskGameFrameContext& context) override;
    float RateTarget(const CVoskGameFrameContext& context, float distance,
                     CVehicleDriver& candidate) override;
    void ProcessForDriver(CAppAIVehicleDriver& driver, const CVoskGameFrameContext& context) override;
    void Activate(const CVoskGameFrameContext& context) override;
    void Deactivate(const CVoskGameFrameContext& context) override;
    const VoskString& GetName() const override;
    bool IsValidTarget(const CVehicleDriver& candidate, const CVoskGameFrameContext& context) override;
    bool KeepSameTarget() const override { return m_bKeepSameTarget; }
    float GetTakeoverDistance() const override { return m_fTakeoverDistance; }
    std::int32_t GetMaxTargetedCount() const override { return m_iMaxTargetedCount; }

    float m_fFollowTime = 5.0f;
    bool m_bKeepSameTarget = true;
    float m_fMaxRange = 450.0f;
    float m_fMaxRememberedWeight = 0.5f;
    float m_fMaxSpeedDifference = 20.0f;
    float m_fMaxSpeedFactor = 1.0f;
    std::int32_t m_iMaxTargetedCount = 3;
    float m_fMinDesiredSpeed = 15.0f;
    float m_fMinRange = 20.0f;
    float m_fPlayerOffset = 2.0f;
    float m_fSpeedFactor = 1.0f;
    float m_fStartRange = 100.0f;
    float m_fStartRangeBack = 75.0f;
    float m_fTakeoverDistance = 10.0f;
    float m_fMinTargetSpeed = 6.0f;
    float m_fTargetIgnoreTime = 20.0f;

    float m_fRememberedWeight = 0.0f;
    float m_fFollowTimer = 0.0f;
    bool m_bPushing = false;
    CVoskGameObjectWeak m_kIgnoredTarget;
    float m_fIgnoreUntil = 0.0f;
};

// A divisor a goal section gives: one of 0 or less is reported (the factor
// it divides then counts 0). Returns the value as read.
float AIGoalCheckDivisor(const char* goal, const char* key, float value);
// The vehicle a driver object drives (null for anything else or none).
CVehicle* AIGoalVehicleOf(const CVoskGameObject* driver);
