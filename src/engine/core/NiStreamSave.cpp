// Scene-file saving: objects registered once each, link ids, and the writes.
#include "engine/core/NiBinaryStream.h"
#include "engine/core/NiFile.h"
#include "engine/core/NiObjectNET.h"
#include "engine/core/NiPath.h"
#include "engine/core/NiStream.h"
#include "engine/core/NiStreamInternal.h"
#include "engine/core/NiStreamOptions.h"
#include "engine/core/NiSystem.h"
#include "engine/core/NiTextureFileMap.h"
#include "engine/core/NiTexturePrecache.h"
#include "engine/scene/NiTimeController.h"
#include "engine/texture/NiTexture.h"
#include "foundation/VoskLoadReport.h"
#include "foundation/VoskString.h"
#include "foundation/VoskThreadCheck.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace nistream;

void NiStream::InsertObject(NiObject* object)
{
    if (object)
        m_kTopObjects.SetAtGrow(m_kTopObjects.GetSize(), object);
}

bool NiStream::Save(const char* fileName)
{
    char* name = NiCopyText(fileName);
    delete[] m_pcFileName;
    m_pcFileName = name;

    NiFile* file = fileName ? new NiFile(fileName, NiFile::WRITE_ONLY) : nullptr;
    if (!file || !file->IsGood()) {
        delete file;
        SetLastError(ERROR_CANNOT_SAVE, "%s %s", fileName ? fileName : "(null)", "cannot save file");
        return false;
    }
    m_pkOutput = file;
    bool result = SaveToStream();
    m_pkOutput = nullptr;
    // Close runs whether or not the save worked, and its result counts because buffered data may
    // only reach the disk then. An earlier error keeps its own message.
    if (!file->Close() && result) {
        SetLastError(ERROR_CANNOT_SAVE, "%s %s", fileName, "cannot save file");
        result = false;
    }
    delete file;
    return result;
}

// Works in two passes. Registration gives every object its id first, so a record can link to an
// object written after it; the second pass writes the header, version, count, records and
// top-level ids in the order LoadFromStream reads them.
bool NiStream::SaveToStream()
{
    VOSK_ASSERT_MAIN_THREAD();
    m_bFailed = false;
    m_kObjects.RemoveAll();
    m_kSaveMap.Empty();
    m_uiFileVersion = s_uiHighestVersion;
    m_uiCurrent = NULL_LINK_ID;

    const unsigned int topCount = m_kTopObjects.GetSize();
    for (unsigned int i = 0; i < topCount && !m_bFailed; ++i) {
        // Null entries register nothing, but they still count in topCount and are written below,
        // so top-level positions survive a save and load.
        if (NiObject* object = m_kTopObjects.GetAt(i))
            object->RegisterForSave(*this);
    }

    if (!m_bFailed) {
        Write(kHeaderLine, sizeof(kHeaderLine) - 1);
        Write(s_uiHighestVersion);
        const unsigned int count = m_kObjects.GetSize();
        Write(count);
        for (unsigned int i = 0; i < count && !m_bFailed; ++i) {
            m_uiCurrent = i;
            m_kObjects.GetAt(i)->WriteToStream(*this);
        }
        m_uiCurrent = NULL_LINK_ID;
        Write(topCount);
        for (unsigned int i = 0; i < topCount; ++i)
            WriteLinkID(m_kTopObjects.GetAt(i));
    }

    m_kObjects.RemoveAll();
    // The table stays for the stream's next save (released with the stream).
    m_kSaveMap.Empty();
    return !m_bFailed;
}

// True means the object is new to this save. False also covers null, an already registered object
// and a failed stream, so it is not an error by itself. The id is the object's index in
// m_kObjects, which is also its place in the file.
bool NiStream::RegisterForSave(NiObject* object)
{
    if (!object || m_bFailed)
        return false;
    unsigned int id = 0;
    if (m_kSaveMap.Find(object, id))
        return false;
    unsigned int next = m_kObjects.GetSize();
    if (next >= MAX_OBJECTS) {
        Fail(ERROR_TOO_MANY_OBJECTS, "more than %u objects to save", MAX_OBJECTS);
        return false;
    }
    // The map entry comes first, so when memory runs out the object is in neither table.
    if (!m_kSaveMap.Insert(object, next)) {
        Fail(ERROR_CANNOT_SAVE, "out of memory registering object %u for saving", next);
        return false;
    }
    m_kObjects.SetAtGrow(next, object);
    return true;
}

// An unregistered object fails the save instead of producing an id that would point at nothing or
// at the wrong record when loaded.
unsigned int NiStream::GetSaveLinkID(const NiObject* object)
{
    if (!object)
        return NULL_LINK_ID;
    unsigned int id = NULL_LINK_ID;
    if (!m_kSaveMap.Find(object, id)) {
        Fail(ERROR_CANNOT_SAVE, "object %u links to an object of class %s that was not registered for saving",
             m_uiCurrent, object->GetTypeRecord()->m_pcName);
        return NULL_LINK_ID;
    }
    return id;
}

unsigned int NiStream::SaveMap::SlotOf(const NiObject* object) const
{
    // Fibonacci hashing of the address; its low bits are alignment.
    const std::uint64_t bits = reinterpret_cast<std::uintptr_t>(object) >> 3;
    // The upper half of the product is masked to the table size. With 256 slots, address 8 becomes
    // 1 after the shift, the upper half is 0x9E3779B9, and the slot is 0xB9, or 185. The mask
    // works because capacities are powers of two.
    return static_cast<unsigned int>((bits * 0x9E3779B97F4A7C15ull) >> 32) & m_uiMask;
}

// Probes from the home slot until the key or an empty slot turns up. Insert keeps the table at
// most half full, so an empty slot exists and the loop ends. The object must not be null, since a
// null key marks an empty slot.
bool NiStream::SaveMap::Find(const NiObject* object, unsigned int& id) const
{
    if (!m_pkSlots)
        return false;
    for (unsigned int i = SlotOf(object);; i = (i + 1) & m_uiMask) {
        const Slot& slot = m_pkSlots[i];
        if (slot.key == object) {
            id = slot.id;
            return true;
        }
        if (!slot.key)
            return false;
    }
}

bool NiStream::SaveMap::Grow()
{
    const unsigned int capacity = m_pkSlots ? 2 * (m_uiMask + 1) : 256;
    auto* slots = static_cast<Slot*>(VoskMem::Alloc(static_cast<std::uint32_t>(capacity * sizeof(Slot))));
    // Returning before any member changes keeps the old table usable when the allocation fails.
    if (!slots)
        return false;
    std::memset(slots, 0, capacity * sizeof(Slot));
    Slot* old = m_pkSlots;
    const unsigned int oldCapacity = old ? m_uiMask + 1 : 0;
    m_pkSlots = slots;
    m_uiMask = capacity - 1;
    for (unsigned int j = 0; j < oldCapacity; ++j) {
        if (!old[j].key)
            continue;
        // Slots depend on the mask, so entries are placed afresh in the larger table, and m_uiMask
        // must already hold its new value.
        unsigned int i = SlotOf(old[j].key);
        while (m_pkSlots[i].key)
            i = (i + 1) & m_uiMask;
        m_pkSlots[i] = old[j];
    }
    VoskMem::Free(old);
    return true;
}

// Does not look for duplicates, so the caller must have had a failed Find for the same object, as
// RegisterForSave does.
bool NiStream::SaveMap::Insert(const NiObject* object, unsigned int id)
{
    // Grows before the table would pass half full: 256 slots take 128 entries, and the 129th
    // doubles them to 512.
    if ((!m_pkSlots || 2 * (m_uiCount + 1) > m_uiMask + 1) && !Grow())
        return false;
    unsigned int i = SlotOf(object);
    while (m_pkSlots[i].key)
        i = (i + 1) & m_uiMask;
    m_pkSlots[i] = Slot{object, id};
    ++m_uiCount;
    return true;
}

void NiStream::SaveMap::Empty()
{
    if (m_pkSlots && m_uiCount)
        std::memset(m_pkSlots, 0, (m_uiMask + 1) * sizeof(Slot));
    m_uiCount = 0;
}

// Resets the mask and count along with the pointer, so a later Insert starts again with a fresh
// table of 256 slots.
void NiStream::SaveMap::Clear()
{
    VoskMem::Free(m_pkSlots);
    m_pkSlots = nullptr;
    m_uiMask = 0;
    m_uiCount = 0;
}

// After the first failure further writes do nothing, so callers may write a whole record and check
// m_bFailed once. Zero bytes return early, which lets WriteString pass a null text.
void NiStream::Write(const void* buffer, unsigned int bytes)
{
    if (m_bFailed || bytes == 0)
        return;
    if (!m_pkOutput || m_pkOutput->Write(buffer, bytes) != bytes)
        Fail(ERROR_CANNOT_SAVE, "%s %s", m_pcFileName ? m_pcFileName : "stream", "cannot write file");
}

// Writes a length and then the characters without a terminator. Null and empty texts both become
// length 0, and ReadString returns null for either.
void NiStream::WriteString(const char* text)
{
    unsigned int length = text ? static_cast<unsigned int>(std::strlen(text)) : 0;
    Write(length);
    Write(text, length);
}

void NiStream::WriteVoskString(const VoskString& text)
{
    unsigned int length = static_cast<unsigned int>(text.GetLength());
    Write(length);
    Write(text.GetChars(), length);
}
