// The waypoint system: nearest search windows, turn radii, British mode, road
// side flip, vehicle registration and next-waypoint choice.
#include "level/LevelTestSupport.h"
#include "level/TrackTestSupport.h"
#include "level/VoskTrackSettingsFile.h"
#include "level/VoskWaypointSystem.h"

#include "foundation/VoskIniFile.h"

#include <gtest/gtest.h>

using namespace track_test;

namespace {

// n waypoints on a ring, road sides alternating, chained by next/prev.
CVoskRCPtr<CVoskWaypointSystem> Ring(int n, const char* ini = "")
{
    // The debug flag belongs to the class, not to one system, so a value left by an earlier case
    // would change this one. The last case also relies on this reset when it builds two rings
    // under different main settings.
    CVoskWaypointSystem::ResetGlobalDebugFlag();
    NiPointer<NiNode> root = new NiNode;
    NiPointer<NiVoskWaypointsStreamable> record = new NiVoskWaypointsStreamable;
    record->SetName("WaypointCollection");
    std::vector<CVoskGameObjectWaypoint*> w;
    for (int i = 0; i < n; ++i) {
        w.push_back(new CVoskGameObjectWaypoint);
        w[i]->m_sNumber = static_cast<std::int16_t>(i);
        w[i]->m_cRoad = static_cast<std::int8_t>(i % 2);
        w[i]->m_kPosition = RingPoint(i, n, 1000.0f);
        record->AddWaypoint(w[i]);
    }
    // A second loop, because the links need all waypoints to exist. Adding n - 1 instead of
    // subtracting 1 keeps the index from going negative: for n = 10, waypoint 0 gets 9 as its
    // previous one.
    for (int i = 0; i < n; ++i) {
        w[i]->m_pkNext = w[(i + 1) % n];
        w[i]->m_pkPrev = w[(i + n - 1) % n];
    }
    root->AttachChild(record);
    CVoskRCPtr<CVoskIniFile> file = new CVoskIniFakeFile(VoskString("track"), VoskString(ini));
    CVoskRCPtr<CVoskWaypointSystem> system = new CVoskWaypointSystem;
    system->Init(nullptr, file.Get(), root, true);
    // Init takes the record out of the scene. Record and root are released when Ring returns, so
    // the system must keep the waypoints alive itself.
    EXPECT_EQ(record->GetParent(), nullptr);
    return system;
}

} // namespace

TEST(WaypointSystemTest, SideFilterAppliesToSmallAndWindowedSearches)
{
    // The window spans 29 waypoints: 10 is smaller than it, 29 just fills it and 30 is the first
    // ring with one waypoint outside.
    for (int n : {10, 29, 30}) {
        CVoskRCPtr<CVoskWaypointSystem> system = Ring(n);
        // Nearest to waypoint 4 (road 0), asking for road 1: 3 or 5 (as near).
        const CVoskGameObjectWaypoint* found =
            system->FindNearestWaypoint(RingPoint(4, n, 1000.0f), system->GetAt(0), 1);
        ASSERT_TRUE(found) << n;
        EXPECT_TRUE(found == system->GetAt(3) || found == system->GetAt(5)) << n << ": " << found->m_sNumber;
        // Any side: the waypoint itself.
        EXPECT_EQ(system->FindNearestWaypoint(RingPoint(4, n, 1000.0f), system->GetAt(0), -1)->m_sNumber, 4);
    }
}

TEST(WaypointSystemTest, WindowIsFifteenAheadAndFourteenBehind)
{
    CVoskRCPtr<CVoskWaypointSystem> system = Ring(100);
    const CVoskGameObjectWaypoint* start = system->GetAt(0);
    // The ends of the window from waypoint 0: the fifteen ahead count the start itself, so they
    // are 0 to 14, and the fourteen behind are 99 down to 86.
    for (int target : {0, 14, 99, 86})
        EXPECT_EQ(system->FindNearestWaypoint(RingPoint(target, 100, 1000.0f), start, -1)->m_sNumber, target);
    // 15 and 85 lie outside the window: the nearest inside it wins.
    EXPECT_EQ(system->FindNearestWaypoint(RingPoint(20, 100, 1000.0f), start, -1)->m_sNumber, 14);
    EXPECT_EQ(system->FindNearestWaypoint(RingPoint(80, 100, 1000.0f), start, -1)->m_sNumber, 86);
    // A start that is no waypoint of this system falls back to the full search.
    CVoskGameObjectWaypoint stranger;
    // No waypoint of the ring has number 500. The target 50 lies outside any window around 0, so
    // only the full search can find it.
    stranger.m_sNumber = 500;
    EXPECT_EQ(system->FindNearestWaypoint(RingPoint(50, 100, 1000.0f), &stranger, -1)->m_sNumber, 50);
    EXPECT_EQ(system->FindNearestWaypoint(RingPoint(50, 100, 1000.0f), nullptr, -1)->m_sNumber, 50);
    CVoskRCPtr<CVoskWaypointSystem> empty = new CVoskWaypointSystem;
    // Without waypoints the search gives null, which callers have to expect.
    EXPECT_EQ(empty->FindNearestWaypointAll(NiPoint3(0, 0, 0), -1), nullptr);
}

TEST(WaypointSystemTest, TurnRadii)
{
    CVoskGameObjectWaypoint a, b, c;
    a.m_kPosition = NiPoint3(0, 0, 0);
    b.m_kPosition = NiPoint3(10, 0, 0);
    c.m_kPosition = NiPoint3(20, 0, 0);
    // Three points in a line have no circle through them, so a fixed large radius is returned.
    EXPECT_EQ(CVoskGameObjectWaypoint::TurnRadius(&a, &b, &c), 100000.0f);
    // The circle through (-10, 0), (0, 0) and (10, 10) has its centre at (-5, 15).
    a.m_kPosition = NiPoint3(-10, 0, 0);
    b.m_kPosition = NiPoint3(0, 0, 0);
    c.m_kPosition = NiPoint3(10, 10, 0);
    // From the centre (-5, 15) to (0, 0) is the root of 25 + 225, about 15.81; the other two
    // points are as far away.
    EXPECT_NEAR(CVoskGameObjectWaypoint::TurnRadius(&a, &b, &c), std::sqrt(250.0f), 1e-3f);
    CVoskGameObjectWaypoint lone;
    lone.m_pkNext = &c;
    // This waypoint has a next one but no previous and no left one. A radius takes three points,
    // so both get 10000, a different value from the 100000 of a straight line.
    lone.ComputeTurnRadii(nullptr);
    EXPECT_EQ(lone.m_fNextRadius, 10000.0f);
    EXPECT_EQ(lone.m_fLeftRadius, 10000.0f);
}

TEST(WaypointSystemTest, BritishModeReversesChainsAndFlipSwapsSides)
{
    CVoskRCPtr<CVoskWaypointSystem> system =
        Ring(3, "[WaypointSystem]\r\nBritishMode=1\r\nFlipRoadSide=1\r\n");
    EXPECT_TRUE(system->IsBritishMode());
    // The ring ran 0, 1, 2, 0 and now runs 0, 2, 1, 0, with the previous links turned round to
    // match.
    EXPECT_EQ(system->GetAt(2)->m_pkNext, system->GetAt(1));
    EXPECT_EQ(system->GetAt(1)->m_pkNext, system->GetAt(0));
    EXPECT_EQ(system->GetAt(0)->m_pkNext, system->GetAt(2));
    EXPECT_EQ(system->GetAt(0)->m_pkPrev, system->GetAt(1));
    EXPECT_EQ(system->GetAt(0)->m_cRoad, 1);
    EXPECT_EQ(system->GetAt(1)->m_cRoad, 0);

    CVoskRCPtr<CVoskWaypointSystem> odd = new CVoskWaypointSystem;
    CVoskArray<CVoskGameObjectWaypoint*> list;
    // Only sides 0 and 1 have an opposite. After the flip 0 becomes 1, -1 stays, and 2, which is
    // no side, becomes -1.
    for (int road : {2, -1, 0}) {
        auto* w = new CVoskGameObjectWaypoint;
        w->m_sNumber = static_cast<std::int16_t>(list.GetSize());
        w->m_cRoad = static_cast<std::int8_t>(road);
        list.Add(w);
    }
    odd->AdoptWaypoints(list);
    CVoskRCPtr<CVoskIniFile> file = new CVoskIniFakeFile(
        VoskString("t"), VoskString("[WaypointSystem]\r\nFlipRoadSide=1\r\nHideWaypoints=7\r\n"));
    // There is no scene root here: the waypoints adopted before Init are kept, and the settings
    // still apply to them.
    odd->Init(nullptr, file.Get(), nullptr, false);
    EXPECT_EQ(odd->GetAt(0)->m_cRoad, -1);
    EXPECT_EQ(odd->GetAt(1)->m_cRoad, -1);
    EXPECT_EQ(odd->GetAt(2)->m_cRoad, 1);
    // The 7 from the settings ends up as mode 1.
    EXPECT_EQ(odd->GetHideMode(), 1);
}

TEST(WaypointSystemTest, VehiclesAndNextWaypointChoice)
{
    CVoskRCPtr<CVoskGameLevel> level = new CVoskGameLevel;
    level_test::TraceObject* car = new level_test::TraceObject(VoskString("car"), nullptr, nullptr);
    level_test::TraceObject* other = new level_test::TraceObject(VoskString("other"), nullptr, nullptr);
    level->AddGameObject(car);
    level->AddGameObject(other);
    CVoskGameObjectWaypoint here, next, left;
    here.m_pkNext = &next;
    here.m_pkLeft = &left;
    left.m_usFlags = CVoskGameObjectWaypoint::WT_ALLOW_TRAFFIC;
    EXPECT_TRUE(next.IsAvailableFor(car));
    next.RegisterVehicle(car);
    // A vehicle does not block itself, but once another one is registered too, the waypoint is
    // closed even to the first.
    EXPECT_TRUE(next.IsAvailableFor(car));
    EXPECT_FALSE(next.IsAvailableFor(other));
    next.RegisterVehicle(other);
    EXPECT_FALSE(next.IsAvailableFor(car));
    // The order lists directions to try: 0 is next and 1 is left. Next is held by the other car,
    // so left is taken.
    const std::int32_t order[3] = {0, 1, 2};
    EXPECT_EQ(here.SelectNextWaypoint(order, car, -1), &left);
    next.UnregisterVehicle(other);
    EXPECT_EQ(here.SelectNextWaypoint(order, car, -1), &next);
    // With 1 instead of -1 as the last argument, left is chosen although next is free.
    EXPECT_EQ(here.SelectNextWaypoint(order, car, 1), &left);
    // An unknown direction (7) and one without a link (2) are passed over until left fits.
    const std::int32_t skip[3] = {7, 2, 1};
    EXPECT_EQ(here.SelectNextWaypoint(skip, car, -1), &left);
}

TEST(WaypointSystemTest, GlobalDebugFlagShowsWaypointsAndIsAddedOnce)
{
    CVoskRCPtr<CVoskIniFile> main =
        new CVoskIniFakeFile(VoskString(""), VoskString("[General]\r\nGlobalWaypointDebugFlag=2\r\n"));
    // Has to be set before Ring, because the flag is read while the system is being set up.
    VoskSetMainSettingsFileOverride(main.Get());
    CVoskRCPtr<CVoskWaypointSystem> system = Ring(3);
    EXPECT_EQ(system->GetHideMode(), 0);
    EXPECT_TRUE(system->AreWaypointsShown());
    CVoskRCPtr<CVoskIniFile> blank = new CVoskIniFakeFile(VoskString(""), VoskString(""));
    VoskSetMainSettingsFileOverride(blank.Get());
    system = Ring(3);
    // The default "x" would come back if the key were absent, so "0" shows that setting up the
    // system added it to the blank file.
    EXPECT_EQ(blank->GetString("General", "GlobalWaypointDebugFlag", "x"), VoskString("0"));
    // The override is a plain pointer to a file this case owns, so it is cleared before that file
    // is released.
    VoskSetMainSettingsFileOverride(nullptr);
    CVoskWaypointSystem::ResetGlobalDebugFlag();
}
