// The handling model: one step of controls into the drive train, friction,
// boost, downforce, wheel spin and skid (see PhysicalVehicle.h); the car
// system clips the velocity every physics step.
#include "vehicle/physics/PhysicalVehicle.h"

#include "vehicle/physics/VehicleCarSystem.h"
#include "vehicle/physics/VehicleDriveTrain.h"
#include "vehicle/physics/WheelInfo.h"

#include <algorithm>
#include <cmath>

// Turns one set of controls into drive, steering, friction and chassis forces for one step.
// UpdateDriving and UpdateDrivingSimple share a path: BeginDrivingStep reads speed, friction and
// ground contact, the cleaned controls go to the drive train, and Step applies the rest. Speed
// must be known before friction, contact before boost and downforce, and spin before skid. The
// chassis force is a single value that each call replaces, so boost and the airborne push do not
// add up: the last one set in a step counts.
void CPhysicalVehicle::SetChassisForce(const NiPoint3& force)
{
    m_kChassisForce = force;
    if (m_iActuator >= 0)
        SetActuatorForce(force, m_iActuator);
}

// Turns the wheel's velocity into the wheel's own frame and compares its sideways part with the
// car's forward speed. The result is in radians and has no sign: 2 m/s sideways at 20 m/s gives
// atan(0.1), about 0.1.
float CPhysicalVehicle::ComputeSlipAngle(CWheelInfo* wheel) const
{
    const NiPoint3 local = wheel->GetRotation().Transposed() * wheel->GetVelocity();
    // Near standstill the division would turn tiny sideways motion into a huge angle, so the slip
    // counts as zero.
    if (m_fForwardSpeed == 0.0f || std::fabs(m_fForwardSpeed) < 0.1f)
        return 0.0f;
    return std::fabs(std::atan(local.x / m_fForwardSpeed));
}

float CPhysicalVehicle::FrictionFromCurve(std::int32_t axle, float slip)
{
    CVoskInterpolatedFormula& curve = axle == 0 ? m_kFrontFriction : m_kRearFriction;
    const float factor = axle == 0 ? m_fFWheelFricFactor : m_fRWheelFricFactor;
    const float offset = axle == 0 ? m_fFWheelFricOffset : m_fRWheelFricOffset;
    // The curve's value is scaled and shifted per axle, so 0.8 with factor 1.5 and offset 0.2
    // gives 1.4. The absolute value keeps a negative offset from producing negative friction.
    return std::fabs(curve.Evaluate(std::min(slip, 2.0f)) * factor + offset);
}

void CPhysicalVehicle::UpdateFriction()
{
    for (int axle = 0; axle < 2; ++axle) {
        const int first = axle * 2;
        if (first >= m_iWheelCount)
            break;
        // The first wheel of the axle speaks for both.
        const float slip = ComputeSlipAngle(m_apkWheelInfos[first]);
        float& stored = axle == 0 ? m_fFrontSlip : m_fRearSlip;
        // The comparison is with the slip last applied, not that of the last step, so a slow drift
        // still takes effect once it adds up to 0.01. Until then the wheels keep their friction.
        if (std::fabs(slip - stored) < 0.01f)
            continue;
        stored = slip;
        const float friction = FrictionFromCurve(axle, slip);
        (axle == 0 ? m_fFrontFriction : m_fRearFriction) = friction;
        for (int i = first; i < std::min(first + 2, m_iWheelCount); ++i) {
            m_apkWheelInfos[i]->SetFriction(friction);
            m_apkWheelInfos[i]->ApplyFriction();
        }
    }
}

void CPhysicalVehicle::ApplyBoost(bool on, float amount)
{
    if (!on)
        return;
    // The limit in m/s throughout, so the push fades to nothing at the limit.
    const float limit = m_fForwardSpeedLimit * m_fMaxTurboBoostFactor / 3.6f;
    // Needs all wheels but one on the ground. Written as a negation, the test also refuses a limit
    // that is no number.
    if (!(limit > m_fForwardSpeed) || m_iWheelsOnGround < m_iWheelCount - 1)
        return;
    const float s = std::max(m_fForwardSpeed, 0.0f);
    const float mass = m_pkCarSystem->GetChassisMass();
    // At 25 m/s with a limit of 50, amount 1 and mass 1000, the push is 0.9 * 0.5 * 20 * 1000 =
    // 9000. Reversing counts as speed zero and gets the full push.
    SetChassisForce(NiPoint3(0.0f, 0.9f * (1.0f - s / limit) * amount * 20.0f * mass, 0.0f));
}

void CPhysicalVehicle::ApplyDownforce()
{
    const float m = m_pkCarSystem->GetChassisMass();
    const float limit = m_fForwardSpeedLimit / 3.6f;
    const float ratio = limit != 0.0f ? std::fabs(m_fForwardSpeed / limit) : 0.0f;
    // The factor 1 - t * t is 0 at standstill and peaks at 1 where ratio * m_fDownforceA is 1.
    // With A at 1 and half the top speed, t is -0.5 and the factor 0.75.
    const float t = ratio * m_fDownforceA - 1.0f;
    if (m_iWheelsOnGround == 0) {
        m_fBodyDownforce = 0.0f;
        m_pkCarSystem->SetBodyDownforce(0.0f);
        // In the air the car is pushed down in world space with 5.4 per unit of mass; the
        // transposed rotation brings that into the chassis frame the actuator expects.
        SetChassisForce(m_pkCarSystem->GetChassisRotation().Transposed() * NiPoint3(0.0f, 0.0f, -6.0f * m) *
                        0.9f);
        return;
    }
    // The sign of m_fDownforceB picks the mode. A negative value follows the same curve while all
    // wheels touch; otherwise speed drops out and each lifted wheel adds force: one of four
    // lifted, B -2 and mass 1000 give 2000.
    if (m_fDownforceB >= 0.0f)
        m_fBodyDownforce = (1.0f - t * t) * m_fDownforceB * m;
    else if (m_iWheelsOnGround >= m_iWheelCount)
        m_fBodyDownforce = (1.0f - t * t) * -m_fDownforceB * m;
    else
        m_fBodyDownforce = float(m_iWheelCount - m_iWheelsOnGround) * -m_fDownforceB * m;
    m_pkCarSystem->SetBodyDownforce(m_fBodyDownforce);
}

void CPhysicalVehicle::ComputeWheelSpin()
{
    for (int i = 0; i < m_iWheelCount; ++i) {
        CWheelInfo* wheel = m_apkWheelInfos[i];
        m_afWheelSpin[i] = 0.0f;
        if (!wheel->IsOnGround())
            continue;
        // The rim speed of the wheel; the minus sign makes forward rolling positive, to compare
        // with the forward speed.
        const float w = -wheel->GetRadius() * wheel->GetAngularVelocity();
        const float d = std::fabs(w - m_fForwardSpeed);
        if (d < 0.15f)
            continue;
        // Differences under 0.15 m/s count as rolling; above that, 2 m/s gives 0.4 and 5 m/s or
        // more gives 1.
        const float magnitude = d <= 5.0f ? d * 0.2f : 1.0f;
        m_afWheelSpin[i] = w > m_fForwardSpeed ? magnitude : -magnitude;
    }
}

void CPhysicalVehicle::ComputeWheelSkid()
{
    for (int i = 0; i < m_iWheelCount; ++i) {
        m_afWheelSkid[i] = 0.0f;
        if (!m_apkWheelInfos[i]->IsOnGround())
            continue;
        const float s = std::min((i < 2 ? m_fFrontSlip : m_fRearSlip) / 2.0f, 1.0f);
        // Half from the axle's slip angle, half from the spin of this step, so ComputeWheelSpin
        // must run first. Slip 0.4 and spin 0.4 give 0.1 + 0.2 = 0.3; totals below 0.15 become
        // zero.
        const float skid = s * 0.5f + std::fabs(m_afWheelSpin[i]) * 0.5f;
        m_afWheelSkid[i] = skid < 0.15f ? 0.0f : skid;
    }
}

void CPhysicalVehicle::Step(float steering, float fastTurn, float dt, float assist, float turbo, bool full)
{
    m_pkCarSystem->SetFastTurnFactor(fastTurn);
    // Steps before the assist check, which reads the gear that results from it.
    m_pkDriveTrain->Step(m_fForwardSpeed, dt);
    // The assist push is for a car rolling forward in a gear with a positive ratio, with more than
    // half throttle and little turbo.
    if (full && assist >= 0.001f && turbo < 0.5f && m_fForwardSpeed > 0.18f) {
        const std::int32_t gear = m_pkDriveTrain->GetCurrentGear();
        if (m_iGearCount > 0 && m_afGearRatios[gear] > 0.0f && m_fAssistThrottle > 0.5f)
            ApplyBoost(true, assist * 0.25f);
    }
    // Replaces an assist push set just above when the turbo also applies: assist 0.8 sets an
    // amount of 0.2, then turbo 0.3 overwrites it.
    ApplyBoost(turbo > 0.05f, turbo);
    m_fSteeringInput = steering;
    m_pkCarSystem->SetSteering(steering, steering);
    m_pkCarSystem->UpdateWheelTransforms();
    // The wheels have just been steered and moved, so values cached earlier in this step must go
    // before spin and skid read them.
    for (int i = 0; i < m_iWheelCount; ++i)
        m_apkWheelInfos[i]->ResetCache();
    if (!m_bNoDownforce)
        ApplyDownforce();
    ComputeWheelSpin();
    ComputeWheelSkid();
}

namespace {

// A control held to its range: pedals, shares, clutch, assist and fast turn
// run 0..1, the steering -1..1; one that is no number takes the fallback.
float Finite01(float v, float fallback) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : fallback; }
float FiniteSteering(float v) { return std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f; }
// The turbo amount is kept finite only: it scales the boost force, and the
// computer drivers push with up to 2.
float FiniteTurbo(float v) { return std::isfinite(v) ? v : 0.0f; }

} // namespace

bool CPhysicalVehicle::BeginDrivingStep(float dt)
{
    // The negated test also turns away a step that is no number; a step of zero is accepted.
    if (!m_pkCarSystem || !m_pkDriveTrain || !(dt >= 0.0f))
        return false;
    // A boost therefore lasts one step unless the controls ask for it again.
    SetChassisForce(NiPoint3(0, 0, 0));
    // The wheel spin and skid of the last update cached the wheels before the
    // physics stepped: drop that, so this step reads the state after it.
    for (int i = 0; i < m_iWheelCount; ++i)
        m_apkWheelInfos[i]->ResetCache();
    // Must precede UpdateFriction, whose slip angle divides by this speed.
    m_fForwardSpeed = m_pkCarSystem->GetBodySpeed(1);
    UpdateFriction();
    m_iWheelsOnGround = 0;
    for (int i = 0; i < m_iWheelCount; ++i)
        if (m_apkWheelInfos[i]->IsOnGround())
            ++m_iWheelsOnGround;
    return true;
}

void CPhysicalVehicle::UpdateDriving(const SVehicleControls& c, float dt)
{
    if (!BeginDrivingStep(dt))
        return;
    float brakes[4], shares[4];
    for (int i = 0; i < 4; ++i) {
        brakes[i] = Finite01(c.m_afBrake[i], 0.0f);
        shares[i] = Finite01(c.m_afDriveShare[i], 0.0f);
    }
    const float throttle = Finite01(c.m_fThrottle, 0.0f);
    // Kept for the assist check in Step, which does not receive the throttle.
    m_fAssistThrottle = throttle;
    // A clutch that is no number falls back to 1, the record's default, while pedals and shares
    // fall back to 0. A turbo of exactly 0.5 sets the flag here but not in UpdateDrivingSimple.
    m_pkDriveTrain->SetInputs(throttle, c.m_ucHandbrake != 0, brakes, Finite01(c.m_fClutch, 1.0f), shares,
                              c.m_iGear, c.m_fTurbo >= 0.5f);
    Step(FiniteSteering(c.m_fSteering), Finite01(c.m_fFastTurn, 0.0f), dt, Finite01(c.m_fAssist, 0.0f),
         FiniteTurbo(c.m_fTurbo), true);
}

void CPhysicalVehicle::UpdateDrivingSimple(const SVehicleControlsSimple& c, float dt)
{
    if (!BeginDrivingStep(dt))
        return;
    const float brake = Finite01(c.m_fBrake, 0.0f);
    const float brakes[4] = {brake, brake, brake, brake};
    const float shares[4] = {0.25f, 0.25f, 0.25f, 0.25f};
    const float throttle = Finite01(c.m_fThrottle, 0.0f);
    m_fAssistThrottle = throttle;
    m_pkDriveTrain->SetInputs(throttle, c.m_ucHandbrake != 0, brakes, Finite01(c.m_fClutch, 1.0f), shares,
                              c.m_iGear, c.m_fTurbo > 0.5f);
    // The short record has no assist, so Step gets zero for it and the flag that skips the assist
    // push.
    Step(FiniteSteering(c.m_fSteering), Finite01(c.m_fFastTurn, 0.0f), dt, 0.0f, FiniteTurbo(c.m_fTurbo),
         false);
}
