// The program's global operator new and delete: every form goes to VoskMem and
// so to the current allocator. The throwing forms never return null: when the
// heap is exhausted the process stops through the low-level abort.
#include <cstddef>
#include <cstdint>
#include <new>

#include "foundation/VoskLog.h"
#include "foundation/VoskMem.h"

// Read by the heap registry so that this file is linked into every program that
// uses the heap.
extern "C" int VoskNewDeleteLinked;
int VoskNewDeleteLinked = 1;

namespace {

// Shared by the throwing and the nothrow forms; null means failure, and the caller decides whether
// that is fatal.
inline void* TryNew(std::size_t size)
{
    // VoskMem is given 32-bit sizes. Without this test a request for 0x100000001 bytes would be
    // cut to 1 and return a far too small block.
    if (size > UINT32_MAX)
        return nullptr;
    // C++ requires a non-null pointer even for zero bytes, so a zero request asks for one byte.
    return VoskMem::Alloc(size ? static_cast<std::uint32_t>(size) : 1);
}

inline void* TryNewAligned(std::size_t size, std::align_val_t alignment)
{
    auto a = static_cast<std::size_t>(alignment);
    // The alignment is narrowed to 32 bits as well, so it gets the same test as the size.
    if (size > UINT32_MAX || a > UINT32_MAX)
        return nullptr;
    return VoskMem::AllocAligned(static_cast<std::uint32_t>(a), size ? static_cast<std::uint32_t>(size) : 1);
}

// Stops the process instead of throwing std::bad_alloc, so callers of plain new cannot catch an
// exhausted heap.
[[noreturn]] void OutOfMemory() { VoskLowLevelAbort("Out of memory", "VoskNewDelete", __LINE__); }

inline void* MustNew(std::size_t size)
{
    void* p = TryNew(size);
    // Tells the compiler that the null branch is rare.
    if (__builtin_expect(!p, false))
        OutOfMemory();
    return p;
}

inline void* MustNewAligned(std::size_t size, std::align_val_t alignment)
{
    void* p = TryNewAligned(size, alignment);
    if (!p)
        OutOfMemory();
    return p;
}

} // namespace

void* operator new(std::size_t size) { return MustNew(size); }
void* operator new[](std::size_t size) { return MustNew(size); }
// The nothrow forms hand null back; a new expression then skips the constructor and yields null.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return TryNew(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return TryNew(size); }
void* operator new(std::size_t size, std::align_val_t a) { return MustNewAligned(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return MustNewAligned(size, a); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return TryNewAligned(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return TryNewAligned(size, a);
}

// Each form below ends in the same Free, with size and alignment ignored, so Free must accept
// blocks from both Alloc and AllocAligned.
void operator delete(void* p) noexcept { VoskMem::Free(p); }
void operator delete[](void* p) noexcept { VoskMem::Free(p); }
void operator delete(void* p, std::size_t) noexcept { VoskMem::Free(p); }
void operator delete[](void* p, std::size_t) noexcept { VoskMem::Free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { VoskMem::Free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { VoskMem::Free(p); }
void operator delete(void* p, std::align_val_t) noexcept { VoskMem::Free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { VoskMem::Free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { VoskMem::Free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { VoskMem::Free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { VoskMem::Free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { VoskMem::Free(p); }
