// A skin split into partitions for hardware skinning: per partition the bones
// it uses, the geometry vertices it covers with their weights and bone palette,
// and its triangles or strips. Stored and compared here; drawn by renderers.
#pragma once

#include "engine/core/NiObject.h"

#include <cstdint>

class NiSkinPartition : public NiObject {
public:
    NiDeclareTypeRecord

        class Partition {
    public:
        Partition();
        virtual ~Partition();
        Partition(const Partition&) = delete;
        Partition& operator=(const Partition&) = delete;

        // Number of u16 entries of m_pusTriangles: the strip lists' total
        // length with strips, else three per triangle (32-bit arithmetic).
        std::uint32_t GetTriangleEntryCount() const;
        // Number of weights (and palette entries): vertices x bones per vertex.
        std::uint32_t GetWeightCount() const { return std::uint32_t(m_usVertices) * m_usBonesPerVertex; }

        // Bone indices into the skin data's bones.
        std::uint16_t* m_pusBones;
        // Vertex after vertex, bones-per-vertex weights each.
        float* m_pfWeights;
        // Geometry vertex of each partition vertex.
        std::uint16_t* m_pusVertexMap;
        // Indices into m_pusBones, laid out as the weights; or null.
        std::uint8_t* m_pucBonePalette;
        // Partition vertices: triangles three at a time, or the strip lists.
        std::uint16_t* m_pusTriangles;
        std::uint16_t* m_pusStripLengths;
        std::uint16_t m_usVertices;
        std::uint16_t m_usTriangles;
        std::uint16_t m_usBones;
        std::uint16_t m_usStrips;
        std::uint16_t m_usBonesPerVertex;
    };

    NiSkinPartition();
    ~NiSkinPartition() override;

    static NiObject* CreateObject();

    void ReadFromStream(NiStream& stream) override;
    void WriteToStream(NiStream& stream) const override;
    bool IsSameAs(const NiObject* other) const override;

    std::uint32_t GetPartitionCount() const { return m_uiPartitionCount; }
    Partition* GetPartitions() const { return m_pkPartitions; }
    // Replaces the partitions by a new array of count empty ones, for the
    // caller to fill (the partitions own what is stored in them).
    Partition* CreatePartitions(std::uint32_t count);

    // 1 + the highest geometry vertex any partition maps to (0 when none).
    std::uint32_t GetVertexLimit() const;
    // 1 + the highest skin-data bone any partition uses (0 when none).
    std::uint32_t GetBoneLimit() const;

private:
    bool ReadPartition(NiStream& stream, Partition& partition);

    std::uint32_t m_uiPartitionCount;
    Partition* m_pkPartitions;
};
