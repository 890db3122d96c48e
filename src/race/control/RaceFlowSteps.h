// Steps of a race's flow that the game's race states and the headless race
// runner share: the start of the race clocks at GO, the views' end-of-race
// cameras, and the results that cars still racing get at the end.
#pragma once

class CGameControllerBase;

// GO: one race clock for every racer, from this moment.
void RaceStartClocks(CGameControllerBase& controller);
// Every view shows the finish, or the wreck of a car that is a total loss
// and has not finished.
void RaceShowEndCameras(CGameControllerBase& controller);
// At the end of a race run to its end, cars still racing get the result
// their progress promises.
void RaceEstimateUnfinished(CGameControllerBase& controller);
