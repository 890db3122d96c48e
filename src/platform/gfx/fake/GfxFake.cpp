/*
 * Provides a graphics back end that lives in memory and follows a script: a profile lists the
 * drivers, modes, formats and failures to report. FakeSystem creates displays, a display hands out
 * its 3D interface, and that creates devices and vertex buffers. All of them refer back to the
 * system for its call log and failure settings, so it must outlive them. Draws are not rasterised;
 * each is recorded with its vertices and a snapshot of the state in force. An exclusive
 * cooperative level has to come before a mode change or a flippable primary.
 */
#include "platform/gfx/fake/GfxFake.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace gfx {

// Five bits per channel use fifteen of the sixteen bits. The top bit belongs to no mask, which is
// what separates this format from FormatARGB1555.
PixelFormat FormatRGB555() { return {32, PF_RGB, 0, 16, 0x7C00, 0x3E0, 0x1F, 0}; }
// Green takes the spare bit, so its mask covers six bits, 5 to 10, and red moves up by one.
PixelFormat FormatRGB565() { return {32, PF_RGB, 0, 16, 0xF800, 0x7E0, 0x1F, 0}; }
PixelFormat FormatXRGB8888() { return {32, PF_RGB, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0}; }
PixelFormat FormatARGB1555() { return {32, PF_RGB | PF_ALPHAPIXELS, 0, 16, 0x7C00, 0x3E0, 0x1F, 0x8000}; }
PixelFormat FormatARGB4444() { return {32, PF_RGB | PF_ALPHAPIXELS, 0, 16, 0xF00, 0xF0, 0xF, 0xF000}; }
PixelFormat FormatARGB8888()
{
    return {32, PF_RGB | PF_ALPHAPIXELS, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000};
}
// Pixels are palette indices, so the colour masks stay zero.
PixelFormat FormatPal8() { return {32, PF_RGB | PF_PALETTEINDEXED8, 0, 8, 0, 0, 0, 0}; }
// Compressed data has no per-pixel layout; the code alone identifies the format, and bit count and
// masks stay zero.
PixelFormat FormatFourCC(std::uint32_t fourCC) { return {32, PF_FOURCC, fourCC, 0, 0, 0, 0, 0}; }
// Places the z bits above the stencil bits. FormatZ(24, 8) has 32 bits in total, z mask 0xFFFFFF00
// and stencil mask 0xFF; FormatZ(16, 0) has z mask 0xFFFF and no stencil flag.
PixelFormat FormatZ(std::uint32_t depthBits, std::uint32_t stencilBits)
{
    PixelFormat f{32, PF_ZBUFFER, 0, depthBits + stencilBits, stencilBits, 0, 0, 0};
    // Shifting a 32-bit one by 32 places is undefined, so a depth of 32 bits gets its full mask
    // directly.
    f.greenMask = depthBits >= 32 ? 0xFFFFFFFFu : ((1u << depthBits) - 1) << stencilBits;
    if (stencilBits) {
        f.flags |= PF_STENCILBUFFER;
        f.blueMask = (1u << stencilBits) - 1;
    }
    return f;
}

namespace {

std::string Hex(std::uint32_t v)
{
    // The longest result, 0x and eight digits with the terminator, takes eleven characters.
    char b[16];
    std::snprintf(b, sizeof(b), "0x%x", v);
    return b;
}

// The record the GL back end gives its devices, with four texture units.
DeviceDesc FullDesc(bool hardware, bool tnl) { return StandardDeviceDesc(hardware, tnl, 4, 2048); }

// The hardware and tnl flags only shape the capability record; every device made here starts with
// the same texture and depth formats, which the profile modifiers may then cut down.
FakeDeviceProfile MakeDevice(const char* name, bool hardware, bool tnl)
{
    FakeDeviceProfile p;
    p.name = name;
    p.description = name;
    p.desc = FullDesc(hardware, tnl);
    // Enumeration reports the formats in this order, so reordering them can change the choice of a
    // caller that keeps the first or last match.
    p.textureFormats = {FormatARGB4444(),
                        FormatPal8(),
                        FormatRGB555(),
                        FormatRGB565(),
                        FormatXRGB8888(),
                        FormatARGB1555(),
                        FormatARGB8888(),
                        FormatFourCC(FOURCC_DXT1),
                        FormatFourCC(FOURCC_DXT3),
                        FormatFourCC(FOURCC_DXT5)};
    // Total depths of 16, 24 and 32 bits, with stencil only in the last, which NoStencil removes.
    p.zBufferFormats = {FormatZ(16, 0), FormatZ(24, 0), FormatZ(24, 8)};
    return p;
}

// Builds twelve modes, three sizes for each of four depths, grouped by depth and not by size.
std::vector<FakeMode> StandardModes()
{
    std::vector<FakeMode> modes;
    for (std::uint32_t bits : {8u, 16u, 24u, 32u})
        for (auto wh : {std::pair{640u, 480u}, std::pair{800u, 600u}, std::pair{1024u, 768u}})
            modes.push_back({wh.first, wh.second, bits});
    return modes;
}

} // namespace

// One primary driver with a software, a hardware and a transform-and-lighting device, on a
// 1024x768 desktop of 32 bits.
FakeProfile FakeProfile::SingleCard()
{
    FakeProfile p;
    FakeDriverProfile d;
    d.primary = true;
    d.description = "Fake 3D card";
    d.hardware.caps = DCAPS_3D | DCAPS_BLT;
    d.hardware.caps2 = DCAPS2_CANRENDERWINDOWED;
    d.emulation.caps = DCAPS_3D | DCAPS_BLT;
    d.modes = StandardModes();
    d.devices = {MakeDevice("Fake RGB Emulation", false, false), MakeDevice("Fake HAL", true, false),
                 MakeDevice("Fake T&L HAL", true, true)};
    p.drivers.push_back(d);
    // The desktop record is what GetDisplayMode reports until a mode is set and again after it is
    // restored; new surfaces without a format of their own inherit its pixel format.
    p.desktop.flags = SD_WIDTH | SD_HEIGHT | SD_PIXELFORMAT;
    p.desktop.width = 1024;
    p.desktop.height = 768;
    p.desktop.pixelFormat = FormatXRGB8888();
    return p;
}

// Turns the single card into a primary with no 3D in its hardware capabilities and appends a
// second driver that has it. Callers find the second one only through its identifier.
FakeProfile FakeProfile::SecondaryCard()
{
    FakeProfile p = SingleCard();
    // This reference points into the driver list, so all changes through it must be finished
    // before the push_back below, which may move the elements.
    FakeDriverProfile& primary = p.drivers[0];
    primary.description = "Fake 2D card";
    // Only the hardware record loses the 3D bit; the emulation record keeps the one set by
    // SingleCard.
    primary.hardware.caps = DCAPS_BLT;
    primary.hardware.caps2 = DCAPS2_CANRENDERWINDOWED;
    primary.devices = {MakeDevice("Fake RGB Emulation", false, false), MakeDevice("Fake HAL", true, false)};
    primary.devices[1].desc.devCaps &= ~DEVCAPS_HWRASTERIZATION; // no 3D hardware on the 2D card
    // The device stays in the list and is still enumerated, but reports no device capabilities.
    primary.devices[1].desc.devCaps = 0;
    FakeDriverProfile add;
    add.primary = false;
    // CreateDisplay matches this value, and EnumerateDrivers passes its address; a primary driver
    // is reported with a null pointer instead.
    add.guid = {0x12345678, 1, 2, {1, 2, 3, 4, 5, 6, 7, 8}};
    add.description = "Fake add-on 3D card";
    add.name = "addon";
    add.hardware.caps = DCAPS_3D;
    add.emulation.caps = DCAPS_3D;
    add.modes = StandardModes();
    add.devices = {MakeDevice("Fake RGB Emulation", false, false), MakeDevice("Fake HAL", true, false)};
    p.drivers.push_back(add);
    return p;
}

namespace {
// Hands each device of every driver to f by reference, so f edits the profile in place. A display
// copies its driver when created, hence changes made afterwards do not reach it.
template <class F>
void EachDevice(FakeProfile& p, F f)
{
    for (FakeDriverProfile& d : p.drivers)
        for (FakeDeviceProfile& dev : d.devices)
            f(dev);
}
} // namespace

// Like the other modifiers it returns the same profile, so that calls can be chained. Only the
// triangle capabilities change; the line capabilities keep their value.
FakeProfile& FakeProfile::SquareOnlyTextures()
{
    EachDevice(*this, [](FakeDeviceProfile& d) { d.desc.triCaps.textureCaps |= TEXCAPS_SQUAREONLY; });
    return *this;
}

// Drops whatever carries a four-character code, which leaves seven of the ten standard formats.
FakeProfile& FakeProfile::NoCompressedTextures()
{
    EachDevice(*this, [](FakeDeviceProfile& d) {
        std::erase_if(d.textureFormats, [](const PixelFormat& f) { return (f.flags & PF_FOURCC) != 0; });
    });
    return *this;
}

FakeProfile& FakeProfile::OneBlendStage()
{
    EachDevice(*this, [](FakeDeviceProfile& d) {
        d.desc.maxTextureBlendStages = 1;
        d.desc.maxSimultaneousTextures = 1;
    });
    return *this;
}

FakeProfile& FakeProfile::SeparateTextureMemories()
{
    EachDevice(*this, [](FakeDeviceProfile& d) { d.desc.devCaps |= DEVCAPS_SEPARATETEXTUREMEMORIES; });
    return *this;
}

// Removes the depth formats with stencil and clears the stencil operations as well, so the two
// sources of information agree.
FakeProfile& FakeProfile::NoStencil()
{
    EachDevice(*this, [](FakeDeviceProfile& d) {
        std::erase_if(d.zBufferFormats,
                      [](const PixelFormat& f) { return (f.flags & PF_STENCILBUFFER) != 0; });
        d.desc.stencilCaps = 0;
    });
    return *this;
}

// The size is read once, when the system is constructed; changing it in the profile later has no
// effect on the pool.
FakeProfile& FakeProfile::TinyVideoMemory(std::uint64_t bytes)
{
    videoMemory = bytes;
    return *this;
}

namespace {

class FakeDirect3D;

// One opened driver. It remembers the cooperative level and the mode that was set, and uses them
// to decide which later calls succeed.
class FakeDisplay : public Display {
public:
    FakeDisplay(FakeSystem& system, const FakeDriverProfile& driver) : m_kSystem(system), m_kDriver(driver)
    {
        // Paired with the decrement in the destructor, so the count shows displays that were never
        // released.
        ++m_kSystem.liveDisplays;
    }
    ~FakeDisplay() override { --m_kSystem.liveDisplays; }

    // Either pointer may be null when the caller wants only one of the records.
    Result GetCaps(DisplayCaps* hardware, DisplayCaps* emulation) override
    {
        if (hardware)
            *hardware = m_kDriver.hardware;
        if (emulation)
            *emulation = m_kDriver.emulation;
        return OK;
    }
    Result GetDeviceIdentifier(DeviceIdentifier& id, std::uint32_t) override
    {
        // Clearing first leaves the numeric identifiers and the Guid at zero, since only the two
        // strings are filled in. Longer names are cut to fit.
        std::memset(&id, 0, sizeof(id));
        std::snprintf(id.driver, sizeof(id.driver), "%s", m_kDriver.name.c_str());
        std::snprintf(id.description, sizeof(id.description), "%s", m_kDriver.description.c_str());
        return OK;
    }
    // Stops as soon as the callback returns false, which still counts as success.
    Result EnumDisplayModes(std::uint32_t, ModeCallback callback, void* context) override
    {
        for (const FakeMode& m : m_kDriver.modes) {
            SurfaceDesc d;
            d.flags = SD_WIDTH | SD_HEIGHT | SD_PIXELFORMAT | SD_PITCH | (m.scaled ? SD_SCALEDMODE : 0u);
            d.width = m.width;
            d.height = m.height;
            // The final branch serves 24 bits, the one standard depth without a helper of its own.
            d.pixelFormat = m.bits == 16   ? FormatRGB565()
                            : m.bits == 32 ? FormatXRGB8888()
                            : m.bits == 8  ? FormatPal8()
                                           : PixelFormat{32, PF_RGB, 0, 24, 0xFF0000, 0xFF00, 0xFF, 0};
            // Bytes per row without padding: 640 pixels at 16 bits give 640 * 2 = 1280.
            d.pitch = static_cast<std::int32_t>(m.width * (m.bits / 8));
            if (!callback(d, context))
                break;
        }
        return OK;
    }
    Result GetDisplayMode(SurfaceDesc& mode) override
    {
        m_kSystem.log.push_back("GetDisplayMode");
        // A scripted failure returns before the output is written, so the caller's record keeps
        // its earlier contents.
        if (Failed(m_kSystem.Profile().failures.getDisplayMode))
            return m_kSystem.Profile().failures.getDisplayMode;
        mode = m_bModeSet ? m_kMode : m_kSystem.Profile().desktop;
        return OK;
    }
    Result SetCooperativeLevel(Window, std::uint32_t flags) override
    {
        m_kSystem.log.push_back("SetCooperativeLevel " + Hex(flags));
        FakeFailures& f = m_kSystem.Profile().failures;
        // Fails a limited number of times: with a count of 2 the first two calls return the error
        // and the third succeeds. A failed call leaves the previous level in force.
        if (Failed(f.cooperativeLevel) && f.cooperativeLevelFailCount > 0) {
            --f.cooperativeLevelFailCount;
            return f.cooperativeLevel;
        }
        m_uiLevel = flags;
        return OK;
    }
    Result SetDisplayMode(std::uint32_t width, std::uint32_t height, std::uint32_t bits, std::uint32_t,
                          std::uint32_t) override
    {
        m_kSystem.log.push_back("SetDisplayMode " + std::to_string(width) + "x" + std::to_string(height) +
                                "x" + std::to_string(bits));
        // The scripted failure is checked before the level, so it is returned even when exclusive
        // access was never requested.
        if (Failed(m_kSystem.Profile().failures.displayMode))
            return m_kSystem.Profile().failures.displayMode;
        if (!(m_uiLevel & SCL_EXCLUSIVE))
            return ERR_NOCOOPERATIVELEVELSET;
        m_bModeSet = true;
        // Starts from a fresh record so that nothing of an earlier mode remains.
        m_kMode = SurfaceDesc{};
        m_kMode.flags = SD_WIDTH | SD_HEIGHT | SD_PIXELFORMAT;
        m_kMode.width = width;
        m_kMode.height = height;
        m_kMode.pixelFormat = bits == 16 ? FormatRGB565() : FormatXRGB8888();
        return OK;
    }
    Result RestoreDisplayMode() override
    {
        m_kSystem.log.push_back("RestoreDisplayMode");
        m_bModeSet = false;
        return OK;
    }
    // Completes a copy of the description with what the caller left open, then lets BasicSurface
    // build the chain. The log entry is written before any failure, so refused requests are
    // recorded too.
    Result CreateSurface(const SurfaceDesc& desc, Surface** out) override
    {
        if (!out)
            return ERR_INVALIDPARAMS;
        *out = nullptr;
        const FakeFailures& f = m_kSystem.Profile().failures;
        m_kSystem.log.push_back("CreateSurface " + Hex(desc.caps));
        // All bits of the mask must be present for the failure to apply, which lets a script
        // target, say, only textures in video memory. A zero mask switches it off.
        if (f.surfaceCapsMask && (desc.caps & f.surfaceCapsMask) == f.surfaceCapsMask)
            return f.surface;
        SurfaceDesc d = desc;
        // A primary surface takes its size and format from the current mode, whatever the caller
        // supplied. Asking for the mode also adds a GetDisplayMode entry to the log.
        if (desc.caps & SCAPS_PRIMARYSURFACE) {
            SurfaceDesc mode;
            GetDisplayMode(mode);
            d.width = mode.width;
            d.height = mode.height;
            d.pixelFormat = mode.pixelFormat;
            d.flags |= SD_WIDTH | SD_HEIGHT | SD_PIXELFORMAT;
            if (desc.caps & SCAPS_FLIP) {
                if (!(m_uiLevel & SCL_EXCLUSIVE))
                    return ERR_NOCOOPERATIVELEVELSET;
                // Reported as lack of video memory: with a limit of 1, a request for two back
                // buffers fails and one for a single buffer passes.
                if (desc.backBufferCount > f.maxBackBuffers)
                    return ERR_OUTOFVIDEOMEMORY;
                d.caps |= SCAPS_VIDEOMEMORY;
            }
        } else if (!(desc.flags & SD_PIXELFORMAT)) {
            SurfaceDesc mode;
            GetDisplayMode(mode);
            d.pixelFormat = mode.pixelFormat;
            d.flags |= SD_PIXELFORMAT;
        }
        // A surface with no stated location goes to local video memory.
        if (!(d.caps & (SCAPS_SYSTEMMEMORY | SCAPS_VIDEOMEMORY)))
            d.caps |= SCAPS_VIDEOMEMORY | SCAPS_LOCALVIDMEM;
        // Video memory is local unless marked otherwise. This also completes a flippable primary,
        // which received only the general bit above.
        if ((d.caps & SCAPS_VIDEOMEMORY) && !(d.caps & SCAPS_NONLOCALVIDMEM))
            d.caps |= SCAPS_LOCALVIDMEM;
        // The pool is the one that GetAvailableVidMem reads.
        return BasicSurface::CreateChain(d, m_kSystem.videoMemory, out);
    }
    Result CreateClipper(std::uint32_t, Clipper** out) override
    {
        *out = nullptr;
        if (Failed(m_kSystem.Profile().failures.clipper))
            return m_kSystem.Profile().failures.clipper;
        *out = new BasicClipper();
        return OK;
    }
    Result CreatePalette(std::uint32_t, const PaletteEntry* entries, Palette** out) override
    {
        *out = nullptr;
        if (Failed(m_kSystem.Profile().failures.palette))
            return m_kSystem.Profile().failures.palette;
        *out = new BasicPalette(entries);
        return OK;
    }
    Result GetAvailableVidMem(std::uint32_t, std::uint32_t* total, std::uint32_t* free) override
    {
        const VideoMemory& m = *m_kSystem.videoMemory;
        // Sizes are kept in 64 bits but reported in 32, so they are capped: a pool of 8 GiB reads
        // as 0xFFFFFFFF instead of wrapping to zero.
        if (total)
            *total = static_cast<std::uint32_t>(std::min<std::uint64_t>(m.total, 0xFFFFFFFFu));
        if (free)
            *free = static_cast<std::uint32_t>(std::min<std::uint64_t>(m.total - m.used, 0xFFFFFFFFu));
        return OK;
    }
    Result QueryDirect3D(Direct3D** out) override;

    FakeSystem& m_kSystem;
    // A copy, so the device entries found through it stay valid for as long as the display lives.
    FakeDriverProfile m_kDriver;
    std::uint32_t m_uiLevel = 0;
    bool m_bModeSet = false;
    // Meaningful only while m_bModeSet is true.
    SurfaceDesc m_kMode;
};

class FakeDirect3D : public Direct3D {
public:
    // Holds a reference on the display, because every method reads the driver record stored there.
    // The destructor gives it back.
    explicit FakeDirect3D(FakeDisplay& display) : m_kDisplay(display) { m_kDisplay.AddRef(); }
    ~FakeDirect3D() override { m_kDisplay.Release(); }

    Result EnumDevices(DeviceCallback callback, void* context) override
    {
        for (const FakeDeviceProfile& d : m_kDisplay.m_kDriver.devices)
            if (!callback(d.description.c_str(), d.name.c_str(), d.desc, context))
                break;
        return OK;
    }
    // Returns a pointer into the display's driver record, or null if no device has this type. The
    // caller does not own it.
    const FakeDeviceProfile* Find(const Guid& type) const
    {
        for (const FakeDeviceProfile& d : m_kDisplay.m_kDriver.devices)
            if (d.desc.deviceType == type)
                return &d;
        return nullptr;
    }
    Result EnumZBufferFormats(const Guid& type, ZBufferCallback callback, void* context) override
    {
        const FakeDeviceProfile* d = Find(type);
        if (!d)
            return ERR_INVALIDPARAMS;
        for (const PixelFormat& f : d->zBufferFormats)
            if (!callback(f, context))
                break;
        return OK;
    }
    // Checks the arguments before the scripted failure, so an unknown type or a null target yields
    // ERR_INVALIDPARAMS even when a failure is set up.
    Result CreateDevice(const Guid& type, Surface* target, Device** out) override
    {
        *out = nullptr;
        FakeSystem& sys = m_kDisplay.m_kSystem;
        sys.log.push_back("CreateDevice");
        const FakeDeviceProfile* d = Find(type);
        if (!d || !target)
            return ERR_INVALIDPARAMS;
        if (Failed(sys.Profile().failures.createDevice)) {
            // Sets the explanatory text along with the code, as callers may want to report both.
            SetFailureText(sys.Profile().failures.createDeviceText.c_str());
            return sys.Profile().failures.createDevice;
        }
        auto* dev = new FakeDevice(sys, *d, target);
        // Gives direct access to the newest device without holding a reference; the device's
        // destructor clears the pointer.
        sys.lastDevice = dev;
        *out = dev;
        return OK;
    }
    Result CreateVertexBuffer(const VertexBufferDesc& desc, VertexBuffer** out, std::uint32_t) override
    {
        *out = nullptr;
        FakeSystem& sys = m_kDisplay.m_kSystem;
        sys.log.push_back("CreateVertexBuffer " + Hex(desc.fvf) + " " + std::to_string(desc.numVertices));
        if (Failed(sys.Profile().failures.createVertexBuffer))
            return sys.Profile().failures.createVertexBuffer;
        if (desc.numVertices == 0 || FvfStride(desc.fvf) == 0)
            return ERR_INVALIDPARAMS;
        // Wraps the ordinary buffer only to fail its locks. The setting is read on each lock, so a
        // script can turn the failure on after the buffer was created.
        struct FakeVB : BasicVertexBuffer {
            FakeVB(const VertexBufferDesc& d, FakeSystem& s) : BasicVertexBuffer(d), sys(s) {}
            Result Lock(std::uint32_t flags, void** data, std::uint32_t* bytes) override
            {
                if (Failed(sys.Profile().failures.lockVertexBuffer))
                    return sys.Profile().failures.lockVertexBuffer;
                return BasicVertexBuffer::Lock(flags, data, bytes);
            }
            FakeSystem& sys;
        };
        *out = new FakeVB(desc, sys);
        return OK;
    }

    FakeDisplay& m_kDisplay;
};

// Defined after both classes because it constructs a FakeDirect3D, which is only declared where
// FakeDisplay begins.
Result FakeDisplay::QueryDirect3D(Direct3D** out)
{
    *out = nullptr;
    if (!m_kDriver.hasDirect3D)
        return ERR_NO3D;
    *out = new FakeDirect3D(*this);
    return OK;
}

} // namespace

FakeSystem::FakeSystem(FakeProfile profile) : m_kProfile(std::move(profile))
{
    // Shared by pointer, so surfaces can hold on to the pool as well.
    videoMemory = std::make_shared<VideoMemory>();
    videoMemory->total = m_kProfile.videoMemory;
}

// Window handles become invalid here, since the system owns the windows behind them.
FakeSystem::~FakeSystem()
{
    for (FakeWindow* w : m_kWindows)
        delete w;
}

Result FakeSystem::EnumerateDrivers(DriverCallback callback, void* context, std::uint32_t flags)
{
    log.push_back("EnumerateDrivers " + Hex(flags));
    // A null identifier marks the primary driver. The flags are logged but do not filter the list.
    for (const FakeDriverProfile& d : m_kProfile.drivers)
        if (!callback(d.primary ? nullptr : &d.guid, d.description.c_str(), d.name.c_str(), context))
            break;
    return OK;
}

Result FakeSystem::CreateDisplay(const Guid* guid, Display** out)
{
    if (!out)
        return ERR_INVALIDPARAMS;
    *out = nullptr;
    for (const FakeDriverProfile& d : m_kProfile.drivers) {
        // A null guid selects the primary driver. A non-null one is compared with the other
        // drivers only, so the primary cannot be reached by identifier.
        if (guid ? (!d.primary && d.guid == *guid) : d.primary) {
            if (d.createFails)
                return ERR_GENERIC;
            *out = new FakeDisplay(*this, d);
            return OK;
        }
    }
    return ERR_INVALIDPARAMS;
}

// The handle is the address of the FakeWindow under another type; the functions below cast it
// back.
Window FakeSystem::CreateWindow(std::int32_t x, std::int32_t y, std::uint32_t width, std::uint32_t height)
{
    m_kWindows.push_back(new FakeWindow{x, y, width, height});
    return reinterpret_cast<Window>(m_kWindows.back());
}

void FakeSystem::MoveWindow(Window window, std::int32_t x, std::int32_t y)
{
    // The handle is used without a lookup, so it must come from CreateWindow of a system that
    // still exists.
    auto* w = reinterpret_cast<FakeWindow*>(window);
    w->x = x;
    w->y = y;
}

void FakeSystem::ResizeWindow(Window window, std::uint32_t width, std::uint32_t height)
{
    auto* w = reinterpret_cast<FakeWindow*>(window);
    w->width = width;
    w->height = height;
}

bool FakeSystem::GetClientRect(Window window, Rect& rect)
{
    auto* w = reinterpret_cast<FakeWindow*>(window);
    // Compares addresses without reading through the handle, so null or an unknown window simply
    // returns false.
    if (!w || std::find(m_kWindows.begin(), m_kWindows.end(), w) == m_kWindows.end())
        return false;
    rect = {0, 0, std::int32_t(w->width), std::int32_t(w->height)};
    return true;
}

// Changes the point in place: for a window at 100, 50 the client point 10, 20 becomes 110, 70. On
// failure the point is left as it was.
bool FakeSystem::ClientToScreen(Window window, std::int32_t& x, std::int32_t& y)
{
    auto* w = reinterpret_cast<FakeWindow*>(window);
    if (!w || std::find(m_kWindows.begin(), m_kWindows.end(), w) == m_kWindows.end())
        return false;
    x += w->x;
    y += w->y;
    return true;
}

FakeDevice::FakeDevice(FakeSystem& system, const FakeDeviceProfile& profile, Surface* target)
    : m_kSystem(system), m_kProfile(profile), m_pkTarget(target)
{
    m_pkTarget->AddRef();
    // Sixteen slots to begin with; both lists grow together when a higher index is used.
    lights.resize(16);
    lightsEnabled.resize(16);
}

FakeDevice::~FakeDevice()
{
    for (Surface*& t : textures)
        if (t)
            t->Release();
    m_pkTarget->Release();
    // A newer device may have taken the place already, and its pointer must survive the end of
    // this one.
    if (m_kSystem.lastDevice == this)
        m_kSystem.lastDevice = nullptr;
}

Result FakeDevice::GetCaps(DeviceDesc& desc)
{
    desc = m_kProfile.desc;
    return OK;
}

Result FakeDevice::EnumTextureFormats(TextureFormatCallback callback, void* context)
{
    for (const PixelFormat& f : m_kProfile.textureFormats)
        if (!callback(f, context))
            break;
    return OK;
}

// Scenes do not nest: a second begin, or an end without a begin, is an error and leaves the state
// unchanged.
Result FakeDevice::BeginScene()
{
    if (inScene)
        return ERR_GENERIC;
    inScene = true;
    return OK;
}

Result FakeDevice::EndScene()
{
    if (!inScene)
        return ERR_GENERIC;
    inScene = false;
    return OK;
}

// Fills the target's pixels through its colour blit. Clearing depth or stencil alone is only
// logged.
Result FakeDevice::Clear(std::uint32_t count, const Rect* rects, std::uint32_t flags, std::uint32_t color,
                         float, std::uint32_t)
{
    m_kSystem.log.push_back("Clear " + Hex(flags));
    if (!(flags & CLEAR_TARGET))
        return OK;
    BltFx fx;
    fx.fillColor = color;
    Rect whole{std::int32_t(viewport.x), std::int32_t(viewport.y), std::int32_t(viewport.x + viewport.width),
               std::int32_t(viewport.y + viewport.height)};
    // A count of zero means the whole viewport, so the loop then runs once and does not touch
    // rects.
    for (std::uint32_t i = 0; i < (count ? count : 1); ++i) {
        Rect r = count ? rects[i] : whole;
        // Rectangles are clipped to the viewport: in a 640x480 viewport at the origin a right edge
        // of 700 becomes 640. One that lies wholly outside ends up empty and is skipped.
        r.left = std::max(r.left, whole.left);
        r.top = std::max(r.top, whole.top);
        r.right = std::min(r.right, whole.right);
        r.bottom = std::min(r.bottom, whole.bottom);
        if (r.right > r.left && r.bottom > r.top)
            m_pkTarget->Blt(&r, nullptr, nullptr, BLT_COLORFILL, &fx);
    }
    return OK;
}

Result FakeDevice::SetRenderState(std::uint32_t state, std::uint32_t value)
{
    if (state >= RS_COUNT)
        return ERR_INVALIDPARAMS;
    renderStates[state] = value;
    // Counts each accepted call, even one that repeats the current value, which makes redundant
    // state changes visible.
    ++renderStateSets;
    return OK;
}

Result FakeDevice::GetRenderState(std::uint32_t state, std::uint32_t& value)
{
    if (state >= RS_COUNT)
        return ERR_INVALIDPARAMS;
    value = renderStates[state];
    return OK;
}

Result FakeDevice::SetTextureStageState(std::uint32_t stage, std::uint32_t type, std::uint32_t value)
{
    if (stage >= 8 || type >= TSS_COUNT)
        return ERR_INVALIDPARAMS;
    stageStates[stage][type] = value;
    // The combined address state sets both coordinates.
    if (type == TSS_ADDRESS)
        stageStates[stage][TSS_ADDRESSU] = stageStates[stage][TSS_ADDRESSV] = value;
    ++stageStateSets;
    return OK;
}

Result FakeDevice::GetTextureStageState(std::uint32_t stage, std::uint32_t type, std::uint32_t& value)
{
    if (stage >= 8 || type >= TSS_COUNT)
        return ERR_INVALIDPARAMS;
    value = stageStates[stage][type];
    return OK;
}

Result FakeDevice::SetTexture(std::uint32_t stage, Surface* texture)
{
    if (stage >= 8)
        return ERR_INVALIDPARAMS;
    // The new texture is referenced before the old one is released. Otherwise setting the same
    // texture again could destroy it in between. Null empties the stage.
    if (texture)
        texture->AddRef();
    if (textures[stage])
        textures[stage]->Release();
    textures[stage] = texture;
    return OK;
}

Result FakeDevice::SetTransform(std::uint32_t type, const Matrix& matrix)
{
    // Types reach 23, the texture matrix of stage 7.
    if (type >= 24)
        return ERR_INVALIDPARAMS;
    transforms[type] = matrix;
    return OK;
}

Result FakeDevice::GetTransform(std::uint32_t type, Matrix& matrix)
{
    if (type >= 24)
        return ERR_INVALIDPARAMS;
    matrix = transforms[type];
    return OK;
}

Result FakeDevice::SetViewport(const Viewport& v)
{
    viewport = v;
    return OK;
}

Result FakeDevice::GetViewport(Viewport& v)
{
    v = viewport;
    return OK;
}

Result FakeDevice::SetMaterial(const Material& m)
{
    material = m;
    return OK;
}

Result FakeDevice::SetLight(std::uint32_t index, const Light& light)
{
    // Index 20 grows both lists to 21 entries. They must stay equal in length, because LightEnable
    // relies on the same check.
    if (index >= lights.size()) {
        lights.resize(index + 1);
        lightsEnabled.resize(index + 1);
    }
    lights[index] = light;
    return OK;
}

Result FakeDevice::LightEnable(std::uint32_t index, bool enable)
{
    if (index >= lights.size()) {
        lights.resize(index + 1);
        lightsEnabled.resize(index + 1);
    }
    lightsEnabled[index] = enable;
    return OK;
}

Result FakeDevice::SetRenderTarget(Surface* target, std::uint32_t)
{
    if (!target)
        return ERR_INVALIDPARAMS;
    // Referenced first for the same reason as in SetTexture, in case the target is already the
    // current one.
    target->AddRef();
    m_pkTarget->Release();
    m_pkTarget = target;
    return OK;
}

Result FakeDevice::GetRenderTarget(Surface** out)
{
    // The caller receives its own reference and has to release it.
    m_pkTarget->AddRef();
    *out = m_pkTarget;
    return OK;
}

// Copies the vertices, so the caller may reuse its memory at once: four vertices of a 28-byte
// format store 112 bytes.
Result FakeDevice::DrawPrimitive(std::uint32_t type, std::uint32_t fvf, const void* vertices,
                                 std::uint32_t count, std::uint32_t)
{
    const auto* v = static_cast<const std::uint8_t*>(vertices);
    draws.push_back({type,
                     fvf,
                     count,
                     std::vector<std::uint8_t>(v, v + std::size_t(FvfStride(fvf)) * count),
                     {},
                     nullptr,
                     {},
                     {},
                     0,
                     0,
                     0});
    // The state is captured after the record is in the list, as later state changes must not alter
    // what this draw shows.
    Snapshot(draws.back());
    return OK;
}

Result FakeDevice::DrawIndexedPrimitive(std::uint32_t type, std::uint32_t fvf, const void* vertices,
                                        std::uint32_t vertexCount, const std::uint16_t* indices,
                                        std::uint32_t indexCount, std::uint32_t flags)
{
    DrawPrimitive(type, fvf, vertices, vertexCount, flags);
    // DrawPrimitive has just appended the record, so the last element is this draw.
    draws.back().indices.assign(indices, indices + indexCount);
    return OK;
}

Result FakeDevice::DrawPrimitiveVB(std::uint32_t type, VertexBuffer* buffer, std::uint32_t start,
                                   std::uint32_t count, std::uint32_t)
{
    // Only buffers derived from BasicVertexBuffer expose their bytes; any other kind, null, or a
    // buffer still locked is refused.
    auto* vb = dynamic_cast<BasicVertexBuffer*>(buffer);
    if (!vb || vb->IsLocked())
        return ERR_INVALIDPARAMS;
    VertexBufferDesc d;
    vb->GetVertexBufferDesc(d);
    // The range has to lie inside the buffer: starting at 4 with 4 vertices needs a buffer of at
    // least 8.
    if (start + count > d.numVertices)
        return ERR_INVALIDPARAMS;
    const std::uint8_t* p = vb->Data() + std::size_t(start) * vb->Stride();
    // Stores the bytes of the selected range and also the buffer pointer, which takes no reference
    // and is fit for identifying the buffer, not for keeping it alive.
    draws.push_back({type,
                     d.fvf,
                     count,
                     std::vector<std::uint8_t>(p, p + std::size_t(count) * vb->Stride()),
                     {},
                     buffer,
                     {},
                     {},
                     0,
                     0,
                     0});
    Snapshot(draws.back());
    return OK;
}

Result FakeDevice::DrawIndexedPrimitiveVB(std::uint32_t type, VertexBuffer* buffer, std::uint32_t start,
                                          std::uint32_t count, const std::uint16_t* indices,
                                          std::uint32_t indexCount, std::uint32_t flags)
{
    Result r = DrawPrimitiveVB(type, buffer, start, count, flags);
    // Nothing was appended on failure, so going on would overwrite the indices of an earlier draw.
    if (Failed(r))
        return r;
    draws.back().indices.assign(indices, indices + indexCount);
    return OK;
}

// Keeps the stage states, the textures of the first three stages and the blend settings. The
// texture pointers carry no reference, so they may outlive their surfaces.
void FakeDevice::Snapshot(FakeDraw& draw) const
{
    std::memcpy(draw.stageStates, stageStates, sizeof(draw.stageStates));
    for (int s = 0; s < 3; ++s)
        draw.textures[s] = textures[s];
    draw.alphaBlend = renderStates[RS_ALPHABLENDENABLE];
    draw.srcBlend = renderStates[RS_SRCBLEND];
    draw.destBlend = renderStates[RS_DESTBLEND];
}

// A validator in the profile decides on its own and can inspect the device's current state.
// Without one the fixed pass count is returned, and zero passes means the combination is
// unsupported.
Result FakeDevice::ValidateDevice(std::uint32_t& passes)
{
    ++validateCalls;
    if (m_kProfile.validator)
        return m_kProfile.validator(*this, passes);
    passes = m_kProfile.validatePasses;
    return passes ? OK : ERR_UNSUPPORTEDCOLOROPERATION;
}

} // namespace gfx
