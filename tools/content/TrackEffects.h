// The demo track's node effects: a windmill, a flickering street lamp, a
// blinking beacon, lit windows, a bolt between two pylons, a humming
// transformer and a falling sign, with the fade settings file of the sign.
#pragma once

#include "ContentWriters.h"
#include "TrackMaker.h"

namespace content {

// Adds the effect nodes beside the track, behind the start line.
void AddTrackEffects(TrackScene& track);

// "EffectFade.INI": how debris named by a wildcard fades out.
IniText EffectFadeIni();
inline constexpr const char* kEffectFadeFile = "data/ini/EffectFade.INI";

} // namespace content
