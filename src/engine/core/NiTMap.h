// The engine's chained hash maps: NiTMap with virtual hashing and key equality
// (integer, handle and pointer keys), and NiTStringMap keyed by texts in exact,
// ASCII case-insensitive or path mode. Nodes come from the sized small-block heap.
#pragma once

#include "engine/core/NiSystem.h"
#include "foundation/VoskCompare.h"
#include "foundation/VoskMem.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

// Opaque position of a map walk; null when the walk is over.
using NiTMapIterator = void*;

template <class TKEY, class TVAL>
struct NiTMapItem {
    TKEY m_key;
    TVAL m_val;
    NiTMapItem* m_pkNext;
};

// The key as an unsigned number for hashing: integers as 32-bit values,
// pointers and handles by their full address.
template <class TKEY>
inline std::uintptr_t NiTMapKeyBits(const TKEY& key)
{
    if constexpr (std::is_pointer_v<TKEY>)
        return reinterpret_cast<std::uintptr_t>(key);
    else
        return static_cast<std::uint32_t>(key);
}

template <class TKEY, class TVAL>
class NiTMap {
public:
    using Item = NiTMapItem<TKEY, TVAL>;

    explicit NiTMap(unsigned int hashSize = 37);
    virtual ~NiTMap();
    NiTMap(const NiTMap&) = delete;
    NiTMap& operator=(const NiTMap&) = delete;

    unsigned int GetCount() const { return m_uiCount; }
    bool IsEmpty() const { return m_uiCount == 0; }
    unsigned int GetHashSize() const { return m_uiHashSize; }

    // Inserts the pair, or replaces key and value of the entry with an equal key.
    void SetAt(TKEY key, const TVAL& val);
    // Copies the value of the entry with an equal key; false when there is none.
    bool GetAt(TKEY key, TVAL& val) const;
    // Removes the entry with an equal key; false when there is none.
    bool RemoveAt(TKEY key);
    // Removes every entry; the bucket array stays.
    void RemoveAll();

    // Walk in bucket order, each bucket from its most recent entry on.
    NiTMapIterator GetFirstPos() const;
    void GetNext(NiTMapIterator& pos, TKEY& key, TVAL& val) const;

protected:
    virtual unsigned int KeyToHashIndex(TKEY key) const;
    virtual bool IsKeysEqual(TKEY key1, TKEY key2) const;
    virtual void SetValue(Item* item, TKEY key, const TVAL& val);
    virtual void ClearValue(Item* item);

    Item* NewItem();
    void DeleteItem(Item* item);

    unsigned int m_uiCount;
    unsigned int m_uiHashSize;
    Item** m_ppkHashTable;
};

template <class TKEY, class TVAL>
NiTMap<TKEY, TVAL>::NiTMap(unsigned int hashSize)
    : m_uiCount(0), m_uiHashSize(hashSize ? hashSize : 1), m_ppkHashTable(nullptr)
{
    std::uint32_t bytes = m_uiHashSize * static_cast<std::uint32_t>(sizeof(Item*));
    m_ppkHashTable = static_cast<Item**>(VoskMem::Alloc(bytes));
    std::memset(m_ppkHashTable, 0, bytes);
}

template <class TKEY, class TVAL>
NiTMap<TKEY, TVAL>::~NiTMap()
{
    // Runs this class's ClearValue; maps that override it empty themselves first.
    RemoveAll();
    VoskMem::Free(m_ppkHashTable);
}

template <class TKEY, class TVAL>
void NiTMap<TKEY, TVAL>::SetAt(TKEY key, const TVAL& val)
{
    unsigned int index = KeyToHashIndex(key);
    for (Item* item = m_ppkHashTable[index]; item; item = item->m_pkNext) {
        if (IsKeysEqual(key, item->m_key)) {
            // Fill a scratch entry before the old one is cleared: the caller's key
            // or value may be the very ones stored here.
            Item scratch{TKEY(), TVAL(), nullptr};
            SetValue(&scratch, key, val);
            ClearValue(item);
            item->m_key = scratch.m_key;
            item->m_val = std::move(scratch.m_val);
            return;
        }
    }
    Item* item = NewItem();
    if (!item)
        return;
    SetValue(item, key, val);
    item->m_pkNext = m_ppkHashTable[index];
    m_ppkHashTable[index] = item;
    ++m_uiCount;
}

template <class TKEY, class TVAL>
bool NiTMap<TKEY, TVAL>::GetAt(TKEY key, TVAL& val) const
{
    for (Item* item = m_ppkHashTable[KeyToHashIndex(key)]; item; item = item->m_pkNext) {
        if (IsKeysEqual(key, item->m_key)) {
            val = item->m_val;
            return true;
        }
    }
    return false;
}

template <class TKEY, class TVAL>
bool NiTMap<TKEY, TVAL>::RemoveAt(TKEY key)
{
    Item** link = &m_ppkHashTable[KeyToHashIndex(key)];
    for (Item* item = *link; item; link = &item->m_pkNext, item = *link) {
        if (IsKeysEqual(key, item->m_key)) {
            *link = item->m_pkNext;
            DeleteItem(item);
            --m_uiCount;
            return true;
        }
    }
    return false;
}

template <class TKEY, class TVAL>
void NiTMap<TKEY, TVAL>::RemoveAll()
{
    for (unsigned int i = 0; i < m_uiHashSize; ++i) {
        Item* item = m_ppkHashTable[i];
        m_ppkHashTable[i] = nullptr;
        while (item) {
            Item* next = item->m_pkNext;
            DeleteItem(item);
            item = next;
        }
    }
    m_uiCount = 0;
}

template <class TKEY, class TVAL>
NiTMapIterator NiTMap<TKEY, TVAL>::GetFirstPos() const
{
    for (unsigned int i = 0; i < m_uiHashSize; ++i) {
        if (m_ppkHashTable[i])
            return m_ppkHashTable[i];
    }
    return nullptr;
}

template <class TKEY, class TVAL>
void NiTMap<TKEY, TVAL>::GetNext(NiTMapIterator& pos, TKEY& key, TVAL& val) const
{
    Item* item = static_cast<Item*>(pos);
    key = item->m_key;
    val = item->m_val;
    if (item->m_pkNext) {
        pos = item->m_pkNext;
        return;
    }
    for (unsigned int i = KeyToHashIndex(item->m_key) + 1; i < m_uiHashSize; ++i) {
        if (m_ppkHashTable[i]) {
            pos = m_ppkHashTable[i];
            return;
        }
    }
    pos = nullptr;
}

template <class TKEY, class TVAL>
unsigned int NiTMap<TKEY, TVAL>::KeyToHashIndex(TKEY key) const
{
    return static_cast<unsigned int>(NiTMapKeyBits(key) % m_uiHashSize);
}

template <class TKEY, class TVAL>
bool NiTMap<TKEY, TVAL>::IsKeysEqual(TKEY key1, TKEY key2) const
{
    return key1 == key2;
}

template <class TKEY, class TVAL>
void NiTMap<TKEY, TVAL>::SetValue(Item* item, TKEY key, const TVAL& val)
{
    item->m_key = key;
    item->m_val = val;
}

template <class TKEY, class TVAL>
void NiTMap<TKEY, TVAL>::ClearValue(Item* item)
{
    // Plain values need nothing; counted values drop their reference.
    if constexpr (!std::is_trivially_destructible_v<TVAL>)
        item->m_val = TVAL();
}

template <class TKEY, class TVAL>
typename NiTMap<TKEY, TVAL>::Item* NiTMap<TKEY, TVAL>::NewItem()
{
    void* mem = VoskMem::AllocSized(static_cast<std::uint32_t>(sizeof(Item)));
    if (!mem)
        return nullptr;
    return new (mem) Item{TKEY(), TVAL(), nullptr};
}

template <class TKEY, class TVAL>
void NiTMap<TKEY, TVAL>::DeleteItem(Item* item)
{
    ClearValue(item);
    item->~Item();
    VoskMem::FreeSized(item, static_cast<std::uint32_t>(sizeof(Item)));
}

// Map keyed by NUL-terminated texts. Keys are either the caller's pointers or
// private copies owned by the map.
template <class TVAL>
class NiTStringMap : public NiTMap<const char*, TVAL> {
public:
    using Item = typename NiTMap<const char*, TVAL>::Item;

    enum CaseMode : unsigned int {
        EXACT = 0,            // byte-wise equal
        CASE_INSENSITIVE = 1, // equal ignoring ASCII case
        PATH = 2,             // equal ignoring ASCII case, '/' and '\' alike
    };

    explicit NiTStringMap(unsigned int hashSize = 37, bool copyKeys = true, unsigned int caseMode = EXACT)
        : NiTMap<const char*, TVAL>(hashSize), m_bCopyKeys(copyKeys), m_uiCaseMode(caseMode)
    {
    }
    ~NiTStringMap() override { this->RemoveAll(); }

    bool GetCopyKeys() const { return m_bCopyKeys; }
    unsigned int GetCaseMode() const { return m_uiCaseMode; }

protected:
    unsigned int KeyToHashIndex(const char* key) const override;
    bool IsKeysEqual(const char* key1, const char* key2) const override;
    void SetValue(Item* item, const char* key, const TVAL& val) override;
    void ClearValue(Item* item) override;

    bool m_bCopyKeys;
    unsigned int m_uiCaseMode;
};

namespace NiTStringMapDetail {

inline unsigned char Lower(unsigned char c) { return VoskFoldLower(c); }

// Path equality folds case and treats both separators alike; its hash only maps
// '/' to '\', so paths agree in case wherever they must meet in one bucket.
inline unsigned char PathFold(unsigned char c) { return c == '/' ? '\\' : Lower(c); }

inline unsigned int Hash(const char* key, unsigned int mode)
{
    unsigned int h = 0;
    if (!key)
        return 0;
    for (const char* p = key; *p; ++p) {
        unsigned int c;
        if (mode == 1)
            c = Lower(static_cast<unsigned char>(*p));
        else if (mode == 2)
            c = *p == '/' ? '\\' : static_cast<unsigned char>(*p);
        else
            c = static_cast<unsigned int>(static_cast<int>(static_cast<signed char>(*p)));
        h = h * 33 + c;
    }
    return h;
}

inline bool Equal(const char* a, const char* b, unsigned int mode)
{
    if (!a || !b)
        return a == b;
    if (mode == 0)
        return std::strcmp(a, b) == 0;
    for (;; ++a, ++b) {
        unsigned char ca = static_cast<unsigned char>(*a);
        unsigned char cb = static_cast<unsigned char>(*b);
        if (mode == 2) {
            ca = PathFold(ca);
            cb = PathFold(cb);
        } else {
            ca = Lower(ca);
            cb = Lower(cb);
        }
        if (ca != cb)
            return false;
        if (ca == 0)
            return true;
    }
}

} // namespace NiTStringMapDetail

template <class TVAL>
unsigned int NiTStringMap<TVAL>::KeyToHashIndex(const char* key) const
{
    return NiTStringMapDetail::Hash(key, m_uiCaseMode) % this->m_uiHashSize;
}

template <class TVAL>
bool NiTStringMap<TVAL>::IsKeysEqual(const char* key1, const char* key2) const
{
    return NiTStringMapDetail::Equal(key1, key2, m_uiCaseMode);
}

template <class TVAL>
void NiTStringMap<TVAL>::SetValue(Item* item, const char* key, const TVAL& val)
{
    item->m_key = m_bCopyKeys && key ? NiCopyText(key) : key;
    item->m_val = val;
}

template <class TVAL>
void NiTStringMap<TVAL>::ClearValue(Item* item)
{
    if (m_bCopyKeys) {
        delete[] const_cast<char*>(item->m_key);
        item->m_key = nullptr;
    }
    NiTMap<const char*, TVAL>::ClearValue(item);
}
