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

// Address-sanitizer builds: marks a range the program must not touch (free heap
// blocks, pool pieces, the heap's own words) or may touch again. Elsewhere they
// do nothing and cost nothing.
// A sanitizer build defines KORVU_ADDRESS_SANITIZER for every source, so the
// heap's sources, built without address checks, still poison and unpoison, and
// inline heap code is the same in every translation unit.
#if !defined(KORVU_ADDRESS_SANITIZER)
#if defined(__SANITIZE_ADDRESS__)
#define KORVU_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORVU_ADDRESS_SANITIZER 1
#endif
#endif
#endif
#if defined(KORVU_ADDRESS_SANITIZER)
void PlatformPoisonMemory(const void* address, std::size_t bytes);
void PlatformUnpoisonMemory(const void* address, std::size_t bytes);
#else
inline void PlatformPoisonMemory(const void*, std::size_t) {}
inline void PlatformUnpoisonMemory(const void*, std::size_t) {}
#endif
