// The scratch pad: a small private heap for short-lived work, pushed onto the
// allocator stack around that work so it neither grows nor fragments the default
// heap. Blocks taken from it are freed while it is current.
#pragma once

#include <cstdint>

#include "foundation/VoskAllocator.h"
#include "foundation/VoskMem.h"

namespace VoskMem {

constexpr std::uint32_t kScratchPadMaxTotal = 65536;
constexpr std::uint32_t kScratchPadReserve = 16384;
constexpr std::uint32_t kScratchPadGrowth = 16384;
constexpr std::uint32_t kScratchPadPoolPage = 512;

class CScratchPadAllocator : public CAllocator {
public:
    // Takes ownership of the handle (and with it the heap).
    explicit CScratchPadAllocator(CHeapHandle* ownedHandle) : CAllocator(ownedHandle, true) {}
    ~CScratchPadAllocator() override;
};

// The one scratch pad, created on first call from the current allocator; null
// when it cannot be created (the next call tries again).
CScratchPadAllocator* GetScratchPad();

// An aligned block from the scratch pad, or from the current allocator when the
// scratch pad is full; the flag tells which one served. On threads other than
// the main one the thread's own allocator serves in the pad's place (flag set).
void* ScratchPadAllocAligned(std::uint32_t alignment, std::uint32_t size, bool* fromScratchPad);
// Frees a block from ScratchPadAllocAligned with the flag it reported.
void ScratchPadFree(void* block, const bool* fromScratchPad);

// Pushes the scratch pad for the life of the scope (nothing when it is absent).
class CScratchPadScope {
public:
    CScratchPadScope();
    ~CScratchPadScope()
    {
        if (m_pushed)
            PopAllocator();
    }
    CScratchPadScope(const CScratchPadScope&) = delete;
    CScratchPadScope& operator=(const CScratchPadScope&) = delete;
    bool Pushed() const { return m_pushed; }

private:
    bool m_pushed = false;
};

} // namespace VoskMem
