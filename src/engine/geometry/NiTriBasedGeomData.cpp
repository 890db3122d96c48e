// Triangle data base: the triangle count in records, comparison and debug
// lines.
#include "engine/geometry/NiTriBasedGeomData.h"

#include "engine/core/NiStream.h"

// Adds the triangle count to the geometry data's record, comparison and debug lines. The count
// directly follows the base part in the stream, so reading and writing must keep the same order.
NiImplementTypeRecord(NiTriBasedGeomData, NiGeometryData);

void NiTriBasedGeomData::ReadFromStream(NiStream& stream)
{
    NiGeometryData::ReadFromStream(stream);
    stream.Read(m_usTriangles);
}

void NiTriBasedGeomData::WriteToStream(NiStream& stream) const
{
    NiGeometryData::WriteToStream(stream);
    stream.Write(m_usTriangles);
}

bool NiTriBasedGeomData::IsSameAs(const NiObject* other) const
{
    // The cast is reached only after the base comparison has accepted the other object.
    return NiGeometryData::IsSameAs(other) &&
           m_usTriangles == static_cast<const NiTriBasedGeomData*>(other)->m_usTriangles;
}

void NiTriBasedGeomData::AppendDebugStrings(NiTArray<char*>& strings) const
{
    NiGeometryData::AppendDebugStrings(strings);
    NiAppendDebugString(strings, "--- %s ---", ms_kTypeRecord.m_pcName);
    NiAppendDebugString(strings, "%s = %hu", "m_usTriangles", m_usTriangles);
}
