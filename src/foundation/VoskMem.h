// The program's allocator stack: every allocation, the global operator new and
// delete included, goes through these functions. A block is freed while the same
// allocator is current as when it was taken; its header names its heap.
#pragma once

#include <cstdint>

struct VoskHeapBlockInfo;
class VoskHeap;

namespace VoskMem {

class CAllocator;
class CHeapHandle;

// Header block of at least size bytes, 16-byte aligned; null for 0 or when full.
void* Alloc(std::uint32_t size);
// Frees a block from Alloc, Realloc, AllocAligned or a sized block above 64 bytes.
void Free(void* p);
// Blocks whose size the caller repeats at free: up to 64 bytes without header.
void* AllocSized(std::uint32_t size);
// As AllocSized, and tells the usable size (0 when the result is null).
void* AllocSizedEx(std::uint32_t size, std::uint32_t* realSize);
// The size asked for or the real size told.
void FreeSized(void* p, std::uint32_t size);
// Always moves the block; on failure null, and the old block stays as it was.
void* Realloc(void* p, std::uint32_t size);
// Header block whose user pointer is a multiple of alignment.
void* AllocAligned(std::uint32_t alignment, std::uint32_t size);

// True on the process's main thread, whose allocator stack may use the
// program's own (unlocked) heaps.
bool IsMainThread();

// The top of the calling thread's allocator stack, or null when it is empty.
CAllocator* GetCurrentAllocator();
// False (and nothing pushed) when the stack is full. On threads other than
// the main one an allocator backed by an own heap pushes the thread allocator.
bool PushAllocator(CAllocator* allocator);
void PopAllocator();

// Pushes an allocator for the life of the scope.
class CAllocatorScope {
public:
    explicit CAllocatorScope(CAllocator* allocator) : m_pushed(PushAllocator(allocator)) {}
    ~CAllocatorScope()
    {
        if (m_pushed)
            PopAllocator();
    }
    CAllocatorScope(const CAllocatorScope&) = delete;
    CAllocatorScope& operator=(const CAllocatorScope&) = delete;
    bool Pushed() const { return m_pushed; }

private:
    bool m_pushed;
};

// Blocks of the calling thread's heap freed in the scope are released together
// at its end, each run of neighbouring blocks as one block: for tearing many
// objects down at once (see VoskHeap::BeginBulkFree). Until the end the freed
// blocks are not taken again. Threads without a heap of their own free as
// before. A block freed twice in the scope aborts the program at its end.
class CBulkFreeScope {
public:
    CBulkFreeScope();
    ~CBulkFreeScope();
    CBulkFreeScope(const CBulkFreeScope&) = delete;
    CBulkFreeScope& operator=(const CBulkFreeScope&) = delete;

private:
    VoskHeap* m_heap;
};

// The used blocks of a handle's heap that carry its heap id. Blocks routed to
// the C runtime are not listed.
bool WalkFirst(CHeapHandle* handle, VoskHeapBlockInfo* info);
bool WalkNext(CHeapHandle* handle, VoskHeapBlockInfo* info);

// Blocks freed by other threads are handed to the main thread, which frees them
// on its next allocation; this frees them now (main thread only).
void FlushDeferredFrees();
// The same, whether or not a hand-over was signalled: a handle calls it before
// it goes, so that no handed-over block outlives the handle or its heap.
void FlushDeferredFreesBeforeRelease();

// Live blocks of every registered heap tallied by allocation site, ascending by
// file name then line. Blocks record no site: they all fall under ("", 0).
struct HeapSiteStat {
    const char* file;
    std::int32_t line;
    std::uint64_t bytes;
    std::uint32_t blocks;
};
constexpr std::uint32_t kMaxHeapSites = 10000;
// Fills at most min(capacity, kMaxHeapSites) sites; returns how many.
std::uint32_t GatherHeapStatistics(HeapSiteStat* table, std::uint32_t capacity);

} // namespace VoskMem
