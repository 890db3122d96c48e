// The application's render options from the main settings file, as three bytes:
// "MipMapByDefault", "WorldSpaceEnvMapping" and "ShowDialog".
#pragma once

#include <cstdint>

class CVoskIniFile;

class CAppRenderOptions {
public:
    CAppRenderOptions() = default;

    // [RenderOptionsGeneral] "MipMapByDefault" (default 1); [RenderOptionsPC]
    // "WorldSpaceEnvMapping" (default 1) and "ShowDialog" (default off). Missing
    // keys are added with their defaults.
    void Read(CVoskIniFile& mainSettings);

    std::uint8_t m_ucMipMapByDefault = 0;
    std::uint8_t m_ucWorldSpaceEnvMapping = 1;
    std::uint8_t m_ucShowDialog = 0;

    // The "ShowDialog" byte: the video playback states read it.
    std::uint8_t GetRecordFlagByte() const { return m_ucShowDialog; }
};
