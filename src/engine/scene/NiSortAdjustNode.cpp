// Sort-adjust node: the accumulator swap around drawing the subtree, and the
// scene-file record with the accumulator link.
#include "engine/scene/NiSortAdjustNode.h"

#include "engine/core/NiStream.h"
#include "engine/render/NiAccumulator.h"
#include "engine/render/NiCamera.h"
#include "engine/render/NiRenderer.h"

// Draws a subtree with the renderer's accumulator left alone, removed or replaced by the node's
// own, and puts the previous one back afterwards. The sorting mode picks the branch in Draw, and
// only the own-accumulator branch uses the link. Loading takes two steps: the link id is read with
// the record, and the pointer is fetched when links are resolved.
NiImplementTypeRecord(NiSortAdjustNode, NiNode);

NiSortAdjustNode::NiSortAdjustNode() : m_eSortingMode(SORT_INHERIT_ACCUMULATOR) {}

NiSortAdjustNode::~NiSortAdjustNode() { m_spAccumulator = nullptr; }

NiObject* NiSortAdjustNode::CreateObject() { return new NiSortAdjustNode; }

NiAccumulator* NiSortAdjustNode::GetAccumulator() const { return m_spAccumulator; }

void NiSortAdjustNode::SetAccumulator(NiAccumulator* accumulator) { m_spAccumulator = accumulator; }

void NiSortAdjustNode::Draw(NiCamera* camera)
{
    NiRenderer* renderer = camera ? camera->GetRenderer() : nullptr;
    if (!renderer) {
        // No renderer, no accumulator slot to adjust.
        NiNode::Draw(camera);
        return;
    }

    // A counted pointer holds the previous accumulator while the renderer's slot is set to
    // something else.
    NiPointer<NiAccumulator> previous = renderer->GetAccumulator();
    switch (m_eSortingMode) {
    case SORT_NO_ACCUMULATOR:
        renderer->SetAccumulator(nullptr);
        NiNode::Draw(camera);
        break;
    case SORT_OWN_ACCUMULATOR:
        renderer->SetAccumulator(m_spAccumulator);
        // With no accumulator, or one that declines to start, the subtree is still drawn, but with
        // the renderer's accumulator removed as in the mode without one.
        if (m_spAccumulator && m_spAccumulator->StartCollecting(camera)) {
            NiNode::Draw(camera);
            // Collecting finishes while the node's accumulator is still the renderer's current
            // one; the restore comes after.
            m_spAccumulator->FinishCollecting();
        } else {
            renderer->SetAccumulator(nullptr);
            NiNode::Draw(camera);
        }
        break;
    // Covers the inherit mode and also a number outside the enum, since loading casts the stored
    // value without a check.
    default:
        NiNode::Draw(camera);
        break;
    }
    renderer->SetAccumulator(previous);
}

NiObject* NiSortAdjustNode::CreateCopy()
{
    NiSortAdjustNode* copy = new NiSortAdjustNode;
    CopyInto(copy);
    copy->m_eSortingMode = m_eSortingMode;
    // The copy gets an accumulator copied from this one, so the two nodes do not collect into the
    // same object.
    if (m_spAccumulator)
        copy->m_spAccumulator = NiDynamicCast<NiAccumulator>(m_spAccumulator->CreateCopy());
    return copy;
}

bool NiSortAdjustNode::IsSameAs(const NiObject* other) const
{
    if (!NiNode::IsSameAs(other))
        return false;
    const NiSortAdjustNode* node = static_cast<const NiSortAdjustNode*>(other);
    if (m_eSortingMode != node->m_eSortingMode)
        return false;
    // With a pointer missing, the nodes match only if both are missing; one alone makes them
    // differ.
    if (!m_spAccumulator || !node->m_spAccumulator)
        return !m_spAccumulator && !node->m_spAccumulator;
    return m_spAccumulator->IsSameAs(node->m_spAccumulator);
}

void NiSortAdjustNode::ReadFromStream(NiStream& stream)
{
    NiNode::ReadFromStream(stream);
    std::uint32_t mode = 0;
    stream.Read(mode);
    m_eSortingMode = static_cast<SortingMode>(mode);
    stream.ReadLinkID();
}

void NiSortAdjustNode::ResolveLinks(NiStream& stream)
{
    NiNode::ResolveLinks(stream);
    // Links come back in the order their ids were read, so the base class must fetch its own
    // first.
    m_spAccumulator = stream.GetNextLinkedObject<NiAccumulator>();
}

bool NiSortAdjustNode::RegisterForSave(NiStream& stream)
{
    if (!NiNode::RegisterForSave(stream))
        return false;
    if (m_spAccumulator)
        m_spAccumulator->RegisterForSave(stream);
    return true;
}

void NiSortAdjustNode::WriteToStream(NiStream& stream) const
{
    NiNode::WriteToStream(stream);
    stream.Write(static_cast<std::uint32_t>(m_eSortingMode));
    stream.WriteLinkID(m_spAccumulator);
}
