/*
 * Enumerates the display drivers, keeps a heap-allocated record for each 3D device it accepts, and
 * picks three defaults from the records. Build drives nested callbacks: DriverCallback opens a
 * driver's display, DeviceCallback makes a record and ModeCallback fills in its modes. The getters
 * build on demand and hand out pointers into the shared list, which become invalid once Shutdown
 * has run.
 */
#include "engine/render/device/NiDX7DeviceDesc.h"

#include "engine/render/device/NiDX7TextureFormats.h"

#include <cstdio>
#include <cstdlib>

namespace NiDX7Devices {

namespace {

NiDX7DeviceList* s_pkList = nullptr;
const NiDX7DeviceDesc* s_pkDefaultWindowed = nullptr;
const NiDX7DeviceDesc* s_pkDefaultFullscreen = nullptr;
const NiDX7DeviceDesc* s_pkDefault = nullptr;
bool s_bExitHandler = false;

// Holds borrowed pointers that last as long as one DriverCallback call. DeviceCallback copies the
// guid into its record because the record outlives the enumeration.
struct DriverContext {
    const gfx::Guid* guid;
    gfx::DisplayCaps hardware;
    gfx::Display* display;
};

struct ModeContext {
    NiDX7DeviceDesc* record;
    std::uint32_t renderDepths;
};

bool ModeCallback(const gfx::SurfaceDesc& mode, void* context)
{
    auto* c = static_cast<ModeContext*>(context);
    std::uint32_t bits = mode.pixelFormat.bitCount;
    // A mode is kept when it has 16 or 32 bits and the device renders at that depth. A 24-bit mode
    // is dropped, and so is a 32-bit mode on a device that reports BD_16 alone.
    if ((bits == 32 && (c->renderDepths & gfx::BD_32)) || (bits == 16 && (c->renderDepths & gfx::BD_16))) {
        NiDX7DeviceDesc::DisplayMode m{mode.width, mode.height, NiPixelFormat(),
                                       (mode.flags & gfx::SD_SCALEDMODE) != 0};
        NiDX7TextureFormats::PixelFormatFromDD(m.m_kFormat, mode.pixelFormat);
        c->record->m_kModes.push_back(m);
    }
    return true;
}

bool DeviceCallback(const char*, const char* name, const gfx::DeviceDesc& desc, void* context)
{
    auto* d = static_cast<DriverContext*>(context);
    bool hardware = (desc.devCaps & gfx::DEVCAPS_HWRASTERIZATION) != 0;
    bool primary = d->guid == nullptr;
    // A software device is accepted from the primary driver alone, and there it must report at
    // least one capability. Returning true skips this device and continues the enumeration.
    if (!hardware && (!primary || desc.devCaps == 0))
        return true;
    auto* record = new NiDX7DeviceDesc();
    if (hardware) {
        if (desc.devCaps & gfx::DEVCAPS_HWTRANSFORMANDLIGHT) {
            record->m_kDeviceType = gfx::DEVICE_TNLHAL;
            record->m_uiFlags |= NiDX7DeviceDesc::HARDWARE_TNL;
        } else {
            record->m_kDeviceType = gfx::DEVICE_HAL;
        }
    } else {
        record->m_kDeviceType = gfx::DEVICE_RGB;
    }
    record->m_bHardware = hardware;
    if (desc.devCaps & gfx::DEVCAPS_SEPARATETEXTUREMEMORIES)
        record->m_uiFlags |= NiDX7DeviceDesc::SEPARATE_TEXTURE_MEMORIES;
    if (desc.renderBitDepth & gfx::BD_32)
        record->m_uiFlags |= NiDX7DeviceDesc::RENDERS_32_BIT;
    record->m_bWindowed = primary && (d->hardware.caps2 & gfx::DCAPS2_CANRENDERWINDOWED);
    record->m_bFullscreen = true;
    gfx::DeviceIdentifier id{};
    d->display->GetDeviceIdentifier(id, 0);
    char text[1100];
    std::snprintf(text, sizeof(text), "%s on %s", name, id.description);
    record->m_kName = text;
    if (d->guid) {
        record->m_bHasGuid = true;
        record->m_kGuid = *d->guid;
    }
    ModeContext mc{record, desc.renderBitDepth};
    d->display->EnumDisplayModes(0, ModeCallback, &mc);
    // Primary hardware goes to the front, so it precedes software and secondary devices, in
    // reverse order of enumeration. ChooseDefaults depends on this order.
    if (hardware && primary)
        s_pkList->push_front(record);
    else
        s_pkList->push_back(record);
    return true;
}

bool DriverCallback(const gfx::Guid* guid, const char*, const char*, void*)
{
    gfx::Display* display = nullptr;
    if (gfx::Failed(gfx::GetSystem()->CreateDisplay(guid, &display)) || !display)
        return true;
    DriverContext ctx{guid, {}, display};
    gfx::DisplayCaps emulation;
    display->GetCaps(&ctx.hardware, &emulation);
    if (ctx.hardware.caps != 0) {
        gfx::Direct3D* d3d = nullptr;
        if (gfx::Succeeded(display->QueryDirect3D(&d3d)) && d3d) {
            d3d->EnumDevices(DeviceCallback, &ctx);
            d3d->Release();
        }
    }
    display->Release();
    return true;
}

void ChooseDefaults()
{
    for (const NiDX7DeviceDesc* d : *s_pkList) {
        if (!d->IsHardware()) {
            s_pkDefault = d;
            break;
        }
    }
    // The first windowed primary device with HARDWARE_TNL ends the search. Without one, the last
    // hardware device seen stays chosen; software is never picked here.
    for (const NiDX7DeviceDesc* d : *s_pkList) {
        if (!d->IsWindowed() || d->GetDriverGuid())
            continue;
        if (d->GetFlags() & NiDX7DeviceDesc::HARDWARE_TNL) {
            s_pkDefaultWindowed = d;
            break;
        }
        if (d->IsHardware())
            s_pkDefaultWindowed = d;
    }
    const NiDX7DeviceDesc* choice =
        s_pkDefaultWindowed && s_pkDefaultWindowed->IsFullscreen() ? s_pkDefaultWindowed : nullptr;
    for (const NiDX7DeviceDesc* d : *s_pkList) {
        if (!d->IsFullscreen())
            continue;
        if (!d->GetDriverGuid() && (d->GetFlags() & NiDX7DeviceDesc::HARDWARE_TNL)) {
            choice = d;
            break;
        }
        // A secondary driver's device or a primary hardware device replaces the current choice
        // until that choice has HARDWARE_TNL, so the last candidate wins. With a primary HAL, a
        // primary RGB and a secondary HAL, none with HARDWARE_TNL, the choice starts at the
        // primary HAL, skips RGB and ends at the secondary HAL.
        bool candidate = d->GetDriverGuid() ? !d->IsWindowed() : d->IsHardware();
        bool currentTnl = choice && (choice->GetFlags() & NiDX7DeviceDesc::HARDWARE_TNL);
        if (candidate && !currentTnl)
            choice = d;
    }
    s_pkDefaultFullscreen = choice;
}

void Build()
{
    if (s_pkList)
        return;
    // The list must exist before the enumeration, since DeviceCallback pushes into it.
    s_pkList = new NiDX7DeviceList();
    // The flag survives Shutdown, so a rebuilt list does not register the exit handler twice.
    if (!s_bExitHandler) {
        std::atexit(Shutdown);
        s_bExitHandler = true;
    }
    gfx::GetSystem()->EnumerateDrivers(DriverCallback, nullptr,
                                       gfx::ENUM_ATTACHEDSECONDARYDEVICES |
                                           gfx::ENUM_DETACHEDSECONDARYDEVICES | gfx::ENUM_NONDISPLAYDEVICES);
    ChooseDefaults();
}

} // namespace

const NiDX7DeviceList& GetDeviceList()
{
    Build();
    return *s_pkList;
}

const NiDX7DeviceDesc* GetDefaultWindowedDevice()
{
    // Build returns at once when the list exists, so a null result means that no record qualified.
    if (!s_pkDefaultWindowed)
        Build();
    return s_pkDefaultWindowed;
}

const NiDX7DeviceDesc* GetDefaultFullscreenDevice()
{
    if (!s_pkDefaultFullscreen)
        Build();
    return s_pkDefaultFullscreen;
}

const NiDX7DeviceDesc* GetDefaultDevice()
{
    if (!s_pkDefault)
        Build();
    return s_pkDefault;
}

void Shutdown()
{
    if (s_pkList) {
        for (NiDX7DeviceDesc* d : *s_pkList)
            delete d;
        delete s_pkList;
    }
    s_pkList = nullptr;
    s_pkDefaultWindowed = nullptr;
    s_pkDefaultFullscreen = nullptr;
    s_pkDefault = nullptr;
}

} // namespace NiDX7Devices
