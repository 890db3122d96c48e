// Windows bitmap reader: file and info headers, palette, rows bottom-up or
// top-down with their 4-byte padding, blue-green-red turned into red-green-blue.
#include "engine/image/NiBMPReader.h"

#include "engine/core/NiBinaryStream.h"

#include <cstring>
#include <utility>
#include <vector>

namespace {

// Turns a bitmap stream into pixel data in one forward pass, never seeking back. Reading pixels
// starts by parsing the header, which leaves the size, bit depth, palette length and row order in
// members. The palette, any gap before the pixels and the rows are then consumed in stream order
// from those members. A reader object therefore serves one stream at a time, and the row step
// depends on a header accepted just before it.
constexpr std::uint32_t FILE_HEADER_SIZE = 14;
constexpr std::uint32_t INFO_HEADER_SIZE = 40;
constexpr std::uint32_t MAX_COLORS = 256;

} // namespace

bool NiBMPReader::CanReadFile(const char* extension) const
{
    static const char* const s_apcExtensions[] = {".bmp", nullptr};
    return MatchExtension(extension, s_apcExtensions);
}

bool NiBMPReader::ReadHeader(NiBinaryStream& stream, std::uint32_t& width, std::uint32_t& height,
                             NiPixelFormat& format, bool& mipmap)
{
    std::uint8_t h[FILE_HEADER_SIZE + INFO_HEADER_SIZE];
    // The file starts with the letters B (0x42) and M (0x4D), which read as 0x4D42 in
    // little-endian order.
    if (!ReadBytes(stream, h, sizeof(h)) || LE16(h) != 0x4D42)
        return false;
    m_uiDataOffset = LE32(h + 10);

    const std::uint8_t* info = h + FILE_HEADER_SIZE;
    m_uiInfoSize = LE32(info);
    const std::int32_t storedWidth = static_cast<std::int32_t>(LE32(info + 4));
    const std::int32_t storedHeight = static_cast<std::int32_t>(LE32(info + 8));
    m_usBitCount = LE16(info + 14);
    const std::uint32_t compression = LE32(info + 16);
    m_uiColorsUsed = LE32(info + 32);

    // Older, shorter info headers have another layout; longer ones add fields
    // that are skipped so that the palette is read where it starts.
    if (m_uiInfoSize < INFO_HEADER_SIZE)
        return false;

    switch (m_usBitCount) {
    case 4:
    case 8:
        // 4-bit images share PAL8 with 8-bit ones because ReadRows widens each index to a whole
        // byte.
        m_kFormat = NiPixelFormat::PAL8;
        break;
    case 24:
        m_kFormat = NiPixelFormat::RGB24;
        break;
    case 32:
        m_kFormat = NiPixelFormat::RGBA32;
        break;
    default:
        return false;
    }
    // The run-length encodings are not read; other compressions read as plain rows.
    if (compression == 1 || compression == 2)
        return false;

    if (storedWidth <= 0 || storedHeight == 0)
        return false;
    m_uiWidth = static_cast<std::uint32_t>(storedWidth);
    m_bBottomUp = storedHeight >= 0;
    // Widened to 64 bits before negating, since the lowest 32-bit value has no positive
    // counterpart. A stored height of -480 means 480 rows, top row first.
    const std::int64_t absHeight = storedHeight < 0 ? -static_cast<std::int64_t>(storedHeight) : storedHeight;
    if (absHeight > MAX_SIDE)
        return false;
    m_uiHeight = static_cast<std::uint32_t>(absHeight);
    if (!SizeAllowed(m_uiWidth, m_uiHeight, m_kFormat, 1))
        return false;

    // A count of 0 stands for the full palette: 16 entries at 4 bits, 256 at 8 bits. At 24 and 32
    // bits it stays 0, meaning no palette.
    if (m_usBitCount <= 8 && m_uiColorsUsed == 0)
        m_uiColorsUsed = 1u << m_usBitCount;
    // ReadPixelData reads the palette into arrays of MAX_COLORS entries, so this bound must hold
    // before it runs.
    if (m_uiColorsUsed > MAX_COLORS)
        return false;

    // The first 40 bytes are already consumed. A 108-byte info header skips 68 more, leaving the
    // stream at the palette.
    if (!Skip(stream, m_uiInfoSize - INFO_HEADER_SIZE))
        return false;

    width = m_uiWidth;
    height = m_uiHeight;
    format = m_kFormat;
    mipmap = false;
    return true;
}

NiPointer<NiPixelData> NiBMPReader::ReadPixelData(NiBinaryStream& stream, NiPixelData* existing)
{
    std::uint32_t width, height;
    NiPixelFormat format;
    bool mipmap;
    if (!ReadHeader(stream, width, height, format, mipmap))
        return nullptr;

    NiPointer<NiPixelData> created;
    NiPixelData* target = Target(width, height, format, 1, created);
    if (!target)
        return nullptr;

    // Entries the file does not give stay zero.
    NiPalEntry entries[MAX_COLORS] = {};
    const bool palettized = m_usBitCount <= 8;
    if (palettized) {
        std::uint8_t raw[MAX_COLORS * 4];
        if (!ReadBytes(stream, raw, m_uiColorsUsed * 4))
            return nullptr;
        // Palette entries are stored as blue, green, red and a fourth byte that is ignored; alpha
        // is set to 255.
        for (std::uint32_t i = 0; i < m_uiColorsUsed; ++i)
            entries[i] = {raw[4 * i + 2], raw[4 * i + 1], raw[4 * i], 255};
    } else if (!Skip(stream, std::uint64_t(m_uiColorsUsed) * 4)) {
        return nullptr;
    }

    // Counts the bytes consumed so far. With a 40-byte info header and 256 colours that is 14 + 40
    // + 1024 = 1078, so a data offset of 1100 skips 22 bytes. An offset at or below the position
    // skips nothing.
    const std::uint64_t position =
        std::uint64_t(FILE_HEADER_SIZE) + m_uiInfoSize + std::uint64_t(m_uiColorsUsed) * 4;
    if (m_uiDataOffset > position && !Skip(stream, m_uiDataOffset - position))
        return nullptr;

    if (!ReadRows(stream, *target))
        return nullptr;
    if (palettized)
        target->SetPalette(new NiPalette(false, entries));
    // The existing object is first involved here, after every read has succeeded.
    return Deliver(existing, target, false);
}

bool NiBMPReader::ReadRows(NiBinaryStream& stream, NiPixelData& target)
{
    const std::uint32_t w = m_uiWidth, h = m_uiHeight;
    std::uint8_t* pixels = target.GetPixels(0);

    if (m_usBitCount == 4) {
        // Two pixels share a byte and rows are padded to 4 bytes: a width of 5 needs 3 bytes and
        // reads 4.
        const std::uint32_t rowBytes = (w + 1) / 2;
        std::vector<std::uint8_t> row((rowBytes + 3) & ~3u);
        for (std::uint32_t i = 0; i < h; ++i) {
            if (!ReadBytes(stream, row.data(), static_cast<std::uint32_t>(row.size())))
                return false;
            std::uint8_t* out = pixels + std::size_t(m_bBottomUp ? h - 1 - i : i) * w;
            // The high nibble is the left pixel: 0x3A gives index 3, then 10.
            for (std::uint32_t x = 0; x < w; ++x)
                out[x] = (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
        }
        return true;
    }

    const std::uint32_t bytesPerPixel = m_usBitCount / 8;
    const std::uint32_t rowBytes = w * bytesPerPixel;
    // A 24-bit row 5 pixels wide has 15 bytes and 1 byte of padding.
    const std::uint32_t padding = ((rowBytes + 3) & ~3u) - rowBytes;
    // Without padding and with the top row first, the file layout equals the memory layout, so one
    // read fills the level.
    if (padding == 0 && !m_bBottomUp) {
        if (!ReadBytes(stream, pixels, rowBytes * h))
            return false;
    } else {
        std::uint8_t pad[4];
        for (std::uint32_t i = 0; i < h; ++i) {
            std::uint8_t* out = pixels + std::size_t(m_bBottomUp ? h - 1 - i : i) * rowBytes;
            if (!ReadBytes(stream, out, rowBytes) || !ReadBytes(stream, pad, padding))
                return false;
        }
    }

    // Files store blue, green, red (and alpha); the engine's formats red first.
    if (bytesPerPixel >= 3) {
        std::uint8_t* end = pixels + std::size_t(rowBytes) * h;
        for (std::uint8_t* p = pixels; p < end; p += bytesPerPixel)
            std::swap(p[0], p[2]);
    }
    return true;
}
