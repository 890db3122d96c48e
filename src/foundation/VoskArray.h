// Growable arrays of any element type (values, pointers, counted pointers,
// strings, records), an untyped byte array for records laid out by the
// caller, and array iterators.
//
// Storage comes from the heap's sized allocation; when the heap hands out a
// larger block than asked, the extra room becomes capacity. Growth doubles.
// A growth whose storage cannot be had leaves the array unchanged.
#pragma once

#include "foundation/VoskMem.h"
#include "foundation/VoskObject.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>

// TSize is the type of count and capacity: std::uint16_t (the usual array,
// at most 65,535 elements) or std::int32_t (at most 2,147,483,647).
template <class T, class TSize = std::uint16_t>
class CVoskArray {
    static_assert(std::is_same_v<TSize, std::uint16_t> || std::is_same_v<TSize, std::int32_t>,
                  "count type must be uint16_t or int32_t");

public:
    using ValueType = T;
    static constexpr std::uint32_t kMaxCount = std::numeric_limits<TSize>::max();

    CVoskArray() = default;
    // An array holding copies of n elements at src (empty when storage fails).
    CVoskArray(const T* src, std::uint32_t n)
    {
        if (n == 0 || n > kMaxCount)
            return;
        std::uint32_t cap = 0;
        T* items = AllocStorage(n, cap);
        if (!items)
            return;
        CopyConstruct(items, src, n);
        m_pItems = items;
        m_nCount = static_cast<TSize>(n);
        m_nCapacity = static_cast<TSize>(cap);
    }
    CVoskArray(const CVoskArray& o) : CVoskArray(o.m_pItems, o.GetSize()) {}
    CVoskArray(CVoskArray&& o) noexcept
        : m_pItems(o.m_pItems), m_nCount(o.m_nCount), m_nCapacity(o.m_nCapacity)
    {
        o.m_pItems = nullptr;
        o.m_nCount = 0;
        o.m_nCapacity = 0;
    }
    ~CVoskArray() { RemoveAll(true); }

    // Element-wise assignment; when the storage for the copy cannot be had,
    // the array is left as it was.
    CVoskArray& operator=(const CVoskArray& o)
    {
        if (this == &o)
            return *this;
        const std::uint32_t n = o.GetSize();
        const std::uint32_t count = GetSize();
        if (n > GetCapacity()) {
            std::uint32_t cap = 0;
            T* items = AllocStorage(n, cap);
            if (!items)
                return *this;
            CopyConstruct(items, o.m_pItems, n);
            RemoveAll(true);
            m_pItems = items;
            m_nCapacity = static_cast<TSize>(cap);
        } else {
            const std::uint32_t common = n < count ? n : count;
            for (std::uint32_t i = 0; i < common; ++i)
                m_pItems[i] = o.m_pItems[i];
            if (n > count) {
                CopyConstruct(m_pItems + count, o.m_pItems + count, n - count);
            } else {
                m_nCount = static_cast<TSize>(n);
                Destroy(m_pItems + n, count - n);
            }
        }
        m_nCount = static_cast<TSize>(n);
        return *this;
    }
    CVoskArray& operator=(CVoskArray&& o) noexcept
    {
        if (this != &o) {
            RemoveAll(true);
            m_pItems = o.m_pItems;
            m_nCount = o.m_nCount;
            m_nCapacity = o.m_nCapacity;
            o.m_pItems = nullptr;
            o.m_nCount = 0;
            o.m_nCapacity = 0;
        }
        return *this;
    }

    std::uint32_t GetSize() const { return static_cast<std::uint32_t>(m_nCount); }
    std::uint32_t GetCapacity() const { return static_cast<std::uint32_t>(m_nCapacity); }
    bool IsEmpty() const { return m_nCount == 0; }

    // No range test: the caller keeps the index below the count.
    T& operator[](std::uint32_t i) { return m_pItems[i]; }
    const T& operator[](std::uint32_t i) const { return m_pItems[i]; }
    T* GetData() { return m_pItems; }
    const T* GetData() const { return m_pItems; }
    T* begin() { return m_pItems; }
    T* end() { return m_pItems + GetSize(); }
    const T* begin() const { return m_pItems; }
    const T* end() const { return m_pItems + GetSize(); }

    // Appends a copy of value; returns its slot, or null when the array is
    // full or its storage cannot grow.
    T* Add(const T& value) { return Append(value); }
    T* Add(T&& value) { return Append(std::move(value)); }

    // Inserts n copies of value before pos. False (array unchanged) when the
    // position is past the end, the result would exceed the maximum count or
    // the storage cannot grow.
    bool Insert(std::uint32_t pos, std::uint32_t n, const T& value)
    {
        const std::uint32_t count = GetSize();
        if (pos > count || n > kMaxCount - count)
            return false;
        if (n == 0)
            return true;
        if (count + n > GetCapacity()) {
            std::uint32_t want = count + (n > count ? n : count);
            if (want > kMaxCount)
                want = kMaxCount;
            std::uint32_t cap = 0;
            T* items = AllocStorage(want, cap);
            if (!items)
                return false;
            // The copies go in first: value may live in the old storage.
            for (std::uint32_t i = 0; i < n; ++i)
                ::new (static_cast<void*>(items + pos + i)) T(value);
            Relocate(items, m_pItems, pos);
            Relocate(items + pos + n, m_pItems + pos, count - pos);
            FreeStorage(m_pItems, GetCapacity());
            m_pItems = items;
            m_nCapacity = static_cast<TSize>(cap);
        } else if constexpr (std::is_trivially_copyable_v<T>) {
            const T* src = &value;
            const auto at = reinterpret_cast<std::uintptr_t>(src);
            if (at >= reinterpret_cast<std::uintptr_t>(m_pItems + pos) &&
                at < reinterpret_cast<std::uintptr_t>(m_pItems + count))
                src += n; // value is an element that moves up with the tail
            std::memmove(static_cast<void*>(m_pItems + pos + n), m_pItems + pos, (count - pos) * sizeof(T));
            for (std::uint32_t i = 0; i < n; ++i)
                std::memcpy(static_cast<void*>(m_pItems + pos + i), src, sizeof(T));
        } else {
            const T copy(value); // value may be an element of this array
            T* a = m_pItems;
            const std::uint32_t tail = count - pos;
            if (tail < n) {
                // The whole tail moves into new slots; the gap past the old
                // end gets new copies, the old tail slots are assigned.
                for (std::uint32_t i = count; i-- > pos;)
                    ::new (static_cast<void*>(a + i + n)) T(std::move(a[i]));
                for (std::uint32_t i = count; i < pos + n; ++i)
                    ::new (static_cast<void*>(a + i)) T(copy);
                for (std::uint32_t i = pos; i < count; ++i)
                    a[i] = copy;
            } else {
                for (std::uint32_t i = count - n; i < count; ++i)
                    ::new (static_cast<void*>(a + i + n)) T(std::move(a[i]));
                for (std::uint32_t i = count - n; i-- > pos;)
                    a[i + n] = std::move(a[i]);
                for (std::uint32_t i = pos; i < pos + n; ++i)
                    a[i] = copy;
            }
        }
        m_nCount = static_cast<TSize>(count + n);
        return true;
    }

    // Removes n elements from index: the following elements are assigned
    // down in order and the freed slots at the end destroyed. Counted
    // pointers thus release exactly the removed targets.
    void RemoveAt(std::uint32_t index, std::uint32_t n = 1)
    {
        const std::uint32_t count = GetSize();
        if (n == 0 || index >= count)
            return;
        if (n > count - index)
            n = count - index;
        if constexpr (std::is_trivially_copyable_v<T>) {
            std::memmove(static_cast<void*>(m_pItems + index), m_pItems + index + n,
                         (count - index - n) * sizeof(T));
            m_nCount = static_cast<TSize>(count - n);
        } else {
            for (std::uint32_t i = index; i + n < count; ++i)
                m_pItems[i] = std::move(m_pItems[i + n]);
            m_nCount = static_cast<TSize>(count - n);
            Destroy(m_pItems + count - n, n);
        }
    }

    // Destroys every element; with freeStorage the storage goes back too.
    void RemoveAll(bool freeStorage = false)
    {
        const std::uint32_t count = GetSize();
        m_nCount = 0;
        Destroy(m_pItems, count);
        if (freeStorage && m_pItems) {
            FreeStorage(m_pItems, GetCapacity());
            m_pItems = nullptr;
            m_nCapacity = 0;
        }
    }

    // Grows the storage to at least n elements; never shrinks.
    bool Reserve(std::uint32_t n) { return n <= GetCapacity() || Reallocate(n); }
    // Reallocates to exactly n elements (or the heap's real size); n must not
    // be below the count.
    bool SetCapacity(std::uint32_t n)
    {
        if (n < GetSize())
            return false;
        if (n == 0) {
            RemoveAll(true);
            return true;
        }
        return Reallocate(n);
    }

    // Index of the first element equal to value in from .. to (to -1 meaning
    // the last element); -1 when not found or the range is empty.
    std::int32_t Find(const T& value, std::int32_t from = 0, std::int32_t to = -1) const
    {
        const std::int32_t last = static_cast<std::int32_t>(GetSize()) - 1;
        if (to < 0 || to > last)
            to = last;
        if (from < 0)
            from = 0;
        for (std::int32_t i = from; i <= to; ++i) {
            if (Equal(m_pItems[i], value))
                return i;
        }
        return -1;
    }

protected:
    // Storage for wanted elements; capacity receives what the real block
    // size holds (capped at the maximum count). Null when it cannot be had.
    static T* AllocStorage(std::uint64_t wanted, std::uint32_t& capacity)
    {
        static_assert(alignof(T) <= 8, "heap pieces are aligned for 8-byte elements at most");
        const std::uint64_t bytes = wanted * sizeof(T);
        if (wanted == 0 || bytes > std::numeric_limits<std::uint32_t>::max())
            return nullptr;
        std::uint32_t real = 0;
        void* p = VoskMem::AllocSizedEx(static_cast<std::uint32_t>(bytes), &real);
        if (!p)
            return nullptr;
        std::uint64_t cap = real / sizeof(T);
        if (cap < wanted)
            cap = wanted;
        if (cap > kMaxCount)
            cap = kMaxCount;
        capacity = static_cast<std::uint32_t>(cap);
        return static_cast<T*>(p);
    }
    static void FreeStorage(T* p, std::uint32_t capacity)
    {
        if (p)
            VoskMem::FreeSized(p, static_cast<std::uint32_t>(capacity * sizeof(T)));
    }

    // Moves n elements into uninitialised storage and destroys the sources.
    static void Relocate(T* dst, T* src, std::uint32_t n)
    {
        if constexpr (std::is_trivially_copyable_v<T>) {
            if (n)
                std::memcpy(static_cast<void*>(dst), src, n * sizeof(T));
        } else {
            for (std::uint32_t i = 0; i < n; ++i) {
                ::new (static_cast<void*>(dst + i)) T(std::move(src[i]));
                src[i].~T();
            }
        }
    }
    static void CopyConstruct(T* dst, const T* src, std::uint32_t n)
    {
        if constexpr (std::is_trivially_copyable_v<T>) {
            if (n)
                std::memcpy(static_cast<void*>(dst), src, n * sizeof(T));
        } else {
            for (std::uint32_t i = 0; i < n; ++i)
                ::new (static_cast<void*>(dst + i)) T(src[i]);
        }
    }
    static void Destroy(T* p, std::uint32_t n)
    {
        if constexpr (!std::is_trivially_destructible_v<T>) {
            for (std::uint32_t i = 0; i < n; ++i)
                p[i].~T();
        }
    }
    static bool Equal(const T& a, const T& b)
    {
        if constexpr (requires { a == b; })
            return a == b;
        else
            return std::memcmp(&a, &b, sizeof(T)) == 0;
    }

    template <class U>
    T* Append(U&& value)
    {
        const std::uint32_t count = GetSize();
        if (count + 1 > GetCapacity()) {
            if (count >= kMaxCount)
                return nullptr;
            std::uint32_t want = count + (count > 0 ? count : 1);
            if (want > kMaxCount)
                want = kMaxCount;
            std::uint32_t cap = 0;
            T* items = AllocStorage(want, cap);
            if (!items)
                return nullptr;
            // The new element goes in first: value may live in the old storage.
            ::new (static_cast<void*>(items + count)) T(std::forward<U>(value));
            Relocate(items, m_pItems, count);
            FreeStorage(m_pItems, GetCapacity());
            m_pItems = items;
            m_nCapacity = static_cast<TSize>(cap);
        } else {
            ::new (static_cast<void*>(m_pItems + count)) T(std::forward<U>(value));
        }
        m_nCount = static_cast<TSize>(count + 1);
        return m_pItems + count;
    }

    bool Reallocate(std::uint32_t n)
    {
        if (n > kMaxCount)
            return false;
        std::uint32_t cap = 0;
        T* items = AllocStorage(n, cap);
        if (!items)
            return false;
        Relocate(items, m_pItems, GetSize());
        FreeStorage(m_pItems, GetCapacity());
        m_pItems = items;
        m_nCapacity = static_cast<TSize>(cap);
        return true;
    }

    T* m_pItems = nullptr;
    TSize m_nCount = 0;
    TSize m_nCapacity = 0;
};

// Array of records whose size is given at run time; elements are moved as
// bytes. Growth rounds the element count to a multiple of 2 and the byte
// size to a multiple of 32.
class CVoskRawArray : public CVoskObjectNoCopy {
public:
    struct SLimits {
        std::uint32_t uiMaxCount;   // 65,535 elements
        std::uint32_t uiCountGrain; // counts rounded up to a multiple of 2
        std::uint32_t uiByteGrain;  // byte sizes rounded up to a multiple of 32
    };
    static const SLimits kLimits;

    CVoskRawArray() = default;
    ~CVoskRawArray() { RemoveAll(true); }

    std::uint32_t GetSize() const { return m_usCount; }
    std::uint32_t GetCapacity() const { return m_usCapacity; }

    // Element count to allocate when wanted elements of size s must fit.
    std::uint32_t GetGrowthSize(std::uint32_t wanted, std::uint32_t s) const;

    // Appends n elements of size s (one block at src, or with repeat the
    // single element at src n times). Returns true when the storage moved.
    // A refused append (maximum count, no storage) changes nothing, returns
    // false and sets *failed when given.
    bool AppendRaw(const void* src, std::uint32_t n, std::uint32_t s, bool repeat, bool* failed = nullptr);

    // Reallocates to hold n elements (exactly n, or the growth size) when n
    // exceeds the count; the count is kept. True when the storage moved.
    bool SetSize(std::uint32_t n, std::uint32_t s, bool exact);

    void* GetAt(std::uint32_t index, std::uint32_t s) const
    {
        return static_cast<unsigned char*>(m_pItems) + static_cast<std::size_t>(index) * s;
    }

    void RemoveAll(bool freeStorage);

private:
    struct SStorage {
        void* pItems;
        std::uint32_t uiBytes;
    };
    bool Reallocate(std::uint32_t n, std::uint32_t s, SStorage* keepOld = nullptr);

    void* m_pItems = nullptr;
    std::uint16_t m_usCount = 0;
    std::uint16_t m_usCapacity = 0;
    std::uint32_t m_uiStorageBytes = 0; // real block size, for the sized free
};

// Iterator interface used by menus and game data to walk collections.
template <class T>
class CVoskIterator : public CVoskObject {
public:
    virtual ~CVoskIterator() = default;
    virtual void Current(T& out) const = 0;
    virtual bool IsDone() const = 0;
    virtual void First() = 0;
    virtual void Next() = 0;
};

template <class T>
class CVoskArrayIterator : public CVoskIterator<T> {
public:
    explicit CVoskArrayIterator(const CVoskArray<T>& array) : m_pArray(&array) {}

    void Current(T& out) const override
    {
        if (!IsDone())
            out = (*m_pArray)[static_cast<std::uint32_t>(m_iIndex)];
    }
    bool IsDone() const override { return m_iIndex >= static_cast<std::int32_t>(m_pArray->GetSize()); }
    void First() override { m_iIndex = 0; }
    void Next() override { ++m_iIndex; }

private:
    const CVoskArray<T>* m_pArray;
    std::int32_t m_iIndex = -1;
};

// Walks only the elements the filter accepts; done (index count + 1) when
// no further element passes.
template <class T>
class CVoskFilteredArrayIterator : public CVoskIterator<T> {
public:
    using FilterFn = bool (*)(const T* element);

    CVoskFilteredArrayIterator(const CVoskArray<T>& array, FilterFn filter)
        : m_pArray(&array), m_pfnFilter(filter)
    {
    }

    void Current(T& out) const override
    {
        if (m_iIndex >= 0 && !IsDone())
            out = (*m_pArray)[static_cast<std::uint32_t>(m_iIndex)];
    }
    bool IsDone() const override { return m_iIndex >= static_cast<std::int32_t>(m_pArray->GetSize()); }
    void First() override { Seek(0); }
    void Next() override { Seek(m_iIndex + 1); }

private:
    void Seek(std::int32_t from)
    {
        const std::int32_t count = static_cast<std::int32_t>(m_pArray->GetSize());
        for (std::int32_t i = from < 0 ? 0 : from; i < count; ++i) {
            if (m_pfnFilter(&(*m_pArray)[static_cast<std::uint32_t>(i)])) {
                m_iIndex = i;
                return;
            }
        }
        m_iIndex = count + 1;
    }

    const CVoskArray<T>* m_pArray;
    FilterFn m_pfnFilter;
    std::int32_t m_iIndex = -1;
};
