// Display vendors: the enumerated 3D devices grouped by the display driver
// they run on, each device with its table of supported resolutions and colour
// depths, and each vendor with its chosen software, full-screen and windowed
// devices.
#pragma once

#include "foundation/VoskArray.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskString.h"

#include <cstdint>

class NiDX7DeviceDesc;

// The resolutions settings choose from, by mode index.
struct CVoskNiResolution {
    std::uint32_t m_uiWidth;
    std::uint32_t m_uiHeight;
};

class CVoskNiDeviceDesc : public CVoskRC {
public:
    static constexpr std::uint32_t MODE_COUNT = 12;
    static constexpr std::uint32_t DEPTH_COUNT = 2; // 0: 16 bits, 1: 32 bits
    static const CVoskNiResolution RESOLUTIONS[MODE_COUNT];

    // The engine's record is not owned: the device list keeps it for the
    // process.
    explicit CVoskNiDeviceDesc(const NiDX7DeviceDesc* device);

    const NiDX7DeviceDesc* GetDevice() const { return m_pkDevice; }
    const VoskString& GetVendorName() const { return m_kVendor; }
    void SetVendorName(const VoskString& name) { m_kVendor = name; }
    // False for indices outside the table.
    bool IsSupported(std::uint32_t mode, std::uint32_t depth) const;
    // Whether the mode is one of the display's own, not a size shown scaled
    // in a larger one; false for indices outside the table.
    bool IsOwnMode(std::uint32_t mode, std::uint32_t depth) const;
    // Fills the tables from the device's display modes.
    void FillSupportTable();
    // The table's index of a size, MODE_COUNT for a size it lacks.
    static std::uint32_t ModeOfSize(std::uint32_t width, std::uint32_t height);

    // The driver part of a device name "device on driver"; "Unknown" without it.
    static VoskString VendorOf(const char* deviceName);

private:
    const NiDX7DeviceDesc* m_pkDevice;
    VoskString m_kVendor{"Unknown"};
    bool m_abSupport[MODE_COUNT * DEPTH_COUNT] = {};
    bool m_abOwn[MODE_COUNT * DEPTH_COUNT] = {};
};

class CVoskNiDeviceVendor : public CVoskRC {
public:
    explicit CVoskNiDeviceVendor(const VoskString& name) : m_sName(name) {}
    ~CVoskNiDeviceVendor() override;

    const VoskString& GetName() const { return m_sName; }
    bool AddDevice(CVoskNiDeviceDesc* device);
    std::uint32_t GetDeviceCount() const { return m_kDevices.GetSize(); }
    CVoskNiDeviceDesc* GetDeviceAt(std::uint32_t index) const { return m_kDevices[index].Get(); }

    // Picks the software, full-screen and windowed devices by rank.
    void ChooseDevices();
    CVoskNiDeviceDesc* GetSoftwareDevice() const { return m_pkSoftware; }
    CVoskNiDeviceDesc* GetFullscreenDevice() const { return m_pkFullscreen; }
    CVoskNiDeviceDesc* GetWindowedDevice() const { return m_pkWindowed; }

private:
    VoskString m_sName;
    CVoskArray<CVoskRCPtr<CVoskNiDeviceDesc>> m_kDevices;
    // Devices of this vendor's own list.
    CVoskNiDeviceDesc* m_pkSoftware = nullptr;
    CVoskNiDeviceDesc* m_pkFullscreen = nullptr;
    CVoskNiDeviceDesc* m_pkWindowed = nullptr;
};
