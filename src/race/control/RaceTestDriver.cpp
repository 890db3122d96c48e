// The test driver (see RaceTestDriver.h).
#include "race/control/RaceTestDriver.h"

#include "ai/traffic/AICheapTrafficVehicle.h"
#include "level/RaceGameLevel.h"
#include "level/VoskGameLevel.h"
#include "level/VoskWaypointSystem.h"
#include "vehicle/core/Vehicle.h"
#include "vehicle/core/VehicleController.h"
#include "vehicle/physics/PhysicalVehicle.h"

#include <algorithm>
#include <cmath>

namespace {

// Wheel base (game units) and the largest wheel angle the kit steers to.
constexpr float kWheelBase = 26.0f;
constexpr float kMaxWheelAngle = 0.55f;
// A waypoint counts as reached this near (game units), or once it is behind.
constexpr float kReachDistance = 150.0f;
// A car ahead is in the way when it is this near to the side of the line
// the car drives (game units: two half widths and a margin).
constexpr float kInTheWay = 30.0f;
// How far ahead the car looks for one, beyond the way two seconds at its
// speed take (game units).
constexpr float kLookAhead = 120.0f;
// Game units per metre.
constexpr float kUnitsPerMetre = 10.0f;
// Passing stays this far inside the road's edge, on a road at least twice
// this wide (game units).
constexpr float kEdgeMargin = 15.0f;
constexpr float kMinHalfRoad = 40.0f;

} // namespace

CRaceTestDriver::CRaceTestDriver(CVoskWaypointSystem* waypoints, CPhysicalVehicle* vehicle)
    : m_pkWaypoints(waypoints)
{
    if (m_pkWaypoints && vehicle) {
        vehicle->RefreshTransform();
        // The left waypoint of the nearest pair.
        const CVoskGameObjectWaypoint* nearest =
            m_pkWaypoints->FindNearestWaypointAll(vehicle->GetPosition(), -1);
        // Bounded: a loop of left links (refused by the reader) cannot hold it.
        for (std::uint32_t steps = m_pkWaypoints->GetCount(); nearest && nearest->m_pkLeft && steps > 0;
             --steps)
            nearest = nearest->m_pkLeft;
        m_pkTarget = nearest;
    }
}

NiPoint3 CRaceTestDriver::Middle(const CVoskGameObjectWaypoint* waypoint)
{
    if (!waypoint)
        return NiPoint3(0, 0, 0);
    // The branch may lead ahead on the other lane: its lane's waypoint across
    // from this one is the nearest one back along that lane.
    const CVoskGameObjectWaypoint* across = waypoint->m_pkRight;
    if (!across)
        return waypoint->m_kPosition;
    float best = (across->m_kPosition - waypoint->m_kPosition).SqrLength();
    for (int guard = 0; guard < 64 && across->m_pkPrev; ++guard) {
        const float d = (across->m_pkPrev->m_kPosition - waypoint->m_kPosition).SqrLength();
        if (!(d < best))
            break;
        best = d;
        across = across->m_pkPrev;
    }
    return (waypoint->m_kPosition + across->m_kPosition) * 0.5f;
}

void CRaceTestDriver::Advance(const NiPoint3& position)
{
    // Reached when near, or when the car is past the line across the road
    // through it (the direction from this waypoint to its next one).
    for (int guard = 0; guard < 4 && m_pkTarget && m_pkTarget->m_pkNext; ++guard) {
        const NiPoint3 middle = Middle(m_pkTarget);
        NiPoint3 along = Middle(m_pkTarget->m_pkNext) - middle;
        along.z = 0.0f;
        NiPoint3 offset = position - middle;
        offset.z = 0.0f;
        if (offset.Length() > kReachDistance && offset.Dot(along) < 0.0f)
            break;
        m_pkTarget = m_pkTarget->m_pkNext;
        ++m_iPassed;
    }
}

float CRaceTestDriver::SpeedAhead() const
{
    // The tightest turn of the next three waypoints sets the speed.
    float radius = CVoskGameObjectWaypoint::kStraightRadius;
    const CVoskGameObjectWaypoint* w = m_pkTarget;
    for (int i = 0; i < 3 && w; ++i, w = w->m_pkNext)
        radius = std::min(radius, w->m_fNextRadius);
    const float metres = radius * 0.1f;
    return std::clamp(std::sqrt(kCornerGrip * metres), kMinSpeed, kMaxSpeed);
}

namespace {

// A car's forward speed (m/s): the traffic's cheap cars keep their own.
float ForwardSpeedOf(const CVehicleBase& other)
{
    if (const auto* traffic = dynamic_cast<const CAICheapTrafficVehicle*>(&other))
        return traffic->GetCheapPhysics() ? traffic->GetCheapPhysics()->GetForwardSpeed() : 0.0f;
    return other.GetSpeed();
}

} // namespace

CVehicleBase* CRaceTestDriver::FindCarInTheWay(const CPhysicalVehicle& car, const NiPoint3& position,
                                               float reach) const
{
    const NiMatrix3 toLocal = car.GetRotation().Transposed();
    CVehicleBase* nearest = nullptr;
    float nearestAhead = 0.0f;
    // The cars the road's waypoints around the target hold (each car is on
    // its nearest waypoint and the ones before and after it), on every lane.
    const CVoskGameObjectWaypoint* along = m_pkTarget->m_pkPrev ? m_pkTarget->m_pkPrev : m_pkTarget;
    for (int k = 0; k < 4 && along; ++k, along = along->m_pkNext) {
        int lanes = 0;
        for (const CVoskGameObjectWaypoint* lane = along; lane && lanes < 8;
             lane = lane->m_pkRight, ++lanes) {
            for (std::uint32_t i = 0; i < lane->m_aVehicles.GetSize(); ++i) {
                auto* other = dynamic_cast<CVehicleBase*>(lane->m_aVehicles[i].Get());
                const auto* driven = dynamic_cast<const CVehicle*>(other);
                if (!other || (driven && driven->GetPhysicalVehicle() == &car))
                    continue;
                const NiPoint3 local = toLocal * (other->GetPosition() - position);
                if (local.y <= 0.0f || local.y > reach || std::fabs(local.x) > kInTheWay)
                    continue;
                if (!nearest || local.y < nearestAhead) {
                    nearest = other;
                    nearestAhead = local.y;
                }
            }
        }
    }
    return nearest;
}

NiPoint3 CRaceTestDriver::AimPastCarsAhead(const CPhysicalVehicle& car, const NiPoint3& position,
                                           const NiPoint3& aim, float& speedLimit)
{
    speedLimit = kMaxSpeed;
    if (!m_pkTarget)
        return aim;
    const NiMatrix3 toLocal = car.GetRotation().Transposed();
    const float reach = kLookAhead + std::max(car.GetForwardSpeed(), 0.0f) * 2.0f * kUnitsPerMetre;
    // The road across from the car: its middle and how far to either side
    // of it the car's centre may go (the lanes lie a quarter road either
    // side of the middle).
    const NiPoint3& roadMiddle = aim;
    const float middle = (toLocal * (roadMiddle - position)).x;
    const float halfRoad = std::max(2.0f * (roadMiddle - m_pkTarget->m_kPosition).Length(), kMinHalfRoad);
    const float bound = halfRoad - kEdgeMargin;

    // A new car in the way is passed on the side away from it, or on the
    // other side when that leaves the road; the side is kept while there is
    // room on it, so the car does not swing from one side to the other.
    CVehicleBase* inTheWay = FindCarInTheWay(car, position, reach);
    if (inTheWay && inTheWay != m_kPassing.Get()) {
        const float x = (toLocal * (inTheWay->GetPosition() - position)).x;
        m_fPassSide = x > 0.0f ? -1.0f : 1.0f;
        if (std::fabs(x + m_fPassSide * kPassOffset - middle) > bound)
            m_fPassSide = -m_fPassSide;
        m_kPassing = inTheWay;
    }
    auto* passing = dynamic_cast<CVehicleBase*>(m_kPassing.Get());
    if (!passing)
        return aim;
    const NiPoint3 local = toLocal * (passing->GetPosition() - position);
    if (local.y < -kLookAhead * 0.5f || local.y > reach || std::fabs(local.x) > kPassOffset + kInTheWay) {
        m_kPassing.Reset();
        return aim;
    }
    // Still behind it and across its path: no faster than it, a little.
    if (local.y > 0.0f && std::fabs(local.x) < kInTheWay)
        speedLimit = std::max(ForwardSpeedOf(*passing) + kClosingSpeed, kMinSpeed);
    // Where the road lets it go beside the car; when the car moved across
    // (or the road narrows) so that the side taken leaves too little room,
    // the other side.
    auto beside = [&](float side) {
        return std::clamp(local.x + side * kPassOffset, middle - bound, middle + bound);
    };
    if (std::fabs(beside(m_fPassSide) - local.x) < kInTheWay * 0.5f &&
        std::fabs(beside(-m_fPassSide) - local.x) > kInTheWay)
        m_fPassSide = -m_fPassSide;
    const float side = beside(m_fPassSide);
    // Close behind it, a point just past its tail: the car turns out sharply.
    const float past = local.y < kLookAhead ? kLookAhead * 0.2f : kLookAhead * 0.5f;
    return position + car.GetRotation() * NiPoint3(side, std::max(local.y, 0.0f) + past, 0.0f);
}

void CRaceTestDriver::ChooseGear(const CPhysicalVehicle& car, float speed)
{
    const std::int32_t top = car.m_iGearCount - 1;
    if (top < 1) {
        m_iGear = 0;
        return;
    }
    const float radius = std::max(car.GetMeanWheelRadius(), 0.05f);
    auto rpm = [&](std::int32_t gear) {
        return std::fabs(speed) / radius * 9.5492966f * car.m_afGearRatios[gear] * car.m_fAxleRatio;
    };
    const float maxRpm = car.m_fMaxRPM > 0.0f ? car.m_fMaxRPM : 6000.0f;
    m_iGear = std::clamp(m_iGear, 1, top);
    if (m_iGear < top && rpm(m_iGear) > 0.85f * maxRpm)
        ++m_iGear;
    else if (m_iGear > 1 && rpm(m_iGear - 1) < 0.7f * maxRpm)
        --m_iGear;
}

void CRaceTestDriver::Think(CPhysicalVehicle& car, SVehicleControls& controls)
{
    controls = SVehicleControls();
    if (!m_pkTarget)
        return;
    car.RefreshTransform();
    const NiPoint3 position = car.GetPosition();
    Advance(position);

    // Steer for the middle of the road at the target, or past a car in the
    // way.
    float passingSpeed = kMaxSpeed;
    const NiPoint3 aim = AimPastCarsAhead(car, position, Middle(m_pkTarget), passingSpeed);
    const NiPoint3 local = car.GetRotation().Transposed() * (aim - position);
    const float distanceSquared = std::max(local.x * local.x + local.y * local.y, 1.0f);
    const float curvature = 2.0f * local.x / distanceSquared;
    const float wheelAngle = std::atan(curvature * kWheelBase);
    controls.m_fSteering = std::clamp(wheelAngle / kMaxWheelAngle, -1.0f, 1.0f);

    // Speed: throttle below the target, brakes well above it.
    const float speed = car.GetForwardSpeed();
    m_fTargetSpeed = std::min(SpeedAhead(), passingSpeed);
    const float error = m_fTargetSpeed - speed;
    controls.m_fThrottle = std::clamp(error * 0.4f + 0.2f, 0.0f, 1.0f);
    const float brake = error < -1.5f ? std::clamp(-error * 0.25f, 0.0f, 1.0f) : 0.0f;
    if (brake > 0.0f)
        controls.m_fThrottle = 0.0f;
    for (int i = 0; i < 4; ++i) {
        controls.m_afBrake[i] = brake;
        controls.m_afDriveShare[i] = 0.25f;
    }
    ChooseGear(car, speed);
    controls.m_iGear = m_iGear;
    controls.m_fClutch = 1.0f;
}

CRaceTestVehicleDriver::CRaceTestVehicleDriver(const VoskString& name, CVoskGameObjectType* type)
    : CVehicleDriver(name, type)
{
}

CRaceTestVehicleDriver::~CRaceTestVehicleDriver() = default;

bool CRaceTestVehicleDriver::Think(CVehicle& vehicle, SVehicleControls& full)
{
    CPhysicalVehicle* car = vehicle.GetPhysicalVehicle();
    CVoskGameLevel* level = vehicle.GetLevel();
    if (!car || !level)
        return false;
    // Made on the first frame in a level, from the waypoint nearest the car.
    if (!m_pkDriver || m_pkDriver->GetWaypoints() != level->GetWaypointSystem())
        m_pkDriver = std::make_unique<CRaceTestDriver>(level->GetWaypointSystem(), car);
    // Held on the grid, brakes on, until the race runs (after the intro,
    // line-up and countdown), as every other driver is.
    const CRaceGameLevel* race = level->AsRaceLevel();
    if (race && race->GetRaceRunning() == 0) {
        full = SVehicleControls();
        for (float& brake : full.m_afBrake)
            brake = 1.0f;
        full.m_iGear = 2;
        return true;
    }
    m_pkDriver->Think(*car, full);
    return true;
}

void CRaceTestVehicleDriver::Drive(CVehicle& vehicle, SVehicleControlsSimple& controls, float)
{
    SVehicleControls full;
    if (!Think(vehicle, full))
        return;
    controls.m_fSteering = full.m_fSteering;
    controls.m_fFastTurn = 0.0f;
    controls.m_fThrottle = full.m_fThrottle;
    controls.m_fClutch = full.m_fClutch;
    controls.m_iGear = full.m_iGear;
    controls.m_fTurbo = 0.0f;
    controls.m_ucHandbrake = 0;
    controls.m_fBrake = std::max(std::max(full.m_afBrake[0], full.m_afBrake[1]),
                                 std::max(full.m_afBrake[2], full.m_afBrake[3]));
}

// In a race the driver drives through its controller, as the player's keys
// do: steering, throttle and brake; the car's strategy shifts.
void CRaceTestVehicleDriver::WriteToController()
{
    CVehicleController* controller = GetController();
    CVehicle* vehicle = controller ? controller->GetVehicle() : nullptr;
    SVehicleControls full;
    if (!vehicle || !Think(*vehicle, full))
        return;
    controller->SetSteering(full.m_fSteering);
    controller->SetThrottle(full.m_fThrottle);
    controller->SetBrake(std::max(std::max(full.m_afBrake[0], full.m_afBrake[1]),
                                  std::max(full.m_afBrake[2], full.m_afBrake[3])));
    controller->SetHandbrakeFlag(0);
    controller->SetTurbo(false);
}

void CRaceTestVehicleDriver::PrepareStandingStart(const CVoskGameFrameContext&)
{
    WriteToController();
    if (CVehicleController* controller = GetController()) {
        controller->SetGear(2);
        controller->SetControlFactor(0.0f);
    }
}

void CRaceTestVehicleDriver::UpdateRacing(const CVoskGameFrameContext&) { WriteToController(); }

void CRaceTestVehicleDriver::UpdateFinished(const CVoskGameFrameContext&) { WriteToController(); }
