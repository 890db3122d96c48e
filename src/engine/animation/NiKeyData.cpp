// Key data objects: key groups, their scene-file records, comparison, debug
// lines and the range keys added for older files.
#include "engine/animation/NiKeyData.h"
#include "engine/animation/NiKeyArrayOps.h"
#include "engine/core/NiStream.h"

#include <cstring>
#include <vector>

// Owns arrays of animation keys and moves them between memory and scene streams. The data objects
// hold their keys in groups, or in morph targets, and pass the work on to the NiKeyOps routines
// picked by key content and key type. Content is not stored in a group, so the owner must name the
// same one when reading, writing, comparing and freeing. Handing an array to a replace method
// passes its ownership to the object, which later frees it by the type recorded with it. Reading
// and writing follow the same field order, so the two sides must change together.
NiImplementTypeRecord(NiFloatData, NiObject);
NiImplementTypeRecord(NiPosData, NiObject);
NiImplementTypeRecord(NiColorData, NiObject);
NiImplementTypeRecord(NiKeyframeData, NiObject);
NiImplementTypeRecord(NiMorphData, NiObject);
NiImplementTypeRecord(NiUVData, NiObject);

// ---------------------------------------------------------------------------
// Key groups

void NiKeyGroup::Free(NiKeyContent content)
{
    // The stored type selects the routine that frees the array, so this must come before the type
    // is reset below.
    NiKeyOps::Delete(content, m_eKeyType, m_pkKeys);
    m_pkKeys = nullptr;
    m_uiNumKeys = 0;
    m_uiKeySize = 0;
    m_eKeyType = KEYTYPE_NONE;
}

// Takes over the array without freeing the one held before; callers call Free first unless the
// pointer is the same. A null array or zero count is stored as one uniform empty state.
void NiKeyGroup::Install(NiAnimKey* keys, unsigned int count, NiKeyType type)
{
    if (keys && count) {
        m_pkKeys = keys;
        m_uiNumKeys = count;
        // The key size is taken from the first key, so the array must already have its sizes set.
        m_uiKeySize = keys->m_uiSize;
        m_eKeyType = type;
    } else {
        m_pkKeys = nullptr;
        m_uiNumKeys = 0;
        m_uiKeySize = 0;
        m_eKeyType = KEYTYPE_NONE;
    }
}

// The old keys are given up only after the new ones have loaded completely. A zero count or a
// failed read leaves the group as it was.
void NiKeyGroup::Read(NiStream& stream, NiKeyContent content, bool computeDerived)
{
    unsigned int count = 0;
    stream.Read(count);
    // An empty group has no type field in the stream, so nothing more may be read after a zero
    // count.
    if (count == 0 || stream.HasFailed())
        return;
    unsigned int type = 0;
    stream.Read(type);
    if (stream.HasFailed())
        return;
    NiAnimKey* keys = NiKeyOps::Load(stream, content, type, count);
    // The group does not own these keys yet, so whatever was loaded is released here with the type
    // just read.
    if (stream.HasFailed()) {
        NiKeyOps::Delete(content, type, keys);
        return;
    }
    // Values that are not stored in the record, such as the tangents of TCB float keys, are
    // rebuilt before the keys become visible in the group.
    if (computeDerived)
        NiKeyOps::ComputeDerived(content, type, keys, count);
    Free(content);
    Install(keys, count, static_cast<NiKeyType>(type));
}

void NiKeyGroup::Write(NiStream& stream, NiKeyContent content) const
{
    // Mirrors Read: an empty group is a lone zero, while two linear float keys give a count, a
    // type and four floats.
    stream.Write(m_uiNumKeys);
    if (m_uiNumKeys == 0)
        return;
    stream.Write(static_cast<unsigned int>(m_eKeyType));
    NiKeyOps::Save(stream, content, m_eKeyType, m_pkKeys, m_uiNumKeys);
}

// Only this group's type and count are used for both arrays, so callers check SameShape first.
bool NiKeyGroup::SameKeys(const NiKeyGroup& other, NiKeyContent content) const
{
    return NiKeyOps::Equal(content, m_eKeyType, m_pkKeys, other.m_pkKeys, m_uiNumKeys);
}

// Relies on keys sorted by time, as only the two ends are read. One key gives first equal to last,
// and an empty group leaves both outputs unset.
bool NiKeyGroup::GetTimeRange(float& first, float& last) const
{
    if (!m_pkKeys || m_uiNumKeys == 0)
        return false;
    first = m_pkKeys->m_fTime;
    last = NiAnimKey::At(m_pkKeys, m_uiNumKeys - 1)->m_fTime;
    return true;
}

void NiKeyGroup::EnsureRangeKeys(NiKeyContent content, const NiAnimKey::Range& range)
{
    if (m_uiNumKeys == 0 || !m_pkKeys)
        return;
    // This call may exchange the array, so the key size is taken again afterwards. Empty groups
    // have returned above and gain no keys.
    NiAnimKey::EnsureRangeKeys(content, m_eKeyType, m_pkKeys, m_uiNumKeys, range);
    m_uiKeySize = m_pkKeys ? m_pkKeys->m_uiSize : 0;
}

// ---------------------------------------------------------------------------
// Float, position and colour data

NiSingleKeyData::~NiSingleKeyData() { m_kKeys.Free(m_eContent); }

void NiSingleKeyData::ReplaceAnimKeys(NiAnimKey* keys, unsigned int count, NiKeyType type)
{
    // The caller may pass back the array already held, for instance with a new count. Freeing it
    // first would leave the group pointing at released memory.
    if (keys == m_kKeys.m_pkKeys) {
        m_kKeys.Install(keys, count, type);
        return;
    }
    // Free must see the old type, so it runs before Install records the new one.
    m_kKeys.Free(m_eContent);
    m_kKeys.Install(keys, count, type);
}

void NiSingleKeyData::ReadFromStream(NiStream& stream)
{
    NiObject::ReadFromStream(stream);
    // Colour keys have no derived values.
    m_kKeys.Read(stream, m_eContent, m_eContent != KEY_COLOR);
}

void NiSingleKeyData::WriteToStream(NiStream& stream) const
{
    NiObject::WriteToStream(stream);
    m_kKeys.Write(stream, m_eContent);
}

bool NiSingleKeyData::IsSameAs(const NiObject* other) const
{
    if (!NiObject::IsSameAs(other))
        return false;
    // The cast is reached only after the base comparison has accepted the other object.
    const NiSingleKeyData* data = static_cast<const NiSingleKeyData*>(other);
    // SameShape has to come first, because SameKeys walks both arrays with this object's count.
    return m_kKeys.SameShape(data->m_kKeys) && m_kKeys.SameKeys(data->m_kKeys, m_eContent);
}

void NiSingleKeyData::AppendDebugStrings(NiTArray<char*>& strings) const
{
    NiObject::AppendDebugStrings(strings);
    // The name is asked of the object, since this one method serves several data classes.
    NiAppendDebugString(strings, "--- %s ---", GetTypeRecord()->m_pcName);
    NiAppendDebugString(strings, "%s = %u", "m_uiNumKeys", m_kKeys.m_uiNumKeys);
}

// ---------------------------------------------------------------------------
// Keyframe data

NiKeyframeData::~NiKeyframeData()
{
    // Each group is freed with the content it was read with; scale keys are ordinary float keys.
    m_kRot.Free(KEY_ROT);
    m_kPos.Free(KEY_POS);
    m_kScale.Free(KEY_FLOAT);
}

// Frees a loose array that no object holds. The type must be the one it was made with, while the
// count plays no part.
void NiKeyframeData::FreeRotKeys(NiRotKey* keys, unsigned int, NiKeyType type)
{
    NiKeyOps::Delete(KEY_ROT, type, keys);
}

void NiKeyframeData::ReplaceRotKeys(NiRotKey* keys, unsigned int count, NiKeyType type)
{
    // An array handed back to its own group is kept, and only its count and type are recorded
    // anew. The position and scale versions work alike.
    if (keys != m_kRot.m_pkKeys)
        m_kRot.Free(KEY_ROT);
    m_kRot.Install(keys, count, type);
}

void NiKeyframeData::ReplacePosKeys(NiPosKey* keys, unsigned int count, NiKeyType type)
{
    if (keys != m_kPos.m_pkKeys)
        m_kPos.Free(KEY_POS);
    m_kPos.Install(keys, count, type);
}

void NiKeyframeData::ReplaceScaleKeys(NiFloatKey* keys, unsigned int count, NiKeyType type)
{
    if (keys != m_kScale.m_pkKeys)
        m_kScale.Free(KEY_FLOAT);
    m_kScale.Install(keys, count, type);
}

void NiKeyframeData::ReadFromStream(NiStream& stream)
{
    NiObject::ReadFromStream(stream);
    // The three groups follow each other without markers, so their order is part of the format. If
    // one fails, the later calls see the failed stream and leave their groups alone.
    m_kRot.Read(stream, KEY_ROT, true);
    m_kPos.Read(stream, KEY_POS, true);
    m_kScale.Read(stream, KEY_FLOAT, true);
}

void NiKeyframeData::WriteToStream(NiStream& stream) const
{
    NiObject::WriteToStream(stream);
    m_kRot.Write(stream, KEY_ROT);
    m_kPos.Write(stream, KEY_POS);
    m_kScale.Write(stream, KEY_FLOAT);
}

bool NiKeyframeData::IsSameAs(const NiObject* other) const
{
    if (!NiObject::IsSameAs(other))
        return false;
    const NiKeyframeData* data = static_cast<const NiKeyframeData*>(other);
    // All shapes are compared before any keys, which settles most differences cheaply and makes
    // the key comparisons below valid.
    if (!m_kRot.SameShape(data->m_kRot) || !m_kPos.SameShape(data->m_kPos) ||
        !m_kScale.SameShape(data->m_kScale))
        return false;
    return m_kRot.SameKeys(data->m_kRot, KEY_ROT) && m_kPos.SameKeys(data->m_kPos, KEY_POS) &&
           m_kScale.SameKeys(data->m_kScale, KEY_FLOAT);
}

void NiKeyframeData::AppendDebugStrings(NiTArray<char*>& strings) const
{
    NiObject::AppendDebugStrings(strings);
    NiAppendDebugString(strings, "--- %s ---", ms_kTypeRecord.m_pcName);
    NiAppendDebugString(strings, "%s = %u", "m_uiNumRotKeys", m_kRot.m_uiNumKeys);
    NiAppendDebugString(strings, "%s = %u", "m_uiNumPosKeys", m_kPos.m_uiNumKeys);
    NiAppendDebugString(strings, "%s = %u", "m_uiNumScaleKeys", m_kScale.m_uiNumKeys);
}

void NiKeyframeData::EnsureRangeKeys(const NiAnimKey::Range& range)
{
    m_kRot.EnsureRangeKeys(KEY_ROT, range);
    m_kPos.EnsureRangeKeys(KEY_POS, range);
    m_kScale.EnsureRangeKeys(KEY_FLOAT, range);
}

// Gathers the key arrays of many objects and hands them to PackArrays in a single call. The two
// lists run in parallel: entry n of counts belongs to entry n of arrays.
void NiKeyframeData::PackKeys(NiKeyframeData* const* data, unsigned int count)
{
    std::vector<NiAnimKey**> arrays;
    std::vector<unsigned int> counts;
    // Room for three groups per object, so 5 objects reserve 15 entries and the lists never
    // regrow.
    arrays.reserve(std::size_t(count) * 3);
    counts.reserve(std::size_t(count) * 3);
    for (unsigned int i = 0; i < count; ++i) {
        NiKeyframeData* d = data[i];
        if (!d)
            continue;
        NiKeyGroup* groups[3] = {&d->m_kRot, &d->m_kPos, &d->m_kScale};
        for (NiKeyGroup* group : groups) {
            if (group == &d->m_kRot && group->m_eKeyType == KEYTYPE_EULER)
                continue;
            // Only arrays the type's own routine frees as a plain block.
            if (group->m_eKeyType != KEYTYPE_LINEAR && group->m_eKeyType != KEYTYPE_BEZIER &&
                group->m_eKeyType != KEYTYPE_TCB)
                continue;
            // The address of the group's own pointer is stored, not the array, so that the group
            // can be pointed at a new place. The objects must stay alive until the call below
            // returns.
            arrays.push_back(&group->m_pkKeys);
            counts.push_back(group->m_uiNumKeys);
        }
    }
    NiAnimKey::PackArrays(arrays.data(), counts.data(), unsigned(arrays.size()));
}

// ---------------------------------------------------------------------------
// Morph data

NiMorphData::~NiMorphData() { FreeTargets(); }

void NiMorphData::FreeTargets()
{
    // Counts down from the last target to 0; the test comes before the decrement takes effect, so
    // the unsigned index is never used after wrapping and no targets means no pass.
    for (unsigned int i = m_uiNumTargets; i-- > 0;) {
        MorphTarget& target = m_pkTargets[i];
        delete[] target.m_aVerts;
        NiKeyOps::Delete(KEY_FLOAT, target.m_eType, target.m_aKeys);
    }
    // Vertices and keys have to be released first, since their pointers live in this block.
    // Clearing the pointer and count makes a second call harmless.
    delete[] m_pkTargets;
    m_pkTargets = nullptr;
    m_uiNumTargets = 0;
}

// Discards all former targets and their keys, then makes count targets whose vertices are all
// zero.
void NiMorphData::SetTargets(unsigned int count, unsigned int vertsPerTarget)
{
    FreeTargets();
    m_uiNumVertsPerTarget = vertsPerTarget;
    if (count == 0)
        return;
    m_pkTargets = new MorphTarget[count];
    // Set only once the block exists: if the allocation throws, the object is still consistently
    // empty.
    m_uiNumTargets = count;
    for (unsigned int i = 0; i < count; ++i) {
        if (vertsPerTarget) {
            m_pkTargets[i].m_aVerts = new NiPoint3[vertsPerTarget];
            for (unsigned int v = 0; v < vertsPerTarget; ++v)
                m_pkTargets[i].m_aVerts[v] = NiPoint3::ZERO;
        }
    }
}

void NiMorphData::ReplaceTargetKeys(unsigned int i, NiFloatKey* keys, unsigned int count, NiKeyType type)
{
    MorphTarget* target = GetTarget(i);
    // Without such a target the keys are not taken over and still belong to the caller.
    if (!target)
        return;
    // The old array is freed by its old type, before the new type is stored, and not at all when
    // the same array is passed back.
    if (keys != target->m_aKeys)
        NiKeyOps::Delete(KEY_FLOAT, target->m_eType, target->m_aKeys);
    if (keys && count) {
        target->m_aKeys = keys;
        target->m_uiNumKeys = count;
        target->m_eType = type;
    } else {
        target->m_aKeys = nullptr;
        target->m_uiNumKeys = 0;
        target->m_eType = KEYTYPE_NONE;
    }
    // The stored index referred to the former array and may not fit the new one.
    target->m_uiLastIdx = 0;
}

void NiMorphData::ReadFromStream(NiStream& stream)
{
    NiObject::ReadFromStream(stream);
    unsigned int targets = 0;
    unsigned int verts = 0;
    unsigned char relative = 0;
    stream.Read(targets);
    stream.Read(verts);
    stream.Read(relative);
    if (stream.HasFailed())
        return;
    // Only the byte value 1 turns this on; 2, for example, reads as false.
    m_bRelativeTargets = relative == 1;
    // The product is formed in 64 bits because the read below uses verts * 3 in 32 bits.
    // 1431655765 vertices still fit, while one more would wrap to 2 floats.
    if (std::uint64_t(verts) * 3 > 0xFFFFFFFFull) {
        stream.Fail(NiStream::ERROR_BAD_RECORD, "%u vertices per morph target are more than a file can hold",
                    verts);
        return;
    }
    // Old targets are dropped only after the header has been read and checked.
    FreeTargets();
    m_uiNumVertsPerTarget = verts;

    // Each target takes at least 8 bytes: the block grows as targets arrive,
    // so a corrupt count fails at the end of the file.
    unsigned int capacity = 0;
    for (unsigned int i = 0; i < targets; ++i) {
        if (i == capacity) {
            // Capacity goes 0, 8, 16 and so on, with the last step cut to the target count: 20
            // targets give 8, 16, 20. Comparing with half the count avoids an overflow in the
            // doubling.
            unsigned int grown = capacity == 0 ? (targets < 8 ? targets : 8)
                                               : (capacity > targets / 2 ? targets : capacity * 2);
            MorphTarget* bigger = new MorphTarget[grown];
            // The key and vertex pointers move over to the bigger block with this copy; only the
            // old records are released after it.
            for (unsigned int k = 0; k < i; ++k)
                bigger[k] = m_pkTargets[k];
            delete[] m_pkTargets;
            m_pkTargets = bigger;
            capacity = grown;
        }
        // The target is counted before it is filled, so if a read below fails, FreeTargets still
        // releases what it already holds.
        m_uiNumTargets = i + 1;
        MorphTarget& target = m_pkTargets[i];
        unsigned int count = 0;
        unsigned int type = 0;
        // Unlike in a key group, the type is present here even when the count is zero.
        stream.Read(count);
        stream.Read(type);
        if (stream.HasFailed())
            return;
        if (count > 0) {
            NiAnimKey* keys = NiKeyOps::Load(stream, KEY_FLOAT, type, count);
            // The target does not own the keys until ReplaceTargetKeys, so a failed load is
            // cleaned up here.
            if (stream.HasFailed()) {
                NiKeyOps::Delete(KEY_FLOAT, type, keys);
                return;
            }
            NiKeyOps::ComputeDerived(KEY_FLOAT, type, keys, count);
            ReplaceTargetKeys(i, static_cast<NiFloatKey*>(keys), count, static_cast<NiKeyType>(type));
        }
        float* data = stream.ReadNewArray<float>(verts * 3);
        if (stream.HasFailed()) {
            delete[] data;
            return;
        }
        if (data) {
            target.m_aVerts = new NiPoint3[verts];
            for (unsigned int v = 0; v < verts; ++v)
                target.m_aVerts[v] = NiPoint3(data[3 * v], data[3 * v + 1], data[3 * v + 2]);
            delete[] data;
        }
        target.m_uiLastIdx = 0;
    }
}

void NiMorphData::WriteToStream(NiStream& stream) const
{
    NiObject::WriteToStream(stream);
    stream.Write(m_uiNumTargets);
    stream.Write(m_uiNumVertsPerTarget);
    stream.Write(static_cast<unsigned char>(m_bRelativeTargets ? 1 : 0));
    for (unsigned int i = 0; i < m_uiNumTargets; ++i) {
        const MorphTarget& target = m_pkTargets[i];
        // A target without an array is written with count 0, whatever its stored count says, so
        // the count always agrees with the keys that follow.
        const unsigned int count = target.m_aKeys ? target.m_uiNumKeys : 0;
        stream.Write(count);
        stream.Write(count ? static_cast<unsigned int>(target.m_eType) : 0u);
        if (count)
            NiKeyOps::Save(stream, KEY_FLOAT, target.m_eType, target.m_aKeys, count);
        for (unsigned int v = 0; v < m_uiNumVertsPerTarget; ++v) {
            // Missing vertices are written as zeros, because the reader expects three floats per
            // vertex for every target. A target with no keys and 10 vertices is two integers and
            // 30 floats.
            const NiPoint3 p = target.m_aVerts ? target.m_aVerts[v] : NiPoint3::ZERO;
            stream.Write(p.x);
            stream.Write(p.y);
            stream.Write(p.z);
        }
    }
}

bool NiMorphData::IsSameAs(const NiObject* other) const
{
    if (!NiObject::IsSameAs(other))
        return false;
    const NiMorphData* data = static_cast<const NiMorphData*>(other);
    if (m_uiNumTargets != data->m_uiNumTargets || m_uiNumVertsPerTarget != data->m_uiNumVertsPerTarget ||
        m_bRelativeTargets != data->m_bRelativeTargets)
        return false;
    for (unsigned int i = 0; i < m_uiNumTargets; ++i) {
        const MorphTarget& a = m_pkTargets[i];
        const MorphTarget& b = data->m_pkTargets[i];
        // One type and one count serve both arrays in the comparison below, so they must match
        // first.
        if (a.m_uiNumKeys != b.m_uiNumKeys || a.m_eType != b.m_eType)
            return false;
        if (!NiKeyOps::Equal(KEY_FLOAT, a.m_eType, a.m_aKeys, b.m_aKeys, a.m_uiNumKeys))
            return false;
        // A target without vertices differs from one whose vertices are all zero, even though both
        // write the same stream data.
        if ((a.m_aVerts == nullptr) != (b.m_aVerts == nullptr))
            return false;
        // Both arrays are present or both absent here, so testing one is enough.
        for (unsigned int v = 0; a.m_aVerts && v < m_uiNumVertsPerTarget; ++v) {
            if (a.m_aVerts[v] != b.m_aVerts[v])
                return false;
        }
    }
    return true;
}

void NiMorphData::AppendDebugStrings(NiTArray<char*>& strings) const
{
    NiObject::AppendDebugStrings(strings);
    NiAppendDebugString(strings, "--- %s ---", ms_kTypeRecord.m_pcName);
    NiAppendDebugString(strings, "%s = %u", "m_uiNumTargets", m_uiNumTargets);
    NiAppendDebugString(strings, "%s = %u", "m_uiNumVertsPerTarget", m_uiNumVertsPerTarget);
}

void NiMorphData::EnsureRangeKeys(const NiAnimKey::Range& range)
{
    for (unsigned int i = 0; i < m_uiNumTargets; ++i) {
        MorphTarget& target = m_pkTargets[i];
        // Unlike an empty key group, a target without keys is first given a single linear key of
        // value 0 at time 0, so the range step below has an array to work on.
        if (target.m_uiNumKeys == 0 || !target.m_aKeys) {
            NiAnimKey* keys = NiKeyArray::Create<NiLinearFloatKey>(1);
            keys->m_fTime = 0.0f;
            static_cast<NiFloatKey*>(keys)->m_fValue = 0.0f;
            // Going through ReplaceTargetKeys stores keys, count, type and index together.
            ReplaceTargetKeys(i, static_cast<NiFloatKey*>(keys), 1, KEYTYPE_LINEAR);
        }
        // The call may exchange the array, so it works on a local base pointer that is written
        // back afterwards.
        NiAnimKey* keys = target.m_aKeys;
        NiAnimKey::EnsureRangeKeys(KEY_FLOAT, target.m_eType, keys, target.m_uiNumKeys, range);
        target.m_aKeys = static_cast<NiFloatKey*>(keys);
        target.m_uiLastIdx = 0;
    }
}

// ---------------------------------------------------------------------------
// Texture-coordinate data

NiUVData::NiUVData() { ResetLastApplied(); }

NiUVData::~NiUVData()
{
    for (NiKeyGroup& track : m_akTracks)
        track.Free(KEY_FLOAT);
}

void NiUVData::ResetLastApplied()
{
    // Offset 0 and tiling 1 are the neutral values, which leave texture coordinates unchanged.
    m_afLastApplied[U_OFFSET] = 0.0f;
    m_afLastApplied[V_OFFSET] = 0.0f;
    m_afLastApplied[U_TILING] = 1.0f;
    m_afLastApplied[V_TILING] = 1.0f;
}

void NiUVData::ReplaceAnim(unsigned int track, NiFloatKey* keys, unsigned int count, NiKeyType type)
{
    // An unknown track is ignored, and the keys remain the caller's.
    if (track >= TRACK_COUNT)
        return;
    if (keys != m_akTracks[track].m_pkKeys)
        m_akTracks[track].Free(KEY_FLOAT);
    m_akTracks[track].Install(keys, count, type);
}

void NiUVData::ReadFromStream(NiStream& stream)
{
    NiObject::ReadFromStream(stream);
    // Tracks are stored in index order without labels, so renumbering them would change the
    // format.
    for (NiKeyGroup& track : m_akTracks)
        track.Read(stream, KEY_FLOAT, true);
}

void NiUVData::WriteToStream(NiStream& stream) const
{
    NiObject::WriteToStream(stream);
    for (const NiKeyGroup& track : m_akTracks)
        track.Write(stream, KEY_FLOAT);
}

bool NiUVData::IsSameAs(const NiObject* other) const
{
    if (!NiObject::IsSameAs(other))
        return false;
    const NiUVData* data = static_cast<const NiUVData*>(other);
    // All four kinds of track are compared by shape before any keys are walked.
    for (unsigned int i = 0; i < TRACK_COUNT; ++i) {
        if (!m_akTracks[i].SameShape(data->m_akTracks[i]))
            return false;
    }
    for (unsigned int i = 0; i < TRACK_COUNT; ++i) {
        if (!m_akTracks[i].SameKeys(data->m_akTracks[i], KEY_FLOAT))
            return false;
    }
    return true;
}

void NiUVData::AppendDebugStrings(NiTArray<char*>& strings) const
{
    NiObject::AppendDebugStrings(strings);
    NiAppendDebugString(strings, "--- %s ---", ms_kTypeRecord.m_pcName);
    // The labels are fixed text; each must be paired by hand with the right track index.
    NiAppendDebugString(strings, "%s = %u", "m_uiNumUOffsetKeys", m_akTracks[U_OFFSET].m_uiNumKeys);
    NiAppendDebugString(strings, "%s = %u", "m_uiNumUTilingKeys", m_akTracks[U_TILING].m_uiNumKeys);
    NiAppendDebugString(strings, "%s = %u", "m_uiNumVOffsetKeys", m_akTracks[V_OFFSET].m_uiNumKeys);
    NiAppendDebugString(strings, "%s = %u", "m_uiNumVTilingKeys", m_akTracks[V_TILING].m_uiNumKeys);
}

void NiUVData::EnsureRangeKeys(const NiAnimKey::Range& range)
{
    // A track without keys stays empty, because the group method returns at once for it.
    for (NiKeyGroup& track : m_akTracks)
        track.EnsureRangeKeys(KEY_FLOAT, range);
}
