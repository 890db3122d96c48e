// Convex polygons and their scratch pools: split and front clip by a plane,
// pool reset and the refusal of a full pool, heap vertex insertion.
#include "effects/VoskNiPolygon.h"
#include "engine/geometry/NiTriBasedGeom.h"
#include "engine/geometry/NiTriBasedGeomData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// The corners run counter-clockwise seen from +z, which is what makes the expected normal (0, 0,
// 1) and not its opposite. The tests address corners by index, so reordering them changes the
// expected split parts and strip order.
const NiPoint3 kSquare[4] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};

// Each call uses up four vertices and one polygon of the shared pool, and the pool keeps
// ownership. The result is good only until the next Reset.
CVoskNiPolygon* Square()
{
    CVoskNiPolygon* polygon = CVoskNiPolygonPool::TakePolygon();
    EXPECT_TRUE(polygon->Init(kSquare, 4));
    return polygon;
}

// Compares squared lengths, so 1e-10 means a match within 1e-5 units. The position in the list is
// ignored because a split part may start at any of its vertices.
bool Holds(const CVoskNiPolygon* polygon, const NiPoint3& point)
{
    for (std::uint16_t i = 0; i < polygon->GetVertexCount(); ++i) {
        if ((polygon->GetVertices()[i] - point).SqrLength() < 1e-10f)
            return true;
    }
    return false;
}

// The pools are static and shared by all tests, so they are reset on both sides of each one.
// Without that, the exact usage counts below would depend on which test ran before.
class VoskNiPolygonTest : public ::testing::Test {
protected:
    void SetUp() override { CVoskNiPolygonPool::Reset(); }
    void TearDown() override { CVoskNiPolygonPool::Reset(); }
};

} // namespace

TEST_F(VoskNiPolygonTest, InitComputesUnitPlane)
{
    CVoskNiPolygon* polygon = Square();
    EXPECT_EQ(polygon->GetPlane().m_kNormal, NiPoint3(0, 0, 1));
    EXPECT_FLOAT_EQ(polygon->GetPlane().m_fConstant, 0.0f);
    // Collinear first points give a zero normal.
    const NiPoint3 line[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    CVoskNiPolygon* flat = CVoskNiPolygonPool::TakePolygon();
    ASSERT_TRUE(flat->Init(line, 3));
    // The edges (1, 0, 0) and (2, 0, 0) have a zero cross product. Init still succeeds, and the
    // normal stays zero instead of becoming NaN.
    EXPECT_EQ(flat->GetPlane().m_kNormal, NiPoint3(0, 0, 0));
}

TEST_F(VoskNiPolygonTest, SplitCases)
{
    // The same square goes through all four splits, so Split must leave its source unchanged.
    CVoskNiPolygon* square = Square();
    CVoskNiPolygon* front = nullptr;
    CVoskNiPolygon* back = nullptr;

    // Every vertex within 0.001 of the plane: the polygon is the front part.
    square->Split(NiPlane(NiPoint3(0, 0, 1), 0.0009f), front, back);
    EXPECT_EQ(front, square);
    EXPECT_EQ(back, nullptr);

    // Wholly behind.
    square->Split(NiPlane(NiPoint3(1, 0, 0), 5.0f), front, back);
    // front still held the square from the split before, so this also shows that Split clears the
    // output it does not fill.
    EXPECT_EQ(front, nullptr);
    EXPECT_EQ(back, square);

    // Through two opposite corners: two triangles that both hold the corners.
    const float s = 1.0f / std::sqrt(2.0f);
    square->Split(NiPlane(NiPoint3(s, -s, 0), 0.0f), front, back);
    ASSERT_NE(front, nullptr);
    ASSERT_NE(back, nullptr);
    // The signed distance is s * (x - y): 0 for corners 0 and 2, about +1.41 for corner 1 and
    // -1.41 for corner 3. On-plane corners go to both parts, giving 2 + 1 vertices each.
    EXPECT_EQ(front->GetVertexCount(), 3);
    EXPECT_EQ(back->GetVertexCount(), 3);
    for (const CVoskNiPolygon* part : {front, back}) {
        EXPECT_TRUE(Holds(part, kSquare[0]));
        EXPECT_TRUE(Holds(part, kSquare[2]));
        EXPECT_EQ(part->GetPlane().m_kNormal, square->GetPlane().m_kNormal);
    }
    EXPECT_TRUE(Holds(front, kSquare[1]));
    EXPECT_TRUE(Holds(back, kSquare[3]));

    // A cut across the middle adds the two intersection points to both parts.
    square->Split(NiPlane(NiPoint3(1, 0, 0), 1.0f), front, back);
    ASSERT_NE(front, nullptr);
    ASSERT_NE(back, nullptr);
    // Corners 1 and 2 (x = 2) lie in front, 0 and 3 (x = 0) behind. Each pair gains the cut points
    // (1, 0, 0) and (1, 2, 0).
    EXPECT_EQ(front->GetVertexCount(), 4);
    EXPECT_EQ(back->GetVertexCount(), 4);
    EXPECT_TRUE(Holds(front, NiPoint3(1, 0, 0)) && Holds(front, NiPoint3(1, 2, 0)));
    EXPECT_TRUE(Holds(back, NiPoint3(1, 0, 0)) && Holds(back, NiPoint3(1, 2, 0)));
}

TEST_F(VoskNiPolygonTest, ClipFront)
{
    CVoskNiPolygon* square = Square();
    // Starts out non-null so that the null check after the first clip proves the output was
    // written.
    CVoskNiPolygon* front = square;
    square->ClipFront(NiPlane(NiPoint3(1, 0, 0), 3.0f), front);
    EXPECT_EQ(front, nullptr);
    square->ClipFront(NiPlane(NiPoint3(1, 0, 0), -1.0f), front);
    // All distances are x + 1, at least 1, so nothing is cut and the same polygon comes back
    // rather than a copy.
    EXPECT_EQ(front, square);
    square->ClipFront(NiPlane(NiPoint3(1, 0, 0), 1.5f), front);
    ASSERT_NE(front, nullptr);
    ASSERT_EQ(front->GetVertexCount(), 4);
    for (std::uint16_t i = 0; i < 4; ++i)
        EXPECT_GE(front->GetVertices()[i].x, 1.5f - 1e-6f);
    EXPECT_EQ(front->GetPlane().m_kNormal, NiPoint3(0, 0, 1));
}

TEST_F(VoskNiPolygonTest, PoolsResetAndRefuseWhenFull)
{
    Square();
    EXPECT_EQ(CVoskNiPolygonPool::GetUsedVertices(), 4u);
    EXPECT_EQ(CVoskNiPolygonPool::GetUsedPolygons(), 1u);
    CVoskNiPolygonRecord* record = CVoskNiPolygonPool::TakeRecord();
    record->m_pkPolygon = CVoskNiPolygonPool::TakePolygon();
    CVoskNiPolygonPool::AppendToList(record);
    EXPECT_EQ(CVoskNiPolygonPool::GetListCount(), 1u);
    const std::uint32_t pooled = CVoskNiPolygonPool::GetPooledPolygons();

    CVoskNiPolygonPool::Reset();
    EXPECT_EQ(CVoskNiPolygonPool::GetUsedVertices(), 0u);
    EXPECT_EQ(CVoskNiPolygonPool::GetUsedPolygons(), 0u);
    EXPECT_EQ(CVoskNiPolygonPool::GetListCount(), 0u);
    // The record pointer is deliberately kept across Reset, to see that the record no longer
    // refers to a recycled polygon.
    EXPECT_EQ(record->m_pkPolygon, nullptr);
    EXPECT_EQ(CVoskNiPolygonPool::GetPooledPolygons(), pooled); // recycled, not freed

    // Full vertex pool: the run is refused and the build marked exhausted.
    ASSERT_NE(CVoskNiPolygonPool::TakeVertices(CVoskNiPolygonPool::kVertexCapacity - 2), nullptr);
    EXPECT_FALSE(CVoskNiPolygonPool::IsExhausted());
    CVoskNiPolygon* polygon = CVoskNiPolygonPool::TakePolygon();
    // Only two vertices are left and Init needs four. It gets no partial run, and the polygon
    // stays empty.
    EXPECT_FALSE(polygon->Init(kSquare, 4));
    EXPECT_EQ(polygon->GetVertexCount(), 0);
    EXPECT_TRUE(CVoskNiPolygonPool::IsExhausted());
    EXPECT_EQ(CVoskNiPolygonPool::TakePlanes(CVoskNiPolygonPool::kPlaneCapacity + 1), nullptr);
    // No record was taken since the last Reset, so exactly kRecordCapacity calls succeed and the
    // next one returns null.
    for (std::uint32_t i = 0; i < CVoskNiPolygonPool::kRecordCapacity; ++i)
        EXPECT_NE(CVoskNiPolygonPool::TakeRecord(), nullptr);
    EXPECT_EQ(CVoskNiPolygonPool::TakeRecord(), nullptr);
    CVoskNiPolygonPool::Reset();
    EXPECT_FALSE(CVoskNiPolygonPool::IsExhausted());
}

TEST_F(VoskNiPolygonTest, InsertVertexNeverFreesPoolRun)
{
    CVoskNiPolygon* square = Square();
    // Remembered because the insertion moves the vertices to a heap array; the pool run must be
    // neither freed nor overwritten.
    const NiPoint3* run = square->GetVertices();
    ASSERT_TRUE(square->InsertVertex(1, NiPoint3(1, -1, 0)));
    ASSERT_EQ(square->GetVertexCount(), 5);
    EXPECT_NE(square->GetVertices(), run);
    EXPECT_EQ(run[1], kSquare[1]); // the pool's run is left as it was
    EXPECT_EQ(square->GetVertices()[1], NiPoint3(1, -1, 0));
    EXPECT_EQ(square->GetVertices()[4], kSquare[3]);
    // Index 5 equals the vertex count, so this appends.
    ASSERT_TRUE(square->InsertVertex(5, NiPoint3(-1, 1, 0))); // heap to heap
    EXPECT_EQ(square->GetVertices()[5], NiPoint3(-1, 1, 0));
    // The count is now 6, so index 7 would leave a gap and is refused.
    EXPECT_FALSE(square->InsertVertex(7, NiPoint3(0, 0, 0)));
    // Taking the polygon from the pool again frees its heap array.
    CVoskNiPolygonPool::Reset();
    EXPECT_EQ(CVoskNiPolygonPool::TakePolygon()->GetVertexCount(), 0);
}

TEST_F(VoskNiPolygonTest, TriStripOrder)
{
    CVoskNiPolygon* square = Square();
    NiPointer<NiTriBasedGeom> strip = square->CreateTriStrip();
    ASSERT_NE(strip, nullptr);
    NiGeometryData* data = strip->GetModelData();
    ASSERT_EQ(data->GetVertexCount(), 4);
    // Positions n - 1, 0, n - 2, 1.
    EXPECT_EQ(data->GetVertices()[0], kSquare[3]);
    // The order 3, 0, 2, 1 zigzags across the square: the strip's triangles are 3, 0, 2 and, with
    // the usual flip of every second one, 2, 0, 1. Both face +z like the polygon.
    EXPECT_EQ(data->GetVertices()[1], kSquare[0]);
    EXPECT_EQ(data->GetVertices()[2], kSquare[2]);
    EXPECT_EQ(data->GetVertices()[3], kSquare[1]);
    // A strip of n vertices holds n - 2 triangles, here 4 - 2.
    EXPECT_EQ(static_cast<NiTriBasedGeomData*>(data)->GetTriangleCount(), 2);
    EXPECT_FLOAT_EQ(data->GetColors()[0].b, 1.0f);
    EXPECT_EQ(data->GetNormals()[2], NiPoint3(0, 0, 1));
}
