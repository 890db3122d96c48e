/*
 * Checks how pixel data and palettes travel through NiStream, by comparing saved bytes with
 * records built by hand and by loading good and damaged records. PixelRecord writes its header
 * fields, level table and payload from separate arguments, so a test can make any two of them
 * disagree while the rest stays consistent. The fixture compares the live object count before and
 * after each test, so an object leaked by a load, even a failed one, fails the test.
 */
#include "engine/NiEngineRegistration.h"
#include "engine/core/NiStream.h"
#include "engine/image/NiPalette.h"
#include "engine/image/NiPixelData.h"
#include "engine/render/NiRenderer.h"
#include "support/SceneFileBuilder.h"
#include "support/SceneStreamTestIO.h"
#include "support/StubRenderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using B = SceneFileBuilder;
constexpr std::uint32_t kNull = SceneFileBuilder::kNull;

using sceneio::LoadBytes;
using sceneio::SaveBytes;

// Fills the 1024 bytes of 256 four-byte entries with a pattern that wraps modulo 256, so seed 1
// gives 1, 4, 7 and reaches 0 at index 85. Different seeds give different strings, which shows up
// palettes that are swapped or read from the wrong place.
std::string EntryBytes(std::uint8_t seed)
{
    std::string bytes(1024, '\0');
    for (int i = 0; i < 1024; ++i)
        bytes[i] = static_cast<char>(seed + i * 3);
    return bytes;
}

// The eight format words of a record.
B& Format(B& b, const NiPixelFormat& f)
{
    return b.U32(f.GetFormat())
        .U32(f.GetRedMask())
        .U32(f.GetGreenMask())
        .U32(f.GetBlueMask())
        .U32(f.GetAlphaMask())
        .U32(f.GetBitsPerPixel())
        .U32(f.GetLayoutBits())
        .U32(f.GetShiftBits());
}

// A pixel-data record of one level with the given layout fields.
std::string PixelRecord(const NiPixelFormat& f, std::uint32_t palette, std::uint32_t levels,
                        std::uint32_t bpp, std::uint32_t w, std::uint32_t h, std::uint32_t total,
                        std::uint32_t dataBytes, std::uint32_t offset = 0)
{
    // At most one level entry is written, whatever the level count says, so a count such as 60000
    // promises a table that the record does not hold. Likewise the total and the number of payload
    // bytes are independent, and a record can claim more pixels than follow.
    B b;
    b.Object("NiPixelData");
    Format(b, f).Link(palette).U32(levels).U32(bpp);
    if (levels)
        b.U32(w).U32(h).U32(offset);
    b.U32(total).Bytes(std::string(dataBytes, '\x5A'));
    return b.TopLevel({0}).Build();
}

class CountingRenderer : public StubRenderer {
public:
    // Returning null means no palette record is made, so the tests measure only how often a
    // palette asks.
    NiPalette::RendererData* CreatePaletteData(NiPalette*) override
    {
        ++m_calls;
        return nullptr;
    }
    int m_calls = 0;
};

class PixelDataStreamTest : public ::testing::Test {
protected:
    // Registration comes before the count is taken, so whatever it leaves alive belongs to the
    // baseline and is not mistaken for a leak.
    void SetUp() override
    {
        NiRegisterEngineClasses();
        m_liveBefore = NiRefObject::GetTotalObjectCount();
    }
    // Runs after the test body has returned, when its local streams and smart pointers are already
    // destroyed. An object still counted here has a reference that nobody released.
    void TearDown() override { EXPECT_EQ(NiRefObject::GetTotalObjectCount(), m_liveBefore); }

    unsigned int m_liveBefore = 0;
};

} // namespace

TEST_F(PixelDataStreamTest, SavedPixelDataLoadsEqualWithItsOwnPalette)
{
    std::vector<NiPalEntry> entries(256);
    for (int i = 0; i < 256; ++i)
        entries[i] = {static_cast<std::uint8_t>(i), 2, static_cast<std::uint8_t>(255 - i), 200};
    // No level count is passed, so the full chain is made: 4 x 2, 2 x 1 and 1 x 1 at one byte a
    // pixel, 8 + 2 + 1 = 11 bytes.
    NiPointer<NiPixelData> data = new NiPixelData(4, 2, NiPixelFormat::PALA8);
    for (std::uint32_t i = 0; i < data->GetTotalSizeInBytes(); ++i)
        data->GetPixels()[i] = static_cast<std::uint8_t>(i * 5);
    data->SetPalette(new NiPalette(true, entries.data()));

    NiStream saver;
    saver.InsertObject(data);
    const std::string bytes = SaveBytes(saver);

    // The pixel data first, then its palette.
    std::string palette(reinterpret_cast<const char*>(entries.data()), 1024);
    B expected;
    expected.Object("NiPixelData");
    // After the format words come the link to object 1, the palette, then three levels and one
    // byte per pixel.
    Format(expected, NiPixelFormat::PALA8).Link(1).U32(3).U32(1);
    // Each level is a width, height and offset triple: (4, 2, 0), (2, 1, 8), (1, 1, 10). The
    // closing 11 is the total size, which is also where a fourth level would start.
    expected.U32(4).U32(2).U32(0).U32(2).U32(1).U32(8).U32(1).U32(1).U32(10).U32(11);
    std::string pixels;
    for (std::uint32_t i = 0; i < 11; ++i)
        pixels += static_cast<char>(i * 5);
    expected.Bytes(pixels).Object("NiPalette").U8(1).U32(256).Bytes(palette).TopLevel({0});
    EXPECT_EQ(bytes, expected.Build());

    NiStream loader;
    ASSERT_TRUE(LoadBytes(loader, bytes)) << NiStream::GetLastErrorMessage();
    // Only the pixel data was inserted, so the palette comes back through its link and is not
    // counted as a top-level object.
    ASSERT_EQ(loader.GetObjectCount(), 1u);
    NiPixelData* loaded = NiDynamicCast<NiPixelData>(loader.GetObjectAt(0));
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->IsSameAs(data));
    EXPECT_NE(loaded->GetPalette(), data->GetPalette());
    // The record has no revision field, so a loaded object starts at 1.
    EXPECT_EQ(loaded->GetRevision(), 1u);
    EXPECT_EQ(SaveBytes(loader), bytes);
}

// The two counts err in opposite directions. Trusting 7 would leave the reader inside the first
// palette's entries when it looks for the next record, and trusting 100000 would run past the end
// of the data. The flag byte 2 also shows that a value other than 1 reads as true.
TEST_F(PixelDataStreamTest, PaletteReadsAll256EntriesWhateverItsCountSays)
{
    // Declared before the loader, so it exists when the palettes are read and is destroyed only
    // after the loader has gone.
    CountingRenderer renderer;
    const std::string first = EntryBytes(1), second = EntryBytes(77);
    const std::string bytes = B().Object("NiPalette")
                                  .U8(2)
                                  .U32(7)
                                  .Bytes(first)
                                  .Object("NiPalette")
                                  .U8(0)
                                  .U32(100000)
                                  .Bytes(second)
                                  .TopLevel({0, 1})
                                  .Build();
    NiStream loader;
    ASSERT_TRUE(LoadBytes(loader, bytes)) << NiStream::GetLastErrorMessage();
    NiPalette* a = NiDynamicCast<NiPalette>(loader.GetObjectAt(0));
    NiPalette* b = NiDynamicCast<NiPalette>(loader.GetObjectAt(1));
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(a->GetAlpha());
    EXPECT_FALSE(b->GetAlpha());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(a->GetEntries()), 1024), first);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b->GetEntries()), 1024), second);
    // Each palette asked the renderer for its copy once it was read.
    EXPECT_EQ(renderer.m_calls, 2);
}

// Each record is meant to break one rule, and the expected code tells which check caught it. A bad
// value gives ERROR_BAD_RECORD, a plausible size that the bytes cannot satisfy gives
// ERROR_TRUNCATED, and a link to an object of the wrong class gives ERROR_BAD_LINK.
TEST_F(PixelDataStreamTest, DamagedRecordsFailTheLoad)
{
    const NiPixelFormat& rgb = NiPixelFormat::RGB24;
    NiPixelFormat dxt1, dxt5;
    dxt1.FromFormat(NiPixelFormat::FORMAT_DXT1);
    dxt5.FromFormat(NiPixelFormat::FORMAT_DXT5);
    // Both wrapping cases come to exactly 2^64 bytes, which is 0 in 64 bits and would match their
    // total of 0: 2^31 * 2^31 * 4 for RGBA32, and 2^30 * 2^30 blocks of 16 bytes for DXT5.
    struct Case {
        const char* what;
        // In the single-fault rows the other sizes agree: 16385 * 1 * 3 is 49155, so only the side
        // is out of range, and 2 * 2 * 4 is 16, so only the bytes per pixel contradict RGB24.
        std::string bytes;
        // Neighbouring rows fix the order of the checks: 100000 levels is refused as a bad value,
        // while 60000 passes that limit and fails only because the table is not there. The totals
        // 0x10000001 and 0x0FFFFFF0 differ in the same way.
        unsigned int code;
    } cases[] = {
        // Sides whose byte count passes 64 bits must not wrap to a size that fits.
        {"2^31 x 2^31 RGBA32 level of no bytes",
         PixelRecord(NiPixelFormat::RGBA32, kNull, 1, 4, 0x80000000u, 0x80000000u, 0, 0),
         NiStream::ERROR_BAD_RECORD},
        {"2^32-1 square DXT5 level of no bytes",
         PixelRecord(dxt5, kNull, 1, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0), NiStream::ERROR_BAD_RECORD},
        {"side beyond the image readers' limit", PixelRecord(rgb, kNull, 1, 3, 16385, 1, 49155, 49155),
         NiStream::ERROR_BAD_RECORD},
        {"zero side", PixelRecord(rgb, kNull, 1, 3, 0, 4, 0, 0), NiStream::ERROR_BAD_RECORD},
        {"buffer beyond the image readers' limit", PixelRecord(rgb, kNull, 1, 3, 1, 1, 0x10000001u, 3),
         NiStream::ERROR_BAD_RECORD},
        {"level larger than the buffer", PixelRecord(rgb, kNull, 1, 3, 4, 4, 47, 47),
         NiStream::ERROR_BAD_RECORD},
        {"level offset past the buffer", PixelRecord(rgb, kNull, 1, 3, 1, 1, 3, 3, 4),
         NiStream::ERROR_BAD_RECORD},
        {"bytes per pixel unlike the format", PixelRecord(rgb, kNull, 1, 4, 2, 2, 16, 16),
         NiStream::ERROR_BAD_RECORD},
        {"a hundred thousand levels", PixelRecord(rgb, kNull, 100000, 3, 1, 1, 3, 3),
         NiStream::ERROR_BAD_RECORD},
        {"total larger than the file", PixelRecord(rgb, kNull, 1, 3, 1, 1, 0x0FFFFFF0u, 3),
         NiStream::ERROR_TRUNCATED},
        {"level table larger than the file", PixelRecord(rgb, kNull, 60000, 3, 1, 1, 3, 3),
         NiStream::ERROR_TRUNCATED},
        {"palette link to pixel data", PixelRecord(rgb, 0, 1, 3, 1, 1, 3, 3), NiStream::ERROR_BAD_LINK},
        // Descriptor words that say RGB24 (3 bytes a pixel) over 1-byte pixels:
        // the converter would read three times the buffer.
        {"descriptor bytes unlike the bit count",
         PixelRecord(NiPixelFormat::FromWords(0, 0xFF, 0xFF00, 0xFF0000, 0, 8, rgb.GetLayoutBits(),
                                              rgb.GetShiftBits()),
                     kNull, 1, 1, 4, 4, 16, 16),
         NiStream::ERROR_BAD_RECORD},
        // A block-compressed kind under the RGBA32 descriptor: a 1 x 1 level
        // of 8 bytes that a same-format copy would treat as 4.
        {"descriptor kind unlike the kind",
         PixelRecord(NiPixelFormat::FromWords(NiPixelFormat::FORMAT_DXT1, 0xFF, 0xFF00, 0xFF0000, 0xFF000000u,
                                              32, NiPixelFormat::RGBA32.GetLayoutBits(),
                                              NiPixelFormat::RGBA32.GetShiftBits()),
                     kNull, 1, 0, 1, 1, 8, 8),
         NiStream::ERROR_BAD_RECORD},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NiStream loader;
        EXPECT_FALSE(LoadBytes(loader, c.bytes));
        EXPECT_EQ(NiStream::GetLastError(), c.code) << NiStream::GetLastErrorMessage();
        // The loader is still alive here, so the failed load itself must have dropped the objects
        // it had made, without waiting for the loader's destructor.
        EXPECT_EQ(NiRefObject::GetTotalObjectCount(), m_liveBefore);
    }

    // The same layouts with sound sizes load.
    NiStream loader;
    // 4 * 4 * 3 is 48, one byte more than the rejected record with 47.
    EXPECT_TRUE(LoadBytes(loader, PixelRecord(rgb, kNull, 1, 3, 4, 4, 48, 48)))
        << NiStream::GetLastErrorMessage();
    // With zero levels the record has no level table at all, and such an empty image is valid.
    EXPECT_TRUE(LoadBytes(loader, PixelRecord(rgb, kNull, 0, 3, 0, 0, 0, 0)))
        << NiStream::GetLastErrorMessage();
    NiPixelFormat raw;
    raw.FromFormat(NiPixelFormat::FORMAT_RGB24_RAW);
    // Neither format is one of the predefined constants, so the descriptor check has to accept any
    // consistent layout: 5 + 6 + 5 bits in two bytes, and 3 + 3 + 2 bits in one.
    const NiPixelFormat rgb565(0xF800, 0x7E0, 0x1F, 0, 16), rgb332(0xE0, 0x1C, 0x3, 0, 8);
    // A 1 x 1 DXT1 level still takes a whole 8-byte block, and its bytes per pixel is 0 because
    // the format is compressed.
    EXPECT_TRUE(LoadBytes(loader, PixelRecord(dxt1, kNull, 1, 0, 1, 1, 8, 8)))
        << NiStream::GetLastErrorMessage();
    EXPECT_TRUE(LoadBytes(loader, PixelRecord(raw, kNull, 1, 3, 1, 1, 3, 3)))
        << NiStream::GetLastErrorMessage();
    EXPECT_TRUE(LoadBytes(loader, PixelRecord(rgb565, kNull, 1, 2, 1, 1, 2, 2)))
        << NiStream::GetLastErrorMessage();
    EXPECT_TRUE(LoadBytes(loader, PixelRecord(rgb332, kNull, 1, 1, 1, 1, 1, 1)))
        << NiStream::GetLastErrorMessage();
}

TEST_F(PixelDataStreamTest, EveryTruncationFails)
{
    NiPointer<NiPixelData> data = new NiPixelData(2, 2, NiPixelFormat::PAL8);
    std::memset(data->GetPixels(), 3, data->GetTotalSizeInBytes());
    // The vector is a temporary, so its data pointer is valid only until the end of this
    // statement.
    data->SetPalette(new NiPalette(false, std::vector<NiPalEntry>(256).data()));
    NiStream saver;
    saver.InsertObject(data);
    const std::string full = SaveBytes(saver);
    // Steps of 7 keep the run short yet cut at every position within a four-byte word, since 0, 7,
    // 14 and 21 leave remainders 0, 3, 2 and 1. The full length itself is excluded, because that
    // load would succeed.
    for (std::size_t length = 0; length < full.size(); length += 7) {
        NiStream loader;
        EXPECT_FALSE(LoadBytes(loader, full.substr(0, length))) << length;
    }
}
