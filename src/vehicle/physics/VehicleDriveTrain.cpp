// The drive train (see VehicleDriveTrain.h).
#include "vehicle/physics/VehicleDriveTrain.h"

#include "vehicle/physics/PhysicalVehicle.h"
#include "vehicle/physics/VehicleCarSystem.h"
#include "vehicle/physics/WheelInfo.h"

#include <algorithm>
#include <cmath>

namespace {
// Turns the controls of one handling step into wheel torques. SetInputs stores the controls; Step
// then measures the wheel speeds, works out engine speed and torque, splits the torque over the
// wheels, adds the brakes and hands the sums to the car system. Engine speed and torque carry over
// between steps, because the next speed can build on the last torque. SetInputs has to come before
// the Step that should use its values.
constexpr float kPi = 3.14159265f;
constexpr float kRadToRpm = 60.0f / (2.0f * kPi);
} // namespace

// The vehicle must already have its wheels, because the last one's mass is read here. m_fMaxRPM
// and m_fEngineHP are copied, so later changes on the vehicle do not reach them, while
// UpdateBrakes reads the front and rear brake values afresh.
CVehicleDriveTrain::CVehicleDriveTrain(CPhysicalVehicle* vehicle, std::int32_t pointCount,
                                       const SVehicleCurvePoint* points, std::int32_t gearCount,
                                       const float* gearRatios, float axleRatio, std::int32_t wheelCount)
    : m_pkVehicle(vehicle), m_iWheelCount(std::clamp(wheelCount, 0, 4)), m_fMaxRPM(vehicle->m_fMaxRPM),
      m_fEngineHP(vehicle->m_fEngineHP),
      m_iGearCount(std::clamp<std::int32_t>(gearCount, 0, CPhysicalVehicleTemplate::kMaxGears)),
      m_fAxleRatio(axleRatio)
{
    // The power curve over x = engine speed / MaxRPM.
    m_kPowerCurve.Clear();
    // Fewer than two points make no curve, so a straight line from (0, 0) to (1, 1) takes their
    // place.
    if (pointCount >= 2 && points) {
        for (std::int32_t i = 0; i < pointCount; ++i)
            m_kPowerCurve.AddKey(points[i].x, points[i].y);
    } else {
        m_kPowerCurve.AddKey(1.0f, 1.0f);
        m_kPowerCurve.AddKey(0.0f, 0.0f);
    }
    m_kPowerCurve.Prepare();
    m_kPowerCurve.SetRanges(0.0f, 1.0f, 0.0f, 1.0f, 1, 1);
    for (std::int32_t i = 0; i < m_iGearCount; ++i)
        m_afGearRatios[i] = gearRatios[i];
    // One scale serves front and rear wheels alike: a last wheel of mass 20 gives 200.
    if (m_iWheelCount > 0)
        m_fBrakeScale = vehicle->GetWheelInfo(m_iWheelCount - 1)->GetMass() * 10.0f;
}

void CVehicleDriveTrain::SetInputs(float throttle, bool handbrake, const float* brakes, float clutch,
                                   const float* shares, std::int32_t gear, bool turbo)
{
    m_fThrottle = throttle;
    m_bHandbrake = handbrake;
    for (int i = 0; i < 4; ++i) {
        m_afBrakes[i] = brakes[i];
        m_afShares[i] = shares[i];
    }
    m_fClutch = clutch;
    if (gear != m_iRequestedGear)
        m_iRequestedGear = gear;
    m_bTurbo = turbo;
}

void CVehicleDriveTrain::MeasureWheelSpeeds()
{
    for (int i = 0; i < m_iWheelCount; ++i)
        m_afWheelSpeed[i] = -m_pkVehicle->GetWheelInfo(i)->GetAngularVelocity() * kRadToRpm;
}

void CVehicleDriveTrain::EngineSpeedFromWheels()
{
    float mean = 0.0f;
    for (int i = 0; i < m_iWheelCount; ++i)
        mean += m_afWheelSpeed[i];
    if (m_iWheelCount > 0)
        mean /= float(m_iWheelCount);
    // Gear and clutch are still those of the previous step, since Step takes over the new ones
    // after this call.
    const float ratio = m_iGearCount > 0 ? m_afGearRatios[m_iCurrentGear] : 0.0f;
    m_fInputSpeed = std::fabs(ratio * mean * m_fAxleRatio) * m_fClutchUsed;
}

void CVehicleDriveTrain::UpdateEngine(float dt)
{
    const float a = m_fClutch;
    const float b = m_iGearCount > 0 ? m_afGearRatios[m_iCurrentGear] : 0.0f;
    const float T = m_fEngineTorque;
    const float R = m_fEngineSpeed;
    float target;
    // With a ratio of 0 the engine turns freely and its own torque changes its speed; with the
    // clutch at 1 it is tied to the wheels; in between, only the share 1 - a of the torque acts on
    // it. T and R are still the last step's results.
    if (b == 0.0f)
        target = (R / kRadToRpm + T * 0.07272727f * dt) * kRadToRpm;
    else if (a == 1.0f)
        target = m_fInputSpeed;
    else
        target = ((1.0f - a) * T * 0.07272727f * dt + R / kRadToRpm) * kRadToRpm;
    if (!std::isfinite(target))
        target = 400.0f;
    m_fEngineSpeed = std::max(target, 400.0f);
    const float x = std::clamp(m_fMaxRPM > 0.0f ? m_fEngineSpeed / m_fMaxRPM : 0.0f, 0.0f, 1.0f);
    const float y = m_kPowerCurve.Evaluate(x);
    const float power = m_fEngineThrottle > 0.0001f ? y * m_fEngineHP * m_fEngineThrottle : -125.0f;
    // Dividing by m_fMaxRPM, not by the current speed, makes the torque follow the curve's y
    // directly. With m_fMaxRPM 6000, m_fEngineHP 200, full throttle and y = 0.5, power is 100 and
    // the torque 7457; off the throttle, -125 gives about -9321.
    m_fEngineTorque = m_fMaxRPM > 0.0f ? 60.0f * 745.7f * 10.0f * power / m_fMaxRPM : 0.0f;
}

void CVehicleDriveTrain::ComputeTorque(float forwardSpeed, float dt)
{
    UpdateEngine(dt);
    float t = m_fEngineTorque;
    const float ratio = m_iGearCount > 0 ? m_afGearRatios[m_iCurrentGear] : 0.0f;
    if (m_fEngineThrottle < 0.0001f) {
        // Coasting torque is negative, so a ratio whose sign is against the motion would make it
        // push the car on. At speed 10 with ratio -3 and a positive axle ratio, -9321 is flipped
        // to 9321 and the axle torque becomes negative, which slows the car. Below 3 it is
        // dropped.
        if (std::fabs(forwardSpeed) < 3.0f)
            t = 0.0f;
        else if ((forwardSpeed >= 3.0f && ratio < 0.0f) || (forwardSpeed <= -3.0f && ratio > 0.0f))
            t = -t;
    }
    const float axle = ratio * t * m_fTorqueScale * m_fClutchUsed * m_fAxleRatio;
    for (int i = 0; i < m_iWheelCount; ++i)
        m_afDriveTorque[i] = m_afShares[i] * axle;
}

void CVehicleDriveTrain::SetLocked(std::int32_t wheel, bool locked)
{
    if ((m_abLocked[wheel] != 0) == locked)
        return;
    m_abLocked[wheel] = locked ? 1 : 0;
    m_pkVehicle->GetCarSystem()->FixWheel(wheel, locked);
}

void CVehicleDriveTrain::UpdateBrakes()
{
    for (int i = 0; i < m_iWheelCount; ++i) {
        const bool rear = i >= 2;
        m_afBrakeTorque[i] = 0.0f;
        if (m_afBrakes[i] <= 0.0f) {
            SetLocked(i, rear && m_bHandbrake);
            continue;
        }
        // A locked wheel stays locked until its brake value is back at zero.
        if (m_abLocked[i])
            continue;
        CWheelInfo* wheel = m_pkVehicle->GetWheelInfo(i);
        const float w = wheel->GetAngularVelocity();
        // A slow wheel is held by locking instead of brake torque, but only at exactly zero
        // throttle, so that the car can pull away.
        if (std::fabs(w) < 4.5f) {
            SetLocked(i, m_fThrottle == 0.0f);
            continue;
        }
        const float brake = rear ? m_pkVehicle->m_fRearBrake : m_pkVehicle->m_fFrontBrake;
        const float torque = wheel->GetRadius() * m_fBrakeScale * brake * m_afBrakes[i] * 0.5f;
        // w has the opposite sign to the speed MeasureWheelSpeeds stores, so a torque with the
        // sign of w works against the rolling.
        m_afBrakeTorque[i] = w > 0.0f ? torque : -torque;
    }
}

void CVehicleDriveTrain::ApplyTorques()
{
    CVehicleCarSystem* car = m_pkVehicle->GetCarSystem();
    for (int i = 0; i < m_iWheelCount; ++i)
        car->SetWheelTorque(i, m_afDriveTorque[i] / (4.0f * kPi) + m_afBrakeTorque[i]);
    car->UpdateBodyCounterTorque();
}

void CVehicleDriveTrain::Step(float forwardSpeed, float dt)
{
    MeasureWheelSpeeds();
    EngineSpeedFromWheels();
    m_fEngineThrottle = std::min(m_fThrottle, 1.0f);
    m_fClutchUsed = std::min(m_fClutch, 1.0f);
    // Clamped because it indexes m_afGearRatios; ComputeTorque needs the new value, so this comes
    // first.
    m_iCurrentGear = m_iGearCount > 0 ? std::clamp(m_iRequestedGear, 0, m_iGearCount - 1) : 0;
    ComputeTorque(forwardSpeed, dt);
    UpdateBrakes();
    ApplyTorques();
}
