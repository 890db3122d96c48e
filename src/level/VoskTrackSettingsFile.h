// Saving the settings files that a track load fills with missing defaults
// (the track ini file's [ChunkSystem], the main settings file's waypoint debug
// flag), so the defaults become visible: only when a key was added, through a
// temporary file and a rename, never into a resource archive, and never over
// a file that exists but gave nothing when parsed. A failed save is logged.
#pragma once

#include "foundation/VoskIniFile.h"

#include <cstdint>

class CVoskIniFile;

// The application's main settings file, or the one a test installed; null
// when there is none.
CVoskIniFile* VoskGetMainSettingsFile();
void VoskSetMainSettingsFileOverride(CVoskIniFile* file);

// Saves the main settings file (the player's) when entriesBefore differs from
// its count now (keys were added) and the file may be written; true when
// saved. Files of the data set are never written.
bool VoskSaveIniDefaults(CVoskIniFile* file, std::uint32_t entriesBefore);
