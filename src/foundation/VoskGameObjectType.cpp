// Game-object types (see VoskGameObjectType.h).
#include "foundation/VoskGameObjectType.h"

CVoskGameObjectType::~CVoskGameObjectType() = default;
