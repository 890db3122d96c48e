// Texture memory of the device renderer: which source textures have a texture
// surface of their own, in one pool (or one per stage where the device keeps
// separate texture memories). Surfaces are bucketed by a key of size, format
// and mipmapping so that equal-key surfaces are reused before any is evicted;
// eviction takes the least recently used surfaces; locked ones stay.
#pragma once

#include "engine/image/NiPixelData.h"
#include "engine/render/device/NiDX7TextureFormats.h"
#include "engine/texture/NiTexture.h"
#include "platform/gfx/GfxDevice.h"

#include <cstdint>

class NiDX7SourceTextureData;
class NiRenderer;

class NiDX7TextureManager {
public:
    struct Pool;

    // One texture's copy in one pool; two of them live in every source
    // texture record. With a surface it is in its key's bucket or, locked, in
    // the pool's locked list.
    struct SurfaceItem {
        gfx::Surface* m_pkSurface = nullptr; // owned
        gfx::Palette* m_pkPalette = nullptr; // attached to the surface, not owned
        std::uint32_t m_uiKey = 0;
        std::uint32_t m_uiRevision = 0; // data revision copied; 0 forces a new copy
        std::uint32_t m_uiLastFrame = 0;
        std::uint32_t m_uiBytes = 0;
        bool m_bLocked = false;
        Pool* m_pkPool = nullptr;
        SurfaceItem* m_pkNext = nullptr;
        SurfaceItem* m_pkPrev = nullptr;
    };

    static constexpr std::uint32_t BUCKET_COUNT = 256;
    static constexpr std::uint32_t GROUP_COUNT = 16;

    struct Pool {
        std::uint32_t m_uiFrameStamp = 0;
        std::uint32_t m_uiResident = 0;
        std::uint32_t m_uiUsedThisFrame = 0;
        std::uint32_t m_uiLoadsThisFrame = 0;
        std::uint32_t m_uiReleasesThisFrame = 0;
        std::uint32_t m_uiBytes = 0;
        std::uint32_t m_uiStage = 0;
        SurfaceItem* m_apkHeads[BUCKET_COUNT] = {};
        SurfaceItem* m_pkLocked = nullptr;
        SurfaceItem* m_apkTails[BUCKET_COUNT] = {};
        std::uint32_t m_auiGroupCounts[GROUP_COUNT] = {};
    };

    // Frame-event bits.
    enum : std::uint32_t {
        EVENT_FRAME_START = 0x1,
        EVENT_TOOK_UNUSED_EQUAL = 0x2,
        EVENT_RELEASED_UNUSED = 0x4,
        EVENT_TOOK_USED_EQUAL = 0x8,
        EVENT_RELEASED_USED = 0x10,
        EVENT_NOT_PLACED = 0x20,
    };

    // The renderer's texture services: its identity on texture records, the
    // display surfaces are made on, the device texture formats, whether the
    // display mode is true colour, and the 4x4 white fallback pixels with
    // their format. The display and the fallback are referenced; the format
    // table must outlive the manager.
    static NiDX7TextureManager* Create(bool multitexture, gfx::Display* display, const gfx::DeviceDesc& caps,
                                       NiRenderer* renderer, const NiDX7TextureFormatTable* formats,
                                       bool trueColor, NiPixelData* fallbackPixels,
                                       const NiPixelFormat& fallbackFormat);

    // Counted by hand: the renderer and the texture pipeline hold one each.
    void AddRef() { ++m_uiRefCount; }
    void Release();
    std::uint32_t GetRefCount() const { return m_uiRefCount; }

    // The surface to bind for a texture on a stage (-1 any, 0 or 1), or null.
    // The cached slot is the stage's last texture; changed tells the caller
    // to bind again (another texture, a new surface or new contents).
    gfx::Surface* GetSurface(int stage, NiTexture* texture, NiPointer<NiTexture>& cached, bool& changed,
                             bool& mipmapped);
    // Places the texture now, and with lock keeps it from eviction; true when
    // it has a surface afterwards. The flag is not used.
    bool Precache(NiTexture* texture, bool flag, bool lock, int stage);
    // Releases the surfaces of a texture (locked or not), or with no texture
    // those of the stage's pools (locked ones only when asked). Always true.
    bool Purge(NiTexture* texture, bool includingLocked, int stage);
    // A 16x16 test surface of a texture-format slot, or null.
    gfx::Surface* CreateProbeSurface(std::uint32_t slot, int stage);
    // After lost surfaces: restores the pool's surfaces and marks every copy stale.
    void RestorePool(std::uint32_t pool);
    // Frame start: frame stamps up, per-frame counters cleared, events = 1.
    void StartFrame();

    // Releases an item's surface and takes it out of its pool.
    void ReleaseItem(SurfaceItem& item);

    std::uint32_t GetSkippedLevels() const { return m_uiSkippedLevels; }
    void SetSkippedLevels(std::uint32_t levels) { m_uiSkippedLevels = levels; }
    std::uint32_t GetFrameEvents() const { return m_uiFrameEvents; }
    void SetFrameEvents(std::uint32_t events) { m_uiFrameEvents = events; }
    bool GetVideoMemory() const { return m_bVideoMemory; }
    bool GetSquareOnly() const { return m_bSquareOnly; }
    bool GetTwoMemories() const { return m_bTwoMemories; }
    std::uint32_t GetMaxWidth() const { return m_uiMaxWidth; }
    std::uint32_t GetMaxHeight() const { return m_uiMaxHeight; }
    const Pool& GetPool(std::uint32_t pool) const { return m_akPools[pool & 1]; }
    std::uint32_t GetCurrentPool() const { return m_uiCurrentPool; }

    NiRenderer* GetRenderer() const { return m_pkRenderer; }
    gfx::Display* GetDisplay() const { return m_pkDisplay; }
    const NiDX7TextureFormatTable* GetFormatTable() const { return m_pkFormats; }
    bool GetTrueColor() const { return m_bTrueColor; }
    NiPixelData* GetFallbackPixels() const { return m_spFallbackPixels; }
    const NiDX7TextureFormat& GetFallbackFormat() const { return m_kFallbackFormat; }

    // The key of a texture-memory surface: log2 height and width, mipmap bit,
    // format code of the slot, aspect class and size class.
    static std::uint32_t MakeKey(std::uint32_t width, std::uint32_t height, bool mipmapped,
                                 std::uint32_t slot, std::uint32_t bitsPerPixel);
    static std::uint32_t KeyBucket(std::uint32_t key) { return (key >> 11) & 0xFF; }
    static std::uint32_t KeyGroup(std::uint32_t key) { return (key >> 15) & 0xF; }

private:
    NiDX7TextureManager(bool multitexture, gfx::Display* display, const gfx::DeviceDesc& caps,
                        NiRenderer* renderer, const NiDX7TextureFormatTable* formats, bool trueColor,
                        NiPixelData* fallbackPixels, const NiPixelFormat& fallbackFormat);
    ~NiDX7TextureManager();
    NiDX7TextureManager(const NiDX7TextureManager&) = delete;
    NiDX7TextureManager& operator=(const NiDX7TextureManager&) = delete;

    NiDX7SourceTextureData* FindOrCreateData(NiTexture* texture, bool& created);
    std::uint32_t ChoosePool(int stage, const NiDX7SourceTextureData* data);
    bool Describe(NiDX7SourceTextureData* data, gfx::SurfaceDesc& desc, std::uint32_t& key);
    bool Place(NiDX7SourceTextureData* data, SurfaceItem& item);
    bool Allocate(NiDX7SourceTextureData* data, SurfaceItem& item, const gfx::SurfaceDesc& desc,
                  std::uint32_t key);
    gfx::Surface* TryCreate(const gfx::SurfaceDesc& desc);
    void Fill(NiDX7SourceTextureData* data, SurfaceItem& item, gfx::Surface* surface, std::uint32_t key);
    void TakeOver(NiDX7SourceTextureData* data, SurfaceItem& item, SurfaceItem& other, std::uint32_t key);
    SurfaceItem* FindVictim(Pool& pool, std::uint32_t firstGroup, bool includeUsed);
    void Upload(SurfaceItem& item, NiDX7SourceTextureData* data);
    void Touch(SurfaceItem& item);
    void EmptyPool(Pool& pool, bool includingLocked);

    void LinkTail(Pool& pool, SurfaceItem& item);
    void Unlink(SurfaceItem& item);

    // Lifetime: the renderer owns the manager and releases it in its
    // destructor, after deleting every texture record made under its identity.
    NiRenderer* m_pkRenderer;
    std::uint32_t m_uiMaxWidth = 16384;
    std::uint32_t m_uiMaxHeight = 16384;
    std::uint32_t m_uiSkippedLevels = 0;
    std::uint32_t m_uiFrameEvents = EVENT_FRAME_START;
    bool m_bVideoMemory = false;
    bool m_bSquareOnly = false;
    bool m_bTwoMemories = false;
    gfx::Display* m_pkDisplay;
    std::uint32_t m_uiRefCount = 1;
    Pool m_akPools[2];
    std::uint32_t m_uiCurrentPool = 0;
    gfx::Result m_iLastCreateResult = gfx::OK;

    // Lifetime: owned by the renderer, which outlives the manager.
    const NiDX7TextureFormatTable* m_pkFormats;
    bool m_bTrueColor;
    NiPointer<NiPixelData> m_spFallbackPixels;
    NiDX7TextureFormat m_kFallbackFormat;
};
