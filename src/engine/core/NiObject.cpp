// Engine object base: type record, copying, and the base parts of the
// streaming, comparison and debug protocol.
#include "engine/core/NiObject.h"
#include "engine/core/NiStream.h"
#include "engine/core/NiTMap.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

constinit const NiTypeRecord NiObject::ms_kTypeRecord("NiObject", nullptr, sizeof(NiObject));

// One copy operation runs at a time, on the main thread.
NiTMap<NiObject*, NiObject*>* NiObject::ms_pkCopyMap = nullptr;
unsigned int NiObject::ms_uiCopyNameMode = NiObject::COPY_NAME_NONE;

NiObject::NiObject() = default;

NiObject::~NiObject() = default;

const NiTypeRecord* NiObject::GetTypeRecord() const { return &ms_kTypeRecord; }

NiObject* NiObject::CreateCopy() { return this; }

void NiObject::ReadFromStream(NiStream& stream) { stream.RegisterLoadedObject(this); }

void NiObject::ResolveLinks(NiStream&) {}

bool NiObject::RegisterForSave(NiStream& stream) { return stream.RegisterForSave(this); }

void NiObject::WriteToStream(NiStream& stream) const
{
    // u32 length (0 without a name) and the characters, no terminator.
    stream.WriteString(GetTypeRecord()->m_pcName);
}

bool NiObject::IsSameAs(const NiObject* other) const
{
    if (!other)
        return false;
    const char* name = GetTypeRecord()->m_pcName;
    const char* otherName = other->GetTypeRecord()->m_pcName;
    if (!name || !otherName)
        return name == otherName;
    return std::strcmp(name, otherName) == 0;
}

void NiObject::AppendDebugStrings(NiTArray<char*>& strings) const
{
    // The title names this part's class, whatever the object's own class is.
    NiAppendDebugString(strings, "--- %s ---", ms_kTypeRecord.m_pcName);
    NiAppendDebugString(strings, "%s = %p", "this", static_cast<const void*>(this));
    NiAppendDebugString(strings, "%s = %u", "m_uiRefCount", m_uiRefCount);
}

void NiObject::FixUpCopy() {}

void NiObject::FinishStreamLoad() {}

NiObject* NiObject::Copy()
{
    NiTMap<NiObject*, NiObject*> copyMap(37);
    // A copy started from inside another gets a map of its own.
    NiTMap<NiObject*, NiObject*>* outerMap = ms_pkCopyMap;
    ms_pkCopyMap = &copyMap;
    NiObject* copy = CreateCopy();
    FixUpCopy();
    ms_pkCopyMap = outerMap;
    return copy;
}

void NiObject::AddToCopyMap(NiObject* copy)
{
    if (ms_pkCopyMap)
        ms_pkCopyMap->SetAt(this, copy);
}

NiObject* NiObject::GetCopyOf(NiObject* source)
{
    NiObject* copy = nullptr;
    if (ms_pkCopyMap && source)
        ms_pkCopyMap->GetAt(source, copy);
    return copy;
}

unsigned int NiObject::GetCopyNameMode() { return ms_uiCopyNameMode; }

void NiObject::SetCopyNameMode(unsigned int mode) { ms_uiCopyNameMode = mode; }

void NiAppendDebugString(NiTArray<char*>& strings, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list measure;
    va_copy(measure, args);
    int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length < 0) {
        va_end(args);
        return;
    }
    char* line = new char[static_cast<std::size_t>(length) + 1];
    std::vsnprintf(line, static_cast<std::size_t>(length) + 1, format, args);
    va_end(args);

    unsigned int index = strings.GetSize();
    strings.SetAtGrow(index, line);
    if (index >= strings.GetAllocatedSize())
        delete[] line; // the array is full
}
