// Triangle geometry base: collision-tree ownership, data replacement,
// copying and debug lines.
#include "engine/geometry/NiTriBasedGeom.h"

// Owns the collision tree of a triangle geometry and makes or deletes it only through the
// installed function table. A derived class passes its index list to BuildCollisionTree, which
// prepares the world vertices and stores the new tree. The tree lasts until it is deleted
// explicitly, the model data is replaced or the geometry dies.
NiImplementTypeRecord(NiTriBasedGeom, NiGeometry);

// Constant initialisation sets the table before any dynamic initialiser runs, so services
// installed that early are not overwritten.
constinit NiTriBasedGeom::CollisionTreeServices NiTriBasedGeom::ms_kTreeServices = {nullptr, nullptr};

void NiTriBasedGeom::SetCollisionTreeServices(const CollisionTreeServices& services)
{
    ms_kTreeServices = services;
}

NiTriBasedGeom::NiTriBasedGeom() : m_pkOBBRoot(nullptr) {}

NiTriBasedGeom::NiTriBasedGeom(NiTriBasedGeomData* data) : NiGeometry(data), m_pkOBBRoot(nullptr) {}

NiTriBasedGeom::~NiTriBasedGeom() { NiTriBasedGeom::DeleteCollisionTree(); }

void NiTriBasedGeom::DeleteCollisionTree()
{
    if (m_pkOBBRoot && ms_kTreeServices.m_pfnDelete)
        ms_kTreeServices.m_pfnDelete(m_pkOBBRoot);
    m_pkOBBRoot = nullptr;
}

void NiTriBasedGeom::SetModelData(NiGeometryData* data)
{
    NiGeometry::SetModelData(data);
    DeleteCollisionTree();
}

void NiTriBasedGeom::BuildCollisionTree(std::uint16_t triangles, const std::uint16_t* list, int leafThreshold)
{
    // A tree needs at least one triangle to stand on.
    if (m_pkOBBRoot || !ms_kTreeServices.m_pfnCreate || triangles == 0 || !list)
        return;
    CreateWorldVertices();
    UpdateWorldVertices();
    m_pkOBBRoot =
        ms_kTreeServices.m_pfnCreate(triangles, list, GetModelVertices(), m_pkWorldVertex, leafThreshold);
}

void NiTriBasedGeom::CopyInto(NiTriBasedGeom* copy)
{
    NiGeometry::CopyInto(copy);
    // The copy needs its own tree, since each geometry deletes the one it holds. It is built with
    // leaf threshold 1, whatever this tree was built with.
    if (m_pkOBBRoot)
        copy->CreateCollisionTree(1);
}

void NiTriBasedGeom::AppendDebugStrings(NiTArray<char*>& strings) const
{
    NiGeometry::AppendDebugStrings(strings);
    NiAppendDebugString(strings, "--- %s ---", ms_kTypeRecord.m_pcName);
    NiAppendDebugString(strings, "%s = %p", "m_pkOBBRoot", static_cast<const void*>(m_pkOBBRoot));
}
