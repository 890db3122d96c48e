// A renderer for tests that draws nothing: every operation a device must
// provide answers neutrally (false, 0, null), so a test double overrides only
// the operations it records.
#pragma once

#include "engine/render/NiRenderer.h"

// Doubles derive from this class and override just what a test watches. The answers fall into two
// groups: the frame calls (render target, clear, present, clear colour) report success, while the
// resource calls (texture formats, precaching, renderer data) report failure or null. Nothing is
// stored, so a value given to a setter does not come back from its getter.
class StubRenderer : public NiRenderer {
public:
    const char* GetDeviceName() const override { return "stub"; }
    std::uint32_t GetFlags() const override { return 0; }
    const NiPixelFormat* FindTextureFormat(const NiTexture::FormatPreferences&) override { return nullptr; }
    bool SetRenderTarget(NiRenderedTexture*) override { return true; }
    bool PresentFrame() override { return true; }
    bool ClearBuffers(const NiRect<float>*, std::uint32_t) override { return true; }
    // A size of 0 by 0 gives no usable aspect ratio; a double whose test computes one overrides
    // both getters.
    unsigned int GetScreenWidth() const override { return 0; }
    unsigned int GetScreenHeight() const override { return 0; }
    unsigned int GetColorDepth() const override { return 0; }
    // No pixel data is allocated, so the caller gets nothing to read or free.
    NiPixelData* CaptureScreenRect(const NiRect<int>*) override { return nullptr; }
    void DrawBlitSource(NiBltSource*, const NiRect<int>*, unsigned int, unsigned int) override {}
    bool SetClearColor(const NiColor&) override { return true; }
    bool PrecacheTexture(NiTexture*, bool, bool) override { return false; }
    void PurgeAllTextures(std::uint32_t) override {}
    void PurgeTexture(NiTexture*) override {}
    bool SetTextureManagerMode(std::uint32_t) override { return false; }
    std::uint32_t GetTextureManagerMode() const override { return 0; }
    // The view is dropped, not kept for the draw calls; a double that checks the camera has to
    // store these arguments itself.
    void SetCameraView(const NiPoint3&, const NiPoint3&, const NiPoint3&, const NiPoint3&, const NiFrustum&,
                       const NiRect<float>&) override
    {
    }
    void DrawTriShape(NiTriShapeData*, NiSkinInstance*, const NiTransform&, const NiBound&) override {}
    void DrawTriangles(NiTrianglesData*, const NiTransform&, const NiBound&) override {}
    void DrawTriStrip(NiTriStripData*, const NiTransform&, const NiBound&) override {}
    void DrawTriStrips(NiTriStripsData*, NiSkinInstance*, const NiTransform&, const NiBound&) override {}
    void DrawParticles(NiParticlesData*, const NiTransform&, const NiBound&) override {}
    void DrawLines(NiLinesData*, const NiTransform&, const NiBound&) override {}
    void DrawScreenPolygon(NiScreenPolygon*) override {}
    void DrawScreenTexture(NiScreenTexture*) override {}
    bool SetClipPlaneHint(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) override
    {
        return false;
    }
    bool CreateSourceTextureData(NiSourceTexture*) override { return false; }
    bool CreateRenderedTextureData(NiRenderedTexture*) override { return false; }
    // The stub attaches no renderer data, which null here and false from the two calls above
    // report.
    NiPalette::RendererData* CreatePaletteData(NiPalette*) override { return nullptr; }
    unsigned int GetCachedGeometrySize(NiGeometryData*) override { return 0; }
    std::uint32_t ReservedE(std::uint32_t) override { return 0; }
};
