// Drivers: the race level's driver lists.
#include "vehicle/core/VehicleDriver.h"
#include "level/RaceGameLevel.h"
#include "vehicle/player/AppHumanVehicleDriver.h"

#include <gtest/gtest.h>

namespace {

// Checks that a race level keeps its lists of drivers, human drivers and cops in step as objects
// are added and removed. AddGameObject enters a driver by its kind: CopDriver answers IsCop with
// true and so lands in the cop list instead of the racers' list. RemoveGameObject takes it out
// again.
class CopDriver : public CVehicleDriver {
public:
    using CVehicleDriver::CVehicleDriver;
    bool IsCop() const override { return true; }
};

TEST(VehicleDriverListTest, RaceLevelListsItsDriversAndHumans)
{
    CVoskRCPtr<CRaceGameLevel> level = new CRaceGameLevel(nullptr, 0);
    auto* human = new CAppHumanVehicleDriver(VoskString("human"), nullptr);
    auto* computer = new CVehicleDriver(VoskString("computer"), nullptr);
    // The computer goes in first, so the indices below also show that the list keeps the order of
    // adding.
    level->AddGameObject(computer);
    level->AddGameObject(human);
    ASSERT_EQ(level->GetDriverCount(), 2u);
    EXPECT_EQ(level->GetDriver(0), computer);
    EXPECT_EQ(level->GetDriver(1), human);
    ASSERT_EQ(level->GetHumanDriverCount(), 1u);
    EXPECT_EQ(level->GetHumanDriver(0), human);
    EXPECT_NE(dynamic_cast<CAppHumanVehicleDriver*>(level->GetHumanDriver(0)), nullptr);

    level->AddDriver(human, true); // entered once only
    EXPECT_EQ(level->GetDriverCount(), 2u);

    // A cop is listed apart and is no racer.
    auto* cop = new CopDriver(VoskString("cop"), nullptr);
    level->AddGameObject(cop);
    EXPECT_EQ(level->GetDriverCount(), 2u);
    ASSERT_EQ(level->GetCopDriverCount(), 1u);
    EXPECT_EQ(level->GetCopDriver(0), cop);
    EXPECT_EQ(level->GetStartChunkIndex(), 0) << "a plain race level starts at chunk 0";

    level->RemoveGameObject(human);
    level->RemoveGameObject(cop);
    // Only the computer is left; the human has gone from both the driver list and the human list.
    EXPECT_EQ(level->GetDriverCount(), 1u);
    EXPECT_EQ(level->GetHumanDriverCount(), 0u);
    EXPECT_EQ(level->GetCopDriverCount(), 0u);
}

} // namespace
