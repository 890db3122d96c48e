// A single triangle strip whose drawn length changes while its arrays stay:
// a fixed block of vertices (positions, colours, one texture set, no normals)
// with indices 0 .. capacity - 1 in order, of which only the first n + 2 are
// drawn. Ribbons that grow pair by pair (skid marks) write the arrays in
// place and move the drawn end. It answers to the engine as a plain
// NiTriStrips.
#pragma once

#include "engine/geometry/NiTriStrips.h"

#include <cstdint>

class CTriStrip : public NiTriStrips {
public:
    static constexpr std::int32_t kCapacity = 128;
    // The alpha a fresh strip ends its fade-in at (0.43333331).
    static const float kStartAlpha;

    // A strip of kCapacity vertices filled by InitColorsAndUV from the
    // source (or fresh), drawing nothing yet.
    explicit CTriStrip(const CTriStrip* source = nullptr);

    // Fills count vertices (at most kCapacity): a copy of the source's
    // arrays, or without one positions at zero, white colours fading in
    // over the first count / 8 pairs to kStartAlpha, texture coordinates
    // (0, 0) on even and (0, 1) on odd vertices.
    static void InitColorsAndUV(NiPoint3* positions, NiColorA* colors, NiPoint2* textures,
                                const CTriStrip* source, std::int32_t count);

    // The strip's data is its own for its life: other data is refused.
    void SetModelData(NiGeometryData* data) override;

    // Draws the triangles of the first n + 2 vertices (none for n < 1). The
    // model bound only grows while the strip does: it is centred on vertex 0
    // and reaches the far end; n = 0 resets it.
    void SetActiveLength(std::int32_t n);
    std::int32_t GetActiveLength() const { return m_iActiveLength; }
    std::int32_t GetCapacity() const { return m_iCapacity; }
    float GetBoundRadiusSquared() const { return m_fBoundRadiusSquared; }

    // The arrays stay for the strip's life; ribbons write them every frame.
    NiPoint3* GetPositions() const { return m_pkData->GetVertices(); }
    NiColorA* GetColors() const { return m_pkData->GetColors(); }
    NiPoint2* GetTextureCoords() const { return m_pkData->GetTextures(); }
    NiTriStripsData* GetStripsData() const { return m_pkData; }
    // Makes the renderer take the arrays again.
    void MarkDataChanged()
    {
        m_pkData->MarkChanged(NiGeometryData::VERTEX_MASK | NiGeometryData::COLOR_MASK |
                              NiGeometryData::TEXTURE_MASK);
    }

private:
    // The strip's own data (held through the geometry's model data).
    NiTriStripsData* m_pkData = nullptr;
    std::int32_t m_iCapacity = kCapacity;
    std::int32_t m_iActiveLength = -1;
    float m_fBoundRadiusSquared = 0.0f;
};
