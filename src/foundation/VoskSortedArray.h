// Arrays kept in order by a compare function, searched by bisection. They
// back the registries (ini files, object types, materials), the string pool
// and the language table; the compact variant packs its flags into one word.
#pragma once

#include "foundation/VoskArray.h"

#include <concepts>
#include <cstdint>

namespace VoskSortedDetail {

template <class T>
concept PointerLike = requires(const T& t)
{
    {
        t.Get()
        } -> std::convertible_to<const volatile void*>;
};

template <class T>
concept Orderable = PointerLike<T> || std::is_pointer_v<T> || requires(const T& a)
{
    a < a;
};

// Default order: counted pointers and raw pointers by address, other
// values by their own order.
template <class T>
std::int32_t CompareDefault(const T& element, const T& key)
{
    if constexpr (PointerLike<T> || std::is_pointer_v<T>) {
        std::uintptr_t a, b;
        if constexpr (PointerLike<T>) {
            a = reinterpret_cast<std::uintptr_t>(element.Get());
            b = reinterpret_cast<std::uintptr_t>(key.Get());
        } else {
            a = reinterpret_cast<std::uintptr_t>(element);
            b = reinterpret_cast<std::uintptr_t>(key);
        }
        return (a > b) - (a < b);
    } else {
        return (key < element) - (element < key);
    }
}

// Bisection over count elements; compare(mid) has the sign of element minus
// key; d is the sign that means "the key lies further on" (-1 ascending,
// +1 descending). Not found: the index at which the key keeps the order.
template <class Compare>
std::int32_t Search(std::int32_t count, std::int32_t d, Compare compare, bool* found)
{
    if (found)
        *found = false;
    if (count <= 0)
        return 0;
    std::int32_t lo = 0;
    std::int32_t hi = count - 1;
    std::int32_t mid = 0;
    std::int32_t sign = 0;
    do {
        mid = (lo + hi) / 2;
        const std::int32_t r = compare(mid);
        if (r == 0) {
            if (found)
                *found = true;
            return mid;
        }
        sign = r > 0 ? 1 : -1;
        if (sign == d)
            lo = mid + 1;
        else
            hi = mid - 1;
    } while (lo <= hi);
    return sign == d ? mid + 1 : mid;
}

} // namespace VoskSortedDetail

// Sorted array: ascending unless descending is set; unique by default (an
// element equal to an existing one is not inserted). Among equal elements of
// a non-unique array a search stops at whichever one the bisection meets,
// and an insertion goes before it.
template <class T>
class CVoskSortedArray : public CVoskArray<T> {
public:
    // Sign of element minus key.
    using CompareFn = std::int32_t (*)(const T& element, const T& key);

    CVoskSortedArray()
    {
        if constexpr (VoskSortedDetail::Orderable<T>)
            m_pfnCompare = &VoskSortedDetail::CompareDefault<T>;
    }
    explicit CVoskSortedArray(CompareFn compare, bool descending = false, bool unique = true)
        : m_uiDescending(descending ? 1 : 0), m_pfnCompare(compare), m_ucUnique(unique ? 1 : 0)
    {
    }

    void SetCompare(CompareFn compare) { m_pfnCompare = compare; }
    CompareFn GetCompare() const { return m_pfnCompare; }
    void SetDescending(bool descending) { m_uiDescending = descending ? 1 : 0; }
    bool IsDescending() const { return m_uiDescending != 0; }
    void SetUnique(bool unique) { m_ucUnique = unique ? 1 : 0; }
    bool IsUnique() const { return m_ucUnique != 0; }

    // Index of an element equal to key (found), or where key would go.
    std::int32_t Find(const T& key, bool* found = nullptr) const
    {
        const T* items = this->m_pItems;
        const CompareFn compare = m_pfnCompare;
        return VoskSortedDetail::Search(
            static_cast<std::int32_t>(this->GetSize()), m_uiDescending ? 1 : -1,
            [&](std::int32_t i) { return compare(items[i], key); }, found);
    }

    bool InsertAt(std::uint32_t pos, std::uint32_t n, const T& value) { return this->Insert(pos, n, value); }

    // Inserts value at its place; -1 when a unique array holds an equal
    // element already or the storage cannot grow, else its index.
    std::int32_t Add(const T& value)
    {
        bool found = false;
        const std::int32_t index = Find(value, &found);
        if (found && m_ucUnique)
            return -1;
        return this->Insert(static_cast<std::uint32_t>(index), 1, value) ? index : -1;
    }

    // Inserts value unless an equal element is present (whatever the unique
    // flag says).
    bool AddUnique(const T& value)
    {
        bool found = false;
        const std::int32_t index = Find(value, &found);
        return !found && this->Insert(static_cast<std::uint32_t>(index), 1, value);
    }

private:
    std::uint32_t m_uiDescending = 0;
    CompareFn m_pfnCompare = nullptr;
    std::uint8_t m_ucUnique = 1;
};

// Sorted array with its order and unique flags in one word: bit 0 set means
// ascending, bit 1 unique; the compare function takes both sides by pointer.
template <class T>
class CVoskCompactSortedArray : public CVoskArray<T> {
public:
    using CompareFn = std::int32_t (*)(const T* element, const T* key);
    static constexpr std::uint32_t kAscendingBit = 0x1;
    static constexpr std::uint32_t kUniqueBit = 0x2;

    explicit CVoskCompactSortedArray(CompareFn compare = nullptr, bool unique = true, std::uint32_t order = 0)
        : m_pfnCompare(compare)
    {
        if constexpr (VoskSortedDetail::Orderable<T>) {
            if (!m_pfnCompare)
                m_pfnCompare = [](const T* element, const T* key) {
                    return VoskSortedDetail::CompareDefault<T>(*element, *key);
                };
        }
        SetOrder(order);
        if (unique)
            m_uiFlags |= kUniqueBit;
    }

    // Order 0 is ascending, 1 descending; other values change nothing.
    void SetOrder(std::uint32_t order)
    {
        if (order == 0)
            m_uiFlags |= kAscendingBit;
        else if (order == 1)
            m_uiFlags &= ~kAscendingBit;
    }
    std::uint32_t GetFlags() const { return m_uiFlags; }
    bool IsAscending() const { return (m_uiFlags & kAscendingBit) != 0; }
    bool IsUnique() const { return (m_uiFlags & kUniqueBit) != 0; }
    void SetCompare(CompareFn compare) { m_pfnCompare = compare; }
    CompareFn GetCompare() const { return m_pfnCompare; }

    std::int32_t Find(const T& key, bool* found = nullptr) const
    {
        const T* items = this->m_pItems;
        const CompareFn compare = m_pfnCompare;
        return VoskSortedDetail::Search(
            static_cast<std::int32_t>(this->GetSize()), IsAscending() ? -1 : 1,
            [&](std::int32_t i) { return compare(items + i, &key); }, found);
    }

    bool InsertAt(std::uint32_t pos, std::uint32_t n, const T& value) { return this->Insert(pos, n, value); }

    // As CVoskSortedArray::Add.
    std::int32_t Add(const T& value)
    {
        bool found = false;
        const std::int32_t index = Find(value, &found);
        if (found && IsUnique())
            return -1;
        return this->Insert(static_cast<std::uint32_t>(index), 1, value) ? index : -1;
    }

private:
    std::uint32_t m_uiFlags = 0;
    CompareFn m_pfnCompare;
};
