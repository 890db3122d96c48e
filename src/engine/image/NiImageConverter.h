// The engine's one entry point for reading image files into pixel data and for
// converting pixel data into the formats a renderer asks for. One converter is
// current at a time; the start-up one converts only between identical formats.
#pragma once

#include "engine/core/NiRefObject.h"
#include "engine/image/NiPixelData.h"
#include "engine/image/NiPixelFormat.h"

#include <cstdint>

class NiImageReader;

class NiImageConverter : public NiRefObject {
public:
    NiImageConverter();
    ~NiImageConverter() override;
    NiImageConverter(const NiImageConverter&) = delete;
    NiImageConverter& operator=(const NiImageConverter&) = delete;

    // Header of an image file: format, whether it holds mipmaps, level-0 size.
    // This converter reads only pixel data stored as scene files.
    virtual bool ReadImageFileInfo(const char* path, NiPixelFormat& format, bool& mipmap,
                                   std::uint32_t& width, std::uint32_t& height);
    // Reads an image file, writing into existing when it fits; null on failure.
    virtual NiPointer<NiPixelData> ReadImageFile(const char* path, NiPixelData* existing);
    virtual bool CanConvertPixelData(const NiPixelFormat& source, const NiPixelFormat& destination) const;
    // Source converted to the destination format, in existing when it can be
    // reused, else in a new object; null when there is no conversion. The source
    // and existing objects are the caller's and should be held counted by it.
    virtual NiPointer<NiPixelData> ConvertPixelData(NiPixelData* source, const NiPixelFormat& destination,
                                                    NiPixelData* existing, bool mipmap);

    // The current converter; a plain converter until the application installs its own.
    static NiImageConverter* GetConverter();
    // Takes a reference to the new converter, then releases the old one.
    static void SetConverter(NiImageConverter* converter);

protected:
    // Gives the destination the source's palette: overwrites a different palette
    // object the destination has (dropping its renderer copies), else makes one.
    static void CopyPalette(NiPixelData& destination, const NiPixelData& source);

private:
    // The scene-file image reader, made at its first use.
    NiImageReader* GetNIFReader();

    NiImageReader* m_pkNIFReader = nullptr;

    static NiImageConverter* ms_pkConverter;
};
