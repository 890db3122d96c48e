// The computer drivers' settings of the demo (kind "ini"): the shared "AI.INI",
// the goal files of the opponents by difficulty, of the characters (one per
// computer racer of the grid), of the fugitive and of the autopilot, and
// "CurveData.INI" with each demo car's cornering table.
#pragma once

#include "ContentWriters.h"

#include <string>
#include <utility>
#include <vector>

namespace content {

// The computer kinds that have a character file: the racers after the two
// human players, one per remaining grid place and two more.
inline constexpr int kFirstCharacterKind = 3;
inline constexpr int kLastCharacterKind = 8;

std::vector<std::pair<std::string, IniText>> AIFiles();

} // namespace content
