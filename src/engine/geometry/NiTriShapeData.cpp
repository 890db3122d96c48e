// Indexed triangle lists: smooth normals with shared-normal groups, the
// group pool, list replacement, the checked scene-file record, comparison
// and debug lines.
#include "engine/geometry/NiTriShapeData.h"

#include "engine/core/NiStream.h"

#include <cstring>

// Holds an owned index list and optional shared-normal groups, one per vertex, whose index lists
// are carved out of a chain of pool blocks. Reading checks indices against the vertex count before
// the data is used, and ComputeNormals then sums unit face normals into the corners and their
// groups. The list length is kept beside the triangle count and must stay three times as large.
NiImplementTypeRecord(NiTriShapeData, NiTriBasedGeomData);

NiTriShapeData::NiTriShapeData()
    : m_uiTriListLength(0), m_pusTriList(nullptr), m_pkSharedNormals(nullptr), m_usSharedNormalsCount(0),
      m_pkSharedNormalsPool(nullptr)
{
}

NiTriShapeData::NiTriShapeData(std::uint16_t vertices, NiPoint3* positions, NiPoint3* normals,
                               NiColorA* colors, NiPoint2* textures, std::uint16_t triangles,
                               std::uint16_t* list)
    : NiTriBasedGeomData(vertices, positions, normals, colors, textures, triangles),
      m_uiTriListLength(3u * triangles), m_pusTriList(list), m_pkSharedNormals(nullptr),
      m_usSharedNormalsCount(0), m_pkSharedNormalsPool(nullptr)
{
}

NiTriShapeData::~NiTriShapeData()
{
    delete[] m_pusTriList;
    m_pusTriList = nullptr;
    FreeSharedNormals();
}

NiObject* NiTriShapeData::CreateObject() { return new NiTriShapeData; }

void NiTriShapeData::FreeSharedNormals()
{
    // The groups' index pointers lead into these blocks, so they are not freed one by one, and the
    // group array has to go together with the pool.
    while (NiSharedNormalBlock* block = m_pkSharedNormalsPool) {
        m_pkSharedNormalsPool = block->m_pkNext;
        delete[] block->m_pusArray;
        delete block;
    }
    delete[] m_pkSharedNormals;
    m_pkSharedNormals = nullptr;
    m_usSharedNormalsCount = 0;
}

void NiTriShapeData::PushPoolBlock(std::uint32_t capacity)
{
    NiSharedNormalBlock* block = new NiSharedNormalBlock;
    block->m_pusArray = new std::uint16_t[capacity];
    block->m_pusNextFree = block->m_pusArray;
    block->m_uiCapacity = capacity;
    block->m_uiFree = capacity;
    block->m_pkNext = m_pkSharedNormalsPool;
    m_pkSharedNormalsPool = block;
}

std::uint16_t* NiTriShapeData::TakePoolEntries(std::uint32_t count)
{
    NiSharedNormalBlock* block = m_pkSharedNormalsPool;
    // The first block with room serves the request, searching from the newest. Entries are not
    // returned singly; they go when the whole pool is freed.
    while (block && block->m_uiFree < count)
        block = block->m_pkNext;
    if (!block) {
        // Twice the newest block, so a data object needs few blocks.
        std::uint32_t capacity = m_pkSharedNormalsPool ? 2 * m_pkSharedNormalsPool->m_uiCapacity : 0;
        // With a newest block of 10 entries and no room anywhere, a request for 12 makes a block
        // of 20 and a request for 50 makes one of 50. An empty pool gets exactly the count asked
        // for.
        PushPoolBlock(capacity < count ? count : capacity);
        block = m_pkSharedNormalsPool;
    }
    std::uint16_t* entries = block->m_pusNextFree;
    block->m_pusNextFree += count;
    block->m_uiFree -= count;
    return entries;
}

// ---------------------------------------------------------------------------
// Triangles

void NiTriShapeData::SetActiveTriangleCount(std::uint16_t) {}

// The setter above ignores its argument, so for this class every triangle is active.
std::uint16_t NiTriShapeData::GetActiveTriangleCount() const { return m_usTriangles; }

void NiTriShapeData::GetTriangleIndices(std::uint16_t t, std::uint16_t& i0, std::uint16_t& i1,
                                        std::uint16_t& i2) const
{
    // Neither t nor the list pointer is checked, so the caller must have a list and a t below the
    // triangle count.
    const std::uint16_t* corner = m_pusTriList + 3u * t;
    i0 = corner[0];
    i1 = corner[1];
    i2 = corner[2];
}

void NiTriShapeData::GetIndexList(std::uint16_t& count, const std::uint16_t*& stripLengths,
                                  const std::uint16_t*& list, std::uint32_t& indexCount) const
{
    count = m_usTriangles;
    stripLengths = nullptr;
    list = m_pusTriList;
    indexCount = 3u * m_usTriangles;
}

void NiTriShapeData::ReplaceTriangles(std::uint16_t triangles, std::uint16_t* list)
{
    // The same array may come back with a new count, for example after being shortened in place,
    // and must then survive.
    if (m_pusTriList != list)
        delete[] m_pusTriList;
    SetTriangles(triangles, list);
}

void NiTriShapeData::SetTriangles(std::uint16_t triangles, std::uint16_t* list)
{
    // The old pointer is simply overwritten, so whoever calls this directly must already have
    // dealt with the old list.
    m_usTriangles = triangles;
    m_pusTriList = list;
    // The length needs 32 bits: 65535 triangles have 196605 indices.
    m_uiTriListLength = 3u * triangles;
}

std::uint32_t NiTriShapeData::GetDataSize() const
{
    return NiGeometryData::GetDataSize() + 2 * m_uiTriListLength + 2;
}

void NiTriShapeData::ComputeNormals()
{
    // The loops below only add to the normals, so they depend on this call providing a cleared
    // array.
    CreateNormals(true);
    const NiPoint3* p = m_pkVertex;
    NiPoint3* normals = m_pkNormal;
    if (p && m_pusTriList) {
        // Never past the list, whatever the active count.
        std::uint32_t triangles = GetActiveTriangleCount();
        if (triangles > m_uiTriListLength / 3)
            triangles = m_uiTriListLength / 3;
        // Groups are looked up by vertex index, so they are used only when there is exactly one
        // per vertex. Otherwise the normals are computed without them.
        const NiSharedNormalGroup* groups =
            m_pkSharedNormals && m_usSharedNormalsCount == m_usVertices ? m_pkSharedNormals : nullptr;
        // Face normals a block at a time: the blocks' square roots and
        // divisions do not wait on the sums.
        constexpr std::uint32_t BLOCK = 128;
        NiPoint3 faces[BLOCK];
        for (std::uint32_t first = 0; first < triangles; first += BLOCK) {
            // The last block may be short: 300 triangles are handled as 128, 128 and 44.
            const std::uint32_t count = triangles - first < BLOCK ? triangles - first : BLOCK;
            const std::uint16_t* corner = m_pusTriList + 3 * first;
            for (std::uint32_t i = 0; i < count; ++i, corner += 3) {
                const NiPoint3& p0 = p[corner[0]];
                const NiPoint3& p1 = p[corner[1]];
                const NiPoint3& p2 = p[corner[2]];
                // Unit face normals: every face counts the same, whatever its area.
                faces[i] = (p1 - p0).Cross(p2 - p1);
                UnitizeFace(faces[i]);
            }
            corner = m_pusTriList + 3 * first;
            for (std::uint32_t i = 0; i < count; ++i, corner += 3) {
                // A triangle with no area has a zero normal here and so adds nothing to its
                // corners.
                const NiPoint3& n = faces[i];
                normals[corner[0]] += n;
                normals[corner[1]] += n;
                normals[corner[2]] += n;
                if (groups) {
                    // The corner itself has already received n, so a group that listed its own
                    // vertex would count the face twice for it.
                    for (unsigned int k = 0; k < 3; ++k) {
                        const NiSharedNormalGroup& group = groups[corner[k]];
                        // Groups were checked against the vertex count they
                        // were read with; the arrays may have been replaced since.
                        for (unsigned int j = group.m_usCount; j-- > 0;) {
                            if (group.m_pusIndices[j] < m_usVertices)
                                normals[group.m_pusIndices[j]] += n;
                        }
                    }
                }
            }
        }
    }
    std::uint16_t active = GetActiveVertexCount();
    // Only the active vertices are normalised, and never more than the array holds. Normals beyond
    // the active count keep their raw sums.
    NiPoint3::NormalizeArray(normals, active < m_usVertices ? active : m_usVertices, sizeof(NiPoint3));
    MarkChanged(NORMAL_MASK);
}

// ---------------------------------------------------------------------------
// Scene-file record

void NiTriShapeData::ReadSharedNormals(NiStream& stream)
{
    std::uint16_t groups = 0;
    stream.Read(groups);
    if (groups == 0 || stream.HasFailed())
        return;
    // The parentheses zero the groups, so if reading stops early the remaining ones are empty with
    // null indices.
    m_pkSharedNormals = new NiSharedNormalGroup[groups]();
    m_usSharedNormalsCount = groups;
    // One entry per group is only a starting size. With 4 groups of 3 indices each, the first fits
    // the block of 4 and the second makes TakePoolEntries add a block of 8.
    PushPoolBlock(groups);
    for (unsigned int g = 0; g < groups; ++g) {
        std::uint16_t count = 0;
        stream.Read(count);
        if (stream.HasFailed())
            return;
        // An empty group keeps its null index pointer and takes nothing from the pool.
        if (count == 0)
            continue;
        std::uint16_t* entries = TakePoolEntries(count);
        if (!stream.ReadArray(entries, count))
            return;
        for (unsigned int k = 0; k < count; ++k) {
            if (entries[k] >= m_usVertices) {
                stream.Fail(NiStream::ERROR_BAD_RECORD, "%s: shared-normal group %u names vertex %hu of %hu",
                            GetTypeRecord()->m_pcName, g, entries[k], m_usVertices);
                return;
            }
        }
        // The group is filled in only after all its indices have passed, so a rejected one stays
        // empty.
        m_pkSharedNormals[g].m_usCount = count;
        m_pkSharedNormals[g].m_pusIndices = entries;
    }
}

void NiTriShapeData::ReadFromStream(NiStream& stream)
{
    // The base part comes first because the checks below need its vertex and triangle counts.
    NiTriBasedGeomData::ReadFromStream(stream);
    // Whatever the object held before is dropped, so reading into a used object neither leaks the
    // old list nor mixes old groups with new data.
    delete[] m_pusTriList;
    m_pusTriList = nullptr;
    FreeSharedNormals();

    stream.Read(m_uiTriListLength);
    if (stream.HasFailed())
        return;
    // The stored length is redundant and serves as a check: 12 triangles must come with 36
    // indices.
    if (m_uiTriListLength != 3u * m_usTriangles) {
        stream.Fail(NiStream::ERROR_BAD_RECORD, "%s: a list of %u indices for %hu triangles",
                    GetTypeRecord()->m_pcName, m_uiTriListLength, m_usTriangles);
        return;
    }
    if (m_uiTriListLength > 0) {
        m_pusTriList = stream.ReadNewArray<std::uint16_t>(m_uiTriListLength);
        if (!m_pusTriList)
            return;
        for (std::uint32_t i = 0; i < m_uiTriListLength; ++i) {
            // ComputeNormals indexes the vertex arrays without a test of its own, so an index
            // equal to or above the vertex count has to be refused here. Dividing i by 3 gives the
            // triangle for the message.
            if (m_pusTriList[i] >= m_usVertices) {
                stream.Fail(NiStream::ERROR_BAD_RECORD, "%s: triangle %u names vertex %hu of %hu",
                            GetTypeRecord()->m_pcName, i / 3, m_pusTriList[i], m_usVertices);
                return;
            }
        }
    }
    ReadSharedNormals(stream);
}

void NiTriShapeData::WriteToStream(NiStream& stream) const
{
    NiTriBasedGeomData::WriteToStream(stream);
    std::uint32_t length = m_pusTriList ? m_uiTriListLength : 0;
    stream.Write(length);
    if (length)
        stream.WriteArray(m_pusTriList, length);
    std::uint16_t groups = m_pkSharedNormals ? m_usSharedNormalsCount : 0;
    stream.Write(groups);
    for (unsigned int g = 0; g < groups; ++g) {
        const NiSharedNormalGroup& group = m_pkSharedNormals[g];
        // A group without indices is written as a bare zero count, which is the form the reader
        // skips.
        std::uint16_t count = group.m_pusIndices ? group.m_usCount : 0;
        stream.Write(count);
        if (count)
            stream.WriteArray(group.m_pusIndices, count);
    }
}

// ---------------------------------------------------------------------------
// Comparison and debug lines

bool NiTriShapeData::IsSameAs(const NiObject* other) const
{
    if (!NiTriBasedGeomData::IsSameAs(other))
        return false;
    const NiTriShapeData* data = static_cast<const NiTriShapeData*>(other);
    if (m_uiTriListLength != data->m_uiTriListLength)
        return false;
    // Two objects without lists are equal, and one with a list never equals one without. This also
    // keeps null pointers away from memcmp.
    if (!m_pusTriList || !data->m_pusTriList)
        return !m_pusTriList && !data->m_pusTriList;
    // Indices are compared in stored order, two bytes each, so the same triangles listed in
    // another order count as different.
    return std::memcmp(m_pusTriList, data->m_pusTriList, std::size_t(m_uiTriListLength) * 2) == 0;
}

void NiTriShapeData::AppendDebugStrings(NiTArray<char*>& strings) const
{
    NiTriBasedGeomData::AppendDebugStrings(strings);
    NiAppendDebugString(strings, "--- %s ---", ms_kTypeRecord.m_pcName);
    NiAppendDebugString(strings, "%s = %u", "m_uiTriListLength", m_uiTriListLength);
    NiAppendDebugString(strings, "%s = %p", "m_pusTriList", static_cast<const void*>(m_pusTriList));
}
