// Flip-book node: the frame for a time, the first child becoming active, and
// the scene-file record.
#include "engine/scene/NiFltAnimationNode.h"

#include "engine/core/NiStream.h"

#include <cmath>

NiImplementTypeRecord(NiFltAnimationNode, NiSwitchNode);

NiFltAnimationNode::NiFltAnimationNode() : m_fPeriod(1.0f) {}

NiObject* NiFltAnimationNode::CreateObject() { return new NiFltAnimationNode; }

void NiFltAnimationNode::AttachChild(NiAVObject* child, bool firstFree)
{
    NiSwitchNode::AttachChild(child, firstFree);
    if (m_kChildren.GetEffectiveSize() == 1)
        m_iIndex = 0;
}

NiPointer<NiAVObject> NiFltAnimationNode::SetChildAt(unsigned int index, NiAVObject* child)
{
    NiPointer<NiAVObject> previous = NiSwitchNode::SetChildAt(index, child);
    if (m_kChildren.GetEffectiveSize() == 1)
        m_iIndex = 0;
    return previous;
}

void NiFltAnimationNode::SetFrameFromTime(float time)
{
    unsigned int frames = m_kChildren.GetEffectiveSize();
    if (frames == 0 || !(m_fPeriod > 0.0f))
        return;
    float u = std::fmod(time, m_fPeriod);
    if (u < 0.0f)
        u += m_fPeriod;
    float n = static_cast<float>(frames);
    float frame;
    if (GetBounce()) {
        // Forward in the first half of the period, backward in the second.
        if (u > m_fPeriod / 2.0f)
            u = m_fPeriod - u;
        frame = 2.0f / m_fPeriod * n * u;
    } else {
        frame = u / m_fPeriod * n;
    }
    // Past the last frame (or a time that is not a number): the last frame.
    m_iIndex = frame < n ? static_cast<int>(frame) : static_cast<int>(frames) - 1;
}

void NiFltAnimationNode::Draw(NiCamera* camera)
{
    SetFrameFromTime(m_fLastTime);
    DrawActiveChild(camera);
}

NiObject* NiFltAnimationNode::CreateCopy()
{
    NiFltAnimationNode* copy = new NiFltAnimationNode;
    CopyInto(copy);
    copy->m_fPeriod = m_fPeriod;
    return copy;
}

bool NiFltAnimationNode::IsSameAs(const NiObject* other) const
{
    if (!NiSwitchNode::IsSameAs(other))
        return false;
    const NiFltAnimationNode* node = static_cast<const NiFltAnimationNode*>(other);
    return m_fPeriod == node->m_fPeriod && GetBounce() == node->GetBounce();
}

void NiFltAnimationNode::AppendDebugStrings(NiTArray<char*>& strings) const
{
    NiSwitchNode::AppendDebugStrings(strings);
    NiAppendDebugString(strings, "--- %s ---", ms_kTypeRecord.m_pcName);
    NiAppendDebugString(strings, "%s = %g", "m_fPeriod", m_fPeriod);
    NiAppendDebugString(strings, "%s = %s", "m_bBounce", GetBounce() ? "true" : "false");
}

void NiFltAnimationNode::ReadFromStream(NiStream& stream)
{
    NiSwitchNode::ReadFromStream(stream);
    stream.Read(m_fPeriod);
}

void NiFltAnimationNode::ResolveLinks(NiStream& stream)
{
    // Storing the children makes the first one active; the file's index
    // stands.
    int index = m_iIndex;
    NiSwitchNode::ResolveLinks(stream);
    m_iIndex = index;
}

void NiFltAnimationNode::WriteToStream(NiStream& stream) const
{
    NiSwitchNode::WriteToStream(stream);
    stream.Write(m_fPeriod);
}
