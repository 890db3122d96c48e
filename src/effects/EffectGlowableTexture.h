// The glowable texture effect: switches the glow textures of the geometry
// below its node (or a target node), the way lit windows and signs glow, by a
// keyed animation or by events. Geometry below a child node that names a type
// of its own belongs to that object and is left alone.
#pragma once

#include "effects/Effect.h"
#include "effects/GlowableObjectInterface.h"
#include "level/VoskGameObjectAnimationPropertyFloatData.h"

#include <cstdint>

class CEffectGlowableTexture : public CEffect {
public:
    // An animation value above this switches the glow on (the value itself is off).
    static constexpr float kOnThreshold = 0.45f;

    using CEffect::CEffect;
    ~CEffectGlowableTexture() override;

    void Update(const CVoskGameFrameContext& context) override;
    void HandleEvent(CVoskGameObject* sender, const VoskString& event) override;
    bool NeedsUpdate() const override;

    void Setup(NiAVObject* node, CVoskIniFile* ini);

    std::uint32_t GetGlowableCount() const { return m_aGlowables.GetSize(); }
    CGlowableObjectInterface* GetGlowable(std::uint32_t i) const { return m_aGlowables[i].Get(); }
    CVoskGameObjectFloatAnimationProperty* GetGlowAnimation() const { return m_spGlow.Get(); }

private:
    void CollectBelow(NiAVObject* start);
    void SetAllOn(bool on);

    CVoskRCPtr<CVoskGameObjectFloatAnimationProperty> m_spGlow;
    CVoskArray<CVoskRCPtr<CGlowableObjectInterface>> m_aGlowables;
};

class CEffectGlowableTextureType : public CEffectType {
public:
    CEffectGlowableTextureType() : CEffectType("EffectGlowableTexture", "EffectGlowableTexture%d", true) {}
    CVoskGameObject* NewObject(const VoskString& name) override;
    void DescribeSettings(CVoskIniFile* templateFile) override;
    const char* GetClassName() const override { return "CEffectGlowableTextureType"; }

protected:
    bool CreateOwnParts(CEffect* effect, NiAVObject* node, CVoskIniFile* ini, CVoskGameLevel* level,
                        CApplication* application) override;
};
