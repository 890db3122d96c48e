// Waypoints and the waypoint system (see VoskWaypointSystem.h).
#include "level/VoskWaypointSystem.h"

#include "app/scene/VoskNiSceneUtils.h"
#include "engine/scene/NiNode.h"
#include "foundation/VoskIniFile.h"
#include "level/NiVoskWaypointsStreamable.h"
#include "level/VoskTrackSettingsFile.h"

#include <cfloat>
#include <cmath>

namespace {

// Builds a level's road graph and answers which waypoint lies nearest a point. Init takes the
// waypoints out of the scene record, reads the settings, computes the turn radii and, when asked,
// swaps road sides and reverses the links. The system owns its waypoints and deletes them in
// Clear, while the links between them are plain pointers that own nothing. Both the reversal and
// the windowed search use a waypoint's number as its index in the array.
bool s_bGlobalDebugRead = false;
std::int32_t s_iGlobalDebugFlag = 0;

std::int32_t NumberOf(const CVoskGameObjectWaypoint* w) { return w ? w->m_sNumber : -1; }

} // namespace

// ---------------------------------------------------------------- waypoint

void CVoskGameObjectWaypoint::ComputeTurnRadii(CVoskGameLevel*)
{
    // Counted before the early return, so a waypoint without a predecessor bumps the count too,
    // while its radii stay as they were.
    ++s_uiStructureChanges;
    if (!m_pkPrev)
        return;
    if (m_pkNext)
        m_fNextRadius = TurnRadius(m_pkPrev, this, m_pkNext);
    if (m_pkLeft)
        m_fLeftRadius = TurnRadius(m_pkPrev, this, m_pkLeft);
    if (m_pkRight)
        m_fRightRadius = TurnRadius(m_pkPrev, this, m_pkRight);
}

// Nothing checks for a duplicate: a vehicle added twice makes the count 2, and IsAvailableFor then
// refuses even that vehicle. Each registration needs its own UnregisterVehicle.
void CVoskGameObjectWaypoint::RegisterVehicle(CVoskGameObject* vehicle)
{
    ++s_uiRegistrationChanges;
    m_aVehicles.Add(CVoskGameObjectWeak(vehicle));
}

void CVoskGameObjectWaypoint::UnregisterVehicle(CVoskGameObject* vehicle)
{
    // Removes the first match and returns at once, so the loop does not run on over an array that
    // has just shrunk. An unknown vehicle changes neither the list nor the count.
    for (std::uint32_t i = 0; i < m_aVehicles.GetSize(); ++i)
        if (m_aVehicles[i].Get() == vehicle) {
            ++s_uiRegistrationChanges;
            m_aVehicles.RemoveAt(i);
            return;
        }
}

bool CVoskGameObjectWaypoint::IsAvailableFor(const CVoskGameObject* vehicle) const
{
    const std::uint32_t count = m_aVehicles.GetSize();
    return count == 0 || (count == 1 && m_aVehicles[0].Get() == vehicle);
}

CVoskGameObjectWaypoint* CVoskGameObjectWaypoint::SelectNextWaypoint(const std::int32_t order[3],
                                                                     const CVoskGameObject* vehicle,
                                                                     std::int32_t bit) const
{
    // The order is one of preference: with {1, 0, 2} the left link wins if it is free and passes
    // the flag test, then next, then right. Other entries are skipped.
    for (int k = 0; k < 3; ++k) {
        CVoskGameObjectWaypoint* link = nullptr;
        switch (order[k]) {
        case 0:
            link = m_pkNext;
            break;
        case 1:
            link = m_pkLeft;
            break;
        case 2:
            link = m_pkRight;
            break;
        default:
            continue;
        }
        if (!link || !link->IsAvailableFor(vehicle))
            continue;
        // The range check keeps the shift within the 16 flag bits: bit 1 tests 0x002, while -2 or
        // 16 match no link and lead to null.
        if (bit == -1 || (bit >= 0 && bit < 16 && (link->m_usFlags & (1u << bit)) != 0))
            return link;
    }
    return nullptr;
}

// Radius of the circle through three points, whose centre is sought on the perpendicular bisector
// of AB, equally far from B and C. For A (0,0,0), B (10,0,0) and C (10,10,0), m1 is (5,0,0), p is
// (0,1,0), pd is 10 and t is 5, so the centre is (5,5,0) and the radius about 7.07.
float CVoskGameObjectWaypoint::TurnRadius(const CVoskGameObjectWaypoint* a, const CVoskGameObjectWaypoint* b,
                                          const CVoskGameObjectWaypoint* c)
{
    const NiPoint3& A = a->m_kPosition;
    const NiPoint3& B = b->m_kPosition;
    const NiPoint3& C = c->m_kPosition;
    const NiPoint3 m1 = (A + B) * 0.5f;
    const NiPoint3 m2 = (B + C) * 0.5f;
    const NiPoint3 d = C - B;
    NiPoint3 p(-(B.y - A.y), B.x - A.x, 0.0f);
    if (p.Length() > 0.000001f)
        p.Normalize();
    else
        p = NiPoint3(0.0f, 0.0f, 0.0f);
    const float pd = p.Dot(d);
    // Zero means the points lie on one line in plan, or two neighbours coincide there, and the
    // division below has no answer. The test is exact, so a nearly straight run gets a computed
    // radius that may exceed kStraightRadius.
    if (pd == 0.0f)
        return kStraightRadius;
    const float t = (m2 - m1).Dot(d) / pd;
    const NiPoint3 centre = m1 + p * t;
    return (centre - A).Length();
}

// ---------------------------------------------------------------- system

CVoskWaypointSystem::CVoskWaypointSystem() = default;

CVoskWaypointSystem::~CVoskWaypointSystem() { Clear(); }

void CVoskWaypointSystem::Clear()
{
    for (CVoskGameObjectWaypoint* w : m_aWaypoints)
        delete w;
    m_aWaypoints.RemoveAll(true);
}

void CVoskWaypointSystem::ResetGlobalDebugFlag()
{
    s_bGlobalDebugRead = false;
    s_iGlobalDebugFlag = 0;
}

void CVoskWaypointSystem::AdoptWaypoints(CVoskArray<CVoskGameObjectWaypoint*>& waypoints)
{
    // A waypoint that could not be added would have no owner left, so it is deleted here.
    for (CVoskGameObjectWaypoint* w : waypoints)
        if (!m_aWaypoints.Add(w))
            delete w;
    waypoints.RemoveAll(true);
}

void CVoskWaypointSystem::Init(CVoskGameLevel* level, CVoskIniFile* trackIni, NiNode* sceneRoot, bool detach)
{
    if (sceneRoot) {
        NiAVObject* found = sceneRoot->FindByName("WaypointCollection");
        if (auto* record = NiDynamicCast<NiVoskWaypointsStreamable>(found)) {
            // The record gives its waypoints up; it holds none afterwards.
            CVoskArray<CVoskGameObjectWaypoint*> taken;
            record->TakeWaypoints(taken);
            AdoptWaypoints(taken);
            if (detach)
                DetachFromParent(record);
        }
    }
    // Must precede the loop, which needs the flip flag. Waypoints adopted before Init go through
    // these steps too, even when the scene has no record.
    ReadSettings(trackIni);
    for (CVoskGameObjectWaypoint* w : m_aWaypoints) {
        if (w->m_sNumber == -1)
            continue;
        w->ComputeTurnRadii(level);
        NotifyWaypoint(w, 0);
        // Swaps 0 and 1 and turns any other side into -1. A second Init over the same waypoints
        // would swap them back.
        if (m_ucFlipRoadSide)
            w->m_cRoad = w->m_cRoad == 0 ? 1 : (w->m_cRoad == 1 ? 0 : -1);
    }
    if (m_ucBritishMode)
        LinkByNumbers();
}

void CVoskWaypointSystem::ReadSettings(CVoskIniFile* trackIni)
{
    bool british = false;
    bool flip = false;
    std::int32_t hide = 1;
    if (trackIni) {
        british = trackIni->GetBool("WaypointSystem", "BritishMode", false);
        flip = trackIni->GetBool("WaypointSystem", "FlipRoadSide", false);
        hide = trackIni->GetInt("WaypointSystem", "HideWaypoints", 1);
    }
    if (!s_bGlobalDebugRead) {
        // Set before the file is looked for, so a run without a main settings file does not try
        // again until ResetGlobalDebugFlag.
        s_bGlobalDebugRead = true;
        if (CVoskIniFile* main = VoskGetMainSettingsFile()) {
            // Must be counted before GetOrAddInt, because VoskSaveIniDefaults takes an unchanged
            // count to mean that no key was added.
            const std::uint32_t before = VoskCountIniEntries(main);
            if (CVoskIniSection* general = main->GetSection("General"))
                s_iGlobalDebugFlag = general->GetOrAddInt("GlobalWaypointDebugFlag", 0);
            if (s_iGlobalDebugFlag < 0 || s_iGlobalDebugFlag > 2)
                s_iGlobalDebugFlag = 0;
            VoskSaveIniDefaults(main, before);
        }
    }
    m_ucBritishMode = british ? 1 : 0;
    m_ucFlipRoadSide = flip ? 1 : 0;
    // A debug flag of 1 or 2 overrides the track: HideWaypoints=2 still ends as mode 0, shown.
    // Without it, a value outside 0 to 2, such as 5, becomes 1, hidden.
    if (s_iGlobalDebugFlag != 0)
        m_iHideMode = 0;
    else
        m_iHideMode = (hide < 0 || hide > 2) ? 1 : hide;
    m_ucShown = m_iHideMode == 0 ? 1 : 0;
}

void CVoskWaypointSystem::LinkByNumbers()
{
    ++CVoskGameObjectWaypoint::s_uiStructureChanges;
    const std::uint32_t count = m_aWaypoints.GetSize();
    struct SLinks {
        std::int32_t next, left, right, prev;
    };
    CVoskArray<SLinks> links;
    // Leaves before any link is cleared, so a failed allocation keeps the graph in its old
    // direction.
    if (!links.Reserve(count))
        return;
    // All old links are saved as numbers and cleared first; reversing in place would overwrite
    // links that later waypoints still have to read.
    for (CVoskGameObjectWaypoint* w : m_aWaypoints) {
        links.Add(SLinks{NumberOf(w->m_pkNext), NumberOf(w->m_pkLeft), NumberOf(w->m_pkRight),
                         NumberOf(w->m_pkPrev)});
        w->m_pkNext = w->m_pkLeft = w->m_pkRight = w->m_pkPrev = nullptr;
    }
    auto at = [&](std::int32_t number) -> CVoskGameObjectWaypoint* {
        return number >= 0 && static_cast<std::uint32_t>(number) < count ? m_aWaypoints[number] : nullptr;
    };
    // If waypoint 3 had next 4, waypoint 4 now gets next 3. Where several waypoints led to the
    // same one, the last in the array wins, since each target holds one link of a kind.
    for (std::uint32_t i = 0; i < count; ++i) {
        CVoskGameObjectWaypoint* w = m_aWaypoints[i];
        if (CVoskGameObjectWaypoint* t = at(links[i].next))
            t->m_pkNext = w;
        if (CVoskGameObjectWaypoint* t = at(links[i].left))
            t->m_pkLeft = w;
        if (CVoskGameObjectWaypoint* t = at(links[i].right))
            t->m_pkRight = w;
        if (CVoskGameObjectWaypoint* t = at(links[i].prev))
            t->m_pkPrev = w;
    }
}

CVoskGameObjectWaypoint* CVoskWaypointSystem::FindNearestWaypoint(const NiPoint3& point,
                                                                  const CVoskGameObjectWaypoint* start,
                                                                  std::int32_t side) const
{
    const std::int32_t n = static_cast<std::int32_t>(m_aWaypoints.GetSize());
    // A small system is searched whole, on the asked side as a window is
    // (a car must not be put on the other side of the road).
    if (static_cast<std::uint32_t>(n) < kWindowMinimum)
        return FindNearestWaypointAll(point, side);
    // A start that is not a waypoint of this array gives no window.
    const std::int32_t s = start ? start->m_sNumber : -1;
    if (s < 0 || s >= n || m_aWaypoints[s] != start)
        return FindNearestWaypointAll(point, side);
    CVoskGameObjectWaypoint* best = nullptr;
    float bestDistance = FLT_MAX;
    auto consider = [&](std::int32_t index) {
        CVoskGameObjectWaypoint* w = m_aWaypoints[index];
        if (side != -1 && w->m_cRoad != side)
            return;
        const float d = (w->m_kPosition - point).SqrLength();
        if (!best || d < bestDistance) {
            best = w;
            bestDistance = d;
        }
    };
    // The start and 14 after it, then 14 before it, make 29 indices, so with at least 30 waypoints
    // none is visited twice. With n 30 and start 2 this covers 2 to 16, then 1, 0 and 29 down to
    // 18. The result is null when none of them is on the asked side.
    for (std::int32_t k = 0; k < kWindowAhead; ++k) {
        std::int32_t i = s + k;
        while (i >= n)
            i -= n;
        consider(i);
    }
    for (std::int32_t k = 1; k <= kWindowBehind; ++k) {
        std::int32_t i = s - k;
        while (i < 0)
            i += n;
        consider(i);
    }
    return best;
}

CVoskGameObjectWaypoint* CVoskWaypointSystem::FindNearestWaypointAll(const NiPoint3& point,
                                                                     std::int32_t side) const
{
    CVoskGameObjectWaypoint* best = nullptr;
    float bestDistance = FLT_MAX;
    for (CVoskGameObjectWaypoint* w : m_aWaypoints) {
        // Unnumbered waypoints are passed over here; an empty system or a side without waypoints
        // gives null.
        if (w->m_sNumber == -1 || (side != -1 && w->m_cRoad != side))
            continue;
        const float d = (w->m_kPosition - point).SqrLength();
        if (!best || d < bestDistance) {
            best = w;
            bestDistance = d;
        }
    }
    return best;
}
