// Float-keyed controllers: the shared base, the alpha fade and the material
// colour controller.
#include "engine/animation/NiFloatController.h"
#include "engine/core/NiStream.h"
#include "engine/scene/NiMaterialProperty.h"

// Animates a material's alpha or one of its colours from keyed data. An update passes the time
// guard, samples the keys at the scaled time held by the base controller, and writes the result to
// the target material. Loading takes two steps: ReadFromStream consumes the data's link ID, and
// ResolveLinks later fetches the object, each after the base class has handled its own part. Both
// key-driven classes keep an index hint between samples, which goes back to 0 whenever the key
// array is replaced or extended.
NiImplementTypeRecord(NiFloatController, NiTimeController);
NiImplementTypeRecord(NiAlphaController, NiFloatController);
NiImplementTypeRecord(NiMaterialColorController, NiTimeController);

namespace {

// Two missing data objects count as equal and one missing as different; otherwise the contents
// decide, not the pointers.
bool SameData(const NiObject* a, const NiObject* b)
{
    if (!a || !b)
        return a == b;
    return a->IsSameAs(b);
}

NiAnimKey::Range KeyRange(const NiControllerRange& range) { return {range.m_fBegin, range.m_fEnd}; }

} // namespace

// ---------------------------------------------------------------------------
// NiFloatController

NiFloatController::~NiFloatController() = default;

void NiFloatController::SetFloatData(NiFloatData* data)
{
    m_spData = data;
    // The hint is an index into the previous key array and means nothing in the new one.
    m_uiLastIdx = 0;
}

// Takes no time argument: it samples at m_fLastScaledTime, so callers go through PassesUpdateGuard
// first. On false, value is left unwritten and must not be used.
bool NiFloatController::InterpolateValue(float& value)
{
    if (!m_spData)
        return false;
    unsigned int count;
    NiKeyType type;
    NiFloatKey* keys = m_spData->GetAnim(count, type);
    if (!keys || count == 0)
        return false;
    value = NiFloatKey::InterpolateAtTime(m_fLastScaledTime, keys, type, count, m_uiLastIdx);
    return true;
}

void NiFloatController::ReadFromStream(NiStream& stream)
{
    NiTimeController::ReadFromStream(stream);
    stream.ReadLinkID();
}

void NiFloatController::ResolveLinks(NiStream& stream)
{
    NiTimeController::ResolveLinks(stream);
    // Linked objects are handed out in sequence, so the base class has to take its own before this
    // call.
    SetFloatData(stream.GetNextLinkedObject<NiFloatData>());
}

bool NiFloatController::RegisterForSave(NiStream& stream)
{
    if (!NiTimeController::RegisterForSave(stream))
        return false;
    if (m_spData)
        m_spData->RegisterForSave(stream);
    return true;
}

void NiFloatController::WriteToStream(NiStream& stream) const
{
    NiTimeController::WriteToStream(stream);
    // Written even when there is no data, because ReadFromStream always consumes one link ID here.
    stream.WriteLinkID(m_spData);
}

bool NiFloatController::IsSameAs(const NiObject* other) const
{
    if (!NiTimeController::IsSameAs(other))
        return false;
    // The cast relies on the base comparison having accepted the other object first.
    return SameData(m_spData, static_cast<const NiFloatController*>(other)->m_spData);
}

void NiFloatController::AppendDebugStrings(NiTArray<char*>& strings) const
{
    NiTimeController::AppendDebugStrings(strings);
    NiAppendDebugString(strings, "--- %s ---", ms_kTypeRecord.m_pcName);
}

void NiFloatController::EnsureRangeKeys(const NiControllerRange& range)
{
    if (m_spData)
        m_spData->GetGroup().EnsureRangeKeys(KEY_FLOAT, KeyRange(range));
    // Adding range keys can replace the array and shift positions, so the old hint may point at a
    // different segment.
    m_uiLastIdx = 0;
}

// ---------------------------------------------------------------------------
// NiAlphaController

NiObject* NiAlphaController::CreateCopy()
{
    NiAlphaController* copy = new NiAlphaController;
    CopyInto(copy);
    // The copy receives its own duplicate of the key data rather than a shared pointer, so later
    // range-key changes to one controller's data stay out of the other's.
    copy->m_spData = m_spData ? static_cast<NiFloatData*>(m_spData->CreateCopy()) : nullptr;
    return copy;
}

void NiAlphaController::AppendDebugStrings(NiTArray<char*>& strings) const
{
    // Calls the NiTimeController version directly, which leaves out the separate heading that
    // NiFloatController would add.
    NiTimeController::AppendDebugStrings(strings);
    NiAppendDebugString(strings, "--- %s ---", ms_kTypeRecord.m_pcName);
}

bool NiAlphaController::AcceptsTarget(NiObjectNET* target) const
{
    // UpdateAtTime casts the target to NiMaterialProperty without a check of its own and depends
    // on this restriction.
    return NiIsKindOf<NiMaterialProperty>(target);
}

void NiAlphaController::UpdateAtTime(float time)
{
    // The target is tested first, so without one the guard is not even called.
    if (!m_pTarget || !PassesUpdateGuard(time))
        return;
    float alpha;
    if (!InterpolateValue(alpha))
        return;
    // SetAlpha raises the material's revision.
    static_cast<NiMaterialProperty*>(m_pTarget)->SetAlpha(alpha);
}

// ---------------------------------------------------------------------------
// NiMaterialColorController

NiMaterialColorController::NiMaterialColorController() { SetField(AMBIENT); }

NiMaterialColorController::~NiMaterialColorController() = default;

void NiMaterialColorController::SetPosData(NiPosData* data)
{
    m_spData = data;
    m_uiLastIdx = 0;
}

NiObject* NiMaterialColorController::CreateCopy()
{
    NiMaterialColorController* copy = new NiMaterialColorController;
    CopyInto(copy);
    copy->m_spData = m_spData ? static_cast<NiPosData*>(m_spData->CreateCopy()) : nullptr;
    return copy;
}

void NiMaterialColorController::ReadFromStream(NiStream& stream)
{
    NiTimeController::ReadFromStream(stream);
    stream.ReadLinkID();
}

void NiMaterialColorController::ResolveLinks(NiStream& stream)
{
    NiTimeController::ResolveLinks(stream);
    SetPosData(stream.GetNextLinkedObject<NiPosData>());
}

bool NiMaterialColorController::RegisterForSave(NiStream& stream)
{
    if (!NiTimeController::RegisterForSave(stream))
        return false;
    if (m_spData)
        m_spData->RegisterForSave(stream);
    return true;
}

void NiMaterialColorController::WriteToStream(NiStream& stream) const
{
    NiTimeController::WriteToStream(stream);
    stream.WriteLinkID(m_spData);
}

bool NiMaterialColorController::IsSameAs(const NiObject* other) const
{
    if (!NiTimeController::IsSameAs(other))
        return false;
    const NiMaterialColorController* c = static_cast<const NiMaterialColorController*>(other);
    // Identical keys driving different material colours are not the same controller.
    return GetField() == c->GetField() && SameData(m_spData, c->m_spData);
}

void NiMaterialColorController::AppendDebugStrings(NiTArray<char*>& strings) const
{
    NiTimeController::AppendDebugStrings(strings);
    NiAppendDebugString(strings, "--- %s ---", ms_kTypeRecord.m_pcName);
}

bool NiMaterialColorController::AcceptsTarget(NiObjectNET* target) const
{
    return NiIsKindOf<NiMaterialProperty>(target);
}

void NiMaterialColorController::EnsureRangeKeys(const NiControllerRange& range)
{
    // The colour track is stored as position keys, hence KEY_POS; the content must match the data
    // because it selects the row of key operations.
    if (m_spData)
        m_spData->GetGroup().EnsureRangeKeys(KEY_POS, KeyRange(range));
    m_uiLastIdx = 0;
}

void NiMaterialColorController::UpdateAtTime(float time)
{
    if (!PassesUpdateGuard(time) || !m_spData)
        return;
    unsigned int count;
    NiKeyType type;
    NiPosKey* keys = m_spData->GetAnim(count, type);
    if (!keys || count == 0)
        return;
    NiPoint3 value;
    // Runs before the target is checked, so the hint can move even when no material is attached.
    NiPosKey::InterpolateAtTime(value, m_fLastScaledTime, keys, type, count, m_uiLastIdx);
    // Bezier and TCB curves can overshoot their key values, so each channel is limited to 0..1: a
    // sample of (1.2, 0.5, -0.1) becomes (1, 0.5, 0).
    auto clamp = [](float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); };
    const NiColor color(clamp(value.x), clamp(value.y), clamp(value.z));
    NiMaterialProperty* material = static_cast<NiMaterialProperty*>(m_pTarget);
    if (!material)
        return;
    // The selector sits in flag bits 4 to 6: flags 0x20 give (0x20 >> 4) & 7 = 2, the specular
    // colour.
    switch (GetField()) {
    case AMBIENT:
        material->SetAmbientColor(color);
        break;
    case DIFFUSE:
        material->SetDiffuseColor(color);
        break;
    case SPECULAR:
        material->SetSpecularColor(color);
        break;
    case EMISSIVE:
        material->SetEmittance(color);
        break;
    default:
        break; // selectors 4 to 7 name no colour
    }
}
