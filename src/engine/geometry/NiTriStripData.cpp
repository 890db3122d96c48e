// Single strips: active counts, normals, the checked record and debug lines.
#include "engine/geometry/NiTriStripData.h"

#include "engine/core/NiStream.h"

// Stores a strip in which a triangle is given by its place alone, and tracks how many leading
// triangles are active. That one count also yields the active vertex count, always two more unless
// it is zero. The setters clamp it to the triangle count and ReadFromStream rejects a larger one.
// Normals are computed over the active part only.
NiImplementTypeRecord(NiTriStripData, NiTriBasedGeomData);

namespace {

// Vertices are 16-bit counted: a strip holds at most 65,533 triangles.
constexpr std::uint16_t kMaxTriangles = 65533;

// At the cap, 65,533 triangles need 65,535 vertices, the largest 16-bit count. Without it, 65,535
// triangles plus 2 would wrap round to 1 vertex.
std::uint16_t Capped(std::uint16_t triangles)
{
    return triangles < kMaxTriangles ? triangles : kMaxTriangles;
}

} // namespace

NiTriStripData::NiTriStripData() : m_usActiveTriangles(0) {}

NiTriStripData::NiTriStripData(NiPoint3* positions, NiPoint3* normals, NiColorA* colors, NiPoint2* textures,
                               std::uint16_t triangles)
    : NiTriBasedGeomData(static_cast<std::uint16_t>(Capped(triangles) + 2), positions, normals, colors,
                         textures, Capped(triangles)),
      m_usActiveTriangles(Capped(triangles))
{
}

NiObject* NiTriStripData::CreateObject() { return new NiTriStripData; }

void NiTriStripData::SetActiveVertexCount(std::uint16_t count)
{
    // Fewer than three vertices make no triangle. In a strip of 10 vertices and 8 triangles, a
    // count of 6 activates 4 triangles, and 10 or more activates all 8.
    if (count <= 2)
        m_usActiveTriangles = 0;
    else if (count >= m_usVertices)
        m_usActiveTriangles = m_usTriangles;
    else
        m_usActiveTriangles = static_cast<std::uint16_t>(count - 2);
}

std::uint16_t NiTriStripData::GetActiveVertexCount() const
{
    // Derived from the triangles, so setting 1 or 2 active vertices reads back as 0.
    return m_usActiveTriangles ? static_cast<std::uint16_t>(m_usActiveTriangles + 2u) : 0;
}

void NiTriStripData::SetActiveTriangleCount(std::uint16_t count)
{
    m_usActiveTriangles = count < m_usTriangles ? count : m_usTriangles;
}

std::uint16_t NiTriStripData::GetActiveTriangleCount() const { return m_usActiveTriangles; }

void NiTriStripData::GetTriangleIndices(std::uint16_t t, std::uint16_t& i0, std::uint16_t& i1,
                                        std::uint16_t& i2) const
{
    const std::uint32_t first = t;
    i0 = static_cast<std::uint16_t>(first);
    // Odd triangles exchange their last two corners so that all face the same way: t = 3 gives 3,
    // 5, 4. CreateCollisionTree in NiTriStrip builds its list in the same order.
    if (t & 1) {
        i1 = static_cast<std::uint16_t>(first + 2);
        i2 = static_cast<std::uint16_t>(first + 1);
    } else {
        i1 = static_cast<std::uint16_t>(first + 1);
        i2 = static_cast<std::uint16_t>(first + 2);
    }
}

void NiTriStripData::GetIndexList(std::uint16_t& count, const std::uint16_t*& stripLengths,
                                  const std::uint16_t*& list, std::uint32_t& indexCount) const
{
    count = 0;
    stripLengths = nullptr;
    list = nullptr;
    indexCount = 0;
}

std::uint32_t NiTriStripData::GetDataSize() const { return NiGeometryData::GetDataSize() + 2; }

void NiTriStripData::ComputeNormals()
{
    // Face normals are added onto the array below, so its entries have to start at zero.
    CreateNormals(true);
    const NiPoint3* p = m_pkVertex;
    NiPoint3* normals = m_pkNormal;
    // Never past the vertex array, whatever the active count.
    std::uint32_t triangles = m_usActiveTriangles;
    if (m_usVertices < 3)
        triangles = 0;
    else if (triangles > m_usVertices - 2u)
        triangles = m_usVertices - 2u;
    if (p) {
        // Pairs of triangles: the even one faces p[t] -> p[t + 1] -> p[t + 2],
        // the odd one the same way round with two corners exchanged.
        std::uint32_t t = 0;
        // The last vertex read is t + 3, which the clamp above keeps inside the array. Five
        // triangles run as pairs 0-1 and 2-3, leaving triangle 4 for the step after the loop; a
        // leftover is always even.
        for (; t + 1 < triangles; t += 2) {
            NiPoint3 even = (p[t + 1] - p[t]).Cross(p[t + 2] - p[t + 1]);
            // Made unit length before adding, so large and small triangles weigh the same at a
            // shared vertex.
            even.UnitizeFast();
            normals[t] += even;
            normals[t + 1] += even;
            normals[t + 2] += even;
            // The edges are crossed in reverse order to flip the odd normal. For the flat strip
            // (0,0,0), (1,0,0), (0,1,0), (1,1,0) both cross products give (0,0,1).
            NiPoint3 odd = (p[t + 3] - p[t + 2]).Cross(p[t + 2] - p[t + 1]);
            odd.UnitizeFast();
            normals[t + 1] += odd;
            normals[t + 2] += odd;
            normals[t + 3] += odd;
        }
        if (t < triangles) {
            NiPoint3 even = (p[t + 1] - p[t]).Cross(p[t + 2] - p[t + 1]);
            even.UnitizeFast();
            normals[t] += even;
            normals[t + 1] += even;
            normals[t + 2] += even;
        }
    }
    // The active triangles touch two more vertices than their number; normals past those are not
    // normalized.
    const std::uint32_t active = triangles ? triangles + 2 : 0;
    NiPoint3::NormalizeArray(normals, active, sizeof(NiPoint3));
    MarkChanged(NORMAL_MASK);
}

void NiTriStripData::ReadFromStream(NiStream& stream)
{
    NiTriBasedGeomData::ReadFromStream(stream);
    stream.Read(m_usActiveTriangles);
    if (stream.HasFailed())
        return;
    // Triangle t reads vertices t to t + 2.
    if ((m_usTriangles && m_usTriangles + 2u > m_usVertices) || m_usActiveTriangles > m_usTriangles) {
        stream.Fail(NiStream::ERROR_BAD_RECORD, "%s: %hu triangles (%hu active) over %hu vertices",
                    GetTypeRecord()->m_pcName, m_usTriangles, m_usActiveTriangles, m_usVertices);
    }
}

void NiTriStripData::WriteToStream(NiStream& stream) const
{
    NiTriBasedGeomData::WriteToStream(stream);
    stream.Write(m_usActiveTriangles);
}

void NiTriStripData::AppendDebugStrings(NiTArray<char*>& strings) const
{
    NiTriBasedGeomData::AppendDebugStrings(strings);
    NiAppendDebugString(strings, "--- %s ---", ms_kTypeRecord.m_pcName);
}
