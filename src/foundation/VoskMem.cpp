// The allocator stack, the entry points and the block operations of a heap
// handle. Each thread has its own stack: the main thread's bottom entry is the
// default allocator, every other thread's the thread allocator over the C
// runtime. Blocks of the main thread's heaps freed on another thread are queued
// and freed by the main thread.
#include "foundation/VoskMem.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/system/PlatformThread.h"

#include "foundation/VoskAllocator.h"
#include "foundation/VoskLog.h"

using namespace VoskHeapBits;
using u32 = std::uint32_t;
using u64 = std::uint64_t;

namespace VoskMem {

namespace {

constexpr int kStackRoom = 65;

struct ThreadState {
    CHeapHandle* current; // handle of the top entry; null when the default is used
    // What the entry points' quick paths need of the current handle, kept here
    // so that they reach the heap without going through the handle:
    VoskHeap* heap;      // its own or shared heap; null when it has none
    VoskHeap* allocHeap; // the same when no byte limit applies, else null
    u64* bytesInUse;     // its byte count when it keeps one, else unusedBytes
    u32 heapId;          // its heap id (kNoHeapId when none)
    bool crtDirect;      // its blocks come straight from the C runtime: no heap,
                         // no limit, no byte count (the thread allocator)
    int count;
    bool known;
    bool main;
    u64 unusedBytes;
    CAllocator* stack[kStackRoom];
};

thread_local ThreadState t_state;

void SetCurrent(ThreadState& s, CHeapHandle* h);

[[noreturn]] void AbortWrongHeapId()
{
    VoskLowLevelAbort("VoskHeap Free error: block contains wrong heap ID", "voskheapfreelist", 80);
}
[[noreturn]] void AbortNotUsed()
{
    VoskLowLevelAbort("Used block is invalid: Used bit should be ON", "VoskHeapUsedBlock", 112);
}
[[noreturn]] void AbortUnknownHeapId()
{
    VoskLowLevelAbort("Used block is invalid: heapID is wrong", "VoskHeapUsedBlock", 120);
}

ThreadState& KnownThread()
{
    ThreadState& s = t_state;
    if (!s.known) {
        s.main = PlatformIsMainThread();
        s.known = true;
    }
    return s;
}

__attribute__((noinline)) CHeapHandle* CurrentHandleSlow()
{
    ThreadState& s = KnownThread();
    CHeapRegistry* r = CHeapRegistry::Get();
    CAllocator* d = s.main ? r->DefaultAllocator() : r->ThreadAllocator();
    if (s.count == 0) {
        s.stack[0] = d;
        s.count = 1;
        SetCurrent(s, d->Handle());
    }
    return d->Handle();
}

inline CHeapHandle* CurrentHandle()
{
    CHeapHandle* h = t_state.current;
    return __builtin_expect(h != nullptr, true) ? h : CurrentHandleSlow();
}

// Blocks of the main thread's heaps freed on other threads are handed over
// without memory of their own: blocks of an own heap go onto that heap's
// stacks; C runtime blocks (routed handles) onto one stack linked through the
// spare words in front of their header, with the piece size in their first word.
std::atomic<bool> g_deferPending{false};
std::atomic<char*> g_crtDeferred{nullptr};

inline char*& CrtLink(void* p) { return *reinterpret_cast<char**>(static_cast<char*>(p) - 16); }

void DeferCrtFree(void* p, u32 words)
{
    *static_cast<u32*>(p) = words;
    char* old = g_crtDeferred.load(std::memory_order_relaxed);
    do
        CrtLink(p) = old;
    while (!g_crtDeferred.compare_exchange_weak(old, static_cast<char*>(p), std::memory_order_release,
                                                std::memory_order_relaxed));
    g_deferPending.store(true, std::memory_order_release);
}

void DeferHeapFree(VoskHeap* heap, void* p, u32 words)
{
    heap->PushRemote(p, words);
    g_deferPending.store(true, std::memory_order_release);
}

// The handle whose own heap holds p (pool pieces carry no heap id).
CHeapHandle* HeapOwnerOf(CHeapRegistry* r, const void* p)
{
    for (u32 i = 0; i < kHeapSlots; ++i) {
        CHeapHandle* h = r->Slot(i);
        if (h && h->Heap() && h->Heap()->Contains(p))
            return h;
    }
    return nullptr;
}

inline bool MainThreadKnown() { return t_state.main; }

void DrainDeferred();

inline void MaybeDrain()
{
    if (__builtin_expect(g_deferPending.load(std::memory_order_relaxed), false) && MainThreadKnown())
        DrainDeferred();
}

u32 NormalizeAlignment(u32 alignment)
{
    if (alignment <= 16)
        return 16;
    if (alignment % 16 == 0)
        return alignment;
    // Any other alignment: the least multiple of it that is also one of 16.
    u64 a = alignment;
    u64 g = 16;
    for (u64 x = a; x;) {
        u64 t = g % x;
        g = x;
        x = t;
    }
    u64 lcm = a / g * 16;
    return lcm > 0x80000000u ? 0 : static_cast<u32>(lcm);
}

} // namespace

// The handle's block operations, inline for the entry points; rare cases
// (C runtime routing, limits, foreign blocks) go out of line.
struct HandleAccess {
    static inline void* Alloc(CHeapHandle* h, u32 size)
    {
        // Sizes 1 to 134,217,708 fit a block; anything else gives null.
        if (__builtin_expect(size - 1 < kMaxUnits * 16 - 4, true) && h->m_heap && !h->m_appliedLimit) {
            u32 units = (size + 19) >> 4;
            void* p = h->m_heap->TakeUnits(units, h->m_heapId);
            if (p && h->m_shared)
                h->m_bytesInUse += units * 16;
            return p;
        }
        return h->AllocSlow(size);
    }

    static inline void* AllocSizedEx(CHeapHandle* h, u32 size, u32* realSize)
    {
        if (size - 1 < kPoolMaxBytes && h->m_heap) {
            u32 words = (size + 3) >> 2;
            void* p = h->m_heap->PoolTake(words, h->m_heapId);
            u32 real = p ? words * 4 : 0;
            if (h->m_shared)
                h->m_bytesInUse += real;
            if (realSize)
                *realSize = real;
            return p;
        }
        return h->AllocSizedSlow(size, realSize);
    }

    static inline void Free(CHeapHandle* h, void* p)
    {
        u32 header = VoskHeap::Header(p);
        u32 id = header >> kIdShift;
        if (__builtin_expect(id != h->m_heapId, false))
            return h->FreeForeign(p, header, 0);
        if (__builtin_expect(!(header & kUsed), false))
            AbortNotUsed();
        CHeapRegistry* r = CHeapRegistry::Peek();
        if (__builtin_expect(!r || !r->Slot(id), false))
            AbortUnknownHeapId();
        h->FreeValidated(p, header, 0);
    }

    static inline void FreeSized(CHeapHandle* h, void* p, u32 size)
    {
        if (size - 1 >= kPoolMaxBytes) {
            if (size)
                Free(h, p);
            return;
        }
        u32 words = (size + 3) >> 2;
        if (h->m_heap && h->m_heap->Contains(p)) {
            h->m_heap->PoolGive(p, words);
            if (h->m_shared)
                h->m_bytesInUse -= words * 4;
            return;
        }
        h->FreeSizedForeign(p, words);
    }

    static void FreeValidated(CHeapHandle* h, void* p, u32 header, u32 words)
    {
        h->FreeValidated(p, header, words);
    }
    static void GivePiece(CHeapHandle* h, void* p, u32 words)
    {
        h->m_heap->PoolGive(p, words);
        if (h->m_shared)
            h->m_bytesInUse -= words * 4;
    }

    static void Bind(ThreadState& s, CHeapHandle* h)
    {
        s.current = h;
        s.heap = h ? h->m_heap : nullptr;
        s.allocHeap = h && !h->m_appliedLimit ? h->m_heap : nullptr;
        s.bytesInUse = h && h->m_shared ? &h->m_bytesInUse : &s.unusedBytes;
        s.heapId = h ? h->m_heapId : kNoHeapId;
        s.crtDirect = h && !h->m_heap && h->m_crt && !h->m_shared && !h->m_crtLimit && h->IsRegistered();
    }
};

namespace {
void SetCurrent(ThreadState& s, CHeapHandle* h) { HandleAccess::Bind(s, h); }
} // namespace

namespace {
// Frees one handed-over block on the main thread, checked as a free there is.
void FreeHandedOver(CHeapRegistry* r, void* p, u32 words)
{
    if (words) {
        if (CHeapHandle* owner = HeapOwnerOf(r, p)) {
            HandleAccess::GivePiece(owner, p, words);
            return;
        }
    }
    u32 header = VoskHeap::Header(p);
    CHeapHandle* owner = r->Slot(header >> kIdShift);
    if (!(header & kUsed))
        AbortNotUsed();
    if (!owner)
        AbortUnknownHeapId();
    HandleAccess::FreeValidated(owner, p, header, words);
}

void DrainDeferred()
{
    g_deferPending.store(false, std::memory_order_seq_cst);
    CHeapRegistry* r = CHeapRegistry::Get();
    for (u32 i = 0; i < kHeapSlots; ++i) {
        CHeapHandle* h = r->Slot(i);
        VoskHeap* heap = h ? h->Heap() : nullptr;
        if (!heap)
            continue;
        for (u32 words = 0; words <= kPoolClasses; ++words) {
            for (void* p = heap->TakeRemote(words); p;) {
                void* next = heap->NextRemote(p);
                FreeHandedOver(r, p, words);
                p = next;
            }
        }
    }
    for (char* p = g_crtDeferred.exchange(nullptr, std::memory_order_acquire); p;) {
        char* next = CrtLink(p);
        FreeHandedOver(r, p, *reinterpret_cast<u32*>(p));
        p = next;
    }
}
// Blocks of a C runtime handle without limit or byte count, taken and given
// back as CHeapHandle::CrtTake and CrtGive do: the user bytes sit 16 bytes into
// the malloc block, behind the offset word and the header.
inline void* CrtTakeDirect(u32 heapId, u32 units, u32 bytes)
{
    char* base = static_cast<char*>(std::malloc(16 + std::size_t(bytes)));
    if (!base) [[unlikely]]
        return nullptr;
    u32* words = reinterpret_cast<u32*>(base + 16);
    words[-1] = units | kUsed | (heapId << kIdShift);
    words[-2] = 16;
    return words;
}

inline void CrtGiveDirect(void* p, u32 header)
{
    u32* words = static_cast<u32*>(p);
    u32 front = words[-2];
    words[-1] = header & ~kUsed;
    std::free(static_cast<char*>(p) - front);
}

} // namespace

// ---- Block operations of a handle ----------------------------------------

void* CHeapHandle::CrtTake(u32 units, u32 bytes, u32 alignment)
{
    u64 cost = u64(units) * 16;
    if (m_crtLimit && m_crtBytes.load(std::memory_order_relaxed) + cost > m_crtLimit)
        return nullptr;
    char* base;
    char* user;
    if (alignment <= 16) {
        base = static_cast<char*>(std::malloc(16 + std::size_t(bytes)));
        user = base + 16;
    } else {
        base = static_cast<char*>(std::malloc(std::size_t(alignment) + bytes));
        auto at = reinterpret_cast<std::uintptr_t>(base) + 16;
        user = base + ((at + alignment - 1) / alignment * alignment - reinterpret_cast<std::uintptr_t>(base));
    }
    if (!base)
        return nullptr;
    u32* words = reinterpret_cast<u32*>(user);
    words[-1] = units | kUsed | (m_heapId << kIdShift);
    words[-2] = static_cast<u32>(user - base);
    // Only a limit reads the count: handles without one (the thread heap) keep
    // no shared counter that every thread would write.
    if (m_crtLimit)
        m_crtBytes.fetch_add(cost, std::memory_order_relaxed);
    return user;
}

void CHeapHandle::CrtGive(void* p, u32 header)
{
    u32* words = static_cast<u32*>(p);
    u32 front = words[-2];
    words[-1] = header & ~kUsed;
    if (m_crtLimit)
        m_crtBytes.fetch_sub(u64(header & kUnitsMask) * 16, std::memory_order_relaxed);
    std::free(static_cast<char*>(p) - front);
}

void* CHeapHandle::Alloc(u32 size) { return HandleAccess::Alloc(this, size); }

void* CHeapHandle::AllocSizedEx(u32 size, u32* realSize)
{
    return HandleAccess::AllocSizedEx(this, size, realSize);
}

__attribute__((noinline)) void* CHeapHandle::AllocSizedSlow(u32 size, u32* realSize)
{
    void* p = nullptr;
    u32 real = 0;
    if (size && size <= kPoolMaxBytes) {
        u32 words = (size + 3) >> 2;
        if (m_crt)
            p = CrtTake(VoskHeap::UnitsForSize(words * 4), words * 4, 16);
        if (p) {
            real = words * 4;
            if (m_shared)
                m_bytesInUse += real;
        }
    } else if (u32 units = size ? VoskHeap::UnitsForSize(size) : 0) {
        if (m_heap)
            p = m_heap->TakeUnits(units, m_heapId);
        else if (m_crt)
            p = CrtTake(units, units * 16 - 4, 16);
        if (p) {
            real = units * 16 - 4;
            if (m_shared)
                m_bytesInUse += units * 16;
        }
    }
    if (realSize)
        *realSize = real;
    return p;
}

__attribute__((noinline)) void* CHeapHandle::AllocSlow(u32 size)
{
    u32 units = VoskHeap::UnitsForSize(size);
    if (!size || !units)
        return nullptr;
    if (m_appliedLimit && m_bytesInUse + size > m_appliedLimit)
        return nullptr;
    void* p;
    if (m_heap)
        p = m_heap->TakeUnits(units, m_heapId);
    else if (m_crt)
        p = CrtTake(units, units * 16 - 4, 16);
    else
        return nullptr;
    if (p && m_shared)
        m_bytesInUse += units * 16;
    return p;
}

void CHeapHandle::Free(void* p) { HandleAccess::Free(this, p); }

inline void CHeapHandle::FreeValidated(void* p, u32 header, u32 pieceWords)
{
    if (m_shared)
        m_bytesInUse -= pieceWords ? pieceWords * 4 : (header & kUnitsMask) * 16;
    if (m_heap)
        m_heap->FreeUser(p);
    else
        CrtGive(p, header);
}

__attribute__((noinline)) void CHeapHandle::FreeForeign(void* p, u32 header, u32 pieceWords)
{
    // Blocks of the thread heap may be freed on any thread; on the main thread
    // any other mismatch is an error, on other threads the main thread frees it.
    u32 id = header >> kIdShift;
    CHeapRegistry* r = CHeapRegistry::Get();
    ThreadState& s = KnownThread();
    if (id != kThreadHeapId && s.main)
        AbortWrongHeapId();
    if (!(header & kUsed))
        AbortNotUsed();
    CHeapHandle* owner = r->Slot(id);
    if (!owner)
        AbortUnknownHeapId();
    if (id == kThreadHeapId)
        owner->FreeValidated(p, header, pieceWords);
    else
        DeferCrtFree(p, pieceWords);
}

void CHeapHandle::FreeSized(void* p, u32 size) { HandleAccess::FreeSized(this, p, size); }

__attribute__((noinline)) void CHeapHandle::FreeSizedForeign(void* p, u32 words)
{
    CHeapRegistry* r = CHeapRegistry::Get();
    if (CHeapHandle* owner = HeapOwnerOf(r, p)) {
        // A piece of another heap's pool.
        if (KnownThread().main)
            AbortWrongHeapId();
        DeferHeapFree(owner->Heap(), p, words);
        return;
    }
    // A C runtime block: it carries a header.
    u32 header = VoskHeap::Header(p);
    if ((header >> kIdShift) != m_heapId)
        return FreeForeign(p, header, words);
    if (!(header & kUsed))
        AbortNotUsed();
    FreeValidated(p, header, words);
}

void* CHeapHandle::Realloc(void* p, u32 size)
{
    if (!p)
        return Alloc(size);
    if (!size) {
        Free(p);
        return nullptr;
    }
    // The old block is checked before anything is copied out of it.
    u32 header = VoskHeap::SharedHeader(p);
    u32 id = header >> kIdShift;
    if (id == m_heapId) {
        if (!(header & kUsed))
            AbortNotUsed();
    } else if (id != kThreadHeapId && KnownThread().main) {
        AbortWrongHeapId();
    }
    u32 units = VoskHeap::UnitsForSize(size);
    if (!units)
        return nullptr;
    if (m_appliedLimit && m_bytesInUse + size > m_appliedLimit)
        return nullptr;
    void* q;
    if (m_heap)
        q = m_heap->TakeUnits(units, m_heapId);
    else if (m_crt)
        q = CrtTake(units, units * 16 - 4, 16);
    else
        return nullptr;
    if (!q)
        return nullptr;
    u32 oldUsable = (header & kUnitsMask) * 16 - 4;
#if defined(KORVU_ADDRESS_SANITIZER)
    // The copy may read the old block's slack, which only heap blocks have.
    if (HeapOwnerOf(CHeapRegistry::Get(), p))
        PlatformUnpoisonMemory(p, oldUsable);
#endif
    std::memcpy(q, p, std::min(size, oldUsable));
    if (m_shared)
        m_bytesInUse += units * 16;
    Free(p);
    return q;
}

void* CHeapHandle::AllocAligned(u32 alignment, u32 size)
{
    if (!size)
        return nullptr;
    u32 a = NormalizeAlignment(alignment);
    u32 units = VoskHeap::UnitsForSize(size);
    if (!a || !units)
        return nullptr;
    if (m_appliedLimit && m_bytesInUse + size > m_appliedLimit)
        return nullptr;
    void* p;
    if (m_heap)
        p = m_heap->TakeAlignedUnits(units, a, m_heapId);
    else if (m_crt)
        p = CrtTake(units, units * 16 - 4, a);
    else
        return nullptr;
    if (p && m_shared)
        m_bytesInUse += units * 16;
    return p;
}

// ---- Entry points ----------------------------------------------------------
//
// Each entry point serves the common case from the thread's cached view of the
// current handle and leaves everything else (no handle yet, the C runtime, a
// byte limit, blocks of other heaps, frees queued by other threads, heap
// growth) to the handle's full path, reached by a tail call.

namespace {

__attribute__((noinline)) void* AllocFull(u32 size)
{
    MaybeDrain();
    return HandleAccess::Alloc(CurrentHandle(), size);
}

__attribute__((noinline)) void FreeFull(void* p)
{
    // On other threads a block of one of the main thread's own heaps is handed
    // over by its address: its header may be changing under the main thread.
    if (!KnownThread().main) {
        if (CHeapHandle* owner = HeapOwnerOf(CHeapRegistry::Get(), p)) {
            DeferHeapFree(owner->Heap(), p, 0);
            return;
        }
    }
    HandleAccess::Free(CurrentHandle(), p);
}

__attribute__((noinline)) void* AllocSizedFull(u32 size, u32* realSize)
{
    MaybeDrain();
    return HandleAccess::AllocSizedEx(CurrentHandle(), size, realSize);
}

__attribute__((noinline)) void FreeSizedFull(void* p, u32 size)
{
    HandleAccess::FreeSized(CurrentHandle(), p, size);
}

} // namespace

void* Alloc(u32 size)
{
    ThreadState& s = t_state;
    VoskHeap* heap = s.allocHeap;
    // Sizes 1 to 134,217,708 fit a block; anything else gives null.
    if (!g_deferPending.load(std::memory_order_relaxed) && heap && size - 1 < kMaxUnits * 16 - 4) [[likely]] {
        u32 units = (size + 19) >> 4;
        void* p = heap->TakeFast(units, s.heapId);
        if (!p) [[unlikely]] {
            p = heap->TakeRest(units, s.heapId);
            if (!p)
                return nullptr;
        }
        VoskHeap::UnpoisonBlock(p);
        *s.bytesInUse += units * 16;
        return p;
    }
    if (s.crtDirect && size - 1 < kMaxUnits * 16 - 4) [[likely]] {
        u32 units = (size + 19) >> 4;
        return CrtTakeDirect(s.heapId, units, units * 16 - 4);
    }
    return AllocFull(size);
}

void Free(void* p)
{
    if (!p) [[unlikely]]
        return;
    ThreadState& s = t_state;
    VoskHeap* heap = s.heap;
    // Threads without a heap of their own read no header here (see FreeFull).
    if (heap) [[likely]] {
        u32 header = VoskHeap::Header(p);
        u32 id = header >> kIdShift;
        if (id == s.heapId && (header & kUsed)) [[likely]] {
            CHeapRegistry* r = CHeapRegistry::Peek();
            if (!r || !r->Slot(id)) [[unlikely]]
                AbortUnknownHeapId();
            *s.bytesInUse -= (header & kUnitsMask) * 16;
            heap->FreeUserInline(p, header);
            return;
        }
    } else if (s.crtDirect && !VoskHeap::MaybeInAnyHeap(p)) {
        // Outside every heap: a C runtime block, whose header only its holder
        // touches.
        u32 header = VoskHeap::Header(p);
        if ((header >> kIdShift) == s.heapId && (header & kUsed)) [[likely]] {
            CrtGiveDirect(p, header);
            return;
        }
    }
    FreeFull(p);
}

namespace {
inline void* AllocSizedInline(u32 size, u32* realSize)
{
    ThreadState& s = t_state;
    VoskHeap* heap = s.heap;
    if (!g_deferPending.load(std::memory_order_relaxed) && heap && size - 1 < kPoolMaxBytes) [[likely]] {
        u32 words = (size + 3) >> 2;
        void* p = heap->PoolTake(words, s.heapId);
        u32 real = p ? words * 4 : 0;
        *s.bytesInUse += real;
        if (realSize)
            *realSize = real;
        return p;
    }
    if (s.crtDirect && size - 1 < kPoolMaxBytes) [[likely]] {
        // As the handle's own path: the piece carries a header on the C runtime.
        u32 words = (size + 3) >> 2;
        void* p = CrtTakeDirect(s.heapId, VoskHeap::UnitsForSize(words * 4), words * 4);
        if (realSize)
            *realSize = p ? words * 4 : 0;
        return p;
    }
    return AllocSizedFull(size, realSize);
}
} // namespace

void* AllocSized(u32 size) { return AllocSizedInline(size, nullptr); }

void* AllocSizedEx(u32 size, u32* realSize) { return AllocSizedInline(size, realSize); }

void FreeSized(void* p, u32 size)
{
    if (size - 1 >= kPoolMaxBytes) [[unlikely]] {
        // Larger blocks carry a header; size 0 frees nothing.
        if (size)
            Free(p);
        return;
    }
    if (!p) [[unlikely]]
        return;
    ThreadState& s = t_state;
    VoskHeap* heap = s.heap;
    if (heap && heap->Contains(p)) [[likely]] {
        u32 words = (size + 3) >> 2;
        heap->PoolGive(p, words);
        *s.bytesInUse -= words * 4;
        return;
    }
    if (!heap && s.crtDirect && !VoskHeap::MaybeInAnyHeap(p)) {
        u32 header = VoskHeap::Header(p);
        if ((header >> kIdShift) == s.heapId && (header & kUsed)) [[likely]] {
            CrtGiveDirect(p, header);
            return;
        }
    }
    FreeSizedFull(p, size);
}

void* Realloc(void* p, u32 size)
{
    MaybeDrain();
    return CurrentHandle()->Realloc(p, size);
}

void* AllocAligned(u32 alignment, u32 size)
{
    MaybeDrain();
    return CurrentHandle()->AllocAligned(alignment, size);
}

CBulkFreeScope::CBulkFreeScope()
{
    CurrentHandle();
    m_heap = t_state.heap;
    if (m_heap)
        m_heap->BeginBulkFree();
}

CBulkFreeScope::~CBulkFreeScope()
{
    if (m_heap && !m_heap->EndBulkFree())
        AbortNotUsed();
}

CAllocator* GetCurrentAllocator()
{
    ThreadState& s = t_state;
    return s.count > 0 ? s.stack[s.count - 1] : nullptr;
}

bool IsMainThread() { return KnownThread().main; }

bool PushAllocator(CAllocator* allocator)
{
    ThreadState& s = KnownThread();
    if (s.count >= kStackRoom)
        return false;
    // Own heaps and the byte tallies of shared handles take no lock: on other
    // threads the thread allocator stands in for any allocator backed by
    // either (C runtime routing too), so pushes and pops stay paired.
    if (!s.main && allocator && allocator->Handle() &&
        (allocator->Handle()->Heap() || allocator->Handle()->IsShared()))
        allocator = CHeapRegistry::Get()->ThreadAllocator();
    s.stack[s.count++] = allocator;
    SetCurrent(s, allocator ? allocator->Handle() : nullptr);
    return true;
}

void PopAllocator()
{
    ThreadState& s = t_state;
    if (s.count > 0)
        --s.count;
    CAllocator* top = s.count > 0 ? s.stack[s.count - 1] : nullptr;
    SetCurrent(s, top ? top->Handle() : nullptr);
}

bool WalkFirst(CHeapHandle* handle, VoskHeapBlockInfo* info)
{
    if (!handle || !handle->Heap() || !handle->IsRegistered())
        return false;
    return handle->Heap()->WalkFirst(handle->HeapId(), info);
}

bool WalkNext(CHeapHandle* handle, VoskHeapBlockInfo* info)
{
    if (!handle || !handle->Heap() || !handle->IsRegistered())
        return false;
    return handle->Heap()->WalkNext(handle->HeapId(), info);
}

void FlushDeferredFrees()
{
    if (KnownThread().main && g_deferPending.load(std::memory_order_acquire))
        DrainDeferred();
}

void FlushDeferredFreesBeforeRelease()
{
    if (KnownThread().main)
        DrainDeferred();
}

u32 GatherHeapStatistics(HeapSiteStat* table, u32 capacity)
{
    if (!table)
        return 0;
    capacity = std::min(capacity, kMaxHeapSites);
    u32 count = 0;
    CHeapRegistry* r = CHeapRegistry::Get();
    auto before = [](const HeapSiteStat& s, const char* file, std::int32_t line) {
        int c = std::strcmp(s.file, file);
        return c < 0 || (c == 0 && s.line < line);
    };
    for (u32 id = 0; id < kHeapSlots; ++id) {
        CHeapHandle* h = r->Slot(id);
        VoskHeapBlockInfo info;
        for (bool more = WalkFirst(h, &info); more; more = WalkNext(h, &info)) {
            HeapSiteStat* end = table + count;
            HeapSiteStat* at =
                std::lower_bound(table, end, info, [&](const HeapSiteStat& s, const VoskHeapBlockInfo& b) {
                    return before(s, b.file, b.line);
                });
            if (at == end || std::strcmp(at->file, info.file) != 0 || at->line != info.line) {
                if (count == capacity)
                    continue;
                std::memmove(at + 1, at, static_cast<std::size_t>(end - at) * sizeof(HeapSiteStat));
                *at = {info.file, info.line, 0, 0};
                ++count;
            }
            at->bytes += info.usableSize;
            ++at->blocks;
        }
    }
    return count;
}

} // namespace VoskMem
