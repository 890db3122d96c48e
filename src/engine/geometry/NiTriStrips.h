// Geometry over indexed triangle strips (NiTriStripsData), the form scene
// files store most triangle geometry in; it may be skinned.
#pragma once

#include "engine/geometry/NiTriBasedGeom.h"
#include "engine/geometry/NiTriStripsData.h"

class NiTriStrips : public NiTriBasedGeom {
public:
    NiDeclareTypeRecord

    // No data and no tree, for scene-file reading and copies.
    NiTriStrips();
    explicit NiTriStrips(NiTriStripsData* data);
    // New data over the arrays (taken over).
    NiTriStrips(std::uint16_t vertices, NiPoint3* positions, NiPoint3* normals, NiColorA* colors,
                NiPoint2* textures, std::uint16_t triangles, std::uint16_t strips, std::uint16_t* lengths,
                std::uint16_t* lists);

    static NiObject* CreateObject();

    NiObject* CreateCopy() override;
    void AppendDebugStrings(NiTArray<char*>& strings) const override;
    // A skin must fit the data it deforms.
    void CreateCollisionTree(int leafThreshold) override;
    void Draw(NiCamera* camera) override;
    // The corners the data's GetTriangleIndices names.
    void GetModelTriangle(std::uint16_t t, NiPoint3*& p0, NiPoint3*& p1, NiPoint3*& p2) const override;
    void GetWorldTriangle(std::uint16_t t, NiPoint3*& p0, NiPoint3*& p1, NiPoint3*& p2) const override;

protected:
    const NiTypeRecord* GetModelDataType() const override;
};
