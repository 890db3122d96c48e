// String pool (see VoskStringPool.h).
#include "foundation/VoskStringPool.h"

namespace {

std::int32_t CompareStored(const VoskString& element, const VoskString& key)
{
    return VoskCompareStrings(element, key);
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
