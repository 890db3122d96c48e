// Decoder of DXT1, DXT3 and DXT5 block-compressed levels into RGBA32 rows.
// Each 4x4 block is decoded through small per-block tables (colours, alphas),
// so the per-pixel work is one table look-up and no branching on the format.
#pragma once

#include <cstdint>

class NiDXTDecoder {
public:
    NiDXTDecoder();

    // Decodes one level of kind 4, 5 or 6 (DXT1, DXT3, DXT5) of width x height
    // pixels into dst, packed RGBA32 rows of width x 4 bytes. The source holds
    // ceil(width / 4) x ceil(height / 4) blocks, row by row. False (dst untouched)
    // for another kind or when srcBytes is short of the level's blocks.
    bool DecodeLevel(std::uint32_t kind, const std::uint8_t* src, std::uint64_t srcBytes, std::uint32_t width,
                     std::uint32_t height, std::uint8_t* dst);

private:
    template <int Kind>
    void DecodeBlocks(std::uint32_t width, std::uint32_t height, std::uint8_t* dst);

    // Read cursor into the compressed data and output row pitch in bytes.
    const std::uint8_t* m_pucCursor = nullptr;
    std::uint32_t m_uiPitch = 0;
    // Byte i of an explicit-alpha block gives the pair (low nibble x 17, high nibble x 17).
    std::uint8_t m_aaucNibbleAlpha[256][2];
};
