// Seeded random mutation of small image files made here, fed to every reader:
// no crash, no read past the data, and no pixel left unwritten in an image the
// reader accepts (reading into pixel data prefilled two ways must agree).
#include "engine/NiEngineRegistration.h"
#include "engine/core/NiStream.h"
#include "engine/image/NiBMPReader.h"
#include "engine/image/NiDDSReader.h"
#include "engine/image/NiNIFImageReader.h"
#include "engine/image/NiSGIReader.h"
#include "engine/image/NiTGAReader.h"

#include "ImageFileBuilder.h"
#include "support/SceneFileBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <random>

using namespace image_test;

namespace {

struct Seed {
    std::string file;
    // Where the sizes, counts and offsets live: most mutations land here.
    std::size_t hotStart, hotEnd;
};

std::vector<Seed> BmpCorpus()
{
    std::vector<Seed> seeds;
    BmpSpec s;
    s.width = 5;
    s.height = 3;
    seeds.push_back({MakeBmp(s, Pattern(45, 1)), 0, 54});
    s.bits = 8;
    s.colorsUsed = 6;
    s.paletteEntries = 6;
    s.height = -3;
    s.gap = 3;
    std::vector<std::uint8_t> idx = Pattern(15, 2);
    for (auto& v : idx)
        v %= 6;
    seeds.push_back({MakeBmp(s, idx, Pattern(18, 3)), 0, 54});
    s.bits = 4;
    s.colorsUsed = 0;
    s.paletteEntries = 16;
    s.gap = 0;
    for (auto& v : idx)
        v %= 16;
    seeds.push_back({MakeBmp(s, idx, Pattern(48, 4)), 0, 54});
    BmpSpec t;
    t.width = 3;
    t.height = -2;
    t.bits = 32;
    t.infoSize = 56;
    t.gap = 4;
    seeds.push_back({MakeBmp(t, Pattern(24, 5)), 0, 70});
    return seeds;
}

std::vector<Seed> DdsCorpus()
{
    std::vector<Seed> seeds;
    DdsSpec s;
    s.caps = 0x401008;
    s.mipmapCount = 4;
    seeds.push_back({MakeDds(s, Pattern(56, 1)), 0, 128});
    s.width = 4;
    s.height = 12;
    s.fourCC = "DXT5";
    s.mipmapCount = 0;
    // 4 x 12 is no power-of-two square: a count of 0 gives one level of 3 blocks.
    seeds.push_back({MakeDds(s, Pattern(16 * 3, 2)), 0, 128});
    return seeds;
}

std::vector<Seed> TgaCorpus()
{
    std::vector<Seed> seeds;
    TgaSpec s;
    s.width = 5;
    s.height = 3;
    s.imageType = 10;
    std::string px;
    for (int i = 0; i < 15; ++i)
        px += std::string(3, static_cast<char>(i / 4));
    seeds.push_back({MakeTga(s, "", px), 0, 18});
    s.imageType = 11;
    s.depth = 8;
    s.topDown = true;
    s.id = "id";
    seeds.push_back({MakeTga(s, "", "aaaabcdddddefgh"), 0, 20});
    s.imageType = 9;
    s.colorMapType = 1;
    s.colorMapLength = 256;
    s.colorMapEntrySize = 16;
    s.colorMapFirst = 2;
    s.id.clear();
    std::string map;
    for (int i = 0; i < 256; ++i)
        map += std::string{static_cast<char>(i), static_cast<char>(i * 3)};
    seeds.push_back({MakeTga(s, map, "\x02\x02\x02\x05\x07\x09\x09\x09\x09\x03\x04\x05\x06\x07\x08"), 0, 18});
    TgaSpec p;
    p.width = 3;
    p.height = 2;
    p.depth = 16;
    seeds.push_back({MakeTga(p, "", std::string(12, '\x3C')), 0, 18});
    return seeds;
}

std::vector<Seed> SgiCorpus()
{
    std::vector<Seed> seeds;
    SgiSpec s;
    s.x = 6;
    s.y = 3;
    s.z = 4;
    seeds.push_back({MakeSgi(s, Pattern(72, 1)), 0, 16});
    s.storage = 1;
    s.z = 3;
    std::vector<std::uint8_t> planes = Pattern(54, 2);
    for (std::size_t i = 0; i < planes.size(); i += 2)
        planes[i] = 7;
    seeds.push_back({MakeSgi(s, planes), 0, 600});
    s.bytesPerChannel = 2;
    s.z = 2;
    seeds.push_back({MakeSgi(s, std::vector<std::uint8_t>(planes.begin(), planes.begin() + 36)), 0, 600});
    return seeds;
}

// Pixel data of a class derived from NiPixelData, stored as a fill byte.
class FuzzStoredImage : public NiPixelData {
public:
    NiDeclareTypeRecord FuzzStoredImage() : NiPixelData(3, 3, NiPixelFormat::RGBA32, 1) {}
    static NiObject* Create() { return new FuzzStoredImage; }
    void ReadFromStream(NiStream& stream) override
    {
        NiObject::ReadFromStream(stream);
        std::uint8_t fill = 0;
        stream.Read(fill);
        std::memset(GetPixels(0), fill, GetTotalSizeInBytes());
    }
    // Its record has no palette link to take.
    void ResolveLinks(NiStream&) override {}
};
NiImplementTypeRecord(FuzzStoredImage, NiPixelData);

std::vector<Seed> NifCorpus()
{
    NiRegisterEngineClasses();
    NiStream::RegisterLoader("FuzzStoredImage", FuzzStoredImage::Create);
    const std::string one = SceneFileBuilder().Object("FuzzStoredImage").U8(3).TopLevel({0}).Build();
    // A second object that mutations of the top-level list may bring up.
    const std::string two =
        SceneFileBuilder().Object("FuzzStoredImage").U8(3).StringExtraData("text").TopLevel({0}).Build();
    return {{one, 0, one.size()}, {two, 0, two.size()}};
}

// One to four random changes: bit flips, boundary values in bytes and words,
// cuts, inserted and removed stretches.
std::string Mutate(const Seed& seed, std::mt19937& rng)
{
    std::string f = seed.file;
    auto pick = [&](std::size_t limit) {
        return limit ? std::uniform_int_distribution<std::size_t>(0, limit - 1)(rng) : 0;
    };
    auto position = [&]() -> std::size_t {
        if (f.empty())
            return 0;
        const std::size_t end = std::min(seed.hotEnd, f.size());
        if (rng() % 4 != 0 && end > seed.hotStart)
            return seed.hotStart + pick(end - seed.hotStart);
        return pick(f.size());
    };
    static const std::uint32_t interesting[] = {
        0,          1,           2,           3,           4,           0x7F,   0x80,   0xFF,
        0x100,      0x3FFF,      0x4000,      0x4001,      0x7FFF,      0x8000, 0xFFFF, 0x10000,
        0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu, 0xFFFFFFFEu, 0x01000000u, 512,    1024,   16383};
    const int changes = 1 + static_cast<int>(rng() % 4);
    for (int c = 0; c < changes && !f.empty(); ++c) {
        const std::size_t at = position();
        switch (rng() % 7) {
        case 0:
            f[at] = static_cast<char>(f[at] ^ (1 << (rng() % 8)));
            break;
        case 1:
            f[at] = static_cast<char>(interesting[rng() % std::size(interesting)]);
            break;
        case 2:
        case 3: {
            const std::uint32_t v = interesting[rng() % std::size(interesting)];
            const std::size_t width = rng() % 2 ? 2 : 4;
            const bool big = rng() % 2;
            for (std::size_t i = 0; i < width && at + i < f.size(); ++i)
                f[at + i] = static_cast<char>(big ? v >> (8 * (width - 1 - i)) : v >> (8 * i));
            break;
        }
        case 4:
            f.resize(pick(f.size()));
            break;
        case 5:
            f.insert(at, std::string(1 + rng() % 16, static_cast<char>(rng())));
            break;
        default:
            f.erase(at, 1 + rng() % 16);
            break;
        }
    }
    return f;
}

struct Target {
    const char* name;
    std::function<std::unique_ptr<NiImageReader>()> make;
    std::vector<Seed> corpus;
    bool reusesExisting;
};

// Whole-buffer checksum: touches every byte the image claims to have.
std::uint32_t Checksum(const NiPixelData& data)
{
    std::uint32_t sum = 0;
    const std::uint8_t* p = data.GetPixels(0);
    for (std::uint32_t i = 0; i < data.GetTotalSizeInBytes(); ++i)
        sum = sum * 31 + p[i];
    return sum;
}

} // namespace

TEST(ImageReaderFuzzTest, MutatedFilesAreReadOrRefusedCleanly)
{
    Target targets[] = {
        {"bmp", [] { return std::make_unique<NiBMPReader>(); }, BmpCorpus(), true},
        {"dds", [] { return std::make_unique<NiDDSReader>(); }, DdsCorpus(), true},
        {"tga", [] { return std::make_unique<NiTGAReader>(); }, TgaCorpus(), true},
        {"sgi", [] { return std::make_unique<NiSGIReader>(); }, SgiCorpus(), true},
        {"nif", [] { return std::make_unique<NiNIFImageReader>(); }, NifCorpus(), false},
    };
    constexpr int ITERATIONS = 8000;
    for (Target& t : targets) {
        std::mt19937 rng(0x1EAF5EEDu);
        std::unique_ptr<NiImageReader> reader = t.make();
        // Every seed reads as it is, and every cut of it is refused, leaving
        // the caller's pixel data as it was.
        for (const Seed& seed : t.corpus) {
            NiPointer<NiPixelData> whole = ReadImage(*reader, seed.file);
            ASSERT_TRUE(whole) << t.name;
            NiPointer<NiPixelData> kept;
            std::uint32_t keptSum = 0;
            if (t.reusesExisting) {
                kept = new NiPixelData(*whole);
                std::memset(kept->GetPixels(0), 0xA5, kept->GetTotalSizeInBytes());
                keptSum = Checksum(*kept);
            }
            for (std::size_t cut = 0; cut < seed.file.size(); ++cut) {
                EXPECT_FALSE(ReadImage(*reader, seed.file.substr(0, cut), kept))
                    << t.name << " cut at " << cut;
                if (kept) {
                    ASSERT_EQ(Checksum(*kept), keptSum) << t.name << " cut at " << cut;
                }
            }
        }
        int accepted = 0;
        for (int i = 0; i < ITERATIONS; ++i) {
            const std::string file = Mutate(t.corpus[i % t.corpus.size()], rng);
            std::uint32_t w = 0, h = 0;
            NiPixelFormat format;
            bool mipmap = false;
            const bool header = ReadImageHeader(*reader, file, w, h, format, mipmap);
            NiPointer<NiPixelData> data = ReadImage(*reader, file);
            if (!data)
                continue;
            ++accepted;
            ASSERT_TRUE(header) << t.name << " iteration " << i;
            ASSERT_GE(data->GetMipmapLevels(), 1u) << t.name << " iteration " << i;
            EXPECT_EQ(data->GetWidth(0), w) << t.name << " iteration " << i;
            EXPECT_EQ(data->GetHeight(0), h) << t.name << " iteration " << i;
            EXPECT_EQ(data->GetPixelFormat(), format) << t.name << " iteration " << i;
            const std::uint32_t sum = Checksum(*data);
            if (!t.reusesExisting)
                continue;
            // Every byte of the image comes from the file: two targets filled
            // with different bytes end up equal, and equal to the first read.
            NiPointer<NiPixelData> zeros = new NiPixelData(w, h, format, data->GetMipmapLevels());
            NiPointer<NiPixelData> ones = new NiPixelData(w, h, format, data->GetMipmapLevels());
            std::memset(zeros->GetPixels(0), 0x00, zeros->GetTotalSizeInBytes());
            std::memset(ones->GetPixels(0), 0xFF, ones->GetTotalSizeInBytes());
            ASSERT_EQ(ReadImage(*reader, file, zeros), zeros) << t.name << " iteration " << i;
            ASSERT_EQ(ReadImage(*reader, file, ones), ones) << t.name << " iteration " << i;
            EXPECT_EQ(Checksum(*zeros), sum) << t.name << " iteration " << i;
            EXPECT_EQ(Checksum(*ones), sum) << t.name << " iteration " << i;
        }
        // The mutations keep some files readable, so accepted paths are fuzzed too.
        EXPECT_GT(accepted, 0) << t.name;
    }
}
