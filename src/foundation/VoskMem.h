// The program's allocator stack: every allocation goes through these functions.
// Blocks are freed while the same allocator is current as when they were taken.
// (Interface only for now; the numbered heaps replace the interim implementation.)
#pragma once

#include <cstdint>

namespace VoskMem {

class CAllocator;

void* Alloc(std::uint32_t size);
void Free(void* p);
void* AllocSized(std::uint32_t size);
void* AllocSizedEx(std::uint32_t size, std::uint32_t* realSize);
void FreeSized(void* p, std::uint32_t size);
void* Realloc(void* p, std::uint32_t size);
void* AllocAligned(std::uint32_t alignment, std::uint32_t size);

CAllocator* GetCurrentAllocator();
void PushAllocator(CAllocator* allocator);
void PopAllocator();

} // namespace VoskMem
