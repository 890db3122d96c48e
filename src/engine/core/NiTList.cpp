// The process-wide free list of pointer-list nodes.
#include "engine/core/NiTList.h"

namespace {
// Main thread only, like all engine state.
NiPointerListNode* s_pkFreeNodes = nullptr;
} // namespace

NiPointerListNode* NiPointerListNode::Get()
{
    NiPointerListNode* node = s_pkFreeNodes;
    if (node) {
        s_pkFreeNodes = node->m_pkPrev;
    } else {
        node = static_cast<NiPointerListNode*>(VoskMem::AllocSized(sizeof(NiPointerListNode)));
        if (!node)
            return nullptr;
    }
    node->m_pvItem = nullptr;
    node->m_pkNext = nullptr;
    node->m_pkPrev = nullptr;
    return node;
}

void NiPointerListNode::Put(NiPointerListNode* node)
{
    node->m_pvItem = nullptr;
    node->m_pkNext = nullptr;
    node->m_pkPrev = s_pkFreeNodes;
    s_pkFreeNodes = node;
}
