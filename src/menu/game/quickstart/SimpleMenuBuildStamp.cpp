// The build stamp (see SimpleMenuBuildStamp.h). Kept alone in its file (and
// compiled apart from batches): only this file changes with every build.
#include "menu/game/quickstart/SimpleMenuBuildStamp.h"

const char* SimpleMenuBuildDate() { return __DATE__; }
const char* SimpleMenuBuildTime() { return __TIME__; }
