// Dynamic-effect base: effect index, the affected-node lists on both sides,
// and taking the effect out of the states below its nodes.
#include "engine/core/NiDynamicEffect.h"

#include "engine/core/NiDynamicEffectState.h"
#include "engine/core/NiNode.h"

NiImplementTypeRecord(NiDynamicEffect, NiAVObject);

unsigned int NiDynamicEffect::ms_uiNextIndex = 1;

NiDynamicEffect::NiDynamicEffect(EffectType type)
    : m_bOn(true), m_uiEffectIndex(ms_uiNextIndex++), m_uiRendererWord(0), m_uiRevisionID(1), m_eEffectType(type)
{
    // Effects never enlarge the bounds of the nodes they hang under.
    m_ucCollisionSwitch = static_cast<std::uint8_t>(m_ucCollisionSwitch & ~SWITCH_VISUAL);
}

NiDynamicEffect::~NiDynamicEffect() { DetachAllAffectedNodes(); }

void NiDynamicEffect::AttachAffectedNode(NiNode* node)
{
    if (!node || m_kAffectedNodeList.Contains(node))
        return;
    m_kAffectedNodeList.AddHead(node);
    node->AttachEffect(this); // no change when the node lists the effect

}

void NiDynamicEffect::DetachAffectedNode(NiNode* node)
{
    if (node)
        node->DetachEffect(this);
}

void NiDynamicEffect::DetachAllAffectedNodes()
{
    while (NiNode* node = m_kAffectedNodeList.GetHead()) {
        m_kAffectedNodeList.Remove(node);
        node->DetachEffect(this);
        RemoveFromSubtreeStates(node, this, nullptr);
    }
    m_kAffectedNodeList.RemoveAll();
}

void NiDynamicEffect::RemoveFromSubtreeStates(NiAVObject* object, NiDynamicEffect* effect,
                                              NiDynamicEffectState* lastState)
{
    if (!object)
        return;
    NiDynamicEffectState* state = object->GetEffectState();
    if (state && state != lastState) {
        state->RemoveEffect(effect);
        lastState = state;
    }
    NiNode* node = NiDynamicCast<NiNode>(object);
    if (!node)
        return;
    for (unsigned int i = 0; i < node->GetArrayCount(); ++i)
        RemoveFromSubtreeStates(node->GetAt(i), effect, lastState);
}
