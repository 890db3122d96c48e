// Indexed triangle-list geometry: triangle corners, collision tree, drawing,
// copying and debug lines.
#include "engine/geometry/NiTriShape.h"

#include "engine/render/NiRenderer.h"

// Connects an indexed triangle list to the geometry base: it looks up triangle corners, hands the
// list to the tree builder and passes data, skin and world placement to the renderer. The same
// indices address both the model positions and the world buffer. Copies start empty and are filled
// by the base class.
NiImplementTypeRecord(NiTriShape, NiTriBasedGeom);

NiTriShape::NiTriShape() = default;

NiTriShape::NiTriShape(NiTriShapeData* data) : NiTriBasedGeom(data) {}

NiTriShape::NiTriShape(std::uint16_t vertices, NiPoint3* positions, NiPoint3* normals, NiColorA* colors,
                       NiPoint2* textures, std::uint16_t triangles, std::uint16_t* list)
    : NiTriBasedGeom(new NiTriShapeData(vertices, positions, normals, colors, textures, triangles, list))
{
}

NiObject* NiTriShape::CreateObject() { return new NiTriShape; }

const NiTypeRecord* NiTriShape::GetModelDataType() const { return &NiTriShapeData::ms_kTypeRecord; }

void NiTriShape::GetModelTriangle(std::uint16_t t, NiPoint3*& p0, NiPoint3*& p1, NiPoint3*& p2) const
{
    NiPoint3* positions = GetModelVertices();
    const std::uint16_t* list =
        m_spModelData ? static_cast<NiTriShapeData*>(m_spModelData.Get())->GetTriList() : nullptr;
    if (!positions || !list) {
        p0 = p1 = p2 = nullptr;
        return;
    }
    // Triangle t starts at entry 3t, so triangle 2 uses entries 6, 7 and 8. t is not checked here
    // and must be below the triangle count. The results point into the live array, not at copies.
    const std::uint16_t* corner = list + 3u * t;
    p0 = positions + corner[0];
    p1 = positions + corner[1];
    p2 = positions + corner[2];
}

void NiTriShape::GetWorldTriangle(std::uint16_t t, NiPoint3*& p0, NiPoint3*& p1, NiPoint3*& p2) const
{
    const std::uint16_t* list =
        m_spModelData ? static_cast<NiTriShapeData*>(m_spModelData.Get())->GetTriList() : nullptr;
    // The world buffer may not exist yet, so callers must be ready for null corners.
    if (!m_pkWorldVertex || !list) {
        p0 = p1 = p2 = nullptr;
        return;
    }
    const std::uint16_t* corner = list + 3u * t;
    p0 = m_pkWorldVertex + corner[0];
    p1 = m_pkWorldVertex + corner[1];
    p2 = m_pkWorldVertex + corner[2];
}

void NiTriShape::CreateCollisionTree(int leafThreshold)
{
    // An existing tree is kept, so a different threshold has no effect until the tree is deleted.
    if (m_pkOBBRoot || !m_spModelData)
        return;
    const NiTriShapeData* data = static_cast<NiTriShapeData*>(m_spModelData.Get());
    BuildCollisionTree(data->GetTriangleCount(), data->GetTriList(), leafThreshold);
}

void NiTriShape::Draw(NiCamera* camera)
{
    if (NiRenderer* renderer = BeginDraw(camera)) {
        renderer->DrawTriShape(static_cast<NiTriShapeData*>(m_spModelData.Get()), m_pkSkinInstance, m_kWorld,
                               m_kWorldBound);
    }
}

NiObject* NiTriShape::CreateCopy()
{
    NiTriShape* copy = new NiTriShape;
    // When this shape has a tree, CopyInto calls the copy's CreateCollisionTree, which does
    // nothing unless the copy already holds its data.
    CopyInto(copy);
    return copy;
}

void NiTriShape::AppendDebugStrings(NiTArray<char*>& strings) const
{
    NiTriBasedGeom::AppendDebugStrings(strings);
    NiAppendDebugString(strings, "--- %s ---", ms_kTypeRecord.m_pcName);
}
