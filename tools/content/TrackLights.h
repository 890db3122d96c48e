// The demo track's lights: street lamps behind the start as "Corona" nodes
// with point-light children (one ray-cast, one depth-tested that replaces its
// node, one always shown, one with two lights that keeps them), the "Sun"
// node with its directional light and [LIGHTING], the sky scene (a dome, a
// sun corona and two cameras), the corona texture, and the "SkyBox" sections
// of each time of day.
#pragma once

#include "ContentWriters.h"
#include "TrackMaker.h"

#include <string>

namespace content {

void AddTrackLights(TrackScene& track);
void AddSkySections(IniText& ini, bool night);
NiPointer<NiNode> MakeSkyScene();
// A white glow fading out from the middle, 64 x 64.
Image CoronaImage();
// The sky scene and the corona texture below the root; false with the name
// of the file that could not be written.
bool WriteTrackLightFiles(const std::string& root, std::string& failed);

inline constexpr const char* kSkySceneName = "sky.nif";
inline constexpr const char* kSkySceneFile = "data/nif/sky.nif";
inline constexpr const char* kCoronaTextureFile = "data/bitmaps/corona.tga";

} // namespace content
