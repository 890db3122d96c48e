// Targa reader: the 18-byte header, the colour map, and rows read plain or
// run-length decoded (packets may run on into the next row) and then turned
// into the output format by the row routine the header chose.
#include "engine/image/NiTGAReader.h"

#include "engine/core/NiBinaryStream.h"

#include <cstring>

namespace {

// Decodes a Targa stream from front to back in one pass. ReadHeader checks the header and fixes
// the output format, the bytes per input pixel and the row routine; ReadColorMap must follow it,
// because the map lies between the header and the pixels. ReadPixelData then alternates ReadRow,
// which fills the row buffer, with ConvertRow, which turns that buffer into an output row. The
// members set by ReadHeader steer the later steps, and the run-length state is kept in members so
// that it survives from one row to the next.
constexpr std::uint32_t HEADER_SIZE = 18;
constexpr std::uint32_t PALETTE_SIZE = 256;
constexpr std::uint32_t MAX_COLOR_MAP_END = 16383;

// Red, green and blue of a little-endian A1R5G5B5 value, each at the top of its byte.
void Unpack555(std::uint32_t v, std::uint8_t* rgb)
{
    // The five bits land in bits 3 to 7 and the low three stay zero, so full intensity is 31 << 3
    // = 248, not 255. For example 0x7C00 gives red 248, green 0 and blue 0; bit 15 is not looked
    // at.
    rgb[0] = static_cast<std::uint8_t>(((v >> 10) & 0x1F) << 3);
    rgb[1] = static_cast<std::uint8_t>(((v >> 5) & 0x1F) << 3);
    rgb[2] = static_cast<std::uint8_t>((v & 0x1F) << 3);
}

} // namespace

bool NiTGAReader::CanReadFile(const char* extension) const
{
    static const char* const s_apcExtensions[] = {".tga", ".targa", nullptr};
    return MatchExtension(extension, s_apcExtensions);
}

bool NiTGAReader::ReadHeader(NiBinaryStream& stream, std::uint32_t& width, std::uint32_t& height,
                             NiPixelFormat& format, bool& mipmap)
{
    // A previous file may have ended in the middle of a packet; a leftover count would be spent on
    // the first row of the new one.
    m_uiPacketsLeft = 0;
    m_bRun = false;
    m_eRowRoutine = RowRoutine::NONE;

    std::uint8_t h[HEADER_SIZE];
    if (!ReadBytes(stream, h, sizeof(h)))
        return false;
    m_ucIdLength = h[0];
    m_ucColorMapType = h[1];
    m_ucImageType = h[2];
    m_usColorMapFirst = LE16(h + 3);
    m_usColorMapLength = LE16(h + 5);
    m_ucColorMapEntrySize = h[7];
    m_usXOrigin = LE16(h + 8);
    m_usYOrigin = LE16(h + 10);
    m_usWidth = LE16(h + 12);
    m_usHeight = LE16(h + 14);
    m_ucPixelDepth = h[16];
    m_ucDescriptor = h[17];
    // The id field has a length of its own and comes before the colour map, so it must be passed
    // over for the later reads to line up.
    if (!Skip(stream, m_ucIdLength))
        return false;

    // With bit 5 of the descriptor clear, the first stored row is the bottom one.
    m_bBottomUp = !(m_ucDescriptor & 0x20);
    switch (m_ucImageType) {
    case 1:
    case 2:
    case 3:
    case 9:
    case 10:
    case 11:
        break;
    default:
        return false;
    }
    // Types 9 to 11 are the run-length forms of 1 to 3, and the low three bits give the kind: 9 &
    // 7 = 1, so 1 and 9 are the colour-mapped types.
    m_bRunLength = m_ucImageType >= 9;
    m_bColorMapped = (m_ucImageType & 7) == 1;

    if (m_ucColorMapType > 1)
        return false;
    const bool hasMap = m_ucColorMapType == 1;
    // The sum is made in 32 bits, so large 16-bit values cannot wrap round and pass.
    if (hasMap && std::uint32_t(m_usColorMapFirst) + m_usColorMapLength + 1 > MAX_COLOR_MAP_END)
        return false;
    if (m_bColorMapped) {
        // The palette of the pixel data takes exactly 256 entries.
        if (!hasMap || m_usColorMapLength != PALETTE_SIZE)
            return false;
        switch (m_ucColorMapEntrySize) {
        case 8:
        case 15:
        case 16:
        case 24:
        case 32:
            break;
        default:
            return false;
        }
    }

    // In a colour-mapped image the pixel depth is only the width of an index, so the map's entry
    // size decides about alpha.
    m_bAlpha = (m_bColorMapped ? m_ucColorMapEntrySize : m_ucPixelDepth) == 32;
    if (m_bColorMapped)
        m_kFormat = m_bAlpha ? NiPixelFormat::PALA8 : NiPixelFormat::PAL8;
    else
        m_kFormat = m_bAlpha ? NiPixelFormat::RGBA32 : NiPixelFormat::RGB24;

    // Each depth has its row routine; a depth without one is refused.
    switch (m_ucPixelDepth) {
    case 4:
        // Half-byte pixels are not run-length encoded.
        if (!m_bColorMapped || m_bRunLength)
            return false;
        // Zero marks pixels smaller than a byte; ReadPixelData then counts two pixels to a byte.
        m_ucBytesPerPixel = 0;
        m_eRowRoutine = RowRoutine::INDEX4;
        break;
    case 8:
        m_ucBytesPerPixel = 1;
        m_eRowRoutine = m_bColorMapped ? RowRoutine::INDEX8 : RowRoutine::GREY8;
        break;
    case 15:
    case 16:
        m_ucBytesPerPixel = 2;
        m_eRowRoutine = m_bColorMapped ? RowRoutine::INDEX16 : RowRoutine::RGB16;
        break;
    case 24:
    case 32:
        if (m_bColorMapped)
            return false;
        m_ucBytesPerPixel = m_ucPixelDepth / 8;
        m_eRowRoutine = m_ucPixelDepth == 24 ? RowRoutine::BGR24 : RowRoutine::BGRA32;
        break;
    default:
        return false;
    }

    if (!SizeAllowed(m_usWidth, m_usHeight, m_kFormat, 1))
        return false;

    width = m_usWidth;
    height = m_usHeight;
    format = m_kFormat;
    mipmap = false;
    return true;
}

bool NiTGAReader::ReadColorMap(NiBinaryStream& stream)
{
    if (m_ucColorMapType != 1)
        return true;
    // Rounds the bits up to whole bytes: 15 bits give (15 + 7) / 8 = 2.
    const std::uint32_t entryBytes = (m_ucColorMapEntrySize + 7u) / 8u;
    // A true-colour or grey file may still carry a map; skipping it leaves the stream at the first
    // pixel.
    if (!m_bColorMapped)
        return Skip(stream, std::uint64_t(m_usColorMapLength) * entryBytes);

    // Sized for the widest entry, 4 bytes. Reading a full 256 entries relies on ReadHeader having
    // refused any other length.
    std::uint8_t raw[PALETTE_SIZE * 4];
    if (!ReadBytes(stream, raw, PALETTE_SIZE * entryBytes))
        return false;
    m_kColorTable.resize(PALETTE_SIZE);
    for (std::uint32_t i = 0; i < PALETTE_SIZE; ++i) {
        const std::uint8_t* p = raw + i * entryBytes;
        NiPalEntry& e = m_kColorTable[i];
        switch (m_ucColorMapEntrySize) {
        case 8:
            e = {p[0], p[0], p[0], 255};
            break;
        case 15:
        case 16: {
            std::uint8_t rgb[3];
            Unpack555(LE16(p), rgb);
            e = {rgb[0], rgb[1], rgb[2], 255};
            break;
        }
        case 24:
            e = {p[2], p[1], p[0], 255};
            break;
        default:
            e = {p[2], p[1], p[0], p[3]};
            break;
        }
    }
    return true;
}

bool NiTGAReader::ReadRow(NiBinaryStream& stream, std::uint32_t rowBytes)
{
    if (!m_bRunLength)
        return ReadBytes(stream, m_kRow.data(), rowBytes);

    const std::uint32_t bpp = m_ucBytesPerPixel;
    const std::uint32_t width = m_usWidth;
    std::uint8_t* out = m_kRow.data();
    std::uint32_t x = 0;
    while (x < width) {
        if (m_uiPacketsLeft == 0) {
            std::uint8_t header;
            if (!ReadBytes(stream, &header, 1))
                return false;
            m_bRun = (header & 0x80) != 0;
            // Either kind holds 1 to 128 pixels: header 0x83 is a run of 131 - 127 = 4, header
            // 0x03 is 3 + 1 = 4 separate pixels.
            m_uiPacketsLeft = m_bRun ? header - 127u : header + 1u;
            if (m_bRun && !ReadBytes(stream, m_aucRunValue, bpp))
                return false;
        }
        // Takes no more than the row still needs: with 10 pixels left in the packet and 4 in the
        // row, 6 stay for the next call.
        const std::uint32_t n = m_uiPacketsLeft < width - x ? m_uiPacketsLeft : width - x;
        std::uint8_t* dst = out + std::size_t(x) * bpp;
        if (m_bRun) {
            for (std::uint32_t i = 0; i < n; ++i, dst += bpp)
                std::memcpy(dst, m_aucRunValue, bpp);
        } else if (!ReadBytes(stream, dst, n * bpp)) {
            return false;
        }
        x += n;
        m_uiPacketsLeft -= n;
    }
    return true;
}

bool NiTGAReader::ConvertRow(std::uint8_t* out) const
{
    const std::uint8_t* in = m_kRow.data();
    const std::uint32_t width = m_usWidth;
    const std::uint8_t first = static_cast<std::uint8_t>(m_usColorMapFirst);
    switch (m_eRowRoutine) {
    case RowRoutine::INDEX4:
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint8_t nibble = (x & 1) ? (in[x >> 1] & 0x0F) : (in[x >> 1] >> 4);
            // Palette entry 0 is the map's first index, so that index is subtracted: a stored 12
            // with a first index of 10 becomes 2.
            out[x] = static_cast<std::uint8_t>(nibble - first);
        }
        return true;
    case RowRoutine::INDEX8:
        for (std::uint32_t x = 0; x < width; ++x)
            out[x] = static_cast<std::uint8_t>(in[x] - first);
        return true;
    case RowRoutine::INDEX16:
        // Indices outside the 256-entry colour map cannot be stored.
        for (std::uint32_t x = 0; x < width; ++x) {
            // An index below the first one wraps to a huge unsigned value, so the single
            // comparison refuses both ends of the range.
            const std::uint32_t index = std::uint32_t(LE16(in + 2 * x)) - m_usColorMapFirst;
            if (index >= PALETTE_SIZE)
                return false;
            out[x] = static_cast<std::uint8_t>(index);
        }
        return true;
    case RowRoutine::GREY8:
        for (std::uint32_t x = 0; x < width; ++x, out += 3)
            out[0] = out[1] = out[2] = in[x];
        return true;
    case RowRoutine::RGB16:
        for (std::uint32_t x = 0; x < width; ++x, out += 3)
            Unpack555(LE16(in + 2 * x), out);
        return true;
    case RowRoutine::BGR24:
        for (std::uint32_t x = 0; x < width; ++x, in += 3, out += 3) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
        return true;
    case RowRoutine::BGRA32:
        for (std::uint32_t x = 0; x < width; ++x, in += 4, out += 4) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            out[3] = in[3];
        }
        return true;
    case RowRoutine::NONE:
        break;
    }
    return false;
}

NiPointer<NiPixelData> NiTGAReader::ReadPixelData(NiBinaryStream& stream, NiPixelData* existing)
{
    std::uint32_t width, height;
    NiPixelFormat format;
    bool mipmap;
    if (!ReadHeader(stream, width, height, format, mipmap) || !ReadColorMap(stream))
        return nullptr;

    // At four bits an odd width needs one more half-used byte: 5 pixels take (5 + 1) / 2 = 3
    // bytes.
    const std::uint32_t rowBytes =
        m_ucBytesPerPixel ? std::uint32_t(m_ucBytesPerPixel) * width : (width + 1) / 2;
    m_kRow.resize(rowBytes);

    NiPointer<NiPixelData> created;
    NiPixelData* target = Target(width, height, format, 1, created);
    if (!target)
        return nullptr;

    const std::size_t outRowBytes = std::size_t(width) * target->GetBytesPerPixel();
    std::uint8_t* pixels = target->GetPixels(0);
    for (std::uint32_t i = 0; i < height; ++i) {
        // Rows are stored top first in the output, so in a bottom-up file of height 4 the first
        // row read goes to row 3.
        std::uint8_t* out = pixels + std::size_t(m_bBottomUp ? height - 1 - i : i) * outRowBytes;
        if (!ReadRow(stream, rowBytes) || !ConvertRow(out))
            return nullptr;
    }
    // ReadHeader chose PAL8 or PALA8 by the same m_bAlpha, so palette and pixel format agree.
    if (m_bColorMapped)
        target->SetPalette(new NiPalette(m_bAlpha, m_kColorTable.data()));
    return Deliver(existing, target, false);
}
