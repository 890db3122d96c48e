// The race cars' controller strategy (see AppPlayerVehicleControllerStrategy.h).
#include "vehicle/player/AppPlayerVehicleControllerStrategy.h"

#include "vehicle/core/Vehicle.h"
#include "vehicle/core/VehicleDriver.h"

#include <cmath>
#include <utility>

CAppPlayerVehicleControllerStrategy::CAppPlayerVehicleControllerStrategy(CVehicleController* controller,
                                                                         std::int32_t steeringMode,
                                                                         std::int32_t gearboxMode,
                                                                         std::int32_t brakingMode,
                                                                         std::int32_t driveSystem)
    : CVehicleControllerStrategy(controller, steeringMode, gearboxMode, brakingMode, driveSystem)
{
}

CAppPlayerVehicleControllerStrategy::~CAppPlayerVehicleControllerStrategy() = default;

std::int32_t CAppPlayerVehicleControllerStrategy::GetMotionDirection(float signedSpeed)
{
    // Both limits are strict: exactly 2.5 or -2.5 still gives 0.
    if (signedSpeed > 2.5f)
        return 1;
    if (signedSpeed < -2.5f)
        return -1;
    return 0;
}

void CAppPlayerVehicleControllerStrategy::StartRamp()
{
    // The ramp first acts at the next RampInputs call, which scales the throttle by 0.
    m_bRampActive = true;
    m_fThrottleRamp = 0.0f;
    m_fFactorRamp = 0.0f;
}

void CAppPlayerVehicleControllerStrategy::RampInputs(float dt)
{
    if (!m_bRampActive)
        return;
    // The ramp is applied before it advances. With dt 0.1 successive calls use 0, 0.275, 0.55 and
    // 0.825; the last one reaches 1.1, which ends the ramp.
    m_fThrottle *= m_fThrottleRamp;
    m_fControlFactor = m_fFactorRamp;
    m_fThrottleRamp += dt * 2.75f;
    m_fFactorRamp += dt * 2.75f;
    if (m_fThrottleRamp > 1.0f || m_fFactorRamp > 1.0f) {
        m_bRampActive = false;
        m_fThrottleRamp = 1.0f;
        m_fFactorRamp = 1.0f;
    }
}

void CAppPlayerVehicleControllerStrategy::Update(const CVoskGameFrameContext& context)
{
    CVehicle* vehicle = GetVehicle();
    CVehicleDriver* driver = vehicle ? vehicle->GetDriver() : nullptr;
    if (driver && driver->GetState() != CVehicleDriver::STATE_NOT_RUNNING) {
        // A negative or non-finite frame time becomes 0, so it can neither run the ramp backwards
        // nor put a NaN in it.
        const float dt = std::isfinite(context.m_fDelta) && context.m_fDelta > 0.0f ? context.m_fDelta : 0.0f;
        const std::int32_t gear = vehicle->GetCurrentGear();
        m_iGear = gear;
        // Full control unless an active ramp lowers it below.
        m_fControlFactor = 1.0f;
        // Backwards: the brake pedal drives, the throttle brakes.
        auto reverse = [&] {
            // The swap comes first so that SetBrake gets the throttle pedal and the ramp scales
            // the brake pedal, which now drives.
            std::swap(m_fThrottle, m_fBrake);
            SetBrake(m_fBrake);
            RampInputs(dt);
            if (gear > 0 && m_fThrottle > 0.001f) {
                StartRamp();
                m_iGear = 0;
            }
        };
        auto forward = [&] {
            RampInputs(dt);
            if (gear < 2 && m_fThrottle > 0.001f) {
                StartRamp();
                m_iGear = 2;
            }
        };
        // Direction changes wait for the slow band. Rolling at -4 with only the throttle pressed,
        // reverse() turns it into braking and leaves no drive, so the gear stays; from -2.5
        // upwards forward() takes over and picks gear 2.
        switch (GetMotionDirection(vehicle->GetSpeed())) {
        case -1:
            reverse();
            break;
        case 0:
            // The throttle is tested first, so with both pedals pressed a slow car goes forward.
            if (m_fThrottle > 0.0f)
                forward();
            else if (m_fBrake > 0.0f)
                reverse();
            else
                m_iGear = 1;
            break;
        default:
            forward();
            break;
        }
    }
    // Runs last, so the base strategy sees the adjusted pedals, gear and control factor; without a
    // running driver it gets them untouched.
    CVehicleControllerStrategy::Update(context);
}
