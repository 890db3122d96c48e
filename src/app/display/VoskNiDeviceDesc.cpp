// Display vendors and their device descriptions.
#include "app/display/VoskNiDeviceDesc.h"

#include "engine/render/device/NiDX7DeviceDesc.h"

#include <cstring>

// Records which of the listed resolutions a display device offers at 16 or 32 bits, and picks a
// vendor's preferred software, windowed and full-screen devices. FillSupportTable turns the
// device's mode list into two flat tables, indexed by mode * DEPTH_COUNT + depth, which
// IsSupported and IsOwnMode then read. ChooseDevices ranks the devices collected through
// AddDevice, so it has to run again after the list changes.
const CVoskNiResolution CVoskNiDeviceDesc::RESOLUTIONS[MODE_COUNT] = {
    {320, 200}, {320, 240}, {400, 300},  {512, 384},  {640, 400},   {640, 480},
    {720, 480}, {800, 600}, {1024, 768}, {1152, 764}, {1280, 1024}, {1600, 1200},
};

CVoskNiDeviceDesc::CVoskNiDeviceDesc(const NiDX7DeviceDesc* device) : m_pkDevice(device) {}

// The range tests come first, so an index such as the MODE_COUNT returned by ModeOfSize gives
// false without reading the table.
bool CVoskNiDeviceDesc::IsSupported(std::uint32_t mode, std::uint32_t depth) const
{
    return mode < MODE_COUNT && depth < DEPTH_COUNT && m_abSupport[mode * DEPTH_COUNT + depth];
}

bool CVoskNiDeviceDesc::IsOwnMode(std::uint32_t mode, std::uint32_t depth) const
{
    return mode < MODE_COUNT && depth < DEPTH_COUNT && m_abOwn[mode * DEPTH_COUNT + depth];
}

// Both sides must match exactly: 640 x 480 gives 5, while 1920 x 1080 is not in the table and
// gives MODE_COUNT.
std::uint32_t CVoskNiDeviceDesc::ModeOfSize(std::uint32_t width, std::uint32_t height)
{
    for (std::uint32_t i = 0; i < MODE_COUNT; ++i)
        if (RESOLUTIONS[i].m_uiWidth == width && RESOLUTIONS[i].m_uiHeight == height)
            return i;
    return MODE_COUNT;
}

void CVoskNiDeviceDesc::FillSupportTable()
{
    std::memset(m_abSupport, 0, sizeof(m_abSupport));
    std::memset(m_abOwn, 0, sizeof(m_abOwn));
    if (!m_pkDevice)
        return;
    for (const NiDX7DeviceDesc::DisplayMode& mode : m_pkDevice->GetModes()) {
        const std::uint32_t bits = mode.m_kFormat.GetBitsPerPixel();
        const std::uint32_t i = ModeOfSize(mode.m_uiWidth, mode.m_uiHeight);
        // DEPTH_COUNT marks a depth without a column, so a 24-bit mode, for example, is skipped
        // below.
        const std::uint32_t depth = bits == 16 ? 0 : bits == 32 ? 1 : DEPTH_COUNT;
        if (i >= MODE_COUNT || depth >= DEPTH_COUNT)
            continue;
        m_abSupport[i * DEPTH_COUNT + depth] = true;
        // A scaled mode counts as supported but not as the device's own. If a size is listed both
        // ways, the unscaled entry sets the flag whatever the order.
        if (!mode.m_bScaled)
            m_abOwn[i * DEPTH_COUNT + depth] = true;
    }
}

VoskString CVoskNiDeviceDesc::VendorOf(const char* deviceName)
{
    // The vendor is the text after the first " on ", whose four characters are skipped: "A on B"
    // gives "B". A null name or one without that part gives "Unknown".
    const char* on = deviceName ? std::strstr(deviceName, " on ") : nullptr;
    return on ? VoskString(on + 4) : VoskString("Unknown");
}

CVoskNiDeviceVendor::~CVoskNiDeviceVendor() { m_kDevices.RemoveAll(true); }

bool CVoskNiDeviceVendor::AddDevice(CVoskNiDeviceDesc* device)
{
    return device && m_kDevices.Add(CVoskRCPtr<CVoskNiDeviceDesc>(device)) != nullptr;
}

// The highest rank wins, and among equals the first device in the list stays. The chosen pointers
// are plain ones into m_kDevices, so they hold only while the list keeps those devices.
void CVoskNiDeviceVendor::ChooseDevices()
{
    m_pkSoftware = nullptr;
    m_pkFullscreen = nullptr;
    m_pkWindowed = nullptr;
    int windowedRank = 0;
    int fullscreenRank = 0;
    for (const CVoskRCPtr<CVoskNiDeviceDesc>& desc : m_kDevices) {
        const NiDX7DeviceDesc* device = desc->GetDevice();
        if (!device)
            continue;
        const bool hardware = device->IsHardware();
        const bool tnl = (device->GetFlags() & NiDX7DeviceDesc::HARDWARE_TNL) != 0;
        const bool secondary = device->GetDriverGuid() != nullptr;
        if (!hardware && !m_pkSoftware)
            m_pkSoftware = desc.Get();
        if (device->IsWindowed()) {
            // Windowed ranks are 4 for hardware transform and lighting, 2 for other hardware and 1
            // for software.
            if (tnl && windowedRank < 4) {
                m_pkWindowed = desc.Get();
                windowedRank = 4;
            } else if (hardware && windowedRank < 2) {
                m_pkWindowed = desc.Get();
                windowedRank = 2;
            } else if (!hardware && windowedRank == 0) {
                m_pkWindowed = desc.Get();
                windowedRank = 1;
            }
        }
        if (device->IsFullscreen()) {
            if (tnl && fullscreenRank < 4) {
                m_pkFullscreen = desc.Get();
                fullscreenRank = 4;
            } else if (!device->IsWindowed() && secondary && fullscreenRank <= 2) {
                // A full-screen-only device with a driver GUID ranks 3, between plain hardware and
                // transform and lighting. A plain hardware device (2) listed first thus gives way
                // to it, and it in turn to a later device of rank 4.
                m_pkFullscreen = desc.Get();
                fullscreenRank = 3;
            } else if (hardware && fullscreenRank < 2) {
                m_pkFullscreen = desc.Get();
                fullscreenRank = 2;
            } else if (!hardware && fullscreenRank == 0) {
                m_pkFullscreen = desc.Get();
                fullscreenRank = 1;
            }
        }
    }
}
