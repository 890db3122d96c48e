// The untyped byte array: growth rounding and byte moves.
#include "foundation/VoskArray.h"

// Stores elements as plain bytes, so growing copies them with memcpy and removing them runs no
// destructors. The element size is not kept: callers must pass the same s on every call, because
// count and capacity are measured in it. AppendRaw and SetSize take their new room from
// Reallocate, usually sized by GetGrowthSize.
const CVoskRawArray::SLimits CVoskRawArray::kLimits = {65535, 2, 32};

std::uint32_t CVoskRawArray::GetGrowthSize(std::uint32_t wanted, std::uint32_t s) const
{
    if (s == 0)
        return 0;
    const std::int64_t count = m_usCount;
    const std::int64_t extra = static_cast<std::int64_t>(wanted) - count;
    // At least doubles the count; signed arithmetic keeps extra negative, not huge, when wanted is
    // below count. With count 10, wanted 11 and s 12, c is 20, its 240 bytes round up to 256, and
    // 21 elements fit.
    std::uint64_t c = static_cast<std::uint64_t>(count + (extra > count ? extra : count));
    const std::uint64_t countGrain = kLimits.uiCountGrain;
    const std::uint64_t byteGrain = kLimits.uiByteGrain;
    c = (c + countGrain - 1) / countGrain * countGrain;
    const std::uint64_t bytes = (c * s + byteGrain - 1) / byteGrain * byteGrain;
    const std::uint64_t n = bytes / s;
    return n > kLimits.uiMaxCount ? kLimits.uiMaxCount : static_cast<std::uint32_t>(n);
}

// Moves the elements into new storage for n elements (or the real size).
// The old storage is handed back through keepOld when given (the caller may
// still read from it), else freed.
bool CVoskRawArray::Reallocate(std::uint32_t n, std::uint32_t s, SStorage* keepOld)
{
    // Nothing is changed until the new block is in hand, so a refusal leaves the array intact. n
    // must not be below the count, as all current elements are copied.
    const std::uint64_t bytes = static_cast<std::uint64_t>(n) * s;
    if (n == 0 || s == 0 || bytes > 0xFFFFFFFFu)
        return false;
    std::uint32_t real = 0;
    void* items = VoskMem::AllocSizedEx(static_cast<std::uint32_t>(bytes), &real);
    if (!items)
        return false;
    if (m_usCount)
        std::memcpy(items, m_pItems, static_cast<std::size_t>(m_usCount) * s);
    if (keepOld)
        *keepOld = {m_pItems, m_uiStorageBytes};
    else if (m_pItems)
        VoskMem::FreeSized(m_pItems, m_uiStorageBytes);
    std::uint32_t cap = real / s;
    if (cap < n)
        cap = n;
    // Without this cap a 65,536-byte block of one-byte elements would wrap to capacity 0 in the
    // 16-bit field.
    if (cap > kLimits.uiMaxCount)
        cap = kLimits.uiMaxCount;
    m_pItems = items;
    m_usCapacity = static_cast<std::uint16_t>(cap);
    m_uiStorageBytes = real;
    return true;
}

bool CVoskRawArray::AppendRaw(const void* src, std::uint32_t n, std::uint32_t s, bool repeat, bool* failed)
{
    if (failed)
        *failed = false;
    const std::uint32_t count = m_usCount;
    if (n == 0 || s == 0)
        return false;
    SStorage old = {nullptr, 0};
    bool moved = false;
    // The maximum is tested first, so an append that can never fit does not move the storage.
    if (n > kLimits.uiMaxCount - count ||
        (count + n > m_usCapacity && !(moved = Reallocate(GetGrowthSize(count + n, s), s, &old)))) {
        if (failed)
            *failed = true;
        return false;
    }
    // src may point into the old storage, which is freed only after the copy.
    unsigned char* dst = static_cast<unsigned char*>(GetAt(count, s));
    if (repeat) {
        for (std::uint32_t i = 0; i < n; ++i)
            std::memcpy(dst + static_cast<std::size_t>(i) * s, src, s);
    } else {
        std::memcpy(dst, src, static_cast<std::size_t>(n) * s);
    }
    if (old.pItems)
        VoskMem::FreeSized(old.pItems, old.uiBytes);
    m_usCount = static_cast<std::uint16_t>(count + n);
    return moved;
}

bool CVoskRawArray::SetSize(std::uint32_t n, std::uint32_t s, bool exact)
{
    // Compared with the count, not the capacity, so an exact n between the two can reduce the
    // capacity.
    if (n <= m_usCount || n > kLimits.uiMaxCount)
        return false;
    return Reallocate(exact ? n : GetGrowthSize(n, s), s);
}

void CVoskRawArray::RemoveAll(bool freeStorage)
{
    // Without freeStorage the block and its capacity stay for later appends.
    m_usCount = 0;
    if (freeStorage && m_pItems) {
        VoskMem::FreeSized(m_pItems, m_uiStorageBytes);
        m_pItems = nullptr;
        m_usCapacity = 0;
        m_uiStorageBytes = 0;
    }
}
