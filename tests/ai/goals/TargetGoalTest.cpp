// The target goals: which racer a cop or an irritated opponent picks, how
// many chasers one car may have, the registration on the chased car's driver
// (also when either car leaves), the bash's aim sweep, the push's break-off
// and the chunk distance along the ring.
#include "../CopTestSupport.h"

#include "ai/goals/AIGoalWithTarget.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

class TargetGoalTest : public ai_test::CopFilesTest {};

TEST_F(TargetGoalTest, CopRatingPicksTheFirstOfEqualsAndIgnoresFastCars)
{
    CAppCopVehicleDriver* cop = Cop(NiPoint3(0, 0, 0));
    CAIGoalBashByCop bash(1.0f, cop);
    EXPECT_EQ(bash.m_iMaxPlayerSpeed, 15);
    // Speeds over the scene scale (10): 150 m/s is 15, the limit.
    struct {
        float speed;
        bool rated;
    } cases[] = {{0.0f, true}, {149.0f, true}, {150.0f, false}, {400.0f, false}};
    for (const auto& c : cases) {
        ai_test::TestCar* car = Racer(NiPoint3(0, 200, 0), 0.0f, c.speed);
        CVehicleDriver* driver = DriverOf(m_aDrivers.size() - 1);
        EXPECT_EQ(bash.RateTarget(Context(1.0f), 200.0f, *driver) > 0.0f, c.rated) << c.speed;
        Level()->RemoveGameObject(driver);
        Level()->RemoveGameObject(car);
    }
    m_aDrivers.clear();
    // Two cars rated alike: the first of the racer list wins.
    Racer(NiPoint3(100, 0, 0));
    Racer(NiPoint3(-100, 0, 0));
    const float score = bash.GetDesirability(Context(1.0f));
    EXPECT_NEAR(score, 1.0f - 100.0f / 800.0f, 1e-5f);
    EXPECT_EQ(bash.GetChosenTarget(), DriverOf(0));
}

TEST_F(TargetGoalTest, ChasersAreLimitedAndKeepSameTargetHoldsWithinTheTakeoverDistance)
{
    Ini("AICopChase_Normal.ini", "[GoalPush]\nMaxTargetedCount=1\n");
    CAppCopVehicleDriver* cop = Cop(NiPoint3(0, 0, 0));
    CAIGoalPush push(1.0f, cop);
    ASSERT_TRUE(push.KeepSameTarget());
    Racer(NiPoint3(0, 300, 0));
    Racer(NiPoint3(0, 150, 0));
    // Another cop already chases the near car: it is full for this one.
    auto* other = new CAppCopVehicleDriver(VoskString("Cop1"), nullptr, 1, 1);
    CVoskGameObjectWeak otherHandle(other);
    AddCar(other, "cop1");
    DriverOf(1)->AddTarget(other);
    EXPECT_GT(push.GetDesirability(Context(1.0f)), 0.0f);
    EXPECT_EQ(push.GetChosenTarget(), DriverOf(0));
    // Registered on the far car; the near car is still full and the far one
    // is this cop's own target, so it stays.
    push.UpdateTargetRegistration(Context(1.0f));
    EXPECT_EQ(push.GetRegisteredTarget(), DriverOf(0));
    EXPECT_EQ(DriverOf(0)->CountTargets(), 1);
    EXPECT_GT(push.GetDesirability(Context(1.1f)), 0.0f);
    EXPECT_EQ(push.GetChosenTarget(), DriverOf(0));
    // When the other cop leaves, its entry reads gone: the near car is free
    // but lies beyond the takeover distance (10) of the chosen target.
    Level()->RemoveGameObject(other);
    EXPECT_EQ(otherHandle.Get(), nullptr);
    EXPECT_EQ(DriverOf(1)->CountTargets(), 0);
    EXPECT_GT(push.GetDesirability(Context(1.2f)), 0.0f);
    EXPECT_EQ(push.GetChosenTarget(), DriverOf(0));
    // Within the takeover distance it may take over.
    static_cast<ai_test::TestCar*>(DriverOf(1)->GetVehicle())->Pose(NiPoint3(0, 5, 0), 0.0f, 0.0f);
    push.GetDesirability(Context(1.3f));
    EXPECT_EQ(push.GetChosenTarget(), DriverOf(1));
    // Letting go unregisters.
    push.UpdateTargetRegistration(Context(1.3f));
    EXPECT_EQ(DriverOf(0)->CountTargets(), 0);
    EXPECT_EQ(DriverOf(1)->CountTargets(), 1);
    push.Deactivate(Context(1.4f));
    EXPECT_EQ(DriverOf(1)->CountTargets(), 0);
    EXPECT_EQ(push.GetRegisteredTarget(), nullptr);
}

TEST_F(TargetGoalTest, ARemovedTargetOrChaserLeavesNoEntryBehind)
{
    CAppCopVehicleDriver* cop = Cop(NiPoint3(0, 0, 0));
    CAIGoalBashByCop bash(1.0f, cop);
    ai_test::TestCar* car = Racer(NiPoint3(0, 100, 0));
    ASSERT_GT(bash.GetDesirability(Context(1.0f)), 0.0f);
    bash.Process(Context(1.0f));
    ASSERT_EQ(bash.GetRegisteredTarget(), DriverOf(0));
    // The chased car and its driver leave: the cop's goal reads no target.
    Level()->RemoveGameObject(DriverOf(0));
    Level()->RemoveGameObject(car);
    EXPECT_EQ(bash.GetRegisteredTarget(), nullptr);
    EXPECT_EQ(bash.GetDesirability(Context(1.1f)), 0.0f);
    bash.Process(Context(1.1f));
    bash.Deactivate(Context(1.2f));

    // The chaser leaves: the chased driver counts nobody.
    m_aDrivers.clear();
    Racer(NiPoint3(0, 100, 0));
    CAppCopVehicleDriver* second = Cop(NiPoint3(0, 0, 0));
    {
        CAIGoalBashByCop goal(1.0f, second);
        goal.GetDesirability(Context(2.0f));
        goal.Process(Context(2.0f));
        EXPECT_EQ(DriverOf(0)->CountTargets(), 1);
    }
    Level()->RemoveGameObject(second);
    EXPECT_EQ(DriverOf(0)->CountTargets(), 0);
}

TEST_F(TargetGoalTest, BashSweepsAlongASlowTargetAndAimsAtAFastOne)
{
    CAppCopVehicleDriver* cop = Cop(NiPoint3(0, 0, 0));
    CAIGoalBashByCop bash(1.0f, cop);
    bash.m_fPhase = 0.0f;
    ai_test::TestCar* target = Racer(NiPoint3(500, 0, 0), 1.5707963f, 10.0f);
    // Heading +X: the sweep runs along X, from 50 behind to 50 ahead and back in 5 s.
    struct {
        float t, along;
    } sweep[] = {{0.0f, -50.0f}, {1.25f, 0.0f}, {2.5f, 50.0f}, {3.75f, 0.0f}, {5.0f, -50.0f}};
    for (const auto& s : sweep) {
        const NiPoint3 aim = bash.AimPoint(*cop, *target, Context(s.t));
        EXPECT_NEAR(aim.x - 500.0f, s.along, 1e-3f) << s.t;
        EXPECT_NEAR(aim.y, 0.0f, 1e-3f) << s.t;
    }
    target->Pose(NiPoint3(500, 0, 0), 1.5707963f, 30.0f);
    const NiPoint3 aim = bash.AimPoint(*cop, *target, Context(1.0f));
    EXPECT_NEAR(aim.x, 500.0f, 1e-4f);
    EXPECT_NEAR(aim.y, 0.0f, 1e-4f);
}

TEST_F(TargetGoalTest, ABrokenOffPushIgnoresItsTargetForTwentySeconds)
{
    CAppCopVehicleDriver* cop = Cop(NiPoint3(0, 0, 0));
    CAIGoalPush push(1.0f, cop);
    Racer(NiPoint3(0, 100, 0), 0.0f, 20.0f);
    push.Activate(Context(1.0f));
    // Close behind and as fast: pushing.
    static_cast<ai_test::TestCar*>(cop->GetVehicle())->Pose(NiPoint3(0, 0, 0), 0.0f, 20.0f);
    static_cast<ai_test::TestCar*>(DriverOf(0)->GetVehicle())->Pose(NiPoint3(0, 100, 0), 0.0f, 20.0f);
    ASSERT_GT(push.GetDesirability(Context(1.0f)), 0.0f);
    push.Process(Context(1.0f));
    EXPECT_TRUE(push.m_bPushing);
    EXPECT_TRUE(push.IsValidTarget(*DriverOf(0), Context(1.0f)));
    // The target gets away (beyond the minimum range): the push breaks off.
    static_cast<ai_test::TestCar*>(DriverOf(0)->GetVehicle())->Pose(NiPoint3(0, 400, 0), 0.0f, 20.0f);
    push.Process(Context(2.0f));
    EXPECT_FALSE(push.IsValidTarget(*DriverOf(0), Context(21.9f)));
    EXPECT_TRUE(push.IsValidTarget(*DriverOf(0), Context(22.0f)));
    EXPECT_EQ(push.GetDesirability(Context(3.0f)), 0.0f);
    // The ignored car's handle reads gone once it leaves.
    Level()->RemoveGameObject(DriverOf(0));
    EXPECT_EQ(push.m_kIgnoredTarget.Get(), nullptr);
}

TEST_F(TargetGoalTest, IrritationThresholdsAndRangesOfZero)
{
    struct {
        const char* file;
        int hits;
        bool rated;
    } cases[] = {
        {"", 2, false}, // 2 and 3: two hits rate 0
        {"", 3, true},  // three rate fully
        {"[GoalBashByOpponent]\nMinIrritationThreshold=2\nMaxIrritationThreshold=2\n", 1, false},
        {"[GoalBashByOpponent]\nMinIrritationThreshold=2\nMaxIrritationThreshold=2\n", 2, true},
        {"[GoalBashByOpponent]\nMinIrritationThreshold=2\nMaxIrritationThreshold=2\n", 5, true},
        {"[GoalBashByOpponent]\nBashRange=0\n", 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + std::to_string(c.hits));
        Ini("AICopChase_Normal.ini", c.file);
        CVoskIniFileSystem::CloseFile("data/ini/AICopChase_Normal.ini");
        CAppCopVehicleDriver* driver = Cop(NiPoint3(0, 0, 0));
        CAIGoalBashByOpponent bash(1.0f, driver);
        ai_test::TestCar* car = Racer(NiPoint3(0, 100, 0));
        for (int i = 0; i < c.hits; ++i)
            driver->GetCollisionHandler()->RecordHit(car);
        const float score = bash.RateTarget(Context(1.0f), 100.0f, *DriverOf(m_aDrivers.size() - 1));
        EXPECT_TRUE(std::isfinite(score));
        if (c.rated)
            EXPECT_NEAR(score, 1.0f - 100.0f / 800.0f, 1e-5f);
        else
            EXPECT_EQ(score, 0.0f);
    }
    // Push ranges of 0 rate 0 instead of dividing by them.
    Ini("AICopChase_Normal.ini", "[GoalPush]\nMaxSpeedDifference=0\nStartRange=0\nStartRangeBack=-1\n");
    CVoskIniFileSystem::CloseFile("data/ini/AICopChase_Normal.ini");
    CAppCopVehicleDriver* driver = Cop(NiPoint3(0, 0, 0));
    CAIGoalPush push(1.0f, driver);
    Racer(NiPoint3(0, 10, 0));
    EXPECT_EQ(push.RateTarget(Context(1.0f), 10.0f, *DriverOf(m_aDrivers.size() - 1)), 0.0f);
}

TEST_F(TargetGoalTest, ChunkDistanceWrapsByTheChunksOfTheRing)
{
    UseChunks(24);
    auto ring = ai_test::MakeRing(96, 3000.0f, 24);
    CAppCopVehicleDriver* cop = Cop(NiPoint3(0, 0, 0));
    CAIGoalPush push(1.0f, cop);
    ai_test::TestCar* target = Racer(NiPoint3(0, 0, 0));
    auto* own = static_cast<ai_test::TestCar*>(cop->GetVehicle());
    // Chunk numbers of the waypoints (four waypoints per chunk).
    struct {
        int own, target, distance;
    } cases[] = {{23, 1, 2}, {1, 23, -2}, {5, 16, 11}, {0, 0, 0}, {10, 4, -6}};
    for (const auto& c : cases) {
        own->SetCurrentWaypoint(ring[static_cast<std::size_t>(c.own * 4)]);
        target->SetCurrentWaypoint(ring[static_cast<std::size_t>(c.target * 4)]);
        EXPECT_EQ(push.ChunkDistanceTo(*target), c.distance) << c.own << " to " << c.target;
    }
    // A track driven against its numbering counts the other way; the road
    // side the cars keep has nothing to do with it.
    own->SetCurrentWaypoint(ring[23 * 4]);
    target->SetCurrentWaypoint(ring[1 * 4]);
    const struct {
        const char* settings;
        int distance;
    } modes[] = {
        {"BritishMode=1", 2}, {"FlipRoadSide=1", -2}, {"BritishMode=1\nFlipRoadSide=1", -2}, {"", 2}};
    for (const auto& m : modes) {
        CVoskRCPtr<CVoskIniFile> track =
            new CVoskIniFakeFile(VoskString("track"), VoskString("[WaypointSystem]\n") + m.settings + "\n");
        Level()->GetWaypointSystem()->ReadSettings(track.Get());
        EXPECT_EQ(push.ChunkDistanceTo(*target), m.distance) << m.settings;
    }
    // No waypoint: level.
    target->SetCurrentWaypoint(nullptr);
    EXPECT_EQ(push.ChunkDistanceTo(*target), 0);
    own->SetCurrentWaypoint(nullptr);
    for (CVoskGameObjectWaypoint* w : ring)
        delete w;
}

} // namespace
