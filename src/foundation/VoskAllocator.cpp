// The heap registry, handle construction and the allocators. The block
// operations of a handle live beside the entry points in VoskMem.cpp.
#include "foundation/VoskAllocator.h"

#include <cstdlib>
#include <mutex>
#include <new>

#include "foundation/VoskLog.h"
#include "foundation/VoskMem.h"

namespace VoskMem {

namespace {
// Builds for memory checkers route blocks to the C runtime, unless
// KORVU_REAL_HEAP=1 asks for the program's own heap (which such builds poison
// and unpoison as blocks come and go). Other builds do so when
// KORVU_C_RUNTIME_HEAP=1 is set, so that a heap profiler, which sees the C
// runtime's blocks but not the address range this heap commits, tells the
// program's blocks by their call stacks. Decided once, before the first heap.
bool RouteToCRuntime()
{
    static const bool route = [] {
#ifdef KORVU_HEAP_CRT
        const char* v = std::getenv("KORVU_REAL_HEAP");
        return !(v && v[0] == '1');
#else
        const char* v = std::getenv("KORVU_C_RUNTIME_HEAP");
        return v && v[0] == '1';
#endif
    }();
    return route;
}

constexpr std::uint32_t kDefaultGrowth = 4000000;

constinit std::mutex g_registryLock;

template <class T, class... Args>
T* MallocNew(Args&&... args)
{
    void* mem = std::malloc(sizeof(T));
    return mem ? new (mem) T(static_cast<Args&&>(args)...) : nullptr;
}

template <class T>
void MallocDelete(T* p)
{
    if (p) {
        p->~T();
        std::free(p);
    }
}
} // namespace

// Referenced so that the global operator new and delete are always linked in.
extern "C" int VoskNewDeleteLinked;

std::atomic<CHeapRegistry*> CHeapRegistry::s_instance{nullptr};

CHeapRegistry* CHeapRegistry::Get()
{
    CHeapRegistry* r = s_instance.load(std::memory_order_acquire);
    if (r)
        return r;
    std::lock_guard<std::mutex> lock(g_registryLock);
    r = s_instance.load(std::memory_order_acquire);
    if (!r) {
        if (void* mem = std::malloc(sizeof(CHeapRegistry)))
            r = new (mem) CHeapRegistry;
        if (!r || !r->m_defaultAllocator || !r->m_threadAllocator)
            VoskLowLevelAbort("Heap registry cannot be created", "VoskAllocator", __LINE__);
        s_instance.store(r, std::memory_order_release);
    }
    return r;
}

CHeapRegistry::CHeapRegistry()
{
    static_cast<void>(*static_cast<volatile int*>(&VoskNewDeleteLinked));
    m_defaultHeap = MallocNew<VoskHeap>(0u, kDefaultGrowth);
    if (void* mem = std::malloc(sizeof(CHeapHandle)))
        m_defaultHandle = new (mem) CHeapHandle(0u, m_defaultHeap, true, RouteToCRuntime());
    if (void* mem = std::malloc(sizeof(CHeapHandle)))
        m_threadHandle = new (mem) CHeapHandle(kThreadHeapId, nullptr, false, true);
    if (!m_defaultHeap || !m_defaultHandle || !m_threadHandle)
        return;
    if (RouteToCRuntime())
        m_defaultHandle->m_heap = nullptr;
    m_slots[0].store(m_defaultHandle);
    m_slots[kThreadHeapId].store(m_threadHandle);
    m_defaultAllocator = MallocNew<CAllocator>(m_defaultHandle, false);
    m_threadAllocator = MallocNew<CAllocator>(m_threadHandle, false);
}

std::uint32_t CHeapRegistry::Register(CHeapHandle* handle)
{
    for (std::uint32_t i = 0; i < kHeapSlots; ++i) {
        CHeapHandle* expected = nullptr;
        if (m_slots[i].compare_exchange_strong(expected, handle))
            return i;
    }
    return kNoHeapId;
}

void CHeapRegistry::Unregister(std::uint32_t heapId)
{
    if (heapId < kHeapSlots)
        m_slots[heapId].store(nullptr);
}

CHeapHandle::CHeapHandle(std::uint32_t heapId, VoskHeap* heap, bool shared, bool crt)
    : m_heapId(heapId), m_heap(heap), m_shared(shared), m_crt(crt)
{
}

CHeapHandle::CHeapHandle(std::uint32_t limit)
{
    CHeapRegistry* r = CHeapRegistry::Get();
    m_heapId = r->Register(this);
    m_limit = limit;
    m_appliedLimit = limit;
    m_shared = true;
    if (!IsRegistered())
        return;
    m_heap = r->DefaultHandle()->m_heap;
    m_crt = r->DefaultHandle()->m_crt;
}

CHeapHandle::CHeapHandle(std::uint32_t maxTotal, std::uint32_t reserve, std::uint32_t growth, Backend backend)
{
    m_heapId = CHeapRegistry::Get()->Register(this);
    m_limit = maxTotal;
    if (!IsRegistered())
        return;
    bool crt = backend == Backend::CRuntime || (backend == Backend::Default && RouteToCRuntime());
    if (crt) {
        m_crt = true;
        m_crtLimit = maxTotal;
        return;
    }
    m_heap = MallocNew<VoskHeap>(maxTotal, growth);
    m_ownsHeap = m_heap != nullptr;
    if (m_heap && reserve) {
        if (void* p = m_heap->TakeUnits((reserve + 15) / 16, m_heapId))
            m_heap->FreeUser(p);
    }
}

CHeapHandle::~CHeapHandle()
{
    if (IsRegistered()) {
        FlushDeferredFreesBeforeRelease();
        if (CHeapRegistry* r = CHeapRegistry::Peek())
            r->Unregister(m_heapId);
    }
    if (m_ownsHeap)
        MallocDelete(m_heap);
}

CAllocatorBase::~CAllocatorBase() = default;

CAllocator::~CAllocator()
{
    if (m_ownsHandle)
        delete m_handle;
}

} // namespace VoskMem
