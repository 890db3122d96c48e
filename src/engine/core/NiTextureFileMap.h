// The texture file-name map shared by every scene file: a texture read under a
// file name is found again by that name, compared as a path (case and separator
// ignored), so scene files that name one image share one texture.
#pragma once

#include "engine/core/NiRefObject.h"
#include "engine/core/NiTMap.h"

class NiTexture;

// The map, made on first use and deleted at exit.
NiTStringMap<NiPointer<NiTexture>>* NiGetTextureFileMap();
void NiSetTextureFile(const char* fileName, NiTexture* texture);
NiTexture* NiFindTextureFile(const char* fileName);
// Removes the entries no one but the map holds, or every entry.
void NiPurgeTextureFileMap(bool all);
