// Reader of uncompressed Windows bitmaps of 4, 8, 24 and 32 bits per pixel:
// palette images become PAL8 with their palette, the others RGB24 or RGBA32.
#pragma once

#include "engine/image/NiImageReader.h"

class NiBMPReader : public NiImageReader {
public:
    NiBMPReader() = default;

    bool CanReadFile(const char* extension) const override;
    NiPointer<NiPixelData> ReadPixelData(NiBinaryStream& stream, NiPixelData* existing) override;
    bool ReadHeader(NiBinaryStream& stream, std::uint32_t& width, std::uint32_t& height,
                    NiPixelFormat& format, bool& mipmap) override;

private:
    bool ReadRows(NiBinaryStream& stream, NiPixelData& target);

    std::uint32_t m_uiWidth = 0;
    std::uint32_t m_uiHeight = 0;
    NiPixelFormat m_kFormat;
    std::uint16_t m_usBitCount = 0;
    std::uint32_t m_uiColorsUsed = 0;
    std::uint32_t m_uiDataOffset = 0;
    // Size of the info header as stored: the palette follows it.
    std::uint32_t m_uiInfoSize = 0;
    bool m_bBottomUp = true;
};
