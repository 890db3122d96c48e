// The controller strategy of race cars: the strategy of every car with an
// automatic choice of direction on top. Standing or rolling slowly, the brake
// pedal selects reverse and drives backwards (the throttle then brakes) and
// the throttle selects first gear; every change of direction eases the drive
// in over about a third of a second.
#pragma once

#include "vehicle/core/VehicleControllerStrategy.h"

class CAppPlayerVehicleControllerStrategy : public CVehicleControllerStrategy {
public:
    CAppPlayerVehicleControllerStrategy(CVehicleController* controller, std::int32_t steeringMode,
                                        std::int32_t gearboxMode, std::int32_t brakingMode,
                                        std::int32_t driveSystem);
    ~CAppPlayerVehicleControllerStrategy() override;

    // The direction assist while the car's driver is past its standing start,
    // then the strategy's own frame.
    void Update(const CVoskGameFrameContext& context) override;
    bool UsesBrakeAsReverse() const override { return true; }

    // +1 faster than 2.5 m/s forward, -1 faster than 2.5 m/s backward, else 0.
    static std::int32_t GetMotionDirection(float signedSpeed);
    void StartRamp();
    void RampInputs(float dt);
    bool IsRampActive() const { return m_bRampActive; }

private:
    bool m_bRampActive = false;
    float m_fThrottleRamp = 1.0f;
    float m_fFactorRamp = 1.0f;
};
