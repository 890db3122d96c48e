// Cut-off and hinder: which cars they pick, and that without one they leave
// the controls alone; break-free: when a stuck car is respawned by its
// distance to the human player, and that an overturned one goes from the
// end of an attempt straight to a respawn.
#include "../CopTestSupport.h"

#include "ai/goals/AIGoalBlocking.h"

#include <gtest/gtest.h>

namespace {

class TestAIDriver : public CAIVehicleDriver {
public:
    TestAIDriver() : CAIVehicleDriver(VoskString("rival"), nullptr) {}
    void SetUpsideDownTime(float t) { m_fUpsideDownTime = t; }
};

class BlockingGoalTest : public ai_test::CopFilesTest {
protected:
    TestAIDriver* Rival(ai_test::TestCar* car = nullptr)
    {
        auto* driver = new TestAIDriver;
        if (car) {
            Level()->AddGameObject(car);
            driver->SetVehicle(car);
            Level()->AddGameObject(driver);
            CVoskRCPtr<CVehicleController> controller = new CVehicleController(car);
            controller->SetStrategy(new CVehicleControllerStrategy(controller.Get(), 0, 1, 0, 0));
            driver->SetController(controller.Get());
        } else {
            AddCar(driver, "rival");
        }
        // The rival is no racer of its own goals' lists here.
        Level()->RemoveDriver(driver);
        return driver;
    }
};

TEST_F(BlockingGoalTest, CutoffAndHinderPickTheirCarsAndLeaveTheControlsWithoutOne)
{
    TestAIDriver* rival = Rival();
    CAIGoalCutoff cutoff(1.0f, rival);
    CAIGoalHinder hinder(1.0f, rival);
    // Own car at the origin facing +Y, standing; cars behind (negative y) or to the side.
    struct {
        NiPoint3 at;
        float speed;
        float cutoffScore, hinderScore;
    } cases[] = {
        {NiPoint3(0, -199, 0), 0.0f, 0.99f, 0.25f}, // near cut-off's best place; standing alike: b = 5 / 20
        {NiPoint3(0, -150, 0), 0.0f, 0.5f, 0.25f},  //
        {NiPoint3(0, -99, 0), 0.0f, 0.0f, 0.25f},   // less than 100 behind: no cut-off
        {NiPoint3(101, -150, 0), 0.0f, 0.0f, 0.0f}, // more than 100 to the side
        {NiPoint3(0, -100, 0), -5.0f, 0.0f, 0.0f},  // five slower: no hinder
        {NiPoint3(0, -100, 0), 10.0f, 0.0f, 0.75f}, // faster: hinder
    };
    for (const auto& c : cases) {
        ai_test::TestCar* car = Racer(c.at, 0.0f, c.speed);
        EXPECT_NEAR(cutoff.GetDesirability(Context(1.0f)), c.cutoffScore, 1e-5f) << c.at.x << "," << c.at.y;
        EXPECT_NEAR(hinder.GetDesirability(Context(1.0f)), c.hinderScore, 1e-5f) << c.at.x << "," << c.at.y;
        EXPECT_EQ(cutoff.GetTarget() != nullptr, c.cutoffScore > 0.0f);
        Level()->RemoveGameObject(DriverOf(m_aDrivers.size() - 1));
        Level()->RemoveGameObject(car);
    }
    // No target: a frame of either goal writes nothing.
    EXPECT_EQ(cutoff.GetDesirability(Context(2.0f)), 0.0f);
    EXPECT_EQ(hinder.GetDesirability(Context(2.0f)), 0.0f);
    CVehicleControllerStrategy& controls = Controls(rival);
    controls.m_fSteering = 0.3f;
    controls.m_fThrottle = 0.7f;
    controls.m_fBrake = 0.2f;
    cutoff.Process(Context(2.0f));
    hinder.Process(Context(2.0f));
    EXPECT_FLOAT_EQ(controls.m_fSteering, 0.3f);
    EXPECT_FLOAT_EQ(controls.m_fThrottle, 0.7f);
    EXPECT_FLOAT_EQ(controls.m_fBrake, 0.2f);
}

// Frames of 0.25 s until the first respawn; -1 when none within the limit.
float FirstRespawn(CAIGoalBreakFree& goal, ai_test::CountingRespawnCar& car, float limit)
{
    goal.m_bActive = true;
    goal.Activate(CVoskGameFrameContext());
    const int before = car.respawns;
    for (float t = 0.25f; t <= limit; t += 0.25f) {
        CVoskGameFrameContext context;
        context.m_fTime = t;
        context.m_fDelta = 0.25f;
        context.m_pkLevel = car.GetLevel();
        goal.Process(context);
        if (car.respawns > before)
            return t;
    }
    return -1.0f;
}

TEST_F(BlockingGoalTest, BreakFreeRespawnsByTheDistanceToThePlayer)
{
    struct {
        bool player;
        std::int32_t progress; // own progress minus the player's (chunks)
        float respawnAt;
    } cases[] = {
        {false, 0, 0.25f},  // no player: at once (respawn time behind 0)
        {true, -13, 0.25f}, // 13 behind: at once
        {true, -12, 10.0f}, // in range: after 10 s
        {true, 14, 10.0f},  //
        {true, 15, 15.0f},  // 15 ahead: after 15 s
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.progress);
        auto* car = new ai_test::CountingRespawnCar;
        TestAIDriver* rival = Rival(car);
        car->GetRaceInfo().m_iChunkProgress = 100 + c.progress;
        if (c.player)
            Racer(NiPoint3(0, 500, 0), 0.0f, 0.0f, true)->GetRaceInfo().m_iChunkProgress = 100;
        CAIGoalBreakFree goal(1.0f, rival);
        EXPECT_FLOAT_EQ(FirstRespawn(goal, *car, 20.0f), c.respawnAt);
        Level()->RemoveGameObject(rival);
        Level()->RemoveGameObject(car);
        for (std::size_t i = 0; i < m_aDrivers.size(); ++i)
            if (CVehicleDriver* driver = DriverOf(i)) {
                CVoskGameObject* vehicle = driver->GetVehicle();
                Level()->RemoveGameObject(driver);
                Level()->RemoveGameObject(vehicle);
            }
        m_aDrivers.clear();
    }
}

TEST_F(BlockingGoalTest, AnOverturnedCarGoesFromTheEndOfAnAttemptToARespawn)
{
    Ini("AI.ini", "[GoalBreakFree]\nUseRespawn=0\nAttemptTime=4\nMaxUpsideDownTime=2\n");
    auto* car = new ai_test::CountingRespawnCar;
    TestAIDriver* rival = Rival(car);
    CAIGoalBreakFree goal(1.0f, rival);
    EXPECT_FLOAT_EQ(rival->m_fUpsideDownLimit, 2.0f) << "the goal's file steers the driver's limit";
    rival->SetUpsideDownTime(3.0f);
    EXPECT_EQ(goal.GetDesirability(Context(0.0f)), 1.0f);
    // Reversing for 2 s, driving on until 4 s, over; the next frame respawns.
    EXPECT_FLOAT_EQ(FirstRespawn(goal, *car, 10.0f), 4.25f);
    EXPECT_EQ(goal.m_iState, CAIGoalBreakFree::STATE_OVER);
    EXPECT_EQ(rival->GetUpsideDownTime(), 0.0f);
    // Upright again: the next attempt reverses.
    goal.Process(Context(4.5f, 0.25f));
    EXPECT_EQ(goal.m_iState, CAIGoalBreakFree::STATE_REVERSING);
}

} // namespace
