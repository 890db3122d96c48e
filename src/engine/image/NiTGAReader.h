// Reader of Targa files: colour-mapped, true-colour and grey images, plain or
// run-length, giving PAL8/PALA8 with a palette, RGB24 or RGBA32.
#pragma once

#include "engine/image/NiImageReader.h"

#include <vector>

class NiTGAReader : public NiImageReader {
public:
    NiTGAReader() = default;

    bool CanReadFile(const char* extension) const override;
    NiPointer<NiPixelData> ReadPixelData(NiBinaryStream& stream, NiPixelData* existing) override;
    bool ReadHeader(NiBinaryStream& stream, std::uint32_t& width, std::uint32_t& height,
                    NiPixelFormat& format, bool& mipmap) override;

private:
    // How one input row becomes a row of the output format.
    enum class RowRoutine : std::uint8_t {
        NONE,
        INDEX4,  // 4-bit colour-map indices, high nibble first
        INDEX8,  // 8-bit colour-map indices
        INDEX16, // 16-bit colour-map indices
        GREY8,   // grey to RGB
        RGB16,   // A1R5G5B5 to RGB
        BGR24,   // blue, green, red to RGB
        BGRA32,  // blue, green, red, alpha to RGBA
    };

    bool ReadColorMap(NiBinaryStream& stream);
    // Reads one row of input pixels into the row buffer, plain or run-length.
    bool ReadRow(NiBinaryStream& stream, std::uint32_t rowBytes);
    bool ConvertRow(std::uint8_t* out) const;

    // The header as stored.
    std::uint8_t m_ucIdLength = 0;
    std::uint8_t m_ucColorMapType = 0;
    std::uint8_t m_ucImageType = 0;
    std::uint16_t m_usColorMapFirst = 0;
    std::uint16_t m_usColorMapLength = 0;
    std::uint8_t m_ucColorMapEntrySize = 0;
    std::uint16_t m_usXOrigin = 0;
    std::uint16_t m_usYOrigin = 0;
    std::uint16_t m_usWidth = 0;
    std::uint16_t m_usHeight = 0;
    std::uint8_t m_ucPixelDepth = 0;
    std::uint8_t m_ucDescriptor = 0;

    std::uint8_t m_ucBytesPerPixel = 0;
    bool m_bAlpha = false;
    bool m_bColorMapped = false;
    bool m_bBottomUp = true;
    bool m_bRunLength = false;
    NiPixelFormat m_kFormat;
    RowRoutine m_eRowRoutine = RowRoutine::NONE;

    std::vector<std::uint8_t> m_kRow;
    std::vector<NiPalEntry> m_kColorTable;

    // A run-length packet may go on into the next row.
    std::uint32_t m_uiPacketsLeft = 0;
    bool m_bRun = false;
    std::uint8_t m_aucRunValue[4] = {};
};
