// Device renderer: creation on a display device, device initialisation with
// its companions, the capability word, accessors, renderer records and shutdown.
#include "engine/render/NiDX7Renderer.h"

#include "engine/image/NiDevImageConverter.h"
#include "engine/image/NiPixelData.h"
#include "engine/render/NiDX7LightState.h"
#include "engine/render/NiDX7RenderState.h"
#include "engine/render/NiDX7TextureData.h"
#include "engine/render/NiDX7TextureManager.h"
#include "engine/render/NiDX7TexturePipeline.h"
#include "engine/render/device/NiDX7BltData.h"
#include "engine/render/device/NiDX7DeviceDesc.h"
#include "engine/render/device/NiDX7Diagnostics.h"
#include "engine/render/device/NiDX7DirectDraw.h"
#include "engine/render/device/NiDX7PaletteData.h"
#include "engine/render/device/NiDX7VBManager.h"
#include "engine/scene/NiPropertyState.h"
#include "engine/texture/NiBltSource.h"
#include "engine/texture/NiRenderedTexture.h"
#include "engine/texture/NiSourceTexture.h"
#include "foundation/VoskLog.h"

#include <cstring>
#include <string>
#include <typeinfo>

using namespace NiDX7Diagnostics;

// Brings a Direct3D renderer up on a display device, takes it down again, and in between hands
// calls on to its companion objects. Create picks the device, obtains Direct3D from the display
// and passes both to InitializeDevice, which builds framebuffer, device, texture formats, texture
// manager, render state, texture pipeline and light state in that order, since later ones are
// constructed from earlier ones. What the device can do is gathered in m_uiFlags along the way and
// read later by the accessors. The destructor undoes the work, dropping users before the objects
// they use. The forwarding methods test their companion for null first, so they can be called on a
// renderer whose creation stopped early.
NiImplementTypeRecord(NiDX7Renderer, NiRenderer);

// Prepares the matrices for drawing in screen space. View and world are identity. With row vectors
// the projection gives x' = 2x - z, y' = 2y - z and z' = w' = z, so at z = 1 the range 0 to 1
// covers the clip range -1 to 1: the point (0.25, 0.5, 1) becomes (-0.5, 0, 1, 1). The element at
// [3][3] has to stay 0 from the memset, or w would no longer equal z.
NiDX7Renderer::NiDX7Renderer()
{
    std::memset(&m_kScreenView, 0, sizeof(gfx::Matrix));
    std::memset(&m_kScreenProjection, 0, sizeof(gfx::Matrix));
    std::memset(&m_kScreenWorld, 0, sizeof(gfx::Matrix));
    for (int i = 0; i < 4; ++i) {
        m_kScreenView.m[i][i] = 1.0f;
        m_kScreenWorld.m[i][i] = 1.0f;
    }
    gfx::Matrix& p = m_kScreenProjection;
    p.m[0][0] = 2.0f;
    p.m[1][1] = 2.0f;
    p.m[2][0] = -1.0f;
    p.m[2][1] = -1.0f;
    p.m[2][2] = 1.0f;
    p.m[2][3] = 1.0f;
    p.m[3][2] = 0.0f;
    // A size of 0 marks a format as not filled in. InitializeDevice relies on this when it tests
    // m_kZBufferFormat.size before it looks at the format's flags.
    for (gfx::PixelFormat& c : m_akZCandidates)
        c.size = 0;
    m_kZBufferFormat.size = 0;
}

// Returns null on failure. The renderer is held by a smart pointer from the moment it exists, so
// an early return destroys it, and the destructor must therefore cope with a renderer that is only
// partly built.
NiPointer<NiDX7Renderer> NiDX7Renderer::Create(unsigned int fullscreen, unsigned int width,
                                               unsigned int height, std::uint32_t flags,
                                               gfx::Window deviceWindow, gfx::Window focusWindow,
                                               const NiDX7DeviceDesc* device)
{
    Progress("(Creation): Attempting to create Direct3D renderer");
    // Only the value 1 means full screen; 0, 2 or any other number gives a windowed renderer.
    const bool full = fullscreen == 1;
    VoskSetWindowed(!full);
    // A device named by the caller wins. Otherwise the default for the chosen mode is tried, then
    // the general default, and creation fails only when all of these are missing.
    if (!device)
        device = full ? NiDX7Devices::GetDefaultFullscreenDevice() : NiDX7Devices::GetDefaultWindowedDevice();
    if (!device)
        device = NiDX7Devices::GetDefaultDevice();
    if (!device) {
        Error("Creation failed: Could not find any Direct3D-compatible 3D hardware or software");
        return nullptr;
    }
    if (!focusWindow)
        focusWindow = deviceWindow;

    // The renderer converts texture pixels to device formats: the plain
    // start-up converter cannot, so the full one is installed unless the
    // program installed a converter of its own.
    const NiImageConverter* current = NiImageConverter::GetConverter();
    // The exact type is compared, not the base class: a converter derived from NiImageConverter
    // has a different typeid and is left in place.
    if (typeid(*current) == typeid(NiImageConverter))
        NiImageConverter::SetConverter(new NiDevImageConverter);
    NiPointer<NiDX7Renderer> renderer = new NiDX7Renderer;
    NiDX7DirectDraw* display = NiDX7DirectDraw::Create(*device, (flags & CREATE_PRESERVE_FPU) != 0);
    if (!display)
        return nullptr;
    if (gfx::Failed(display->GetDirectDraw()->QueryDirect3D(&renderer->m_pkDirect3D)) ||
        !renderer->m_pkDirect3D) {
        // Set to null even if the query wrote something, because the destructor calls Release on
        // any non-null m_pkDirect3D.
        renderer->m_pkDirect3D = nullptr;
        Error("Creation failed: Could not query Direct3D from DirectDraw");
        display->Release();
        return nullptr;
    }
    // Both hardware flags must be set before InitializeDevice, which reads them to create the
    // device and to choose the memory for vertex buffers.
    renderer->m_bHardwareDevice = device->IsHardware();
    renderer->m_bHardwareTnL = (device->GetFlags() & NiDX7DeviceDesc::HARDWARE_TNL) != 0;
    // The result is kept in a variable so that the creation reference to the display is dropped on
    // success and failure alike.
    const bool ok =
        renderer->InitializeDevice(display, full, flags, width, height, deviceWindow, focusWindow);
    // The framebuffers hold their own references to the display.
    display->Release();
    if (!ok)
        return nullptr;
    Progress("(Creation): Renderer creation successful");
    return renderer;
}

// Builds the device and its companions step by step. A failed step returns false without undoing
// the earlier ones; they stay in the members and are released by the destructor when Create lets
// go of the renderer.
bool NiDX7Renderer::InitializeDevice(NiDX7DirectDraw* display, bool fullscreen, std::uint32_t flags,
                                     std::uint32_t width, std::uint32_t height, gfx::Window deviceWindow,
                                     gfx::Window focusWindow)
{
    NiDX7Framebuffer* framebuffer = NiDX7Framebuffer::CreateForWindow(display, fullscreen, flags, width,
                                                                      height, deviceWindow, focusWindow);
    if (!framebuffer)
        return false;
    // The map owns one reference to each framebuffer, keyed by device window. If the window
    // already has an entry, the old framebuffer is released before its place is taken, which keeps
    // the count right.
    auto existing = m_kFramebuffers.find(deviceWindow);
    if (existing != m_kFramebuffers.end()) {
        existing->second->Release();
        existing->second = framebuffer;
    } else {
        m_kFramebuffers.emplace(deviceWindow, framebuffer);
    }
    // These two pointers borrow the map's reference. They are never released themselves, only set
    // to null before the map is emptied.
    m_pkWindowFramebuffer = framebuffer;
    m_pkCurrentFramebuffer = framebuffer;

    const gfx::Guid& deviceType = display->GetDeviceDesc().GetDeviceType();
    NiDX7Framebuffer::FindZBufferCandidates(m_pkDirect3D, deviceType, m_akZCandidates);
    // Cleared first, so that any reason read after a failure belongs to this device creation and
    // not to an earlier one.
    gfx::SetFailureText(nullptr);
    m_pkDevice = framebuffer->CreateDevice(m_pkDirect3D, deviceType, flags, m_akZCandidates,
                                           m_bHardwareDevice, m_kZBufferFormat);
    if (!m_pkDevice) {
        // The device layer's reason, when it gave one, says what to change.
        std::string text = "Creation failed: Cannot create D3D device";
        if (*gfx::GetFailureText())
            text = text + ": " + gfx::GetFailureText();
        Error(text.c_str());
        return false;
    }
    Progress("(Creation): Direct3D device creation successful");
    // The stencil capability follows the depth format that went through CreateDevice, not what the
    // display could offer. An unfilled format, with size or flags 0, counts as having no stencil.
    // The flag is handed to the render state further down.
    if (m_kZBufferFormat.size != 0 && m_kZBufferFormat.flags != 0 &&
        (m_kZBufferFormat.flags & gfx::PF_STENCILBUFFER)) {
        m_uiFlags |= CAPS_STENCIL;
        Progress("(Creation): Z-buffer format includes a Stencil buffer");
    } else {
        m_uiFlags &= ~CAPS_STENCIL;
        Progress("(Creation): Z-buffer format does NOT include a Stencil buffer");
    }

    gfx::DeviceDesc caps{};
    m_pkDevice->GetCaps(caps);
    Progress("(Creation): Checking Direct3D device for required capabilities");
    // Perspective-correct texturing and Gouraud-shaded RGB colour are the two things the renderer
    // will not start without; other gaps are recorded as flags or handled by the companions.
    if (!(caps.triCaps.textureCaps & gfx::TEXCAPS_PERSPECTIVE) ||
        !(caps.triCaps.shadeCaps & gfx::SHADECAPS_COLORGOURAUDRGB)) {
        Error("Creation failed: D3D device cannot support required capabilities");
        return false;
    }
    Progress("(Creation): Direct3D device has all required capabilities");

    // Without hardware transform and lighting the processor works on the vertices, so the buffers
    // are kept in system memory; with it, the system memory flag is left off and the device may
    // place them where it reads them fast.
    m_pkVBManager =
        new NiDX7VBManager(m_pkDirect3D, m_pkDevice,
                           m_bHardwareTnL ? std::uint32_t(gfx::VBCAPS_WRITEONLY)
                                          : std::uint32_t(gfx::VBCAPS_WRITEONLY | gfx::VBCAPS_SYSTEMMEMORY));

    if (caps.triCaps.rasterCaps & gfx::RASTERCAPS_WBUFFER) {
        m_uiFlags |= CAPS_WBUFFER;
        Progress("(Creation): Direct3D device supports w-buffering");
    }
    // A 16-bit display gives false, a 24-bit or 32-bit one true. The value steers the texture
    // manager here and, through CAPS_TRUE_COLOR, the later choice of texture formats.
    const bool trueColor = display->GetDisplayBitDepth() > 16;

    if (!m_kTextureFormats.FindDeviceFormats(m_pkDevice)) {
        Error("Creation failed:Texture format query failed");
        return false;
    }
    using Slots = NiDX7TextureFormatTable;
    // Formats without alpha come first, and the first one the device has is taken. A device
    // offering only RGB888 and ARGB4444 therefore gets RGB888.
    static const std::uint32_t fallbackOrder[] = {Slots::RGB565,   Slots::RGB555,   Slots::RGB888,
                                                  Slots::ARGB4444, Slots::ARGB1555, Slots::ARGB8888};
    const NiDX7TextureFormat* fallback = nullptr;
    for (std::uint32_t slot : fallbackOrder) {
        if ((fallback = m_kTextureFormats.Get(slot)) != nullptr)
            break;
    }
    // A device with only palettised or compressed formats cannot draw the
    // fallback texture: creation ends without a message of its own.
    if (!m_kTextureFormats.HasAny() || !fallback)
        return false;
    m_kFallbackFormat = fallback->m_kFormat;
    // Filling each byte with 0xFF sets every colour and alpha bit, which is opaque white in any of
    // the six formats above, so no conversion is needed for the 4 by 4 fallback image.
    m_spFallbackPixels = new NiPixelData(4, 4, m_kFallbackFormat, 1);
    std::memset(m_spFallbackPixels->GetPixels(), 0xFF, m_spFallbackPixels->GetTotalSizeInBytes());

    m_pkTextureManager =
        NiDX7TextureManager::Create(!(flags & CREATE_NO_MULTITEXTURE), display->GetDirectDraw(), caps, this,
                                    &m_kTextureFormats, trueColor, m_spFallbackPixels, m_kFallbackFormat);
    if (!m_pkTextureManager)
        return false;

    Progress("(Creation): Attempting to create render state manager");
    m_pkRenderState = NiDX7RenderState::Create(m_pkDevice, caps);
    if (!m_pkRenderState)
        return false;
    // The capability flags are put in place before InitRenderStates sends the starting states to
    // the device. The depth buffer flag comes from the framebuffer itself, so it is true only if a
    // depth surface exists.
    m_pkRenderState->SetHardware(m_bHardwareDevice);
    m_pkRenderState->ProbeCapabilities();
    m_pkRenderState->SetStencilBuffer((m_uiFlags & CAPS_STENCIL) != 0);
    m_pkRenderState->SetZBuffer(framebuffer->GetZBuffer() != nullptr);
    m_pkRenderState->InitRenderStates();
    Progress("(Creation): Render state manager creation succeeded");

    // Gives the renderer a valid camera before the program sets one: at the origin, along the
    // axes, with a depth range from 0.1 to 1.0. These are the same near and far values the render
    // state starts with.
    SetCameraView(NiPoint3(0.0f, 0.0f, 0.0f), NiPoint3(1.0f, 0.0f, 0.0f), NiPoint3(0.0f, 1.0f, 0.0f),
                  NiPoint3(0.0f, 0.0f, 1.0f), NiFrustum{-1.0f, 1.0f, 1.0f, -1.0f, 0.1f, 1.0f},
                  NiRect<float>{0.0f, 1.0f, 1.0f, 0.0f});

    // The pipeline is given the render state and texture manager as plain pointers, so both must
    // exist by now, and the destructor deletes the pipeline before it releases them.
    m_pkTexturePipeline = NiDX7TexturePipeline::Create(m_pkDevice, caps, m_pkRenderState, m_pkTextureManager,
                                                       m_kFallbackFormat);
    if (!m_pkTexturePipeline)
        return false;
    if (!(flags & CREATE_NO_MULTITEXTURE)) {
        Progress("(Creation): Attempting to initialize multitexturing");
        m_pkTexturePipeline->ProbeMultitexture(true);
    }

    // The light state sets its states through the render-state cache, so the
    // two always agree on what the device holds.
    m_pkLightState = new NiDX7LightState(m_pkDevice, caps, m_pkRenderState);
    // No step from here on can fail, so the ready and initialised flags are seen only on a
    // renderer whose companions have all been created.
    m_uiFlags |= CAPS_DEVICE_READY;

    if (m_pkTextureManager->GetSquareOnly()) {
        m_uiFlags |= CAPS_SQUARE_TEXTURES;
        Progress("(Creation): D3D device requires square textures");
    }
    // One format with an alpha channel is enough, be it 1, 4 or 8 bits deep.
    if (m_kTextureFormats.Get(Slots::ARGB1555) || m_kTextureFormats.Get(Slots::ARGB4444) ||
        m_kTextureFormats.Get(Slots::ARGB8888)) {
        m_uiFlags |= CAPS_ALPHA_TEXTURES;
        Progress("(Creation): D3D device supports alpha blending");
    }
    m_uiFlags |= CAPS_INITIALIZED;
    if (trueColor) {
        m_uiFlags |= CAPS_TRUE_COLOR;
        Progress("(Creation): D3D device is true color (24-32 bits)");
    }
    if (m_bHardwareDevice)
        m_uiFlags |= CAPS_HARDWARE;
    return true;
}

// The order matters. Records attached to textures, palettes and blit sources go first, while the
// texture manager and device they were made with still exist; then the companions, then the
// device, then Direct3D, and the framebuffers near the end.
NiDX7Renderer::~NiDX7Renderer()
{
    Progress("(Shutdown): Shutting down D3D Renderer");
    // Records of this renderer die with it: a later renderer at the same
    // address must not find them.
    for (NiBltSource* source = NiBltSource::GetListHead(); source; source = source->GetListNext()) {
        // Other renderers may have records on the same object, so only the one found for this
        // renderer is taken. It is unlinked before it is deleted, and the object itself stays in
        // the global list, so the walk can go on from it.
        if (NiBltSource::RendererData* data = source->FindRendererData(this)) {
            source->RemoveRendererData(data);
            delete data;
        }
    }
    for (NiTexture* texture = NiTexture::GetListHead(); texture; texture = texture->GetListNext()) {
        if (NiTexture::RendererData* data = texture->FindRendererData(this)) {
            texture->RemoveRendererData(data);
            delete data;
        }
    }
    for (NiPalette* palette = NiPalette::GetListHead(); palette; palette = palette->GetListNext()) {
        if (NiPalette::RendererData* data = palette->FindRendererData(this)) {
            palette->RemoveRendererData(data);
            delete data;
        }
    }
    // The light state and the pipeline both work through the render state, so they are deleted
    // while it is still alive.
    delete m_pkLightState;
    m_pkLightState = nullptr;
    delete m_pkTexturePipeline;
    m_pkTexturePipeline = nullptr;
    Progress("(Shutdown): Destroying cached geometry data");
    // Cached vertex buffers are released before the device that draws from them.
    ReleaseCachedGeometry();
    FreeBatch();
    Progress("(Shutdown): Finished destroying cached geometry data");
    Progress("(Shutdown): Destroying texture manager");
    if (m_pkTextureManager) {
        m_pkTextureManager->Release();
        m_pkTextureManager = nullptr;
    }
    Progress("(Shutdown): Finished destroying texture manager");
    if (m_pkRenderState) {
        // The render state is reference counted and has a private destructor, so it is given up
        // with Release and not with delete.
        m_pkRenderState->Release();
        m_pkRenderState = nullptr;
    }
    if (m_pkDevice) {
        Progress("(Shutdown): Releasing D3D device");
        m_pkDevice->Release();
        m_pkDevice = nullptr;
        Progress("(Shutdown): Released D3D device");
    }
    if (m_pkDirect3D) {
        m_pkDirect3D->Release();
        m_pkDirect3D = nullptr;
    }
    delete m_pkVBManager;
    m_pkVBManager = nullptr;
    // The borrowed pointers are cleared before the framebuffers are released, so that the
    // accessors return 0 or null and do not reach into a destroyed framebuffer.
    m_pkWindowFramebuffer = nullptr;
    m_pkCurrentFramebuffer = nullptr;
    Progress("(Shutdown): Destroying framebuffers");
    for (auto& entry : m_kFramebuffers)
        entry.second->Release();
    m_kFramebuffers.clear();
    m_spFallbackPixels = nullptr;
    m_kTextureFormats.Clear();
    Progress("(Shutdown): Finished destroying framebuffers");
    m_spScreenTextureProperties = nullptr;
    Progress("(Shutdown): Finished shutting down D3D Renderer");
}

// Releases the buffers first and empties the cache afterwards, so no entry is left pointing at a
// released buffer. An entry may hold a null buffer, and the geometry used as key is not touched.
void NiDX7Renderer::ReleaseCachedGeometry()
{
    m_kCachedGeometry.ForEach([](const NiGeometryData*, gfx::VertexBuffer* buffer) {
        if (buffer)
            buffer->Release();
    });
    m_kCachedGeometry.Clear();
}

// ---------------------------------------------------------------------------
// Accessors

const char* NiDX7Renderer::GetDeviceName() const
{
    // Like the accessors below, this asks the current framebuffer, so the answer changes when
    // another one becomes current and is a neutral value when there is none.
    return m_pkCurrentFramebuffer ? m_pkCurrentFramebuffer->GetDisplay()->GetDeviceDesc().GetName() : "";
}

unsigned int NiDX7Renderer::GetScreenWidth() const
{
    return m_pkCurrentFramebuffer ? m_pkCurrentFramebuffer->GetWidth() : 0;
}

unsigned int NiDX7Renderer::GetScreenHeight() const
{
    return m_pkCurrentFramebuffer ? m_pkCurrentFramebuffer->GetHeight() : 0;
}

unsigned int NiDX7Renderer::GetColorDepth() const
{
    // The depth is that of the framebuffer's own pixel format, for example 16 for RGB565, and not
    // the display depth that decided CAPS_TRUE_COLOR.
    return m_pkCurrentFramebuffer ? m_pkCurrentFramebuffer->GetPixelFormat().m_kFormat.GetBitsPerPixel() : 0;
}

gfx::Display* NiDX7Renderer::GetDirectDraw() const
{
    return m_pkCurrentFramebuffer ? m_pkCurrentFramebuffer->GetDisplay()->GetDirectDraw() : nullptr;
}

gfx::Surface* NiDX7Renderer::GetBackBuffer() const
{
    return m_pkCurrentFramebuffer ? m_pkCurrentFramebuffer->GetBackBuffer() : nullptr;
}

// Returns null if nothing suits the preferences. The result points into the format record that was
// found, so the caller must not delete it.
const NiPixelFormat* NiDX7Renderer::FindTextureFormat(const NiTexture::FormatPreferences& preferences)
{
    const NiDX7TextureFormat* format = NiDX7TextureFormats::FindTextureFormat(
        preferences, m_kTextureFormats, (m_uiFlags & CAPS_TRUE_COLOR) != 0);
    return format ? &format->m_kFormat : nullptr;
}

bool NiDX7Renderer::HasTextureFormat(const NiPixelFormat& format) const
{
    return m_kTextureFormats.HasFormat(format);
}

// Joins the bits of two sources with OR. The pipeline is asked even when properties is null, the
// render state only when there are properties. A result of 0 can also mean that neither companion
// exists.
std::uint32_t NiDX7Renderer::GetUnsupportedFeatures(NiPropertyState* properties,
                                                    NiDynamicEffectState* effects)
{
    std::uint32_t bits =
        m_pkTexturePipeline ? m_pkTexturePipeline->GetUnsupportedFeatures(properties, effects) : 0;
    if (m_pkRenderState && properties)
        bits |= m_pkRenderState->GetUnsupportedFeatures(properties);
    return bits;
}

void NiDX7Renderer::SetWorldSpaceEnvMapping(bool worldSpace)
{
    if (m_pkTexturePipeline)
        m_pkTexturePipeline->SetWorldSpaceEnvMapping(worldSpace);
}

bool NiDX7Renderer::GetMirrorMode() const { return m_pkRenderState && m_pkRenderState->GetMirrorMode(); }

bool NiDX7Renderer::SetMirrorMode(bool mirror)
{
    if (m_pkRenderState)
        m_pkRenderState->SetMirrorMode(mirror);
    // The result is true even without a render state, so it does not tell the caller whether the
    // mode was stored.
    return true;
}

float NiDX7Renderer::GetFogMaximum() const
{
    // 1.0 is also the value a new render state starts with, so callers see the same default either
    // way.
    return m_pkRenderState ? m_pkRenderState->GetFogMaximum() : 1.0f;
}

void NiDX7Renderer::SetFogMaximum(float maximum)
{
    if (m_pkRenderState)
        m_pkRenderState->SetFogMaximum(maximum);
}

bool NiDX7Renderer::SetUseWBuffer(bool use)
{
    if (m_pkRenderState)
        m_pkRenderState->SetUseWBuffer(use);
    // False only if w-buffering was asked for and the device lacks it. The request is passed on
    // even then, and the render state stays with z. SetUseWBuffer(false) returns true on any
    // device.
    return !(use && !(m_uiFlags & CAPS_WBUFFER));
}

void NiDX7Renderer::PurgeMaterial(NiMaterialProperty* material)
{
    if (m_pkRenderState && material)
        m_pkRenderState->PurgeMaterial(material);
}

void NiDX7Renderer::PurgeLight(NiDynamicEffect* effect)
{
    if (m_pkLightState && effect)
        m_pkLightState->PurgeLight(effect);
}

// ---------------------------------------------------------------------------
// Textures: the texture manager's work, on every stage.

bool NiDX7Renderer::PrecacheTexture(NiTexture* texture, bool flag, bool lock)
{
    // The -1 stands for all stages. A missing manager or texture gives false before anything is
    // loaded.
    return m_pkTextureManager && texture && m_pkTextureManager->Precache(texture, flag, lock, -1);
}

void NiDX7Renderer::PurgeAllTextures(std::uint32_t flags)
{
    // A null texture means all textures to Purge. Of the flags only zero or non-zero counts, so 1
    // and 8 have the same effect.
    if (m_pkTextureManager)
        m_pkTextureManager->Purge(nullptr, flags != 0, -1);
}

void NiDX7Renderer::PurgeTexture(NiTexture* texture)
{
    // The null test must stay: passing a null texture on to Purge would throw out all textures
    // instead of none.
    if (m_pkTextureManager && texture)
        m_pkTextureManager->Purge(texture, true, -1);
}

bool NiDX7Renderer::GetTextureMemory(std::uint32_t& total, std::uint32_t& available) const
{
    gfx::Display* dd = GetDirectDraw();
    if (dd && gfx::Succeeded(dd->GetAvailableVidMem(gfx::MEMQUERY_TEXTURE, &total, &available)))
        return true;
    // Both values are reset on failure, so callers never read numbers that a failed query left
    // half written.
    total = 0;
    available = 0;
    return false;
}

bool NiDX7Renderer::GetTextureStatistics(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c,
                                         std::uint32_t& d, std::uint32_t& e, std::uint32_t& f)
{
    a = b = c = d = e = f = 0;
    if (!m_pkTextureManager)
        return true;
    // The manager keeps one pool or two, depending on whether the device has two texture memories,
    // and the counters are summed over them: 30 resident textures in one and 12 in the other give
    // a = 42.
    const std::uint32_t pools = m_pkTextureManager->GetTwoMemories() ? 2 : 1;
    for (std::uint32_t i = 0; i < pools; ++i) {
        const NiDX7TextureManager::Pool& pool = m_pkTextureManager->GetPool(i);
        a += pool.m_uiResident;
        b += pool.m_uiUsedThisFrame;
        d += pool.m_uiLoadsThisFrame;
        e += pool.m_uiReleasesThisFrame;
    }
    return true;
}

std::uint32_t NiDX7Renderer::GetTextureFrameMarker() const
{
    return m_pkTextureManager ? m_pkTextureManager->GetFrameEvents() : 0;
}

bool NiDX7Renderer::SetTextureManagerMode(std::uint32_t mode)
{
    // The mode is simply the manager's skipped-levels number, and GetTextureManagerMode reads the
    // same number back.
    if (m_pkTextureManager)
        m_pkTextureManager->SetSkippedLevels(mode);
    return true;
}

std::uint32_t NiDX7Renderer::GetTextureManagerMode() const
{
    return m_pkTextureManager ? m_pkTextureManager->GetSkippedLevels() : 0;
}

bool NiDX7Renderer::CreateSourceTextureData(NiSourceTexture* texture)
{
    // The lookup keeps it to one record per texture and renderer. The new pointer is not stored
    // here: the record is reached through the texture, where Find and the destructor look for it.
    if (texture && m_pkTextureManager && !NiDX7TextureData::Find(texture, this))
        new NiDX7SourceTextureData(texture, m_pkTextureManager);
    return true;
}

// Makes the texture a possible render target by giving it a framebuffer of its own. It needs a
// current framebuffer to model the new one on, so it fails when there is none.
bool NiDX7Renderer::CreateRenderedTextureData(NiRenderedTexture* texture)
{
    if (!texture || !m_pkCurrentFramebuffer)
        return false;
    // A texture that already has a record is not given a second one. The call then succeeds only
    // if that record is of the rendered kind and has its surface; a source texture's record gives
    // false.
    if (NiDX7TextureData* existing = NiDX7TextureData::Find(texture, this))
        return existing->GetAsRenderedTextureData() && existing->HasDeviceSurface();
    // The depth format chosen at device creation is passed along, so that the new framebuffer can
    // match the depth buffer the device was created with.
    NiDX7Framebuffer* framebuffer = NiDX7Framebuffer::CreateForRenderedTexture(
        m_pkCurrentFramebuffer, m_kTextureFormats, texture->GetFormatPreferences().m_uiAlphaMode,
        texture->GetWidth(), texture->GetHeight(), m_bHardwareDevice, m_kZBufferFormat);
    if (!framebuffer)
        return false;
    new NiDX7RenderedTextureData(texture, this, framebuffer);
    // The record holds its own reference.
    framebuffer->Release();
    return true;
}

// Returns the palette's existing record for this renderer or makes one, so repeated calls yield
// the same record. Without a current framebuffer the new record receives a null display.
NiPalette::RendererData* NiDX7Renderer::CreatePaletteData(NiPalette* palette)
{
    if (!palette)
        return nullptr;
    if (NiPalette::RendererData* data = palette->FindRendererData(this))
        return data;
    return new NiDX7PaletteData(palette, this, GetDirectDraw());
}

bool NiDX7Renderer::CreateBltSourceData(NiBltSource* source)
{
    // As with source textures, an existing record is kept and the new one is found again through
    // its source. A null source is ignored and still reported as success.
    if (source && !source->FindRendererData(this))
        new NiDX7BltData(source, this);
    return true;
}
