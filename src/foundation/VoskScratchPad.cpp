// The scratch-pad allocator and its aligned allocation with fallback.
#include "foundation/VoskScratchPad.h"

#include <new>

namespace VoskMem {

namespace {
CScratchPadAllocator* g_scratchPad = nullptr;
} // namespace

CScratchPadAllocator::~CScratchPadAllocator() = default;

CScratchPadAllocator* GetScratchPad()
{
    if (g_scratchPad)
        return g_scratchPad;
    void* mem = Alloc(sizeof(CScratchPadAllocator));
    if (!mem)
        return nullptr;
    void* handleMem = Alloc(sizeof(CHeapHandle));
    if (!handleMem) {
        Free(mem);
        return nullptr;
    }
    auto* handle = new (handleMem) CHeapHandle(kScratchPadMaxTotal, kScratchPadReserve, kScratchPadGrowth);
    if (!handle->IsRegistered() || (!handle->Heap() && !handle->RoutesToCRuntime())) {
        handle->~CHeapHandle();
        Free(handleMem);
        Free(mem);
        return nullptr;
    }
    if (VoskHeap* heap = handle->Heap())
        heap->SetPoolPageSize(kScratchPadPoolPage);
    g_scratchPad = new (mem) CScratchPadAllocator(handle);
    return g_scratchPad;
}

void* ScratchPadAllocAligned(std::uint32_t alignment, std::uint32_t size, bool* fromScratchPad)
{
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
    if (!fromScratchPad || !*fromScratchPad) {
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
