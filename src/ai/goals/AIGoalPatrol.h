// The two calm goals of the cops: stand-still keeps a cop parked at its
// start until a racer comes near, patrol drives it along the road at a
// fraction of its top speed. Both rate themselves with a constant, so they
// win only while the hunting goals rate lower; neither picks a target.
#pragma once

#include "ai/goals/AIGoal.h"

#include <cstdint>

class CAppCopVehicleDriver;

class CAIGoalPatrol : public CAIGoalDriverSpecific<CAppCopVehicleDriver> {
public:
    CAIGoalPatrol(float weight, CAppCopVehicleDriver* driver);
    float GetDesirability(const CVoskGameFrameContext&) override { return m_fStaticWeight; }
    // In the cop's first goal run the patrol keeps the driver's road side;
    // activated later it drives on either side.
    void Activate(const CVoskGameFrameContext& context) override;
    void ProcessForDriver(CAppCopVehicleDriver& driver, const CVoskGameFrameContext& context) override;
    const VoskString& GetName() const override;
    // The speed cap (m/s): the car's top speed (km/h) times the speed factor.
    float SpeedCap() const;

    float m_fSpeedFactor = 0.5f;
    float m_fStaticWeight = 0.35f;
    std::int32_t m_iSide = -1;
};

class CAIGoalStandStill : public CAIGoalDriverSpecific<CAppCopVehicleDriver> {
public:
    CAIGoalStandStill(float weight, CAppCopVehicleDriver* driver);
    float GetDesirability(const CVoskGameFrameContext& context) override
    {
        (void)context;
        return m_bStanding ? m_fStaticWeight : 0.0f;
    }
    void Activate(const CVoskGameFrameContext& context) override;
    void Deactivate(const CVoskGameFrameContext& context) override;
    // Ends standing when a racer comes within the scan distance; writes no
    // driving controls (the parked car keeps its held controls).
    void ProcessForDriver(CAppCopVehicleDriver& driver, const CVoskGameFrameContext& context) override;
    const VoskString& GetName() const override;

    float m_fScanDistance = 50.0f;
    float m_fStaticWeight = 0.55f;
    bool m_bStanding = true;
};
