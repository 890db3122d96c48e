/*
 * Keeps golden-image checks free of an image library by handling just one narrow form of PNG.
 * MatchesGolden drives the rest: it reads the stored image with ReadPng, compares it pixel by
 * pixel and saves the tested image through WritePng when they disagree. ReadPng works in three
 * passes, gathering the compressed stream from the chunks, unwrapping its stored blocks, then
 * turning the rows into packed pixels. HalvedPart stands apart and shrinks an image before it is
 * compared.
 */
#include "support/PngImage.h"

#include "foundation/VoskPngWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace {

// PNG integers are big-endian: bytes 00 00 01 02 give 258. Four bytes must be readable at p.
std::uint32_t Get32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

} // namespace

bool WritePng(const std::string& path, const TestImage& image)
{
    // The encoder gets a bare pointer without a length, so too few pixels must be refused here;
    // surplus ones are ignored.
    if (image.pixels.size() < std::size_t(image.width) * image.height)
        return false;
    const std::vector<std::uint8_t> out = VoskEncodePngRgb(image.width, image.height, image.pixels.data());
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
    return bool(f);
}

bool ReadPng(const std::string& path, TestImage& image)
{
    std::ifstream f(path, std::ios::binary);
    std::vector<std::uint8_t> in((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // A file that cannot be opened reads as empty and fails on the size test.
    if (in.size() < 8 || std::memcmp(in.data() + 1, "PNG", 3) != 0)
        return false;
    std::vector<std::uint8_t> z;
    std::size_t p = 8;
    // A chunk is length, type, n data bytes and a checksum, 12 + n in all; the checksum is not
    // verified. An IHDR of 13 bytes at 8 puts the next chunk at 33.
    while (p + 12 <= in.size()) {
        std::uint32_t n = Get32(&in[p]);
        if (p + 12 + std::size_t(n) > in.size())
            return false;
        const char* type = reinterpret_cast<const char*>(&in[p + 4]);
        if (!std::memcmp(type, "IHDR", 4) && n >= 13) {
            image.width = Get32(&in[p + 8]);
            image.height = Get32(&in[p + 12]);
            // Only 8 bits per channel and colour type 2 (RGB) pass. The size limit also bounds the
            // allocation below.
            if (in[p + 16] != 8 || in[p + 17] != 2 || image.width > 4096 || image.height > 4096)
                return false;
        } else if (!std::memcmp(type, "IDAT", 4)) {
            // One compressed stream may be split over several IDAT chunks, so their data is joined
            // before decoding.
            z.insert(z.end(), in.begin() + std::ptrdiff_t(p + 8), in.begin() + std::ptrdiff_t(p + 8 + n));
        }
        p += 12 + n;
    }
    std::vector<std::uint8_t> raw;
    // Skips the two-byte zlib header. Each block then has a flag byte, a length and the length's
    // complement, five bytes together.
    std::size_t q = 2;
    bool last = false;
    while (!last && q + 5 <= z.size()) {
        last = z[q] & 1;
        if ((z[q] >> 1) != 0)
            return false; // only stored blocks
        // Unlike the chunk lengths, this one is little-endian: 10 27 in hex means 10000 bytes.
        std::size_t n = z[q + 1] | std::size_t(z[q + 2]) << 8;
        q += 5;
        if (q + n > z.size())
            return false;
        raw.insert(raw.end(), z.begin() + std::ptrdiff_t(q), z.begin() + std::ptrdiff_t(q + n));
        q += n;
    }
    // Each row starts with a filter byte, so 4 pixels take 13 bytes. The exact match also catches
    // a stream that stopped early.
    std::size_t row = std::size_t(image.width) * 3 + 1;
    if (raw.size() != row * image.height)
        return false;
    image.pixels.assign(std::size_t(image.width) * image.height, 0);
    for (std::uint32_t y = 0; y < image.height; ++y) {
        const std::uint8_t* r = &raw[y * row];
        // Only filter 0, plain bytes, is decoded.
        if (r[0] != 0)
            return false;
        for (std::uint32_t x = 0; x < image.width; ++x)
            image.pixels[std::size_t(y) * image.width + x] =
                std::uint32_t(r[1 + x * 3]) << 16 | std::uint32_t(r[2 + x * 3]) << 8 | r[3 + x * 3];
    }
    return true;
}

TestImage HalvedPart(const TestImage& image, std::uint32_t left, std::uint32_t top, std::uint32_t width,
                     std::uint32_t height)
{
    TestImage half;
    if (left >= image.width || top >= image.height)
        return half;
    // Halving drops an odd last column or row: 9 wide from left 10 of a 15 wide image is cut to 5
    // and gives 2.
    half.width = std::min(width, image.width - left) / 2;
    half.height = std::min(height, image.height - top) / 2;
    half.pixels.reserve(std::size_t(half.width) * half.height);
    for (std::uint32_t y = 0; y < half.height; ++y)
        for (std::uint32_t x = 0; x < half.width; ++x) {
            std::uint32_t sum[3] = {};
            for (std::uint32_t dy = 0; dy < 2; ++dy)
                for (std::uint32_t dx = 0; dx < 2; ++dx) {
                    const std::uint32_t p =
                        image.pixels[std::size_t(top + 2 * y + dy) * image.width + left + 2 * x + dx];
                    sum[0] += p >> 16 & 0xFF;
                    sum[1] += p >> 8 & 0xFF;
                    sum[2] += p & 0xFF;
                }
            // The mean rounds down: 255, 255, 255 and 254 give 254.
            half.pixels.push_back((sum[0] / 4) << 16 | (sum[1] / 4) << 8 | sum[2] / 4);
        }
    return half;
}

bool MatchesGolden(const std::string& folder, const std::string& name, const TestImage& image, int tolerance,
                   std::string& why)
{
    std::string golden = std::string(KORVU_TESTS_DIR) + "/" + folder + "/golden/" + name + ".png";
    const char* update = std::getenv("KORVU_UPDATE_GOLDEN");
    if (update && std::strcmp(update, "1") == 0) {
        why = "golden written";
        return WritePng(golden, image);
    }
    TestImage expected;
    std::string actual = name + ".actual.png";
    if (!ReadPng(golden, expected)) {
        WritePng(actual, image);
        why = "no golden image " + golden + "; wrote " + actual;
        return false;
    }
    // The loop below indexes both images with one counter, so the sizes must agree first.
    if (expected.width != image.width || expected.height != image.height) {
        WritePng(actual, image);
        why = "size differs from " + golden + "; wrote " + actual;
        return false;
    }
    std::size_t bad = 0;
    std::size_t first = 0;
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        std::uint32_t a = image.pixels[i], b = expected.pixels[i];
        // A pixel counts once, however many channels are off. With tolerance 2, 0x10 against 0x13
        // differs by -3 and counts.
        for (int s = 0; s < 24; s += 8) {
            int d = int((a >> s) & 0xFF) - int((b >> s) & 0xFF);
            if (d > tolerance || d < -tolerance) {
                if (!bad)
                    first = i;
                ++bad;
                break;
            }
        }
    }
    if (bad) {
        WritePng(actual, image);
        char text[256];
        // The index is turned back into x and y: 1285 in a 640 wide image is (5, 2).
        std::snprintf(text, sizeof(text), "%zu pixels differ (first at %zu, %zu); wrote ", bad,
                      first % image.width, first / image.width);
        why = text + actual;
        return false;
    }
    return true;
}
