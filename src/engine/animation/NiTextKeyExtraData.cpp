// Text keys: record, copy, comparison and debug lines.
#include "engine/animation/NiTextKeyExtraData.h"
#include "engine/core/NiStream.h"
#include "engine/core/NiSystem.h"

#include <cstring>

// Keeps an owned array of time-stamped texts as extra data, with deep copies, streaming and
// comparison. The key count tracks how many entries are initialised, so FreeKeys can release the
// array whether it came from SetKeys or from a read that stopped halfway. CreateCopy goes through
// SetKeys, which gives the copy texts of its own.
NiImplementTypeRecord(NiTextKeyExtraData, NiExtraData);

NiTextKeyExtraData::~NiTextKeyExtraData() { FreeKeys(); }

void NiTextKeyExtraData::FreeKeys()
{
    for (unsigned int i = 0; i < m_uiNumKeys; ++i)
        delete[] m_pkKeys[i].m_pcText;
    delete[] m_pkKeys;
    m_pkKeys = nullptr;
    m_uiNumKeys = 0;
}

void NiTextKeyExtraData::SetKeys(const Key* keys, unsigned int count)
{
    // The old keys go first, so the argument must not point into this object's own array. Null
    // keys or a count of 0 leave the object empty.
    FreeKeys();
    if (!keys || count == 0)
        return;
    m_pkKeys = new Key[count];
    for (unsigned int i = 0; i < count; ++i)
        m_pkKeys[i] = {keys[i].m_fTime, NiCopyText(keys[i].m_pcText)};
    m_uiNumKeys = count;
}

NiObject* NiTextKeyExtraData::CreateCopy()
{
    NiTextKeyExtraData* copy = new NiTextKeyExtraData;
    CopyInto(copy);
    copy->SetKeys(m_pkKeys, m_uiNumKeys);
    return copy;
}

void NiTextKeyExtraData::ReadFromStream(NiStream& stream)
{
    NiExtraData::ReadFromStream(stream);
    FreeKeys();
    unsigned int count = 0;
    stream.Read(count);
    if (count == 0 || stream.HasFailed())
        return;
    // A key takes at least 8 bytes: the array grows as keys arrive, so a
    // corrupt count fails at the end of the file.
    unsigned int capacity = count < 16 ? count : 16;
    m_pkKeys = new Key[capacity];
    for (unsigned int i = 0; i < count; ++i) {
        if (i == capacity) {
            // Doubles without passing count: for 40 keys the capacity goes 16, 32, 40. Comparing
            // with half of count also keeps the doubling from overflowing.
            unsigned int grown = capacity > count / 2 ? count : capacity * 2;
            Key* bigger = new Key[grown];
            // Moves the text pointers bytewise; only the old array is deleted, since the texts now
            // belong to the new one.
            std::memcpy(bigger, m_pkKeys, std::size_t(i) * sizeof(Key));
            delete[] m_pkKeys;
            m_pkKeys = bigger;
            capacity = grown;
        }
        Key& key = m_pkKeys[i];
        key.m_fTime = 0.0f;
        key.m_pcText = nullptr;
        // Counted before its text is read, with the pointer already null, so a failed read leaves
        // only keys that FreeKeys can release.
        m_uiNumKeys = i + 1;
        stream.Read(key.m_fTime);
        key.m_pcText = stream.ReadString();
        if (stream.HasFailed())
            return;
    }
}

void NiTextKeyExtraData::WriteToStream(NiStream& stream) const
{
    NiExtraData::WriteToStream(stream);
    stream.Write(m_uiNumKeys);
    for (unsigned int i = 0; i < m_uiNumKeys; ++i) {
        stream.Write(m_pkKeys[i].m_fTime);
        stream.WriteString(m_pkKeys[i].m_pcText);
    }
}

bool NiTextKeyExtraData::IsSameAs(const NiObject* other) const
{
    if (!other || !NiObject::IsSameAs(other))
        return false;
    const NiTextKeyExtraData* data = static_cast<const NiTextKeyExtraData*>(other);
    // Raw bytes held by the base on either side make the objects count as different.
    if (m_uiSize != 0 || m_pData || data->m_uiSize != 0 || data->m_pData)
        return false;
    if ((m_spNext == nullptr) != (data->m_spNext == nullptr))
        return false;
    // Recurses down the chain of extra data, so all followers must match too.
    if (m_spNext && !m_spNext->IsSameAs(data->m_spNext))
        return false;
    if (m_uiNumKeys != data->m_uiNumKeys)
        return false;
    for (unsigned int i = 0; i < m_uiNumKeys; ++i) {
        const Key& a = m_pkKeys[i];
        const Key& b = data->m_pkKeys[i];
        if (a.m_fTime != b.m_fTime)
            return false;
        if (!a.m_pcText || !b.m_pcText) {
            if (a.m_pcText != b.m_pcText)
                return false;
        } else if (std::strcmp(a.m_pcText, b.m_pcText) != 0) {
            return false;
        }
    }
    return true;
}

void NiTextKeyExtraData::AppendDebugStrings(NiTArray<char*>& strings) const
{
    NiExtraData::AppendDebugStrings(strings);
    NiAppendDebugString(strings, "--- %s ---", ms_kTypeRecord.m_pcName);
    NiAppendDebugString(strings, "%s = %u", "m_uiNumKeys", m_uiNumKeys);
}
