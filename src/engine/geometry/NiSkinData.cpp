// Skin rest data: the versioned record, comparison and vertex renumbering.
#include "engine/geometry/NiSkinData.h"

#include "engine/core/NiStream.h"
#include "engine/geometry/NiSkinPartition.h"

#include <bit>

// Holds a skin's rest data: a root transform and, for each bone, a transform, a bound and an owned
// array of vertex weights, plus an optional partition. Loading takes two steps: ReadFromStream
// reads the bones, then ResolveLinks attaches the partition and checks it against the bone count.
// Saving, comparison, renumbering and the vertex limit walk the same bone array. Those walks trust
// m_uiBoneCount, so it must never exceed the bones really present.
NiImplementTypeRecord(NiSkinData, NiObject);

namespace {

constexpr unsigned int kPartitionVersion = NiMakeVersion(4, 0, 0, 1);
constexpr unsigned int kWeightsFlagVersion = NiMakeVersion(4, 1, 0, 13);
constexpr unsigned int kTrailingByteVersion = NiMakeVersion(4, 1, 0, 9);

// Bytes of one weight in a file: u16 vertex, f32 weight.
constexpr unsigned int kWeightBytes = 6;

void ReadTransform(NiStream& stream, NiTransform& transform)
{
    transform.m_Rotate.ReadFromStream(stream);
    // Reads x, y and z in one go, which relies on the three floats lying next to each other in the
    // point.
    stream.ReadArray(&transform.m_Translate.x, 3);
    stream.Read(transform.m_fScale);
}

// Must keep the field order of ReadTransform, or saved skins will not load.
void WriteTransform(NiStream& stream, const NiTransform& transform)
{
    transform.m_Rotate.WriteToStream(stream);
    stream.WriteArray(&transform.m_Translate.x, 3);
    stream.Write(transform.m_fScale);
}

bool SameBound(const NiBound& a, const NiBound& b)
{
    // The floats are compared exactly, without a tolerance.
    return a.m_fRadius == b.m_fRadius && a.m_kCenter.x == b.m_kCenter.x && a.m_kCenter.y == b.m_kCenter.y &&
           a.m_kCenter.z == b.m_kCenter.z;
}

} // namespace

NiSkinData::NiSkinData() : m_uiBoneCount(0), m_pkBones(nullptr), m_bHasWeights(true)
{
    m_kRootToSkin.MakeIdentity();
}

NiSkinData::NiSkinData(std::uint32_t boneCount, const NiTransform& rootToSkin)
    : m_kRootToSkin(rootToSkin), m_uiBoneCount(boneCount), m_pkBones(nullptr), m_bHasWeights(true)
{
    if (boneCount) {
        m_pkBones = new NiSkinBoneData[boneCount];
        for (std::uint32_t b = 0; b < boneCount; ++b) {
            m_pkBones[b].m_kSkinToBone.MakeIdentity();
            m_pkBones[b].m_kBound = NiBound();
        }
    }
}

NiSkinData::~NiSkinData() { FreeBones(); }

NiObject* NiSkinData::CreateObject() { return new NiSkinData; }

void NiSkinData::FreeBones()
{
    // The weight arrays go first, since they can be reached only through the bone array. A bone
    // without weights must hold null here.
    for (std::uint32_t b = 0; b < m_uiBoneCount; ++b)
        delete[] m_pkBones[b].m_pkWeights;
    delete[] m_pkBones;
    m_pkBones = nullptr;
    m_uiBoneCount = 0;
}

void NiSkinData::SetSkinPartition(NiSkinPartition* partition) { m_spSkinPartition = partition; }

// Replaces one bone's weights with a copy of the caller's. A null source gives count entries of
// vertex 0 with weight 0, and a bone out of range is ignored.
void NiSkinData::SetBoneWeights(std::uint32_t bone, std::uint16_t count, const NiSkinWeight* weights)
{
    if (bone >= m_uiBoneCount)
        return;
    NiSkinBoneData& data = m_pkBones[bone];
    // The old array is gone before the copy below, so the source must not point into it.
    delete[] data.m_pkWeights;
    data.m_pkWeights = nullptr;
    data.m_usWeightCount = count;
    if (count) {
        data.m_pkWeights = new NiSkinWeight[count];
        for (unsigned int i = 0; i < count; ++i)
            data.m_pkWeights[i] = weights ? weights[i] : NiSkinWeight{0, 0.0f};
    }
    // Without the flag WriteToStream would leave the weights out. Once it is set, every bone with
    // a non-zero count needs an array to be saved.
    m_bHasWeights = true;
}

// Rewrites the vertex indices through the map, old index to new. Entries mapped to 0xFFFFFFFF, or
// at or beyond oldCount, are dropped. With the map {2, 0xFFFFFFFF, 0}, weights on vertices 0, 1
// and 2 become two weights, on 2 and 0.
void NiSkinData::RemapVertices(const std::uint32_t* map, std::uint32_t oldCount)
{
    for (std::uint32_t b = 0; b < m_uiBoneCount; ++b) {
        NiSkinBoneData& bone = m_pkBones[b];
        // A bone that has only a count, as read from a file without weights, keeps that count.
        if (!bone.m_pkWeights)
            continue;
        unsigned int kept = 0;
        for (unsigned int i = 0; i < bone.m_usWeightCount; ++i) {
            const std::uint16_t v = bone.m_pkWeights[i].m_usVertex;
            // This test must stay the same as the one in the copying loop, because it sizes the
            // array that loop fills.
            if (v < oldCount && map[v] != 0xFFFFFFFFu)
                ++kept;
        }
        NiSkinWeight* weights = kept ? new NiSkinWeight[kept] : nullptr;
        unsigned int out = 0;
        for (unsigned int i = 0; i < bone.m_usWeightCount; ++i) {
            const NiSkinWeight& weight = bone.m_pkWeights[i];
            if (weight.m_usVertex < oldCount && map[weight.m_usVertex] != 0xFFFFFFFFu)
                weights[out++] =
                    NiSkinWeight{static_cast<std::uint16_t>(map[weight.m_usVertex]), weight.m_fWeight};
        }
        delete[] bone.m_pkWeights;
        bone.m_pkWeights = weights;
        bone.m_usWeightCount = static_cast<std::uint16_t>(kept);
    }
}

// Returns one more than the highest vertex index in use, or 0 when nothing refers to a vertex. A
// highest index of 41 gives 42.
std::uint32_t NiSkinData::GetVertexLimit() const
{
    std::uint32_t limit = 0;
    for (std::uint32_t b = 0; b < m_uiBoneCount; ++b) {
        const NiSkinBoneData& bone = m_pkBones[b];
        if (!bone.m_pkWeights)
            continue;
        for (unsigned int i = 0; i < bone.m_usWeightCount; ++i) {
            // Widened before adding, so vertex 65535 gives 65536 instead of wrapping to 0.
            if (bone.m_pkWeights[i].m_usVertex >= limit)
                limit = std::uint32_t(bone.m_pkWeights[i].m_usVertex) + 1;
        }
    }
    if (m_spSkinPartition) {
        std::uint32_t partitionLimit = m_spSkinPartition->GetVertexLimit();
        if (partitionLimit > limit)
            limit = partitionLimit;
    }
    return limit;
}

// ---------------------------------------------------------------------------
// Scene-file record

void NiSkinData::ReadBones(NiStream& stream, bool withWeights)
{
    // The member restarts at zero and counts bones as they arrive, so after a failed read it still
    // matches what FreeBones has to release.
    const std::uint32_t count = m_uiBoneCount;
    m_uiBoneCount = 0;
    if (count == 0)
        return;
    // Grow as bones arrive: a corrupt count fails at the end of the file
    // without reserving memory for bones that are not there.
    std::uint32_t capacity = count < 256 ? count : 256;
    m_pkBones = new NiSkinBoneData[capacity];
    while (m_uiBoneCount < count && !stream.HasFailed()) {
        if (m_uiBoneCount == capacity) {
            // Doubles up to the exact count: for 1000 bones the capacity goes 256, 512, 1000.
            // Comparing with half the count keeps the doubling from overflowing.
            std::uint32_t grown = capacity > count / 2 ? count : capacity * 2;
            NiSkinBoneData* bigger = new NiSkinBoneData[grown];
            // Copies the weight pointers, not the weights; the arrays pass to the new bones, so
            // only the old bone array is deleted.
            for (std::uint32_t b = 0; b < m_uiBoneCount; ++b)
                bigger[b] = m_pkBones[b];
            delete[] m_pkBones;
            m_pkBones = bigger;
            capacity = grown;
        }
        NiSkinBoneData& bone = m_pkBones[m_uiBoneCount++];
        ReadTransform(stream, bone.m_kSkinToBone);
        stream.ReadArray(&bone.m_kBound.m_kCenter.x, 3);
        stream.Read(bone.m_kBound.m_fRadius);
        stream.Read(bone.m_usWeightCount);
        // Without weights in the file the count is still kept, with no array behind it.
        if (!withWeights || bone.m_usWeightCount == 0 || stream.HasFailed())
            continue;
        std::uint8_t* bytes = stream.ReadNewArray<std::uint8_t>(bone.m_usWeightCount * kWeightBytes);
        if (!bytes)
            break;
        bone.m_pkWeights = new NiSkinWeight[bone.m_usWeightCount];
        for (unsigned int i = 0; i < bone.m_usWeightCount; ++i) {
            const std::uint8_t* p = bytes + i * kWeightBytes;
            // An entry is six packed little-endian bytes, so it is put together byte by byte,
            // whatever the host's byte order. The bytes 05 01 00 00 80 3F give vertex 261 and bits
            // 0x3F800000, a weight of 1.0.
            const std::uint32_t bits = std::uint32_t(p[2]) | std::uint32_t(p[3]) << 8 |
                                       std::uint32_t(p[4]) << 16 | std::uint32_t(p[5]) << 24;
            bone.m_pkWeights[i].m_usVertex = static_cast<std::uint16_t>(p[0] | p[1] << 8);
            bone.m_pkWeights[i].m_fWeight = std::bit_cast<float>(bits);
        }
        delete[] bytes;
    }
}

void NiSkinData::ReadFromStream(NiStream& stream)
{
    NiObject::ReadFromStream(stream);
    const unsigned int version = stream.GetFileVersion();
    ReadTransform(stream, m_kRootToSkin);
    stream.Read(m_uiBoneCount);
    // Only the link is read here; ResolveLinks fetches the object and must use the same version
    // test, so that links read and links fetched stay in step.
    if (version >= kPartitionVersion)
        stream.ReadLinkID();
    m_bHasWeights = true;
    // Older files have no flag and are read as carrying weights.
    if (version >= kWeightsFlagVersion) {
        std::uint8_t hasWeights = 0;
        stream.Read(hasWeights);
        m_bHasWeights = hasWeights != 0;
    }
    if (stream.HasFailed()) {
        // The count may have been read already while no bone exists, and FreeBones would walk a
        // null array.
        m_uiBoneCount = 0;
        return;
    }
    ReadBones(stream, m_bHasWeights);
    // Exactly this version has one more byte after the bones; it is consumed so that the next read
    // starts in the right place.
    if (version == kTrailingByteVersion) {
        std::uint8_t unused = 0;
        stream.Read(unused);
    }
}

void NiSkinData::ResolveLinks(NiStream& stream)
{
    NiObject::ResolveLinks(stream);
    if (stream.GetFileVersion() < kPartitionVersion)
        return;
    m_spSkinPartition = stream.GetNextLinkedObject<NiSkinPartition>();
    // The bone limit is one past the highest bone used: a limit of 21 on a skin of 20 bones fails
    // and names bone 20.
    if (m_spSkinPartition && m_spSkinPartition->GetBoneLimit() > m_uiBoneCount) {
        stream.Fail(NiStream::ERROR_BAD_RECORD, "skin partition uses bone %u of a skin of %u bones",
                    m_spSkinPartition->GetBoneLimit() - 1, m_uiBoneCount);
    }
}

bool NiSkinData::RegisterForSave(NiStream& stream)
{
    if (!NiObject::RegisterForSave(stream))
        return false;
    // WriteToStream writes a link to the partition, so it has to be registered along with the
    // skin.
    if (m_spSkinPartition)
        m_spSkinPartition->RegisterForSave(stream);
    return true;
}

// Writes the link and the weights flag without a version test, the layout ReadFromStream expects
// from kWeightsFlagVersion on.
void NiSkinData::WriteToStream(NiStream& stream) const
{
    NiObject::WriteToStream(stream);
    WriteTransform(stream, m_kRootToSkin);
    stream.Write(m_uiBoneCount);
    stream.WriteLinkID(m_spSkinPartition);
    stream.Write(static_cast<std::uint8_t>(m_bHasWeights ? 1 : 0));
    for (std::uint32_t b = 0; b < m_uiBoneCount; ++b) {
        const NiSkinBoneData& bone = m_pkBones[b];
        WriteTransform(stream, bone.m_kSkinToBone);
        stream.WriteArray(&bone.m_kBound.m_kCenter.x, 3);
        stream.Write(bone.m_kBound.m_fRadius);
        stream.Write(bone.m_usWeightCount);
        // The count is written even when the weights are not, just as ReadBones expects it.
        if (!m_bHasWeights || bone.m_usWeightCount == 0)
            continue;
        // The count is already in the stream, so leaving out its weights would shift everything a
        // reader takes after it.
        if (!bone.m_pkWeights) {
            stream.Fail(NiStream::ERROR_CANNOT_SAVE, "skin bone %u has %u weights without a weight array", b,
                        bone.m_usWeightCount);
            return;
        }
        for (unsigned int i = 0; i < bone.m_usWeightCount; ++i) {
            stream.Write(bone.m_pkWeights[i].m_usVertex);
            stream.Write(bone.m_pkWeights[i].m_fWeight);
        }
    }
}

bool NiSkinData::IsSameAs(const NiObject* other) const
{
    if (!NiObject::IsSameAs(other))
        return false;
    const NiSkinData* skin = static_cast<const NiSkinData*>(other);
    if (m_kRootToSkin != skin->m_kRootToSkin || m_uiBoneCount != skin->m_uiBoneCount)
        return false;
    // A partition that only the other skin has does not count as a difference.
    if (m_spSkinPartition && !m_spSkinPartition->IsSameAs(skin->m_spSkinPartition))
        return false;
    for (std::uint32_t b = 0; b < m_uiBoneCount; ++b) {
        const NiSkinBoneData& a = m_pkBones[b];
        const NiSkinBoneData& c = skin->m_pkBones[b];
        if (a.m_kSkinToBone != c.m_kSkinToBone || !SameBound(a.m_kBound, c.m_kBound) ||
            a.m_usWeightCount != c.m_usWeightCount)
            return false;
        // At least one array is null here. Two nulls match; a single null is a difference only
        // when the shared count is not zero.
        if (!a.m_pkWeights || !c.m_pkWeights) {
            if (a.m_pkWeights != c.m_pkWeights && a.m_usWeightCount)
                return false;
            continue;
        }
        // Order matters: the same weights listed in another order compare as different.
        for (unsigned int i = 0; i < a.m_usWeightCount; ++i) {
            if (a.m_pkWeights[i].m_usVertex != c.m_pkWeights[i].m_usVertex ||
                a.m_pkWeights[i].m_fWeight != c.m_pkWeights[i].m_fWeight)
                return false;
        }
    }
    return true;
}
