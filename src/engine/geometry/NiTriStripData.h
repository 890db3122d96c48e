// A single triangle strip over the vertex array itself: vertex v is entry v
// of the strip, so n vertices give n - 2 triangles, the odd ones with two
// corners exchanged so that every triangle faces the same way.
#pragma once

#include "engine/geometry/NiTriBasedGeomData.h"

class NiTriStripData : public NiTriBasedGeomData {
public:
    NiDeclareTypeRecord

    // Takes over the arrays (new[]) of triangles + 2 vertices; every
    // triangle is active.
    NiTriStripData(NiPoint3* positions, NiPoint3* normals, NiColorA* colors, NiPoint2* textures,
                   std::uint16_t triangles);

    static NiObject* CreateObject();

    void ReadFromStream(NiStream& stream) override;
    void WriteToStream(NiStream& stream) const override;
    void AppendDebugStrings(NiTArray<char*>& strings) const override;

    // v vertices leave v - 2 triangles active (none for 2 or fewer, all from
    // the vertex count up).
    void SetActiveVertexCount(std::uint16_t count) override;
    std::uint16_t GetActiveVertexCount() const override;
    // Smooth normals: each vertex gets the normalised sum of the unit normals
    // of the active triangles around it.
    void ComputeNormals() override;
    std::uint32_t GetDataSize() const override;
    // At most the triangle count.
    void SetActiveTriangleCount(std::uint16_t count) override;
    std::uint16_t GetActiveTriangleCount() const override;
    // t, t + 1, t + 2 for even t; t, t + 2, t + 1 for odd t.
    void GetTriangleIndices(std::uint16_t t, std::uint16_t& i0, std::uint16_t& i1,
                            std::uint16_t& i2) const override;
    // No stored indices: 0 and nulls.
    void GetIndexList(std::uint16_t& count, const std::uint16_t*& stripLengths, const std::uint16_t*& list,
                      std::uint32_t& indexCount) const override;

protected:
    NiTriStripData();

    std::uint16_t m_usActiveTriangles;
};
