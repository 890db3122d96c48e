// Reader of DirectDraw surface files holding DXT1, DXT3 or DXT5 blocks, with
// their mipmap chain when the file has one. Cube maps and volumes are refused.
#pragma once

#include "engine/image/NiImageReader.h"

class NiDDSReader : public NiImageReader {
public:
    NiDDSReader() = default;

    bool CanReadFile(const char* extension) const override;
    NiPointer<NiPixelData> ReadPixelData(NiBinaryStream& stream, NiPixelData* existing) override;
    bool ReadHeader(NiBinaryStream& stream, std::uint32_t& width, std::uint32_t& height,
                    NiPixelFormat& format, bool& mipmap) override;

private:
    std::uint32_t m_uiHeight = 0;
    std::uint32_t m_uiWidth = 0;
    std::uint32_t m_uiLevels = 0;
    NiPixelFormat m_kFormat;
};
