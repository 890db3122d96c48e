// Virtual memory: address space reserved without backing, then committed page
// by page as it is needed. The heap grows inside one such range.
#pragma once

#include <cstddef>

// The size of a memory page.
std::size_t PlatformPageSize();

// Reserves bytes of address space that cannot be touched until committed; null
// when the system has no such range.
void* PlatformReserveMemory(std::size_t bytes);

// Makes [address, address + bytes) of a reserved range readable and writable;
// address and bytes are page multiples. False when the system refuses.
bool PlatformCommitMemory(void* address, std::size_t bytes);

// Gives back a whole reserved range.
void PlatformReleaseMemory(void* address, std::size_t bytes);
