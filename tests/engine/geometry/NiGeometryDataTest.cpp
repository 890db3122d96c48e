// Geometry data: the scene-file record in old and current layouts, array
// replacement, sizes, withheld positions, comparison, debug lines and the
// renderer purge on destruction.
#include "GeometryTestSupport.h"

#include "engine/geometry/NiTriShapeData.h"

#include <cstring>

namespace {

// A shape (object 0) over triangle-list data (object 1) in the given version.
std::string ShapeFile(std::uint32_t version, const DataFields& f, std::uint16_t triangles = 0,
                      const std::vector<std::uint16_t>& list = {})
{
    // Objects are numbered in the order they are written, so the shape has to come first and its
    // data second for the shape's link to object 1 to resolve.
    B b(version);
    Geometry(b, "NiTriShape", version, 1);
    // The list length is derived from the triangle count: 1 triangle declares 3 indices, so list
    // must then hold 3 entries, as in {0, 1, 2}.
    TriShapeData(b, version, f, triangles, 3u * triangles, list);
    return b.TopLevel({0}).Build();
}

// Returns null when the first object is not a NiTriShape, so callers assert before using it. The
// pointer adds no reference: the stream has to stay alive while the data is used.
NiTriShapeData* LoadedData(NiStream& stream)
{
    NiTriShape* shape = NiDynamicCast<NiTriShape>(stream.GetObjectAt(0));
    return shape ? static_cast<NiTriShapeData*>(shape->GetModelData()) : nullptr;
}

// Builds data whose values differ per vertex, so a mixed-up index shows: vertex 2 is at (2, 4,
// -1). The arrays are handed to the new object and are not freed here. Texture coordinates make
// one set. With n = 0 the position array is still allocated, with no elements, so it is not null.
NiTriShapeData* MakeData(std::uint16_t n, bool normals, bool colors, bool textures)
{
    NiPoint3* p = new NiPoint3[n];
    NiPoint3* nn = normals ? new NiPoint3[n] : nullptr;
    NiColorA* c = colors ? new NiColorA[n] : nullptr;
    NiPoint2* t = textures ? new NiPoint2[n] : nullptr;
    for (std::uint16_t i = 0; i < n; ++i) {
        p[i] = NiPoint3(float(i), 2.0f * i, -1.0f);
        if (nn)
            nn[i] = NiPoint3(0, 0, 1);
        if (c)
            c[i] = NiColorA(0.5f, 0.25f, 1, 1);
        if (t)
            t[i] = NiPoint2(float(i), 0.5f);
    }
    return new NiTriShapeData(n, p, nn, c, t, 0, nullptr);
}

} // namespace

// Loads the old layout, checks each array and the bound, then saves and compares with a record
// built directly in the current layout. Presence is judged by a word being non-zero, not by its
// being 1.
TEST(NiGeometryDataTest, OldFilesUsePresenceWordsAndAnUnusedTextureWord)
{
    DataFields f;
    f.m_usVertices = 2;
    f.m_akPositions = {{1, 2, 3}, {4, 5, 6}};
    f.m_akColors = {{1, 0, 0, 1}, {0, 1, 0, 0.5f}};
    f.m_kBound = NiBound(NiPoint3(9, 9, 9), 42); // taken as stored, not refitted
    f.m_uiPresentWord = 0xDEADBEEF;
    f.m_uiTextureWord = 0x12345678; // non-zero, yet no set follows

    NiStream stream;
    ASSERT_TRUE(Load(stream, ShapeFile(kOld, f))) << NiStream::GetLastErrorMessage();
    NiTriShapeData* data = LoadedData(stream);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->GetVertexCount(), 2);
    ASSERT_NE(data->GetVertices(), nullptr);
    EXPECT_EQ(data->GetVertices()[1], NiPoint3(4, 5, 6));
    // No normals were put into the fields, so their absence has to come through as a null array,
    // not as zeroed normals.
    EXPECT_EQ(data->GetNormals(), nullptr);
    ASSERT_NE(data->GetColors(), nullptr);
    EXPECT_EQ(data->GetColors()[1], NiColorA(0, 1, 0, 0.5f));
    EXPECT_EQ(data->GetTextures(), nullptr);
    EXPECT_EQ(data->GetTextureSets(), 0);
    // A bound fitted to the two positions would be centred at (2.5, 3.5, 4.5), so (9, 9, 9) can
    // only come from the file.
    EXPECT_EQ(data->GetBound().m_kCenter, NiPoint3(9, 9, 9));
    EXPECT_EQ(data->GetBound().m_fRadius, 42.0f);

    // Saved in the current layout: the same data record as written at
    // 4.2.2.0 (the shape's flags are converted, so only the data compares).
    auto dataRecord = [](const std::string& file) { return file.substr(file.find("NiTriShapeData")); };
    // The search for the longer name skips the shape's own "NiTriShape", so the comparison starts
    // at the data record and runs to the end of the file.
    EXPECT_EQ(dataRecord(Save(stream.GetObjectAt(0))), dataRecord(ShapeFile(B::kVersion, f)));
}

TEST(NiGeometryDataTest, CurrentFilesLoadAndSaveByteIdentically)
{
    DataFields f;
    f.m_usVertices = 3;
    f.m_akPositions = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    f.m_akColors = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    f.m_kBound = NiBound(NiPoint3(4, 5, 6), 5.5f);
    f.m_usTextureSets = 2;
    // Sets lie end to end, 3 coordinates each: set 1 starts at entry 3, so its vertex 2 is entry
    // 5, (0, 0.25). An index equal to the set count gives null.
    f.m_akTextures = {{0, 0}, {1, 0}, {1, 1}, {0.5f, 0}, {0.5f, 1}, {0, 0.25f}};
    const std::string file = ShapeFile(B::kVersion, f, 1, {0, 1, 2});

    NiStream stream;
    ASSERT_TRUE(Load(stream, file)) << NiStream::GetLastErrorMessage();
    NiTriShapeData* data = LoadedData(stream);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->GetTextureSets(), 2);
    EXPECT_EQ(data->GetTextureSet(1)[2], NiPoint2(0, 0.25f));
    EXPECT_EQ(data->GetTextureSet(2), nullptr);
    EXPECT_EQ(Save(stream.GetObjectAt(0)), file);

    // A presence byte other than 1 still means present, and is saved as 1.
    std::string twos = file;
    // Steps over the type name and the two-byte vertex count to reach the presence byte of the
    // positions. The assertion below confirms the offset before the byte is overwritten.
    std::size_t at = twos.find(std::string("NiTriShapeData")) + std::strlen("NiTriShapeData") + 2;
    ASSERT_EQ(twos[at], 1);
    twos[at] = 2;
    NiStream again;
    ASSERT_TRUE(Load(again, twos)) << NiStream::GetLastErrorMessage();
    EXPECT_NE(LoadedData(again)->GetVertices(), nullptr);
    // Compared with the untouched file, not with the altered one, because the saver writes 1
    // whatever non-zero byte was read.
    EXPECT_EQ(Save(again.GetObjectAt(0)), file);
}

TEST(NiGeometryDataTest, SavedDataKeepsItsArrays)
{
    // Positions and colours without normals: presence bytes 1, 0, 1.
    NiPointer<NiTriShapeData> data = MakeData(3, false, true, false);
    NiPointer<NiTriShape> shape = new NiTriShape(data);
    std::string saved = Save(shape);
    std::size_t at = saved.find(std::string("NiTriShapeData")) + std::strlen("NiTriShapeData");
    // Offsets after the type name: 2 for the vertex count, 1 presence byte, 36 for 3 positions of
    // 12 bytes, 1 presence byte, 16 for the bound's centre and radius. The colour byte is
    // therefore at 56, and the guard keeps the reads below inside the string.
    ASSERT_LT(at + 2 + 1 + 36 + 1 + 16 + 1, saved.size());
    EXPECT_EQ(saved[at + 2], 1);                   // positions
    EXPECT_EQ(saved[at + 2 + 1 + 36], 0);          // normals
    EXPECT_EQ(saved[at + 2 + 1 + 36 + 1 + 16], 1); // colours, after the bound

    NiStream stream;
    ASSERT_TRUE(Load(stream, saved)) << NiStream::GetLastErrorMessage();
    NiTriShapeData* loaded = LoadedData(stream);
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->IsSameAs(data));
    EXPECT_EQ(loaded->GetNormals(), nullptr);
}

// Each case changes one of two equal objects and compares in both directions, since a check made
// from one side only could miss an array that just the other side has.
TEST(NiGeometryDataTest, IsSameAsComparesArraysBoundAndSets)
{
    struct Case {
        const char* name;
        void (*change)(NiTriShapeData* data);
        bool same;
    };
    // Change bits are bookkeeping for the renderer and not content, so the last case changes them
    // and still expects equality.
    const Case cases[] = {
        {"unchanged", [](NiTriShapeData*) {}, true},
        {"one position", [](NiTriShapeData* d) { d->GetVertices()[2].y += 1; }, false},
        {"one normal", [](NiTriShapeData* d) { d->GetNormals()[0].z = -1; }, false},
        {"no colours",
         [](NiTriShapeData* d) {
             // Passing the present pointers back keeps those arrays, and the final false leaves
             // the bound alone, so the missing colours are the only difference.
             d->Replace(3, d->GetVertices(), d->GetNormals(), nullptr, d->GetTextures(), false);
         },
         false},
        {"bound radius",
         [](NiTriShapeData* d) {
             d->SetBound(NiBound(d->GetBound().m_kCenter, d->GetBound().m_fRadius + 1));
         },
         false},
        {"bound centre",
         [](NiTriShapeData* d) { d->SetBound(NiBound(NiPoint3(0, 0, 1e-3f), d->GetBound().m_fRadius)); },
         false},
        {"one texture coordinate", [](NiTriShapeData* d) { d->GetTextures()[1].y = 0; }, false},
        {"change bits", [](NiTriShapeData* d) { d->MarkChanged(NiGeometryData::ALL_MASK); }, true},
    };
    for (const Case& c : cases) {
        NiPointer<NiTriShapeData> a = MakeData(3, true, true, true);
        NiPointer<NiTriShapeData> b = MakeData(3, true, true, true);
        c.change(b);
        EXPECT_EQ(a->IsSameAs(b), c.same) << c.name;
        EXPECT_EQ(b->IsSameAs(a), c.same) << c.name;
    }
    NiPointer<NiTriShapeData> a = MakeData(3, true, true, true);
    NiPointer<NiTriShapeData> fewer = MakeData(2, true, true, true);
    EXPECT_FALSE(a->IsSameAs(fewer));
    EXPECT_FALSE(a->IsSameAs(nullptr));
}

TEST(NiGeometryDataTest, ReplaceAndSetArraysTakeTheGivenArrays)
{
    NiPointer<NiTriShapeData> data = MakeData(4, true, true, true);
    EXPECT_EQ(data->GetTextureSets(), 1);
    // Per vertex 12 bytes of position, 12 of normal, 16 of colour and 8 of texture coordinates: 4
    // * 48 + 2 = 194. With the positions withheld below it is 4 * 36 + 2 = 146.
    EXPECT_EQ(data->GetDataSize(), 4u * (12 + 12 + 16 + 8) + 2);
    // The fitted centre is the middle of the extents: x runs 0 to 3, y 0 to 6, and z stays at -1.
    EXPECT_EQ(data->GetBound().m_kCenter, NiPoint3(1.5f, 3, -1));

    // Withheld positions: not served, not counted; Replace clears the bit.
    NiPointer<NiTriShape> shape = new NiTriShape(data);
    NiPointer<RecordingRenderer> renderer = new RecordingRenderer;
    EXPECT_FALSE(renderer->MarkGeometryChanged(shape, 1, 0, 0, 0));
    EXPECT_TRUE(data->ArePositionsWithheld());
    EXPECT_EQ(shape->GetModelVertices(), nullptr);
    EXPECT_EQ(shape->GetModelNormals(), data->GetNormals());
    // Withholding acts on what the shape serves and on the size; the data object itself still has
    // its array.
    EXPECT_NE(data->GetVertices(), nullptr);
    EXPECT_EQ(data->GetDataSize(), 4u * (12 + 16 + 8) + 2);

    // Arrays that stay the same are kept; the others are freed.
    NiPoint3* normals = data->GetNormals();
    NiPoint3* positions = new NiPoint3[2]{{0, 0, 0}, {2, 0, 0}};
    // The normals pointer is passed back and so survives, while the old positions, colours and
    // texture coordinates go. The final true refits the bound to (0, 0, 0) and (2, 0, 0): centre
    // (1, 0, 0), radius 1.
    data->Replace(2, positions, normals, nullptr, nullptr, true);
    EXPECT_FALSE(data->ArePositionsWithheld());
    EXPECT_EQ(data->GetNormals(), normals);
    EXPECT_EQ(data->GetColors(), nullptr);
    EXPECT_EQ(data->GetTextureSets(), 0);
    EXPECT_EQ(data->GetBound().m_kCenter, NiPoint3(1, 0, 0));
    EXPECT_EQ(data->GetBound().m_fRadius, 1.0f);
    EXPECT_EQ(shape->GetModelVertices(), positions);

    // Without fitting the bound stays.
    data->Replace(2, new NiPoint3[2]{{5, 5, 5}, {6, 6, 6}}, nullptr, nullptr, nullptr, false);
    EXPECT_EQ(data->GetBound().m_kCenter, NiPoint3(1, 0, 0));
    // The Replace just above passed no normals, which freed the old array, so the local normals
    // pointer must not be used any more. The new array comes out zeroed.
    data->CreateNormals(true);
    EXPECT_EQ(data->GetNormals()[1], NiPoint3::ZERO);

    NiPointer<NiTriShapeData> fresh = MakeData(0, false, false, false);
    delete[] fresh->GetVertices(); // SetArrays takes arrays without freeing the old ones
    NiPoint2* textures = new NiPoint2[1]{{0.5f, 0.5f}};
    fresh->SetArrays(1, new NiPoint3[1]{{3, 4, 5}}, nullptr, nullptr, textures);
    EXPECT_EQ(fresh->GetTextureSet(0), textures);
    EXPECT_EQ(fresh->GetBound().m_kCenter, NiPoint3(3, 4, 5));
}

TEST(NiGeometryDataTest, DestructionPurgesEveryRenderer)
{
    NiPointer<RecordingRenderer> first = new RecordingRenderer;
    NiPointer<RecordingRenderer> second = new RecordingRenderer;
    NiPointer<NiTriShapeData> data = MakeData(3, false, false, false);
    NiPointer<NiTriShapeData> next = MakeData(3, false, false, false);
    // The ID is 16 bits wide. The addition is done in int, so the cast is needed for 65535 to be
    // followed by 0.
    EXPECT_EQ(static_cast<std::uint16_t>(data->GetDataID() + 1), next->GetDataID());
    // Kept only to compare addresses. Clearing data drops the last reference, so dying must not be
    // dereferenced afterwards. The second object stays alive, which is why one purge per renderer
    // is expected.
    NiGeometryData* dying = data;
    data = nullptr;
    ASSERT_EQ(first->m_apkPurged.size(), 1u);
    EXPECT_EQ(first->m_apkPurged[0], dying);
    ASSERT_EQ(second->m_apkPurged.size(), 1u);
    EXPECT_EQ(second->m_apkPurged[0], dying);
}

TEST(NiGeometryDataTest, DebugLines)
{
    NiPointer<NiTriShapeData> data = MakeData(2, false, false, false);
    NiTArray<char*> lines(16, 16);
    data->AppendDebugStrings(lines);
    std::vector<std::string> text;
    for (unsigned int i = 0; i < lines.GetSize(); ++i) {
        // Each line is a separately allocated array that the caller owns, so it is copied and then
        // released with delete[].
        text.push_back(lines.GetAt(i));
        delete[] lines.GetAt(i);
    }
    char vertex[64];
    // The text of %p differs between platforms, for null as well, so the expected strings are made
    // with the same format instead of being written out.
    std::snprintf(vertex, sizeof(vertex), "m_pkVertex = %p", static_cast<void*>(data->GetVertices()));
    char nullPointer[64];
    std::snprintf(nullPointer, sizeof(nullPointer), "%p", static_cast<void*>(nullptr));
    // The two vertices are (0, 0, -1) and (1, 2, -1): the centre is (0.5, 1, -1) and the radius
    // the square root of 0.25 + 1, about 1.11803.
    const std::vector<std::string> expected = {
        "--- NiObject ---",
        "--- NiGeometryData ---",
        "m_usVertices = 2",
        vertex,
        std::string("m_pkNormal = ") + nullPointer,
        "m_kBound = (0.5, 1, -1) , 1.11803",
        std::string("m_pkColor = ") + nullPointer,
        "m_usTextureSets = 0",
        std::string("m_pkTexture = ") + nullPointer,
        "--- NiTriBasedGeomData ---",
        "m_usTriangles = 0",
        "--- NiTriShapeData ---",
        "m_uiTriListLength = 0",
        std::string("m_pusTriList = ") + nullPointer,
    };
    // Guards the iterator arithmetic below: the last 13 of the 14 expected lines are compared with
    // the end of the text.
    ASSERT_GE(text.size(), expected.size());
    // The object part may add lines of its own before the first heading.
    std::vector<std::string> tail(text.end() - static_cast<std::ptrdiff_t>(expected.size() - 1), text.end());
    EXPECT_EQ(tail, std::vector<std::string>(expected.begin() + 1, expected.end()));
}
