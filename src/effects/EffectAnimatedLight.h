// The animated light effect: switches and dims the lights and projected
// textures below its node (or a target node) by two keyed animations, binds
// them to the nodes they light, and with "AutoUpdate" lets the visibility
// manager follow each with an effect cone. It is not bound to its node.
#pragma once

#include "effects/Effect.h"
#include "engine/scene/NiLight.h"
#include "engine/scene/NiTextureEffect.h"
#include "level/VoskGameLevelVizMgr.h"
#include "level/VoskGameObjectAnimationPropertyFloatData.h"

#include <cstdint>

// The owner a light's effect cone carries: the light or projected texture it
// stands for.
class CEffectConeSource : public CVoskRC {
public:
    explicit CEffectConeSource(NiDynamicEffect* effect) : m_spEffect(effect) {}
    NiDynamicEffect* GetEffect() const { return m_spEffect; }

private:
    NiPointer<NiDynamicEffect> m_spEffect;
};

class CEffectAnimatedLight : public CEffect {
public:
    // An enable value above this switches the lights on.
    static constexpr float kOnThreshold = 0.001f;
    // "AffectedNode%d" keys are read until this many indices were missing.
    static constexpr std::int32_t kMaxMissingAffectedNodes = 10;

    using CEffect::CEffect;
    ~CEffectAnimatedLight() override;

    void Update(const CVoskGameFrameContext& context) override;
    void OnVizMgrAttached() override;
    void OnVizMgrDetached() override;
    bool NeedsUpdate() const override;
    virtual void SetLightsOn(bool on);

    // The type's steps: animations, lights, affected nodes, cones' settings.
    void Setup(NiAVObject* node, CVoskIniFile* ini);

    std::uint32_t GetLightCount() const { return m_aLights.GetSize(); }
    NiLight* GetLight(std::uint32_t i) const { return m_aLights[i]; }
    std::uint32_t GetTextureEffectCount() const { return m_aTextureEffects.GetSize(); }
    NiTextureEffect* GetTextureEffect(std::uint32_t i) const { return m_aTextureEffects[i]; }
    std::uint32_t GetConeCount() const { return m_aCones.GetSize(); }
    CVoskGameLevelVizMgr::CEffectCone* GetCone(std::uint32_t i) const { return m_aCones[i].Get(); }
    bool IsAutoUpdate() const { return m_ucAutoUpdate != 0; }
    float GetAutoUpdateRadius() const { return m_fAutoUpdateRadius; }
    CVoskGameObjectFloatAnimationProperty* GetEnableAnimation() const { return m_spEnable.Get(); }
    CVoskGameObjectFloatAnimationProperty* GetDimmerAnimation() const { return m_spDimmer.Get(); }

private:
    void CollectBelow(NiAVObject* start);
    void BindAffectedNode(NiAVObject* effectNode, const VoskString& reference);
    void ApplyAnimations();
    void UpdateCones();

    std::uint8_t m_ucAutoUpdate = 0;
    float m_fAutoUpdateRadius = 0.0f;
    CVoskRCPtr<CVoskGameObjectFloatAnimationProperty> m_spEnable;
    CVoskRCPtr<CVoskGameObjectFloatAnimationProperty> m_spDimmer;
    CVoskArray<NiPointer<NiLight>> m_aLights;
    CVoskArray<NiPointer<NiTextureEffect>> m_aTextureEffects;
    CVoskArray<CVoskRCPtr<CVoskGameLevelVizMgr::CEffectCone>> m_aCones;
};

class CEffectAnimatedLightType : public CEffectType {
public:
    CEffectAnimatedLightType() : CEffectType("EffectAnimatedLight", "EffectAnimatedLight%d", false) {}
    CVoskGameObject* NewObject(const VoskString& name) override;
    void DescribeSettings(CVoskIniFile* templateFile) override;
    const char* GetClassName() const override { return "CEffectAnimatedLightType"; }

protected:
    bool CreateOwnParts(CEffect* effect, NiAVObject* node, CVoskIniFile* ini, CVoskGameLevel* level,
                        CApplication* application) override;
};
