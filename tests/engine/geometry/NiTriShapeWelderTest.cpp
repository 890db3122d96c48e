// Shape clean-up: the byte-order vertex sort, welding, renumbering by first
// use and the degenerate-triangle tests.
#include "engine/geometry/NiTriShapeWelder.h"
#include "engine/core/NiColor.h"
#include "engine/core/NiPoint2.h"
#include "engine/core/NiPoint3.h"
#include "engine/geometry/NiSkinData.h"
#include "engine/geometry/NiSkinInstance.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/scene/NiNode.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using W = NiTriShapeWelder;

// The result points into the caller's vector and copies nothing, so the vector must outlive it. A
// temporary is fine only within the same full expression, as in the two-vertex SortVertices call
// below.
W::VertexArrays Positions(const std::vector<NiPoint3>& positions)
{
    W::VertexArrays arrays;
    arrays.m_uiCount = static_cast<std::uint32_t>(positions.size());
    arrays.m_pkPositions = positions.data();
    return arrays;
}

// Gives the shape constructors a new[] array of their own to take, which the tests do not delete
// after passing it on. T cannot be deduced from a braced list, so the index lists name
// std::uint16_t explicitly.
template <class T>
T* Copy(const std::vector<T>& values)
{
    T* array = new T[values.size()];
    std::copy(values.begin(), values.end(), array);
    return array;
}

} // namespace

TEST(NiTriShapeWelderTest, SortBringsEqualVerticesTogetherInAFixedOrder)
{
    // Runs of equal vertices come out adjacent, and position inverts sorted.
    const std::vector<NiPoint3> positions = {{1, 0, 0},  {0, 2, 0}, {1, 0, 0},
                                             {-1, 0, 0}, {0, 2, 0}, {1, 0, 0}};
    // The equal runs here are {0, 2, 5}, {1, 4} and the lone vertex 3.
    W::VertexArrays arrays = Positions(positions);
    std::uint16_t sorted[6], position[6];
    W::SortVertices(arrays, W::WELD_MASK, sorted, position);
    // Neighbours may compare equal, so the check is for a result of at most zero rather than
    // strictly below it.
    for (int k = 1; k < 6; ++k)
        EXPECT_LE(W::CompareVertices(arrays, sorted[k - 1], sorted[k], W::WELD_MASK), 0);
    // This also proves that sorted holds no index twice: if two slots held the same vertex, its
    // single position entry would have to equal both slot numbers.
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(position[sorted[k]], k);

    // The order of equal vertices follows the quicksort itself: of two the
    // second comes first, of three the middle one.
    const std::vector<NiPoint3> same(3, NiPoint3(4, 5, 6));
    // The tie order matters beyond this test, because welding keeps the vertex that the sort puts
    // first in a run. A different pivot choice would change the surviving indices expected further
    // down.
    W::SortVertices(Positions({same[0], same[1]}), W::WELD_MASK, sorted, position);
    EXPECT_EQ(sorted[0], 1);
    EXPECT_EQ(sorted[1], 0);
    W::SortVertices(Positions(same), W::WELD_MASK, sorted, position);
    EXPECT_EQ((std::vector<std::uint16_t>(sorted, sorted + 3)), (std::vector<std::uint16_t>{1, 2, 0}));
}

TEST(NiTriShapeWelderTest, ComparisonFollowsTheMaskAndEveryTextureSet)
{
    const std::vector<NiPoint3> positions(2, NiPoint3(1, 2, 3));
    const NiPoint3 normals[2] = {{0, 0, 1}, {0, 1, 0}};
    const NiColorA colors[2] = {{1, 1, 1, 1}, {1, 1, 1, 1}};
    // Two sets: equal in set 0, different in set 1.
    const NiPoint2 textures[4] = {{0, 0}, {0, 0}, {0.5f, 0}, {0.25f, 0}};
    // Texture coordinates are stored one whole set after another, so with two vertices entries 0
    // and 1 are set 0, and entries 2 and 3 are set 1.
    W::VertexArrays arrays = Positions(positions);
    arrays.m_pkNormals = normals;
    arrays.m_pkColors = colors;
    arrays.m_pkTextures = textures;
    arrays.m_uiTextureSets = 1;
    // The normals differ, yet the result is equal: WELD_MASK leaves normals out. The set count of
    // 1 also keeps the differing second set from being looked at.
    EXPECT_EQ(W::CompareVertices(arrays, 0, 1, W::WELD_MASK), 0);
    EXPECT_NE(W::CompareVertices(arrays, 0, 1, W::COMPARE_NORMAL), 0);
    // Raising the count brings entries 2 and 3 into the comparison, where 0.5 against 0.25
    // separates the vertices. Without the texture bit in the mask, as in the check after it, they
    // are equal again.
    arrays.m_uiTextureSets = 2;
    EXPECT_NE(W::CompareVertices(arrays, 0, 1, W::WELD_MASK), 0);
    EXPECT_EQ(W::CompareVertices(arrays, 0, 1, W::COMPARE_POSITION | W::COMPARE_COLOR), 0);
    // Byte order, not numeric order: the lowest byte of x decides first.
    const std::vector<NiPoint3> numbers = {{1.0f, 0, 0}, {-1.0f, 0, 0}};
    // The two floats share their three low bytes and differ in the top one, 0x3F for 1.0 and 0xBF
    // for -1.0. Compared as unsigned bytes, 1.0 therefore comes before -1.0, the reverse of
    // numeric order.
    EXPECT_EQ(W::CompareVertices(Positions(numbers), 0, 1, W::COMPARE_POSITION), -1);
}

TEST(NiTriShapeWelderTest, WeldingAndCompactionRenumberByFirstUse)
{
    // Vertices 5 and 6 are equal; 0 is used by no triangle.
    const std::vector<NiPoint3> positions = {{9, 9, 9}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0},
                                             {3, 0, 0}, {4, 0, 0}, {4, 0, 0}, {5, 0, 0}};
    // Welding has to run before compaction. It only redirects indices to one vertex of each run;
    // compaction then numbers what is still referenced. In the other order 5 and 6 would each
    // receive a number of their own.
    W::VertexArrays arrays = Positions(positions);
    std::uint16_t indices[] = {5, 3, 6, 7, 1, 2, 6, 4, 3};
    ASSERT_TRUE(W::WeldIndices(arrays, indices, 9));
    // The run {5, 6} maps to 6, which the sort puts first.
    EXPECT_EQ((std::vector<std::uint16_t>(indices, indices + 9)),
              (std::vector<std::uint16_t>{6, 3, 6, 7, 1, 2, 6, 4, 3}));
    // The map goes from old index to new. Reading the welded list from the left, 6 becomes 0, 3
    // becomes 1, 7 becomes 2, 1 becomes 3, 2 becomes 4 and 4 becomes 5, which gives the returned
    // count of 6. Vertex 0 was never used and 5 was welded away, so both stay UNMAPPED.
    std::uint32_t map[8];
    EXPECT_EQ(W::CompactIndices(indices, 9, map, 8), 6u);
    EXPECT_EQ((std::vector<std::uint16_t>(indices, indices + 9)),
              (std::vector<std::uint16_t>{0, 1, 0, 2, 3, 4, 0, 5, 1}));
    EXPECT_EQ((std::vector<std::uint32_t>(map, map + 8)),
              (std::vector<std::uint32_t>{W::UNMAPPED, 3, 4, 1, 5, W::UNMAPPED, 0, 2}));

    // An index past the vertices leaves the list alone.
    std::uint16_t bad[] = {5, 8, 6};
    EXPECT_FALSE(W::WeldIndices(arrays, bad, 3));
    EXPECT_EQ(bad[2], 6);
}

TEST(NiTriShapeWelderTest, TriangleTestsRejectDegenerateTriangles)
{
    struct Case {
        const char* name;
        std::uint16_t i0, i1, i2;
        NiPoint3 p0, p1, p2;
        bool valid;
    };
    // The repeated corner case has three well-placed points and fails on its indices alone. The
    // ratio and angle cases come in pairs that bracket the limits: 1e-4 is rejected and 1e-3
    // accepted, so a tolerance may move only between those values without breaking the test.
    const Case cases[] = {
        {"regular", 0, 1, 2, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, true},
        {"repeated corner", 0, 1, 0, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, false},
        {"collinear", 0, 1, 2, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, false},
        {"edge of 1e-16", 0, 1, 2, {0, 0, 0}, {1e-16f, 0, 0}, {0, 1, 0}, false},
        {"edge ratio 1e-4", 0, 1, 2, {0, 0, 0}, {1e-4f, 0, 0}, {0, 1, 0}, false},
        {"edge ratio 1e-3", 0, 1, 2, {0, 0, 0}, {1e-3f, 0, 0}, {0, 1, 0}, true},
        {"angle of 1e-4 radians", 0, 1, 2, {0, 0, 0}, {1, 0, 0}, {1, 1e-4f, 0}, false},
        {"angle of 1e-3 radians", 0, 1, 2, {0, 0, 0}, {1, 0, 0}, {1, 1e-3f, 0}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(W::IsTriangleValid(c.i0, c.i1, c.i2, c.p0, c.p1, c.p2), c.valid) << c.name;
}

TEST(NiTriShapeWelderTest, MergingAShapeRebuildsItsArrays)
{
    // Vertices 1 and 4 differ only in their normals; 5 is used by no
    // triangle; 2 and 6 differ in their texture coordinate.
    const std::vector<NiPoint3> positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0},
                                             {1, 0, 0}, {7, 7, 7}, {0, 1, 0}};
    const std::vector<NiPoint3> normals = {{0, 0, 1}, {1, 0, 0}, {0, 0, 1}, {0, 0, 1},
                                           {0, 1, 0}, {0, 0, 1}, {0, 0, 1}};
    std::vector<NiPoint2> textures(7, NiPoint2(0, 0));
    // This one coordinate keeps 6 apart from 2, which has the same position, normal and colour.
    textures[6] = NiPoint2(0.5f, 0);
    NiPointer<NiTriShape> shape = new NiTriShape(
        7, Copy(positions), Copy(normals), Copy(std::vector<NiColorA>(7, NiColorA(1, 1, 1, 1))),
        Copy(textures), 3, Copy<std::uint16_t>({3, 1, 2, 0, 4, 6, 2, 4, 3}));
    // A skin on the shape follows the renumbering.
    NiPointer<NiNode> root = new NiNode;
    NiTransform identity;
    identity.MakeIdentity();
    NiPointer<NiSkinData> skinData = new NiSkinData(1, identity);
    // Each entry is a vertex index and its weight. The three cover a vertex that disappears (5),
    // one that is only renumbered (6) and one that survives a weld (4).
    const NiSkinWeight weights[] = {{5, 1.0f}, {6, 0.5f}, {4, 0.25f}};
    skinData->SetBoneWeights(0, 3, weights);
    NiAVObject* bone = root;
    // The skin has to be attached before the merge, since it is through the shape that the
    // renumbering reaches the weights.
    shape->SetSkinInstance(new NiSkinInstance(skinData, root, &bone));

    std::uint16_t* old = nullptr;
    W::MergeDuplicateVertices(*shape, &old);
    auto* data = static_cast<NiTriShapeData*>(shape->GetModelData());
    // Seven vertices lose one to the weld and one for lack of use. The lost vertex 5 lay at (7, 7,
    // 7), so the bound checked below would be centred elsewhere if it still counted.
    ASSERT_EQ(data->GetVertexCount(), 5);
    const std::uint16_t* list = data->GetTriList();
    // First use: 3 -> 0, the {1, 4} run -> 1, 2 -> 2, 0 -> 3, 6 -> 4.
    EXPECT_EQ((std::vector<std::uint16_t>(list, list + 9)),
              (std::vector<std::uint16_t>{0, 1, 2, 3, 1, 4, 2, 1, 0}));
    // This array runs the opposite way to the compaction map, from new index to old, and has one
    // entry per remaining vertex. The caller owns it and frees it with delete[].
    ASSERT_NE(old, nullptr);
    // Of the run {1, 4} the sort puts 4 first.
    const std::uint16_t survivor = old[1];
    EXPECT_EQ(survivor, 4);
    EXPECT_EQ((std::vector<std::uint16_t>{old[0], old[2], old[3], old[4]}),
              (std::vector<std::uint16_t>{3, 2, 0, 6}));
    delete[] old;
    // The welded vertex keeps the normal of the vertex the sort put first.
    EXPECT_EQ(data->GetNormals()[1], normals[survivor]);
    EXPECT_EQ(data->GetVertices()[4], positions[6]);
    EXPECT_EQ(data->GetTextures()[4].x, 0.5f);
    EXPECT_EQ(data->GetTextureSets(), 1);
    EXPECT_EQ(data->GetColors()[4].r, 1.0f);
    // The bound is fitted to what is left.
    EXPECT_EQ(data->GetBound().m_kCenter, NiPoint3(0.5f, 0.5f, 0));

    // The skin dropped vertex 5 and renumbered the others.
    const NiSkinBoneData& boneData = skinData->GetBoneData()[0];
    // The remaining weights keep their order: the entry for 6 now names vertex 4, and the one for
    // 4 names vertex 1.
    ASSERT_EQ(boneData.m_usWeightCount, 2);
    EXPECT_EQ(boneData.m_pkWeights[0].m_usVertex, 4);
    EXPECT_EQ(boneData.m_pkWeights[1].m_usVertex, 1);
}

TEST(NiTriShapeWelderTest, DegenerateTrianglesAreRemovedInOrder)
{
    const std::vector<NiPoint3> positions = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1e-16f, 0, 0}};
    // Triangle 0 is collinear and triangle 2 has two corners only 1e-16 apart. Triangles 1 and 3
    // are sound and must close up in their original order.
    NiPointer<NiTriShape> shape = new NiTriShape(5, Copy(positions), nullptr, nullptr, nullptr, 4,
                                                 Copy<std::uint16_t>({0, 1, 2, 0, 1, 3, 0, 4, 3, 3, 1, 2}));
    EXPECT_FALSE(W::IsTriangleValid(*shape, 0));
    EXPECT_TRUE(W::IsTriangleValid(*shape, 1));
    EXPECT_FALSE(W::IsTriangleValid(*shape, 2));
    // The return value tells whether the shape has been left without triangles, not whether any
    // were removed: two go here and the result is still false.
    EXPECT_FALSE(W::RemoveDegenerateTriangles(*shape));
    auto* data = static_cast<NiTriShapeData*>(shape->GetModelData());
    ASSERT_EQ(data->GetTriangleCount(), 2);
    EXPECT_EQ(data->GetTriListLength(), 6u);
    EXPECT_EQ((std::vector<std::uint16_t>(data->GetTriList(), data->GetTriList() + 6)),
              (std::vector<std::uint16_t>{0, 1, 3, 3, 1, 2}));
    // Vertices only removed triangles used stay.
    EXPECT_EQ(data->GetVertexCount(), 5);

    // Both triangles use the same three collinear points, so nothing remains. The result is then
    // true, and the index list becomes null rather than an empty array.
    NiPointer<NiTriShape> flat = new NiTriShape(5, Copy(positions), nullptr, nullptr, nullptr, 2,
                                                Copy<std::uint16_t>({0, 1, 2, 2, 1, 0}));
    EXPECT_TRUE(W::RemoveDegenerateTriangles(*flat));
    auto* flatData = static_cast<NiTriShapeData*>(flat->GetModelData());
    EXPECT_EQ(flatData->GetTriangleCount(), 0);
    EXPECT_EQ(flatData->GetTriListLength(), 0u);
    EXPECT_EQ(flatData->GetTriList(), nullptr);
}

TEST(NiTriShapeWelderTest, WeldingKeepsEveryTextureSet)
{
    // Vertex 3 repeats vertex 1 in position and in both texture sets.
    const std::vector<NiPoint3> positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}};
    const std::vector<NiPoint2> textures = {{0, 0},    {1, 0},    {0, 1},    {1, 0},
                                            {0.5f, 0}, {0.5f, 1}, {0.5f, 2}, {0.5f, 1}};
    NiPointer<NiTriShape> shape = new NiTriShape(4, Copy(positions), nullptr, nullptr, Copy(textures), 2,
                                                 Copy<std::uint16_t>({0, 1, 2, 0, 3, 2}));
    // The count must be set before merging, so that the second half of the coordinate array is
    // compared and carried over along with the first.
    shape->GetModelData()->SetTextureSets(2);

    W::MergeDuplicateVertices(*shape);
    NiGeometryData* data = shape->GetModelData();
    ASSERT_EQ(data->GetVertexCount(), 3);
    ASSERT_EQ(data->GetTextureSets(), 2);
    // The relation between the sets holds for any numbering of the vertices. For example, (0, 1)
    // in set 0 pairs with y = 2 in set 1, so a set moved with the wrong stride or order would show
    // up.
    for (std::uint16_t v = 0; v < 3; ++v) {
        // Set 1 of each vertex was built from its set 0: y = u + 2 v.
        const NiPoint2* set0 = data->GetTextureSet(0);
        const NiPoint2* set1 = data->GetTextureSet(1);
        ASSERT_NE(set1, nullptr);
        EXPECT_EQ(set1[v].x, 0.5f);
        EXPECT_EQ(set1[v].y, set0[v].x + 2.0f * set0[v].y) << "vertex " << v;
    }
}

namespace {

// A shape that records the remapping the clean-up asks of it.
class RecordingShape : public NiTriShape {
public:
    using NiTriShape::NiTriShape;
    // Notes the count and then forwards to the base, which does the actual rebuilding; the checks
    // after the merge depend on that.
    void RemapVertices(std::uint16_t newCount, const std::uint32_t* map) override
    {
        m_usNewCount = newCount;
        NiTriShape::RemapVertices(newCount, map);
    }
    std::uint16_t m_usNewCount = 0;
};

} // namespace

TEST(NiTriShapeWelderTest, TheShapesOwnOperationsReachItsRemapping)
{
    const std::vector<NiPoint3> positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {2, 0, 0}};
    NiPointer<RecordingShape> shape = new RecordingShape(5, Copy(positions), nullptr, nullptr, nullptr, 3,
                                                         Copy<std::uint16_t>({0, 1, 2, 0, 3, 2, 1, 3, 4}));
    EXPECT_FALSE(shape->IsTriangleValid(2)); // 1 and 3 are one point
    shape->MergeDuplicateVertices();
    // Vertices 1 and 3 coincide, so five become four. Triangle {1, 3, 4} now repeats a corner, and
    // the removal that follows drops it and leaves two.
    EXPECT_EQ(shape->m_usNewCount, 4);
    EXPECT_FALSE(shape->RemoveDegenerateTriangles());
    EXPECT_EQ(static_cast<NiTriShapeData*>(shape->GetModelData())->GetTriangleCount(), 2);

    std::uint16_t* sorted = nullptr;
    std::uint16_t* position = nullptr;
    // Both pointers go in null and come back holding arrays that the caller must release with
    // delete[].
    shape->GetModelData()->SortVertices(sorted, position, 0x1);
    // Four is the count after the merge; removing triangles did not change it. The inverse is
    // checked from the vertex side here, from vertex to slot and back.
    for (std::uint16_t v = 0; v < 4; ++v)
        EXPECT_EQ(sorted[position[v]], v);
    delete[] sorted;
    delete[] position;
}
