/*
 * Reads Targa files made in memory and compares them with pixels worked out alongside the stored
 * bytes. MakePicture yields both forms with the top row first, StoredRows puts the file form into
 * the row order the header announces, and ColorMap likewise yields stored map entries together
 * with the palette they stand for. MakeTga joins header, map and pixels, and the same unpacked
 * pixels serve the plain and the run-length image types. Files written byte by byte cover packets
 * that cross rows or overrun the image, and a reader used for two files in a row.
 */
#include "engine/image/NiTGAReader.h"

#include "ImageFileBuilder.h"

#include <gtest/gtest.h>

using namespace image_test;

namespace {

// A picture as the file stores each pixel (file bytes, rows top to bottom) and
// as the reader must give it back.
struct Picture {
    // One string for each pixel, so rows can be reordered without knowing how many bytes a pixel
    // takes.
    std::vector<std::string> filePixels;
    // One flat array with the top row first: one byte per pixel for an index, three for RGB, four
    // for RGBA.
    std::vector<std::uint8_t> expected;
};

// Pixel n of a w x h picture: runs of three equal pixels in the first half
// (so that packets run across row ends), all different in the second.
std::uint32_t Group(std::uint32_t n, std::uint32_t total) { return n < total / 2 ? n / 3 : n; }

// The value first is the map's starting index. It is added to what the file stores but not to what
// is expected, so the reader has to take it off again: index 20 with first 10 is stored as 30 and
// must come back as 20.
Picture MakePicture(std::uint32_t w, std::uint32_t h, std::uint8_t depth, bool colorMapped,
                    std::uint16_t first)
{
    Picture p;
    const std::uint32_t total = w * h;
    const std::vector<std::uint8_t> random = Pattern(std::size_t(total) * 4, depth);
    for (std::uint32_t n = 0; n < total; ++n) {
        // Pixels of one group share the same four source bytes. With 20 pixels, 0 to 2 are group 0
        // and 3 to 5 are group 1, which crosses the end of a five-pixel row; from pixel 10 on each
        // has its own group.
        const std::uint8_t* v = &random[std::size_t(Group(n, total)) * 4];
        std::string f;
        if (colorMapped) {
            const std::uint32_t index = v[0];
            if (depth == 8) {
                f.push_back(static_cast<char>(index + first));
            } else {
                // Stored low byte first: index 20 with first 300 gives 320, written as 0x40 0x01.
                const std::uint32_t stored = index + first;
                f.push_back(static_cast<char>(stored));
                f.push_back(static_cast<char>(stored >> 8));
            }
            p.expected.push_back(static_cast<std::uint8_t>(index));
        } else if (depth == 8) {
            f.push_back(static_cast<char>(v[0]));
            p.expected.insert(p.expected.end(), {v[0], v[0], v[0]});
        } else if (depth == 16) {
            // Five bits are kept per channel and the expected value is only shifted back, not
            // stretched to the full range, so 255 becomes 31 and then 248. The top bit is set in
            // every word and must not affect the result, which has no alpha.
            const std::uint32_t r = v[0] >> 3, g = v[1] >> 3, b = v[2] >> 3;
            const std::uint32_t word = 0x8000 | (r << 10) | (g << 5) | b;
            f.push_back(static_cast<char>(word));
            f.push_back(static_cast<char>(word >> 8));
            p.expected.insert(p.expected.end(),
                              {std::uint8_t(r << 3), std::uint8_t(g << 3), std::uint8_t(b << 3)});
        } else {
            // The file holds blue, green, red and then alpha, while the reader gives red first.
            f.push_back(static_cast<char>(v[2]));
            f.push_back(static_cast<char>(v[1]));
            f.push_back(static_cast<char>(v[0]));
            p.expected.insert(p.expected.end(), {v[0], v[1], v[2]});
            if (depth == 32) {
                f.push_back(static_cast<char>(v[3]));
                p.expected.push_back(v[3]);
            }
        }
        p.filePixels.push_back(f);
    }
    return p;
}

// The picture's pixels in the file's row order.
std::string StoredRows(const Picture& p, std::uint32_t w, std::uint32_t h, bool topDown)
{
    std::string s;
    for (std::uint32_t r = 0; r < h; ++r) {
        // In a bottom-up file of four rows the first stored row is picture row 3.
        const std::uint32_t y = topDown ? r : h - 1 - r;
        for (std::uint32_t x = 0; x < w; ++x)
            s += p.filePixels[std::size_t(y) * w + x];
    }
    return s;
}

// A colour map of 256 entries of the given size and the palette it gives.
std::string ColorMap(std::uint8_t entrySize, std::vector<NiPalEntry>& palette)
{
    const std::vector<std::uint8_t> v = Pattern(256 * 4, entrySize);
    Bytes b;
    // The caller's vector may hold entries of an earlier map; the comparison needs exactly the 256
    // added here.
    palette.clear();
    for (int i = 0; i < 256; ++i) {
        const std::uint8_t* e = &v[std::size_t(i) * 4];
        switch (entrySize) {
        case 8:
            b.U8(e[0]);
            palette.push_back({e[0], e[0], e[0], 255});
            break;
        case 16: {
            const std::uint32_t r = e[0] >> 3, g = e[1] >> 3, bl = e[2] >> 3;
            // The top bit stays clear here, yet the palette's alpha is still expected to be 255:
            // 16-bit entries count as opaque.
            b.U16((r << 10) | (g << 5) | bl);
            palette.push_back({std::uint8_t(r << 3), std::uint8_t(g << 3), std::uint8_t(bl << 3), 255});
            break;
        }
        case 24:
            b.U8(e[2]).U8(e[1]).U8(e[0]);
            palette.push_back({e[0], e[1], e[2], 255});
            break;
        // Used for 32-bit entries, the one size whose alpha comes from the file instead of being
        // fixed at 255.
        default:
            b.U8(e[2]).U8(e[1]).U8(e[0]).U8(e[3]);
            palette.push_back({e[0], e[1], e[2], e[3]});
            break;
        }
    }
    return b.s;
}

std::string Patch(std::string file, std::size_t at, std::uint8_t v)
{
    file[at] = static_cast<char>(v);
    return file;
}

} // namespace

TEST(TGAReaderTest, HandMadeFileAndRunsAcrossRows)
{
    // 2 x 2 true colour, bottom row first.
    Bytes b;
    // These 18 bytes are the whole header: no id, no colour map, image type 2, size 2 x 2, 24
    // bits. The final 0 leaves the rows bottom-up.
    b.U8(0).U8(0).U8(2).U16(0).U16(0).U8(0).U16(0).U16(0).U16(2).U16(2).U8(24).U8(0);
    // The first stored pixel, 1 2 3, is the bottom left one in blue, green, red order, so it comes
    // out third, as 3 2 1.
    b.U8(1).U8(2).U8(3).U8(4).U8(5).U8(6).U8(7).U8(8).U8(9).U8(10).U8(11).U8(12);
    NiTGAReader reader;
    NiPointer<NiPixelData> data = ReadImage(reader, b.s);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->GetPixelFormat(), NiPixelFormat::RGB24);
    EXPECT_EQ(LevelBytes(*data), (std::vector<std::uint8_t>{9, 8, 7, 12, 11, 10, 3, 2, 1, 6, 5, 4}));

    // 3 x 2 grey, run-length, top-down: a literal packet of 4 ends inside the
    // second row, a run of 5 covers the rest and runs past the image's end.
    Bytes r;
    // 0x20 in the last header byte marks the rows as top-down, so the stored order is already the
    // output order.
    r.U8(0).U8(0).U8(11).U16(0).U16(0).U8(0).U16(0).U16(0).U16(3).U16(2).U8(8).U8(0x20);
    // A packet's count is its low seven bits plus one: 3 means four literal pixels, 0x84 a run of
    // five. Only two of the six pixels are left for that run, and the surplus must be dropped
    // without failing the read.
    r.U8(3).U8(10).U8(20).U8(30).U8(40).U8(0x84).U8(99);
    data = ReadImage(reader, r.s);
    ASSERT_TRUE(data);
    EXPECT_EQ(LevelBytes(*data), (std::vector<std::uint8_t>{10, 10, 10, 20, 20, 20, 30, 30, 30, 40, 40, 40,
                                                            99, 99, 99, 99, 99, 99}));
}

TEST(TGAReaderTest, ReadsEveryImageKindPlainAndRunLength)
{
    struct Case {
        const char* what;
        std::uint8_t type, depth, entrySize;
        std::uint16_t first;
        bool topDown;
        NiPixelFormat format;
    } cases[] = {
        {"true colour 24, bottom-up", 2, 24, 0, 0, false, NiPixelFormat::RGB24},
        {"true colour 24, top-down", 2, 24, 0, 0, true, NiPixelFormat::RGB24},
        {"true colour 32", 2, 32, 0, 0, false, NiPixelFormat::RGBA32},
        {"true colour 16", 2, 16, 0, 0, true, NiPixelFormat::RGB24},
        {"true colour 15", 2, 15, 0, 0, false, NiPixelFormat::RGB24},
        {"grey", 3, 8, 0, 0, false, NiPixelFormat::RGB24},
        {"colour map of 24-bit entries", 1, 8, 24, 0, false, NiPixelFormat::PAL8},
        {"colour map of 32-bit entries", 1, 8, 32, 0, true, NiPixelFormat::PALA8},
        {"colour map of 16-bit entries from index 10", 1, 8, 16, 10, false, NiPixelFormat::PAL8},
        {"colour map of grey entries", 1, 8, 8, 0, false, NiPixelFormat::PAL8},
        {"16-bit indices", 1, 16, 24, 300, false, NiPixelFormat::PAL8},
        {"run-length colour-mapped", 9, 8, 32, 0, false, NiPixelFormat::PALA8},
        {"run-length true colour 24", 10, 24, 0, 0, false, NiPixelFormat::RGB24},
        {"run-length true colour 32, top-down", 10, 32, 0, 0, true, NiPixelFormat::RGBA32},
        {"run-length true colour 16", 10, 16, 0, 0, false, NiPixelFormat::RGB24},
        {"run-length grey", 11, 8, 0, 0, true, NiPixelFormat::RGB24},
    };
    const std::uint32_t w = 5, h = 4;
    for (const Case& c : cases) {
        // Run-length types are the plain ones plus 8, so masking with 7 maps both 1 and 9 to 1,
        // while 10 and 11 give 2 and 3.
        const bool colorMapped = (c.type & 7) == 1;
        TgaSpec spec;
        spec.imageType = c.type;
        spec.width = w;
        spec.height = h;
        spec.depth = c.depth;
        spec.topDown = c.topDown;
        // An id that is not empty makes the reader skip these bytes before it reaches the map or
        // the pixels.
        spec.id = "made by test";
        std::vector<NiPalEntry> palette;
        std::string map;
        if (colorMapped) {
            spec.colorMapType = 1;
            spec.colorMapFirst = c.first;
            spec.colorMapLength = 256;
            spec.colorMapEntrySize = c.entrySize;
            map = ColorMap(c.entrySize, palette);
        }
        // A 15-bit pixel is stored in two bytes just like a 16-bit one. MakePicture has no branch
        // for 15 and would write three bytes.
        const Picture picture = MakePicture(w, h, c.depth == 15 ? 16 : c.depth, colorMapped, c.first);
        const std::string file = MakeTga(spec, map, StoredRows(picture, w, h, c.topDown));

        NiTGAReader reader;
        std::uint32_t hw = 0, hh = 0;
        NiPixelFormat hf;
        bool mipmap = true;
        ASSERT_TRUE(ReadImageHeader(reader, file, hw, hh, hf, mipmap)) << c.what;
        EXPECT_EQ(hw, w) << c.what;
        EXPECT_EQ(hh, h) << c.what;
        EXPECT_EQ(hf, c.format) << c.what;
        EXPECT_FALSE(mipmap) << c.what;

        // The stream is kept in the test so that its position can be checked: the reader must stop
        // exactly at the end of the file, after a run-length image too.
        MemoryStream stream(file);
        NiPointer<NiPixelData> data = reader.ReadPixelData(stream, nullptr);
        ASSERT_TRUE(data) << c.what;
        EXPECT_EQ(stream.Position(), file.size()) << c.what;
        EXPECT_EQ(data->GetPixelFormat(), c.format) << c.what;
        EXPECT_EQ(LevelBytes(*data), picture.expected) << c.what;
        // Images without a colour map must carry no palette, and the checks further down would
        // dereference it.
        if (!colorMapped) {
            EXPECT_EQ(data->GetPalette(), nullptr) << c.what;
            continue;
        }
        ASSERT_NE(data->GetPalette(), nullptr) << c.what;
        // Only 32-bit entries make the palette one with alpha, matching PALA8 in the table of
        // cases.
        EXPECT_EQ(data->GetPalette()->GetAlpha(), c.entrySize == 32) << c.what;
        EXPECT_EQ(0, std::memcmp(data->GetPalette()->GetEntries(), palette.data(), 256 * sizeof(NiPalEntry)))
            << c.what;
    }
}

TEST(TGAReaderTest, RefusesWhatItCannotRead)
{
    // Only the map's bytes are used in this test; ColorMap needs somewhere to put the palette.
    std::vector<NiPalEntry> palette;
    TgaSpec mapped;
    mapped.imageType = 1;
    mapped.colorMapType = 1;
    mapped.colorMapLength = 256;
    mapped.colorMapEntrySize = 24;
    mapped.width = 4;
    mapped.height = 2;
    mapped.depth = 8;
    const std::string map = ColorMap(24, palette);
    // Eight one-byte indices for 4 x 2 pixels, all pointing at an entry that exists, so a refusal
    // comes from the damage alone.
    const std::string good = MakeTga(mapped, map, std::string(8, '\x07'));
    TgaSpec rgb;
    rgb.width = 4;
    rgb.height = 2;
    const std::string goodRgb = MakeTga(rgb, "", std::string(24, '\x07'));

    TgaSpec shortMap = mapped;
    // The map data is cut to 255 entries as well, so the file agrees with its header and only the
    // count is at issue.
    shortMap.colorMapLength = 255;
    TgaSpec farMap = mapped;
    farMap.colorMapFirst = 16383 - 256;
    TgaSpec noMap = mapped;
    noMap.colorMapType = 0;
    noMap.colorMapLength = 0;
    TgaSpec indices16 = mapped;
    indices16.depth = 16;
    // Stored index 4 now means entry 0, the value that seven of the eight pixels below use.
    indices16.colorMapFirst = 4;
    // Index 260 - 4 lies beyond the 256 entries.
    Bytes outside;
    for (int i = 0; i < 8; ++i)
        outside.U16(i == 5 ? 260 : 4);

    // Patched header bytes: 1 is the colour-map type, 2 the image type, 7 the map entry size, 12
    // and 13 the width with its low byte first, and 16 the pixel depth. The truncated id announces
    // 64 bytes in a file that ends after the header, and the truncated map has 700 of its 768
    // bytes.
    struct Case {
        const char* what;
        std::string file;
    } cases[] = {
        {"image type 0", Patch(goodRgb, 2, 0)},
        {"image type 4", Patch(goodRgb, 2, 4)},
        {"image type 32", Patch(goodRgb, 2, 32)},
        {"colour map of 255 entries", MakeTga(shortMap, map.substr(0, 255 * 3), std::string(8, '\x07'))},
        {"colour map reaching past index 16383", MakeTga(farMap, map, std::string(8, '\x07'))},
        {"colour-mapped without a colour map", MakeTga(noMap, "", std::string(8, '\x07'))},
        {"colour-map type 2", Patch(good, 1, 2)},
        {"colour-map entries of 12 bits", Patch(good, 7, 12)},
        {"pixel depth 20", Patch(goodRgb, 16, 20)},
        {"pixel depth 0", Patch(goodRgb, 16, 0)},
        {"4-bit true colour", Patch(goodRgb, 16, 4)},
        {"24-bit indices", Patch(good, 16, 24)},
        {"width 0", Patch(Patch(goodRgb, 12, 0), 13, 0)},
        {"16-bit index outside the colour map", MakeTga(indices16, map, outside.s)},
        {"truncated id", goodRgb.substr(0, 18).replace(0, 1, 1, '\x40')},
        {"truncated colour map", good.substr(0, 18 + 700)},
        {"truncated pixels", goodRgb.substr(0, goodRgb.size() - 1)},
    };
    for (const Case& c : cases) {
        NiTGAReader reader;
        EXPECT_FALSE(ReadImage(reader, c.file)) << c.what;
    }
}

TEST(TGAReaderTest, RunLengthStateStartsAfreshWithEachFile)
{
    // The first file ends inside a run of 9 that covers only 4 pixels; the
    // second file must not continue it.
    Bytes first;
    first.U8(0).U8(0).U8(11).U16(0).U16(0).U8(0).U16(0).U16(0).U16(2).U16(2).U8(8).U8(0);
    // 0x88 is a run of nine, so five pixels are still owed when the 2 x 2 image is full.
    first.U8(0x88).U8(50);
    Bytes second;
    second.U8(0).U8(0).U8(11).U16(0).U16(0).U8(0).U16(0).U16(0).U16(1).U16(1).U8(8).U8(0);
    // A literal packet of one pixel with the value 7.
    second.U8(0).U8(7);
    // One reader serves both files on purpose; a new one for the second file would hide any state
    // left behind.
    NiTGAReader reader;
    ASSERT_TRUE(ReadImage(reader, first.s));
    NiPointer<NiPixelData> data = ReadImage(reader, second.s);
    ASSERT_TRUE(data);
    // Had the old run carried on, this pixel would be 50.
    EXPECT_EQ(LevelBytes(*data), (std::vector<std::uint8_t>{7, 7, 7}));
}
