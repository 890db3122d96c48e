// Reader of SGI image files, verbatim or run-length, of 1 to 4 channels and 1 or
// 2 bytes per channel: grey, grey-alpha, RGB and RGBA give RGB24 or RGBA32.
#pragma once

#include "engine/image/NiImageReader.h"

#include <vector>

class NiSGIReader : public NiImageReader {
public:
    NiSGIReader() = default;

    bool CanReadFile(const char* extension) const override;
    NiPointer<NiPixelData> ReadPixelData(NiBinaryStream& stream, NiPixelData* existing) override;
    bool ReadHeader(NiBinaryStream& stream, std::uint32_t& width, std::uint32_t& height,
                    NiPixelFormat& format, bool& mipmap) override;

private:
    // Decodes one run-length row of a channel into the image row; false when a
    // packet runs past the row's stored bytes.
    bool DecodeRow(const std::uint8_t* in, std::uint32_t length, std::uint8_t* out, std::uint32_t channel,
                   std::uint32_t pixelBytes) const;

    std::uint16_t m_usXSize = 0;
    std::uint16_t m_usYSize = 0;
    std::uint16_t m_usZSize = 0;
    std::uint8_t m_ucBytesPerChannel = 0;
    bool m_bRunLength = false;
    NiPixelFormat m_kFormat;
};
