// Rendered textures: power-of-two render targets made by one renderer.
#include "engine/texture/NiRenderedTexture.h"

#include "engine/render/NiRenderer.h"

// Builds a texture of fixed size and has the given renderer make its target before the caller sees
// it, so a returned texture has passed both the size check and the renderer's creation step.
NiImplementTypeRecord(NiRenderedTexture, NiTexture);
NiImplementTypeRecord(NiRenderedCubeMap, NiRenderedTexture);

namespace {

// Subtracting 1 flips the lowest set bit and those below it: 64 & 63 is 0, but 96 & 95 is 64. Zero
// would pass that test, so it is excluded first.
bool IsPowerOfTwo(unsigned int value) { return value != 0 && (value & (value - 1)) == 0; }

} // namespace

NiRenderedTexture::NiRenderedTexture(unsigned int width, unsigned int height,
                                     const FormatPreferences& preferences)
    : NiTexture(preferences), m_uiWidth(width), m_uiHeight(height)
{
}

NiRenderedTexture::~NiRenderedTexture() = default;

NiPointer<NiRenderedTexture> NiRenderedTexture::Create(unsigned int width, unsigned int height,
                                                       NiRenderer* renderer,
                                                       const FormatPreferences& preferences)
{
    if (!renderer || !IsPowerOfTwo(width) || !IsPowerOfTwo(height))
        return nullptr;
    NiPointer<NiRenderedTexture> texture = new NiRenderedTexture(width, height, preferences);
    // On failure the local pointer lets go of the new texture, and the caller gets null.
    if (!renderer->CreateRenderedTextureData(texture))
        return nullptr;
    return texture;
}
