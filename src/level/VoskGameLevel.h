// The game level: the registry of game-object types by name. Only the type
// registry lives here so far; objects, lists and the physics world come with
// the level code.
#pragma once

#include "foundation/VoskRC.h"
#include "foundation/VoskSortedArray.h"
#include "foundation/VoskString.h"

#include <cstdint>

class CVoskGameObjectType;

class CVoskGameLevel : public CVoskRC {
public:
    using TypeRegistry = CVoskSortedArray<CVoskGameObjectType*>;

    CVoskGameLevel();
    ~CVoskGameLevel() override;

    // Enters the type at its place by name (ASCII case ignored) unless a type of
    // that name is registered already; in every case the type's level becomes
    // this level. The level does not own its types.
    void RegisterGameObjectType(CVoskGameObjectType* type);

    const TypeRegistry& GetTypeRegistry() const { return m_types; }

    // The registry's order: the element type's name against a name key.
    static std::int32_t CompareTypeName(const CVoskGameObjectType* element, const VoskString& key);

private:
    TypeRegistry m_types; // ascending, unique
};
