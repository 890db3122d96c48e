/*
 * Builds the surfaces a renderer draws into, in three kinds: a full-screen flipping chain, a
 * window's back buffer with a clipped blit to the shared primary surface, and an offscreen
 * texture. A static creator makes the object, runs the matching builder and reads back the pixel
 * format; a depth buffer and the Direct3D device follow through CreateDevice. Present then flips,
 * blits or does nothing, depending on the kind. Each framebuffer holds a counted reference to its
 * display and to each surface it stores, and ReleaseSurfaces drops the surface references.
 */
#include "engine/render/device/NiDX7Framebuffer.h"

#include "engine/render/device/NiDX7Diagnostics.h"

using namespace NiDX7Diagnostics;

NiDX7Framebuffer::NiDX7Framebuffer(NiDX7DirectDraw* display) : m_pkDisplay(display) { m_pkDisplay->AddRef(); }

NiDX7Framebuffer::~NiDX7Framebuffer()
{
    // The surfaces go first because dropping the display reference may destroy the display they
    // were created from.
    ReleaseSurfaces();
    m_pkDisplay->Release();
}

void NiDX7Framebuffer::Release()
{
    if (--m_uiRefCount == 0)
        delete this;
}

// Also cleans up half-built objects, which is why the builders set a pointer back to null after a
// failed creation. An offscreen framebuffer stores one surface as both front and back, with a
// reference for each, so both releases are needed.
void NiDX7Framebuffer::ReleaseSurfaces()
{
    if (m_pkClipper) {
        m_pkClipper->Release();
        m_pkClipper = nullptr;
    }
    if (m_pkFront) {
        m_pkFront->Release();
        m_pkFront = nullptr;
    }
    if (m_pkZBuffer) {
        // A depth buffer attached by CreateZBuffer is detached while the back buffer is still
        // held. One that was found already attached stays attached, and just the reference from
        // the lookup is dropped.
        if (!(m_uiFlags & ZBUFFER_FOUND_ATTACHED) && m_pkBack)
            m_pkBack->DeleteAttachedSurface(0, m_pkZBuffer);
        m_pkZBuffer->Release();
        m_pkZBuffer = nullptr;
    }
    // A flipping chain's back buffer dies with its front buffer; the reference
    // taken when it was looked up is still ours to drop.
    if (m_pkBack) {
        m_pkBack->Release();
        m_pkBack = nullptr;
    }
}

bool NiDX7Framebuffer::ReadPixelFormat()
{
    gfx::PixelFormat f;
    if (!m_pkBack || gfx::Failed(m_pkBack->GetPixelFormat(f)))
        return false;
    NiDX7TextureFormats::PixelFormatFromDD(m_kFormat.m_kFormat, f);
    // The format comes from the surface, not from a texture table, so no slot applies.
    // CreateForRenderedTexture fills in its slot after this has run.
    m_kFormat.m_uiSlot = NiDX7TextureFormatTable::NO_SLOT;
    return true;
}

// Full screen uses the flags, the size and the focus window. Windowed mode ignores the flags and
// the size and takes its size from the device window's client area.
NiDX7Framebuffer* NiDX7Framebuffer::CreateForWindow(NiDX7DirectDraw* display, bool fullscreen,
                                                    std::uint32_t flags, std::uint32_t width,
                                                    std::uint32_t height, gfx::Window deviceWindow,
                                                    gfx::Window focusWindow)
{
    Progress("(Creation): Creating framebuffer object");
    auto* fb = new NiDX7Framebuffer(display);
    bool built = fullscreen ? fb->BuildFullscreen(flags, width, height, focusWindow)
                            : fb->BuildWindowed(deviceWindow, focusWindow);
    if (!built || !fb->ReadPixelFormat()) {
        // No surface needs freeing here: the destructor releases whatever the builder had stored
        // before it failed.
        fb->Release();
        return nullptr;
    }
    Progress("(Creation): Rendering buffer creation successful");
    Progress("(Creation): Framebuffer object creation succeeded");
    return fb;
}

bool NiDX7Framebuffer::BuildFullscreen(std::uint32_t flags, std::uint32_t width, std::uint32_t height,
                                       gfx::Window focus)
{
    Progress("(Creation): Creating fullscreen flipping buffers");
    m_eKind = FULLSCREEN;
    m_pkWindow = nullptr;
    m_uiWidth = width;
    m_uiHeight = height;
    // Full screen is 32 bits on request and otherwise 16; SetCooperativeLevelAndMode rejects a
    // mode the device's record does not list.
    std::uint32_t bits = (flags & CREATE_FULLSCREEN_32BIT) ? 32 : 16;
    if (!m_pkDisplay->SetCooperativeLevelAndMode(focus, true, width, height, bits))
        return false;
    gfx::SurfaceDesc desc;
    desc.flags = gfx::SD_CAPS | gfx::SD_BACKBUFFERCOUNT;
    desc.caps = gfx::SCAPS_PRIMARYSURFACE | gfx::SCAPS_FLIP | gfx::SCAPS_COMPLEX | gfx::SCAPS_3DDEVICE;
    gfx::Display* dd = m_pkDisplay->GetDirectDraw();
    gfx::Result r = gfx::ERR_GENERIC;
    // Two back buffers are an attempt, not a requirement. If that chain cannot be created,
    // m_pkFront stays null and the next block tries again with one, so m_uiBackBuffers tells what
    // was really obtained.
    if (flags & CREATE_TRIPLE_BUFFER) {
        desc.backBufferCount = 2;
        r = dd->CreateSurface(desc, &m_pkFront);
        if (gfx::Failed(r) || !m_pkFront)
            m_pkFront = nullptr;
        else
            m_uiBackBuffers = 2;
    }
    if (!m_pkFront) {
        desc.backBufferCount = 1;
        r = dd->CreateSurface(desc, &m_pkFront);
        if (gfx::Failed(r) || !m_pkFront) {
            m_pkFront = nullptr;
            Error("Creation failed: Error creating fullscreen frontbuffer");
            return false;
        }
        m_uiBackBuffers = 1;
    }
    // The display takes its own reference, so the primary surface can outlive this framebuffer and
    // be found by the next one on the same display.
    if (!m_pkDisplay->GetPrimarySurface())
        m_pkDisplay->SetPrimarySurface(m_pkFront);
    if (m_uiBackBuffers > 1)
        Progress("(Creation): Using Triple Buffering");
    // The chain created its back buffer along with the front one. This lookup adds a reference,
    // which ReleaseSurfaces gives back.
    if (gfx::Failed(m_pkFront->GetAttachedSurface(gfx::SCAPS_BACKBUFFER, &m_pkBack)) || !m_pkBack) {
        m_pkBack = nullptr;
        Error("Creation failed: Error creating fullscreen backbuffer");
        return false;
    }
    return true;
}

// The focus window serves the cooperative level, while the device window supplies the size, the
// clipping and the place on screen. They may be different windows.
bool NiDX7Framebuffer::BuildWindowed(gfx::Window device, gfx::Window focus)
{
    Progress("(Creation): Creating windowed rendering buffers");
    m_eKind = WINDOWED;
    if (!device) {
        Error("(Creation): Windowed renderer requires a non-NULL window handle");
        return false;
    }
    if (!m_pkDisplay->SetCooperativeLevelAndMode(focus, false, 0, 0, 0))
        return false;
    std::uint32_t depth = m_pkDisplay->GetDisplayBitDepth();
    // The back buffer is created without a pixel format of its own and so follows the desktop,
    // which makes the desktop's depth the rendering depth.
    if (depth != 16 && depth != 32) {
        Error("Creation failed: Windowed mode must be 16 or 32 bits");
        return false;
    }
    m_pkWindow = device;
    gfx::Rect client{};
    gfx::GetSystem()->GetClientRect(device, client);
    // The size is fixed here and Present goes on using it. A client area from (0,0) to (800,600)
    // gives an 800x600 back buffer.
    m_uiWidth = std::uint32_t(client.right - client.left);
    m_uiHeight = std::uint32_t(client.bottom - client.top);
    const bool hardware = m_pkDisplay->GetDeviceDesc().IsHardware();
    if (hardware) {
        // The blit reads the effects structure only when BLT_DDFX is set, so the no-tearing
        // request needs both lines.
        m_kBltFx.fx |= gfx::BLTFX_NOTEARING;
        m_uiBltFlags |= gfx::BLT_DDFX;
    }
    gfx::Display* dd = m_pkDisplay->GetDirectDraw();
    // A display has one primary surface, so windowed framebuffers share it. The extra reference
    // balances the Release in ReleaseSurfaces.
    if (gfx::Surface* primary = m_pkDisplay->GetPrimarySurface()) {
        primary->AddRef();
        m_pkFront = primary;
    } else {
        gfx::SurfaceDesc pd;
        pd.flags = gfx::SD_CAPS;
        pd.caps = gfx::SCAPS_PRIMARYSURFACE;
        if (gfx::Failed(dd->CreateSurface(pd, &m_pkFront)) || !m_pkFront) {
            m_pkFront = nullptr;
            Error("Creation failed: Onscreen Front Buffer Surface Creation failed");
            return false;
        }
        m_pkDisplay->SetPrimarySurface(m_pkFront);
    }
    gfx::SurfaceDesc bd;
    bd.flags = gfx::SD_CAPS | gfx::SD_HEIGHT | gfx::SD_WIDTH;
    bd.width = m_uiWidth;
    bd.height = m_uiHeight;
    // Hardware devices render into local video memory, software ones into system memory. There is
    // no fallback from one to the other: a failed creation ends the build.
    bd.caps = gfx::SCAPS_3DDEVICE | (hardware ? gfx::SCAPS_VIDEOMEMORY | gfx::SCAPS_LOCALVIDMEM
                                              : std::uint32_t(gfx::SCAPS_SYSTEMMEMORY));
    if (gfx::Failed(dd->CreateSurface(bd, &m_pkBack)) || !m_pkBack) {
        m_pkBack = nullptr;
        Error("Creation failed: Back Buffer Surface Creation failed");
        return false;
    }
    // The clipper keeps blits to the primary surface, which covers the whole screen, inside the
    // visible part of the window. The warning names the step that failed, while the last error
    // gets the same text for all three. A clipper that was created stays in m_pkClipper for the
    // destructor to release.
    const char* warning = nullptr;
    if (gfx::Failed(dd->CreateClipper(0, &m_pkClipper)) || !m_pkClipper) {
        m_pkClipper = nullptr;
        warning = "Creation failed: Clipper Creation failed";
    } else if (gfx::Failed(m_pkClipper->SetWindow(device))) {
        warning = "Creation failed: Clipper Window Attach failed";
    } else if (gfx::Failed(m_pkFront->SetClipper(m_pkClipper))) {
        warning = "Creation failed: Frontbuffer SetClipper failed";
    }
    if (warning) {
        Warning(warning);
        Error("Creation failed: Clipper Creation failed");
        return false;
    }
    return true;
}

// Makes one surface that is both render target and texture. The display's cooperative level is not
// touched here, so it must have been set already.
NiDX7Framebuffer* NiDX7Framebuffer::CreateOffscreen(NiDX7DirectDraw* display, std::uint32_t width,
                                                    std::uint32_t height, bool videoMemory,
                                                    const NiPixelFormat& format)
{
    Progress("(Creation): Creating offscreen (texture) rendering buffer");
    auto* fb = new NiDX7Framebuffer(display);
    fb->m_eKind = OFFSCREEN;
    fb->m_uiWidth = width;
    fb->m_uiHeight = height;
    gfx::SurfaceDesc desc;
    desc.flags = gfx::SD_CAPS | gfx::SD_HEIGHT | gfx::SD_WIDTH | gfx::SD_PIXELFORMAT;
    desc.width = width;
    desc.height = height;
    NiDX7TextureFormats::PixelFormatToDD(format, desc.pixelFormat);
    desc.caps = gfx::SCAPS_3DDEVICE | gfx::SCAPS_TEXTURE |
                (videoMemory ? gfx::SCAPS_VIDEOMEMORY | gfx::SCAPS_LOCALVIDMEM
                             : std::uint32_t(gfx::SCAPS_SYSTEMMEMORY));
    gfx::Surface* surface = nullptr;
    if (gfx::Failed(display->GetDirectDraw()->CreateSurface(desc, &surface)) || !surface) {
        Error("Creation failed: Back Buffer Surface Creation failed");
        fb->Release();
        return nullptr;
    }
    std::uint32_t caps = 0;
    surface->GetCaps(caps);
    // Video memory has to be local. A driver may still place the surface in non-local memory, so
    // its actual capabilities are checked after creation and such a surface is refused.
    if (videoMemory && (caps & gfx::SCAPS_NONLOCALVIDMEM)) {
        Error("Creation failed: Offscreen Video RAM Back Buffer Surface Creation failed");
        // The surface is not stored in the framebuffer yet, so the destructor would miss it and it
        // has to be released here.
        surface->Release();
        fb->Release();
        return nullptr;
    }
    fb->m_pkBack = surface;
    // Front and back are the same surface, and each pointer needs its own reference because
    // ReleaseSurfaces releases both.
    surface->AddRef();
    fb->m_pkFront = surface;
    fb->ReadPixelFormat();
    Progress("(Creation): Rendering buffer creation successful");
    return fb;
}

NiDX7Framebuffer* NiDX7Framebuffer::CreateForRenderedTexture(NiDX7Framebuffer* current,
                                                             const NiDX7TextureFormatTable& table,
                                                             unsigned int alphaMode, std::uint32_t width,
                                                             std::uint32_t height, bool hardware,
                                                             const gfx::PixelFormat& zFormat)
{
    if (!current)
        return nullptr;
    // Alpha modes 1 and 2 need an alpha channel and take ARGB8888 whatever the window's depth.
    // Otherwise the texture follows the window: alpha mode 0 gives RGB565 on a 16-bit window and
    // RGB888 on a 32-bit one.
    std::uint32_t slot = NiDX7TextureFormatTable::RGB888;
    if (alphaMode == 1 || alphaMode == 2)
        slot = NiDX7TextureFormatTable::ARGB8888;
    else if (current->GetPixelFormat().m_kFormat.GetBitsPerPixel() <= 16)
        slot = NiDX7TextureFormatTable::RGB565;
    // A device without the format has no slot to take it from.
    const NiDX7TextureFormat* format = table.Get(slot);
    if (!format)
        return nullptr;
    Progress("(Creation): Creating framebuffer object");
    NiDX7Framebuffer* fb = CreateOffscreen(current->GetDisplay(), width, height, hardware, format->m_kFormat);
    if (!fb)
        return nullptr;
    Progress("(Creation): Framebuffer object creation succeeded");
    // Must follow CreateOffscreen, whose ReadPixelFormat call resets the slot to NO_SLOT.
    fb->m_kFormat.m_uiSlot = slot;
    // The texture gets a depth buffer only if the current framebuffer has one. In that case
    // zFormat must be a real format, since one of size 0 makes the whole creation fail.
    if (current->GetZBuffer() && !fb->CreateZBuffer(zFormat, hardware)) {
        fb->Release();
        return nullptr;
    }
    return fb;
}

// Returns true when the back buffer ends up with a depth buffer, and also when there is no back
// buffer to attach one to. On failure m_pkZBuffer is left as it was.
bool NiDX7Framebuffer::CreateZBuffer(const gfx::PixelFormat& candidate, bool hardware)
{
    // A size of 0 is the mark FindZBufferCandidates leaves in an entry for which the device
    // offered no format.
    if (candidate.size == 0) {
        Error("Creation failed: 3D Hardware does not support a Z-buffer format");
        return false;
    }
    if (!m_pkBack)
        return true;
    gfx::Surface* found = nullptr;
    gfx::Result r = m_pkBack->GetAttachedSurface(gfx::SCAPS_ZBUFFER, &found);
    if (gfx::Succeeded(r) && found) {
        Progress("Render create info: Found attached Z-Buffer");
        // An attached buffer is used as it is and the candidate is ignored, so its format may
        // differ; CreateDevice therefore reads the chosen format back from the surface. The flag
        // keeps the release code from detaching a buffer this object did not attach.
        m_uiFlags |= ZBUFFER_FOUND_ATTACHED;
        m_pkZBuffer = found;
        return true;
    }
    // ERR_NOTFOUND is the normal answer for a back buffer without a depth buffer. Anything else
    // that yielded no surface counts as an error.
    if (r != gfx::ERR_NOTFOUND) {
        Error("Creation failed: Error searching back buffer for Z-buffer");
        return false;
    }
    gfx::SurfaceDesc desc;
    desc.flags = gfx::SD_CAPS | gfx::SD_HEIGHT | gfx::SD_WIDTH | gfx::SD_PIXELFORMAT;
    desc.width = m_uiWidth;
    desc.height = m_uiHeight;
    desc.pixelFormat = candidate;
    // The depth buffer goes into the same kind of memory as the render target, as the device needs
    // both within reach.
    desc.caps = gfx::SCAPS_ZBUFFER | (hardware ? gfx::SCAPS_VIDEOMEMORY : gfx::SCAPS_SYSTEMMEMORY);
    gfx::Surface* z = nullptr;
    if (gfx::Failed(m_pkDisplay->GetDirectDraw()->CreateSurface(desc, &z)) || !z) {
        Error("Creation failed: ZBuffer Surface Creation failed");
        return false;
    }
    m_uiFlags &= ~ZBUFFER_FOUND_ATTACHED;
    if (gfx::Failed(m_pkBack->AddAttachedSurface(z))) {
        z->Release();
        Error("Creation failed: ZBuffer Surface Attachment failed");
        return false;
    }
    // The creation reference is kept here in addition to the one the attachment takes, so a
    // release has to detach the buffer as well as call Release.
    m_pkZBuffer = z;
    return true;
}

// Returns true when no depth buffer remains attached through this object. A buffer that was found
// attached is kept and gives false. One created here is always let go, but the result is still
// false if it could not be detached.
bool NiDX7Framebuffer::ReleaseZBuffer()
{
    if (!m_pkZBuffer)
        return true;
    bool ok = m_pkBack && !(m_uiFlags & ZBUFFER_FOUND_ATTACHED) &&
              gfx::Succeeded(m_pkBack->DeleteAttachedSurface(0, m_pkZBuffer));
    if (ok || !(m_uiFlags & ZBUFFER_FOUND_ATTACHED)) {
        m_pkZBuffer->Release();
        m_pkZBuffer = nullptr;
    }
    return ok;
}

bool NiDX7Framebuffer::Present()
{
    // Lost surfaces are checked before any drawing call. False tells the caller that nothing was
    // shown; the surfaces are not restored here.
    if ((m_pkBack && m_pkBack->IsLost() != gfx::OK) || (m_pkFront && m_pkFront->IsLost() != gfx::OK) ||
        (m_pkZBuffer && m_pkZBuffer->IsLost() != gfx::OK))
        return false;
    if (m_eKind == FULLSCREEN) {
        gfx::Result r;
        // The flip is repeated while the hardware is still busy with the previous one, so this
        // call can block for a while. Any other failure ends the loop.
        do
            r = m_pkFront->Flip(nullptr, 0);
        while (r == gfx::ERR_WASSTILLDRAWING);
        if (gfx::Failed(r)) {
            Warning("(Swap buffers):Error flipping surfaces");
            return false;
        }
        m_bFlipped = true;
        return true;
    }
    if (m_eKind == OFFSCREEN)
        return true;
    // Set again for each frame because the primary surface is shared: another windowed framebuffer
    // on this display may have put its own clipper there.
    if (m_pkClipper)
        m_pkFront->SetClipper(m_pkClipper);
    gfx::Rect src{0, 0, std::int32_t(m_uiWidth), std::int32_t(m_uiHeight)};
    gfx::Rect dst = src;
    // Both corners are moved from client to screen coordinates, which keeps the size and so avoids
    // scaling. A 640x480 client area whose origin is at (100,50) on screen becomes (100,50) to
    // (740,530).
    gfx::GetSystem()->ClientToScreen(m_pkWindow, dst.left, dst.top);
    gfx::GetSystem()->ClientToScreen(m_pkWindow, dst.right, dst.bottom);
    return gfx::Succeeded(m_pkFront->Blt(&dst, m_pkBack, &src, m_uiBltFlags, &m_kBltFx));
}

// Sorts the device's depth formats into three entries: up to 16 depth bits, deeper without
// stencil, and deeper with stencil. An entry that finds no format keeps size 0, which
// CreateZBuffer rejects.
void NiDX7Framebuffer::FindZBufferCandidates(gfx::Direct3D* direct3D, const gfx::Guid& deviceType,
                                             gfx::PixelFormat candidates[3])
{
    for (int i = 0; i < 3; ++i) {
        candidates[i] = gfx::PixelFormat{};
        candidates[i].size = 0;
    }
    direct3D->EnumZBufferFormats(
        deviceType,
        [](const gfx::PixelFormat& f, void* context) {
            auto* c = static_cast<gfx::PixelFormat*>(context);
            if (!(f.flags & gfx::PF_ZBUFFER))
                return true;
            // For depth formats DirectDraw keeps the stencil bits in the field shared with the red
            // mask, and the bit count covers both parts. A 32-bit format with 8 stencil bits thus
            // has 24 bits of depth and goes to the stencil entry.
            const std::uint32_t stencil = (f.flags & gfx::PF_STENCILBUFFER) ? f.redMask : 0;
            const std::uint32_t depth = f.bitCount - stencil;
            if (depth <= 16) {
                if (depth > c[ZBUFFER_16].bitCount)
                    c[ZBUFFER_16] = f;
            } else if (stencil) {
                gfx::PixelFormat& s = c[ZBUFFER_STENCIL];
                const std::uint32_t stored = (s.flags & gfx::PF_STENCILBUFFER) ? s.redMask : 0;
                bool replace;
                // Two or more stencil bits beat fewer, whatever the depth: 24+8 replaces a stored
                // 31+1, and 31+1 never replaces 24+8. Otherwise the new depth is compared with the
                // stored total, so a second format with 24 depth bits does not displace a stored
                // 24+8, whose total is 32.
                if (stored < 2 && stencil >= 2)
                    replace = true;
                else if (stored >= 2 && stencil < 2)
                    replace = false;
                else
                    replace = depth > s.bitCount;
                if (replace)
                    s = f;
            } else if (depth > c[ZBUFFER_DEEP].bitCount) {
                c[ZBUFFER_DEEP] = f;
            }
            return true;
        },
        candidates);
}

// Lists all three entries in order of preference, so the flags change what is tried first but rule
// nothing out. Flags 0x6 give stencil, deep, 16; 0x4 gives stencil, 16, deep; 0x1 gives 16, deep,
// stencil.
void NiDX7Framebuffer::ZBufferOrder(std::uint32_t flags, std::uint32_t order[3])
{
    const bool stencil = flags & 0x4, deep = flags & 0x2;
    const std::uint32_t* o;
    static const std::uint32_t both[3] = {ZBUFFER_STENCIL, ZBUFFER_DEEP, ZBUFFER_16};
    static const std::uint32_t stencilOnly[3] = {ZBUFFER_STENCIL, ZBUFFER_16, ZBUFFER_DEEP};
    static const std::uint32_t deepOnly[3] = {ZBUFFER_DEEP, ZBUFFER_STENCIL, ZBUFFER_16};
    static const std::uint32_t neither[3] = {ZBUFFER_16, ZBUFFER_DEEP, ZBUFFER_STENCIL};
    o = stencil && deep ? both : stencil ? stencilOnly : deep ? deepOnly : neither;
    for (int i = 0; i < 3; ++i)
        order[i] = o[i];
}

// Returns the device, or null when none could be made. The chosen format keeps size 0 unless the
// device was created with a depth buffer.
gfx::Device* NiDX7Framebuffer::CreateDevice(gfx::Direct3D* direct3D, const gfx::Guid& deviceType,
                                            std::uint32_t flags, const gfx::PixelFormat candidates[3],
                                            bool hardware, gfx::PixelFormat& chosen)
{
    chosen = gfx::PixelFormat{};
    chosen.size = 0;
    gfx::Device* device = nullptr;
    // With none of the three low flag bits set, no depth buffer is wanted and the device is
    // created on the bare back buffer.
    if (!(flags & 0x3) && !(flags & 0x4)) {
        Progress("(Creation): Attempting to create Direct3D device");
        if (gfx::Failed(direct3D->CreateDevice(deviceType, m_pkBack, &device)))
            device = nullptr;
        return device;
    }
    Progress("(Creation): Attempting to create z-buffer");
    std::uint32_t order[3];
    ZBufferOrder(flags, order);
    for (std::uint32_t i : order) {
        // The depth buffer is attached before the device is created because Direct3D 7 expects to
        // find it on the render target at that moment. A candidate that is empty or cannot be
        // created just moves the loop on.
        if (CreateZBuffer(candidates[i], hardware)) {
            Progress("(Creation): Attempting to create Direct3D device");
            if (gfx::Failed(direct3D->CreateDevice(deviceType, m_pkBack, &device))) {
                device = nullptr;
                Warning("(Creation): D3D device creation with attached z-buffer failed");
            }
        }
        if (device) {
            if (m_pkZBuffer) {
                Progress("(Creation): Z-buffer creation successful");
                // Read from the surface rather than from the candidate, since CreateZBuffer may
                // have taken over a buffer that was already attached.
                m_pkZBuffer->GetPixelFormat(chosen);
            }
            break;
        }
        Progress("(Creation): Trying different Z-buffer format");
        // The rejected buffer has to come off before the next format is tried; otherwise
        // CreateZBuffer would find it attached and use it again. If it cannot be detached, further
        // attempts are pointless and null is returned.
        if (m_pkZBuffer && !ReleaseZBuffer()) {
            Warning("Creation failed: Error detaching ZBuffer surface from backbuffer");
            break;
        }
    }
    return device;
}
