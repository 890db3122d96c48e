// Named integer pairs and their lists (see VoskIntPair.h).
#include "foundation/VoskIntPair.h"

#include "foundation/VoskCompare.h"

CVoskIntPair::~CVoskIntPair() = default;

CVoskIntPairList::~CVoskIntPairList() { m_pairs.RemoveAll(true); }

bool CVoskIntPairList::Add(CVoskIntPair* pair)
{
    // A full list refuses before taking a reference, so the caller keeps the pair.
    if (m_pairs.GetSize() >= PairArray::kMaxCount)
        return false;
    return m_pairs.Add(CVoskRCPtr<CVoskIntPair>(pair)) != nullptr;
}

std::int32_t CVoskIntPairList::FindIndexById(std::int32_t id) const
{
    for (std::uint32_t i = 0; i < m_pairs.GetSize(); ++i) {
        const CVoskIntPair* pair = m_pairs[i].Get();
        if (pair && pair->GetId() == id)
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

std::int32_t CVoskIntPairList::FindIndexByName(const char* name) const
{
    for (std::uint32_t i = 0; i < m_pairs.GetSize(); ++i) {
        const CVoskIntPair* pair = m_pairs[i].Get();
        if (pair && VoskCompareText(pair->GetName().GetChars(), name, 0) == 0)
            return static_cast<std::int32_t>(i);
    }
    return -1;
}
