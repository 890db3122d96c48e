// The scratch-pad allocator and its aligned allocation with fallback.
#include "foundation/VoskScratchPad.h"

#include <atomic>
#include <mutex>
#include <new>

namespace VoskMem {

namespace {
// Written with release and read with acquire, so a thread that finds the pointer without taking
// the lock also sees the finished allocator behind it.
std::atomic<CScratchPadAllocator*> g_scratchPad{nullptr};
constinit std::mutex g_scratchPadLock;

CScratchPadAllocator* CreateScratchPad()
{
    void* mem = Alloc(sizeof(CScratchPadAllocator));
    if (!mem)
        return nullptr;
    void* handleMem = Alloc(sizeof(CHeapHandle));
    if (!handleMem) {
        Free(mem);
        return nullptr;
    }
    auto* handle = new (handleMem) CHeapHandle(kScratchPadMaxTotal, kScratchPadReserve, kScratchPadGrowth);
    // A handle without a heap passes only when it routes to the C runtime, which is why the heap
    // is tested again below. Each failure exit gives back what was taken so far, the newest first.
    if (!handle->IsRegistered() || (!handle->Heap() && !handle->RoutesToCRuntime())) {
        handle->~CHeapHandle();
        Free(handleMem);
        Free(mem);
        return nullptr;
    }
    if (VoskHeap* heap = handle->Heap())
        heap->SetPoolPageSize(kScratchPadPoolPage);
    return new (mem) CScratchPadAllocator(handle);
}
} // namespace

CScratchPadAllocator::~CScratchPadAllocator() = default;

CScratchPadAllocator* GetScratchPad()
{
    if (CScratchPadAllocator* pad = g_scratchPad.load(std::memory_order_acquire))
        return pad;
    // Made once, whichever thread asks first.
    std::lock_guard<std::mutex> lock(g_scratchPadLock);
    // Looked at again under the lock, since another thread may have made the pad in between; the
    // lock gives the ordering, so relaxed is enough.
    CScratchPadAllocator* pad = g_scratchPad.load(std::memory_order_relaxed);
    if (!pad) {
        pad = CreateScratchPad();
        g_scratchPad.store(pad, std::memory_order_release);
    }
    return pad;
}

void* ScratchPadAllocAligned(std::uint32_t alignment, std::uint32_t size, bool* fromScratchPad)
{
    // The pad's heap takes no lock: other threads are served by their own
    // allocator, and the block is theirs to free with ScratchPadFree.
    if (!IsMainThread()) {
        void* own = AllocAligned(alignment, size);
        if (fromScratchPad)
            *fromScratchPad = own != nullptr;
        return own;
    }
    // The scope must close before the fallback below, or the second attempt would go to the same
    // full pad.
    void* p = nullptr;
    if (CScratchPadAllocator* pad = GetScratchPad()) {
        CAllocatorScope scope(pad);
        if (scope.Pushed())
            p = AllocAligned(alignment, size);
    }
    bool fromPad = p != nullptr;
    if (!p)
        p = AllocAligned(alignment, size);
    if (fromScratchPad)
        *fromScratchPad = fromPad;
    return p;
}

void ScratchPadFree(void* block, const bool* fromScratchPad)
{
    // Off the main thread the flag is set for the thread's own blocks too, so it must not lead to
    // the pad there.
    if (!fromScratchPad || !*fromScratchPad || !IsMainThread()) {
        Free(block);
        return;
    }
    CAllocatorScope scope(GetScratchPad());
    Free(block);
}

CScratchPadScope::CScratchPadScope()
{
    if (CScratchPadAllocator* pad = GetScratchPad())
        m_pushed = PushAllocator(pad);
}

} // namespace VoskMem
