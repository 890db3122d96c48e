// String pool (see VoskStringPool.h).
#include "foundation/VoskStringPool.h"

#include <cstring>

namespace {

// The order of VoskCompareStrings, without taking a share of the element per probe.
std::int32_t CompareStored(const VoskString& element, const VoskString& key)
{
    int na = element.GetLength();
    int nb = key.GetLength();
    int r = std::memcmp(element.GetChars(), key.GetChars(), static_cast<std::size_t>(na < nb ? na : nb));
    if (r == 0)
        r = na - nb;
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

} // namespace

CVoskStringPool::CVoskStringPool() : m_strings(&CompareStored, false, true) {}

CVoskStringPool::~CVoskStringPool() = default;

VoskString* CVoskStringPool::Add(const VoskString& text)
{
    bool found = false;
    std::int32_t index = m_strings.Find(text, &found);
    if (!found && !m_strings.InsertAt(static_cast<std::uint32_t>(index), 1, text))
        return nullptr;
    return &m_strings[static_cast<std::uint32_t>(index)];
}
