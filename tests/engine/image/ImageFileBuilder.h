// Test-side writers of small image files (bitmap, DirectDraw surface, SGI,
// Targa) and an in-memory stream to read them from, so that the reader tests
// make every file they read.
#pragma once

#include "engine/core/NiBinaryStream.h"
#include "engine/image/NiImageReader.h"
#include "support/ByteBuilder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace image_test {

// Byte builder, little- or big-endian.
struct Bytes : ByteBuilder<Bytes> {};

// A read-only stream over bytes in memory.
class MemoryStream : public NiBinaryStream {
public:
    explicit MemoryStream(std::string bytes) : m_bytes(std::move(bytes)) {}
    bool IsGood() override { return true; }
    unsigned int Read(void* buffer, unsigned int bytes) override
    {
        const std::size_t n = std::min<std::size_t>(bytes, m_bytes.size() - m_pos);
        if (n)
            std::memcpy(buffer, m_bytes.data() + m_pos, n);
        m_pos += n;
        return static_cast<unsigned int>(n);
    }
    unsigned int Write(const void*, unsigned int) override { return 0; }
    std::size_t Position() const { return m_pos; }

private:
    std::string m_bytes;
    std::size_t m_pos = 0;
};

// Reads a whole image from bytes in memory.
inline NiPointer<NiPixelData> ReadImage(NiImageReader& reader, const std::string& bytes,
                                        NiPixelData* existing = nullptr)
{
    MemoryStream stream(bytes);
    return reader.ReadPixelData(stream, existing);
}

inline bool ReadImageHeader(NiImageReader& reader, const std::string& bytes, std::uint32_t& width,
                            std::uint32_t& height, NiPixelFormat& format, bool& mipmap)
{
    MemoryStream stream(bytes);
    return reader.ReadHeader(stream, width, height, format, mipmap);
}

// Level bytes of pixel data, for comparisons.
inline std::vector<std::uint8_t> LevelBytes(const NiPixelData& data, std::uint32_t level = 0)
{
    const std::uint8_t* p = data.GetPixels(level);
    return std::vector<std::uint8_t>(p, p + data.GetSizeInBytes(level));
}

// Deterministic test pixels.
inline std::vector<std::uint8_t> Pattern(std::size_t n, std::uint32_t seed)
{
    std::vector<std::uint8_t> v(n);
    std::uint32_t x = seed * 2654435761u + 1;
    for (auto& b : v) {
        x = x * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(x >> 24);
    }
    return v;
}

// ---- Windows bitmap ----

struct BmpSpec {
    std::int32_t width = 0;
    std::int32_t height = 0; // negative: top-down
    std::uint16_t bits = 24;
    std::uint32_t compression = 0;
    std::uint32_t colorsUsed = 0;     // as stored
    std::uint32_t paletteEntries = 0; // entries actually written (blue, green, red, 0)
    std::uint32_t infoSize = 40;      // bytes beyond 40 are zero
    std::uint32_t gap = 0;            // bytes between palette and pixels, named by the offset
};

// Pixels are the engine's rows top to bottom: indices for 4 and 8 bits, RGB or
// RGBA bytes otherwise. The palette is RGB triples.
inline std::string MakeBmp(const BmpSpec& spec, const std::vector<std::uint8_t>& pixels,
                           const std::vector<std::uint8_t>& paletteRgb = {})
{
    const std::uint32_t w = static_cast<std::uint32_t>(spec.width);
    const std::uint32_t h = static_cast<std::uint32_t>(spec.height < 0 ? -spec.height : spec.height);
    const std::uint32_t rowBytes = spec.bits == 4 ? (w + 1) / 2 : w * (spec.bits / 8);
    const std::uint32_t padded = (rowBytes + 3) & ~3u;
    const std::uint32_t offset = 14 + spec.infoSize + spec.paletteEntries * 4 + spec.gap;
    Bytes b;
    b.U16(0x4D42).U32(offset + padded * h).U16(0).U16(0).U32(offset);
    b.U32(spec.infoSize)
        .U32(static_cast<std::uint32_t>(spec.width))
        .U32(static_cast<std::uint32_t>(spec.height));
    b.U16(1)
        .U16(spec.bits)
        .U32(spec.compression)
        .U32(padded * h)
        .U32(2835)
        .U32(2835)
        .U32(spec.colorsUsed)
        .U32(0);
    b.Zeros(spec.infoSize - 40);
    for (std::uint32_t i = 0; i < spec.paletteEntries; ++i) {
        const std::size_t p = std::size_t(i) * 3;
        const std::uint8_t r = p + 2 < paletteRgb.size() ? paletteRgb[p] : 0;
        const std::uint8_t g = p + 2 < paletteRgb.size() ? paletteRgb[p + 1] : 0;
        const std::uint8_t bl = p + 2 < paletteRgb.size() ? paletteRgb[p + 2] : 0;
        b.U8(bl).U8(g).U8(r).U8(0);
    }
    for (std::uint32_t i = 0; i < spec.gap; ++i)
        b.U8(0xEE);
    const std::uint32_t bpp = spec.bits / 8;
    for (std::uint32_t fileRow = 0; fileRow < h; ++fileRow) {
        const std::uint32_t y = spec.height < 0 ? fileRow : h - 1 - fileRow;
        std::string row(padded, '\0');
        for (std::uint32_t x = 0; x < w; ++x) {
            if (spec.bits == 4) {
                const std::uint8_t v = pixels[std::size_t(y) * w + x] & 0x0F;
                row[x / 2] = static_cast<char>(row[x / 2] | (x & 1 ? v : v << 4));
            } else if (spec.bits == 8) {
                row[x] = static_cast<char>(pixels[std::size_t(y) * w + x]);
            } else {
                const std::uint8_t* p = &pixels[(std::size_t(y) * w + x) * bpp];
                row[x * bpp] = static_cast<char>(p[2]);
                row[x * bpp + 1] = static_cast<char>(p[1]);
                row[x * bpp + 2] = static_cast<char>(p[0]);
                if (bpp == 4)
                    row[x * bpp + 3] = static_cast<char>(p[3]);
            }
        }
        // Padding bytes are not zero, so a reader that keeps them shows it.
        for (std::uint32_t i = rowBytes; i < padded; ++i)
            row[i] = '\x5A';
        b.Raw(row);
    }
    return b.s;
}

// ---- DirectDraw surface ----

struct DdsSpec {
    std::uint32_t width = 8;
    std::uint32_t height = 8;
    std::uint32_t flags = 0x1 | 0x2 | 0x4 | 0x1000 | 0x80000;
    std::uint32_t depth = 0;
    std::uint32_t mipmapCount = 1;
    std::uint32_t pixelFlags = 0x4;
    const char* fourCC = "DXT1";
    std::uint32_t caps = 0x1000;
    std::uint32_t caps2 = 0;
};

inline std::string MakeDds(const DdsSpec& spec, const std::vector<std::uint8_t>& data)
{
    Bytes b;
    b.U32(0x20534444).U32(124).U32(spec.flags).U32(spec.height).U32(spec.width).U32(0).U32(spec.depth);
    b.U32(spec.mipmapCount).Zeros(44);
    b.U32(32).U32(spec.pixelFlags);
    b.Raw(std::string(spec.fourCC, 4));
    b.Zeros(20).U32(spec.caps).U32(spec.caps2).Zeros(12);
    return b.Raw(data).s;
}

// ---- SGI image ----

struct SgiSpec {
    std::uint8_t storage = 0; // 0 verbatim, 1 run-length
    std::uint8_t bytesPerChannel = 1;
    std::uint16_t x = 0, y = 0, z = 3;
};

// One run-length row of samples: literal packets for changing samples, runs for
// repeats; 16-bit units with 2 bytes per channel (sample in the high byte).
inline std::string SgiRleRow(const std::uint8_t* samples, std::uint32_t n, std::uint32_t unit)
{
    Bytes b;
    auto put = [&](std::uint32_t v) {
        if (unit == 2)
            b.BE16(v);
        else
            b.U8(v);
    };
    auto sample = [&](std::uint8_t v) { put(unit == 2 ? (v << 8) | 0x11u : v); };
    std::uint32_t i = 0;
    while (i < n) {
        std::uint32_t run = 1;
        while (i + run < n && run < 127 && samples[i + run] == samples[i])
            ++run;
        if (run >= 3) {
            put(run);
            sample(samples[i]);
            i += run;
        } else {
            std::uint32_t lit = 0;
            while (i + lit < n && lit < 127 &&
                   !(i + lit + 2 < n && samples[i + lit] == samples[i + lit + 1] &&
                     samples[i + lit] == samples[i + lit + 2]))
                ++lit;
            put(0x80 | lit);
            for (std::uint32_t k = 0; k < lit; ++k)
                sample(samples[i + k]);
            i += lit;
        }
    }
    put(0);
    return b.s;
}

// Planes holds z channel planes, each y rows bottom row first, x samples a row.
inline std::string MakeSgi(const SgiSpec& spec, const std::vector<std::uint8_t>& planes)
{
    Bytes b;
    b.BE16(474).U8(spec.storage).U8(spec.bytesPerChannel).BE16(3).BE16(spec.x).BE16(spec.y).BE16(spec.z);
    b.BE32(0).BE32(255).Zeros(4).Zeros(80).BE32(0).Zeros(404);
    const std::uint32_t rows = std::uint32_t(spec.y) * spec.z;
    if (spec.storage == 0) {
        for (std::size_t i = 0; i < std::size_t(rows) * spec.x; ++i) {
            b.U8(planes[i]);
            if (spec.bytesPerChannel == 2)
                b.U8(0x33);
        }
        return b.s;
    }
    std::vector<std::string> encoded(rows);
    for (std::uint32_t r = 0; r < rows; ++r)
        encoded[r] = SgiRleRow(&planes[std::size_t(r) * spec.x], spec.x, spec.bytesPerChannel);
    std::uint32_t offset = 512 + rows * 8;
    for (std::uint32_t r = 0; r < rows; ++r) {
        b.BE32(offset);
        offset += static_cast<std::uint32_t>(encoded[r].size());
    }
    for (std::uint32_t r = 0; r < rows; ++r)
        b.BE32(static_cast<std::uint32_t>(encoded[r].size()));
    for (const std::string& e : encoded)
        b.Raw(e);
    return b.s;
}

// ---- Targa ----

struct TgaSpec {
    std::uint8_t imageType = 2;
    std::uint8_t colorMapType = 0;
    std::uint16_t colorMapFirst = 0;
    std::uint16_t colorMapLength = 0;
    std::uint8_t colorMapEntrySize = 0;
    std::uint16_t width = 0, height = 0;
    std::uint8_t depth = 24;
    bool topDown = false;
    std::string id;
};

// Run-length packets over a whole image's pixels as one sequence, so packets
// run on across row ends: runs of repeats and literal stretches of at most 128.
inline std::string TgaRle(const std::string& pixels, std::uint32_t bpp)
{
    const std::size_t n = pixels.size() / bpp;
    auto px = [&](std::size_t i) { return pixels.substr(i * bpp, bpp); };
    Bytes b;
    std::size_t i = 0;
    while (i < n) {
        std::size_t run = 1;
        while (i + run < n && run < 128 && px(i + run) == px(i))
            ++run;
        if (run >= 2) {
            b.U8(static_cast<std::uint32_t>(127 + run)).Raw(px(i));
            i += run;
        } else {
            std::size_t lit = 1;
            while (i + lit < n && lit < 128 && !(i + lit + 1 < n && px(i + lit) == px(i + lit + 1)))
                ++lit;
            b.U8(static_cast<std::uint32_t>(lit - 1)).Raw(pixels.substr(i * bpp, lit * bpp));
            i += lit;
        }
    }
    return b.s;
}

// Pixels are the file's pixel bytes in the file's order, rows as stored (bottom
// first unless topDown); the colour map holds its entries as stored.
inline std::string MakeTga(const TgaSpec& spec, const std::string& colorMap, const std::string& pixels)
{
    Bytes b;
    b.U8(static_cast<std::uint32_t>(spec.id.size())).U8(spec.colorMapType).U8(spec.imageType);
    b.U16(spec.colorMapFirst).U16(spec.colorMapLength).U8(spec.colorMapEntrySize);
    b.U16(0).U16(0).U16(spec.width).U16(spec.height).U8(spec.depth).U8(spec.topDown ? 0x20 : 0);
    b.Raw(spec.id).Raw(colorMap);
    if (spec.imageType >= 9)
        b.Raw(TgaRle(pixels, (spec.depth + 7u) / 8u));
    else
        b.Raw(pixels);
    return b.s;
}

} // namespace image_test
