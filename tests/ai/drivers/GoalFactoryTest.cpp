// Each driver class makes only its own goals from a goal list: the base
// driver the plain drive, the game driver the catch-up drive, the rivals and
// the cops their own sets on top of it.
#include "../CopTestSupport.h"

#include "ai/drivers/AIVehicleDriverOpponent.h"
#include "ai/goals/AIGoalBlocking.h"
#include "ai/goals/AIGoalDrive.h"
#include "ai/goals/AIGoalPatrol.h"
#include "ai/goals/AIGoalWithTarget.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The goal's class as a word (the most derived class tested first).
std::string GoalClass(const CAIGoalComponent* goal)
{
    if (dynamic_cast<const CAIGoalDriveWithCatchup*>(goal))
        return "DriveWithCatchup";
    if (dynamic_cast<const CAIGoalDrive*>(goal))
        return "Drive";
    if (dynamic_cast<const CAIGoalBashByCop*>(goal))
        return "BashByCop";
    if (dynamic_cast<const CAIGoalBashByOpponent*>(goal))
        return "BashByOpponent";
    if (dynamic_cast<const CAIGoalPush*>(goal))
        return "Push";
    if (dynamic_cast<const CAIGoalCutoff*>(goal))
        return "Cutoff";
    if (dynamic_cast<const CAIGoalHinder*>(goal))
        return "Hinder";
    if (dynamic_cast<const CAIGoalBreakFree*>(goal))
        return "BreakFree";
    if (dynamic_cast<const CAIGoalStandStill*>(goal))
        return "StandStill";
    if (dynamic_cast<const CAIGoalPatrol*>(goal))
        return "Patrol";
    return "?";
}

// Every goal name of the game, in one list.
std::string AllGoals(const char* section)
{
    const char* names[] = {"Drive", "BreakFree", "BashByOpponent", "Hinder",     "Cutoff",
                           "Bash",  "Push",      "Patrol",         "StandStill", "Unknown"};
    std::string text = std::string("[") + section + "]\nCount=10\n";
    for (int i = 0; i < 10; ++i)
        text += std::to_string(i) + "=" + names[i] + ", 1.0\n";
    return text;
}

class GoalFactoryTest : public ai_test::CopFilesTest {
protected:
    std::string Classes(CAIVehicleDriver* driver)
    {
        AddCar(driver);
        driver->CreateGoalManager();
        std::string list;
        const CAIGoalComposite* goals = driver->GetGoalManager().GetComposite();
        for (std::uint32_t i = 0; goals && i < goals->GetCount(); ++i)
            list += (list.empty() ? "" : " ") + GoalClass(goals->GetAt(i));
        return list;
    }
};

TEST_F(GoalFactoryTest, EachDriverClassMakesOnlyItsOwnGoals)
{
    // The base driver's file and the game driver's are one (names are found in any case).
    Ini("AI.ini", AllGoals("Goals") + AllGoals("GoalsOfDefaultDriver"));
    Ini("AIOpponent_Normal.ini", AllGoals("Goals"));
    Ini("AICopChase_Normal.ini", "[Cops]\nStandStill=1\n" + AllGoals("Goals"));
    EXPECT_EQ(Classes(new CAIVehicleDriver(VoskString("base"), nullptr)), "Drive");
    EXPECT_EQ(Classes(new CAppAIVehicleDriver(VoskString("app"), nullptr, 1)), "DriveWithCatchup");
    EXPECT_EQ(Classes(new CAIVehicleDriverOpponent(VoskString("rival"), nullptr, 1,
                                                   CAIVehicleDriverOpponent::KIND_OPPONENT)),
              "DriveWithCatchup BreakFree BashByOpponent Hinder Cutoff");
    EXPECT_EQ(
        Classes(new CAppCopVehicleDriver(VoskString("cop"), nullptr, 1, CAppCopVehicleDriver::KIND_CHASE)),
        "DriveWithCatchup BreakFree BashByCop Push Patrol StandStill");
}

} // namespace
