// The kind of a game object: the factory that a level registers under the
// type's name. Only the name and the level link live here so far; the object
// protocol comes with the game objects.
#pragma once

#include "foundation/VoskObject.h"
#include "foundation/VoskString.h"

class CVoskGameLevel;

class CVoskGameObjectType : public CVoskObjectNoCopy {
public:
    explicit CVoskGameObjectType(const VoskString& name) : m_name(name) {}
    virtual ~CVoskGameObjectType();

    // The name under which the type is registered, as [General] "Type" names it.
    const VoskString& GetName() const { return m_name; }
    CVoskGameLevel* GetLevel() const { return m_pLevel; }
    void SetLevel(CVoskGameLevel* level) { m_pLevel = level; }

private:
    VoskString m_name;
    CVoskGameLevel* m_pLevel = nullptr;
};
