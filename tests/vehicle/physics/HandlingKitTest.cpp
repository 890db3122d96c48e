// The handling model on the kit's ray-cast car: a built-in car on flat ground.
#include "VehicleTestWorld.h"
#include "vehicle/physics/VehicleDriveTrain.h"
#include "vehicle/physics/WheelInfo.h"

#include <cmath>
#include <cstdio>

namespace {

// Drives a built-in car over a flat floor in a simulated world and measures the outcome: settling,
// a sprint and stop, a right turn and a long random run. The tests pass control records through
// Frame, which updates the car and then steps the world at a fixed 1/60 s. Ten world units make a
// metre, so lengths are either scaled by 0.1 or expected tenfold. SetUp lays the floor before it
// makes the car.
class HandlingKitTest : public VehicleWorldTest {
protected:
    void SetUp() override
    {
        VehicleWorldTest::SetUp();
        MakeFloor(20000.0f);
        m_pkCar = MakeCar();
    }
    // One frame: controls, then a physics step.
    void Frame(const SVehicleControls& c)
    {
        // The controls go in before the step, so that the step moves the car by what this frame
        // asked for.
        m_pkCar->UpdateDriving(c, kDt);
        m_pkWorld->Simulate(kDt);
        m_fTime += kDt;
    }
    static SVehicleControls Drive(float throttle, float steering = 0.0f, std::int32_t gear = 1)
    {
        SVehicleControls c;
        c.m_fThrottle = throttle;
        c.m_fSteering = steering;
        c.m_iGear = gear;
        for (float& s : c.m_afDriveShare)
            s = 0.25f;
        return c;
    }
    NiPoint3 Position()
    {
        m_pkCar->FetchMotionState();
        return m_pkCar->GetPosition();
    }
    static constexpr float kDt = 1.0f / 60.0f;
    CPhysicalVehicle* m_pkCar = nullptr;
    float m_fTime = 0.0f;
};

TEST_F(HandlingKitTest, SettlesOnItsWheels)
{
    for (int i = 0; i < 120; ++i)
        Frame(Drive(0.0f));
    EXPECT_EQ(m_pkCar->GetWheelsOnGround(), 4);
    EXPECT_NEAR(m_pkCar->GetForwardSpeed(), 0.0f, 0.2f);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(m_pkCar->GetWheelInfo(i)->GetPosition().z, 5.5f, 1.5f) << i;
}

TEST_F(HandlingKitTest, FullThrottleReachesHundredThenBrakesToAStop)
{
    for (int i = 0; i < 60; ++i)
        Frame(Drive(0.0f));
    m_fTime = 0.0f;
    // The 30 s cap ends the loop for a car that never gets to 100 km/h; the band check below then
    // fails instead of the test hanging.
    while (m_pkCar->GetForwardSpeed() < KmhToMs(100.0f) && m_fTime < 30.0f)
        Frame(Drive(1.0f));
    std::printf("0-100 km/h: %.2f s\n", m_fTime);
    // The runs are deterministic: each band is the measured value within 15%,
    // so that a change of the handling shows.
    EXPECT_NEAR(m_fTime, 3.15f, 0.45f);
    const NiPoint3 start = Position();
    SVehicleControls brake = Drive(0.0f);
    for (float& b : brake.m_afBrake)
        b = 1.0f;
    float t = 0.0f;
    while (std::fabs(m_pkCar->GetForwardSpeed()) > 0.05f && t < 30.0f) {
        Frame(brake);
        t += kDt;
    }
    const float distance = (Position() - start).Length() * 0.1f;
    std::printf("100-0 km/h: %.2f s, %.1f m\n", t, distance);
    EXPECT_NEAR(t, 2.27f, 0.34f);
    EXPECT_NEAR(distance, 29.6f, 4.4f);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(m_pkCar->GetDriveTrain()->IsLocked(i)) << i;
}

TEST_F(HandlingKitTest, SteeringRightTurnsRight)
{
    for (int i = 0; i < 240; ++i)
        Frame(Drive(0.6f));
    const NiPoint3 before = Position();
    for (int i = 0; i < 120; ++i)
        Frame(Drive(0.3f, 0.5f));
    const NiPoint3 after = Position();
    NiPoint3 forward;
    m_pkCar->GetRotation().GetColumn(1, forward);
    // Two seconds at half lock: 30 m to the right, the heading turned by 1.95
    // radians (each within 15%).
    EXPECT_NEAR(after.x - before.x, 300.0f, 45.0f);
    // Heading zero is +y and grows toward +x, so a right turn is positive; 1.95 rad is about 112
    // degrees.
    EXPECT_NEAR(std::atan2(forward.x, forward.y), 1.95f, 0.29f);
}

TEST_F(HandlingKitTest, RandomControlsForTenMinutesStayFiniteAndOnTheGround)
{
    unsigned seed = 12345;
    auto next = [&seed]() {
        // The unsigned product wraps, which is defined, and the fixed seed repeats the same
        // sequence. Bits 16 to 30 give 0 to 32767, so the result runs from 0 to 1, both included.
        seed = seed * 1103515245u + 12345u;
        return float((seed >> 16) & 0x7fff) / 32767.0f;
    };
    SVehicleControls c = Drive(0.0f);
    int airborne = 0;
    for (int frame = 0; frame < 60 * 600; ++frame) {
        if (frame % 30 == 0) {
            c.m_fThrottle = next();
            c.m_fSteering = next() * 2.0f - 1.0f;
            // Gives -1 to 5, and 6 if the draw is exactly 1, so requests outside the gearbox occur
            // too.
            c.m_iGear = int(next() * 7.0f) - 1;
            c.m_ucHandbrake = next() > 0.8f;
            c.m_fTurbo = next() > 0.7f ? 1.0f : 0.0f;
            const float b = next() > 0.7f ? next() : 0.0f;
            for (float& v : c.m_afBrake)
                v = b;
        }
        Frame(c);
        if (m_pkCar->GetWheelsOnGround() == 0)
            ++airborne;
    }
    const NiPoint3 p = Position();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    EXPECT_TRUE(std::isfinite(m_pkCar->GetForwardSpeed()));
    EXPECT_LT(p.z, 40.0f);
    // Counts every frame with no wheel down, not one long jump: 600 of the 36000 frames is 10 s in
    // ten minutes.
    EXPECT_LT(airborne, 600);
    NiPoint3 up;
    m_pkCar->GetRotation().GetColumn(2, up);
    EXPECT_GT(up.z, 0.5f);
}

} // namespace
