// Plain triangle-list geometry: triangle corners, collision tree, drawing,
// copying and debug lines.
#include "engine/geometry/NiTriangles.h"

#include "engine/render/NiRenderer.h"

// Draws and queries geometry whose vertices already stand in triangle order, so corners are found
// by arithmetic alone. Triangle t starts at vertex 3t in both the model and the world positions.
// Only the collision tree needs indices, and a temporary list is made for it. Drawing goes ahead
// only when BeginDraw returns a renderer.
NiImplementTypeRecord(NiTriangles, NiTriBasedGeom);

NiTriangles::NiTriangles() = default;

NiTriangles::NiTriangles(NiTrianglesData* data) : NiTriBasedGeom(data) {}

NiObject* NiTriangles::CreateObject() { return new NiTriangles; }

const NiTypeRecord* NiTriangles::GetModelDataType() const { return &NiTrianglesData::ms_kTypeRecord; }

void NiTriangles::GetModelTriangle(std::uint16_t t, NiPoint3*& p0, NiPoint3*& p1, NiPoint3*& p2) const
{
    NiPoint3* positions = GetModelVertices();
    if (!positions) {
        p0 = p1 = p2 = nullptr;
        return;
    }
    // Here t is not checked against the triangle count, so the caller must keep it in range. For t
    // = 4 the corners are vertices 12, 13 and 14.
    const std::uint32_t i = 3u * t;
    p0 = positions + i;
    p1 = positions + i + 1;
    p2 = positions + i + 2;
}

void NiTriangles::GetWorldTriangle(std::uint16_t t, NiPoint3*& p0, NiPoint3*& p1, NiPoint3*& p2) const
{
    if (!m_pkWorldVertex) {
        p0 = p1 = p2 = nullptr;
        return;
    }
    const std::uint32_t i = 3u * t;
    p0 = m_pkWorldVertex + i;
    p1 = m_pkWorldVertex + i + 1;
    p2 = m_pkWorldVertex + i + 2;
}

void NiTriangles::CreateCollisionTree(int leafThreshold)
{
    NiTriBasedGeomData* data = GetTriData();
    if (m_pkOBBRoot || !data)
        return;
    // The tree takes an index list: here simply 0, 1, 2, ...
    const std::uint16_t triangles = data->GetTriangleCount();
    const std::uint32_t count = 3u * triangles;
    std::uint16_t* list = new std::uint16_t[count];
    for (std::uint32_t i = 0; i < count; ++i)
        list[i] = static_cast<std::uint16_t>(i);
    BuildCollisionTree(triangles, list, leafThreshold);
    delete[] list;
}

void NiTriangles::Draw(NiCamera* camera)
{
    if (NiRenderer* renderer = BeginDraw(camera))
        renderer->DrawTriangles(static_cast<NiTrianglesData*>(m_spModelData.Get()), m_kWorld, m_kWorldBound);
}

NiObject* NiTriangles::CreateCopy()
{
    NiTriangles* copy = new NiTriangles;
    CopyInto(copy);
    return copy;
}

void NiTriangles::AppendDebugStrings(NiTArray<char*>& strings) const
{
    // Base lines come first, so the output runs from the base class to this one.
    NiTriBasedGeom::AppendDebugStrings(strings);
    NiAppendDebugString(strings, "--- %s ---", ms_kTypeRecord.m_pcName);
}
