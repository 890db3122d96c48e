// The demo's game data: the thirteen table files (the tracks either way round, cars,
// a league with its races, a championship, one record in each media table),
// a keyboard and a pad preset, the english and german text files, the menu colour
// table and the race HUD's indicator sections.
#pragma once

#include "ContentWriters.h"
#include "menus/FrontEndSelectScenes.h"

#include <string>
#include <utility>
#include <vector>

namespace content {

// Name below the data root and content of each file, in writing order.
std::vector<std::pair<std::string, IniText>> GameDataFiles();

// The main settings file's share: the active tracks and cars ([Active Data])
// and the lists the track and car screens and a quick race draw from.
void AddGameDataSettings(IniText& mainSettings);

// The text id of a track's name (track ids from 1).
int TrackNameTextId(int trackId);

// The tracks and cars of the tables as the menus' cards show them.
std::vector<MenuCard> MenuTrackCards();
std::vector<MenuCard> MenuCarCards();

} // namespace content
