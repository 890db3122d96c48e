// A renderer's copy of a blit source: the image converted to the window's
// pixel format in a system-memory surface, ready to be copied into the back
// buffer unchanged.
#pragma once

#include "engine/texture/NiBltSource.h"
#include "platform/gfx/GfxDevice.h"

class NiDX7Renderer;

class NiDX7BltData : public NiBltSource::RendererData {
public:
    // Links itself into the source's records and builds the surface. A failed
    // build leaves no surface: the source is then never drawn.
    NiDX7BltData(NiBltSource* source, NiDX7Renderer* renderer);
    ~NiDX7BltData() override;

    unsigned int GetWidth() const override { return m_uiWidth; }
    unsigned int GetHeight() const override { return m_uiHeight; }
    gfx::Surface* GetSurface() const { return m_pkSurface; }

private:
    gfx::Surface* m_pkSurface = nullptr;
    unsigned int m_uiWidth = 0;
    unsigned int m_uiHeight = 0;
};
