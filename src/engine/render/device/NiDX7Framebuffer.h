// A render target's surfaces: a full-screen flipping chain, a windowed
// primary and back buffer with a clipper, or an offscreen surface a rendered
// texture draws into; each may carry a z-buffer. Presents itself at the end
// of a frame. Counted by hand; holds a reference to its display object.
#pragma once

#include "engine/render/device/NiDX7DirectDraw.h"
#include "engine/render/device/NiDX7TextureFormats.h"

class NiDX7Framebuffer {
public:
    enum Kind : std::uint32_t {
        WINDOWED = 0,
        FULLSCREEN = 1,
        OFFSCREEN = 2
    };
    enum : std::uint32_t {
        ZBUFFER_FOUND_ATTACHED = 0x20
    };
    // Creation flags that concern the framebuffer.
    enum : std::uint32_t {
        CREATE_FULLSCREEN_32BIT = 0x10,
        CREATE_TRIPLE_BUFFER = 0x20,
    };

    // Buffers for a window: a flipping chain full screen (the mode is set on
    // the focus window), else a back buffer of the device window's client size.
    static NiDX7Framebuffer* CreateForWindow(NiDX7DirectDraw* display, bool fullscreen, std::uint32_t flags,
                                             std::uint32_t width, std::uint32_t height,
                                             gfx::Window deviceWindow, gfx::Window focusWindow);
    // One surface that is both back and front buffer, for a rendered texture.
    static NiDX7Framebuffer* CreateOffscreen(NiDX7DirectDraw* display, std::uint32_t width,
                                             std::uint32_t height, bool videoMemory,
                                             const NiPixelFormat& format);
    // The framebuffer of a rendered texture made on the current framebuffer's
    // display: 32-bit ARGB for textures that want alpha (alpha mode 1 or 2),
    // else the current framebuffer's depth (RGB 565 up to 16 bits, else RGB 888);
    // a z-buffer of zFormat when the current framebuffer has one. Null when the
    // device lacks the format or a surface cannot be made.
    static NiDX7Framebuffer* CreateForRenderedTexture(NiDX7Framebuffer* current,
                                                      const NiDX7TextureFormatTable& table,
                                                      unsigned int alphaMode, std::uint32_t width,
                                                      std::uint32_t height, bool hardware,
                                                      const gfx::PixelFormat& zFormat);

    // The device's z-buffer formats reduced to three candidates: the best of
    // at most 16 depth bits, of more without stencil, and with stencil (a
    // zeroed format, size 0, where the device has none).
    enum : std::uint32_t {
        ZBUFFER_16 = 0,
        ZBUFFER_DEEP = 1,
        ZBUFFER_STENCIL = 2
    };
    static void FindZBufferCandidates(gfx::Direct3D* direct3D, const gfx::Guid& deviceType,
                                      gfx::PixelFormat candidates[3]);
    // The order the creation flags give the candidates (0x1 16-bit first,
    // 0x2 deeper first, 0x4 stencil first).
    static void ZBufferOrder(std::uint32_t flags, std::uint32_t order[3]);
    // Creates the 3D device on the back buffer: without z-buffer flags
    // directly, else trying the candidates in order, each attached before the
    // device is made and taken off again when the device cannot be made.
    // The attached candidate is returned in chosen (size 0 without one).
    gfx::Device* CreateDevice(gfx::Direct3D* direct3D, const gfx::Guid& deviceType, std::uint32_t flags,
                              const gfx::PixelFormat candidates[3], bool hardware, gfx::PixelFormat& chosen);

    // Finds or creates and attaches a z-buffer of the candidate format.
    bool CreateZBuffer(const gfx::PixelFormat& candidate, bool hardware);
    // Takes the z-buffer off the back buffer and releases it; false when it
    // was found attached (not ours to detach) or cannot be detached.
    bool ReleaseZBuffer();

    // Shows the frame: flip, blit to the window's client area, or nothing
    // offscreen. False when a surface is lost or the flip or blit failed.
    bool Present();

    void AddRef() { ++m_uiRefCount; }
    void Release();

    NiDX7DirectDraw* GetDisplay() const { return m_pkDisplay; }
    gfx::Surface* GetFrontBuffer() const { return m_pkFront; }
    gfx::Surface* GetBackBuffer() const { return m_pkBack; }
    gfx::Surface* GetZBuffer() const { return m_pkZBuffer; }
    gfx::Clipper* GetClipper() const { return m_pkClipper; }
    const NiDX7TextureFormat& GetPixelFormat() const { return m_kFormat; }
    std::uint32_t GetWidth() const { return m_uiWidth; }
    std::uint32_t GetHeight() const { return m_uiHeight; }
    Kind GetKind() const { return m_eKind; }
    std::uint32_t GetFlags() const { return m_uiFlags; }
    gfx::Window GetWindow() const { return m_pkWindow; }
    bool HasFlipped() const { return m_bFlipped; }
    std::uint32_t GetBackBufferCount() const { return m_uiBackBuffers; }
    std::uint32_t GetRefCount() const { return m_uiRefCount; }

private:
    explicit NiDX7Framebuffer(NiDX7DirectDraw* display);
    ~NiDX7Framebuffer();
    bool BuildFullscreen(std::uint32_t flags, std::uint32_t width, std::uint32_t height, gfx::Window focus);
    bool BuildWindowed(gfx::Window device, gfx::Window focus);
    bool ReadPixelFormat();
    void ReleaseSurfaces();

    NiDX7DirectDraw* m_pkDisplay;
    std::uint32_t m_uiFlags = 0;
    Kind m_eKind = WINDOWED;
    gfx::Surface* m_pkFront = nullptr;
    gfx::Surface* m_pkBack = nullptr;
    gfx::Surface* m_pkZBuffer = nullptr;
    NiDX7TextureFormat m_kFormat{NiPixelFormat(), NiDX7TextureFormatTable::NO_SLOT};
    std::uint32_t m_uiHeight = 0;
    std::uint32_t m_uiWidth = 0;
    gfx::Clipper* m_pkClipper = nullptr;
    gfx::Window m_pkWindow = nullptr;
    bool m_bFlipped = false;
    gfx::BltFx m_kBltFx;
    std::uint32_t m_uiBltFlags = gfx::BLT_WAIT;
    std::uint32_t m_uiBackBuffers = 0;
    std::uint32_t m_uiRefCount = 1;
};
