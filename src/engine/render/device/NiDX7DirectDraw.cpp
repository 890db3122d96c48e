/*
 * Opens one driver's display, decides between its hardware and emulated 3D capabilities, and
 * manages its cooperative level, display mode and primary surface. Create must succeed first;
 * SetCooperativeLevelAndMode then runs before surfaces are made, as the framebuffer builders do.
 * Successfully created objects enter a shared list, whose length decides how full screen is
 * requested. The last Release undoes a mode change and then gives up the primary surface and the
 * display, in that order.
 */
#include "engine/render/device/NiDX7DirectDraw.h"

#include "engine/image/NiDXTDecoder.h"
#include "engine/render/device/NiDX7Diagnostics.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
// The list holds plain pointers and owns nothing: Create adds an object and the destructor takes
// it out.
std::vector<NiDX7DirectDraw*>& Live()
{
    static std::vector<NiDX7DirectDraw*> list;
    return list;
}
// Decodes block-compressed textures for drivers that take none.
bool DecodeCompressed(std::uint32_t fourCC, const std::uint8_t* src, std::uint64_t srcBytes,
                      std::uint32_t width, std::uint32_t height, std::uint8_t* dst)
{
    // Translates the code into the decoder's own kind number. Zero marks an unsupported code, and
    // the function then returns false without calling DecodeLevel.
    std::uint32_t kind = fourCC == gfx::FOURCC_DXT1   ? 4
                         : fourCC == gfx::FOURCC_DXT3 ? 5
                         : fourCC == gfx::FOURCC_DXT5 ? 6
                                                      : 0;
    NiDXTDecoder decoder;
    return kind && decoder.DecodeLevel(kind, src, srcBytes, width, height, dst);
}
} // namespace

using namespace NiDX7Diagnostics;

std::uint32_t NiDX7DirectDraw::GetCount() { return std::uint32_t(Live().size()); }

NiDX7DirectDraw* NiDX7DirectDraw::Create(const NiDX7DeviceDesc& record, bool preserveFPU)
{
    Progress("(Creation): Attempting to initialize DirectDraw device");
    gfx::SetCompressedDecoder(DecodeCompressed);
    auto* dd = new NiDX7DirectDraw();
    dd->m_kDevice = record;
    dd->m_bPreserveFPU = preserveFPU;
    if (gfx::Failed(gfx::GetSystem()->CreateDisplay(record.GetDriverGuid(), &dd->m_pkDirectDraw)) ||
        !dd->m_pkDirectDraw) {
        Error("Creation failed: DirectDrawCreate for HEL failed");
        // Cleared so that the destructor does not call Release on a display that was not created.
        dd->m_pkDirectDraw = nullptr;
        delete dd;
        return nullptr;
    }
    gfx::DisplayCaps emulation;
    if (gfx::Failed(dd->m_pkDirectDraw->GetCaps(&dd->m_kCaps, &emulation))) {
        Error("Creation failed: Direct Draw Caps query failed");
        delete dd;
        return nullptr;
    }
    // The emulated capabilities replace the hardware ones when the hardware has no 3D. GetCaps
    // therefore describes the path in use, and creation fails if neither side offers 3D.
    if (!(dd->m_kCaps.caps & gfx::DCAPS_3D)) {
        Progress("(Creation): Hardware DirectDraw has no 3D capabilities");
        Progress("(Creation): Using DirectDraw software");
        if (!(emulation.caps & gfx::DCAPS_3D)) {
            Error("Creation failed: Software DirectDraw has no 3D capabilities");
            delete dd;
            return nullptr;
        }
        dd->m_bHardware = false;
        dd->m_kCaps = emulation;
    } else {
        dd->m_bHardware = true;
    }
    // Listing comes last, so GetCount ignores failed attempts and the destructor of a failed
    // object writes no shutdown reports.
    Live().push_back(dd);
    Progress("(Creation): DirectDraw device initialization succeeded");
    return dd;
}

NiDX7DirectDraw::~NiDX7DirectDraw()
{
    auto& live = Live();
    bool listed = std::find(live.begin(), live.end(), this) != live.end();
    if (listed)
        Progress("(Shutdown): Releasing DirectDraw encapsulation object");
    // The mode is restored while the display still exists and before the normal level is set. A
    // failure is reported as a warning and the shutdown goes on.
    if (m_bModeChanged && m_pkDirectDraw) {
        if (gfx::Failed(m_pkDirectDraw->RestoreDisplayMode()))
            Warning("(Shutdown): Restore Display Mode failed");
        if (gfx::Failed(
                m_pkDirectDraw->SetCooperativeLevel(m_pkWindow, gfx::SCL_NORMAL | gfx::SCL_MULTITHREADED)))
            Warning("(Shutdown): Set Cooperative Level failed");
        m_bModeChanged = false;
    }
    if (m_pkPrimary) {
        // This should be the last reference. A framebuffer drops its surfaces before its display
        // reference, so a count above zero means that something else still holds the primary
        // surface.
        std::uint32_t left = m_pkPrimary->Release();
        if (left != 0) {
            char text[128];
            std::snprintf(text, sizeof(text),
                          "(Shutdown): Release of DirectDraw Primary Surface returned a refcount of %u",
                          left);
            Warning(text);
        }
    }
    if (m_pkDirectDraw)
        m_pkDirectDraw->Release();
    if (listed) {
        Progress("(Shutdown): DirectDraw encapsulation object released");
        live.erase(std::find(live.begin(), live.end(), this));
    }
}

void NiDX7DirectDraw::Release()
{
    if (--m_uiRefCount == 0)
        delete this;
}

void NiDX7DirectDraw::SetPrimarySurface(gfx::Surface* surface)
{
    // The new reference is taken before the old one is dropped, so passing the surface already
    // held cannot destroy it midway. Null just clears the primary surface.
    if (surface)
        surface->AddRef();
    if (m_pkPrimary)
        m_pkPrimary->Release();
    m_pkPrimary = surface;
}

// Returns false so that callers can report, reset the level and leave in one statement. It uses
// m_pkWindow, which must be set before the first call.
bool NiDX7DirectDraw::Fail(const char* message)
{
    Error(message);
    m_pkDirectDraw->SetCooperativeLevel(m_pkWindow,
                                        gfx::SCL_NORMAL | (m_bPreserveFPU ? gfx::SCL_FPUPRESERVE : 0u));
    return false;
}

bool NiDX7DirectDraw::SetCooperativeLevelAndMode(gfx::Window window, bool fullscreen, std::uint32_t width,
                                                 std::uint32_t height, std::uint32_t bits)
{
    // A further framebuffer on this display shares the level and mode already set; its window,
    // size and depth arguments are ignored.
    if (m_bLevelSet)
        return true;
    m_pkWindow = window;
    const std::uint32_t fpu = m_bPreserveFPU ? gfx::SCL_FPUPRESERVE : 0u;
    if (!fullscreen) {
        if (gfx::Failed(m_pkDirectDraw->SetCooperativeLevel(window, gfx::SCL_NORMAL | fpu)))
            return Fail("Creation failed: Set Cooperative Level failed");
        m_bLevelSet = true;
        gfx::SurfaceDesc mode;
        if (gfx::Failed(m_pkDirectDraw->GetDisplayMode(mode)))
            return Fail("Creation failed: Get Display Mode failed");
        // A window cannot choose its depth, so the desktop's is recorded; BuildWindowed then
        // accepts 16 or 32 bits.
        m_uiBitDepth = mode.pixelFormat.bitCount;
        return true;
    }
    // The cooperative level is still untouched here, so Error is enough and there is nothing for
    // Fail to put back.
    if (!window) {
        Error("Creation failed: Fullscreen renderer requires a non-NULL top-level window handle");
        return false;
    }
    std::uint32_t flags = gfx::SCL_FULLSCREEN | gfx::SCL_ALLOWREBOOT | gfx::SCL_EXCLUSIVE | fpu;
    // Create has already listed this object, so a count of 1 means it is alone. With two or more
    // displays, DirectDraw is told which window has the focus and asked to create a device window
    // for this display.
    if (GetCount() < 2) {
        if (gfx::Failed(m_pkDirectDraw->SetCooperativeLevel(window, flags)))
            return Fail("Creation failed: Set Cooperative Level failed");
    } else {
        flags |= gfx::SCL_SETFOCUSWINDOW | gfx::SCL_CREATEDEVICEWINDOW;
        if (gfx::Failed(m_pkDirectDraw->SetCooperativeLevel(window, flags)))
            return Fail("Creation failed: Set Multimon Cooperative Level failed");
    }
    m_bLevelSet = true;
    bool listed = false;
    // The mode must match a record entry in width, height and depth. The enumeration left out
    // depths the device cannot render, so 640x480 at 32 bits fails on a device limited to 16 even
    // if the monitor can show it.
    for (const NiDX7DeviceDesc::DisplayMode& m : m_kDevice.GetModes())
        if (m.m_uiWidth == width && m.m_uiHeight == height && m.m_kFormat.GetBitsPerPixel() == bits)
            listed = true;
    if (!listed)
        return Fail("Creation failed: Desired fullscreen display mode not supported");
    if (gfx::Failed(m_pkDirectDraw->SetDisplayMode(width, height, bits, 0, 0)))
        return Fail("Creation failed: Set Display Mode failed");
    m_uiBitDepth = bits;
    // Set after the switch has succeeded, so the destructor restores a mode only if this object
    // changed it.
    m_bModeChanged = true;
    return true;
}
