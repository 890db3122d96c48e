// The race on the demo track: the grid of six "PlayerStart" markers with
// their start orders behind the start and finish line, one "Cop" marker on
// the verge, and the detection phantoms of every play mode: the
// "StartFinish" line and two "CheckPoint"s round the ring.
#pragma once

#include "TrackMaker.h"

namespace content {

// The grid's places, start order 1 first.
inline constexpr int kGridPlaces = 6;
// Distances along the ring (scene units): the line, the checkpoints in
// their order, and the first grid place; each place after it stands
// kGridStep further back, the columns alternate left and right, all on the
// start straight.
inline constexpr float kStartFinishDistance = 300.0f;
inline constexpr float kCheckPointDistances[2] = {7000.0f, 12600.0f};
inline constexpr float kGridFirstDistance = 265.0f;
inline constexpr float kGridStep = 45.0f;
inline constexpr float kGridColumnOffset = 25.0f;
// The play-mode sections of the phantoms' node texts.
inline constexpr const char* kRacePlayModeSections[4] = {"singlerace", "TimeTrial", "duel", "copvsracer"};

// Adds the markers and the phantoms to the track's scenery.
void AddTrackRace(TrackScene& track);

} // namespace content
