// The game's goal creators (see AIGameGoals.h).
#include "ai/drivers/AIGameGoals.h"

#include "ai/drivers/AppCopVehicleDriver.h"
#include "ai/goals/AIGoalBlocking.h"
#include "ai/goals/AIGoalPatrol.h"
#include "ai/goals/AIGoalWithTarget.h"

namespace {

// Connects goal names to functions that build the goals, so that a goal list can ask for them by
// name. AIRegisterGameGoals hands the registry one creator per name; each creator checks the kind
// of driver it gets and returns null when the goal does not suit it, so a caller must expect null.
template <class TGoal>
CAIGoal* GameGoalForAppDriver(float weight, CAIVehicleDriver* driver)
{
    auto* app = dynamic_cast<CAppAIVehicleDriver*>(driver);
    return app ? new TGoal(weight, app) : nullptr;
}

template <class TGoal>
CAIGoal* GameGoalForAnyDriver(float weight, CAIVehicleDriver* driver)
{
    return driver ? new TGoal(weight, driver) : nullptr;
}

CAIGoal* GameGoalPatrol(float weight, CAIVehicleDriver* driver)
{
    auto* cop = dynamic_cast<CAppCopVehicleDriver*>(driver);
    return cop ? new CAIGoalPatrol(weight, cop) : nullptr;
}

CAIGoal* GameGoalStandStill(float weight, CAIVehicleDriver* driver)
{
    // The cop must already be marked as standing still when the goal is made; a later change of
    // that state does not bring the goal in.
    auto* cop = dynamic_cast<CAppCopVehicleDriver*>(driver);
    return cop && cop->IsStandStill() ? new CAIGoalStandStill(weight, cop) : nullptr;
}

} // namespace

void AIRegisterGameGoals()
{
    // The flag lasts for the whole program run, so each name is handed over a single time.
    static bool s_bRegistered = false;
    if (s_bRegistered)
        return;
    s_bRegistered = true;
    AIRegisterGoalCreator("BashByOpponent", &GameGoalForAppDriver<CAIGoalBashByOpponent>);
    AIRegisterGoalCreator("Bash", &GameGoalForAppDriver<CAIGoalBashByCop>);
    AIRegisterGoalCreator("Push", &GameGoalForAppDriver<CAIGoalPush>);
    AIRegisterGoalCreator("Cutoff", &GameGoalForAnyDriver<CAIGoalCutoff>);
    AIRegisterGoalCreator("Hinder", &GameGoalForAnyDriver<CAIGoalHinder>);
    AIRegisterGoalCreator("BreakFree", &GameGoalForAnyDriver<CAIGoalBreakFree>);
    AIRegisterGoalCreator("Patrol", &GameGoalPatrol);
    AIRegisterGoalCreator("StandStill", &GameGoalStandStill);
}
