// The demo data set: what the content maker writes, described as tables of
// ini files, sounds, images, fonts, videos and scenes, and the archive that
// holds the same files. The game starts on it (`make run`), and tests load it.
#pragma once

#include <string>
#include <vector>

namespace content {

// Writes the whole data set below the folder (created when missing). On
// failure, error names the file that could not be made.
bool MakeDataSet(const std::string& root, std::string& error);

// What making or reading the data set needs in this process, set up once:
// the engine's and the level's scene classes registered, and the engine's
// file creator on the file-provider stack.
void UseDataSetServices();

class PackAhead;

// Writes the race track and the demo car below root, which must be the
// mounted output (MountOutput); on failure, failed names the file. Its
// largest files are handed to ahead, when given, to be packed early.
bool MakeTrackAndCar(const std::string& root, std::string& failed, PackAhead* ahead = nullptr);

// Writes the stored scene and day settings of every other track and
// direction (the demo ring's first direction is MakeTrackAndCar's) in the
// track's folder below root, which must be the mounted output; on failure,
// failed names the file. Its scenes are handed to ahead, when given, to be
// packed early.
bool MakeMoreTracks(const std::string& root, std::string& failed, PackAhead* ahead = nullptr);

// The data files below root, relative with "/" separators, sorted.
std::vector<std::string> ListDataFiles(const std::string& root);

// Base name of the archive beside the data folder (".img" and ".idx" appended).
inline const char* ArchiveBaseName() { return "korvu04"; }

} // namespace content
