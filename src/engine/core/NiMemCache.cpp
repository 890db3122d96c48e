// Buffer rings.
#include "engine/core/NiMemCache.h"

#include "foundation/VoskMem.h"

namespace {
constexpr unsigned int kAlignment = 128;
}

NiMemCache::NiMemCache(unsigned int bufferSize)
    : m_uiBufferSize(bufferSize), m_ppRing(nullptr), m_uiCapacity(1), m_iReadIndex(-1), m_uiWriteIndex(0)
{
    m_ppRing = static_cast<void**>(VoskMem::Alloc(sizeof(void*)));
    // A capacity of 0 counts as full in ReleaseBuffer, which then tries again to allocate a ring
    // of one slot.
    if (!m_ppRing)
        m_uiCapacity = 0;
}

NiMemCache::~NiMemCache()
{
    if (m_iReadIndex >= 0) {
        unsigned int i = static_cast<unsigned int>(m_iReadIndex);
        // In a full ring the read and write indices are equal, so the test must follow the first
        // free or nothing would be released.
        do {
            VoskMem::Free(m_ppRing[i]);
            i = (i + 1) % m_uiCapacity;
        } while (i != m_uiWriteIndex);
    }
    VoskMem::Free(m_ppRing);
}

void* NiMemCache::GetBuffer()
{
    if (m_iReadIndex < 0)
        return VoskMem::AllocAligned(kAlignment, m_uiBufferSize);
    void* buffer = m_ppRing[m_iReadIndex];
    unsigned int next = (static_cast<unsigned int>(m_iReadIndex) + 1) % m_uiCapacity;
    // Taking the last buffer makes the indices meet, just as they do in a full ring; -1 tells the
    // two states apart.
    m_iReadIndex = next == m_uiWriteIndex ? -1 : static_cast<int>(next);
    return buffer;
}

void NiMemCache::ReleaseBuffer(void* buffer)
{
    if (!buffer)
        return;
    bool full =
        m_uiCapacity == 0 || (m_iReadIndex >= 0 && static_cast<unsigned int>(m_iReadIndex) == m_uiWriteIndex);
    if (full) {
        unsigned int capacity = m_uiCapacity ? m_uiCapacity * 2 : 1;
        auto* ring = static_cast<void**>(VoskMem::Alloc(capacity * sizeof(void*)));
        if (!ring) {
            // Without room for a larger ring the buffer is freed rather than kept, and the old
            // ring stays as it was.
            VoskMem::Free(buffer);
            return;
        }
        // Oldest first, so the ring keeps its order.
        for (unsigned int k = 0; k < m_uiCapacity; ++k)
            ring[k] = m_ppRing[(static_cast<unsigned int>(m_iReadIndex) + k) % m_uiCapacity];
        VoskMem::Free(m_ppRing);
        m_ppRing = ring;
        m_iReadIndex = m_uiCapacity ? 0 : -1;
        // The old entries now fill the front. With capacity 4 and read index 2, slots 2, 3, 0, 1
        // move to 0 to 3, and writing continues at 4 of 8.
        m_uiWriteIndex = m_uiCapacity;
        m_uiCapacity = capacity;
    }
    m_ppRing[m_uiWriteIndex] = buffer;
    if (m_iReadIndex < 0)
        m_iReadIndex = static_cast<int>(m_uiWriteIndex);
    m_uiWriteIndex = (m_uiWriteIndex + 1) % m_uiCapacity;
}
