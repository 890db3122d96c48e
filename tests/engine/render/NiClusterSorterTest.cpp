// Cluster sorter: the splitting passes, pairwise depth decisions, ordering
// inside clusters (cycles included) and the hand-out order.
#include "engine/render/NiClusterSorter.h"
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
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
        // The shapes vector owns the shapes for the whole run. The index stored beside each is its
        // position in the input, so shapes[index] can check every shape handed out.
        shapes.push_back(new NiTriShape);
        shapes.back()->SetWorldBound(NiBound(s.center, s.radius));
        list.push_back({shapes.back(), static_cast<std::uint32_t>(list.size())});
    }
    // Camera and sort data are set before Prepare, and the list is read between BeginIteration and
    // EndIteration until Next returns null. After EndIteration, Next must still return null.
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

// Box and bound are given apart because the comparison uses them apart: the box decides overlap
// and depth order, the bound places the separating plane. The two need not describe the same
// object.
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
    // The passes go depth, then height, then width, and a later pass only splits what the earlier
    // ones left together. In the height case, depths 9.5 to 10.5 and 10 to 11 overlap, so y = 2
    // goes before y = -2; swapping the depths leaves that unchanged. In the width case z = 2 is
    // the right side, and it goes first though it is the nearer one.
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
    // A result of 1 means a is drawn first, -1 that b is, 0 that neither has to be. Boxes apart in
    // x or y give 0; apart in z, the farther goes first. Otherwise the plane decides: with radii 1
    // and 3 and centres at z = 2 and -2, t is 3 / 4 and the plane lies at -2 + 0.75 * 4 = 1, so an
    // eye at z = 1.1 is on a's side and b is drawn first.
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

// The tests store an element's index in m_uiInsideMask. The result follows the sign rule of
// CompareDepth: 1 when a is drawn first, -1 when b is. The table is a global because a plain
// function pointer carries no state; the eye is ignored.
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
    // Take the last tie case: 0 and 3 have one predecessor each and two successors each, so 0 goes
    // first. Now 1, 2 and 3 have one predecessor each, and 3 wins because its successor count
    // still includes 0. Successors are counted over the whole cluster, not over what is left.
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
        // The element drawn first is in the last slot, so the cluster is read backwards: 2, 1, 0
        // for a count of three.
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
    // Centres are 0.002 apart with radius 0.0001, so the depths are disjoint and farther goes
    // first. The three beyond the limit are the farthest of all, yet come last and in the order
    // given, because they take no part in the sort.
    for (unsigned int i = 0; i < count; ++i)
        spheres.push_back({{2.0f + 0.002f * static_cast<float>(i), 0, 0}, 0.0001f});
    std::vector<int> order = HandOut(spheres);
    ASSERT_EQ(order.size(), count);
    for (unsigned int i = 0; i < NiSortData::MAX_SORTED; ++i)
        ASSERT_EQ(order[i], static_cast<int>(NiSortData::MAX_SORTED - 1 - i));
    for (unsigned int i = NiSortData::MAX_SORTED; i < count; ++i)
        EXPECT_EQ(order[i], static_cast<int>(i));
}

namespace {

// The sorting rules written out plainly: one pointer sort per pass, the whole
// order matrix for every cluster and a linear search for each pick. Returns
// the hand-out order and the clusters (in hand-out order) it came from.
struct ReferenceResult {
    std::vector<int> order;
    std::vector<std::vector<int>> clusters;
    // Runs parallel to clusters; false where some pick had to break a cycle. Clusters of one or
    // two count as acyclic.
    std::vector<bool> acyclic;
    unsigned int cycleBreaks = 0;
};

// Orders one cluster by the rules: every pair compared, the order matrix in
// full and a linear search for each pick. Returns how many picks broke a
// cycle.
unsigned int ReferenceOrder(NiSortData::Record** c, unsigned int k, const NiPoint3& eye)
{
    std::vector<NiSortData::Record*> elements(c, c + k);
    // before[x][y] says that x is drawn before y; in and out count an element's predecessors and
    // successors.
    std::vector<std::vector<bool>> before(k, std::vector<bool>(k, false));
    std::vector<int> in(k, 0), out(k, 0);
    for (unsigned int i = 0; i < k; ++i) {
        for (unsigned int j = i + 1; j < k; ++j) {
            int r = NiClusterSorter::CompareDepth(*elements[i], *elements[j], eye);
            if (r < 0)
                before[j][i] = true, ++in[i], ++out[j];
            else if (r > 0)
                before[i][j] = true, ++in[j], ++out[i];
        }
    }
    unsigned int breaks = 0;
    std::vector<bool> gone(k, false);
    // Filled from the last slot down, since hand-out runs from the end: the first pick is the
    // first one drawn.
    for (unsigned int slot = k; slot-- > 0;) {
        int pick = -1;
        for (unsigned int i = 0; i < k && pick < 0; ++i)
            if (!gone[i] && in[i] == 0)
                pick = static_cast<int>(i);
        // Every element left waits for another, so there is a cycle. Fewest predecessors wins,
        // then most successors; the strict comparisons leave a full tie to the lowest index.
        if (pick < 0) {
            ++breaks;
            for (unsigned int i = 0; i < k; ++i) {
                if (gone[i])
                    continue;
                if (pick < 0 || in[i] < in[pick] || (in[i] == in[pick] && out[i] > out[pick]))
                    pick = static_cast<int>(i);
            }
        }
        c[slot] = elements[pick];
        gone[pick] = true;
        // Only predecessor counts go down. The successor counts stay those of the whole cluster,
        // and the tie-break depends on that.
        for (unsigned int y = 0; y < k; ++y)
            if (before[pick][y] && !gone[y])
                --in[y];
    }
    return breaks;
}

ReferenceResult ReferenceSort(const std::vector<Sphere>& spheres, bool centerPoints)
{
    NiPointer<NiCamera> camera = rendertest::ViewCamera(nullptr);
    const NiPoint3 eye = camera->GetWorldLocation();
    const unsigned int n = static_cast<unsigned int>(spheres.size());
    std::vector<NiSortData::Record> records(n);
    std::vector<NiSortData::Record*> slots(n);
    for (unsigned int i = 0; i < n; ++i) {
        NiSortData::Record& r = records[i];
        r.m_uiInsideMask = i;
        r.m_kBound = NiBound(spheres[i].center, spheres[i].radius);
        NiBound box = r.m_kBound;
        // Only the box shrinks to a point; the record keeps the full radius, which CompareDepth
        // uses to place the plane.
        if (centerPoints)
            box.m_fRadius = 0.0f;
        NiPoint3 lo, hi;
        camera->BoundToScreenBox(box, lo, hi);
        r.m_afMin[0] = lo.x, r.m_afMin[1] = lo.y, r.m_afMin[2] = lo.z;
        r.m_afMax[0] = hi.x, r.m_afMax[1] = hi.y, r.m_afMax[2] = hi.z;
        slots[i] = &r;
    }
    // The first slot of a run holds the run's length, the other slots hold 0; at the start
    // everything is one run. With no spheres the vector is empty and the loops have nothing to
    // visit.
    std::vector<unsigned int> length(n, 0);
    if (n)
        length[0] = n;
    for (int axis : {2, 1, 0}) {
        // The step reads length[first] after the body has rewritten it. Five slots split into 2
        // and 3 give length[0] = 2 and length[2] = 3, so the next round starts at slot 2 and goes
        // over the new run again on the same axis. That run is already sorted and has no gap, so
        // nothing changes.
        for (unsigned int first = 0; first < n; first += length[first]) {
            unsigned int end = first + length[first];
            std::stable_sort(slots.begin() + first, slots.begin() + end,
                             [axis](auto* a, auto* b) { return a->m_afMin[axis] < b->m_afMin[axis]; });
            unsigned int run = first;
            // The reach is the greatest upper edge so far, not that of the neighbour. With [0,5],
            // [1,2] and [4,6] the third still joins, as 4 <= 5; [7,8] then starts a new run. Edges
            // that only touch count as overlap.
            float reach = slots[first]->m_afMax[axis];
            for (unsigned int i = first + 1; i < end; ++i) {
                if (slots[i]->m_afMin[axis] <= reach) {
                    reach = std::max(reach, slots[i]->m_afMax[axis]);
                    length[i] = 0;
                } else {
                    length[run] = i - run;
                    run = i;
                    reach = slots[i]->m_afMax[axis];
                }
            }
            length[run] = end - run;
        }
    }
    ReferenceResult result;
    std::vector<std::vector<int>> clusters;
    std::vector<bool> acyclic;
    for (unsigned int first = 0; first < n; first += length[first]) {
        const unsigned int k = length[first];
        NiSortData::Record** c = slots.data() + first;
        bool noCycle = true;
        // A pair has its own rule: it is swapped only when slot 0 must be drawn first. On 0 it
        // stays as the width pass left it, so slot 1 is drawn first, whereas ReferenceOrder would
        // draw slot 0 first.
        if (k == 2) {
            if (NiClusterSorter::CompareDepth(*c[0], *c[1], eye) == 1)
                std::swap(c[0], c[1]);
        } else if (k > 2) {
            unsigned int breaks = ReferenceOrder(c, k, eye);
            result.cycleBreaks += breaks;
            noCycle = breaks == 0;
        }
        std::vector<int> members;
        for (unsigned int i = first + k; i-- > first;)
            members.push_back(static_cast<int>(slots[i]->m_uiInsideMask));
        clusters.push_back(members);
        acyclic.push_back(noCycle);
    }
    for (unsigned int i = n; i-- > 0;)
        result.order.push_back(static_cast<int>(slots[i]->m_uiInsideMask));
    result.clusters.assign(clusters.rbegin(), clusters.rend());
    result.acyclic.assign(acyclic.rbegin(), acyclic.rend());
    return result;
}

// A scene of spheres inside the view of ViewCamera; density sets how much
// the boxes overlap. Near and far: spheres of one size range at every
// depth, so the near ones cover much of the view and the far ones little.
std::vector<Sphere> RandomScene(std::mt19937& random, unsigned int count, float depth, float size,
                                bool nearAndFar = false)
{
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<Sphere> spheres;
    for (unsigned int i = 0; i < count; ++i) {
        float x = 2.0f + unit(random) * depth;
        // Sideways offsets reach at most a quarter of x, and the usual radius also grows with x,
        // so near and far spheres are spread alike over the view.
        NiPoint3 center(x, (unit(random) - 0.5f) * 0.5f * x, (unit(random) - 0.5f) * 0.5f * x);
        float radius = (0.02f + unit(random) * size) * x;
        // Here the radius is 0.1 to 0.5 whatever the depth. The cap of 0.24 x matters only close
        // to the camera: at x = 2 it allows 0.48.
        if (nearAndFar)
            radius = std::min(0.24f * x, 0.1f + unit(random) * 0.4f);
        spheres.push_back({center, radius});
    }
    return spheres;
}

// Only the lower edges are checked, because the passes sort by them alone. With two equal keys the
// two sorts could differ and both be right.
bool KeysDistinct(const std::vector<Sphere>& spheres, bool centerPoints)
{
    NiPointer<NiCamera> camera = rendertest::ViewCamera(nullptr);
    std::set<float> keys[3];
    for (const Sphere& s : spheres) {
        NiPoint3 lo, hi;
        camera->BoundToScreenBox(NiBound(s.center, centerPoints ? 0.0f : s.radius), lo, hi);
        if (!keys[0].insert(lo.x).second || !keys[1].insert(lo.y).second || !keys[2].insert(lo.z).second)
            return false;
    }
    return true;
}

} // namespace

// Random scenes with distinct keys, sparse to crowded, come out exactly as
// the plain rules order them, cycles included.
TEST(NiClusterSorterTest, MatchesTheWrittenRulesOnRandomScenes)
{
    std::mt19937 random(2024);
    unsigned int compared = 0, cycleBreaks = 0;
    for (unsigned int scene = 0; scene < 300; ++scene) {
        const bool nearAndFar = scene % 4 == 1;
        unsigned int count = 3 + random() % (scene % 10 == 0 || nearAndFar ? 400 : 60);
        float depth = 2.0f + static_cast<float>(random() % 60);
        float size = 0.01f + 0.19f * static_cast<float>(random() % 100) / 100.0f;
        bool centerPoints = scene % 7 == 3;
        std::vector<Sphere> spheres = RandomScene(random, count, depth, size, nearAndFar);
        if (!KeysDistinct(spheres, centerPoints))
            continue;
        ++compared;
        ReferenceResult expected = ReferenceSort(spheres, centerPoints);
        cycleBreaks += expected.cycleBreaks;
        ASSERT_EQ(HandOut(spheres, centerPoints), expected.order) << "scene " << scene;
    }
    // At most 49 of the 300 scenes may be skipped for equal keys, and at least one compared scene
    // must have contained a cycle; otherwise the comparison would prove little.
    EXPECT_GT(compared, 250u);
    EXPECT_GT(cycleBreaks, 0u);
}

// Equal keys may come out in either order: the clusters still hold the same
// objects in the same order, and an acyclic cluster keeps every constraint.
TEST(NiClusterSorterTest, EqualKeysStillKeepTheRules)
{
    NiPointer<NiCamera> camera = rendertest::ViewCamera(nullptr);
    const NiPoint3 eye = camera->GetWorldLocation();
    std::mt19937 random(99);
    for (unsigned int scene = 0; scene < 100; ++scene) {
        // Large spheres reach past the view (boxes clamped to its edges)
        // and some are repeated exactly.
        std::vector<Sphere> spheres = RandomScene(random, 4 + random() % 80, 10.0f, 0.6f);
        // The bound n is fixed before the loop, so the repeats are drawn from the original spheres
        // only; 10 spheres gain 4, for i = 0, 3, 6 and 9.
        for (unsigned int i = 0, n = static_cast<unsigned int>(spheres.size()); i < n; i += 3)
            spheres.push_back(spheres[random() % n]);
        ReferenceResult expected = ReferenceSort(spheres, false);
        std::vector<int> order = HandOut(spheres);
        ASSERT_EQ(order.size(), spheres.size());
        std::vector<NiSortData::Record> records(spheres.size());
        for (std::size_t i = 0; i < spheres.size(); ++i) {
            records[i].m_kBound = NiBound(spheres[i].center, spheres[i].radius);
            NiPoint3 lo, hi;
            camera->BoundToScreenBox(records[i].m_kBound, lo, hi);
            records[i].m_afMin[0] = lo.x, records[i].m_afMin[1] = lo.y, records[i].m_afMin[2] = lo.z;
            records[i].m_afMax[0] = hi.x, records[i].m_afMax[1] = hi.y, records[i].m_afMax[2] = hi.z;
        }
        std::size_t at = 0;
        for (std::size_t c = 0; c < expected.clusters.size(); ++c) {
            const std::vector<int>& members = expected.clusters[c];
            std::vector<int> got(order.begin() + static_cast<long>(at),
                                 order.begin() + static_cast<long>(at + members.size()));
            ASSERT_EQ(std::multiset<int>(got.begin(), got.end()),
                      std::multiset<int>(members.begin(), members.end()))
                << "scene " << scene << " cluster " << c;
            // A cycle cannot be drawn without breaking one of its constraints, so only clusters
            // without one are held to them. A result of -1 would mean that the later element had
            // to come first.
            if (expected.acyclic[c]) {
                for (std::size_t i = 0; i < got.size(); ++i)
                    for (std::size_t j = i + 1; j < got.size(); ++j)
                        ASSERT_NE(NiClusterSorter::CompareDepth(records[got[i]], records[got[j]], eye), -1)
                            << "scene " << scene << ": " << got[j] << " must be drawn before " << got[i];
            }
            at += members.size();
        }
    }
}

namespace {

// CompareDepth through a function of the test's own, so the graph takes the
// path for any comparison.
int CompareDepthOutside(const NiSortData::Record& a, const NiSortData::Record& b, const NiPoint3& eye)
{
    return NiClusterSorter::CompareDepth(a, b, eye);
}

} // namespace

// Clusters handed straight to the graph, in any order on x, with the
// sorter's own comparison and with another: the order the rules give.
// Boxes with values that are not numbers still come out as a permutation.
TEST(NiClusterSorterTest, OrderGraphOfAnyCluster)
{
    std::mt19937 random(77);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    unsigned int cycleBreaks = 0;
    for (unsigned int scene = 0; scene < 200; ++scene) {
        const unsigned int k = 3 + random() % 120;
        // These are scenes 9, 19 and so on. All are odd, so the boxes with odd values go through
        // the sorter's own comparison.
        const bool hostile = scene % 10 == 9;
        const NiPoint3 eye(unit(random) * 4 - 2, unit(random) * 4 - 2, unit(random) * 4 - 2);
        std::vector<NiSortData::Record> records(k);
        for (unsigned int i = 0; i < k; ++i) {
            NiSortData::Record& r = records[i];
            r.m_uiInsideMask = i;
            for (unsigned int axis = 0; axis < 3; ++axis) {
                float a = unit(random), b = unit(random) * 0.3f;
                // Depth starts in 0 to 1, x and y in -1 to 1; each side is up to 0.3 long. The
                // bound below is drawn independently of the box.
                float low = axis == 2 ? a : a * 2 - 1;
                r.m_afMin[axis] = low;
                r.m_afMax[axis] = low + b;
            }
            r.m_kBound = NiBound(NiPoint3(unit(random) * 20 - 10, unit(random) * 20 - 10, unit(random) * 20),
                                 i % 5 == 0 ? 0.0f : unit(random) * 3);
            if (hostile && i % 4 == 1)
                r.m_afMin[random() % 3] = std::numeric_limits<float>::quiet_NaN();
            if (hostile && i % 4 == 2)
                r.m_afMax[random() % 3] = std::numeric_limits<float>::infinity();
        }
        std::vector<NiSortData::Record*> cluster;
        for (NiSortData::Record& r : records)
            cluster.push_back(&r);
        if (scene % 3 == 0) // on x, as the width pass leaves them
            std::stable_sort(cluster.begin(), cluster.end(),
                             [](auto* a, auto* b) { return a->m_afMin[0] < b->m_afMin[0]; });
        // Copied after the sort on x and before the graph reorders the cluster: ties go by
        // position in the cluster, so both orderings must start from the same one.
        std::vector<NiSortData::Record*> expected = cluster;
        NiPointer<NiSortData> data = new NiSortData;
        data->Reserve(k);
        data->BuildOrderGraph(cluster.data(), k,
                              scene % 2 ? &NiClusterSorter::CompareDepth : &CompareDepthOutside, eye);
        data->TopologicalOrder(cluster.data(), k);
        if (hostile) {
            // With NaN or infinity no particular order is expected; k different pointers in k
            // slots show that none was lost or doubled.
            std::set<NiSortData::Record*> seen(cluster.begin(), cluster.end());
            EXPECT_EQ(seen.size(), k) << "scene " << scene;
            continue;
        }
        cycleBreaks += ReferenceOrder(expected.data(), k, eye);
        ASSERT_EQ(cluster, expected) << "scene " << scene;
    }
    EXPECT_GT(cycleBreaks, 0u);
}
