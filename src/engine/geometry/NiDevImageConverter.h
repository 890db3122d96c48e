// The full image converter: converts between the predefined pixel formats,
// builds mipmap chains and slope (bump) maps, and decodes DXT1/3/5 to RGBA32.
#pragma once

#include "engine/geometry/NiDXTDecoder.h"
#include "engine/geometry/NiImageConverter.h"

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
    virtual bool ConvertPixelDataInto(NiPixelData& destination, const NiPixelData& source, std::uint32_t level);

private:
    NiPointer<NiPixelData> DecodeDXT(const NiPixelData& source);
    NiPointer<NiPixelData> GenerateMipmaps(NiPixelData& source, NiPixelData* reusable);
    NiPointer<NiPixelData> CreateBumpMap(const NiPixelData& source, const NiPixelFormat& destination);

    NiDXTDecoder m_kDecoder;
};
