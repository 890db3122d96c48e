// Texture base: preferences, renderer records and the process-wide texture list.
#include "engine/geometry/NiTexture.h"

// Strings all live textures on one process-wide doubly linked list and keeps, per texture, a
// singly linked chain of the records renderers attach to it. A record and its texture point at
// each other, so either may die first: a dying record asks its owner to unlink it, and a dying
// texture deletes its records before leaving the list.
NiImplementTypeRecord(NiTexture, NiObjectNET);

NiTexture* NiTexture::ms_pkListHead = nullptr;
NiTexture* NiTexture::ms_pkListTail = nullptr;
bool NiTexture::ms_bDefaultMipmapping = false;
bool NiTexture::ms_bPrecache = true;

NiTexture::RendererData::~RendererData()
{
    if (m_pkOwner)
        m_pkOwner->RemoveRendererData(this);
}

NiTexture::NiTexture() { AddToList(); }

NiTexture::NiTexture(const FormatPreferences& preferences) : m_kPreferences(preferences) { AddToList(); }

NiTexture::~NiTexture()
{
    DeleteRendererData();
    // A missing neighbour means this texture was at that end, so the end pointer moves instead.
    // For the sole texture both ends become null.
    if (m_pkPrev)
        m_pkPrev->m_pkNext = m_pkNext;
    else
        ms_pkListHead = m_pkNext;
    if (m_pkNext)
        m_pkNext->m_pkPrev = m_pkPrev;
    else
        ms_pkListTail = m_pkPrev;
}

void NiTexture::AddToList()
{
    m_pkPrev = ms_pkListTail;
    m_pkNext = nullptr;
    if (ms_pkListTail)
        ms_pkListTail->m_pkNext = this;
    else
        ms_pkListHead = this;
    ms_pkListTail = this;
}

NiTexture::RendererData* NiTexture::FindRendererData(const NiRenderer* renderer) const
{
    for (RendererData* data = m_pkRendererData; data; data = data->m_pkNext) {
        if (data->m_pkRenderer == renderer)
            return data;
    }
    return nullptr;
}

void NiTexture::AddRendererData(RendererData* data)
{
    if (!data)
        return;
    // The single m_pkNext allows a record on one chain only, so it leaves its old owner first.
    // Adding it again to the same texture just moves it to the front.
    if (data->m_pkOwner)
        data->m_pkOwner->RemoveRendererData(data);
    data->m_pkOwner = this;
    data->m_pkNext = m_pkRendererData;
    m_pkRendererData = data;
}

void NiTexture::RemoveRendererData(RendererData* data)
{
    // link addresses the pointer that leads to the record, so the head and later records are
    // unlinked by the same store. A record not on this chain changes nothing.
    for (RendererData** link = &m_pkRendererData; *link; link = &(*link)->m_pkNext) {
        if (*link == data) {
            *link = data->m_pkNext;
            data->m_pkNext = nullptr;
            data->m_pkOwner = nullptr;
            return;
        }
    }
}

void NiTexture::DeleteRendererData()
{
    // Each record is unlinked before it dies, so its destructor finds nothing to do.
    while (RendererData* data = m_pkRendererData) {
        m_pkRendererData = data->m_pkNext;
        data->m_pkNext = nullptr;
        data->m_pkOwner = nullptr;
        delete data;
    }
}

void NiTexture::AppendDebugStrings(NiTArray<char*>& strings) const
{
    NiObjectNET::AppendDebugStrings(strings);
    NiAppendDebugString(strings, "--- %s ---", ms_kTypeRecord.m_pcName);
}
