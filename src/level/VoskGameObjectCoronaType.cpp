// Corona type: registry lookup (see VoskGameObjectCoronaType.h).
#include "level/VoskGameObjectCoronaType.h"

#include "level/VoskGameLevel.h"

// Gives a type the name "Corona" and looks that name up in a level; both literals must agree, and
// a null level yields null.
CVoskGameObjectCoronaType::CVoskGameObjectCoronaType() : CVoskGameObjectType(VoskString("Corona")) {}

CVoskGameObjectCoronaType::~CVoskGameObjectCoronaType() = default;

CVoskGameObjectType* CVoskGameObjectCoronaType::FindInLevel(const CVoskGameLevel* level)
{
    return level ? level->FindType(VoskString("Corona")) : nullptr;
}
