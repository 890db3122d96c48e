// The track objects' part of a race level's set-up: every type of this
// library registered with the level, configured from the run settings, the
// main settings file and the track's ini file.
#pragma once

#include "level/VoskGameFrameContext.h"

#include <cstdint>

class CVoskGameLevel;
class CVoskIniFile;

// What the registration reads; the race loader's registrar fills it from the
// application of the frame.
struct STracksideSetup {
    std::int32_t m_iPlayMode = 0;
    std::uint32_t m_uiSecondOptionSwitch = 1;
    CVoskIniFile* m_pkMainSettings = nullptr;
    CVoskIniFile* m_pkTrackIni = nullptr;
};

void RegisterTracksideTypes(CVoskGameLevel* level, const STracksideSetup& setup);
// The race loader's registrar.
void RegisterTracksideTypes(CVoskGameLevel* level, const CVoskGameFrameContext& context);
