/*
 * Checks the BMP reader against files built in memory, from the header fields to the decoded
 * pixels and palette. One file is written out byte by byte to pin down row order, padding and
 * channel order; the table of layouts then relies on MakeBmp and compares the result with the
 * pixels it was given. Refusals are made by patching or cutting a file that is otherwise good, so
 * each has a single defect. The last test covers decoding into pixel data that the caller already
 * has.
 */
#include "engine/image/NiBMPReader.h"

#include "ImageFileBuilder.h"

#include <gtest/gtest.h>

#include <climits>

using namespace image_test;

namespace {

// Patches a little-endian word into a file.
std::string Patch32(std::string file, std::size_t at, std::uint32_t v)
{
    // The file comes in by value, so the caller's good file stays intact for the next case. The
    // offset has to lie inside the file, as nothing checks it.
    for (int i = 0; i < 4; ++i)
        file[at + i] = static_cast<char>(v >> (8 * i));
    return file;
}

std::string Patch16(std::string file, std::size_t at, std::uint32_t v)
{
    file[at] = static_cast<char>(v);
    file[at + 1] = static_cast<char>(v >> 8);
    return file;
}

} // namespace

TEST(BMPReaderTest, HandMadeBottomUpFileFillsFromTheLastRow)
{
    // 2 x 2, 24 bits: the first stored row is the bottom one; rows pad to 8 bytes.
    Bytes b;
    // 0x4D42 is stored as the letters "BM". The pixels start at 54 = 14 + 40, behind both headers,
    // and 54 + 2 rows of 8 bytes make the file size 70.
    b.U16(0x4D42).U32(70).U16(0).U16(0).U32(54);
    b.U32(40).U32(2).U32(2).U16(1).U16(24).U32(0).U32(16).U32(0).U32(0).U32(0).U32(0);
    // Pixels are stored as blue, green, red. A row has 2 x 3 = 6 bytes and two of padding, whose
    // 0xAA must not turn up in the result.
    b.U8(1).U8(2).U8(3).U8(4).U8(5).U8(6).U8(0xAA).U8(0xAA);
    b.U8(7).U8(8).U8(9).U8(10).U8(11).U8(12).U8(0xAA).U8(0xAA);
    NiBMPReader reader;
    NiPointer<NiPixelData> data = ReadImage(reader, b.s);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->GetPixelFormat(), NiPixelFormat::RGB24);
    EXPECT_EQ(data->GetMipmapLevels(), 1u);
    // The second stored row is the top one, so the result starts with its first pixel 7, 8, 9
    // turned to red, green, blue: 9, 8, 7.
    EXPECT_EQ(LevelBytes(*data), (std::vector<std::uint8_t>{9, 8, 7, 12, 11, 10, 3, 2, 1, 6, 5, 4}));
    EXPECT_EQ(data->GetPalette(), nullptr);
}

TEST(BMPReaderTest, ReadsEveryLayoutItAccepts)
{
    struct Case {
        const char* what;
        std::uint16_t bits;
        std::int32_t width, height;
        std::uint32_t colorsUsed, paletteEntries, infoSize, gap;
    } cases[] = {
        {"24 bits bottom-up, odd width", 24, 5, 3, 0, 0, 40, 0},
        {"24 bits top-down", 24, 5, -3, 0, 0, 40, 0},
        {"24 bits top-down without padding", 24, 4, -3, 0, 0, 40, 0},
        {"32 bits, colours used 0, pixels at a later offset", 32, 3, 2, 0, 0, 40, 10},
        {"32 bits top-down behind a longer info header", 32, 3, -2, 0, 0, 108, 0},
        {"24 bits skips its colour table", 24, 3, 2, 2, 2, 40, 0},
        {"8 bits, 3 colours used", 8, 6, 4, 3, 3, 40, 0},
        {"8 bits, colours used 0 means 256", 8, 3, 3, 0, 256, 40, 0},
        {"8 bits with a gap before the pixels", 8, 3, -3, 5, 5, 40, 6},
        {"4 bits, odd width", 4, 5, 3, 0, 16, 40, 0},
        {"4 bits top-down behind a longer info header", 4, 7, -2, 16, 16, 124, 0},
    };
    for (const Case& c : cases) {
        const std::uint32_t w = static_cast<std::uint32_t>(c.width);
        const std::uint32_t h = static_cast<std::uint32_t>(c.height < 0 ? -c.height : c.height);
        const bool palettized = c.bits <= 8;
        // Palettized images come out with one byte per pixel, so the two pixels packed in a byte
        // of a 4-bit file are spread over two bytes.
        const std::uint32_t bpp = palettized ? 1 : c.bits / 8;
        std::vector<std::uint8_t> pixels = Pattern(std::size_t(w) * h * bpp, c.bits + w);
        if (palettized) {
            // A count of 0 stands for the full palette, 1 << 8 = 256 or 1 << 4 = 16. The remainder
            // keeps each index inside the palette that the file really has.
            const std::uint32_t colours = c.colorsUsed ? c.colorsUsed : 1u << c.bits;
            for (auto& p : pixels)
                p = static_cast<std::uint8_t>(p % colours);
        }
        const std::vector<std::uint8_t> paletteRgb = Pattern(c.paletteEntries * 3, 99);
        BmpSpec spec;
        spec.width = c.width;
        spec.height = c.height;
        spec.bits = c.bits;
        spec.colorsUsed = c.colorsUsed;
        spec.paletteEntries = c.paletteEntries;
        spec.infoSize = c.infoSize;
        spec.gap = c.gap;
        const std::string file = MakeBmp(spec, pixels, paletteRgb);

        NiBMPReader reader;
        std::uint32_t hw = 0, hh = 0;
        NiPixelFormat hf;
        // Starts as true so that the check below proves the reader sets it.
        bool mipmap = true;
        ASSERT_TRUE(ReadImageHeader(reader, file, hw, hh, hf, mipmap)) << c.what;
        EXPECT_EQ(hw, w) << c.what;
        EXPECT_EQ(hh, h) << c.what;
        EXPECT_FALSE(mipmap) << c.what;

        MemoryStream stream(file);
        NiPointer<NiPixelData> data = reader.ReadPixelData(stream, nullptr);
        ASSERT_TRUE(data) << c.what;
        // The reader has to take the padding of the last row too, and leave the stream at the end
        // of the file.
        EXPECT_EQ(stream.Position(), file.size()) << c.what;
        EXPECT_EQ(data->GetWidth(), w) << c.what;
        EXPECT_EQ(data->GetHeight(), h) << c.what;
        EXPECT_EQ(LevelBytes(*data), pixels) << c.what;
        const NiPixelFormat want = palettized     ? NiPixelFormat::PAL8
                                   : c.bits == 24 ? NiPixelFormat::RGB24
                                                  : NiPixelFormat::RGBA32;
        EXPECT_EQ(data->GetPixelFormat(), want) << c.what;
        EXPECT_EQ(hf, want) << c.what;
        if (!palettized) {
            EXPECT_EQ(data->GetPalette(), nullptr) << c.what;
            continue;
        }
        ASSERT_NE(data->GetPalette(), nullptr) << c.what;
        EXPECT_FALSE(data->GetPalette()->GetAlpha()) << c.what;
        const NiPalEntry* e = data->GetPalette()->GetEntries();
        const std::uint32_t used = c.colorsUsed ? c.colorsUsed : 1u << c.bits;
        // The palette has 256 entries whatever the file gives. With 3 colours used, entries 0 to 2
        // are opaque and 3 to 255 are zero, alpha included.
        for (std::uint32_t i = 0; i < 256; ++i) {
            if (i < used) {
                EXPECT_EQ(e[i].m_ucRed, paletteRgb[3 * i]) << c.what << " entry " << i;
                EXPECT_EQ(e[i].m_ucGreen, paletteRgb[3 * i + 1]) << c.what << " entry " << i;
                EXPECT_EQ(e[i].m_ucBlue, paletteRgb[3 * i + 2]) << c.what << " entry " << i;
                EXPECT_EQ(e[i].m_ucAlpha, 255) << c.what << " entry " << i;
            } else {
                // Entries the file does not give are zero.
                EXPECT_EQ(e[i].m_ucRed | e[i].m_ucGreen | e[i].m_ucBlue | e[i].m_ucAlpha, 0)
                    << c.what << " entry " << i;
            }
        }
    }
}

TEST(BMPReaderTest, RefusesWhatItCannotRead)
{
    BmpSpec spec;
    spec.width = 3;
    spec.height = 2;
    const std::string good = MakeBmp(spec, Pattern(18, 1));
    BmpSpec pal;
    pal.width = 3;
    pal.height = 2;
    pal.bits = 8;
    pal.paletteEntries = 256;
    const std::string good8 = MakeBmp(pal, Pattern(6, 1), Pattern(768, 2));
    // Offsets into the file: 14 is the info header size, 18 the width, 22 the height, 28 the bits
    // per pixel, 30 the compression and 46 the colours used. 0xFFFFFFFD is -3 as a signed width.
    // 0x80000000 is the lowest signed height, which has no positive counterpart, so it can't be
    // negated like other top-down heights. The palette takes 256 x 4 = 1024 bytes, so 1000 cut it
    // short.
    struct Case {
        const char* what;
        std::string file;
    } cases[] = {
        {"signature", Patch16(good, 0, 0x4E42)},
        {"16 bits per pixel", Patch16(good, 28, 16)},
        {"1 bit per pixel", Patch16(good, 28, 1)},
        {"run-length 8", Patch32(good, 30, 1)},
        {"run-length 4", Patch32(good, 30, 2)},
        {"width 0", Patch32(good, 18, 0)},
        {"negative width", Patch32(good, 18, 0xFFFFFFFD)},
        {"height 0", Patch32(good, 22, 0)},
        {"lowest height", Patch32(good, 22, 0x80000000u)},
        {"width beyond the largest side", Patch32(good, 18, NiImageReader::MAX_SIDE + 1)},
        {"core header of 12 bytes", Patch32(good, 14, 12)},
        {"more than 256 colours used", Patch32(good8, 46, 257)},
        {"truncated header", good.substr(0, 40)},
        {"truncated palette", good8.substr(0, 54 + 1000)},
        {"truncated pixels", good.substr(0, good.size() - 1)},
    };
    for (const Case& c : cases) {
        NiBMPReader reader;
        EXPECT_FALSE(ReadImage(reader, c.file)) << c.what;
    }
    // Compressions other than the run-length ones read as plain rows.
    NiBMPReader reader;
    EXPECT_TRUE(ReadImage(reader, Patch32(good, 30, 3)));
}

TEST(BMPReaderTest, WritesIntoExistingPixelDataOnlyWhenItFits)
{
    BmpSpec spec;
    spec.width = 3;
    spec.height = 2;
    const std::vector<std::uint8_t> pixels = Pattern(18, 5);
    const std::string file = MakeBmp(spec, pixels);
    NiBMPReader reader;

    NiPointer<NiPixelData> fits = new NiPixelData(3, 2, NiPixelFormat::RGB24, 1);
    NiPointer<NiPixelData> got = ReadImage(reader, file, fits);
    EXPECT_EQ(got, fits);
    EXPECT_EQ(LevelBytes(*fits), pixels);

    // The first has the same 18 bytes as the image but its sides swapped, so comparing sizes in
    // bytes wouldn't be enough. The second has the right sides and the wrong format.
    NiPointer<NiPixelData> others[] = {new NiPixelData(2, 3, NiPixelFormat::RGB24, 1),
                                       new NiPixelData(3, 2, NiPixelFormat::RGBA32, 1)};
    for (const NiPointer<NiPixelData>& other : others) {
        got = ReadImage(reader, file, other);
        ASSERT_TRUE(got);
        // Pixel data that doesn't fit isn't an error: the reader returns a new object with the
        // image.
        EXPECT_NE(got, other);
        EXPECT_EQ(LevelBytes(*got), pixels);
    }
}
