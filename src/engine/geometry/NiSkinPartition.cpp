// Skin partitions: record reading with its consistency checks, writing,
// comparison and the renderer purge on destruction.
#include "engine/geometry/NiSkinPartition.h"

#include "engine/core/NiStream.h"
#include "engine/render/NiRenderer.h"

#include <cstring>

// Keeps a skin cut into partitions, each owning its arrays of bones, vertices, weights and
// triangles, and moves them to and from scene files. ReadFromStream grows the partition array
// while ReadPartition fills one entry at a time and checks its local indices; WriteToStream emits
// the fields in that same order. Array lengths are derived from the partition's counts, so counts
// and arrays have to change together. Two limit methods report how many vertices and bones the
// partitions call for.
NiImplementTypeRecord(NiSkinPartition, NiObject);

namespace {

// Moves the arrays and counts of one partition into an empty one.
void MovePartition(NiSkinPartition::Partition& to, NiSkinPartition::Partition& from)
{
    // The target must be empty, since its pointers are overwritten without being freed.
    to.m_pusBones = from.m_pusBones;
    to.m_pfWeights = from.m_pfWeights;
    to.m_pusVertexMap = from.m_pusVertexMap;
    to.m_pucBonePalette = from.m_pucBonePalette;
    to.m_pusTriangles = from.m_pusTriangles;
    to.m_pusStripLengths = from.m_pusStripLengths;
    to.m_usVertices = from.m_usVertices;
    to.m_usTriangles = from.m_usTriangles;
    to.m_usBones = from.m_usBones;
    to.m_usStrips = from.m_usStrips;
    to.m_usBonesPerVertex = from.m_usBonesPerVertex;
    // Clearing the source keeps its destructor from freeing arrays that now belong to the target.
    // Its counts stay, which does no harm because the destructor uses only the pointers.
    from.m_pusBones = nullptr;
    from.m_pfWeights = nullptr;
    from.m_pusVertexMap = nullptr;
    from.m_pucBonePalette = nullptr;
    from.m_pusTriangles = nullptr;
    from.m_pusStripLengths = nullptr;
}

template <class T>
bool SameArray(const T* a, const T* b, std::uint32_t count)
{
    // With no elements the sides are equal, even if one pointer is null and the other is not.
    if (count == 0)
        return true;
    if (!a || !b)
        return a == b;
    // Bytes are compared, so floats match by bit pattern: 0.0 and -0.0 count as different.
    return std::memcmp(a, b, count * sizeof(T)) == 0;
}

} // namespace

// ---------------------------------------------------------------------------
// Partition

NiSkinPartition::Partition::Partition()
    : m_pusBones(nullptr), m_pfWeights(nullptr), m_pusVertexMap(nullptr), m_pucBonePalette(nullptr),
      m_pusTriangles(nullptr), m_pusStripLengths(nullptr), m_usVertices(0), m_usTriangles(0), m_usBones(0),
      m_usStrips(0), m_usBonesPerVertex(0)
{
}

NiSkinPartition::Partition::~Partition()
{
    delete[] m_pusBones;
    delete[] m_pfWeights;
    delete[] m_pusVertexMap;
    delete[] m_pucBonePalette;
    delete[] m_pusTriangles;
    delete[] m_pusStripLengths;
}

// Gives the number of indices in m_pusTriangles. A plain list has three per triangle, so 10
// triangles give 30; with strips the lengths are summed, so strips of 5 and 4 give 9 and
// m_usTriangles is not consulted.
std::uint32_t NiSkinPartition::Partition::GetTriangleEntryCount() const
{
    if (m_usStrips == 0)
        return std::uint32_t(m_usTriangles) * 3;
    std::uint32_t total = 0;
    if (m_pusStripLengths) {
        for (unsigned int i = 0; i < m_usStrips; ++i)
            total += m_pusStripLengths[i];
    }
    return total;
}

// ---------------------------------------------------------------------------
// NiSkinPartition

NiSkinPartition::NiSkinPartition() : m_uiPartitionCount(0), m_pkPartitions(nullptr) {}

NiSkinPartition::~NiSkinPartition()
{
    // The purge comes before the arrays are freed, so renderers are called while the partitions
    // still exist.
    NiRenderer::ForEachRenderer([this](NiRenderer* renderer) { renderer->PurgeSkinPartition(this); });
    delete[] m_pkPartitions;
}

NiObject* NiSkinPartition::CreateObject() { return new NiSkinPartition; }

NiSkinPartition::Partition* NiSkinPartition::CreatePartitions(std::uint32_t count)
{
    // Pointers returned by an earlier call become invalid here. A count of 0 empties the object
    // and returns null.
    delete[] m_pkPartitions;
    m_pkPartitions = count ? new Partition[count] : nullptr;
    m_uiPartitionCount = count;
    return m_pkPartitions;
}

std::uint32_t NiSkinPartition::GetVertexLimit() const
{
    std::uint32_t limit = 0;
    for (std::uint32_t p = 0; p < m_uiPartitionCount; ++p) {
        const Partition& part = m_pkPartitions[p];
        if (!part.m_pusVertexMap)
            continue;
        for (unsigned int i = 0; i < part.m_usVertices; ++i) {
            // Maps of {4, 9} and {2, 7} raise the limit to 5, then 10, and leave it there. Index
            // 65535 gives 65536, which needs more than 16 bits.
            if (part.m_pusVertexMap[i] >= limit)
                limit = std::uint32_t(part.m_pusVertexMap[i]) + 1;
        }
    }
    return limit;
}

// Works as GetVertexLimit does, over the bone lists: a highest bone of 17 gives 18, the fewest
// bones a skin can have to satisfy these partitions. 0 means that no bone is named.
std::uint32_t NiSkinPartition::GetBoneLimit() const
{
    std::uint32_t limit = 0;
    for (std::uint32_t p = 0; p < m_uiPartitionCount; ++p) {
        const Partition& part = m_pkPartitions[p];
        if (!part.m_pusBones)
            continue;
        for (unsigned int i = 0; i < part.m_usBones; ++i) {
            if (part.m_pusBones[i] >= limit)
                limit = std::uint32_t(part.m_pusBones[i]) + 1;
        }
    }
    return limit;
}

bool NiSkinPartition::ReadPartition(NiStream& stream, Partition& part)
{
    stream.Read(part.m_usVertices);
    stream.Read(part.m_usTriangles);
    stream.Read(part.m_usBones);
    stream.Read(part.m_usStrips);
    stream.Read(part.m_usBonesPerVertex);
    part.m_pusBones = stream.ReadNewArray<std::uint16_t>(part.m_usBones);
    part.m_pusVertexMap = stream.ReadNewArray<std::uint16_t>(part.m_usVertices);
    part.m_pfWeights = stream.ReadNewArray<float>(part.GetWeightCount());
    if (part.m_usStrips > 0)
        part.m_pusStripLengths = stream.ReadNewArray<std::uint16_t>(part.m_usStrips);
    // The strip lengths must have arrived before the entry count is summed from them.
    if (stream.HasFailed())
        return false;
    const std::uint32_t entries = part.GetTriangleEntryCount();
    part.m_pusTriangles = stream.ReadNewArray<std::uint16_t>(entries);
    std::uint8_t hasPalette = 0;
    stream.Read(hasPalette);
    if (hasPalette)
        part.m_pucBonePalette = stream.ReadNewArray<std::uint8_t>(part.GetWeightCount());
    if (stream.HasFailed())
        return false;

    // Triangles name partition vertices and the palette names the
    // partition's bones; anything else would send a renderer out of bounds.
    for (std::uint32_t i = 0; i < entries; ++i) {
        // With 30 vertices, entries 0 to 29 pass. The values in the vertex map and bone list are
        // not tested here; GetVertexLimit and GetBoneLimit report how far they reach.
        if (part.m_pusTriangles[i] >= part.m_usVertices) {
            stream.Fail(NiStream::ERROR_BAD_RECORD,
                        "skin partition: triangle entry %u names vertex %u of a partition of %u vertices", i,
                        part.m_pusTriangles[i], part.m_usVertices);
            return false;
        }
    }
    if (part.m_pucBonePalette) {
        const std::uint32_t count = part.GetWeightCount();
        for (std::uint32_t i = 0; i < count; ++i) {
            // Palette entries are positions in this partition's own bone list, so with 18 bones
            // the highest allowed is 17.
            if (part.m_pucBonePalette[i] >= part.m_usBones) {
                stream.Fail(NiStream::ERROR_BAD_RECORD,
                            "skin partition: bone palette entry %u names bone %u of a partition of %u bones",
                            i, part.m_pucBonePalette[i], part.m_usBones);
                return false;
            }
        }
    }
    return true;
}

void NiSkinPartition::ReadFromStream(NiStream& stream)
{
    NiObject::ReadFromStream(stream);
    std::uint32_t count = 0;
    stream.Read(count);
    if (stream.HasFailed() || count == 0)
        return;

    // Grow as partitions arrive: a corrupt count fails at the end of the file
    // without reserving memory for partitions that are not there.
    std::uint32_t capacity = count < 64 ? count : 64;
    Partition* parts = new Partition[capacity];
    std::uint32_t have = 0;
    while (have < count) {
        if (have == capacity) {
            // Doubles until half of count is passed, then takes count itself: 200 partitions go
            // 64, 128, 200. Doubling no further than that means the capacity can neither overflow
            // nor overshoot.
            std::uint32_t grown = capacity > count / 2 ? count : capacity * 2;
            Partition* bigger = new Partition[grown];
            for (std::uint32_t i = 0; i < have; ++i)
                MovePartition(bigger[i], parts[i]);
            delete[] parts;
            parts = bigger;
            capacity = grown;
        }
        // The partition is counted before its result is known, so one that fails halfway stays
        // within the count.
        if (!ReadPartition(stream, parts[have++]))
            break;
    }
    // Reached after a failure too: the object takes over what was read, so its destructor frees
    // it, and the stream carries the error.
    m_pkPartitions = parts;
    m_uiPartitionCount = have;
}

void NiSkinPartition::WriteToStream(NiStream& stream) const
{
    NiObject::WriteToStream(stream);
    stream.Write(m_uiPartitionCount);
    for (std::uint32_t p = 0; p < m_uiPartitionCount; ++p) {
        const Partition& part = m_pkPartitions[p];
        stream.Write(part.m_usVertices);
        stream.Write(part.m_usTriangles);
        stream.Write(part.m_usBones);
        stream.Write(part.m_usStrips);
        stream.Write(part.m_usBonesPerVertex);
        const std::uint32_t weights = part.GetWeightCount();
        const std::uint32_t entries = part.GetTriangleEntryCount();
        // Tested before this partition's arrays are written, because their lengths come from the
        // counts and not from the pointers. The palette is left out because it is optional.
        if ((part.m_usBones && !part.m_pusBones) || (part.m_usVertices && !part.m_pusVertexMap) ||
            (weights && !part.m_pfWeights) || (part.m_usStrips && !part.m_pusStripLengths) ||
            (entries && !part.m_pusTriangles)) {
            stream.Fail(NiStream::ERROR_CANNOT_SAVE, "skin partition %u lacks an array its counts call for",
                        p);
            return;
        }
        stream.WriteArray(part.m_pusBones, part.m_usBones);
        stream.WriteArray(part.m_pusVertexMap, part.m_usVertices);
        stream.WriteArray(part.m_pfWeights, weights);
        if (part.m_usStrips > 0)
            stream.WriteArray(part.m_pusStripLengths, part.m_usStrips);
        stream.WriteArray(part.m_pusTriangles, entries);
        // This byte tells the reader whether a palette follows, as none of the counts does.
        stream.Write(static_cast<std::uint8_t>(part.m_pucBonePalette ? 1 : 0));
        if (part.m_pucBonePalette)
            stream.WriteArray(part.m_pucBonePalette, weights);
    }
}

bool NiSkinPartition::IsSameAs(const NiObject* other) const
{
    if (!NiObject::IsSameAs(other))
        return false;
    const NiSkinPartition* skin = static_cast<const NiSkinPartition*>(other);
    if (m_uiPartitionCount != skin->m_uiPartitionCount)
        return false;
    // Partitions are matched by position, so the same ones in another order make the objects
    // differ.
    for (std::uint32_t p = 0; p < m_uiPartitionCount; ++p) {
        const Partition& a = m_pkPartitions[p];
        const Partition& b = skin->m_pkPartitions[p];
        // Counts come first because they give the array lengths; one side's lengths may be applied
        // to the other's arrays only once they agree.
        if (a.m_usVertices != b.m_usVertices || a.m_usTriangles != b.m_usTriangles ||
            a.m_usBones != b.m_usBones || a.m_usStrips != b.m_usStrips ||
            a.m_usBonesPerVertex != b.m_usBonesPerVertex)
            return false;
        const std::uint32_t weights = a.GetWeightCount();
        if (!SameArray(a.m_pusBones, b.m_pusBones, a.m_usBones) ||
            !SameArray(a.m_pusVertexMap, b.m_pusVertexMap, a.m_usVertices) ||
            !SameArray(a.m_pfWeights, b.m_pfWeights, weights) ||
            !SameArray(a.m_pusStripLengths, b.m_pusStripLengths, a.m_usStrips))
            return false;
        const std::uint32_t entries = a.GetTriangleEntryCount();
        if (entries != b.GetTriangleEntryCount() || !SameArray(a.m_pusTriangles, b.m_pusTriangles, entries))
            return false;
        if ((a.m_pucBonePalette == nullptr) != (b.m_pucBonePalette == nullptr))
            return false;
        if (a.m_pucBonePalette && !SameArray(a.m_pucBonePalette, b.m_pucBonePalette, weights))
            return false;
    }
    return true;
}
