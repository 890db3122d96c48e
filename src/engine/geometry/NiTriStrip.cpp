// Single-strip geometry: triangle corners, collision tree, drawing, copying
// and debug lines.
#include "engine/geometry/NiTriStrip.h"

#include "engine/render/NiRenderer.h"

// Draws and queries geometry whose triangles come from consecutive vertices, with no index list of
// its own. The triangle getters point straight into the model or world positions, and drawing
// passes the strip data to the renderer. The collision tree works from indices, so a temporary
// triangle list is spelled out for it.
NiImplementTypeRecord(NiTriStrip, NiTriBasedGeom);

NiTriStrip::NiTriStrip() = default;

NiTriStrip::NiTriStrip(NiTriStripData* data) : NiTriBasedGeom(data) {}

NiTriStrip::NiTriStrip(NiPoint3* positions, NiPoint3* normals, NiColorA* colors, NiPoint2* textures,
                       std::uint16_t triangles)
    : NiTriBasedGeom(new NiTriStripData(positions, normals, colors, textures, triangles))
{
}

NiObject* NiTriStrip::CreateObject() { return new NiTriStrip; }

const NiTypeRecord* NiTriStrip::GetModelDataType() const { return &NiTriStripData::ms_kTypeRecord; }

void NiTriStrip::GetModelTriangle(std::uint16_t t, NiPoint3*& p0, NiPoint3*& p1, NiPoint3*& p2) const
{
    NiPoint3* positions = GetModelVertices();
    if (!positions) {
        p0 = p1 = p2 = nullptr;
        return;
    }
    // The pointers lead into the live array, and t is not checked against the triangle count.
    p0 = positions + t;
    p1 = positions + t + 1;
    p2 = positions + t + 2;
}

void NiTriStrip::GetWorldTriangle(std::uint16_t t, NiPoint3*& p0, NiPoint3*& p1, NiPoint3*& p2) const
{
    if (!m_pkWorldVertex) {
        p0 = p1 = p2 = nullptr;
        return;
    }
    p0 = m_pkWorldVertex + t;
    p1 = m_pkWorldVertex + t + 1;
    p2 = m_pkWorldVertex + t + 2;
}

void NiTriStrip::CreateCollisionTree(int leafThreshold)
{
    NiTriBasedGeomData* data = GetTriData();
    // An existing tree is kept. The vertex test also protects the subtraction below, which would
    // wrap for fewer than 2 vertices.
    if (m_pkOBBRoot || !data || data->GetVertexCount() < 3)
        return;
    // The strip as an index list, every triangle facing the same way.
    const std::uint32_t stripTriangles = data->GetVertexCount() - 2u;
    std::uint16_t* list = new std::uint16_t[3 * stripTriangles];
    for (std::uint32_t t = 0; t < stripTriangles; ++t) {
        list[3 * t] = static_cast<std::uint16_t>(t);
        // Odd triangles exchange their last two corners to undo the strip's alternating winding:
        // triangle 0 is 0, 1, 2 and triangle 1 is 1, 3, 2.
        list[3 * t + 1] = static_cast<std::uint16_t>(t & 1 ? t + 2 : t + 1);
        list[3 * t + 2] = static_cast<std::uint16_t>(t & 1 ? t + 1 : t + 2);
    }
    const std::uint32_t triangles = data->GetTriangleCount();
    BuildCollisionTree(static_cast<std::uint16_t>(triangles < stripTriangles ? triangles : stripTriangles),
                       list, leafThreshold);
    // The list lives only for the build, so the tree must not hold on to it.
    delete[] list;
}

void NiTriStrip::Draw(NiCamera* camera)
{
    // The cast is unchecked: the model data has to be NiTriStripData, the type GetModelDataType
    // names.
    if (NiRenderer* renderer = BeginDraw(camera))
        renderer->DrawTriStrip(static_cast<NiTriStripData*>(m_spModelData.Get()), m_kWorld, m_kWorldBound);
}

NiObject* NiTriStrip::CreateCopy()
{
    NiTriStrip* copy = new NiTriStrip;
    CopyInto(copy);
    return copy;
}

void NiTriStrip::AppendDebugStrings(NiTArray<char*>& strings) const
{
    NiTriBasedGeom::AppendDebugStrings(strings);
    NiAppendDebugString(strings, "--- %s ---", ms_kTypeRecord.m_pcName);
}
