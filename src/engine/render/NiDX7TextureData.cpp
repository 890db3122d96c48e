// The device renderer's records on textures.
#include "engine/render/NiDX7TextureData.h"

#include "engine/image/NiImageConverter.h"
#include "engine/render/device/NiDX7Framebuffer.h"
#include "engine/render/device/NiDX7PaletteData.h"
#include "engine/texture/NiRenderedTexture.h"
#include "engine/texture/NiSourceTexture.h"
#include "foundation/VoskLoadReport.h"
#include "foundation/VoskLog.h"

#include <algorithm>
#include <string>

namespace {

// Zero is refused explicitly, as the bit test alone would accept it: 64 & 63 is 0, while 96 & 95
// leaves 64.
bool IsPowerOfTwo(std::uint32_t v) { return v && !(v & (v - 1)); }

// Bytes one pixel takes on a surface of that format (0 when block-compressed).
std::uint32_t SurfaceBytesPerPixel(const gfx::PixelFormat& format)
{
    // Block-compressed data has no whole number of bytes per pixel; CopyToSystemSurface copies it
    // as one run when the surface reports a linear size.
    if (format.flags & gfx::PF_FOURCC)
        return 0;
    return format.bitCount / 8;
}

} // namespace

// --- NiDX7TextureData

NiDX7TextureData::NiDX7TextureData(NiTexture* texture, NiRenderer* renderer)
    : NiTexture::RendererData(renderer)
{
    if (texture)
        texture->AddRendererData(this);
}

NiDX7TextureData::~NiDX7TextureData() = default;

NiDX7TextureData* NiDX7TextureData::Find(const NiTexture* texture, const NiRenderer* renderer)
{
    if (!texture)
        return nullptr;
    // Only this renderer makes records under its own identity, and all of them
    // are of this kind.
    return static_cast<NiDX7TextureData*>(texture->FindRendererData(renderer));
}

// --- NiDX7SourceTextureData

NiDX7SourceTextureData::NiDX7SourceTextureData(NiSourceTexture* texture, NiDX7TextureManager* manager)
    : NiDX7TextureData(texture, manager->GetRenderer()), m_pkManager(manager)
{
    // A texture of a file is read now; one of pixel data shows those pixels.
    NiPointer<NiPixelData> source;
    // A path takes precedence over pixel data the texture may also hold. If the file yields no
    // pixels, Build receives null and falls back to the placeholder.
    const char* path = texture->GetLoadPath();
    if (path && *path)
        source = NiImageConverter::GetConverter()->ReadImageFile(path, nullptr);
    else
        source = texture->GetPixelData();
    Build(source);
}

NiDX7SourceTextureData::~NiDX7SourceTextureData()
{
    ReleaseStaging();
    for (int pool = 1; pool >= 0; --pool) {
        NiDX7TextureManager::SurfaceItem& slot = m_akSlots[pool];
        // A slot is handed back if it has either a pool or a surface; an unused one is skipped.
        // The manager is called here, so it must outlive its records.
        if (slot.m_pkPool || slot.m_pkSurface)
            m_pkManager->ReleaseItem(slot);
    }
}

NiSourceTexture* NiDX7SourceTextureData::GetSourceTexture() const
{
    return static_cast<NiSourceTexture*>(GetTexture());
}

bool NiDX7SourceTextureData::HasDeviceSurface() const
{
    return m_akSlots[0].m_pkSurface || m_akSlots[1].m_pkSurface;
}

// Returns the system-memory copy, reading the file again if DropStagingAfterUpload gave it up. The
// dropped flag is cleared before Build, so a copy that cannot be made is not retried at every
// call, and the result may be null. The caller gets no reference of its own.
gfx::Surface* NiDX7SourceTextureData::AcquireStagingSurface()
{
    if (!m_pkStaging && m_bStagingDropped) {
        m_bStagingDropped = false;
        ++m_uiStagingReads;
        NiSourceTexture* texture = GetSourceTexture();
        const char* path = texture ? texture->GetLoadPath() : nullptr;
        NiPointer<NiPixelData> source;
        if (path && *path)
            source = NiImageConverter::GetConverter()->ReadImageFile(path, nullptr);
        Build(source);
    }
    return m_pkStaging;
}

void NiDX7SourceTextureData::DropStagingAfterUpload()
{
    // Two repeated reads are the limit: the copy is dropped, read, dropped and read again, then
    // kept, so a texture needed often does not go back to its file each time. A placeholder is
    // kept too, since its pixels do not come from the file.
    if (m_uiStagingReads >= 2 || !m_pkStaging || m_bFallback)
        return;
    // Only a texture that reads its pixels from a file can have them again;
    // one holding pixel data compares and converts them at every refresh.
    NiSourceTexture* texture = GetSourceTexture();
    const char* path = texture ? texture->GetLoadPath() : nullptr;
    if (!path || !*path || texture->GetPixelData())
        return;
    ReleaseStaging();
    m_bStagingDropped = true;
}

void NiDX7SourceTextureData::ReleaseStaging()
{
    if (m_pkStaging) {
        m_pkStaging->Release();
        m_pkStaging = nullptr;
    }
}

bool NiDX7SourceTextureData::IsPalettizedFormat() const
{
    // This asks about the format chosen for the device, not the source's: a palettised image
    // converted to true colour answers false, and SyncPalette relies on that difference.
    NiPixelFormat::Format f = m_kFormat.m_kFormat.GetFormat();
    return f == NiPixelFormat::FORMAT_PAL || f == NiPixelFormat::FORMAT_PALALPHA;
}

// Makes the staging copy anew from source, which may be null: choose a device format, convert,
// create the surface, copy the levels, then record the palette. When a step up to the conversion
// fails, the manager's placeholder pixels take the same path. The device slots and
// m_uiDataRevision are not touched; Refresh raises the revision itself.
void NiDX7SourceTextureData::Build(NiPixelData* source)
{
    NiImageConverter* converter = NiImageConverter::GetConverter();
    NiSourceTexture* texture = GetSourceTexture();
    const NiDX7TextureFormatTable* table = m_pkManager->GetFormatTable();

    NiPointer<NiPixelData> upload;
    const NiDX7TextureFormat* format = nullptr;
    bool usable = false;
    m_bFallback = false;
    m_bMipmapped = false;

    // Images are not resized to fit: 256x64 passes, while 100x64 ends as the placeholder.
    if (source && source->GetMipmapLevels() > 0 && IsPowerOfTwo(source->GetWidth(0)) &&
        IsPowerOfTwo(source->GetHeight(0)) && table && texture) {
        format = NiDX7TextureFormats::ChooseDeviceFormat(
            source->GetPixelFormat(), texture->GetFormatPreferences(), *table, m_pkManager->GetTrueColor());
    }
    if (format) {
        usable = true;
        unsigned int mipmapMode = texture->GetFormatPreferences().m_uiMipmapMode;
        bool mipmap =
            mipmapMode == NiTexture::FormatPreferences::MIPMAP_YES ||
            (mipmapMode == NiTexture::FormatPreferences::MIPMAP_DEFAULT && NiTexture::GetDefaultMipmapping());
        // Above the size limit mipmaps are made even if the texture's preferences decline them, so
        // that smaller levels exist.
        if (source->GetWidth(0) > SIZE_LIMIT || source->GetHeight(0) > SIZE_LIMIT)
            mipmap = true;
        upload = converter->ConvertPixelData(source, format->m_kFormat, nullptr, mipmap);
        if (upload && upload->GetMipmapLevels() > 0) {
            m_kFormat = *format;
        } else {
            // Not retried until the pixels change.
            upload = nullptr;
        }
        m_uiPixelRevision = source->GetRevision();
    } else {
        m_uiPixelRevision = source ? source->GetRevision() : 1;
    }
    if (!upload) {
        // Pixels and format are replaced together, because CreateSystemSurface describes the
        // surface by m_kFormat and the copy assumes that the two agree.
        m_bFallback = true;
        upload = m_pkManager->GetFallbackPixels();
        m_kFormat = m_pkManager->GetFallbackFormat();
        // A placeholder on screen is hard to trace back: the texture is
        // named in the log, once.
        if (!m_bFallbackLogged) {
            // The flag outlives this call, so later rebuilds by Refresh or AcquireStagingSurface
            // do not repeat the message.
            m_bFallbackLogged = true;
            const char* path = texture ? texture->GetLoadPath() : nullptr;
            const char* name = path && *path ? path : texture && texture->GetName() ? texture->GetName() : "";
            std::string text = "Texture '";
            text += name;
            text += "' cannot be made for the device: drawn as the white placeholder";
            VoskLogError(text.c_str());
            // The player hears of a texture file that cannot be used, once.
            if (path && *path)
                VoskReportLoadFailure("texture", path,
                                      source ? "its pixels cannot be made for the device; drawn white"
                                             : "missing, of an unknown kind or damaged; drawn white");
        }
    }

    ReleaseStaging();
    m_uiLevels = 1;
    // The size has to be set before CreateSystemSurface, which reads it from these members.
    // Refresh later compares new pixels against it.
    m_uiWidth = upload ? upload->GetWidth(0) : 0;
    m_uiHeight = upload ? upload->GetHeight(0) : 0;
    m_uiDataSize = 0;
    if (upload) {
        if (CreateSystemSurface(m_pkManager->GetDisplay(), upload))
            CopyToSystemSurface(upload);
        m_uiDataSize = upload->GetTotalSizeInBytes();
    }
    // The source's own palette is recorded rather than the converted copy's, because Refresh
    // passes that one to SyncPalette, which compares it by identity and revision.
    NiPalette* palette = usable ? source->GetPalette() : (upload ? upload->GetPalette() : nullptr);
    SyncPalette(palette);
}

// Creates the surface from m_kFormat, m_uiWidth and m_uiHeight, with as many levels as pixels has.
// It overwrites m_pkStaging without releasing it, so an earlier copy must be gone first, as Build
// sees to. On failure the record goes back to one level without mipmaps.
bool NiDX7SourceTextureData::CreateSystemSurface(gfx::Display* display, NiPixelData* pixels)
{
    if (!display || !pixels)
        return false;
    gfx::SurfaceDesc desc;
    desc.flags = gfx::SD_CAPS | gfx::SD_HEIGHT | gfx::SD_WIDTH | gfx::SD_PIXELFORMAT;
    NiDX7TextureFormats::PixelFormatToDD(m_kFormat.m_kFormat, desc.pixelFormat);
    desc.width = m_uiWidth;
    desc.height = m_uiHeight;
    desc.caps = gfx::SCAPS_TEXTURE | gfx::SCAPS_SYSTEMMEMORY;
    m_bMipmapped = pixels->GetMipmapLevels() >= 2;
    m_uiLevels = 1;
    if (m_bMipmapped) {
        desc.flags |= gfx::SD_MIPMAPCOUNT;
        desc.mipMapCount = pixels->GetMipmapLevels();
        desc.caps |= gfx::SCAPS_COMPLEX | gfx::SCAPS_MIPMAP;
        m_uiLevels = pixels->GetMipmapLevels();
    }
    gfx::Surface* surface = nullptr;
    if (gfx::Failed(display->CreateSurface(desc, &surface)) || !surface) {
        m_bMipmapped = false;
        m_uiLevels = 1;
        return false;
    }
    m_pkStaging = surface;
    return true;
}

bool NiDX7SourceTextureData::CopyToSystemSurface(NiPixelData* pixels)
{
    if (!m_pkStaging || !pixels)
        return false;
    const std::uint32_t levels = pixels->GetMipmapLevels();
    const std::uint32_t pixelBytes = pixels->GetBytesPerPixel();
    NiPalette* palette = pixels->GetPalette();
    bool copied = true;

    gfx::Surface* level = m_pkStaging;
    // The extra reference lets the loop release every level alike, the first included, without
    // using up the one m_pkStaging holds.
    level->AddRef();
    for (std::uint32_t l = 0; level && l < levels; ++l) {
        if (palette) {
            gfx::Palette* devicePalette = nullptr;
            if (gfx::Succeeded(level->GetPalette(&devicePalette)) && devicePalette) {
                gfx::PaletteEntry entries[256];
                const NiPalEntry* in = palette->GetEntries();
                for (int i = 0; i < 256; ++i)
                    entries[i] = {in[i].m_ucRed, in[i].m_ucGreen, in[i].m_ucBlue, in[i].m_ucAlpha};
                devicePalette->SetEntries(0, 0, 256, entries);
                devicePalette->Release();
            }
        }

        gfx::SurfaceDesc desc;
        if (gfx::Succeeded(level->Lock(nullptr, desc, gfx::LOCK_WAIT | gfx::LOCK_WRITEONLY)) &&
            desc.surface) {
            auto* dst = static_cast<std::uint8_t*>(desc.surface);
            const std::uint8_t* src = pixels->GetPixels(l);
            if (desc.flags & gfx::SD_PITCH) {
                // Only what both the level and the surface hold: a surface of
                // another size (the fallback) is never written past its rows.
                std::uint32_t rows = std::min(desc.height, pixels->GetHeight(l));
                // A 64-pixel source row at 2 bytes is 128 bytes; a 32-pixel surface at 16 bits
                // takes 64, so 64 are copied.
                std::uint32_t rowBytes = std::min(pixels->GetWidth(l) * pixelBytes,
                                                  desc.width * SurfaceBytesPerPixel(desc.pixelFormat));
                if (desc.pitch > 0)
                    rowBytes = std::min<std::uint32_t>(rowBytes, std::uint32_t(desc.pitch));
                // The source advances by its full row even when fewer bytes are copied, or the
                // following rows would start in the wrong place.
                std::uint32_t srcPitch = pixels->GetWidth(l) * pixelBytes;
                for (std::uint32_t y = 0; y < rows; ++y)
                    std::copy_n(src + std::size_t(y) * srcPitch, rowBytes, dst + std::size_t(y) * desc.pitch);
            } else if (desc.flags & gfx::SD_LINEARSIZE) {
                std::uint32_t bytes = std::min(pixels->GetSizeInBytes(l), desc.linearSize);
                std::copy_n(src, bytes, dst);
            } else {
                copied = false;
            }
            level->Unlock(nullptr);
        } else {
            // A level that cannot be locked keeps what it held.
            copied = false;
        }

        gfx::Surface* next = nullptr;
        if (gfx::Failed(level->GetAttachedSurface(gfx::SCAPS_TEXTURE | gfx::SCAPS_MIPMAP, &next)))
            next = nullptr;
        // The next level is fetched before this one is released, since it is reached through it. A
        // failed fetch marks the end of the chain.
        level->Release();
        level = next;
    }
    // A surface with more levels than the pixels leaves the loop with a fetched level still
    // referenced.
    if (level)
        level->Release();
    return copied;
}

// Brings the palette's device record up to date and tells whether the pixels must be converted
// again. That is so only for a format without a palette, where the colours are baked into the
// pixels: a new palette or revision then returns true. A palettised copy keeps its indices and
// just shows the device palette, so it returns false.
bool NiDX7SourceTextureData::SyncPalette(NiPalette* palette)
{
    if (!palette)
        return false;
    NiRenderer* renderer = GetRenderer();
    bool palettized = IsPalettizedFormat();
    bool changed = false;
    bool created = false;
    auto* data = static_cast<NiDX7PaletteData*>(palette->FindRendererData(renderer));
    if (data) {
        data->Update();
        if (!palettized && palette->GetRevision() != m_uiPaletteRevision)
            changed = true;
    } else {
        data = new NiDX7PaletteData(palette, renderer, m_pkManager->GetDisplay());
        created = true;
        if (!palettized)
            changed = true;
    }
    m_uiPaletteRevision = palette->GetRevision();
    bool other = palette != m_spPalette;
    if (other) {
        m_spPalette = palette;
        if (!palettized)
            changed = true;
    }
    // A palettised staging copy shows the palette's current device palette,
    // also when the palette's records were made anew.
    if (palettized && (other || created) && m_pkStaging && data->GetDevicePalette())
        m_pkStaging->SetPalette(data->GetDevicePalette());
    return changed;
}

void NiDX7SourceTextureData::Refresh()
{
    NiSourceTexture* texture = GetSourceTexture();
    NiPixelData* pixels = texture ? texture->GetPixelData() : nullptr;
    if (!pixels)
        return; // textures read from a file keep no pixels to compare
    // Runs before the revision test because a palette can change while the pixels do not, and the
    // device palette must follow even when nothing needs converting.
    bool paletteChanged = SyncPalette(pixels->GetPalette());
    if (!paletteChanged && pixels->GetRevision() == m_uiPixelRevision)
        return;

    // The fallback surface, or a staging copy of another size, cannot take the
    // new pixels: choose format and surface again.
    if (m_bFallback || pixels->GetMipmapLevels() == 0 || pixels->GetWidth(0) != m_uiWidth ||
        pixels->GetHeight(0) != m_uiHeight) {
        Build(pixels);
        ++m_uiDataRevision;
        return;
    }

    // Converts to the format and mipmap choice already made, so the existing staging surface still
    // fits and only its contents change.
    NiPointer<NiPixelData> converted = NiImageConverter::GetConverter()->ConvertPixelData(
        pixels, m_kFormat.m_kFormat, nullptr, m_bMipmapped);
    // Noted before the result is checked, so pixels that fail to convert are not tried again at
    // every refresh.
    m_uiPixelRevision = pixels->GetRevision();
    if (!converted || converted->GetMipmapLevels() == 0)
        return; // a failed conversion keeps the previous contents
    ++m_uiDataRevision;
    if (m_pkStaging)
        CopyToSystemSurface(converted);
}

// --- NiDX7RenderedTextureData

NiDX7RenderedTextureData::NiDX7RenderedTextureData(NiRenderedTexture* texture, NiRenderer* renderer,
                                                   NiDX7Framebuffer* framebuffer)
    : NiDX7TextureData(texture, renderer), m_pkFramebuffer(framebuffer)
{
    // The record holds a reference on the framebuffer until its destructor, so the framebuffer
    // outlasts other users' releases. Format and size are copied once, here; without a framebuffer
    // they keep their initial values.
    if (m_pkFramebuffer) {
        m_pkFramebuffer->AddRef();
        m_kFormat = m_pkFramebuffer->GetPixelFormat();
        m_uiWidth = m_pkFramebuffer->GetWidth();
        m_uiHeight = m_pkFramebuffer->GetHeight();
    }
}

NiDX7RenderedTextureData::~NiDX7RenderedTextureData()
{
    if (m_pkFramebuffer)
        m_pkFramebuffer->Release();
}
