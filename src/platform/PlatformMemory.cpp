// Virtual memory over anonymous mappings (see PlatformMemory.h).
#include "platform/PlatformMemory.h"

#include <sys/mman.h>
#include <unistd.h>

std::size_t PlatformPageSize()
{
    // Asked of the system once, at the first call.
    static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return page;
}

void* PlatformReserveMemory(std::size_t bytes)
{
    // PROT_NONE makes any access fault until PlatformCommitMemory opens the pages.
    void* p = ::mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    // mmap reports failure by MAP_FAILED, which is not null, so it is translated for the callers.
    return p == MAP_FAILED ? nullptr : p;
}

bool PlatformCommitMemory(void* address, std::size_t bytes)
{
    return ::mprotect(address, bytes, PROT_READ | PROT_WRITE) == 0;
}

void PlatformReleaseMemory(void* address, std::size_t bytes) { ::munmap(address, bytes); }
