// Dynamic triangle lists: active counts, their checked record, comparison
// and debug lines.
#include "engine/geometry/NiTriShapeDynamicData.h"

#include "engine/core/NiStream.h"

// Keeps a triangle list of which only a leading part is in use, by pairing the inherited arrays
// with active vertex and triangle counts. The setters store what they are given, so the writer
// must stay within the array sizes; counts read from a stream are checked against them.
// GetIndexList hands out the active part. The stream, comparison and debug methods run the base
// class first and then add the two counts.
NiImplementTypeRecord(NiTriShapeDynamicData, NiTriShapeData);

NiTriShapeDynamicData::NiTriShapeDynamicData() : m_usActiveVertices(0), m_usActiveTriangles(0) {}

NiObject* NiTriShapeDynamicData::CreateObject() { return new NiTriShapeDynamicData; }

void NiTriShapeDynamicData::SetActiveVertexCount(std::uint16_t count) { m_usActiveVertices = count; }

std::uint16_t NiTriShapeDynamicData::GetActiveVertexCount() const { return m_usActiveVertices; }

void NiTriShapeDynamicData::SetActiveTriangleCount(std::uint16_t count) { m_usActiveTriangles = count; }

std::uint16_t NiTriShapeDynamicData::GetActiveTriangleCount() const { return m_usActiveTriangles; }

void NiTriShapeDynamicData::GetIndexList(std::uint16_t& count, const std::uint16_t*& stripLengths,
                                         const std::uint16_t*& list, std::uint32_t& indexCount) const
{
    count = m_usActiveTriangles;
    stripLengths = nullptr;
    list = m_pusTriList;
    // Three indices per active triangle, so 10 active triangles give 30 however long the full list
    // is. The list pointer still belongs to this object.
    indexCount = 3u * m_usActiveTriangles;
}

void NiTriShapeDynamicData::ReadFromStream(NiStream& stream)
{
    NiTriShapeData::ReadFromStream(stream);
    // The base part must come first: it is in the stream ahead of the counts, and the check below
    // compares against its array sizes.
    stream.Read(m_usActiveVertices);
    stream.Read(m_usActiveTriangles);
    if (stream.HasFailed())
        return;
    // Drawing and transforms walk the arrays up to the active counts.
    if (m_usActiveVertices > m_usVertices || m_usActiveTriangles > m_usTriangles) {
        stream.Fail(NiStream::ERROR_BAD_RECORD, "%s: %hu of %hu vertices and %hu of %hu triangles active",
                    GetTypeRecord()->m_pcName, m_usActiveVertices, m_usVertices, m_usActiveTriangles,
                    m_usTriangles);
    }
}

void NiTriShapeDynamicData::WriteToStream(NiStream& stream) const
{
    NiTriShapeData::WriteToStream(stream);
    stream.Write(m_usActiveVertices);
    stream.Write(m_usActiveTriangles);
}

bool NiTriShapeDynamicData::IsSameAs(const NiObject* other) const
{
    if (!NiTriShapeData::IsSameAs(other))
        return false;
    // The cast is unchecked and depends on the base comparison having turned away null and other
    // types.
    const NiTriShapeDynamicData* data = static_cast<const NiTriShapeDynamicData*>(other);
    return m_usActiveVertices == data->m_usActiveVertices && m_usActiveTriangles == data->m_usActiveTriangles;
}

void NiTriShapeDynamicData::AppendDebugStrings(NiTArray<char*>& strings) const
{
    NiTriShapeData::AppendDebugStrings(strings);
    NiAppendDebugString(strings, "--- %s ---", ms_kTypeRecord.m_pcName);
    NiAppendDebugString(strings, "%s = %hu", "m_usActiveVertices", m_usActiveVertices);
    NiAppendDebugString(strings, "%s = %hu", "m_usActiveTriangles", m_usActiveTriangles);
}
