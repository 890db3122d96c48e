// SGI image reader: the 512-byte big-endian header, the row tables of
// run-length files, and channel planes stored bottom row first.
#include "engine/image/NiSGIReader.h"

#include "engine/core/NiBinaryStream.h"

#include <cstring>

namespace {

constexpr std::uint32_t HEADER_SIZE = 512;
constexpr std::uint16_t MAGIC = 474;

// Reads size bytes into out, growing it only as data arrives, so that a file
// that claims more than it holds costs no more memory than it has.
bool ReadBlock(NiBinaryStream& stream, std::uint64_t size, std::vector<std::uint8_t>& out)
{
    constexpr std::uint64_t FIRST_CHUNK = 1u << 20;
    out.clear();
    while (out.size() < size) {
        const std::uint64_t have = out.size();
        std::uint64_t want = have ? have * 2 : FIRST_CHUNK;
        if (want > size)
            want = size;
        out.resize(want);
        const std::uint32_t bytes = static_cast<std::uint32_t>(want - have);
        if (stream.Read(out.data() + have, bytes) != bytes)
            return false;
    }
    return true;
}

} // namespace

bool NiSGIReader::CanReadFile(const char* extension) const
{
    static const char* const s_apcExtensions[] = {".sgi", ".rgb", ".rgba", ".int", ".inta", nullptr};
    return MatchExtension(extension, s_apcExtensions);
}

bool NiSGIReader::ReadHeader(NiBinaryStream& stream, std::uint32_t& width, std::uint32_t& height,
                             NiPixelFormat& format, bool& mipmap)
{
    std::uint8_t h[HEADER_SIZE];
    if (!ReadBytes(stream, h, sizeof(h)) || BE16(h) != MAGIC)
        return false;
    if (h[2] > 1)
        return false;
    m_bRunLength = h[2] == 1;
    m_ucBytesPerChannel = h[3];
    if (m_ucBytesPerChannel != 1 && m_ucBytesPerChannel != 2)
        return false;
    m_usXSize = BE16(h + 6);
    m_usYSize = BE16(h + 8);
    m_usZSize = BE16(h + 10);
    if (m_usZSize == 0 || m_usZSize > 4)
        return false;

    m_kFormat = (m_usZSize == 2 || m_usZSize == 4) ? NiPixelFormat::RGBA32 : NiPixelFormat::RGB24;
    if (!SizeAllowed(m_usXSize, m_usYSize, m_kFormat, 1))
        return false;

    width = m_usXSize;
    height = m_usYSize;
    format = m_kFormat;
    mipmap = false;
    return true;
}

bool NiSGIReader::DecodeRow(const std::uint8_t* in, std::uint32_t length, std::uint8_t* out,
                            std::uint32_t channel, std::uint32_t pixelBytes) const
{
    // Packets are 8-bit with 1 byte per channel, 16-bit big-endian words with 2;
    // of 16-bit samples the high byte is kept.
    const std::uint32_t unit = m_ucBytesPerChannel;
    const std::uint8_t* end = in + length;
    const std::uint32_t x = m_usXSize;
    std::uint32_t s = 0;
    std::uint8_t* p = out + channel;
    while (end - in >= static_cast<std::ptrdiff_t>(unit)) {
        const std::uint32_t header = unit == 1 ? in[0] : in[1];
        in += unit;
        std::uint32_t count = header & 0x7F;
        if (count == 0)
            break;
        if (header & 0x80) {
            if (static_cast<std::uint64_t>(end - in) < std::uint64_t(count) * unit)
                return false;
            for (; count > 0; --count, in += unit) {
                if (s < x) {
                    p[std::size_t(s) * pixelBytes] = in[0];
                    ++s;
                }
            }
        } else {
            if (end - in < static_cast<std::ptrdiff_t>(unit))
                return false;
            const std::uint8_t value = in[0];
            in += unit;
            for (; count > 0 && s < x; --count, ++s)
                p[std::size_t(s) * pixelBytes] = value;
        }
    }
    // Samples the row does not give are black (or transparent).
    for (; s < x; ++s)
        p[std::size_t(s) * pixelBytes] = 0;
    return true;
}

NiPointer<NiPixelData> NiSGIReader::ReadPixelData(NiBinaryStream& stream, NiPixelData* existing)
{
    std::uint32_t width, height;
    NiPixelFormat format;
    bool mipmap;
    if (!ReadHeader(stream, width, height, format, mipmap))
        return nullptr;

    const std::uint32_t x = m_usXSize, y = m_usYSize, z = m_usZSize, bpc = m_ucBytesPerChannel;
    const std::uint32_t rows = y * z;
    std::vector<std::uint32_t> offsets, lengths;
    std::vector<std::uint8_t> block;

    // The whole data block is read before the image is made, so a short file
    // is found before any large allocation.
    if (m_bRunLength) {
        std::vector<std::uint8_t> tables;
        if (!ReadBlock(stream, std::uint64_t(rows) * 8, tables))
            return nullptr;
        offsets.resize(rows);
        lengths.resize(rows);
        std::uint64_t total = 0;
        for (std::uint32_t i = 0; i < rows; ++i) {
            offsets[i] = BE32(&tables[4 * i]);
            lengths[i] = BE32(&tables[4 * (rows + i)]);
            total += lengths[i];
        }
        if (total > 2 * MAX_BYTES)
            return nullptr;
        const std::uint64_t base = HEADER_SIZE + std::uint64_t(rows) * 8;
        for (std::uint32_t i = 0; i < rows; ++i) {
            if (offsets[i] < base || offsets[i] - base + lengths[i] > total)
                return nullptr;
        }
        if (!ReadBlock(stream, total, block))
            return nullptr;
        for (std::uint32_t i = 0; i < rows; ++i)
            offsets[i] -= static_cast<std::uint32_t>(base);
    } else if (!ReadBlock(stream, std::uint64_t(x) * rows * bpc, block)) {
        return nullptr;
    }

    NiPointer<NiPixelData> created;
    NiPixelData* target = Target(width, height, format, 1, created);
    if (!target)
        return nullptr;

    const std::uint32_t pixelBytes = target->GetBytesPerPixel();
    std::uint8_t* pixels = target->GetPixels(0);
    const std::size_t rowBytes = std::size_t(x) * pixelBytes;
    // Channel 1 of a grey image with alpha is the alpha.
    for (std::uint32_t c = 0; c < z; ++c) {
        const std::uint32_t slot = (z == 2 && c == 1) ? 3 : c;
        for (std::uint32_t r = 0; r < y; ++r) {
            std::uint8_t* out = pixels + std::size_t(y - 1 - r) * rowBytes;
            const std::uint32_t index = c * y + r;
            if (m_bRunLength) {
                if (!DecodeRow(block.data() + offsets[index], lengths[index], out, slot, pixelBytes))
                    return nullptr;
            } else {
                const std::uint8_t* in = block.data() + std::size_t(index) * x * bpc;
                for (std::uint32_t s = 0; s < x; ++s)
                    out[std::size_t(s) * pixelBytes + slot] = in[std::size_t(s) * bpc];
            }
        }
    }

    // Grey images copy their one channel into green and blue.
    if (z <= 2) {
        std::uint8_t* end = pixels + rowBytes * y;
        for (std::uint8_t* p = pixels; p < end; p += pixelBytes)
            p[1] = p[2] = p[0];
    }
    return Deliver(existing, target, false);
}
