// What the engine layer's fonts, texts and screen pictures need of the
// application: data paths by kind, the texture cache and the renderer. The
// application registers itself as the process-wide provider while it lives.
#pragma once

#include "foundation/VoskString.h"

class CVoskNiTextureCache;
class NiRenderer;

class CVoskNiEngineServices {
public:
    virtual ~CVoskNiEngineServices() = default;

    // The path of a data file of a kind ("ini", "bitmaps", "nif", ...).
    virtual VoskString ResolvePath(const char* name, const char* kind) = 0;
    // The texture cache fonts load their glyph textures through; may be null.
    virtual CVoskNiTextureCache* GetTextureCache() = 0;
    // The renderer new text and picture cameras draw with; may be null.
    virtual NiRenderer* GetRenderer() = 0;

    // The registered provider, or null. A provider unregisters itself (null)
    // before it is destroyed.
    static CVoskNiEngineServices* Get();
    static void Set(CVoskNiEngineServices* services);
};
