// The three track records: round trips, the old and absolute colour formats,
// truncated files and hostile counts, numbers and indices.
#include "level/TrackTestSupport.h"
#include "level/VoskWaypointSystem.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace track_test;

namespace {

// The suite hook runs once, before the first case, so the record classes are registered a single
// time for the whole suite. The cases share nothing else: each builds its own records and files.
class TrackRecordsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterRecords(); }
};

// Copies the bytes as they lie in memory. The size is passed on, so zero bytes inside the data do
// not end the string.
std::string Bytes(const void* data, std::size_t size)
{
    return std::string(static_cast<const char*>(data), size);
}

// Replaces the record payload (everything the record writes after its base
// object) of a saved file; the payload must occur once.
std::string Patch(const std::string& file, const std::string& payload, const std::string& replacement)
{
    // EXPECT is used here because gtest's ASSERT macros cannot stand in a function that returns a
    // value.
    const std::size_t at = file.find(payload);
    EXPECT_NE(at, std::string::npos);
    // Searching again from one byte further on also catches an overlapping second match. With two
    // matches the patch might land on the wrong one and the case would test something else.
    EXPECT_EQ(file.find(payload, at + 1), std::string::npos);
    std::string out = file;
    out.replace(at, payload.size(), replacement);
    return out;
}

// The same for the payload of a record that is the file's last: it ends
// before the 8-byte list of top-level objects.
std::string PatchLast(const std::string& file, std::size_t payloadSize, const std::string& replacement)
{
    // With a 100-byte file and a payload of 4, end is 92: bytes 0 to 87 are kept, 88 to 91
    // replaced and the last 8 appended again. The file must hold at least payloadSize + 8 bytes,
    // because the subtraction is unsigned.
    const std::size_t end = file.size() - 8;
    return file.substr(0, end - payloadSize) + replacement + file.substr(end);
}

// Cuts the file at each length from 0 to one byte short of whole, so a read that runs out of data
// must fail the load wherever it happens. The work grows with the square of the file size, so
// callers pass small files.
void ExpectEveryPrefixFails(const std::string& bytes)
{
    for (std::size_t n = 0; n < bytes.size(); ++n)
        EXPECT_FALSE(Load(bytes.substr(0, n)).Get()) << "prefix " << n;
}

// Builds three waypoints whose numbers equal their places, so GetAt(i) can be compared with i
// after loading. The waypoints are handed over as raw pointers and are not deleted here.
NiPointer<NiVoskWaypointsStreamable> ChainRecord()
{
    NiPointer<NiVoskWaypointsStreamable> record = new NiVoskWaypointsStreamable;
    CVoskGameObjectWaypoint* w[3];
    for (int i = 0; i < 3; ++i) {
        w[i] = new CVoskGameObjectWaypoint;
        w[i]->m_sNumber = static_cast<std::int16_t>(i);
        // Gives chunks 0, 0, 1, while the road sides below run 0, 1, 0, so two fields swapped in
        // the file would show.
        w[i]->m_sChunk = static_cast<std::int16_t>(i / 2);
        w[i]->m_cRoad = static_cast<std::int8_t>(i % 2);
        w[i]->m_usFlags = static_cast<std::uint16_t>(0x401 + i);
        w[i]->m_kPosition = NiPoint3(10.0f * i, 5.0f, 1.5f);
        record->AddWaypoint(w[i]);
    }
    w[0]->m_pkNext = w[1];
    w[1]->m_pkNext = w[2];
    w[1]->m_pkPrev = w[0];
    w[2]->m_pkPrev = w[1];
    // A side link without a counterpart: w[2] gets no link back, so a loader that insisted on
    // pairs or made them up would be noticed.
    w[0]->m_pkLeft = w[2];
    return record;
}

} // namespace

TEST_F(TrackRecordsTest, WaypointsRoundTripWithLinksAndFields)
{
    // The temporary smart pointer keeps the record alive until Save has returned.
    const std::string bytes = Save(ChainRecord());
    // The smart pointer has to stay in scope: back below is a plain pointer, and the stream inside
    // Load is gone by now.
    NiPointer<NiObject> backHeld = Load(bytes);
    auto* back = NiDynamicCast<NiVoskWaypointsStreamable>(backHeld.Get());
    ASSERT_TRUE(back);
    ASSERT_EQ(back->GetCount(), 3u);
    for (std::uint32_t i = 0; i < 3; ++i) {
        const CVoskGameObjectWaypoint* w = back->GetAt(i);
        EXPECT_EQ(w->m_sNumber, static_cast<std::int16_t>(i));
        EXPECT_EQ(w->m_sChunk, static_cast<std::int16_t>(i / 2));
        EXPECT_EQ(w->m_cRoad, static_cast<std::int8_t>(i % 2));
        EXPECT_EQ(w->m_usFlags, 0x401 + i);
        EXPECT_EQ(w->m_kPosition, NiPoint3(10.0f * i, 5.0f, 1.5f));
    }
    EXPECT_EQ(back->GetAt(0)->m_pkNext, back->GetAt(1));
    EXPECT_EQ(back->GetAt(1)->m_pkNext, back->GetAt(2));
    EXPECT_EQ(back->GetAt(2)->m_pkPrev, back->GetAt(1));
    EXPECT_EQ(back->GetAt(0)->m_pkLeft, back->GetAt(2));
    EXPECT_EQ(back->GetAt(2)->m_pkNext, nullptr);
    // Saving the loaded record again must give the same bytes, which also covers links and fields
    // that are not compared one by one above.
    EXPECT_EQ(Save(back), bytes);
    ExpectEveryPrefixFails(bytes);
}

TEST_F(TrackRecordsTest, WaypointForwardLinkIsFilledByTheLaterRecordAndHighBitsAreDropped)
{
    NiPointer<NiVoskWaypointsStreamable> empty = new NiVoskWaypointsStreamable;
    const std::string emptyFile = Save(empty);
    // Record 0 links next to 5 before record 5 exists; record 5 fills it in.
    std::int32_t records[2][11] = {{0, 0x7FFFF, 0x1FF, 3, 0, 0, 0, 5, -1, -1, -1},
                                   {5, 2, 1, 4, 0, 0, 0, -1, -1, -1, 0}};
    // Each record is eleven 32-bit words: number, flags, road, chunk, three for the position, then
    // the next, left, right and previous links, with -1 for no link. Two records make 88 bytes.
    std::string payload = Bytes(&records, sizeof(records));
    const std::int32_t two = 2;
    // An empty record's payload is just its 4-byte count, so those 4 bytes give way to a count of
    // 2 and the two records.
    std::string file = PatchLast(emptyFile, 4, Bytes(&two, 4) + payload);
    NiPointer<NiObject> backHeld = Load(file);
    auto* back = NiDynamicCast<NiVoskWaypointsStreamable>(backHeld.Get());
    ASSERT_TRUE(back);
    // Two records give six waypoints: number 5 needs slots 0 to 5, and slots 1 to 4 are filled
    // with placeholders.
    ASSERT_EQ(back->GetCount(), 6u);
    EXPECT_EQ(back->GetAt(0)->m_pkNext, back->GetAt(5));
    // The placeholder made for the link has taken on the later record's number, and the link
    // checked above still points to it.
    EXPECT_EQ(back->GetAt(5)->m_sNumber, 5);
    EXPECT_EQ(back->GetAt(5)->m_pkPrev, back->GetAt(0));
    // 0x7FFFF keeps its low 11 bits only. A plain cut to 16 bits would have left 0xFFFF.
    EXPECT_EQ(back->GetAt(0)->m_usFlags, 0x7FF);
    EXPECT_EQ(back->GetAt(0)->m_cRoad, -1);   // low byte 0xFF
    EXPECT_EQ(back->GetAt(3)->m_sNumber, -1); // a placeholder
}

TEST_F(TrackRecordsTest, HostileWaypointRecordsFailTheLoad)
{
    NiPointer<NiVoskWaypointsStreamable> empty = new NiVoskWaypointsStreamable;
    const std::string emptyFile = Save(empty);
    // One record follows the count in each case, even where the count claims a million or -1, so
    // the count itself is also tested against the data present.
    struct Case {
        const char* what;
        std::int32_t count;
        // The same eleven words as in the case before: number, flags, road, chunk, position, next,
        // left, right, previous. Each row breaks one rule and leaves the rest valid.
        std::int32_t record[11];
    } cases[] = {
        {"number above 32767", 1, {32768, 0, 0, 0, 0, 0, 0, -1, -1, -1, -1}},
        {"number two billion", 1, {2000000000, 0, 0, 0, 0, 0, 0, -1, -1, -1, -1}},
        {"number below -1", 1, {-2, 0, 0, 0, 0, 0, 0, -1, -1, -1, -1}},
        {"link above 32767", 1, {0, 0, 0, 0, 0, 0, 0, 40000, -1, -1, -1}},
        {"link below -1", 1, {0, 0, 0, 0, 0, 0, 0, -1, -1, -1, -7}},
        {"chunk outside 16 bits", 1, {0, 0, 0, 70000, 0, 0, 0, -1, -1, -1, -1}},
        {"count past the data", 1000000, {0, 0, 0, 0, 0, 0, 0, -1, -1, -1, -1}},
        {"negative count", -1, {0, 0, 0, 0, 0, 0, 0, -1, -1, -1, -1}},
        {"its own left neighbour", 1, {0, 0, 0, 0, 0, 0, 0, -1, 0, -1, -1}},
        {"its own right neighbour", 1, {3, 0, 0, 0, 0, 0, 0, -1, -1, 3, -1}},
    };
    for (const Case& c : cases) {
        const std::string file =
            PatchLast(emptyFile, 4, Bytes(&c.count, 4) + Bytes(c.record, sizeof(c.record)));
        EXPECT_FALSE(Load(file).Get()) << c.what;
        // Load also returns null for a file without objects, so the error code shows that the
        // record was refused and not merely absent. It is read through a static call, after Load's
        // own stream is gone.
        EXPECT_NE(NiStream::GetLastError(), 0u) << c.what;
    }
    // Side links that close a loop over several waypoints; next links may.
    struct Chain {
        const char* what;
        // Left and right links are each followed on their own. In the last chain 0 goes left to 1
        // and 1 goes right to 0, yet neither direction loops by itself, and next may run 0, 1, 2,
        // 0 as on a closed track.
        bool loads;
        // In the third chain left runs 0, 1, 2, 1: the loop never comes back to its start, so a
        // check that only waits for the first waypoint to reappear would miss it.
        std::int32_t records[3][11];
    } chains[] = {
        {"left loop",
         false,
         {{0, 0, 0, 0, 0, 0, 0, -1, 1, -1, -1},
          {1, 0, 0, 0, 0, 0, 0, -1, 2, -1, -1},
          {2, 0, 0, 0, 0, 0, 0, -1, 0, -1, -1}}},
        {"right loop",
         false,
         {{0, 0, 0, 0, 0, 0, 0, -1, -1, 2, -1},
          {1, 0, 0, 0, 0, 0, 0, -1, -1, -1, -1},
          {2, 0, 0, 0, 0, 0, 0, -1, -1, 0, -1}}},
        {"left chain into a loop",
         false,
         {{0, 0, 0, 0, 0, 0, 0, -1, 1, -1, -1},
          {1, 0, 0, 0, 0, 0, 0, -1, 2, -1, -1},
          {2, 0, 0, 0, 0, 0, 0, -1, 1, -1, -1}}},
        {"left one way, right back",
         true,
         {{0, 0, 0, 0, 0, 0, 0, 1, 1, -1, -1},
          {1, 0, 0, 0, 0, 0, 0, 2, -1, 0, -1},
          {2, 0, 0, 0, 0, 0, 0, 0, -1, -1, -1}}},
    };
    const std::int32_t three = 3;
    for (const Chain& c : chains) {
        const std::string file =
            PatchLast(emptyFile, 4, Bytes(&three, 4) + Bytes(c.records, sizeof(c.records)));
        // Compares with the expected outcome instead of always expecting failure, so a loader that
        // refused every loop would fail on the last chain.
        EXPECT_EQ(Load(file).Get() != nullptr, c.loads) << c.what;
    }
}

TEST_F(TrackRecordsTest, ChunkListRoundTripsUnderMarkerMinus4)
{
    NiPointer<NiVoskChunkListStreamable> list = new NiVoskChunkListStreamable;
    CVoskRCPtr<CChunkColorList> colours = new CChunkColorList;
    colours->m_aPoints.Add(SChunkColorPoint{1, -2, 3, 10, 20, 30, 7});
    // Negative and larger than a byte can hold, so the coordinates need their full signed 16 bits;
    // the colours include both ends, 0 and 255.
    colours->m_aPoints.Add(SChunkColorPoint{-300, 400, 5, 255, 0, 128, 1});
    list->SetPositionMode(NiVoskChunkListStreamable::MARKER_RELATIVE_FLAGS);
    list->AddEntry(NiPoint3(1, 2, 3), colours.Get());
    // An entry without colours must come back with no list at all, not with an empty one.
    list->AddEntry(NiPoint3(4, 5, 6), nullptr);
    const std::string bytes = Save(list);
    NiPointer<NiObject> backHeld = Load(bytes);
    auto* back = NiDynamicCast<NiVoskChunkListStreamable>(backHeld.Get());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetPositionMode(), -4);
    ASSERT_EQ(back->GetCount(), 2u);
    // The index is not given to AddEntry; it follows from the order in which entries were added.
    EXPECT_EQ(back->GetEntry(1).m_iIndex, 1);
    EXPECT_EQ(back->GetEntry(1).m_kOrigin, NiPoint3(4, 5, 6));
    EXPECT_FALSE(back->GetEntry(1).m_spColors.IsValid());
    const CChunkColorList* read = back->GetEntry(0).m_spColors.Get();
    ASSERT_TRUE(read);
    ASSERT_EQ(read->m_aPoints.GetSize(), 2u);
    EXPECT_EQ(std::memcmp(&read->m_aPoints[1], &colours->m_aPoints[1], sizeof(SChunkColorPoint)), 0);
    EXPECT_EQ(read->m_aPoints[0].flag, 7);
    EXPECT_EQ(Save(back), bytes);
    ExpectEveryPrefixFails(bytes);
}

TEST_F(TrackRecordsTest, OldAndAbsoluteChunkListFormats)
{
    NiPointer<NiVoskChunkListStreamable> empty = new NiVoskChunkListStreamable;
    const std::string emptyFile = Save(empty);
    // The empty list as written: marker -4 and count 0.
    const std::int32_t head[2] = {-4, 0};
    // Patch finds these 8 bytes in the empty file and puts another format's payload in their
    // place, so the older formats can be tested although Save writes only -4.
    const std::string emptyPayload = Bytes(head, 8);

    // Old format: the head is the count; no colour lists, mode -1.
    const std::int32_t count = 2;
    // Three floats per entry and nothing else: 2 entries take 24 bytes after the count.
    const float origins[6] = {1, 2, 3, 4, 5, 6};
    NiPointer<NiObject> oldHeld =
        Load(Patch(emptyFile, emptyPayload, Bytes(&count, 4) + Bytes(origins, sizeof(origins))));
    auto* old = NiDynamicCast<NiVoskChunkListStreamable>(oldHeld.Get());
    ASSERT_TRUE(old);
    EXPECT_EQ(old->GetPositionMode(), -1);
    ASSERT_EQ(old->GetCount(), 2u);
    EXPECT_FALSE(old->GetEntry(0).m_spColors.IsValid());
    EXPECT_EQ(old->GetEntry(1).m_kOrigin, NiPoint3(4, 5, 6));

    // Marker -2: points without flags, absolute positions kept in memory and
    // written relative to the chunk origin under -4.
    const std::int32_t absHead[2] = {-2, 1};
    const float origin[3] = {100.0f, -50.0f, 10.0f};
    const std::int32_t points = 1;
    const std::int16_t xyz[3] = {130, -40, 12};
    const std::uint8_t rgb[3] = {1, 2, 3};
    // Marker and entry count, then for the entry its origin, its point count and 9 bytes per
    // point: three 16-bit coordinates and three colour bytes, with no flag.
    const std::string absPayload =
        Bytes(absHead, 8) + Bytes(origin, 12) + Bytes(&points, 4) + Bytes(xyz, 6) + Bytes(rgb, 3);
    NiPointer<NiObject> absoluteHeld = Load(Patch(emptyFile, emptyPayload, absPayload));
    auto* absolute = NiDynamicCast<NiVoskChunkListStreamable>(absoluteHeld.Get());
    ASSERT_TRUE(absolute);
    // Loading keeps the marker and the absolute coordinates; the change to relative ones happens
    // on saving.
    EXPECT_EQ(absolute->GetPositionMode(), -2);
    const SChunkColorPoint& p = absolute->GetEntry(0).m_spColors->m_aPoints[0];
    EXPECT_EQ(p.x, 130);
    EXPECT_EQ(p.flag, 0);
    NiPointer<NiObject> rewrittenHeld = Load(Save(absolute));
    auto* rewritten = NiDynamicCast<NiVoskChunkListStreamable>(rewrittenHeld.Get());
    ASSERT_TRUE(rewritten);
    EXPECT_EQ(rewritten->GetPositionMode(), -4);
    const SChunkColorPoint& r = rewritten->GetEntry(0).m_spColors->m_aPoints[0];
    // Point minus origin: 130 - 100 = 30, -40 - (-50) = 10 and 12 - 10 = 2. The colours pass
    // through unchanged.
    EXPECT_EQ(r.x, 30);
    EXPECT_EQ(r.y, 10);
    EXPECT_EQ(r.z, 2);
    EXPECT_EQ(r.b, 3);

    // A position that cannot be made relative in 16 bits refuses the save.
    const float far[3] = {-30000.0f, 0.0f, 0.0f};
    const std::int16_t farXyz[3] = {30000, 0, 0};
    const std::string farPayload =
        Bytes(absHead, 8) + Bytes(far, 12) + Bytes(&points, 4) + Bytes(farXyz, 6) + Bytes(rgb, 3);
    NiPointer<NiObject> farListHeld = Load(Patch(emptyFile, emptyPayload, farPayload));
    auto* farList = NiDynamicCast<NiVoskChunkListStreamable>(farListHeld.Get());
    ASSERT_TRUE(farList);
    // Save returns an empty string when the stream reports failure.
    EXPECT_EQ(Save(farList), std::string());
}

TEST_F(TrackRecordsTest, HostileChunkListsFailTheLoad)
{
    NiPointer<NiVoskChunkListStreamable> empty = new NiVoskChunkListStreamable;
    const std::string emptyFile = Save(empty);
    const std::int32_t head[2] = {-4, 0};
    const std::int32_t hugeCount[2] = {-4, 2000000000};
    // Being negative, -9 cannot be an old-format count either, so it has to be refused as an
    // unknown marker.
    const std::int32_t badMarker[2] = {-9, 0};
    const std::int32_t oneEntry[2] = {-4, 1};
    const float origin[3] = {0, 0, 0};
    // The 20 bytes after this count are enough to begin reading points, but nowhere near a billion
    // of them.
    const std::int32_t hugePoints = 1000000000;
    for (const std::string& payload :
         {Bytes(hugeCount, 8), Bytes(badMarker, 8),
          Bytes(oneEntry, 8) + Bytes(origin, 12) + Bytes(&hugePoints, 4) + std::string(20, '\0')})
        EXPECT_FALSE(Load(Patch(emptyFile, Bytes(head, 8), payload)).Get());
}

TEST_F(TrackRecordsTest, ColourEncodingAndQuantising)
{
    EXPECT_EQ(CChunkColorList::EncodeColor(0.001f), 0);
    EXPECT_EQ(CChunkColorList::EncodeColor(-1.0f), 0);
    // 0.999 * 255 is 254.7, which truncation alone would make 254, so values close to 1 are raised
    // to 255. In the middle 0.5 * 255 = 127.5 simply becomes 127.
    EXPECT_EQ(CChunkColorList::EncodeColor(0.999f), 255);
    EXPECT_EQ(CChunkColorList::EncodeColor(0.5f), 127);
    std::int16_t q[3];
    // Fractions are cut towards zero: -1.7 gives -1, where rounding down would give -2. The limit
    // of 31000 itself is still accepted.
    EXPECT_TRUE(CChunkColorList::QuantisePoint(NiPoint3(-1.7f, 2.9f, 31000.0f), q));
    EXPECT_EQ(q[0], -1);
    EXPECT_EQ(q[1], 2);
    // Cut to a whole number this would be 31000 and pass, so the range is checked before the
    // fraction is dropped.
    EXPECT_FALSE(CChunkColorList::QuantisePoint(NiPoint3(0.0f, 31000.5f, 0.0f), q));
}

TEST_F(TrackRecordsTest, ShadowSkinRoundTripAndHostileIndices)
{
    NiPointer<NiVoskShadowSkinStreamable> skin = new NiVoskShadowSkinStreamable;
    // Nine vertices make three triangles, which start at 0, 3 and 6; the sets below store such
    // start indices.
    for (int i = 0; i < 9; ++i)
        skin->m_aVertices.Add(NiPoint3(static_cast<float>(i), 1.0f, 2.0f));
    for (int c = 0; c < 2; ++c) {
        CVoskRCPtr<CShadowSkinTriangles> first = new CShadowSkinTriangles;
        CVoskRCPtr<CShadowSkinTriangles> second = new CShadowSkinTriangles;
        // The first sets hold 0 and then 3, so the two can be told apart after loading. The second
        // sets are out of order (6, 0), which shows that the order is kept.
        first->m_aTriangles.Add(3 * c);
        second->m_aTriangles.Add(6);
        second->m_aTriangles.Add(0);
        skin->m_aFirstSets.Add(first);
        skin->m_aSecondSets.Add(second);
    }
    const std::string bytes = Save(skin);
    NiPointer<NiObject> backHeld = Load(bytes);
    auto* back = NiDynamicCast<NiVoskShadowSkinStreamable>(backHeld.Get());
    ASSERT_TRUE(back);
    ASSERT_EQ(back->m_aVertices.GetSize(), 9u);
    EXPECT_EQ(back->m_aVertices[8], NiPoint3(8.0f, 1.0f, 2.0f));
    ASSERT_EQ(back->m_aFirstSets.GetSize(), 2u);
    EXPECT_EQ(back->m_aFirstSets[1]->m_aTriangles[0], 3);
    EXPECT_EQ(back->m_aSecondSets[0]->m_aTriangles.GetSize(), 2u);
    EXPECT_EQ(back->m_aSecondSets[0]->m_aTriangles[0], 6);
    EXPECT_EQ(Save(back), bytes);
    ExpectEveryPrefixFails(bytes);

    // Index 7 is no triangle start; index 9 reads past 9 vertices; a set
    // count past the 16-bit size; a vertex count past the data.
    NiPointer<NiVoskShadowSkinStreamable> one = new NiVoskShadowSkinStreamable;
    for (int i = 0; i < 3; ++i)
        one->m_aVertices.Add(NiPoint3(0, 0, 0));
    CVoskRCPtr<CShadowSkinTriangles> set = new CShadowSkinTriangles;
    set->m_aTriangles.Add(0);
    one->m_aFirstSets.Add(set);
    one->m_aSecondSets.Add(set);
    const std::string file = Save(one);
    // The words after the vertices: one set, one index in it, and the index 0. Patch requires this
    // run to occur once in the file.
    const std::int32_t good[3] = {1, 1, 0};
    // With three vertices 0 is the only valid start: 1 is no multiple of 3, 3 would read vertices
    // 3 to 5, and -3 is a multiple of 3 but negative.
    for (std::int32_t index : {1, 3, -3})
        EXPECT_FALSE(Load(Patch(file, Bytes(good, 12), Bytes(good, 8) + Bytes(&index, 4))).Get()) << index;
    // 70000 is more than an unsigned 16-bit size can hold (65535).
    const std::int32_t manyIndices[2] = {1, 70000};
    EXPECT_FALSE(Load(Patch(file, Bytes(good, 12), Bytes(manyIndices, 8) + Bytes(&good[2], 4))).Get());
    const std::int32_t markerAndVertices[2] = {100, 3};
    // At 12 bytes each, 300000000 vertices would need 3.6 billion bytes.
    const std::int32_t hugeVertices[2] = {100, 300000000};
    EXPECT_FALSE(Load(Patch(file, Bytes(markerAndVertices, 8), Bytes(hugeVertices, 8))).Get());
}
