/*
 * Tests pixel data and palettes in memory: how levels are laid out in one buffer, what copying and
 * comparing cover, and how palettes deal with their process-wide list and with renderers. Palettes
 * join the list when constructed and leave it when the last reference goes, so tests walk it from
 * the head before and after a change. A fake renderer attaches records to palettes and counts
 * creations and deletions in Counts objects that the test owns.
 */
#include "engine/image/NiPalette.h"
#include "engine/image/NiPixelData.h"
#include "engine/render/NiRenderer.h"
#include "support/StubRenderer.h"
#include "support/TempDirFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

NiPixelFormat Dxt(std::uint32_t kind)
{
    NiPixelFormat f;
    f.FromFormat(kind);
    return f;
}

// The entries all differ in their first field, so a shifted or shortened copy cannot compare equal
// by chance. Entry 255, for example, is {255, 0, 127, alpha}.
std::vector<NiPalEntry> Ramp(std::uint8_t alpha)
{
    std::vector<NiPalEntry> e(256);
    for (int i = 0; i < 256; ++i)
        e[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                static_cast<std::uint8_t>(i / 2), alpha};
    return e;
}

// Takes a snapshot in list order. The pointers hold no references, so once a palette has been
// released its old entry may only be compared, not dereferenced.
std::vector<NiPalette*> PaletteList()
{
    std::vector<NiPalette*> list;
    for (NiPalette* p = NiPalette::GetListHead(); p; p = p->GetListNext())
        list.push_back(p);
    return list;
}

// A renderer that builds one palette record per palette and counts what happens.
struct Counts {
    // Counts requests rather than records, so it can exceed the number of records built.
    int created = 0;
    int recordsDeleted = 0;
};

// Holds its counts by reference, as do its records, so the Counts object must outlive both.
class FakeRenderer : public StubRenderer {
public:
    explicit FakeRenderer(Counts& counts) : m_counts(counts) {}

    class Record : public NiPalette::RendererData {
    public:
        Record(NiRenderer* renderer, Counts& counts) : RendererData(renderer), m_counts(counts) {}
        ~Record() override { ++m_counts.recordsDeleted; }

    private:
        Counts& m_counts;
    };

    // Adds a record only when the palette has none for this renderer, which makes repeated
    // requests harmless: the count goes up, but the existing record is returned.
    NiPalette::RendererData* CreatePaletteData(NiPalette* palette) override
    {
        ++m_counts.created;
        if (!palette->FindRendererData(this))
            palette->AddRendererData(new Record(this, m_counts));
        return palette->FindRendererData(this);
    }

private:
    Counts& m_counts;
};

} // namespace

// A level count of 0 asks for the full chain, which is built only when both sides are powers of
// two: 256 x 64 gets 9 levels, 100 x 100 just one. An explicit count is followed even for other
// sides, so 100 x 100 with 3 levels gives 100, 50 and 25. A zero side gives an object without
// levels.
TEST(PixelDataTest, LevelLayouts)
{
    struct Case {
        std::uint32_t w, h, levels;
        NiPixelFormat format;
        // Compressed sizes count whole 4 x 4 blocks. A 5 x 5 image needs 2 x 2 of them, so 32
        // bytes at 8 per block or 64 at 16, and 8 x 8 with two levels needs 4 * 16 + 16 = 80.
        std::uint32_t wantLevels, wantTotal, wantBpp;
    } cases[] = {
        {256, 64, 0, NiPixelFormat::RGB24, 9,
         3 * (256 * 64 + 128 * 32 + 64 * 16 + 32 * 8 + 16 * 4 + 8 * 2 + 4 + 2 + 1), 3},
        {100, 100, 0, NiPixelFormat::RGBA32, 1, 100 * 100 * 4, 4},
        {1, 1, 0, NiPixelFormat::PAL8, 1, 1, 1},
        {5, 5, 0, Dxt(4), 1, 32, 0},
        {5, 5, 0, Dxt(5), 1, 64, 0},
        {8, 8, 2, Dxt(6), 2, 4 * 16 + 16, 0},
        {100, 100, 3, NiPixelFormat::RGBA16, 3, 2 * (100 * 100 + 50 * 50 + 25 * 25), 2},
        {0, 5, 0, NiPixelFormat::RGB24, 0, 0, 0},
    };
    for (const Case& c : cases) {
        NiPointer<NiPixelData> d = new NiPixelData(c.w, c.h, c.format, c.levels);
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        EXPECT_EQ(d->GetMipmapLevels(), c.wantLevels);
        EXPECT_EQ(d->GetTotalSizeInBytes(), c.wantTotal);
        EXPECT_EQ(d->GetBytesPerPixel(), c.wantBpp);
        EXPECT_EQ(d->GetRevision(), 1u);
        EXPECT_EQ(d->GetPalette(), nullptr);
        // Holds for the object with no levels too.
        EXPECT_EQ(d->GetOffset(0), 0u);
        // The offset table has one entry more than there are levels, so the last level's size can
        // also be found by subtraction. For 8 x 8 of kind 6 the offsets are 0, 64 and 80.
        for (std::uint32_t i = 0; i < d->GetMipmapLevels(); ++i)
            EXPECT_EQ(d->GetOffset(i + 1) - d->GetOffset(i), d->GetSizeInBytes(i));
    }

    // 512 x 8: ten levels, heights 1 from level 3 on.
    NiPointer<NiPixelData> tall = new NiPixelData(512, 8, NiPixelFormat::PAL8);
    ASSERT_EQ(tall->GetMipmapLevels(), 10u);
    const std::uint32_t heights[] = {8, 4, 2, 1, 1, 1, 1, 1, 1, 1};
    for (std::uint32_t i = 0; i < 10; ++i) {
        EXPECT_EQ(tall->GetWidth(i), 512u >> i);
        EXPECT_EQ(tall->GetHeight(i), heights[i]);
    }
    // Asking for the width one past the last level gives 0, whereas GetPixels asserts on such a
    // level.
    EXPECT_EQ(tall->GetWidth(10), 0u);
}

// 65536 * 65536 * 4 is 2^34, which cut to 32 bits would be 0. In the second case the levels after
// the first two are 1 x 1 with 4 bytes each, so the total again passes 32 bits, and the level
// count plus one would itself wrap to 0.
TEST(PixelDataTest, LayoutsBeyondThirtyTwoBitsLeaveTheObjectEmpty)
{
    NiPointer<NiPixelData> huge = new NiPixelData(65536, 65536, NiPixelFormat::RGBA32, 1);
    EXPECT_EQ(huge->GetMipmapLevels(), 0u);
    EXPECT_EQ(huge->GetTotalSizeInBytes(), 0u);
    NiPointer<NiPixelData> manyLevels = new NiPixelData(4, 4, NiPixelFormat::RGBA32, 0xFFFFFFFFu);
    EXPECT_EQ(manyLevels->GetMipmapLevels(), 0u);
}

TEST(PixelDataTest, PixelAddresses)
{
    NiPointer<NiPixelData> d = new NiPixelData(16, 8, NiPixelFormat::RGB24);
    EXPECT_EQ(d->GetPixels(1), d->GetPixels(0) + 16 * 8 * 3);
    // Level 1 is 8 x 4, so the row stride is 8 pixels, not 16: (8 * 2 + 3) * 3 is 57 bytes into
    // that level.
    EXPECT_EQ(d->GetPixel(3, 2, 1), d->GetPixels(1) + (8 * 2 + 3) * 3);
    NiPointer<NiPixelData> dxt = new NiPixelData(16, 16, Dxt(4));
    // Pixels in a compressed block have no address of their own, so the result is null.
    EXPECT_EQ(dxt->GetPixel(0, 0), nullptr);
}

using PixelDataDeathTest = TempDirTest;

// GoogleTest runs suites whose names end in DeathTest before the others. The object has one level,
// so index 1 is the first invalid one, and the expected text is the failed condition itself.
TEST_F(PixelDataDeathTest, LevelOutOfRangeIsAnAssertion)
{
    NiPointer<NiPixelData> d = new NiPixelData(4, 4, NiPixelFormat::RGBA32, 1);
    EXPECT_DEATH(d->GetPixels(1), "uiMipmapLevel < m_uiMipmapLevels");
}

TEST(PixelDataTest, CopyHasItsOwnBufferAndPalette)
{
    const auto entries = Ramp(200);
    NiPointer<NiPixelData> d = new NiPixelData(4, 2, NiPixelFormat::PALA8, 1);
    for (std::uint32_t i = 0; i < 8; ++i)
        d->GetPixels()[i] = static_cast<std::uint8_t>(i * 3);
    d->SetPalette(new NiPalette(true, entries.data()));
    // The source is marked as changed before copying, to show that the copy starts at revision 1
    // regardless.
    d->MarkAsChanged();

    const std::size_t palettesBefore = PaletteList().size();
    NiPointer<NiPixelData> copy = new NiPixelData(*d);
    // Exactly one palette was added, so the copy made its own instead of sharing the source's.
    EXPECT_EQ(PaletteList().size(), palettesBefore + 1);
    ASSERT_NE(copy->GetPalette(), nullptr);
    EXPECT_NE(copy->GetPalette(), d->GetPalette());
    EXPECT_TRUE(copy->GetPalette()->IsSameAs(d->GetPalette()));
    EXPECT_NE(copy->GetPixels(), d->GetPixels());
    EXPECT_EQ(copy->GetRevision(), 1u);
    EXPECT_TRUE(copy->IsSameAs(d));
    EXPECT_TRUE(d->IsSameAs(copy));

    // Byte 7 is the last of the 4 x 2 buffer and goes from 21 to 20, so the comparison must reach
    // the end and notice a single bit.
    copy->GetPixels()[7] ^= 1;
    EXPECT_FALSE(copy->IsSameAs(d));
}

TEST(PixelDataTest, Comparison)
{
    NiPointer<NiPixelData> a = new NiPixelData(4, 4, NiPixelFormat::RGBA32, 1);
    // Equal fill bytes everywhere leave the format, palette or level count as the only possible
    // difference.
    std::memset(a->GetPixels(), 9, a->GetTotalSizeInBytes());
    EXPECT_FALSE(a->IsSameAs(nullptr));

    // Masks differ, descriptor words agree: the same format.
    const NiPixelFormat& f = NiPixelFormat::RGBA32;
    NiPixelFormat odd = NiPixelFormat::FromWords(1, 0, 0, 0, 0, 32, f.GetLayoutBits(), f.GetShiftBits());
    NiPointer<NiPixelData> b = new NiPixelData(4, 4, odd, 1);
    std::memset(b->GetPixels(), 9, b->GetTotalSizeInBytes());
    EXPECT_TRUE(a->IsSameAs(b));

    // A palette on the other side alone is not compared; on this side it is.
    const auto entries = Ramp(255);
    b->SetPalette(new NiPalette(false, entries.data()));
    EXPECT_TRUE(a->IsSameAs(b));
    // The comparison is therefore not symmetric, and callers must mind which object they call it
    // on.
    EXPECT_FALSE(b->IsSameAs(a));

    NiPointer<NiPixelData> c = new NiPixelData(4, 4, NiPixelFormat::RGBA32, 2);
    std::memset(c->GetPixels(), 9, c->GetTotalSizeInBytes());
    EXPECT_FALSE(a->IsSameAs(c));
    EXPECT_FALSE(a->IsSameAs(b->GetPalette()));
}

TEST(PixelDataTest, DebugStrings)
{
    NiPointer<NiPixelData> d = new NiPixelData(2, 2, NiPixelFormat::RGB24);
    NiTArray<char*> lines(4);
    d->AppendDebugStrings(lines);
    ASSERT_EQ(lines.GetSize(), 4u);
    EXPECT_STREQ(lines.GetAt(0), "--- NiObject ---");
    // The count is 1 because only the local smart pointer holds the object.
    EXPECT_STREQ(lines.GetAt(2), "m_uiRefCount = 1");
    EXPECT_STREQ(lines.GetAt(3), "--- NiPixelData ---");
    NiPointer<NiPalette> p = new NiPalette(false, Ramp(0).data());
    p->AppendDebugStrings(lines);
    // Lines are appended after those already there, so the palette's four take indices 4 to 7 and
    // its class line comes last.
    EXPECT_STREQ(lines.GetAt(7), "--- NiPalette ---");
    // The strings belong to the caller and must be released with delete[], since the array only
    // holds pointers.
    for (unsigned int i = 0; i < lines.GetSize(); ++i)
        delete[] lines.GetAt(i);
}

TEST(PaletteTest, JoinsAndLeavesTheProcessWideList)
{
    const auto entries = Ramp(255);
    // Other palettes may already be alive, so the later checks are relative to this snapshot.
    const std::vector<NiPalette*> before = PaletteList();
    NiPointer<NiPalette> a = new NiPalette(false, entries.data());
    NiPointer<NiPalette> b = new NiPalette(false, entries.data());
    NiPointer<NiPalette> c = new NiPalette(true, entries.data());
    std::vector<NiPalette*> list = PaletteList();
    ASSERT_EQ(list.size(), before.size() + 3);
    EXPECT_EQ(NiPalette::GetListTail(), c);
    // New palettes are added at the tail, so the last three entries are a, b and c in order of
    // construction.
    EXPECT_EQ(list[list.size() - 3], a);

    b = nullptr; // interior
    list = PaletteList();
    EXPECT_EQ(list[list.size() - 2], a);
    // Removing b must repair the backward link as well, which walking forward from the head would
    // not reveal.
    EXPECT_EQ(c->GetListPrev(), a);
    c = nullptr; // tail
    EXPECT_EQ(NiPalette::GetListTail(), a);
    a = nullptr;
    EXPECT_EQ(PaletteList(), before);
    // If other palettes existed at the start, the tail is one of them and not null.
    if (before.empty()) {
        EXPECT_EQ(NiPalette::GetListTail(), nullptr);
    }
}

TEST(PaletteTest, ComparesAlphaAndEntries)
{
    auto entries = Ramp(255);
    NiPointer<NiPalette> a = new NiPalette(false, entries.data());
    NiPointer<NiPalette> b = new NiPalette(false, entries.data());
    EXPECT_TRUE(a->IsSameAs(b));
    EXPECT_EQ(a->GetRevision(), 1u);
    NiPointer<NiPalette> alpha = new NiPalette(true, entries.data());
    EXPECT_FALSE(a->IsSameAs(alpha));
    // Changes only the last entry, so all 256 must be compared. It also shows that a keeps its own
    // entries: had it kept the vector's pointer, it would see this change and equal the new
    // palette.
    entries[255].m_ucAlpha = 0;
    NiPointer<NiPalette> changed = new NiPalette(false, entries.data());
    EXPECT_FALSE(a->IsSameAs(changed));
    EXPECT_FALSE(a->IsSameAs(nullptr));
    NiPointer<NiPixelData> other = new NiPixelData(1, 1, NiPixelFormat::PAL8);
    EXPECT_FALSE(a->IsSameAs(other));
}

TEST(PaletteTest, EveryRendererBuildsItsRecordAndRecordsDieWithThePalette)
{
    // Declared outside the block so that they outlive the renderers and records that refer to
    // them.
    Counts counts1, counts2;
    NiPointer<NiPalette> palette;
    {
        FakeRenderer r1(counts1), r2(counts2);
        // Requires that no other renderer is registered ahead of r1, which the check for an empty
        // list at the end also relies on.
        ASSERT_EQ(NiRenderer::GetListHead()->m_pkRenderer, &r1);
        // Constructing the palette is enough to make it ask each registered renderer.
        palette = new NiPalette(false, Ramp(255).data());
        EXPECT_EQ(counts1.created, 1);
        EXPECT_EQ(counts2.created, 1);
        NiPalette::RendererData* d1 = palette->FindRendererData(&r1);
        NiPalette::RendererData* d2 = palette->FindRendererData(&r2);
        ASSERT_NE(d1, nullptr);
        ASSERT_NE(d2, nullptr);
        EXPECT_EQ(d1->GetRenderer(), &r1);

        // A dying record unlinks itself; removing an absent one changes nothing.
        delete d2;
        EXPECT_EQ(palette->FindRendererData(&r2), nullptr);
        EXPECT_EQ(palette->FindRendererData(&r1), d1);
        // The stray record was never added to the palette. Its own destructor raises the second
        // deletion count too, but only at the end of the block, after the counts have been
        // checked.
        FakeRenderer::Record stray(&r2, counts2);
        palette->RemoveRendererData(&stray);
        EXPECT_EQ(palette->FindRendererData(&r1), d1);

        palette->CreateRendererDataOnAll();
        // The first renderer was asked again but kept its record, while the second had lost its
        // record and builds a new one.
        EXPECT_EQ(counts1.created, 2);
        EXPECT_NE(palette->FindRendererData(&r2), nullptr);

        // Drops the last reference while both renderers are still alive.
        palette = nullptr;
        EXPECT_EQ(counts1.recordsDeleted, 1);
        // Two deletions for the second renderer: the record deleted by hand and its replacement.
        // The first has one, which confirms that the repeated request added no duplicate.
        EXPECT_EQ(counts2.recordsDeleted, 2);
    }
    EXPECT_EQ(NiRenderer::GetListHead(), nullptr);
    // With no renderer left, palettes are made without records.
    NiPointer<NiPalette> alone = new NiPalette(false, Ramp(1).data());
    EXPECT_EQ(alone->FindRendererData(nullptr), nullptr);
}
