// The handling model's own rules on a scripted car system (no kit).
#include "../FakeCarSystem.h"
#include "vehicle/physics/PhysicalVehicle.h"
#include "vehicle/physics/VehicleCarSystem.h"
#include "vehicle/physics/VehicleDriveTrain.h"
#include "vehicle/physics/WheelInfo.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Checks the handling arithmetic without a simulation: a fake car system supplies speed, sideways
// motion, wheel spin and ground contact, and records what the vehicle sends back. A test sets the
// fake's fields, runs UpdateDriving for a frame or more, then reads the vehicle's results or the
// fake's counters. The vehicle keeps state between updates (locks, friction, engine speed), so the
// order of the updates within a test matters.
class HandlingRulesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CPhysicalVehicleTemplate t;
        t.ApplyBuiltInValues();
        // The pointer is kept after the vehicle gets it, so that tests can change the inputs and
        // read the recorded calls between updates.
        m_pkCar = new FakeCarSystem();
        const float radii[4] = {0.5f, 0.5f, 0.5f, 0.5f};
        m_kVehicle.BuildWithCarSystem(t, m_pkCar, radii);
    }
    static SVehicleControls Controls(float throttle, std::int32_t gear)
    {
        SVehicleControls c;
        c.m_fThrottle = throttle;
        c.m_iGear = gear;
        for (float& s : c.m_afDriveShare)
            s = 0.25f;
        return c;
    }
    CPhysicalVehicle m_kVehicle;
    FakeCarSystem* m_pkCar = nullptr;
};

TEST_F(HandlingRulesTest, NeutralRevsUpAndFallsBackTo400)
{
    CPhysicalVehicleTemplate t;
    t.ApplyBuiltInValues();
    // With a ratio of 0 no engine torque gets through to the wheels, so the engine revs freely
    // while the drive torques below stay exactly 0.
    t.m_afGearRatios[0] = 0.0f; // gear 0 is neutral here
    CPhysicalVehicle vehicle;
    auto* car = new FakeCarSystem();
    const float radii[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    vehicle.BuildWithCarSystem(t, car, radii);
    for (int i = 0; i < 30; ++i)
        vehicle.UpdateDriving(Controls(1.0f, 0), 1.0f / 60.0f);
    const float revved = vehicle.GetDriveTrain()->GetEngineSpeed();
    EXPECT_GT(revved, 1000.0f);
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(vehicle.GetDriveTrain()->GetDriveTorque(i), 0.0f);
    // Ten seconds without throttle is long enough for the engine to reach its idle floor, so the
    // check can ask for 400 exactly rather than a band.
    for (int i = 0; i < 600; ++i)
        vehicle.UpdateDriving(Controls(0.0f, 0), 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(vehicle.GetDriveTrain()->GetEngineSpeed(), 400.0f);
}

TEST_F(HandlingRulesTest, BrakesAtRestLockAndThrottleReleasesOnlyOnChange)
{
    SVehicleControls c = Controls(0.0f, 1);
    for (float& b : c.m_afBrake)
        b = 1.0f;
    m_kVehicle.UpdateDriving(c, 1.0f / 60.0f);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(m_pkCar->locked[i]) << i;
    // The same brakes a second time must not call the car system again: locks are sent only when
    // their state changes.
    const int calls = m_pkCar->fixCalls;
    m_kVehicle.UpdateDriving(c, 1.0f / 60.0f);
    EXPECT_EQ(m_pkCar->fixCalls, calls);
    c = Controls(1.0f, 1);
    m_kVehicle.UpdateDriving(c, 1.0f / 60.0f); // brake 0: released
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(m_pkCar->locked[i]) << i;
    // The handbrake locks the rear pair, wheels 2 and 3, even at full throttle, and leaves the
    // front pair rolling.
    c.m_ucHandbrake = 1;
    m_kVehicle.UpdateDriving(c, 1.0f / 60.0f);
    EXPECT_FALSE(m_pkCar->locked[0]);
    EXPECT_FALSE(m_pkCar->locked[1]);
    EXPECT_TRUE(m_pkCar->locked[2]);
    EXPECT_TRUE(m_pkCar->locked[3]);
}

TEST_F(HandlingRulesTest, GearRequestsAreClampedToTheBox)
{
    // The built-in gears run from 0 to 5: a request of 99 ends at 5 and one of -4 at 0.
    m_kVehicle.UpdateDriving(Controls(0.5f, 99), 1.0f / 60.0f);
    EXPECT_EQ(m_kVehicle.GetDriveTrain()->GetCurrentGear(), 5);
    m_kVehicle.UpdateDriving(Controls(0.5f, -4), 1.0f / 60.0f);
    EXPECT_EQ(m_kVehicle.GetDriveTrain()->GetCurrentGear(), 0);
}

TEST_F(HandlingRulesTest, TurboFadesToNothingAtTheLimit)
{
    SVehicleControls c = Controls(1.0f, 1);
    c.m_fTurbo = 1.0f;
    // The limit is given in km/h and the fake's speed is in m/s, hence the division by 3.6.
    const float limit = m_kVehicle.GetForwardSpeedLimit() / 3.6f;
    m_pkCar->speed = 0.5f * limit;
    m_kVehicle.UpdateDriving(c, 1.0f / 60.0f);
    // The push shrinks in a straight line with speed: half the limit leaves the factor 0.5, which
    // makes 9000.
    EXPECT_NEAR(m_kVehicle.GetChassisForce().y, 0.9f * 0.5f * 20.0f * 1000.0f, 1.0f);
    m_pkCar->speed = 0.999f * limit;
    m_kVehicle.UpdateDriving(c, 1.0f / 60.0f);
    // At 0.999 of the limit the factor is 0.001 and the push about 18, under the bound of 36 used
    // here.
    EXPECT_LT(m_kVehicle.GetChassisForce().y, 0.9f * 0.002f * 20.0f * 1000.0f);
    m_pkCar->speed = limit;
    m_kVehicle.UpdateDriving(c, 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(m_kVehicle.GetChassisForce().y, 0.0f);
}

// The turbo amount scales the push as it comes (the computer drivers send
// up to 2); one that is no number pushes nothing.
TEST_F(HandlingRulesTest, TurboAmountScalesThePushUnclamped)
{
    const float limit = m_kVehicle.GetForwardSpeedLimit() / 3.6f;
    m_pkCar->speed = 0.5f * limit;
    // At half the limit an amount of 2 gives 18000 and 0.5 gives 4500. An amount of 0.05 would
    // give 450 by the same rule, yet 0 is expected: very small amounts are cut off, not scaled.
    struct {
        float turbo, force;
    } cases[] = {{2.0f, 0.9f * 0.5f * 2.0f * 20.0f * 1000.0f},
                 {0.5f, 0.9f * 0.5f * 0.5f * 20.0f * 1000.0f},
                 {0.05f, 0.0f},
                 {std::nanf(""), 0.0f}};
    for (const auto& c : cases) {
        SVehicleControls full = Controls(1.0f, 1);
        full.m_fTurbo = c.turbo;
        m_kVehicle.UpdateDriving(full, 1.0f / 60.0f);
        EXPECT_NEAR(m_kVehicle.GetChassisForce().y, c.force, 1.0f) << "full record, turbo " << c.turbo;
        // The short record has to give the same push as the full one, so both entry points are
        // held to the same table.
        SVehicleControlsSimple simple;
        InitVehicleControls(simple);
        simple.m_fThrottle = 1.0f;
        simple.m_iGear = 1;
        simple.m_fTurbo = c.turbo;
        m_kVehicle.UpdateDrivingSimple(simple, 1.0f / 60.0f);
        EXPECT_NEAR(m_kVehicle.GetChassisForce().y, c.force, 1.0f) << "short record, turbo " << c.turbo;
    }
}

TEST_F(HandlingRulesTest, NegativeDownforceBWithAWheelInTheAir)
{
    CPhysicalVehicleTemplate t;
    t.ApplyBuiltInValues();
    t.m_fDownforceB = -2.0f;
    CPhysicalVehicle vehicle;
    auto* car = new FakeCarSystem();
    car->contact[3] = false;
    car->speed = 30.0f;
    const float radii[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    vehicle.BuildWithCarSystem(t, car, radii);
    vehicle.UpdateDriving(Controls(0.0f, 1), 1.0f / 60.0f);
    // The negative setting arrives as a positive 2000, with only three wheels on the ground.
    EXPECT_FLOAT_EQ(car->downforce, 2.0f * 1000.0f);
}

TEST_F(HandlingRulesTest, FrictionIsResentOnlyAfterASlipChange)
{
    m_pkCar->speed = 10.0f;
    m_pkCar->sideways = 0.05f; // slip 0.005: below the step
    m_kVehicle.UpdateDriving(Controls(0.0f, 1), 1.0f / 60.0f);
    EXPECT_EQ(m_pkCar->frictionCalls, 0);
    // The slip is now 1/10 = 0.1, past the step, so friction is sent once for each of the four
    // wheels.
    m_pkCar->sideways = 1.0f;
    m_kVehicle.UpdateDriving(Controls(0.0f, 1), 1.0f / 60.0f);
    EXPECT_EQ(m_pkCar->frictionCalls, 4);
    EXPECT_NEAR(m_kVehicle.GetSlipAngle(0), std::atan(0.1f), 1e-5f);
}

TEST_F(HandlingRulesTest, WheelSpinFollowsTheWheelAgainstTheCar)
{
    m_pkCar->speed = 10.0f;
    // The rim runs at 22 * 0.5 = 11 m/s against the car's 10. If 1 m/s too fast counts 0.2, 10 m/s
    // too slow would count -2 in proportion; the locked wheel is expected at -1.
    m_pkCar->omega[0] = 10.0f / 0.5f + 2.0f; // 1 m/s faster: spin 0.2
    m_pkCar->omega[1] = 0.0f;                // locked at 10 m/s: -1
    m_pkCar->omega[2] = 10.0f / 0.5f;        // rolling: 0
    m_pkCar->contact[3] = false;
    m_kVehicle.UpdateDriving(Controls(0.0f, 1), 1.0f / 60.0f);
    EXPECT_NEAR(m_kVehicle.GetWheelSpin(0), 0.2f, 1e-4f);
    EXPECT_FLOAT_EQ(m_kVehicle.GetWheelSpin(1), -1.0f);
    EXPECT_FLOAT_EQ(m_kVehicle.GetWheelSpin(2), 0.0f);
    EXPECT_FLOAT_EQ(m_kVehicle.GetWheelSpin(3), 0.0f);
    EXPECT_FLOAT_EQ(m_kVehicle.GetWheelSkid(1), 0.5f);
}

} // namespace
