// Any number of indexed triangle strips: per strip its length, and all the
// strips' vertex indices one after another. A strip of n entries holds
// n - 2 triangles; the odd ones exchange two corners to face the same way.
#pragma once

#include "engine/geometry/NiTriBasedGeomData.h"

class NiTriStripsData : public NiTriBasedGeomData {
public:
    NiDeclareTypeRecord

    // Takes over the arrays (new[]): triangles is the strips' triangle count,
    // lists holds the sum of the lengths of indices.
    NiTriStripsData(std::uint16_t vertices, NiPoint3* positions, NiPoint3* normals, NiColorA* colors,
                    NiPoint2* textures, std::uint16_t triangles, std::uint16_t strips, std::uint16_t* lengths,
                    std::uint16_t* lists);
    ~NiTriStripsData() override;

    static NiObject* CreateObject();

    void ReadFromStream(NiStream& stream) override;
    void WriteToStream(NiStream& stream) const override;
    bool IsSameAs(const NiObject* other) const override;
    void AppendDebugStrings(NiTArray<char*>& strings) const override;

    // Smooth normals: each vertex gets the normalised sum of the unit normals
    // of the triangles around it.
    void ComputeNormals() override;
    std::uint32_t GetDataSize() const override;
    // Strips always draw whole.
    void SetActiveTriangleCount(std::uint16_t count) override;
    std::uint16_t GetActiveTriangleCount() const override;
    // Constant time per triangle when triangles are asked for in order.
    void GetTriangleIndices(std::uint16_t t, std::uint16_t& i0, std::uint16_t& i1,
                            std::uint16_t& i2) const override;
    void GetIndexList(std::uint16_t& count, const std::uint16_t*& stripLengths, const std::uint16_t*& list,
                      std::uint32_t& indexCount) const override;

    // Frees the current arrays that differ from the new ones and takes the
    // new ones; the triangle count is the caller's to keep right.
    void ReplaceStrips(std::uint16_t strips, std::uint16_t* lengths, std::uint16_t* lists);
    void SetTriangleCount(std::uint16_t triangles) { m_usTriangles = triangles; }

    std::uint16_t GetStripCount() const { return m_usStrips; }
    std::uint16_t* GetStripLengths() const { return m_pusStripLengths; }
    std::uint16_t* GetStripLists() const { return m_pusStripLists; }
    // Entries of the strip lists: the sum of the strip lengths.
    std::uint32_t GetStripListLength() const;

protected:
    NiTriStripsData();

    void ResetLookup() const { m_uiLastTriangle = NO_TRIANGLE; }

    std::uint16_t m_usStrips;
    std::uint16_t* m_pusStripLengths;
    std::uint16_t* m_pusStripLists;

private:
    static constexpr std::uint32_t NO_TRIANGLE = 0xFFFFFFFFu;

    // Where the last triangle asked for lies, so that the next one in order
    // is found without walking the strips again.
    mutable std::uint32_t m_uiLastTriangle;
    mutable std::uint32_t m_uiLookupStrip;
    mutable std::uint32_t m_uiLookupStart;
    mutable std::uint32_t m_uiLookupLocal;
};
