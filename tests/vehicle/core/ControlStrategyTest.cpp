// The controller and its strategy: automatic gearbox with its limiter and
// shift pause, ABS, the drive split and traction control, and what the
// strategy writes into the car.
#include "ScriptedCar.h"
#include "vehicle/core/VehicleController.h"
#include "vehicle/core/VehicleControllerStrategy.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Feeds driver input through a controller, runs its strategy for single frames and checks the
// control record this leaves in the car. A test first sets throttle, gear, brake or steering on
// the controller and speed, revs or slip on the scripted car, then calls Frame, which updates the
// strategy with a chosen game time. No physics step runs in between, so the speed and revs stay as
// set while the strategy reacts to them. The two split tests need no car: they call the static
// drive formulas directly.
class ControlStrategyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        car = new ScriptedCar;
        // The handle keeps the car alive while car is a plain pointer for the test's use. Once
        // hold is released, car must not be used any more.
        hold = car;
        controller = new CVehicleController(car);
        strategy = new CVehicleControllerStrategy(controller.Get(), 0, 1, 0, 0);
        controller->SetStrategy(strategy.Get());
    }
    // One frame of the strategy at the time.
    void Frame(float time)
    {
        CVoskGameFrameContext context;
        context.m_fTime = time;
        context.m_fDelta = 1.0f / 60.0f;
        // Only the strategy is updated. The time counts for the shift pause, so a test chooses it
        // freely to jump over the pause or to step through it.
        strategy->Update(context);
    }

    ScriptedCar* car = nullptr;
    CVoskGameObjectHandle hold;
    CVoskRCPtr<CVehicleController> controller;
    CVoskRCPtr<CVehicleControllerStrategy> strategy;
};

TEST_F(ControlStrategyTest, LimiterCutsTheThrottleOverTheLastThreeMetresPerSecond)
{
    // The limit is (top speed - speed) / 3, held between 0 and 1: at 48.5 of 50 m/s this gives 1.5
    // / 3 = 0.5, at 47 exactly 1, at 50.5 it is negative and becomes 0. A throttle of 0.99 at 48.5
    // drops to 0, while 0.6 at 40 is outside the range and passes unchanged.
    struct Case {
        float throttle, speed, expected;
    };
    // Top speed 50 m/s; only full throttle is eased, anything less is cut.
    const Case cases[] = {{0.99f, 48.5f, 0.0f},
                          {1.0f, 48.5f, 0.5f},
                          {1.0f, 50.5f, 0.0f},
                          {1.0f, 47.0f, 1.0f},
                          {0.6f, 40.0f, 0.6f}};
    for (const Case& c : cases) {
        controller->SetGear(2);
        controller->SetThrottle(c.throttle);
        // 3000 revs lie between the shift points of 1000 and 5800, so the gearbox leaves gear 2
        // alone and only the limiter acts.
        car->Set(c.speed, 3000.0f);
        Frame(1.0f);
        EXPECT_NEAR(car->GetControlRecord().m_fThrottle, c.expected, 1e-5f)
            << c.throttle << " at " << c.speed;
        EXPECT_EQ(car->GetControlRecord().m_iGear, 2);
    }
    // Reverse: -75 km/h for a reverse top speed of 0.
    controller->SetGear(0);
    controller->SetThrottle(1.0f);
    car->Set(-20.0f, 3000.0f);
    Frame(1.0f);
    // 75 km/h is 20.83 m/s, so 0.83 m/s are left at -20 and the throttle becomes 0.83 / 3, about
    // 0.28.
    EXPECT_NEAR(car->GetControlRecord().m_fThrottle, (-20.0f + 75.0f / 3.6f) / 3.0f, 1e-4f);
    EXPECT_EQ(car->GetControlRecord().m_iGear, 0);
}

TEST_F(ControlStrategyTest, GearboxShiftsByRevsOnceEveryPauseAndNeverInNeutral)
{
    controller->SetThrottle(0.5f);
    // Top gear (count - 1) at high revs: no higher gear, the throttle goes.
    controller->SetGear(4);
    // 5900 revs are above the upshift point of 6000 - 200, and 10 m/s is far below the top speed,
    // so it is the missing gear that takes the throttle away, not the speed limiter.
    car->Set(10.0f, 5900.0f);
    Frame(0.0f);
    EXPECT_EQ(car->GetControlRecord().m_iGear, 4);
    EXPECT_FLOAT_EQ(car->GetControlRecord().m_fThrottle, 0.0f);

    // Low revs: never below the first forward gear; neutral stays neutral.
    for (std::int32_t gear : {1, 2}) {
        controller->SetGear(gear);
        // Each gear gets the revs that would tempt it to shift: neutral (1) revs far above the
        // upshift point, the first forward gear (2) revs below the downshift point.
        car->Set(1.0f, gear == 1 ? 9000.0f : 500.0f);
        Frame(5.0f);
        // A second frame, one second later, is past both the timer's first query and the 0.75 s
        // pause, so only the gear rule can hold the gear.
        Frame(6.0f);
        EXPECT_EQ(car->GetControlRecord().m_iGear, gear);
    }

    // The upshift condition every frame: the first query starts the fresh
    // timer, the next shifts; then 0.75 s from the restarted timer's first query.
    CVoskRCPtr<CVehicleControllerStrategy> fresh =
        new CVehicleControllerStrategy(controller.Get(), 0, 1, 0, 0);
    controller->SetStrategy(fresh.Get());
    strategy = fresh;
    controller->SetThrottle(0.5f);
    controller->SetGear(2);
    car->Set(10.0f, 5900.0f);
    const float dt = 1.0f / 60.0f;
    Frame(10.0f);
    EXPECT_EQ(car->GetControlRecord().m_iGear, 2);
    Frame(10.0f + dt);
    EXPECT_EQ(car->GetControlRecord().m_iGear, 3);
    float t = 10.0f + 2 * dt; // the restarted timer's first query
    const float firstQuery = t;
    // The time limit ends the loop if the shift never comes; the check for gear 4 then fails
    // instead of the test hanging.
    while (car->GetControlRecord().m_iGear == 3 && t < 12.0f) {
        Frame(t);
        t += dt;
    }
    EXPECT_EQ(car->GetControlRecord().m_iGear, 4);
    // t has already moved one step past the frame that shifted, so t - dt is the time of the
    // shift. The two steps of slack above 0.75 s allow for the frame grid and float rounding.
    EXPECT_GT(t - dt - firstQuery, 0.75f);
    EXPECT_LT(t - dt - firstQuery, 0.75f + 2 * dt);
}

TEST_F(ControlStrategyTest, AbsEasesSlippingWheelsToAFifthOfThePedal)
{
    car->LockWheels();
    // LockWheels makes the slip by a step of the physical vehicle with standing wheels at speed
    // 10; it does not write the wheel states that SetSlip sets. The assert makes sure the wheels
    // really slip before the brakes are judged.
    ASSERT_FLOAT_EQ(car->physical->GetWheelSlip(0), -1.0f);
    controller->SetBrake(0.8f);
    Frame(0.0f);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(car->GetControlRecord().m_afBrake[i], 0.16f, 1e-6f) << i;
    EXPECT_TRUE(strategy->GetBrakingStrategy()->IsActive());

    controller->SetBrake(0.0f);
    Frame(0.0f);
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(car->GetControlRecord().m_afBrake[i], 0.0f);
    EXPECT_FALSE(strategy->GetBrakingStrategy()->IsActive());
}

TEST(DriveSplitTest, FrontShareMovesFromLowTowardsHighEitherWay)
{
    struct Case {
        float q, a, b, c, d, front;
    };
    // The share runs from a to b as q goes from c to d and stays constant outside; each front
    // wheel gets half of it. For q = 0.5 between 0.2 and 0.6 it is 0.4 + 0.75 x 0.4 = 0.7, so 0.35
    // a wheel. With c equal to d the share jumps: a at q = 0.3, b just above it, without a
    // division by zero.
    const Case cases[] = {
        {0.1f, 0.8f, 0.4f, 0.2f, 0.6f, 0.4f},  {0.4f, 0.8f, 0.4f, 0.2f, 0.6f, 0.3f},
        {0.9f, 0.8f, 0.4f, 0.2f, 0.6f, 0.2f},  {0.4f, 0.4f, 0.8f, 0.2f, 0.6f, 0.3f},
        {0.5f, 0.4f, 0.8f, 0.2f, 0.6f, 0.35f}, {0.3f, 0.6f, 0.2f, 0.3f, 0.3f, 0.3f},
        {0.31f, 0.6f, 0.2f, 0.3f, 0.3f, 0.1f},
    };
    for (const Case& c : cases) {
        float out[4];
        CDefaultDriveSystemStrategy::Split(c.q, c.a, c.b, c.c, c.d, out);
        EXPECT_NEAR(out[0], c.front, 1e-5f) << c.q << " " << c.a << " -> " << c.b;
        EXPECT_FLOAT_EQ(out[0], out[1]);
        // Each rear wheel gets half of what the front leaves, so the four shares add up to 1.
        EXPECT_NEAR(out[2], 0.5f - c.front, 1e-5f);
        EXPECT_FLOAT_EQ(out[2], out[3]);
    }
}

TEST(DriveSplitTest, TractionControlMovesDriveFromSlippingToGrippingWheels)
{
    const float drive[4] = {0.25f, 0.25f, 0.25f, 0.25f};
    // Wheel 0 is above 0.25 and starts the control. Wheel 3 with 0.1 would not start it but is
    // then eased as well, while the negative slip of wheel 2 counts as grip.
    const float slip[4] = {0.5f, 0.0f, -0.3f, 0.1f};
    float out[4];
    EXPECT_TRUE(CTCSDriveSystemStrategy::Apply(drive, slip, out));
    // Wheel 0 keeps half, wheel 3 nine tenths; the two gripping share the rest.
    const float freed = 0.125f + 0.025f;
    EXPECT_NEAR(out[0], 0.125f, 1e-6f);
    EXPECT_NEAR(out[3], 0.225f, 1e-6f);
    EXPECT_NEAR(out[1], 0.25f + freed / 2, 1e-6f);
    EXPECT_NEAR(out[2], 0.25f + freed / 2, 1e-6f);
    const float calm[4] = {0.1f, 0.1f, 0.1f, 0.1f};
    EXPECT_FALSE(CTCSDriveSystemStrategy::Apply(drive, calm, out)) << "no wheel above 0.25";
}

TEST_F(ControlStrategyTest, SelectedDriveSystemReachesTheRecord)
{
    car->Set(20.0f, 3000.0f); // speed ratio 0.4: front share 0.6
    Frame(0.0f);
    EXPECT_NEAR(car->GetControlRecord().m_afDrive[0], 0.3f, 1e-5f);
    strategy->SelectDriveSystem(1);
    // Only this wheel slips, so its 0.3 from the split is halved to 0.15.
    car->SetSlip(0, 0.5f);
    Frame(0.0f);
    EXPECT_NEAR(car->GetControlRecord().m_afDrive[0], 0.15f, 1e-5f) << "traction control over the split";
    EXPECT_TRUE(strategy->GetDriveSystem(1)->IsActive());
    strategy->SelectDriveSystem(7);
    EXPECT_EQ(strategy->GetActiveDriveSystem(), 1) << "no such entry";
}

TEST_F(ControlStrategyTest, ResetKeepsFlagBAndWritesInputAndRecord)
{
    controller->SetControlFlagB(1);
    controller->SetControlFlagA(1);
    controller->SetHandbrakeFlag(1);
    controller->SetSteering(-0.4f);
    controller->SetTurbo(true);
    controller->SetSecondAxis(2.0f);
    Frame(0.0f);
    EXPECT_FLOAT_EQ(car->GetControls().m_fSecondAxis, 2.0f) << "the input is not clamped";
    EXPECT_FLOAT_EQ(car->GetControlRecord().m_fSecondAxis, 1.0f);
    EXPECT_FLOAT_EQ(car->GetControlRecord().m_fTurboAmount, 1.0f);
    controller->ResetControls();
    // The reset reaches the car's input only with the next strategy update, so a frame must run
    // before the input is read.
    Frame(0.0f);
    const VehicleControlInput& in = car->GetControls();
    EXPECT_EQ(in.m_ucFlagB, 1);
    EXPECT_EQ(in.m_ucFlagA, 0);
    EXPECT_EQ(in.m_ucHandbrake, 0);
    EXPECT_EQ(in.m_iGear, 1);
    EXPECT_FLOAT_EQ(in.m_fSteering, 0.0f);
    EXPECT_FLOAT_EQ(in.m_fClutch, 1.0f);

    // Aided steering: the assist follows the steering's size.
    CVoskRCPtr<CVehicleControllerStrategy> aided =
        new CVehicleControllerStrategy(controller.Get(), 2, 0, 1, 0);
    controller->SetStrategy(aided.Get());
    controller->SetSteering(-0.7f);
    controller->SetGear(-3);
    aided->Update(CVoskGameFrameContext());
    EXPECT_FLOAT_EQ(car->GetControlRecord().m_fSteeringAssist, 0.7f);
    EXPECT_EQ(car->GetControlRecord().m_iGear, 0) << "manual gearbox: a negative gear is reverse";
}

TEST_F(ControlStrategyTest, StrategyOutlivesItsCar)
{
    controller->SetThrottle(1.0f);
    // Dropping the test's handle destroys the car, while the controller and strategy live on.
    hold.Release();
    Frame(0.0f); // the controller's weak link reads null: nothing to write
    EXPECT_EQ(strategy->GetVehicle(), nullptr);
}

} // namespace
