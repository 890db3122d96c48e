// Dynamic-effect base: effect index, the affected-node lists on both sides,
// taking the effect out of the states below its nodes, and the effect part of
// copies, comparisons, debug lines and scene-file records.
#include "engine/scene/NiDynamicEffect.h"

#include "engine/core/NiStream.h"
#include "engine/scene/NiDynamicEffectState.h"
#include "engine/scene/NiNode.h"

#include <cstdio>

NiImplementTypeRecord(NiDynamicEffect, NiAVObject);

unsigned int NiDynamicEffect::ms_uiNextIndex = 1;

NiDynamicEffect::NiDynamicEffect(EffectType type)
    : m_bOn(true), m_uiEffectIndex(ms_uiNextIndex++), m_uiRendererWord(0), m_uiRevisionID(1),
      m_eEffectType(type)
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

void NiDynamicEffect::CopyInto(NiDynamicEffect* copy)
{
    NiAVObject::CopyInto(copy);
    copy->m_uiRendererWord = m_uiRendererWord;
    copy->m_uiRevisionID = m_uiRevisionID;
}

bool NiDynamicEffect::IsSameAs(const NiObject* other) const
{
    if (!NiAVObject::IsSameAs(other))
        return false;
    // The affected nodes themselves are not compared, only their number and
    // which positions are empty.
    const NiDynamicEffect* effect = static_cast<const NiDynamicEffect*>(other);
    NiTListIterator a = m_kAffectedNodeList.GetHeadPos();
    NiTListIterator b = effect->m_kAffectedNodeList.GetHeadPos();
    while (a && b) {
        bool hasA = m_kAffectedNodeList.GetNext(a) != nullptr;
        bool hasB = effect->m_kAffectedNodeList.GetNext(b) != nullptr;
        if (hasA != hasB)
            return false;
    }
    return !a && !b;
}

void NiDynamicEffect::AppendDebugStrings(NiTArray<char*>& strings) const
{
    NiAVObject::AppendDebugStrings(strings);
    NiAppendDebugString(strings, "--- %s ---", ms_kTypeRecord.m_pcName);
    int index = 0;
    for (NiTListIterator pos = m_kAffectedNodeList.GetHeadPos(); pos; ++index) {
        NiNode* node = m_kAffectedNodeList.GetNext(pos);
        char name[32];
        std::snprintf(name, sizeof(name), "node[%d]", index);
        NiAppendDebugString(strings, "%s = %p", name, static_cast<const void*>(node));
    }
}

void NiDynamicEffect::ReadFromStream(NiStream& stream)
{
    NiAVObject::ReadFromStream(stream);
    if (stream.GetFileVersion() >= NiMakeVersion(4, 1, 0, 0))
        return;
    // Older files store a list of values the engine no longer uses.
    std::uint32_t count = 0;
    stream.Read(count);
    for (std::uint32_t i = 0; i < count && !stream.HasFailed(); ++i) {
        std::uint32_t dropped = 0;
        stream.Read(dropped);
    }
}

void NiDynamicEffect::WriteToStream(NiStream& stream) const { NiAVObject::WriteToStream(stream); }
