// The drive goals' ratings (distance from the waypoint, the corner ahead,
// catch-up) and the catch-up drive letting go after a player's hit.
#include "../AITestSupport.h"

#include "ai/drivers/AppAIVehicleDriver.h"
#include "ai/goals/AIGoalDrive.h"
#include "physics/PhysicalObject.h"
#include "vehicle/player/AppHumanVehicleDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

namespace {

class DriveGoalTest : public ai_test::AIFilesTest {
protected:
    void SetUp() override
    {
        AIFilesTest::SetUp();
        ring = ai_test::MakeRing(24, 2000.0f, 12);
        ai_test::Adopt(Level(), ring);
    }
    std::vector<CVoskGameObjectWaypoint*> ring;
};

TEST_F(DriveGoalTest, PlainGoalRatesDistanceAndCorners)
{
    auto* driver = new CAIVehicleDriver(VoskString("ai"), nullptr);
    ai_test::TestCar* car = AddCar(driver);
    driver->LoadSettings(VoskString("car"));
    CAIGoalDrive goal(1.0f, driver);
    EXPECT_STREQ(goal.GetName().GetChars(), "GoalDrive");
    // No waypoint: neither factor.
    EXPECT_FLOAT_EQ(goal.GetDesirability(Context(1.0f)), 0.35f);
    // 60 units off the waypoint's x: the full rating whatever the corner.
    car->SetCurrentWaypoint(ring[0]);
    car->Pose(ring[0]->m_kPosition + NiPoint3(60, 0, 0), 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(goal.GetDesirability(Context(1.0f)), 0.7f);
    // On the waypoint, a corner ahead cornering at 0 (the default table).
    car->Pose(ring[0]->m_kPosition, 0.0f, 0.0f);
    EXPECT_NEAR(goal.GetDesirability(Context(1.0f)),
                0.35f + 0.35f * (1.0f - (driver->ComputeCornerSpeed(ring[0]) - 20.0f) / 80.0f), 1e-4f);
    // Equal corner speed limits: the full rating at or below the limit, none
    // above it, never a division by zero.
    const float corner = driver->ComputeCornerSpeed(ring[0]);
    for (const auto& [limit, rating] :
         {std::pair{corner, 0.7f}, std::pair{corner + 1.0f, 0.7f}, std::pair{corner - 1.0f, 0.35f}}) {
        goal.m_kSettings.m_fMinCornerSpeed = goal.m_kSettings.m_fMaxCornerSpeed = limit;
        EXPECT_FLOAT_EQ(goal.GetDesirability(Context(1.0f)), rating) << limit;
    }
    // Without a waypoint neither factor counts, whatever the limits.
    car->SetCurrentWaypoint(nullptr);
    EXPECT_FLOAT_EQ(goal.GetDesirability(Context(1.0f)), 0.35f);
}

TEST_F(DriveGoalTest, CatchupRatingFromTheProgressBehindTheLeadingHuman)
{
    auto* human = new CAppHumanVehicleDriver(VoskString("human"), nullptr);
    ai_test::TestCar* player = AddCar(human, "player");
    auto* driver = new CAppAIVehicleDriver(VoskString("ai"), nullptr, 1);
    ai_test::TestCar* car = AddCar(driver, "ai");
    driver->LoadSettings(VoskString("car"));
    ASSERT_EQ(driver->GetReferenceVehicle(), player);
    CAIGoalDriveWithCatchup goal(1.0f, driver);
    car->Pose(NiPoint3(0, 0, 0), 0.0f, 0.0f);
    struct {
        int ai, reference;
        float u;
    } cases[] = {{50, 50, 0.0f}, {45, 50, 0.5f}, {40, 50, 1.0f},
                 {20, 50, 1.0f}, {60, 50, 0.0f}, {66, 50, 1.0f}};
    for (const auto& c : cases) {
        car->GetRaceInfo().m_iChunkProgress = c.ai;
        player->GetRaceInfo().m_iChunkProgress = c.reference;
        EXPECT_FLOAT_EQ(goal.CatchupFactor(CAICatchupSettings::ProgressDifference(car, player)), c.u) << c.ai;
        EXPECT_NEAR(goal.GetDesirability(Context(1.0f)), 0.35f + 0.35f * c.u, 1e-5f) << c.ai;
    }
    // The human and its car leave; a new human's car, and a new car of the
    // driver's own, are measured from the next frame on (never the old ones).
    Level()->RemoveGameObject(human);
    Level()->RemoveGameObject(player);
    auto* next = new CAppHumanVehicleDriver(VoskString("human2"), nullptr);
    ai_test::TestCar* nextPlayer = AddCar(next, "player2");
    ASSERT_EQ(driver->GetReferenceVehicle(), nextPlayer);
    nextPlayer->GetRaceInfo().m_iChunkProgress = 50;
    car->GetRaceInfo().m_iChunkProgress = 45;
    EXPECT_NEAR(goal.GetDesirability(Context(1.0f)), 0.35f + 0.35f * 0.5f, 1e-5f);
    auto* own = new ai_test::TestCar("ai2");
    Level()->AddGameObject(own);
    driver->SetVehicle(own);
    Level()->RemoveGameObject(car);
    own->GetRaceInfo().m_iChunkProgress = 40;
    EXPECT_NEAR(goal.GetDesirability(Context(1.0f)), 0.7f, 1e-5f);
}

TEST_F(DriveGoalTest, CatchupDriveLetsGoForHalfASecondAfterAPlayersHit)
{
    auto* human = new CAppHumanVehicleDriver(VoskString("human"), nullptr);
    ai_test::TestCar* player = AddCar(human, "player");
    player->SetPlayerControlled(true);
    auto* driver = new CAppAIVehicleDriver(VoskString("ai"), nullptr, 1);
    ai_test::TestCar* car = AddCar(driver, "ai");
    driver->LoadSettings(VoskString("car"));
    car->SetCurrentWaypoint(ring[0]);
    car->Pose(ring[0]->m_kPosition + NiPoint3(0, -50, 0), 0.0f, 5.0f);
    Level()->SetRaceRunning(1);
    Level()->SetPhysicsEnabled(true);
    driver->Update(Context(1.0f));
    EXPECT_GT(Controls(driver).m_fThrottle, 0.0f);

    CPhysicalObject own, other;
    own.SetOwner(car);
    other.SetOwner(player);
    CPhysicalCollisionEvent event;
    event.m_pkObject0 = &own;
    event.m_pkObject1 = &other;
    driver->OnCollision(event);
    driver->Update(Context(1.1f));
    for (float t : {1.2f, 1.5f, 1.59f}) {
        driver->Update(Context(t));
        EXPECT_FLOAT_EQ(Controls(driver).m_fThrottle, 0.0f) << t;
        EXPECT_FLOAT_EQ(Controls(driver).m_fSteering, 0.0f) << t;
    }
    driver->Update(Context(1.61f));
    EXPECT_GT(Controls(driver).m_fThrottle, 0.0f);
}

} // namespace
