// Corona type: registry lookup (see VoskGameObjectCoronaType.h).
#include "level/VoskGameObjectCoronaType.h"

#include "level/VoskGameLevel.h"

CVoskGameObjectCoronaType::CVoskGameObjectCoronaType() : CVoskGameObjectType(VoskString("Corona")) {}

CVoskGameObjectCoronaType::~CVoskGameObjectCoronaType() = default;

CVoskGameObjectType* CVoskGameObjectCoronaType::FindInLevel(const CVoskGameLevel* level)
{
    if (!level)
        return nullptr;
    const CVoskGameLevel::TypeRegistry& types = level->GetTypeRegistry();
    if (types.IsEmpty())
        return nullptr;
    const VoskString key("Corona");
    bool found = false;
    const std::int32_t at = VoskSortedDetail::Search(
        static_cast<std::int32_t>(types.GetSize()), types.IsDescending() ? 1 : -1,
        [&](std::int32_t i) {
            return CVoskGameLevel::CompareTypeName(types[static_cast<std::uint32_t>(i)], key);
        },
        &found);
    return found ? types[static_cast<std::uint32_t>(at)] : nullptr;
}
