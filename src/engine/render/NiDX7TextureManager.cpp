// Texture memory of the device renderer.
#include "engine/render/NiDX7TextureManager.h"

#include "engine/render/NiDX7TextureData.h"
#include "engine/render/device/NiDX7Diagnostics.h"
#include "engine/render/device/NiDX7Framebuffer.h"
#include "engine/texture/NiSourceTexture.h"
#include "foundation/VoskLog.h"

#include <algorithm>

namespace {

// Base-2 logarithm rounded down: 256 gives 8, 300 also gives 8, and both 0 and 1 give 0.
std::uint32_t Log2(std::uint32_t v)
{
    std::uint32_t n = 0;
    while (v > 1) {
        v >>= 1;
        ++n;
    }
    return n;
}

// Format code of a texture-format slot in a surface key.
std::uint32_t FormatCode(std::uint32_t slot)
{
    // The codes run from 1 to 10, each used once, so 0 is left for a slot outside the table and
    // every code fits the four bits MakeKey keeps for it.
    static constexpr std::uint32_t kCodes[NiDX7TextureFormatTable::SLOT_COUNT] = {1, 2, 6, 5, 8,
                                                                                  9, 4, 3, 7, 10};
    return slot < NiDX7TextureFormatTable::SLOT_COUNT ? kCodes[slot] : 0;
}

// Allocate goes on to take or free surfaces only for these two results; any other failure would
// not be cured by more room.
bool OutOfMemory(gfx::Result r) { return r == gfx::ERR_OUTOFVIDEOMEMORY || r == gfx::ERR_OUTOFMEMORY; }

} // namespace

// Returns null only for a null display, which is tested first because the constructor takes a
// reference on it at once.
NiDX7TextureManager* NiDX7TextureManager::Create(bool multitexture, gfx::Display* display,
                                                 const gfx::DeviceDesc& caps, NiRenderer* renderer,
                                                 const NiDX7TextureFormatTable* formats, bool trueColor,
                                                 NiPixelData* fallbackPixels,
                                                 const NiPixelFormat& fallbackFormat)
{
    NiDX7Diagnostics::Progress("(Creation): Attempting to create texture manager");
    if (!display)
        return nullptr;
    auto* manager = new NiDX7TextureManager(multitexture, display, caps, renderer, formats, trueColor,
                                            fallbackPixels, fallbackFormat);
    NiDX7Diagnostics::Progress("(Creation): Texture manager creation succeeded");
    return manager;
}

NiDX7TextureManager::NiDX7TextureManager(bool multitexture, gfx::Display* display,
                                         const gfx::DeviceDesc& caps, NiRenderer* renderer,
                                         const NiDX7TextureFormatTable* formats, bool trueColor,
                                         NiPixelData* fallbackPixels, const NiPixelFormat& fallbackFormat)
    : m_pkRenderer(renderer), m_pkDisplay(display), m_pkFormats(formats), m_bTrueColor(trueColor),
      m_spFallbackPixels(fallbackPixels), m_kFallbackFormat{fallbackFormat, NiDX7TextureFormatTable::NO_SLOT}
{
    m_pkDisplay->AddRef();
    m_uiMaxWidth = caps.maxTextureWidth;
    m_uiMaxHeight = caps.maxTextureHeight;
    m_bVideoMemory = (caps.devCaps & gfx::DEVCAPS_TEXTUREVIDEOMEMORY) != 0;
    m_bSquareOnly = (caps.triCaps.textureCaps & gfx::TEXCAPS_SQUAREONLY) != 0;
    // Both conditions are needed for a second pool. With one memory, ChoosePool always answers 0
    // and pool 1 stays empty.
    m_bTwoMemories = (caps.devCaps & gfx::DEVCAPS_SEPARATETEXTUREMEMORIES) && multitexture;
    m_akPools[0].m_uiStage = 0;
    m_akPools[1].m_uiStage = 1;
    // The fallback's slot, so that its surfaces are keyed like any other.
    if (m_pkFormats) {
        // The first slot with an equal format wins; with no match the fallback keeps NO_SLOT.
        for (std::uint32_t slot = 0; slot < NiDX7TextureFormatTable::SLOT_COUNT; ++slot) {
            const NiDX7TextureFormat* f = m_pkFormats->Get(slot);
            if (f && f->m_kFormat == fallbackFormat) {
                m_kFallbackFormat.m_uiSlot = slot;
                break;
            }
        }
    }
}

// The pools hold no items of their own: they link the slots inside the texture records, so a
// record must unlink its slots before it goes away. The display reference from the constructor is
// given back last, after the surfaces made from it.
NiDX7TextureManager::~NiDX7TextureManager()
{
    EmptyPool(m_akPools[1], true);
    EmptyPool(m_akPools[0], true);
    m_pkDisplay->Release();
}

void NiDX7TextureManager::Release()
{
    if (--m_uiRefCount == 0)
        delete this;
}

// Packs the traits of a surface into one number: height log in bits 0-3, width log in 4-7,
// mipmapped in 8, format code in 9-12, aspect in 13-14, size class in 15-18. A mipmapped 256x128
// surface of 16 bits in slot 0 has logs 8 and 7, code 1, aspect 3 and size class 7, which gives
// 0x3E387.
std::uint32_t NiDX7TextureManager::MakeKey(std::uint32_t width, std::uint32_t height, bool mipmapped,
                                           std::uint32_t slot, std::uint32_t bitsPerPixel)
{
    std::uint32_t lw = Log2(width);
    std::uint32_t lh = Log2(height);
    int d = int(lw) - int(lh);
    // Every wide shape shares 3 and square is 2; a height one power above the width is 1, anything
    // taller is 0.
    std::uint32_t aspect = d >= 1 ? 3 : d == 0 ? 2 : d == -1 ? 1 : 0;
    // For 8, 16 and 32 bits this is the base-2 logarithm of the top level's bytes, less 9: 256x256
    // at 16 bits is 2^17 bytes and gives 8. The clamp keeps it within four bits, so tiny surfaces
    // share class 0 and huge ones class 15.
    int size = int(bitsPerPixel / 16) + int(lw) + int(lh) - 9;
    std::uint32_t sizeClass = std::uint32_t(size < 0 ? 0 : size > 15 ? 15 : size);
    return (lh & 0xF) | (lw & 0xF) << 4 | (mipmapped ? 1u : 0u) << 8 | (FormatCode(slot) & 0xF) << 9 |
           aspect << 13 | sizeClass << 15;
}

// --- Pool lists

void NiDX7TextureManager::LinkTail(Pool& pool, SurfaceItem& item)
{
    // Bucket and group both come from the key, so key and byte size must be set before linking.
    // New items go to the tail, which leaves the least recently used one at the head, where
    // FindVictim looks.
    std::uint32_t bucket = KeyBucket(item.m_uiKey);
    item.m_pkPool = &pool;
    item.m_pkNext = nullptr;
    item.m_pkPrev = pool.m_apkTails[bucket];
    if (item.m_pkPrev)
        item.m_pkPrev->m_pkNext = &item;
    else
        pool.m_apkHeads[bucket] = &item;
    pool.m_apkTails[bucket] = &item;
    // The resident and group counts cover unlocked items only, while the byte total covers locked
    // ones too; Unlink and Precache keep to the same split.
    ++pool.m_uiResident;
    ++pool.m_auiGroupCounts[KeyGroup(item.m_uiKey)];
    pool.m_uiBytes += item.m_uiBytes;
}

// Takes an item out of whichever list holds it and leaves its surface, key and lock flag alone. An
// item in no pool is ignored, so calling it twice does no harm.
void NiDX7TextureManager::Unlink(SurfaceItem& item)
{
    Pool* pool = item.m_pkPool;
    if (!pool)
        return;
    // The flag says which list the item is in, so it may change only while the item is unlinked.
    // The locked list has a head but no tail to maintain.
    if (item.m_bLocked) {
        if (item.m_pkPrev)
            item.m_pkPrev->m_pkNext = item.m_pkNext;
        else
            pool->m_pkLocked = item.m_pkNext;
        if (item.m_pkNext)
            item.m_pkNext->m_pkPrev = item.m_pkPrev;
    } else {
        // The key must still be the one the item was linked under, or the wrong bucket's head,
        // tail and counts would be changed.
        std::uint32_t bucket = KeyBucket(item.m_uiKey);
        if (item.m_pkPrev)
            item.m_pkPrev->m_pkNext = item.m_pkNext;
        else
            pool->m_apkHeads[bucket] = item.m_pkNext;
        if (item.m_pkNext)
            item.m_pkNext->m_pkPrev = item.m_pkPrev;
        else
            pool->m_apkTails[bucket] = item.m_pkPrev;
        --pool->m_uiResident;
        --pool->m_auiGroupCounts[KeyGroup(item.m_uiKey)];
    }
    // The subtraction is capped so that the unsigned total stops at zero and cannot wrap round.
    pool->m_uiBytes -= std::min(pool->m_uiBytes, item.m_uiBytes);
    item.m_pkPool = nullptr;
    item.m_pkNext = nullptr;
    item.m_pkPrev = nullptr;
}

void NiDX7TextureManager::ReleaseItem(SurfaceItem& item)
{
    // Read before Unlink clears it, because the release is counted on the pool the item came from.
    Pool* pool = item.m_pkPool;
    Unlink(item);
    if (item.m_pkSurface) {
        item.m_pkSurface->Release();
        if (pool)
            ++pool->m_uiReleasesThisFrame;
    }
    item.m_pkSurface = nullptr;
    // The palette pointer carries no reference of its own; the surface holds the palette, so there
    // is nothing to release here.
    item.m_pkPalette = nullptr;
    // Revision 0 stands for contents that must be uploaded; a record's data revision starts at 1.
    item.m_uiRevision = 0;
    item.m_bLocked = false;
}

void NiDX7TextureManager::EmptyPool(Pool& pool, bool includingLocked)
{
    // ReleaseItem unlinks the head it is given, so each pass meets the next item until the bucket
    // is empty.
    for (std::uint32_t b = 0; b < BUCKET_COUNT; ++b)
        while (SurfaceItem* item = pool.m_apkHeads[b])
            ReleaseItem(*item);
    if (includingLocked)
        while (SurfaceItem* item = pool.m_pkLocked)
            ReleaseItem(*item);
}

// --- Requests

NiDX7SourceTextureData* NiDX7TextureManager::FindOrCreateData(NiTexture* texture, bool& created)
{
    created = false;
    NiDX7TextureData* data = NiDX7TextureData::Find(texture, m_pkRenderer);
    // A rendered texture's record yields null here, since it has no staging copy or slots.
    if (data)
        return data->GetAsSourceTextureData();
    // Only source textures get a record on demand; any other kind must already have one or the
    // request fails.
    if (auto* source = NiDynamicCast<NiSourceTexture>(static_cast<NiObject*>(texture))) {
        created = true;
        return new NiDX7SourceTextureData(source, this);
    }
    return nullptr;
}

// Picks the pool and also stores it in m_uiCurrentPool, which Allocate, Fill and TakeOver read. It
// must therefore run before Place, and the item placed must be the record's slot of the same
// index.
std::uint32_t NiDX7TextureManager::ChoosePool(int stage, const NiDX7SourceTextureData* data)
{
    std::uint32_t pool = 0;
    if (m_bTwoMemories) {
        if (stage == 0 || stage == 1)
            pool = std::uint32_t(stage);
        else if (data->GetSlot(0).m_pkSurface)
            pool = 0;
        else if (data->GetSlot(1).m_pkSurface)
            pool = 1;
        else
            pool = m_akPools[0].m_uiBytes < m_akPools[1].m_uiBytes ? 0 : 1;
    }
    m_uiCurrentPool = pool;
    return pool;
}

// Finds or makes the texture's record and returns the surface to bind, placing or updating it
// first when needed. A source texture's surface is returned without an added reference, so it is
// valid only until the slot is released or taken over. The changed flag tells the caller that the
// texture, its record or its surface contents differ from the last request.
gfx::Surface* NiDX7TextureManager::GetSurface(int stage, NiTexture* texture, NiPointer<NiTexture>& cached,
                                              bool& changed, bool& mipmapped)
{
    changed = false;
    mipmapped = false;
    // The cached pointer holds a reference, so the old texture cannot be freed and its address
    // reused by another one that would then compare equal.
    if (texture != cached) {
        changed = true;
        cached = texture;
    }
    if (!texture)
        return nullptr;

    NiDX7TextureData* record = NiDX7TextureData::Find(texture, m_pkRenderer);
    if (!record) {
        bool created = false;
        record = FindOrCreateData(texture, created);
        if (!record)
            return nullptr;
        changed = true;
    }
    // A rendered texture is drawn into directly, so it bypasses the pools and reports no mipmaps.
    if (NiDX7RenderedTextureData* rendered = record->GetAsRenderedTextureData()) {
        NiDX7Framebuffer* fb = rendered->GetFramebuffer();
        return fb ? fb->GetBackBuffer() : nullptr;
    }
    NiDX7SourceTextureData* data = record->GetAsSourceTextureData();
    if (!data)
        return nullptr;

    SurfaceItem& item = data->GetSlot(ChoosePool(stage, data));
    if (!item.m_pkSurface) {
        // Refreshed first so that Describe measures the current pixels and not an earlier size or
        // format.
        data->Refresh();
        if (!Place(data, item))
            return nullptr;
        changed = true;
    } else {
        auto* source = static_cast<NiSourceTexture*>(texture);
        // A fixed image is uploaded once and then not checked again. Revision 0, as RestorePool
        // leaves it, still sends it through the update path.
        if (!(source->GetFixedImage() && item.m_uiRevision != 0)) {
            data->Refresh();
            if (data->GetDataRevision() != item.m_uiRevision) {
                changed = true;
                gfx::SurfaceDesc desc;
                std::uint32_t key = 0;
                if (!Describe(data, desc, key)) {
                    ReleaseItem(item);
                    return nullptr;
                }
                if (key != item.m_uiKey) {
                    // The pixels changed size or format: a surface of the new key.
                    bool locked = item.m_bLocked;
                    // The old surface goes before the new one is requested, so its memory can
                    // serve the replacement. This also clears the lock flag, which is why it was
                    // saved and why Precache locks the new surface afterwards.
                    ReleaseItem(item);
                    if (!Place(data, item))
                        return nullptr;
                    if (locked)
                        Precache(texture, false, true, stage);
                } else {
                    // Same key, so the surface is kept and only its contents are written again.
                    item.m_uiRevision = data->GetDataRevision();
                    Upload(item, data);
                }
            } else if (item.m_pkPalette && data->GetStagingSurface()) {
                // The pixels are current, but the staging surface may now carry another palette
                // object; attaching that one spares an upload. GetPalette hands out a reference,
                // released below once the surface has its own.
                gfx::Palette* staging = nullptr;
                if (gfx::Succeeded(data->GetStagingSurface()->GetPalette(&staging)) && staging) {
                    if (staging != item.m_pkPalette) {
                        item.m_pkSurface->SetPalette(staging);
                        item.m_pkPalette = staging;
                    }
                    staging->Release();
                }
            }
        }
    }
    Touch(item);
    mipmapped = data->IsMipmapped();
    return item.m_pkSurface;
}

// Marks a surface as drawn: it moves to the tail of its bucket and is counted once per frame.
// Locked surfaces keep their place but are still stamped.
void NiDX7TextureManager::Touch(SurfaceItem& item)
{
    Pool* pool = item.m_pkPool;
    if (!pool)
        return;
    // Unlink clears the item's pool, so the pointer saved above is needed to link it again.
    if (!item.m_bLocked && pool->m_apkTails[KeyBucket(item.m_uiKey)] != &item) {
        Unlink(item);
        LinkTail(*pool, item);
    }
    if (item.m_uiLastFrame < pool->m_uiFrameStamp) {
        item.m_uiLastFrame = pool->m_uiFrameStamp;
        ++pool->m_uiUsedThisFrame;
    }
}

bool NiDX7TextureManager::Describe(NiDX7SourceTextureData* data, gfx::SurfaceDesc& out, std::uint32_t& key)
{
    // This may read the texture's file again if the staging copy was dropped after an earlier
    // upload.
    gfx::Surface* staging = data->AcquireStagingSurface();
    if (!staging)
        return false;
    // Levels the device cannot take, then the levels the quality mode leaves out.
    std::uint32_t deviceSkip = 0;
    // A maximum of 0 sets no limit, and the bound of 31 keeps the shift below the width of the
    // integer. An image 8192 wide on a device limited to 2048 skips 2 levels; the height loop
    // continues from there, so the result satisfies both limits.
    while (m_uiMaxWidth && deviceSkip < 31 && (data->GetWidth() >> deviceSkip) > m_uiMaxWidth)
        ++deviceSkip;
    while (m_uiMaxHeight && deviceSkip < 31 && (data->GetHeight() >> deviceSkip) > m_uiMaxHeight)
        ++deviceSkip;
    std::uint32_t skip = m_uiSkippedLevels + deviceSkip;

    gfx::SurfaceDesc desc;
    if (gfx::Failed(staging->GetSurfaceDesc(desc))) {
        NiDX7Diagnostics::Error("(TexDebug): Texture surface get description failed");
        return false;
    }
    std::uint32_t levels = desc.mipMapCount ? desc.mipMapCount : 1;
    // At least the smallest level is kept, so an image with a single level is never reduced,
    // whatever the quality mode asks.
    if (skip >= levels)
        skip = levels - 1;
    // A narrow side reaches zero before the long one does: 2 >> 2 is 0, so it is held at 1.
    std::uint32_t width = std::max(1u, desc.width >> skip);
    std::uint32_t height = std::max(1u, desc.height >> skip);
    levels -= skip;
    if (m_bSquareOnly && Log2(width) != Log2(height)) {
        NiDX7Diagnostics::Error("(TexDebug): Non-square texture cannot be loaded to this hardware");
        return false;
    }
    bool stagingMipmapped = (desc.caps & gfx::SCAPS_MIPMAP) != 0;
    const NiDX7TextureFormat& format = data->GetPixelFormat();
    // Built from the reduced size, so the key describes the surface in texture memory and changes
    // when the number of skipped levels does.
    key = MakeKey(width, height, stagingMipmapped, format.m_uiSlot, format.m_kFormat.GetBitsPerPixel());

    out = gfx::SurfaceDesc();
    out.flags = gfx::SD_CAPS | gfx::SD_HEIGHT | gfx::SD_WIDTH | gfx::SD_PIXELFORMAT;
    out.width = width;
    out.height = height;
    // Taken from the staging surface, so that the level copies in Upload need no format
    // conversion.
    out.pixelFormat = desc.pixelFormat;
    out.caps = gfx::SCAPS_TEXTURE;
    if (data->IsMipmapped()) {
        out.flags |= gfx::SD_MIPMAPCOUNT;
        // Only the levels left after skipping: a 1024-wide chain of 11 levels with 2 skipped asks
        // for 9.
        out.mipMapCount = levels;
        out.caps |= gfx::SCAPS_COMPLEX | gfx::SCAPS_MIPMAP;
    }
    out.caps |= m_bVideoMemory ? gfx::SCAPS_VIDEOMEMORY : gfx::SCAPS_SYSTEMMEMORY;
    return true;
}

// Expects an empty, unlinked slot and the pool set by ChoosePool. On failure the slot stays empty,
// so the next request tries again.
bool NiDX7TextureManager::Place(NiDX7SourceTextureData* data, SurfaceItem& item)
{
    gfx::SurfaceDesc desc;
    std::uint32_t key = 0;
    if (!Describe(data, desc, key))
        return false;
    return Allocate(data, item, desc, key);
}

// On success the caller owns the new surface's reference. The result is stored only on failure,
// which is why Allocate resets it before the first attempt.
gfx::Surface* NiDX7TextureManager::TryCreate(const gfx::SurfaceDesc& desc)
{
    gfx::Surface* surface = nullptr;
    gfx::Result r = m_pkDisplay->CreateSurface(desc, &surface);
    if (gfx::Succeeded(r) && surface)
        return surface;
    m_iLastCreateResult = r;
    return nullptr;
}

// Puts a surface into an empty slot and takes over the caller's reference to it. Key and bytes are
// written before LinkTail, which reads both.
void NiDX7TextureManager::Fill(NiDX7SourceTextureData* data, SurfaceItem& item, gfx::Surface* surface,
                               std::uint32_t key)
{
    Pool& pool = m_akPools[m_uiCurrentPool];
    item.m_pkSurface = surface;
    item.m_uiKey = key;
    item.m_uiBytes = data->GetDataSize();
    // Frame 0 makes the following Touch count the surface as used. One that was only precached and
    // not locked remains a candidate for eviction.
    item.m_uiLastFrame = 0;
    item.m_bLocked = false;
    item.m_uiRevision = data->GetDataRevision();
    LinkTail(pool, item);
    ++pool.m_uiLoadsThisFrame;
    Upload(item, data);
}

// Moves a surface from one texture's slot to another without freeing or creating memory. The other
// texture is left with an empty slot and is placed anew when next requested.
void NiDX7TextureManager::TakeOver(NiDX7SourceTextureData* data, SurfaceItem& item, SurfaceItem& other,
                                   std::uint32_t key)
{
    gfx::Surface* surface = other.m_pkSurface;
    // Cleared by hand because ReleaseItem would release the surface that is about to be reused.
    other.m_pkSurface = nullptr;
    Unlink(other);
    other.m_pkPalette = nullptr;
    other.m_uiRevision = 0;
    Fill(data, item, surface, key);
    ++m_akPools[m_uiCurrentPool].m_uiReleasesThisFrame;
}

// Tries the cheapest means first: plain creation, an equal surface idle this frame, evicting idle
// surfaces, an equal surface already drawn, then evicting drawn ones. Locked surfaces are in none
// of the lists searched, so they are never taken.
bool NiDX7TextureManager::Allocate(NiDX7SourceTextureData* data, SurfaceItem& item, const gfx::SurfaceDesc& d,
                                   std::uint32_t key)
{
    Pool& pool = m_akPools[m_uiCurrentPool];
    gfx::SurfaceDesc desc = d;
    if (m_bTwoMemories) {
        // Names the memory wanted, so that the surface lands in the one this pool accounts for.
        desc.flags |= gfx::SD_TEXTURESTAGE;
        desc.textureStage = pool.m_uiStage;
    }

    m_iLastCreateResult = gfx::OK;
    if (gfx::Surface* s = TryCreate(desc)) {
        Fill(data, item, s, key);
        return true;
    }
    // Only a full memory is helped by taking or freeing surfaces.
    if (!OutOfMemory(m_iLastCreateResult)) {
        m_uiFrameEvents |= EVENT_NOT_PLACED;
        return false;
    }

    // An equal-key surface not drawn this frame is taken over as it is.
    SurfaceItem* usedEqual = nullptr;
    // Equal keys share a bucket, but a bucket may hold other keys too, hence the comparison. The
    // walk starts at the least recently used end.
    for (SurfaceItem* other = pool.m_apkHeads[KeyBucket(key)]; other; other = other->m_pkNext) {
        if (other->m_uiKey != key || other == &item)
            continue;
        if (other->m_uiLastFrame < pool.m_uiFrameStamp) {
            TakeOver(data, item, *other, key);
            m_uiFrameEvents |= EVENT_TOOK_UNUSED_EQUAL;
            return true;
        }
        if (!usedEqual)
            usedEqual = other;
    }

    // Evict surfaces not drawn this frame, least recently used first.
    std::uint32_t firstGroup = KeyGroup(key);
    // One freed surface may not give enough room, so creation is tried again after each release
    // until it succeeds or no idle candidate is left.
    while (SurfaceItem* victim = FindVictim(pool, firstGroup, false)) {
        ReleaseItem(*victim);
        if (gfx::Surface* s = TryCreate(desc)) {
            m_uiFrameEvents |= EVENT_RELEASED_UNUSED;
            Fill(data, item, s, key);
            return true;
        }
    }

    // Still valid here, because the loop above released only surfaces not drawn this frame.
    // Reusing one drawn surface costs one reload, where evicting might cost several.
    if (usedEqual) {
        TakeOver(data, item, *usedEqual, key);
        m_uiFrameEvents |= EVENT_TOOK_USED_EQUAL;
        return true;
    }

    // Last resort: surfaces drawn this frame too.
    m_uiFrameEvents |= EVENT_RELEASED_USED;
    while (SurfaceItem* victim = FindVictim(pool, firstGroup, true)) {
        ReleaseItem(*victim);
        if (gfx::Surface* s = TryCreate(desc)) {
            Fill(data, item, s, key);
            return true;
        }
    }
    m_uiFrameEvents |= EVENT_NOT_PLACED;
    return false;
}

// Returns an unlocked surface to release, or null when none qualifies; includeUsed also admits
// those drawn this frame.
NiDX7TextureManager::SurfaceItem* NiDX7TextureManager::FindVictim(Pool& pool, std::uint32_t firstGroup,
                                                                  bool includeUsed)
{
    // The least recently used bucket heads of a range of groups.
    auto search = [&](std::uint32_t from, std::uint32_t to) -> SurfaceItem* {
        SurfaceItem* best = nullptr;
        // Counts down without passing below zero: for 2 to 4 it visits 4, 3, 2.
        for (std::uint32_t g = to + 1; g-- > from;) {
            if (!pool.m_auiGroupCounts[g])
                continue;
            for (std::uint32_t b = g * 16; b < g * 16 + 16; ++b) {
                // Only bucket heads are compared, since drawn surfaces move to the tail. Among
                // heads of equal age the first one met stays, which favours the higher group.
                SurfaceItem* head = pool.m_apkHeads[b];
                if (!head)
                    continue;
                if (!includeUsed && head->m_uiLastFrame >= pool.m_uiFrameStamp)
                    continue;
                if (!best || head->m_uiLastFrame < best->m_uiLastFrame)
                    best = head;
            }
        }
        return best;
    };
    if (firstGroup >= GROUP_COUNT)
        firstGroup = GROUP_COUNT - 1;
    // The key's own group and all above it compete together on age. Below it, groups are tried one
    // at a time from the nearest: for group 3 that is 2, then 1, then 0.
    if (SurfaceItem* found = search(firstGroup, GROUP_COUNT - 1))
        return found;
    for (std::uint32_t g = firstGroup; g-- > 0;)
        if (SurfaceItem* found = search(g, g))
            return found;
    return nullptr;
}

// Copies the palette and every level the device surface has from the staging surface, then lets
// the record drop its staging copy.
void NiDX7TextureManager::Upload(SurfaceItem& item, NiDX7SourceTextureData* data)
{
    gfx::Surface* staging = data->AcquireStagingSurface();
    if (!staging || !item.m_pkSurface)
        return;
    gfx::Palette* palette = nullptr;
    if (gfx::Succeeded(staging->GetPalette(&palette)) && palette) {
        item.m_pkSurface->SetPalette(palette);
        // Kept without a reference, for GetSurface to compare with the staging palette later.
        item.m_pkPalette = palette;
        palette->Release(); // the surface holds it
    } else {
        item.m_pkPalette = nullptr;
    }

    gfx::SurfaceDesc dst;
    item.m_pkSurface->GetSurfaceDesc(dst);
    gfx::Surface* src = staging;
    // The extra reference lets the loops below release each level alike, the first one included.
    src->AddRef();
    // Levels skipped in texture memory are never copied.
    for (;;) {
        // Walks down the staging chain to the first level no wider than the target: from 1024 to a
        // 256-wide surface takes two steps. If the chain ends early, its last level is used.
        gfx::SurfaceDesc s;
        if (gfx::Failed(src->GetSurfaceDesc(s)) || s.width <= dst.width)
            break;
        gfx::Surface* next = nullptr;
        if (gfx::Failed(src->GetAttachedSurface(gfx::SCAPS_TEXTURE | gfx::SCAPS_MIPMAP, &next)) || !next)
            break;
        src->Release();
        src = next;
    }
    gfx::Surface* level = item.m_pkSurface;
    level->AddRef();
    while (src && level) {
        gfx::Result r;
        // The copy is issued without a wait flag, so a busy surface returns at once and the call
        // is repeated until it is accepted.
        do {
            r = level->Blt(nullptr, src, nullptr, 0, nullptr);
        } while (r == gfx::ERR_WASSTILLDRAWING);
        // A failed level is logged and the remaining levels are still copied.
        if (gfx::Failed(r))
            VoskDebugOutput("Texture Upload Failed");
        gfx::Surface* nextSrc = nullptr;
        gfx::Surface* nextDst = nullptr;
        // The next levels are fetched before the current ones are released, because they are
        // reached through them. The loop ends when either chain runs out.
        if (gfx::Failed(src->GetAttachedSurface(gfx::SCAPS_TEXTURE | gfx::SCAPS_MIPMAP, &nextSrc)))
            nextSrc = nullptr;
        if (gfx::Failed(level->GetAttachedSurface(gfx::SCAPS_TEXTURE | gfx::SCAPS_MIPMAP, &nextDst)))
            nextDst = nullptr;
        src->Release();
        level->Release();
        src = nextSrc;
        level = nextDst;
    }
    // One chain may be longer than the other, leaving a reference to its next level.
    if (src)
        src->Release();
    if (level)
        level->Release();
    // Must come last: the staging surface may be gone after this call.
    data->DropStagingAfterUpload();
}

// Places a texture ahead of drawing and can lock it against eviction. The unnamed flag is ignored,
// and a surface already present is neither refreshed nor marked as drawn.
bool NiDX7TextureManager::Precache(NiTexture* texture, bool, bool lock, int stage)
{
    // Any stage beyond the two known ones becomes -1, which leaves the choice to ChoosePool.
    if (stage < -1 || stage > 1)
        stage = -1;
    if (!texture)
        return false;
    bool created = false;
    NiDX7TextureData* record = NiDX7TextureData::Find(texture, m_pkRenderer);
    if (!record)
        record = FindOrCreateData(texture, created);
    if (!record)
        return false;
    if (NiDX7RenderedTextureData* rendered = record->GetAsRenderedTextureData())
        return rendered->GetFramebuffer() && rendered->GetFramebuffer()->GetBackBuffer();
    NiDX7SourceTextureData* data = record->GetAsSourceTextureData();
    if (!data)
        return false;
    std::uint32_t poolIndex = ChoosePool(stage, data);
    SurfaceItem& item = data->GetSlot(poolIndex);
    if (!item.m_pkSurface && !Place(data, item))
        return false;
    if (lock && !item.m_bLocked) {
        // Unlink must run while the lock flag is still false, so that it searches the bucket list,
        // and it clears the item's pool, so that is saved first.
        Pool& pool = *item.m_pkPool;
        Unlink(item);
        item.m_pkPool = &pool;
        item.m_bLocked = true;
        item.m_pkPrev = nullptr;
        item.m_pkNext = pool.m_pkLocked;
        if (pool.m_pkLocked)
            pool.m_pkLocked->m_pkPrev = &item;
        pool.m_pkLocked = &item;
        // Unlink took the bytes off, but a locked surface still occupies memory. The resident and
        // group counts stay reduced, as they cover evictable items only.
        pool.m_uiBytes += item.m_uiBytes;
    }
    return true;
}

bool NiDX7TextureManager::Purge(NiTexture* texture, bool includingLocked, int stage)
{
    // With one memory all surfaces are in pool 0, whatever stage was asked for.
    if (!m_bTwoMemories)
        stage = 0;
    if (!texture) {
        if (stage == 0 || stage == 1) {
            EmptyPool(m_akPools[stage], includingLocked);
        } else {
            EmptyPool(m_akPools[0], includingLocked);
            if (m_bTwoMemories)
                EmptyPool(m_akPools[1], includingLocked);
        }
        return true;
    }
    NiDX7TextureData* record = NiDX7TextureData::Find(texture, m_pkRenderer);
    if (NiDX7SourceTextureData* data = record ? record->GetAsSourceTextureData() : nullptr) {
        // Harmless on an empty slot. The record itself stays, so the next request places the
        // texture again.
        ReleaseItem(data->GetSlot(0));
        if (m_bTwoMemories)
            ReleaseItem(data->GetSlot(1));
    }
    return true;
}

// Creates a 16x16 texture surface in the given format, or returns null if the slot has no format
// or the device refuses. The caller owns the result and must release it.
gfx::Surface* NiDX7TextureManager::CreateProbeSurface(std::uint32_t slot, int stage)
{
    const NiDX7TextureFormat* format = m_pkFormats ? m_pkFormats->Get(slot) : nullptr;
    if (!format)
        return nullptr;
    NiPixelFormat::Format code = format->m_kFormat.GetFormat();
    bool palettized = code == NiPixelFormat::FORMAT_PAL || code == NiPixelFormat::FORMAT_PALALPHA;
    gfx::SurfaceDesc desc;
    desc.flags = gfx::SD_CAPS | gfx::SD_HEIGHT | gfx::SD_WIDTH | gfx::SD_PIXELFORMAT;
    desc.width = 16;
    desc.height = 16;
    NiDX7TextureFormats::PixelFormatToDD(format->m_kFormat, desc.pixelFormat);
    desc.caps = gfx::SCAPS_TEXTURE | (m_bVideoMemory ? gfx::SCAPS_VIDEOMEMORY : gfx::SCAPS_SYSTEMMEMORY);
    if (!palettized)
        desc.caps |= gfx::SCAPS_COMPLEX | gfx::SCAPS_MIPMAP;
    // Stage -1 leaves the choice of texture memory to the device.
    if (stage != -1) {
        desc.flags |= gfx::SD_TEXTURESTAGE;
        desc.textureStage = std::uint32_t(stage);
    }
    gfx::Surface* surface = nullptr;
    if (gfx::Failed(m_pkDisplay->CreateSurface(desc, &surface)) || !surface)
        return nullptr;
    if (palettized) {
        // A palettized surface gets a palette of 256 zeroed entries. If that cannot be made, the
        // surface is released too, so a failure leaves nothing behind.
        gfx::PaletteEntry entries[256] = {};
        gfx::Palette* palette = nullptr;
        if (gfx::Failed(
                m_pkDisplay->CreatePalette(gfx::PCAPS_8BIT | gfx::PCAPS_ALLOW256, entries, &palette)) ||
            !palette) {
            surface->Release();
            return nullptr;
        }
        surface->SetPalette(palette);
        palette->Release();
    }
    return surface;
}

void NiDX7TextureManager::RestorePool(std::uint32_t index)
{
    Pool& pool = m_akPools[index & 1];
    auto restore = [](SurfaceItem* item) {
        for (; item; item = item->m_pkNext) {
            // Restoring a lost surface brings back its memory but not its pixels. Revision 0 makes
            // the next GetSurface upload again, for fixed images as well.
            item->m_uiRevision = 0;
            if (item->m_pkSurface)
                item->m_pkSurface->Restore();
        }
    };
    for (std::uint32_t b = 0; b < BUCKET_COUNT; ++b)
        restore(pool.m_apkHeads[b]);
    restore(pool.m_pkLocked);
}

// Must run once per frame: advancing the stamp turns every surface into one not drawn yet. Without
// it, Allocate would keep treating earlier surfaces as in use and fall back to its costlier steps.
void NiDX7TextureManager::StartFrame()
{
    for (std::uint32_t p = 0; p < (m_bTwoMemories ? 2u : 1u); ++p) {
        Pool& pool = m_akPools[p];
        ++pool.m_uiFrameStamp;
        pool.m_uiUsedThisFrame = 0;
        pool.m_uiLoadsThisFrame = 0;
        pool.m_uiReleasesThisFrame = 0;
    }
    // Assigned, not combined, so the events of the previous frame are cleared.
    m_uiFrameEvents = EVENT_FRAME_START;
}
