// Indexed strips: triangle lookup, normals, strip replacement, the checked
// scene-file record, comparison and debug lines.
#include "engine/geometry/NiTriStripsData.h"

#include "engine/core/NiStream.h"

#include <cstring>

// Stores triangles as strips of vertex indices packed end to end, and finds triangle t by counting
// through the strip lengths. The last position found is remembered, so a change of strips has to
// reset it. The arrays belong to this object: constructor, stream reading and ReplaceStrips put
// them in place, and the destructor frees them. The triangle count is held apart from the lengths,
// and both reading and writing check that the two agree.
NiImplementTypeRecord(NiTriStripsData, NiTriBasedGeomData);

NiTriStripsData::NiTriStripsData()
    : m_usStrips(0), m_pusStripLengths(nullptr), m_pusStripLists(nullptr), m_uiLastTriangle(NO_TRIANGLE),
      m_uiLookupStrip(0), m_uiLookupStart(0), m_uiLookupLocal(0)
{
}

NiTriStripsData::NiTriStripsData(std::uint16_t vertices, NiPoint3* positions, NiPoint3* normals,
                                 NiColorA* colors, NiPoint2* textures, std::uint16_t triangles,
                                 std::uint16_t strips, std::uint16_t* lengths, std::uint16_t* lists)
    : NiTriBasedGeomData(vertices, positions, normals, colors, textures, triangles), m_usStrips(strips),
      m_pusStripLengths(lengths), m_pusStripLists(lists), m_uiLastTriangle(NO_TRIANGLE), m_uiLookupStrip(0),
      m_uiLookupStart(0), m_uiLookupLocal(0)
{
}

NiTriStripsData::~NiTriStripsData()
{
    delete[] m_pusStripLengths;
    delete[] m_pusStripLists;
}

NiObject* NiTriStripsData::CreateObject() { return new NiTriStripsData; }

std::uint32_t NiTriStripsData::GetStripListLength() const
{
    // The sum needs 32 bits: two strips of 40000 entries make 80000, more than a 16-bit count
    // holds.
    std::uint32_t total = 0;
    if (m_pusStripLengths) {
        for (unsigned int s = 0; s < m_usStrips; ++s)
            total += m_pusStripLengths[s];
    }
    return total;
}

void NiTriStripsData::ReplaceStrips(std::uint16_t strips, std::uint16_t* lengths, std::uint16_t* lists)
{
    // A caller may edit an array in place and pass the same pointer back, so only an array that is
    // really replaced is freed. Call SetTriangleCount afterwards: strips of 5 and 4 entries hold 3
    // + 2 = 5 triangles, and WriteToStream refuses any other count.
    if (m_pusStripLengths != lengths)
        delete[] m_pusStripLengths;
    if (m_pusStripLists != lists)
        delete[] m_pusStripLists;
    m_usStrips = strips;
    m_pusStripLengths = lengths;
    m_pusStripLists = lists;
    ResetLookup();
}

// ---------------------------------------------------------------------------
// Triangles

void NiTriStripsData::SetActiveTriangleCount(std::uint16_t) {}

std::uint16_t NiTriStripsData::GetActiveTriangleCount() const { return m_usTriangles; }

// Skips whole strips until local, the triangle's number within its strip, fits. With lengths 5, 2
// and 4, t = 3 passes 3 triangles, then none, and lands in strip 2 at start 7, local 0, giving
// entries 7, 8, 9. Then t = 4 resumes there with local 1 and, being odd, gives entries 9, 8, 10.
// Although const, a call writes the lookup fields, so calls on one object must not overlap between
// threads.
void NiTriStripsData::GetTriangleIndices(std::uint16_t t, std::uint16_t& i0, std::uint16_t& i1,
                                         std::uint16_t& i2) const
{
    std::uint32_t strip, start, local;
    // The NO_TRIANGLE test matters for t = 0: 0xFFFFFFFF + 1 wraps to 0 in 32 bits, so a reset
    // lookup would otherwise pass for a match and its stale position would be used.
    if (m_uiLastTriangle != NO_TRIANGLE && t == m_uiLastTriangle + 1) {
        strip = m_uiLookupStrip;
        start = m_uiLookupStart;
        local = m_uiLookupLocal + 1;
    } else {
        strip = 0;
        start = 0;
        local = t;
    }
    // A strip of fewer than 3 entries holds no triangle.
    for (;;) {
        if (strip >= m_usStrips || !m_pusStripLengths || !m_pusStripLists) {
            // Past the last strip: no such triangle.
            i0 = i1 = i2 = 0;
            ResetLookup();
            return;
        }
        const std::uint32_t length = m_pusStripLengths[strip];
        const std::uint32_t triangles = length > 2 ? length - 2 : 0;
        if (local < triangles)
            break;
        // The resumed position may lie just past the end of its strip; this step then carries it
        // on to the next strip that holds a triangle.
        local -= triangles;
        start += length;
        ++strip;
    }
    const std::uint16_t* s = m_pusStripLists + start;
    if (local & 1) {
        i0 = s[local + 1];
        i1 = s[local];
    } else {
        i0 = s[local];
        i1 = s[local + 1];
    }
    i2 = s[local + 2];
    m_uiLastTriangle = t;
    m_uiLookupStrip = strip;
    m_uiLookupStart = start;
    m_uiLookupLocal = local;
}

void NiTriStripsData::GetIndexList(std::uint16_t& count, const std::uint16_t*& stripLengths,
                                   const std::uint16_t*& list, std::uint32_t& indexCount) const
{
    // The pointers are lent: they hold until ReplaceStrips, a new read or the destructor frees the
    // arrays.
    count = m_usStrips;
    stripLengths = m_pusStripLengths;
    list = m_pusStripLists;
    indexCount = GetStripListLength();
}

std::uint32_t NiTriStripsData::GetDataSize() const
{
    std::uint32_t size = NiGeometryData::GetDataSize() + 2;
    // Strips of 5 and 4 entries add 16 and 14; without a length array the strips add nothing.
    if (m_pusStripLengths) {
        for (unsigned int s = 0; s < m_usStrips; ++s)
            size += 2u * m_pusStripLengths[s] + 6;
    }
    return size;
}

void NiTriStripsData::ComputeNormals()
{
    CreateNormals(true);
    const NiPoint3* p = m_pkVertex;
    NiPoint3* normals = m_pkNormal;
    if (p && m_pusStripLengths && m_pusStripLists) {
        const std::uint16_t* s = m_pusStripLists;
        for (unsigned int strip = 0; strip < m_usStrips; ++strip) {
            const std::uint32_t length = m_pusStripLengths[strip];
            for (std::uint32_t j = 2; j < length; ++j) {
                const std::uint16_t a = s[j - 2];
                // Triangle j - 2 is odd exactly when j is. For odd ones the corners become s[j -
                // 2], s[j], s[j - 1], a rotation of the order GetTriangleIndices gives, so the
                // normals face the same side. Each unit normal counts equally, whatever the
                // triangle's area.
                const std::uint16_t b = j & 1 ? s[j] : s[j - 1];
                const std::uint16_t c = j & 1 ? s[j - 1] : s[j];
                NiPoint3 n = (p[b] - p[a]).Cross(p[c] - p[b]);
                n.UnitizeFast();
                normals[a] += n;
                normals[b] += n;
                normals[c] += n;
            }
            s += length;
        }
    }
    NiPoint3::NormalizeArray(normals, m_usVertices, sizeof(NiPoint3));
    MarkChanged(NORMAL_MASK);
}

// ---------------------------------------------------------------------------
// Scene-file record

void NiTriStripsData::ReadFromStream(NiStream& stream)
{
    NiTriBasedGeomData::ReadFromStream(stream);
    delete[] m_pusStripLengths;
    delete[] m_pusStripLists;
    // Cleared before anything can fail, so that an early return leaves no freed pointer for the
    // destructor to delete again.
    m_pusStripLengths = nullptr;
    m_pusStripLists = nullptr;
    ResetLookup();
    stream.Read(m_usStrips);
    if (stream.HasFailed())
        return;
    // The lists hold T + 2 x S entries (counted in 32 bits), which the
    // strips' lengths must add up to.
    const std::uint32_t expected = m_usTriangles + 2u * m_usStrips;
    if (m_usStrips == 0) {
        if (m_usTriangles != 0)
            stream.Fail(NiStream::ERROR_BAD_RECORD, "%s: %hu triangles without strips",
                        GetTypeRecord()->m_pcName, m_usTriangles);
        return;
    }
    m_pusStripLengths = stream.ReadNewArray<std::uint16_t>(m_usStrips);
    if (!m_pusStripLengths)
        return;
    const std::uint32_t total = GetStripListLength();
    if (total != expected) {
        stream.Fail(NiStream::ERROR_BAD_RECORD,
                    "%s: strip lengths add up to %u entries, not %u for %hu triangles",
                    GetTypeRecord()->m_pcName, total, expected, m_usTriangles);
        return;
    }
    m_pusStripLists = stream.ReadNewArray<std::uint16_t>(total);
    if (!m_pusStripLists)
        return;
    // ComputeNormals and the corner lookups index the vertex arrays with these entries unchecked,
    // so an entry out of range has to be caught here.
    for (std::uint32_t i = 0; i < total; ++i) {
        if (m_pusStripLists[i] >= m_usVertices) {
            stream.Fail(NiStream::ERROR_BAD_RECORD, "%s: strip entry %u names vertex %hu of %hu",
                        GetTypeRecord()->m_pcName, i, m_pusStripLists[i], m_usVertices);
            return;
        }
    }
}

void NiTriStripsData::WriteToStream(NiStream& stream) const
{
    NiTriBasedGeomData::WriteToStream(stream);
    stream.Write(m_usStrips);
    if (m_usStrips == 0)
        return;
    // A triangle count left behind by ReplaceStrips would store a file that
    // cannot be read back.
    const std::uint32_t total = GetStripListLength();
    if (!m_pusStripLengths || !m_pusStripLists || total != m_usTriangles + 2u * m_usStrips) {
        stream.Fail(NiStream::ERROR_CANNOT_SAVE, "%s: %hu strips of %u entries do not hold %hu triangles",
                    GetTypeRecord()->m_pcName, m_usStrips, total, m_usTriangles);
        return;
    }
    stream.WriteArray(m_pusStripLengths, m_usStrips);
    stream.WriteArray(m_pusStripLists, total);
}

bool NiTriStripsData::IsSameAs(const NiObject* other) const
{
    if (!NiTriBasedGeomData::IsSameAs(other))
        return false;
    // The cast holds only if the base comparison has turned away objects of other types.
    const NiTriStripsData* data = static_cast<const NiTriStripsData*>(other);
    if (m_usStrips != data->m_usStrips)
        return false;
    if (m_usStrips == 0)
        return true;
    if (!m_pusStripLengths || !data->m_pusStripLengths)
        return !m_pusStripLengths && !data->m_pusStripLengths;
    if (std::memcmp(m_pusStripLengths, data->m_pusStripLengths, std::size_t(m_usStrips) * 2) != 0)
        return false;
    if (!m_pusStripLists || !data->m_pusStripLists)
        return !m_pusStripLists && !data->m_pusStripLists;
    // The lengths have already compared equal, so this object's total also fits the other list.
    return std::memcmp(m_pusStripLists, data->m_pusStripLists, std::size_t(GetStripListLength()) * 2) == 0;
}

void NiTriStripsData::AppendDebugStrings(NiTArray<char*>& strings) const
{
    NiTriBasedGeomData::AppendDebugStrings(strings);
    NiAppendDebugString(strings, "--- %s ---", ms_kTypeRecord.m_pcName);
    NiAppendDebugString(strings, "%s = %hu", "m_usStrips", m_usStrips);
    NiAppendDebugString(strings, "%s = %p", "m_pusStripLengths", static_cast<const void*>(m_pusStripLengths));
    NiAppendDebugString(strings, "%s = %p", "m_pusStripLists", static_cast<const void*>(m_pusStripLists));
}
