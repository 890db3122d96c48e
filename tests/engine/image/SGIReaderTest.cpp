/*
 * Builds SGI files in memory, reads them back and compares the pixels with values worked out
 * separately. Planes supplies samples in the file's own layout, one whole channel after another;
 * MakeSgi wraps them as an SgiSpec asks, and Expected turns the same planes into interleaved
 * pixels with the top row first. The hand-made file has its result written out, so it does not
 * depend on those helpers. The refusal test damages good files in single places and expects no
 * image.
 */
#include "engine/image/NiSGIReader.h"

#include "ImageFileBuilder.h"

#include <gtest/gtest.h>

using namespace image_test;

namespace {

// Channel planes with runs (first rows) and changing samples (later rows).
std::vector<std::uint8_t> Planes(std::uint32_t x, std::uint32_t y, std::uint32_t z)
{
    std::vector<std::uint8_t> random = Pattern(std::size_t(x) * y * z, x + z);
    for (std::size_t i = 0; i < random.size(); ++i) {
        // Rows are numbered through all planes, so with y = 3 the second plane starts on an odd
        // row. Even rows repeat the sample at the last multiple of five: index 7 takes index 5.
        // Such a source index only ever copies itself, so changing the vector in place is sound.
        if ((i / x) % 2 == 0)
            random[i] = random[i - i % 5];
    }
    return random;
}

// What the reader must give for those planes.
std::vector<std::uint8_t> Expected(const std::vector<std::uint8_t>& planes, std::uint32_t x, std::uint32_t y,
                                   std::uint32_t z)
{
    // Two and four channels include alpha and need four bytes per pixel; one and three do not.
    const std::uint32_t bpp = (z == 2 || z == 4) ? 4 : 3;
    std::vector<std::uint8_t> out(std::size_t(x) * y * bpp);
    for (std::uint32_t c = 0; c < z; ++c) {
        for (std::uint32_t r = 0; r < y; ++r) {
            for (std::uint32_t s = 0; s < x; ++s) {
                const std::uint8_t v = planes[(std::size_t(c) * y + r) * x + s];
                // Planes start with the bottom row, so with y = 3 plane row 0 lands in output row
                // 2.
                std::uint8_t* p = &out[(std::size_t(y - 1 - r) * x + s) * bpp];
                // The first channel of a one- or two-channel image is grey and fills red, green
                // and blue. The second channel of two is alpha and goes to byte 3, not byte 1.
                if (z <= 2 && c == 0)
                    p[0] = p[1] = p[2] = v;
                else
                    p[z == 2 ? 3 : c] = v;
            }
        }
    }
    return out;
}

// The file is taken by value, so one good file can be damaged again for the next case.
std::string PatchBE32(std::string file, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        file[at + i] = static_cast<char>(v >> (24 - 8 * i));
    return file;
}

} // namespace

TEST(SGIReaderTest, HandMadeVerbatimFileFlipsRowsAndInterleavesChannels)
{
    // 2 x 2 RGB: each plane stores its bottom row first.
    SgiSpec spec;
    spec.x = 2;
    spec.y = 2;
    spec.z = 3;
    const std::string file = MakeSgi(spec, {1, 2, 3, 4, 11, 12, 13, 14, 21, 22, 23, 24});
    NiSGIReader reader;
    NiPointer<NiPixelData> data = ReadImage(reader, file);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->GetPixelFormat(), NiPixelFormat::RGB24);
    EXPECT_EQ(LevelBytes(*data), (std::vector<std::uint8_t>{3, 13, 23, 4, 14, 24, 1, 11, 21, 2, 12, 22}));
}

TEST(SGIReaderTest, ReadsVerbatimAndRunLengthImagesOfEveryChannelCount)
{
    struct Case {
        std::uint8_t storage, bytesPerChannel;
        std::uint16_t z;
    } cases[] = {
        {0, 1, 1}, {0, 1, 2}, {0, 1, 3}, {0, 1, 4}, {0, 2, 3}, {0, 2, 2},
        {1, 1, 1}, {1, 1, 2}, {1, 1, 3}, {1, 1, 4}, {1, 2, 4}, {1, 2, 1},
    };
    const std::uint32_t x = 150, y = 3; // rows longer than one 127-sample packet
    for (const Case& c : cases) {
        SgiSpec spec;
        spec.storage = c.storage;
        spec.bytesPerChannel = c.bytesPerChannel;
        spec.x = x;
        spec.y = y;
        spec.z = c.z;
        const std::vector<std::uint8_t> planes = Planes(x, y, c.z);
        const std::string file = MakeSgi(spec, planes);
        const std::string what = "storage " + std::to_string(c.storage) + ", " +
                                 std::to_string(c.bytesPerChannel) + " bytes, " + std::to_string(c.z) +
                                 " channels";
        const NiPixelFormat format = (c.z == 2 || c.z == 4) ? NiPixelFormat::RGBA32 : NiPixelFormat::RGB24;

        NiSGIReader reader;
        std::uint32_t w = 0, h = 0;
        NiPixelFormat f;
        // Starts as true so that a header reader that leaves it unset fails the check below.
        bool mipmap = true;
        ASSERT_TRUE(ReadImageHeader(reader, file, w, h, f, mipmap)) << what;
        EXPECT_EQ(w, x) << what;
        EXPECT_EQ(h, y) << what;
        EXPECT_EQ(f, format) << what;
        EXPECT_FALSE(mipmap) << what;

        NiPointer<NiPixelData> data = ReadImage(reader, file);
        ASSERT_TRUE(data) << what;
        EXPECT_EQ(data->GetPixelFormat(), format) << what;
        // The planes hold 8-bit samples even for two-byte files, so those must come back as the
        // same 8-bit values.
        EXPECT_EQ(LevelBytes(*data), Expected(planes, x, y, c.z)) << what;
    }
}

TEST(SGIReaderTest, RunLengthRowsAreCutOrFilledToTheirWidth)
{
    // 4 x 1 grey: the row gives 6 samples (the last two are dropped); a second
    // file's row gives only 2 (the rest is black).
    auto file = [](const std::string& row) {
        Bytes b;
        // The fields take 12 bytes and the zeros fill the header to 512. One row in one channel
        // needs one offset and one length of four bytes each, so the row starts at 520.
        b.BE16(474).U8(1).U8(1).BE16(2).BE16(4).BE16(1).BE16(1).Zeros(500);
        b.BE32(520).BE32(static_cast<std::uint32_t>(row.size())).Raw(row);
        return b.s;
    };
    NiSGIReader reader;
    // 0x83 announces three literal samples, 0x03 0x09 a run of three nines, and 0 ends the row.
    // The length 7 is given because the string holds a zero byte.
    NiPointer<NiPixelData> data = ReadImage(reader, file(std::string("\x83\x01\x02\x03\x03\x09\x00", 7)));
    ASSERT_TRUE(data);
    EXPECT_EQ(LevelBytes(*data), (std::vector<std::uint8_t>{1, 1, 1, 2, 2, 2, 3, 3, 3, 9, 9, 9}));
    data = ReadImage(reader, file(std::string("\x02\x05\x00", 3)));
    ASSERT_TRUE(data);
    EXPECT_EQ(LevelBytes(*data), (std::vector<std::uint8_t>{5, 5, 5, 5, 5, 5, 0, 0, 0, 0, 0, 0}));
}

TEST(SGIReaderTest, RefusesWhatItCannotRead)
{
    SgiSpec spec;
    spec.x = 4;
    spec.y = 2;
    spec.z = 3;
    const std::string good = MakeSgi(spec, Planes(4, 2, 3));
    spec.storage = 1;
    const std::string rle = MakeSgi(spec, Planes(4, 2, 3));
    // Two rows in three channels give six entries of four bytes, so the lengths follow the offsets
    // at 536.
    const std::uint32_t tables = 512, lengths = 512 + 6 * 4;
    auto patch = [](std::string f, std::size_t at, std::uint8_t v) {
        f[at] = static_cast<char>(v);
        return f;
    };
    // A row whose literal packet claims more samples than its stored bytes hold.
    std::string overrun = rle;
    // The two tables end at 560, where the first row's packet starts. 0xFF claims 127 literal
    // samples for a row only four wide.
    overrun[512 + 48] = '\xFF';
    // Bytes 7 and 11 are the low halves of width and channel count; their high halves are already
    // zero here, so patching one byte sets the whole value.
    struct Case {
        const char* what;
        std::string file;
    } cases[] = {
        {"magic", patch(good, 1, 0xDB)},
        {"storage 2", patch(good, 2, 2)},
        {"3 bytes per channel", patch(good, 3, 3)},
        {"0 bytes per channel", patch(good, 3, 0)},
        {"5 channels", patch(good, 11, 5)},
        {"0 channels", patch(good, 11, 0)},
        {"width 0", patch(good, 7, 0)},
        {"row offset inside the tables", PatchBE32(rle, tables, 512)},
        {"row beyond the data block", PatchBE32(rle, tables + 4, 0x7FFFFFFF)},
        {"row length beyond the data block", PatchBE32(rle, lengths, 0x10000)},
        {"literal packet past its row", overrun},
        {"truncated tables", rle.substr(0, 530)},
        {"truncated run-length data", rle.substr(0, rle.size() - 1)},
        {"truncated verbatim data", good.substr(0, good.size() - 1)},
    };
    for (const Case& c : cases) {
        NiSGIReader reader;
        EXPECT_FALSE(ReadImage(reader, c.file)) << c.what;
    }
}
