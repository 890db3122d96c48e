// Base of all triangle data: the triangle count, and what the renderer and
// the collision code ask of any triangle layout (active counts, the corners
// of one triangle, the stored index list).
#pragma once

#include "engine/core/NiFastSqrt.h"
#include "engine/geometry/NiGeometryData.h"

#include <bit>

class NiTriBasedGeomData : public NiGeometryData {
public:
    NiDeclareTypeRecord

        void
        ReadFromStream(NiStream& stream) override;
    void WriteToStream(NiStream& stream) const override;
    bool IsSameAs(const NiObject* other) const override;
    void AppendDebugStrings(NiTArray<char*>& strings) const override;

    // Triangles that drawing uses (the first ones).
    virtual void SetActiveTriangleCount(std::uint16_t count) = 0;
    virtual std::uint16_t GetActiveTriangleCount() const = 0;
    // The vertex indices of triangle t's corners.
    virtual void GetTriangleIndices(std::uint16_t t, std::uint16_t& i0, std::uint16_t& i1,
                                    std::uint16_t& i2) const = 0;
    // The stored indices for the renderer: triangle or strip count, strip
    // lengths (null for a plain list), the index array and its length. Data
    // without indices answers 0 and nulls.
    virtual void GetIndexList(std::uint16_t& count, const std::uint16_t*& stripLengths,
                              const std::uint16_t*& list, std::uint32_t& indexCount) const = 0;

    std::uint16_t GetTriangleCount() const { return m_usTriangles; }

protected:
    NiTriBasedGeomData() : m_usTriangles(0) {}
    NiTriBasedGeomData(std::uint16_t vertices, NiPoint3* positions, NiPoint3* normals, NiColorA* colors,
                       NiPoint2* textures, std::uint16_t triangles)
        : NiGeometryData(vertices, positions, normals, colors, textures), m_usTriangles(triangles)
    {
    }

    // Unit length through the fast square root, a zero vector staying zero:
    // the arithmetic of NiPoint3::UnitizeFast, inline so that the divisions
    // of consecutive faces overlap.
    static void UnitizeFace(NiPoint3& n)
    {
        const float squared = n.x * n.x + n.y * n.y + n.z * n.z;
        const float factor = std::bit_cast<std::uint32_t>(squared) == 0 ? 0.0f : 1.0f / NiFastSqrt(squared);
        n.x *= factor;
        n.y *= factor;
        n.z *= factor;
    }

    std::uint16_t m_usTriangles;
};
