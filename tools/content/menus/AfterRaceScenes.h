// The demo data set's after-race screens: the race outcome (one label for
// one player, two side by side for two), the results table of four rows
// and the name entry with its character wheel ("~" deletes, ">" accepts).
#pragma once

#include "engine/core/NiRefObject.h"
#include "engine/scene/NiNode.h"

#include <string>
#include <utility>
#include <vector>

namespace content {

inline constexpr const char* kMenuFinishRaceFile = "data/menu/ScrFinishRace.nif";
inline constexpr const char* kMenuRaceResultsFile = "data/menu/ScrRaceResults.nif";
inline constexpr const char* kMenuInputNameFile = "data/menu/EdtSelectionName.nif";
// The characters on the name wheel, in wheel order.
inline constexpr const char* kNameWheelItems = "abcdefghijklmnopqrstuvwxyz0123456789~>";

std::vector<std::pair<std::string, NiPointer<NiNode>>> AfterRaceScenes();

// Writes the scenes below root, the mounted output; false and the failing
// file in error otherwise.
bool WriteAfterRaceScenes(const std::string& root, std::string& error);

} // namespace content
