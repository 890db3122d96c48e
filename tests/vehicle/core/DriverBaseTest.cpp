// The driver base: race states from the level, the stuck and upside-down
// timers, targets, stopping, and a driver that runs before its controller
// and strategy exist.
#include "ScriptedCar.h"
#include "level/RaceGameLevel.h"
#include "vehicle/core/VehicleController.h"
#include "vehicle/core/VehicleControllerStrategy.h"
#include "vehicle/core/VehicleDriver.h"

#include <gtest/gtest.h>

namespace {

// A strategy that reverses with the brake (as the player's does).
class BrakeReverses : public CVehicleControllerStrategy {
public:
    using CVehicleControllerStrategy::CVehicleControllerStrategy;
    // Tells the driver that a pressed brake would drive a standing car backwards, so stopping must
    // leave the brake alone.
    bool UsesBrakeAsReverse() const override { return true; }
};

// A race level with a scripted car and a driver whose controller and strategy are already joined.
// The level owns the car and the driver, so both plain pointers end with it in TearDown. The
// driver is not given the car by SetVehicle here; the test that needs the car updated in the
// driver's turn does that itself.
class DriverBaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        level = new CRaceGameLevel(nullptr, 0);
        level->SetPhysicsEnabled(true);
        car = new ScriptedCar;
        level->AddGameObject(car);
        driver = new CVehicleDriver(VoskString("driver"), nullptr);
        level->AddGameObject(driver);
        controller = new CVehicleController(car);
        controller->SetStrategy(new CVehicleControllerStrategy(controller.Get(), 0, 1, 0, 0));
        driver->SetController(controller.Get());
    }
    void TearDown() override { level.Release(); }

    void Run(float seconds)
    {
        // The small margin keeps the rounding of the summed 0.1 steps from adding a frame:
        // Run(0.1f) is one update and Run(2.0f) twenty.
        for (float t = 0.0f; t < seconds - 1e-4f; t += 0.1f) {
            CVoskGameFrameContext context;
            context.m_fDelta = 0.1f;
            driver->Update(context);
        }
    }

    CVoskRCPtr<CRaceGameLevel> level;
    ScriptedCar* car = nullptr;
    CVehicleDriver* driver = nullptr;
    CVoskRCPtr<CVehicleController> controller;
};

TEST_F(DriverBaseTest, TimersRunOnlyWhileRacing)
{
    car->SetPose(NiPoint3(0, 0, 0), true);
    level->SetRaceRunning(0);
    Run(2.0f);
    EXPECT_FLOAT_EQ(driver->GetUpsideDownTime(), 0.0f) << "before the start";
    level->SetRaceRunning(1);
    // Twenty frames run but nineteen are counted, 19 x 0.1 = 1.9 s.
    Run(2.0f);
    // The first racing frame still follows a not-running one.
    EXPECT_NEAR(driver->GetUpsideDownTime(), 1.9f, 1e-4f);
    EXPECT_FLOAT_EQ(driver->GetStuckTime(), 0.0f) << "upside down is not stuck";

    // Creeping 30 units in 10 s never gets 33 units away: stuck all along.
    car->SetPose(NiPoint3(0, 0, 0), false);
    Run(0.1f);
    for (int i = 1; i <= 100; ++i) {
        // Moving the car a little every frame shows that the timer goes by the distance from a
        // kept place and not by standing still.
        car->SetPose(NiPoint3(0.3f * i, 0, 0), false);
        Run(0.1f);
    }
    EXPECT_NEAR(driver->GetStuckTime(), 10.0f, 0.15f);
    EXPECT_FLOAT_EQ(driver->GetUpsideDownTime(), 0.0f);
    // 40 units from the start is beyond the 33 that count as getting away, so the stuck time falls
    // back to 0 within one frame.
    car->SetPose(NiPoint3(40, 0, 0), false);
    Run(0.1f);
    EXPECT_FLOAT_EQ(driver->GetStuckTime(), 0.0f) << "moved on";
}

TEST_F(DriverBaseTest, StateFollowsTheRaceAndTheCar)
{
    struct Case {
        std::int32_t running;
        bool physics;
        float damage;
        std::int32_t state;
    };
    // The state is 0 without a running race or without physics, 1 while racing, 4 for a wreck and
    // 3 once the race value is 2. The fifth case shows the order: after the race a wrecked car
    // still gives 3, not 4.
    const Case cases[] = {{0, true, 0.0f, 0}, {1, false, 0.0f, 0}, {1, true, 0.0f, 1},
                          {1, true, 1.0f, 4}, {2, true, 1.0f, 3},  {2, true, 0.0f, 3}};
    for (const Case& c : cases) {
        level->SetRaceRunning(c.running);
        level->SetPhysicsEnabled(c.physics);
        car->SetDamage(c.damage);
        EXPECT_EQ(driver->ComputeState(), c.state) << c.running << " " << c.damage;
    }
}

TEST_F(DriverBaseTest, TargetsKeepTheFourFixedSlots)
{
    CVoskGameObjectHandle other(new CVehicle(VoskString("other"), nullptr));
    driver->AddTarget(other.Get());
    driver->AddTarget(other.Get());
    // The four fixed slots count as entries even when empty, and the second AddTarget of the same
    // car adds none: 4 + 1 = 5. CountTargets leaves the empty slots out.
    EXPECT_EQ(driver->GetTargetEntryCount(), 5u);
    EXPECT_EQ(driver->CountTargets(), 1);
    driver->RemoveTarget(other.Get());
    EXPECT_EQ(driver->GetTargetEntryCount(), 4u);
    EXPECT_EQ(driver->CountTargets(), 0);
}

TEST_F(DriverBaseTest, StopBrakesAtAStandstillAndHandbrakesWhileRolling)
{
    const CVoskGameFrameContext context;
    // 0.05 counts as standing and 0.2 further down as rolling, so the limit lies between them.
    car->Set(0.05f, 1000.0f);
    driver->StopDriving(context);
    CVehicleControllerStrategy* strategy = controller->GetStrategy();
    // The stop writes into the strategy's own fields; no strategy update is needed to see it.
    EXPECT_FLOAT_EQ(strategy->m_fBrake, 1.0f);
    EXPECT_EQ(strategy->m_ucHandbrake, 0);
    EXPECT_EQ(strategy->m_iGear, 1);
    car->Set(0.2f, 1000.0f);
    driver->StopVehicle(context, 0.3f);
    EXPECT_EQ(strategy->m_ucHandbrake, 1);
    EXPECT_FLOAT_EQ(strategy->m_fBrake, 0.0f);
    EXPECT_FLOAT_EQ(strategy->m_fSteering, 0.3f);

    controller->SetStrategy(new BrakeReverses(controller.Get(), 0, 1, 0, 0));
    car->Set(0.05f, 1000.0f);
    driver->StopDriving(context);
    // Read through the controller again, because the local pointer still means the strategy that
    // was replaced.
    EXPECT_FLOAT_EQ(controller->GetStrategy()->m_fBrake, 0.0f) << "the brake would reverse";
}

TEST_F(DriverBaseTest, ControlsReachThePhysicsInTheDriversTurnOnlyWhileItRuns)
{
    // With the car assigned, the driver updates it in its own turn of the level's update.
    driver->SetVehicle(car);
    level->SetRaceRunning(1);
    controller->SetSteering(0.4f);
    CVoskGameFrameContext context;
    context.m_pkLevel = level.Get();
    context.m_fDelta = 1.0f / 60.0f;
    level->SetPhysicsEnabled(false);
    level->Update(context);
    EXPECT_FLOAT_EQ(car->car->steering, 0.0f) << "physics not running: no controls applied";
    level->SetPhysicsEnabled(true);
    level->Update(context);
    // Handed over in this frame, for the physics step of the next.
    EXPECT_FLOAT_EQ(car->car->steering, 0.4f);
    // An equal stamp shows that the car was updated in this very frame of the level.
    EXPECT_EQ(car->GetUpdateStamp(), level->GetFrameCounter()) << "updated once, in the driver's turn";
}

TEST_F(DriverBaseTest, DriverWithoutControllerOrCarTouchesNothing)
{
    // This driver is not added to the level and gets neither car nor controller, so every call
    // below has to cope with both missing.
    CVoskGameObjectHandle hold(new CVehicleDriver(VoskString("early"), nullptr));
    auto* early = static_cast<CVehicleDriver*>(hold.Get());
    level->SetRaceRunning(1);
    early->Update(CVoskGameFrameContext());
    EXPECT_EQ(early->GetState(), 1);
    EXPECT_FALSE(early->VehicleHasFinished());
    EXPECT_FALSE(early->IsVehicleWrecked());
    early->StopDriving(CVoskGameFrameContext());
}

} // namespace
