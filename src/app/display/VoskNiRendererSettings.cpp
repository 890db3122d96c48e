// Renderer settings, their validation, and creating and changing the renderer.
#include "app/display/VoskNiRendererSettings.h"

#include "app/frame/NiApplication.h"
#include "engine/render/NiCamera.h"
#include "engine/render/NiClusterAccumulator.h"
#include "engine/render/NiDX7Renderer.h"
#include "engine/render/NiRenderer.h"
#include "engine/render/device/NiDX7DeviceDesc.h"
#include "engine/render/device/NiDX7Diagnostics.h"
#include "platform/gfx/GfxDevice.h"

namespace {

// The built-in creator, with the signature of VoskNiRendererCreator. The result takes its own
// reference before the local pointer releases its one, so the renderer survives the return.
NiPointer<NiRenderer> CreateDeviceRenderer(unsigned int fullscreen, unsigned int width, unsigned int height,
                                           std::uint32_t flags, gfx::Window deviceWindow,
                                           gfx::Window focusWindow, const NiDX7DeviceDesc* device)
{
    NiPointer<NiDX7Renderer> renderer =
        NiDX7Renderer::Create(fullscreen, width, height, flags, deviceWindow, focusWindow, device);
    return NiPointer<NiRenderer>(renderer.Get());
}

// Process-wide replacement for the built-in creator; null means that CreateDeviceRenderer is used.
VoskNiRendererCreator s_pfnCreator = nullptr;

// Turns a depth index into bits: 0 gives 16, 1 gives 32, and an unknown index gives 0, which then
// shows in the refusal texts.
std::uint32_t DepthBits(std::uint32_t depth) { return depth == 0 ? 16 : (depth == 1 ? 32 : 0); }

} // namespace

// ChangeRendererSettings skips the rebuild when this returns true, so a new setting that affects
// creation must be compared here as well. The z-buffer depth is compared by its effective value,
// the one creation reads.
bool CVoskNiRendererSettings::IsSameAs(const CVoskNiRendererSettings& other) const
{
    return m_kVendor == other.m_kVendor && m_uiMode == other.m_uiMode && m_uiDepth == other.m_uiDepth &&
           m_bHardware == other.m_bHardware && m_bFullscreen == other.m_bFullscreen &&
           m_bStencil == other.m_bStencil && m_bSpare == other.m_bSpare &&
           GetEffectiveZDepth() == other.GetEffectiveZDepth();
}

// The dialog and the renderer setup both create through this function, so a replaced creator takes
// effect for both.
NiPointer<NiRenderer> VoskNiCreateDeviceRenderer(unsigned int fullscreen, unsigned int width,
                                                 unsigned int height, std::uint32_t flags,
                                                 gfx::Window deviceWindow, gfx::Window focusWindow,
                                                 const NiDX7DeviceDesc* device)
{
    VoskNiRendererCreator creator = s_pfnCreator ? s_pfnCreator : CreateDeviceRenderer;
    return creator(fullscreen, width, height, flags, deviceWindow, focusWindow, device);
}

// Returns the previous creator so that a caller can put it back later. That may be null, and
// passing null restores the built-in one.
VoskNiRendererCreator VoskNiSetRendererCreator(VoskNiRendererCreator creator)
{
    VoskNiRendererCreator old = s_pfnCreator;
    s_pfnCreator = creator;
    return old;
}

const char* VoskNiGetRendererError() { return NiDX7Diagnostics::GetLastErrorString(); }

CVoskNiRendererSetup::~CVoskNiRendererSetup() { ReleaseVendors(); }

// The default vendor points at an entry of m_kVendors, so it is cleared before the entries are
// released.
void CVoskNiRendererSetup::ReleaseVendors()
{
    m_pkDefaultVendor = nullptr;
    m_kVendors.RemoveAll(true);
}

// Stores the text and hands the code back, so that a refusal can be written as one return
// statement.
std::uint32_t CVoskNiRendererSetup::Fail(std::uint32_t code, const VoskString& text)
{
    m_sError = text;
    return code;
}

// Wraps each engine device in a description and groups these by driver name: "A on X" and "B on X"
// end up under one vendor, X. Any earlier vendors are released first, so vendor and device
// pointers obtained before the call must not be kept. The current settings are reset too.
void CVoskNiRendererSetup::EnumerateDisplayVendors()
{
    ReleaseVendors();
    for (const NiDX7DeviceDesc* device : NiDX7Devices::GetDeviceList()) {
        CVoskRCPtr<CVoskNiDeviceDesc> desc = new CVoskNiDeviceDesc(device);
        desc->SetVendorName(CVoskNiDeviceDesc::VendorOf(device->GetName()));
        desc->FillSupportTable();
        CVoskNiDeviceVendor* vendor = nullptr;
        for (const CVoskRCPtr<CVoskNiDeviceVendor>& v : m_kVendors) {
            if (v->GetName() == desc->GetVendorName()) {
                vendor = v.Get();
                break;
            }
        }
        if (!vendor) {
            CVoskRCPtr<CVoskNiDeviceVendor> created = new CVoskNiDeviceVendor(desc->GetVendorName());
            // If the vendor cannot be stored, its device is left out and the enumeration goes on
            // with the next one.
            if (!m_kVendors.Add(created))
                continue;
            vendor = created.Get();
        }
        vendor->AddDevice(desc.Get());
    }
    // Done after the loop above, because the choice by rank needs a vendor's complete device list.
    for (const CVoskRCPtr<CVoskNiDeviceVendor>& vendor : m_kVendors)
        vendor->ChooseDevices();
    SelectDefaultVendor();

    // The host adjusts the settings last, so it sees the default vendor's name already filled in
    // and can override it.
    m_kCurrent = CVoskNiRendererSettings();
    if (m_pkDefaultVendor)
        m_kCurrent.m_kVendor = m_pkDefaultVendor->GetName();
    m_kHost.AdjustDefaultRendererSettings(m_kCurrent);
}

// The vendor of the first enumerated device, or null when nothing was enumerated, which
// ResolveRendererSettings reports as RENDERER_NO_DEFAULT_VENDOR.
void CVoskNiRendererSetup::SelectDefaultVendor()
{
    m_pkDefaultVendor = m_kVendors.GetSize() ? m_kVendors[0].Get() : nullptr;
}

// Turns settings into a device and a size without touching the renderer, checking type, vendor,
// device and mode in that order. Callers treat codes up to RENDERER_NOT_HARDWARE as usable and
// higher ones as refusals. A refused mode still leaves device set, so the code must be checked
// before the outputs are used.
std::uint32_t CVoskNiRendererSetup::ResolveRendererSettings(CVoskNiRendererSettings& settings,
                                                            CVoskNiDeviceDesc*& device, std::uint32_t& width,
                                                            std::uint32_t& height)
{
    m_sError = VoskString();
    device = nullptr;
    width = 0;
    height = 0;
    if (m_kHost.GetRendererType() != 0)
        return Fail(RENDERER_INVALID_TYPE, VoskString::Format("Invalid renderer type (m_eRenderer): %#x",
                                                              m_kHost.GetRendererType()));

    CVoskNiDeviceVendor* vendor = nullptr;
    if (!settings.m_kVendor.IsEmpty()) {
        // The last of equal names wins.
        for (const CVoskRCPtr<CVoskNiDeviceVendor>& v : m_kVendors) {
            if (v->GetName() == settings.m_kVendor)
                vendor = v.Get();
        }
        if (!vendor)
            return Fail(RENDERER_UNKNOWN_VENDOR,
                        VoskString::Format("Unknown Vendor: \"%s\"", settings.m_kVendor.GetChars()));
    } else {
        vendor = m_pkDefaultVendor;
        if (!vendor)
            return Fail(RENDERER_NO_DEFAULT_VENDOR, VoskString("No default Vendor."));
        // Written back so that settings stored after a creation name the vendor actually used.
        settings.m_kVendor = vendor->GetName();
    }

    std::uint32_t code = RENDERER_OK;
    if (settings.m_bHardware) {
        if (settings.m_bFullscreen) {
            device = vendor->GetFullscreenDevice();
            if (!device)
                return Fail(RENDERER_NO_FULLSCREEN_DEVICE,
                            VoskString::Format("Vendor: \"%s\" has no suitable fullscreen device",
                                               vendor->GetName().GetChars()));
        } else {
            device = vendor->GetWindowedDevice();
            if (!device)
                return Fail(RENDERER_NO_WINDOWED_DEVICE,
                            VoskString::Format("Vendor: \"%s\" has no suitable windowed device",
                                               vendor->GetName().GetChars()));
        }
        // A warning, not a refusal: no error text is set and the mode is still checked, so a bad
        // mode can replace this code.
        if (!device->GetDevice() || !device->GetDevice()->IsHardware())
            code = RENDERER_NOT_HARDWARE;
    } else {
        device = vendor->GetSoftwareDevice();
        if (!device)
            return Fail(RENDERER_NO_SOFTWARE_DEVICE,
                        VoskString::Format("Vendor: \"%s\" has no suitable software device",
                                           vendor->GetName().GetChars()));
    }

    const std::uint32_t mode = settings.m_uiMode;
    const std::uint32_t depth = settings.m_uiDepth;
    // Guards the table access; an unknown mode leaves the size at 0 x 0.
    if (mode < CVoskNiDeviceDesc::MODE_COUNT) {
        width = CVoskNiDeviceDesc::RESOLUTIONS[mode].m_uiWidth;
        height = CVoskNiDeviceDesc::RESOLUTIONS[mode].m_uiHeight;
    }
    if (device->IsSupported(mode, depth))
        return code;
    const VoskString size = VoskString::Format("(%dx%dx%d)", int(width), int(height), int(DepthBits(depth)));
    // Indices outside the tables are refused by what they name.
    const bool modeKnown = mode < CVoskNiDeviceDesc::MODE_COUNT;
    const bool depthKnown = depth < CVoskNiDeviceDesc::DEPTH_COUNT;
    // Separates a wrong depth from a wrong size. If a mode works at 16 bits but 32 were asked for,
    // the depth is blamed; if it works at neither, the resolution is. Mode index 12 lies past the
    // table and gives "Illegal Resolution (0x0x16)" for depth index 0.
    const bool otherDepth = device->IsSupported(mode, 0) || device->IsSupported(mode, 1);
    if (modeKnown && (!depthKnown || otherDepth))
        return Fail(RENDERER_ILLEGAL_BITDEPTH, VoskString("Illegal Bitdepth ") + size);
    return Fail(RENDERER_ILLEGAL_RESOLUTION, VoskString("Illegal Resolution ") + size);
}

// Resolves a copy, so the default vendor's name is not written into the caller's settings. The
// error text is replaced by that of this check.
std::uint32_t CVoskNiRendererSetup::CheckRendererSettings(const CVoskNiRendererSettings& settings)
{
    CVoskNiRendererSettings copy = settings;
    CVoskNiDeviceDesc* device = nullptr;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    return ResolveRendererSettings(copy, device, width, height);
}

// ResolveRendererSettings clears or replaces the error text, so it is saved and put back: the
// query leaves the last reported error intact.
bool CVoskNiRendererSetup::IsDisplayOwnMode(const CVoskNiRendererSettings& settings)
{
    CVoskNiRendererSettings copy = settings;
    CVoskNiDeviceDesc* device = nullptr;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    const VoskString error = m_sError;
    const std::uint32_t code = ResolveRendererSettings(copy, device, width, height);
    m_sError = error;
    return code <= RENDERER_NOT_HARDWARE && device && device->IsOwnMode(copy.m_uiMode, copy.m_uiDepth);
}

// On failure width and height are left untouched. Empty rectangles are refused before the
// subtraction, so the unsigned results are at least 1; left 10 and right 650 give 640.
bool CVoskNiRendererSetup::GetWindowSize(std::uint32_t& width, std::uint32_t& height)
{
    gfx::System* system = gfx::GetSystem();
    const gfx::Window window = m_kHost.GetMainWindow();
    gfx::Rect rect{};
    if (!system || !window || !system->GetClientRect(window, rect) || rect.right <= rect.left ||
        rect.bottom <= rect.top)
        return false;
    width = std::uint32_t(rect.right - rect.left);
    height = std::uint32_t(rect.bottom - rect.top);
    return true;
}

// Resolves first, so refused settings leave the running renderer alone. After that the old
// renderer is let go, the new one created, and only on success are host, cameras and current
// settings updated.
std::uint32_t CVoskNiRendererSetup::CreateRendererFromSettings(const CVoskNiRendererSettings& requested)
{
    CVoskNiRendererSettings settings = requested;
    CVoskNiDeviceDesc* device = nullptr;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    const std::uint32_t code = ResolveRendererSettings(settings, device, width, height);
    if (code > RENDERER_NOT_HARDWARE)
        return code;

    std::uint32_t flags = NIAPP_CREATE_DEFAULT;
    if (settings.GetEffectiveZDepth() == 1)
        flags |= NIAPP_CREATE_DEEP_Z;
    if (settings.m_bStencil)
        flags |= NIAPP_CREATE_STENCIL;
    if (settings.m_uiDepth == 0)
        flags |= NIAPP_CREATE_16BIT;
    else if (settings.m_uiDepth == 1)
        flags |= NIAPP_CREATE_32BIT;

    // The host and the cameras must give up their references before the count below is read, or
    // they would be taken for outside holders.
    m_kHost.OnRendererReleasing();
    NiCamera::SetRendererForAll(nullptr);
    if (NiPointer<NiRenderer> old = m_kHost.GetRenderer()) {
        // The application's slot and the local reference: more is held elsewhere.
        if (old->GetRefCount() > 2) {
            // The host's slot has not been cleared yet, so the old renderer stays in use and the
            // cameras get it back. ChangeRendererSettings finds it there and does not try to
            // recreate anything.
            NiCamera::SetRendererForAll(old);
            return Fail(
                RENDERER_HELD_ELSEWHERE,
                VoskString("Cannot free current renderer.\nExternal references to the renderer exist."));
        }
        // With the slot cleared, the local reference is the last one and ends with this block, so
        // the old renderer is gone before the new one is created.
        m_kHost.SetRenderer(nullptr);
    }

    NiPointer<NiRenderer> renderer;
    const gfx::Window main = m_kHost.GetMainWindow();
    if (settings.m_bFullscreen) {
        renderer = VoskNiCreateDeviceRenderer(1, width, height, flags, main, main, device->GetDevice());
    } else {
        m_kHost.MoveMainWindow(0, 0, int(width), int(height));
        renderer = VoskNiCreateDeviceRenderer(0, width, height, flags, m_kHost.GetRenderWindow(), main,
                                              device->GetDevice());
    }
    // Here the host has no renderer, while m_kCurrent still holds the earlier settings.
    // ChangeRendererSettings relies on both to go back.
    if (!renderer)
        return Fail(RENDERER_CREATION_FAILED,
                    VoskString::Format("D3D Render Creation Error\nError string from renderer was:\n\"%s\"\n",
                                       VoskNiGetRendererError()));

    m_kHost.SetRenderer(renderer);
    m_kCurrent = settings;
    renderer->SetClearColor(m_kHost.GetBackgroundColor());
    renderer->SetAccumulator(new NiAlphaAccumulator);
    // Records what the renderer reports instead of what was requested, and the host's frame fields
    // below take this value.
    m_kCurrent.m_bHardware = (renderer->GetFlags() & NiDX7Renderer::CAPS_HARDWARE) != 0;
    m_kHost.SetFrameFields(m_kCurrent.m_bHardware, m_kCurrent.m_bFullscreen, DepthBits(m_kCurrent.m_uiDepth));
    m_kHost.ShowCursor(!m_kCurrent.m_bFullscreen);
    NiCamera::SetRendererForAll(renderer);
    // Told last, when the host's slot, the frame fields and the cameras already refer to the new
    // renderer.
    m_kHost.OnRendererCreated(renderer);
    return code;
}

// Applies new settings and falls back to the previous ones if the host ends up without a renderer.
// Settings equal to the current ones return at once.
std::uint32_t CVoskNiRendererSetup::ChangeRendererSettings(const CVoskNiRendererSettings& settings)
{
    if (settings.IsSameAs(m_kCurrent))
        return RENDERER_OK;
    const std::uint32_t code = CreateRendererFromSettings(settings);
    // A renderer here means success or a refusal that kept the old one; the code tells which.
    if (m_kHost.GetRenderer())
        return code;

    // Creation failed and left no renderer: back to the previous settings,
    // keeping what the failure said.
    const VoskString rendererError(VoskNiGetRendererError());
    // Copied because the second creation starts by clearing m_sError.
    const VoskString failure = m_sError;
    const CVoskNiRendererSettings previous = m_kCurrent;
    if (CreateRendererFromSettings(previous) > RENDERER_NOT_HARDWARE)
        return Fail(RENDERER_RECREATION_FAILED,
                    VoskString::Format("D3D Render Creation Error\nError string from renderer was:\n\"%s\"\n"
                                       "Unable to recreate renderer with previous settings.",
                                       rendererError.GetChars()));
    // The fallback worked, yet the first failure's text and code are reported, so a caller can get
    // an error code while a renderer is running.
    m_sError = failure;
    return code;
}

// Creates from m_kCurrent, so EnumerateDisplayVendors must have run first to supply the vendors
// that the settings are resolved against. A renderer that is not hardware still counts as success.
bool CVoskNiRendererSetup::CreateRenderer()
{
    if (CreateRendererFromSettings(m_kCurrent) > RENDERER_NOT_HARDWARE)
        return false;
    if (NiRenderer* renderer = m_kHost.GetRenderer())
        renderer->SetAccumulator(new NiAlphaAccumulator);
    return true;
}
