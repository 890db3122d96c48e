/*
 * Turns packed RGB pixels into a complete PNG file in memory. The pixels are first laid out as
 * rows with a leading filter byte, then wrapped in a zlib stream that stores them without
 * compression, and last put into header, data and end chunks, each closed by a checksum. The
 * caller's pixel buffer must hold width times height values, and the result is larger than the raw
 * picture.
 */
#include "foundation/VoskPngWriter.h"

#include "foundation/VoskCrc32.h"

#include <algorithm>
#include <cstddef>

namespace {

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8)
        out.push_back(std::uint8_t(v >> s));
}

void Chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data)
{
    Put32(out, std::uint32_t(data.size()));
    // Taken after the length, because a PNG chunk's CRC covers the type and data alone.
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    Put32(out, VoskCrc32(out.data() + start, out.size() - start));
}

} // namespace

std::vector<std::uint8_t> VoskEncodePngRgb(std::uint32_t width, std::uint32_t height,
                                           const std::uint32_t* pixels)
{
    std::vector<std::uint8_t> raw;
    raw.reserve((std::size_t(width) * 3 + 1) * height);
    for (std::uint32_t y = 0; y < height; ++y) {
        raw.push_back(0); // no filter
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint32_t v = pixels[std::size_t(y) * width + x];
            raw.push_back(std::uint8_t(v >> 16));
            raw.push_back(std::uint8_t(v >> 8));
            raw.push_back(std::uint8_t(v));
        }
    }
    // A zlib stream of stored blocks of at most 65,535 bytes, then Adler-32.
    std::vector<std::uint8_t> z = {0x78, 0x01};
    std::size_t pos = 0;
    // The loop runs at least once, so an empty picture still gets the final block a deflate stream
    // needs.
    do {
        const std::size_t n = std::min<std::size_t>(65535, raw.size() - pos);
        z.push_back(pos + n == raw.size() ? 1 : 0);
        z.push_back(std::uint8_t(n));
        z.push_back(std::uint8_t(n >> 8));
        // Stored blocks repeat their length inverted: 65535 gives FF FF, then 00 00.
        z.push_back(std::uint8_t(~n));
        z.push_back(std::uint8_t(~n >> 8));
        z.insert(z.end(), raw.begin() + std::ptrdiff_t(pos), raw.begin() + std::ptrdiff_t(pos + n));
        pos += n;
    } while (pos < raw.size());
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    Put32(z, b << 16 | a);

    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    Put32(header, width);
    Put32(header, height);
    header.insert(header.end(), {8, 2, 0, 0, 0});
    Chunk(out, "IHDR", header);
    Chunk(out, "IDAT", z);
    Chunk(out, "IEND", {});
    return out;
}
