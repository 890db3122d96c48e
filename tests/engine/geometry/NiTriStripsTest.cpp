// Strips and lines: triangle order and winding, normals, active counts, the
// lights-only effect state of lines, records, copies, debug lines and the
// refusal of malformed geometry in files.
#include "engine/geometry/NiTriStrips.h"
#include "engine/NiEngineRegistration.h"
#include "engine/core/NiStream.h"
#include "engine/geometry/NiLines.h"
#include "engine/geometry/NiTriStrip.h"
#include "engine/scene/NiDynamicEffect.h"
#include "engine/scene/NiDynamicEffectState.h"
#include "engine/scene/NiNode.h"
#include "support/MemoryBinaryStream.h"
#include "support/SceneFileBuilder.h"
#include "support/SceneStreamTestIO.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace {

using B = SceneFileBuilder;
constexpr std::uint32_t kNull = SceneFileBuilder::kNull;
using Corners = std::array<std::uint16_t, 3>;

// Builds the new[] arrays that the geometry constructors and ReplaceStrips take as raw pointers.
// The tests don't delete them, so each result has to be handed to an object that takes it over.
template <class T>
T* Copy(const std::vector<T>& values)
{
    T* array = new T[values.size()];
    std::copy(values.begin(), values.end(), array);
    return array;
}

// Two columns of points in the plane z = 0, numbered in the zigzag order a strip needs: 0 is
// (0,0), 1 is (1,0), 2 is (0,1), 3 is (1,1), and 5 is (1,2). The integer division i / 2 gives the
// row. Three points in a row thus span a triangle that isn't degenerate.
NiPoint3* Grid(unsigned int count)
{
    NiPoint3* points = new NiPoint3[count];
    for (unsigned int i = 0; i < count; ++i)
        points[i] = NiPoint3(float(i % 2), float(i / 2), 0.0f);
    return points;
}

// Strips of lengths 4 and 3 over 0..6: three triangles.
NiPointer<NiTriStrips> SevenVertexStrips()
{
    // The numbers have to agree: a strip of n entries gives n - 2 triangles, so lengths 4 and 3
    // give 2 + 1 = 3, and the list holds 4 + 3 = 7 entries.
    return new NiTriStrips(7, Grid(7), nullptr, nullptr, nullptr, 3, 2, Copy<std::uint16_t>({4, 3}),
                           Copy<std::uint16_t>({0, 1, 2, 3, 4, 5, 6}));
}

Corners Indices(const NiTriBasedGeomData& data, std::uint16_t t)
{
    Corners c;
    data.GetTriangleIndices(t, c[0], c[1], c[2]);
    return c;
}

// Takes over the strings that the object appends. Each one is copied into a std::string before its
// delete[], as the array only holds the raw pointers.
std::vector<std::string> DebugLines(const NiObject& object)
{
    NiTArray<char*> strings(8, 8);
    object.AppendDebugStrings(strings);
    std::vector<std::string> lines;
    for (unsigned int i = 0; i < strings.GetSize(); ++i) {
        lines.push_back(strings.GetAt(i));
        delete[] strings.GetAt(i);
    }
    return lines;
}

// The lines of the object from the first "--- <from> ---" title on, with
// pointers left out.
std::vector<std::string> TitlesAndCounts(const NiObject& object, const std::string& from)
{
    // The flag stays set once the title is met, so the sections of derived classes that follow are
    // kept as well. If the title doesn't occur, the result is empty. Addresses change from run to
    // run, and "(nil)" is how glibc prints a null pointer, hence the two patterns that drop a
    // line.
    std::vector<std::string> all = DebugLines(object);
    std::vector<std::string> result;
    bool on = false;
    for (const std::string& line : all) {
        on = on || line == "--- " + from + " ---";
        if (on && line.find("0x") == std::string::npos && line.find("(nil)") == std::string::npos)
            result.push_back(line);
    }
    return result;
}

bool Load(NiStream& stream, const std::string& bytes) { return sceneio::LoadBytes(stream, bytes); }

std::string Save(NiObject* object) { return sceneio::SaveObjects({object}); }

class TestLight : public NiDynamicEffect {
public:
    NiDeclareTypeRecord TestLight() : NiDynamicEffect(POINT_LIGHT) {}
};

// Has the effect type that lines must drop from a state, while TestLight has one they must keep.
class TestProjector : public NiDynamicEffect {
public:
    NiDeclareTypeRecord TestProjector() : NiDynamicEffect(TEXTURE_EFFECT) {}
};

class NiTriStripsTest : public ::testing::Test {
protected:
    // Loading makes objects from the class names in the file, so the classes have to be registered
    // first. This runs before each test of the fixture, so registering again in the same process
    // must do no harm.
    void SetUp() override { NiRegisterEngineClasses(); }
};

// --- Records for malformed files (current version).

B& GeometryRecord(B& b, const std::string& className, std::uint32_t data, std::uint32_t skin = kNull)
{
    // The link is the index of a record in the file. The geometry is written first as record 0,
    // which is why callers pass 1 for the data record that follows it.
    b.Object(className).NamedFields("").U16(0).F32(0).F32(0).F32(0);
    // Indices 0, 4 and 8 of the nine floats are the diagonal of a 3 x 3 matrix, which makes this
    // the identity.
    for (int i = 0; i < 9; ++i)
        b.F32(i % 4 == 0 ? 1.0f : 0.0f);
    return b.F32(1).F32(0).F32(0).F32(0).Links({}).U8(0).Link(data).Link(skin);
}

// Writes the part that the strips, single strip and lines data have in common. The caller appends
// the fields of the class straight after it, so nothing else may be written in between. The
// positions follow the same zigzag as Grid.
B& VertexRecord(B& b, const std::string& className, std::uint16_t vertices)
{
    b.Object(className).U16(vertices).U8(1);
    for (unsigned int i = 0; i < vertices; ++i)
        b.F32(float(i % 2)).F32(float(i / 2)).F32(0);
    return b.U8(0).F32(0).F32(0).F32(0).F32(1).U8(0).U16(0);
}

// Writes the counts as they are given, without checking them against each other, so that a case
// can state a triangle count its strips contradict. Only the strip count is derived, from the size
// of lengths.
B& StripsDataRecord(B& b, std::uint16_t vertices, std::uint16_t triangles, std::vector<std::uint16_t> lengths,
                    std::vector<std::uint16_t> lists)
{
    VertexRecord(b, "NiTriStripsData", vertices)
        .U16(triangles)
        .U16(static_cast<std::uint16_t>(lengths.size()));
    for (auto v : lengths)
        b.U16(v);
    for (auto v : lists)
        b.U16(v);
    return b;
}

} // namespace

NiImplementTypeRecord(TestLight, NiDynamicEffect);
NiImplementTypeRecord(TestProjector, NiDynamicEffect);

TEST_F(NiTriStripsTest, StripTrianglesFaceOneWayInAnyOrderOfAsking)
{
    NiPointer<NiTriStrips> strips = SevenVertexStrips();
    const NiTriBasedGeomData& data = *strips->GetTriData();
    // The first strip 0,1,2,3 gives (0,1,2) and then (1,2,3), whose first two corners are swapped
    // to (2,1,3) so that it faces the same way. Triangle 2 starts the second strip at entry 4; no
    // triangle bridges the two strips.
    const Corners expected[3] = {{0, 1, 2}, {2, 1, 3}, {4, 5, 6}};
    for (std::uint16_t t = 0; t < 3; ++t)
        EXPECT_EQ(Indices(data, t), expected[t]) << t;
    // Random access and a restart give the same corners.
    for (std::uint16_t t : {2, 0, 1, 1, 2, 0})
        EXPECT_EQ(Indices(data, t), expected[t]) << t;

    NiPoint3 *p0, *p1, *p2;
    // The pointers lead into the model vertex array itself, in the swapped order 2, 1, 3 that the
    // indices have.
    strips->GetModelTriangle(1, p0, p1, p2);
    const NiPoint3* positions = strips->GetModelVertices();
    EXPECT_EQ(p0, positions + 2);
    EXPECT_EQ(p1, positions + 1);
    EXPECT_EQ(p2, positions + 3);
    // No world vertices have been built for this object, so the answer is null and not a pointer
    // into the model array.
    strips->GetWorldTriangle(1, p0, p1, p2);
    EXPECT_EQ(p0, nullptr);

    // What the renderer gets: the strips as stored.
    std::uint16_t count;
    const std::uint16_t *lengths, *list;
    std::uint32_t entries;
    data.GetIndexList(count, lengths, list, entries);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(entries, 7u);
    EXPECT_EQ(lengths[1], 3);
    // Size: arrays, the count word and 2 x length + 6 per strip.
    EXPECT_EQ(data.GetDataSize(), 7u * 12 + 2 + (8 + 6) + (6 + 6));

    // Replacing the strips restarts the lookup.
    auto& stripsData = static_cast<NiTriStripsData&>(*strips->GetTriData());
    // Leaves a lookup behind in the old strips, so that a position remembered from them would show
    // up in the answer after the replacement.
    EXPECT_EQ(Indices(data, 0), (Corners{0, 1, 2}));
    stripsData.ReplaceStrips(1, Copy<std::uint16_t>({4}), Copy<std::uint16_t>({6, 5, 4, 3}));
    // The triangle count is set apart from the strips and has to match them: one strip of 4
    // entries gives 2. Triangle 1 is then (5,4,3) with its first two corners swapped.
    stripsData.SetTriangleCount(2);
    EXPECT_EQ(Indices(data, 1), (Corners{4, 5, 3}));
}

TEST_F(NiTriStripsTest, SingleStripCornersAndActiveCounts)
{
    // The constructor is told only the 3 triangles and derives 3 + 2 = 5 vertices from them, so
    // the position array must hold at least that many.
    NiPointer<NiTriStrip> strip = new NiTriStrip(Grid(5), nullptr, nullptr, nullptr, 3);
    auto& data = static_cast<NiTriStripData&>(*strip->GetTriData());
    EXPECT_EQ(data.GetVertexCount(), 5);
    EXPECT_EQ(data.GetActiveTriangleCount(), 3);
    // A single strip turns its odd triangles by swapping the last two corners, (1,2,3) to (1,3,2),
    // where indexed strips swap the first two. Both give the same facing, but the first corner
    // differs.
    EXPECT_EQ(Indices(data, 1), (Corners{1, 3, 2}));
    NiPoint3 *p0, *p1, *p2;
    // Unlike the indices, these pointers come in plain strip order 1, 2, 3 even for an odd
    // triangle. Code that needs the facing has to go by the indices.
    strip->GetModelTriangle(1, p0, p1, p2);
    EXPECT_EQ(p0, strip->GetModelVertices() + 1);
    EXPECT_EQ(p1, strip->GetModelVertices() + 2);
    EXPECT_EQ(p2, strip->GetModelVertices() + 3);

    struct Case {
        std::uint16_t vertices, triangles, vertexAnswer;
    };
    // Active vertices are kept as triangles: v vertices give v - 2, held between 0 and the full 3.
    // Asking back gives triangles + 2, or 0 when there are none, so 2 comes back as 0 and 9 as 5.
    // Going up from 0 to 2 triangles and then 3 shows that the limit is the full count and not the
    // current one.
    for (Case c : {Case{2, 0, 0}, Case{4, 2, 4}, Case{5, 3, 5}, Case{9, 3, 5}, Case{0, 0, 0}}) {
        data.SetActiveVertexCount(c.vertices);
        EXPECT_EQ(data.GetActiveTriangleCount(), c.triangles) << c.vertices;
        EXPECT_EQ(data.GetActiveVertexCount(), c.vertexAnswer) << c.vertices;
    }
    data.SetActiveTriangleCount(100);
    EXPECT_EQ(data.GetActiveTriangleCount(), 3);
}

TEST_F(NiTriStripsTest, FlatStripsGetNormalsOfTheirPlane)
{
    // (0,0,0), (1,0,0), (0,1,0), (1,1,0) as a single strip and as one indexed strip.
    NiPointer<NiTriStrip> strip = new NiTriStrip(Grid(4), nullptr, nullptr, nullptr, 2);
    NiPointer<NiTriStrips> strips =
        new NiTriStrips(4, Grid(4), nullptr, nullptr, nullptr, 2, 1, Copy<std::uint16_t>({4}),
                        Copy<std::uint16_t>({0, 1, 2, 3}));
    // Triangle 1 taken as (1,2,3) would face -z. At vertices 1 and 2, which both triangles share,
    // it would then cancel the +z of triangle 0, and vertex 3 would point down. Normals of +z at
    // the four corners therefore need the swap of odd triangles in both classes.
    for (NiTriBasedGeom* geometry :
         {static_cast<NiTriBasedGeom*>(strip), static_cast<NiTriBasedGeom*>(strips)}) {
        NiGeometryData* data = geometry->GetModelData();
        // Cleared so that the flags read afterwards come from the normals alone; the mask must be
        // the only thing marked.
        data->SetChangeFlags(0);
        geometry->ComputeModelNormals();
        EXPECT_EQ(data->GetChangeFlags(), NiGeometryData::NORMAL_MASK);
        for (int v = 0; v < 4; ++v) {
            EXPECT_NEAR(data->GetNormals()[v].z, 1.0f, 5e-3f) << v;
            EXPECT_EQ(data->GetNormals()[v].x, 0.0f);
        }
    }
}

TEST_F(NiTriStripsTest, LinesKeepOnlyTheLightsOfTextureEffectStates)
{
    // The last state is remembered across objects and tests. Releasing it here keeps a state from
    // an earlier test from being matched, and releasing it at the end lets go of the lights made
    // here.
    NiDynamicEffectState::ReleaseLastState();
    NiPointer<TestLight> light1 = new TestLight, light2 = new TestLight;
    NiPointer<TestProjector> projector = new TestProjector;
    NiPointer<NiDynamicEffectState> withProjector = new NiDynamicEffectState;
    withProjector->AddEffect(light2);
    withProjector->AddEffect(projector);
    withProjector->AddEffect(light1);

    NiPointer<NiLines> first = new NiLines, second = new NiLines;
    first->SetEffectState(withProjector);
    NiDynamicEffectState* own = first->GetEffectState();
    // The given state may be in use by other objects, so the projector must be left out of a new
    // state and not removed from this one.
    ASSERT_NE(own, withProjector.Get());
    EXPECT_EQ(own->GetProjectedLightList(), nullptr);
    ASSERT_NE(own->GetLightList(), nullptr);
    // light1 was added last but comes first in the list, and light2 follows it although the
    // projector was added between them.
    EXPECT_EQ(own->GetLightList()->m_pkEffect, light1.Get());
    EXPECT_EQ(own->GetLightList()->m_pkNext->m_pkEffect, light2.Get());
    EXPECT_EQ(own->GetLightList()->m_pkNext->m_pkNext, nullptr);
    // The lights-only state differs from the given one: the next lines build
    // their own.
    second->SetEffectState(withProjector);
    EXPECT_NE(second->GetEffectState(), own);
    EXPECT_EQ(second->GetEffectState()->GetProjectedLightList(), nullptr);

    // A state of lights alone is kept, and shared by the next match.
    NiPointer<NiDynamicEffectState> lightsOnly = new NiDynamicEffectState;
    lightsOnly->AddEffect(light1);
    first->SetEffectState(lightsOnly);
    EXPECT_EQ(first->GetEffectState(), lightsOnly.Get());
    // An equal state at another address. The second lines end up with lightsOnly itself, so the
    // match goes by content and the duplicate isn't kept.
    NiPointer<NiDynamicEffectState> same = new NiDynamicEffectState(*lightsOnly);
    second->SetEffectState(same);
    EXPECT_EQ(second->GetEffectState(), lightsOnly.Get());
    second->SetEffectState(nullptr);
    EXPECT_EQ(second->GetEffectState(), nullptr);
    NiDynamicEffectState::ReleaseLastState();
}

TEST_F(NiTriStripsTest, GeometrySavesLoadsCopiesAndCompares)
{
    NiPointer<NiNode> root = new NiNode;
    NiPointer<NiTriStrips> strips = SevenVertexStrips();
    strips->SetName("Strips");
    NiPointer<NiTriStrip> strip = new NiTriStrip(Grid(5), Grid(5), nullptr,
                                                 Copy<NiPoint2>({{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}}), 3);
    // Two of the three triangles are active, so the check after loading can tell a saved active
    // count from one reset to the full count.
    static_cast<NiTriStripData*>(strip->GetTriData())->SetActiveTriangleCount(2);
    NiPointer<NiLines> lines = new NiLines(
        new NiLinesData(4, Grid(4), nullptr, Copy<NiColorA>(std::vector<NiColorA>(4, NiColorA(1, 0, 0, 1))),
                        nullptr, Copy<std::uint8_t>({1, 1, 1, 0})));
    // The order of attaching fixes the child indices used below: 1 is the single strip, 2 the
    // lines.
    root->AttachChild(strips);
    root->AttachChild(strip);
    root->AttachChild(lines);

    const std::string bytes = Save(root);
    NiStream stream;
    ASSERT_TRUE(Load(stream, bytes)) << NiStream::GetLastErrorMessage();
    auto* loaded = NiDynamicCast<NiNode>(stream.GetObjectAt(0));
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->IsSameAs(root));
    // Saving the loaded tree must give the same bytes, which also covers fields that IsSameAs
    // might not compare.
    EXPECT_EQ(Save(loaded), bytes);
    auto* loadedStrip = NiDynamicCast<NiTriStrip>(loaded->GetAt(1));
    ASSERT_NE(loadedStrip, nullptr);
    EXPECT_EQ(loadedStrip->GetTriData()->GetActiveTriangleCount(), 2);

    // Copies share the data and compare equal.
    const unsigned int mode = NiObject::GetCopyNameMode();
    NiObject::SetCopyNameMode(NiObject::COPY_NAME_SAME);
    NiPointer<NiObject> copy = root->Copy();
    NiObject::SetCopyNameMode(mode);
    EXPECT_TRUE(copy->IsSameAs(root));
    auto* copiedLines = NiDynamicCast<NiLines>(static_cast<NiNode*>(copy.Get())->GetAt(2));
    ASSERT_NE(copiedLines, nullptr);
    EXPECT_NE(copiedLines, lines.Get());
    EXPECT_EQ(copiedLines->GetModelData(), lines->GetModelData());

    // Lines data with other flags, strips with another list: unequal.
    NiPointer<NiLinesData> otherFlags =
        new NiLinesData(4, Grid(4), nullptr, Copy<NiColorA>(std::vector<NiColorA>(4, NiColorA(1, 0, 0, 1))),
                        nullptr, Copy<std::uint8_t>({1, 1, 1, 1}));
    EXPECT_FALSE(otherFlags->IsSameAs(lines->GetModelData()));
    // The last flag was the sole difference between the two; writing it through the live array
    // makes them equal.
    static_cast<NiLinesData*>(lines->GetModelData())->GetFlags()[3] = 1;
    EXPECT_TRUE(otherFlags->IsSameAs(lines->GetModelData()));
    static_cast<NiTriStripsData*>(strips->GetTriData())->GetStripLists()[6] = 3;
    EXPECT_FALSE(loaded->IsSameAs(root));
}

TEST_F(NiTriStripsTest, DebugLinesOfEveryClass)
{
    NiPointer<NiTriStrips> strips = SevenVertexStrips();
    NiPointer<NiTriStrip> strip = new NiTriStrip(Grid(4), nullptr, nullptr, nullptr, 2);
    NiPointer<NiLines> lines = new NiLines(new NiLinesData(2, Grid(2), nullptr, nullptr, nullptr, nullptr));
    using Lines = std::vector<std::string>;
    // Titles run from the base class to the most derived one. Lines go straight from NiGeometry to
    // NiLines, as they aren't triangle geometry.
    EXPECT_EQ(TitlesAndCounts(*strips, "NiGeometry"),
              (Lines{"--- NiGeometry ---", "--- NiTriBasedGeom ---", "--- NiTriStrips ---"}));
    EXPECT_EQ(TitlesAndCounts(*strip, "NiTriBasedGeom").back(), "--- NiTriStrip ---");
    EXPECT_EQ(TitlesAndCounts(*lines, "NiGeometry"), (Lines{"--- NiGeometry ---", "--- NiLines ---"}));
    EXPECT_EQ(TitlesAndCounts(*strips->GetModelData(), "NiTriBasedGeomData"),
              (Lines{"--- NiTriBasedGeomData ---", "m_usTriangles = 3", "--- NiTriStripsData ---",
                     "m_usStrips = 2"}));
    EXPECT_EQ(TitlesAndCounts(*strip->GetModelData(), "NiTriBasedGeomData"),
              (Lines{"--- NiTriBasedGeomData ---", "m_usTriangles = 2", "--- NiTriStripData ---"}));
    EXPECT_EQ(TitlesAndCounts(*lines->GetModelData(), "NiLinesData"), (Lines{"--- NiLinesData ---"}));
    // Read without the filter, since TitlesAndCounts would drop this line for its "(nil)".
    EXPECT_EQ(DebugLines(*lines->GetModelData()).back(), "m_pkFlags = (nil)");
}

TEST_F(NiTriStripsTest, MalformedGeometryIsRefused)
{
    using Build = std::function<void(B&)>;
    struct Case {
        const char* name;
        Build build;
        unsigned int error;
        unsigned int cut = 0; // bytes cut from the end of the last record
    };
    const Case cases[] = {
        {"strip entry beyond the vertices",
         [](B& b) {
             // Four vertices allow the entries 0 to 3, so the last entry is one too high.
             GeometryRecord(b, "NiTriStrips", 1);
             StripsDataRecord(b, 4, 2, {4}, {0, 1, 2, 4});
         },
         NiStream::ERROR_BAD_RECORD},
        {"strip lengths short of the triangles",
         [](B& b) {
             // A strip of 4 gives 2 triangles, not 3. The list still has triangles + 2 x strips =
             // 5 entries, so the record is complete by its header and is refused for the lengths,
             // not as truncated.
             GeometryRecord(b, "NiTriStrips", 1);
             StripsDataRecord(b, 4, 3, {4}, {0, 1, 2, 3, 0});
         },
         NiStream::ERROR_BAD_RECORD},
        {"strip lengths beyond the triangles",
         [](B& b) {
             // The opposite case: 1 triangle and 1 strip call for 3 entries, while the length
             // claims 4.
             GeometryRecord(b, "NiTriStrips", 1);
             StripsDataRecord(b, 4, 1, {4}, {0, 1, 2});
         },
         NiStream::ERROR_BAD_RECORD},
        {"triangles without strips",
         [](B& b) {
             GeometryRecord(b, "NiTriStrips", 1);
             StripsDataRecord(b, 4, 2, {}, {});
         },
         NiStream::ERROR_BAD_RECORD},
        {"strip list cut short",
         [](B& b) {
             // The record is sound until its last 3 bytes go: the final entry and half of the one
             // before it.
             GeometryRecord(b, "NiTriStrips", 1);
             StripsDataRecord(b, 4, 2, {4}, {0, 1, 2, 3});
         },
         NiStream::ERROR_TRUNCATED, 3},
        {"single strip with more triangles than vertices allow",
         [](B& b) {
             // Four vertices allow at most 2 triangles. The first number is the full count, the
             // second the active one.
             GeometryRecord(b, "NiTriStrip", 1);
             VertexRecord(b, "NiTriStripData", 4).U16(3).U16(3);
         },
         NiStream::ERROR_BAD_RECORD},
        {"more active triangles than triangles",
         [](B& b) {
             GeometryRecord(b, "NiTriStrip", 1);
             VertexRecord(b, "NiTriStripData", 4).U16(2).U16(3);
         },
         NiStream::ERROR_BAD_RECORD},
        {"null data link",
         [](B& b) {
             // The data record is there and sound, but the geometry doesn't point at it.
             GeometryRecord(b, "NiTriStrips", kNull);
             StripsDataRecord(b, 4, 2, {4}, {0, 1, 2, 3});
         },
         NiStream::ERROR_BAD_LINK},
        {"strips linked to lines data",
         [](B& b) {
             // The lines data is sound in itself, with one flag byte for each of its 2 vertices.
             // Only its class is wrong for the link.
             GeometryRecord(b, "NiTriStrips", 1);
             VertexRecord(b, "NiLinesData", 2).U8(1).U8(0);
         },
         NiStream::ERROR_BAD_LINK},
        {"lines linked to strip data",
         [](B& b) {
             GeometryRecord(b, "NiLines", 1);
             StripsDataRecord(b, 4, 2, {4}, {0, 1, 2, 3});
         },
         NiStream::ERROR_BAD_LINK},
        {"single strip linked to indexed strips",
         [](B& b) {
             // Both data classes hold triangles, yet a single strip accepts only its own kind.
             GeometryRecord(b, "NiTriStrip", 1);
             StripsDataRecord(b, 4, 2, {4}, {0, 1, 2, 3});
         },
         NiStream::ERROR_BAD_LINK},
        {"lines flags cut short",
         [](B& b) {
             GeometryRecord(b, "NiLines", 1);
             VertexRecord(b, "NiLinesData", 3).U8(1).U8(1).U8(0);
         },
         NiStream::ERROR_TRUNCATED, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        B b;
        c.build(b);
        std::string bytes = b.TopLevel({0}).Build();
        // The 8 bytes after the last record hold the top-level list, so they're removed along with
        // the cut. Otherwise the reader would take them for the missing bytes of the record.
        if (c.cut)
            bytes.resize(bytes.size() - 8 - c.cut);
        NiStream stream;
        EXPECT_FALSE(Load(stream, bytes));
        EXPECT_EQ(NiStream::GetLastError(), c.error) << NiStream::GetLastErrorMessage();
    }

    // The well-formed counterpart loads.
    B b;
    // Differs from the refused cases only in its numbers being consistent, which shows that they
    // fail for their defect and not for the way the records are built.
    GeometryRecord(b, "NiTriStrips", 1);
    StripsDataRecord(b, 4, 2, {4}, {0, 1, 2, 3});
    NiStream stream;
    EXPECT_TRUE(Load(stream, b.TopLevel({0}).Build())) << NiStream::GetLastErrorMessage();
}
