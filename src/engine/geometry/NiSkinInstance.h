// The binding of skin rest data to scene objects: the root parent and one
// object per bone. Computes the skinned model bound and blends positions and
// normals in software into a (strided) vertex buffer.
#pragma once

#include "engine/core/NiObject.h"
#include "engine/scene/NiWeakLink.h"

#include <cstdint>

class NiAVObject;
class NiBound;
class NiPoint3;
class NiSkinData;
class NiTransform;

class NiSkinInstance : public NiObject {
public:
    NiDeclareTypeRecord

    NiSkinInstance();
    // Binds the data to a root parent and the data's bone count of bones
    // (bones may be null and set later with SetBone).
    NiSkinInstance(NiSkinData* data, NiAVObject* rootParent, NiAVObject* const* bones);
    ~NiSkinInstance() override;

    static NiObject* CreateObject();

    NiObject* CreateCopy() override;
    void ReadFromStream(NiStream& stream) override;
    void ResolveLinks(NiStream& stream) override;
    bool RegisterForSave(NiStream& stream) override;
    void WriteToStream(NiStream& stream) const override;
    bool IsSameAs(const NiObject* other) const override;
    void AppendDebugStrings(NiTArray<char*>& strings) const override;

    NiSkinData* GetSkinData() const { return m_spSkinData; }
    NiAVObject* GetRootParent() const { return m_pkRootParent; }
    void SetRootParent(NiAVObject* rootParent) { m_pkRootParent = rootParent; }
    // Bone b in the skin data's bone order; null once that object is gone.
    NiAVObject* GetBone(std::uint32_t bone) const
    {
        return bone < m_uiBoneCount ? m_ppkBones[bone].Get() : nullptr;
    }
    std::uint32_t GetBoneCount() const { return m_uiBoneCount; }
    void SetBone(std::uint32_t bone, NiAVObject* object);

    // The skinned model bound from the bones' current world transforms.
    void UpdateModelBound(NiBound& bound) const;

    // Software skinning of vertexCount vertices: blends the model positions
    // (and the normals, when both normals and their output are given) by the
    // bones' current transforms into outputs spaced stride bytes apart.
    // Vertices no bone weights stay at zero; weights naming vertices at or
    // beyond vertexCount are ignored.
    void Deform(const NiPoint3* positions, const NiPoint3* normals, std::uint32_t vertexCount,
                NiPoint3* outPositions, NiPoint3* outNormals, std::uint32_t stride) const;

    // True when every weight and partition of the skin names a vertex below
    // the count, so the skin fits geometry data of that many vertices.
    bool FitsVertexCount(std::uint32_t vertexCount) const;
    // The load-time check of a skinned geometry: fails the stream with a
    // clear error when the skin does not fit data of that many vertices.
    bool CheckVertexCount(NiStream& stream, std::uint32_t vertexCount) const;

private:
    // World space to skin space; false without a root parent.
    bool ComputeWorldToSkin(NiTransform& worldToSkin) const;
    void AllocateBones(std::uint32_t count);

    NiPointer<NiSkinData> m_spSkinData;
    // Root parent and bones live in the scene graph, which owns them: weak
    // links that read null once the object is released, and deformation and
    // bounds skip what is gone.
    NiWeakLink m_pkRootParent;
    NiWeakLink* m_ppkBones;
    // Length of the bone array: the skin data's bone count.
    std::uint32_t m_uiBoneCount;
};
