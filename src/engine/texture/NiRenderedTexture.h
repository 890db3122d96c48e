// Rendered textures: render targets of a power-of-two size that a renderer
// draws into and then samples like any texture.
#pragma once

#include "engine/texture/NiTexture.h"

class NiRenderedTexture : public NiTexture {
public:
    NiDeclareTypeRecord

        // A target of this size for the renderer; null for a null renderer, a
        // side that is 0 or not a power of two, or when the renderer cannot make it.
        static NiPointer<NiRenderedTexture>
        Create(unsigned int width, unsigned int height, NiRenderer* renderer,
               const FormatPreferences& preferences = FormatPreferences());

    ~NiRenderedTexture() override;

    unsigned int GetWidth() const override { return m_uiWidth; }
    unsigned int GetHeight() const override { return m_uiHeight; }

protected:
    NiRenderedTexture(unsigned int width, unsigned int height, const FormatPreferences& preferences);

    unsigned int m_uiWidth;
    unsigned int m_uiHeight;
};

// Cube-map kind known only by its type record.
class NiRenderedCubeMap : public NiRenderedTexture {
public:
    NiDeclareTypeRecord

        private : NiRenderedCubeMap() = delete;
};
