// Cluster sorter: the splitting passes, pairwise depth decisions, ordering
// inside clusters (cycles included) and the hand-out order.
#include "engine/render/NiClusterSorter.h"
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

namespace {

struct Sphere {
    NiPoint3 center;
    float radius;
};

// Hands out the spheres' shapes sorted for a camera at the origin looking
// along +x; the result lists indices into the spheres.
std::vector<int> HandOut(const std::vector<Sphere>& spheres, bool centerPoints = false)
{
    NiPointer<NiCamera> camera = rendertest::ViewCamera(nullptr);
    std::vector<NiPointer<NiTriShape>> shapes;
    std::vector<NiAccumulatedGeometry> list;
    for (const Sphere& s : spheres) {
        shapes.push_back(new NiTriShape);
        shapes.back()->SetWorldBound(NiBound(s.center, s.radius));
        list.push_back({shapes.back(), static_cast<std::uint32_t>(list.size())});
    }
    NiPointer<NiSortData> data = new NiSortData;
    NiClusterSorter sorter(centerPoints);
    sorter.SetCamera(camera);
    sorter.SetSortData(data);
    sorter.Prepare(list.data(), static_cast<unsigned int>(list.size()));
    sorter.BeginIteration();
    std::vector<int> order;
    std::uint32_t index = 0;
    while (NiGeometry* geometry = sorter.Next(&index)) {
        EXPECT_EQ(geometry, shapes[index].Get());
        order.push_back(static_cast<int>(index));
    }
    sorter.EndIteration();
    EXPECT_EQ(sorter.Next(), nullptr);
    return order;
}

NiSortData::Record Box(const NiPoint3& low, const NiPoint3& high, const NiPoint3& center, float radius)
{
    NiSortData::Record r{};
    r.m_afMin[0] = low.x, r.m_afMin[1] = low.y, r.m_afMin[2] = low.z;
    r.m_afMax[0] = high.x, r.m_afMax[1] = high.y, r.m_afMax[2] = high.z;
    r.m_kBound = NiBound(center, radius);
    return r;
}

} // namespace

TEST(NiClusterSorterTest, HandOutOrder)
{
    struct Case {
        const char* what;
        std::vector<Sphere> spheres;
        bool centerPoints;
        std::vector<int> expected;
    } cases[] = {
        {"empty", {}, false, {}},
        {"one", {{{10, 0, 0}, 1}}, false, {0}},
        {"disjoint depths: farther first",
         {{{10, 0, 0}, 1}, {{30, 0, 0}, 1}, {{20, 0, 0}, 1}},
         false,
         {1, 2, 0}},
        {"depth overlap, apart in height: higher first",
         {{{10, -2, 0}, 0.5f}, {{10.5f, 2, 0}, 0.5f}},
         false,
         {1, 0}},
        {"the same, depths swapped", {{{10.5f, -2, 0}, 0.5f}, {{10, 2, 0}, 0.5f}}, false, {1, 0}},
        {"depth and height overlap, apart in width: right first",
         {{{10, 0, 2}, 0.5f}, {{10.5f, 0, -2}, 0.5f}},
         false,
         {0, 1}},
        // The third joins the other two in depth and leaves them in height;
        // the pair left over goes farther one first.
        {"pair separated by a third",
         {{{10, 0, 0}, 1}, {{14, 0, 0}, 1}, {{12, 5, 0}, 2.5f}},
         false,
         {2, 1, 0}},
        // Overlapping boxes at overlapping depths: the plane between the
        // centres decides.
        {"overlapping pair", {{{10, 0, 0}, 3}, {{12, 0.2f, 0}, 3}}, false, {1, 0}},
        {"overlapping three", {{{12, 0.2f, 0}, 3}, {{10, 0, 0}, 3}, {{14, 0.1f, 0}, 3}}, false, {2, 0, 1}},
        // Centre points: boxes are points, so descending centre depth.
        {"centre points",
         {{{10, 0, 0}, 15}, {{30, 1, 0}, 15}, {{20, -1, 1}, 15}, {{50, 0, -1}, 15}, {{40, 2, 0}, 15}},
         true,
         {3, 4, 1, 2, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HandOut(c.spheres, c.centerPoints), c.expected) << c.what;
}

TEST(NiClusterSorterTest, CompareDepth)
{
    const NiPoint3 eye(0, 0, 0);
    const NiPoint3 lo(-0.5f, -0.5f, 0.1f), hi(0.5f, 0.5f, 0.3f);
    struct Case {
        const char* what;
        NiSortData::Record a, b;
        NiPoint3 eye;
        int expected;
    } cases[] = {
        {"apart in x", Box(lo, hi, {}, 1), Box({0.6f, -0.5f, 0.1f}, {0.9f, 0.5f, 0.3f}, {}, 1), eye, 0},
        {"apart in y", Box(lo, hi, {}, 1), Box({-0.5f, -0.9f, 0.1f}, {0.5f, -0.6f, 0.3f}, {}, 1), eye, 0},
        {"a nearer", Box(lo, hi, {}, 1), Box({-0.5f, -0.5f, 0.4f}, {0.5f, 0.5f, 0.6f}, {}, 1), eye, -1},
        {"a farther", Box({-0.5f, -0.5f, 0.4f}, {0.5f, 0.5f, 0.6f}, {}, 1), Box(lo, hi, {}, 1), eye, 1},
        // Points: the plane passes through a's centre (t = 1).
        {"points, eye on a's side", Box(lo, hi, {10, 0, 1}, 0), Box(lo, hi, {10, 0, -1}, 0), {0, 0, 5}, -1},
        {"points, eye on b's side", Box(lo, hi, {10, 0, 1}, 0), Box(lo, hi, {10, 0, -1}, 0), {0, 0, 0.5f}, 1},
        // Radii 1 and 3: the plane lies at b + 0.75 (a - b), z = 1.
        {"radii place the plane, eye beyond it",
         Box(lo, hi, {10, 0, 2}, 1),
         Box(lo, hi, {10, 0, -2}, 3),
         {0, 0, 1.1f},
         -1},
        {"radii place the plane, eye before it",
         Box(lo, hi, {10, 0, 2}, 1),
         Box(lo, hi, {10, 0, -2}, 3),
         {0, 0, 0.9f},
         1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NiClusterSorter::CompareDepth(c.a, c.b, c.eye), c.expected) << c.what;
}

namespace {

// Constraints of the ordering tests: (x, y) means x is drawn before y.
std::set<std::pair<unsigned int, unsigned int>> g_kBefore;

int CompareByTable(const NiSortData::Record& a, const NiSortData::Record& b, const NiPoint3&)
{
    if (g_kBefore.count({a.m_uiInsideMask, b.m_uiInsideMask}))
        return 1;
    if (g_kBefore.count({b.m_uiInsideMask, a.m_uiInsideMask}))
        return -1;
    return 0;
}

} // namespace

TEST(NiClusterSorterTest, OrderInsideAClusterBreaksCycles)
{
    struct Case {
        const char* what;
        unsigned int count;
        std::set<std::pair<unsigned int, unsigned int>> before;
        std::vector<unsigned int> drawn; // hand-out order
    } cases[] = {
        {"chain", 3, {{2, 0}, {0, 1}}, {2, 0, 1}},
        {"no constraints: lowest index first", 3, {}, {0, 1, 2}},
        {"cycle: lowest index first", 3, {{0, 1}, {1, 2}, {2, 0}}, {0, 1, 2}},
        {"cycle: fewest predecessors first",
         4,
         {{0, 1}, {1, 2}, {2, 0}, {3, 0}, {3, 1}, {2, 3}},
         {2, 3, 0, 1}},
        {"cycle: then most successors", 4, {{0, 1}, {1, 2}, {2, 0}, {2, 3}, {3, 0}}, {2, 3, 0, 1}},
        {"cycle: then lowest index", 4, {{1, 2}, {2, 3}, {3, 1}, {0, 1}, {0, 2}, {3, 0}}, {0, 3, 1, 2}},
        {"cycle of four with a chord", 4, {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 2}}, {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        g_kBefore = c.before;
        std::vector<NiSortData::Record> records(c.count);
        std::vector<NiSortData::Record*> cluster;
        for (unsigned int i = 0; i < c.count; ++i) {
            records[i].m_uiInsideMask = i;
            cluster.push_back(&records[i]);
        }
        NiPointer<NiSortData> data = new NiSortData;
        data->Reserve(c.count);
        data->BuildOrderGraph(cluster.data(), c.count, CompareByTable, NiPoint3::ZERO);
        data->TopologicalOrder(cluster.data(), c.count);
        std::vector<unsigned int> drawn;
        for (unsigned int i = c.count; i-- > 0;)
            drawn.push_back(cluster[i]->m_uiInsideMask);
        EXPECT_EQ(drawn, c.drawn) << c.what;
    }
    g_kBefore.clear();
}

TEST(NiClusterSorterTest, ListsBeyondOneSortAppendTheRestInOrder)
{
    const unsigned int count = NiSortData::MAX_SORTED + 3;
    std::vector<Sphere> spheres;
    for (unsigned int i = 0; i < count; ++i)
        spheres.push_back({{2.0f + 0.002f * static_cast<float>(i), 0, 0}, 0.0001f});
    std::vector<int> order = HandOut(spheres);
    ASSERT_EQ(order.size(), count);
    for (unsigned int i = 0; i < NiSortData::MAX_SORTED; ++i)
        ASSERT_EQ(order[i], static_cast<int>(NiSortData::MAX_SORTED - 1 - i));
    for (unsigned int i = NiSortData::MAX_SORTED; i < count; ++i)
        EXPECT_EQ(order[i], static_cast<int>(i));
}
