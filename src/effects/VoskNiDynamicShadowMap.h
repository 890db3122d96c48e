// Shadow maps: the silhouette of an object seen from a light, in a small
// texture laid onto the world as a projected texture (mode 0) or as one
// multiplying quad on the ground plane (mode 1). The real map fills its
// texture by rendering the caster into a render target through the master
// property accumulator, or, without one, by its software fill. Real maps
// belong to the lighting manager's pool.
#pragma once

#include "effects/VoskNiDynamicShadow.h"
#include "effects/VoskShadowMapRaster.h"
#include "foundation/VoskRC.h"
#include "level/VoskGameLevelVizMgr.h"

class MasterPropertyAccumulator;
class NiCamera;
class NiNode;
class NiPixelData;
class NiRenderer;
class NiTexture;
class NiTextureEffect;
class NiTriStrip;

class CVoskNiDynamicShadowMap : public CVoskNiDynamicShadow {
public:
    static constexpr std::uint32_t kMaxReceivers = 16;

    explicit CVoskNiDynamicShadowMap(CVoskGameObject* owner);
    ~CVoskNiDynamicShadowMap() override;

    // Takes the effect off last frame's receivers and hides the quad; then,
    // while enabled, renders the texture (mode 0) or shows and places the quad.
    void Update(float delta) override;
    void SetVisible(bool visible) override;
    void Hide() override;
    virtual void RenderDynamicTexture() = 0;
    virtual void RenderQuad() = 0;

    NiTextureEffect* GetEffect() const { return m_spEffect; }
    NiTriStrip* GetQuad() const { return m_spQuad; }
    NiNode* GetQuadNode() const { return m_spQuadNode; }
    NiTexture* GetTexture() const { return m_spTexture; }
    // Lists a node the effect was added to (the visibility manager does).
    bool AddReceiver(NiNode* node);

protected:
    void DetachFromReceivers();

    NiPointer<NiTextureEffect> m_spEffect;
    NiPointer<NiTriStrip> m_spQuad;
    NiPointer<NiNode> m_spQuadNode;
    NiPointer<NiTexture> m_spTexture;
    NiPointer<NiNode> m_aspReceivers[kMaxReceivers];
};

class CVoskNiRealDynamicShadowMap : public CVoskNiDynamicShadowMap {
public:
    // With a renderer that can make a render target of the size the caster
    // is rendered into it; otherwise the software fill is used.
    CVoskNiRealDynamicShadowMap(std::int32_t width, std::int32_t height, NiRenderer* renderer,
                                CVoskGameObject* owner);
    ~CVoskNiRealDynamicShadowMap() override;

    void RenderDynamicTexture() override;
    void RenderQuad() override;

    // Lets the lighting manager's pool make real maps.
    static void InstallMaker();
    // Tests switch render targets off to exercise the software fill.
    static void SetRenderTargetsAllowed(bool allowed);

    bool HasRenderTarget() const { return m_bHasRenderTarget; }
    NiPixelData* GetPixelData() const { return m_spPixelData; }
    const CVoskShadowLightFrame& GetFrame() const { return m_kFrame; }
    NiCamera* GetCamera() const { return m_spCamera; }

private:
    void ComputeFrame();
    void FillTexture();
    void RenderIntoTarget();

    bool m_bHasRenderTarget = false;
    NiPointer<NiCamera> m_spCamera;
    NiPointer<NiPixelData> m_spPixelData;
    CVoskGameLevelVizMgr::CEffectCone* m_pkCone = nullptr;
    NiPointer<MasterPropertyAccumulator> m_spAccumulator;
    std::int32_t m_iWidth;
    std::int32_t m_iHeight;
    CVoskShadowLightFrame m_kFrame;
    NiPointer<NiRenderer> m_spRenderer;
    // Holds the manager that holds the cone, so the cone is destroyed by it.
    CVoskRCPtr<CVoskGameLevelVizMgr> m_spVizMgr;
};
