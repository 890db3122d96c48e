// Process-wide engine-layer services.
#include "app/frame/VoskNiEngineServices.h"

namespace {
// Not owned: Set overwrites the pointer without deleting the previous provider, and Get may return
// null.
CVoskNiEngineServices* s_pkServices = nullptr;
}

CVoskNiEngineServices* CVoskNiEngineServices::Get() { return s_pkServices; }

void CVoskNiEngineServices::Set(CVoskNiEngineServices* services) { s_pkServices = services; }
