// Plain triangle lists: active counts, flat normals, the checked record,
// comparison and debug lines.
#include "engine/geometry/NiTrianglesData.h"

#include "engine/core/NiStream.h"

// Holds triangles that share no vertices, with an active count that limits how many are in use.
// Vertex and triangle counts convert by a factor of three, and setting either one ends in the same
// clamp to the triangle count. Reading takes the base record first, because the active count
// follows it and is checked against the counts it brings.
NiImplementTypeRecord(NiTrianglesData, NiTriBasedGeomData);

NiTrianglesData::NiTrianglesData() : m_usActiveTriangles(0) {}

NiObject* NiTrianglesData::CreateObject() { return new NiTrianglesData; }

void NiTrianglesData::SetActiveVertexCount(std::uint16_t count)
{
    // Leftover vertices are dropped: 10 vertices activate 3 triangles, and GetActiveVertexCount
    // then answers 9.
    SetActiveTriangleCount(static_cast<std::uint16_t>(count / 3));
}

std::uint16_t NiTrianglesData::GetActiveVertexCount() const
{
    return static_cast<std::uint16_t>(3u * m_usActiveTriangles);
}

void NiTrianglesData::SetActiveTriangleCount(std::uint16_t count)
{
    // Keeps the active count within the triangle count, the same rule ReadFromStream checks.
    m_usActiveTriangles = count < m_usTriangles ? count : m_usTriangles;
}

std::uint16_t NiTrianglesData::GetActiveTriangleCount() const { return m_usActiveTriangles; }

void NiTrianglesData::GetTriangleIndices(std::uint16_t t, std::uint16_t& i0, std::uint16_t& i1,
                                         std::uint16_t& i2) const
{
    const std::uint32_t first = 3u * t;
    i0 = static_cast<std::uint16_t>(first);
    i1 = static_cast<std::uint16_t>(first + 1);
    i2 = static_cast<std::uint16_t>(first + 2);
}

void NiTrianglesData::GetIndexList(std::uint16_t& count, const std::uint16_t*& stripLengths,
                                   const std::uint16_t*& list, std::uint32_t& indexCount) const
{
    // No stored indices.
    count = 0;
    stripLengths = nullptr;
    list = nullptr;
    indexCount = 0;
}

std::uint32_t NiTrianglesData::GetDataSize() const { return NiGeometryData::GetDataSize() + 2; }

void NiTrianglesData::ComputeNormals()
{
    CreateNormals(true);
    const NiPoint3* p = m_pkVertex;
    if (p) {
        // Never past the vertex array, whatever the triangle count.
        std::uint32_t triangles = m_usTriangles;
        // With 10 vertices and a count of 4 triangles, only 3 are worked out; the fourth would
        // read up to vertex 11.
        if (triangles > m_usVertices / 3u)
            triangles = m_usVertices / 3u;
        for (std::uint32_t t = 0; t < triangles; ++t) {
            const std::uint32_t i = 3 * t;
            NiPoint3 n = (p[i + 1] - p[i]).Cross(p[i + 2] - p[i + 1]);
            UnitizeFace(n);
            // Assigned rather than added up, since no other triangle uses these vertices. Inactive
            // triangles get normals too, so raising the active count later needs no new pass.
            m_pkNormal[i] = n;
            m_pkNormal[i + 1] = n;
            m_pkNormal[i + 2] = n;
        }
    }
    MarkChanged(NORMAL_MASK);
}

void NiTrianglesData::ReadFromStream(NiStream& stream)
{
    NiTriBasedGeomData::ReadFromStream(stream);
    stream.Read(m_usActiveTriangles);
    if (stream.HasFailed())
        return;
    // Triangle t reads vertices 3t to 3t + 2.
    if (3u * m_usTriangles > m_usVertices || m_usActiveTriangles > m_usTriangles) {
        stream.Fail(NiStream::ERROR_BAD_RECORD, "%s: %hu triangles (%hu active) over %hu vertices",
                    GetTypeRecord()->m_pcName, m_usTriangles, m_usActiveTriangles, m_usVertices);
    }
}

void NiTrianglesData::WriteToStream(NiStream& stream) const
{
    NiTriBasedGeomData::WriteToStream(stream);
    stream.Write(m_usActiveTriangles);
}

void NiTrianglesData::AppendDebugStrings(NiTArray<char*>& strings) const
{
    NiTriBasedGeomData::AppendDebugStrings(strings);
    NiAppendDebugString(strings, "--- %s ---", ms_kTypeRecord.m_pcName);
}
