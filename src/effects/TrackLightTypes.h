// What a race track's set-up does for its lights: the "Corona", "Sun" and
// "SkyBox" types with the level's runtime lighting manager, registered with
// each race level; once the track's ini file is read, the sky of the chosen
// time of day loaded with its coronas.
#pragma once

#include "level/VoskGameFrameContext.h"

#include <cstdint>

class CVoskGameLevel;
class CVoskIniFile;

// Registers the three types (the sky without settings yet) and gives the
// level its lighting manager when it has none.
void RegisterTrackLightTypes(CVoskGameLevel* level);
// Reads the "SkyBox" section of the time of day (no suffix for 0, "2" to "4"
// for 1 to 3) into the level's sky type, loads the sky and makes its
// coronas; false when there is no sky.
bool LoadTrackSky(CVoskGameLevel* level, const CVoskIniFile* trackIni, std::int32_t timeOfDay,
                  const CVoskGameFrameContext& context);
