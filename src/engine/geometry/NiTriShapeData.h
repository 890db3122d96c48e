// Indexed triangle list: three vertex indices per triangle, with optional
// shared-normal groups that let vertices split for texturing or colour
// still receive each other's face normals when normals are computed.
#pragma once

#include "engine/geometry/NiTriBasedGeomData.h"

// The vertices that also receive every face normal added to one vertex.
struct NiSharedNormalGroup {
    std::uint16_t m_usCount;
    std::uint16_t* m_pusIndices; // inside the data's index pool; null when empty
};

// One block of the pool that holds the index lists of all groups; the chain
// is a stack, newest block first.
struct NiSharedNormalBlock {
    std::uint16_t* m_pusArray;
    std::uint16_t* m_pusNextFree;
    std::uint32_t m_uiCapacity;
    std::uint32_t m_uiFree;
    NiSharedNormalBlock* m_pkNext;
};

class NiTriShapeData : public NiTriBasedGeomData {
public:
    NiDeclareTypeRecord

    // Takes over the arrays (new[]; three list entries per triangle); no
    // shared normals.
    NiTriShapeData(std::uint16_t vertices, NiPoint3* positions, NiPoint3* normals, NiColorA* colors,
                   NiPoint2* textures, std::uint16_t triangles, std::uint16_t* list);
    ~NiTriShapeData() override;

    static NiObject* CreateObject();

    void ReadFromStream(NiStream& stream) override;
    void WriteToStream(NiStream& stream) const override;
    bool IsSameAs(const NiObject* other) const override;
    void AppendDebugStrings(NiTArray<char*>& strings) const override;

    // Smooth normals: each vertex gets the normalised sum of the unit normals
    // of the faces around it (and of its shared-normal group's faces).
    void ComputeNormals() override;
    std::uint32_t GetDataSize() const override;
    void SetActiveTriangleCount(std::uint16_t count) override;
    std::uint16_t GetActiveTriangleCount() const override;
    void GetTriangleIndices(std::uint16_t t, std::uint16_t& i0, std::uint16_t& i1,
                            std::uint16_t& i2) const override;
    void GetIndexList(std::uint16_t& count, const std::uint16_t*& stripLengths, const std::uint16_t*& list,
                      std::uint32_t& indexCount) const override;

    // Frees the current list when the new one is another array, and takes it.
    void ReplaceTriangles(std::uint16_t triangles, std::uint16_t* list);
    // Takes the list without freeing anything.
    void SetTriangles(std::uint16_t triangles, std::uint16_t* list);

    std::uint32_t GetTriListLength() const { return m_uiTriListLength; }
    std::uint16_t* GetTriList() const { return m_pusTriList; }
    const NiSharedNormalGroup* GetSharedNormals() const { return m_pkSharedNormals; }
    std::uint16_t GetSharedNormalsCount() const { return m_usSharedNormalsCount; }
    const NiSharedNormalBlock* GetSharedNormalsPool() const { return m_pkSharedNormalsPool; }

    // Drops the shared-normal groups (they name vertices of the arrays they
    // came with).
    void FreeSharedNormals();

protected:
    NiTriShapeData();

    // Puts a new block of the capacity at the head of the pool.
    void PushPoolBlock(std::uint32_t capacity);
    // Takes count entries from the pool, growing it when no block has room.
    std::uint16_t* TakePoolEntries(std::uint32_t count);
    void ReadSharedNormals(NiStream& stream);

    std::uint32_t m_uiTriListLength;
    std::uint16_t* m_pusTriList;
    NiSharedNormalGroup* m_pkSharedNormals;
    std::uint16_t m_usSharedNormalsCount;
    NiSharedNormalBlock* m_pkSharedNormalsPool;
};
