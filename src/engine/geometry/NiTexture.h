// Textures: named engine objects that renderers draw with. Scene files share
// them by file name through the stream's texture file-name map.
#pragma once

#include "engine/core/NiObjectNET.h"

class NiTexture : public NiObjectNET {
protected:
    NiTexture() = default;
};
