// Triangle lists and shapes: normals, shared-normal groups and their pool,
// active counts, large index lists, collision-tree ownership, the records
// of every class, and files that must be refused.
#include "GeometryTestSupport.h"

#include "engine/geometry/NiTriShapeDynamicData.h"
#include "engine/geometry/NiTrianglesData.h"
#include "engine/render/NiCamera.h"

#include <cmath>
#include <random>

namespace {

// The default tolerance is wide because most vectors compared here are normals from a fast,
// approximate square root.
void ExpectNear(const NiPoint3& a, const NiPoint3& b, float tolerance = 1e-2f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

template <class T>
T* LoadedData(NiStream& stream)
{
    // Gives null when object 0 is not geometry as well as when its data is of another class, so a
    // caller can check both with one assertion.
    NiGeometry* geometry = NiDynamicCast<NiGeometry>(stream.GetObjectAt(0));
    return geometry ? NiDynamicCast<T>(geometry->GetModelData()) : nullptr;
}

// A plain triangle-list data record.
B& TrianglesData(B& b, std::uint32_t version, const DataFields& f, std::uint16_t triangles,
                 std::uint16_t active)
{
    // This record has no index list: after the vertex fields come just the triangle count and the
    // active count. Triangle t uses vertices 3t to 3t + 2.
    b.Object("NiTrianglesData");
    return WriteDataFields(b, version, f).U16(triangles).U16(active);
}

// A shape over data with positions on a small grid, two triangles, colours
// and two texture sets, and shared-normal groups for every vertex.
std::string RichShapeFile()
{
    // Vertices 0 and 4 share a position but have different normals and colours, as at a seam.
    // Their groups, {4} and {0}, name each other, and the normals test builds on that.
    DataFields f;
    f.m_usVertices = 5;
    f.m_akPositions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 0}};
    f.m_akNormals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, -1, 0}, {0, -1, 0}};
    f.m_kBound = NiBound(NiPoint3(0.5f, 0.5f, -0.5f), 0.9f);
    f.m_akColors = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 0}};
    f.m_usTextureSets = 2;
    // Five vertices with two texture sets need ten coordinates.
    for (int i = 0; i < 10; ++i)
        f.m_akTextures.push_back(NiPoint2(0.1f * i, 1 - 0.1f * i));
    B b;
    // The geometry is object 0 and links to its data as object 1, so the data record has to be
    // written next.
    Geometry(b, "NiTriShape", B::kVersion, 1);
    TriShapeData(b, B::kVersion, f, 2, 6, {0, 1, 2, 1, 4, 3}, {{4}, {}, {}, {}, {0}});
    return b.TopLevel({0}).Build();
}

// Collision trees as fakes: what the tree was built over, and how many live.
struct FakeTree {
    std::uint16_t m_usTriangles;
    std::vector<std::uint16_t> m_ausList;
    const NiPoint3* m_pkModel;
    NiPoint3* m_pkWorld;
    int m_iLeafThreshold;
};
// Raised by the create callback and lowered by the destroy callback. It has to be back at zero
// once the geometry is gone.
int g_iLiveTrees = 0;

const NiTriBasedGeom::CollisionTreeServices kFakeTrees = {
    [](std::uint16_t triangles, const std::uint16_t* list, const NiPoint3* model, NiPoint3* world,
       int leafThreshold) {
        // Copies the index list, since the caller's buffer need not outlive the call. The vertex
        // pointers are stored as they are, so that a test can compare their identity.
        ++g_iLiveTrees;
        FakeTree* tree = new FakeTree{triangles, std::vector<std::uint16_t>(list, list + 3u * triangles),
                                      model, world, leafThreshold};
        // The engine sees an opaque pointer. It is never a real NiOBBRoot, so it must come back to
        // the fake destroy callback and be cast to its true type before the delete.
        return reinterpret_cast<NiOBBRoot*>(tree);
    },
    [](NiOBBRoot* root) {
        --g_iLiveTrees;
        delete reinterpret_cast<FakeTree*>(root);
    },
};

// What %p prints for null differs between platforms, so the expected text is produced with the
// same format instead of being spelled out.
std::string NullText()
{
    char text[32];
    std::snprintf(text, sizeof(text), "%p", static_cast<void*>(nullptr));
    return text;
}

// Valid only for trees created while kFakeTrees is installed, because the cast assumes a FakeTree.
const FakeTree* Tree(const NiTriBasedGeom* geometry)
{
    return reinterpret_cast<const FakeTree*>(geometry->GetCollisionTree());
}

} // namespace

TEST(NiTriShapeTest, SmoothNormalsSumUnitFaceNormalsWhateverTheArea)
{
    // A small triangle facing +z and a large one facing -y share an edge.
    NiPoint3* positions = new NiPoint3[4]{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, -50}};
    NiPointer<NiTriShape> shape =
        new NiTriShape(4, positions, nullptr, nullptr, nullptr, 2, new std::uint16_t[6]{0, 1, 2, 1, 0, 3});
    // The face normals before scaling are (0, 0, 1) and (0, -50, 0). Summed like that, the large
    // triangle would win; as unit vectors they give (0, -1, 1), which normalizes to (0, -h, h).
    NiGeometryData* data = shape->GetModelData();
    shape->ComputeModelNormals();
    const NiPoint3* normals = data->GetNormals();
    ASSERT_NE(normals, nullptr);
    const float h = std::sqrt(0.5f);
    ExpectNear(normals[0], NiPoint3(0, -h, h));
    ExpectNear(normals[1], NiPoint3(0, -h, h));
    ExpectNear(normals[2], NiPoint3(0, 0, 1));
    ExpectNear(normals[3], NiPoint3(0, -1, 0));
    // Computing normals must mark the normals as changed and nothing else.
    EXPECT_EQ(data->GetChangeFlags(), NiGeometryData::NORMAL_MASK);

    // A collapsed triangle adds nothing and leaves its lone vertex at zero.
    NiPointer<NiTriShape> flat = new NiTriShape(3, new NiPoint3[3]{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, nullptr,
                                                nullptr, nullptr, 1, new std::uint16_t[3]{0, 1, 2});
    // The three points lie on one line, so the cross product is zero and there is no direction to
    // scale.
    flat->ComputeModelNormals();
    EXPECT_EQ(flat->GetModelNormals()[2], NiPoint3::ZERO);

    // The arithmetic is the fast square root's, to the bit: the unit face
    // normal, then the unit sum.
    const NiPoint3 a(0.3f, -1.7f, 2.9f), b(4.1f, 0.25f, -3.3f), c(-2.2f, 5.5f, 0.125f);
    NiPointer<NiTriShape> one = new NiTriShape(3, new NiPoint3[3]{a, b, c}, nullptr, nullptr, nullptr, 1,
                                               new std::uint16_t[3]{0, 1, 2});
    one->ComputeModelNormals();
    // Each vertex belongs to this one triangle, so its sum is the face normal itself. The fast
    // unitize is not exact, and a second pass can still alter the last bits; both calls are needed
    // for the exact comparison.
    NiPoint3 expected = (b - a).Cross(c - b);
    expected.UnitizeFast();
    expected.UnitizeFast();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(one->GetModelNormals()[i], expected);
}

TEST(NiTriShapeTest, SharedNormalGroupsCountOnlyWithOneGroupPerVertex)
{
    // Vertex 4 is a second copy of vertex 0 (a texture seam); each lists the
    // other in its group.
    NiStream stream;
    ASSERT_TRUE(Load(stream, RichShapeFile())) << NiStream::GetLastErrorMessage();
    // Object 0 holds triangle (0, 1, 2) facing +z and triangle (1, 4, 3) facing -y. Vertices 0 and
    // 4 each touch just one of them.
    NiTriShapeData* data = LoadedData<NiTriShapeData>(stream);
    ASSERT_NE(data, nullptr);
    data->ComputeNormals();
    const float h = std::sqrt(0.5f);
    // Through its group each copy also receives the other's face, so both get the same smooth
    // normal across the seam.
    ExpectNear(data->GetNormals()[0], NiPoint3(0, -h, h));
    ExpectNear(data->GetNormals()[4], NiPoint3(0, -h, h));

    // One group short of the vertex count: the groups are ignored.
    DataFields f = Vertices(5);
    f.m_akPositions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 0}};
    B b;
    Geometry(b, "NiTriShape", B::kVersion, 1);
    // The same triangles as in the rich file, but four groups for five vertices. The record is
    // still valid and loads; the groups just have no effect.
    TriShapeData(b, B::kVersion, f, 2, 6, {0, 1, 2, 1, 4, 3}, {{4}, {}, {}, {}});
    NiStream shorter;
    ASSERT_TRUE(Load(shorter, b.TopLevel({0}).Build())) << NiStream::GetLastErrorMessage();
    NiTriShapeData* ignored = LoadedData<NiTriShapeData>(shorter);
    ignored->ComputeNormals();
    // Without groups, each copy keeps the normal of the single face it touches.
    ExpectNear(ignored->GetNormals()[0], NiPoint3(0, 0, 1));
    ExpectNear(ignored->GetNormals()[4], NiPoint3(0, -1, 0));

    // New arrays whose vertex count now equals the group count: the group
    // naming vertex 4 must not reach past the four normals.
    ignored->Replace(4, new NiPoint3[4]{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}}, nullptr, nullptr,
                     nullptr, false);
    // The old list names vertex 4, which the four new positions no longer have, so it has to be
    // replaced before the normals are computed.
    ignored->ReplaceTriangles(1, new std::uint16_t[3]{0, 1, 2});
    ignored->ComputeNormals();
    ExpectNear(ignored->GetNormals()[0], NiPoint3(0, 0, 1));
}

TEST(NiTriShapeTest, GroupIndicesShareAGrowingPool)
{
    // Counts 3, 0 and 5 with three groups: the first fills the first block
    // (capacity 3), the third needs a new block of twice that at the head.
    DataFields f = Vertices(8);
    B b;
    Geometry(b, "NiTriShape", B::kVersion, 1);
    TriShapeData(b, B::kVersion, f, 1, 3, {0, 1, 2}, {{5, 6, 7}, {}, {1, 2, 3, 4, 0}});
    NiStream stream;
    ASSERT_TRUE(Load(stream, b.TopLevel({0}).Build())) << NiStream::GetLastErrorMessage();
    NiTriShapeData* data = LoadedData<NiTriShapeData>(stream);
    ASSERT_NE(data, nullptr);
    // New blocks go in at the head, so the newest comes first and the block for group 0 is the
    // second and last.
    const NiSharedNormalBlock* head = data->GetSharedNormalsPool();
    ASSERT_NE(head, nullptr);
    ASSERT_NE(head->m_pkNext, nullptr);
    EXPECT_EQ(head->m_pkNext->m_pkNext, nullptr);
    // Twice the first capacity of 3. Group 2 takes five places and leaves one free.
    EXPECT_EQ(head->m_uiCapacity, 6u);
    EXPECT_EQ(head->m_uiFree, 1u);
    EXPECT_EQ(head->m_pkNext->m_uiCapacity, 3u);
    EXPECT_EQ(head->m_pkNext->m_uiFree, 0u);

    const NiSharedNormalGroup* groups = data->GetSharedNormals();
    // A group owns no memory; it points into a pool block. Growing adds a block instead of moving
    // the old one, so this earlier pointer stays valid.
    EXPECT_EQ(groups[0].m_pusIndices, head->m_pkNext->m_pusArray);
    // An empty group takes no place in the pool and has a null pointer.
    EXPECT_EQ(groups[1].m_usCount, 0);
    EXPECT_EQ(groups[1].m_pusIndices, nullptr);
    EXPECT_EQ(groups[2].m_pusIndices, head->m_pusArray);
    EXPECT_EQ(groups[2].m_pusIndices[4], 0);
}

TEST(NiTriShapeTest, PlainTriangleListsClampTheirActiveCounts)
{
    DataFields f = Vertices(120);
    B b;
    Geometry(b, "NiTriangles", B::kVersion, 1);
    TrianglesData(b, B::kVersion, f, 40, 0);
    NiStream stream;
    ASSERT_TRUE(Load(stream, b.TopLevel({0}).Build())) << NiStream::GetLastErrorMessage();
    NiTrianglesData* data = LoadedData<NiTrianglesData>(stream);
    ASSERT_NE(data, nullptr);
    // The file says that no triangle is active, so the active vertex count is zero although 120
    // vertices are present.
    EXPECT_EQ(data->GetActiveVertexCount(), 0);
    // A request above the 40 stored triangles is cut to 40, which makes 40 x 3 = 120 active
    // vertices.
    data->SetActiveTriangleCount(100);
    EXPECT_EQ(data->GetActiveTriangleCount(), 40);
    EXPECT_EQ(data->GetActiveVertexCount(), 120);
    // Ten vertices hold three whole triangles. The active vertex count is derived from those
    // triangles, so it reads back as 9, not 10.
    data->SetActiveVertexCount(10);
    EXPECT_EQ(data->GetActiveTriangleCount(), 3);
    EXPECT_EQ(data->GetActiveVertexCount(), 9);

    std::uint16_t i0, i1, i2;
    // Without a list the indices are computed: triangle 39 starts at 3 x 39 = 117 and ends at 119.
    data->GetTriangleIndices(39, i0, i1, i2);
    EXPECT_EQ(i0, 117);
    EXPECT_EQ(i2, 119);
    // The outputs start with values other than the expected ones, so the checks below fail if the
    // call leaves them alone.
    std::uint16_t count = 1;
    const std::uint16_t* lengths = nullptr;
    const std::uint16_t* list = &count;
    std::uint32_t indices = 1;
    data->GetIndexList(count, lengths, list, indices);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(indices, 0u);
    // Twelve bytes for each of the 120 positions plus two; there is no index list to add.
    EXPECT_EQ(data->GetDataSize(), 120u * 12 + 2);

    // Flat normals: every triangle's three vertices get its own unit normal.
    data->ComputeNormals();
    // Three triangles are active at this point, yet the normals are expected for all 40: on a
    // plain list the active count does not limit the computation.
    for (unsigned int t = 0; t < 40; ++t) {
        const NiPoint3* p = data->GetVertices() + 3 * t;
        NiPoint3 face = (p[1] - p[0]).Cross(p[2] - p[1]);
        // The exact comparison uses the same fast routine as the data. The second one uses the
        // true length to show that the result is also close to a unit normal, and skips faces
        // without area to avoid dividing by zero.
        float length = face.Length();
        for (int k = 0; k < 3; ++k) {
            NiPoint3 unit = face;
            unit.UnitizeFast();
            EXPECT_EQ(data->GetNormals()[3 * t + k], unit);
            if (length != 0)
                ExpectNear(unit, face * (1 / length));
        }
    }
}

TEST(NiTriShapeTest, LongListsIndexPastSixteenBits)
{
    // 30,000 triangles: 3 x t no longer fits in 16 bits.
    const std::uint16_t vertices = 1000, triangles = 30000;
    NiPoint3* positions = new NiPoint3[vertices];
    // Lays the points out in rows of 40 with a varying height, so the triangles are not all in one
    // plane.
    for (unsigned int i = 0; i < vertices; ++i)
        positions[i] = NiPoint3(float(i % 40), float(i / 40), float(i % 7));
    // 3 x 30000 = 90000 entries, more than a 16-bit count can express.
    std::uint16_t* list = new std::uint16_t[3u * triangles];
    // Each vertex index fits in 16 bits because of the modulo by 1000; it is the position in the
    // list that does not.
    for (unsigned int t = 0; t < triangles; ++t) {
        list[3 * t] = static_cast<std::uint16_t>(t % vertices);
        list[3 * t + 1] = static_cast<std::uint16_t>((t + 1) % vertices);
        list[3 * t + 2] = static_cast<std::uint16_t>((t + 41) % vertices);
    }
    NiPointer<NiTriShape> shape =
        new NiTriShape(vertices, positions, nullptr, nullptr, nullptr, triangles, list);
    NiTriShapeData* data = static_cast<NiTriShapeData*>(shape->GetModelData());
    EXPECT_EQ(data->GetTriListLength(), 90000u);

    // Forward and backward lookups agree with the list.
    auto check = [&](unsigned int t) {
        // The modulo rule that built the list gives the expected indices for any t. A position cut
        // to 16 bits would go wrong from t = 21846, where 3t = 65538 would wrap to 2.
        std::uint16_t i0, i1, i2;
        data->GetTriangleIndices(static_cast<std::uint16_t>(t), i0, i1, i2);
        ASSERT_EQ(i0, t % vertices);
        ASSERT_EQ(i1, (t + 1) % vertices);
        ASSERT_EQ(i2, (t + 41) % vertices);
        NiPoint3 *p0, *p1, *p2;
        shape->GetModelTriangle(static_cast<std::uint16_t>(t), p0, p1, p2);
        // Compared as addresses: the shape uses the position array it was given and does not copy
        // it.
        ASSERT_EQ(p0, positions + i0);
        ASSERT_EQ(p2, positions + i2);
    };
    for (unsigned int t = 0; t < triangles; ++t)
        check(t);
    for (unsigned int t = triangles; t-- > 0;)
        check(t);

    std::uint16_t count;
    const std::uint16_t* lengths;
    const std::uint16_t* indices;
    std::uint32_t indexCount;
    data->GetIndexList(count, lengths, indices, indexCount);
    EXPECT_EQ(count, triangles);
    // A plain triangle list has no strips, so there are no strip lengths to report.
    EXPECT_EQ(lengths, nullptr);
    EXPECT_EQ(indices, list);
    EXPECT_EQ(indexCount, 90000u);
    // 12000 bytes of positions, 180000 for the 90000 two-byte indices, and two more.
    EXPECT_EQ(data->GetDataSize(), 1000u * 12 + 180000 + 2);

    shape->ComputeModelNormals();
    // Every vertex is used by some triangle, so none may be left with the zero normal that an
    // unused vertex would have.
    for (unsigned int i = 0; i < vertices; ++i)
        EXPECT_NEAR(shape->GetModelNormals()[i].Length(), 1.0f, 1e-2f) << i;
}

TEST(NiTriShapeTest, DynamicDataDrawsAndTransformsItsActivePrefix)
{
    NiPointer<NiTriShapeDynamicData> data = new NiTriShapeDynamicData;
    // Active counts start at zero and are not raised by setting the arrays, so the caller has to
    // set them before anything is drawn.
    EXPECT_EQ(data->GetActiveVertexCount(), 0);
    data->SetArrays(4, new NiPoint3[4]{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 1}}, nullptr, nullptr,
                    nullptr);
    data->SetTriangles(2, new std::uint16_t[6]{0, 1, 2, 0, 3, 1});

    std::uint16_t count = 9;
    const std::uint16_t* lengths;
    const std::uint16_t* list;
    std::uint32_t indexCount = 9;
    // With nothing active both counts are zero, but the list pointer is still returned. A caller
    // must go by the counts and not by the pointer.
    data->GetIndexList(count, lengths, list, indexCount);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(indexCount, 0u);
    EXPECT_EQ(list, data->GetTriList());

    // Activates triangle (0, 1, 2) with its three vertices. Vertex 3 is used by the second
    // triangle alone, so its normal must stay zero.
    data->SetActiveTriangleCount(1);
    data->SetActiveVertexCount(3);
    data->ComputeNormals();
    EXPECT_EQ(data->GetNormals()[0], NiPoint3(0, 0, 1)); // the second triangle is not active
    EXPECT_EQ(data->GetNormals()[3], NiPoint3::ZERO);

    NiPointer<NiTriShape> shape = new NiTriShape(data);
    shape->SetTranslate(NiPoint3(0, 0, 5));
    shape->CreateWorldVertices();
    shape->Update(0);
    // A marker in the slot beyond the active vertices: it survives only if the update stops after
    // the first three.
    shape->GetWorldVertices()[3] = NiPoint3(9, 9, 9);
    shape->UpdateWorldVertices();
    // Model position (1, 1, 0) moved by the translation of 5 along z.
    EXPECT_EQ(shape->GetWorldVertices()[2], NiPoint3(1, 1, 5));
    EXPECT_EQ(shape->GetWorldVertices()[3], NiPoint3(9, 9, 9)); // past the active vertices

    // Active counts past the arrays, as a writer may set them, stay inside.
    data->SetActiveTriangleCount(500);
    // The counts are stored as given, so the code that uses them has to limit them to the four
    // vertices and two triangles that exist.
    data->SetActiveVertexCount(500);
    data->ComputeNormals();
    shape->Update(0);
    shape->UpdateWorldVertices();
    // All four vertices are updated now, so the marker is replaced by (0, 0, 1) + (0, 0, 5).
    EXPECT_EQ(shape->GetWorldVertices()[3], NiPoint3(0, 0, 6));
}

TEST(NiTriShapeTest, CollisionTreesAreOwnedByTheirGeometry)
{
    // The services are static and shared by all geometry, so the previous ones are kept and
    // restored at the end.
    const NiTriBasedGeom::CollisionTreeServices saved = NiTriBasedGeom::GetCollisionTreeServices();
    NiTriBasedGeom::SetCollisionTreeServices(kFakeTrees);
    {
        // The inner block releases each shape before the live count is checked. Trees made by the
        // fake callback must also be destroyed by it, so this has to happen before the saved
        // services return.
        NiPointer<NiTriShape> quad = MakeQuad();
        quad->CreateCollisionTree(4);
        const FakeTree* tree = Tree(quad);
        ASSERT_NE(tree, nullptr);
        EXPECT_EQ(tree->m_usTriangles, 2);
        // The quad's own index list is passed on unchanged: two triangles over four vertices.
        EXPECT_EQ(tree->m_ausList, (std::vector<std::uint16_t>{0, 1, 2, 0, 2, 3}));
        EXPECT_EQ(tree->m_pkModel, quad->GetModelVertices());
        EXPECT_NE(tree->m_pkWorld, nullptr); // the leaves point into it
        EXPECT_EQ(tree->m_pkWorld, quad->GetWorldVertices());
        EXPECT_EQ(tree->m_iLeafThreshold, 4);
        // The existing tree stays and is not rebuilt, but the new threshold is remembered: the
        // copy made below builds its tree with 1, while this one was built with 4.
        quad->CreateCollisionTree(1);
        EXPECT_EQ(Tree(quad), tree); // kept
        EXPECT_EQ(g_iLiveTrees, 1);

        // A copy builds a tree of its own; a copy of a shape without one
        // has none.
        NiPointer<NiTriShape> copy = NiDynamicCast<NiTriShape>(quad->Copy());
        ASSERT_NE(Tree(copy), nullptr);
        EXPECT_NE(Tree(copy), tree);
        EXPECT_EQ(Tree(copy)->m_iLeafThreshold, 1);
        // The copy's tree must refer to the copy's world vertices. Pointing at the source's array
        // would tie it to memory that another object owns.
        EXPECT_EQ(Tree(copy)->m_pkWorld, copy->GetWorldVertices());
        NiPointer<NiTriShape> plain = MakeQuad();
        NiPointer<NiTriShape> plainCopy = NiDynamicCast<NiTriShape>(plain->Copy());
        EXPECT_EQ(plainCopy->GetCollisionTree(), nullptr);
        // One tree for the quad and one for its copy; the plain pair adds none.
        EXPECT_EQ(g_iLiveTrees, 2);

        // New data drops the tree built over the old triangles.
        NiPointer<NiTriShape> other = MakeQuad();
        // The tree holds pointers into the old model data, so keeping it past the change would
        // leave it describing other triangles.
        copy->SetModelData(other->GetModelData());
        EXPECT_EQ(copy->GetCollisionTree(), nullptr);
        EXPECT_EQ(g_iLiveTrees, 1);

        // A plain list passes 0, 1, 2, ... as its index list.
        DataFields f = Vertices(6);
        B b;
        Geometry(b, "NiTriangles", B::kVersion, 1);
        TrianglesData(b, B::kVersion, f, 2, 2);
        NiStream stream;
        ASSERT_TRUE(Load(stream, b.TopLevel({0}).Build())) << NiStream::GetLastErrorMessage();
        NiTriangles* triangles = NiDynamicCast<NiTriangles>(stream.GetObjectAt(0));
        triangles->CreateCollisionTree(1);
        ASSERT_NE(Tree(triangles), nullptr);
        EXPECT_EQ(Tree(triangles)->m_ausList, (std::vector<std::uint16_t>{0, 1, 2, 3, 4, 5}));
        // Releases the loaded list and its tree while the fake services are still installed. The
        // raw triangles pointer must not be used after this.
        stream.RemoveAllObjects();
    }
    EXPECT_EQ(g_iLiveTrees, 0);
    NiTriBasedGeom::SetCollisionTreeServices(saved);
}

TEST(NiTriShapeTest, TrianglesDrawThroughTheirOwnRendererCall)
{
    NiPointer<RecordingRenderer> renderer = new RecordingRenderer;
    NiPointer<NiCamera> camera = new NiCamera;
    camera->SetRenderer(renderer);
    DataFields f = Vertices(3);
    B b;
    Geometry(b, "NiTriangles", B::kVersion, 1);
    TrianglesData(b, B::kVersion, f, 1, 1);
    NiStream stream;
    ASSERT_TRUE(Load(stream, b.TopLevel({0}).Build())) << NiStream::GetLastErrorMessage();
    NiTriangles* triangles = NiDynamicCast<NiTriangles>(stream.GetObjectAt(0));
    // The recorder notes which renderer entry point was reached, so this tells the plain-list call
    // apart from the one for shapes.
    triangles->Draw(camera);
    ASSERT_EQ(renderer->m_akDraws.size(), 1u);
    EXPECT_STREQ(renderer->m_akDraws[0].m_pcKind, "Triangles");
    EXPECT_EQ(renderer->m_akDraws[0].m_pkData, triangles->GetModelData());

    NiPoint3 *p0, *p1, *p2;
    // World vertices are created on request. Until then the lookup answers with null pointers,
    // which a caller has to check.
    triangles->GetWorldTriangle(0, p0, p1, p2);
    EXPECT_EQ(p0, nullptr);
    triangles->CreateWorldVertices();
    triangles->GetWorldTriangle(0, p0, p1, p2);
    // Triangle 0 uses vertices 0, 1 and 2, so its third corner is element 2 of the world array.
    EXPECT_EQ(p2, triangles->GetWorldVertices() + 2);
}

TEST(NiTriShapeTest, EveryClassLoadsAndSavesByteIdentically)
{
    std::vector<std::string> files;
    files.push_back(RichShapeFile());
    {
        DataFields f = Vertices(6);
        f.m_akNormals.assign(6, NiPoint3(0, 0, 1));
        B b;
        Geometry(b, "NiTriShape", B::kVersion, 1);
        // Dynamic data is the shape record followed by two active counts. Four vertices and one
        // triangle lie below the stored six and two, so a save that wrote the full counts would
        // differ.
        TriShapeData(b, B::kVersion, f, 2, 6, {0, 1, 2, 3, 4, 5}, {}, "NiTriShapeDynamicData").U16(4).U16(1);
        files.push_back(b.TopLevel({0}).Build());
    }
    {
        DataFields f = Vertices(9);
        f.m_akColors.assign(9, NiColorA(0.25f, 0.5f, 0.75f, 1));
        B b;
        Geometry(b, "NiTriangles", B::kVersion, 1);
        // Two of three triangles are active, again so that the active count has to survive by
        // itself.
        TrianglesData(b, B::kVersion, f, 3, 2);
        files.push_back(b.TopLevel({0}).Build());
    }
    for (const std::string& file : files) {
        // Loaded twice from the same bytes: one copy is saved and stays as the reference, the
        // other is altered afterwards.
        NiStream first, second;
        ASSERT_TRUE(Load(first, file)) << NiStream::GetLastErrorMessage();
        ASSERT_TRUE(Load(second, file)) << NiStream::GetLastErrorMessage();
        EXPECT_EQ(Save(first.GetObjectAt(0)), file);
        EXPECT_TRUE(first.GetObjectAt(0)->IsSameAs(second.GetObjectAt(0)));

        // A change in the data shows in the comparison.
        NiGeometry* geometry = NiDynamicCast<NiGeometry>(second.GetObjectAt(0));
        geometry->GetModelData()->GetVertices()[1].z += 1;
        EXPECT_FALSE(first.GetObjectAt(0)->IsSameAs(second.GetObjectAt(0)));
    }
}

TEST(NiTriShapeTest, DataComparisonSeesListsAndActiveCountsAsEachClassSays)
{
    DataFields f = Vertices(6);
    // Returns an owning pointer, because the stream that loaded the object ends with this call. It
    // uses EXPECT since the ASSERT macros cannot be used in a function that returns a value.
    auto load = [&](const std::string& file) {
        NiStream stream;
        EXPECT_TRUE(Load(stream, file)) << NiStream::GetLastErrorMessage();
        return NiPointer<NiObject>(stream.GetObjectAt(0));
    };
    auto shape = [&](const char* dataClass, std::vector<std::uint16_t> list,
                     std::vector<std::vector<std::uint16_t>> groups, std::uint16_t activeVertices,
                     std::uint16_t activeTriangles) {
        B b;
        Geometry(b, "NiTriShape", B::kVersion, 1);
        TriShapeData(b, B::kVersion, f, 2, 6, list, groups, dataClass);
        // Only the dynamic class reads these two counts; after plain shape data they would be
        // stray bytes in the file.
        if (std::string(dataClass) == "NiTriShapeDynamicData")
            b.U16(activeVertices).U16(activeTriangles);
        return load(b.TopLevel({0}).Build());
    };
    auto triangles = [&](std::uint16_t active) {
        B b;
        Geometry(b, "NiTriangles", B::kVersion, 1);
        TrianglesData(b, B::kVersion, f, 2, active);
        return load(b.TopLevel({0}).Build());
    };
    const std::vector<std::uint16_t> list = {0, 1, 2, 3, 4, 5};
    struct Case {
        const char* name;
        NiPointer<NiObject> a, b;
        bool same;
    };
    const Case cases[] = {
        {"lists differ", shape("NiTriShapeData", list, {}, 0, 0),
         shape("NiTriShapeData", {0, 1, 2, 3, 5, 4}, {}, 0, 0), false},
        {"groups are not compared", shape("NiTriShapeData", list, {}, 0, 0),
         shape("NiTriShapeData", list, {{1}, {0}, {}, {}, {}, {}}, 0, 0), true},
        {"dynamic, same counts", shape("NiTriShapeDynamicData", list, {}, 6, 2),
         shape("NiTriShapeDynamicData", list, {}, 6, 2), true},
        {"dynamic, active vertices", shape("NiTriShapeDynamicData", list, {}, 6, 2),
         shape("NiTriShapeDynamicData", list, {}, 5, 2), false},
        {"dynamic, active triangles", shape("NiTriShapeDynamicData", list, {}, 6, 2),
         shape("NiTriShapeDynamicData", list, {}, 6, 1), false},
        {"dynamic against plain", shape("NiTriShapeDynamicData", list, {}, 6, 2),
         shape("NiTriShapeData", list, {}, 0, 0), false},
        {"plain lists, active not compared", triangles(1), triangles(2), true},
    };
    for (const Case& c : cases) {
        // Both directions are checked because the comparison is virtual in effect: with dynamic
        // against plain data, each side applies the rules of its own class.
        EXPECT_EQ(c.a->IsSameAs(c.b), c.same) << c.name;
        EXPECT_EQ(c.b->IsSameAs(c.a), c.same) << c.name;
    }

    // Copies of either geometry class share the data and compare equal.
    for (const NiPointer<NiObject>& source : {cases[0].a, cases[6].a}) {
        // The two sources are picked by position: case 0 is a shape and case 6 a plain list.
        // Inserting a case in the table above shifts these numbers.
        NiPointer<NiObject> copy = source->Copy();
        EXPECT_NE(copy, source);
        EXPECT_TRUE(copy->IsExactType(source->GetTypeRecord()));
        // The same data object, not an equal one: a change made through either geometry would be
        // seen by both.
        EXPECT_EQ(static_cast<NiGeometry*>(copy.Get())->GetModelData(),
                  static_cast<NiGeometry*>(source.Get())->GetModelData());
        EXPECT_TRUE(copy->IsSameAs(source));
    }
}

TEST(NiTriShapeTest, DebugLinesOfTheDataClasses)
{
    auto tail = [](const NiObject* object, std::size_t lines) {
        NiTArray<char*> strings(16, 16);
        object->AppendDebugStrings(strings);
        std::vector<std::string> text;
        for (unsigned int i = 0; i < strings.GetSize(); ++i) {
            text.push_back(strings.GetAt(i));
            delete[] strings.GetAt(i);
        }
        // Keeps just the last lines, so the test does not depend on how many the base classes
        // print before them. The object must print at least that many.
        return std::vector<std::string>(text.end() - static_cast<std::ptrdiff_t>(lines), text.end());
    };
    NiPointer<NiTriShapeDynamicData> dynamic = new NiTriShapeDynamicData;
    // There are no arrays yet, and the lines still show 7 and 2: the setters store what they are
    // given and the printout does not limit it.
    dynamic->SetActiveVertexCount(7);
    dynamic->SetActiveTriangleCount(2);
    EXPECT_EQ(tail(dynamic, 4),
              (std::vector<std::string>{"m_pusTriList = " + NullText(), "--- NiTriShapeDynamicData ---",
                                        "m_usActiveVertices = 7", "m_usActiveTriangles = 2"}));
    NiPointer<NiObject> triangles = NiTrianglesData::CreateObject();
    EXPECT_EQ(tail(triangles, 3), (std::vector<std::string>{"--- NiTriBasedGeomData ---", "m_usTriangles = 0",
                                                            "--- NiTrianglesData ---"}));
    NiPointer<NiTriangles> geometry = new NiTriangles;
    EXPECT_EQ(tail(geometry, 3),
              (std::vector<std::string>{"--- NiTriBasedGeom ---", "m_pkOBBRoot = " + NullText(),
                                        "--- NiTriangles ---"}));
}

TEST(NiTriShapeTest, MalformedFilesAreRefused)
{
    // Each case: a shape or list over data that breaks one rule.
    struct Case {
        const char* name;
        std::string file;
        unsigned int error;
    };
    // The triangle count and the list length are separate arguments, so a case can make them
    // disagree; a valid record has length = 3 x triangles.
    auto shape = [](std::uint32_t version, const DataFields& f, std::uint16_t triangles, std::uint32_t length,
                    const std::vector<std::uint16_t>& list,
                    const std::vector<std::vector<std::uint16_t>>& groups) {
        B b(version);
        Geometry(b, "NiTriShape", version, 1);
        TriShapeData(b, version, f, triangles, length, list, groups);
        return b.TopLevel({0}).Build();
    };
    // The shape itself is valid, one triangle over three vertices, so a refusal can only come from
    // the active counts.
    auto dynamic = [](std::uint16_t activeVertices, std::uint16_t activeTriangles) {
        B b;
        Geometry(b, "NiTriShape", B::kVersion, 1);
        TriShapeData(b, B::kVersion, Vertices(3), 1, 3, {0, 1, 2}, {}, "NiTriShapeDynamicData")
            .U16(activeVertices)
            .U16(activeTriangles);
        return b.TopLevel({0}).Build();
    };
    auto triangles = [](std::uint16_t vertices, std::uint16_t count, std::uint16_t active) {
        B b;
        Geometry(b, "NiTriangles", B::kVersion, 1);
        TrianglesData(b, B::kVersion, Vertices(vertices), count, active);
        return b.TopLevel({0}).Build();
    };
    // The data record is object 1 in each case, whatever the link says. Link 0 is therefore the
    // geometry itself, and the null link leaves a valid data record unused.
    auto link = [](const char* geometry, std::uint32_t data, const char* dataClass) {
        B b;
        Geometry(b, geometry, B::kVersion, data);
        if (std::string(dataClass) == "NiTrianglesData")
            TrianglesData(b, B::kVersion, Vertices(3), 1, 1);
        else
            TriShapeData(b, B::kVersion, Vertices(3), 1, 3, {0, 1, 2});
        return b.TopLevel({0}).Build();
    };
    const unsigned int record = NiStream::ERROR_BAD_RECORD;
    const unsigned int badLink = NiStream::ERROR_BAD_LINK;
    // Several cases sit exactly one step past the limit: index 3 with three vertices, eight
    // vertices where three triangles need nine, or a list of four or two entries where three
    // belong.
    const Case cases[] = {
        {"index at the vertex count", shape(B::kVersion, Vertices(3), 1, 3, {0, 1, 3}, {}), record},
        {"index far past", shape(kOld, Vertices(3), 2, 6, {0, 1, 2, 0, 65535, 1}, {}), record},
        {"indices but no vertices", shape(B::kVersion, DataFields{}, 1, 3, {0, 0, 0}, {}), record},
        {"list one too long", shape(B::kVersion, Vertices(3), 1, 4, {0, 1, 2, 0}, {}), record},
        {"list one too short", shape(B::kVersion, Vertices(3), 1, 2, {0, 1}, {}), record},
        {"list for no triangles", shape(B::kVersion, Vertices(3), 0, 3, {0, 1, 2}, {}), record},
        {"group index past", shape(B::kVersion, Vertices(3), 1, 3, {0, 1, 2}, {{1}, {2, 3}, {}}), record},
        {"active vertices past", dynamic(4, 1), record},
        {"active triangles past", dynamic(3, 2), record},
        {"triangles past the vertices", triangles(8, 3, 3), record},
        {"active plain triangles past", triangles(9, 3, 4), record},
        {"no data", link("NiTriShape", kNull, "NiTriShapeData"), badLink},
        {"list data for a shape", link("NiTriShape", 1, "NiTrianglesData"), badLink},
        {"shape data for a list", link("NiTriangles", 1, "NiTriShapeData"), badLink},
        {"link to itself", link("NiTriShape", 0, "NiTriShapeData"), badLink},
    };
    for (const Case& c : cases) {
        NiStream stream;
        EXPECT_FALSE(Load(stream, c.file)) << c.name;
        EXPECT_EQ(NiStream::GetLastError(), c.error) << c.name << ": " << NiStream::GetLastErrorMessage();
        // Nothing of a refused file may stay in the stream, including the geometry record that was
        // read before its data failed.
        EXPECT_EQ(stream.GetObjectCount(), 0u) << c.name;
    }
    // The same files within the rules load.
    NiStream good;
    // One stream is loaded three times in a row. These files use the limits to the full, so the
    // checks must accept a value equal to the limit.
    EXPECT_TRUE(Load(good, shape(kOld, Vertices(3), 2, 6, {0, 1, 2, 0, 2, 1}, {{1}, {2}, {0}})));
    EXPECT_TRUE(Load(good, dynamic(3, 1)));
    EXPECT_TRUE(Load(good, triangles(9, 3, 3)));
}

TEST(NiTriShapeTest, DamagedFilesFailCleanlyOrLoadUsableGeometry)
{
    const std::string file = RichShapeFile();
    // Every truncation fails.
    for (std::size_t size = 0; size < file.size(); ++size) {
        // Sizes run from the empty file to one byte short of the whole, so even a missing last
        // byte has to be noticed.
        NiStream stream;
        ASSERT_FALSE(Load(stream, file.substr(0, size))) << size;
    }
    // Changed bytes either fail or give geometry whose every use stays
    // inside its arrays (the sanitizer build checks the accesses).
    NiPointer<RecordingRenderer> renderer = new RecordingRenderer;
    NiPointer<NiCamera> camera = new NiCamera;
    camera->SetRenderer(renderer);
    // With no active planes the camera has nothing to cull against, so Draw is not cut short for
    // shapes that damage has moved away.
    camera->SetActivePlaneCount(0);
    // A fixed seed gives the same sequence of damage in each run, so a failing round can be
    // repeated.
    std::mt19937 random(2024);
    // Damage starts at the first class name and leaves the bytes before it intact, so rounds are
    // not spent on files refused for their opening bytes.
    const std::size_t start = file.find("NiTriShape");
    unsigned int loaded = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string damaged = file;
        // One to three bytes change per round. The same byte may be hit twice or receive its old
        // value, so a round can also leave the file as it was.
        int changes = 1 + static_cast<int>(random() % 3);
        for (int i = 0; i < changes; ++i)
            damaged[start + random() % (damaged.size() - start)] = static_cast<char>(random());
        NiStream stream;
        if (!Load(stream, damaged))
            continue;
        ++loaded;
        // Damage may leave a file that loads with something else as its first object; such rounds
        // are skipped.
        NiTriShape* shape = NiDynamicCast<NiTriShape>(stream.GetObjectAt(0));
        if (!shape)
            continue;
        NiTriShapeData* data = static_cast<NiTriShapeData*>(shape->GetModelData());
        // From here each step walks the arrays by the counts and indices that were read from the
        // file. An unchecked value would show as an access outside an array.
        data->ComputeNormals();
        shape->CreateWorldVertices();
        shape->CreateWorldNormals();
        shape->Update(0);
        shape->UpdateWorldVertices();
        shape->UpdateWorldNormals();
        for (std::uint16_t t = 0; t < data->GetActiveTriangleCount(); ++t) {
            NiPoint3 *p0, *p1, *p2;
            shape->GetModelTriangle(t, p0, p1, p2);
            shape->GetWorldTriangle(t, p0, p1, p2);
            // The corners may be null when there are no world vertices. The sum is thrown away; it
            // is there to read all three points, so a bad pointer is caught.
            if (p0 && p1 && p2)
                (void)(*p0 + *p1 + *p2);
        }
        shape->Draw(camera);
        (void)Save(shape);
    }
    // Guards against an empty test: if each damaged file were refused, none of the steps above
    // would have run.
    EXPECT_GT(loaded, 0u);
}
