// Skin instances: binding, copying, the scene-file record, the skinned bound
// and software deformation.
#include "engine/geometry/NiSkinInstance.h"

#include "engine/core/NiStream.h"
#include "engine/geometry/NiGeometry.h"
#include "engine/geometry/NiSkinData.h"
#include "engine/scene/NiAVObject.h"

#include <cstring>

// Ties a skin's rest data to live scene objects and turns the bones' current world transforms into
// a model bound and blended vertices. Loading takes two steps: reading collects the link IDs, then
// resolving takes them in the same order and sizes the bone array. UpdateModelBound and Deform
// both start from ComputeWorldToSkin, then walk the data's bones and the bone links side by side
// by index. Copies share the rest data and differ only in the objects they bind. Geometry calls in
// through functions installed during static initialization.
NiImplementTypeRecord(NiSkinInstance, NiObject);

namespace {

NiSkinInstance* CastToSkin(NiObject* object) { return NiDynamicCast<NiSkinInstance>(object); }

void UpdateSkinBound(NiSkinInstance* skin, NiBound& bound) { skin->UpdateModelBound(bound); }

bool CheckSkinVertexCount(const NiSkinInstance* skin, NiStream& stream, std::uint32_t vertexCount)
{
    return skin->CheckVertexCount(stream, vertexCount);
}

// Geometry reaches skin instances through these services; any program that
// makes skin instances links this file and so installs them at start-up.
struct SkinServicesInstaller {
    SkinServicesInstaller()
    {
        NiGeometry::SetSkinServices({CastToSkin, UpdateSkinBound, CheckSkinVertexCount});
    }
};
// Nothing refers to this object by name; running its constructor is its whole use, so it must
// stay.
SkinServicesInstaller s_kSkinServicesInstaller;

} // namespace

NiSkinInstance::NiSkinInstance() : m_ppkBones(nullptr), m_uiBoneCount(0) {}

// The bones argument, when given, must hold an entry for each bone of the data, because the loop
// takes its length from the data. Null data gives an instance with no bones.
NiSkinInstance::NiSkinInstance(NiSkinData* data, NiAVObject* rootParent, NiAVObject* const* bones)
    : m_spSkinData(data), m_pkRootParent(rootParent), m_ppkBones(nullptr), m_uiBoneCount(0)
{
    AllocateBones(data ? data->GetBoneCount() : 0);
    if (bones) {
        for (std::uint32_t b = 0; b < m_uiBoneCount; ++b)
            m_ppkBones[b] = bones[b];
    }
}

NiSkinInstance::~NiSkinInstance() { delete[] m_ppkBones; }

NiObject* NiSkinInstance::CreateObject() { return new NiSkinInstance; }

// Drops the present links and starts over with count null ones, which the caller then fills. A
// count of 0 leaves a null array.
void NiSkinInstance::AllocateBones(std::uint32_t count)
{
    delete[] m_ppkBones;
    m_ppkBones = count ? new NiWeakLink[count] : nullptr;
    m_uiBoneCount = count;
    for (std::uint32_t b = 0; b < count; ++b)
        m_ppkBones[b] = nullptr;
}

void NiSkinInstance::SetBone(std::uint32_t bone, NiAVObject* object)
{
    if (bone < m_uiBoneCount)
        m_ppkBones[bone] = object;
}

// ---------------------------------------------------------------------------
// Copying

NiObject* NiSkinInstance::CreateCopy()
{
    // A copy rebinds only when the skeleton was copied with the geometry;
    // otherwise the copied geometry shares this instance.
    bool copied = GetCopyOf(m_pkRootParent) != nullptr;
    // One copied bone is enough to need a new instance, since a shared one would go on following
    // the original bone.
    for (std::uint32_t b = 0; b < m_uiBoneCount && !copied; ++b)
        copied = GetCopyOf(m_ppkBones[b]) != nullptr;
    if (!copied)
        return this;

    NiSkinInstance* copy = new NiSkinInstance;
    AddToCopyMap(copy);
    copy->m_spSkinData = m_spSkinData;
    NiObject* root = GetCopyOf(m_pkRootParent);
    // Links without a copy fall back to the original object. If only bone 1 of three was copied,
    // the new instance binds that copy and keeps the original root parent, bone 0 and bone 2.
    copy->m_pkRootParent = root ? static_cast<NiAVObject*>(root) : m_pkRootParent.Get();
    copy->AllocateBones(m_uiBoneCount);
    for (std::uint32_t b = 0; b < m_uiBoneCount; ++b) {
        NiObject* bone = GetCopyOf(m_ppkBones[b]);
        copy->m_ppkBones[b] = bone ? static_cast<NiAVObject*>(bone) : m_ppkBones[b].Get();
    }
    return copy;
}

// ---------------------------------------------------------------------------
// Scene-file record

void NiSkinInstance::ReadFromStream(NiStream& stream)
{
    NiObject::ReadFromStream(stream);
    // Skin data, root parent, then the bone list: ResolveLinks and WriteToStream depend on this
    // same order.
    stream.ReadLinkID();
    stream.ReadLinkID();
    stream.ReadLinkIDList();
}

void NiSkinInstance::ResolveLinks(NiStream& stream)
{
    NiObject::ResolveLinks(stream);
    m_spSkinData = stream.GetNextLinkedObject<NiSkinData>();
    // Root parent and bones are not counted: the load proves they outlive it.
    m_pkRootParent = stream.GetNextPlainLinkedObject<NiAVObject>();
    const std::uint32_t count = stream.TakeLinkIDCount();
    if (stream.HasFailed())
        return;
    // Deformation and bounds walk the data's bones through this array and
    // start from the root parent: all of them must be there.
    if (!m_spSkinData) {
        stream.Fail(NiStream::ERROR_BAD_LINK, "skin instance without skin data");
        return;
    }
    if (!m_pkRootParent) {
        stream.Fail(NiStream::ERROR_BAD_LINK, "skin instance without a root parent");
        return;
    }
    // Deformation pairs bone b of the data with link b here, so the counts must agree before the
    // array is made; 20 links for 21 bones would leave one bone with nothing to follow.
    if (count != m_spSkinData->GetBoneCount()) {
        stream.Fail(NiStream::ERROR_BAD_RECORD, "skin instance binds %u bones to skin data of %u bones",
                    count, m_spSkinData->GetBoneCount());
        return;
    }
    AllocateBones(count);
    for (std::uint32_t b = 0; b < count && !stream.HasFailed(); ++b) {
        m_ppkBones[b] = stream.GetNextPlainLinkedObject<NiAVObject>();
        if (!m_ppkBones[b] && !stream.HasFailed())
            stream.Fail(NiStream::ERROR_BAD_LINK, "skin instance: bone %u links to no object", b);
    }
}

bool NiSkinInstance::RegisterForSave(NiStream& stream)
{
    if (!NiObject::RegisterForSave(stream))
        return false;
    if (m_spSkinData)
        m_spSkinData->RegisterForSave(stream);
    if (m_pkRootParent)
        m_pkRootParent->RegisterForSave(stream);
    for (std::uint32_t b = 0; b < m_uiBoneCount; ++b) {
        if (m_ppkBones[b])
            m_ppkBones[b]->RegisterForSave(stream);
    }
    return true;
}

void NiSkinInstance::WriteToStream(NiStream& stream) const
{
    NiObject::WriteToStream(stream);
    stream.WriteLinkID(m_spSkinData);
    stream.WriteLinkID(m_pkRootParent);
    // The loop below indexes the link array by the data's count, so the two must be equal.
    // ResolveLinks demands the same on load, and a mismatch therefore fails the save.
    const std::uint32_t count = m_spSkinData ? m_spSkinData->GetBoneCount() : 0;
    if (count != m_uiBoneCount) {
        stream.Fail(NiStream::ERROR_CANNOT_SAVE, "skin instance binds %u bones to skin data of %u bones",
                    m_uiBoneCount, count);
        return;
    }
    stream.Write(count);
    for (std::uint32_t b = 0; b < count; ++b)
        stream.WriteLinkID(m_ppkBones[b]);
}

bool NiSkinInstance::IsSameAs(const NiObject* other) const
{
    if (!NiObject::IsSameAs(other))
        return false;
    // Only the rest data is compared, so two instances bound to different skeletons can be the
    // same. Two missing data pointers match; one missing does not.
    const NiSkinData* otherData = static_cast<const NiSkinInstance*>(other)->m_spSkinData;
    if (!m_spSkinData || !otherData)
        return !m_spSkinData && !otherData;
    return m_spSkinData->IsSameAs(otherData);
}

void NiSkinInstance::AppendDebugStrings(NiTArray<char*>& strings) const
{
    NiObject::AppendDebugStrings(strings);
    NiAppendDebugString(strings, "--- %s ---", ms_kTypeRecord.m_pcName);
    if (m_pkRootParent) {
        if (m_pkRootParent->GetName())
            NiAppendDebugString(strings, "%s = %s", "Root Parent", m_pkRootParent->GetName());
        else
            NiAppendDebugString(strings, "%s = NULL", "Root Parent");
    }
    if (m_spSkinData)
        NiAppendDebugString(strings, "%s = %u", "Bone Count", m_spSkinData->GetBoneCount());
}

bool NiSkinInstance::FitsVertexCount(std::uint32_t vertexCount) const
{
    // The limit is one more than the highest vertex named, so equality fits: highest vertex 99
    // gives 100, which data of 100 vertices satisfies. Without skin data any count fits.
    return !m_spSkinData || m_spSkinData->GetVertexLimit() <= vertexCount;
}

bool NiSkinInstance::CheckVertexCount(NiStream& stream, std::uint32_t vertexCount) const
{
    if (FitsVertexCount(vertexCount))
        return true;
    // Here the limit exceeds vertexCount and so is at least 1, and subtracting 1 cannot wrap. A
    // limit of 121 against 100 vertices reports vertex 120.
    stream.Fail(NiStream::ERROR_BAD_RECORD, "skin names vertex %u of geometry data of %u vertices",
                m_spSkinData->GetVertexLimit() - 1, vertexCount);
    return false;
}

// ---------------------------------------------------------------------------
// Bound and deformation

bool NiSkinInstance::ComputeWorldToSkin(NiTransform& worldToSkin) const
{
    if (!m_pkRootParent || !m_spSkinData)
        return false;
    NiTransform rootInverse;
    m_pkRootParent->GetWorldTransform().Inverted(rootInverse);
    // Factors apply right to left: the inverse takes world space to the root parent's space, then
    // the rest transform leads on to skin space.
    worldToSkin = m_spSkinData->GetRootToSkin() * rootInverse;
    return true;
}

void NiSkinInstance::UpdateModelBound(NiBound& bound) const
{
    NiTransform worldToSkin;
    // The caller's bound keeps its old value here, and also when no bone is left to place.
    if (!ComputeWorldToSkin(worldToSkin))
        return;
    const NiSkinBoneData* boneData = m_spSkinData->GetBoneData();
    const std::uint32_t bones =
        m_spSkinData->GetBoneCount() < m_uiBoneCount ? m_spSkinData->GetBoneCount() : m_uiBoneCount;
    // The bones' spheres placed in the world, merged, then taken to skin space.
    NiBound world;
    bool any = false;
    for (std::uint32_t b = 0; b < bones; ++b) {
        if (!m_ppkBones[b])
            continue;
        NiBound placed;
        placed.Transform(boneData[b].m_kBound, m_ppkBones[b]->GetWorldTransform());
        if (any) {
            world.Merge(placed);
        } else {
            // The first sphere replaces the default bound instead of merging with it, so what a
            // fresh NiBound holds cannot affect the result.
            world = placed;
            any = true;
        }
    }
    if (any)
        bound.Transform(world, worldToSkin);
}

void NiSkinInstance::Deform(const NiPoint3* positions, const NiPoint3* normals, std::uint32_t vertexCount,
                            NiPoint3* outPositions, NiPoint3* outNormals, std::uint32_t stride) const
{
    if (!outPositions)
        return;
    const bool withNormals = normals && outNormals;
    unsigned char* outP = reinterpret_cast<unsigned char*>(outPositions);
    unsigned char* outN = reinterpret_cast<unsigned char*>(outNormals);

    // Start from zero: every bone adds its weighted share.
    if (stride == sizeof(NiPoint3)) {
        std::memset(outP, 0, std::size_t(vertexCount) * sizeof(NiPoint3));
        if (withNormals)
            std::memset(outN, 0, std::size_t(vertexCount) * sizeof(NiPoint3));
    } else {
        // Clearing element by element leaves any other vertex data between two strides alone.
        for (std::uint32_t v = 0; v < vertexCount; ++v) {
            *reinterpret_cast<NiPoint3*>(outP + std::size_t(v) * stride) = NiPoint3::ZERO;
            if (withNormals)
                *reinterpret_cast<NiPoint3*>(outN + std::size_t(v) * stride) = NiPoint3::ZERO;
        }
    }

    NiTransform worldToSkin;
    // The outputs are already zero, so leaving early hands back zeros and not stale vertices.
    if (!positions || !ComputeWorldToSkin(worldToSkin))
        return;

    const NiSkinData* data = m_spSkinData;
    const NiSkinBoneData* boneData = data->GetBoneData();
    const std::uint32_t bones = data->GetBoneCount() < m_uiBoneCount ? data->GetBoneCount() : m_uiBoneCount;
    for (std::uint32_t b = 0; b < bones; ++b) {
        const NiSkinBoneData& bone = boneData[b];
        if (!m_ppkBones[b] || !bone.m_pkWeights)
            continue;
        // Skin-space rest position to its current skin-space position.
        const NiTransform boneMatrix =
            (worldToSkin * m_ppkBones[b]->GetWorldTransform()) * bone.m_kSkinToBone;
        // Read right to left, the matrix above goes from skin to bone space by the rest data, out
        // to the world by the bone's current transform, and back to skin space.
        const NiMatrix3& rotate = boneMatrix.m_Rotate;
        const float scale = boneMatrix.m_fScale;
        const NiPoint3 t = boneMatrix.m_Translate;
        // The scale is folded in once per bone, leaving one matrix product and one addition per
        // position. Normals use the unscaled rotation, as only their direction counts.
        NiMatrix3 scaled;
        for (unsigned int r = 0; r < 3; ++r) {
            for (unsigned int c = 0; c < 3; ++c)
                scaled.SetEntry(r, c, rotate.GetEntry(r, c) * scale);
        }

        const NiSkinWeight* weight = bone.m_pkWeights;
        const NiSkinWeight* end = weight + bone.m_usWeightCount;
        if (withNormals) {
            for (; weight != end; ++weight) {
                const std::uint32_t v = weight->m_usVertex;
                if (v >= vertexCount)
                    continue;
                const float w = weight->m_fWeight;
                const NiPoint3 p = scaled * positions[v] + t;
                const NiPoint3 n = rotate * normals[v];
                NiPoint3& op = *reinterpret_cast<NiPoint3*>(outP + std::size_t(v) * stride);
                NiPoint3& on = *reinterpret_cast<NiPoint3*>(outN + std::size_t(v) * stride);
                // Shares add up across bones: an x of 4 at weight 0.75 and an x of 8 at 0.25 give
                // 3 + 2 = 5. Weights are used as stored and not rescaled to a sum of 1.
                op.x += w * p.x;
                op.y += w * p.y;
                op.z += w * p.z;
                on.x += w * n.x;
                on.y += w * n.y;
                on.z += w * n.z;
            }
        } else {
            for (; weight != end; ++weight) {
                const std::uint32_t v = weight->m_usVertex;
                if (v >= vertexCount)
                    continue;
                const float w = weight->m_fWeight;
                const NiPoint3 p = scaled * positions[v] + t;
                NiPoint3& op = *reinterpret_cast<NiPoint3*>(outP + std::size_t(v) * stride);
                op.x += w * p.x;
                op.y += w * p.y;
                op.z += w * p.z;
            }
        }
    }

    // Blending shortens normals: half of (1,0,0) plus half of (0,1,0) is about 0.71 long. Unit
    // length is restored only after the last bone, because doing it earlier would distort the
    // shares still to be added.
    if (withNormals)
        NiPoint3::NormalizeArray(outNormals, vertexCount, stride);
}
