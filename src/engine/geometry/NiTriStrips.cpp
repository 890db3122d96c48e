// Indexed-strip geometry: triangle corners, collision tree, drawing, copying,
// the load-time skin check and debug lines.
#include "engine/geometry/NiTriStrips.h"

#include "engine/core/NiStream.h"
#include "engine/geometry/NiSkinInstance.h"
#include "engine/render/NiRenderer.h"

// Ties strip data to a scene object: triangle corners, collision tree and drawing all come from
// the NiTriStripsData held as model data. A corner lookup asks the data for three vertex indices
// and applies them to the model or the world positions, so both arrays must share one vertex
// numbering. The collision tree runs the same lookup over the whole triangle range, and drawing
// goes ahead only when BeginDraw hands back a renderer.
NiImplementTypeRecord(NiTriStrips, NiTriBasedGeom);

NiTriStrips::NiTriStrips() = default;

NiTriStrips::NiTriStrips(NiTriStripsData* data) : NiTriBasedGeom(data) {}

NiTriStrips::NiTriStrips(std::uint16_t vertices, NiPoint3* positions, NiPoint3* normals, NiColorA* colors,
                         NiPoint2* textures, std::uint16_t triangles, std::uint16_t strips,
                         std::uint16_t* lengths, std::uint16_t* lists)
    : NiTriBasedGeom(new NiTriStripsData(vertices, positions, normals, colors, textures, triangles, strips,
                                         lengths, lists))
{
}

NiObject* NiTriStrips::CreateObject() { return new NiTriStrips; }

const NiTypeRecord* NiTriStrips::GetModelDataType() const { return &NiTriStripsData::ms_kTypeRecord; }

void NiTriStrips::GetModelTriangle(std::uint16_t t, NiPoint3*& p0, NiPoint3*& p1, NiPoint3*& p2) const
{
    NiPoint3* positions = GetModelVertices();
    // Callers must be ready for null corners. Otherwise the results point into the live position
    // array and last only as long as it does. A t past the last triangle gives indices 0, 0, 0, so
    // all three corners are vertex 0.
    if (!positions) {
        p0 = p1 = p2 = nullptr;
        return;
    }
    std::uint16_t i0, i1, i2;
    GetTriData()->GetTriangleIndices(t, i0, i1, i2);
    p0 = positions + i0;
    p1 = positions + i1;
    p2 = positions + i2;
}

void NiTriStrips::GetWorldTriangle(std::uint16_t t, NiPoint3*& p0, NiPoint3*& p1, NiPoint3*& p2) const
{
    if (!m_pkWorldVertex || !m_spModelData) {
        p0 = p1 = p2 = nullptr;
        return;
    }
    std::uint16_t i0, i1, i2;
    GetTriData()->GetTriangleIndices(t, i0, i1, i2);
    p0 = m_pkWorldVertex + i0;
    p1 = m_pkWorldVertex + i1;
    p2 = m_pkWorldVertex + i2;
}

void NiTriStrips::CreateCollisionTree(int leafThreshold)
{
    NiTriBasedGeomData* data = GetTriData();
    if (m_pkOBBRoot || !data)
        return;
    // The strips unrolled into a triangle list, in triangle order.
    const std::uint32_t triangles = data->GetTriangleCount();
    std::uint16_t* list = new std::uint16_t[3 * triangles];
    // Ascending order lets the data resume from its last lookup instead of walking the strips for
    // each triangle.
    for (std::uint32_t t = 0; t < triangles; ++t)
        data->GetTriangleIndices(static_cast<std::uint16_t>(t), list[3 * t], list[3 * t + 1],
                                 list[3 * t + 2]);
    BuildCollisionTree(static_cast<std::uint16_t>(triangles), list, leafThreshold);
    // The list is lent for the build alone, so the tree must not keep a pointer into it.
    delete[] list;
}

void NiTriStrips::Draw(NiCamera* camera)
{
    if (NiRenderer* renderer = BeginDraw(camera)) {
        renderer->DrawTriStrips(static_cast<NiTriStripsData*>(m_spModelData.Get()), m_pkSkinInstance,
                                m_kWorld, m_kWorldBound);
    }
}

NiObject* NiTriStrips::CreateCopy()
{
    // CTriStrip inherits this, so its copy is a plain NiTriStrips.
    NiTriStrips* copy = new NiTriStrips;
    CopyInto(copy);
    return copy;
}

void NiTriStrips::AppendDebugStrings(NiTArray<char*>& strings) const
{
    NiTriBasedGeom::AppendDebugStrings(strings);
    NiAppendDebugString(strings, "--- %s ---", ms_kTypeRecord.m_pcName);
}
