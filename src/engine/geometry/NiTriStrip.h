// Geometry over a single triangle strip (NiTriStripData): triangle t is
// vertices t, t + 1 and t + 2.
#pragma once

#include "engine/geometry/NiTriBasedGeom.h"
#include "engine/geometry/NiTriStripData.h"

class NiTriStrip : public NiTriBasedGeom {
public:
    NiDeclareTypeRecord

    // No data and no tree, for scene-file reading and copies.
    NiTriStrip();
    explicit NiTriStrip(NiTriStripData* data);
    // New data over the arrays (taken over) of triangles + 2 vertices.
    NiTriStrip(NiPoint3* positions, NiPoint3* normals, NiColorA* colors, NiPoint2* textures,
               std::uint16_t triangles);

    static NiObject* CreateObject();

    NiObject* CreateCopy() override;
    void AppendDebugStrings(NiTArray<char*>& strings) const override;
    void CreateCollisionTree(int leafThreshold) override;
    void Draw(NiCamera* camera) override;
    // Vertices t, t + 1, t + 2 as they lie, without the odd exchange.
    void GetModelTriangle(std::uint16_t t, NiPoint3*& p0, NiPoint3*& p1, NiPoint3*& p2) const override;
    void GetWorldTriangle(std::uint16_t t, NiPoint3*& p0, NiPoint3*& p1, NiPoint3*& p2) const override;

protected:
    const NiTypeRecord* GetModelDataType() const override;
};
