// The demo track's track objects: repair and nitro spawn points with their
// bonus models and "bonus.ini", loose props (cones, a fence, a police
// blockade, a lamp post with its two glows, a pond, a road block with a
// trigger), the "DedicatedObjectSettings%d" modifiers, a generic trigger and
// a gate it opens, respawn, surface and sound triggers, a windpump, an intro
// camera path, a moving boom arm and two-way arrows.
#pragma once

#include "ContentWriters.h"
#include "TrackMaker.h"

#include <string>

namespace content {

// Adds the track objects beside the road of the first straight and curve.
void AddTrackObjects(TrackScene& track);
// The "DedicatedObjectSettings%d" sections of the main settings file or of
// the track ini.
void AddDedicatedObjectSettings(IniText& ini, bool trackIni);
// "bonus.ini": the bonus tuning of the four play modes, the model files and
// the sound names.
IniText BonusIni();
// Writes the bonus models, the arrow models and "bonus.ini"; false with the
// name of the file that could not be written.
bool WriteTrackObjectFiles(std::string& failed);

inline constexpr const char* kBonusIniFile = "data/ini/bonus.ini";
inline constexpr const char* kTrackObjectModelsName = "trackobjects.nif";
inline constexpr const char* kTrackObjectModelsFile = "data/nif/trackobjects.nif";

} // namespace content
