// Virtual memory over anonymous mappings (see PlatformMemory.h).
#include "platform/system/PlatformMemory.h"

#include <sys/mman.h>
#include <unistd.h>

#if defined(KORVU_ADDRESS_SANITIZER)
#include <sanitizer/asan_interface.h>
#endif

// Reserves address space as an inaccessible private mapping and opens parts of it by changing
// their protection. A range goes through reserve, commit and release in that order, and the caller
// keeps its address and size, since nothing is recorded here.
std::size_t PlatformPageSize()
{
    static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return page;
}

void* PlatformReserveMemory(std::size_t bytes)
{
    void* p = ::mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

bool PlatformCommitMemory(void* address, std::size_t bytes)
{
    // Fresh anonymous pages read as zero and take physical memory only when first touched.
    return ::mprotect(address, bytes, PROT_READ | PROT_WRITE) == 0;
}

void PlatformReleaseMemory(void* address, std::size_t bytes) { ::munmap(address, bytes); }

#if defined(KORVU_ADDRESS_SANITIZER)
void PlatformPoisonMemory(const void* address, std::size_t bytes)
{
    ASAN_POISON_MEMORY_REGION(address, bytes);
}
void PlatformUnpoisonMemory(const void* address, std::size_t bytes)
{
    ASAN_UNPOISON_MEMORY_REGION(address, bytes);
}
#endif
