// Indexed triangle list whose writer draws only a prefix of its arrays: the
// active vertex and triangle counts are set by the writer (the particle
// system) and are not clamped.
#pragma once

#include "engine/geometry/NiTriShapeData.h"

class NiTriShapeDynamicData : public NiTriShapeData {
public:
    NiDeclareTypeRecord

    // Empty data with no active vertices or triangles.
    NiTriShapeDynamicData();

    static NiObject* CreateObject();

    void ReadFromStream(NiStream& stream) override;
    void WriteToStream(NiStream& stream) const override;
    bool IsSameAs(const NiObject* other) const override;
    void AppendDebugStrings(NiTArray<char*>& strings) const override;

    void SetActiveVertexCount(std::uint16_t count) override;
    std::uint16_t GetActiveVertexCount() const override;
    void SetActiveTriangleCount(std::uint16_t count) override;
    std::uint16_t GetActiveTriangleCount() const override;
    void GetIndexList(std::uint16_t& count, const std::uint16_t*& stripLengths, const std::uint16_t*& list,
                      std::uint32_t& indexCount) const override;

protected:
    std::uint16_t m_usActiveVertices;
    std::uint16_t m_usActiveTriangles;
};
