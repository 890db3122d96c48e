// Game-object types (see VoskGameObjectType.h).
#include "level/VoskGameObjectType.h"

CVoskGameObjectType::~CVoskGameObjectType() = default;
