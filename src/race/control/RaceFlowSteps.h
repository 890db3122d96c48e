// Steps of a race's flow that the game's race states and the race's tools
// share: the load steps without a screen, the start of the race clocks at
// GO, the views' end-of-race cameras, and the results that cars still racing
// get at the end.
#pragma once

#include "foundation/VoskArray.h"
#include "foundation/VoskString.h"

#include <cstdint>

class CGameControllerBase;

// The level's object creation makes this many objects per update.
constexpr std::int32_t kRaceObjectsPerUpdate = 5;

// The race's load steps one after another, as the loading screen runs them
// but without it (at most maxSteps of the controller's own steps): true when
// loaded. The object creation's diagnostics go to creationErrors when given.
bool RaceLoadSteps(CGameControllerBase& controller, std::uint32_t maxSteps = 100000,
                   CVoskArray<VoskString>* creationErrors = nullptr);

// GO: one race clock for every racer, from this moment.
void RaceStartClocks(CGameControllerBase& controller);
// Every view shows the finish, or the wreck of a car that is a total loss
// and has not finished.
void RaceShowEndCameras(CGameControllerBase& controller);
// At the end of a race run to its end, cars still racing get the result
// their progress promises.
void RaceEstimateUnfinished(CGameControllerBase& controller);
