// Texture base: preferences, renderer records and the process-wide texture list.
#include "engine/texture/NiTexture.h"

#include "engine/texture/NiRendererRecords.h"

// Ties each texture into two lists: the process-wide list of live textures, which both
// constructors append to and the destructor leaves, and the texture's own list of renderer
// records, whose head is passed to NiRendererRecordList for each operation.
NiImplementTypeRecord(NiTexture, NiObjectNET);

NiTexture* NiTexture::ms_pkListHead = nullptr;
NiTexture* NiTexture::ms_pkListTail = nullptr;
bool NiTexture::ms_bDefaultMipmapping = false;
bool NiTexture::ms_bPrecache = true;

// A record deleted on its own takes itself out of its texture's list here; one without an owner
// has nothing to leave.
NiTexture::RendererData::~RendererData()
{
    if (m_pkOwner)
        m_pkOwner->RemoveRendererData(this);
}

NiTexture::NiTexture() { AddToList(); }

NiTexture::NiTexture(const FormatPreferences& preferences) : m_kPreferences(preferences) { AddToList(); }

NiTexture::~NiTexture()
{
    // Records go while the texture's members still exist, since a record's destructor may call
    // RemoveRendererData on its owner.
    DeleteRendererData();
    NiLiveObjectList::Unlink(this, ms_pkListHead, ms_pkListTail);
}

void NiTexture::AddToList() { NiLiveObjectList::Append(this, ms_pkListHead, ms_pkListTail); }

NiTexture::RendererData* NiTexture::FindRendererData(const NiRenderer* renderer) const
{
    return NiRendererRecordList::Find(m_pkRendererData, renderer);
}

void NiTexture::AddRendererData(RendererData* data)
{
    NiRendererRecordList::Add(this, m_pkRendererData, data);
}

void NiTexture::RemoveRendererData(RendererData* data)
{
    NiRendererRecordList::Remove(m_pkRendererData, data);
}

void NiTexture::DeleteRendererData() { NiRendererRecordList::DeleteAll(m_pkRendererData); }

void NiTexture::AppendDebugStrings(NiTArray<char*>& strings) const
{
    NiObjectNET::AppendDebugStrings(strings);
    NiAppendDebugString(strings, "--- %s ---", ms_kTypeRecord.m_pcName);
}
