// Geometry over a plain triangle list (NiTrianglesData): triangle t is
// vertices 3t to 3t + 2.
#pragma once

#include "engine/geometry/NiTriBasedGeom.h"
#include "engine/geometry/NiTrianglesData.h"

class NiTriangles : public NiTriBasedGeom {
public:
    NiDeclareTypeRecord

    // No data and no tree, for scene-file reading and copies.
    NiTriangles();
    explicit NiTriangles(NiTrianglesData* data);

    static NiObject* CreateObject();

    NiObject* CreateCopy() override;
    void AppendDebugStrings(NiTArray<char*>& strings) const override;
    void CreateCollisionTree(int leafThreshold) override;
    void Draw(NiCamera* camera) override;
    void GetModelTriangle(std::uint16_t t, NiPoint3*& p0, NiPoint3*& p1, NiPoint3*& p2) const override;
    void GetWorldTriangle(std::uint16_t t, NiPoint3*& p0, NiPoint3*& p1, NiPoint3*& p2) const override;

protected:
    const NiTypeRecord* GetModelDataType() const override;
};
