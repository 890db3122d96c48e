// How an AI car drives (see AIVehicleDriver.h): the path over the waypoints,
// the speed plan, the slower-car cap and the steering and pedal law.
#include "ai/goals/AIVehicleDriver.h"

#include "level/RaceGameLevel.h"
#include "level/VoskGameLevel.h"
#include "level/VoskWaypointSystem.h"
#include "vehicle/core/Vehicle.h"
#include "vehicle/core/VehicleController.h"
#include "vehicle/core/VehicleControllerStrategy.h"
#include "vehicle/physics/PhysicalVehicle.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPathPi = 3.14159265f;

float PathLength(const NiPoint3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// A length near zero or not finite gives the zero vector, so callers can take dot products and
// angles from the result without dividing by zero.
NiPoint3 PathUnit(const NiPoint3& v)
{
    const float length = PathLength(v);
    return length > 0.000001f && std::isfinite(length) ? v / length : NiPoint3(0, 0, 0);
}

// Returns the second column of the rotation, the car's local y axis in world space. That matches
// the use of the y component of the local velocity as forward speed in the driving code below.
NiPoint3 PathForwardAxis(const CVehicle& vehicle)
{
    const NiMatrix3& r = vehicle.GetRotation();
    return NiPoint3(r.GetEntry(0, 1), r.GetEntry(1, 1), r.GetEntry(2, 1));
}

float PathFinite(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

bool PathNightTime(const CRaceGameLevel* race)
{
    return race && race->GetTimeOfDay() && race->GetTimeOfDay()->IsNightTime();
}

// Whether a waypoint may be on the path for the flags (bit 0 racers, bit 1 traffic).
bool PathPasses(const CVoskGameObjectWaypoint* w, std::uint32_t flags)
{
    // A null waypoint fails here, so the path code can pass links straight in. Only the bits set
    // in flags are demanded: with neither the racer nor the traffic bit set, any waypoint that is
    // not null passes.
    if (!w)
        return false;
    if ((flags & CVoskGameObjectWaypoint::WT_ALLOW_RACERS) &&
        !(w->m_usFlags & CVoskGameObjectWaypoint::WT_ALLOW_RACERS))
        return false;
    if ((flags & CVoskGameObjectWaypoint::WT_ALLOW_TRAFFIC) &&
        !(w->m_usFlags & CVoskGameObjectWaypoint::WT_ALLOW_TRAFFIC))
        return false;
    return true;
}

bool PathHasFlag(const CVoskGameObjectWaypoint* w, std::uint16_t flag) { return w && (w->m_usFlags & flag); }

// The racers' cars of the race level, gathered once per level and frame for
// every driver's look for slower cars (shared like the path storage). Weak
// handles: a car that leaves the level during the frame reads null. A new
// frame takes the list again only when a slot of the level's racer list or a
// driver's car has changed (each checked through a weak handle, so one that
// died, or a new one at its address, is never taken for the one seen).
struct SPathRacerSlot {
    CVoskGameObjectWeak m_kSlot;
    const CVoskGameObject* m_pkSlotSeen = nullptr;
    const CVehicleDriver* m_pkDriver = nullptr;
    CVoskGameObjectWeak m_kVehicle;
    const CVoskGameObject* m_pkVehicleSeen = nullptr;
};

struct SPathRacers {
    const CVoskGameLevel* m_pkLevel = nullptr;
    float m_fTime = 0.0f;
    std::vector<SPathRacerSlot> m_akSlots;
    std::vector<std::pair<const CVoskGameObject*, CVoskGameObjectWeak>> m_akCars;
};

bool PathRacerSlotSame(const CVoskGameObjectWeak& weak, const CVoskGameObject* seen,
                       const CVoskGameObject* now)
{
    // An empty slot counts as the same only if it was empty before. An occupied one is compared
    // through the weak handle; the raw pointer seen earlier serves only to tell empty from
    // occupied.
    return now ? weak.Get() == now : seen == nullptr;
}

bool PathRacersUnchanged(const SPathRacers& racers, const CRaceGameLevel& race)
{
    if (racers.m_pkLevel != &race || racers.m_akSlots.size() != race.GetDriverCount())
        return false;
    for (std::uint32_t i = 0; i < race.GetDriverCount(); ++i) {
        const SPathRacerSlot& slot = racers.m_akSlots[i];
        // This check has to come before the driver is used: m_pkDriver is a raw pointer, and only
        // a slot proven to hold the same live object makes it valid to ask for its vehicle.
        if (!PathRacerSlotSame(slot.m_kSlot, slot.m_pkSlotSeen, race.GetDriver(i)))
            return false;
        const CVoskGameObject* vehicle = slot.m_pkDriver ? slot.m_pkDriver->GetVehicle() : nullptr;
        if (!PathRacerSlotSame(slot.m_kVehicle, slot.m_pkVehicleSeen, vehicle))
            return false;
    }
    return true;
}

const SPathRacers& PathRacersOf(CRaceGameLevel& race, float time)
{
    static SPathRacers s_racers;
    // A second driver asking in the same frame gets the list at once. The slot count is compared
    // too, so a racer added or removed between two drivers' updates forces the full check.
    if (s_racers.m_pkLevel == &race && s_racers.m_fTime == time &&
        s_racers.m_akSlots.size() == race.GetDriverCount())
        return s_racers;
    // The comparison must run before the level is stored below, because it tests the stored level
    // against this one and would otherwise take a list from another level as current.
    const bool unchanged = PathRacersUnchanged(s_racers, race);
    s_racers.m_pkLevel = &race;
    s_racers.m_fTime = time;
    if (unchanged)
        return s_racers;
    s_racers.m_akSlots.clear();
    s_racers.m_akCars.clear();
    for (std::uint32_t i = 0; i < race.GetDriverCount(); ++i) {
        CVoskGameObject* object = race.GetDriver(i);
        auto* driver = dynamic_cast<CVehicleDriver*>(object);
        CVehicle* vehicle = driver ? driver->GetVehicle() : nullptr;
        // Every slot is recorded, even an empty one or one whose object is not a CVehicleDriver.
        // The slot count therefore matches GetDriverCount, which both reuse checks compare.
        SPathRacerSlot& slot = s_racers.m_akSlots.emplace_back();
        slot.m_kSlot = object;
        slot.m_pkSlotSeen = object;
        slot.m_pkDriver = driver;
        slot.m_kVehicle = vehicle;
        slot.m_pkVehicleSeen = vehicle;
        // A driver without a car is listed with a null handle, which the reader skips. The driver
        // pointer is kept only to be compared with the asking driver.
        if (driver)
            s_racers.m_akCars.emplace_back(driver, CVoskGameObjectWeak(vehicle));
    }
    return s_racers;
}

} // namespace

// The class is half the square root of the radius, cut to a whole number: radius 100 gives 10 / 2
// = class 5, and radius 150 gives 6.12, so class 6. The sign of the radius is dropped, and a
// radius that is not finite counts as 0.
std::int32_t CAIVehicleDriver::CurveClassOfRadius(float radius, bool clamp) const
{
    const float root = std::sqrt(std::fabs(PathFinite(radius, 0.0f))) / 2.0f;
    // The cap comes before the conversion because converting a float outside the integer's range
    // is undefined.
    std::int32_t c = root < 1.0e6f ? static_cast<std::int32_t>(root) : 1000000;
    if (clamp) {
        const std::int32_t last =
            std::max<std::int32_t>(static_cast<std::int32_t>(m_afCurveSpeeds.size()) - 1, 0);
        c = std::clamp(c, 0, last);
    }
    return c;
}

// Inverse of CurveClassOfRadius that returns the smallest radius of the class: class 6 gives 12 *
// 12 = 144, and class 7 starts at 196. A negative class without clamping gives 0.
float CAIVehicleDriver::RadiusOfCurveClass(std::int32_t curveClass, bool clamp) const
{
    if (clamp) {
        const std::int32_t last =
            std::max<std::int32_t>(static_cast<std::int32_t>(m_afCurveSpeeds.size()) - 1, 0);
        curveClass = std::clamp(curveClass, 0, last);
    }
    if (curveClass < 0)
        return 0.0f;
    const float r = static_cast<float>(curveClass) * 2.0f;
    return r * r;
}

// Clamps the class itself, so callers may pass one that was computed without clamping. Speeds are
// in metres per second, hence the division of the km/h default that stands in for an empty table.
float CAIVehicleDriver::CurveSpeedOfClass(std::int32_t curveClass) const
{
    if (m_afCurveSpeeds.empty())
        return kDefaultCurveSpeedKmph / 3.6f;
    const std::int32_t last = static_cast<std::int32_t>(m_afCurveSpeeds.size()) - 1;
    return m_afCurveSpeeds[static_cast<std::size_t>(std::clamp(curveClass, 0, last))];
}

std::int32_t CAIVehicleDriver::LookAheadPoints(float forwardSpeed) const
{
    const float n = static_cast<float>(m_iLookAheadCount);
    // The factor rises from 0 at 10 km/h (2.78 m/s) to 1 at 300 km/h, and the count goes from a
    // third of m_iLookAheadCount to two and a half times it. With a count of 12 that is 4 points
    // when slow or reversing, 17 at 155 km/h and 30 at 300 km/h.
    const float k = std::clamp(PathFinite((forwardSpeed - 2.777778f) * 0.01241379f, 0.0f), 0.0f, 1.0f);
    return static_cast<std::int32_t>(n / 3.0f + (2.5f * n - n / 3.0f) * k + 0.5f);
}

// Appends the waypoints reached from w, not w itself, and stops early where no link passes the
// flags. Each step starts from the next link, lets the side branches compete with it, then lets an
// alternate route and finally a cut-off replace the choice.
void CAIVehicleDriver::BuildPath(const CVoskGameObjectWaypoint* w, std::vector<SPathPoint>& path,
                                 std::int32_t wanted, std::uint32_t flags, bool avoid,
                                 const CVoskGameObject* vehicle) const
{
    // Every step uses at least one wanted point, so the walk ends even on a ring.
    const CVoskGameObjectWaypoint* from = nullptr;
    while (w && static_cast<std::int32_t>(path.size()) < wanted) {
        const CVoskGameObjectWaypoint* candidate = nullptr;
        std::uint32_t kind = 0;
        float radius = 0.0f;
        if (PathPasses(w->m_pkNext, flags)) {
            candidate = w->m_pkNext;
            kind = PATH_NEXT;
            radius = w->m_fNextRadius;
        }
        auto considerBranch = [&](const CVoskGameObjectWaypoint* link, float linkRadius,
                                  std::uint32_t linkKind) {
            // Once there is a candidate, a branch is looked at only when occupied waypoints are to
            // be avoided and the candidate fails the availability test made with a null vehicle.
            // Otherwise the next link stands, however wide the branch is.
            if (candidate && !(avoid && !candidate->IsAvailableFor(nullptr)))
                return;
            // A branch back to the waypoint the path just left would make it
            // bounce between two waypoints (links across the road).
            if (!PathPasses(link, flags) || link == from)
                return;
            // A branch wins if it is the only choice, if it is free for this vehicle while the
            // candidate is not, or if its radius is clearly larger: against a candidate of radius
            // 100 it needs more than about 105.3. The right branch competes with whatever the left
            // one left in place.
            if (!candidate ||
                (avoid && link->IsAvailableFor(vehicle) && !candidate->IsAvailableFor(vehicle)) ||
                0.95f * linkRadius > radius) {
                candidate = link;
                kind = linkKind;
                radius = linkRadius;
            }
        };
        considerBranch(w->m_pkLeft, w->m_fLeftRadius, PATH_FIRST_BRANCH);
        considerBranch(w->m_pkRight, w->m_fRightRadius, PATH_SECOND_BRANCH);

        bool alternate = false;
        // With this flag a marked branch replaces the choice made above regardless of radius or
        // occupancy, the right one being tried before the left. It also rules out the cut-off
        // below for this step.
        if (flags & CVoskGameObjectWaypoint::WT_RACER_ALTERNATE_ROUTE) {
            if (PathHasFlag(w->m_pkRight, CVoskGameObjectWaypoint::WT_RACER_ALTERNATE_ROUTE) &&
                PathPasses(w->m_pkRight, flags)) {
                candidate = w->m_pkRight;
                radius = w->m_fRightRadius;
                kind = PATH_ALTERNATE;
                alternate = true;
            } else if (PathHasFlag(w->m_pkLeft, CVoskGameObjectWaypoint::WT_RACER_ALTERNATE_ROUTE) &&
                       PathPasses(w->m_pkLeft, flags)) {
                candidate = w->m_pkLeft;
                radius = w->m_fLeftRadius;
                kind = PATH_ALTERNATE;
                alternate = true;
            }
        }

        std::int32_t steps = 1;
        bool endsPath = false;
        constexpr std::uint16_t kCut = CVoskGameObjectWaypoint::WT_ALLOW_RACER_CUTOFF;
        const CVoskGameObjectWaypoint* next = w->m_pkNext;
        // A cut-off can only be the path's first point, and it needs three cut-off waypoints in a
        // row starting at w. The previous waypoint must exist because the turn radius is measured
        // from it.
        if (!alternate && (flags & kCut) && path.empty() && PathHasFlag(w, kCut) && w->m_pkPrev &&
            PathPasses(next, flags) && PathHasFlag(next, kCut) && PathPasses(next->m_pkNext, flags) &&
            PathHasFlag(next->m_pkNext, kCut)) {
            const CVoskGameObjectWaypoint* end = next->m_pkNext;
            const CVoskGameObjectWaypoint* middle = w;
            steps = 2;
            std::int32_t moves = 0;
            // A ring of cut-off waypoints ends after one round.
            while (PathPasses(end->m_pkNext, flags) && PathHasFlag(end->m_pkNext, kCut) &&
                   end->m_pkNext != w) {
                end = end->m_pkNext;
                ++steps;
                // The middle advances on every second move of the end, so it stays roughly halfway
                // for the radius. If the run reaches five links past w, the end is the fifth
                // waypoint, the middle the second and steps is 5.
                if ((moves++ & 1) == 0 && middle->m_pkNext)
                    middle = middle->m_pkNext;
            }
            candidate = end;
            kind = PATH_CUTOFF;
            radius = 0.7f * CVoskGameObjectWaypoint::TurnRadius(w->m_pkPrev, middle, end);
            std::int32_t behind = 0;
            // Counts the cut-off waypoints already passed. The stop at w handles a ring through w,
            // and the limit bounds a walk caught in a loop that does not lead back to w.
            for (const CVoskGameObjectWaypoint* p = w->m_pkPrev;
                 p && PathHasFlag(p, kCut) && p != w && behind < 65536; p = p->m_pkPrev)
                ++behind;
            // The path ends at the far end of the cut-off until at least half of the run lies
            // behind. With 4 steps left, 3 behind gives 3/7 and ends the path, while 4 behind
            // gives 0.5 and lets it go on.
            endsPath =
                !(behind > 0 && static_cast<float>(behind) / static_cast<float>(steps + behind) >= 0.5f);
        }

        if (!candidate)
            return;
        path.push_back(SPathPoint{kind, radius, candidate->m_kPosition});
        if (endsPath)
            return;
        // A cut-off adds one point but covers several links, so the others are taken off the
        // budget. With 10 wanted and 4 steps, 7 remain as the limit: this point and six more,
        // covering 10 links in all.
        wanted -= steps - 1;
        from = w;
        w = candidate;
    }
}

// Returns the highest speed at w from which braking still meets the cornering speed of each
// selected waypoint ahead, or 1000 if there is none. Distances are straight lines from w, unlike
// the summed legs in DriveAlongPath, and the look-ahead count ends the walk on a ring.
float CAIVehicleDriver::ComputeCornerSpeed(const CVoskGameObjectWaypoint* w) const
{
    float best = 1000.0f;
    if (!w)
        return best;
    const CVehicle* vehicle = ControlledVehicle();
    const CVoskGameObjectWaypoint* p = w->SelectNextWaypoint(m_aiLinkOrder, vehicle, -1);
    const float speed = vehicle ? vehicle->GetLocalVelocity().y : 0.0f;
    const std::int32_t count = LookAheadPoints(speed);
    for (std::int32_t i = 0; i < count && p; ++i) {
        const float c = CurveSpeedOfClass(CurveClassOfRadius(p->m_fNextRadius, true));
        // This is the constant-acceleration formula, and distance raises the allowed speed only if
        // m_fMaxDeceleration is negative. With -10, a cornering speed of 20 and a distance of 30,
        // the square is 400 + 600 and the speed about 31.6.
        const float square = c * c - 2.0f * m_fMaxDeceleration * PathLength(w->m_kPosition - p->m_kPosition);
        best = std::min(best, std::sqrt(std::max(square, 0.0f)));
        p = p->SelectNextWaypoint(m_aiLinkOrder, vehicle, -1);
    }
    return best;
}

// Picks a start waypoint, refreshes the kept path plan, derives an aim point, a direction and a
// target speed from it, and hands them to FollowPath, which sets the pedals and steering. If no
// waypoint or path is found, it returns after the controls have been reset, so the car gets no
// throttle or steering from here.
void CAIVehicleDriver::DriveAlongPath(const CVoskGameFrameContext& context, std::int32_t side,
                                      std::uint32_t pathFlags, bool boostAnywhere, float speedAggression,
                                      float throttleLimit, float speedCap, bool avoidOccupied)
{
    CVehicleController* controller = GetController();
    CVehicle* vehicle = ControlledVehicle();
    m_akLastPath.clear();
    m_bLastHeld = m_bLastStraight = false;
    if (!controller || !vehicle)
        return;
    const CPhysicalVehicle* physics = vehicle->GetPhysicalVehicle();
    const float topKmph = physics ? physics->GetTopSpeed() : vehicle->GetTopSpeed();
    // The top speed is converted from km/h, while speedCap is already in metres per second. A cap
    // that is not finite becomes 10000, in effect no cap, but a top speed that is not finite
    // becomes 0.
    const float limit = std::min(PathFinite(topKmph, 0.0f) * (1.0f / 3.6f), PathFinite(speedCap, 10000.0f));
    speedAggression = std::clamp(PathFinite(speedAggression, 1.0f), 0.5f, 2.0f);
    throttleLimit = std::clamp(PathFinite(throttleLimit, 1.0f), 0.0f, 2.0f);

    // The gear has to be read before ResetControls puts the gearbox in neutral. FollowPath reads
    // it again after that reset, and its own test for gear 2 or higher then keeps the value stored
    // here.
    if (CVehicleControllerStrategy* strategy = controller->GetStrategy())
        if (strategy->m_iGear >= 2)
            m_iDriveGear = strategy->m_iGear;
    CVoskGameLevel* level = GetLevel();
    CRaceGameLevel* race = GetRaceLevel();
    const bool night = PathNightTime(race);
    controller->ResetControls();
    controller->SetControlFlagB(night ? 1 : 0);

    // The start waypoint on the wanted side of the road.
    CVoskWaypointSystem* waypoints = level ? level->GetWaypointSystem() : nullptr;
    const NiPoint3 position = vehicle->GetPosition();
    const CVoskGameObjectWaypoint* w = vehicle->GetCurrentWaypoint();
    // A waypoint on the wrong side is replaced by one near it on the wanted side, then by the
    // nearest anywhere on that side, and last by a search with -1. When side is already -1 that
    // last search would only repeat the one before, hence the early return.
    if (w && w->m_cRoad != side && waypoints) {
        const CVoskGameObjectWaypoint* near = waypoints->FindNearestWaypoint(position, w, side);
        w = near ? near : waypoints->FindNearestWaypointAll(position, side);
        if (!w && side == -1)
            return;
        if (!w)
            w = waypoints->FindNearestWaypointAll(position, -1);
    } else if (!w) {
        w = waypoints ? waypoints->FindNearestWaypointAll(position, side) : nullptr;
        if (!w && side == -1)
            return;
        if (!w && waypoints)
            w = waypoints->FindNearestWaypointAll(position, -1);
    }
    if (!w)
        return;

    const float forward = PathFinite(vehicle->GetLocalVelocity().y, 0.0f);
    // The kept plan, built again only when what it was built from changed.
    const std::int32_t wanted = LookAheadPoints(forward);
    // Registrations matter only to a path that keeps off occupied waypoints.
    const std::uint32_t structure = CVoskGameObjectWaypoint::GetStructureChangeCount();
    const std::uint32_t registrations = CVoskGameObjectWaypoint::GetRegistrationChangeCount();
    SPathPlan& plan = m_kPlan;
    // The speed enters only through the wanted count, so the plan survives small speed changes and
    // is rebuilt when the count moves by a whole point. Anything new that influences BuildPath
    // must be compared here as well, or the car follows an outdated path.
    if (!plan.m_bValid || plan.m_pkStart != w || plan.m_pkVehicle != vehicle ||
        plan.m_uiStructure != structure || (avoidOccupied && plan.m_uiRegistrations != registrations) ||
        plan.m_uiFlags != pathFlags || plan.m_iWanted != wanted || plan.m_bAvoid != avoidOccupied) {
        ++m_uiPathBuilds;
        plan.m_akPoints.clear();
        BuildPath(w, plan.m_akPoints, wanted, pathFlags, avoidOccupied, vehicle);
        plan.m_aiCurveClass.clear();
        plan.m_afLeg.clear();
        for (std::size_t i = 0; i < plan.m_akPoints.size(); ++i) {
            // The class is kept without clamping because CurveSpeedOfClass clamps it at lookup.
            // Leg i is the distance from point i - 1; leg 0 is only a placeholder, since the
            // distance to the first point changes as the car moves.
            plan.m_aiCurveClass.push_back(CurveClassOfRadius(plan.m_akPoints[i].m_fRadius, false));
            plan.m_afLeg.push_back(
                i == 0 ? 0.0f
                       : PathLength(plan.m_akPoints[i].m_kPosition - plan.m_akPoints[i - 1].m_kPosition));
        }
        plan.m_pkStart = w;
        plan.m_pkVehicle = vehicle;
        plan.m_uiStructure = structure;
        plan.m_uiRegistrations = registrations;
        plan.m_uiFlags = pathFlags;
        plan.m_iWanted = wanted;
        plan.m_bAvoid = avoidOccupied;
        plan.m_bValid = true;
    }
    if (plan.m_akPoints.empty())
        return;
    // This frame's path: the plan with its first point slid (empty since the
    // start of this update; kept for the next frame's look).
    std::vector<SPathPoint>& path = m_akLastPath;
    path.assign(plan.m_akPoints.begin(), plan.m_akPoints.end());

    // The first point slides towards the second while it is near.
    if (path.size() >= 2) {
        // A point's weight rises from 0 to 1 between 10a and 10b units from the car, and both
        // bounds grow with speed. At 100 km/h, a is 11 and b is 30.5, so a first point 200 units
        // away weighs 0.46. With a far second point at 0.9, the aim lies about two thirds of the
        // way to the second.
        const float t = std::clamp(forward * 3.6f / 200.0f, 0.0f, 1.0f);
        const float a = 2.0f + 18.0f * t;
        const float b = a + (50.0f - a) * t;
        float weight[2];
        for (int j = 0; j < 2; ++j) {
            const float x = PathLength(path[j].m_kPosition - position) * 0.1f - a;
            // At standstill a equals b, but then one of the two comparisons decides first, so the
            // division by zero is not reached.
            weight[j] = x <= 0.0f ? 0.0f : (x >= b - a ? 1.0f : x / (b - a));
        }
        // The floor keeps the sum of weights above zero when both points are close; the first
        // point then stays where it is.
        weight[0] = std::max(weight[0], 0.05f);
        weight[1] = std::min(weight[1], 0.9f);
        path[0].m_kPosition =
            (path[0].m_kPosition * weight[0] + path[1].m_kPosition * weight[1]) / (weight[0] + weight[1]);
    }

    // The direction is taken from the slid first point and blends in the next legs so the car
    // turns in early. The legs are not normalised, so a long one counts for more; FollowPath uses
    // only the horizontal heading of the result.
    const NiPoint3 d = path[0].m_kPosition - position;
    NiPoint3 direction = d;
    if (path.size() == 2) {
        direction = d * 0.6f + (path[1].m_kPosition - path[0].m_kPosition) * 0.4f;
    } else if (path.size() >= 3) {
        direction = d * 0.5f + (path[1].m_kPosition - path[0].m_kPosition) * 0.35f +
                    (path[2].m_kPosition - path[1].m_kPosition) * 0.15f;
    }

    // The flag is tested on the start waypoint rather than on the points ahead. A running timer is
    // not restarted, and FollowPath below can already apply the handbrake in this same update.
    if ((pathFlags & CVoskGameObjectWaypoint::WT_ALLOW_RACER_HANDBRAKE) && m_bHandbrakeUse &&
        PathHasFlag(w, CVoskGameObjectWaypoint::WT_ALLOW_RACER_HANDBRAKE) && !m_bHandbrakeTimerActive &&
        forward > m_fHandbrakeMinSpeed) {
        m_fHandbrakeTimerDuration = m_fHandbrakeDuration;
        m_fHandbrakeTimerEnd = -1.0f;
        m_fHandbrakeTimerFraction = 1.0f;
        m_bHandbrakeTimerActive = true;
    }

    // Speed plan: the speed from which braking still meets each point's
    // cornering speed; the mean of the lowest few (at most 4 with the
    // aggression's range), kept in ascending order as they come.
    const std::size_t m = std::min<std::size_t>(
        std::min<std::size_t>(
            static_cast<std::size_t>(std::max(0.0f, 2.0f * (speedAggression - 0.5f) + 1.01f)), 4),
        path.size());
    // The number of speeds averaged follows the aggression: 0.5 gives 1, 1.0 gives 2 and 2.0 gives
    // 4, with the extra 0.01 guarding against rounding down. For planned speeds 10, 14 and 30, one
    // value gives a target of 10 and two give 12, so a bolder driver brakes less for a single
    // tight corner.
    float lowest[4] = {};
    std::size_t kept = 0;
    float distance = 0.0f;
    for (std::size_t i = 0; i < path.size(); ++i) {
        // The legs from the second point on do not move with the car (the
        // first point slides).
        distance += i == 0   ? PathLength(path[0].m_kPosition - position)
                    : i == 1 ? PathLength(path[1].m_kPosition - path[0].m_kPosition)
                             : plan.m_afLeg[i];
        const float c = CurveSpeedOfClass(plan.m_aiCurveClass[i]);
        const float square = c * c - 2.0f * m_fMaxDeceleration * distance;
        const float speed = std::sqrt(std::max(PathFinite(square, 0.0f), 0.0f));
        // Once the list is full, a speed not below its largest entry cannot change the mean.
        // Otherwise the insertion below shifts larger entries up and drops the last: with 12 and
        // 20 kept, 15 replaces 20.
        if (m == 0 || (kept == m && !(speed < lowest[m - 1])))
            continue;
        std::size_t j = kept < m ? kept++ : m - 1;
        for (; j > 0 && lowest[j - 1] > speed; --j)
            lowest[j] = lowest[j - 1];
        lowest[j] = speed;
    }
    float sum = 0.0f;
    for (std::size_t i = 0; i < m; ++i)
        sum += lowest[i];
    float target = m ? sum / static_cast<float>(m) : 0.0f;
    target = std::min(target, limit);

    // A straight road lets the car use its turbo's top speed.
    bool straight = false;
    if (forward * 3.6f > 25.0f) {
        // The first leg is compared with the car's direction of travel and each later leg with the
        // one before it. A long bend made of small enough turns therefore still counts as
        // straight.
        NiPoint3 h = PathUnit(vehicle->GetVelocity());
        NiPoint3 q = position;
        straight = true;
        for (const SPathPoint& p : path) {
            const NiPoint3 u = PathUnit(p.m_kPosition - q);
            if (std::fabs(u.Dot(h)) < m_fMaxStraightAheadDot) {
                straight = false;
                break;
            }
            q = p.m_kPosition;
            h = u;
        }
        // This replaces the corner plan's target rather than raising it, and the factor multiplies
        // the whole limit, speedCap included.
        if (straight)
            target = (physics ? physics->m_fMaxTurboBoostFactor : 1.0f) * limit;
    }

    // Held behind a slower car ahead.
    bool held = false;
    const float ownSpeed = PathFinite(vehicle->GetSpeed(), 0.0f);
    // Only a car above 80 km/h looks for slower ones. The reversed comparisons in the loop also
    // skip a car whose speed or distance is not a number.
    if (race && ownSpeed > 22.22222f) {
        const NiPoint3 f = PathForwardAxis(*vehicle);
        for (const auto& entry : PathRacersOf(*race, context.m_fTime).m_akCars) {
            if (entry.first == this)
                continue;
            // The cast relies on PathRacersOf storing nothing but vehicles in these handles.
            const auto* other = static_cast<const CVehicle*>(entry.second.Get());
            if (!other || other == vehicle)
                continue;
            const float otherSpeed = other->GetSpeed();
            if (!(otherSpeed <= 0.8f * ownSpeed))
                continue;
            const NiPoint3 r = other->GetPosition() - position;
            const float dist = PathLength(r);
            if (!(dist <= 250.0f) || dist <= 0.000001f)
                continue;
            const float c = (r / dist).Dot(f);
            if (c < 0.7f)
                continue;
            // A car off to the side counts as farther away: the factor is 1 straight ahead and
            // 1.5625 at the edge of the cone, about 45 degrees. At that edge, 250 units become
            // 390.625, exactly where the cap below stops acting.
            const float fc = c - 0.7f < 0.3f ? 1.5625f - (c - 0.7f) * 3.333333f * 0.5625f : 1.0f;
            const float q = dist * fc;
            // The cap runs from 1.25 times the other car's speed at no distance up to the own
            // speed at 390.625. At 40 behind a car doing 20, with 100 units between them straight
            // ahead, it is 25 + 15 * 0.256 = 28.84.
            const float cap =
                q < 390.625f ? 1.25f * otherSpeed + (ownSpeed - 1.25f * otherSpeed) * q * 0.00256f : ownSpeed;
            // The first car whose cap is below the target ends the search, so list order decides
            // when several qualify.
            if (cap < target) {
                target = cap;
                held = true;
                break;
            }
        }
    }

    // FollowPath resets the controls and sets control flag B itself, so the held signal below must
    // come after this call or it would be overwritten.
    FollowPath(context, path[0].m_kPosition, direction, 0.0f, target, boostAnywhere || straight, false,
               throttleLimit, 1.0f);

    const float t = context.m_fTime;
    if (held) {
        // While held, flag B is on for three quarters of each 0.15 s period, shifted by the
        // driver's random phase so that drivers need not blink together.
        controller->SetControlFlagB(std::fmod(t + 0.15f * m_fRandomPhase, 0.15f) > 0.0375f ? 1 : 0);
        // A value of -1 means the horn has not sounded yet. After that the gap depends on the
        // random phase: 0.1 s for phase 0 and 0.3 s for phase 1. The stored time carries the same
        // shift as the tested one, so the shift cancels out.
        if (m_fLastHornTime == -1.0f ||
            t + 0.15f * m_fRandomPhase > m_fLastHornTime + (m_fRandomPhase + 0.5f) * 0.2f) {
            vehicle->SoundHorn();
            m_fLastHornTime = t + 0.15f * m_fRandomPhase;
        }
    } else {
        controller->SetControlFlagB(night ? 1 : 0);
    }
    m_fLastTargetSpeed = target;
    m_bLastHeld = held;
    m_bLastStraight = straight;
}

// Steers onto the line through point along direction and picks the pedals to arrive there at
// targetSpeed. All the controls are computed first and written together at the end, after one
// reset.
void CAIVehicleDriver::FollowPath(const CVoskGameFrameContext& context, const NiPoint3& point,
                                  const NiPoint3& direction, float offset, float targetSpeed,
                                  bool boostAllowed, bool tight, float throttleLimit, float throttleScale)
{
    CVehicleController* controller = GetController();
    CVehicle* vehicle = ControlledVehicle();
    if (!controller || !vehicle)
        return;
    if (CVehicleControllerStrategy* strategy = controller->GetStrategy())
        if (strategy->m_iGear >= 2)
            m_iDriveGear = strategy->m_iGear;
    const NiPoint3 position = vehicle->GetPosition();
    const float dx = point.x - position.x;
    const float dy = point.y - position.y;
    const NiPoint3 t = PathUnit(NiPoint3(direction.x, direction.y, 0.0f));
    // These are the sideways and forward parts of the way to the point, measured against the
    // wanted direction. With direction (1, 0) and the point at (10, 3) from the car, cross is -3
    // and along is 10, so a negative cross means the line lies to the left.
    const float cross = PathFinite(dx * t.y - dy * t.x, 0.0f);
    const float along = PathFinite(dx * t.x + dy * t.y, 0.0f);
    targetSpeed = PathFinite(targetSpeed, 0.0f);
    offset = PathFinite(offset, 0.0f);

    const NiPoint3 f = PathForwardAxis(*vehicle);
    float e = std::atan2(f.y, f.x) - std::atan2(t.y, t.x);
    // This must precede the wrapping loops, because subtracting a full turn from an infinite angle
    // would never bring it into range.
    e = PathFinite(e, 0.0f);
    while (e >= kPathPi)
        e -= 2.0f * kPathPi;
    while (e < -kPathPi)
        e += 2.0f * kPathPi;
    const float v = PathFinite(vehicle->GetLocalVelocity().y, 0.0f);
    const float speed = PathFinite(vehicle->GetSpeed(), 0.0f);

    float c = 0.0f;
    float steer = 0.0f;
    // More than 144 degrees off the direction, the line law is dropped for full steering lock. The
    // car brakes fully unless the target speed is negative, in which case it gets full throttle
    // demand.
    if (std::fabs(e) > 0.8f * kPathPi) {
        c = targetSpeed < 0.0f ? 1.0f : -1.0f;
        steer = e <= 0.0f ? 1.0f : -1.0f;
    } else {
        const float u = v - offset;
        float w = targetSpeed - offset;
        // The constant acceleration that reaches the target speed at the point;
        // or the one that reaches the point in 10 s (also for a car on the
        // point). The distance is in scene units, as the speed plan's is.
        float a = along != 0.0f ? (w - u) * (w + u) / (2.0f * along) : 0.0f;
        // The acceleration comes from a = (w² - u²) / (2 * along): from 10 to 20 over 50 units it
        // is 3, reached in 3.3 s. A time that is negative or above 10 s means this solution does
        // not fit, and the fallback is used.
        const float time = a != 0.0f ? (targetSpeed - v) / a : 0.0f;
        if (a == 0.0f || !std::isfinite(a) || time <= 0.0f || time > 10.0f) {
            // Gives the end speed that covers the distance in 10 s at constant acceleration. With
            // 50 units ahead at speed 10 it is 0, so a is -1, and 10 * 10 - 50 is indeed 50.
            w = 2.0f * along / 10.0f - u;
            a = (w - u) / 10.0f;
        }
        c = 3.0f * PathFinite(a, 0.0f);

        std::int32_t i = 0;
        const std::int32_t count = static_cast<std::int32_t>(m_afCurveSpeeds.size());
        // Finds the first curve class whose speed exceeds the current one, so a faster car is
        // steered as if on a wider curve. Beyond the table the last class is used, and an empty
        // table ends at the lower radius bound of 50.
        while (i < count && !(m_afCurveSpeeds[static_cast<std::size_t>(i)] > std::fabs(v)))
            ++i;
        if (i >= count)
            i = std::max(count - 1, 0);
        const float radius = std::clamp(RadiusOfCurveClass(i, false), 50.0f, tight ? 200.0f : 2500.0f);
        // The car aims across the line by up to 72 degrees, in proportion to its sideways
        // distance. With cross -40 and radius 400 that is 7.2 degrees to the left; if it is
        // already parallel, the law below, which reaches full lock at 30 degrees of error, gives
        // 0.24.
        float desired = -std::clamp(cross / radius, -1.0f, 1.0f) * 0.4f * kPathPi;
        if (v < 0.0f)
            desired = -desired;
        const float s = std::clamp((desired - e) / (kPathPi / 6.0f), -1.0f, 1.0f);
        const float damping = v < 0.0f ? m_fDampingMinSpeedBackward : m_fDampingMinSpeedForward;
        const float denominator = std::fabs(speed) + damping;
        // Steering weakens as speed grows: at a speed equal to the damping value it is halved. The
        // test avoids dividing by zero when both are zero.
        steer = denominator > 0.0f ? std::clamp(s * damping / denominator, -1.0f, 1.0f) : s;
    }
    c = std::clamp(c, -1.0f, 1.0f);
    // Rolling backwards, the same steering turns the heading the other way, so the sign is flipped
    // here.
    if (v < 0.0f)
        steer = -steer;

    const bool handbrake = m_bHandbrakeTimerActive && v > m_fHandbrakeMinSpeed && m_bHandbrakeUse;
    float throttle = c >= 0.0f ? c : 0.0f;
    const float brake = c < 0.0f ? -c : 0.0f;
    const CPhysicalVehicle* physics = vehicle->GetPhysicalVehicle();
    // Boost is judged on the pedal demand before the scale and limit are applied, so a low
    // throttleLimit does not block it. It also needs at least one wheel on the ground.
    const bool boost = boostAllowed && throttle >= 0.99f && physics && physics->GetWheelsOnGround() > 0;
    throttle = std::min(throttle * PathFinite(throttleScale, 1.0f), PathFinite(throttleLimit, 1.0f));

    // Everything set below has to follow this reset, which would otherwise discard it.
    controller->ResetControls();
    // The gearbox keeps the forward gear it shifted to (the reset puts it in neutral).
    controller->SetGear(std::max(m_iDriveGear, 2));
    controller->SetControlFlagB(PathNightTime(GetRaceLevel()) ? 1 : 0);
    // The law turns towards larger angles (counter-clockwise) for a positive
    // value; the car's steering is positive to the right.
    controller->SetSteering(-steer);
    controller->SetThrottle(throttle);
    controller->SetBrake(brake);
    controller->SetHandbrakeFlag(handbrake ? 1 : 0);
    controller->SetTurboAmount(boost ? throttleLimit : 0.0f);
    (void)context;
}
