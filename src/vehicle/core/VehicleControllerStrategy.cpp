// The controller strategy and its parts (see VehicleControllerStrategy.h).
#include "vehicle/core/VehicleControllerStrategy.h"

#include "vehicle/core/Vehicle.h"
#include "vehicle/core/VehicleController.h"
#include "vehicle/physics/PhysicalVehicle.h"

#include <algorithm>
#include <cmath>

namespace {

// Clamps v to low..high and gives rest for anything not finite. The finite test has to come first
// because std::clamp lets NaN through. An infinite value also takes rest, not the nearer bound:
// with 0, 1 and rest 0 it becomes 0, not 1.
float Limit(float v, float low, float high, float rest)
{
    return std::isfinite(v) ? std::clamp(v, low, high) : rest;
}

} // namespace

CVehicleStrategyPart::~CVehicleStrategyPart() = default;

// ------------------------------------------------------------------ parts

void CAidedSteeringStrategy::Update(const CVoskGameFrameContext&)
{
    // The sign is dropped, so steering of -0.4 and 0.4 both give an assist of 0.4. The result goes
    // to the working record and the steering wish keeps its direction.
    m_pkOwner->m_kWorking.m_fSteeringAssist = Limit(std::fabs(m_pkOwner->m_fSteering), 0.0f, 1.0f, 0.0f);
}

void CManualGearboxStrategy::Update(const CVoskGameFrameContext&)
{
    // SetGear stores any integer, so a negative gear is caught here, before the strategy copies it
    // to the car.
    if (m_pkOwner->m_iGear < 0)
        m_pkOwner->m_iGear = 0;
}

// Changes the gear and throttle wishes in place, before the strategy copies them out. Forward
// gears are shifted and limited, reverse is only limited, and neutral (1) passes through
// untouched. The automatic therefore does not leave neutral or reverse by itself: the driver has
// to set gear 2 or higher.
void CAutomaticGearboxStrategy::Update(const CVoskGameFrameContext& context)
{
    CVehicleControllerStrategy& s = *m_pkOwner;
    CVehicle* vehicle = s.GetVehicle();
    CPhysicalVehicle* physics = vehicle ? vehicle->GetPhysicalVehicle() : nullptr;
    if (!physics)
        return;
    std::int32_t g = s.m_iGear;
    // Only full throttle counts at the limiter (its integer part).
    const float t = std::isfinite(s.m_fThrottle) ? std::trunc(s.m_fThrottle) : 0.0f;
    const float v = vehicle->GetSpeed();
    const float r = vehicle->GetEngineSpeed();
    const float time = context.m_fTime;
    if (g >= 2) {
        // Dividing by 3.6 converts km/h to m/s, the unit the speed is compared in.
        const float top = physics->GetTopSpeed() / 3.6f;
        // In the last 3 m/s below the top speed the throttle fades to zero. With a top of 50 and a
        // speed of 48.5, full throttle becomes 0.5; beyond 50 the max holds it at 0. Because t is
        // truncated, a throttle of 0.9 gives 0 in this band.
        if (v > top - 3.0f)
            s.m_fThrottle = std::max(0.0f, (top - v) / 3.0f * t);
        if (r > physics->m_fMaxRPM - 200.0f) {
            // Gear indices end at m_iGearCount - 1. In that gear there is nothing left to shift up
            // to, so the throttle is cut to hold the engine speed down.
            if (g >= physics->m_iGearCount - 1)
                s.m_fThrottle = 0.0f;
            else if (!UpdateFadeTimer(m_kShiftTimer, time)) {
                ++g;
                // Both shift directions share this timer. Without the restart the gear would climb
                // one step every frame for as long as the engine speed stayed high.
                m_kShiftTimer.Restart(kShiftPause);
            }
        } else if (r < physics->m_fMinRPM) {
            // Gear 2 is the lowest one reached by shifting down, so low engine speed cannot drop
            // the car into neutral.
            if (!UpdateFadeTimer(m_kShiftTimer, time) && g > 2) {
                --g;
                m_kShiftTimer.Restart(kShiftPause);
            }
        }
        s.m_iGear = g;
    } else if (g == 0) {
        const float rev = physics->GetReverseTopSpeed() / 3.6f;
        // Mirrors the forward limiter and expects a negative reverse top speed. With rev at -10
        // and a speed of -8.5, full throttle becomes 0.5; at -10 or faster backwards it is 0.
        if (v < rev + 3.0f)
            s.m_fThrottle = std::max(0.0f, (v - rev) / 3.0f * t);
    }
}

void CDefaultBrakingStrategy::Update(const CVoskGameFrameContext&)
{
    // Starts again from the pedal value each frame, so a wish written straight into the public
    // m_fBrake reaches the wheels too.
    const float b = Limit(m_pkOwner->m_fBrake, 0.0f, 1.0f, 0.0f);
    for (float& brake : m_pkOwner->m_kWorking.m_afBrake)
        brake = b;
}

void CABSBrakingStrategy::Update(const CVoskGameFrameContext&)
{
    // Cleared ahead of the early returns, so IsActive does not report an earlier frame's
    // intervention.
    m_bActive = false;
    CVehicleControllerStrategy& s = *m_pkOwner;
    const float b = s.m_fBrake;
    // Written as a negation so that NaN lands here as well. Zero, negative and NaN pedals all
    // release the four wheels.
    if (!(b > 0.0f)) {
        for (float& brake : s.m_kWorking.m_afBrake)
            brake = Limit(b, 0.0f, 1.0f, 0.0f);
        return;
    }
    CVehicle* vehicle = s.GetVehicle();
    CPhysicalVehicle* physics = vehicle ? vehicle->GetPhysicalVehicle() : nullptr;
    if (!physics)
        return;
    const float floor = b * 0.2f;
    float running = b;
    // This step's slips: the car's wheel states still hold the last frame's.
    for (int i = 0; i < 4 && i < physics->GetWheelCount(); ++i) {
        const float slip = physics->GetWheelSlip(i);
        // Wheels without negative slip, or with a NaN slip, are left as they are in m_afBrake.
        // SetBrake fills that array with the full pedal, so an eased wheel gets it back at the
        // next SetBrake call.
        if (!(slip < 0.0f))
            continue;
        m_bActive = true;
        // The reduction carries over from wheel to wheel. With a pedal of 0.8 and slips of -0.5 on
        // three wheels, the first gets 0.4, the second 0.2, and the third would get 0.1 but is
        // held at the floor of 0.16.
        running = std::min(std::max((slip + 1.0f) * running, floor), 1.0f);
        s.m_kWorking.m_afBrake[i] = Limit(running, 0.0f, 1.0f, 0.0f);
    }
}

void CDefaultDriveSystemStrategy::Split(float q, float a, float b, float c, float d, float out[4])
{
    // The front share moves from A towards B between the two ratios; with
    // equal ratios it switches at once (no division by zero).
    float f;
    // An equal pair of ratios counts q == c as still below the change. Past these two tests d is
    // greater than c, unless a NaN is involved, so the division below has a positive divisor.
    if (q < c || (c == d && q <= c))
        f = a;
    else if (q > d || c == d)
        f = b;
    else
        f = a + (b - a) * (q - c) / (d - c);
    // A NaN speed ratio fails the comparisons above and can arrive here as NaN; the axles then
    // share the drive evenly.
    if (!std::isfinite(f))
        f = 0.5f;
    // Wheels 0 and 1 are the front axle, 2 and 3 the rear. For q 0.375, shares 0.4 and 0.6 and
    // ratios 0.25 and 0.75, f is 0.45, which gives 0.225 to each front wheel and 0.275 to each
    // rear one.
    out[0] = out[1] = Limit(f * 0.5f, 0.0f, 1.0f, 0.25f);
    out[2] = out[3] = Limit((1.0f - f) * 0.5f, 0.0f, 1.0f, 0.25f);
}

namespace {

// The default split for the strategy's car into out (false without a car).
bool DefaultSplit(CVehicleControllerStrategy& s, float out[4])
{
    CVehicle* vehicle = s.GetVehicle();
    CPhysicalVehicle* physics = vehicle ? vehicle->GetPhysicalVehicle() : nullptr;
    if (!physics)
        return false;
    const float top = physics->GetTopSpeed() / 3.6f;
    // The absolute speed makes reversing follow the same curve, measured against the forward top
    // speed. A top speed of zero or less gives ratio 0 instead of a division by zero.
    const float q = top > 0.0f ? std::fabs(vehicle->GetSpeed()) / top : 0.0f;
    CDefaultDriveSystemStrategy::Split(q, physics->m_fLowSpeedRatio, physics->m_fHighSpeedRatio,
                                       physics->m_fStartChangeRatio, physics->m_fStopChangeRatio, out);
    return true;
}

} // namespace

void CDefaultDriveSystemStrategy::Update(const CVoskGameFrameContext&)
{
    // The result can be ignored: without a car nothing is written and the drive shares keep their
    // last values.
    DefaultSplit(*m_pkOwner, m_pkOwner->m_kWorking.m_afDrive);
}

bool CTCSDriveSystemStrategy::Apply(const float drive[4], const float slip[4], float out[4])
{
    bool active = false;
    float sum = 0.0f;
    int gripping = 0;
    bool grips[4] = {false, false, false, false};
    for (int i = 0; i < 4; ++i) {
        float s = std::isfinite(slip[i]) ? slip[i] : 0.0f;
        // Negative slip, and slip that is not finite, counts as gripping, so such a wheel can
        // receive drive taken from the others.
        if (s <= 0.0f) {
            s = 0.0f;
            grips[i] = true;
            ++gripping;
        }
        // Only slip above 0.25 is reported as an intervention, although smaller positive slip
        // already moves drive.
        if (s > 0.25f)
            active = true;
        // A wheel keeps 1 - slip of its drive, but at least an eighth. A share of 0.25 at slip 0.4
        // leaves 0.15 and puts 0.1 into sum.
        const float factor = std::max(1.0f - s, 0.125f);
        out[i] = drive[i] * factor;
        sum += drive[i] - out[i];
    }
    // The drive taken away is divided equally among the gripping wheels. In that example three
    // gripping wheels rise from 0.25 to about 0.283 and the total stays 1. If no wheel grips, the
    // amount is dropped, which also avoids dividing by zero.
    if (gripping > 0)
        for (int i = 0; i < 4; ++i)
            if (grips[i])
                out[i] += sum / static_cast<float>(gripping);
    for (int i = 0; i < 4; ++i)
        out[i] = Limit(out[i], 0.0f, 1.0f, 0.0f);
    return active;
}

void CTCSDriveSystemStrategy::Update(const CVoskGameFrameContext&)
{
    m_bActive = false;
    CVehicleControllerStrategy& s = *m_pkOwner;
    float split[4];
    if (!DefaultSplit(s, split))
        return;
    // DefaultSplit returned true, so the car exists and needs no second null test.
    const CVehicle* vehicle = s.GetVehicle();
    float slip[4];
    for (int i = 0; i < 4; ++i)
        slip[i] = vehicle->GetWheelState(i).m_fSlip;
    m_bActive = Apply(split, slip, s.m_kWorking.m_afDrive);
}

// ------------------------------------------------------------------ strategy

CVehicleControllerStrategy::CVehicleControllerStrategy(CVehicleController* controller,
                                                       std::int32_t steeringMode, std::int32_t gearboxMode,
                                                       std::int32_t brakingMode, std::int32_t driveSystem)
    : m_pkController(controller)
{
    // Parts not created here stay null, and Update tests for that before running them. Each part
    // keeps a raw pointer to this strategy and must not be updated after it is gone.
    if (steeringMode == 0)
        m_spSteering = new CAdvancedSteeringStrategy(this);
    else if (steeringMode == 2)
        m_spSteering = new CAidedSteeringStrategy(this);
    if (gearboxMode == 1)
        m_spGearbox = new CAutomaticGearboxStrategy(this);
    else if (gearboxMode == 0)
        m_spGearbox = new CManualGearboxStrategy(this);
    if (brakingMode == 0)
        m_spBraking = new CABSBrakingStrategy(this);
    else
        m_spBraking = new CDefaultBrakingStrategy(this);
    m_aspDriveSystems[0] = new CDefaultDriveSystemStrategy(this);
    m_aspDriveSystems[1] = new CTCSDriveSystemStrategy(this);
    // Has to follow the two assignments: the index is looked up in the array, and with entry 0
    // still empty a request for 0 would end up as 1.
    SelectDriveSystem(driveSystem);
}

CVehicleControllerStrategy::~CVehicleControllerStrategy() = default;

CVehicle* CVehicleControllerStrategy::GetVehicle() const
{
    return m_pkController ? m_pkController->GetVehicle() : nullptr;
}

void CVehicleControllerStrategy::SelectDriveSystem(std::int32_t index)
{
    m_iActiveDriveSystem = GetDriveSystem(index) ? index : 1;
}

void CVehicleControllerStrategy::SetBrake(float value)
{
    // The wish keeps the raw value while the limited one is spread over the wheels at once. ABS
    // depends on this, because it writes only the wheels it eases.
    m_fBrake = value;
    const float b = Limit(value, 0.0f, 1.0f, 0.0f);
    for (float& brake : m_kWorking.m_afBrake)
        brake = b;
}

void CVehicleControllerStrategy::Clamp(ControlWeightsRecord& c)
{
    c.m_fSteering = Limit(c.m_fSteering, -1.0f, 1.0f, 0.0f);
    c.m_fSecondAxis = Limit(c.m_fSecondAxis, -1.0f, 1.0f, 0.0f);
    c.m_fSteeringAssist = Limit(c.m_fSteeringAssist, 0.0f, 1.0f, 0.0f);
    c.m_fThrottle = Limit(c.m_fThrottle, 0.0f, 1.0f, 0.0f);
    // Rests at 1, the upper end of its range, matching the default of the wish.
    c.m_fControlFactor = Limit(c.m_fControlFactor, 0.0f, 1.0f, 1.0f);
    // The turbo amount is read against thresholds; kept finite only.
    c.m_fTurboAmount = std::isfinite(c.m_fTurboAmount) ? c.m_fTurboAmount : 0.0f;
    c.m_uiHandbrake = c.m_uiHandbrake ? 1 : 0;
    for (int i = 0; i < 4; ++i) {
        c.m_afBrake[i] = Limit(c.m_afBrake[i], 0.0f, 1.0f, 0.0f);
        c.m_afDrive[i] = Limit(c.m_afDrive[i], 0.0f, 1.0f, 0.0f);
    }
}

// The parts run first because they change the throttle, the gear and the working record; copying
// earlier would send out values from before shifting, limiting and ABS. Without a car the wishes
// are still updated, but nothing is written out.
void CVehicleControllerStrategy::Update(const CVoskGameFrameContext& context)
{
    if (m_spSteering.IsValid())
        m_spSteering->Update(context);
    if (m_spGearbox.IsValid())
        m_spGearbox->Update(context);
    if (m_spBraking.IsValid())
        m_spBraking->Update(context);
    if (CDriveSystemStrategy* drive = GetDriveSystem(m_iActiveDriveSystem))
        drive->Update(context);

    CVehicle* vehicle = GetVehicle();
    if (!vehicle)
        return;
    // The input receives the wishes without range limits; only the record is clamped. A throttle
    // of 1.4 stays 1.4 here and becomes 1 in the record.
    SVehicleControlsSimple& input = vehicle->GetControls();
    input.m_fSteering = m_fSteering;
    input.m_fSecondAxis = m_fSecondAxis;
    input.m_fThrottle = m_fThrottle;
    input.m_fBrake = m_fBrake;
    input.m_fTurbo = m_fTurboAmount;
    // The control factor travels in the clutch field, and UpdateFromInput reads it back from
    // there.
    input.m_fClutch = m_fControlFactor;
    input.m_iGear = m_iGear;
    input.m_ucFlagA = m_ucFlagA;
    input.m_ucFlagB = m_ucFlagB;
    input.m_ucHandbrake = m_ucHandbrake;

    ControlWeightsRecord& record = vehicle->GetControlRecord();
    record.m_fSteering = m_fSteering;
    record.m_fSecondAxis = m_fSecondAxis;
    record.m_fSteeringAssist = m_kWorking.m_fSteeringAssist;
    record.m_fThrottle = m_fThrottle;
    record.m_fControlFactor = m_fControlFactor;
    record.m_iGear = m_iGear;
    record.m_fTurboAmount = m_fTurboAmount;
    record.m_uiHandbrake = m_ucHandbrake;
    // Per-wheel values exist only in the record, so easing by ABS shows up there while
    // input.m_fBrake still holds the whole pedal.
    for (int i = 0; i < 4; ++i) {
        record.m_afBrake[i] = m_kWorking.m_afBrake[i];
        record.m_afDrive[i] = m_kWorking.m_afDrive[i];
    }
    Clamp(record);
}

// Takes the car as an argument because GetVehicle returns null without a controller. Neither the
// parts nor the stored wishes are used.
void CVehicleControllerStrategy::UpdateFromInput(CVehicle& vehicle)
{
    const SVehicleControlsSimple& in = vehicle.GetControls();
    ControlWeightsRecord& out = vehicle.GetControlRecord();
    out.m_fSteering = in.m_fSteering;
    out.m_fSecondAxis = in.m_fSecondAxis;
    // No steering part runs on this path, so the assist is overwritten with zero to remove any
    // earlier value.
    out.m_fSteeringAssist = 0.0f;
    out.m_fThrottle = in.m_fThrottle;
    out.m_fControlFactor = in.m_fClutch;
    out.m_iGear = in.m_iGear;
    out.m_fTurboAmount = in.m_fTurbo;
    out.m_uiHandbrake = in.m_ucHandbrake;
    for (int i = 0; i < 4; ++i) {
        out.m_afBrake[i] = in.m_fBrake;
        out.m_afDrive[i] = 0.25f;
    }
    Clamp(out);
}
