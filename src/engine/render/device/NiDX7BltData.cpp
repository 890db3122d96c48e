/*
 * Turns a blit source's image into a surface the window can take without conversion. The
 * constructor does all the work as one chain: pick the pixels, convert them, create the surface,
 * fill its palette, copy the rows. A failure to read, convert, create or lock ends the chain with
 * a null surface, while the record stays linked to its source.
 */
#include "engine/render/device/NiDX7BltData.h"

#include "engine/image/NiImageConverter.h"
#include "engine/image/NiPalette.h"
#include "engine/image/NiPixelData.h"
#include "engine/render/NiDX7Renderer.h"
#include "engine/render/device/NiDX7TextureFormats.h"

#include <cstring>

NiDX7BltData::NiDX7BltData(NiBltSource* source, NiDX7Renderer* renderer) : NiBltSource::RendererData(renderer)
{
    // Linking comes before the first early return, so a failed build still leaves a record on the
    // source.
    source->AddRendererData(this);
    NiImageConverter* converter = NiImageConverter::GetConverter();
    NiPointer<NiPixelData> pixels = source->GetPixelData();
    // A file name takes precedence over the source's own pixels. When the read yields null, those
    // pixels are not used as a fallback.
    if (source->GetFileName() && converter)
        pixels = converter->ReadImageFile(source->GetFileName(), nullptr);
    NiDX7Framebuffer* window = renderer->GetWindowFramebuffer();
    if (!pixels || !window || !converter || pixels->GetMipmapLevels() == 0)
        return;
    // The size is stored before the conversion, so it can be non-zero while the surface is null;
    // the surface alone tells whether the build worked.
    m_uiWidth = pixels->GetWidth(0);
    m_uiHeight = pixels->GetHeight(0);
    const NiPixelFormat& format = window->GetPixelFormat().m_kFormat;
    NiPointer<NiPixelData> converted = converter->ConvertPixelData(pixels, format, nullptr, false);
    if (!converted || converted->GetWidth(0) != m_uiWidth || converted->GetHeight(0) != m_uiHeight)
        return;

    gfx::SurfaceDesc desc;
    desc.flags = gfx::SD_CAPS | gfx::SD_HEIGHT | gfx::SD_WIDTH | gfx::SD_PIXELFORMAT;
    desc.caps = gfx::SCAPS_OFFSCREENPLAIN | gfx::SCAPS_SYSTEMMEMORY;
    desc.width = m_uiWidth;
    desc.height = m_uiHeight;
    NiDX7TextureFormats::PixelFormatToDD(converted->GetPixelFormat(), desc.pixelFormat);
    gfx::Display* dd = renderer->GetDirectDraw();
    if (!dd || gfx::Failed(dd->CreateSurface(desc, &m_pkSurface)) || !m_pkSurface) {
        m_pkSurface = nullptr;
        return;
    }
    // The surface's palette comes back as a counted reference, hence the Release once the entries
    // are in.
    if (NiPalette* palette = converted->GetPalette()) {
        gfx::Palette* attached = nullptr;
        if (gfx::Succeeded(m_pkSurface->GetPalette(&attached)) && attached) {
            gfx::PaletteEntry entries[256];
            const NiPalEntry* in = palette->GetEntries();
            for (int i = 0; i < 256; ++i)
                entries[i] = {in[i].m_ucRed, in[i].m_ucGreen, in[i].m_ucBlue, in[i].m_ucAlpha};
            attached->SetEntries(0, 0, 256, entries);
            attached->Release();
        }
    }
    gfx::SurfaceDesc locked;
    if (gfx::Failed(m_pkSurface->Lock(nullptr, locked, gfx::LOCK_WAIT | gfx::LOCK_WRITEONLY)) ||
        !locked.surface) {
        m_pkSurface->Release();
        m_pkSurface = nullptr;
        return;
    }
    // Rows are copied one by one because the pitch may exceed a row's own bytes: 100 pixels of 2
    // bytes fill 200 bytes, yet with a pitch of 256 the next row starts at byte 256.
    const std::size_t rowBytes = std::size_t(m_uiWidth) * converted->GetBytesPerPixel();
    const std::uint8_t* src = converted->GetPixels(0);
    auto* dst = static_cast<std::uint8_t*>(locked.surface);
    for (unsigned int y = 0; y < m_uiHeight; ++y)
        std::memcpy(dst + std::size_t(y) * locked.pitch, src + y * rowBytes, rowBytes);
    m_pkSurface->Unlock(nullptr);
}

NiDX7BltData::~NiDX7BltData()
{
    if (m_pkSurface)
        m_pkSurface->Release();
}
