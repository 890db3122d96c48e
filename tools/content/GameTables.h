// The demo's game data: the thirteen table files (one track "demo", two cars,
// a league with its races, a championship, one record in each media table),
// a keyboard and a pad preset, the english text files, the menu colour
// table and the race HUD's indicator sections.
#pragma once

#include "ContentWriters.h"

#include <string>
#include <utility>
#include <vector>

namespace content {

// Name below the data root and content of each file, in writing order.
std::vector<std::pair<std::string, IniText>> GameDataFiles();

// The main settings file's share: [general] "Language" and [Active Data].
void AddGameDataSettings(IniText& mainSettings);

} // namespace content
