/*
 * Runs the DDS reader over files built in memory, so each expectation traces back to bytes the
 * test chose. A DdsSpec gives the header fields, Pattern the block data, and MakeDds joins them;
 * ReadImageHeader and ReadImage then each open a fresh stream on those bytes. The cases cover how
 * caps and count decide the levels, which headers are refused, and when a caller's pixel data is
 * filled or replaced.
 */
#include "engine/image/NiDDSReader.h"

#include "ImageFileBuilder.h"

#include <gtest/gtest.h>

using namespace image_test;

namespace {

constexpr std::uint32_t CAPS_TEXTURE = 0x1000;
// Texture, complex and mipmap bits together. The reader is expected to honour a level count when
// the last two are both set, so the table below also tries each of them alone.
constexpr std::uint32_t CAPS_MIPMAPPED = 0x1000 | 0x8 | 0x400000;

NiPixelFormat Compressed(std::uint32_t kind)
{
    NiPixelFormat f;
    f.FromFormat(kind);
    return f;
}

} // namespace

TEST(DDSReaderTest, ReadsLevelsByCapsAndCount)
{
    // 8 x 8 has a chain of 4 levels: 8x8, 4x4, 2x2, 1x1.
    struct Case {
        const char* what;
        const char* fourCC;
        std::uint32_t kind, blockBytes;
        std::uint32_t caps, count;
        std::uint32_t levels;
        bool mipmap;
    } cases[] = {
        {"DXT1 with its chain", "DXT1", 4, 8, CAPS_MIPMAPPED, 4, 4, true},
        {"DXT3 with part of its chain", "DXT3", 5, 16, CAPS_MIPMAPPED, 2, 2, true},
        {"DXT5 with a count of 0 takes the full chain", "DXT5", 6, 16, CAPS_MIPMAPPED, 0, 4, true},
        {"mipmap caps but a count of 1", "DXT1", 4, 8, CAPS_MIPMAPPED, 1, 1, false},
        {"a count without the mipmap caps", "DXT1", 4, 8, CAPS_TEXTURE | 0x8, 4, 1, false},
        {"a count without the complex caps", "DXT5", 6, 16, CAPS_TEXTURE | 0x400000, 4, 1, false},
    };
    for (const Case& c : cases) {
        DdsSpec spec;
        spec.fourCC = c.fourCC;
        spec.caps = c.caps;
        spec.mipmapCount = c.count;
        // Blocks: 4 + 1 + 1 + 1 for the whole chain; the file always holds all
        // of it, so a reader taking too few levels still finds its data.
        const std::vector<std::uint8_t> blocks = Pattern(7 * c.blockBytes, c.kind + c.count);
        const std::string file = MakeDds(spec, blocks);

        NiDDSReader reader;
        std::uint32_t w = 0, h = 0;
        NiPixelFormat f;
        // Starts as the opposite of the expected answer, so a ReadHeader that left the flag
        // unwritten would fail the check.
        bool mipmap = !c.mipmap;
        ASSERT_TRUE(ReadImageHeader(reader, file, w, h, f, mipmap)) << c.what;
        EXPECT_EQ(w, 8u) << c.what;
        EXPECT_EQ(h, 8u) << c.what;
        EXPECT_EQ(f, Compressed(c.kind)) << c.what;
        EXPECT_EQ(mipmap, c.mipmap) << c.what;

        NiPointer<NiPixelData> data = ReadImage(reader, file);
        ASSERT_TRUE(data) << c.what;
        EXPECT_EQ(data->GetPixelFormat(), Compressed(c.kind)) << c.what;
        ASSERT_EQ(data->GetMipmapLevels(), c.levels) << c.what;
        std::vector<std::uint8_t> all;
        for (std::uint32_t i = 0; i < c.levels; ++i) {
            const std::vector<std::uint8_t> level = LevelBytes(*data, i);
            all.insert(all.end(), level.begin(), level.end());
        }
        // Compares just the levels that were read. For the DXT3 case that is 4 + 1 blocks of 16
        // bytes, the first 80 of the 112 in the file.
        EXPECT_EQ(all, std::vector<std::uint8_t>(blocks.begin(), blocks.begin() + all.size())) << c.what;
    }
}

TEST(DDSReaderTest, RefusesWhatItCannotRead)
{
    const std::vector<std::uint8_t> blocks = Pattern(7 * 8, 3);
    // Starts from a valid four-level DXT1 header and lets the case change it, so a refusal comes
    // from that change alone. Damage to finished bytes, such as the magic or a cut end, is done on
    // the returned string.
    auto with = [&](auto change) {
        DdsSpec spec;
        spec.caps = CAPS_MIPMAPPED;
        spec.mipmapCount = 4;
        change(spec);
        return MakeDds(spec, blocks);
    };
    std::string badMagic = with([](DdsSpec&) {});
    badMagic[3] = 'X';
    // The truncated file keeps 128 bytes of magic and header plus 55 of the 56 block bytes, so its
    // 1x1 level is one byte short.
    struct Case {
        const char* what;
        std::string file;
    } cases[] = {
        {"magic", badMagic},
        {"no caps flag", with([](DdsSpec& s) { s.flags &= ~0x1u; })},
        {"no height flag", with([](DdsSpec& s) { s.flags &= ~0x2u; })},
        {"no width flag", with([](DdsSpec& s) { s.flags &= ~0x4u; })},
        {"no pixel-format flag", with([](DdsSpec& s) { s.flags &= ~0x1000u; })},
        {"no linear-size flag", with([](DdsSpec& s) { s.flags &= ~0x80000u; })},
        {"a volume", with([](DdsSpec& s) {
             s.flags |= 0x20;
             s.depth = 2;
         })},
        {"no four-character code", with([](DdsSpec& s) { s.pixelFlags = 0x40; })},
        {"DXT2", with([](DdsSpec& s) { s.fourCC = "DXT2"; })},
        {"DXT4", with([](DdsSpec& s) { s.fourCC = "DXT4"; })},
        {"lower-case dxt1", with([](DdsSpec& s) { s.fourCC = "dxt1"; })},
        {"caps 0x2", with([](DdsSpec& s) { s.caps |= 0x2; })},
        {"caps 0x100", with([](DdsSpec& s) { s.caps |= 0x100; })},
        {"a cube map", with([](DdsSpec& s) { s.caps2 = 0x200 | 0xFC00; })},
        {"more levels than the chain", with([](DdsSpec& s) { s.mipmapCount = 5; })},
        {"width 0", with([](DdsSpec& s) { s.width = 0; })},
        {"height beyond the largest side", with([](DdsSpec& s) { s.height = NiImageReader::MAX_SIDE * 2; })},
        {"truncated last level", with([](DdsSpec&) {}).substr(0, 128 + 7 * 8 - 1)},
    };
    for (const Case& c : cases) {
        NiDDSReader reader;
        EXPECT_FALSE(ReadImage(reader, c.file)) << c.what;
    }
    // The depth flag with a depth of 0 is an ordinary texture.
    NiDDSReader reader;
    EXPECT_TRUE(ReadImage(reader, with([](DdsSpec& s) { s.flags |= 0x20; })));
}

TEST(DDSReaderTest, ReusesExistingPixelDataOnlyWithTheSameLevelCount)
{
    DdsSpec spec;
    spec.caps = CAPS_MIPMAPPED;
    spec.mipmapCount = 4;
    const std::vector<std::uint8_t> blocks = Pattern(7 * 8, 4);
    const std::string file = MakeDds(spec, blocks);
    NiDDSReader reader;

    NiPointer<NiPixelData> fits = new NiPixelData(8, 8, Compressed(4), 4);
    EXPECT_EQ(ReadImage(reader, file, fits), fits);
    // The 1x1 level still takes a whole 8-byte block, the last in the file, which shows that the
    // chain was filled to its end.
    EXPECT_EQ(LevelBytes(*fits, 3), std::vector<std::uint8_t>(blocks.end() - 8, blocks.end()));

    // Differs from the file just in its level count, 1 against 4, so a new object must come back.
    NiPointer<NiPixelData> oneLevel = new NiPixelData(8, 8, Compressed(4), 1);
    NiPointer<NiPixelData> got = ReadImage(reader, file, oneLevel);
    ASSERT_TRUE(got);
    EXPECT_NE(got, oneLevel);
    EXPECT_EQ(got->GetMipmapLevels(), 4u);
}
