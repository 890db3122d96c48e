// Plain triangle list without indices: vertices 3t, 3t + 1 and 3t + 2 form
// triangle t, and each triangle gets its own flat normal.
#pragma once

#include "engine/geometry/NiTriBasedGeomData.h"

class NiTrianglesData : public NiTriBasedGeomData {
public:
    NiDeclareTypeRecord

        static NiObject*
        CreateObject();

    void ReadFromStream(NiStream& stream) override;
    void WriteToStream(NiStream& stream) const override;
    void AppendDebugStrings(NiTArray<char*>& strings) const override;

    // Sets the active triangles to count / 3.
    void SetActiveVertexCount(std::uint16_t count) override;
    std::uint16_t GetActiveVertexCount() const override;
    // Flat normals: the three vertices of a triangle share its unit normal.
    void ComputeNormals() override;
    std::uint32_t GetDataSize() const override;
    // At most the triangle count.
    void SetActiveTriangleCount(std::uint16_t count) override;
    std::uint16_t GetActiveTriangleCount() const override;
    void GetTriangleIndices(std::uint16_t t, std::uint16_t& i0, std::uint16_t& i1,
                            std::uint16_t& i2) const override;
    void GetIndexList(std::uint16_t& count, const std::uint16_t*& stripLengths, const std::uint16_t*& list,
                      std::uint32_t& indexCount) const override;

protected:
    NiTrianglesData();

    std::uint16_t m_usActiveTriangles;
};
