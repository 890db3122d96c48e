// Renderer list membership: renderers append themselves on construction and
// unlink themselves on destruction.
#include "engine/render/NiRendererList.h"

NiRendererListNode* NiRenderer::ms_pkListHead = nullptr;

NiRenderer::NiRenderer()
{
    NiRendererListNode** link = &ms_pkListHead;
    while (*link)
        link = &(*link)->m_pkNext;
    *link = new NiRendererListNode{this, nullptr};
}

NiRenderer::~NiRenderer()
{
    for (NiRendererListNode** link = &ms_pkListHead; *link; link = &(*link)->m_pkNext) {
        if ((*link)->m_pkRenderer == this) {
            NiRendererListNode* node = *link;
            *link = node->m_pkNext;
            delete node;
            return;
        }
    }
}
