// Shared vertex arrays of drawable geometry: positions, normals, colours and
// texture-coordinate sets with their model bound. One data object may serve
// several geometry objects; renderers cache it by its data id and refresh the
// cache when the change bits say an array was rewritten.
#pragma once

#include "engine/core/NiBound.h"
#include "engine/core/NiColor.h"
#include "engine/core/NiObject.h"
#include "engine/core/NiPoint2.h"

#include <cstdint>

class NiGeometryData : public NiObject {
public:
    NiDeclareTypeRecord

        // Change bits: which arrays were rewritten since the renderer last drew
        // the data.
        enum : std::uint16_t {
        VERTEX_MASK = 0x1,
        NORMAL_MASK = 0x2,
        COLOR_MASK = 0x4,
        TEXTURE_MASK = 0x8,
        ALL_MASK = 0xFFFF,
    };
    // Data flags: while set, no reader may use the positions (the renderer
    // keeps them for static geometry).
    enum : std::uint32_t {
        POSITIONS_WITHHELD = 0x1,
    };

    // Takes over the arrays (any may be null; new[] arrays of count entries,
    // one texture set). The bound is fitted to the positions.
    NiGeometryData(std::uint16_t count, NiPoint3* positions, NiPoint3* normals, NiColorA* colors,
                   NiPoint2* textures);
    ~NiGeometryData() override;

    void ReadFromStream(NiStream& stream) override;
    void WriteToStream(NiStream& stream) const override;
    bool IsSameAs(const NiObject* other) const override;
    void AppendDebugStrings(NiTArray<char*>& strings) const override;

    // Vertex count that drawing and world-space transforms use.
    virtual void SetActiveVertexCount(std::uint16_t count);
    virtual std::uint16_t GetActiveVertexCount() const;
    virtual void ComputeNormals() = 0;
    // Bytes held in the vertex arrays.
    virtual std::uint32_t GetDataSize() const;

    // Makes sure the normal array exists; zero-fills it when asked.
    void CreateNormals(bool zero);
    // The first point of the texture set; null past the sets.
    NiPoint2* GetTextureSet(std::uint16_t set) const;
    // Frees every current array that is not the one given and takes the new
    // ones (one texture set when given); fits the bound when asked and
    // positions are given. Clears the withheld bit.
    void Replace(std::uint16_t count, NiPoint3* positions, NiPoint3* normals, NiColorA* colors,
                 NiPoint2* textures, bool computeBound);
    // Takes the arrays without freeing anything (for fresh data) and fits
    // the bound.
    void SetArrays(std::uint16_t count, NiPoint3* positions, NiPoint3* normals, NiColorA* colors,
                   NiPoint2* textures);
    void MarkChanged(std::uint16_t bits)
    {
        m_usChangeFlags = static_cast<std::uint16_t>(m_usChangeFlags | bits);
    }

    std::uint16_t GetVertexCount() const { return m_usVertices; }
    std::uint16_t GetTextureSets() const { return m_usTextureSets; }
    // Lists the vertex indices in the welder's comparison order (sorted) and
    // each vertex's place in that list (position); new[] arrays of one entry
    // per vertex, freed by the caller.
    void SortVertices(std::uint16_t*& sorted, std::uint16_t*& position, std::uint8_t mask) const;
    // For callers that Replace with several texture sets laid end to end.
    void SetTextureSets(std::uint16_t sets) { m_usTextureSets = m_pkTexture ? sets : 0; }
    // Positions regardless of the withheld bit; geometry asks GetModelVertices.
    NiPoint3* GetVertices() const { return m_pkVertex; }
    NiPoint3* GetNormals() const { return m_pkNormal; }
    NiColorA* GetColors() const { return m_pkColor; }
    NiPoint2* GetTextures() const { return m_pkTexture; }
    const NiBound& GetBound() const { return m_kBound; }
    void SetBound(const NiBound& bound) { m_kBound = bound; }

    std::uint16_t GetDataID() const { return m_usDataID; }
    std::uint16_t GetChangeFlags() const { return m_usChangeFlags; }
    void SetChangeFlags(std::uint16_t flags) { m_usChangeFlags = flags; }
    std::uint32_t GetDataFlags() const { return m_uiDataFlags; }
    void SetDataFlags(std::uint32_t flags) { m_uiDataFlags = flags; }
    bool ArePositionsWithheld() const { return (m_uiDataFlags & POSITIONS_WITHHELD) != 0; }

protected:
    // Empty data (no vertices, no arrays), for create functions.
    NiGeometryData();

    void FreeArrays();

    std::uint16_t m_usVertices;
    std::uint16_t m_usTextureSets;
    NiBound m_kBound;
    NiPoint3* m_pkVertex;
    NiPoint3* m_pkNormal;
    NiColorA* m_pkColor;
    NiPoint2* m_pkTexture;
    std::uint16_t m_usDataID;
    std::uint16_t m_usChangeFlags;
    std::uint32_t m_uiDataFlags;

private:
    static std::uint16_t ms_usNextDataID;
};
