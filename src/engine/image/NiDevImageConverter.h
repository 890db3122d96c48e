// The full image converter: reads image files through its readers, converts
// between the predefined pixel formats, builds mipmap chains and slope (bump)
// maps, and decodes DXT1/3/5 to RGBA32.
#pragma once

#include "engine/image/NiDXTDecoder.h"
#include "engine/image/NiImageConverter.h"
#include "foundation/VoskString.h"

class NiImageReader;

class NiDevImageConverter : public NiImageConverter {
public:
    // Level argument of ConvertPixelDataInto that converts every level.
    static constexpr std::uint32_t ALL_LEVELS = 0xFFFFFFFFu;

    NiDevImageConverter();
    ~NiDevImageConverter() override;

    bool ReadImageFileInfo(const char* path, NiPixelFormat& format, bool& mipmap, std::uint32_t& width,
                           std::uint32_t& height) override;
    NiPointer<NiPixelData> ReadImageFile(const char* path, NiPixelData* existing) override;
    bool CanConvertPixelData(const NiPixelFormat& source, const NiPixelFormat& destination) const override;
    NiPointer<NiPixelData> ConvertPixelData(NiPixelData* source, const NiPixelFormat& destination,
                                            NiPixelData* existing, bool mipmap) override;

    // True when some image reader takes the path's extension and the file opens.
    virtual bool CanReadImageFile(const char* path);
    // Converts one level (or ALL_LEVELS) of source into destination, which must
    // have the same level-0 size; false when the formats have no conversion.
    virtual bool ConvertPixelDataInto(NiPixelData& destination, const NiPixelData& source,
                                      std::uint32_t level);

    // The text of the last file problem ReadImageFile met (file not found,
    // unknown extension, invalid file); empty before the first.
    const VoskString& GetLastReport() const { return m_kLastReport; }

private:
    void Report(const VoskString& text);

    NiPointer<NiPixelData> DecodeDXT(const NiPixelData& source);
    NiPointer<NiPixelData> GenerateMipmaps(NiPixelData& source, NiPixelData* reusable);
    NiPointer<NiPixelData> CreateBumpMap(const NiPixelData& source, const NiPixelFormat& destination);

    NiDXTDecoder m_kDecoder;
    // Owned readers, tried in this order: bitmap, DirectDraw surface, SGI,
    // Targa, scene file.
    static constexpr unsigned int MAX_READERS = 5;
    NiImageReader* m_apkReaders[MAX_READERS] = {};
    unsigned int m_uiReaderCount = 0;
    VoskString m_kLastReport;
};
