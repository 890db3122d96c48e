// Private classes of the OpenGL back end: the shared context, the GL-backed
// surfaces (textures, render targets, depth buffers, the primary surface) and
// the vertex buffer. Coordinates: rows are stored top-down (row 0 is the top of
// the image, as the device's callers address it); only presents flip.
#pragma once

#define GL_GLEXT_PROTOTYPES 1
#include <SDL.h>
#include <SDL_opengl.h>

#include "platform/gfx/GfxBasic.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace gfx::gl {

// Vertices and indices that GL reads once (draws from memory, buffers
// refilled since their upload) reach it through a ring of two GL stores,
// each written front to back. Writes never wait for queued draws: a range is
// written once per use of its store, and a full store is left for the other
// one, which is written again from its start when a fence placed after its
// last write has passed, and takes new storage otherwise (the driver keeps
// the old one for the draws that read it). Stores start small and grow while
// writing comes back to one whose draws are not done.
class StreamRing {
public:
    StreamRing() = default;
    StreamRing(const StreamRing&) = delete;
    StreamRing& operator=(const StreamRing&) = delete;
    ~StreamRing();
    // Room for bytes at a byte offset of Buffer() aligned to 16, written
    // through the returned pointer until Unmap; the ring stays bound to
    // GL_ARRAY_BUFFER till then. Null when the ring cannot take them (the
    // caller draws from memory).
    void* Map(std::size_t bytes, std::size_t& offset);
    // Ends a write, the ring still bound; false when GL lost what was
    // written.
    bool Unmap();
    // Fences the stores written since their last fence; called where the
    // commands are flushed anyway (the end of a scene).
    void Fence();
    GLuint Buffer() const { return m_akStores[m_uiCurrent].buffer; }
    // Changes whenever writing moves to the other store: offsets of earlier
    // writes then name nothing.
    std::uint32_t Generation() const { return m_uiGeneration; }

    static constexpr std::size_t kMinBytes = std::size_t(256) << 10, kMaxBytes = std::size_t(4) << 20;

private:
    // Moves writing to the other store, ready for writes of at least bytes
    // from its start.
    void NextStore(std::size_t bytes);
    struct Store {
        GLuint buffer = 0;
        std::size_t size = 0;
        GLsync fence = nullptr; // placed after the last write, when set
        bool written = false;   // written since its fence
    };
    Store m_akStores[2];
    unsigned m_uiCurrent = 0;
    std::size_t m_uiHead = 0; // the current store is full while its size is 0
    std::uint32_t m_uiGeneration = 0;
};

// The one GL context and its hidden window, made at first use and kept for
// the life of the process.
class Context {
public:
    static Context* Acquire(); // null when no context can be made
    static void ReleaseRef();
    static Context* Get() { return ms_pkContext; }

    // Makes the hidden window current again (after a present to another window).
    void MakeCurrent();
    bool MakeCurrent(SDL_Window* window);

    SDL_Window* m_pkHidden = nullptr;
    SDL_GLContext m_pkGL = nullptr;
    bool m_bS3TC = false;
    bool m_bCombine3 = false;
    // Depth 0..1 and top-left rows need clip control (GL 4.5 or its
    // extension); without it every frame would come out upside down, so
    // no device is made.
    bool m_bClipControl = false;
    GLint m_iMaxTextureSize = 2048;
    GLint m_iMaxUnits = 4;
    char m_acRenderer[256] = {};
    // GL_VENDOR, GL_RENDERER and GL_VERSION, one a line.
    std::string m_kIdentity;
    std::shared_ptr<VideoMemory> m_spVideoMemory;
    GLuint m_uiWhite = 0; // 1x1 white texture for stages without one
    // 1x1 black textures, [0] clear and [1] opaque, that stand in for
    // textures whose texels were never written: their content is undefined,
    // and one shared format keeps the driver from building a new sampling
    // program for every format such a texture has (the multitexture probe
    // draws with unwritten textures of every format).
    GLuint m_auiBlank[2] = {};
    StreamRing m_kStream;

    // The device whose states GL holds; null once anything else may have
    // changed them. Devices apply only what changed while they own GL, and
    // everything again after another user. Lifetime: a dying device clears it.
    const void* m_pkStateOwner = nullptr;
    // Called by every GL use outside a device's draws (texture uploads, locks,
    // blits, attachments, presents, deleted textures and targets, outside GL
    // code). Vertex buffer uploads need not: they bind through the calls below.
    static void ForgetDeviceStates()
    {
        if (ms_pkContext) {
            ms_pkContext->m_pkStateOwner = nullptr;
            ms_pkContext->ForgetBufferBindings();
        }
    }
    // GL may hold any buffers bound: the next binds go through.
    void ForgetBufferBindings() { m_uiArrayBuffer = m_uiElementBuffer = kUnknownBuffer; }

    // The buffers bound to GL_ARRAY_BUFFER and GL_ELEMENT_ARRAY_BUFFER, bound
    // only when GL holds another. Draws leave theirs bound for the next draw,
    // which mostly binds other ones anyway; the end of a scene unbinds them,
    // as GL code outside the devices expects none bound.
    void BindArrayBuffer(GLuint buffer)
    {
        if (m_uiArrayBuffer != buffer) {
            glBindBuffer(GL_ARRAY_BUFFER, buffer);
            m_uiArrayBuffer = buffer;
        }
    }
    void BindElementBuffer(GLuint buffer)
    {
        if (m_uiElementBuffer != buffer) {
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
            m_uiElementBuffer = buffer;
        }
    }
    void UnbindBuffers()
    {
        BindArrayBuffer(0);
        BindElementBuffer(0);
    }
    // Deletes a buffer; GL unbinds it where it was bound.
    void DeleteBuffer(GLuint buffer)
    {
        if (m_uiArrayBuffer == buffer)
            m_uiArrayBuffer = 0;
        if (m_uiElementBuffer == buffer)
            m_uiElementBuffer = 0;
        glDeleteBuffers(1, &buffer);
    }

private:
    static constexpr GLuint kUnknownBuffer = ~GLuint(0);
    GLuint m_uiArrayBuffer = kUnknownBuffer, m_uiElementBuffer = kUnknownBuffer;
    static Context* ms_pkContext;
    static int ms_iRefs;
};

// Keeps the context alive while a GL object that lives in it does.
struct ContextRef {
    ContextRef() { Context::Acquire(); }
    ~ContextRef() { Context::ReleaseRef(); }
    ContextRef(const ContextRef&) = delete;
    ContextRef& operator=(const ContextRef&) = delete;
};

// How a device pixel format goes to GL.
struct GLFormat {
    GLenum internal = 0;
    GLenum format = 0;
    GLenum type = 0;
    bool compressed = false;
    bool paletted = false;
};
bool LookupFormat(const PixelFormat& format, GLFormat& out);

// Converts a colour value in a surface's pixel format to RGBA floats.
void UnpackColor(const PixelFormat& format, std::uint32_t value, float rgba[4]);

class TargetSurface;

// A texture in video memory: one GL texture shared by the levels of its chain.
class TextureSurface : public BasicSurface {
public:
    TextureSurface(const SurfaceDesc& desc, std::shared_ptr<VideoMemory> memory, GLuint texture,
                   std::uint32_t level, bool owner);
    ~TextureSurface() override;

    Result Lock(const Rect* rect, SurfaceDesc& desc, std::uint32_t flags) override;
    Result Unlock(const Rect* rect) override;
    Result Blt(const Rect* dst, Surface* src, const Rect* srcRect, std::uint32_t flags,
               const BltFx* fx) override;
    Result SetPalette(Palette* palette) override;

    GLuint Texture() const { return m_uiTexture; }
    // Re-expands a paletted texture whose palette changed since its upload.
    void RefreshPalette();
    // Sampler state of the GL texture, kept to skip redundant calls.
    GLint m_aiSampler[4] = {-1, -1, -1, -1}; // min, mag, wrap s, wrap t
    TextureSurface* m_pkTop = nullptr;
    // Whether any level of the chain has had texels written (kept on the top
    // level); until then draws sample the blank stand-in of Blank().
    bool m_bWritten = false;
    // The stand-in for this texture while unwritten: opaque black for a
    // format without alpha, clear black otherwise.
    GLuint Blank() const;

private:
    ContextRef m_kRef;
    void Upload(const std::uint8_t* pixels, std::int32_t pitch);
    std::uint32_t m_uiLevel;
    GLuint m_uiTexture;
    bool m_bOwner;
    // A read-only lock leaves the texture as it was: its unlock uploads
    // nothing (a compressed texture the driver cannot read back would be
    // wiped by the blank copy the lock handed out).
    bool m_bReadOnlyLock = false;
    std::uint32_t m_uiPaletteRevision = 0;
};

// A colour render target (back buffer, offscreen target, rendered texture):
// a GL texture attached to a framebuffer object.
class TargetSurface : public BasicSurface {
public:
    TargetSurface(const SurfaceDesc& desc, std::shared_ptr<VideoMemory> memory);
    ~TargetSurface() override;
    bool Valid() const { return m_uiFramebuffer != 0; }

    Result Lock(const Rect* rect, SurfaceDesc& desc, std::uint32_t flags) override;
    Result Unlock(const Rect* rect) override;
    Result Blt(const Rect* dst, Surface* src, const Rect* srcRect, std::uint32_t flags,
               const BltFx* fx) override;
    Result AddAttachedSurface(Surface* surface) override;
    Result DeleteAttachedSurface(std::uint32_t flags, Surface* surface) override;

    GLuint Framebuffer() const { return m_uiFramebuffer; }
    GLuint Texture() const { return m_uiTexture; }
    bool HasStencil() const { return m_bStencil; }
    GLint m_aiSampler[4] = {-1, -1, -1, -1};

    // A device cleared the whole picture to one colour (ARGB); any later
    // change of the pixels forgets it.
    void NoteWholeClear(std::uint32_t argb);
    // While the picture holds nothing but that clear, in 8 bits a channel:
    // true, with the colour as the picture holds it. A present then clears
    // the window to it instead of copying the picture.
    bool HoldsOnlyClear(float rgba[4]) const;

private:
    void Reattach();
    ContextRef m_kRef;
    GLuint m_uiTexture = 0;
    std::uint32_t m_uiClearArgb = 0;
    std::uint32_t m_uiClearedAt = 0;
    bool m_bCleared = false;
    GLuint m_uiFramebuffer = 0;
    bool m_bStencil = false;
    bool m_bWriteOnlyLock = false;
    bool m_bReadOnlyLock = false;
    Rect m_kLockRect{0, 0, 0, 0};
    std::int32_t m_iLockPitch = 0;
};

class DepthSurface : public BasicSurface {
public:
    DepthSurface(const SurfaceDesc& desc, std::shared_ptr<VideoMemory> memory);
    ~DepthSurface() override;
    Result Lock(const Rect*, SurfaceDesc&, std::uint32_t) override { return ERR_UNSUPPORTED; }
    GLuint Renderbuffer() const { return m_uiRenderbuffer; }
    bool HasStencil() const { return (m_kDesc.pixelFormat.flags & PF_STENCILBUFFER) != 0; }

private:
    ContextRef m_kRef;
    GLuint m_uiRenderbuffer = 0;
};

// The picture size the program gave the window (SetWindowPictureSize);
// false when it gave none.
bool GetWindowPictureSize(SDL_Window* window, int& width, int& height);

class Display;

// The visible screen: presents copy back buffers into the display's window.
class PrimarySurface : public BasicSurface {
public:
    PrimarySurface(const SurfaceDesc& desc, Display* display);
    ~PrimarySurface() override;
    Result Lock(const Rect*, SurfaceDesc&, std::uint32_t) override { return ERR_UNSUPPORTED; }
    Result Blt(const Rect* dst, Surface* src, const Rect* srcRect, std::uint32_t flags,
               const BltFx* fx) override;
    Result Flip(Surface* override, std::uint32_t flags) override;
    Result IsLost() override;

private:
    Result Present(SDL_Window* window, TargetSurface* source, const Rect& srcRect, std::int32_t x,
                   std::int32_t y);
    Display* m_pkDisplay;
};

// Vertices in memory with a GL copy, and the index lists drawn with them
// kept in a GL element buffer. A buffer filled once gives up its memory copy
// at its upload (GL holds the vertices, nothing reads them there again); a
// later lock brings the copy back from GL, and a buffer refilled after its
// upload keeps its copy from then on (its fills are streamed from it).
class VertexBufferGL : public BasicVertexBuffer {
public:
    explicit VertexBufferGL(const VertexBufferDesc& desc);
    ~VertexBufferGL() override;
    Result Lock(std::uint32_t flags, void** data, std::uint32_t* bytes) override;
    // Whether the memory copy was given up (Data() is null then).
    bool CopyDropped() const { return m_bDropped; }
    // The GL buffer a draw of vertices [start, start + count) reads and the
    // byte offset of vertex start in it, or 0 to draw from memory. Content is
    // uploaded at its first draw and drawn from GL from then on. A buffer
    // refilled after an upload holds changing content: each new fill goes
    // through the context's stream ring (refilling GL storage that queued
    // draws still read would wait for them) and is drawn from there while the
    // ring holds it; a fill that outlives its ring copy is uploaded again.
    GLuint DrawSource(std::uint32_t start, std::uint32_t count, std::size_t& offset);
    // The element buffer holding a copy of indices[0, count) and the byte
    // offset of that copy, or 0 when the list is not kept (the draw then reads
    // it from memory). The copy is checked against the list at every draw and
    // made again when the caller changed it. Lists with an index at or past
    // vertexCount are never kept.
    GLuint Elements(const std::uint16_t* indices, std::uint32_t count, std::uint32_t vertexCount,
                    std::size_t& offset);

private:
    // One index list as the caller passed it: where it lives, its length, its
    // place in m_kIndices and its largest index.
    struct IndexList {
        const std::uint16_t* source;
        std::uint32_t count;
        std::size_t first;
        std::uint16_t largest;
    };
    void UploadIndices();

    ContextRef m_kRef;
    GLuint m_uiBuffer = 0;
    bool m_bUploaded = false;
    bool m_bDropped = false;        // the memory copy waits in GL
    bool m_bRefilled = false;       // locked again after an upload: keeps its copy
    std::uint32_t m_uiUploaded = 0; // content revision of the GL copy
    // The ring copy of vertices [m_uiStreamFirst, + m_uiStreamCount) of a
    // content revision, valid while the ring keeps its generation.
    bool m_bStreamed = false;
    std::uint32_t m_uiStreamed = 0, m_uiStreamGeneration = 0;
    std::uint32_t m_uiStreamFirst = 0, m_uiStreamCount = 0;
    std::size_t m_uiStreamOffset = 0;
    GLuint m_uiElements = 0;
    std::vector<IndexList> m_kLists;
    std::vector<std::uint16_t> m_kIndices; // what the element buffer holds
};

class Display : public gfx::Display {
public:
    Display();
    ~Display() override;

    Result GetCaps(DisplayCaps* hardware, DisplayCaps* emulation) override;
    Result GetDeviceIdentifier(DeviceIdentifier& id, std::uint32_t flags) override;
    Result EnumDisplayModes(std::uint32_t flags, ModeCallback callback, void* context) override;
    Result GetDisplayMode(SurfaceDesc& mode) override;
    Result SetCooperativeLevel(Window window, std::uint32_t flags) override;
    Result SetDisplayMode(std::uint32_t width, std::uint32_t height, std::uint32_t bits,
                          std::uint32_t refresh, std::uint32_t flags) override;
    Result RestoreDisplayMode() override;
    Result CreateSurface(const SurfaceDesc& desc, Surface** out) override;
    Result CreateClipper(std::uint32_t flags, Clipper** out) override;
    Result CreatePalette(std::uint32_t flags, const PaletteEntry* entries, Palette** out) override;
    Result GetAvailableVidMem(std::uint32_t caps, std::uint32_t* total, std::uint32_t* free) override;
    Result QueryDirect3D(Direct3D** out) override;

    SDL_Window* CooperativeWindow() const { return m_pkWindow; }
    bool IsFullscreen() const { return m_bFullscreen; }

private:
    SDL_Window* m_pkWindow = nullptr;
    bool m_bFullscreen = false;
    bool m_bModeSet = false;
    std::uint32_t m_uiModeWidth = 0, m_uiModeHeight = 0, m_uiModeBits = 32;
    int m_iSavedW = 0, m_iSavedH = 0;
    bool m_bSavedBorder = true;
};

// The 3D device (in GfxGLDevice.cpp).
Result CreateDevice(const Guid& type, Surface* target, Device** out);
DeviceDesc DescribeDevice(bool hardware);
Result EnumTextureFormatsGL(TextureFormatCallback callback, void* context);

} // namespace gfx::gl
