// The engine's abstract renderer: the process-wide list of live renderers, the
// draw state that geometry sets before each draw (property state, effect state
// and the accumulator that may defer it), and the operations through which the
// scene graph, geometry, images and textures reach a renderer.
#pragma once

#include "engine/core/NiObject.h"

#include <cstdint>

class NiAccumulator;
class NiBltSource;
class NiBound;
class NiDynamicEffect;
class NiDynamicEffectState;
class NiGeometry;
class NiGeometryData;
class NiLinesData;
class NiMaterialProperty;
class NiPalette;
class NiPropertyState;
class NiRenderedTexture;
class NiRenderer;
class NiSkinInstance;
class NiSkinPartition;
class NiSourceTexture;
class NiTexture;
class NiTransform;
class NiTrianglesData;
class NiTriShapeData;
class NiTriStripData;
class NiTriStripsData;

// One node of the renderer list.
struct NiRendererListNode {
    NiRenderer* m_pkRenderer;
    NiRendererListNode* m_pkNext;
};

class NiRenderer : public NiObject {
public:
    NiDeclareTypeRecord

        ~NiRenderer() override;

    void AppendDebugStrings(NiTArray<char*>& strings) const override;

    // Purge notices: the object is being destroyed and the renderer drops
    // whatever it keeps for it. Objects it never saw are tolerated.
    virtual void PurgeMaterial(NiMaterialProperty* material);
    virtual void PurgeLight(NiDynamicEffect* effect);
    virtual void PurgeGeometryData(NiGeometryData* data);
    virtual void PurgeSkinPartition(NiSkinPartition* partition);
    virtual void PurgeTexture(NiTexture* texture);
    virtual void PurgeAllTextures(std::uint32_t flags);

    // Marks the geometry's data as kept by the renderer: its positions are
    // withheld from the CPU side from now on. False.
    virtual bool MarkGeometryChanged(NiGeometry* geometry, std::uint32_t a, std::uint32_t b, std::uint32_t c,
                                     std::uint32_t d);

    // Renderer-side records of textures, palettes and blit sources; true when
    // the record exists afterwards.
    virtual bool CreateSourceTextureData(NiSourceTexture* texture);
    virtual bool CreateRenderedTextureData(NiRenderedTexture* texture);
    virtual void CreatePaletteData(NiPalette* palette) = 0;
    virtual bool CreateBltSourceData(NiBltSource* source);

    // The frustum planes the next draw may cross (six-bit mask).
    virtual bool SetClipPlaneHint(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t planeMask);

    // Draw the data with the current property and effect states.
    virtual void DrawTriShape(NiTriShapeData* data, NiSkinInstance* skin, const NiTransform& world,
                              const NiBound& worldBound);
    virtual void DrawTriStrips(NiTriStripsData* data, NiSkinInstance* skin, const NiTransform& world,
                               const NiBound& worldBound);
    virtual void DrawTriangles(NiTrianglesData* data, const NiTransform& world, const NiBound& worldBound);
    virtual void DrawTriStrip(NiTriStripData* data, const NiTransform& world, const NiBound& worldBound);
    virtual void DrawLines(NiLinesData* data, const NiTransform& world, const NiBound& worldBound);

    // Draw state, set by geometry before each draw. A null accumulator means
    // that geometry draws at once.
    NiPropertyState* GetPropertyState() const { return m_spPropertyState; }
    void SetPropertyState(NiPropertyState* state);
    NiDynamicEffectState* GetEffectState() const { return m_spEffectState; }
    void SetEffectState(NiDynamicEffectState* state);
    NiAccumulator* GetAccumulator() const { return m_spAccumulator; }
    void SetAccumulator(NiAccumulator* accumulator);

    // Head of the list of live renderers, oldest first; walks stop at the end
    // or at a node without a renderer.
    static NiRendererListNode* GetListHead() { return ms_pkListHead; }

protected:
    // A renderer joins the list when it is constructed.
    NiRenderer();

private:
    NiPointer<NiAccumulator> m_spAccumulator;
    NiPointer<NiPropertyState> m_spPropertyState;
    NiPointer<NiDynamicEffectState> m_spEffectState;

    static NiRendererListNode* ms_pkListHead;
};
