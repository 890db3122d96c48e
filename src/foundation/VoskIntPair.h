// Named integers and named lists of them, which translate between ids and the
// words that name them (play modes, roles, input actions and the like).
#pragma once

#include "foundation/VoskArray.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskString.h"

#include <cstdint>

class CVoskIntPair : public CVoskRC {
public:
    CVoskIntPair(const VoskString& name, std::int32_t id) : m_strName(name), m_iId(id) {}
    ~CVoskIntPair() override;

    const VoskString& GetName() const { return m_strName; }
    std::int32_t GetId() const { return m_iId; }

private:
    VoskString m_strName;
    std::int32_t m_iId;
};

// Pairs in the order they were added; ids need not be contiguous nor unique.
class CVoskIntPairList : public CVoskRC {
public:
    using PairArray = CVoskArray<CVoskRCPtr<CVoskIntPair>>;

    explicit CVoskIntPairList(const VoskString& name) : m_strName(name) {}
    ~CVoskIntPairList() override;

    // Appends a counted pointer to the pair (null is stored as null). False when the
    // list is full (65,535 pairs) or out of memory; in the latter case a pair that
    // nobody else references is released with the failed slot.
    bool Add(CVoskIntPair* pair);

    // Index of the first pair with this id, -1 when there is none.
    std::int32_t FindIndexById(std::int32_t id) const;
    // Index of the first pair whose name equals name ignoring ASCII case, -1 when
    // there is none.
    std::int32_t FindIndexByName(const char* name) const;

    const VoskString& GetName() const { return m_strName; }
    std::uint32_t GetSize() const { return m_pairs.GetSize(); }
    // No range test: the caller keeps index below the size.
    CVoskIntPair* GetAt(std::uint32_t index) const { return m_pairs[index].Get(); }
    // For iteration with CVoskArrayIterator.
    const PairArray& GetPairs() const { return m_pairs; }

private:
    VoskString m_strName;
    PairArray m_pairs;
};
