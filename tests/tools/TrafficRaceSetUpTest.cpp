// The race with traffic as the game sets it up: on the demo track, given
// [Traffic] and a traffic car, the race's level gets its generator, the
// "CheapTrafficVehicle" type with the traffic bit of the second allocator,
// and a fleet parked before the cars are made; the race then runs with it,
// its cars placed out of sight of the player and never more than the density.
#include "AIRaceFixture.h"
#include "TrackFilesFixture.h"

#include "ai/traffic/AICheapTrafficVehicle.h"
#include "ai/traffic/AITrafficGenerator.h"
#include "app/frame/AppDataPath.h"
#include "engine/core/NiExtraData.h"
#include "engine/core/NiStream.h"
#include "level/VoskGameObjectPhysics.h"
#include "physics/PhysicalObject.h"
#include "physics/PhysicalWorldManager.h"
#include "physics/PhysicsRay.h"
#include "race/control/AppGameCtrl1PlayerRace.h"
#include "support/CubeShape.h"
#include "support/HeadlessRace.h"
#include "vehicle/core/GlobalVehicleOptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

class TrafficSetUpClock : public CVoskGameClock {
public:
    TrafficSetUpClock() : CVoskGameClock(CGameControllerBase::kMaxClockStep) {}
    double GetSystemTime() override { return m_dNow += 1.0 / 60.0; }
    double m_dNow = 0.0;
};

class TrafficSetUpRace : public CAppGameCtrl1PlayerRace {
public:
    explicit TrafficSetUpRace(CGameRunSettings* run) : CAppGameCtrl1PlayerRace(run, DemoTrack(), nullptr)
    {
        UseClock(std::make_unique<TrafficSetUpClock>());
    }
    static SSettings DemoTrack()
    {
        SSettings settings;
        settings.m_kSceneFile = VoskString(content::kTrackSceneFile);
        settings.m_kTrackIniFile = VoskString(content::kTrackIniFile);
        return settings;
    }
};

class TrafficRaceSetUpTest : public TrackFilesTest {
protected:
    void SetUp() override
    {
        TrackFilesTest::SetUp();
        ResetGlobalVehicleOptions();
        ai_test::WriteDemoAIFiles(Dir().string());
        // The track asks for traffic of the demo car, which gets a physics box.
        {
            CVoskRCPtr<CVoskIniFile> track;
            CVoskIniFileSystem::OpenRef(track, content::kTrackIniFile);
            ASSERT_TRUE(track.IsValid());
            CVoskIniSection* traffic = track->GetSection("Traffic");
            traffic->GetOrAddBool("Enabled", true);
            traffic->GetOrAddInt("MaxDensity", 4);
            CVoskIniSection* types = track->GetSection("TrafficTypes");
            types->GetOrAddString("Count", "1");
            types->GetOrAddString("0", "kestrel,3,12,18");
            ASSERT_TRUE(track->Save());
        }
        {
            CVoskRCPtr<CVoskIniFile> car;
            OpenIniFile(car, VoskString("kestrel_0.ini"), "vehicle");
            ASSERT_TRUE(car.IsValid());
            car->GetSection("physics")->GetOrAddString("physicscheapfilename", "kestrelbox.nif");
            ASSERT_TRUE(car->Save());
        }
        NiPointer<NiNode> root = new NiNode;
        root->SetName("KestrelTraffic");
        NiPointer<NiNode> box = new NiNode;
        box->SetName("TrafficBox");
        box->AddExtraData(new NiStringExtraData("[Physics]\r\nmass=1000\r\n"));
        box->AttachChild(MakeCubeShape(10.0f));
        root->AttachChild(box);
        root->Update(0.0f, true);
        NiStream stream;
        stream.InsertObject(root);
        ASSERT_TRUE(stream.Save("file:data/vehicle/kestrelbox.nif"));
        CVoskIniFileSystem::PurgeUnused();
    }
    void TearDown() override
    {
        ai_test::CloseAIFiles();
        ResetGlobalVehicleOptions();
        TrackFilesTest::TearDown();
    }
};

// One lap by day with traffic, the human player in it.
CVoskRCPtr<CGameRunSettings> OneLapWithTraffic()
{
    CVoskRCPtr<CGameRunSettings> run = new CGameRunSettings;
    run->m_uiLapCount = 1;
    run->m_uiTimeOfDay = 0;
    run->m_ucTraffic = 1;
    auto* player = new CPlayerInfo;
    player->m_uiKind = 1;
    run->AddPlayerInfo(player);
    return run;
}

TEST_F(TrafficRaceSetUpTest, TheRaceBuildsItsFleetAndRunsWithIt)
{
    CVoskRCPtr<CGameRunSettings> run = OneLapWithTraffic();
    auto* rival = new CPlayerInfo;
    rival->m_uiKind = 3;
    rival->m_uiStartPosition = 1;
    run->AddPlayerInfo(rival);
    CVoskRCPtr<TrafficSetUpRace> race = new TrafficSetUpRace(run.Get());
    HeadlessRace runner(race.Get());
    ASSERT_TRUE(runner.RunLoading()) << runner.GetError().GetChars();
    CRaceGameLevel* level = runner.GetRaceLevel();
    auto* traffic = dynamic_cast<CAITrafficGenerator*>(level->GetTrafficGenerator());
    ASSERT_NE(traffic, nullptr);
    auto* type =
        dynamic_cast<CAICheapTrafficVehicleType*>(level->FindType(VoskString("CheapTrafficVehicle")));
    ASSERT_NE(type, nullptr);
    EXPECT_NE(type->GetCollisionFlagBit(), 0u);
    // Three asked for, topped up to the density.
    ASSERT_EQ(traffic->GetPooledCount(), 4u);
    EXPECT_EQ(traffic->GetActiveCount(), 0u);
    for (std::uint32_t i = 0; i < traffic->GetPooledCount(); ++i) {
        CAICheapTrafficVehicle* car = traffic->GetPooled(i);
        ASSERT_NE(car, nullptr);
        EXPECT_FALSE(car->IsActive());
        EXPECT_GE(car->GetTargetSpeed(), 12.0f);
        CPhysicalObject* body = car->GetCheapPhysics()->GetPhysicalObject();
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->GetGroupBits() & type->GetCollisionFlagBit(), type->GetCollisionFlagBit());
    }
    EXPECT_EQ(level->GetHumanDriverCount(), 1u);
    // The player's car stands on the grid (no keys pressed): cars come from
    // behind it, out of sight, never within 2500 units.
    std::uint32_t most = 0;
    int placed = 0;
    std::vector<CAICheapTrafficVehicle*> before;
    for (int frame = 0; frame < 60 * 40 && !runner.HasEnded(); ++frame) {
        runner.Frame();
        std::vector<CAICheapTrafficVehicle*> now;
        for (std::uint32_t i = 0; i < traffic->GetActiveCount(); ++i) {
            CAICheapTrafficVehicle* car = traffic->GetActive(i);
            now.push_back(car);
            if (std::find(before.begin(), before.end(), car) == before.end()) {
                ++placed;
                EXPECT_GT(
                    (car->GetNode()->GetTranslate() - race->GetPlayerVehicle(0)->GetPosition()).Length(),
                    2500.0f);
            }
        }
        before = now;
        most = std::max(most, traffic->GetActiveCount());
    }
    EXPECT_GT(placed, 0);
    EXPECT_LE(most, 4u);
    EXPECT_FALSE(runner.HasFailed()) << runner.GetError().GetChars();
    EXPECT_EQ(traffic->GetActiveCount() + traffic->GetPooledCount(), 4u);
    runner.Leave();
}

} // namespace

// The demo track's movable props (its cones, tyre stacks, sign and police
// blockade, all made in group 0 like the road) rest on the road once woken,
// and every one of them meets the traffic cars and the race cars.
TEST_F(TrafficRaceSetUpTest, MovablePropsRestOnTheRoadAndMeetEveryCar)
{
    CVoskRCPtr<CGameRunSettings> run = OneLapWithTraffic();
    CVoskRCPtr<TrafficSetUpRace> race = new TrafficSetUpRace(run.Get());
    HeadlessRace runner(race.Get());
    ASSERT_TRUE(runner.RunLoading()) << runner.GetError().GetChars();
    CPhysicalWorldManager* world = runner.GetRaceLevel()->GetPhysicsWorld();
    std::vector<CPhysicalObject*> props, cars;
    for (std::uint32_t i = 0; i < world->GetObjectCount(); ++i) {
        CPhysicalObject* body = world->GetObjectAt(i);
        if (body->GetMovementState() != 0 || !body->GetOwner())
            continue;
        if (dynamic_cast<CVehicleBase*>(body->GetOwner()))
            cars.push_back(body);
        else if (!body->GetConstraint())
            props.push_back(body);
    }
    // Three traffic cars topped up to the density, and the player's car.
    ASSERT_EQ(cars.size(), 5u);
    ASSERT_GE(props.size(), 8u);
    std::vector<float> heights;
    std::size_t overGround = 0;
    for (CPhysicalObject*& prop : props) {
        for (CPhysicalObject* car : cars)
            EXPECT_TRUE(CPhysicalCollisionFilter::Instance().ShouldPair(prop, car))
                << prop->GetOwner()->GetName().GetChars() << " " << car->GetOwner()->GetName().GetChars();
        // Only a prop with ground beside it can rest (the sign of the
        // effects row stands beyond the verge).
        prop->FetchMotionState();
        auto ground = [&](float dx) {
            const NiPoint3 beside = prop->GetPosition() + NiPoint3(dx, 0.0f, 50.0f);
            return CastPhysicsRay(beside, 500.0f, 0.0f, world).z < beside.z;
        };
        if (!ground(-30.0f) && !ground(30.0f)) {
            prop = nullptr;
            heights.push_back(0.0f);
            continue;
        }
        ++overGround;
        heights.push_back(prop->GetPosition().z);
        prop->Wake();
    }
    EXPECT_GE(overGround, 8u);
    for (int frame = 0; frame < 120; ++frame)
        runner.Frame();
    for (std::size_t i = 0; i < props.size(); ++i) {
        if (!props[i])
            continue;
        props[i]->FetchMotionState();
        EXPECT_GT(props[i]->GetPosition().z, heights[i] - 5.0f) << props[i]->GetOwner()->GetName().GetChars();
    }
    runner.Leave();
}
