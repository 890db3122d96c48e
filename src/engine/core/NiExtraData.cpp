// Extra data: byte blocks, texts and vertex weights hung on named objects.
#include "engine/core/NiExtraData.h"
#include "engine/core/NiStream.h"
#include "engine/core/NiSystem.h"

#include <cstring>
#include <utility>

// The record for each class is what IsExactType compares by address further down. It decides
// whether an object's byte block is copied, loaded and saved.
NiImplementTypeRecord(NiExtraData, NiObject);
NiImplementTypeRecord(NiStringExtraData, NiExtraData);
NiImplementTypeRecord(NiVertWeightsExtraData, NiExtraData);

namespace {

// Two null texts are equal, but a null text differs from an empty one. The null test must come
// first, because strcmp needs two real strings.
bool SameText(const char* a, const char* b)
{
    if (!a || !b)
        return a == b;
    return std::strcmp(a, b) == 0;
}

} // namespace

// ---------------------------------------------------------------------------
// NiExtraData

NiExtraData::NiExtraData() : m_uiSize(0), m_pData(nullptr) {}

NiExtraData::~NiExtraData()
{
    delete[] m_pData;
    // Release the rest of the list one element at a time: a long list would
    // otherwise be destroyed by one nested destructor call per element.
    NiPointer<NiExtraData> next = std::move(m_spNext);
    // A count of 1 means that only this local pointer holds the element, so it can go. A shared
    // element ends the walk, since its other holders still need it and the list behind it.
    while (next && next->GetRefCount() == 1) {
        // The tail is taken out before the assignment to next releases the element, so that
        // element's destructor finds no list of its own to walk.
        NiPointer<NiExtraData> after = std::move(next->m_spNext);
        next = std::move(after);
    }
}

NiObject* NiExtraData::CreateObject() { return new NiExtraData; }

// The old buffer is deleted before the new bytes are copied, so data must not point into this
// object's own block. Null data with a nonzero size gives a zeroed block.
void NiExtraData::SetData(const void* data, unsigned int size)
{
    delete[] m_pData;
    m_pData = nullptr;
    m_uiSize = size;
    if (size) {
        m_pData = new unsigned char[size];
        if (data)
            std::memcpy(m_pData, data, size);
        else
            std::memset(m_pData, 0, size);
    }
}

// The pair is entered in the copy map before the rest of the list is copied. Subclasses call this
// from CreateCopy first and then add their own fields.
void NiExtraData::CopyInto(NiExtraData* copy)
{
    AddToCopyMap(copy);
    copy->m_uiSize = m_uiSize;
    delete[] copy->m_pData;
    copy->m_pData = nullptr;
    // The test looks at the source object's exact class. A subclass passes on its size but leaves
    // the copy's m_pData null, because its content lives in its own members.
    if (IsExactType(&ms_kTypeRecord) && m_uiSize && m_pData) {
        copy->m_pData = new unsigned char[m_uiSize];
        std::memcpy(copy->m_pData, m_pData, m_uiSize);
    }
    // CreateCopy is virtual and calls CopyInto again, so this one call duplicates the whole
    // remaining list, with each element in its own class.
    copy->m_spNext = m_spNext ? static_cast<NiExtraData*>(m_spNext->CreateCopy()) : nullptr;
}

NiObject* NiExtraData::CreateCopy()
{
    NiExtraData* copy = new NiExtraData;
    CopyInto(copy);
    return copy;
}

// The order of link ID, size and bytes must match WriteToStream. The successor is only an ID at
// this point; ResolveLinks later turns it into a pointer.
void NiExtraData::ReadFromStream(NiStream& stream)
{
    NiObject::ReadFromStream(stream);
    stream.ReadLinkID();
    stream.Read(m_uiSize);
    // Only plain extra data stores its bytes; subclasses keep their own fields.
    if (IsExactType(&ms_kTypeRecord) && m_uiSize > 0)
        m_pData = stream.ReadNewArray<unsigned char>(m_uiSize);
}

void NiExtraData::ResolveLinks(NiStream& stream)
{
    NiObject::ResolveLinks(stream);
    m_spNext = stream.GetNextOwnedObject<NiExtraData>();
}

// A false result from the base ends the walk, so the rest of the list is not registered through
// this element.
bool NiExtraData::RegisterForSave(NiStream& stream)
{
    if (!NiObject::RegisterForSave(stream))
        return false;
    if (m_spNext)
        m_spNext->RegisterForSave(stream);
    return true;
}

void NiExtraData::WriteToStream(NiStream& stream) const
{
    NiObject::WriteToStream(stream);
    stream.WriteLinkID(m_spNext);
    stream.Write(m_uiSize);
    if (IsExactType(&ms_kTypeRecord) && m_uiSize > 0) {
        // The size is already written here. Without the bytes, a reader would take whatever
        // follows as this block, so the save is failed instead.
        if (m_pData)
            stream.Write(m_pData, m_uiSize);
        else
            stream.Fail(NiStream::ERROR_CANNOT_SAVE, "extra data of %u bytes without data", m_uiSize);
    }
}

// Equality covers the whole list from here on: the last step compares the successors through the
// virtual IsSameAs, so each subclass also checks its own fields.
bool NiExtraData::IsSameAs(const NiObject* other) const
{
    if (!NiObject::IsSameAs(other))
        return false;
    const NiExtraData* data = static_cast<const NiExtraData*>(other);
    if (m_uiSize != data->m_uiSize)
        return false;
    // Subclasses keep no bytes of their own; only existing buffers are compared.
    if (m_pData && data->m_pData && std::memcmp(m_pData, data->m_pData, m_uiSize) != 0)
        return false;
    // At equal sizes, an object with a buffer still differs from one without.
    if ((m_pData == nullptr) != (data->m_pData == nullptr))
        return false;
    if (!m_spNext || !data->m_spNext)
        return !m_spNext && !data->m_spNext;
    return m_spNext->IsSameAs(data->m_spNext);
}

void NiExtraData::AppendDebugStrings(NiTArray<char*>& strings) const
{
    // ms_kTypeRecord is this class's own record, not that of the object's real class. A subclass
    // calls the base first, so the output gets one heading per class level.
    NiAppendDebugString(strings, "--- %s ---", ms_kTypeRecord.m_pcName);
    NiAppendDebugString(strings, "%s = %u", "m_uiSize", m_uiSize);
}

// ---------------------------------------------------------------------------
// NiStringExtraData

NiStringExtraData::NiStringExtraData() : m_pString(nullptr) {}

NiStringExtraData::NiStringExtraData(const char* text) : m_pString(NiCopyText(text))
{
    // A text of 3 characters gives 3 + 4 = 7. An empty text gives 4, while a null text gives 0.
    m_uiSize = text ? static_cast<unsigned int>(std::strlen(text)) + 4 : 0;
}

NiStringExtraData::~NiStringExtraData() { delete[] m_pString; }

NiObject* NiStringExtraData::CreateObject() { return new NiStringExtraData; }

NiObject* NiStringExtraData::CreateCopy()
{
    NiStringExtraData* copy = new NiStringExtraData;
    CopyInto(copy);
    // Each object deletes its own text in the destructor, so the copy needs a separate one.
    copy->m_pString = NiCopyText(m_pString);
    return copy;
}

// The base reads the size and link but no byte block, since the exact type is not NiExtraData. The
// text follows directly, as WriteToStream lays it out.
void NiStringExtraData::ReadFromStream(NiStream& stream)
{
    NiExtraData::ReadFromStream(stream);
    m_pString = stream.ReadString();
}

bool NiStringExtraData::RegisterForSave(NiStream& stream) { return NiExtraData::RegisterForSave(stream); }

void NiStringExtraData::WriteToStream(NiStream& stream) const
{
    NiExtraData::WriteToStream(stream);
    stream.WriteString(m_pString);
}

bool NiStringExtraData::IsSameAs(const NiObject* other) const
{
    if (!NiExtraData::IsSameAs(other))
        return false;
    return SameText(m_pString, static_cast<const NiStringExtraData*>(other)->m_pString);
}

void NiStringExtraData::AppendDebugStrings(NiTArray<char*>& strings) const
{
    NiExtraData::AppendDebugStrings(strings);
    NiAppendDebugString(strings, "--- %s ---", ms_kTypeRecord.m_pcName);
    if (m_pString)
        NiAppendDebugString(strings, "%s = %s", "m_pString", m_pString);
    else
        NiAppendDebugString(strings, "%s = NULL", "m_pString");
}

// ---------------------------------------------------------------------------
// NiVertWeightsExtraData

NiVertWeightsExtraData::NiVertWeightsExtraData() : m_usVertexCount(0), m_pfWeights(nullptr) {}

NiVertWeightsExtraData::~NiVertWeightsExtraData() { delete[] m_pfWeights; }

NiObject* NiVertWeightsExtraData::CreateObject() { return new NiVertWeightsExtraData; }

// As in SetData, the old array goes first, so weights must not point into it. A count of 0 leaves
// a null array, and null weights with a nonzero count give zeros.
void NiVertWeightsExtraData::SetWeights(unsigned short count, const float* weights)
{
    delete[] m_pfWeights;
    m_pfWeights = nullptr;
    m_usVertexCount = count;
    if (count) {
        m_pfWeights = new float[count];
        if (weights)
            std::memcpy(m_pfWeights, weights, count * sizeof(float));
        else
            std::memset(m_pfWeights, 0, count * sizeof(float));
    }
}

NiObject* NiVertWeightsExtraData::CreateCopy()
{
    NiVertWeightsExtraData* copy = new NiVertWeightsExtraData;
    CopyInto(copy);
    copy->SetWeights(m_usVertexCount, m_pfWeights);
    return copy;
}

// The 16-bit count must be read before the array, because it sets how many floats are taken from
// the stream.
void NiVertWeightsExtraData::ReadFromStream(NiStream& stream)
{
    NiExtraData::ReadFromStream(stream);
    stream.Read(m_usVertexCount);
    m_pfWeights = stream.ReadNewArray<float>(m_usVertexCount);
}

bool NiVertWeightsExtraData::RegisterForSave(NiStream& stream)
{
    return NiExtraData::RegisterForSave(stream);
}

void NiVertWeightsExtraData::WriteToStream(NiStream& stream) const
{
    NiExtraData::WriteToStream(stream);
    stream.Write(m_usVertexCount);
    stream.WriteArray(m_pfWeights, m_usVertexCount);
}

bool NiVertWeightsExtraData::IsSameAs(const NiObject* other) const
{
    if (!NiExtraData::IsSameAs(other))
        return false;
    const NiVertWeightsExtraData* data = static_cast<const NiVertWeightsExtraData*>(other);
    // Equal counts are required before the loop, which indexes both arrays with this object's
    // count.
    if (m_usVertexCount != data->m_usVertexCount)
        return false;
    for (unsigned int i = 0; i < m_usVertexCount; ++i) {
        // This is exact float comparison: 0.0 equals -0.0, and a NaN weight makes even identical
        // arrays differ.
        if (m_pfWeights[i] != data->m_pfWeights[i])
            return false;
    }
    return true;
}

// Only the class heading is added to the base's lines; the count and weights are not listed.
void NiVertWeightsExtraData::AppendDebugStrings(NiTArray<char*>& strings) const
{
    NiExtraData::AppendDebugStrings(strings);
    NiAppendDebugString(strings, "--- %s ---", ms_kTypeRecord.m_pcName);
}
