// The device renderer's records on textures: the common part (device format
// and size), the source-texture record with its system-memory staging copy of
// every level and its two texture-memory slots, and the rendered-texture
// record holding the framebuffer that draws into the texture.
#pragma once

#include "engine/image/NiPalette.h"
#include "engine/image/NiPixelData.h"
#include "engine/render/NiDX7TextureManager.h"
#include "engine/render/device/NiDX7TextureFormats.h"
#include "engine/texture/NiTexture.h"
#include "platform/gfx/GfxDevice.h"

#include <cstdint>

class NiDX7Framebuffer;
class NiDX7RenderedTextureData;
class NiDX7SourceTextureData;
class NiRenderedTexture;
class NiSourceTexture;

class NiDX7TextureData : public NiTexture::RendererData {
public:
    ~NiDX7TextureData() override;

    // Whether the texture has a surface on the device to bind.
    virtual bool HasDeviceSurface() const = 0;
    unsigned int GetWidth() const override { return m_uiWidth; }
    unsigned int GetHeight() const override { return m_uiHeight; }
    const NiDX7TextureFormat& GetPixelFormat() const { return m_kFormat; }

    virtual NiDX7RenderedTextureData* GetAsRenderedTextureData() { return nullptr; }
    virtual NiDX7SourceTextureData* GetAsSourceTextureData() { return nullptr; }

    // This renderer's record of the texture, or null.
    static NiDX7TextureData* Find(const NiTexture* texture, const NiRenderer* renderer);

protected:
    NiDX7TextureData(NiTexture* texture, NiRenderer* renderer);

    NiDX7TextureFormat m_kFormat{NiPixelFormat(), NiDX7TextureFormatTable::NO_SLOT};
    unsigned int m_uiWidth = 0;
    unsigned int m_uiHeight = 0;
};

class NiDX7SourceTextureData : public NiDX7TextureData {
public:
    // Builds the record on the texture, chooses and converts its pixels (the
    // manager's white fallback where they cannot be used) and fills the
    // staging surface. Lifetime: the manager outlives every record it made.
    NiDX7SourceTextureData(NiSourceTexture* texture, NiDX7TextureManager* manager);
    // Releases the staging surface and the texture-memory copies.
    ~NiDX7SourceTextureData() override;

    bool HasDeviceSurface() const override;
    NiDX7SourceTextureData* GetAsSourceTextureData() override { return this; }

    // Brings the staging copy up to date with the texture's pixel data and palette.
    void Refresh();
    // True when the pixels must be converted again because the palette changed.
    bool SyncPalette(NiPalette* palette);
    // The staging surface for pixels of the record's format and size.
    bool CreateSystemSurface(gfx::Display* display, NiPixelData* pixels);
    // Copies every level of the pixels into the staging surface; levels and
    // rows that do not fit the surface are cut, never written past it.
    bool CopyToSystemSurface(NiPixelData* pixels);

    NiSourceTexture* GetSourceTexture() const;
    gfx::Surface* GetStagingSurface() const { return m_pkStaging; }
    // The staging surface, read again from the texture's file when it was
    // dropped after an upload; null when there is none.
    gfx::Surface* AcquireStagingSurface();
    // Called once texture memory holds the staging copy: a texture read from
    // its file drops the copy (the driver keeps the pixels it was given, so a
    // kept copy would hold the image twice). A texture whose copy had to be
    // read again twice (evicted or lost again and again) keeps it from then
    // on, so that scarce texture memory does not read its file every frame.
    void DropStagingAfterUpload();
    bool IsStagingDropped() const { return m_bStagingDropped; }
    bool IsMipmapped() const { return m_bMipmapped; }
    std::uint32_t GetLevelCount() const { return m_uiLevels; }
    std::uint32_t GetDataSize() const { return m_uiDataSize; }
    std::uint32_t GetDataRevision() const { return m_uiDataRevision; }
    std::uint32_t GetPixelRevisionSeen() const { return m_uiPixelRevision; }
    std::uint32_t GetPaletteRevisionSeen() const { return m_uiPaletteRevision; }
    NiPalette* GetPalette() const { return m_spPalette; }
    // Whether the record shows the fallback pixels instead of the texture's.
    bool IsFallback() const { return m_bFallback; }
    NiDX7TextureManager::SurfaceItem& GetSlot(std::uint32_t pool) { return m_akSlots[pool & 1]; }
    const NiDX7TextureManager::SurfaceItem& GetSlot(std::uint32_t pool) const { return m_akSlots[pool & 1]; }
    NiDX7TextureManager* GetManager() const { return m_pkManager; }

    // Side above which mipmaps are forced on, so that such a texture can be
    // placed with its top levels skipped.
    static constexpr std::uint32_t SIZE_LIMIT = 4096;

private:
    // Chooses the device format and pixels to show and fills the staging
    // surface from them; used at construction and when the texture's pixels
    // change size or format.
    void Build(NiPixelData* source);
    void ReleaseStaging();
    bool IsPalettizedFormat() const;

    // Lifetime: the renderer deletes its records before it releases the manager.
    NiDX7TextureManager* m_pkManager;
    bool m_bMipmapped = false;
    bool m_bFallback = false;
    bool m_bFallbackLogged = false;     // the texture was named in the log once
    bool m_bStagingDropped = false;     // the staging copy waits in the file
    std::uint32_t m_uiStagingReads = 0; // times the dropped copy was read again
    std::uint32_t m_uiLevels = 1;
    gfx::Surface* m_pkStaging = nullptr;
    std::uint32_t m_uiDataSize = 0;
    NiPointer<NiPalette> m_spPalette;
    std::uint32_t m_uiPixelRevision = 0;
    std::uint32_t m_uiDataRevision = 1;
    std::uint32_t m_uiPaletteRevision = 0;
    NiDX7TextureManager::SurfaceItem m_akSlots[2];
};

class NiDX7RenderedTextureData : public NiDX7TextureData {
public:
    // Links the record on the texture and holds a reference to the framebuffer
    // (may be null); size and format are the framebuffer's.
    NiDX7RenderedTextureData(NiRenderedTexture* texture, NiRenderer* renderer, NiDX7Framebuffer* framebuffer);
    ~NiDX7RenderedTextureData() override;

    bool HasDeviceSurface() const override { return m_pkFramebuffer != nullptr; }
    NiDX7RenderedTextureData* GetAsRenderedTextureData() override { return this; }
    NiDX7Framebuffer* GetFramebuffer() const { return m_pkFramebuffer; }

private:
    NiDX7Framebuffer* m_pkFramebuffer;
};
