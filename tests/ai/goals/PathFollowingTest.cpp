// How an AI car drives: the look-ahead, the steering direction, the speed
// plan and its aggression, the slower-car cap, cut-off runs, boosting and
// the steering and pedal law with its limits.
#include "../AITestSupport.h"

#include "ai/goals/AIVehicleDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace {

// Records what the road-following hands to the steering law, then steers.
class CapturingDriver : public CAIVehicleDriver {
public:
    using CAIVehicleDriver::CAIVehicleDriver;
    void FollowPath(const CVoskGameFrameContext& context, const NiPoint3& point, const NiPoint3& direction,
                    float offset, float target, bool boost, bool tight, float limit, float scale) override
    {
        calls++;
        p = point;
        t = direction;
        targetSpeed = target;
        boostAllowed = boost;
        CAIVehicleDriver::FollowPath(context, point, direction, offset, target, boost, tight, limit, scale);
    }
    void SetCurveSpeeds(std::size_t count, float speed) { m_afCurveSpeeds.assign(count, speed); }
    int calls = 0;
    NiPoint3 p = NiPoint3(0, 0, 0), t = NiPoint3(0, 0, 0);
    float targetSpeed = 0.0f;
    bool boostAllowed = false;
};

class PathFollowingTest : public ai_test::AIFilesTest {
protected:
    // A driver on a straight line of waypoints 100 units apart along +Y, with
    // a cornering table of 40 classes at 5 i km/h (at least 30).
    CapturingDriver* LineDriver(std::int32_t lookAhead, std::int32_t waypoints = 40)
    {
        std::string table = "[car]\nCurveSpeedCount=40\nCurveSpeedFactor=1\nMaxDeceleration=-1\n";
        table += "WPLookAheadCount=" + std::to_string(lookAhead) + "\n";
        for (int i = 0; i < 40; ++i)
            table += "CurveSpeed" + std::to_string(i) + "=" + std::to_string(std::max(30, 5 * i)) + "\n";
        Ini("CurveData.INI", table);
        line = ai_test::MakeLine(waypoints, 100.0f);
        ai_test::Adopt(Level(), line);
        auto* driver = new CapturingDriver(VoskString("ai"), nullptr);
        car = AddCar(driver);
        driver->LoadSettings(VoskString("car"));
        return driver;
    }
    void Drive(CAIVehicleDriver* driver, float aggression = 1.0f, std::uint32_t flags = 0x251)
    {
        driver->DriveAlongPath(Context(1.0f), 1, flags, false, aggression, 1.0f, 10000.0f, true);
    }
    static float Angle(const NiPoint3& a, const NiPoint3& b)
    {
        return std::atan2(a.x * b.y - a.y * b.x, a.x * b.x + a.y * b.y);
    }

    std::vector<CVoskGameObjectWaypoint*> line;
    ai_test::TestCar* car = nullptr;
};

TEST_F(PathFollowingTest, LookAheadGrowsWithSpeedAndSetsTheSteeringBlend)
{
    CapturingDriver* driver = LineDriver(8);
    EXPECT_EQ(driver->LookAheadPoints(0.0f), 3);
    EXPECT_EQ(driver->LookAheadPoints(300.0f / 3.6f), 20);
    EXPECT_EQ(driver->LookAheadPoints(1000.0f), 20);

    struct {
        std::int32_t lookAhead;
        std::size_t points;
        float weights[3];
    } cases[] = {{3, 1, {1.0f, 0.0f, 0.0f}}, {6, 2, {0.6f, 0.4f, 0.0f}}, {8, 3, {0.5f, 0.35f, 0.15f}}};
    for (const auto& c : cases) {
        driver->m_iLookAheadCount = c.lookAhead;
        // Standing beside the line at an angle, on waypoint 0.
        car->Pose(NiPoint3(40, -30, 0), 0.3f, 0.0f);
        car->SetCurrentWaypoint(line[0]);
        Drive(driver);
        const auto& path = driver->GetLastPath();
        ASSERT_EQ(path.size(), c.points) << c.lookAhead;
        const NiPoint3 d = path[0].m_kPosition - car->GetPosition();
        NiPoint3 expected = d * c.weights[0];
        for (std::size_t i = 1; i < path.size(); ++i)
            expected += (path[i].m_kPosition - path[i - 1].m_kPosition) * c.weights[i];
        EXPECT_NEAR(Angle(driver->t, expected), 0.0f, 1e-4f) << c.lookAhead;
        EXPECT_NEAR(driver->t.Length(), expected.Length(), 1e-2f);
    }
    // The path holds as many points as wanted: 3 standing, 20 at 300 km/h
    // (a plain step uses one wanted point).
    driver->m_iLookAheadCount = 8;
    for (const auto& [speed, points] :
         {std::pair{0.0f, std::size_t(3)}, std::pair{300.0f / 3.6f, std::size_t(20)}}) {
        car->Pose(NiPoint3(0, 0, 0), 0.0f, speed);
        car->SetCurrentWaypoint(line[0]);
        Drive(driver);
        EXPECT_EQ(driver->GetLastPath().size(), points) << speed;
    }
}

TEST_F(PathFollowingTest, SpeedPlanTakesTheLowestPlannedSpeedsByAggression)
{
    CapturingDriver* driver = LineDriver(8);
    car->Pose(NiPoint3(0, 0, 0), 0.0f, 0.0f);
    car->SetCurrentWaypoint(line[0]);
    // A straight line: every point corners at the last class, 195 km/h; each
    // planned speed adds the braking distance from the car.
    const float c = 195.0f / 3.6f;
    auto planned = [&](std::size_t i) {
        float distance = 0.0f;
        NiPoint3 from = car->GetPosition();
        for (std::size_t k = 0; k <= i; ++k) {
            distance += (driver->GetLastPath()[k].m_kPosition - from).Length();
            from = driver->GetLastPath()[k].m_kPosition;
        }
        return std::sqrt(c * c + 2.0f * distance);
    };
    driver->m_iLookAheadCount = 12; // 4 points standing
    Drive(driver, 0.5f);
    ASSERT_EQ(driver->GetLastPath().size(), 4u);
    EXPECT_NEAR(driver->targetSpeed, std::min(planned(0), 50.0f), 1e-3f);
    driver->SetCurveSpeeds(40, 10.0f);
    Drive(driver, 0.5f);
    EXPECT_NEAR(driver->targetSpeed,
                std::sqrt(100.0f + 2.0f * (driver->GetLastPath()[0].m_kPosition).Length()), 1e-3f)
        << "aggression 0.5: the lowest";
}

TEST_F(PathFollowingTest, AggressionTwoAveragesTheFourLowest)
{
    CapturingDriver* driver = LineDriver(12);
    driver->SetCurveSpeeds(40, 10.0f);
    car->Pose(NiPoint3(0, 0, 0), 0.0f, 0.0f);
    car->SetCurrentWaypoint(line[0]);
    Drive(driver, 2.0f);
    const auto& path = driver->GetLastPath();
    ASSERT_EQ(path.size(), 4u);
    float distance = 0.0f, sum = 0.0f;
    NiPoint3 from = car->GetPosition();
    for (const auto& point : path) {
        distance += (point.m_kPosition - from).Length();
        from = point.m_kPosition;
        sum += std::sqrt(100.0f + 2.0f * distance);
    }
    EXPECT_NEAR(driver->targetSpeed, sum / 4.0f, 1e-3f);
    Drive(driver, 1.0f);
    float two = 0.0f;
    distance = 0.0f;
    from = car->GetPosition();
    for (std::size_t i = 0; i < 2; ++i) {
        distance += (path[i].m_kPosition - from).Length();
        from = path[i].m_kPosition;
        two += std::sqrt(100.0f + 2.0f * distance);
    }
    EXPECT_NEAR(driver->targetSpeed, two / 2.0f, 1e-3f) << "aggression 1: the two lowest";
}

TEST_F(PathFollowingTest, FacingAwayBrakesWithFullLock)
{
    CapturingDriver* driver = LineDriver(8);
    car->SetCurrentWaypoint(line[0]);
    for (float heading : {3.14159f, 2.6f, -2.6f}) {
        car->Pose(NiPoint3(0, 0, 0), heading, 5.0f);
        Drive(driver);
        const CVehicleControllerStrategy& s = Controls(driver);
        EXPECT_FLOAT_EQ(s.m_fBrake, 1.0f) << heading;
        EXPECT_FLOAT_EQ(s.m_fThrottle, 0.0f);
        EXPECT_FLOAT_EQ(std::fabs(s.m_fSteering), 1.0f);
    }
    // A negative target speed facing away: full throttle.
    car->Pose(NiPoint3(0, 0, 0), 3.14159f, 0.0f);
    driver->FollowPath(Context(1.0f), NiPoint3(0, 500, 0), NiPoint3(0, 1, 0), 0.0f, -5.0f, false, false, 1.0f,
                       1.0f);
    EXPECT_FLOAT_EQ(Controls(driver).m_fThrottle, 1.0f);
}

TEST_F(PathFollowingTest, SteersBackToTheLineByItsDistance)
{
    CapturingDriver* driver = LineDriver(8);
    // Beside the line, facing along it at 10 m/s: the first cornering speed
    // above 36 km/h is class 8's (radius 256); the wanted heading turns by
    // 0.4 pi times the share of that radius the car is off the line, over
    // pi/6 of error for full lock, damped by 20 / (10 + 20). The car's
    // steering is positive to the right.
    for (const float off : {-60.0f, -20.0f, 30.0f}) {
        car->Pose(NiPoint3(off, 0, 0), 0.0f, 10.0f);
        driver->FollowPath(Context(1.0f), NiPoint3(0, 400, 0), NiPoint3(0, 1, 0), 0.0f, 10.0f, false, false,
                           1.0f, 1.0f);
        const float expected = -off / 256.0f * 0.4f * 3.14159265f / (3.14159265f / 6.0f) * 20.0f / 30.0f;
        EXPECT_NEAR(Controls(driver).m_fSteering, expected, 1e-4f) << off;
    }
}

TEST_F(PathFollowingTest, PedalsReachTheTargetSpeedOverSceneUnits)
{
    CapturingDriver* driver = LineDriver(8);
    // The point 100 scene units ahead: from 10 m/s, 12 m/s there needs
    // (12 - 10)(12 + 10) / 200 = 0.22 (9.1 s away), so 0.66 of throttle;
    // from 12 m/s down to 10 m/s the same braking. At the target speed the
    // law aims to reach the point in 10 s, which from 10 m/s over 100 units
    // asks for nothing.
    const struct {
        float speed, target, throttle, brake;
    } cases[] = {{10.0f, 12.0f, 0.66f, 0.0f}, {12.0f, 10.0f, 0.0f, 0.66f}, {10.0f, 10.0f, 0.0f, 0.0f}};
    for (const auto& c : cases) {
        car->Pose(NiPoint3(0, 0, 0), 0.0f, c.speed);
        driver->FollowPath(Context(1.0f), NiPoint3(0, 100, 0), NiPoint3(0, 1, 0), 0.0f, c.target, false,
                           false, 1.0f, 1.0f);
        EXPECT_NEAR(Controls(driver).m_fThrottle, c.throttle, 1e-4f) << c.target;
        EXPECT_NEAR(Controls(driver).m_fBrake, c.brake, 1e-4f) << c.target;
    }
}

TEST_F(PathFollowingTest, LawStaysFiniteAtItsEdges)
{
    CapturingDriver* driver = LineDriver(8);
    driver->m_fDampingMinSpeedForward = 0.0f;
    driver->SetCurveSpeeds(0, 0.0f);
    for (float speed : {0.0f, 10.0f, -3.0f}) {
        car->Pose(NiPoint3(0, 0, 0), 0.2f, speed);
        // The car on the point, along 0.
        driver->FollowPath(Context(1.0f), NiPoint3(0, 0, 0), NiPoint3(0, 1, 0), 0.0f, 20.0f, true, false,
                           1.0f, 1.0f);
        const CVehicleControllerStrategy& s = Controls(driver);
        for (float v : {s.m_fSteering, s.m_fThrottle, s.m_fBrake, s.m_fTurboAmount})
            EXPECT_TRUE(std::isfinite(v)) << speed;
        // Zero direction and a target that is not a number.
        driver->FollowPath(Context(1.0f), NiPoint3(0, 100, 0), NiPoint3(0, 0, 0), 0.0f, NAN, true, true, 1.0f,
                           1.0f);
        for (float v : {s.m_fSteering, s.m_fThrottle, s.m_fBrake})
            EXPECT_TRUE(std::isfinite(v)) << speed;
    }
    // At a standstill with no damping speed the steering is the law's s itself.
    car->Pose(NiPoint3(0, 0, 0), 0.2f, 0.0f);
    driver->FollowPath(Context(1.0f), NiPoint3(0, 500, 0), NiPoint3(0, 1, 0), 0.0f, 20.0f, false, false, 1.0f,
                       1.0f);
    // Heading right of the target: back to the left (negative).
    EXPECT_NEAR(Controls(driver).m_fSteering, -0.2f / (3.14159265f / 6.0f), 1e-3f);
}

TEST_F(PathFollowingTest, SlowerCarAheadCapsTheSpeed)
{
    CapturingDriver* driver = LineDriver(8);
    auto* other = new CAIVehicleDriver(VoskString("other"), nullptr);
    ai_test::TestCar* ahead = AddCar(other, "ahead");
    car->SetCurrentWaypoint(line[0]);
    struct {
        float ownSpeed;
        NiPoint3 at;
        float aheadSpeed;
        bool held;
        float cap;
    } cases[] = {
        {30.0f, NiPoint3(0, 100, 0), 10.0f, true, 12.5f + 17.5f * 100.0f * 0.00256f}, // dead ahead
        {30.0f, NiPoint3(0, 100, 0), 25.0f, false, 0.0f},                             // not slow enough
        {30.0f, NiPoint3(0, 100, 0), 24.0f, true, 30.0f},                             // 0.8 times: slow
        {30.0f, NiPoint3(0, 100, 0), 20.0f, true, 25.0f + 5.0f * 100.0f * 0.00256f},  // two thirds
        {30.0f, NiPoint3(0, 260, 0), 10.0f, false, 0.0f},                             // too far
        {30.0f, NiPoint3(100, 60, 0), 10.0f, false, 0.0f},                            // beside
        {20.0f, NiPoint3(0, 100, 0), 5.0f, false, 0.0f},                              // below 80 km/h
        // 45 degrees off: the distance counts 1.549 times.
        {30.0f, NiPoint3(70.7107f, 70.7107f, 0), 10.0f, true, 12.5f + 17.5f * 154.917f * 0.00256f},
    };
    for (const auto& c : cases) {
        car->Pose(NiPoint3(0, 0, 0), 0.0f, c.ownSpeed);
        ahead->Pose(c.at, 0.0f, c.aheadSpeed);
        Drive(driver);
        EXPECT_EQ(driver->WasHeldBehind(), c.held) << c.at.x << " " << c.at.y;
        if (c.held) {
            EXPECT_NEAR(driver->targetSpeed, c.cap, 1e-3f);
        }
    }
    // Later frames look at the cars the racers drive then: the slower car's
    // driver moving to a car far behind, back to it, then leaving the level.
    auto* behind = new ai_test::TestCar("behind");
    Level()->AddGameObject(behind);
    behind->Pose(NiPoint3(0, -500, 0), 0.0f, 10.0f);
    car->Pose(NiPoint3(0, 0, 0), 0.0f, 30.0f);
    ahead->Pose(NiPoint3(0, 100, 0), 0.0f, 10.0f);
    const std::pair<CVehicle*, bool> frames[] = {{behind, false}, {ahead, true}, {nullptr, false}};
    float time = 2.0f;
    for (const auto& [drives, held] : frames) {
        if (drives)
            other->SetVehicle(drives);
        else
            Level()->RemoveGameObject(other);
        driver->DriveAlongPath(Context(time += 1.0f), 1, 0x251, false, 1.0f, 1.0f, 10000.0f, true);
        EXPECT_EQ(driver->WasHeldBehind(), held) << time;
    }
}

TEST_F(PathFollowingTest, CutoffRunEndsThePathUnlessHalfDone)
{
    CapturingDriver* driver = LineDriver(8, 30);
    for (int i = 10; i < 16; ++i)
        line[i]->m_usFlags |= CVoskGameObjectWaypoint::WT_ALLOW_RACER_CUTOFF;
    car->Pose(NiPoint3(0, 1000, 0), 0.0f, 60.0f);
    car->SetCurrentWaypoint(line[10]);
    Drive(driver, 1.0f, 0x10);
    ASSERT_EQ(driver->GetLastPath().size(), 1u) << "only the run's end";
    EXPECT_EQ(driver->GetLastPath()[0].m_uiKind, std::uint32_t(CAIVehicleDriver::PATH_CUTOFF));
    EXPECT_EQ(driver->GetLastPath()[0].m_kPosition.y, 1500.0f);
    // Past half of the run: the path goes on beyond the run's end.
    car->Pose(NiPoint3(0, 1300, 0), 0.0f, 60.0f);
    car->SetCurrentWaypoint(line[13]);
    Drive(driver, 1.0f, 0x10);
    ASSERT_GT(driver->GetLastPath().size(), 1u);
    EXPECT_EQ(driver->GetLastPath()[0].m_uiKind, std::uint32_t(CAIVehicleDriver::PATH_CUTOFF));
}

TEST_F(PathFollowingTest, BoostsAtFullThrottleWithAWheelDown)
{
    CapturingDriver* driver = LineDriver(8);
    car->SetCurrentWaypoint(line[0]);
    struct {
        float speed;
        bool anywhere, wheels;
        float turbo;
    } cases[] = {
        {20.0f, false, true, 1.0f},  // a straight road
        {20.0f, false, false, 0.0f}, // no wheel down
        {5.0f, false, true, 0.0f},   // too slow to judge the road: not straight
        {5.0f, true, true, 1.0f},    // allowed anywhere
    };
    for (const auto& c : cases) {
        car->SetWheelsOnGround(c.wheels);
        car->Pose(NiPoint3(0, 0, 0), 0.0f, c.speed);
        driver->DriveAlongPath(Context(1.0f), 1, 0x251, c.anywhere, 1.0f, 1.0f, 10000.0f, true);
        EXPECT_FLOAT_EQ(Controls(driver).m_fTurboAmount, c.turbo) << c.speed << c.anywhere << c.wheels;
    }
}

TEST_F(PathFollowingTest, AlternateRoutesAndOccupiedWaypointsChooseTheBranch)
{
    CapturingDriver* driver = LineDriver(8, 30);
    // A parallel road 200 units to the right, joined from waypoint 5.
    std::vector<CVoskGameObjectWaypoint*> side = ai_test::MakeLine(10, 100.0f);
    for (CVoskGameObjectWaypoint* w : side) {
        w->m_kPosition.x = 200.0f;
        w->m_kPosition.y += 600.0f;
        w->m_sNumber = static_cast<std::int16_t>(w->m_sNumber + 100);
    }
    line[5]->m_pkRight = side[0];
    line[5]->m_fRightRadius = 300.0f;
    side[0]->m_usFlags |= CVoskGameObjectWaypoint::WT_RACER_ALTERNATE_ROUTE;
    ai_test::Adopt(Level(), side);
    car->Pose(NiPoint3(0, 500, 0), 0.0f, 0.0f);
    car->SetCurrentWaypoint(line[5]);
    Drive(driver, 1.0f, 0x201);
    ASSERT_FALSE(driver->GetLastPath().empty());
    EXPECT_EQ(driver->GetLastPath()[0].m_uiKind, std::uint32_t(CAIVehicleDriver::PATH_ALTERNATE));
    EXPECT_EQ(driver->GetLastPath()[1].m_kPosition.x, 200.0f) << "and on along it";
    // Without the flag bit the road goes straight on.
    Drive(driver, 1.0f, 0x001);
    EXPECT_EQ(driver->GetLastPath()[0].m_uiKind, std::uint32_t(CAIVehicleDriver::PATH_NEXT));
    // An occupied next waypoint: the free branch is taken, and never back.
    side[0]->m_usFlags &= static_cast<std::uint16_t>(~CVoskGameObjectWaypoint::WT_RACER_ALTERNATE_ROUTE);
    auto* other = new CAIVehicleDriver(VoskString("other"), nullptr);
    ai_test::TestCar* blocker = AddCar(other, "blocker");
    line[6]->RegisterVehicle(blocker);
    side[0]->m_pkLeft = line[5];
    // The same start and flags as the last frame: the new registration
    // alone must make the path be built again.
    Drive(driver, 1.0f, 0x001);
    ASSERT_GE(driver->GetLastPath().size(), 2u);
    EXPECT_EQ(driver->GetLastPath()[0].m_uiKind, std::uint32_t(CAIVehicleDriver::PATH_SECOND_BRANCH));
    EXPECT_NE(driver->GetLastPath()[1].m_kPosition, line[5]->m_kPosition);
    line[6]->UnregisterVehicle(blocker);
}

TEST_F(PathFollowingTest, KeptPathIsBuiltAgainOnlyWhenRegisteredCarsChangeWaypoints)
{
    // Two cars registered on their waypoints (one ahead, one behind) as race
    // cars are, updating them every frame while they drive up the line.
    CapturingDriver* driver = LineDriver(8, 80);
    auto* other = new CAIVehicleDriver(VoskString("other"), nullptr);
    ai_test::TestCar* rival = AddCar(other, "rival");
    car->SetWaypointSlots(1, 1);
    rival->SetWaypointSlots(1, 1);
    float y = 0.0f, t = 0.0f;
    // Without avoiding occupied waypoints only the car's own start counts;
    // with it, every waypoint change of either car.
    for (const bool avoid : {false, true}) {
        const std::uint32_t before = driver->GetPathBuildCount();
        std::uint32_t expected = 0;
        constexpr int kFrames = 600;
        for (int f = 0; f < kFrames; ++f, y += 4.0f, t += 1.0f / 60.0f) {
            const CVoskGameObjectWaypoint* own = car->GetCurrentWaypoint();
            const CVoskGameObjectWaypoint* theirs = rival->GetCurrentWaypoint();
            car->Pose(NiPoint3(0, y, 0), 0.0f, 30.0f);
            rival->Pose(NiPoint3(0, y + 1050.0f, 0), 0.0f, 30.0f);
            car->UpdateWaypoints(Level());
            rival->UpdateWaypoints(Level());
            ASSERT_NE(car->GetCurrentWaypoint(), nullptr);
            const bool moved = car->GetCurrentWaypoint() != own;
            const bool rivalMoved = rival->GetCurrentWaypoint() != theirs;
            expected += f == 0 || moved || (avoid && rivalMoved) ? 1 : 0;
            driver->DriveAlongPath(Context(t), 1, 0x251, false, 1.0f, 1.0f, 10000.0f, avoid);
            ASSERT_FALSE(driver->GetLastPath().empty()) << f;
        }
        EXPECT_EQ(driver->GetPathBuildCount() - before, expected) << avoid;
        EXPECT_LT(expected, std::uint32_t(kFrames / 10)) << avoid;
    }
    // The registrations kept through the frames are the car's waypoints.
    CVoskGameObjectWaypoint* at = car->GetCurrentWaypoint();
    for (const CVoskGameObjectWaypoint* w : {at->m_pkPrev, at, at->m_pkNext})
        EXPECT_EQ(w->GetVehicleCount(), 1u) << w->m_sNumber;
}

TEST_F(PathFollowingTest, HandbrakeWaypointPullsTheHandbrakeForItsPulse)
{
    CapturingDriver* driver = LineDriver(8);
    driver->m_fHandbrakeDuration = 0.25f;
    line[3]->m_usFlags |= CVoskGameObjectWaypoint::WT_ALLOW_RACER_HANDBRAKE;
    car->SetCurrentWaypoint(line[3]);
    car->Pose(NiPoint3(0, 300, 0), 0.0f, 30.0f);
    driver->Update(Context(0.0f)); // the timer's first frame passes
    driver->Update(Context(0.1f));
    EXPECT_FALSE(driver->m_bHandbrakeTimerActive);
    driver->DriveAlongPath(Context(0.2f), 1, 0x251, false, 1.0f, 1.0f, 10000.0f, true);
    EXPECT_TRUE(driver->m_bHandbrakeTimerActive);
    int pulled = 0;
    for (float t = 0.2f; t < 1.0f; t += 1.0f / 60.0f) {
        driver->Update(Context(t));
        driver->FollowPath(Context(t), NiPoint3(0, 800, 0), NiPoint3(0, 1, 0), 0.0f, 30.0f, false, false,
                           1.0f, 1.0f);
        pulled += Controls(driver).m_ucHandbrake;
    }
    EXPECT_NEAR(pulled, 15, 2) << "a quarter of a second";
    // Too slow: no pulse.
    car->Pose(NiPoint3(0, 300, 0), 0.0f, 10.0f);
    driver->DriveAlongPath(Context(2.0f), 1, 0x251, false, 1.0f, 1.0f, 10000.0f, true);
    EXPECT_FALSE(driver->m_bHandbrakeTimerActive);
}

} // namespace
