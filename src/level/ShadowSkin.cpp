// Shadow skins and their scene-file record (see ShadowSkin.h).
#include "level/ShadowSkin.h"

#include "app/scene/VoskNiObjectIterator.h"
#include "app/scene/VoskNiSceneUtils.h"
#include "engine/core/NiStream.h"
#include "engine/scene/NiNode.h"
#include "level/VoskGameLevelStateCreateObjects.h"
#include "physics/PhysicsRay.h"

#include <bit>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// Gathers the world-space triangles of a scene's shadow receivers into one vertex array and
// selects those that reach into slabs between pairs of planes. A triangle is named throughout by
// the index of its first vertex, a multiple of 3. CShadowSkin::Create takes over a record stored
// in the scene if there is one; otherwise it collects the triangles and feeds their source into a
// key that can identify sets cooked from them. Sets of triangle indices are built per slab, for a
// ring of slabs at once or for the whole skin, and can be packed into bytes and unpacked again.
// The scene-file record holds the vertices and two sets per chunk, and both ways of loading sets
// check the indices against the vertex count.
NiImplementTypeRecord(NiVoskShadowSkinStreamable, NiAVObject);

namespace {

[[maybe_unused]] float SwapFloat(float value)
{
    // The swap is done on the integer bits and goes through memcpy, as type punning by pointer
    // would be undefined. Only big-endian builds call this.
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    bits = __builtin_bswap32(bits);
    std::memcpy(&value, &bits, 4);
    return value;
}

} // namespace

// ---------------------------------------------------------------- triangle sets

CShadowSkinTriangles::~CShadowSkinTriangles() { SetSkin(nullptr); }

void CShadowSkinTriangles::SetSkin(CShadowSkin* skin)
{
    // Setting the same skin again must not touch the user count.
    if (skin == m_spSkin.Get())
        return;
    // The count is lowered before the pointer changes, because the assignment may drop the last
    // reference to the old skin. The destructor passes null to give its count back.
    if (m_spSkin.IsValid())
        --m_spSkin->m_iUserCount;
    if (skin)
        ++skin->m_iUserCount;
    m_spSkin = skin;
}

// ---------------------------------------------------------------- skin

namespace {

// The shadow receivers of a scene: a receiving node gives its whole subtree
// and is not descended into.
class CVoskShadowSkinIterator : public CVoskNiObjectIterator {
public:
    void Visit(NiAVObject* object, bool& descend) override
    {
        // Returning here leaves descend as it was, so receivers below a node that is not one are
        // still found.
        if (!NiIsKindOf<NiNode>(object) ||
            !CVoskGameLevelNodeInfo::IsShadowReceiver(*GetNodeSettings(object)))
            return;
        m_kReceivers.push_back(object);
        // The collector made for this node covers its subtree, so going further would add the
        // triangles of nested receivers twice.
        descend = false;
    }

    std::vector<NiAVObject*> m_kReceivers;
};

// The skin collection's own version: a change to what AddNodeTriangles makes
// of the same nodes must change the source key, so that no chunk sets cooked
// for the skin it made before are taken.
constexpr std::uint32_t kSkinCollection = 1;

NiVoskShadowSkinStreamable* FindStoredSkin(NiAVObject* root)
{
    // Depth first with an explicit stack. Children are pushed in reverse, so the first record in
    // scene order is the one returned.
    CVoskArray<NiAVObject*, std::int32_t> pending;
    pending.Add(root);
    while (!pending.IsEmpty()) {
        NiAVObject* object = pending[pending.GetSize() - 1];
        pending.RemoveAt(pending.GetSize() - 1);
        if (auto* skin = NiDynamicCast<NiVoskShadowSkinStreamable>(object))
            return skin;
        if (auto* node = NiDynamicCast<NiNode>(object))
            for (unsigned int i = node->GetArrayCount(); i-- > 0;)
                if (NiAVObject* child = node->GetAt(i))
                    pending.Add(child);
    }
    return nullptr;
}

} // namespace

CShadowSkin::CShadowSkin() : m_kSource(kSkinCollection) {}

CShadowSkin::~CShadowSkin() = default;

CShadowSkin* CShadowSkin::Create(NiNode* sceneRoot)
{
    // A null root gives an empty skin, not a null pointer.
    auto* skin = new CShadowSkin;
    if (!sceneRoot)
        return skin;
    if (NiVoskShadowSkinStreamable* stored = FindStoredSkin(sceneRoot)) {
        // The skin takes its reference before the record leaves its parent, since the parent's may
        // be the only other one. The skin's own vertex array is not filled on this path.
        skin->m_spStream = stored;
        DetachFromParent(stored);
        return skin;
    }
    CVoskShadowSkinIterator walk;
    walk.Traverse(sceneRoot);
    // Every receiver's triangles first, so that the skin takes its room once.
    std::vector<std::unique_ptr<CTriangleCollector>> collectors;
    collectors.reserve(walk.m_kReceivers.size());
    std::uint64_t total = 0;
    for (NiAVObject* node : walk.m_kReceivers) {
        collectors.push_back(std::make_unique<CTriangleCollector>(node));
        collectors.back()->SetRecordKeys(false);
        // Sizes are in points, three per triangle. The sum is 64 bits wide so that many large
        // nodes cannot wrap it.
        total += collectors.back()->GetTriangles(CTriangleCollector::MODE_TRIANGLES, false).GetSize();
    }
    // A total above the limit only skips the early reservation; AddCollected then takes nodes for
    // as long as they fit.
    if (total <= CVoskArray<NiPoint3, std::int32_t>::kMaxCount)
        skin->m_aVertices.Reserve(static_cast<std::uint32_t>(total));
    // Collector i belongs to receiver i, and the order matters because the key depends on the
    // order in which sources are added.
    for (std::size_t i = 0; i < collectors.size(); ++i)
        skin->AddCollected(walk.m_kReceivers[i], *collectors[i]);
    return skin;
}

void CShadowSkin::AddNodeTriangles(NiAVObject* node)
{
    CTriangleCollector collector(node);
    collector.SetRecordKeys(false);
    const std::uint32_t whole = collector.GetTriangles(CTriangleCollector::MODE_TRIANGLES, false).GetSize();
    // Room grows by at least half again: a track's receivers are many nodes,
    // and growing to the exact size each time copied the skin over and over.
    const std::uint32_t first = m_aVertices.GetSize();
    // With a capacity of 1000, 900 points held and 300 to add, room is made for 1500. With 700 to
    // add, 1600 is more than the 1500, so the exact reservation in AddCollected decides.
    const std::uint32_t capacity = m_aVertices.GetCapacity();
    const std::uint32_t grown = capacity + capacity / 2;
    if (first + whole > capacity && grown > first + whole &&
        grown <= CVoskArray<NiPoint3, std::int32_t>::kMaxCount)
        m_aVertices.Reserve(grown);
    AddCollected(node, collector);
}

void CShadowSkin::AddCollected(NiAVObject* node, CTriangleCollector& collector)
{
    const CVoskArray<NiPoint3, std::int32_t>& points =
        collector.GetTriangles(CTriangleCollector::MODE_TRIANGLES, false);
    const NiMatrix3& rotate = node->GetWorldRotate();
    const NiPoint3& translate = node->GetWorldTranslate();
    // Points that do not complete a triangle are dropped: 10 points give 9. This keeps the array a
    // multiple of 3, on which the triangle indices rest.
    const std::uint32_t whole = points.GetSize() - points.GetSize() % 3;
    const std::uint32_t first = m_aVertices.GetSize();
    // A node that does not fit is left out whole, and neither the key nor the vertex tally is
    // extended for it.
    if (!m_aVertices.Reserve(first + whole) || !m_aVertices.Insert(first, whole, NiPoint3(0.0f, 0.0f, 0.0f)))
        return;
    // Written in place: adding one by one cost more than the transform.
    NiPoint3* out = m_aVertices.GetData() + first;
    // Taken only after the room was made, since growing may move the array's storage.
    const NiPoint3* in = points.GetData();
    for (std::uint32_t i = 0; i < whole; ++i)
        out[i] = rotate * in[i] + translate;
    // The points are the collector's source in the node's frame, the node's
    // rotation and place applied: those are the key of what was added.
    static_assert(sizeof(NiPoint3) == 12, "points are three packed floats");
    // The mode and flag passed to AddSource must stay the same as those given to GetTriangles
    // above, or the key would describe other points than the ones added.
    m_kSource.Add(rotate.m_pEntry, sizeof(rotate.m_pEntry));
    m_kSource.Add(&translate, sizeof(NiPoint3));
    m_kSource.Add(&whole, sizeof(whole));
    collector.AddSource(m_kSource, CTriangleCollector::MODE_TRIANGLES, false);
    // GetSourceKey compares this tally with the array size.
    m_uiSourceVertices += whole;
}

bool CShadowSkin::GetSourceKey(physkit::cooked::SKey& key) const
{
    // Vertices that came in by another way than AddCollected make the two counts differ. Then
    // there is no key to vouch for the skin, and the argument is left untouched.
    if (m_uiSourceVertices != m_aVertices.GetSize())
        return false;
    key = m_kSource.Finish();
    return true;
}

namespace {

// A skin triangle's centre and squared extent about it.
void ShadowSkinTriangleBound(const NiPoint3* v, NiPoint3& centre, float& r2)
{
    // For corners (0,0,0), (3,0,0) and (0,3,0) the centre is (1,1,0) and the squared distances are
    // 2, 5 and 5, so r2 is 5.
    centre = (v[0] + v[1] + v[2]) * (1.0f / 3.0f);
    r2 = 0.0f;
    for (int k = 0; k < 3; ++k) {
        const float d = (v[k] - centre).SqrLength();
        if (d > r2)
            r2 = d;
    }
}

// Which corners of a triangle lie in front of a plane (or on it): bit k for
// corner k.
unsigned ShadowSkinFrontOf(const NiPoint3* v, const NiPoint3& origin, const NiPoint3& normal)
{
    // Corners 0 and 2 in front give binary 101, which is 5; all three give 7.
    unsigned front = 0;
    for (unsigned k = 0; k < 3; ++k)
        front |= ((v[k] - origin).Dot(normal) >= 0.0f ? 1u : 0u) << k;
    return front;
}

// Whether a triangle, its corners before or behind the start and end planes,
// crosses into the slab between them: bit (start | end << 3) of the table
// below, worked out once from the corner test for all 64 cases.
constexpr std::uint64_t ShadowSkinSlabTable()
{
    std::uint64_t table = 0;
    for (unsigned start = 0; start < 8; ++start)
        for (unsigned end = 0; end < 8; ++end)
            for (unsigned k = 0; k < 3; ++k) {
                // Each edge runs from corner k to the next, with corner 2 going back to 0.
                const unsigned n = (k + 1) % 3;
                const bool s = start >> k & 1, e = end >> k & 1, sn = start >> n & 1, en = end >> n & 1;
                // Three ways to touch the slab: the corner lies between the planes, the edge runs
                // from behind the start to past the end, or it runs back the other way. With
                // corner 0 past both planes and the others behind both, start and end are 1 and
                // bit 1 + 8 = 9 is set by the third case.
                if ((s && !e) || (!s && en) || (e && !sn))
                    table |= std::uint64_t(1) << (start | end << 3);
            }
    return table;
}

// As a constexpr this is worked out at compile time, so the test for a triangle is one shift and a
// mask.
constexpr std::uint64_t kShadowSkinSlabTable = ShadowSkinSlabTable();

bool ShadowSkinTriangleInSlab(unsigned frontStart, unsigned frontEnd)
{
    return kShadowSkinSlabTable >> (frontStart | frontEnd << 3) & 1;
}

} // namespace

void CShadowSkin::BuildSlab(CShadowSkinTriangles& out, const NiPoint3& startOrigin,
                            const NiPoint3& startNormal, const NiPoint3& endOrigin,
                            const NiPoint3& endNormal) const
{
    const std::uint32_t triangles = GetTriangleCount();
    for (std::uint32_t t = 0; t < triangles; ++t) {
        // A pointer to the triangle's three corners, which lie next to each other in the array.
        const NiPoint3* v = &m_aVertices[3 * t];
        NiPoint3 centre;
        float r2;
        ShadowSkinTriangleBound(v, centre, r2);
        // A cheap rejection by distance from the start plane's origin. The limit is the sum of the
        // squares: r2 of 9 and a squared reach of 16 would allow a distance of 5, not 3 + 4 = 7.
        // BuildRingSlabs uses the same limit, and the two must agree to give the same sets.
        if (r2 + kSlabReachSquared < (centre - startOrigin).SqrLength())
            continue;
        // The index is added only when the slab test passes. Indices are appended to whatever the
        // set already holds, and a failed Add ends the build with a shorter set.
        if (ShadowSkinTriangleInSlab(ShadowSkinFrontOf(v, startOrigin, startNormal),
                                     ShadowSkinFrontOf(v, endOrigin, endNormal)) &&
            !out.m_aTriangles.Add(static_cast<std::int32_t>(3 * t)))
            return;
    }
}

void CShadowSkin::BuildRingSlabs(CShadowSkinTriangles* const* out, const NiPoint3* origins,
                                 const NiPoint3* normals, std::uint32_t count) const
{
    // A slab whose set could not grow takes no more, as BuildSlab stops.
    std::vector<bool> full(count, false);
    // Plane i ends slab i - 1 and starts slab i: its sides of a triangle's
    // corners are worked out once for the triangle (its number marks them).
    std::vector<unsigned> front(count);
    // ~0u marks a plane not yet worked out. It can never be a triangle number, as there are three
    // vertices to every triangle.
    std::vector<std::uint32_t> doneFor(count, ~0u);
    auto sides = [&](std::uint32_t plane, std::uint32_t t, const NiPoint3* v) -> unsigned {
        // The sides are computed on first use, so planes out of a triangle's reach cost no corner
        // tests.
        if (doneFor[plane] != t) {
            front[plane] = ShadowSkinFrontOf(v, origins[plane], normals[plane]);
            doneFor[plane] = t;
        }
        return front[plane];
    };
    // The plane origins by coordinate: a triangle's distances to all of them
    // in one tight loop (the same sums as NiPoint3's, in the same order).
    std::vector<float> originX(count), originY(count), originZ(count), distance2(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        originX[i] = origins[i].x;
        originY[i] = origins[i].y;
        originZ[i] = origins[i].z;
    }
    const std::uint32_t triangles = GetTriangleCount();
    for (std::uint32_t t = 0; t < triangles; ++t) {
        const NiPoint3* v = &m_aVertices[3 * t];
        NiPoint3 centre;
        float r2;
        ShadowSkinTriangleBound(v, centre, r2);
        // The triangle's own extent is the same for every slab, so the limit is formed once.
        const float reach = r2 + kSlabReachSquared;
        for (std::uint32_t i = 0; i < count; ++i) {
            const float dx = centre.x - originX[i];
            const float dy = centre.y - originY[i];
            const float dz = centre.z - originZ[i];
            distance2[i] = dx * dx + dy * dy + dz * dz;
        }
        for (std::uint32_t i = 0; i < count; ++i) {
            // The distance is taken to the start plane's origin alone, as in BuildSlab.
            if (reach < distance2[i] || full[i])
                continue;
            // The last slab closes the ring: with 4 planes, slab 3 lies between planes 3 and 0.
            const std::uint32_t next = i + 1 < count ? i + 1 : 0;
            if (ShadowSkinTriangleInSlab(sides(i, t, v), sides(next, t, v)) &&
                !out[i]->m_aTriangles.Add(static_cast<std::int32_t>(3 * t)))
                full[i] = true;
        }
    }
}

// The set is new and unowned when returned, so the caller should put it into a counted pointer. It
// refers back to this skin through SetSkin.
CShadowSkinTriangles* CShadowSkin::MakeWholeSet()
{
    auto* set = new CShadowSkinTriangles;
    set->SetSkin(this);
    const std::uint32_t triangles = GetTriangleCount();
    for (std::uint32_t t = 0; t < triangles; ++t)
        if (!set->m_aTriangles.Add(static_cast<std::int32_t>(3 * t)))
            break;
    return set;
}

// ---------------------------------------------------------------- cooked sets

std::string EncodeShadowSkinSets(const std::vector<const CShadowSkinTriangles*>& sets)
{
    std::string out;
    for (const CShadowSkinTriangles* set : sets) {
        // A null set is written like an empty one and comes back from DecodeShadowSkinSets as an
        // empty set, not as null. Sets {0, 3} and {} take 4 + 8 + 4 = 16 bytes, in the machine's
        // own byte order.
        const std::uint32_t count = set ? set->m_aTriangles.GetSize() : 0;
        out.append(reinterpret_cast<const char*>(&count), 4);
        if (count > 0)
            out.append(reinterpret_cast<const char*>(set->m_aTriangles.GetData()), std::size_t(count) * 4);
    }
    return out;
}

bool DecodeShadowSkinSets(const std::string& payload, CShadowSkin* skin, std::uint32_t setCount,
                          std::vector<CVoskRCPtr<CShadowSkinTriangles>>& sets, std::string& why)
{
    const std::uint32_t vertices = skin->m_aVertices.GetSize();
    std::size_t pos = 0;
    // Emptied at once and filled only at the very end, so any failure leaves the caller with no
    // sets and a reason in why.
    sets.clear();
    std::vector<CVoskRCPtr<CShadowSkinTriangles>> read;
    for (std::uint32_t i = 0; i < setCount; ++i) {
        std::uint32_t count = 0;
        // The subtraction cannot wrap, because pos only moves past bytes already known to be
        // there.
        if (payload.size() - pos < 4) {
            why = "cut short";
            return false;
        }
        std::memcpy(&count, payload.data() + pos, 4);
        pos += 4;
        // Dividing the bytes left avoids multiplying a count that has not been checked. With 10
        // bytes left there is room for 2 indices, so a count of 3 is refused.
        if (count > CVoskArray<std::int32_t>::kMaxCount || (payload.size() - pos) / 4 < count) {
            why = "damaged (counts)";
            return false;
        }
        CVoskRCPtr<CShadowSkinTriangles> set = new CShadowSkinTriangles;
        set->SetSkin(skin);
        // Inserting zeros gives the array its size; the indices are then copied over them.
        if (count > 0 && !set->m_aTriangles.Insert(0, count, 0)) {
            why = "no memory";
            return false;
        }
        if (count > 0)
            std::memcpy(set->m_aTriangles.GetData(), payload.data() + pos, std::size_t(count) * 4);
        pos += std::size_t(count) * 4;
        // All three corners must exist: with 9 vertices, 0, 3 and 6 pass, while 4 and 9 are
        // refused.
        for (std::int32_t t : set->m_aTriangles)
            if (t < 0 || t % 3 != 0 || std::uint32_t(t) + 2 >= vertices) {
                why = "damaged (triangle)";
                return false;
            }
        read.push_back(set);
    }
    // Bytes left over mean that the payload was not written for this number of sets.
    if (pos != payload.size()) {
        why = "damaged (size)";
        return false;
    }
    sets = std::move(read);
    return true;
}

// ---------------------------------------------------------------- record

NiVoskShadowSkinStreamable::NiVoskShadowSkinStreamable() = default;

NiVoskShadowSkinStreamable::~NiVoskShadowSkinStreamable() = default;

NiObject* NiVoskShadowSkinStreamable::CreateObject() { return new NiVoskShadowSkinStreamable(); }

void NiVoskShadowSkinStreamable::RegisterStreamable()
{
    NiStream::RegisterLoader("NiVoskShadowSkinStreamable", &NiVoskShadowSkinStreamable::CreateObject);
}

void NiVoskShadowSkinStreamable::ReadFromStream(NiStream& stream)
{
    NiAVObject::ReadFromStream(stream);
    // Everything from an earlier load goes first, so returning early leaves the arrays empty.
    m_aVertices.RemoveAll(true);
    m_aFirstSets.RemoveAll(true);
    m_aSecondSets.RemoveAll(true);
    const char* name = GetName() ? GetName() : "";
    std::int32_t marker = 0;
    // Another marker leaves the record empty without reporting an error from here.
    if (!stream.ReadArray(&marker, 1) || marker != kMarker)
        return;
    std::int32_t vertices = 0;
    if (!stream.ReadArray(&vertices, 1))
        return;
    if (vertices < 0 || static_cast<std::uint32_t>(vertices) > kMaxVertices) {
        stream.Fail(NiStream::ERROR_BAD_RECORD, "shadow skin '%s': bad vertex count %d", name, vertices);
        return;
    }
    // Read in pieces of at most kPiece vertices straight into the array: a
    // count past the data costs no more than one piece beyond the data.
    constexpr std::uint32_t kPiece = 1u << 20;
    // 2,500,000 vertices are read as two pieces of 1,048,576 and one of 402,848.
    for (std::uint32_t done = 0; done < static_cast<std::uint32_t>(vertices);) {
        const std::uint32_t left = static_cast<std::uint32_t>(vertices) - done;
        const std::uint32_t piece = left < kPiece ? left : kPiece;
        if (!m_aVertices.Insert(done, piece, NiPoint3(0.0f, 0.0f, 0.0f))) {
            stream.Fail(NiStream::ERROR_BAD_RECORD, "shadow skin '%s': no memory", name);
            return;
        }
        static_assert(sizeof(NiPoint3) == 3 * sizeof(float));
        if (!stream.Read(m_aVertices.GetData() + done,
                         piece * static_cast<std::uint32_t>(sizeof(NiPoint3)))) {
            // The piece just inserted holds zeros or partial data, so none of the vertices are
            // kept.
            m_aVertices.RemoveAll(true);
            return;
        }
        done += piece;
    }
    // The vertices were read as raw bytes. The file holds little-endian floats, so only a
    // big-endian machine has to swap them.
    if constexpr (std::endian::native == std::endian::big)
        for (NiPoint3& v : m_aVertices)
            v = NiPoint3(SwapFloat(v.x), SwapFloat(v.y), SwapFloat(v.z));
    std::int32_t chunks = 0;
    if (!stream.ReadArray(&chunks, 1))
        return;
    if (chunks < 0 ||
        static_cast<std::uint32_t>(chunks) > CVoskArray<CVoskRCPtr<CShadowSkinTriangles>>::kMaxCount) {
        stream.Fail(NiStream::ERROR_BAD_RECORD, "shadow skin '%s': bad chunk count %d", name, chunks);
        return;
    }
    // Reads one set, a count followed by its indices, and appends it to the given list. False
    // stops the loop over the chunks.
    auto readSet = [&](std::int32_t chunk, CVoskArray<CVoskRCPtr<CShadowSkinTriangles>>& sets) -> bool {
        std::int32_t count = 0;
        if (!stream.ReadArray(&count, 1))
            return false;
        if (count < 0 || static_cast<std::uint32_t>(count) > CVoskArray<std::int32_t>::kMaxCount) {
            stream.Fail(NiStream::ERROR_BAD_RECORD, "shadow skin '%s': chunk %d has a set of %d triangles",
                        name, chunk, count);
            return false;
        }
        // The set is not tied to a skin here, as SetSkin is not called.
        CVoskRCPtr<CShadowSkinTriangles> set = new CShadowSkinTriangles;
        if (count > 0) {
            // At most 65,535 indices: read straight into the set, then check.
            if (!set->m_aTriangles.Insert(0, static_cast<std::uint32_t>(count), 0) ||
                !stream.ReadArray(set->m_aTriangles.GetData(), static_cast<std::uint32_t>(count)))
                return false;
            for (std::int32_t index : set->m_aTriangles) {
                // Widened to 64 bits so that adding 2 to an index near the top of the range cannot
                // overflow.
                if (index < 0 || index % 3 != 0 || static_cast<std::int64_t>(index) + 2 >= vertices) {
                    stream.Fail(NiStream::ERROR_BAD_RECORD,
                                "shadow skin '%s': chunk %d names triangle index %d of %d vertices", name,
                                chunk, index, vertices);
                    return false;
                }
            }
        }
        return sets.Add(set) != nullptr;
    };
    // Each chunk stores its first set and then its second, the order WriteToStream uses. When the
    // first fails, the second is not read.
    for (std::int32_t c = 0; c < chunks; ++c)
        if (!readSet(c, m_aFirstSets) || !readSet(c, m_aSecondSets))
            break;
    if (!stream.HasFailed()) {
        // WriteToStream ends the record with the marker once more; reading it takes the stream
        // past the record.
        std::int32_t end = 0;
        stream.ReadArray(&end, 1);
    }
    // A failed load keeps nothing, so no set is left that refers to vertices no longer there.
    if (stream.HasFailed()) {
        m_aVertices.RemoveAll(true);
        m_aFirstSets.RemoveAll(true);
        m_aSecondSets.RemoveAll(true);
    }
}

void NiVoskShadowSkinStreamable::WriteToStream(NiStream& stream) const
{
    NiAVObject::WriteToStream(stream);
    stream.Write(kMarker);
    stream.Write(static_cast<std::int32_t>(m_aVertices.GetSize()));
    for (const NiPoint3& v : m_aVertices) {
        const float xyz[3] = {v.x, v.y, v.z};
        stream.WriteArray(xyz, 3);
    }
    // Chunks are written as pairs, so the shorter list decides: 3 first sets and 2 second sets
    // give 2 chunks.
    const std::uint32_t chunks =
        m_aFirstSets.GetSize() < m_aSecondSets.GetSize() ? m_aFirstSets.GetSize() : m_aSecondSets.GetSize();
    stream.Write(static_cast<std::int32_t>(chunks));
    for (std::uint32_t c = 0; c < chunks; ++c) {
        for (const CShadowSkinTriangles* set : {m_aFirstSets[c].Get(), m_aSecondSets[c].Get()}) {
            // A null set is written as a count of 0, which keeps the pairs in step for the reader.
            const std::uint32_t count = set ? set->m_aTriangles.GetSize() : 0;
            stream.Write(static_cast<std::int32_t>(count));
            if (count)
                stream.WriteArray(set->m_aTriangles.GetData(), count);
        }
    }
    stream.Write(kMarker);
}
