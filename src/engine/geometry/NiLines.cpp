// Polyline geometry: its lights-only effect state, drawing, copying and
// debug lines.
#include "engine/geometry/NiLines.h"

#include "engine/render/NiRenderer.h"
#include "engine/scene/NiDynamicEffectState.h"

// Draws polyline data and keeps texture effects away from it. Drawing leaves the common steps to
// BeginDraw and only issues the line call. SetEffectState works with the last state shared among
// geometry, so the order in which geometry receives its states decides what is shared.
NiImplementTypeRecord(NiLines, NiGeometry);

NiLines::NiLines() = default;

NiLines::NiLines(NiLinesData* data) : NiGeometry(data) {}

NiObject* NiLines::CreateObject() { return new NiLines; }

// Draw casts the model data without a check and so depends on it being of this type.
const NiTypeRecord* NiLines::GetModelDataType() const { return &NiLinesData::ms_kTypeRecord; }

void NiLines::SetEffectState(NiDynamicEffectState* state)
{
    if (!state) {
        m_spEffectState = nullptr;
        return;
    }
    NiDynamicEffectState* last = NiDynamicEffectState::GetLastState();
    // An equal last state is taken over instead of the new one, so neighbours hold one object.
    if (state->Matches(last)) {
        m_spEffectState = last;
        return;
    }
    if (!state->GetProjectedLightList() && !state->GetProjectedShadowList() && !state->GetEnvironmentMap() &&
        !state->GetFogMap()) {
        m_spEffectState = state;
    } else {
        // A state of the lights alone, in their order.
        NiDynamicEffectState* lights = new NiDynamicEffectState;
        for (const NiDynamicEffectState::ListNode* node = state->GetLightList(); node; node = node->m_pkNext)
            lights->AddEffect(node->m_pkEffect);
        m_spEffectState = lights;
    }
    // Records the state actually kept, which may be the reduced one, for the next geometry to
    // match against.
    NiDynamicEffectState::SetLastState(m_spEffectState);
}

void NiLines::Draw(NiCamera* camera)
{
    if (NiRenderer* renderer = BeginDraw(camera))
        renderer->DrawLines(static_cast<NiLinesData*>(m_spModelData.Get()), m_kWorld, m_kWorldBound);
}

NiObject* NiLines::CreateCopy()
{
    NiLines* copy = new NiLines;
    CopyInto(copy);
    return copy;
}

void NiLines::AppendDebugStrings(NiTArray<char*>& strings) const
{
    NiGeometry::AppendDebugStrings(strings);
    NiAppendDebugString(strings, "--- %s ---", ms_kTypeRecord.m_pcName);
}
