// Base of all triangle geometry: the corners of one triangle in model and
// world space for the collision code, and the oriented-box collision tree
// over the model triangles, which is built on first use and dropped with
// the data it was built from.
#pragma once

#include "engine/geometry/NiGeometry.h"
#include "engine/geometry/NiTriBasedGeomData.h"

class NiOBBRoot;

class NiTriBasedGeom : public NiGeometry {
public:
    NiDeclareTypeRecord

        // Collision trees are defined with the collision code, which installs
        // these at start-up; until then no tree is built.
        struct CollisionTreeServices {
        // A tree over the triangles of the index list (three entries each).
        NiOBBRoot* (*m_pfnCreate)(std::uint16_t triangles, const std::uint16_t* list, const NiPoint3* model,
                                  NiPoint3* world, int leafThreshold);
        void (*m_pfnDelete)(NiOBBRoot* root);
    };
    static void SetCollisionTreeServices(const CollisionTreeServices& services);
    static const CollisionTreeServices& GetCollisionTreeServices() { return ms_kTreeServices; }

    ~NiTriBasedGeom() override;

    void AppendDebugStrings(NiTArray<char*>& strings) const override;
    void DeleteCollisionTree() override;
    // Collision queries by collision mode (defined with the collision code).
    bool FindCollisions(float time, NiCollisionPairSide& side, NiCollisionPairSide& other) override;
    int TestCollisions(float time, NiCollisionPairSide& side, NiCollisionPairSide& other) override;
    bool TestRayIntersection(const NiPoint3& origin, const NiPoint3& direction, NiRayQuery& query) override;
    // The tree's leaves point into the world buffer: the tree goes with it.
    void DestroyWorldVertices() override;
    // The geometry operation; a tree over the old triangles is dropped.
    void SetModelData(NiGeometryData* data) override;

    // Pointers to the three corners of triangle t: model positions (null
    // while they are withheld) or entries of the world buffer (null without
    // one).
    virtual void GetModelTriangle(std::uint16_t t, NiPoint3*& p0, NiPoint3*& p1, NiPoint3*& p2) const = 0;
    virtual void GetWorldTriangle(std::uint16_t t, NiPoint3*& p0, NiPoint3*& p1, NiPoint3*& p2) const = 0;

    NiOBBRoot* GetCollisionTree() const { return m_pkOBBRoot; }
    NiTriBasedGeomData* GetTriData() const { return static_cast<NiTriBasedGeomData*>(m_spModelData.Get()); }

protected:
    NiTriBasedGeom();
    explicit NiTriBasedGeom(NiTriBasedGeomData* data);

    // Builds the tree over the index list when there is none yet; the world
    // buffer is made first, since the tree's leaves point into it.
    void BuildCollisionTree(std::uint16_t triangles, const std::uint16_t* list, int leafThreshold);
    // The geometry copy, and a tree of the copy's own when this one has one.
    void CopyInto(NiTriBasedGeom* copy);

    NiOBBRoot* m_pkOBBRoot;

private:
    static CollisionTreeServices ms_kTreeServices;
};
