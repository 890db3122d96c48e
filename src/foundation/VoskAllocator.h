// Heap handles, the registry that maps heap ids to them, and the allocators that
// callers push onto the allocator stack of VoskMem.
#pragma once

#include <atomic>
#include <cstdint>

#include "foundation/VoskHeap.h"

namespace VoskMem {

constexpr std::uint32_t kHeapSlots = 32;
// Heap id of the heap that serves every thread other than the main one.
constexpr std::uint32_t kThreadHeapId = 31;
constexpr std::uint32_t kNoHeapId = 0xFFFFFFFFu;

// Names one heap and carries the 5-bit heap id written into each block it gives.
class CHeapHandle {
public:
    // Where a handle's blocks come from: its own heap, or the C runtime with a
    // block header carrying the heap id (sanitizer builds, other threads).
    enum class Backend {
        Default,
        Heap,
        CRuntime
    };

    // A shared handle over the registry's default heap; limit 0 means none.
    explicit CHeapHandle(std::uint32_t limit);
    // A handle with its own heap of at most maxTotal chunk bytes (0: no maximum)
    // growing by growth bytes; a reserve makes the first chunk at once.
    CHeapHandle(std::uint32_t maxTotal, std::uint32_t reserve, std::uint32_t growth,
                Backend backend = Backend::Default);
    ~CHeapHandle();
    CHeapHandle(const CHeapHandle&) = delete;
    CHeapHandle& operator=(const CHeapHandle&) = delete;

    // False when the registry was full (all 32 ids taken): every allocation fails.
    bool IsRegistered() const { return m_heapId < kHeapSlots; }
    std::uint32_t HeapId() const { return m_heapId; }
    VoskHeap* Heap() const { return m_heap; }
    bool IsShared() const { return m_shared; }
    bool RoutesToCRuntime() const { return m_crt; }
    std::uint64_t BytesInUse() const { return m_bytesInUse; }
    std::uint32_t Limit() const { return m_limit; }

    // Block operations (the entry points of VoskMem act through these).
    void* Alloc(std::uint32_t size);
    void Free(void* p);
    void* AllocSizedEx(std::uint32_t size, std::uint32_t* realSize);
    void FreeSized(void* p, std::uint32_t size);
    void* Realloc(void* p, std::uint32_t size);
    void* AllocAligned(std::uint32_t alignment, std::uint32_t size);

private:
    friend class CHeapRegistry;
    friend struct HandleAccess;
    CHeapHandle(std::uint32_t heapId, VoskHeap* heap, bool shared, bool crt);

    void FreeValidated(void* p, std::uint32_t header, std::uint32_t pieceWords);
    void FreeForeign(void* p, std::uint32_t header, std::uint32_t pieceWords);
    void FreeSizedForeign(void* p, std::uint32_t words);
    void* AllocSlow(std::uint32_t size);
    void* AllocSizedSlow(std::uint32_t size, std::uint32_t* realSize);
    void* CrtTake(std::uint32_t units, std::uint32_t bytes, std::uint32_t alignment);
    void CrtGive(void* p, std::uint32_t header);

    std::uint32_t m_heapId = kNoHeapId;
    VoskHeap* m_heap = nullptr;
    bool m_shared = false;
    bool m_ownsHeap = false;
    bool m_crt = false;
    std::uint64_t m_bytesInUse = 0;   // shared handles only
    std::uint32_t m_limit = 0;        // applied to shared handles only
    std::uint32_t m_appliedLimit = 0; // the limit of a shared handle, else 0
    // C runtime blocks: bytes out and the most allowed (the own heap's maximum).
    std::atomic<std::uint64_t> m_crtBytes{0};
    std::uint64_t m_crtLimit = 0;
};

class CAllocator;

// The process-wide map from heap ids to handles, with the default heap. Created
// on first use with the C runtime's malloc and never freed.
class CHeapRegistry {
public:
    static CHeapRegistry* Get();
    static CHeapRegistry* Peek() { return s_instance.load(std::memory_order_acquire); }

    // The first free slot's index, or kNoHeapId when all 32 are taken.
    std::uint32_t Register(CHeapHandle* handle);
    void Unregister(std::uint32_t heapId);
    CHeapHandle* Slot(std::uint32_t heapId) const
    {
        return heapId < kHeapSlots ? m_slots[heapId].load(std::memory_order_acquire) : nullptr;
    }

    VoskHeap* DefaultHeap() { return m_defaultHeap; }
    CHeapHandle* DefaultHandle() { return m_defaultHandle; }
    CAllocator* DefaultAllocator() { return m_defaultAllocator; }
    CAllocator* ThreadAllocator() { return m_threadAllocator; }

private:
    CHeapRegistry();

    static std::atomic<CHeapRegistry*> s_instance;
    std::atomic<CHeapHandle*> m_slots[kHeapSlots] = {};
    VoskHeap* m_defaultHeap = nullptr;
    CHeapHandle* m_defaultHandle = nullptr;
    CHeapHandle* m_threadHandle = nullptr;
    CAllocator* m_defaultAllocator = nullptr;
    CAllocator* m_threadAllocator = nullptr;
};

// The allocator interface.
class CAllocatorBase {
public:
    virtual ~CAllocatorBase();
};

// Allocates through one heap handle, which it may own.
class CAllocator : public CAllocatorBase {
public:
    CAllocator(CHeapHandle* handle, bool ownsHandle) : m_handle(handle), m_ownsHandle(ownsHandle) {}
    ~CAllocator() override;
    CAllocator(const CAllocator&) = delete;
    CAllocator& operator=(const CAllocator&) = delete;

    CHeapHandle* Handle() const { return m_handle; }

private:
    CHeapHandle* m_handle;
    bool m_ownsHandle;
};

} // namespace VoskMem
