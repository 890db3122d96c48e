// The texture precache hook (see NiTexturePrecache.h).
#include "engine/core/NiTexturePrecache.h"

namespace {

NiTexturePrecacheFunction s_pfnPrecache = nullptr;

} // namespace

void NiSetTexturePrecacheFunction(NiTexturePrecacheFunction function) { s_pfnPrecache = function; }

NiTexturePrecacheFunction NiGetTexturePrecacheFunction() { return s_pfnPrecache; }
