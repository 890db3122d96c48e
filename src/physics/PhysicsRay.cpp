// Ground ray cast and triangle collector (see PhysicsRay.h).
#include "physics/PhysicsRay.h"

#include "app/scene/VoskNiSceneUtils.h"
#include "engine/geometry/NiTriBasedGeom.h"
#include "engine/geometry/NiTriShapeData.h"
#include "engine/scene/NiNode.h"
#include "foundation/VoskLog.h"
#include "physics/PhysicalObject.h"
#include "physics/PhysicalWorldManager.h"
#include "platform/physics/PhysicsKit.h"

#include <cmath>
#include <strings.h>

// Works in kit metres and converts back at the end. With the scale at 0.1, a drop of 50 game units
// makes a ray of 5 metres, and a hit at 2 metres lowers z by 20 before raise is added. x and y are
// copied from the point, so scaling there and back does not disturb them.
NiPoint3 CastPhysicsRay(const NiPoint3& point, float drop, float raise, const CPhysicalWorldManager* world)
{
    // Each early return gives the point as it came, without raise, so a caller cannot tell a miss
    // from a hit at that height.
    if (!world || !world->GetEnvironment())
        return point;
    const float scale = GetPhysicsUnitScale();
    const NiPoint3 start = point * scale;
    const NiPoint3 end = (point - NiPoint3(0, 0, drop)) * scale;
    NiPoint3 direction = end - start;
    float length = direction.Length();
    // Written as a negated test so that a NaN length is refused too. A drop of 0 ends here, before
    // the division by length.
    if (!(length > 1e-6f))
        return point;
    direction = direction / length;
    const float s[3] = {start.x, start.y, start.z};
    const float d[3] = {direction.x, direction.y, direction.z};
    PhysKitRayHit hit;
    // A distance of 1e20 or more also counts as no hit, the value CastPhysicsRayKit gives for a
    // miss.
    if (!PhysKitRayCast(world->GetEnvironment(), s, d, length, hit) || hit.m_fDistance >= 1e20f)
        return point;
    return NiPoint3(point.x, point.y, point.z - hit.m_fDistance / scale + raise);
}

// Unlike CastPhysicsRay, nothing is scaled or normalised here: start, direction and length go to
// the kit as they are.
float CastPhysicsRayKit(const CPhysicalWorldManager* world, const NiPoint3& start, const NiPoint3& direction,
                        float length, const CPhysicalObject* except)
{
    // The negated comparisons also turn away NaN in the length or the direction.
    if (!world || !world->GetEnvironment() || !(length > 0.0f) || !(direction.SqrLength() > 0.0f))
        return 1e20f;
    const float s[3] = {start.x, start.y, start.z};
    const float d[3] = {direction.x, direction.y, direction.z};
    PhysKitRayHit hit;
    if (!PhysKitRayCastExcept(world->GetEnvironment(), s, d, length, hit,
                              except ? except->GetBody() : nullptr))
        return 1e20f;
    return hit.m_fDistance;
}

// Looks only at direct children, in array order; a geometry inside a child group is not found.
NiAVObject* FindFirstGeometryChild(NiNode* node)
{
    if (!node)
        return nullptr;
    for (unsigned int i = 0; i < node->GetArrayCount(); ++i) {
        NiAVObject* child = node->GetAt(i);
        if (NiIsKindOf<NiGeometry>(child))
            return child;
    }
    return nullptr;
}

// Collector -----------------------------------------------------------------------

namespace {

// Adds half a step and cuts to tenths: 1.26 becomes 1.31, then 13, then 1.3. The result is a float
// close to a tenth, not exactly one, which is why KeyOf rounds again.
float Snap(float c) { return std::trunc((c + 0.05f) * 10.0f) * 0.1f; }

// Squared, so the limit 1e-6 used with it below means a distance of 0.001 units.
float Distance2(const NiPoint3& a, const NiPoint3& b)
{
    const NiPoint3 d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z;
}

} // namespace

bool CTriangleCollector::TriangleKey::operator==(const TriangleKey& o) const
{
    for (int i = 0; i < 9; ++i)
        if (v[i] != o.v[i])
            return false;
    return true;
}

// Takes the nine words in order by xor and multiply. The cast to 32 bits keeps a negative
// coordinate from spreading its sign over the upper half of the hash.
std::uint64_t CTriangleCollector::HashOf(const TriangleKey& k)
{
    std::uint64_t h = 1469598103934665603ull;
    for (int i = 0; i < 9; ++i)
        h = (h ^ static_cast<std::uint32_t>(k.v[i])) * 1099511628211ull;
    // Mixed so that both halves (slot and tag) depend on every word.
    h ^= h >> 31;
    h *= 0xbf58476d1ce4e5b9ull;
    return h ^ (h >> 29);
}

// The table size stays a power of two, so that a mask can replace the modulo. It starts at 1024
// and doubles: 600 keys need 1202 slots and get 2048. It does not shrink here.
void CTriangleCollector::ReserveKeys(std::size_t count)
{
    std::size_t size = m_kSlots.empty() ? 1024 : m_kSlots.size();
    while (size < 2 * count + 2)
        size *= 2;
    if (size == m_kSlots.size())
        return;
    // Half the table is the most keys InsertKey allows before it grows the table, so the key list
    // needs no reallocation until then.
    m_kKeys.reserve(size / 2);
    m_kSlots.assign(size, 0);
    const std::size_t mask = size - 1;
    // Slots depend on the mask, so a new size means entering every key again. The keys are already
    // distinct, so a free slot is all that is looked for.
    for (std::size_t i = 0; i < m_kKeys.size(); ++i) {
        const std::uint64_t h = HashOf(m_kKeys[i]);
        std::size_t slot = h & mask;
        while (m_kSlots[slot] != 0)
            slot = (slot + 1) & mask;
        m_kSlots[slot] = (h & 0xffffffff00000000ull) | (i + 1);
    }
}

// Linear probing from the slot given by the low bits of the hash. Reaching an empty slot proves
// the key is new, which holds because single entries are not removed from the table.
bool CTriangleCollector::InsertKey(const TriangleKey& k)
{
    // Must come before the mask is taken: an empty table has no valid mask, and a full one would
    // let the loop below run for ever. With 1024 slots the 512th key still fits, and the next one
    // doubles the table.
    if (2 * m_kKeys.size() + 2 > m_kSlots.size())
        ReserveKeys(m_kKeys.size() + 1);
    const std::uint64_t h = HashOf(k);
    const std::uint64_t tag = h & 0xffffffff00000000ull;
    const std::size_t mask = m_kSlots.size() - 1;
    for (std::size_t slot = h & mask;; slot = (slot + 1) & mask) {
        const std::uint64_t entry = m_kSlots[slot];
        if (entry == 0) {
            m_kKeys.push_back(k);
            // The size after push_back is already the index plus one.
            m_kSlots[slot] = tag | m_kKeys.size();
            return true;
        }
        // The tag spares most reads of the key list. Different triangles can share a tag, so the
        // nine integers decide.
        if ((entry & 0xffffffff00000000ull) == tag && m_kKeys[(entry & 0xffffffffu) - 1] == k)
            return false;
    }
}

bool CTriangleCollector::HasKey(const TriangleKey& k) const
{
    // Without slots the mask would wrap to all ones and the probe would read outside the table.
    if (m_kSlots.empty())
        return false;
    const std::uint64_t h = HashOf(k);
    const std::uint64_t tag = h & 0xffffffff00000000ull;
    const std::size_t mask = m_kSlots.size() - 1;
    for (std::size_t slot = h & mask;; slot = (slot + 1) & mask) {
        const std::uint64_t entry = m_kSlots[slot];
        if (entry == 0)
            return false;
        if ((entry & 0xffffffff00000000ull) == tag && m_kKeys[(entry & 0xffffffffu) - 1] == k)
            return true;
    }
}

// The order of the corners is part of the key: the same triangle starting at another corner, or
// wound the other way, gets a different key.
CTriangleCollector::TriangleKey CTriangleCollector::KeyOf(const NiPoint3& p0, const NiPoint3& p1,
                                                          const NiPoint3& p2)
{
    // Corners on the 0.1 grid: tenths as integers (far values saturate).
    auto tenth = [](float c) {
        // Rounds rather than truncates, because a snapped 1.3f times 10 is slightly below 13 and
        // would otherwise become 12.
        const double t = std::nearbyint(double(c) * 10.0);
        if (!(t == t))
            return std::int32_t(0); // never reached: non-finite corners are left out first
        // Clamped before the cast, since converting a double outside the range of int32 is
        // undefined. Coordinates past 200 million units therefore share one value.
        return static_cast<std::int32_t>(t > 2e9 ? 2e9 : (t < -2e9 ? -2e9 : t));
    };
    TriangleKey key;
    const NiPoint3* p[3] = {&p0, &p1, &p2};
    for (int i = 0; i < 3; ++i) {
        key.v[i * 3] = tenth(p[i]->x);
        key.v[i * 3 + 1] = tenth(p[i]->y);
        key.v[i * 3 + 2] = tenth(p[i]->z);
    }
    return key;
}

CTriangleCollector::CTriangleCollector(NiAVObject* root) : m_pkRoot(root) {}

// The options return to their defaults too, so the Set calls belong after Reset. m_kCorners may
// stay, as AddGeometry resizes and fills it before reading it.
void CTriangleCollector::Reset(NiAVObject* root)
{
    m_pkRoot = root;
    m_kName = VoskString();
    m_kPoints.RemoveAll();
    m_kGeometries.RemoveAll();
    m_kKeys.clear();
    m_kSlots.clear();
    m_bCollected = false;
    m_bIncludeExcluded = false;
    m_bIgnoreRootScale = true;
    m_bRecordKeys = true;
}

// Depth first in child order, which fixes the order of the points and of the data AddSource
// hashes. It appends without looking for repeats, so a second walk of the same node would list its
// geometries twice. Properties are read from groups only, not from a geometry itself.
void CTriangleCollector::CollectGeometry(NiAVObject* node)
{
    if (!node)
        return;
    if (NiIsKindOf<NiTriBasedGeom>(node)) {
        m_kGeometries.Add(static_cast<NiTriBasedGeom*>(node));
        return;
    }
    NiNode* group = NiDynamicCast<NiNode>(node);
    if (!group)
        return;
    const VoskString type = GetNodeProperty(group, "General", "Type", "");
    // Applies whatever m_bIncludeExcluded says, and to the root as well: a root of this type
    // yields nothing.
    if (strcasecmp(type.GetChars(), "wheel") == 0)
        return;
    if (!m_bIncludeExcluded && GetNodeProperty(group, "Physics", "ExcludeGeometry", "0").ToBool())
        return;
    for (unsigned int i = 0; i < group->GetArrayCount(); ++i)
        CollectGeometry(group->GetAt(i));
}

// Goes from the geometry to the world, then back through the root's inverse: with an unrotated
// root at x = 100, a geometry at x = 103 comes out at 3. Both world transforms must be up to date.
// Without a root the frame is the world's.
NiTransform CTriangleCollector::FrameOf(const NiTriBasedGeom* geometry) const
{
    NiTransform rootWorld;
    rootWorld.MakeIdentity();
    if (m_pkRoot) {
        rootWorld = m_pkRoot->GetWorldTransform();
        // With the scale set to 1 the inverse does not divide it out, so the points keep the size
        // the root has in the world.
        if (m_bIgnoreRootScale)
            rootWorld.m_fScale = 1.0f;
    }
    NiTransform inverse;
    rootWorld.Inverted(inverse);
    return inverse * geometry->GetWorldTransform();
}

// An empty result counts as collected too. SetIncludeExcluded therefore has to come before the
// first call.
void CTriangleCollector::Collect()
{
    if (!m_bCollected) {
        CollectGeometry(m_pkRoot);
        m_bCollected = true;
    }
}

// The root scale option enters through FrameOf and the exclusion option through the list of
// geometries. m_bRecordKeys is left out because it changes only which keys are kept, not which
// points come out.
void CTriangleCollector::AddSource(physkit::cooked::CHasher& hasher, std::int32_t mode, bool filter)
{
    Collect();
    // The conversion's own version: a change to what AddGeometry makes of the
    // same geometry must change it, so that nothing kept before is taken.
    constexpr std::uint32_t kConversion = 1;
    const std::uint32_t head[4] = {kConversion, static_cast<std::uint32_t>(mode), filter ? 1u : 0u,
                                   m_kGeometries.GetSize()};
    hasher.Add(head, sizeof(head));
    for (NiTriBasedGeom* geometry : m_kGeometries) {
        NiTriBasedGeomData* data = geometry ? geometry->GetTriData() : nullptr;
        const NiPoint3* vertices = data ? data->GetVertices() : nullptr;
        const std::uint32_t counts[2] = {vertices ? data->GetVertexCount() : 0u,
                                         vertices ? data->GetTriangleCount() : 0u};
        // The counts go in ahead of the data, so that bytes cannot move from one geometry to the
        // next and hash the same. A geometry without vertices adds two zeros, as AddGeometry takes
        // no points from it.
        hasher.Add(counts, sizeof(counts));
        if (counts[0] == 0)
            continue;
        const NiTransform frame = FrameOf(geometry);
        hasher.Add(frame.m_Rotate.m_pEntry, sizeof(frame.m_Rotate.m_pEntry));
        static_assert(sizeof(NiPoint3) == 12, "points are three packed floats");
        hasher.Add(&frame.m_Translate, sizeof(NiPoint3));
        hasher.Add(&frame.m_fScale, 4);
        hasher.Add(vertices, std::size_t(counts[0]) * sizeof(NiPoint3));
        // The corners of each triangle as the conversion asks for them; a
        // plain list is those corners as it stands.
        const auto* list =
            NiIsExactKindOf<NiTriShapeData>(data) ? static_cast<NiTriShapeData*>(data) : nullptr;
        // Three 16-bit indices make 6 bytes a triangle.
        if (list && list->GetTriList()) {
            hasher.Add(list->GetTriList(), std::size_t(counts[1]) * 6);
            continue;
        }
        // Gathers up to 128 triangles per call to the hasher: 300 triangles go in as 128, 128 and
        // 44. filled moves in threes and so meets the buffer's end exactly.
        std::uint16_t corners[3 * 128];
        std::uint32_t filled = 0;
        for (std::uint32_t t = 0; t < counts[1]; ++t) {
            data->GetTriangleIndices(static_cast<std::uint16_t>(t), corners[filled], corners[filled + 1],
                                     corners[filled + 2]);
            filled += 3;
            if (filled == std::size(corners) || t + 1 == counts[1]) {
                hasher.Add(corners, filled * 2);
                filled = 0;
            }
        }
    }
}

// Every corner is snapped before any test, so a sliver thinner than the grid can collapse and be
// dropped as degenerate. Points and keys add up over all geometries, so a filtered soup also loses
// triangles repeated between two of them.
void CTriangleCollector::AddGeometry(NiTriBasedGeom* geometry, std::int32_t mode, bool filter)
{
    if (!geometry)
        return;
    NiTriBasedGeomData* data = geometry->GetTriData();
    const std::uint16_t triangles = data ? data->GetTriangleCount() : 0;
    const NiPoint3* vertices = data ? data->GetVertices() : nullptr;
    const std::uint16_t vertexCount = data ? data->GetVertexCount() : 0;
    if (!data || !vertices || vertexCount == 0) {
        if (triangles > 0)
            VoskLogDebug(
                VoskString::Format("geometry '%s' has %d triangles but no vertices (probably uploaded?)",
                                   GetObjectDescription(geometry).GetChars(), static_cast<int>(triangles))
                    .GetChars());
        return;
    }
    const NiTransform change = FrameOf(geometry);
    // A filtered soup needs the keys for its own test, even with recording switched off. A hull
    // has no use for them.
    const bool keys = mode != MODE_HULL && (m_bRecordKeys || (mode == MODE_SOUP && filter));
    if (keys)
        ReserveKeys(m_kKeys.size() + triangles);
    // A corner in the root's frame, snapped to the grid. Where the triangles
    // name more corners than there are vertices (a vertex is shared by about
    // six triangles of a ground grid), each vertex is moved once ahead.
    auto corner = [&](std::uint16_t v) {
        const NiPoint3 q = change * vertices[v];
        return NiPoint3(Snap(q.x), Snap(q.y), Snap(q.z));
    };
    auto isFinite = [](const NiPoint3& p) {
        return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
    };
    // With 200 triangles on 121 vertices, 600 corners are named, and moving the vertices first
    // takes 121 transforms instead of 600.
    const bool ahead = 3u * triangles > vertexCount;
    // Whether every vertex moved ahead is somewhere (the triangles then need
    // no test of their own).
    bool allFinite = ahead;
    if (ahead) {
        m_kCorners.resize(vertexCount);
        for (std::uint16_t v = 0; v < vertexCount; ++v) {
            m_kCorners[v] = corner(v);
            allFinite = allFinite && isFinite(m_kCorners[v]);
        }
    }
    for (std::uint16_t t = 0; t < triangles; ++t) {
        std::uint16_t i[3];
        data->GetTriangleIndices(t, i[0], i[1], i[2]);
        // Tested before any vertex is read, as both ways of getting a corner index by it.
        if (i[0] >= vertexCount || i[1] >= vertexCount || i[2] >= vertexCount)
            continue;
        // A non-finite scale, position or rotation on the way gives corners
        // that are no place at all: such triangles are left out.
        NiPoint3 p[3];
        bool finite = true;
        for (int k = 0; k < 3; ++k) {
            p[k] = ahead ? m_kCorners[i[k]] : corner(i[k]);
            finite = finite && (allFinite || isFinite(p[k]));
        }
        if (!finite)
            continue;
        if (mode == MODE_SOUP && filter) {
            // Comes before InsertKey, so that a dropped triangle leaves no key behind.
            if (IsDegenerateTriangle(p[0], p[1], p[2]))
                continue;
            if (!InsertKey(KeyOf(p[0], p[1], p[2])))
                continue;
            m_kPoints.Add(p[0]);
            m_kPoints.Add(p[1]);
            m_kPoints.Add(p[2]);
        } else if (mode == MODE_HULL && filter) {
            // The first two corners are compared with the last point kept, the third with the
            // first point of the whole collection. Other repeats stay in the list.
            for (int k = 0; k < 2; ++k) {
                const std::uint32_t n = m_kPoints.GetSize();
                if (n == 0 || Distance2(m_kPoints[n - 1], p[k]) >= 1e-6f)
                    m_kPoints.Add(p[k]);
            }
            if (!IsNearFirstPoint(p[2]))
                m_kPoints.Add(p[2]);
        } else {
            m_kPoints.Add(p[0]);
            m_kPoints.Add(p[1]);
            m_kPoints.Add(p[2]);
            // The answer is ignored on purpose: repeated triangles stay in the points, and the key
            // only serves IsDuplicateTriangle.
            if (keys)
                InsertKey(KeyOf(p[0], p[1], p[2]));
        }
    }
}

// mode and filter count only while there are no points yet. Asking for another mode afterwards
// gives the old points until Reset.
const CVoskArray<NiPoint3, std::int32_t>& CTriangleCollector::GetTriangles(std::int32_t mode, bool filter)
{
    Collect();
    if (m_kPoints.IsEmpty()) {
        std::size_t triangles = 0;
        for (NiTriBasedGeom* geometry : m_kGeometries)
            if (NiTriBasedGeomData* data = geometry->GetTriData())
                triangles += data->GetTriangleCount();
        // The same condition as in AddGeometry, but for the sum of all geometries, so the table is
        // built once instead of growing with each.
        if (mode != MODE_HULL && (m_bRecordKeys || (mode == MODE_SOUP && filter)))
            ReserveKeys(m_kKeys.size() + triangles);
        // Room for every corner at once (a hull's points are fewer).
        if (3 * triangles <= CVoskArray<NiPoint3, std::int32_t>::kMaxCount)
            m_kPoints.Reserve(static_cast<std::uint32_t>(3 * triangles));
        for (NiTriBasedGeom* geometry : m_kGeometries)
            AddGeometry(geometry, mode, filter);
    }
    return m_kPoints;
}

bool CTriangleCollector::IsDegenerateTriangle(const NiPoint3& p0, const NiPoint3& p1,
                                              const NiPoint3& p2) const
{
    const NiPoint3 e1 = p1 - p0;
    const NiPoint3 e2 = p2 - p0;
    const NiPoint3 e3 = p2 - p1;
    const float l1 = e1.x * e1.x + e1.y * e1.y + e1.z * e1.z;
    const float l2 = e2.x * e2.x + e2.y * e2.y + e2.z * e2.z;
    const float l3 = e3.x * e3.x + e3.y * e3.y + e3.z * e3.z;
    // Catches coincident corners and keeps the division below away from zero.
    if (l1 < 1e-30f || l2 < 1e-30f || l3 < 1e-30f)
        return true;
    // A ratio of squared lengths: 1e7 means one edge is about 3162 times as long as the other.
    const float ratio = l1 / l2;
    if (ratio < 1e-7f || ratio > 1e7f)
        return true;
    const NiPoint3 c(e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x);
    const float lc = c.x * c.x + c.y * c.y + c.z * c.z;
    // The squared cross product is l1 * l2 * sin² of the angle at p0, so this drops angles within
    // about 0.018 degrees of 0 or 180. Edges (1,0,0) and (2,0,0) give 0 and are dropped.
    return lc <= 1e-7f * l1 * l2;
}

// Knows only triangles whose keys were recorded: after a hull, or with recording off in an
// unfiltered mode, it answers false.
bool CTriangleCollector::IsDuplicateTriangle(const NiPoint3& p0, const NiPoint3& p1, const NiPoint3& p2) const
{
    return HasKey(KeyOf(p0, p1, p2));
}

bool CTriangleCollector::IsNearFirstPoint(const NiPoint3& p) const
{
    return !m_kPoints.IsEmpty() && Distance2(m_kPoints[0], p) < 1e-6f;
}
