// Decal shadow geometry: the triangle clip against plane runs (on-plane
// vertices, full outputs, whole quads), the projected quad's rectangle for
// upright, tilted and upended objects, and the nearest point of a triangle.
#include "effects/VoskShadowGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// The square |x| <= 1, |y| <= 1 as four planes (inside is the negative side).
const NiPlane kSquare[4] = {NiPlane(NiPoint3(1, 0, 0), 1.0f), NiPlane(NiPoint3(-1, 0, 0), 1.0f),
                            NiPlane(NiPoint3(0, 1, 0), 1.0f), NiPlane(NiPoint3(0, -1, 0), 1.0f)};

struct Output {
    explicit Output(std::uint32_t capacity, bool wholeQuads = false) : vertices(capacity)
    {
        out.m_pkVertices = vertices.data();
        out.m_uiCapacity = capacity;
        out.m_bWholeQuads = wholeQuads;
    }
    std::vector<NiPoint3> vertices;
    CVoskShadowClipOutput out;
};

float Area(const Output& o)
{
    float area = 0.0f;
    for (std::uint32_t i = 0; i + 2 < o.out.m_uiUsed; i += 3) {
        const NiPoint3& a = o.vertices[i];
        area += 0.5f * (o.vertices[i + 1] - a).Cross(o.vertices[i + 2] - a).Length();
    }
    return area;
}

} // namespace

TEST(VoskShadowGeometryTest, ClipKeepsThePartInsideEveryPlane)
{
    // A big triangle over the square: what stays is the square itself.
    Output o(64);
    EXPECT_TRUE(ShadowClipTriangle(NiPoint3(-10, -10, 0), NiPoint3(10, -10, 0), NiPoint3(0, 10, 0), kSquare,
                                   4, 0, o.out));
    EXPECT_NEAR(Area(o), 4.0f, 1e-4f);
    for (std::uint32_t i = 0; i < o.out.m_uiUsed; ++i) {
        EXPECT_LE(std::abs(o.vertices[i].x), 1.0f + 1e-5f);
        EXPECT_LE(std::abs(o.vertices[i].y), 1.0f + 1e-5f);
    }
    // Wholly outside one plane: nothing, and not full.
    Output none(64);
    EXPECT_TRUE(
        ShadowClipTriangle(NiPoint3(2, 0, 0), NiPoint3(3, 0, 0), NiPoint3(2, 1, 0), kSquare, 4, 0, none.out));
    EXPECT_EQ(none.out.m_uiUsed, 0u);
}

TEST(VoskShadowGeometryTest, VertexOnAPlaneIsKeptAsItIs)
{
    Output o(9);
    const NiPoint3 onPlane(1.00005f, 0.0f, 0.0f);
    EXPECT_TRUE(ShadowClipTriangle(NiPoint3(0, 0, 0), onPlane, NiPoint3(0, 0.5f, 0), kSquare, 4, 0, o.out));
    ASSERT_EQ(o.out.m_uiUsed, 3u);
    EXPECT_EQ(o.vertices[1], onPlane);
}

TEST(VoskShadowGeometryTest, FullOutputsRefuse)
{
    // Each inner triangle takes three vertices: the third does not fit.
    Output o(6);
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(ShadowClipTriangle(NiPoint3(0, 0, 0), NiPoint3(0.5f, 0, 0), NiPoint3(0, 0.5f, 0), kSquare,
                                       4, 0, o.out));
    EXPECT_FALSE(ShadowClipTriangle(NiPoint3(0, 0, 0), NiPoint3(0.5f, 0, 0), NiPoint3(0, 0.5f, 0), kSquare, 4,
                                    0, o.out));
    EXPECT_EQ(o.out.m_uiUsed, 6u);

    // A clip giving a quadrilateral at the last plane with room for one
    // triangle: the quad's first half goes in, or (volume rule) nothing.
    const NiPlane half[1] = {NiPlane(NiPoint3(1, 0, 0), 0.0f)};
    Output quad(3);
    EXPECT_FALSE(ShadowClipTriangle(NiPoint3(-1, -1, 0), NiPoint3(1, -1, 0), NiPoint3(-1, 1, 0), half, 1, 0,
                                    quad.out));
    EXPECT_EQ(quad.out.m_uiUsed, 3u);
    Output whole(3, true);
    EXPECT_FALSE(ShadowClipTriangle(NiPoint3(-1, -1, 0), NiPoint3(1, -1, 0), NiPoint3(-1, 1, 0), half, 1, 0,
                                    whole.out));
    EXPECT_EQ(whole.out.m_uiUsed, 0u);
    Output room(6, true);
    EXPECT_TRUE(ShadowClipTriangle(NiPoint3(-1, -1, 0), NiPoint3(1, -1, 0), NiPoint3(-1, 1, 0), half, 1, 0,
                                   room.out));
    EXPECT_EQ(room.out.m_uiUsed, 6u);
    EXPECT_NEAR(Area(room), 1.5f, 1e-5f);
}

TEST(VoskShadowGeometryTest, QuadFrames)
{
    const NiPoint3 offset(0, 0, 7.5f);
    const float c = std::cos(1.0471976f), s = std::sin(1.0471976f);
    NiMatrix3 upright;
    upright.SetIdentity();
    NiMatrix3 upended; // Y points up: oriented by the down axis -Z = +y
    upended.SetColumns(NiPoint3(1, 0, 0), NiPoint3(0, 0, 1), NiPoint3(0, -1, 0));
    NiMatrix3 tilted; // rolled 60 degrees about Y: X's horizontal part is 0.5
    tilted.SetColumns(NiPoint3(c, 0, s), NiPoint3(0, 1, 0), NiPoint3(-s, 0, c));
    NiMatrix3 onItsSide; // X vertical: its horizontal part is zero
    onItsSide.SetColumns(NiPoint3(0, 0, 1), NiPoint3(0, 1, 0), NiPoint3(-1, 0, 0));
    const struct {
        const char* name;
        const NiMatrix3* rotation;
        NiPoint3 side, forward;
        float halfWidth, halfLength;
    } cases[] = {
        {"upright", &upright, {1, 0, 0}, {0, 1, 0}, 25.0f, 40.0f},
        {"upended", &upended, {1, 0, 0}, {0, 1, 0}, 25.0f, 20.0f},
        {"tilted", &tilted, {1, 0, 0}, {0, 1, 0}, 18.75f, 40.0f},
        {"on its side", &onItsSide, {1, 0, 0}, {0, 1, 0}, 18.75f, 40.0f},
    };
    for (const auto& t : cases) {
        CVoskShadowQuadFrame frame;
        ComputeShadowQuadFrame(*t.rotation, NiPoint3(100, 200, 0), offset, 50.0f, 80.0f, frame);
        SCOPED_TRACE(t.name);
        EXPECT_NEAR((frame.m_kSide - t.side).Length(), 0.0f, 1e-5f);
        EXPECT_NEAR((frame.m_kForward - t.forward).Length(), 0.0f, 1e-5f);
        const NiPoint3 centre = frame.m_kCentre;
        EXPECT_NEAR(-frame.m_akPlanes[0].Distance(centre), t.halfWidth, 1e-3f);
        EXPECT_NEAR(-frame.m_akPlanes[1].Distance(centre), t.halfWidth, 1e-3f);
        EXPECT_NEAR(-frame.m_akPlanes[2].Distance(centre), t.halfLength, 1e-3f);
        EXPECT_NEAR(-frame.m_akPlanes[3].Distance(centre), t.halfLength, 1e-3f);
    }
}

TEST(VoskShadowGeometryTest, ClosestPointRegions)
{
    const NiPoint3 a(0, 0, 0), b(4, 0, 0), c(0, 4, 0);
    const struct {
        NiPoint3 p, expected;
    } cases[] = {
        {{1, 1, 5}, {1, 1, 0}},   // face
        {{-1, -1, 0}, {0, 0, 0}}, // vertex a
        {{6, -1, 0}, {4, 0, 0}},  // vertex b
        {{-1, 6, 2}, {0, 4, 0}},  // vertex c
        {{2, -3, 0}, {2, 0, 0}},  // edge ab
        {{-3, 2, 0}, {0, 2, 0}},  // edge ac
        {{3, 3, 0}, {2, 2, 0}},   // edge bc
    };
    for (const auto& t : cases)
        EXPECT_NEAR((ClosestPointOnTriangle(t.p, a, b, c) - t.expected).Length(), 0.0f, 1e-5f);
    // A degenerate triangle gives one of its points, never NaN.
    const NiPoint3 q = ClosestPointOnTriangle(NiPoint3(1, 1, 1), a, a, a);
    EXPECT_EQ(q, a);
}
