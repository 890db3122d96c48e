// Game level: type registry (see VoskGameLevel.h).
#include "level/VoskGameLevel.h"

#include "foundation/VoskCompare.h"
#include "level/VoskGameObjectType.h"

namespace {

std::int32_t CompareTypes(CVoskGameObjectType* const& element, CVoskGameObjectType* const& key)
{
    return CVoskGameLevel::CompareTypeName(element, key->GetName());
}

} // namespace

std::int32_t CVoskGameLevel::CompareTypeName(const CVoskGameObjectType* element, const VoskString& key)
{
    const VoskString& name = element->GetName();
    return VoskCompareCounted(name.GetChars(), name.GetLength(), key.GetChars(), key.GetLength(), 0);
}

CVoskGameLevel::CVoskGameLevel() : m_types(&CompareTypes, false, true) {}

CVoskGameLevel::~CVoskGameLevel() = default;

void CVoskGameLevel::RegisterGameObjectType(CVoskGameObjectType* type)
{
    if (!type)
        return;
    m_types.Add(type);
    type->SetLevel(this);
}
