// Palettes: entries, renderer records and the process-wide palette list.
#include "engine/image/NiPalette.h"

#include "engine/texture/NiRendererRecords.h"

#include "engine/core/NiStream.h"
#include "engine/render/NiRenderer.h"

#include <cstring>

// Stores 256 colours and keeps two lists around them: the renderers' records of this palette and
// the process-wide chain of live palettes. Construction from entries and loading from a stream
// both end up asking every renderer for its copy, once the colours are in place. Replacing entries
// does not notify renderers, so the caller has to drop the old records itself. Destruction deletes
// the records and then leaves the live list.
NiImplementTypeRecord(NiPalette, NiObject);

NiPalette* NiPalette::ms_pkListHead = nullptr;
NiPalette* NiPalette::ms_pkListTail = nullptr;

NiPalette::RendererData::~RendererData()
{
    // A record without an owner is in no palette's list and has nothing to unlink.
    if (m_pkOwner)
        m_pkOwner->RemoveRendererData(this);
}

// No renderer is asked here because the entries are still blank; ReadFromStream asks once it has
// filled them.
NiPalette::NiPalette() { AddToList(); }

NiPalette::NiPalette(bool alpha, const NiPalEntry* entries) : m_bAlpha(alpha)
{
    // With null entries the palette keeps the zeros from its member initialisers.
    if (entries)
        std::memcpy(m_akEntries, entries, sizeof m_akEntries);
    CreateRendererDataOnAll();
    AddToList();
}

NiPalette::~NiPalette()
{
    // The records go first, while the palette is still whole, because a record's destructor can
    // call back into RemoveRendererData.
    DeleteRendererData();
    NiLiveObjectList::Unlink(this, ms_pkListHead, ms_pkListTail);
}

NiObject* NiPalette::CreateObject() { return new NiPalette(); }

void NiPalette::AddToList() { NiLiveObjectList::Append(this, ms_pkListHead, ms_pkListTail); }

void NiPalette::ReplaceEntries(bool alpha, const NiPalEntry* entries)
{
    m_bAlpha = alpha;
    // Passing the palette's own entries skips the copy, since memcpy must not be given overlapping
    // ranges; the flag and revision are still set.
    if (entries && entries != m_akEntries)
        std::memcpy(m_akEntries, entries, sizeof m_akEntries);
    m_uiRevision = 1;
}

void NiPalette::CreateRendererDataOnAll()
{
    NiRenderer::ForEachRenderer([this](NiRenderer* renderer) { renderer->CreatePaletteData(this); });
}

NiPalette::RendererData* NiPalette::FindRendererData(const NiRenderer* renderer) const
{
    return NiRendererRecordList::Find(m_pkRendererData, renderer);
}

void NiPalette::AddRendererData(RendererData* data)
{
    NiRendererRecordList::Add(this, m_pkRendererData, data);
}

void NiPalette::RemoveRendererData(RendererData* data)
{
    NiRendererRecordList::Remove(m_pkRendererData, data);
}

void NiPalette::DeleteRendererData() { NiRendererRecordList::DeleteAll(m_pkRendererData); }

void NiPalette::ReadFromStream(NiStream& stream)
{
    NiObject::ReadFromStream(stream);
    std::uint8_t alpha = 0;
    std::uint32_t count = 0;
    stream.Read(alpha);
    // Always 256 entries follow, whatever the count says.
    stream.Read(count);
    m_bAlpha = alpha != 0;
    // The file's byte order is spelled out through a plain buffer, so it does not depend on how
    // NiPalEntry lays out its members.
    std::uint8_t bytes[sizeof m_akEntries];
    // If the read fails, the entries stay as they were, but the renderers are still asked for
    // their copies.
    if (stream.Read(bytes, sizeof bytes)) {
        for (int i = 0; i < 256; ++i)
            m_akEntries[i] = {bytes[4 * i], bytes[4 * i + 1], bytes[4 * i + 2], bytes[4 * i + 3]};
    }
    CreateRendererDataOnAll();
}

void NiPalette::WriteToStream(NiStream& stream) const
{
    NiObject::WriteToStream(stream);
    stream.Write(static_cast<std::uint8_t>(m_bAlpha ? 1 : 0));
    stream.Write(static_cast<std::uint32_t>(256));
    std::uint8_t bytes[sizeof m_akEntries];
    for (int i = 0; i < 256; ++i) {
        bytes[4 * i] = m_akEntries[i].m_ucRed;
        bytes[4 * i + 1] = m_akEntries[i].m_ucGreen;
        bytes[4 * i + 2] = m_akEntries[i].m_ucBlue;
        bytes[4 * i + 3] = m_akEntries[i].m_ucAlpha;
    }
    stream.Write(bytes, sizeof bytes);
}

bool NiPalette::IsSameAs(const NiObject* other) const
{
    if (!NiObject::IsSameAs(other))
        return false;
    // The unchecked cast relies on the base comparison to have turned away null and objects of
    // other types.
    const NiPalette* palette = static_cast<const NiPalette*>(other);
    // Only the flag and colours count; the revision and renderer records may differ between equal
    // palettes.
    return m_bAlpha == palette->m_bAlpha &&
           std::memcmp(m_akEntries, palette->m_akEntries, sizeof m_akEntries) == 0;
}

void NiPalette::AppendDebugStrings(NiTArray<char*>& strings) const
{
    NiObject::AppendDebugStrings(strings);
    NiAppendDebugString(strings, "--- %s ---", ms_kTypeRecord.m_pcName);
}
