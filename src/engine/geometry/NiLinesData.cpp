// Polyline data: connection flags, the scene-file record, comparison and
// debug lines.
#include "engine/geometry/NiLinesData.h"

#include "engine/core/NiStream.h"

#include <cstring>

// Adds one flag byte per vertex to the base arrays and owns it in the same way. The base record is
// read and compared first, because its vertex count gives the length of the flag array.
NiImplementTypeRecord(NiLinesData, NiGeometryData);

NiLinesData::NiLinesData() : m_pkFlags(nullptr) {}

NiLinesData::NiLinesData(std::uint16_t count, NiPoint3* positions, NiPoint3* normals, NiColorA* colors,
                         NiPoint2* textures, std::uint8_t* flags)
    : NiGeometryData(count, positions, normals, colors, textures), m_pkFlags(flags)
{
}

NiLinesData::~NiLinesData() { delete[] m_pkFlags; }

NiObject* NiLinesData::CreateObject() { return new NiLinesData; }

void NiLinesData::ReplaceFlags(std::uint8_t* flags)
{
    // Handing back the current array must not free it.
    if (m_pkFlags != flags)
        delete[] m_pkFlags;
    m_pkFlags = flags;
}

void NiLinesData::ReadFromStream(NiStream& stream)
{
    NiGeometryData::ReadFromStream(stream);
    delete[] m_pkFlags;
    // The file has no presence flag for these bytes, so they are read unconditionally, one per
    // vertex.
    m_pkFlags = stream.ReadNewArray<std::uint8_t>(m_usVertices);
}

void NiLinesData::WriteToStream(NiStream& stream) const
{
    NiGeometryData::WriteToStream(stream);
    if (m_pkFlags) {
        stream.WriteArray(m_pkFlags, m_usVertices);
    } else {
        // The flags are always stored: no flags join no vertices.
        for (unsigned int i = 0; i < m_usVertices; ++i)
            stream.Write(std::uint8_t(0));
    }
}

bool NiLinesData::IsSameAs(const NiObject* other) const
{
    if (!NiGeometryData::IsSameAs(other))
        return false;
    const NiLinesData* data = static_cast<const NiLinesData*>(other);
    // Missing flags differ from flags that are all zero, although both are written as the same
    // bytes.
    if (!m_pkFlags || !data->m_pkFlags)
        return !m_pkFlags && !data->m_pkFlags;
    // The base comparison has already found equal vertex counts, so the length fits both arrays.
    return std::memcmp(m_pkFlags, data->m_pkFlags, m_usVertices) == 0;
}

void NiLinesData::AppendDebugStrings(NiTArray<char*>& strings) const
{
    NiGeometryData::AppendDebugStrings(strings);
    NiAppendDebugString(strings, "--- %s ---", ms_kTypeRecord.m_pcName);
    NiAppendDebugString(strings, "%s = %p", "m_pkFlags", static_cast<const void*>(m_pkFlags));
}
