// Vertex buffers handed out per format and the packing of vertex layouts,
// checked byte for byte on the fake device.
#include "engine/render/device/NiDX7VBManager.h"
#include "FakeDeviceScope.h"
#include "engine/geometry/NiSkinData.h"
#include "engine/geometry/NiSkinInstance.h"
#include "engine/geometry/NiTriShapeData.h"
#include "engine/render/NiScreenPolygon.h"
#include "engine/scene/NiNode.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Gives each test a fresh manager on a fake display, so the creation counts in the call log start
// at zero. A test asks the manager for buffers or has it pack geometry, screen polygons or screen
// rectangles, then copies the buffer memory out with Bytes and reads single values from it with
// At. The offsets passed to At follow the vertex layout: position, normal, colour, texture sets.
class NiDX7VBManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(scope.system->CreateDisplay(nullptr, &display), gfx::OK);
        ASSERT_EQ(display->QueryDirect3D(&d3d), gfx::OK);
        // The last argument is the caps value that the manager's buffers carry; the first test
        // finds it again in a buffer description.
        manager = new NiDX7VBManager(d3d, nullptr, gfx::VBCAPS_WRITEONLY);
    }
    void TearDown() override
    {
        // The manager goes first because it was built on d3d, which in turn came from the display.
        delete manager;
        d3d->Release();
        display->Release();
    }

    // The bytes of a buffer.
    static std::vector<std::uint8_t> Bytes(gfx::VertexBuffer* vb)
    {
        // The cast holds because the fake device's buffers are BasicVertexBuffer objects. Reading
        // their memory directly needs no lock, so the flags of the packing lock remain for
        // GetLastLockFlags.
        auto* b = static_cast<gfx::BasicVertexBuffer*>(vb);
        gfx::VertexBufferDesc d;
        vb->GetVertexBufferDesc(d);
        // The result is a copy of the whole buffer, so bytes taken before a refill can be compared
        // with bytes taken after it.
        return std::vector<std::uint8_t>(b->Data(), b->Data() + std::size_t(b->Stride()) * d.numVertices);
    }
    template <class T>
    static T At(const std::vector<std::uint8_t>& bytes, std::size_t offset)
    {
        T v;
        // Copying avoids reading a T through a pointer that may be misaligned for it. T has to be
        // trivially copyable, and the caller must keep offset plus sizeof(T) within the vector, as
        // nothing checks it here.
        std::memcpy(&v, bytes.data() + offset, sizeof(T));
        return v;
    }

    FakeDeviceScope scope;
    gfx::Display* display = nullptr;
    gfx::Direct3D* d3d = nullptr;
    NiDX7VBManager* manager = nullptr;
};

TEST_F(NiDX7VBManagerTest, BuffersOfAFormatAlternateAndGrowOnTheirOwnTurn)
{
    const std::uint32_t fvf = gfx::FVF_XYZ | gfx::FVF_DIFFUSE;
    gfx::VertexBuffer* a = manager->GetVertexBuffer(fvf, 50);
    gfx::VertexBuffer* b = manager->GetVertexBuffer(fvf, 50);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    // Two buffers serve one format in turn, so the third request returns to the first buffer and
    // creates nothing.
    EXPECT_EQ(manager->GetVertexBuffer(fvf, 50), a);
    EXPECT_EQ(scope.Count("CreateVertexBuffer"), 2u);
    // Now b's turn: 100 vertices recreates only b.
    gfx::VertexBuffer* b2 = manager->GetVertexBuffer(fvf, 100);
    // The logged 0x42 is the vertex format, position (0x2) plus diffuse (0x40), and 100 is the
    // vertex count.
    EXPECT_EQ(scope.Count("CreateVertexBuffer 0x42 100"), 1u);
    gfx::VertexBufferDesc d;
    b2->GetVertexBufferDesc(d);
    EXPECT_EQ(d.numVertices, 100u);
    EXPECT_EQ(d.caps, std::uint32_t(gfx::VBCAPS_WRITEONLY));
    // a is grown on its own next turn; smaller requests never shrink.
    manager->GetVertexBuffer(fvf, 100);
    EXPECT_EQ(scope.Count("CreateVertexBuffer 0x42 100"), 2u);
    manager->GetVertexBuffer(fvf, 10);
    // Two creations at 50 vertices and two at 100 make four; the request for 10 was met by a
    // buffer that already holds 100.
    EXPECT_EQ(scope.Count("CreateVertexBuffer"), 4u);
    // A failed creation gives null and leaves a zero size to retry with.
    scope.system->Profile().failures.createVertexBuffer = gfx::ERR_OUTOFVIDEOMEMORY;
    // This format has not been requested before, so no earlier buffer can answer and a creation
    // has to be attempted.
    EXPECT_EQ(manager->GetVertexBuffer(gfx::FVF_XYZ, 3), nullptr);
    scope.system->Profile().failures.createVertexBuffer = gfx::OK;
    EXPECT_NE(manager->GetVertexBuffer(gfx::FVF_XYZ, 3), nullptr);
}

// Builds three vertices whose numbers tell where they came from: vertex v has the position (3v+1,
// 3v+2, 3v+3). The arrays are allocated here and never freed here, since the geometry data takes
// them over.
NiGeometryData* MakeData(bool normals, bool colors, std::uint16_t sets)
{
    auto* p = new NiPoint3[3]{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    NiPoint3* n = normals ? new NiPoint3[3]{{0, 0, 1}, {0, 1, 0}, {1, 0, 0}} : nullptr;
    NiColorA* c =
        colors ? new NiColorA[3]{{1, 0, 0, 1}, {0, 0.5f, 0, 0.25f}, {2.0f, -1.0f, 0.5f, 1.5f}} : nullptr;
    NiPoint2* t = nullptr;
    if (sets) {
        // Texture coordinates lie set after set, not vertex after vertex: set s of vertex v is
        // element 3s+v, and its u has that same value. Vertex 1 of set 2 is element 7, with u = 7.
        t = new NiPoint2[std::size_t(3) * sets];
        for (int i = 0; i < 3 * sets; ++i)
            t[i] = NiPoint2(float(i), float(-i));
    }
    auto* data = new NiTriShapeData(3, p, n, c, t, 0, nullptr);
    // The constructor receives the coordinates without a number of sets, so the count has to
    // follow separately.
    data->SetTextureSets(sets);
    return data;
}

TEST_F(NiDX7VBManagerTest, GeometryPacksEveryLayoutByteExactly)
{
    // The strides add up from 12 bytes of position, 12 of normal, 4 of colour and 8 per texture
    // set. Geometry without sets still declares one, giving 12 + 8 = 20. Nine sets are cut to the
    // eight a vertex format can hold, giving 12 + 12 + 4 + 64 = 92.
    struct Case {
        bool normals, colors;
        std::uint16_t sets;
        std::uint32_t fvf, stride;
    } cases[] = {
        {false, false, 0, gfx::FVF_XYZ | gfx::FVF_TEX1, 20},
        {true, false, 1, gfx::FVF_XYZ | gfx::FVF_NORMAL | gfx::FVF_TEX1, 32},
        {false, true, 2, gfx::FVF_XYZ | gfx::FVF_DIFFUSE | gfx::FvfTex(2), 32},
        {true, true, 9, gfx::FVF_XYZ | gfx::FVF_NORMAL | gfx::FVF_DIFFUSE | gfx::FvfTex(8), 92},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fvf);
        NiPointer<NiGeometryData> data = MakeData(c.normals, c.colors, c.sets);
        gfx::VertexBuffer* vb = manager->PackGeometry(data, nullptr, nullptr, true);
        ASSERT_NE(vb, nullptr);
        gfx::VertexBufferDesc d;
        vb->GetVertexBufferDesc(d);
        EXPECT_EQ(d.fvf, c.fvf);
        EXPECT_EQ(d.numVertices, 3u);
        auto bytes = Bytes(vb);
        ASSERT_EQ(bytes.size(), 3u * c.stride);
        // The buffer is written from start to end, so its old contents may be discarded.
        EXPECT_EQ(static_cast<gfx::BasicVertexBuffer*>(vb)->GetLastLockFlags(),
                  std::uint32_t(gfx::LOCK_WAIT | gfx::LOCK_WRITEONLY | gfx::LOCK_DISCARDCONTENTS));
        for (std::uint32_t v = 0; v < 3; ++v) {
            std::size_t o = std::size_t(v) * c.stride;
            EXPECT_EQ(At<float>(bytes, o), float(3 * v + 1));
            EXPECT_EQ(At<float>(bytes, o + 8), float(3 * v + 3));
            // From here o moves past each part that is present, so the order of the checks has to
            // match the order of the parts in the vertex.
            o += 12;
            if (c.normals) {
                EXPECT_EQ(At<NiPoint3>(bytes, o).x, data->GetNormals()[v].x);
                o += 12;
            }
            if (c.colors) {
                // Channels clamp to 0..1 instead of spilling into their neighbours.
                const std::uint32_t expected[3] = {0xFFFF0000u, 0x40008000u, 0xFFFF0080u};
                // Colours are packed as alpha, red, green, blue from the top byte down, and
                // rounded: 0.5 becomes 0x80 and 0.25 becomes 0x40. The third colour (2, -1, 0.5,
                // 1.5) is clamped to (1, 0, 0.5, 1), which gives 0xFFFF0080.
                EXPECT_EQ(At<std::uint32_t>(bytes, o), expected[v]);
                o += 4;
            }
            for (std::uint32_t s = 0; s < std::min<std::uint32_t>(c.sets, 8); ++s)
                EXPECT_EQ(At<float>(bytes, o + 8 * s), float(3 * s + v));
            if (c.sets == 0) {
                EXPECT_EQ(At<float>(bytes, o), 0.0f); // the declared set stays as it was
            }
        }
        // A buffer from PackGeometry belongs to the caller, unlike those from GetVertexBuffer,
        // which the manager keeps.
        vb->Release();
    }
}

TEST_F(NiDX7VBManagerTest, ExistingBufferIsReusedOnlyWhenFormatAndSizeMatch)
{
    NiPointer<NiGeometryData> data = MakeData(true, false, 1);
    gfx::VertexBuffer* first = manager->PackGeometry(data, nullptr, nullptr, true);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(manager->PackGeometry(data, first, nullptr, false), first);
    // The layout is the same as before, position, normal and one texture set, so the vertex count
    // alone makes the first buffer unfit.
    NiPointer<NiGeometryData> smaller =
        new NiTriShapeData(2, new NiPoint3[2]{}, new NiPoint3[2]{}, nullptr, new NiPoint2[2]{}, 0, nullptr);
    gfx::VertexBuffer* other = manager->PackGeometry(smaller, first, nullptr, false);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, first);
    gfx::VertexBufferDesc d;
    other->GetVertexBufferDesc(d);
    EXPECT_EQ(d.numVertices, 2u);
    // Passing over the existing buffer does not release it; the caller holds both afterwards.
    other->Release();
    first->Release();
    NiPointer<NiGeometryData> empty = new NiTriShapeData(0, nullptr, nullptr, nullptr, nullptr, 0, nullptr);
    // Without vertices there is nothing to pack, so null is a regular result here and not only a
    // sign of failure.
    EXPECT_EQ(manager->PackGeometry(empty, nullptr, nullptr, true), nullptr);
}

TEST_F(NiDX7VBManagerTest, SkinnedRefillRewritesOnlyPositionsAndNormalsWithoutDiscarding)
{
    NiPointer<NiGeometryData> data = MakeData(true, true, 1);
    NiPointer<NiNode> root = new NiNode;
    NiPointer<NiNode> bone = new NiNode;
    root->AttachChild(bone);
    NiTransform identity;
    identity.MakeIdentity();
    root->SetWorldTransform(identity);
    NiTransform moved = identity;
    moved.m_Translate = NiPoint3(10, 0, 0);
    bone->SetWorldTransform(identity);
    NiPointer<NiSkinData> skinData = new NiSkinData(1, identity);
    // One bone carries all three vertices with full weight, and the other transforms are identity,
    // so moving the bone moves the packed positions by the same amount.
    const NiSkinWeight weights[3] = {{0, 1.0f}, {1, 1.0f}, {2, 1.0f}};
    skinData->SetBoneWeights(0, 3, weights);
    NiAVObject* bones[1] = {bone};
    NiPointer<NiSkinInstance> skin = new NiSkinInstance(skinData, root, bones);

    gfx::VertexBuffer* vb = manager->PackGeometry(data, nullptr, skin, false);
    ASSERT_NE(vb, nullptr);
    auto before = Bytes(vb);
    EXPECT_EQ(At<float>(before, 0), 1.0f);
    EXPECT_EQ(At<std::uint32_t>(before, 24), 0xFFFF0000u); // a new buffer is filled completely
    bone->SetWorldTransform(moved);
    // Clearing the source colour makes an unwanted colour write visible: it would put zero at
    // offset 24, behind 12 bytes of position and 12 of normal.
    std::memset(static_cast<void*>(&data->GetColors()[0]), 0, sizeof(NiColorA));
    ASSERT_EQ(manager->PackGeometry(data, vb, skin, false), vb);
    // The lock must not discard here, because the colours and texture coordinates are not written
    // again and would be lost.
    EXPECT_EQ(static_cast<gfx::BasicVertexBuffer*>(vb)->GetLastLockFlags(),
              std::uint32_t(gfx::LOCK_WAIT | gfx::LOCK_WRITEONLY));
    auto after = Bytes(vb);
    // Vertex 0 started at x = 1 and its bone moved by 10.
    EXPECT_NEAR(At<float>(after, 0), 11.0f, 1e-4f);
    EXPECT_EQ(At<std::uint32_t>(after, 24), 0xFFFF0000u); // colours untouched
    vb->Release();
}

TEST_F(NiDX7VBManagerTest, ScreenPolygonTurnsDepthIntoDistance)
{
    const NiPoint3 p[3] = {{0.5f, 0.25f, 0.0f}, {1, 1, 1}, {0, 0, 0.5f}};
    const NiPoint2 t[3] = {{0, 0}, {1, 0}, {0, 1}};
    const NiColorA c[3] = {{1, 1, 1, 1}, {0, 0, 0, 0}, {1, 0, 0, 1}};
    // The arrays live on the stack and p serves a second polygon below, so the polygon must not
    // take ownership of them.
    NiPointer<NiScreenPolygon> polygon = new NiScreenPolygon(3, p, t, c);
    NiScreenPolygon* polygons[1] = {polygon};
    gfx::VertexBuffer* vb = manager->PackScreenPolygons(polygons, 1, 3, 0.1f, 99.9f);
    ASSERT_NE(vb, nullptr);
    auto bytes = Bytes(vb);
    EXPECT_FLOAT_EQ(At<float>(bytes, 0), 0.05f);
    // The distance is the fourth argument plus depth times the fifth: depth 0 gives 0.1, and depth
    // 1 gives 0.1 + 99.9 = 100. The x coordinate is multiplied by that distance, so 0.5 becomes
    // 0.05. Each vertex takes 24 bytes, with the colour at 12 and the texture coordinates at 16.
    EXPECT_FLOAT_EQ(At<float>(bytes, 8), 0.1f);
    EXPECT_FLOAT_EQ(At<float>(bytes, 24 + 8), 100.0f);
    EXPECT_EQ(At<std::uint32_t>(bytes, 12), 0xFFFFFFFFu);
    EXPECT_EQ(At<float>(bytes, 24 + 16), 1.0f);
    gfx::VertexBufferDesc d;
    vb->GetVertexBufferDesc(d);
    EXPECT_EQ(d.fvf, std::uint32_t(gfx::FVF_XYZ | gfx::FVF_DIFFUSE | gfx::FVF_TEX1));
    NiPointer<NiScreenPolygon> bare = new NiScreenPolygon(3, p, nullptr, nullptr);
    polygons[0] = bare;
    // A polygon without colours and texture coordinates must still yield a buffer.
    EXPECT_NE(manager->PackScreenPolygons(polygons, 1, 3, 0.1f, 1.0f), nullptr);
}

TEST_F(NiDX7VBManagerTest, ScreenTextureRectanglesWrapAndCarryTheirTexels)
{
    // The values are top, left, width, height, then the top and left texel. A negative left wraps
    // round the 640-pixel screen: -10 + 640 = 630, less half a pixel 629.5. The right edge follows
    // at 629.5 + 32 = 661.5, past the screen edge. Texel 4 of a texture 64 wide gives u = 4/64,
    // and 32 pixels further on 36/64.
    NiDX7VBManager::ScreenRect r{20, -10, 32, 16, 8, 4, NiColorA(1, 1, 1, 0.5f)};
    std::uint32_t packed = 0;
    gfx::VertexBuffer* vb = manager->PackScreenTexture(&r, 1, 0, 64, 32, 640, 480, packed);
    ASSERT_NE(vb, nullptr);
    EXPECT_EQ(packed, 1u);
    auto bytes = Bytes(vb);
    struct V {
        float x, y, z, rhw;
        std::uint32_t color;
        float u, v;
    };
    // V is read straight from the buffer at multiples of 28, so it must have no padding.
    static_assert(sizeof(V) == 28);
    const V expect[4] = {{629.5f, 19.5f, 0, 1, 0x80FFFFFF, 4 / 64.0f, 8 / 32.0f},
                         {629.5f, 35.5f, 0, 1, 0x80FFFFFF, 4 / 64.0f, 24 / 32.0f},
                         {661.5f, 19.5f, 0, 1, 0x80FFFFFF, 36 / 64.0f, 8 / 32.0f},
                         {661.5f, 35.5f, 0, 1, 0x80FFFFFF, 36 / 64.0f, 24 / 32.0f}};
    for (int k = 0; k < 4; ++k) {
        V v = At<V>(bytes, 28 * k);
        EXPECT_EQ(v.x, expect[k].x);
        EXPECT_EQ(v.y, expect[k].y);
        EXPECT_EQ(v.z, 0.0f);
        EXPECT_EQ(v.rhw, 1.0f);
        EXPECT_EQ(v.color, expect[k].color);
        EXPECT_FLOAT_EQ(v.u, expect[k].u);
        EXPECT_FLOAT_EQ(v.v, expect[k].v);
    }
}

TEST_F(NiDX7VBManagerTest, ManyScreenRectanglesArePackedInBatches)
{
    std::vector<NiDX7VBManager::ScreenRect> rects(20000, {0, 0, 1, 1, 0, 0, NiColorA(1, 1, 1, 1)});
    // Only the last rectangle differs, which lets the check at the end show that the second batch
    // reached it.
    rects.back().m_sPixLeft = 7;
    std::uint32_t first = 0, batches = 0, packed = 0;
    while (first < rects.size()) {
        gfx::VertexBuffer* vb = manager->PackScreenTexture(rects.data(), std::uint32_t(rects.size()), first,
                                                           8, 8, 64, 64, packed);
        ASSERT_NE(vb, nullptr);
        ASSERT_LE(packed, NiDX7VBManager::MAX_SCREEN_RECTS);
        // The packer reports how many rectangles it took, and the next call starts behind them;
        // the loop ends only because each batch takes at least one.
        first += packed;
        ++batches;
        if (first == rects.size()) {
            // The offset counts within this batch, not over all rectangles: four vertices of 28
            // bytes for each one before the last. Its left of 7 less half a pixel is 6.5.
            EXPECT_EQ(At<float>(Bytes(vb), 28 * 4 * (packed - 1)), 6.5f);
        }
    }
    EXPECT_EQ(batches, 2u);
}

TEST_F(NiDX7VBManagerTest, QuadIndicesAreRebuiltWhenNotLargerThanAsked)
{
    const std::uint16_t* a = manager->GetQuadIndices(10);
    ASSERT_NE(a, nullptr);
    // Each quad takes six indices, two triangles over four vertices, so ten quads need 60.
    EXPECT_EQ(manager->GetQuadIndexCapacity(), 60u);
    const std::uint16_t quad9[6] = {36, 37, 38, 36, 38, 39};
    // Quad 9 starts at index 9 * 6 = 54 and at vertex 9 * 4 = 36. Both of its triangles start at
    // vertex 36 and share the edge to 38.
    EXPECT_EQ(std::memcmp(a + 54, quad9, sizeof(quad9)), 0);
    manager->GetQuadIndices(10);
    EXPECT_EQ(manager->GetQuadIndexCapacity(), 60u);
    manager->GetQuadIndices(5);
    EXPECT_EQ(manager->GetQuadIndexCapacity(), 60u); // large enough: kept
    manager->GetQuadIndices(11);
    // Growth is exact, 11 * 6 = 66 with no spare room. A pointer from an earlier call should not
    // be kept across a larger request.
    EXPECT_EQ(manager->GetQuadIndexCapacity(), 66u);
}

} // namespace
