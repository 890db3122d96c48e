// Projected shadow quad: the decal under an object on a ground skin, the
// movement test that keeps decal and alpha while the object stands, a full
// shape that drops further triangles, and shrinking to fit.
#include "effects/VoskNiDynamicProjectedShadowQuad.h"
#include "ShadowTestSupport.h"
#include "engine/geometry/NiTriShape.h"

#include <gtest/gtest.h>

using namespace shadow_test;

namespace {

float DrawnArea(const CVoskNiDynamicProjectedShadowQuad& quad)
{
    NiGeometryData* data = quad.GetShape()->GetModelData();
    float area = 0.0f;
    for (std::uint16_t i = 0; i + 2 < quad.GetUsedVertices(); i += 3) {
        const NiPoint3* v = data->GetVertices() + i;
        area += 0.5f * (v[1] - v[0]).Cross(v[2] - v[0]).Length();
    }
    return area;
}

} // namespace

TEST(VoskNiDynamicProjectedShadowQuadTest, DecalUnderTheObjectFollowsItsMoves)
{
    ShadowScene scene;
    scene.viz->AddGround(500.0f, 0.0f);
    CVoskNiDynamicProjectedShadowQuad quad(nullptr, scene.object, 150, false, -1);
    quad.m_fWidth = 25.0f;
    quad.m_fLength = 53.0f;
    quad.Activate(scene.body, scene.manager);
    scene.NextFrame();
    quad.Update(0.02f);

    NiTriShape* shape = quad.GetShape();
    EXPECT_EQ(shape->GetParent(), scene.car);
    EXPECT_FALSE(shape->GetAppCulled());
    EXPECT_FLOAT_EQ(quad.GetAlpha(), 1.0f);
    EXPECT_NEAR(DrawnArea(quad), 25.0f * 53.0f, 0.5f);
    NiTriShapeData* data = static_cast<NiTriShapeData*>(shape->GetModelData());
    EXPECT_EQ(data->GetActiveTriangleCount(), quad.GetUsedVertices() / 3);
    for (std::uint16_t i = 0; i < quad.GetUsedVertices(); ++i) {
        const NiPoint3& v = data->GetVertices()[i];
        EXPECT_FLOAT_EQ(v.z, 1.0f); // lifted
        EXPECT_LE(std::abs(v.x), 12.5f + 1e-3f);
        EXPECT_LE(std::abs(v.y), 26.5f + 1e-3f);
        EXPECT_NEAR(data->GetTextures()[i].x, v.x / 25.0f + 0.5f, 1e-5f);
        EXPECT_NEAR(data->GetTextures()[i].y, v.y / 53.0f + 0.5f, 1e-5f);
        EXPECT_FLOAT_EQ(data->GetColors()[i].a, 1.0f);
    }

    // The first frame under the new parent stores the place of the build.
    scene.NextFrame();
    quad.Update(0.02f);

    // Within 0.5 units of the last build: decal and alpha stay.
    quad.m_fOpacity = 0.4f;
    const std::uint16_t used = quad.GetUsedVertices();
    const int queries = scene.viz->m_iQueries;
    scene.MoveTo(NiPoint3(0.4f, 0.2f, 20));
    scene.NextFrame();
    quad.Update(0.02f);
    EXPECT_EQ(scene.viz->m_iQueries, queries);
    EXPECT_FLOAT_EQ(quad.GetAlpha(), 1.0f);
    EXPECT_EQ(quad.GetUsedVertices(), used);

    // Further: rebuilt around the new place, alpha on its way to the opacity.
    scene.MoveTo(NiPoint3(30, 0, 20));
    quad.Update(0.02f); // same level frame: not tested again
    EXPECT_EQ(scene.viz->m_iQueries, queries);
    scene.NextFrame();
    quad.Update(0.001f);
    EXPECT_EQ(scene.viz->m_iQueries, queries + 1);
    EXPECT_NEAR(quad.GetAlpha(), 1.0f + (0.4f - 1.0f) * 0.5f, 1e-5f);
    EXPECT_NEAR(data->GetBound().GetCenter().x, 30.0f, 5.0f); // mean of the vertices

    // Hidden: flag set and alpha back to 0; the decal stays attached.
    quad.Hide();
    EXPECT_TRUE(shape->GetAppCulled());
    EXPECT_FLOAT_EQ(quad.GetAlpha(), 0.0f);
    EXPECT_EQ(shape->GetParent(), scene.car);
}

TEST(VoskNiDynamicProjectedShadowQuadTest, FullShapeDropsFurtherTrianglesAndShrinks)
{
    ShadowScene scene;
    // 200 small triangles inside the rectangle.
    for (int i = 0; i < 200; ++i) {
        const float x = -10.0f + 0.1f * static_cast<float>(i);
        scene.viz->AddTriangle(NiPoint3(x, 0, 0), NiPoint3(x + 0.05f, 0, 0), NiPoint3(x, 1, 0));
    }
    CVoskNiDynamicProjectedShadowQuad quad(nullptr, scene.object, 150, false, -1);
    quad.Activate(scene.body, scene.manager);
    scene.NextFrame();
    quad.Update(0.02f);
    EXPECT_EQ(quad.GetUsedVertices(), 150);
    EXPECT_EQ(static_cast<NiTriShapeData*>(quad.GetShape()->GetModelData())->GetActiveTriangleCount(), 50);
    // The first 50 triangles of the set are kept.
    const NiPoint3* kept = quad.GetShape()->GetModelData()->GetVertices();
    EXPECT_NEAR(kept[0].x, -10.0f, 1e-4f);
    EXPECT_NEAR(kept[147].x, -10.0f + 0.1f * 49.0f, 1e-4f);

    // Shrink to fit with a minimum capacity grown to before the build.
    ShadowScene small;
    small.viz->AddTriangle(NiPoint3(0, 0, 0), NiPoint3(1, 0, 0), NiPoint3(0, 1, 0));
    CVoskNiDynamicProjectedShadowQuad fitted(nullptr, small.object, 30, true, 60);
    fitted.Activate(small.body, small.manager);
    small.NextFrame();
    fitted.Update(0.02f);
    EXPECT_EQ(fitted.GetUsedVertices(), 3);
    EXPECT_EQ(fitted.GetCapacity(), 3);
    EXPECT_EQ(fitted.GetShape()->GetModelData()->GetVertexCount(), 3);
}

TEST(VoskNiDynamicProjectedShadowQuadTest, NoOwnerRecordOrGroundLeavesNothing)
{
    ShadowScene scene; // no ground triangles
    CVoskNiDynamicProjectedShadowQuad quad(nullptr, scene.object, 150, false, -1);
    quad.Activate(scene.body, scene.manager);
    scene.NextFrame();
    quad.Update(0.02f);
    EXPECT_EQ(quad.GetUsedVertices(), 0);
    EXPECT_TRUE(quad.GetShape()->GetAppCulled());

    CVoskNiDynamicProjectedShadowQuad orphan(nullptr, nullptr, 150, false, -1);
    orphan.Activate(scene.body, scene.manager);
    orphan.Update(0.02f);
    EXPECT_EQ(orphan.GetShape()->GetParent(), nullptr);
}
