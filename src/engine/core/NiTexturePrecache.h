// The application's texture precache pass, which the scene-file stream runs
// after every load; it returns the number of textures that failed. The engine
// calls whatever the application installs (nothing by default).
#pragma once

using NiTexturePrecacheFunction = unsigned int (*)();
void NiSetTexturePrecacheFunction(NiTexturePrecacheFunction function);
NiTexturePrecacheFunction NiGetTexturePrecacheFunction();
