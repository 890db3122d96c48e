// Drivers (see VehicleDriver.h).
#include "vehicle/core/VehicleDriver.h"

#include "level/RaceGameLevel.h"
#include "level/VoskGameLevel.h"
#include "vehicle/core/Vehicle.h"
#include "vehicle/core/VehicleController.h"
#include "vehicle/core/VehicleControllerStrategy.h"

#include <algorithm>
#include <cmath>

// ------------------------------------------------------------------ CVehicleDriver

CVehicleDriver::CVehicleDriver(const VoskString& name, CVoskGameObjectType* type, std::uint32_t ownerValue)
    : CVoskGameObject(name, type), m_uiOwnerValue(ownerValue)
{
    // Four permanent slots that start without an object: 50 long along +y and -y, 30 long along +x
    // and -x. RemoveTarget empties such slots but does not delete them.
    const struct {
        NiPoint3 direction;
        float length;
    } fixed[4] = {{NiPoint3(0, 1, 0), 50.0f},
                  {NiPoint3(1, 0, 0), 30.0f},
                  {NiPoint3(0, -1, 0), 50.0f},
                  {NiPoint3(-1, 0, 0), 30.0f}};
    for (const auto& slot : fixed) {
        // The list owns its entries. They are created here and in AddTarget, and deleted in
        // RemoveTarget or the destructor.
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
    // Casting a null level gives null, so a driver outside any level counts as racing too. That is
    // why the physics test below checks the level separately.
    auto* race = dynamic_cast<CRaceGameLevel*>(level);
    // A level without race control counts as racing.
    const std::int32_t running = race ? race->GetRaceRunning() : 1;
    if (running == 0 || (level && !level->IsPhysicsEnabled()))
        return STATE_NOT_RUNNING;
    // The order of the tests decides the state. A race value of 2 ends the race only for drivers
    // who have not finished, and a finished car stays finished even if it is wrecked.
    const bool finished = VehicleHasFinished();
    if (running == 2 && !finished)
        return STATE_RACE_OVER;
    if (finished)
        return STATE_FINISHED;
    return IsVehicleWrecked() ? STATE_WRECKED : STATE_RACING;
}

void CVehicleDriver::UpdateStuckTimers(float dt)
{
    // Update calls this before ComputeState, so m_iState is still the previous frame's. Time spent
    // waiting at the start or wrecked does not count towards either timer.
    if (m_iState != STATE_RACING && m_iState != STATE_FINISHED) {
        m_fStuckTime = 0.0f;
        m_fUpsideDownTime = 0.0f;
        return;
    }
    CVehicle* vehicle = m_spController.IsValid() ? m_spController->GetVehicle() : nullptr;
    if (!vehicle)
        return;
    // This entry is the vertical part of the car's own up axis; below zero the car has tipped past
    // 90 degrees. The stuck time restarts then, so only one of the two timers grows at a time.
    if (vehicle->GetRotation().GetEntry(2, 2) < 0.0f) {
        m_fStuckTime = 0.0f;
        m_fUpsideDownTime += dt;
        return;
    }
    m_fUpsideDownTime = 0.0f;
    const NiPoint3 d = vehicle->GetPosition() - m_kRememberedPoint;
    // Squared lengths are compared to avoid a square root. The remembered point moves only once
    // the car is farther away than m_fStuckDistance, so rocking or circling within that radius
    // still counts as stuck.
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
    // The reset has to come first, since it would wipe the steering, brake and handbrake set
    // below.
    controller.ResetControls();
    controller.SetSteering(steering);
    CVehicle* vehicle = controller.GetVehicle();
    const float speed = vehicle ? std::fabs(vehicle->GetSpeed()) : 0.0f;
    // The handbrake stops a moving car and the foot brake then holds it. Where the strategy uses
    // the brake as reverse, the foot brake is left out, as it would drive the car backwards.
    if (speed > 0.1f)
        controller.SetHandbrakeFlag(1);
    else if (!UsesBrakeAsReverse())
        controller.SetBrake(1.0f);
}

void CVehicleDriver::AddTarget(CVoskGameObject* object)
{
    if (!object)
        return;
    // An object is listed once at most; a fixed slot that holds it counts as well.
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
        // A null object must not match, because empty fixed slots also read null.
        if (!object || target->m_kTarget.Get() != object)
            continue;
        // A fixed slot only loses its object and keeps its direction and length. Other entries are
        // deleted and taken out, and the return that follows means the loop does not go on over
        // the shifted indices.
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

CVehicle* CVehicleDriver::GetVehicle() const { return m_kVehicle.Get(); }

void CVehicleDriver::SetVehicle(CVehicle* vehicle)
{
    // The old car may already have another driver, so its link is cleared only while it names this
    // one. Passing the same car again clears the link here and sets it anew below, without the
    // release that could destroy the car.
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
    // Only a race level keeps driver lists; in other levels the cast gives null and nothing is
    // registered.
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
    // A step that is not finite or is negative becomes 0, so the timers cannot run backwards or
    // turn into NaN.
    const float dt = std::isfinite(context.m_fDelta) ? std::max(context.m_fDelta, 0.0f) : 0.0f;
    // The timers read the car through the controller: a driver without one
    // keeps none.
    const bool strategy = HasStrategy();
    if (strategy)
        UpdateStuckTimers(dt);
    m_iState = ComputeState();
    // The handler for the state runs before the strategy, so the wishes it sets reach the car in
    // the same frame.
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
    // The strategy writes into the controller's car, whereas Drive fills the controls of the car
    // held in m_kVehicle.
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
    // InitVehicleControls resets the whole struct, so the gear is saved and put back: an undriven
    // car rests in the gear it was in.
    const std::int32_t gear = controls.m_iGear;
    InitVehicleControls(controls);
    controls.m_iGear = gear;
}

// ------------------------------------------------------------------ CVehicleDriverType

CVehicleDriverType::CVehicleDriverType() : CVoskGameObjectType(VoskString("VehicleDriver")) {}

CVoskGameObject* CVehicleDriverType::NewObject(const VoskString& name)
{
    return new CVehicleDriver(name, this);
}
