// Engine object base: type record, copying, and the base parts of the
// streaming, comparison and debug protocol.
#include "engine/core/NiObject.h"
#include "engine/core/NiStream.h"
#include "foundation/VoskMem.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

constinit const NiTypeRecord NiObject::ms_kTypeRecord("NiObject", nullptr, sizeof(NiObject));

// The pairs (source, copy) of one copy operation: an open-addressing table
// whose first slots live inside the map itself, so that copying a graph of up
// to about a hundred objects takes no heap block for its bookkeeping. A source
// is entered once per operation and looked up by every later link to it.
class NiObjectCopyMap {
public:
    NiObjectCopyMap() : m_pkSlots(m_akInline), m_uiMask(kInlineSlots - 1), m_uiCount(0) {}
    ~NiObjectCopyMap()
    {
        if (m_pkSlots != m_akInline)
            VoskMem::Free(m_pkSlots);
    }
    NiObjectCopyMap(const NiObjectCopyMap&) = delete;
    NiObjectCopyMap& operator=(const NiObjectCopyMap&) = delete;

    // Inserts the pair, or replaces the copy of a source entered before.
    void SetAt(NiObject* source, NiObject* copy)
    {
        Slot* slot = Find(source);
        if (slot->m_pkSource) {
            slot->m_pkCopy = copy;
            return;
        }
        // At most three quarters full, so that probe runs stay short; a table
        // that cannot grow fills up to its last free slot.
        if ((m_uiCount + 1) * 4 > (m_uiMask + 1) * 3 && Grow())
            slot = Find(source);
        if (m_uiCount == m_uiMask)
            return;
        slot->m_pkSource = source;
        slot->m_pkCopy = copy;
        ++m_uiCount;
    }

    NiObject* GetAt(NiObject* source) const { return Find(source)->m_pkCopy; }

private:
    struct Slot {
        NiObject* m_pkSource; // null for a free slot
        NiObject* m_pkCopy;
    };
    static constexpr std::uint32_t kInlineSlots = 128;

    std::uint32_t Index(const NiObject* source) const
    {
        // Objects are 16-byte aligned: the multiply spreads the bits above.
        std::uint64_t bits = reinterpret_cast<std::uintptr_t>(source) >> 4;
        return static_cast<std::uint32_t>((bits * 0x9E3779B97F4A7C15ull) >> 32) & m_uiMask;
    }

    // The slot holding the source, or the free slot that ends its probe run.
    Slot* Find(const NiObject* source) const
    {
        for (std::uint32_t i = Index(source);; i = (i + 1) & m_uiMask) {
            Slot* slot = &m_pkSlots[i];
            if (slot->m_pkSource == source || !slot->m_pkSource)
                return slot;
        }
    }

    bool Grow()
    {
        const std::uint32_t oldSize = m_uiMask + 1;
        if (oldSize >= 0x08000000u)
            return false;
        const std::uint32_t newSize = oldSize * 2;
        Slot* slots = static_cast<Slot*>(VoskMem::Alloc(newSize * static_cast<std::uint32_t>(sizeof(Slot))));
        if (!slots)
            return false;
        std::memset(static_cast<void*>(slots), 0, newSize * sizeof(Slot));
        Slot* old = m_pkSlots;
        m_pkSlots = slots;
        m_uiMask = newSize - 1;
        for (std::uint32_t i = 0; i < oldSize; ++i) {
            if (old[i].m_pkSource)
                *Find(old[i].m_pkSource) = old[i];
        }
        if (old != m_akInline)
            VoskMem::Free(old);
        return true;
    }

    Slot* m_pkSlots;
    std::uint32_t m_uiMask;
    std::uint32_t m_uiCount;
    Slot m_akInline[kInlineSlots] = {};
};

// One copy operation runs at a time, on the main thread.
NiObjectCopyMap* NiObject::ms_pkCopyMap = nullptr;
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
    NiObjectCopyMap copyMap;
    // A copy started from inside another gets a map of its own.
    NiObjectCopyMap* outerMap = ms_pkCopyMap;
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
    return ms_pkCopyMap && source ? ms_pkCopyMap->GetAt(source) : nullptr;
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
