// Source textures: creation and precaching, the scene-file record with its
// file-name sharing, and the quality reduction of stored images.
#include "engine/texture/NiSourceTexture.h"
#include "engine/core/NiTextureFileMap.h"

#include "engine/core/NiStream.h"
#include "engine/core/NiSystem.h"
#include "engine/image/NiImageConverter.h"
#include "engine/render/NiRenderer.h"
#include "engine/texture/NiImageSourceRecord.h"
#include "engine/texture/NiTextureServices.h"
#include "foundation/VoskLoadReport.h"

#include <cstring>

// Provides textures whose image comes from a file or from pixel data, created directly or loaded
// from a scene. A scene load runs ReadFromStream, then ResolveLinks to attach stored pixels, then
// FinishStreamLoad to shrink them and hand the texture to the renderers. Textures read from scenes
// are shared by load path through the texture file map. File images are not decoded during
// reading; LoadPixelData does that on request through the image converter.
NiImplementTypeRecord(NiSourceTexture, NiTexture);
NiImplementTypeRecord(NiSourceCubeMap, NiSourceTexture);

namespace {

// Layout 4 of files before 3.3.0.12 is the default layout of later files.
constexpr unsigned int kLayoutRenumberedBefore = NiMakeVersion(3, 3, 0, 12);

} // namespace

NiSourceTexture::NiSourceTexture() = default;

NiSourceTexture::NiSourceTexture(const FormatPreferences& preferences) : NiTexture(preferences) {}

NiSourceTexture::~NiSourceTexture()
{
    delete[] m_pcFileName;
    delete[] m_pcLoadPath;
}

NiObject* NiSourceTexture::CreateObject() { return new NiSourceTexture; }

NiPointer<NiSourceTexture> NiSourceTexture::Create(const char* fileName, const FormatPreferences& preferences)
{
    NiPointer<NiSourceTexture> texture = new NiSourceTexture(preferences);
    // Two separate copies are needed: the destructor frees both, and a scene load can change the
    // load path while the name stays as it was saved.
    texture->m_pcFileName = NiCopyText(fileName);
    texture->m_pcLoadPath = NiCopyText(fileName);
    // With precaching on, a failure here gives the caller null. With it off no renderer is asked,
    // so a bad file name goes unnoticed at this point.
    if (GetPrecache() && !texture->PrecacheOnAllRenderers())
        return nullptr;
    return texture;
}

NiPointer<NiSourceTexture> NiSourceTexture::CreateFromPixelData(NiPixelData* pixelData,
                                                                const FormatPreferences& preferences)
{
    NiPointer<NiSourceTexture> texture = new NiSourceTexture(preferences);
    texture->m_spPixelData = pixelData;
    if (GetPrecache() && !texture->PrecacheOnAllRenderers())
        return nullptr;
    return texture;
}

bool NiSourceTexture::PrecacheOnAllRenderers()
{
    return NiRenderer::ForEachRenderer(
        [this](NiRenderer* renderer) { return renderer->CreateSourceTextureData(this); });
}

unsigned int NiSourceTexture::GetWidth() const
{
    // A renderer's record takes precedence over the pixel data. A file texture with neither
    // reports 0, as after Create without precaching.
    if (RendererData* data = GetRendererData())
        return data->GetWidth();
    return m_spPixelData ? m_spPixelData->GetWidth(0) : 0;
}

unsigned int NiSourceTexture::GetHeight() const
{
    if (RendererData* data = GetRendererData())
        return data->GetHeight();
    return m_spPixelData ? m_spPixelData->GetHeight(0) : 0;
}

void NiSourceTexture::LoadPixelData()
{
    // Without a file name there is nothing to read again, so the pixel data already held is left
    // alone.
    if (!m_pcFileName)
        return;
    NiImageConverter* converter = NiImageConverter::GetConverter();
    // The present pixel data is passed to the converter, and the result replaces it. A failed read
    // or a missing converter therefore leaves the pointer null.
    m_spPixelData = converter ? converter->ReadImageFile(m_pcLoadPath, m_spPixelData) : nullptr;
    // The failure is reported only if a converter was there to try the file.
    if (!m_spPixelData && converter)
        VoskReportLoadFailure("texture", m_pcLoadPath, "missing, of an unknown kind or damaged");
}

// A file texture can get its pixels back through LoadPixelData; one made from pixel data cannot.
void NiSourceTexture::DestroyPixelData() { m_spPixelData = nullptr; }

void NiSourceTexture::FinishStreamLoad()
{
    // Reduction comes before precaching so that renderers receive the smaller image. It covers
    // only pixels already attached, which for a file texture is normally none at this stage.
    if (m_spPixelData)
        ReducePixelData();
    // The result is ignored: unlike Create, a renderer's failure here does not discard the
    // texture.
    if (GetPrecache())
        PrecacheOnAllRenderers();
}

void NiSourceTexture::ReducePixelData()
{
    NiPixelData* source = m_spPixelData;
    const std::uint32_t width = source->GetWidth(0);
    const std::uint32_t height = source->GetHeight(0);
    const std::uint32_t factor = GetTextureReductionFactor(width, height);
    // Any other factor, including 1 for no reduction and 0, leaves the image as it is and keeps
    // the divisions below valid.
    if (factor != 2 && factor != 4 && factor != 8 && factor != 16)
        return;
    const std::uint32_t newWidth = width / factor;
    const std::uint32_t newHeight = height / factor;
    const NiPixelFormat& format = source->GetPixelFormat();
    // Both new sides must be at least 2: 16x16 reduced by 8 gives 2x2 and goes ahead, but by 16 it
    // would give 1x1 and is left alone. Compressed images have no separate pixels to copy, and the
    // new image is built without a palette.
    if (newWidth <= 1 || newHeight <= 1 || format.IsCompressed() || source->GetPalette())
        return;
    const std::uint32_t bytes = source->GetBytesPerPixel();
    // Level 0 must hold all the pixels the loop may read. The product is taken in 64 bits because
    // 65536 x 65536 x 4 would wrap to 0 in 32.
    if (bytes == 0 || source->GetSizeInBytes(0) < std::uint64_t(width) * height * bytes)
        return;

    // Point sampling: each new pixel is the source pixel near the middle of
    // its factor x factor block; further levels are dropped.
    NiPointer<NiPixelData> reduced = new NiPixelData(newWidth, newHeight, format, 1);
    // The new image must report its single level before pixels are written to it; otherwise the
    // source image stays in place.
    if (reduced->GetMipmapLevels() != 1)
        return;
    const std::uint8_t* from = source->GetPixels(0);
    std::uint8_t* to = reduced->GetPixels(0);
    // Factor 2 gives offset 0 and factor 4 gives 1. A width of 10 with factor 4 makes 2 columns,
    // taken from source columns 1 and 5, so sampling stays inside the image even when the side
    // does not divide evenly.
    const std::uint32_t offset = factor / 2 - 1;
    for (std::uint32_t y = 0; y < newHeight; ++y) {
        // Source rows are taken as packed, width * bytes apart with no padding.
        const std::uint8_t* row = from + std::size_t(offset + factor * y) * width * bytes;
        for (std::uint32_t x = 0; x < newWidth; ++x) {
            std::memcpy(to, row + std::size_t(offset + factor * x) * bytes, bytes);
            to += bytes;
        }
    }
    // The swap comes last because source and format refer to the old image, which this assignment
    // may free.
    m_spPixelData = reduced;
}

// ---------------------------------------------------------------------------
// Scene files

void NiSourceTexture::ReadFromStream(NiStream& stream)
{
    NiTexture::ReadFromStream(stream);

    if (NiImageSourceRecord::Read(stream, m_pcFileName, m_pcLoadPath)) {
        // A file read before, by this scene or an earlier one, is the same
        // texture: links to this record reach that one instead.
        if (NiTexture* existing = NiFindTextureFile(m_pcLoadPath))
            stream.ReplaceLoadedObject(this, existing);
        else
            NiSetTextureFile(m_pcLoadPath, this);
    }

    // Reading goes on even when another texture has taken this one's place, since the remaining
    // fields must still be consumed for the next record to start at the right position.
    stream.Read(m_kPreferences.m_uiPixelLayout);
    stream.Read(m_kPreferences.m_uiMipmapMode);
    stream.Read(m_kPreferences.m_uiAlphaMode);
    if (stream.GetFileVersion() < kLayoutRenumberedBefore && m_kPreferences.m_uiPixelLayout == 4)
        m_kPreferences.m_uiPixelLayout = FormatPreferences::PIXEL_LAYOUT_DEFAULT;

    // The flag is one byte in the file; any nonzero value counts as true, and WriteToStream stores
    // 1 or 0.
    std::uint8_t fixed = 0;
    stream.Read(fixed);
    m_bFixedImage = fixed != 0;
}

void NiSourceTexture::ResolveLinks(NiStream& stream)
{
    NiTexture::ResolveLinks(stream);
    NiImageSourceRecord::ResolveLinks(stream, m_spPixelData);
}

bool NiSourceTexture::RegisterForSave(NiStream& stream)
{
    if (!NiTexture::RegisterForSave(stream))
        return false;
    NiImageSourceRecord::RegisterForSave(stream, m_pcFileName, m_spPixelData);
    return true;
}

void NiSourceTexture::WriteToStream(NiStream& stream) const
{
    NiTexture::WriteToStream(stream);
    // The order must match ReadFromStream: image part, three preferences, then the flag byte. The
    // load path is not saved, so each load locates the file afresh.
    NiImageSourceRecord::Write(stream, m_pcFileName, m_spPixelData);
    stream.Write(m_kPreferences.m_uiPixelLayout);
    stream.Write(m_kPreferences.m_uiMipmapMode);
    stream.Write(m_kPreferences.m_uiAlphaMode);
    stream.Write(std::uint8_t(m_bFixedImage ? 1 : 0));
}

bool NiSourceTexture::IsSameAs(const NiObject* other) const
{
    if (!NiTexture::IsSameAs(other))
        return false;
    const NiSourceTexture* texture = static_cast<const NiSourceTexture*>(other);
    // Two missing names match, one missing name does not, and two names must be equal to the
    // letter, case included. Load paths are not compared.
    if (m_pcFileName || texture->m_pcFileName) {
        if (!m_pcFileName || !texture->m_pcFileName || std::strcmp(m_pcFileName, texture->m_pcFileName) != 0)
            return false;
    }
    // Pixel data follows the same pattern, so two textures of one file differ while only one of
    // them has its pixels loaded.
    if (m_spPixelData || texture->m_spPixelData) {
        if (!m_spPixelData || !texture->m_spPixelData || !m_spPixelData->IsSameAs(texture->m_spPixelData))
            return false;
    }
    return m_kPreferences == texture->m_kPreferences && m_bFixedImage == texture->m_bFixedImage;
}

void NiSourceTexture::AppendDebugStrings(NiTArray<char*>& strings) const
{
    NiTexture::AppendDebugStrings(strings);
    NiAppendDebugString(strings, "--- %s ---", ms_kTypeRecord.m_pcName);
}
