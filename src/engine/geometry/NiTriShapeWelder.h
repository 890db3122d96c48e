// Clean-up of triangle shapes built from raw vertex lists: welds vertices
// equal in position, colour and texture coordinates, drops unused vertices,
// rebuilds the arrays compactly and removes degenerate triangles.
#pragma once

#include <cstdint>

class NiColorA;
class NiGeometryData;
class NiPoint2;
class NiPoint3;
class NiTriShape;

class NiTriShapeWelder {
public:
    // Attribute bits of vertex comparisons.
    enum : std::uint8_t {
        COMPARE_POSITION = 0x1,
        COMPARE_NORMAL = 0x2,
        COMPARE_COLOR = 0x4,
        COMPARE_TEXTURE = 0x8,
        // Welding compares everything but the normals.
        WELD_MASK = 0xFD,
    };

    static constexpr std::uint32_t UNMAPPED = 0xFFFFFFFFu;

    // The vertex arrays a comparison reads (any may be null); texture sets
    // lie one after another, count entries each.
    struct VertexArrays {
        std::uint32_t m_uiCount = 0;
        const NiPoint3* m_pkPositions = nullptr;
        const NiPoint3* m_pkNormals = nullptr;
        const NiColorA* m_pkColors = nullptr;
        const NiPoint2* m_pkTextures = nullptr;
        std::uint32_t m_uiTextureSets = 0;
    };
    // The arrays of geometry data (positions left out while withheld).
    static VertexArrays ArraysOf(const NiGeometryData& data);

    // Byte-order comparison of vertices a and b over the masked attributes:
    // -1, 0 or +1. It brings identical vertices together; it is no numeric order.
    static int CompareVertices(const VertexArrays& arrays, std::uint32_t a, std::uint32_t b,
                               std::uint8_t mask);
    // sorted lists the count vertex indices in comparator order; position[v]
    // is the place of vertex v in sorted. Both have arrays.m_uiCount entries.
    static void SortVertices(const VertexArrays& arrays, std::uint8_t mask, std::uint16_t* sorted,
                             std::uint16_t* position);
    // Allocating form over geometry data (the caller frees both with delete[]).
    static void SortVertices(const NiGeometryData& data, std::uint16_t*& sorted, std::uint16_t*& position,
                             std::uint8_t mask);

    // Rewrites every index of the list to the first vertex, in sorted order,
    // of the run of vertices equal to it under the weld mask. False (and
    // nothing changed) when an index is not below the vertex count.
    static bool WeldIndices(const VertexArrays& arrays, std::uint16_t* indices, std::uint32_t indexCount);
    // Renumbers the list by first use and fills map (vertexCount entries:
    // new index or UNMAPPED); returns the new vertex count.
    static std::uint32_t CompactIndices(std::uint16_t* indices, std::uint32_t indexCount, std::uint32_t* map,
                                        std::uint32_t vertexCount);

    // The triangle tests: distinct corners, no edge shorter than 1e-15, edge
    // ratio within 1e7 and an angle at p0 whose squared sine reaches 1e-7.
    static bool IsTriangleValid(std::uint16_t i0, std::uint16_t i1, std::uint16_t i2, const NiPoint3& p0,
                                const NiPoint3& p1, const NiPoint3& p2);

    // --- Operations on a shape (model positions and a triangle list needed).

    // Welds equal vertices and compacts the arrays. With oldIndices, returns
    // a new[] array giving for each new vertex its old index.
    static void MergeDuplicateVertices(NiTriShape& shape, std::uint16_t** oldIndices = nullptr);
    // Drops the vertices no triangle uses and renumbers by first use; the
    // skin's weights follow.
    static void CompactVertices(NiTriShape& shape, std::uint16_t** oldIndices = nullptr);
    // Rebuilds the data's arrays through the map (one entry per old vertex).
    static void RemapVertices(NiTriShape& shape, std::uint16_t newCount, const std::uint32_t* map);
    // Removes every triangle IsTriangleValid rejects; true when none is left.
    static bool RemoveDegenerateTriangles(NiTriShape& shape);
    static bool IsTriangleValid(const NiTriShape& shape, std::uint16_t triangle);
};
