// The game's goal classes by name in the goal registry: the rivals' goals
// ("BashByOpponent", "Cutoff", "Hinder", "BreakFree") and the cops' ("Bash",
// "Push", "Patrol", "StandStill"), so that any game AI driver's goal list can
// name them. Patrol and stand-still are made only for cops.
#pragma once

// Registers them once; later calls do nothing.
void AIRegisterGameGoals();
