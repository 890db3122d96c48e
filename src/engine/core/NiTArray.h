// Engine arrays: NiTArray of raw or counted pointers with 16-bit sizes that
// keeps the end of its used range and the number of non-null slots, and
// NiTValueArray, a doubling array of plain values such as link ids.
#pragma once

#include "foundation/VoskMem.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

template <class T>
class NiTArray {
public:
    explicit NiTArray(unsigned int maxSize = 0, unsigned int growBy = 1);
    ~NiTArray();
    NiTArray(const NiTArray&) = delete;
    NiTArray& operator=(const NiTArray&) = delete;

    // Capacity: number of slots allocated.
    unsigned int GetAllocatedSize() const { return m_usMaxSize; }
    // One past the highest slot ever filled: the end of the used range.
    unsigned int GetSize() const { return m_usSize; }
    // Number of non-null slots below the size.
    unsigned int GetEffectiveSize() const { return m_usESize; }
    unsigned int GetGrowBy() const { return m_usGrowBy; }

    // The item of a slot; null outside the capacity.
    T GetAt(unsigned int index) const { return index < m_usMaxSize ? m_pBase[index] : T(); }
    const T& operator[](unsigned int index) const { return m_pBase[index]; }

    // Stores into a slot inside the capacity; nothing happens beyond it.
    void SetAt(unsigned int index, const T& item);
    // As SetAt, growing the capacity first when the index lies beyond it.
    void SetAtGrow(unsigned int index, const T& item);
    // Puts the item into the first null slot below the size, else appends it.
    // Returns the slot, or -1 for a null item or when the array cannot grow.
    int AddFirstEmpty(const T& item);
    // Takes the item out of a slot; the last used slot's item fills the hole.
    T RemoveAt(unsigned int index);
    // Moves the slots into new storage of the given capacity, dropping those
    // from the new capacity on.
    void SetCapacity(unsigned int maxSize);
    // Lowers the size past trailing null slots.
    void UpdateSize();
    // Moves the non-null items to the front in order and shrinks the storage.
    void Compact();
    // Releases every item; the storage stays.
    void RemoveAll();

private:
    static constexpr unsigned int MAX_CAPACITY = 65535;

    // Sets the capacity to maxSize, with storage for at least reserve slots.
    void Reallocate(unsigned int maxSize, unsigned int reserve = 0);

    T* m_pBase;
    // Slots the storage holds: at least the capacity. Appends past 1024 slots
    // grow the capacity 1024 at a time, but the storage doubles ahead of it,
    // so a long run of appends copies its items a few times, not once per
    // step; the slots between capacity and storage are kept null.
    std::uint16_t m_usStorage = 0;
    std::uint16_t m_usMaxSize;
    std::uint16_t m_usSize;
    std::uint16_t m_usESize;
    std::uint16_t m_usGrowBy;
};

template <class T>
NiTArray<T>::NiTArray(unsigned int maxSize, unsigned int growBy)
    : m_pBase(nullptr), m_usMaxSize(0), m_usSize(0), m_usESize(0),
      m_usGrowBy(static_cast<std::uint16_t>(growBy > MAX_CAPACITY ? MAX_CAPACITY : growBy))
{
    Reallocate(maxSize > MAX_CAPACITY ? MAX_CAPACITY : maxSize);
}

template <class T>
NiTArray<T>::~NiTArray()
{
    Reallocate(0);
}

template <class T>
void NiTArray<T>::SetAt(unsigned int index, const T& item)
{
    if (index >= m_usMaxSize)
        return;
    bool filled = item != nullptr;
    if (index < m_usSize) {
        bool wasFilled = m_pBase[index] != nullptr;
        if (filled && !wasFilled)
            ++m_usESize;
        else if (!filled && wasFilled)
            --m_usESize;
    } else {
        m_usSize = static_cast<std::uint16_t>(index + 1);
        if (filled)
            ++m_usESize;
    }
    m_pBase[index] = item;
}

template <class T>
void NiTArray<T>::SetAtGrow(unsigned int index, const T& item)
{
    if (index >= m_usMaxSize) {
        if (m_usMaxSize == MAX_CAPACITY)
            return;
        unsigned int step = m_usMaxSize < 1024u ? m_usMaxSize : 1024u;
        unsigned int need = index + 1 - m_usMaxSize;
        unsigned int grown = m_usMaxSize + (step > need ? step : need);
        if (grown > MAX_CAPACITY)
            grown = MAX_CAPACITY;
        Reallocate(grown, grown > 1024u ? 2u * m_usStorage : grown);
    }
    SetAt(index, item);
}

template <class T>
int NiTArray<T>::AddFirstEmpty(const T& item)
{
    if (item == nullptr)
        return -1;
    // Every used slot holds an item unless the non-null count says otherwise:
    // only then is there a hole to look for.
    if (m_usESize < m_usSize) {
        for (unsigned int i = 0; i < m_usSize; ++i) {
            if (m_pBase[i] == nullptr) {
                m_pBase[i] = item;
                ++m_usESize;
                return static_cast<int>(i);
            }
        }
    }
    unsigned int index = m_usSize;
    SetAtGrow(index, item);
    return index < m_usMaxSize ? static_cast<int>(index) : -1;
}

template <class T>
T NiTArray<T>::RemoveAt(unsigned int index)
{
    if (index >= m_usSize)
        return T();
    T item = std::move(m_pBase[index]);
    unsigned int last = m_usSize - 1u;
    if (index != last)
        m_pBase[index] = std::move(m_pBase[last]);
    m_pBase[last] = nullptr;
    --m_usSize;
    if (item != nullptr)
        --m_usESize;
    return item;
}

template <class T>
void NiTArray<T>::SetCapacity(unsigned int maxSize)
{
    if (maxSize > MAX_CAPACITY)
        maxSize = MAX_CAPACITY;
    if (maxSize < m_usSize) {
        for (unsigned int i = maxSize; i < m_usSize; ++i) {
            if (m_pBase[i] != nullptr) {
                m_pBase[i] = nullptr;
                --m_usESize;
            }
        }
        m_usSize = static_cast<std::uint16_t>(maxSize);
    }
    Reallocate(maxSize);
}

template <class T>
void NiTArray<T>::UpdateSize()
{
    while (m_usSize > 0 && m_pBase[m_usSize - 1] == nullptr)
        --m_usSize;
}

template <class T>
void NiTArray<T>::Compact()
{
    unsigned int to = 0;
    for (unsigned int from = 0; from < m_usSize; ++from) {
        if (m_pBase[from] != nullptr) {
            if (from != to) {
                m_pBase[to] = std::move(m_pBase[from]);
                m_pBase[from] = nullptr;
            }
            ++to;
        }
    }
    m_usSize = static_cast<std::uint16_t>(to);
    Reallocate(to);
}

template <class T>
void NiTArray<T>::RemoveAll()
{
    for (unsigned int i = 0; i < m_usSize; ++i)
        m_pBase[i] = nullptr;
    m_usSize = 0;
    m_usESize = 0;
}

// Moves the first min(old, new) slots into fresh storage; the caller has
// already emptied any slot at or beyond the new capacity. A capacity that
// grows within the storage reserved ahead moves nothing.
template <class T>
void NiTArray<T>::Reallocate(unsigned int maxSize, unsigned int reserve)
{
    if (maxSize == m_usMaxSize && (maxSize == 0 || m_pBase))
        return;
    if (maxSize > m_usMaxSize && maxSize <= m_usStorage) {
        m_usMaxSize = static_cast<std::uint16_t>(maxSize);
        return;
    }
    unsigned int storage = reserve > maxSize ? reserve : maxSize;
    if (storage > MAX_CAPACITY)
        storage = MAX_CAPACITY;
    T* base = nullptr;
    if (storage > 0) {
        base = static_cast<T*>(VoskMem::AllocSized(static_cast<std::uint32_t>(storage * sizeof(T))));
        if (!base)
            return;
        unsigned int keep = maxSize < m_usMaxSize ? maxSize : m_usMaxSize;
        if constexpr (std::is_trivially_copyable_v<T>) {
            if (keep)
                std::memcpy(base, m_pBase, keep * sizeof(T));
            std::memset(static_cast<void*>(base + keep), 0, (storage - keep) * sizeof(T));
        } else {
            for (unsigned int i = 0; i < keep; ++i)
                new (&base[i]) T(std::move(m_pBase[i]));
            for (unsigned int i = keep; i < storage; ++i)
                new (&base[i]) T(nullptr);
        }
    }
    if (m_pBase) {
        if constexpr (!std::is_trivially_destructible_v<T>) {
            for (unsigned int i = 0; i < m_usStorage; ++i)
                m_pBase[i].~T();
        }
        VoskMem::FreeSized(m_pBase, static_cast<std::uint32_t>(m_usStorage * sizeof(T)));
    }
    m_pBase = base;
    m_usMaxSize = static_cast<std::uint16_t>(maxSize);
    m_usStorage = static_cast<std::uint16_t>(storage);
}

// Growable array of plain values; doubles its capacity when full.
template <class T>
class NiTValueArray {
    static_assert(std::is_trivially_copyable_v<T>, "NiTValueArray holds plain values");

public:
    NiTValueArray() : m_pData(nullptr), m_uiCapacity(0), m_uiCount(0) {}
    ~NiTValueArray()
    {
        if (m_pData)
            VoskMem::FreeSized(m_pData, static_cast<std::uint32_t>(m_uiCapacity * sizeof(T)));
    }
    NiTValueArray(const NiTValueArray&) = delete;
    NiTValueArray& operator=(const NiTValueArray&) = delete;

    unsigned int GetSize() const { return m_uiCount; }
    unsigned int GetCapacity() const { return m_uiCapacity; }
    T GetAt(unsigned int index) const { return m_pData[index]; }
    T& operator[](unsigned int index) { return m_pData[index]; }
    const T& operator[](unsigned int index) const { return m_pData[index]; }

    // Appends the value and returns the new count (unchanged when the array
    // cannot grow).
    unsigned int Add(T value);
    // Forgets every value; the storage stays.
    void RemoveAll() { m_uiCount = 0; }

private:
    T* m_pData;
    unsigned int m_uiCapacity;
    unsigned int m_uiCount;
};

template <class T>
unsigned int NiTValueArray<T>::Add(T value)
{
    if (m_uiCount == m_uiCapacity) {
        std::uint64_t capacity = m_uiCapacity ? std::uint64_t(m_uiCapacity) * 2 : 1;
        std::uint64_t bytes = capacity * sizeof(T);
        if (bytes > 0xFFFFFFFFu)
            return m_uiCount;
        T* data = static_cast<T*>(VoskMem::AllocSized(static_cast<std::uint32_t>(bytes)));
        if (!data)
            return m_uiCount;
        for (unsigned int i = 0; i < m_uiCount; ++i)
            data[i] = m_pData[i];
        if (m_pData)
            VoskMem::FreeSized(m_pData, static_cast<std::uint32_t>(m_uiCapacity * sizeof(T)));
        m_pData = data;
        m_uiCapacity = static_cast<unsigned int>(capacity);
    }
    m_pData[m_uiCount] = value;
    return ++m_uiCount;
}
