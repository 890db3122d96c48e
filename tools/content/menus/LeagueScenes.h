// The demo data set's championship screens: the championship and league
// selection, the highscore table, the league standings, the league verdict
// pop-up and the unlock presentation (a track picture frame, a car model
// frame, an info line and a name).
#pragma once

#include "engine/core/NiRefObject.h"
#include "engine/scene/NiNode.h"

#include <string>
#include <utility>
#include <vector>

namespace content {

inline constexpr const char* kMenuChampionshipFile = "data/menu/ScrChampionship.nif";
inline constexpr const char* kMenuLeagueFile = "data/menu/ScrLeague.nif";
inline constexpr const char* kMenuHighscoreFile = "data/menu/ScrHighscore.nif";
inline constexpr const char* kMenuLeagueResultsFile = "data/menu/ScrLeagueResults.nif";
inline constexpr const char* kMenuCompletedFile = "data/menu/PupCompleted.nif";
inline constexpr const char* kMenuUnlockFile = "data/menu/ScrUnlock.nif";

// The scenes by file name (written with the other menu screens).
std::vector<std::pair<std::string, NiPointer<NiNode>>> LeagueScenes();

} // namespace content
