// Keyframe controller: transform update, key range, copies and range copies,
// the scene-file record and range keys of older files.
#include "engine/animation/NiKeyframeController.h"
#include "engine/animation/NiKeySampler.h"
#include "engine/core/NiStream.h"
#include "engine/scene/NiAVObject.h"

#include <cmath>

// Samples rotation, position and scale keys at a mapped time and writes the results into the
// target's local transform. The keys sit in a data object that copies share, while each controller
// keeps its own search hints, key time range and cached target cast. Whatever replaces or extends
// the keys through a controller also resets the hints concerned, because they index into the key
// arrays. An update relies on the key range having been computed or loaded: a range still at its
// empty values stops it before any sampling.
NiImplementTypeRecord(NiKeyframeController, NiTimeController);

namespace {

// Newest file version, itself included, whose keys are extended to the controller's key range
// after linking.
constexpr unsigned int kRangeKeysUpTo = NiMakeVersion(4, 1, 0, 12);

// Grows lo and hi to cover the group's keys; a group without keys changes neither. Starting from
// FLT_MAX and -FLT_MAX, keys from 0.5 to 2 give 0.5 and 2, and a second group from 0 to 1.5 then
// gives 0 and 2.
void Widen(const NiKeyGroup& group, float& lo, float& hi)
{
    float first, last;
    if (!group.GetTimeRange(first, last))
        return;
    if (first < lo)
        lo = first;
    if (last > hi)
        hi = last;
}

} // namespace

// With the flag off, every new frame time runs the update, even one that maps to the same key time
// as before.
NiKeyframeController::NiKeyframeController() { m_bSkipUnchanged = false; }

NiKeyframeController::~NiKeyframeController() = default;

// Null data is allowed: the range then stays at its empty values and updates write nothing.
void NiKeyframeController::SetData(NiKeyframeData* data)
{
    m_spData = data;
    m_uiLastRotIdx = m_uiLastPosIdx = m_uiLastScaleIdx = 0;
    ComputeKeyTimeRange();
}

void NiKeyframeController::ComputeKeyTimeRange()
{
    m_fLoKeyTime = FLT_MAX;
    m_fHiKeyTime = -FLT_MAX;
    if (!m_spData)
        return;
    unsigned int count;
    NiKeyType type;
    NiRotKey* rot = m_spData->GetRotKeys(count, type);
    if (rot && count) {
        // An Euler key holds a separate key array for each axis, so the times come from those
        // three arrays.
        if (type == KEYTYPE_EULER) {
            NiEulerRotKey* euler = static_cast<NiEulerRotKey*>(rot);
            for (int axis = 0; axis < 3; ++axis) {
                // The group only borrows the array: Install stores the pointer, and the group has
                // no destructor that would free it.
                NiKeyGroup group;
                group.Install(euler->m_apkKeys[axis], euler->m_uiNumKeys[axis], euler->m_eType[axis]);
                Widen(group, m_fLoKeyTime, m_fHiKeyTime);
            }
        } else {
            NiKeyGroup group;
            group.Install(rot, count, type);
            Widen(group, m_fLoKeyTime, m_fHiKeyTime);
        }
    }
    NiKeyGroup group;
    NiPosKey* pos = m_spData->GetPosKeys(count, type);
    // Installing a null or empty array empties the group, so no keys of an earlier track are
    // counted again.
    group.Install(pos, count, type);
    Widen(group, m_fLoKeyTime, m_fHiKeyTime);
    NiFloatKey* scale = m_spData->GetScaleKeys(count, type);
    group.Install(scale, count, type);
    Widen(group, m_fLoKeyTime, m_fHiKeyTime);
}

// The keys go into the data object itself, so every controller sharing it sees them. Without
// recompute the key range keeps its old values, and the caller must run ComputeKeyTimeRange if the
// times changed.
void NiKeyframeController::SetScaleKeys(NiFloatKey* keys, unsigned int count, NiKeyType type, bool recompute)
{
    if (!m_spData)
        m_spData = new NiKeyframeData;
    m_spData->ReplaceScaleKeys(keys, count, type);
    m_uiLastScaleIdx = 0;
    if (recompute)
        ComputeKeyTimeRange();
}

bool NiKeyframeController::AcceptsTarget(NiObjectNET* target) const { return NiIsKindOf<NiAVObject>(target); }

void NiKeyframeController::SetTargetObject(NiObjectNET* target)
{
    NiTimeController::SetTargetObject(target);
    // A new object may sit where a dead target was: look it up again.
    m_pkCastFrom = m_pTarget;
    m_pkCastTarget = NiDynamicCast<NiAVObject>(m_pTarget);
}

void NiKeyframeController::UpdateAtTime(float time)
{
    bool run = false;
    if (GetActive() && time != m_fLastTime) {
        if (m_bSkipUnchanged) {
            // Two frame times can map to one key time: if 5.0 and 5.1 both map to 2.0, the second
            // does no work.
            const float scaled = MapTime(time);
            if (scaled != m_fLastScaledTime) {
                m_fLastScaledTime = scaled;
                run = true;
            }
        } else {
            run = true;
        }
    }
    // Forcing overrides an unchanged time, but not an inactive controller.
    if (!run && !(GetActive() && m_bForceUpdate))
        return;
    if (!m_spData || m_fHiKeyTime == -FLT_MAX || m_fLoKeyTime == FLT_MAX)
        return;
    // A run without a target writes nothing.
    NiAVObject* target = GetTransformTarget();
    if (!target)
        return;

    const float s = MapTime(time);
    // Also stored on forced runs, so the next comparison is with the time last sampled.
    m_fLastScaledTime = s;

    const NiKeyframeData& data = *m_spData;
    // A track without keys leaves that part of the target's transform as it was.
    if (const NiKeyGroup& rot = data.GetRotGroup(); rot.m_pkKeys && rot.m_uiNumKeys) {
        NiQuaternion q;
        NiKeySampler::Rotation(q, s, static_cast<NiRotKey*>(rot.m_pkKeys), rot.m_eKeyType, rot.m_uiNumKeys,
                               rot.m_uiKeySize, m_uiLastRotIdx);
        NiMatrix3 rotate;
        q.ToRotation(rotate);
        target->SetRotate(rotate);
    }
    if (const NiKeyGroup& pos = data.GetPosGroup(); pos.m_pkKeys && pos.m_uiNumKeys) {
        NiPoint3 p;
        NiKeySampler::Position(p, s, static_cast<NiPosKey*>(pos.m_pkKeys), pos.m_eKeyType, pos.m_uiNumKeys,
                               pos.m_uiKeySize, m_uiLastPosIdx);
        target->SetTranslate(p);
    }
    if (const NiKeyGroup& scale = data.GetScaleGroup(); scale.m_pkKeys && scale.m_uiNumKeys) {
        // The sign is dropped, so a sampled -0.5 sets a scale of 0.5.
        target->SetScale(
            std::fabs(NiKeySampler::Float(s, static_cast<NiFloatKey*>(scale.m_pkKeys), scale.m_eKeyType,
                                          scale.m_uiNumKeys, scale.m_uiKeySize, m_uiLastScaleIdx)));
    }
    // Cleared only here, so a forced update that returned early for lack of keys or a target stays
    // pending.
    m_bForceUpdate = false;
}

NiObject* NiKeyframeController::CreateCopy()
{
    NiKeyframeController* copy = new NiKeyframeController;
    CopyInto(copy);
    copy->m_spData = m_spData;
    copy->ComputeKeyTimeRange();
    return copy;
}

NiTimeController* NiKeyframeController::CreateRangeCopy(const NiControllerRange& range)
{
    NiKeyframeController* copy = new NiKeyframeController;
    CopyTimingTo(copy, range);
    if (!m_spData)
        return copy;
    const NiAnimKey::Range keyRange = {range.m_fBegin, range.m_fEnd};
    // Creates the copy's own data on first use, so the source's shared keys stay untouched and a
    // copy without any keys holds no data.
    auto data = [&]() {
        if (!copy->m_spData)
            copy->m_spData = new NiKeyframeData;
        return copy->m_spData.Get();
    };
    unsigned int count;
    NiKeyType type;
    NiAnimKey* out = nullptr;
    unsigned int outCount = 0;
    if (NiRotKey* rot = m_spData->GetRotKeys(count, type); rot && count) {
        NiAnimKey::CopyRange(KEY_ROT, type, rot, count, keyRange, out, outCount);
        // The data object takes over the new array and frees it later.
        data()->ReplaceRotKeys(static_cast<NiRotKey*>(out), outCount, type);
        copy->m_uiLastRotIdx = 0;
        copy->ComputeKeyTimeRange();
    }
    if (NiPosKey* pos = m_spData->GetPosKeys(count, type); pos && count) {
        NiAnimKey::CopyRange(KEY_POS, type, pos, count, keyRange, out, outCount);
        data()->ReplacePosKeys(static_cast<NiPosKey*>(out), outCount, type);
        copy->m_uiLastPosIdx = 0;
        copy->ComputeKeyTimeRange();
    }
    if (NiFloatKey* scale = m_spData->GetScaleKeys(count, type); scale && count) {
        NiAnimKey::CopyRange(KEY_FLOAT, type, scale, count, keyRange, out, outCount);
        data()->ReplaceScaleKeys(static_cast<NiFloatKey*>(out), outCount, type);
        copy->m_uiLastScaleIdx = 0;
        copy->ComputeKeyTimeRange();
    }
    return copy;
}

void NiKeyframeController::EnsureRangeKeys(const NiControllerRange& range)
{
    if (!m_spData)
        return;
    m_spData->EnsureRangeKeys({range.m_fBegin, range.m_fEnd});
    // Added keys can shift the indices, so the searches start over.
    m_uiLastRotIdx = m_uiLastPosIdx = m_uiLastScaleIdx = 0;
}

void NiKeyframeController::ReadFromStream(NiStream& stream)
{
    NiTimeController::ReadFromStream(stream);
    // The link is read after the base's record, matching the order in WriteToStream and
    // ResolveLinks.
    stream.ReadLinkID();
}

void NiKeyframeController::ResolveLinks(NiStream& stream)
{
    NiTimeController::ResolveLinks(stream);
    // Clearing both halves of the cache makes the next update look up the linked target.
    m_pkCastFrom = nullptr;
    m_pkCastTarget = nullptr;
    m_spData = stream.GetNextLinkedObject<NiKeyframeData>();
    m_uiLastRotIdx = m_uiLastPosIdx = m_uiLastScaleIdx = 0;
    if (m_spData && stream.GetFileVersion() <= kRangeKeysUpTo)
        EnsureRangeKeys({m_fLoKeyTime, m_fHiKeyTime, 0});
}

bool NiKeyframeController::RegisterForSave(NiStream& stream)
{
    if (!NiTimeController::RegisterForSave(stream))
        return false;
    if (m_spData)
        m_spData->RegisterForSave(stream);
    return true;
}

void NiKeyframeController::WriteToStream(NiStream& stream) const
{
    NiTimeController::WriteToStream(stream);
    stream.WriteLinkID(m_spData);
}

bool NiKeyframeController::IsSameAs(const NiObject* other) const
{
    if (!NiTimeController::IsSameAs(other))
        return false;
    const NiKeyframeController* c = static_cast<const NiKeyframeController*>(other);
    // Two controllers without data match, and one without never matches one with; otherwise the
    // key contents decide, not the pointers.
    if (!m_spData || !c->m_spData)
        return !m_spData && !c->m_spData;
    return m_spData->IsSameAs(c->m_spData);
}

void NiKeyframeController::AppendDebugStrings(NiTArray<char*>& strings) const
{
    NiTimeController::AppendDebugStrings(strings);
    NiAppendDebugString(strings, "--- %s ---", ms_kTypeRecord.m_pcName);
}
