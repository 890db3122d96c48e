// The graphics device layer: the display system (drivers, displays, modes),
// surfaces, palettes, clippers, the 3D device and its vertex buffers. Objects are
// reference counted (created with one reference; Release returns what is left).
// The process-wide system is the OpenGL back end unless a test installs the fake.
#pragma once

#include "platform/gfx/GfxTypes.h"

#include <cstdint>

namespace gfx {

class Object {
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    std::uint32_t AddRef() { return ++m_uiRefs; }
    // Drops one reference; the object dies at zero. Returns the references left.
    std::uint32_t Release()
    {
        std::uint32_t left = --m_uiRefs;
        if (left == 0)
            delete this;
        return left;
    }
    std::uint32_t GetRefCount() const { return m_uiRefs; }

protected:
    virtual ~Object() = default;

private:
    std::uint32_t m_uiRefs = 1;
};

class Palette : public Object {
public:
    virtual Result GetEntries(std::uint32_t start, std::uint32_t count, PaletteEntry* out) = 0;
    virtual Result SetEntries(std::uint32_t flags, std::uint32_t start, std::uint32_t count,
                              const PaletteEntry* entries) = 0;
};

class Clipper : public Object {
public:
    virtual Result SetWindow(Window window) = 0;
    virtual Window GetWindow() const = 0;
};

class Surface : public Object {
public:
    virtual Result GetSurfaceDesc(SurfaceDesc& desc) = 0;
    virtual Result GetPixelFormat(PixelFormat& format) = 0;
    virtual Result GetCaps(std::uint32_t& caps) = 0;
    // Locks the whole surface (rect must be null): desc.surface and desc.pitch
    // (with SD_PITCH) describe the memory until Unlock.
    virtual Result Lock(const Rect* rect, SurfaceDesc& desc, std::uint32_t flags) = 0;
    virtual Result Unlock(const Rect* rect) = 0;
    virtual Result IsLost() = 0;
    virtual Result Restore() = 0;
    // Copies src (or a colour fill with BLT_COLORFILL) into this surface. Both
    // rectangles default to the whole surface; sizes must match (no stretching
    // except on presents to a primary surface).
    virtual Result Blt(const Rect* dst, Surface* src, const Rect* srcRect, std::uint32_t flags,
                       const BltFx* fx) = 0;
    // Shows the back buffer of a flipping chain.
    virtual Result Flip(Surface* override, std::uint32_t flags) = 0;
    // The first attached surface whose caps contain all given bits (referenced).
    virtual Result GetAttachedSurface(std::uint32_t caps, Surface** out) = 0;
    virtual Result AddAttachedSurface(Surface* surface) = 0;
    virtual Result DeleteAttachedSurface(std::uint32_t flags, Surface* surface) = 0;
    virtual Result SetClipper(Clipper* clipper) = 0;
    virtual Result SetPalette(Palette* palette) = 0;
    // The attached palette (referenced), ERR_NOTFOUND without one.
    virtual Result GetPalette(Palette** out) = 0;
};

class VertexBuffer : public Object {
public:
    virtual Result Lock(std::uint32_t flags, void** data, std::uint32_t* bytes) = 0;
    virtual Result Unlock() = 0;
    virtual Result GetVertexBufferDesc(VertexBufferDesc& desc) = 0;
};

using TextureFormatCallback = bool (*)(const PixelFormat& format, void* context);

class Device : public Object {
public:
    virtual Result GetCaps(DeviceDesc& desc) = 0;
    virtual Result EnumTextureFormats(TextureFormatCallback callback, void* context) = 0;
    virtual Result BeginScene() = 0;
    virtual Result EndScene() = 0;
    // Clears the rectangles (in target pixels, clipped to the viewport).
    virtual Result Clear(std::uint32_t count, const Rect* rects, std::uint32_t flags, std::uint32_t color,
                         float z, std::uint32_t stencil) = 0;
    virtual Result SetRenderState(std::uint32_t state, std::uint32_t value) = 0;
    virtual Result GetRenderState(std::uint32_t state, std::uint32_t& value) = 0;
    virtual Result SetTextureStageState(std::uint32_t stage, std::uint32_t type, std::uint32_t value) = 0;
    virtual Result GetTextureStageState(std::uint32_t stage, std::uint32_t type, std::uint32_t& value) = 0;
    virtual Result SetTexture(std::uint32_t stage, Surface* texture) = 0;
    virtual Result SetTransform(std::uint32_t type, const Matrix& matrix) = 0;
    virtual Result GetTransform(std::uint32_t type, Matrix& matrix) = 0;
    virtual Result SetViewport(const Viewport& viewport) = 0;
    virtual Result GetViewport(Viewport& viewport) = 0;
    virtual Result SetMaterial(const Material& material) = 0;
    virtual Result SetLight(std::uint32_t index, const Light& light) = 0;
    virtual Result LightEnable(std::uint32_t index, bool enable) = 0;
    virtual Result SetRenderTarget(Surface* target, std::uint32_t flags) = 0;
    // The current render target (referenced).
    virtual Result GetRenderTarget(Surface** out) = 0;
    virtual Result DrawPrimitive(std::uint32_t type, std::uint32_t fvf, const void* vertices,
                                 std::uint32_t count, std::uint32_t flags) = 0;
    virtual Result DrawIndexedPrimitive(std::uint32_t type, std::uint32_t fvf, const void* vertices,
                                        std::uint32_t vertexCount, const std::uint16_t* indices,
                                        std::uint32_t indexCount, std::uint32_t flags) = 0;
    virtual Result DrawPrimitiveVB(std::uint32_t type, VertexBuffer* buffer, std::uint32_t start,
                                   std::uint32_t count, std::uint32_t flags) = 0;
    virtual Result DrawIndexedPrimitiveVB(std::uint32_t type, VertexBuffer* buffer, std::uint32_t start,
                                          std::uint32_t count, const std::uint16_t* indices,
                                          std::uint32_t indexCount, std::uint32_t flags) = 0;
    // Whether the current texture-stage set-up draws, and in how many passes.
    virtual Result ValidateDevice(std::uint32_t& passes) = 0;
    // The driver and device behind this device (vendor, renderer and version,
    // one a line), for caches of what was learnt about them by experiment;
    // empty when there is no stable name (nothing may be cached then).
    virtual const char* GetDriverIdentity() const { return ""; }

    // Visibility queries, an addition of this layer: the samples of the draws
    // between Begin and End that pass the depth test are counted in the slot
    // (0 to VISIBILITY_QUERY_SLOTS - 1, one query open at a time). The result
    // waits for the draws. Devices without them answer ERR_UNSUPPORTED.
    virtual Result BeginVisibilityQuery(std::uint32_t) { return ERR_UNSUPPORTED; }
    virtual Result EndVisibilityQuery(std::uint32_t) { return ERR_UNSUPPORTED; }
    virtual Result GetVisibilityQueryResult(std::uint32_t, std::uint32_t& samples)
    {
        samples = 0;
        return ERR_UNSUPPORTED;
    }
};

inline constexpr std::uint32_t VISIBILITY_QUERY_SLOTS = 64;

using DeviceCallback = bool (*)(const char* description, const char* name, const DeviceDesc& desc,
                                void* context);
using ZBufferCallback = bool (*)(const PixelFormat& format, void* context);

class Direct3D : public Object {
public:
    virtual Result EnumDevices(DeviceCallback callback, void* context) = 0;
    virtual Result EnumZBufferFormats(const Guid& deviceType, ZBufferCallback callback, void* context) = 0;
    virtual Result CreateDevice(const Guid& deviceType, Surface* renderTarget, Device** out) = 0;
    virtual Result CreateVertexBuffer(const VertexBufferDesc& desc, VertexBuffer** out,
                                      std::uint32_t flags) = 0;
};

using ModeCallback = bool (*)(const SurfaceDesc& mode, void* context);

class Display : public Object {
public:
    // Hardware and emulation capabilities; either pointer may be null.
    virtual Result GetCaps(DisplayCaps* hardware, DisplayCaps* emulation) = 0;
    virtual Result GetDeviceIdentifier(DeviceIdentifier& id, std::uint32_t flags) = 0;
    virtual Result EnumDisplayModes(std::uint32_t flags, ModeCallback callback, void* context) = 0;
    virtual Result GetDisplayMode(SurfaceDesc& mode) = 0;
    virtual Result SetCooperativeLevel(Window window, std::uint32_t flags) = 0;
    virtual Result SetDisplayMode(std::uint32_t width, std::uint32_t height, std::uint32_t bits,
                                  std::uint32_t refresh, std::uint32_t flags) = 0;
    virtual Result RestoreDisplayMode() = 0;
    virtual Result CreateSurface(const SurfaceDesc& desc, Surface** out) = 0;
    virtual Result CreateClipper(std::uint32_t flags, Clipper** out) = 0;
    virtual Result CreatePalette(std::uint32_t flags, const PaletteEntry* entries, Palette** out) = 0;
    virtual Result GetAvailableVidMem(std::uint32_t caps, std::uint32_t* total, std::uint32_t* free) = 0;
    // The display's 3D interface (referenced); fails on a driver without 3D.
    virtual Result QueryDirect3D(Direct3D** out) = 0;
};

// A driver: its identifier (null for the primary display driver), description and name.
using DriverCallback = bool (*)(const Guid* guid, const char* description, const char* name, void* context);

class System {
public:
    virtual ~System() = default;
    virtual Result EnumerateDrivers(DriverCallback callback, void* context, std::uint32_t flags) = 0;
    virtual Result CreateDisplay(const Guid* guid, Display** out) = 0;
    // The window's client area size, and its top-left corner on the screen.
    virtual bool GetClientRect(Window window, Rect& rect) = 0;
    virtual bool ClientToScreen(Window window, std::int32_t& x, std::int32_t& y) = 0;
};

// The process-wide system: the OpenGL one until another is installed. The
// caller keeps ownership of an installed system; null puts the OpenGL one back.
System* GetSystem();
void SetSystem(System* system);

// Why the back end last refused to make a device, in words (empty when it
// gave no reason); callers add it to their own error text. Set by the back end.
const char* GetFailureText();
void SetFailureText(const char* text);

// Decoder of block-compressed levels into 32-bit rows (bytes R, G, B, A),
// used where the driver takes no compressed textures. The engine installs its own.
using CompressedDecoder = bool (*)(std::uint32_t fourCC, const std::uint8_t* src, std::uint64_t srcBytes,
                                   std::uint32_t width, std::uint32_t height, std::uint8_t* dst);
void SetCompressedDecoder(CompressedDecoder decoder);
CompressedDecoder GetCompressedDecoder();

} // namespace gfx
