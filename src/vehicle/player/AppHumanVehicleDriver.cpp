// The human driver (see AppHumanVehicleDriver.h).
#include "vehicle/player/AppHumanVehicleDriver.h"

#include "app/input/AppActionHandler.h"
#include "app/input/VoskInputManager.h"
#include "app/input/VoskInputNames.h"
#include "app/input/VoskJoystickDevice.h"
#include "foundation/VoskIniFile.h"
#include "level/RaceGameLevel.h"
#include "level/VoskTrackSettingsFile.h"
#include "physics/PhysicalObject.h"
#include "vehicle/core/GlobalVehicleOptions.h"
#include "vehicle/core/Vehicle.h"
#include "vehicle/core/VehicleController.h"
#include "vehicle/graphics/GraphicalVehicle.h"
#include "vehicle/player/AppPlayerVehicle.h"
#include "vehicle/player/AppPlayerVehicleControllerStrategy.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Digital throttle and brake reach full travel after this long (s).
constexpr float kKeyRampTime = 0.35f;
// Scale of the axis steering rates.
constexpr float kAxisRateScale = 0.018434782f;
// The axis blend per frame is made independent of the frame rate with this.
constexpr float kAxisBlendRate = 54.245285f;
// The surface rumble pulses seven times a second, each about 0.02 s long.
constexpr float kRumblePeriod = 1.0f / 7.0f;
constexpr float kRumblePulse = 0.02f;

// A zero, negative or non-finite frame time counts as 0. The ramps, countdowns and pulse ages
// built on it then stand still for that frame instead of running backwards or turning into NaN.
float HumanFrameTime(const CVoskGameFrameContext& context)
{
    return std::isfinite(context.m_fDelta) && context.m_fDelta > 0.0f ? context.m_fDelta : 0.0f;
}

float HumanFinite(float value, float fallback) { return std::isfinite(value) ? value : fallback; }

// Sign-preserving power.
float SignedPower(float value, float exponent)
{
    // std::pow gives NaN for a negative base with a fractional exponent, so the power is taken of
    // the magnitude and the sign put back: -0.5 with exponent 2 gives -0.25.
    return std::copysign(std::pow(std::fabs(value), exponent), value);
}

bool NightTimeOf(const CRaceGameLevel* race)
{
    const CTimeOfDaySettings* time = race ? race->GetTimeOfDay() : nullptr;
    return time && time->IsNightTime();
}

// An unbound action reads as 0, the same as a released one, so callers need no null check of their
// own.
float ActionValue(CVoskBindedAction* action)
{
    const float value = action ? action->GetValue() : 0.0f;
    return std::isfinite(value) ? value : 0.0f;
}

} // namespace

// ------------------------------------------------------------------ settings and action sets

void CAppAnalogControlSettings::Read(CVoskIniFile* file)
{
    if (!file)
        return;
    // The count has to be taken before the first section or key is added below, because the save
    // at the end gets it to compare with.
    const std::uint32_t before = VoskCountIniEntries(file);
    auto section = [file](const char* name) {
        CVoskIniSection* s = file->GetSection(name);
        return s ? s : file->AddSection(name, static_cast<std::uint32_t>(std::strlen(name)));
    };
    if (CVoskIniSection* general = section("General"))
        m_iType = general->GetOrAddInt("AnalogControlType", m_iType);
    // The type has to be read first, as it picks the section: type 1 reads "ANALOG_CONTROL1".
    const VoskString name = VoskString::Format("ANALOG_CONTROL%d", m_iType);
    if (CVoskIniSection* analog = section(name.GetChars()))
        for (int i = 0; i < 6; ++i) {
            const VoskString key = VoskString::Format("Parameter%d", i);
            // A missing key keeps the built-in default, but a value that is present and not finite
            // becomes 0.
            m_afParameters[i] = HumanFinite(analog->GetOrAddFloat(key.GetChars(), m_afParameters[i]), 0.0f);
        }
    VoskSaveIniDefaults(file, before);
}

CAppDriverInputConfig CAppDriverInputConfig::ForPlayer(std::int32_t player)
{
    CAppDriverInputConfig config;
    const bool second = player == 1;
    // The second player's ids are the first player's plus 10, so with steer left at 100 its brake
    // is 100 + 10 + 3 = 113. A player number other than 1 gets the first set. Offsets 5 and 7 are
    // not assigned here.
    const std::int32_t base = INPUT_ACTION_STEER_LEFT + (second ? 10 : 0);
    config.m_iSteerLeft = base;
    config.m_iSteerRight = base + 1;
    config.m_iThrottle = base + 2;
    config.m_iBrake = base + 3;
    config.m_iTurbo = base + 4;
    config.m_iRespawn = base + 6;
    config.m_iHorn = base + 8;
    config.m_iHandBrake = base + 9;
    config.m_iCollideOutput = second ? 5 : 0;
    config.m_iSkidOutput = second ? 8 : 3;
    config.m_iBoostOutput = second ? 6 : 1;
    config.m_iInAirOutput = second ? 7 : 2;
    return config;
}

// ------------------------------------------------------------------ the driver

CAppHumanVehicleDriver::CAppHumanVehicleDriver(const VoskString& name, CVoskGameObjectType* type)
    : CVehicleDriver(name, type)
{
    m_kAnalog.Read(VoskGetMainSettingsFile());
}

CAppHumanVehicleDriver::~CAppHumanVehicleDriver() = default;

CAppHumanVehicleDriver* CAppHumanVehicleDriver::Create(CVehicle* vehicle, std::int32_t player)
{
    if (!vehicle)
        return nullptr;
    // The driver is returned even when the car has no level; it is then added to none.
    auto* driver =
        new CAppHumanVehicleDriver(VoskString::Format("%s_driver", vehicle->GetName().GetChars()), nullptr);
    driver->SetVehicle(vehicle);
    vehicle->SetHumanPlayer(true);
    CVoskRCPtr<CVehicleController> controller = new CVehicleController(vehicle);
    // Advanced steering, automatic gearbox, ABS, the default drive split.
    controller->SetStrategy(new CAppPlayerVehicleControllerStrategy(controller.Get(), 0, 1, 0, 0));
    driver->SetController(controller.Get());
    driver->SetInputConfig(CAppDriverInputConfig::ForPlayer(player));
    if (CVoskGameLevel* level = vehicle->GetLevel())
        level->AddGameObject(driver);
    return driver;
}

// Input comes first, so the controller already holds this frame's controls when the base class
// runs its own update. The two flags are independent: force feedback can run while input is off.
void CAppHumanVehicleDriver::Update(const CVoskGameFrameContext& context)
{
    if (m_bInputEnabled)
        ReadInput(context);
    if (m_bForceFeedbackEnabled)
        UpdateForceFeedback(context);
    CVehicleDriver::Update(context);
}

void CAppHumanVehicleDriver::PrepareStandingStart(const CVoskGameFrameContext& context)
{
    CVehicleController* controller = GetController();
    if (!controller)
        return;
    CVehicle* vehicle = controller->GetVehicle();
    // This only sets the handbrake and never releases it. ReadInput overwrites the flag with the
    // state of the hand brake key each time it runs with a controller.
    if (vehicle && std::fabs(vehicle->GetSpeed()) > 0.1f)
        controller->SetHandbrakeFlag(1);
    const auto* race =
        dynamic_cast<const CRaceGameLevel*>(context.m_pkLevel ? context.m_pkLevel : GetLevel());
    controller->SetControlFlagB(NightTimeOf(race) ? 1 : 0);
    controller->SetGear(2);
    controller->SetControlFactor(0.0f);
}

void CAppHumanVehicleDriver::UpdateRacing(const CVoskGameFrameContext&)
{
    // Unlike the respawn key, this path does not set m_bRespawning, so the delay in UpdateRespawn
    // does not start.
    if (GetUpsideDownTime() > m_fUpsideDownLimit)
        if (CVehicle* vehicle = GetController() ? GetController()->GetVehicle() : nullptr)
            vehicle->Respawn(-1, true, true);
}

void CAppHumanVehicleDriver::OnCollision(const CPhysicalCollisionEvent& event)
{
    // Only the speed along the contact normal counts, so a long scrape along a wall jolts less
    // than a head-on hit. The absolute value makes the direction of the normal irrelevant.
    const float x = std::fabs(event.GetCollisionVelocity().Dot(event.GetCollisionNormal()));
    if (!std::isfinite(x))
        return;
    // Between the two limits the strength rises in a straight line and meets both ends: an impact
    // of 130 gives 0.1 + 120 * 0.00375 = 0.55, and 250 gives 1.0. A later hit replaces an earlier
    // one, even a stronger one.
    if (x < 10.0f)
        m_fPulseStrength = 0.1f;
    else if (x > 250.0f)
        m_fPulseStrength = 1.0f;
    else
        m_fPulseStrength = 0.1f + (x - 10.0f) * 0.00375f;
    m_bPulsePending = true;
}

// Gathers the values once per frame for KeySteering and JoystickSteering. Without a physical car
// the struct's defaults stand, and each value that is not finite falls back to its default on its
// own.
CAppHumanVehicleDriver::SteeringTuning CAppHumanVehicleDriver::TuningOf(const CVehicle* vehicle)
{
    SteeringTuning t;
    const CPhysicalVehicle* car = vehicle ? vehicle->GetPhysicalVehicle() : nullptr;
    if (!car)
        return t;
    // Where the car's parameter set keeps them: the build-up time in
    // "SteeringParamB", the key rate and the axis steer-in rate in
    // "MaxSteerLo", the axis return rate in "MaxSteerHi", the locks in
    // "MaxSteerAngleLo/Hi" and "MinSteerAngleLo/Hi", the axis exponent in
    // "SteeringParamA" and its speed offset in "SteeringParamD".
    t.fBuildUp = HumanFinite(car->m_afSteeringParam[1], t.fBuildUp);
    t.fRate = HumanFinite(car->m_fMaxSteerLo, t.fRate);
    t.fMaxLock0 = HumanFinite(car->m_fMaxSteerAngleLo, t.fMaxLock0);
    t.fMaxLock1 = HumanFinite(car->m_fMaxSteerAngleHi, t.fMaxLock1);
    t.fMinLock0 = HumanFinite(car->m_fMinSteerAngleLo, t.fMinLock0);
    t.fMinLock1 = HumanFinite(car->m_fMinSteerAngleHi, t.fMinLock1);
    t.fSteerIn = HumanFinite(car->m_fMaxSteerLo, t.fSteerIn);
    t.fReturn = HumanFinite(car->m_fMaxSteerHi, t.fReturn);
    const float exponent = car->m_afSteeringParam[0];
    // JoystickSteering divides by the exponent, so zero and negative values are replaced by 1, a
    // linear response.
    t.fExponent = std::isfinite(exponent) && exponent > 0.0f ? exponent : 1.0f;
    t.fSpeedOffset = HumanFinite(car->m_afSteeringParam[3], t.fSpeedOffset);
    t.fApplied = std::clamp(HumanFinite(car->GetSteeringInput(), 0.0f), -1.0f, 1.0f);
    return t;
}

// The steering state is carried from frame to frame and moved by a step each time, negative to the
// left. The argument r, 0 at standstill and 1 at top speed, blends the lock limits.
float CAppHumanVehicleDriver::KeySteering(bool left, bool right, float dt, float r, const SteeringTuning& t)
{
    float& state = m_fSteeringState;
    // Both keys together hold the wheel where it is: the state is not moved, only kept within the
    // lock for the speed. Held direction 0 also turns off the least lock below.
    if (left && right) {
        m_fHoldTime = 0.0f;
        m_fReleaseTime = 0.0f;
        m_iHeldDirection = 0;
        m_bCounterSteering = false;
    } else if (!left && !right) {
        m_fHoldTime = 0.0f;
        m_iHeldDirection = 0;
        m_bCounterSteering = false;
        if (state != 0.0f) {
            if (m_fReleaseTime == 0.0f)
                m_fSteeringAtChange = state;
            m_fReleaseTime += dt;
            // Back to the centre at the steering rate, never beyond it.
            const float step = t.fRate * dt;
            // With a rate of 2 and a frame of 0.02 s the step is 0.04: a state of 0.50 goes to
            // 0.46, while 0.03 lands on exactly 0, which ends the centring.
            state = std::fabs(state) <= step ? 0.0f : state - std::copysign(step, state);
        }
    } else {
        const std::int32_t direction = left ? 1 : 2;
        // Steering against the present lock skips the slow build-up and moves at the full rate
        // until the wheel is nearly central. The hold time runs on meanwhile, so the build-up
        // after that does not begin at zero.
        m_bCounterSteering = left ? state > 0.01f : state < -0.01f;
        if (direction != m_iHeldDirection) {
            m_iHeldDirection = direction;
            m_fHoldTime = 0.0f;
        }
        if (m_fHoldTime == 0.0f)
            m_fSteeringAtChange = state;
        m_fHoldTime += dt;
        m_fReleaseTime = 0.0f;
        float factor = 1.0f;
        if (!m_bCounterSteering) {
            // Slowly from the centre, faster the longer the key is held.
            const float span = 0.15f + (1.0f - std::fabs(state)) * (t.fBuildUp - 0.15f);
            // The span shrinks from the build-up time at the centre to 0.15 s at full lock. With a
            // build-up of 0.55 s and state 0.5 it is 0.35 s; a key held for 0.175 s then gives h =
            // 0.5 and a factor of 0.95 * 0.25 + 0.05 = 0.2875.
            const float h = span > 0.0f ? std::min(1.0f, m_fHoldTime / span) : 1.0f;
            factor = std::max(0.95f * h * h + 0.05f, 0.0f);
        }
        const float step = factor * t.fRate * dt;
        state += left ? -step : step;
    }
    // The floor of 0 keeps the clamp's lower bound from exceeding its upper one, which std::clamp
    // does not allow.
    const float maxLock = std::max(t.fMaxLock0 + (t.fMaxLock1 - t.fMaxLock0) * r, 0.0f);
    state = std::clamp(state, -maxLock, maxLock);
    // A held key (one of the two) steers at least the least lock for the speed.
    if (m_iHeldDirection != 0) {
        // Capped by the largest lock, so raising the state to the least lock cannot undo the clamp
        // above. With least locks of 0.2 and 0.1 and r = 0.5, it is 0.15.
        const float minLock = std::min(t.fMinLock0 + (t.fMinLock1 - t.fMinLock0) * r, maxLock);
        if (std::fabs(state) < minLock)
            state = std::copysign(minLock, state != 0.0f ? state : (left ? -1.0f : 1.0f));
    }
    return state;
}

float CAppHumanVehicleDriver::AnalogSteering(float left, float right, const CVehicle& vehicle)
{
    const float p0 = m_kAnalog.m_afParameters[0];
    const float p1 = m_kAnalog.m_afParameters[1];
    const float speed = vehicle.GetSpeed();
    float top = vehicle.GetTopSpeed();
    if (top == 0.0f)
        top = 0.001f;
    // The speed is in m/s and the top speed in km/h, hence the 3.6. Standing or reversing counts
    // as 0. With the default parameters the scale is 0.8 at standstill, 0.71 at half the top speed
    // and 0.62 at the top.
    const float q = speed > 0.0f ? speed * 3.6f / top : 0.0f;
    const float scale = p0 + (p1 - p0) * (1.0f - q);
    const float a =
        std::clamp(HumanFinite((right - left) * scale * m_kInput.m_fAnalogSensitivity, 0.0f), -1.0f, 1.0f);
    // Squaring with the sign kept makes the stick finer near the centre: 0.5 becomes 0.25. Nothing
    // is blended with the previous frame here, so the wheel follows the stick directly.
    m_fSteeringState = a * std::fabs(a);
    return m_fSteeringState;
}

float CAppHumanVehicleDriver::JoystickSteering(float left, float right, float dt, float r,
                                               const CVehicle& vehicle, const SteeringTuning& t)
{
    const float e = t.fExponent;
    // The applied steering back on the linear scale of the axis.
    const float r0 = SignedPower(t.fApplied, 1.0f / e);
    float a = right - left;
    // A stick let go at 0.1 is used as 0.1 on the first frame; on the next it has not moved and
    // counts as 0, so an off-centre rest position does not keep the car turning. A small
    // deflection that keeps moving is still obeyed.
    if (std::fabs(a) <= 0.25f) {
        // A stick resting near the centre counts as centred.
        if (std::fabs(a - m_fLastAxis) <= 0.0001f) {
            m_fLastAxis = a;
            a = 0.0f;
        } else {
            m_fLastAxis = a;
        }
    }
    // The return rate applies when the stick asks for less lock than the car has or for the other
    // side; otherwise the steer-in rate does.
    const bool returning = std::fabs(r0) > std::fabs(a) || a * r0 < 0.0f;
    const float k = (returning ? t.fReturn : t.fSteerIn) * kAxisRateScale;
    const float s = std::fabs(vehicle.GetSpeed());
    // With a positive offset the response is quicker at low speed: an offset of 10 gives 2 at 10
    // m/s and nears 1 at high speed. The cap of 20 also stands in at standstill, where the
    // division is impossible.
    const float q = s > 0.0f ? std::min(20.0f, (s + t.fSpeedOffset) / s) : 20.0f;
    const float m = std::clamp(HumanFinite(q * k, 0.0f), 0.0f, 1.0f);
    // 1 - m is the share of the gap left after one reference frame of 1 / 54.245 s, and the power
    // scales it to the real frame time. Two frames of 0.01 s therefore close as much of the gap as
    // one of 0.02 s, given the same m.
    const float w = 1.0f - std::pow(1.0f - m, dt * kAxisBlendRate);
    float state = std::clamp(HumanFinite(SignedPower(r0 + (a - r0) * w, e), 0.0f), -1.0f, 1.0f);
    const float maxLock = std::max(t.fMaxLock0 + (t.fMaxLock1 - t.fMaxLock0) * r, 0.0f);
    state = std::clamp(state, -maxLock, maxLock);
    m_fSteeringState = state;
    return state;
}

void CAppHumanVehicleDriver::UpdateRespawn(CVehicle& vehicle, float dt)
{
    CPhysicalVehicle* body = vehicle.GetPhysicalVehicle();
    if (m_bRespawning) {
        // The delay after a respawn: the car passes through others and
        // leaves no skid marks.
        if (CVoskGameObjectGraphicalVehicle* graphics = vehicle.GetGraphicalVehicle())
            graphics->SetSkidFlags(false);
        // A countdown of -1 means the delay has not begun. The first call after the respawn
        // switches collision off and loads the delay, and it already takes this frame's time off
        // it.
        if (m_fRespawnCountdown == -1.0f) {
            if (body)
                body->SetCollisionEnabled(false);
            m_fRespawnCountdown = GetGlobalVehicleOptions().m_fHumanRespawnDelay;
        }
        m_fRespawnCountdown -= dt;
        // Written as a negation so that a countdown that is NaN also ends the delay; otherwise the
        // car would stay without collision.
        if (!(m_fRespawnCountdown > 0.0f)) {
            if (body)
                body->SetCollisionEnabled(true);
            m_bRespawning = false;
            m_fRespawnCountdown = -1.0f;
        }
    } else if (body && !body->IsEnabled()) {
        body->SetCollisionEnabled(true);
    }
}

void CAppHumanVehicleDriver::ReadInput(const CVoskGameFrameContext& context)
{
    CVehicleController* controller = GetController();
    if (!controller)
        return;
    CVehicle* vehicle = controller->GetVehicle();
    const CVoskGameLevel* level = context.m_pkLevel ? context.m_pkLevel : GetLevel();
    const CRaceGameLevel* race = level ? level->AsRaceLevel() : nullptr;
    const float dt = HumanFrameTime(context);
    controller->SetControlFlagB(NightTimeOf(race) ? 1 : 0);

    // Must come before the actions are fetched, since the cached pointers may belong to an earlier
    // configuration or an older set of actions.
    ResolveActions(GetInputManager());
    CVoskBindedAction* left = m_aspActions[kSteerLeft].Get();
    CVoskBindedAction* right = m_aspActions[kSteerRight].Get();
    CVoskBindedAction* throttleAction = m_aspActions[kThrottle].Get();
    CVoskBindedAction* brakeAction = m_aspActions[kBrake].Get();
    CVoskBindedAction* respawn = m_aspActions[kRespawn].Get();
    CVoskBindedAction* handBrake = m_aspActions[kHandBrake].Get();
    CVoskBindedAction* turboAction = m_aspActions[kTurbo].Get();
    CVoskBindedAction* horn = m_aspActions[kHorn].Get();

    // Steering, as a share of full lock with the record's sign (positive
    // right); r is the speed's share of the top speed, both in m/s.
    float steering = 0.0f;
    if (vehicle) {
        const SteeringTuning tuning = TuningOf(vehicle);
        // The top speed is in km/h: 180 becomes 50 m/s, so a car at 25 m/s gets r = 0.5.
        const float top = vehicle->GetTopSpeed() / 3.6f;
        const float r =
            top > 0.0f ? std::min(HumanFinite(std::fabs(vehicle->GetSpeed()) / top, 0.0f), 1.0f) : 0.0f;
        if (m_kInput.m_bAnalogSteering) {
            steering = m_kInput.m_bJoystick
                           ? JoystickSteering(ActionValue(left), ActionValue(right), dt, r, *vehicle, tuning)
                           : AnalogSteering(ActionValue(left), ActionValue(right), *vehicle);
        } else {
            steering = KeySteering(left && left->IsPressed(VOSK_INPUT_THRESHOLD),
                                   right && right->IsPressed(VOSK_INPUT_THRESHOLD), dt, r, tuning);
        }
    }

    // Keys ramp the pedals in over a short time; analog pedals are scaled.
    auto pedal = [dt](float value, bool analog, float fullScale, float& rampTime) {
        // An analog pedal reaches full travel at the given full scale: 0.4 with a scale of 0.5
        // gives 0.8. A scale of zero or less is taken as 1.
        if (analog) {
            const float scale = fullScale > 0.0f ? fullScale : 1.0f;
            return std::min(value / scale, 1.0f);
        }
        if (value > VOSK_INPUT_THRESHOLD) {
            rampTime += dt;
            // After 0.07 s a key gives 0.07 / 0.35 = 0.2. Letting go clears the ramp at once, so
            // the next press starts again from the bottom.
            return rampTime > kKeyRampTime ? 1.0f : rampTime / kKeyRampTime;
        }
        rampTime = 0.0f;
        return value;
    };
    const float throttle = pedal(ActionValue(throttleAction), m_kInput.m_bAnalogThrottle,
                                 m_kInput.m_fPressureSensitiveFactor, m_fThrottleRampTime);
    const float brake = pedal(ActionValue(brakeAction), m_kInput.m_bAnalogBrake, 1.0f, m_fBrakeRampTime);
    // The hand brake key holds the handbrake (the physics locks the rear
    // wheels with it while the brake is off).
    const bool handBrakeOn = handBrake && handBrake->IsPressed(VOSK_INPUT_THRESHOLD);

    if (vehicle) {
        // Runs before the key is tested, so a respawn on this frame begins its delay with the next
        // call. Pressing the key again during the delay sets the countdown back to -1 and starts
        // it over.
        UpdateRespawn(*vehicle, dt);
        if (respawn && respawn->IsNewlyPressed(VOSK_INPUT_THRESHOLD) && race && race->GetRaceRunning() == 1) {
            vehicle->Respawn(-1, true, true);
            if (CPhysicalVehicle* body = vehicle->GetPhysicalVehicle())
                body->SetCollisionEnabled(true);
            m_bRespawning = true;
            m_fRespawnCountdown = -1.0f;
        }
    }

    // Turbo from the reserve; its first frame is free.
    bool turbo = false;
    CAppPlayerVehicle* playerCar = vehicle ? vehicle->AsPlayerVehicle() : nullptr;
    if (playerCar && ActionValue(turboAction) > 0.0f && playerCar->GetRaceInfo().m_fTurboReserve > 0.0f) {
        turbo = true;
        if (m_bTurboWasActive)
            playerCar->GetRaceInfo().ConsumeTurbo(dt);
        else
            m_bTurboWasActive = true;
    } else {
        // Reached when the key is released or the reserve is empty, so the next use begins with a
        // free frame again.
        m_bTurboWasActive = false;
    }

    // The horn once per press, and with it the siren on or off.
    const bool hornNew = horn && horn->IsNewlyPressed(VOSK_INPUT_THRESHOLD);
    // The flag from the last frame guards against an action that reports itself newly pressed on
    // several frames running, which would flip the siren back and forth.
    if (hornNew && !m_bHornLastFrame && vehicle) {
        vehicle->SoundHorn();
        controller->SetControlFlagA(vehicle->GetControls().m_ucFlagA ? 0 : 1);
    }
    m_bHornLastFrame = hornNew;

    controller->SetSteering(steering);
    controller->SetThrottle(throttle);
    controller->SetBrake(brake);
    controller->SetHandbrakeFlag(handBrakeOn ? 1 : 0);
    controller->SetTurbo(turbo);
}

void CAppHumanVehicleDriver::ResolveActions(CVoskInputManager* manager)
{
    // Searching by id is skipped while both the manager and its action generation are unchanged.
    // SetInputConfig clears the remembered manager to force a new search, because new ids alone
    // would go unnoticed here.
    if (manager == m_pkResolvedFrom && (!manager || manager->GetActionGeneration() == m_uiResolvedGeneration))
        return;
    m_pkResolvedFrom = manager;
    m_uiResolvedGeneration = manager ? manager->GetActionGeneration() : 0;
    // The order must match the enum of actions in the header, as the index is the only link
    // between an id and its slot. The same holds for the outputs below, where skid fills the
    // surface slot and boost the turbo slot.
    const std::int32_t ids[kActionCount] = {
        m_kInput.m_iSteerLeft, m_kInput.m_iSteerRight, m_kInput.m_iThrottle, m_kInput.m_iBrake,
        m_kInput.m_iRespawn,   m_kInput.m_iHandBrake,  m_kInput.m_iTurbo,    m_kInput.m_iHorn};
    for (int i = 0; i < kActionCount; ++i)
        m_aspActions[i] = manager && ids[i] >= 0 ? manager->FindAction(ids[i]) : nullptr;
    const std::int32_t outputs[kOutputCount] = {m_kInput.m_iCollideOutput, m_kInput.m_iSkidOutput,
                                                m_kInput.m_iBoostOutput, m_kInput.m_iInAirOutput};
    for (int i = 0; i < kOutputCount; ++i)
        m_aspOutputs[i] = manager && outputs[i] >= 0 ? manager->FindOutputAction(outputs[i]) : nullptr;
}

void CAppHumanVehicleDriver::SetOutput(std::int32_t output, float value)
{
    if (CVoskOutputAction* action = m_aspOutputs[output].Get())
        action->SetValue(value);
}

// The effects are ranked: collision, turbo, airborne, surface. An active one returns early, so the
// lower ones are not worked out on that frame and their timers stand still.
void CAppHumanVehicleDriver::UpdateForceFeedback(const CVoskGameFrameContext& context)
{
    ResolveActions(GetInputManager());
    const float dt = HumanFrameTime(context);
    CVehicle* vehicle = GetController() ? GetController()->GetVehicle() : nullptr;

    // A collision: a short jolt by the impact.
    if (m_bPulsePending) {
        // A new hit restarts the age, and the strength then stays constant until more than 0.1 s
        // has passed. As OnCollision gives at least 0.1, even the weakest jolt passes the 0.01
        // test and holds back the other effects.
        m_bPulsePending = false;
        m_fPulseAge = 0.0f;
    } else {
        m_fPulseAge += dt;
        if (m_fPulseAge > 0.1f)
            m_fPulseStrength = 0.0f;
    }
    SetOutput(kCollisionOutput, m_fPulseStrength);
    if (m_fPulseStrength > 0.01f)
        return;

    // The turbo as the car's record has it.
    const float turbo = vehicle && vehicle->GetControlRecord().m_fTurboAmount >= 0.5f ? 0.5f : 0.0f;
    SetOutput(kTurboOutput, turbo);
    if (turbo > 0.0f)
        return;

    // In the air for more than a moment.
    const CPhysicalVehicle* body = vehicle ? vehicle->GetPhysicalVehicle() : nullptr;
    if (!body || body->GetWheelsOnGround() > 0) {
        m_fAirborneTime = -1.0f;
        SetOutput(kAirborneOutput, 0.0f);
    } else {
        // -1 marks a car on the ground, so the first frame in the air starts the clock at 0. Hops
        // of up to 0.35 s stay silent.
        m_fAirborneTime = m_fAirborneTime < 0.0f ? 0.0f : m_fAirborneTime + dt;
        if (m_fAirborneTime > 0.35f) {
            SetOutput(kAirborneOutput, 1.0f);
            return;
        }
        SetOutput(kAirborneOutput, 0.0f);
    }

    // Rough ground: short pulses seven times a second.
    m_fRumblePhase += dt;
    float surface = 0.0f;
    if (m_fRumblePhase > kRumblePeriod && vehicle) {
        float sum = 0.0f;
        for (std::int32_t i = 0; i < CVehicleBase::kWheelCount; ++i)
            sum += vehicle->GetWheelState(i).m_fRumble;
        if (sum / static_cast<float>(CVehicleBase::kWheelCount) > 0.3f)
            surface = 0.75f;
    }
    // The wrap comes after the pulse test, so a frame long enough to jump over the 0.02 s window
    // still gives one pulse. The remainder is kept to hold the rhythm: a phase of 0.17 s goes on
    // from about 0.027 s.
    if (m_fRumblePhase > kRumblePeriod + kRumblePulse)
        m_fRumblePhase = std::fmod(m_fRumblePhase, kRumblePeriod);
    SetOutput(kSurfaceOutput, surface);
}
