// The drive goals: race along the waypoint network. Both rate themselves
// higher before sharp corners and far from their waypoint, so that other
// goals can win on calm stretches. The plain form belongs to the base AI
// driver; the game's drivers use the form with catch-up, which also rates
// itself higher the further its car has fallen behind the leading human, and
// turns the catch-up into boldness, a throttle limit and boosting.
#pragma once

#include "ai/goals/AIGoal.h"

class CAIVehicleDriver;
class CAppAIVehicleDriver;

// The settings of [GoalDrive] both forms share.
struct SAIDriveGoalSettings {
    float m_fMinWeight = 0.35f;
    float m_fMaxWeight = 0.7f;
    float m_fMaxDistanceToWaypoint = 50.0f;
    float m_fMinCornerSpeed = 20.0f;
    float m_fMaxCornerSpeed = 100.0f;
    bool m_bUseOldCode = false;
    bool m_bDebug = false;
    bool m_bUseCatchup = true;
    bool m_bCheckAllowRacerFlag = true;

    // Reads [GoalDrive] of the driver's file (missing keys added in memory;
    // the goal list's reader reports them).
    void Read(CAIVehicleDriver& driver);
    // The distance and corner factors of the driver's car (0..1 each).
    void Factors(const CAIVehicleDriver& driver, float& distance, float& corner) const;
    float Rating(float factor) const;
    std::uint32_t PathFlags() const;
};

class CAIGoalDrive : public CAIGoalDriverSpecific<CAIVehicleDriver> {
public:
    CAIGoalDrive(float weight, CAIVehicleDriver* driver);
    float GetDesirability(const CVoskGameFrameContext& context) override;
    void ProcessForDriver(CAIVehicleDriver& driver, const CVoskGameFrameContext& context) override;
    const VoskString& GetName() const override;

    SAIDriveGoalSettings m_kSettings;
};

class CAIGoalDriveWithCatchup : public CAIGoalDriverSpecific<CAppAIVehicleDriver> {
public:
    CAIGoalDriveWithCatchup(float weight, CAppAIVehicleDriver* driver);
    float GetDesirability(const CVoskGameFrameContext& context) override;
    void ProcessForDriver(CAppAIVehicleDriver& driver, const CVoskGameFrameContext& context) override;
    const VoskString& GetName() const override;
    // The catch-up factor u (0..1) for a progress difference c.
    float CatchupFactor(std::int32_t difference) const;

    SAIDriveGoalSettings m_kSettings;
};
