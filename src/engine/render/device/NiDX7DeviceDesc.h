// Display devices: one record per usable 3D device of a display driver, with
// its flags and full-screen modes, and the process-wide list of them built on
// first use, with the remembered windowed, full-screen and last-resort devices.
#pragma once

#include "engine/image/NiPixelFormat.h"
#include "platform/gfx/GfxDevice.h"

#include <cstdint>
#include <list>
#include <string>
#include <vector>

class NiDX7DeviceDesc {
public:
    enum : std::uint32_t {
        SEPARATE_TEXTURE_MEMORIES = 0x1,
        RENDERS_32_BIT = 0x2,
        HARDWARE_TNL = 0x4,
    };

    struct DisplayMode {
        std::uint32_t m_uiWidth;
        std::uint32_t m_uiHeight;
        NiPixelFormat m_kFormat;
        // Not one of the display's own modes: full screen shows it scaled in
        // the smallest larger one.
        bool m_bScaled = false;
    };

    NiDX7DeviceDesc() = default;
    NiDX7DeviceDesc(const NiDX7DeviceDesc& other) = default;
    NiDX7DeviceDesc& operator=(const NiDX7DeviceDesc&) = default;
    virtual ~NiDX7DeviceDesc() = default;

    const char* GetName() const { return m_kName.c_str(); }
    bool IsWindowed() const { return m_bWindowed; }
    bool IsFullscreen() const { return m_bFullscreen; }
    bool IsHardware() const { return m_bHardware; }
    // The display driver's identifier; null for the primary display driver.
    const gfx::Guid* GetDriverGuid() const { return m_bHasGuid ? &m_kGuid : nullptr; }
    const gfx::Guid& GetDeviceType() const { return m_kDeviceType; }
    std::uint32_t GetFlags() const { return m_uiFlags; }
    const std::vector<DisplayMode>& GetModes() const { return m_kModes; }

    std::string m_kName;
    bool m_bWindowed = false;
    bool m_bFullscreen = true;
    bool m_bHardware = false;
    bool m_bHasGuid = false;
    gfx::Guid m_kGuid{};
    gfx::Guid m_kDeviceType{};
    std::uint32_t m_uiFlags = 0;
    std::vector<DisplayMode> m_kModes;
};

using NiDX7DeviceList = std::list<NiDX7DeviceDesc*>;

namespace NiDX7Devices {

// The list, built on the first call through the current display system.
const NiDX7DeviceList& GetDeviceList();
const NiDX7DeviceDesc* GetDefaultWindowedDevice();
const NiDX7DeviceDesc* GetDefaultFullscreenDevice();
const NiDX7DeviceDesc* GetDefaultDevice();
// Deletes the records and forgets the defaults (the exit handler); the next
// call builds the list again.
void Shutdown();

} // namespace NiDX7Devices
