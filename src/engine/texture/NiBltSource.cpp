// Blit sources: scene-file record, renderer records and the blit-source list.
#include "engine/texture/NiBltSource.h"

#include "engine/texture/NiRendererRecords.h"

#include "engine/core/NiStream.h"
#include "engine/render/NiRenderer.h"
#include "engine/texture/NiImageSourceRecord.h"

#include <cstring>

// Manages images that come from a file name or from pixel data in memory, along with the copies
// renderers make of them. Loading goes in two steps: ReadFromStream takes the names or notes a
// link, then ResolveLinks fetches the pixel data and asks the renderers for their copies.
// Construction and destruction keep the process-wide list current, and record handling is passed
// on to NiRendererRecordList.
NiImplementTypeRecord(NiBltSource, NiObject);

NiBltSource* NiBltSource::ms_pkListHead = nullptr;
NiBltSource* NiBltSource::ms_pkListTail = nullptr;

NiBltSource::RendererData::~RendererData()
{
    // The owner is null for a record never linked or already unlinked, and then there is no list
    // to leave.
    if (m_pkOwner)
        m_pkOwner->RemoveRendererData(this);
}

NiBltSource::NiBltSource() { NiLiveObjectList::Append(this, ms_pkListHead, ms_pkListTail); }

NiBltSource::~NiBltSource()
{
    delete[] m_pcFileName;
    delete[] m_pcLoadPath;
    // Records still linked are deleted along with the source, so a renderer must not keep using
    // its pointer to one.
    DeleteRendererData();
    NiLiveObjectList::Unlink(this, ms_pkListHead, ms_pkListTail);
}

NiObject* NiBltSource::CreateObject() { return new NiBltSource; }

NiPointer<NiBltSource> NiBltSource::Create(NiPixelData* pixels)
{
    NiPointer<NiBltSource> source = new NiBltSource;
    source->m_spPixelData = pixels;
    return source;
}

unsigned int NiBltSource::GetWidth() const
{
    // New records go in at the head, so with several renderers the one linked last gives the size.
    if (m_pkRendererData)
        return m_pkRendererData->GetWidth();
    return m_spPixelData ? m_spPixelData->GetWidth(0) : 0;
}

unsigned int NiBltSource::GetHeight() const
{
    if (m_pkRendererData)
        return m_pkRendererData->GetHeight();
    return m_spPixelData ? m_spPixelData->GetHeight(0) : 0;
}

NiBltSource::RendererData* NiBltSource::FindRendererData(const NiRenderer* renderer) const
{
    return NiRendererRecordList::Find(m_pkRendererData, renderer);
}

void NiBltSource::AddRendererData(RendererData* data)
{
    NiRendererRecordList::Add(this, m_pkRendererData, data);
}

void NiBltSource::RemoveRendererData(RendererData* data)
{
    NiRendererRecordList::Remove(m_pkRendererData, data);
}

void NiBltSource::DeleteRendererData() { NiRendererRecordList::DeleteAll(m_pkRendererData); }

void NiBltSource::ReadFromStream(NiStream& stream)
{
    NiObject::ReadFromStream(stream);
    // The result is not used: blit sources naming the same file stay separate objects, unlike
    // source textures.
    NiImageSourceRecord::Read(stream, m_pcFileName, m_pcLoadPath);
}

void NiBltSource::ResolveLinks(NiStream& stream)
{
    NiObject::ResolveLinks(stream);
    NiImageSourceRecord::ResolveLinks(stream, m_spPixelData);
    // After a failed load no renderer is asked to make a copy.
    if (stream.HasFailed())
        return;
    // This waits until links are resolved because the pixel data is not attached while the record
    // is being read.
    NiRenderer::ForEachRenderer([this](NiRenderer* renderer) { return renderer->CreateBltSourceData(this); });
}

bool NiBltSource::RegisterForSave(NiStream& stream)
{
    if (!NiObject::RegisterForSave(stream))
        return false;
    NiImageSourceRecord::RegisterForSave(stream, m_pcFileName, m_spPixelData);
    return true;
}

void NiBltSource::WriteToStream(NiStream& stream) const
{
    NiObject::WriteToStream(stream);
    NiImageSourceRecord::Write(stream, m_pcFileName, m_spPixelData);
}

void NiBltSource::AppendDebugStrings(NiTArray<char*>& strings) const
{
    NiObject::AppendDebugStrings(strings);
    NiAppendDebugString(strings, "--- %s ---", ms_kTypeRecord.m_pcName);
}
