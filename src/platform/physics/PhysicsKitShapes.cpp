// The kit's collision shapes: hulls built with qhull, and triangle soups
// (see PhysicsKit.h).
#include "platform/physics/PhysicsKit.h"

#include "platform/physics/PhysicsKitCooked.h"
#include "platform/physics/PhysicsKitInternal.h"

#include <BulletCollision/Gimpact/btGImpactShape.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

extern "C" {
#include <libqhull_r/qhull_ra.h>
}

using namespace physkit;

namespace {

// The hull of points that all sit on corners of their bounding box, all eight
// corners among them: the box itself, its corners in the order the points
// first name them and two outward triangles a face. Most collision meshes of a
// level are such boxes, and qhull's set-up costs a hundred times the box.
// False (nothing written) for any other set.
bool BuildBoxCornerHull(const float* points, std::uint32_t count, std::vector<float>& vertices,
                        std::vector<std::uint32_t>& triangles)
{
    float lo[3] = {points[0], points[1], points[2]};
    float hi[3] = {points[0], points[1], points[2]};
    for (std::size_t i = 0; i < std::size_t(count) * 3; i += 3)
        for (int axis = 0; axis < 3; ++axis) {
            lo[axis] = std::min(lo[axis], points[i + axis]);
            hi[axis] = std::max(hi[axis], points[i + axis]);
        }
    for (int axis = 0; axis < 3; ++axis)
        if (!(lo[axis] < hi[axis]))
            return false;
    // The corner of each point: bit a set where it sits at the top of axis a.
    std::int32_t index[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    std::int32_t found = 0;
    for (std::size_t i = 0; i < std::size_t(count) * 3; i += 3) {
        int corner = 0;
        for (int axis = 0; axis < 3; ++axis) {
            if (points[i + axis] == hi[axis])
                corner |= 1 << axis;
            else if (points[i + axis] != lo[axis])
                return false;
        }
        if (index[corner] < 0)
            index[corner] = found++;
    }
    if (found != 8)
        return false;
    vertices.resize(24);
    for (int corner = 0; corner < 8; ++corner)
        for (int axis = 0; axis < 3; ++axis)
            vertices[std::size_t(index[corner]) * 3 + axis] = corner & (1 << axis) ? hi[axis] : lo[axis];
    // Each face: its four corners round the quad, turned to face outward.
    for (int axis = 0; axis < 3; ++axis)
        for (int top = 0; top < 2; ++top) {
            const int b = 1 << ((axis + 1) % 3), c = 1 << ((axis + 2) % 3), side = top << axis;
            std::uint32_t quad[4] = {std::uint32_t(index[side]), std::uint32_t(index[side | b]),
                                     std::uint32_t(index[side | b | c]), std::uint32_t(index[side | c])};
            // Round b then c is counter-clockwise seen from the top of the
            // axis (the axes' cyclic order): outward there, inward below.
            if (!top)
                std::swap(quad[1], quad[3]);
            triangles.insert(triangles.end(), {quad[0], quad[1], quad[2], quad[0], quad[2], quad[3]});
        }
    return true;
}

} // namespace

namespace {

// qhull's hull of the points; sourceIndex gets each hull vertex's point.
bool BuildQhull(const float* points, std::uint32_t count, std::vector<float>& vertices,
                std::vector<std::uint32_t>& triangles, std::vector<std::uint32_t>& sourceIndex)
{
    std::vector<coordT> coords(points, points + std::size_t(count) * 3);
    static FILE* s_pkNull = std::fopen("/dev/null", "w");
    qhT qhStorage;
    qhT* qh = &qhStorage;
    qh_zero(qh, s_pkNull);
    char flags[] = "qhull Qt";
    const int exitCode =
        qh_new_qhull(qh, 3, static_cast<int>(count), coords.data(), False, flags, nullptr, s_pkNull);
    bool ok = exitCode == 0;
    if (ok) {
        std::vector<std::int32_t> remap(count, -1);
        facetT* facet;
        vertexT* vertex;
        vertexT** vertexp;
        FORALLfacets
        {
            if (facet->upperdelaunay)
                continue;
            std::uint32_t tri[3];
            int n = 0;
            FOREACHvertex_(facet->vertices)
            {
                if (n >= 3)
                    break;
                const int id = qh_pointid(qh, vertex->point);
                if (id < 0 || id >= static_cast<int>(count))
                    continue;
                if (remap[id] < 0) {
                    remap[id] = static_cast<std::int32_t>(vertices.size() / 3);
                    vertices.push_back(points[id * 3]);
                    vertices.push_back(points[id * 3 + 1]);
                    vertices.push_back(points[id * 3 + 2]);
                    sourceIndex.push_back(std::uint32_t(id));
                }
                tri[n++] = static_cast<std::uint32_t>(remap[id]);
            }
            if (n != 3)
                continue;
            // Outward: the triangle's normal agrees with the facet's.
            const float* p0 = &vertices[tri[0] * 3];
            const float* p1 = &vertices[tri[1] * 3];
            const float* p2 = &vertices[tri[2] * 3];
            btVector3 e1 = V(p1) - V(p0), e2 = V(p2) - V(p0);
            btVector3 nrm = e1.cross(e2);
            if (nrm.dot(btVector3(facet->normal[0], facet->normal[1], facet->normal[2])) < 0)
                std::swap(tri[1], tri[2]);
            triangles.insert(triangles.end(), tri, tri + 3);
        }
        ok = !triangles.empty();
    }
    qh_freeqhull(qh, !qh_ALL);
    int curlong = 0, totlong = 0;
    qh_memfreeshort(qh, &curlong, &totlong);
    if (!ok) {
        vertices.clear();
        triangles.clear();
        sourceIndex.clear();
    }
    return ok;
}

bool HullPointsUsable(const float* points, std::uint32_t count)
{
    if (!points || count < 4 || count > kPhysKitMaxHullPoints)
        return false;
    for (std::size_t i = 0; i < std::size_t(count) * 3; ++i)
        if (!std::isfinite(points[i]))
            return false;
    return true;
}

// The cooked hull of usable points, when the cache folder holds one (key
// and path are filled when there is a folder, for the build that follows a
// miss).
bool TakeCookedHull(const float* points, std::uint32_t count, std::vector<float>& vertices,
                    std::vector<std::uint32_t>& triangles, bool& ok, cooked::SKey& key, std::string& path)
{
    // qhull's hulls are kept in the cache folder, when there is one.
    if (cooked::GetFolder().empty())
        return false;
    key = cooked::HullKey(points, count);
    path = cooked::FileFor(key, "hull");
    std::string bytes, why;
    cooked::SHull hull;
    bool checked = false;
    if (!cooked::ReadRecord(path, bytes, &checked))
        return false;
    if (!cooked::DecodeHull(bytes.data(), bytes.size(), key, count, hull, why, checked)) {
        cooked::TellUnusable(path, why);
        return false;
    }
    vertices.resize(hull.m_kPointIndices.size() * 3);
    for (std::size_t i = 0; i < hull.m_kPointIndices.size(); ++i)
        std::memcpy(&vertices[i * 3], points + std::size_t(hull.m_kPointIndices[i]) * 3, 12);
    triangles = std::move(hull.m_kTriangles);
    ok = hull.m_bOk;
    return true;
}

// qhull's hull, cooked into the cache when path names a record.
bool BuildHullWithQhull(const float* points, std::uint32_t count, std::vector<float>& vertices,
                        std::vector<std::uint32_t>& triangles, const cooked::SKey& key,
                        const std::string& path)
{
    cooked::SHull hull;
    hull.m_bOk = BuildQhull(points, count, vertices, triangles, hull.m_kPointIndices);
    if (!path.empty()) {
        hull.m_kTriangles = triangles;
        cooked::WriteRecord(path, cooked::EncodeHull(key, count, hull));
    }
    return hull.m_bOk;
}

bool BuildHullNow(const float* points, std::uint32_t count, std::vector<float>& vertices,
                  std::vector<std::uint32_t>& triangles)
{
    vertices.clear();
    triangles.clear();
    if (!HullPointsUsable(points, count))
        return false;
    if (BuildBoxCornerHull(points, count, vertices, triangles))
        return true;
    bool ok = false;
    cooked::SKey key;
    std::string path;
    if (TakeCookedHull(points, count, vertices, triangles, ok, key, path))
        return ok;
    return BuildHullWithQhull(points, count, vertices, triangles, key, path);
}

// Hulls built ahead, by their points' hash (several sets may share one).
struct SPrebuiltHull {
    std::vector<float> points;
    std::vector<float> vertices;
    std::vector<std::uint32_t> triangles;
    bool ok = false;
};

std::mutex g_kPrebuiltHullsLock;
std::unordered_multimap<std::uint64_t, SPrebuiltHull> g_kPrebuiltHulls;

std::uint64_t HullPointsHash(const float* points, std::uint32_t count)
{
    std::uint64_t h = 1469598103934665603ull ^ count;
    const auto* bytes = reinterpret_cast<const unsigned char*>(points);
    for (std::size_t i = 0; i < std::size_t(count) * 3 * sizeof(float); ++i)
        h = (h ^ bytes[i]) * 1099511628211ull;
    return h;
}

// Hands over the kept hull of exactly these points, if one was built ahead.
bool TakePrebuiltHull(const float* points, std::uint32_t count, std::vector<float>& vertices,
                      std::vector<std::uint32_t>& triangles, bool& ok)
{
    std::lock_guard<std::mutex> lock(g_kPrebuiltHullsLock);
    if (g_kPrebuiltHulls.empty())
        return false;
    const std::size_t floats = std::size_t(count) * 3;
    auto range = g_kPrebuiltHulls.equal_range(HullPointsHash(points, count));
    for (auto it = range.first; it != range.second; ++it) {
        SPrebuiltHull& hull = it->second;
        if (hull.points.size() != floats ||
            std::memcmp(hull.points.data(), points, floats * sizeof(float)) != 0)
            continue;
        vertices = std::move(hull.vertices);
        triangles = std::move(hull.triangles);
        ok = hull.ok;
        g_kPrebuiltHulls.erase(it);
        return true;
    }
    return false;
}

} // namespace

void PhysKitSetCookedFolder(const char* folder) { cooked::SetFolder(folder ? folder : ""); }

void PhysKitBeginCookedBundle(const char* name) { cooked::BeginBundle(name ? name : ""); }

void PhysKitEndCookedBundle() { cooked::EndBundle(); }

bool PhysKitCookedBundleHeldRecords() { return cooked::BundleHeldRecords(); }

bool PhysKitBuildHull(const float* points, std::uint32_t count, std::vector<float>& vertices,
                      std::vector<std::uint32_t>& triangles)
{
    bool ok = false;
    if (points && count >= 4 && count <= kPhysKitMaxHullPoints &&
        TakePrebuiltHull(points, count, vertices, triangles, ok))
        return ok;
    return BuildHullNow(points, count, vertices, triangles);
}

void PhysKitPrebuildHulls(const std::vector<std::vector<float>>& pointSets)
{
    // Only sets that reach qhull are worth a thread. A box of corners is
    // built where asked; a cooked hull is taken here at once, as starting
    // threads for such small work costs more than the work, and on a busy
    // machine the wait for them to run costs more again.
    std::vector<SPrebuiltHull> ready, hulls;
    std::vector<std::pair<cooked::SKey, std::string>> records;
    for (const std::vector<float>& set : pointSets) {
        const std::size_t count = set.size() / 3;
        if (set.size() % 3 != 0 || !HullPointsUsable(set.data(), static_cast<std::uint32_t>(count)))
            continue;
        SPrebuiltHull hull;
        if (BuildBoxCornerHull(set.data(), static_cast<std::uint32_t>(count), hull.vertices, hull.triangles))
            continue;
        cooked::SKey key;
        std::string path;
        if (TakeCookedHull(set.data(), static_cast<std::uint32_t>(count), hull.vertices, hull.triangles,
                           hull.ok, key, path)) {
            hull.points = set;
            ready.push_back(std::move(hull));
            continue;
        }
        hull.points = set;
        hulls.push_back(std::move(hull));
        records.emplace_back(key, std::move(path));
    }
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i = next++; i < hulls.size(); i = next++) {
            SPrebuiltHull& hull = hulls[i];
            hull.ok =
                BuildHullWithQhull(hull.points.data(), static_cast<std::uint32_t>(hull.points.size() / 3),
                                   hull.vertices, hull.triangles, records[i].first, records[i].second);
        }
    };
    // A few workers: each hull is small, and the machine is shared with the
    // rest of the game.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t workers = std::min<std::size_t>({cores, 4, (hulls.size() + 7) / 8});
    std::vector<std::thread> threads;
    for (std::size_t i = 1; i < workers; ++i)
        threads.emplace_back(work);
    work();
    for (std::thread& thread : threads)
        thread.join();
    std::lock_guard<std::mutex> lock(g_kPrebuiltHullsLock);
    for (std::vector<SPrebuiltHull>* list : {&ready, &hulls})
        for (SPrebuiltHull& hull : *list) {
            const std::uint64_t hash =
                HullPointsHash(hull.points.data(), static_cast<std::uint32_t>(hull.points.size() / 3));
            g_kPrebuiltHulls.emplace(hash, std::move(hull));
        }
}

void PhysKitDropPrebuiltHulls()
{
    std::lock_guard<std::mutex> lock(g_kPrebuiltHullsLock);
    g_kPrebuiltHulls.clear();
}

namespace {

// The least and greatest corners of points that are the eight corners of a
// box along the axes, or false.
bool BoxCorners(const std::vector<float>& points, btVector3& lo, btVector3& hi)
{
    if (points.size() != 24)
        return false;
    lo = hi = btVector3(points[0], points[1], points[2]);
    for (std::size_t i = 3; i < points.size(); i += 3) {
        lo.setMin(btVector3(points[i], points[i + 1], points[i + 2]));
        hi.setMax(btVector3(points[i], points[i + 1], points[i + 2]));
    }
    const btVector3 size = hi - lo;
    if (!(size.x() > 0.0f && size.y() > 0.0f && size.z() > 0.0f))
        return false;
    const float tolerance = 1e-5f * std::max({1.0f, lo.length(), hi.length()});
    // Each point at one of the eight corners, and every corner taken.
    unsigned taken = 0;
    for (std::size_t i = 0; i < points.size(); i += 3) {
        unsigned corner = 0;
        for (int axis = 0; axis < 3; ++axis) {
            if (std::fabs(points[i + axis] - hi[axis]) <= tolerance)
                corner |= 1u << axis;
            else if (std::fabs(points[i + axis] - lo[axis]) > tolerance)
                return false;
        }
        taken |= 1u << corner;
    }
    return taken == 0xff;
}

} // namespace

PhysKitShape* PhysKitCreateHullShape(const float* points, std::uint32_t count, float distance,
                                     std::vector<float>* hullVertices)
{
    if (hullVertices)
        hullVertices->clear();
    if (!points || count == 0 || count > kPhysKitMaxHullPoints)
        return nullptr;
    for (std::size_t i = 0; i < std::size_t(count) * 3; ++i)
        if (!std::isfinite(points[i]))
            return nullptr;
    if (!std::isfinite(distance) || distance < 0.0f || distance >= 1.0f)
        distance = kPhysKitDefaultMargin;
    auto* shape = new PhysKitShape();
    std::vector<float> vertices;
    std::vector<std::uint32_t> triangles;
    const bool built = PhysKitBuildHull(points, count, vertices, triangles);
    if (built && hullVertices)
        *hullVertices = vertices;
    if (!built)
        vertices.assign(points, points + std::size_t(count) * 3);
    // A box centred on the origin is the library's own box: its surface at
    // its corners, its margin inside them. Any other hull keeps its own
    // points with the margin around them, as the library's hulls do; a box
    // among them still meets rays at its corners (see PhysKitRayCast).
    btVector3 lo(0, 0, 0), hi(0, 0, 0);
    const bool box = BoxCorners(vertices, lo, hi);
    const btVector3 half = (hi - lo) * 0.5f;
    const float tolerance = 1e-5f * std::max(1.0f, half.length());
    if (box && half[half.minAxis()] > 2.0f * distance && (hi + lo).length() <= tolerance) {
        auto* boxShape = new btBoxShape(half);
        boxShape->setMargin(distance);
        shape->m_pkShape = boxShape;
        return shape;
    }
    // A hull's margin is never thinner than the library's own: with 2 cm, a
    // hull landing at 10 m/s on a floor soup could be pushed out below a
    // triangle it had sunk into within one step.
    const float margin = std::max(distance, float(CONVEX_DISTANCE_MARGIN));
    auto* hull = new btConvexHullShape();
    for (std::size_t i = 0; i < vertices.size(); i += 3)
        hull->addPoint(V(&vertices[i]), false);
    hull->recalcLocalAabb();
    hull->setMargin(margin);
    if (box)
        hull->setUserIndex(kRayAtPoints);
    shape->m_pkShape = hull;
    return shape;
}

namespace {

// The library's soup tree with its kept state within reach, so that a built
// tree can be cooked and a cooked one taken as it was built.
ATTRIBUTE_ALIGNED16(class) CCookedTree : public btOptimizedBvh
{
public:
    BT_DECLARE_ALIGNED_ALLOCATOR();

    void Export(cooked::STree & tree) const
    {
        for (int axis = 0; axis < 3; ++axis) {
            tree.m_afTreeMin[axis] = m_bvhAabbMin[axis];
            tree.m_afTreeMax[axis] = m_bvhAabbMax[axis];
            tree.m_afQuantization[axis] = m_bvhQuantization[axis];
        }
        tree.m_iUsedNodes = m_curNodeIndex;
        tree.m_kNodes.resize(std::size_t(m_quantizedContiguousNodes.size()));
        for (std::size_t i = 0; i < tree.m_kNodes.size(); ++i) {
            const btQuantizedBvhNode& from = m_quantizedContiguousNodes[int(i)];
            cooked::STreeNode& to = tree.m_kNodes[i];
            std::memcpy(to.m_auiMin, from.m_quantizedAabbMin, 6);
            std::memcpy(to.m_auiMax, from.m_quantizedAabbMax, 6);
            to.m_iEscapeOrTriangle = from.m_escapeIndexOrTriangleIndex;
        }
        tree.m_kSubtrees.resize(std::size_t(m_SubtreeHeaders.size()));
        for (std::size_t i = 0; i < tree.m_kSubtrees.size(); ++i) {
            const btBvhSubtreeInfo& from = m_SubtreeHeaders[int(i)];
            cooked::STreeSubtree& to = tree.m_kSubtrees[i];
            std::memcpy(to.m_auiMin, from.m_quantizedAabbMin, 6);
            std::memcpy(to.m_auiMax, from.m_quantizedAabbMax, 6);
            to.m_iRoot = from.m_rootNodeIndex;
            to.m_iSize = from.m_subtreeSize;
        }
    }

    // The state build leaves behind, from a record's checked tree whose
    // nodes (nodeCount of 16 bytes) are at nodes: with inPlace (their owner
    // lives as long as the shape), taken where they are when they sit on the
    // library's 16-byte boundary; else copied.
    void Adopt(const cooked::STree& tree, const std::uint8_t* nodes, std::uint32_t nodeCount, bool inPlace)
    {
        static_assert(sizeof(btQuantizedBvhNode) == 16 &&
                          offsetof(btQuantizedBvhNode, m_quantizedAabbMax) == 6 &&
                          offsetof(btQuantizedBvhNode, m_escapeIndexOrTriangleIndex) == 12,
                      "the library's tree node is laid out as a record's");
        m_bvhAabbMin = V(tree.m_afTreeMin);
        m_bvhAabbMax = V(tree.m_afTreeMax);
        m_bvhQuantization = V(tree.m_afQuantization);
        m_useQuantization = true;
        m_curNodeIndex = tree.m_iUsedNodes;
        if (inPlace && reinterpret_cast<std::uintptr_t>(nodes) % 16 == 0 && nodeCount > 0) {
            // Read only: a tree taken is never refitted or rebuilt.
            m_quantizedContiguousNodes.initializeFromBuffer(const_cast<std::uint8_t*>(nodes), int(nodeCount),
                                                            int(nodeCount));
        } else {
            m_quantizedContiguousNodes.resize(int(nodeCount));
            if (nodeCount)
                std::memcpy(static_cast<void*>(&m_quantizedContiguousNodes[0]), nodes,
                            std::size_t(nodeCount) * 16);
        }
        m_SubtreeHeaders.resize(int(tree.m_kSubtrees.size()));
        for (std::size_t i = 0; i < tree.m_kSubtrees.size(); ++i) {
            btBvhSubtreeInfo& to = m_SubtreeHeaders[int(i)];
            const cooked::STreeSubtree& from = tree.m_kSubtrees[i];
            std::memcpy(to.m_quantizedAabbMin, from.m_auiMin, 6);
            std::memcpy(to.m_quantizedAabbMax, from.m_auiMax, 6);
            to.m_rootNodeIndex = from.m_iRoot;
            to.m_subtreeSize = from.m_iSize;
        }
        m_subtreeHeaderCount = m_SubtreeHeaders.size();
    }
};

// The box of a soup's triangles.
void SoupBox(const PhysKitShape* soup, btVector3& lo, btVector3& hi)
{
    if (soup->m_bBoxKnown) {
        lo = V(soup->m_afBoxMin);
        hi = V(soup->m_afBoxMax);
        return;
    }
    const float* v = soup->m_pfVertices;
    if (soup->m_bSeparateTriangles) {
        // Every vertex is a triangle's corner.
        lo = hi = V(v);
        for (std::size_t i = 3; i < std::size_t(soup->m_uiVertexCount) * 3; i += 3) {
            const btVector3 p = V(v + i);
            lo.setMin(p);
            hi.setMax(p);
        }
        return;
    }
    const int* indices = soup->m_piIndices;
    lo = hi = V(v + std::size_t(indices[0]) * 3);
    for (std::size_t i = 0; i < std::size_t(soup->m_uiTriangleCount) * 3; ++i) {
        const btVector3 p = V(v + std::size_t(indices[i]) * 3);
        lo.setMin(p);
        hi.setMax(p);
    }
}

// The soup's shape over a tree a record gave (its nodes at nodes, taken in
// place when the soup keeps their owner), or null (named) when the record's
// box is not the box of the soup's triangles, which the library would have
// found itself.
btBvhTriangleMeshShape* AdoptSoupTree(PhysKitShape* soup, const cooked::STree& tree,
                                      const std::uint8_t* nodes, std::uint32_t nodeCount,
                                      const std::string& path)
{
    btVector3 lo, hi;
    SoupBox(soup, lo, hi);
    if (!(lo == V(tree.m_afLocalMin)) || !(hi == V(tree.m_afLocalMax))) {
        cooked::TellUnusable(path, "made from other data");
        return nullptr;
    }
    soup->m_pkMesh->setPremadeAabb(lo, hi);
    auto* mesh = new btBvhTriangleMeshShape(soup->m_pkMesh, true, false);
    auto* cookedTree = new CCookedTree();
    cookedTree->Adopt(tree, nodes, nodeCount, soup->m_spNodeOwner != nullptr);
    mesh->setOptimizedBvh(cookedTree);
    soup->m_pkTree = cookedTree;
    return mesh;
}

// The soup's shape over its cooked tree, or null when the cache has no
// usable record.
btBvhTriangleMeshShape* TakeCookedSoupTree(PhysKitShape* soup, const std::string& path,
                                           const cooked::SKey& key, std::uint32_t vertexCount,
                                           std::uint32_t triangleCount)
{
    std::string bytes, why;
    cooked::STree tree;
    bool checked = false;
    if (!cooked::ReadRecord(path, bytes, &checked))
        return nullptr;
    if (!cooked::DecodeTree(bytes.data(), bytes.size(), key, vertexCount, triangleCount, tree, why,
                            checked)) {
        cooked::TellUnusable(path, why);
        return nullptr;
    }
    return AdoptSoupTree(soup, tree, reinterpret_cast<const std::uint8_t*>(tree.m_kNodes.data()),
                         std::uint32_t(tree.m_kNodes.size()), path);
}

// The soup's shape with its tree built; the tree's record when asked for.
btBvhTriangleMeshShape* BuildSoupTree(PhysKitShape* soup, cooked::STree* record)
{
    auto* mesh = new btBvhTriangleMeshShape(soup->m_pkMesh, true, false);
    auto* tree = new CCookedTree();
    tree->build(soup->m_pkMesh, true, mesh->getLocalAabbMin(), mesh->getLocalAabbMax());
    mesh->setOptimizedBvh(tree);
    soup->m_pkTree = tree;
    if (record) {
        tree->Export(*record);
        for (int axis = 0; axis < 3; ++axis) {
            record->m_afLocalMin[axis] = mesh->getLocalAabbMin()[axis];
            record->m_afLocalMax[axis] = mesh->getLocalAabbMax()[axis];
        }
    }
    return mesh;
}

// The indices of a soup of separate triangles (0, 1, 2, ...), shared by all
// such soups: at least count of them, which stay as they are while the
// owner lives.
std::shared_ptr<const std::vector<int>> SeparateTriangleIndices(std::size_t count)
{
    static std::mutex s_kLock;
    static std::shared_ptr<const std::vector<int>> s_spIndices;
    std::lock_guard<std::mutex> lock(s_kLock);
    if (!s_spIndices || s_spIndices->size() < count) {
        auto indices = std::make_shared<std::vector<int>>(std::max(count, std::size_t(3) << 12));
        for (std::size_t i = 0; i < indices->size(); ++i)
            (*indices)[i] = int(i);
        s_spIndices = std::move(indices);
    }
    return s_spIndices;
}

// The library's mesh over the soup's arrays.
void MakeSoupMesh(PhysKitShape* shape)
{
    shape->m_pkMesh = new btTriangleIndexVertexArray(
        static_cast<int>(shape->m_uiTriangleCount), const_cast<int*>(shape->m_piIndices), 3 * sizeof(int),
        static_cast<int>(shape->m_uiVertexCount), const_cast<float*>(shape->m_pfVertices), 3 * sizeof(float));
}

// A soup's record over copies of its arrays (indices null: a triangle of
// every three vertices), without its shape; null for no triangles, a vertex
// that is not finite or an index past the vertices.
PhysKitShape* NewSoup(const float* vertices, std::uint32_t vertexCount, const std::uint32_t* indices,
                      std::uint32_t triangleCount)
{
    if (!vertices || vertexCount == 0 || triangleCount == 0 ||
        (!indices && std::uint64_t(triangleCount) * 3 > vertexCount))
        return nullptr;
    for (std::size_t i = 0; i < std::size_t(vertexCount) * 3; ++i)
        if (!std::isfinite(vertices[i]))
            return nullptr;
    if (indices)
        for (std::size_t i = 0; i < std::size_t(triangleCount) * 3; ++i)
            if (indices[i] >= vertexCount)
                return nullptr;
    auto* shape = new PhysKitShape();
    shape->m_bSoup = true;
    shape->m_kVertices.assign(vertices, vertices + std::size_t(vertexCount) * 3);
    shape->m_pfVertices = shape->m_kVertices.data();
    shape->m_uiVertexCount = vertexCount;
    shape->m_uiTriangleCount = triangleCount;
    if (indices) {
        shape->m_kIndices.assign(indices, indices + std::size_t(triangleCount) * 3);
        shape->m_piIndices = shape->m_kIndices.data();
    } else {
        auto shared = SeparateTriangleIndices(std::size_t(triangleCount) * 3);
        shape->m_piIndices = shared->data();
        shape->m_spIndexOwner = std::move(shared);
        shape->m_bSeparateTriangles = true;
    }
    MakeSoupMesh(shape);
    return shape;
}

// A soup of separate triangles over a checked record's vertices, which the
// owner keeps (no copy).
PhysKitShape* ViewSoup(const cooked::SSoupView& soup, const std::shared_ptr<const void>& owner)
{
    auto* shape = new PhysKitShape();
    shape->m_bSoup = true;
    shape->m_bSeparateTriangles = true;
    shape->m_pfVertices = soup.m_pfVertices;
    shape->m_uiVertexCount = soup.m_uiVertexCount;
    shape->m_uiTriangleCount = soup.m_uiVertexCount / 3;
    shape->m_spVertexOwner = soup.m_spVertexCopy ? soup.m_spVertexCopy : owner;
    shape->m_bBoxKnown = true;
    std::memcpy(shape->m_afBoxMin, soup.m_afMin, sizeof(soup.m_afMin));
    std::memcpy(shape->m_afBoxMax, soup.m_afMax, sizeof(soup.m_afMax));
    auto indices = SeparateTriangleIndices(std::size_t(shape->m_uiTriangleCount) * 3);
    shape->m_piIndices = indices->data();
    shape->m_spIndexOwner = std::move(indices);
    MakeSoupMesh(shape);
    return shape;
}

// A movable soup's shape: the library's own tree of its triangles.
void MakeMovableSoup(PhysKitShape* shape)
{
    auto* gimpact = new btGImpactMeshShape(shape->m_pkMesh);
    gimpact->setMargin(0.0f);
    gimpact->updateBound();
    shape->m_pkShape = gimpact;
}

// An unmovable soup's shape over its mesh; the contact hook finds the
// soup's record through it.
void SetSoupMesh(PhysKitShape* shape, btBvhTriangleMeshShape* mesh)
{
    mesh->setUserPointer(shape);
    shape->m_pkShape = mesh;
}

} // namespace

PhysKitShape* PhysKitCreateSoupShape(const float* vertices, std::uint32_t vertexCount,
                                     const std::uint32_t* indices, std::uint32_t triangleCount, bool movable)
{
    if (!indices)
        return nullptr;
    PhysKitShape* shape = NewSoup(vertices, vertexCount, indices, triangleCount);
    if (!shape)
        return nullptr;
    if (movable) {
        MakeMovableSoup(shape);
        return shape;
    }
    // The tree is taken from the cache folder when there is one with its
    // record, else built (and cooked there).
    cooked::SKey key;
    std::string path;
    btBvhTriangleMeshShape* mesh = nullptr;
    if (!cooked::GetFolder().empty()) {
        key = cooked::TreeKey(vertices, vertexCount, indices, triangleCount);
        path = cooked::FileFor(key, "tree");
        mesh = TakeCookedSoupTree(shape, path, key, vertexCount, triangleCount);
    }
    if (!mesh) {
        cooked::STree record;
        mesh = BuildSoupTree(shape, path.empty() ? nullptr : &record);
        if (!path.empty())
            cooked::WriteRecord(path, cooked::EncodeTree(key, vertexCount, triangleCount, record));
    }
    SetSoupMesh(shape, mesh);
    return shape;
}

namespace physkit::cooked {

PhysKitShape* TakeSoupShape(const SKey& key, bool movable)
{
    const std::string path = FileFor(key, "soup");
    SRecordBytes bytes;
    std::string why;
    SSoupView soup;
    bool checked = false;
    if (path.empty() || !ReadRecordBytes(path, bytes, &checked))
        return nullptr;
    if (!DecodeSoupView(bytes.m_pucData, bytes.m_uiSize, key, soup, why, checked) ||
        soup.m_bTree == movable) {
        TellUnusable(path, why.empty() ? "made from other data" : why);
        return nullptr;
    }
    PhysKitShape* shape = ViewSoup(soup, bytes.m_spOwner);
    if (movable) {
        MakeMovableSoup(shape);
    } else {
        // The tree's nodes may be read in place: the shape keeps the record.
        shape->m_spNodeOwner = std::move(bytes.m_spOwner);
        btBvhTriangleMeshShape* mesh =
            AdoptSoupTree(shape, soup.m_kTree, soup.m_pucNodes, soup.m_uiNodeCount, path);
        if (!mesh) {
            PhysKitDeleteShape(shape);
            return nullptr;
        }
        SetSoupMesh(shape, mesh);
    }
    return shape;
}

PhysKitShape* MakeSoupShape(const SKey& key, const float* vertices, std::uint32_t vertexCount, bool movable)
{
    vertexCount -= vertexCount % 3;
    PhysKitShape* shape = NewSoup(vertices, vertexCount, nullptr, vertexCount / 3);
    if (!shape)
        return nullptr;
    const std::string path = FileFor(key, "soup");
    SSoup soup;
    if (movable)
        MakeMovableSoup(shape);
    else
        SetSoupMesh(shape, BuildSoupTree(shape, path.empty() ? nullptr : &soup.m_kTree));
    if (!path.empty()) {
        soup.m_bTree = !movable;
        soup.m_kVertices.assign(vertices, vertices + std::size_t(vertexCount) * 3);
        WriteRecord(path, EncodeSoup(key, soup));
    }
    return shape;
}

} // namespace physkit::cooked

bool PhysKitWeldSoupContact(btManifoldPoint& point, const btCollisionObjectWrapper* object0, int part0,
                            int index0, const btCollisionObjectWrapper* object1, int part1, int index1)
{
    // A triangle of an unmovable soup body's own mesh; its edge record is
    // made on the first welded contact (a track's soups are not all touched).
    auto onSoup = [](const btCollisionObjectWrapper* wrapper) {
        if (!wrapper || wrapper->getCollisionShape()->getShapeType() != TRIANGLE_SHAPE_PROXYTYPE)
            return false;
        btCollisionShape* parent =
            const_cast<btCollisionShape*>(wrapper->getCollisionObject()->getCollisionShape());
        if (parent->getShapeType() != TRIANGLE_MESH_SHAPE_PROXYTYPE || !parent->getUserPointer())
            return false;
        auto* soup = static_cast<PhysKitShape*>(parent->getUserPointer());
        if (!soup->m_pkEdgeInfo) {
            soup->m_pkEdgeInfo = new btTriangleInfoMap();
            btGenerateInternalEdgeInfo(static_cast<btBvhTriangleMeshShape*>(parent), soup->m_pkEdgeInfo);
        }
        return true;
    };
    // Soups are two-sided: their winding comes from the model files.
    const int twoSided = BT_TRIANGLE_CONVEX_DOUBLE_SIDED | BT_TRIANGLE_CONCAVE_DOUBLE_SIDED;
    if (onSoup(object1))
        btAdjustInternalEdgeContacts(point, object1, object0, part1, index1, twoSided);
    else if (onSoup(object0))
        btAdjustInternalEdgeContacts(point, object0, object1, part0, index0, twoSided);
    return true;
}

void PhysKitDeleteShape(PhysKitShape* shape)
{
    if (!shape)
        return;
    delete shape->m_pkShape;
    delete shape->m_pkTree;
    delete shape->m_pkEdgeInfo;
    delete shape->m_pkMesh;
    delete shape;
}

bool PhysKitIsSoupShape(const PhysKitShape* shape) { return shape && shape->m_bSoup; }

const float* PhysKitGetSoupVertices(const PhysKitShape* shape, std::uint32_t& vertexCount)
{
    vertexCount = shape && shape->m_bSoup ? shape->m_uiVertexCount : 0;
    return vertexCount ? shape->m_pfVertices : nullptr;
}
