// Vertex data of polylines: one connection flag per vertex says whether a
// segment joins it to the next vertex; the last vertex's flag closes the
// line back to vertex 0.
#pragma once

#include "engine/geometry/NiGeometryData.h"

class NiLinesData : public NiGeometryData {
public:
    NiDeclareTypeRecord

    // Takes over the arrays (new[], count entries each; any may be null).
    NiLinesData(std::uint16_t count, NiPoint3* positions, NiPoint3* normals, NiColorA* colors,
                NiPoint2* textures, std::uint8_t* flags);
    ~NiLinesData() override;

    static NiObject* CreateObject();

    void ReadFromStream(NiStream& stream) override;
    void WriteToStream(NiStream& stream) const override;
    bool IsSameAs(const NiObject* other) const override;
    void AppendDebugStrings(NiTArray<char*>& strings) const override;

    // Lines have no faces to take normals from.
    void ComputeNormals() override {}

    std::uint8_t* GetFlags() const { return m_pkFlags; }
    // Frees the current flags when the new ones are another array, and takes
    // them (one per vertex).
    void ReplaceFlags(std::uint8_t* flags);

protected:
    NiLinesData();

    std::uint8_t* m_pkFlags;
};
