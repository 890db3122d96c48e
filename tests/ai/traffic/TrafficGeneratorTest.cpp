// The traffic generator: its settings and fleet, the spawn search around the
// first human player on a generated two-lane ring, the spawn timer, the
// removal rules, the frames it skips, and a race's worth of frames around a
// moving player that keeps the density and repeats with the same seed.
#include "TrafficTestSupport.h"

#include "ai/traffic/TrafficTestAccess.h"
#include "level/VoskTrackSettingsFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace {

using traffic_test::TrafficLevelTest;

class TrafficGeneratorTest : public TrafficLevelTest {
protected:
    // The generator initialised from that track text.
    void Init(const std::string& text)
    {
        m_spIni = TrackIni(text);
        m_pkTraffic->Initialize(m_spIni.Get(), Frame(0.0f));
    }
    CVoskRCPtr<CVoskIniFile> m_spIni;
};

TEST_F(TrafficGeneratorTest, SettingsAndTypeCounts)
{
    struct Case {
        const char* text;
        std::int32_t density;
        std::vector<std::int32_t> counts;
    };
    const Case cases[] = {
        {"[Traffic]\nEnabled=1\nMaxDensity=10\n", 4, {}},
        {"[Traffic]\nEnabled=1\nMaxDensity=4\n[TrafficTypes]\nCount=2\n0=b,1,10,20\n1=A,1,10,20\n",
         4,
         {2, 2}},
        {"[Traffic]\nEnabled=1\nMaxDensity=3\n[TrafficTypes]\nCount=1\n0=a,0,10,20\n", 3, {3}},
        // Counts are never lowered, but a count below 0 builds no car.
        {"[Traffic]\nEnabled=1\nMaxDensity=2\n[TrafficTypes]\nCount=2\n0=a,5\n1=b,-7\n", 2, {5, 0}},
        // Not even past the fleet's size: the fleet is bounded where it is built.
        {"[Traffic]\nEnabled=1\nMaxDensity=4\n[TrafficTypes]\nCount=2\n0=a,40\n1=b,0\n", 4, {40, 0}},
        {"[Traffic]\nEnabled=1\nMaxDensity=4\n[TrafficTypes]\nCount=2\n0=a,2147483647\n1=b,2147483647\n",
         4,
         {2147483647, 2147483647}},
        // Disabled: no types read; a density of 0 or less is no traffic.
        {"[Traffic]\nMaxDensity=3\n[TrafficTypes]\nCount=1\n0=a,1,10,20\n", 3, {}},
        {"[Traffic]\nEnabled=1\nMaxDensity=-5\n[TrafficTypes]\nCount=1\n0=a,1,10,20\n", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CAITrafficGenerator generator;
        CVoskRCPtr<CVoskIniFile> ini = TrackIni(c.text);
        generator.ReadSettings(ini.Get());
        EXPECT_EQ(generator.GetMaxDensity(), c.density);
        std::vector<std::int32_t> counts;
        for (const TrafficType& type : generator.GetTypes())
            counts.push_back(type.m_iCount);
        EXPECT_EQ(counts, c.counts);
    }
    // Defaults reach the file; a type line's items: sorted by name without
    // case, speeds cut to whole numbers, the sound name trimmed, missing items empty or 0.
    CAITrafficGenerator generator;
    CVoskRCPtr<CVoskIniFile> ini =
        TrackIni("[Traffic]\nEnabled=1\n[TrafficTypes]\nCount=3\n"
                 "0=van,1,12.7,20.9,  VanEngine  \n1=Bus\n2=car,2,5,6,CarEngine\n");
    generator.ReadSettings(ini.Get());
    EXPECT_EQ(ini->GetInt("Traffic", "SpawnDistance", -1), 10);
    EXPECT_EQ(ini->GetInt("Traffic", "RemoveDistance", -1), 12);
    EXPECT_FLOAT_EQ(ini->GetFloat("Traffic", "MaxInvisibleTime", -1), 2.5f);
    ASSERT_EQ(generator.GetTypes().size(), 3u);
    EXPECT_STREQ(generator.GetTypes()[0].m_sCarName.GetChars(), "Bus");
    EXPECT_EQ(generator.GetTypes()[0].m_iCount, 1); // topped up to the density of 4
    EXPECT_TRUE(generator.GetTypes()[0].m_sSoundName.IsEmpty());
    EXPECT_STREQ(generator.GetTypes()[2].m_sCarName.GetChars(), "van");
    EXPECT_FLOAT_EQ(generator.GetTypes()[2].m_fMinSpeed, 12.0f);
    EXPECT_FLOAT_EQ(generator.GetTypes()[2].m_fMaxSpeed, 20.0f);
    EXPECT_STREQ(generator.GetTypes()[2].m_sSoundName.GetChars(), "VanEngine");
}

TEST_F(TrafficGeneratorTest, FleetIsBuiltIntoThePoolWithCruisingSpeedsAndItsBound)
{
    Init("[Traffic]\nEnabled=1\nMaxDensity=4\n[TrafficTypes]\nCount=2\n0=sedan,1000,12.7,20.9\n1=missing,3,1,"
         "2\n");
    // The missing model is left out; the rest is bounded.
    EXPECT_EQ(m_pkTraffic->GetPooledCount(), std::uint32_t(CAITrafficGeneratorBase::kMaxFleet));
    EXPECT_EQ(m_pkTraffic->GetActiveCount(), 0u);
    std::set<float> speeds;
    for (std::uint32_t i = 0; i < m_pkTraffic->GetPooledCount(); ++i) {
        CAICheapTrafficVehicle* car = m_pkTraffic->GetPooled(i);
        ASSERT_NE(car, nullptr);
        EXPECT_FALSE(car->IsActive());
        const float s = car->GetTargetSpeed();
        EXPECT_GE(s, 12.0f);
        EXPECT_LT(s, 20.0f);
        const float steps = (s - 12.0f) / 0.008f;
        EXPECT_NEAR(steps, std::round(steps), 1e-2f);
        speeds.insert(s);
    }
    EXPECT_GT(speeds.size(), 10u);
    EXPECT_FLOAT_EQ(m_pkTraffic->GetActiveRatio(), 0.0f);
}

TEST_F(TrafficGeneratorTest, SpawnSearchDistancesAroundThePlayer)
{
    // 40 chunks of about 500 units.
    Init("[Traffic]\nEnabled=1\n");
    BuildRing(40, 3200.0f);
    AddPlayer(0.0f, 10.0f);
    CAITrafficGeneratorBase::SPlayerView view;
    ASSERT_TRUE(m_pkTraffic->GetPlayerView(Frame(0.0f), view));
    ASSERT_EQ(view.m_iChunk, 0);
    ASSERT_EQ(view.m_iChunkCount, 40);
    std::map<std::int32_t, int> forward, backward;
    for (std::uint32_t seed = 1; seed <= 300; ++seed) {
        m_pkTraffic->GetRandom().Seed(seed);
        if (CVoskGameObjectWaypoint* w = m_pkTraffic->FindSpawnWaypoint(2, 10, Frame(0.0f), view)) {
            EXPECT_EQ(w->m_cRoad, 1);
            ++forward[w->m_sChunk];
        }
        m_pkTraffic->GetRandom().Seed(seed);
        if (CVoskGameObjectWaypoint* w = m_pkTraffic->FindSpawnWaypoint(1, 10, Frame(0.0f), view)) {
            EXPECT_EQ(w->m_cRoad, 0);
            ++backward[(40 - w->m_sChunk) % 40];
        }
    }
    // The first chunk searched forward lies 9, 10 or 11 ahead; backward only 9.
    EXPECT_EQ(forward.size(), 3u);
    for (const auto& [chunk, n] : forward)
        EXPECT_TRUE(chunk >= 9 && chunk <= 11) << chunk;
    ASSERT_EQ(backward.size(), 1u);
    EXPECT_EQ(backward.begin()->first, 9);
    EXPECT_GT(backward.begin()->second, 50);
    EXPECT_LT(backward.begin()->second, 150);

    // Only chunks 12 to 19 ahead have free lanes: the forward search still
    // reaches them (steps of 1 to 3 up to at most 19); 20 and beyond never.
    for (std::int32_t k = 0; k < m_kRing.Stations(); ++k) {
        const std::int32_t chunk = k / m_kRing.stationsPerChunk;
        if (chunk < 12 || chunk > 19)
            m_kRing.waypoints[static_cast<std::size_t>(k)][1]->m_usFlags &=
                ~CVoskGameObjectWaypoint::WT_ALLOW_TRAFFIC;
    }
    std::set<std::int32_t> reached;
    for (std::uint32_t seed = 1; seed <= 300; ++seed) {
        m_pkTraffic->GetRandom().Seed(seed);
        if (CVoskGameObjectWaypoint* w = m_pkTraffic->FindSpawnWaypoint(2, 10, Frame(0.0f), view))
            reached.insert(w->m_sChunk);
    }
    EXPECT_FALSE(reached.empty());
    for (std::int32_t chunk : reached)
        EXPECT_TRUE(chunk >= 12 && chunk <= 19) << chunk;
    // A spawn distance of 4 searches up to 8 ahead: nothing.
    for (std::uint32_t seed = 1; seed <= 30; ++seed) {
        m_pkTraffic->GetRandom().Seed(seed);
        EXPECT_EQ(m_pkTraffic->FindSpawnWaypoint(2, 4, Frame(0.0f), view), nullptr);
    }
}

TEST_F(TrafficGeneratorTest, NothingWithin2500UnitsOfThePlayerIsSearched)
{
    // A ring of radius 1200: every chunk centre lies within 2500 units.
    Init("[Traffic]\nEnabled=1\n");
    BuildRing(40, 1200.0f);
    AddPlayer(0.0f, 10.0f);
    CAITrafficGeneratorBase::SPlayerView view;
    ASSERT_TRUE(m_pkTraffic->GetPlayerView(Frame(0.0f), view));
    for (std::uint32_t seed = 1; seed <= 50; ++seed) {
        m_pkTraffic->GetRandom().Seed(seed);
        EXPECT_EQ(m_pkTraffic->FindSpawnWaypoint(2, 10, Frame(0.0f), view), nullptr);
    }
    // A lane waypoint itself must lie beyond the distance too, with a free
    // lane two steps ahead and behind.
    const CVoskRaceChunk* chunk = m_kRing.system->GetChunk(20);
    const NiPoint3 far = chunk->m_kOrigin * -3.0f;
    CVoskGameObjectWaypoint* first = CAITrafficGeneratorBase::FindLaneWaypoint(chunk, 1, &far);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_sChunk, 20);
    first->m_pkNext->RegisterVehicle(m_pkCar);
    CVoskGameObjectWaypoint* second = CAITrafficGeneratorBase::FindLaneWaypoint(chunk, 1, &far);
    EXPECT_NE(second, first);
    first->m_pkNext->UnregisterVehicle(m_pkCar);
    const NiPoint3 near = first->m_kPosition;
    CVoskGameObjectWaypoint* away = CAITrafficGeneratorBase::FindLaneWaypoint(chunk, 1, &near);
    EXPECT_TRUE(away == nullptr || (away->m_kPosition - near).Length() > 2500.0f);
}

class TrafficRoadTest : public TrafficGeneratorTest {
protected:
    // A fleet of four sedans on a ring of 40 chunks, the player on it.
    void SetUp() override
    {
        TrafficGeneratorTest::SetUp();
        Floor(6000.0f);
        Init("[Traffic]\nEnabled=1\nMaxDensity=4\nRemoveDistance=12\nMaxInvisibleTime=2.5\n"
             "[TrafficTypes]\nCount=1\n0=sedan,4,12,18\n");
        BuildRing(40, 3200.0f);
        AddPlayer(0.0f, 15.0f);
        m_spLevel->SetRaceRunning(1);
    }
    // Places pooled cars until that many are active.
    void SpawnUntil(std::uint32_t count)
    {
        for (int tries = 0; tries < 200 && m_pkTraffic->GetActiveCount() < count; ++tries)
            m_pkTraffic->SpawnVehicle(Frame(0.0f), 4);
        ASSERT_EQ(m_pkTraffic->GetActiveCount(), count);
    }
    // The active car i put on side 1 of the ring at the chunk.
    CAICheapTrafficVehicle* PutAt(std::uint32_t i, std::int32_t chunk)
    {
        CAICheapTrafficVehicle* car = m_pkTraffic->GetActive(i);
        const std::int32_t n = m_kRing.chunks;
        CAICheapTrafficVehicleTestAccess::SetCurrentWaypoint(
            *car,
            m_kRing.waypoints[static_cast<std::size_t>(((chunk % n + n) % n) * m_kRing.stationsPerChunk)][1]);
        return car;
    }
};

TEST_F(TrafficRoadTest, SpawnedCarsAppearOutOfSightAndTheTimerWaitsByTheRatio)
{
    // No car on the road: a failed attempt leaves the timer at 0, so the
    // next frame tries again.
    for (auto& station : m_kRing.waypoints)
        for (CVoskGameObjectWaypoint* w : station)
            w->m_usFlags ^= CVoskGameObjectWaypoint::WT_ALLOW_TRAFFIC;
    m_pkTraffic->SetSpawnTimer(0.0f);
    m_pkTraffic->UpdateSpawning(Frame(0.0f));
    EXPECT_EQ(m_pkTraffic->GetActiveCount(), 0u);
    EXPECT_FLOAT_EQ(m_pkTraffic->GetSpawnTimer(), 0.0f);
    for (auto& station : m_kRing.waypoints)
        for (CVoskGameObjectWaypoint* w : station)
            w->m_usFlags ^= CVoskGameObjectWaypoint::WT_ALLOW_TRAFFIC;
    m_pkTraffic->UpdateSpawning(Frame(0.0f));
    ASSERT_EQ(m_pkTraffic->GetActiveCount(), 1u);
    EXPECT_GE(m_pkTraffic->GetSpawnTimer(), 0.25f * 1.0f);
    EXPECT_LE(m_pkTraffic->GetSpawnTimer(), 0.25f * 3.0f);
    CAICheapTrafficVehicle* car = m_pkTraffic->GetActive(0);
    EXPECT_TRUE(car->IsActive());
    EXPECT_FALSE(car->IsSeen());
    EXPECT_GT((car->GetNode()->GetTranslate() - m_pkCar->GetPosition()).Length(), 2500.0f);
    // Above the waypoint by the ray to the floor and 1.0.
    EXPECT_NEAR(car->GetNode()->GetTranslate().z, 1.0f, 0.1f);
    EXPECT_EQ(car->GetLaneSide(), car->GetNode()->GetTranslate().Length() > 3200.0f ? 1 : 0);

    // Without the player's car the frame is skipped: the timer stands.
    m_pkTraffic->SetSpawnTimer(0.3f);
    m_pkDriver->SetVehicle(nullptr);
    m_pkTraffic->UpdateSpawning(Frame(0.0f, 0.5f));
    EXPECT_FLOAT_EQ(m_pkTraffic->GetSpawnTimer(), 0.3f);
    EXPECT_EQ(m_pkTraffic->GetActiveCount(), 1u);
}

TEST_F(TrafficRoadTest, RemovalRules)
{
    SpawnUntil(4);
    const float maxInvisible = m_pkTraffic->GetMaxInvisibleTime();
    struct Case {
        const char* what;
        std::int32_t chunk; // relative to the player's (-1: no waypoint, -2: a side the ring lacks)
        bool seen;
        float unseen;
        float stuck;
        bool wrongWay;
        bool removed;
    };
    const Case cases[] = {
        {"unseen, remove distance behind", -12, false, 0.0f, 0.0f, false, true},
        {"unseen, one less behind", -11, false, 0.0f, 0.0f, false, false},
        {"unseen, far ahead", 12, false, 0.0f, 0.0f, false, false},
        {"seen, far behind, just out of sight", -15, true, 0.5f, 0.0f, false, false},
        {"seen, far behind, out of sight 0.8 s", -15, true, 0.8f, 0.0f, false, true},
        {"seen, near, unseen past the limit", 2, true, maxInvisible + 0.1f, 0.0f, false, true},
        {"unseen near, stuck 3 s", 3, false, 0.0f, 3.1f, false, true},
        {"wrong way: ahead counts as behind", 12, false, 0.0f, 0.0f, true, true},
        {"wrong way: behind counts as ahead", -12, false, 0.0f, 0.0f, true, false},
        {"no waypoint: times only", -1, false, 0.0f, 0.0f, false, false},
        {"no waypoint, stuck", -1, false, 0.0f, 3.5f, false, true},
        {"no lane of its side", -2, true, 0.0f, 0.0f, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SpawnUntil(4);
        CAICheapTrafficVehicle* car = m_pkTraffic->GetActive(1);
        // Placed afresh: unseen, timers clear.
        const NiPoint3 at = car->GetNode()->GetTranslate();
        car->PlaceAt(at, at + NiPoint3(0, 1, 0));
        if (c.chunk == -2) {
            // The ring has road sides 0 and 1 only.
            car->SetLaneSide(7);
            car->UpdateTrafficWaypoints(m_spLevel.Get());
            ASSERT_TRUE(car->IsLaneLost());
        } else if (c.chunk == -1)
            CAICheapTrafficVehicleTestAccess::SetCurrentWaypoint(*car, nullptr);
        else
            PutAt(1, c.chunk);
        // The others sit near the player, seen just now.
        for (std::uint32_t i : {0u, 2u, 3u}) {
            PutAt(i, 1);
            m_pkTraffic->GetActive(i)->OnDrawn(Frame(0.0f));
        }
        if (c.seen)
            car->OnDrawn(Frame(0.0f));
        CAICheapTrafficVehicleTestAccess::SetUnseenTime(*car, c.unseen);
        CAICheapTrafficVehicleTestAccess::SetStuckTime(*car, c.stuck);
        m_pkCar->GetRaceInfo().m_bWrongWay = c.wrongWay;
        m_pkTraffic->SetSpawnTimer(5.0f);
        m_pkTraffic->RemoveVehicles(Frame(0.0f));
        EXPECT_EQ(m_pkTraffic->GetActiveCount(), c.removed ? 3u : 4u);
        if (c.removed) {
            EXPECT_EQ(m_pkTraffic->GetPooled(m_pkTraffic->GetPooledCount() - 1), car);
            EXPECT_FALSE(car->IsActive());
            EXPECT_FLOAT_EQ(m_pkTraffic->GetSpawnTimer(), 0.0f);
        }
    }
}

TEST_F(TrafficRoadTest, NeighboursDueInOneFrameAreBothRemoved)
{
    SpawnUntil(4);
    PutAt(0, 1)->OnDrawn(Frame(0.0f));
    PutAt(1, -13);
    PutAt(2, -14);
    PutAt(3, 2)->OnDrawn(Frame(0.0f));
    CAICheapTrafficVehicle* kept[2] = {m_pkTraffic->GetActive(0), m_pkTraffic->GetActive(3)};
    m_pkTraffic->RemoveVehicles(Frame(0.0f));
    ASSERT_EQ(m_pkTraffic->GetActiveCount(), 2u);
    EXPECT_EQ(m_pkTraffic->GetActive(0), kept[0]);
    EXPECT_EQ(m_pkTraffic->GetActive(1), kept[1]);
}

TEST_F(TrafficRoadTest, NoHumanDriverNoChunksNoWork)
{
    SpawnUntil(1);
    CAICheapTrafficVehicle* car = PutAt(0, -20);
    // A race level without a human driver (an all-computer race): neither
    // spawning nor removal.
    m_spLevel->RemoveGameObject(m_pkDriver);
    m_pkDriver = nullptr;
    EXPECT_EQ(m_spLevel->GetHumanDriverCount(), 0u);
    for (int frame = 0; frame < 30; ++frame)
        m_pkTraffic->Update(Frame(frame / 60.0f));
    EXPECT_EQ(m_pkTraffic->GetActiveCount(), 1u);
    EXPECT_TRUE(car->IsActive());
    EXPECT_FALSE(m_pkTraffic->SpawnVehicle(Frame(0.0f), 4));
}

TEST_F(TrafficRoadTest, GoneCarsAndPlayersAreForgotten)
{
    // A car removed from the level by someone else leaves the road's count:
    // the density has room for another.
    SpawnUntil(4);
    m_spLevel->RemoveGameObject(m_pkTraffic->GetActive(0));
    m_pkTraffic->Update(Frame(0.0f));
    EXPECT_EQ(m_pkTraffic->GetActiveCount(), 3u);
    CAITrafficGeneratorTestAccess::AddToPool(*m_pkTraffic, MakeCar());
    SpawnUntil(4);
    for (std::uint32_t i = 0; i < 4; ++i)
        EXPECT_NE(m_pkTraffic->GetActive(i), nullptr) << i;

    // A new human driver (very likely at the old one's address) with a new
    // car: the generator reads the new one.
    CAITrafficGeneratorBase::SPlayerView view;
    ASSERT_TRUE(m_pkTraffic->GetPlayerView(Frame(0.0f), view));
    EXPECT_EQ(view.m_pkCar, m_pkCar);
    EXPECT_EQ(m_pkTraffic->RacerOf(m_pkCar), m_pkCar);
    m_spLevel->RemoveGameObject(m_pkDriver);
    m_spLevel->RemoveGameObject(m_pkCar);
    auto* car = new ai_test::TestCar("second");
    m_spLevel->AddGameObject(car);
    m_pkDriver = traffic_ring::AddHumanDriver(m_spLevel.Get(), car, "Player1");
    m_pkCar = car;
    MovePlayer(3.0f, 0.0f);
    ASSERT_TRUE(m_pkTraffic->GetPlayerView(Frame(0.1f), view));
    EXPECT_EQ(view.m_pkCar, car);
    EXPECT_EQ(m_pkTraffic->RacerOf(car), car);
}

// The player drives round the ring; the race runs, the level updates and
// its traffic generator after it. Traffic never passes the density, is
// never placed near the player, appears ahead and goes behind.
struct TrafficRun {
    std::uint32_t mostActive = 0;
    int spawns = 0, removals = 0, spawnsAhead = 0;
    float nearestSpawn = 1e30f;
    std::vector<float> trace;
};

class TrafficRaceTest : public TrafficRoadTest {
protected:
    TrafficRun Run(int frames)
    {
        TrafficRun run;
        // Where each car on the road was last frame: a car new on the road,
        // or one that jumped (parked and placed again in one frame), was spawned.
        std::map<CAICheapTrafficVehicle*, NiPoint3> before;
        float time = 0.0f;
        float station = 0.0f;
        const float speed = 25.0f; // m/s: 250 units a second
        const float perStation = 6.2831853f * 3230.0f / static_cast<float>(m_kRing.Stations());
        for (int frame = 0; frame < frames; ++frame) {
            station += speed * 10.0f / 60.0f / perStation;
            MovePlayer(station, speed);
            m_spLevel->Update(Frame(time += 1.0f / 60.0f));
            // The camera sees what lies within 1500 units of the player.
            std::map<CAICheapTrafficVehicle*, NiPoint3> now;
            for (std::uint32_t i = 0; i < m_pkTraffic->GetActiveCount(); ++i) {
                CAICheapTrafficVehicle* car = m_pkTraffic->GetActive(i);
                const NiPoint3 at = car->GetNode()->GetTranslate();
                now[car] = at;
                if ((car->GetPosition() - m_pkCar->GetPosition()).Length() < 1500.0f)
                    car->OnDrawn(Frame(time));
                auto was = before.find(car);
                const bool jumped = was != before.end() && (was->second - at).Length() > 500.0f;
                if (was == before.end() || jumped) {
                    ++run.spawns;
                    const NiPoint3 d = at - m_pkCar->GetPosition();
                    run.nearestSpawn = std::min(run.nearestSpawn, d.Length());
                    run.spawnsAhead += d.Dot(m_kRing.Forward(station)) > 0.0f ? 1 : 0;
                }
                run.removals += jumped ? 1 : 0;
            }
            for (const auto& entry : before)
                run.removals += now.count(entry.first) ? 0 : 1;
            before = now;
            run.mostActive = std::max(run.mostActive, m_pkTraffic->GetActiveCount());
            if (frame % 60 == 0)
                for (std::uint32_t i = 0; i < m_pkTraffic->GetActiveCount(); ++i)
                    run.trace.push_back(m_pkTraffic->GetActive(i)->GetPosition().x +
                                        m_pkTraffic->GetActive(i)->GetPosition().y);
        }
        return run;
    }
};

TEST_F(TrafficRaceTest, TrafficComesAndGoesAroundTheMovingPlayerAndRepeats)
{
    const TrafficRun run = Run(60 * 40);
    EXPECT_LE(run.mostActive, 4u);
    EXPECT_EQ(run.mostActive, 4u);
    EXPECT_GT(run.spawns, 4);
    EXPECT_GT(run.removals, 2);
    EXPECT_GT(run.nearestSpawn, 2500.0f);
    // Cars on the player's side of the ring come from ahead of it.
    EXPECT_GT(run.spawnsAhead, run.spawns / 2);

    // The same seed gives the same traffic.
    TearDown();
    SetUp();
    const TrafficRun again = Run(60 * 40);
    EXPECT_EQ(again.spawns, run.spawns);
    EXPECT_EQ(again.removals, run.removals);
    EXPECT_EQ(again.trace, run.trace);
}

} // namespace
