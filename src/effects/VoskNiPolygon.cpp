// Convex polygons: plane, split and front clip by a plane, the diagnostic
// strip, heap vertex insertion; and the scratch pools they draw from.
#include "effects/VoskNiPolygon.h"

#include "engine/core/NiColor.h"
#include "engine/core/NiPoint2.h"
#include "engine/geometry/NiTriStrip.h"

#include <cstring>
#include <vector>

namespace {

// Scratch memory shared by all polygon code. Vertices, planes and records come from fixed arrays
// in rising order and are given back all at once by Reset, which sets the counters to zero.
// Because the state is shared and has no lock, the code has to run on one thread at a time.
struct SPools {
    NiPoint3 m_akVertices[CVoskNiPolygonPool::kVertexCapacity];
    NiPlane m_akPlanes[CVoskNiPolygonPool::kPlaneCapacity];
    CVoskNiPolygonRecord m_akRecords[CVoskNiPolygonPool::kRecordCapacity];
    CVoskNiPolygonRecord* m_apkList[CVoskNiPolygonPool::kRecordCapacity] = {};
    // Polygon objects are made when first needed and kept over Reset for reuse; only the
    // destructor deletes them.
    std::vector<CVoskNiPolygon*> m_kPolygons;
    std::uint32_t m_uiVertices = 0;
    std::uint32_t m_uiPlanes = 0;
    std::uint32_t m_uiRecords = 0;
    std::uint32_t m_uiList = 0;
    std::uint32_t m_uiUsedPolygons = 0;
    bool m_bExhausted = false;
    // Split and clip outputs before they go into the vertex pool.
    std::vector<NiPoint3> m_kFront;
    std::vector<NiPoint3> m_kBack;
    std::vector<float> m_kDistances;
    std::vector<std::int8_t> m_kClasses;

    ~SPools()
    {
        for (CVoskNiPolygon* polygon : m_kPolygons)
            delete polygon;
    }
};

SPools& Pools()
{
    static SPools s_kPools;
    return s_kPools;
}

// Signed distances and classes (+1 front, -1 back, 0 on the plane) of the
// vertices; returns whether any lies in front and any behind.
void Classify(const NiPoint3* vertices, std::uint16_t count, const NiPlane& plane, bool& anyFront,
              bool& anyBack)
{
    SPools& pools = Pools();
    // These two arrays are overwritten by the next call, so Split and ClipFront use them up before
    // anything else is classified.
    pools.m_kDistances.resize(count);
    pools.m_kClasses.resize(count);
    anyFront = anyBack = false;
    for (std::uint16_t i = 0; i < count; ++i) {
        // A plane holds the points whose dot product with the normal equals the constant. For the
        // normal (0, 0, 1) and the constant 5, a vertex at z = 7 has the distance 2 and one at z =
        // 4 has -1.
        const float d = plane.m_kNormal.Dot(vertices[i]) - plane.m_fConstant;
        pools.m_kDistances[i] = d;
        // Vertices within kSplitEpsilon of the plane count as on it, which keeps a cut from making
        // tiny edges beside an existing vertex.
        std::int8_t c = 0;
        if (d > CVoskNiPolygon::kSplitEpsilon)
            c = 1;
        else if (d < -CVoskNiPolygon::kSplitEpsilon)
            c = -1;
        pools.m_kClasses[i] = c;
        anyFront = anyFront || c > 0;
        anyBack = anyBack || c < 0;
    }
}

// Distances of 3 and -1 put the point 3 / 4 of the way from a to b. The callers pass ends on
// opposite sides, so the divisor is not zero.
NiPoint3 Intersect(const NiPoint3& a, const NiPoint3& b, float da, float db)
{
    return a + (b - a) * (da / (da - db));
}

// With a plane the polygon takes it over; with null the plane is worked out from the points. A
// polygon whose vertices do not fit stays taken until the next Reset.
CVoskNiPolygon* MakePolygon(const std::vector<NiPoint3>& points, const NiPlane* plane)
{
    if (points.size() > 0xFFFFu)
        return nullptr;
    CVoskNiPolygon* polygon = CVoskNiPolygonPool::TakePolygon();
    if (!polygon)
        return nullptr;
    const auto count = static_cast<std::uint16_t>(points.size());
    const bool ok =
        plane ? polygon->InitWithPlane(points.data(), count, *plane) : polygon->Init(points.data(), count);
    return ok ? polygon : nullptr;
}

// A run of count items from the free part of one of the fixed pools; null,
// with the pools marked exhausted, when too few are left.
template <class T, std::size_t N>
T* TakeRun(SPools& pools, T (&items)[N], std::uint32_t& used, std::uint32_t count)
{
    // Written as a subtraction because used never exceeds N, while used + count could wrap. With
    // 100 items and 98 used, a request for 3 fails and takes nothing.
    if (count > N - used) {
        pools.m_bExhausted = true;
        return nullptr;
    }
    T* run = items + used;
    used += count;
    return run;
}

} // namespace

CVoskNiPolygon::~CVoskNiPolygon() { ReleaseHeapVertices(); }

void CVoskNiPolygon::ReleaseHeapVertices()
{
    // Only arrays made by InsertVertex are deleted. A run from the vertex pool belongs to the pool
    // and is merely forgotten.
    if (m_bHeapVertices)
        delete[] m_pkVertices;
    m_bHeapVertices = false;
    m_pkVertices = nullptr;
}

void CVoskNiPolygon::Clear()
{
    ReleaseHeapVertices();
    m_usVertexCount = 0;
}

bool CVoskNiPolygon::InitWithPlane(const NiPoint3* points, std::uint16_t count, const NiPlane& plane)
{
    // Clear frees an array made by InsertVertex, so points must not refer to this polygon's own
    // vertices.
    Clear();
    m_kPlane = plane;
    NiPoint3* run = CVoskNiPolygonPool::TakeVertices(count);
    // On failure the polygon is left with no vertices but with the new plane. A count of zero is
    // valid and gives an empty polygon.
    if (!run && count > 0)
        return false;
    if (count > 0)
        std::memcpy(static_cast<void*>(run), points, sizeof(NiPoint3) * count);
    m_pkVertices = run;
    m_usVertexCount = count;
    return true;
}

bool CVoskNiPolygon::Init(const NiPoint3* points, std::uint16_t count)
{
    NiPlane plane;
    if (count >= 3) {
        // The first three points decide the plane: (0, 0, 0), (1, 0, 0), (0, 1, 0) give the normal
        // (0, 0, 1). If they lie on one line, normal and constant become zero, even when later
        // points would span a plane.
        const NiPoint3 n = (points[1] - points[0]).Cross(points[2] - points[0]);
        const float length = n.Length();
        plane.m_kNormal = length > 0.000001f ? n / length : NiPoint3(0.0f, 0.0f, 0.0f);
        plane.m_fConstant = plane.m_kNormal.Dot(points[0]);
    }
    return InitWithPlane(points, count, plane);
}

void CVoskNiPolygon::Split(const NiPlane& plane, CVoskNiPolygon*& front, CVoskNiPolygon*& back)
{
    bool anyFront = false, anyBack = false;
    Classify(m_pkVertices, m_usVertexCount, plane, anyFront, anyBack);
    // An uncut polygon is handed back itself, not copied, so a result may be this very object. One
    // that lies wholly on the plane counts as front.
    if (!anyBack) {
        front = this;
        back = nullptr;
        return;
    }
    if (!anyFront) {
        front = nullptr;
        back = this;
        return;
    }
    SPools& pools = Pools();
    std::vector<NiPoint3>& f = pools.m_kFront;
    std::vector<NiPoint3>& b = pools.m_kBack;
    f.clear();
    b.clear();
    const std::vector<float>& d = pools.m_kDistances;
    const std::vector<std::int8_t>& c = pools.m_kClasses;
    // Starts at the last vertex so that the closing edge is cut too. An empty polygon has already
    // returned above.
    std::uint16_t prev = static_cast<std::uint16_t>(m_usVertexCount - 1);
    for (std::uint16_t cur = 0; cur < m_usVertexCount; prev = cur, ++cur) {
        const NiPoint3& pv = m_pkVertices[prev];
        const NiPoint3& cv = m_pkVertices[cur];
        // Each step handles the edge from prev to cur and adds cur, with the cut point before it
        // if the edge crosses. Distances 1, 1, -1, -1 give both pieces four vertices: two old ones
        // and the two cut points. A vertex on the plane goes to both pieces.
        if (c[prev] >= 0 && c[cur] >= 0) {
            f.push_back(cv);
            if (c[cur] == 0)
                b.push_back(cv);
        } else if (c[prev] > 0 && c[cur] < 0) {
            const NiPoint3 i = Intersect(pv, cv, d[prev], d[cur]);
            f.push_back(i);
            b.push_back(i);
            b.push_back(cv);
        } else if (c[prev] < 0 && c[cur] > 0) {
            const NiPoint3 i = Intersect(pv, cv, d[prev], d[cur]);
            b.push_back(i);
            f.push_back(i);
            f.push_back(cv);
        } else {
            // What remains are edges that touch or stay behind the plane without crossing it, so
            // no cut point is needed.
            b.push_back(cv);
            if (c[cur] == 0)
                f.push_back(cv);
        }
    }
    // The plane of this polygon is copied before the pool may hand it out.
    const NiPlane own = m_kPlane;
    // Both pieces keep the plane of the source, as the first three points of a narrow piece may be
    // too close to one line to give a normal.
    front = MakePolygon(f, &own);
    back = front ? MakePolygon(pools.m_kBack, &own) : nullptr;
    // Either both pieces exist or neither does. Two nulls therefore mean that the pools ran out.
    if (!back)
        front = nullptr;
}

// The front half of Split, without the work for the back piece. A null front means either that
// nothing lies in front or that the pools ran out; IsExhausted tells whether they have run out
// since the last Reset.
void CVoskNiPolygon::ClipFront(const NiPlane& plane, CVoskNiPolygon*& front)
{
    bool anyFront = false, anyBack = false;
    Classify(m_pkVertices, m_usVertexCount, plane, anyFront, anyBack);
    if (!anyBack) {
        front = this;
        return;
    }
    if (!anyFront) {
        front = nullptr;
        return;
    }
    SPools& pools = Pools();
    std::vector<NiPoint3>& f = pools.m_kFront;
    f.clear();
    const std::vector<float>& d = pools.m_kDistances;
    const std::vector<std::int8_t>& c = pools.m_kClasses;
    std::uint16_t prev = static_cast<std::uint16_t>(m_usVertexCount - 1);
    for (std::uint16_t cur = 0; cur < m_usVertexCount; prev = cur, ++cur) {
        const NiPoint3& pv = m_pkVertices[prev];
        const NiPoint3& cv = m_pkVertices[cur];
        if (c[prev] >= 0 && c[cur] >= 0) {
            f.push_back(cv);
        } else if (c[prev] > 0 && c[cur] < 0) {
            f.push_back(Intersect(pv, cv, d[prev], d[cur]));
        } else if (c[prev] < 0 && c[cur] > 0) {
            f.push_back(Intersect(pv, cv, d[prev], d[cur]));
            f.push_back(cv);
        } else if (c[prev] < 0 && c[cur] == 0) {
            // An edge coming from behind ends on the plane, and that vertex starts the front
            // piece. Edges that end behind the plane without crossing it add nothing.
            f.push_back(cv);
        }
    }
    // Unlike the pieces of Split, a clipped polygon gets its plane from its own first three
    // points.
    front = MakePolygon(f, nullptr);
}

NiTriBasedGeom* CVoskNiPolygon::CreateTriStrip() const
{
    const std::uint16_t n = m_usVertexCount;
    if (n < 3 || !m_pkVertices)
        return nullptr;
    auto* positions = new NiPoint3[n];
    auto* normals = new NiPoint3[n];
    auto* colors = new NiColorA[n];
    for (std::uint16_t k = 0; k < n; ++k) {
        // Takes vertices in turn from the end and the start of the loop, which turns a convex
        // outline into a strip. Five vertices come out as 4, 0, 3, 1, 2 and make three triangles.
        const std::uint16_t source =
            (k & 1) ? static_cast<std::uint16_t>((k - 1) / 2) : static_cast<std::uint16_t>(n - 1 - k / 2);
        positions[k] = m_pkVertices[source];
        normals[k] = m_kPlane.m_kNormal;
        colors[k] = NiColorA(0.0f, 0.0f, 1.0f, 1.0f);
    }
    return new NiTriStrip(positions, normals, colors, nullptr, static_cast<std::uint16_t>(n - 2));
}

// The copy takes its vertices from the pool even if this polygon has its own array, so it is valid
// only until Reset. Null when a pool has run out.
CVoskNiPolygon* CVoskNiPolygon::Clone()
{
    CVoskNiPolygon* copy = CVoskNiPolygonPool::TakePolygon();
    if (!copy)
        return nullptr;
    // The copy may be this very object's successor in the pool, never itself.
    if (!copy->InitWithPlane(m_pkVertices, m_usVertexCount, m_kPlane))
        return nullptr;
    return copy;
}

bool CVoskNiPolygon::InsertVertex(std::uint16_t index, const NiPoint3& point)
{
    // An index equal to the count appends. The count is 16 bits wide, so a polygon with 65535
    // vertices takes no more.
    if (m_usVertexCount == 0xFFFFu || index > m_usVertexCount)
        return false;
    auto* vertices = new NiPoint3[m_usVertexCount + 1];
    for (std::uint16_t i = 0; i < index; ++i)
        vertices[i] = m_pkVertices[i];
    vertices[index] = point;
    for (std::uint16_t i = index; i < m_usVertexCount; ++i)
        vertices[i + 1] = m_pkVertices[i];
    const std::uint16_t count = static_cast<std::uint16_t>(m_usVertexCount + 1);
    // The old array is released only now, since the loops above still read from it. The plane is
    // left as it was.
    ReleaseHeapVertices();
    m_pkVertices = vertices;
    m_bHeapVertices = true;
    m_usVertexCount = count;
    return true;
}

// Pools ----------------------------------------------------------------------

void CVoskNiPolygonPool::Reset()
{
    SPools& pools = Pools();
    // Listed records are blanked so that they no longer point at polygons and planes about to be
    // handed out again. Pointers taken from the pools before this call must not be used after it.
    for (std::uint32_t i = 0; i < pools.m_uiList; ++i) {
        *pools.m_apkList[i] = CVoskNiPolygonRecord();
        pools.m_apkList[i] = nullptr;
    }
    pools.m_uiList = 0;
    pools.m_uiUsedPolygons = 0;
    pools.m_uiVertices = 0;
    pools.m_uiPlanes = 0;
    pools.m_uiRecords = 0;
    pools.m_bExhausted = false;
}

CVoskNiPolygon* CVoskNiPolygonPool::TakePolygon()
{
    SPools& pools = Pools();
    if (pools.m_uiUsedPolygons >= pools.m_kPolygons.size()) {
        // Objects left from before the last Reset are used first; a new one is made only when all
        // are in use and the capacity allows it.
        if (pools.m_kPolygons.size() >= kPolygonCapacity) {
            pools.m_bExhausted = true;
            return nullptr;
        }
        pools.m_kPolygons.push_back(new CVoskNiPolygon);
    }
    CVoskNiPolygon* polygon = pools.m_kPolygons[pools.m_uiUsedPolygons++];
    // A reused polygon may still hold an array from InsertVertex, which is freed here and not in
    // Reset.
    polygon->Clear();
    return polygon;
}

NiPoint3* CVoskNiPolygonPool::TakeVertices(std::uint32_t count)
{
    SPools& pools = Pools();
    return TakeRun(pools, pools.m_akVertices, pools.m_uiVertices, count);
}

NiPlane* CVoskNiPolygonPool::TakePlanes(std::uint32_t count)
{
    SPools& pools = Pools();
    return TakeRun(pools, pools.m_akPlanes, pools.m_uiPlanes, count);
}

CVoskNiPolygonRecord* CVoskNiPolygonPool::TakeRecord()
{
    SPools& pools = Pools();
    if (pools.m_uiRecords >= kRecordCapacity) {
        pools.m_bExhausted = true;
        return nullptr;
    }
    CVoskNiPolygonRecord* record = pools.m_akRecords + pools.m_uiRecords++;
    *record = CVoskNiPolygonRecord();
    return record;
}

// Stays true from the first failed request until Reset, even if smaller requests succeed in
// between.
bool CVoskNiPolygonPool::IsExhausted() { return Pools().m_bExhausted; }

void CVoskNiPolygonPool::AppendToList(CVoskNiPolygonRecord* record)
{
    SPools& pools = Pools();
    // The list holds records of the record pool: it can never outgrow it.
    if (record && pools.m_uiList < kRecordCapacity)
        pools.m_apkList[pools.m_uiList++] = record;
}

std::uint32_t CVoskNiPolygonPool::GetListCount() { return Pools().m_uiList; }

CVoskNiPolygonRecord* CVoskNiPolygonPool::GetListAt(std::uint32_t index)
{
    SPools& pools = Pools();
    // Past the end the result is null, so a caller that does not keep to GetListCount has to test
    // it.
    return index < pools.m_uiList ? pools.m_apkList[index] : nullptr;
}

std::uint32_t CVoskNiPolygonPool::GetUsedVertices() { return Pools().m_uiVertices; }
std::uint32_t CVoskNiPolygonPool::GetUsedPlanes() { return Pools().m_uiPlanes; }
std::uint32_t CVoskNiPolygonPool::GetUsedRecords() { return Pools().m_uiRecords; }
std::uint32_t CVoskNiPolygonPool::GetUsedPolygons() { return Pools().m_uiUsedPolygons; }
// Counts the objects made so far, which Reset does not lower; GetUsedPolygons counts those handed
// out since the last Reset.
std::uint32_t CVoskNiPolygonPool::GetPooledPolygons()
{
    return static_cast<std::uint32_t>(Pools().m_kPolygons.size());
}
