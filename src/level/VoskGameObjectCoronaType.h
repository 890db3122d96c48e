// The type of corona game objects, registered under the name "Corona". Only the
// registry lookup lives here so far; object creation comes with the corona code.
#pragma once

#include "level/VoskGameObjectType.h"

class CVoskGameLevel;

class CVoskGameObjectCoronaType : public CVoskGameObjectType {
public:
    CVoskGameObjectCoronaType();
    ~CVoskGameObjectCoronaType() override;

    // The type registered as "Corona" (any letter case) in the level, or null.
    static CVoskGameObjectType* FindInLevel(const CVoskGameLevel* level);
};
