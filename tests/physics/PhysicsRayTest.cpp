// Ground ray cast and triangle collector.
#include "physics/PhysicsRay.h"
#include "engine/core/NiExtraData.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/geometry/NiTriStrips.h"
#include "engine/geometry/NiTriStripsData.h"
#include "engine/scene/NiNode.h"
#include "physics/PhysicsTestWorld.h"
#include "platform/physics/PhysicsKit.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

TEST_F(PhysicsWorldTest, GroundRayFindsTheFloorBelow)
{
    MakeFloor(2000.0f, 10.0f);
    const NiPoint3 above(5, 5, 50);
    NiPoint3 ground = CastPhysicsRay(above, 100.0f, 2.0f, m_pkWorld);
    EXPECT_NEAR(ground.z, 12.0f, 1e-3f);
    EXPECT_FLOAT_EQ(ground.x, 5.0f);
    // Started on the ground: the height plus the raise.
    EXPECT_NEAR(CastPhysicsRay(NiPoint3(5, 5, 10.0f), 100.0f, 3.0f, m_pkWorld).z, 13.0f, 1e-2f);
    // A zero drop casts nothing; nothing below gives the point back.
    EXPECT_EQ(CastPhysicsRay(above, 0.0f, 2.0f, m_pkWorld).z, 50.0f);
    EXPECT_EQ(CastPhysicsRay(NiPoint3(5, 5, 5), 100.0f, 2.0f, m_pkWorld).z, 5.0f);
}

TEST_F(PhysicsWorldTest, GroundRayLandsOnTheTopOfABoxOfAnySize)
{
    // Unmovable boxes whose tops lie at z = 0: a small one and large grounds,
    // sized around their own centre or given by two corners (not centred on
    // the object: their tops are its plane), ray cast at (x, y).
    const struct {
        int kind;
        NiPoint3 a, b;
        float x, y;
    } boxes[] = {
        {0, {4, 4, 4}, {0, 0, -2}, 1, 1},
        {0, {4000, 4000, 20}, {0, 0, -10}, 1, 1},
        {0, {20000, 20000, 200}, {0, 0, -100}, 1, 1},
        {1, {0, 0, -10}, {10, 10, 0}, 5, 7},
        {1, {-2, -2, -4}, {2, 2, 0}, 1, 1},
        {1, {-2000, -3000, -20}, {6000, 3000, 0}, 5, 7},
    };
    int made = 0;
    for (const auto& box : boxes) {
        SCOPED_TRACE(testing::Message() << "box " << made);
        // Kind 0 takes a size (the object then sits at b), kind 1 two corners.
        CPhysicalSurface* surface =
            m_pkWorld->BuildCompactSurface(VoskString::Format("ground%d", made++), box.kind, box.a,
                                           box.kind == 0 ? NiPoint3(1, 1, 1) : box.b);
        ASSERT_NE(surface, nullptr);
        CPhysicalObjectTemplate t;
        t.m_pkSurface = surface;
        t.m_bUnmovable = true;
        t.m_bCollisionDetection = true;
        CPhysicalObject* ground =
            m_pkWorld->CreateObject("MapObject", t, box.kind == 0 ? box.b : NiPoint3(0, 0, 0));
        ASSERT_NE(ground, nullptr);
        // From on the top, within its margin or above it, with a long or a
        // short drop: the top, raised by the offset.
        for (float height : {0.0f, 0.01f, 1.0f, 5.0f, 50.0f})
            for (float drop : {10.0f, 100.0f}) {
                if (height >= drop)
                    continue;
                SCOPED_TRACE(testing::Message() << "height " << height << " drop " << drop);
                const NiPoint3 hit = CastPhysicsRay(NiPoint3(box.x, box.y, height), drop, 2.0f, m_pkWorld);
                EXPECT_NEAR(hit.z, 2.0f, 0.02f);
            }
        m_pkWorld->DeleteObject(ground);
        delete ground;
    }
}

NiTriShape* Shape(std::initializer_list<NiPoint3> corners)
{
    const std::uint16_t n = static_cast<std::uint16_t>(corners.size());
    auto* points = new NiPoint3[n];
    auto* list = new std::uint16_t[n];
    std::uint16_t i = 0;
    for (const NiPoint3& p : corners) {
        points[i] = p;
        list[i] = i;
        ++i;
    }
    return new NiTriShape(n, points, nullptr, nullptr, nullptr, static_cast<std::uint16_t>(n / 3), list);
}

NiNode* Node(const char* text)
{
    auto* node = new NiNode();
    if (text)
        node->AddExtraData(new NiStringExtraData(text));
    return node;
}

TEST(TriangleCollectorTest, SnapsFiltersAndSkipsMarkedSubtrees)
{
    NiPointer<NiNode> root = Node(nullptr);
    root->AttachChild(Shape({{1.26f, 0, 0},
                             {0, 1.24f, 0},
                             {-1.26f, 0, 0}, // snapped
                             {1.3f, 0, 0},
                             {0, 1.2f, 0},
                             {-1.26f, 0, 0}, // its duplicate
                             {0, 0, 0},
                             {1, 0, 0},
                             {2, 0, 0}})); // degenerate
    NiNode* wheel = Node("[General]\nType=Wheel\n");
    wheel->AttachChild(Shape({{5, 0, 0}, {6, 0, 0}, {5, 1, 0}}));
    root->AttachChild(wheel);
    NiNode* excluded = Node("[Physics]\nExcludeGeometry=1\n");
    excluded->AttachChild(Shape({{7, 0, 0}, {8, 0, 0}, {7, 1, 0}}));
    root->AttachChild(excluded);
    root->Update(0.0f);

    CTriangleCollector soup(root);
    const auto& points = soup.GetTriangles(CTriangleCollector::MODE_SOUP, true);
    ASSERT_EQ(points.GetSize(), 3u);
    EXPECT_FLOAT_EQ(points[0].x, 1.3f);
    EXPECT_FLOAT_EQ(points[1].y, 1.2f);
    EXPECT_FLOAT_EQ(points[2].x, -1.2f);
    EXPECT_EQ(soup.GetGeometryCount(), 1u);
    EXPECT_EQ(&soup.GetTriangles(CTriangleCollector::MODE_SOUP, true), &points); // collected once

    CTriangleCollector all(root);
    all.SetIncludeExcluded(true);
    EXPECT_EQ(all.GetTriangles(CTriangleCollector::MODE_TRIANGLES, false).GetSize(), 12u);

    // Hull mode: repeated and first points filtered.
    NiPointer<NiNode> hullRoot = Node(nullptr);
    hullRoot->AttachChild(Shape({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 0}, {2, 0, 0}, {0, 0, 0}}));
    hullRoot->Update(0.0f);
    CTriangleCollector hull(hullRoot);
    EXPECT_EQ(hull.GetTriangles(CTriangleCollector::MODE_HULL, true).GetSize(), 4u);
}

TEST(TriangleCollectorTest, LeavesOutCornersANonFiniteTransformMakesNowhere)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // A bad scale, position or rotation on the geometry: its triangles go.
    for (int bad = 0; bad < 4; ++bad) {
        NiPointer<NiNode> root = Node(nullptr);
        root->AttachChild(Shape({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
        NiTriShape* broken = Shape({{0, 0, 5}, {1, 0, 5}, {0, 1, 5}});
        if (bad == 0)
            broken->SetScale(nan);
        else if (bad == 1)
            broken->SetScale(inf);
        else if (bad == 2)
            broken->SetTranslate(NiPoint3(0, inf, 0));
        else
            broken->SetRotate(NiMatrix3(nan, 0, 0, 0, 1, 0, 0, 0, 1));
        root->AttachChild(broken);
        root->Update(0.0f, true);
        for (std::int32_t mode : {CTriangleCollector::MODE_TRIANGLES, CTriangleCollector::MODE_SOUP,
                                  CTriangleCollector::MODE_HULL}) {
            CTriangleCollector collector(root);
            const auto& points = collector.GetTriangles(mode, mode != CTriangleCollector::MODE_TRIANGLES);
            EXPECT_EQ(points.GetSize(), 3u) << "case " << bad << " mode " << mode;
        }
    }
}

// A shape of the points whose triangles name them by index.
NiTriShape* Indexed(const std::vector<NiPoint3>& points, const std::vector<std::uint16_t>& corners)
{
    auto* copy = new NiPoint3[points.size()];
    std::copy(points.begin(), points.end(), copy);
    auto* list = new std::uint16_t[corners.size()];
    std::copy(corners.begin(), corners.end(), list);
    return new NiTriShape(static_cast<std::uint16_t>(points.size()), copy, nullptr, nullptr, nullptr,
                          static_cast<std::uint16_t>(corners.size() / 3), list);
}

// A grid's triangles through shared corners come out as the same triangles
// with corners of their own (each vertex is moved once for all triangles
// that name it); a vertex that is nowhere takes only its own triangles out.
TEST(TriangleCollectorTest, SharedCornersGiveWhatSeparateCornersGive)
{
    constexpr std::uint16_t kSide = 4; // 4 x 4 quads: 25 vertices, 32 triangles
    std::vector<NiPoint3> grid;
    for (std::uint16_t y = 0; y <= kSide; ++y)
        for (std::uint16_t x = 0; x <= kSide; ++x)
            grid.emplace_back(1.37f * x, 0.91f * y, 0.05f * float(x * y));
    std::vector<std::uint16_t> corners, own;
    for (std::uint16_t y = 0; y < kSide; ++y)
        for (std::uint16_t x = 0; x < kSide; ++x) {
            const std::uint16_t a = y * (kSide + 1) + x, b = a + 1, c = a + kSide + 1, d = c + 1;
            corners.insert(corners.end(), {a, b, c, b, d, c});
        }
    for (std::uint16_t i = 0; i < corners.size(); ++i)
        own.push_back(i);
    for (const bool broken : {false, true}) {
        SCOPED_TRACE(broken ? "a vertex that is nowhere" : "every vertex somewhere");
        std::vector<NiPoint3> points = grid;
        if (broken)
            points[6] = NiPoint3(std::numeric_limits<float>::quiet_NaN(), 0, 0); // in six triangles
        std::vector<NiPoint3> unrolled;
        for (std::uint16_t i : corners)
            unrolled.push_back(points[i]);
        std::vector<std::vector<NiPoint3>> results;
        for (NiTriShape* shape : {Indexed(points, corners), Indexed(unrolled, own)}) {
            NiPointer<NiNode> root = Node(nullptr);
            shape->SetRotate(NiMatrix3(0.8f, -0.6f, 0, 0.6f, 0.8f, 0, 0, 0, 1));
            shape->SetTranslate(NiPoint3(0.26f, -7.13f, 2.0f));
            shape->SetScale(1.7f);
            root->AttachChild(shape);
            root->Update(0.0f, true);
            for (std::int32_t mode : {CTriangleCollector::MODE_TRIANGLES, CTriangleCollector::MODE_SOUP,
                                      CTriangleCollector::MODE_HULL}) {
                CTriangleCollector collector(root);
                const auto& got = collector.GetTriangles(mode, mode != CTriangleCollector::MODE_TRIANGLES);
                results.emplace_back(got.begin(), got.end());
            }
        }
        EXPECT_EQ(results[0].size(), broken ? 3u * 26u : 3u * 32u);
        for (int mode = 0; mode < 3; ++mode) {
            ASSERT_EQ(results[mode].size(), results[3 + mode].size()) << "mode " << mode;
            for (std::size_t i = 0; i < results[mode].size(); ++i)
                EXPECT_EQ(std::memcmp(&results[mode][i], &results[3 + mode][i], sizeof(NiPoint3)), 0)
                    << "mode " << mode << " point " << i;
        }
    }
}

// A strip of quads along x: 2n + 2 corners, 2n triangles.
NiTriStrips* Strip(std::uint16_t quads)
{
    const std::uint16_t n = static_cast<std::uint16_t>(2 * quads + 2);
    auto* points = new NiPoint3[n];
    auto* list = new std::uint16_t[n];
    for (std::uint16_t i = 0; i < n; ++i) {
        points[i] = NiPoint3(float(i / 2) * 2.0f, float(i % 2) * 3.0f, 0.1f * float(i));
        list[i] = i;
    }
    auto* lengths = new std::uint16_t[1]{n};
    return new NiTriStrips(n, points, nullptr, nullptr, nullptr, static_cast<std::uint16_t>(n - 2), 1,
                           lengths, list);
}

// Soups gathered from geometry with a cooked folder are kept by what they
// were gathered from: the same soup as converting gives, found again while
// the geometry stays, gathered anew once it or its frame changes; a damaged
// record is named and the soup converted again.
TEST_F(PhysicsWorldTest, GatheredSoupsAreKeptByTheirGeometry)
{
    NiPointer<NiNode> root = Node(nullptr);
    NiTriShape* shape = Shape({{0, 0, 0},
                               {4, 0, 0},
                               {0, 4, 0},
                               {0, 0, 0},
                               {4, 0, 0},
                               {0, 4, 0}, // twice
                               {9, 9, 9},
                               {9, 9, 9},
                               {10, 9, 9}}); // degenerate
    NiTriStrips* strip = Strip(5);
    strip->SetTranslate(NiPoint3(3, -2, 1));
    strip->SetRotate(NiMatrix3(0, -1, 0, 1, 0, 0, 0, 0, 1));
    root->AttachChild(shape);
    root->AttachChild(strip);
    root->Update(0.0f);
    int made = 0;
    // The soup's image, or "none" when no soup was built.
    auto gather = [&](bool filter, bool movable) {
        CTriangleCollector collector(root);
        CPhysicalSurface* surface = m_pkWorld->BuildCompactSurface(VoskString::Format("soup%d", made++), 4,
                                                                   NiPoint3(1, 1, 1), NiPoint3(1, 1, 1));
        if (!surface->BuildCollectedSoup(collector, filter, movable) || !surface->GetData())
            return std::string("none");
        return std::string(reinterpret_cast<const char*>(surface->GetData()),
                           PhysicsImageGetSize(surface->GetData()));
    };
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("korvu-gathered-soups-" + std::to_string(std::random_device{}()));
    auto records = [&] {
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            files.push_back(entry.path());
        return files;
    };
    const bool ways[][2] = {{true, false}, {false, false}, {true, true}};
    std::vector<std::string> converted;
    for (const auto& way : ways)
        converted.push_back(gather(way[0], way[1]));
    EXPECT_NE(converted[0], converted[1]); // the filter left out two triangles

    PhysKitSetCookedFolder(folder.string().c_str());
    for (int pass = 0; pass < 2; ++pass)
        for (std::size_t i = 0; i < std::size(ways); ++i)
            EXPECT_EQ(gather(ways[i][0], ways[i][1]), converted[i]) << "pass " << pass << " way " << i;
    ASSERT_EQ(records().size(), std::size(ways));

    // Damaged, each record is named and the soup converted (and kept) again.
    for (const std::filesystem::path& record : records())
        std::filesystem::resize_file(record, std::filesystem::file_size(record) - 3);
    testing::internal::CaptureStderr();
    for (std::size_t i = 0; i < std::size(ways); ++i)
        EXPECT_EQ(gather(ways[i][0], ways[i][1]), converted[i]) << "way " << i;
    const std::string said = testing::internal::GetCapturedStderr();
    for (const std::filesystem::path& record : records())
        EXPECT_NE(said.find(record.string()), std::string::npos) << said;
    EXPECT_EQ(records().size(), std::size(ways));

    // A moved geometry, a changed vertex and a changed strip are gathered
    // anew: each gives the soup converting the changed geometry gives.
    const std::vector<std::function<void()>> changes = {
        [&] {
            strip->SetTranslate(NiPoint3(3, -2, 1.5f));
            root->Update(0.0f);
        },
        [&] { shape->GetModelData()->GetVertices()[1].x = 5.0f; },
        [&] { static_cast<NiTriStripsData*>(strip->GetModelData())->GetStripLists()[3] = 0; },
    };
    for (std::size_t c = 0; c < changes.size(); ++c) {
        changes[c]();
        const std::string kept = gather(true, false);
        PhysKitSetCookedFolder(nullptr);
        EXPECT_EQ(kept, gather(true, false)) << "change " << c;
        EXPECT_NE(kept, converted[0]) << "change " << c;
        PhysKitSetCookedFolder(folder.string().c_str());
        EXPECT_EQ(records().size(), std::size(ways) + c + 1) << "change " << c;
    }
    PhysKitSetCookedFolder(nullptr);
    std::filesystem::remove_all(folder);
}

} // namespace
