// Shadow caster and silhouette: the box and hull casters, the loops seen from
// a light, the cut of overlapping silhouette polygons, and meshes that are not
// closed or have coincident vertices.
#include "effects/VoskShadowSilhouette.h"
#include "app/scene/VoskNiSceneUtils.h"
#include "effects/VoskNiPolygon.h"
#include "engine/NiEngineRegistration.h"
#include "engine/core/NiStream.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/scene/NiNode.h"
#include "foundation/VoskVfs.h"
#include "support/TempDirFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

namespace {

// The box caster moved by the offset.
NiPointer<NiTriShape> Box(float width, float length, const NiPoint3& offset = NiPoint3(0, 0, 0))
{
    NiPointer<NiTriShape> box = BuildCasterBox(width, length);
    NiGeometryData* data = box->GetModelData();
    for (std::uint16_t i = 0; i < data->GetVertexCount(); ++i)
        data->GetVertices()[i] += offset;
    return box;
}

NiPointer<NiTriShape> Merge(std::initializer_list<NiTriShape*> parts)
{
    NiTArray<NiTriShape*> shapes(static_cast<unsigned int>(parts.size()));
    unsigned int i = 0;
    for (NiTriShape* part : parts)
        shapes.SetAtGrow(i++, part);
    return MergeTriShapes(shapes, 0);
}

// The loops of a silhouette list as point lists (closing repeat included).
std::vector<std::vector<NiPoint3>> Loops(const NiPoint3* const* list, std::size_t& entries)
{
    std::vector<std::vector<NiPoint3>> loops;
    std::size_t i = 0;
    while (list[i]) {
        std::vector<NiPoint3> loop;
        while (list[i])
            loop.push_back(*list[i++]);
        ++i;
        loops.push_back(loop);
    }
    entries = i + 1;
    return loops;
}

} // namespace

TEST(VoskShadowSilhouetteTest, BoxLitFromAboveGivesTopFace)
{
    NiPointer<NiTriShape> box = Box(50.0f, 80.0f);
    CVoskShadowSilhouette silhouette(box);
    EXPECT_EQ(silhouette.GetListCapacity(), 18u);
    for (std::uint32_t t = 0; t < silhouette.GetTriangleCount(); ++t) {
        for (std::uint32_t e = 0; e < 3; ++e)
            EXPECT_GE(silhouette.GetNeighbour(t, e), 0) << t << " " << e;
    }
    std::size_t entries = 0;
    auto loops = Loops(silhouette.FindSilhouette(NiPoint3(0, 0, 1000)), entries);
    ASSERT_EQ(loops.size(), 1u);
    EXPECT_EQ(entries, 7u); // 4 corners, the first again, a null, the final null
    const std::vector<NiPoint3> expected = {
        {-25, 40, 11}, {-25, -40, 11}, {25, -40, 11}, {25, 40, 11}, {-25, 40, 11}};
    EXPECT_EQ(loops[0], expected);
    EXPECT_FALSE(silhouette.WasSearchCut());

    // A second search (new pass stamp) finds the same loop again.
    loops = Loops(silhouette.FindSilhouette(NiPoint3(0, 0, 1000)), entries);
    ASSERT_EQ(loops.size(), 1u);
    EXPECT_EQ(loops[0], expected);

    // Light inside the caster: every triangle faces away, a single null entry.
    loops = Loops(silhouette.FindSilhouette(NiPoint3(0, 0, 10)), entries);
    EXPECT_TRUE(loops.empty());
    EXPECT_EQ(entries, 1u);
}

TEST(VoskShadowSilhouetteTest, SidePlanesAndOverlapCut)
{
    // Two 20 x 20 boxes overlapping by half along x.
    NiPointer<NiTriShape> a = Box(20.0f, 20.0f);
    NiPointer<NiTriShape> b = Box(20.0f, 20.0f, NiPoint3(10, 0, 0));
    NiPointer<NiTriShape> mesh = Merge({a, b});
    ASSERT_NE(mesh, nullptr);
    CVoskShadowSilhouette silhouette(mesh);
    const NiPoint3 light(0, 0, 100000);
    silhouette.BuildSilhouettePolygons(light);
    ASSERT_EQ(CVoskNiPolygonPool::GetListCount(), 2u);

    const CVoskNiPolygonRecord* first = CVoskNiPolygonPool::GetListAt(0);
    ASSERT_EQ(first->m_pkPolygon->GetVertexCount(), 4);
    // Side planes face outward and pass through their edge and the light.
    for (std::uint16_t i = 0; i < 4; ++i) {
        const NiPlane& plane = first->m_pkPlanes[i];
        EXPECT_NEAR(plane.Distance(first->m_pkPolygon->GetVertices()[i]), 0.0f, 1e-3f);
        EXPECT_NEAR(plane.Distance(light), 0.0f, 2.0f);
        EXPECT_GT(plane.Distance(NiPoint3(0, 0, 11)) * -1.0f, 9.0f); // centre inside
    }

    // The second box keeps only its part outside the first box's frustum.
    const CVoskNiPolygonRecord* second = CVoskNiPolygonPool::GetListAt(1);
    const CVoskNiPolygon* part = second->m_pkPolygon;
    ASSERT_GE(part->GetVertexCount(), 4);
    float minX = 1e9f, maxX = -1e9f;
    for (std::uint16_t i = 0; i < part->GetVertexCount(); ++i) {
        minX = std::min(minX, part->GetVertices()[i].x);
        maxX = std::max(maxX, part->GetVertices()[i].x);
    }
    EXPECT_NEAR(minX, 10.0f, 1e-2f);
    EXPECT_NEAR(maxX, 20.0f, 1e-4f);
    ASSERT_NE(second->m_pkPlanes, nullptr);
}

TEST(VoskShadowSilhouetteTest, BrokenMeshesEndTheSearch)
{
    // A box without one of its top triangles: not closed.
    NiPointer<NiTriShape> open = Box(10.0f, 10.0f);
    NiTriShapeData* data = static_cast<NiTriShapeData*>(open->GetModelData());
    data->SetActiveTriangleCount(11);
    auto* list = new std::uint16_t[33];
    for (int i = 0, k = 0; i < 36; ++i) {
        if (i / 3 != 9)
            list[k++] = data->GetTriList()[i];
    }
    data->ReplaceTriangles(11, list);
    {
        CVoskShadowSilhouette silhouette(open);
        for (const NiPoint3& light : {NiPoint3(0, 0, 1000), NiPoint3(1000, 0, 10), NiPoint3(0, 0, -1000)}) {
            std::size_t entries = 0;
            Loops(silhouette.FindSilhouette(light), entries);
            EXPECT_LE(entries, silhouette.GetListCapacity());
        }
        silhouette.BuildSilhouettePolygons(NiPoint3(0, 0, 1000));
    }

    // Two boxes stacked face to face: coincident vertices, last match wins.
    NiPointer<NiTriShape> low = Box(10.0f, 10.0f);
    NiPointer<NiTriShape> high = Box(10.0f, 10.0f, NiPoint3(0, 0, 2));
    NiPointer<NiTriShape> stacked = Merge({low, high});
    CVoskShadowSilhouette silhouette(stacked);
    for (const NiPoint3& light :
         {NiPoint3(0, 0, 1000), NiPoint3(1000, 5, 11), NiPoint3(3, 1000, 12), NiPoint3(0, 0, 11)}) {
        std::size_t entries = 0;
        Loops(silhouette.FindSilhouette(light), entries);
        EXPECT_LE(entries, silhouette.GetListCapacity());
        silhouette.BuildSilhouettePolygons(light);
    }

    // No triangles at all.
    NiPointer<NiTriShape> empty = new NiTriShape;
    CVoskShadowSilhouette none(empty);
    std::size_t entries = 0;
    EXPECT_TRUE(Loops(none.FindSilhouette(NiPoint3(0, 0, 1)), entries).empty());
}

class VoskShadowCasterFileTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        NiRegisterEngineClasses();
        VfsShutdown();
        ASSERT_EQ(VfsAddPrefixDirectory("file:", "./"), 0);
        std::filesystem::create_directories(Dir() / "data" / "nif");
    }
    void TearDown() override
    {
        VfsShutdown();
        TempDirTest::TearDown();
    }
};

TEST_F(VoskShadowCasterFileTest, MissingOrUnsafeModelGivesTheBox)
{
    for (const char* name : {"nothing.nif", "../outside.nif", "/abs/shadow.nif", ""}) {
        NiPointer<NiTriShape> caster = BuildCasterMesh(VoskString(name), VoskString("ShadowNode"), 30, 60);
        ASSERT_NE(caster, nullptr);
        EXPECT_STREQ(caster->GetName(), "ShadowVolumeCaster");
        NiGeometryData* data = caster->GetModelData();
        ASSERT_EQ(data->GetVertexCount(), 8);
        EXPECT_EQ(data->GetVertices()[0], NiPoint3(-15, -30, 11));
        EXPECT_EQ(data->GetVertices()[6], NiPoint3(-15, 30, 9));
    }
}

TEST_F(VoskShadowCasterFileTest, HullsOfTheModelPartsSmallestFirst)
{
    // The model: a big part and a small one (a cube with an inner point each,
    // which the hull drops), under a moved node; and a flat part without hull.
    NiPointer<NiNode> root = new NiNode;
    root->SetName("Root");
    NiNode* node = new NiNode;
    node->SetName("ShadowNode");
    node->SetTranslate(NiPoint3(0, 0, 5));
    root->AttachChild(node);
    auto cube = [](float half, const char* name) {
        auto* p = new NiPoint3[9];
        int k = 0;
        for (int x = -1; x <= 1; x += 2)
            for (int y = -1; y <= 1; y += 2)
                for (int z = -1; z <= 1; z += 2)
                    p[k++] = NiPoint3(x * half, y * half, z * half);
        p[8] = NiPoint3(0, 0, 0);
        auto* list = new std::uint16_t[3]{0, 1, 2};
        NiTriShape* shape = new NiTriShape(9, p, nullptr, nullptr, nullptr, 1, list);
        shape->SetName(name);
        return shape;
    };
    node->AttachChild(cube(4.0f, "Big"));
    node->AttachChild(cube(1.0f, "Small"));
    auto* flat = new NiPoint3[3]{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    node->AttachChild(new NiTriShape(3, flat, nullptr, nullptr, nullptr, 1, new std::uint16_t[3]{0, 1, 2}));
    NiStream saver;
    saver.InsertObject(root);
    ASSERT_TRUE(saver.Save("data/nif/shadow.nif")) << NiStream::GetLastErrorMessage();

    NiPointer<NiTriShape> caster =
        BuildCasterMesh(VoskString("shadow.nif"), VoskString("shadownode"), 30, 60);
    ASSERT_NE(caster, nullptr);
    NiTriShapeData* data = static_cast<NiTriShapeData*>(caster->GetModelData());
    ASSERT_EQ(data->GetVertexCount(), 16); // two hulls of 8 corners
    EXPECT_EQ(data->GetTriangleCount(), 24);
    // Small part first, moved by the node's translation.
    for (std::uint16_t i = 0; i < 8; ++i) {
        EXPECT_FLOAT_EQ(std::abs(data->GetVertices()[i].x), 1.0f);
        EXPECT_FLOAT_EQ(std::abs(data->GetVertices()[i].z - 5.0f), 1.0f);
        EXPECT_FLOAT_EQ(std::abs(data->GetVertices()[i + 8].x), 4.0f);
    }
    // The merged hulls are closed: every edge has a neighbour, and from above
    // the silhouette is the big part's top (the small one lies inside it).
    CVoskShadowSilhouette silhouette(caster);
    for (std::uint32_t t = 0; t < silhouette.GetTriangleCount(); ++t) {
        for (std::uint32_t e = 0; e < 3; ++e)
            EXPECT_GE(silhouette.GetNeighbour(t, e), 0);
    }
    std::size_t entries = 0;
    auto loops = Loops(silhouette.FindSilhouette(NiPoint3(0, 0, 1000)), entries);
    EXPECT_EQ(loops.size(), 2u);
    EXPECT_FALSE(silhouette.WasSearchCut());
}
