// Drivers (see VehicleDriver.h).
#include "vehicle/core/VehicleDriver.h"

#include "app/input/AppActionHandler.h"
#include "app/input/VoskInputManager.h"
#include "app/input/VoskInputNames.h"
#include "level/RaceGameLevel.h"
#include "level/VoskGameLevel.h"
#include "vehicle/core/Vehicle.h"
#include "vehicle/core/VehicleController.h"
#include "vehicle/core/VehicleControllerStrategy.h"
#include "vehicle/physics/VehicleDriveTrain.h"

#include <algorithm>
#include <cmath>

namespace {

// Below this forward speed (m/s) the car counts as standing: braking then
// engages reverse.
constexpr float kStandstill = 0.5f;
// Least time (s) between two automatic gear changes.
constexpr float kShiftPause = 0.4f;
// The automatic gearbox shifts up above this share of "MaxRPM".
constexpr float kUpshiftShare = 0.9f;

float Lerp(float a, float b, float t) { return a + (b - a) * t; }

float Positive(float v, float fallback) { return std::isfinite(v) && v > 0.0f ? v : fallback; }

float Value01(const CVoskRCPtr<CVoskBindedAction>& action)
{
    const float v = action.IsValid() ? action->GetValue() : 0.0f;
    return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
}

struct SBinding {
    CAppHumanVehicleDriver::Action eAction;
    const char* pcName;
    std::uint32_t auiKeys[2];
    std::uint32_t uiPad;
};

// Arrow keys and W A S D; space for the handbrake, left shift for the turbo;
// the pad's stick directions and its first four buttons.
constexpr SBinding kBindings[] = {
    {CAppHumanVehicleDriver::ACTION_LEFT, "VehicleSteerLeft", {KEYB_LEFT, KEYB_A}, JOY_LEFT},
    {CAppHumanVehicleDriver::ACTION_RIGHT, "VehicleSteerRight", {KEYB_RIGHT, KEYB_D}, JOY_RIGHT},
    {CAppHumanVehicleDriver::ACTION_THROTTLE, "VehicleThrottle", {KEYB_UP, KEYB_W}, JOY_BUTTON1},
    {CAppHumanVehicleDriver::ACTION_BRAKE, "VehicleBrake", {KEYB_DOWN, KEYB_S}, JOY_BUTTON1 + 1},
    {CAppHumanVehicleDriver::ACTION_HANDBRAKE, "VehicleHandbrake", {KEYB_SPACE, KEYB_SPACE}, JOY_BUTTON1 + 2},
    {CAppHumanVehicleDriver::ACTION_TURBO, "VehicleTurbo", {KEYB_LSHIFT, KEYB_LSHIFT}, JOY_BUTTON1 + 3},
};

void Bind(CVoskBindedAction* action, CVoskInputDevice* device, std::uint32_t control)
{
    CAppBinding::ControlList controls;
    CAppBinding::InitControlList(controls, control);
    CAppBinding binding(device, controls);
    CAppBinding::BindAction(action, binding);
}

// The gear the automatic gearbox wants: the reverse gear (the first with a
// negative ratio) when reversing, otherwise the forward gears (positive
// ratios) in order, up near "MaxRPM" and down below "MinRPM".
std::int32_t ChooseGear(const CPhysicalVehicle* car, std::int32_t current, bool reverse, bool mayShift)
{
    if (!car || car->m_iGearCount <= 0)
        return current;
    const std::int32_t count = std::min<std::int32_t>(car->m_iGearCount, CPhysicalVehicleTemplate::kMaxGears);
    const float* ratios = car->m_afGearRatios;
    std::int32_t reverseGear = -1, firstForward = -1;
    for (std::int32_t i = 0; i < count; ++i) {
        if (ratios[i] < 0.0f && reverseGear < 0)
            reverseGear = i;
        if (ratios[i] > 0.0f && firstForward < 0)
            firstForward = i;
    }
    if (reverse && reverseGear >= 0)
        return reverseGear;
    if (firstForward < 0)
        return current;
    if (current < 0 || current >= count || !(ratios[current] > 0.0f))
        return firstForward;
    const CVehicleDriveTrain* train = car->GetDriveTrain();
    if (!train || !mayShift)
        return current;
    const float rpm = train->GetEngineSpeed();
    if (rpm > kUpshiftShare * car->m_fMaxRPM) {
        for (std::int32_t i = current + 1; i < count; ++i)
            if (ratios[i] > 0.0f)
                return i;
    } else if (rpm < car->m_fMinRPM) {
        for (std::int32_t i = current - 1; i >= 0; --i)
            if (ratios[i] > 0.0f)
                return i;
    }
    return current;
}

} // namespace

// ------------------------------------------------------------------ CVehicleDriver

CVehicleDriver::CVehicleDriver(const VoskString& name, CVoskGameObjectType* type, std::uint32_t ownerValue)
    : CVoskGameObject(name, type), m_uiOwnerValue(ownerValue)
{
    const struct {
        NiPoint3 direction;
        float length;
    } fixed[4] = {{NiPoint3(0, 1, 0), 50.0f},
                  {NiPoint3(1, 0, 0), 30.0f},
                  {NiPoint3(0, -1, 0), 50.0f},
                  {NiPoint3(-1, 0, 0), 30.0f}};
    for (const auto& slot : fixed) {
        auto* target = new DriverTarget;
        target->m_kDirection = slot.direction;
        target->m_fLength = slot.length;
        m_aTargets.Add(target);
    }
}

// The race level's lists lose the driver when it leaves the level; a driver
// deleted directly reads null there from then on (weak entries).
CVehicleDriver::~CVehicleDriver()
{
    for (DriverTarget* target : m_aTargets)
        delete target;
    m_aTargets.RemoveAll();
}

void CVehicleDriver::SetController(CVehicleController* controller) { m_spController = controller; }

bool CVehicleDriver::HasStrategy() const { return m_spController.IsValid() && m_spController->GetStrategy(); }

std::int32_t CVehicleDriver::ComputeState() const
{
    CVoskGameLevel* level = GetLevel();
    auto* race = dynamic_cast<CRaceGameLevel*>(level);
    // A level without race control counts as racing.
    const std::int32_t running = race ? race->GetRaceRunning() : 1;
    if (running == 0 || (level && !level->IsPhysicsEnabled()))
        return STATE_NOT_RUNNING;
    const bool finished = VehicleHasFinished();
    if (running == 2 && !finished)
        return STATE_RACE_OVER;
    if (finished)
        return STATE_FINISHED;
    return IsVehicleWrecked() ? STATE_WRECKED : STATE_RACING;
}

void CVehicleDriver::UpdateStuckTimers(float dt)
{
    if (m_iState != STATE_RACING && m_iState != STATE_FINISHED) {
        m_fStuckTime = 0.0f;
        m_fUpsideDownTime = 0.0f;
        return;
    }
    CVehicle* vehicle = m_spController.IsValid() ? m_spController->GetVehicle() : nullptr;
    if (!vehicle)
        return;
    if (vehicle->GetRotation().GetEntry(2, 2) < 0.0f) {
        m_fStuckTime = 0.0f;
        m_fUpsideDownTime += dt;
        return;
    }
    m_fUpsideDownTime = 0.0f;
    const NiPoint3 d = vehicle->GetPosition() - m_kRememberedPoint;
    if (d.x * d.x + d.y * d.y + d.z * d.z > m_fStuckDistance * m_fStuckDistance) {
        m_kRememberedPoint = vehicle->GetPosition();
        m_fStuckTime = 0.0f;
    } else {
        m_fStuckTime += dt;
    }
}

bool CVehicleDriver::VehicleHasFinished() const
{
    CVehicle* vehicle = m_spController.IsValid() ? m_spController->GetVehicle() : nullptr;
    return vehicle && vehicle->HasFinished();
}

bool CVehicleDriver::IsVehicleWrecked() const
{
    CVehicle* vehicle = m_spController.IsValid() ? m_spController->GetVehicle() : nullptr;
    return vehicle && vehicle->GetDamageValue() >= 1.0f;
}

bool CVehicleDriver::UsesBrakeAsReverse() const
{
    CVehicleControllerStrategy* strategy = m_spController.IsValid() ? m_spController->GetStrategy() : nullptr;
    return strategy && strategy->UsesBrakeAsReverse();
}

void CVehicleDriver::StopVehicle(const CVoskGameFrameContext&, float steering)
{
    if (!m_spController.IsValid())
        return;
    CVehicleController& controller = *m_spController;
    controller.ResetControls();
    controller.SetSteering(steering);
    CVehicle* vehicle = controller.GetVehicle();
    const float speed = vehicle ? std::fabs(vehicle->GetSpeed()) : 0.0f;
    if (speed > 0.1f)
        controller.SetHandbrakeFlag(1);
    else if (!UsesBrakeAsReverse())
        controller.SetBrake(1.0f);
}

void CVehicleDriver::AddTarget(CVoskGameObject* object)
{
    if (!object)
        return;
    for (const DriverTarget* target : m_aTargets)
        if (target->m_kTarget.Get() == object)
            return;
    auto* target = new DriverTarget;
    target->m_kTarget = object;
    m_aTargets.Add(target);
}

void CVehicleDriver::RemoveTarget(CVoskGameObject* object)
{
    for (std::uint32_t i = 0; i < m_aTargets.GetSize(); ++i) {
        DriverTarget* target = m_aTargets[i];
        if (!object || target->m_kTarget.Get() != object)
            continue;
        if (target->IsFixed()) {
            target->m_kTarget.Reset();
            target->m_ucFlag = 0;
        } else {
            delete target;
            m_aTargets.RemoveAt(i);
        }
        return;
    }
}

std::int32_t CVehicleDriver::CountTargets() const
{
    std::int32_t count = 0;
    for (const DriverTarget* target : m_aTargets)
        if (target->m_kTarget.Get())
            ++count;
    return count;
}

void CVehicleDriver::SetVehicle(CVehicle* vehicle)
{
    if (CVehicle* old = m_kVehicle.Get())
        if (old->GetDriver() == this)
            old->SetDriver(nullptr);
    // An owning release: a vehicle only this driver still held goes with it.
    if (m_kVehicle.Get() != vehicle)
        m_kVehicle.Release();
    m_kVehicle = vehicle;
    if (vehicle)
        vehicle->SetDriver(this);
}

void CVehicleDriver::OnAddedToLevel()
{
    if (auto* race = dynamic_cast<CRaceGameLevel*>(GetLevel()))
        race->AddDriver(this, IsHuman(), IsCop());
}

void CVehicleDriver::OnRemovedFromLevel()
{
    if (auto* race = dynamic_cast<CRaceGameLevel*>(GetLevel()))
        race->RemoveDriver(this);
}

void CVehicleDriver::Update(const CVoskGameFrameContext& context)
{
    const float dt = std::isfinite(context.m_fDelta) ? std::max(context.m_fDelta, 0.0f) : 0.0f;
    // The timers read the car through the controller: a driver without one
    // keeps none.
    const bool strategy = HasStrategy();
    if (strategy)
        UpdateStuckTimers(dt);
    m_iState = ComputeState();
    switch (m_iState) {
    case STATE_NOT_RUNNING:
        PrepareStandingStart(context);
        break;
    case STATE_RACING:
        UpdateRacing(context);
        break;
    case STATE_FINISHED:
        UpdateFinished(context);
        break;
    case STATE_RACE_OVER:
        UpdateRaceOver(context);
        break;
    default:
        UpdateWrecked(context);
        break;
    }
    CVehicle* vehicle = m_kVehicle.Get();
    if (strategy)
        m_spController->GetStrategy()->Update(context);
    else if (vehicle)
        Drive(*vehicle, vehicle->GetControls(), dt);
    // The car moves with this frame's controls.
    if ((vehicle = m_kVehicle.Get()) != nullptr && vehicle->GetLevel())
        vehicle->UpdateIfDue(context);
    CVoskGameObject::Update(context);
}

void CVehicleDriver::Drive(CVehicle&, SVehicleControlsSimple& controls, float)
{
    const std::int32_t gear = controls.m_iGear;
    InitVehicleControls(controls);
    controls.m_iGear = gear;
}

// ------------------------------------------------------------------ CAppHumanVehicleDriver

CAppHumanVehicleDriver::CAppHumanVehicleDriver(const VoskString& name, CVoskGameObjectType* type)
    : CVehicleDriver(name, type)
{
}

CAppHumanVehicleDriver::~CAppHumanVehicleDriver() { ReleaseInput(); }

void CAppHumanVehicleDriver::BindInput()
{
    ReleaseInput();
    m_bBound = true;
    CVoskInputManager* manager = GetInputManager();
    if (!manager)
        return;
    CVoskInputDevice* keyboard =
        manager->HasDevice(VOSK_DEVICE_KEYBOARD, 0) ? manager->GetDevice(VOSK_DEVICE_KEYBOARD, 0) : nullptr;
    CVoskInputDevice* pad =
        manager->HasDevice(VOSK_DEVICE_JOYSTICK, 0) ? manager->GetDevice(VOSK_DEVICE_JOYSTICK, 0) : nullptr;
    for (const SBinding& b : kBindings) {
        CVoskRCPtr<CVoskBindedAction>& action = m_aspActions[b.eAction];
        CreateInputAction(action, VoskString(b.pcName));
        if (!action.IsValid())
            continue;
        if (keyboard) {
            Bind(action.Get(), keyboard, b.auiKeys[0]);
            if (b.auiKeys[1] != b.auiKeys[0])
                Bind(action.Get(), keyboard, b.auiKeys[1]);
        }
        if (pad)
            Bind(action.Get(), pad, b.uiPad);
    }
}

void CAppHumanVehicleDriver::ReleaseInput()
{
    for (CVoskRCPtr<CVoskBindedAction>& action : m_aspActions) {
        if (action.IsValid() && GetInputManager())
            RemoveInputAction(action.Get());
        action.Release();
    }
    m_bBound = false;
}

// The steering tuning of the car, as this driver reads it (speed share s =
// forward speed / forward speed limit, 0 .. 1, raised to "SteeringParamB"):
// - range: the steering reaches at most lerp("MaxSteerAngleLo", "MaxSteerAngleHi", s)
//   and at least lerp("MinSteerAngleLo", "MinSteerAngleHi", s) of full lock;
// - rates (full lock per second): "MaxSteerLo" while steering further out,
//   "MaxSteerHi" x "SteeringParamC" back towards the centre; out with no wheel
//   on the ground: x "SteeringParamD". A rate of 0 or less steers at once.
// - "SteeringParamA": the exponent of the input's response (applied by Drive).
// A factor or exponent of 0 or less counts as 1 (the built-in value).
float CAppHumanVehicleDriver::SteerTowards(const CPhysicalVehicle* car, float current, float target, float dt)
{
    current = std::isfinite(current) ? std::clamp(current, -1.0f, 1.0f) : 0.0f;
    target = std::isfinite(target) ? std::clamp(target, -1.0f, 1.0f) : 0.0f;
    if (!car)
        return target;
    const float limit = KmhToMs(car->GetForwardSpeedLimit());
    const float speed = std::fabs(car->GetForwardSpeed());
    float share = limit > 0.0f && std::isfinite(speed) ? std::min(speed / limit, 1.0f) : 0.0f;
    share = std::pow(share, Positive(car->m_afSteeringParam[1], 1.0f));
    const float most = Lerp(car->m_fMaxSteerAngleLo, car->m_fMaxSteerAngleHi, share);
    const float least = Lerp(car->m_fMinSteerAngleLo, car->m_fMinSteerAngleHi, share);
    float range = std::max(most, least);
    range = std::isfinite(range) ? std::clamp(range, 0.0f, 1.0f) : 1.0f;
    const float goal = target * range;

    const bool outwards = goal * current >= 0.0f && std::fabs(goal) > std::fabs(current);
    float rate =
        outwards ? car->m_fMaxSteerLo : car->m_fMaxSteerHi * Positive(car->m_afSteeringParam[2], 1.0f);
    if (outwards && car->GetWheelsOnGround() == 0)
        rate *= Positive(car->m_afSteeringParam[3], 1.0f);
    if (!(rate > 0.0f) || !std::isfinite(rate))
        return goal;
    const float step = rate * dt;
    if (std::fabs(goal - current) <= step)
        return goal;
    return current + (goal > current ? step : -step);
}

void CAppHumanVehicleDriver::Drive(CVehicle& vehicle, SVehicleControlsSimple& controls, float dt)
{
    if (!m_bBound)
        BindInput();
    const CPhysicalVehicle* car = vehicle.GetPhysicalVehicle();

    float target = Value01(m_aspActions[ACTION_RIGHT]) - Value01(m_aspActions[ACTION_LEFT]);
    const float exponent = car ? Positive(car->m_afSteeringParam[0], 1.0f) : 1.0f;
    target = std::copysign(std::pow(std::fabs(target), exponent), target);
    m_fSteering = SteerTowards(car, m_fSteering, target, dt);

    const float throttle = Value01(m_aspActions[ACTION_THROTTLE]);
    const float brake = Value01(m_aspActions[ACTION_BRAKE]);
    const float speed = car ? car->GetForwardSpeed() : 0.0f;
    if (throttle > VOSK_INPUT_THRESHOLD)
        m_bReverse = false;
    else if (brake > VOSK_INPUT_THRESHOLD && std::fabs(speed) < kStandstill)
        m_bReverse = true;

    m_fShiftTimer = std::max(m_fShiftTimer - dt, 0.0f);
    const std::int32_t gear = ChooseGear(car, controls.m_iGear, m_bReverse, m_fShiftTimer <= 0.0f);
    if (gear != controls.m_iGear)
        m_fShiftTimer = kShiftPause;
    const bool reversing =
        m_bReverse && car && gear >= 0 && gear < car->m_iGearCount && car->m_afGearRatios[gear] < 0.0f;

    controls.m_fSteering = m_fSteering;
    controls.m_fFastTurn = 0.0f;
    // Reversing, the brake pedal drives and the throttle pedal brakes.
    controls.m_fThrottle = reversing ? brake : throttle;
    controls.m_fBrake = reversing ? throttle : brake;
    controls.m_fClutch = 1.0f;
    controls.m_iGear = gear;
    controls.m_ucHandbrake = Value01(m_aspActions[ACTION_HANDBRAKE]) > VOSK_INPUT_THRESHOLD ? 1 : 0;
    controls.m_fTurbo = Value01(m_aspActions[ACTION_TURBO]) > VOSK_INPUT_THRESHOLD ? 1.0f : 0.0f;
}

// ------------------------------------------------------------------ CVehicleDriverType

CVehicleDriverType::CVehicleDriverType() : CVoskGameObjectType(VoskString("VehicleDriver")) {}

CVoskGameObject* CVehicleDriverType::NewObject(const VoskString& name)
{
    return new CAppHumanVehicleDriver(name, this);
}

CAppHumanVehicleDriver* CVehicleDriverType::CreateHumanDriver(CVehicle* vehicle)
{
    auto* driver = new CAppHumanVehicleDriver(
        VoskString::Format("%s_driver", vehicle ? vehicle->GetName().GetChars() : "nobody"), this);
    driver->SetVehicle(vehicle);
    // The car of a human player: the pick-up threshold and trigger informant read this.
    if (vehicle)
        vehicle->SetHumanPlayer(true);
    if (CVoskGameLevel* level = vehicle ? vehicle->GetLevel() : nullptr)
        level->AddGameObject(driver);
    return driver;
}
