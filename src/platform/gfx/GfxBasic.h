// Memory-backed objects of the graphics device layer that both back ends share:
// surfaces held in CPU memory (system-memory surfaces, and every surface of the
// fake), palettes, clippers, vertex buffers, and the video-memory account.
#pragma once

#include "platform/gfx/GfxDevice.h"

#include <memory>
#include <vector>

namespace gfx {

// Bytes per pixel of an uncompressed format (0 for block-compressed ones).
std::uint32_t BytesPerPixel(const PixelFormat& format);
bool IsCompressed(const PixelFormat& format);
// Bytes of one level of a surface of that format and size (whole 4x4 blocks when compressed).
std::uint64_t LevelBytes(const PixelFormat& format, std::uint32_t width, std::uint32_t height);

// The capability record of the layer's fixed-function device, one for every
// back end that offers it: what differs between them is only whether the
// device is hardware, transforms and lights in hardware, how many texture
// units it has and how large a texture may be.
DeviceDesc StandardDeviceDesc(bool hardware, bool tnl, std::uint16_t units, std::uint32_t maxTextureSize);

// Video memory of one display, shared by its surfaces: a surface in video
// memory is charged at creation and refunded when it dies.
struct VideoMemory {
    std::uint64_t total = 0;
    std::uint64_t used = 0;
    // Raised when the display takes its memory back (another program took
    // the screen): every surface in it is lost until restored.
    std::uint32_t losses = 0;
    bool Charge(std::uint64_t bytes)
    {
        if (used + bytes > total)
            return false;
        used += bytes;
        return true;
    }
    void Refund(std::uint64_t bytes) { used = bytes > used ? 0 : used - bytes; }
};

class BasicPalette : public Palette {
public:
    explicit BasicPalette(const PaletteEntry* entries);
    Result GetEntries(std::uint32_t start, std::uint32_t count, PaletteEntry* out) override;
    Result SetEntries(std::uint32_t flags, std::uint32_t start, std::uint32_t count,
                      const PaletteEntry* entries) override;
    const PaletteEntry* Entries() const { return m_akEntries; }
    // Bumped on every change, so that textures expanded through it know to refresh.
    std::uint32_t GetRevision() const { return m_uiRevision; }

private:
    PaletteEntry m_akEntries[256];
    std::uint32_t m_uiRevision = 1;
};

class BasicClipper : public Clipper {
public:
    Result SetWindow(Window window) override
    {
        m_pkWindow = window;
        return OK;
    }
    Window GetWindow() const override { return m_pkWindow; }

private:
    Window m_pkWindow = nullptr;
};

// A surface whose pixels live in CPU memory. Attached surfaces (back buffers,
// lower mipmap levels, z-buffers) are held with a reference each.
class BasicSurface : public Surface {
public:
    // desc must carry width, height, caps and pixel format; memory may be null
    // for the video-memory account's owner, in which case nothing is charged.
    BasicSurface(const SurfaceDesc& desc, std::shared_ptr<VideoMemory> memory);
    ~BasicSurface() override;

    Result GetSurfaceDesc(SurfaceDesc& desc) override;
    Result GetPixelFormat(PixelFormat& format) override;
    Result GetCaps(std::uint32_t& caps) override;
    Result Lock(const Rect* rect, SurfaceDesc& desc, std::uint32_t flags) override;
    Result Unlock(const Rect* rect) override;
    Result IsLost() override { return Lost() ? ERR_SURFACELOST : OK; }
    Result Restore() override;
    Result Blt(const Rect* dst, Surface* src, const Rect* srcRect, std::uint32_t flags,
               const BltFx* fx) override;
    Result Flip(Surface* override, std::uint32_t flags) override;
    Result GetAttachedSurface(std::uint32_t caps, Surface** out) override;
    Result AddAttachedSurface(Surface* surface) override;
    Result DeleteAttachedSurface(std::uint32_t flags, Surface* surface) override;
    Result SetClipper(Clipper* clipper) override;
    Result SetPalette(Palette* palette) override;
    Result GetPalette(Palette** out) override;

    // Notes a change made by the device (a draw or clear into it).
    void MarkChanged() { TouchContent(); }
    // Video memory this surface gives back when it dies.
    void SetCharge(std::uint64_t bytes) { m_uiCharged = bytes; }
    // Marks the surface as lost (its memory stays; Restore brings it back).
    void SetLost(bool lost) { m_bLost = lost; }
    bool Lost() const { return m_bLost || (m_spMemory && m_spMemory->losses != m_uiRestoredAt); }
    bool IsLocked() const { return m_bLocked; }
    const SurfaceDesc& Desc() const { return m_kDesc; }
    std::uint8_t* Pixels() { return m_kPixels.data(); }
    std::int32_t Pitch() const { return m_kDesc.pitch; }
    std::uint64_t Bytes() const { return m_kPixels.size(); }
    Palette* AttachedPalette() const { return m_pkPalette; }
    Clipper* AttachedClipper() const { return m_pkClipper; }
    const std::vector<Surface*>& Attachments() const { return m_kAttached; }
    // Bumped on every unlock, blit or flip that changes the pixels.
    std::uint32_t GetContentRevision() const { return m_uiContent; }

    // Creates the surface or chain a description asks for: a flipping chain
    // with its back buffers, or a mipmap chain with its levels. Charges video
    // memory for surfaces in video memory; ERR_OUTOFVIDEOMEMORY when full.
    static Result CreateChain(const SurfaceDesc& desc, std::shared_ptr<VideoMemory> memory, Surface** out);

protected:
    // Hooks for back ends that keep a device copy: called before pixels are
    // read on the CPU and after they were changed there.
    virtual void PullPixels() {}
    virtual void PushPixels() {}
    void TouchContent() { ++m_uiContent; }

    SurfaceDesc m_kDesc;
    std::vector<std::uint8_t> m_kPixels;
    std::shared_ptr<VideoMemory> m_spMemory;
    std::uint64_t m_uiCharged = 0;
    std::vector<Surface*> m_kAttached;
    Palette* m_pkPalette = nullptr;
    Clipper* m_pkClipper = nullptr;
    bool m_bLost = false;
    std::uint32_t m_uiRestoredAt = 0;
    bool m_bLocked = false;
    std::uint32_t m_uiContent = 1;
};

class BasicVertexBuffer : public VertexBuffer {
public:
    explicit BasicVertexBuffer(const VertexBufferDesc& desc);
    Result Lock(std::uint32_t flags, void** data, std::uint32_t* bytes) override;
    Result Unlock() override;
    Result GetVertexBufferDesc(VertexBufferDesc& desc) override
    {
        desc = m_kDesc;
        return OK;
    }
    const std::uint8_t* Data() const { return m_kData.data(); }
    std::uint32_t Stride() const { return m_uiStride; }
    bool IsLocked() const { return m_bLocked; }
    std::uint32_t GetLastLockFlags() const { return m_uiLastLockFlags; }
    std::uint32_t GetContentRevision() const { return m_uiContent; }

protected:
    VertexBufferDesc m_kDesc;
    std::uint32_t m_uiStride;
    std::vector<std::uint8_t> m_kData;
    bool m_bLocked = false;
    std::uint32_t m_uiLastLockFlags = 0;
    std::uint32_t m_uiContent = 0;
};

} // namespace gfx
