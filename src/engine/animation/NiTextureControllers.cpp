// Flip-book and texture-coordinate controllers.
#include "engine/animation/NiTextureControllers.h"
#include "engine/core/NiStream.h"
#include "engine/geometry/NiGeometry.h"
#include "engine/geometry/NiGeometryData.h"
#include "engine/scene/NiTexturingProperty.h"
#include "engine/texture/NiTexture.h"

#include <cmath>

// Two time controllers that animate textures. The flip controller turns time into a frame index
// and puts that texture into one map of a texturing property during the update itself. The UV
// controller only marks itself during the update and rewrites the texture coordinates when its
// target is drawn. It changes them in place, so the UV data remembers the offset and tiling last
// applied, and each rewrite first takes those back out.
NiImplementTypeRecord(NiFlipController, NiTimeController);
NiImplementTypeRecord(NiUVController, NiTimeController);

// ---------------------------------------------------------------------------
// NiFlipController

NiFlipController::NiFlipController()
    : m_kTextures(1, 1), m_fFlipStartTime(FLT_MAX), m_fSecondsPerFrame(1.0f / 30.0f)
{
}

NiFlipController::~NiFlipController() = default;

NiTexture* NiFlipController::GetTextureAt(unsigned int i) const
{
    return i < m_kTextures.GetSize() ? m_kTextures.GetAt(i).Get() : nullptr;
}

void NiFlipController::AddTexture(NiTexture* texture)
{
    if (!texture)
        return;
    // Appends at the end, so frames play in the order they were added; the duration must follow
    // the new count.
    m_kTextures.SetAtGrow(m_kTextures.GetSize(), texture);
    UpdateDuration();
}

// Derives the length and end of the flip book from the frame count: 4 textures at 0.5 seconds from
// start time 2 give a duration of 2 and a high key time of 4. It must run after each change to the
// texture list, since UpdateAtTime divides by this duration. The current index returns to 0 when
// the list has become too short for it.
void NiFlipController::UpdateDuration()
{
    const unsigned int count = m_kTextures.GetSize();
    m_fDuration = float(count) * m_fSecondsPerFrame;
    m_fHiKeyTime = m_fFlipStartTime + m_fDuration;
    if (m_uiCurrentIndex >= count)
        m_uiCurrentIndex = 0;
}

bool NiFlipController::AcceptsTarget(NiObjectNET* target) const
{
    // UpdateAtTime casts the target to this class without a check of its own, so it depends on
    // this test.
    return NiIsKindOf<NiTexturingProperty>(target);
}

void NiFlipController::UpdateAtTime(float time)
{
    if (!PassesUpdateGuard(time))
        return;
    const unsigned int count = m_kTextures.GetSize();
    // No frames or no time per frame: nothing to show.
    if (count == 0 || !(m_fDuration > 0.0f))
        return;
    // With 4 frames over 0.4 seconds and a low key time of 0, time 0.25 gives position 2.5 and so
    // frame 2. Time 0.4 gives 4, which is held at the last frame, 3; times before the range give
    // frame 0.
    float position = (m_fLastScaledTime - m_fLoKeyTime) / m_fDuration * float(count);
    // Clamped as a float first: a time far past the range must not overflow
    // the conversion.
    unsigned int index = 0;
    if (position >= float(count - 1))
        index = count - 1;
    else if (position > 0.0f)
        index = static_cast<unsigned int>(position);
    // Stored before the target is looked at, so the index follows time even with no property
    // attached.
    m_uiCurrentIndex = index;
    NiTexturingProperty* property = static_cast<NiTexturingProperty*>(m_pTarget);
    if (!property)
        return;
    if (NiTexturingProperty::Map* map = property->GetMap(m_uiAffectedMap))
        map->SetTexture(m_kTextures.GetAt(index));
}

NiObject* NiFlipController::CreateCopy()
{
    NiFlipController* copy = new NiFlipController;
    CopyInto(copy);
    copy->m_uiAffectedMap = m_uiAffectedMap;
    copy->m_fFlipStartTime = m_fFlipStartTime;
    copy->m_fLoKeyTime = m_fFlipStartTime;
    copy->m_fSecondsPerFrame = m_fSecondsPerFrame;
    // The copy refers to the same texture objects; only the list is its own. The duration is
    // computed once the list is full.
    for (unsigned int i = 0; i < m_kTextures.GetSize(); ++i)
        copy->m_kTextures.SetAtGrow(i, m_kTextures.GetAt(i));
    copy->UpdateDuration();
    return copy;
}

void NiFlipController::ReadFromStream(NiStream& stream)
{
    NiTimeController::ReadFromStream(stream);
    stream.Read(m_uiAffectedMap);
    stream.Read(m_fFlipStartTime);
    stream.Read(m_fSecondsPerFrame);
    stream.ReadLinkIDList();
}

void NiFlipController::ResolveLinks(NiStream& stream)
{
    NiTimeController::ResolveLinks(stream);
    const unsigned int count = stream.TakeLinkIDCount();
    // An excessive count fails the stream before any link is taken or the present list is touched.
    if (count > 0xFFFF) {
        stream.Fail(NiStream::ERROR_BAD_RECORD, "flip-book of %u textures (at most 65535)", count);
        return;
    }
    m_kTextures.RemoveAll();
    // Every link is taken, so the links of the objects after this one stay
    // aligned; null links leave no frame.
    for (unsigned int i = 0; i < count; ++i) {
        NiTexture* texture = stream.GetNextLinkedObject<NiTexture>();
        if (texture)
            m_kTextures.SetAtGrow(m_kTextures.GetSize(), texture);
    }
    // Nulls were skipped, so the duration comes from the frames kept, not from the stored count.
    UpdateDuration();
}

bool NiFlipController::RegisterForSave(NiStream& stream)
{
    if (!NiTimeController::RegisterForSave(stream))
        return false;
    for (unsigned int i = 0; i < m_kTextures.GetSize(); ++i) {
        if (NiTexture* texture = m_kTextures.GetAt(i))
            texture->RegisterForSave(stream);
    }
    return true;
}

void NiFlipController::WriteToStream(NiStream& stream) const
{
    NiTimeController::WriteToStream(stream);
    stream.Write(m_uiAffectedMap);
    stream.Write(m_fFlipStartTime);
    stream.Write(m_fSecondsPerFrame);
    // Count, then that many link IDs: the list that ReadFromStream takes in after the three plain
    // fields, so the order must stay the same on both sides.
    stream.Write(m_kTextures.GetSize());
    for (unsigned int i = 0; i < m_kTextures.GetSize(); ++i)
        stream.WriteLinkID(m_kTextures.GetAt(i));
}

bool NiFlipController::IsSameAs(const NiObject* other) const
{
    if (!NiTimeController::IsSameAs(other))
        return false;
    const NiFlipController* c = static_cast<const NiFlipController*>(other);
    return m_uiAffectedMap == c->m_uiAffectedMap && m_fFlipStartTime == c->m_fFlipStartTime &&
           m_fDuration == c->m_fDuration && m_fSecondsPerFrame == c->m_fSecondsPerFrame;
}

void NiFlipController::AppendDebugStrings(NiTArray<char*>& strings) const
{
    NiTimeController::AppendDebugStrings(strings);
    NiAppendDebugString(strings, "--- %s ---", ms_kTypeRecord.m_pcName);
}

// ---------------------------------------------------------------------------
// NiUVController

NiUVController::~NiUVController() = default;

void NiUVController::SetUVData(NiUVData* data)
{
    m_spUVData = data;
    // The hints are key positions remembered from the previous data, so they start over with the
    // new keys.
    for (unsigned int& hint : m_auiLastIdx)
        hint = 0;
    ComputeKeyTimeRange();
}

void NiUVController::ComputeKeyTimeRange()
{
    // Starts from an inverted range so that the first track with keys sets both ends: tracks over
    // 0 to 2 and 1 to 5 give 0 to 5. With no data or no keys the range stays inverted.
    m_fLoKeyTime = FLT_MAX;
    m_fHiKeyTime = -FLT_MAX;
    if (!m_spUVData)
        return;
    for (unsigned int track = 0; track < NiUVData::TRACK_COUNT; ++track) {
        float first, last;
        if (!m_spUVData->GetGroup(track).GetTimeRange(first, last))
            continue;
        if (first < m_fLoKeyTime)
            m_fLoKeyTime = first;
        if (last > m_fHiKeyTime)
            m_fHiKeyTime = last;
    }
}

bool NiUVController::AcceptsTarget(NiObjectNET* target) const { return NiIsKindOf<NiGeometry>(target); }

void NiUVController::SetTargetObject(NiObjectNET* target)
{
    // The remembered offset and tiling describe the coordinates of the old target; taking them out
    // of a new geometry would distort it.
    if (m_spUVData)
        m_spUVData->ResetLastApplied();
    NiTimeController::SetTargetObject(target);
}

void NiUVController::UpdateAtTime(float time)
{
    // Sampling and rewriting wait for OnTargetDrawn, so several updates between two draws cost one
    // pass over the vertices.
    if (PassesUpdateGuard(time))
        m_bNeedsUpdate = true;
}

void NiUVController::OnTargetDrawn()
{
    NiGeometry* geometry = NiDynamicCast<NiGeometry>(m_pTarget);
    if (!m_bNeedsUpdate || !geometry || !m_spUVData)
        return;
    NiGeometryData* data = geometry->GetModelData();
    // The early returns leave the update mark set, so the work is tried again at the next draw.
    if (!data || m_usTextureSet >= data->GetTextureSets())
        return;
    NiPoint2* uv = data->GetTextureSet(m_usTextureSet);
    if (!uv)
        return;

    float values[NiUVData::TRACK_COUNT];
    for (unsigned int track = 0; track < NiUVData::TRACK_COUNT; ++track) {
        unsigned int count;
        NiKeyType type;
        NiFloatKey* keys = m_spUVData->GetAnim(track, count, type);
        // A track without keys has no effect: offset 0, tiling 1. The test relies on the offset
        // tracks being numbered before the tiling tracks.
        const float none = track >= NiUVData::U_TILING ? 1.0f : 0.0f;
        values[track] = keys && count ? NiFloatKey::InterpolateAtTime(m_fLastScaledTime, keys, type, count,
                                                                      m_auiLastIdx[track])
                                      : none;
    }
    const float ou = values[NiUVData::U_OFFSET];
    const float ov = values[NiUVData::V_OFFSET];
    const float tu = values[NiUVData::U_TILING];
    const float tv = values[NiUVData::V_TILING];
    const float pu = m_spUVData->GetLastApplied(NiUVData::U_OFFSET);
    const float pv = m_spUVData->GetLastApplied(NiUVData::V_OFFSET);
    const float qu = m_spUVData->GetLastApplied(NiUVData::U_TILING);
    const float qv = m_spUVData->GetLastApplied(NiUVData::V_TILING);
    // A tiling of 0 cannot be undone later: that axis is left as it is.
    const bool doU = tu != 0.0f && qu != 0.0f;
    const bool doV = tv != 0.0f && qv != 0.0f;
    const float su = doU ? tu / qu : 1.0f;
    const float sv = doV ? tv / qv : 1.0f;
    // Undoes the last transform and applies the new one in a single step, with tiling centred on
    // 0.5. From tiling 1 and offset 0 to tiling 2 and offset 0.25, su is 2 and addU is -0.75, so u
    // = 1 becomes 1.25. Going back, su is 0.5 and addU 0.375, which gives 1 again. The U offset is
    // subtracted, while the V offset is added.
    const float addU = (1.0f - su) * 0.5f - (ou - pu * su);
    const float addV = (ov - pv * sv) + (1.0f - sv) * 0.5f;
    const unsigned int count = data->GetVertexCount();
    for (unsigned int i = 0; i < count; ++i) {
        if (doU)
            uv[i].x = su * uv[i].x + addU;
        if (doV)
            uv[i].y = sv * uv[i].y + addV;
    }
    // Only an axis that was rewritten records its values; a skipped one keeps those its
    // coordinates still carry, so the next ratio starts from the right state.
    if (doU) {
        m_spUVData->SetLastApplied(NiUVData::U_OFFSET, ou);
        m_spUVData->SetLastApplied(NiUVData::U_TILING, tu);
    }
    if (doV) {
        m_spUVData->SetLastApplied(NiUVData::V_OFFSET, ov);
        m_spUVData->SetLastApplied(NiUVData::V_TILING, tv);
    }
    data->MarkChanged(NiGeometryData::TEXTURE_MASK);
    m_bNeedsUpdate = false;
}

void NiUVController::EnsureRangeKeys(const NiControllerRange& range)
{
    if (m_spUVData)
        m_spUVData->EnsureRangeKeys({range.m_fBegin, range.m_fEnd});
    // Inserted keys can shift positions within a track, so the remembered ones are dropped.
    for (unsigned int& hint : m_auiLastIdx)
        hint = 0;
}

NiObject* NiUVController::CreateCopy()
{
    NiUVController* copy = new NiUVController;
    CopyInto(copy);
    copy->m_usTextureSet = m_usTextureSet;
    // The key data is shared with the copy, not duplicated; the copy works out its own key range
    // from it.
    copy->m_spUVData = m_spUVData;
    copy->ComputeKeyTimeRange();
    return copy;
}

void NiUVController::ReadFromStream(NiStream& stream)
{
    NiTimeController::ReadFromStream(stream);
    stream.Read(m_usTextureSet);
    stream.ReadLinkID();
}

void NiUVController::ResolveLinks(NiStream& stream)
{
    NiTimeController::ResolveLinks(stream);
    // The stored key range stands.
    m_spUVData = stream.GetNextLinkedObject<NiUVData>();
}

bool NiUVController::RegisterForSave(NiStream& stream)
{
    if (!NiTimeController::RegisterForSave(stream))
        return false;
    if (m_spUVData)
        m_spUVData->RegisterForSave(stream);
    return true;
}

void NiUVController::WriteToStream(NiStream& stream) const
{
    NiTimeController::WriteToStream(stream);
    stream.Write(m_usTextureSet);
    stream.WriteLinkID(m_spUVData);
}

bool NiUVController::IsSameAs(const NiObject* other) const
{
    if (!NiTimeController::IsSameAs(other))
        return false;
    const NiUVController* c = static_cast<const NiUVController*>(other);
    if (m_usTextureSet != c->m_usTextureSet)
        return false;
    // Two controllers without data match, one with and one without do not; otherwise the data
    // decides by content.
    if (!m_spUVData || !c->m_spUVData)
        return !m_spUVData && !c->m_spUVData;
    return m_spUVData->IsSameAs(c->m_spUVData);
}

void NiUVController::AppendDebugStrings(NiTArray<char*>& strings) const
{
    NiTimeController::AppendDebugStrings(strings);
    NiAppendDebugString(strings, "--- %s ---", ms_kTypeRecord.m_pcName);
}
