// Geometry over an indexed triangle list (NiTriShapeData or the dynamic
// data): the bulk of every scene, and what application code builds from
// its own vertex lists.
#pragma once

#include "engine/geometry/NiTriBasedGeom.h"
#include "engine/geometry/NiTriShapeData.h"

class NiTriShape : public NiTriBasedGeom {
public:
    NiDeclareTypeRecord

    // No data and no tree, for scene-file reading and copies.
    NiTriShape();
    explicit NiTriShape(NiTriShapeData* data);
    // New data over the arrays (taken over; three list entries per triangle).
    NiTriShape(std::uint16_t vertices, NiPoint3* positions, NiPoint3* normals, NiColorA* colors,
               NiPoint2* textures, std::uint16_t triangles, std::uint16_t* list);

    static NiObject* CreateObject();

    NiObject* CreateCopy() override;
    void AppendDebugStrings(NiTArray<char*>& strings) const override;
    void CreateCollisionTree(int leafThreshold) override;
    void Draw(NiCamera* camera) override;
    void GetModelTriangle(std::uint16_t t, NiPoint3*& p0, NiPoint3*& p1, NiPoint3*& p2) const override;
    void GetWorldTriangle(std::uint16_t t, NiPoint3*& p0, NiPoint3*& p1, NiPoint3*& p2) const override;

    // Clean-up of shapes built from vertex lists (the work is NiTriShapeWelder's).
    // Welds equal vertices and compacts; with oldIndices, returns a new[] array
    // giving each new vertex its old index.
    void MergeDuplicateVertices(std::uint16_t** oldIndices = nullptr);
    // Removes every triangle IsTriangleValid rejects; true when none is left.
    bool RemoveDegenerateTriangles();
    bool IsTriangleValid(std::uint16_t triangle) const;
    // Rebuilds the data's vertex arrays through the map (one entry per old
    // vertex: its new index or 0xFFFFFFFF).
    virtual void RemapVertices(std::uint16_t newCount, const std::uint32_t* map);

protected:
    const NiTypeRecord* GetModelDataType() const override;
};
