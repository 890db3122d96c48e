// The rest data of a skin: the transform from the root parent's space to skin
// space and, per bone, the transform from skin to bone space, the bone's
// bounding sphere and the vertices it moves with their weights.
#pragma once

#include "engine/core/NiBound.h"
#include "engine/core/NiObject.h"
#include "engine/core/NiTransform.h"

#include <cstdint>

class NiSkinPartition;

// One vertex a bone moves, with the bone's share of it.
struct NiSkinWeight {
    std::uint16_t m_usVertex;
    float m_fWeight;
};

// Rest data of one bone; the skin data owns the weight array.
struct NiSkinBoneData {
    NiTransform m_kSkinToBone;
    NiBound m_kBound;
    NiSkinWeight* m_pkWeights = nullptr;
    std::uint16_t m_usWeightCount = 0;
};

class NiSkinData : public NiObject {
public:
    NiDeclareTypeRecord

    NiSkinData();
    // Data of boneCount bones with identity transforms, empty bounds and no
    // weights, for the caller to fill.
    NiSkinData(std::uint32_t boneCount, const NiTransform& rootToSkin);
    ~NiSkinData() override;

    static NiObject* CreateObject();

    void ReadFromStream(NiStream& stream) override;
    void ResolveLinks(NiStream& stream) override;
    bool RegisterForSave(NiStream& stream) override;
    void WriteToStream(NiStream& stream) const override;
    bool IsSameAs(const NiObject* other) const override;

    std::uint32_t GetBoneCount() const { return m_uiBoneCount; }
    NiSkinBoneData* GetBoneData() const { return m_pkBones; }
    const NiTransform& GetRootToSkin() const { return m_kRootToSkin; }
    void SetRootToSkin(const NiTransform& rootToSkin) { m_kRootToSkin = rootToSkin; }
    NiSkinPartition* GetSkinPartition() const { return m_spSkinPartition; }
    void SetSkinPartition(NiSkinPartition* partition);

    // Replaces a bone's weights by a copy of count weights (none for 0).
    void SetBoneWeights(std::uint32_t bone, std::uint16_t count, const NiSkinWeight* weights);
    // Whether the skin keeps weights at all (files may leave them out).
    bool HasWeights() const { return m_bHasWeights; }

    // Keeps, for every bone, only the weights of vertices that have a new
    // index in the map (one u32 per old vertex: new index or 0xFFFFFFFF) and
    // renumbers them, in their order. oldCount is the map's length.
    void RemapVertices(const std::uint32_t* map, std::uint32_t oldCount);

    // 1 + the highest vertex any weight or partition names (0 when none): the
    // data fits geometry of at least that many vertices.
    std::uint32_t GetVertexLimit() const;

private:
    void FreeBones();
    void ReadBones(NiStream& stream, bool withWeights);

    NiPointer<NiSkinPartition> m_spSkinPartition;
    NiTransform m_kRootToSkin;
    std::uint32_t m_uiBoneCount;
    NiSkinBoneData* m_pkBones;
    // The record's weights flag, so that a skin whose bones all lost their
    // weights still saves as a skin with weights.
    bool m_bHasWeights;
};
