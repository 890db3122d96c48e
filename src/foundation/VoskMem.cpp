// Interim allocator over the C runtime, with the real sizes the heap reports.
#include "foundation/VoskMem.h"

#include <cstdlib>
#include <cstring>

namespace VoskMem {

namespace {
std::uint32_t HeaderUsable(std::uint32_t size)
{
    std::uint32_t units = (size + 4 + 15) / 16;
    return units * 16 - 4;
}
} // namespace

void* Alloc(std::uint32_t size)
{
    if (size == 0)
        return nullptr;
    return std::aligned_alloc(16, (HeaderUsable(size) + 15) & ~15u);
}

void Free(void* p) { std::free(p); }

void* AllocSized(std::uint32_t size) { return AllocSizedEx(size, nullptr); }

void* AllocSizedEx(std::uint32_t size, std::uint32_t* realSize)
{
    if (size == 0) {
        if (realSize)
            *realSize = 0;
        return nullptr;
    }
    std::uint32_t words = (size + 3) / 4;
    std::uint32_t real = words <= 16 ? words * 4 : HeaderUsable(size);
    void* p = std::malloc(real);
    if (realSize)
        *realSize = p ? real : 0;
    return p;
}

void FreeSized(void* p, std::uint32_t) { std::free(p); }

void* Realloc(void* p, std::uint32_t size)
{
    if (!p)
        return Alloc(size);
    if (size == 0) {
        Free(p);
        return nullptr;
    }
    return std::realloc(p, size);
}

void* AllocAligned(std::uint32_t alignment, std::uint32_t size)
{
    if (size == 0)
        return nullptr;
    if (alignment < 16)
        alignment = 16;
    return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

CAllocator* GetCurrentAllocator() { return nullptr; }
void PushAllocator(CAllocator*) {}
void PopAllocator() {}

} // namespace VoskMem
