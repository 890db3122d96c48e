// The start-up image converter and the process-wide current converter.
#include "engine/image/NiImageConverter.h"

#include "engine/core/NiFile.h"
#include "engine/core/NiPath.h"
#include "engine/image/NiNIFImageReader.h"

#include <cstring>

// Keeps one counted process-wide converter and gives it basic file reading and same-format
// conversion. GetConverter makes a plain converter on demand and SetConverter swaps the current
// one, so both share the static pointer below. File reads check the path's extension against a
// scene-file reader that each converter makes once and keeps, and only then open the file.
// Conversion here never changes the format: it hands back, overwrites or clones pixel data.
NiImageConverter* NiImageConverter::ms_pkConverter = nullptr;

namespace {

// Makes the start-up converter before the main code runs and releases the
// current one at exit.
struct ConverterLifetime {
    ConverterLifetime() { NiImageConverter::GetConverter(); }
    // Passing null gives up the reference held by the static pointer, so the converter dies here
    // unless something else still counts it.
    ~ConverterLifetime() { NiImageConverter::SetConverter(nullptr); }
} s_kConverterLifetime;

} // namespace

NiImageConverter::NiImageConverter() = default;

NiImageConverter::~NiImageConverter() { delete m_pkNIFReader; }

NiImageReader* NiImageConverter::GetNIFReader()
{
    if (!m_pkNIFReader)
        m_pkNIFReader = new NiNIFImageReader;
    return m_pkNIFReader;
}

NiImageConverter* NiImageConverter::GetConverter()
{
    // Created on first use as well, so initialisers that run earlier find one.
    if (!ms_pkConverter)
        SetConverter(new NiImageConverter);
    return ms_pkConverter;
}

void NiImageConverter::SetConverter(NiImageConverter* converter)
{
    // Count the new converter before releasing the old one: if both are the same object, its count
    // cannot reach zero in between.
    if (converter)
        converter->IncRefCount();
    NiImageConverter* old = ms_pkConverter;
    ms_pkConverter = converter;
    NiRefObjectRelease(old);
}

bool NiImageConverter::ReadImageFileInfo(const char* path, NiPixelFormat& format, bool& mipmap,
                                         std::uint32_t& width, std::uint32_t& height)
{
    // This call to GetNIFReader also makes the reader, which is why the code after it can use
    // m_pkNIFReader directly.
    if (!path || !GetNIFReader()->CanReadFile(NiPath(path).GetExtension()))
        return false;
    NiFile file(path, NiFile::READ_ONLY);
    return file.IsGood() && m_pkNIFReader->ReadHeader(file, width, height, format, mipmap);
}

NiPointer<NiPixelData> NiImageConverter::ReadImageFile(const char* path, NiPixelData* existing)
{
    if (!path || !GetNIFReader()->CanReadFile(NiPath(path).GetExtension()))
        return nullptr;
    NiFile file(path, NiFile::READ_ONLY);
    if (!file.IsGood())
        return nullptr;
    return m_pkNIFReader->ReadPixelData(file, existing);
}

bool NiImageConverter::CanConvertPixelData(const NiPixelFormat& source,
                                           const NiPixelFormat& destination) const
{
    return source == destination;
}

NiPointer<NiPixelData> NiImageConverter::ConvertPixelData(NiPixelData* source,
                                                          const NiPixelFormat& destination,
                                                          NiPixelData* existing, bool)
{
    if (!source || !(source->GetPixelFormat() == destination))
        return nullptr;
    if (existing == source)
        return existing;
    // An existing object with more levels than the source is not reused, because its extra levels
    // would keep old pixels.
    if (existing && existing->GetPixelFormat() == destination &&
        existing->GetWidth(0) == source->GetWidth(0) && existing->GetHeight(0) == source->GetHeight(0) &&
        existing->GetMipmapLevels() <= source->GetMipmapLevels()) {
        // Same format and level-0 size: copy the levels the existing object has,
        // as far as both hold them.
        bool fits = true;
        // All level sizes are compared before the first copy, so a mismatch leaves the existing
        // object untouched and falls through to the clone.
        for (std::uint32_t i = 0; i < existing->GetMipmapLevels(); ++i)
            fits = fits && existing->GetSizeInBytes(i) == source->GetSizeInBytes(i);
        if (fits) {
            for (std::uint32_t i = 0; i < existing->GetMipmapLevels(); ++i)
                std::memcpy(existing->GetPixels(i), source->GetPixels(i), existing->GetSizeInBytes(i));
            CopyPalette(*existing, *source);
            return existing;
        }
    }
    NiPointer<NiPixelData> copy = new NiPixelData(*source);
    // A clone whose level count differs from the source's is treated as a failed copy.
    if (copy->GetMipmapLevels() != source->GetMipmapLevels())
        return nullptr;
    return copy;
}

void NiImageConverter::CopyPalette(NiPixelData& destination, const NiPixelData& source)
{
    NiPalette* palette = source.GetPalette();
    if (!palette)
        return;
    NiPalette* own = destination.GetPalette();
    if (own == palette)
        return;
    if (own) {
        // ReplaceEntries sets the revision to 1 instead of raising it, so the number cannot show
        // that the colours changed; the renderer records are dropped for that reason.
        own->DeleteRendererData();
        own->ReplaceEntries(palette->GetAlpha(), palette->GetEntries());
    } else {
        // The entries are copied into a new palette, so later edits to the source's palette do not
        // reach the destination.
        destination.SetPalette(new NiPalette(palette->GetAlpha(), palette->GetEntries()));
    }
}
