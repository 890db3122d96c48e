// Caster mesh (hulls of the shadow model's parts through the physics layer's
// hull builder, or a box), neighbour search, silhouette loops and the
// silhouette polygons with their side planes.
#include "effects/VoskShadowSilhouette.h"

#include "app/frame/AppDataPath.h"
#include "app/scene/VoskNiSceneUtils.h"
#include "effects/VoskNiPolygon.h"
#include "engine/core/NiColor.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/geometry/NiTriShapeData.h"
#include "engine/scene/NiNode.h"
#include "foundation/VoskVfs.h"
#include "platform/physics/PhysicsKit.h"

#include <algorithm>

namespace {

// Turns a shadow model into one simplified caster mesh and finds the outline that mesh shows to a
// light. The Build functions make a convex hull per triangle shape, merge the hulls or fall back
// to a box; the class links the triangles of such a mesh once, at construction. Each search marks
// triangles as lit or unlit and walks the border between them into a vertex list, from which the
// polygon step fills the static pools. Triangles hold raw pointers into the mesh's world vertices
// and into their own vector, so neither array may move while the object lives.
constexpr const char* kCasterName = "ShadowVolumeCaster";

// Hull shape of a triangle shape's points, or null for a degenerate part.
NiPointer<NiTriShape> BuildHull(NiTriShape* shape)
{
    NiGeometryData* data = shape->GetModelData();
    if (!data || data->ArePositionsWithheld() || !data->GetVertices() || data->GetVertexCount() == 0)
        return nullptr;
    std::vector<float> points(std::size_t(data->GetVertexCount()) * 3);
    for (std::uint16_t i = 0; i < data->GetVertexCount(); ++i) {
        const NiPoint3& p = data->GetVertices()[i];
        points[i * 3] = p.x;
        points[i * 3 + 1] = p.y;
        points[i * 3 + 2] = p.z;
    }
    std::vector<float> vertices;
    std::vector<std::uint32_t> triangles;
    if (!PhysKitBuildHull(points.data(), data->GetVertexCount(), vertices, triangles))
        return nullptr;
    // The shape holds (highest index used + 1) vertices of the hull's array.
    std::uint32_t used = 0;
    // Indices 0, 1, 2, 0, 2, 5 give used = 6: six vertices are kept even though 3 and 4 are not
    // named, so the indices need no renumbering.
    for (std::uint32_t index : triangles)
        used = std::max(used, index + 1);
    const std::size_t triangleCount = triangles.size() / 3;
    // Both counts are stored in 16 bits, so larger hulls are refused. The 0xFFFF test comes before
    // the product, which is then at most 196605 and cannot wrap; the last test keeps the copy
    // below inside the builder's array.
    if (used == 0 || used > 0xFFFFu || triangleCount > 0xFFFFu || used * 3 > vertices.size())
        return nullptr;
    auto* positions = new NiPoint3[used];
    for (std::uint32_t i = 0; i < used; ++i)
        positions[i] = NiPoint3(vertices[i * 3], vertices[i * 3 + 1], vertices[i * 3 + 2]);
    auto* list = new std::uint16_t[triangles.size()];
    for (std::size_t i = 0; i < triangles.size(); ++i)
        list[i] = static_cast<std::uint16_t>(triangles[i]);
    return new NiTriShape(static_cast<std::uint16_t>(used), positions, nullptr, nullptr, nullptr,
                          static_cast<std::uint16_t>(triangleCount), list);
}

struct SHullList {
    std::vector<NiPointer<NiTriShape>> m_kHulls;
};

// Scene walk callback; context is the SHullList of BuildCasterFromModel. Any triangle-based
// geometry has its vertices overwritten in place, but only an NiTriShape goes on to give a hull.
// Walking the same model again would transform its vertices a second time.
void CollectHull(NiObject* object, void* context, SceneWalkRecord*)
{
    auto* geometry = NiDynamicCast<NiTriBasedGeom>(object);
    if (!geometry)
        return;
    // Model vertices become world positions (rotation and translation only).
    if (NiGeometryData* data = geometry->GetModelData()) {
        NiPoint3* vertices = data->ArePositionsWithheld() ? nullptr : data->GetVertices();
        const NiMatrix3& rotation = geometry->GetWorldRotate();
        const NiPoint3& translation = geometry->GetWorldTranslate();
        for (std::uint16_t i = 0; vertices && i < data->GetVertexCount(); ++i)
            vertices[i] = rotation * vertices[i] + translation;
    }
    auto* shape = NiDynamicCast<NiTriShape>(object);
    if (!shape)
        return;
    NiPointer<NiTriShape> hull = BuildHull(shape);
    if (!hull)
        return;
    // Ascending by bound radius; equal radii keep their walk order.
    auto& hulls = static_cast<SHullList*>(context)->m_kHulls;
    const float radius = hull->GetModelData()->GetBound().GetRadius();
    // With radii 1, 2, 2, 5 in the list, a new 2 lands behind both others and before the 5.
    auto at =
        std::upper_bound(hulls.begin(), hulls.end(), radius, [](float r, const NiPointer<NiTriShape>& h) {
            return r < h->GetModelData()->GetBound().GetRadius();
        });
    hulls.insert(at, hull);
}

} // namespace

NiPointer<NiTriShape> BuildCasterBox(float width, float length)
{
    const NiPoint3 c(0.0f, 0.0f, 10.0f);
    // Half extents: the height of 2 puts z between 9 and 11, and a width of 4 puts x between -2
    // and 2.
    const NiPoint3 h(width * 0.5f, length * 0.5f, 1.0f);
    static constexpr float kSigns[8][3] = {{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1},
                                           {1, 1, 1},   {-1, 1, 1}, {-1, 1, -1}, {1, 1, -1}};
    // Two triangles a side, wound so that (v1 - v0) x (v2 - v0) points out of the box for positive
    // sizes: 1, 0, 3 gives -y. FindSilhouette takes its facing from this product, so a reversed
    // order would swap lit and unlit.
    static constexpr std::uint16_t kTriangles[36] = {1, 0, 3, 2, 1, 3, 4, 1, 2, 7, 4, 2, 5, 4, 7, 6, 5, 7,
                                                     0, 5, 6, 3, 0, 6, 5, 0, 1, 5, 1, 4, 7, 2, 6, 6, 2, 3};
    auto* positions = new NiPoint3[8];
    auto* colors = new NiColorA[8];
    for (int i = 0; i < 8; ++i) {
        positions[i] = c + NiPoint3(kSigns[i][0] * h.x, kSigns[i][1] * h.y, kSigns[i][2] * h.z);
        colors[i] = NiColorA(0.0f, 0.0f, 0.0f, 0.0f);
    }
    auto* list = new std::uint16_t[36];
    std::copy(kTriangles, kTriangles + 36, list);
    NiPointer<NiTriShape> box = new NiTriShape(8, positions, nullptr, colors, nullptr, 12, list);
    box->SetName(kCasterName);
    return box;
}

NiPointer<NiTriShape> BuildCasterFromModel(NiAVObject* model, float width, float length)
{
    SHullList hulls;
    if (model) {
        SceneWalkRecord record;
        WalkScene(model, CollectHull, &hulls, &record);
    }
    NiPointer<NiTriShape> merged;
    if (!hulls.m_kHulls.empty()) {
        // The list is sorted, so hulls beyond this limit are the ones with the largest bounds.
        const std::size_t count = std::min<std::size_t>(hulls.m_kHulls.size(), 0xFFFFu);
        NiTArray<NiTriShape*> shapes(static_cast<unsigned int>(count));
        for (std::size_t i = 0; i < count; ++i)
            shapes.SetAtGrow(static_cast<unsigned int>(i), hulls.m_kHulls[i]);
        merged = MergeTriShapes(shapes, 0);
    }
    // A model that gives no usable hull casts as the box.
    if (!merged)
        return BuildCasterBox(width, length);
    merged->SetName(kCasterName);
    return merged;
}

NiPointer<NiTriShape> BuildCasterMesh(const VoskString& modelFile, const VoskString& nodeName, float width,
                                      float length)
{
    // Stays null for a blank or rejected name and after a failed load, which leads to the box.
    NiPointer<NiNode> model;
    // A model name from data stays inside the data roots.
    if (!modelFile.IsBlank() && VfsIsSafeRelative(modelFile.GetChars())) {
        VoskString path;
        AppGetDataPath(path, modelFile, "nif");
        const char* node = nodeName.IsBlank() ? "ShadowNode" : nodeName.GetChars();
        if (!LoadObjectFromNif(path.GetChars(), nullptr, node, model))
            model = nullptr;
    }
    return BuildCasterFromModel(model, width, length);
}

// Silhouette ------------------------------------------------------------------

CVoskShadowSilhouette::CVoskShadowSilhouette(NiTriShape* mesh) : m_spGeometry(mesh)
{
    // Without a mesh, its data or world vertices the triangle list stays empty and the capacity 0;
    // a search then yields a single null entry.
    NiTriShapeData* data = mesh ? static_cast<NiTriShapeData*>(mesh->GetModelData()) : nullptr;
    if (!data)
        return;
    mesh->CreateWorldVertices();
    mesh->UpdateWorldVertices();
    const NiPoint3* world = mesh->GetWorldVertices();
    if (!world)
        return;
    const std::uint16_t vertexCount = data->GetVertexCount();
    const std::uint16_t triangleCount = data->GetTriangleCount();
    m_kTriangles.reserve(triangleCount);
    for (std::uint16_t t = 0; t < triangleCount; ++t) {
        std::uint16_t i[3];
        data->GetTriangleIndices(t, i[0], i[1], i[2]);
        if (i[0] >= vertexCount || i[1] >= vertexCount || i[2] >= vertexCount)
            continue;
        STriangle triangle;
        for (int k = 0; k < 3; ++k)
            triangle.m_apkVertices[k] = world + i[k];
        m_kTriangles.push_back(triangle);
    }
    // A closed mesh has three edges for every two triangles, so the box's 12 triangles give 18
    // entries, with nulls and closing repeats counted in. Append keeps to this bound, so the
    // reserved buffer does not move during a search.
    m_uiListCapacity = static_cast<std::uint32_t>(m_kTriangles.size() * 3 / 2);
    m_kList.reserve(m_uiListCapacity);

    // Neighbours: the last triangle holding both end points of an edge wins.
    const float weld = kWeldDistance * kWeldDistance;
    auto holds = [weld](const STriangle& t, const NiPoint3& p) {
        for (const NiPoint3* v : t.m_apkVertices) {
            if ((*v - p).SqrLength() <= weld)
                return true;
        }
        return false;
    };
    // Links are set only once the vector is complete, since a later push_back could move the
    // triangles they point to. A link need not be mutual: if triangles 0, 1 and 2 share one edge,
    // they link to 2, 2 and 1.
    for (std::size_t i = 0; i < m_kTriangles.size(); ++i) {
        STriangle& a = m_kTriangles[i];
        for (std::size_t j = 0; j < m_kTriangles.size(); ++j) {
            if (j == i)
                continue;
            const STriangle& b = m_kTriangles[j];
            for (int e = 0; e < 3; ++e) {
                if (holds(b, *a.m_apkVertices[e]) && holds(b, *a.m_apkVertices[(e + 1) % 3]))
                    a.m_apkNeighbours[e] = &m_kTriangles[j];
            }
        }
    }
}

CVoskShadowSilhouette::~CVoskShadowSilhouette() = default;

std::int32_t CVoskShadowSilhouette::GetNeighbour(std::uint32_t t, std::uint32_t e) const
{
    // Out-of-range arguments answer -1, just like an open edge.
    if (t >= m_kTriangles.size() || e > 2 || !m_kTriangles[t].m_apkNeighbours[e])
        return -1;
    return static_cast<std::int32_t>(m_kTriangles[t].m_apkNeighbours[e] - m_kTriangles.data());
}

bool CVoskShadowSilhouette::Append(const NiPoint3* vertex)
{
    // One entry always stays free for the list's final null.
    if (m_kList.size() + 1 >= m_uiListCapacity)
        return false;
    m_kList.push_back(vertex);
    return true;
}

// Stamps the edge on both of its triangles for this pass. The neighbour's copy is matched in
// either direction, because triangles of the same winding run a shared edge opposite ways.
void CVoskShadowSilhouette::MarkShared(STriangle& triangle, std::uint32_t edge)
{
    triangle.m_auiEdgeStamps[edge] = m_uiPassStamp;
    STriangle* other = triangle.m_apkNeighbours[edge];
    if (!other)
        return;
    const NiPoint3& a = *triangle.m_apkVertices[edge];
    const NiPoint3& b = *triangle.m_apkVertices[(edge + 1) % 3];
    for (int k = 0; k < 3; ++k) {
        const NiPoint3& c = *other->m_apkVertices[k];
        const NiPoint3& d = *other->m_apkVertices[(k + 1) % 3];
        if ((c == b && d == a) || (c == a && d == b)) {
            other->m_auiEdgeStamps[k] = m_uiPassStamp;
            return;
        }
    }
}

// Follows the border from a lit triangle whose startEdge has an unlit neighbour. Each turn stores
// the edge's first vertex and moves to the next edge; while the triangle across it is lit, the
// walk pivots into that triangle about the vertex just reached. Returning to the same triangle and
// edge closes the loop.
bool CVoskShadowSilhouette::WalkLoop(STriangle* start, std::uint32_t startEdge)
{
    const std::size_t loopStart = m_kList.size();
    // Every step crosses or leaves one edge: more steps than edges means the
    // mesh is not consistent and the walk would not come back.
    std::size_t steps = m_kTriangles.size() * 3 + 1;
    STriangle* current = start;
    std::uint32_t edge = startEdge;
    // For the box lit from (0, 0, 100), the walk starts in triangle 8 (5, 0, 1) and stores 5 and
    // 0, crosses edge 1-5 into triangle 9 (5, 1, 4), stores 1 and 4, then crosses back and closes
    // as 5, 0, 1, 4, 5, null.
    do {
        if (!Append(current->m_apkVertices[edge]))
            break;
        MarkShared(*current, edge);
        edge = (edge + 1) % 3;
        bool broken = false;
        for (;;) {
            STriangle* next = current->m_apkNeighbours[edge];
            if (!next) {
                broken = true;
                break;
            }
            if (next->m_ucFacing != 0)
                break;
            if (steps-- == 0) {
                broken = true;
                break;
            }
            const NiPoint3* pivot = current->m_apkVertices[edge];
            std::int32_t found = -1;
            for (int k = 0; k < 3 && found < 0; ++k) {
                if (next->m_apkVertices[k] == pivot || *next->m_apkVertices[k] == *pivot)
                    found = k;
            }
            if (found < 0) {
                broken = true;
                break;
            }
            // The edge that starts at the pivot is the next candidate; the one just crossed ends
            // there when the windings agree.
            current = next;
            edge = static_cast<std::uint32_t>(found);
        }
        if (broken || steps-- == 0)
            break;
        if (current == start && edge == startEdge) {
            if (Append(current->m_apkVertices[edge]) && Append(nullptr))
                return true;
            break;
        }
    } while (true);
    // A loop that cannot be closed is dropped and the search ends.
    m_kList.resize(loopStart);
    m_bCut = true;
    return false;
}

const NiPoint3* const* CVoskShadowSilhouette::FindSilhouette(const NiPoint3& light)
{
    m_kList.clear();
    m_bCut = false;
    if (m_spGeometry) {
        // The triangles read the refreshed positions through their stored pointers, which relies
        // on the array staying in place.
        m_spGeometry->UpdateWorldVertices();
    }
    for (STriangle& t : m_kTriangles) {
        const NiPoint3& a = *t.m_apkVertices[0];
        const NiPoint3 n = (*t.m_apkVertices[1] - a).Cross(*t.m_apkVertices[2] - a);
        // The sign tells on which side of the triangle's plane the light lies. The test is strict:
        // a light exactly in the plane, or a triangle without area, counts as lit.
        t.m_ucFacing = n.Dot(light) - n.Dot(a) < 0.0f ? 1 : 0;
    }
    // A new number makes the stamps of earlier passes stale without clearing them; the first pass
    // uses 1, so the initial zeros do not match.
    ++m_uiPassStamp;
    const std::uint32_t stamp = m_uiPassStamp;
    bool go = m_uiListCapacity > 0;
    for (std::size_t i = 0; go && i < m_kTriangles.size(); ++i) {
        STriangle& t = m_kTriangles[i];
        if (t.m_ucFacing != 0)
            continue;
        if (t.m_auiEdgeStamps[0] == stamp || t.m_auiEdgeStamps[1] == stamp || t.m_auiEdgeStamps[2] == stamp)
            continue;
        for (std::uint32_t e = 0; go && e < 3; ++e) {
            if (t.m_auiEdgeStamps[e] == stamp)
                continue;
            STriangle* neighbour = t.m_apkNeighbours[e];
            if (!neighbour) {
                // An open edge: the mesh is not closed.
                m_bCut = true;
                // Loops closed before this point stay in the list.
                go = false;
            } else if (neighbour->m_ucFacing != 0) {
                go = WalkLoop(&t, e);
            } else {
                MarkShared(t, e);
            }
        }
    }
    // Append has kept one slot free for this null. Even without capacity the list gets one entry,
    // so a caller can read the first one.
    if (m_uiListCapacity > 0)
        m_kList.push_back(nullptr);
    else
        m_kList.assign(1, nullptr);
    return m_kList.data();
}

void CVoskShadowSilhouette::BuildSilhouettePolygons(const NiPoint3& light)
{
    const NiPoint3* const* list = FindSilhouette(light);
    // Discards the polygons, records and planes of the previous call, so nothing may still be
    // using them.
    CVoskNiPolygonPool::Reset();
    std::vector<NiPoint3> points;

    // Side plane i through vertex i, vertex i + 1 and the light.
    auto sidePlanes = [&light](const NiPoint3* v, std::uint16_t n) -> NiPlane* {
        NiPlane* planes = CVoskNiPolygonPool::TakePlanes(n);
        if (!planes)
            return nullptr;
        for (std::uint16_t i = 0; i < n; ++i) {
            const NiPoint3& a = v[i];
            const NiPoint3& b = v[(i + 1) % n];
            // The normal points out of the frustum: box corners a (-2, 3, 11) and b (-2, -3, 11)
            // with the light at (0, 0, 100) give (-534, 0, 12) before scaling. Its product with a
            // and with the light is 1200 both times, so the plane holds both.
            NiPoint3 normal = (b - a).Cross(light - b);
            const float length = normal.Length();
            // Coinciding points, or a light in line with the edge, give no direction; the zero
            // normal avoids dividing by almost nothing.
            normal = length >= 0.000001f ? normal / length : NiPoint3(0.0f, 0.0f, 0.0f);
            planes[i] = NiPlane(normal, normal.Dot(a));
        }
        return planes;
    };
    auto makeRecord = [&sidePlanes](CVoskNiPolygon* polygon) -> CVoskNiPolygonRecord* {
        CVoskNiPolygonRecord* record = CVoskNiPolygonPool::TakeRecord();
        if (!record)
            return nullptr;
        record->m_pkPolygon = polygon;
        record->m_pkPlanes = sidePlanes(polygon->GetVertices(), polygon->GetVertexCount());
        return record->m_pkPlanes ? record : nullptr;
    };

    std::vector<CVoskNiPolygonRecord*> added;
    // A null where a loop would begin ends the list: in 5, 0, 1, 4, 5, null, null the first loop
    // ends at entry 5 and gives four points, and at moves to 6.
    for (std::size_t at = 0; list[at] && !CVoskNiPolygonPool::IsExhausted();) {
        points.clear();
        std::size_t end = at;
        while (list[end])
            ++end;
        // The loop's closing repeat is not a vertex of the polygon.
        for (std::size_t k = at; k + 1 < end; ++k)
            points.push_back(*list[k]);
        at = end + 1;
        if (points.size() < 3 || points.size() > 0xFFFFu)
            continue;
        CVoskNiPolygon* polygon = CVoskNiPolygonPool::TakePolygon();
        if (!polygon || !polygon->Init(points.data(), static_cast<std::uint16_t>(points.size())))
            break;
        CVoskNiPolygonRecord* record = makeRecord(polygon);
        if (!record)
            break;
        if (CVoskNiPolygonPool::GetListCount() == 0) {
            CVoskNiPolygonPool::AppendToList(record);
            continue;
        }
        // Only the parts outside the first polygon's frustum are kept.
        const CVoskNiPolygonRecord* first = CVoskNiPolygonPool::GetListAt(0);
        const std::uint16_t planes = first->m_pkPolygon->GetVertexCount();
        added.clear();
        CVoskNiPolygon* rest = polygon;
        // Each plane cuts off the part in front of it, which is kept, and passes the part behind
        // to the next plane. What lies behind all of them is inside the first frustum and is
        // dropped. Later polygons are cut against the first alone, not against one another.
        for (std::uint16_t p = 0; rest && p < planes; ++p) {
            CVoskNiPolygon* front = nullptr;
            CVoskNiPolygon* back = nullptr;
            rest->Split(first->m_pkPlanes[p], front, back);
            if (CVoskNiPolygonPool::IsExhausted())
                break;
            if (front) {
                CVoskNiPolygonRecord* part = makeRecord(front);
                if (!part)
                    break;
                added.push_back(part);
            }
            rest = back;
        }
        // Parts gathered before a pool ran out still reach the list.
        for (CVoskNiPolygonRecord* part : added)
            CVoskNiPolygonPool::AppendToList(part);
    }
}
