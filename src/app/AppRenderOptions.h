// The application's render options from the main settings file, as three bytes:
// "MipMapByDefault", "WorldSpaceEnvMapping" and "ShowDialog". Reading them from
// the settings file comes with the application frame.
#pragma once

#include <cstdint>

class CAppRenderOptions {
public:
    CAppRenderOptions() = default;

    std::uint8_t m_ucMipMapByDefault = 0;
    std::uint8_t m_ucWorldSpaceEnvMapping = 1;
    std::uint8_t m_ucShowDialog = 0;

    // The "ShowDialog" byte: the video playback states read it.
    std::uint8_t GetRecordFlagByte() const { return m_ucShowDialog; }
};
