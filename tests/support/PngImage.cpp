#include "support/PngImage.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace {

std::uint32_t Crc(const std::uint8_t* data, std::size_t n, std::uint32_t crc = 0xFFFFFFFFu)
{
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc;
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8)
        out.push_back(std::uint8_t(v >> s));
}

std::uint32_t Get32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

void Chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data)
{
    Put32(out, std::uint32_t(data.size()));
    std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    Put32(out, Crc(out.data() + start, out.size() - start) ^ 0xFFFFFFFFu);
}

} // namespace

bool WritePng(const std::string& path, const TestImage& image)
{
    std::vector<std::uint8_t> raw;
    for (std::uint32_t y = 0; y < image.height; ++y) {
        raw.push_back(0); // no filter
        for (std::uint32_t x = 0; x < image.width; ++x) {
            std::uint32_t p = image.pixels[std::size_t(y) * image.width + x];
            raw.push_back(std::uint8_t(p >> 16));
            raw.push_back(std::uint8_t(p >> 8));
            raw.push_back(std::uint8_t(p));
        }
    }
    std::vector<std::uint8_t> z = {0x78, 0x01};
    std::size_t pos = 0;
    do {
        std::size_t n = std::min<std::size_t>(65535, raw.size() - pos);
        bool last = pos + n == raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back(std::uint8_t(n));
        z.push_back(std::uint8_t(n >> 8));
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
    std::vector<std::uint8_t> ihdr;
    Put32(ihdr, image.width);
    Put32(ihdr, image.height);
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
    Chunk(out, "IHDR", ihdr);
    Chunk(out, "IDAT", z);
    Chunk(out, "IEND", {});
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
    return bool(f);
}

bool ReadPng(const std::string& path, TestImage& image)
{
    std::ifstream f(path, std::ios::binary);
    std::vector<std::uint8_t> in((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (in.size() < 8 || std::memcmp(in.data() + 1, "PNG", 3) != 0)
        return false;
    std::vector<std::uint8_t> z;
    std::size_t p = 8;
    while (p + 12 <= in.size()) {
        std::uint32_t n = Get32(&in[p]);
        if (p + 12 + std::size_t(n) > in.size())
            return false;
        const char* type = reinterpret_cast<const char*>(&in[p + 4]);
        if (!std::memcmp(type, "IHDR", 4) && n >= 13) {
            image.width = Get32(&in[p + 8]);
            image.height = Get32(&in[p + 12]);
            if (in[p + 16] != 8 || in[p + 17] != 2 || image.width > 4096 || image.height > 4096)
                return false;
        } else if (!std::memcmp(type, "IDAT", 4)) {
            z.insert(z.end(), in.begin() + std::ptrdiff_t(p + 8), in.begin() + std::ptrdiff_t(p + 8 + n));
        }
        p += 12 + n;
    }
    std::vector<std::uint8_t> raw;
    std::size_t q = 2;
    bool last = false;
    while (!last && q + 5 <= z.size()) {
        last = z[q] & 1;
        if ((z[q] >> 1) != 0)
            return false; // only stored blocks
        std::size_t n = z[q + 1] | std::size_t(z[q + 2]) << 8;
        q += 5;
        if (q + n > z.size())
            return false;
        raw.insert(raw.end(), z.begin() + std::ptrdiff_t(q), z.begin() + std::ptrdiff_t(q + n));
        q += n;
    }
    std::size_t row = std::size_t(image.width) * 3 + 1;
    if (raw.size() != row * image.height)
        return false;
    image.pixels.assign(std::size_t(image.width) * image.height, 0);
    for (std::uint32_t y = 0; y < image.height; ++y) {
        const std::uint8_t* r = &raw[y * row];
        if (r[0] != 0)
            return false;
        for (std::uint32_t x = 0; x < image.width; ++x)
            image.pixels[std::size_t(y) * image.width + x] =
                std::uint32_t(r[1 + x * 3]) << 16 | std::uint32_t(r[2 + x * 3]) << 8 | r[3 + x * 3];
    }
    return true;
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
    if (expected.width != image.width || expected.height != image.height) {
        WritePng(actual, image);
        why = "size differs from " + golden + "; wrote " + actual;
        return false;
    }
    std::size_t bad = 0;
    std::size_t first = 0;
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        std::uint32_t a = image.pixels[i], b = expected.pixels[i];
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
        std::snprintf(text, sizeof(text), "%zu pixels differ (first at %zu, %zu); wrote ", bad,
                      first % image.width, first / image.width);
        why = text + actual;
        return false;
    }
    return true;
}
