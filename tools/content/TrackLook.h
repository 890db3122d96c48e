// The demo track's look: a chimney behind the start line whose smoke is a
// two-layer "ParticleSystem" with its texture; the sun sections of every time
// of day naming a generated specular map; the night file's scene colour
// morph, which the smoke follows.
#pragma once

#include "ContentWriters.h"
#include "TrackMaker.h"

#include <string>

namespace content {

// Adds the chimney and its smoke beside the road.
void AddTrackLook(TrackScene& track);
// Adds "Sun" to "Sun4", [ParticleSystem] and, for the night file, [MorphColor].
void AddTrackLookSections(IniText& ini, bool night);
// A bright spot on a dark sky, 64 x 64: the sun's specular map.
Image SpecularMapImage();
// A soft grey puff, 64 x 64.
Image SmokeImage();
// The specular map and the smoke texture below the root; false with the name
// of the file that could not be written.
bool WriteTrackLookFiles(const std::string& root, std::string& failed);

inline constexpr const char* kSpecularMapFile = "data/bitmaps/trackspec.nif";
inline constexpr const char* kSmokeTextureFile = "data/bitmaps/Smoke.tga";
// Where the chimney stands: on the outer verge, well behind the start line.
inline constexpr float kChimneyDistance = kTrackLength - 450.0f;

} // namespace content
