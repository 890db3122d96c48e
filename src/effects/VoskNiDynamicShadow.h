// Base of the dynamic shadow kinds (projected quad, shadow maps, volume): the
// owning game object, the caster node, the light position, the ground plane,
// the opacity factors and the fade machine every kind runs (off, fading in,
// on, fading out). A shadow map in state off belongs to the lighting
// manager's pool again.
#pragma once

#include "engine/core/NiColor.h"
#include "engine/core/NiPlane.h"
#include "engine/core/NiPoint3.h"
#include "engine/core/NiRefObject.h"
#include "foundation/VoskObject.h"
#include "level/VoskWeakHandle.h"

#include <cstdint>

class CVoskGameObject;
class CVoskNiRuntimeLightingManager;
class NiAVObject;

class CVoskNiDynamicShadow : public CVoskObjectVirtualNoCopy {
public:
    enum State : std::uint32_t {
        STATE_OFF = 0,
        STATE_FADING_IN = 1,
        STATE_ON = 2,
        STATE_FADING_OUT = 3,
    };
    // Shadow maps: drawn into a texture of their own, or a textured quad.
    enum Mode : std::uint32_t {
        MODE_DYNAMIC_TEXTURE = 0,
        MODE_TEXTURED_QUAD = 1,
    };

    // The owner (may be null) is held weakly: it reads null once the object
    // is gone, and the shadow never keeps it alive.
    explicit CVoskNiDynamicShadow(CVoskGameObject* owner);
    ~CVoskNiDynamicShadow() override;

    // Per kind: rebuild and place the shadow for the frame.
    virtual void Update(float delta) = 0;
    virtual void SetVisible(bool) {}
    virtual void Hide() {}

    // Stores caster and manager and starts fading in from intensity 0.
    void Activate(NiAVObject* caster, CVoskNiRuntimeLightingManager* manager);
    // A shadow fading out fades in again; other states stay.
    void Reactivate();
    // One fade step, then Update(delta).
    void UpdateFade(float delta);
    // Starts fading out (false) or, once faded, clears caster and manager,
    // hides the shadow and answers true: the shadow is free again.
    bool FadeOut();

    void SetOwner(CVoskGameObject* owner);
    // The owning game object; null when none was given or it is gone.
    CVoskGameObject* GetOwner() const;
    void SetOpacity(float factor)
    {
        if (factor != m_fOpacityFactor)
            m_fOpacityFactor = factor;
    }

    std::uint32_t GetState() const { return m_uiState; }
    float GetIntensity() const { return m_fIntensity; }
    NiAVObject* GetCaster() const { return m_spCaster; }
    CVoskNiRuntimeLightingManager* GetManager() const { return m_pkManager; }

    // Set by their users directly.
    std::uint8_t m_ucEnabled = 1;
    float m_fFadeInSpeed = 1.2f;
    float m_fFadeOutSpeed = 1.2f;
    float m_fOpacity = 1.0f;
    float m_fOpacityFactor = 1.0f;
    NiColorA m_kShadowColor = NiColorA(0.0f, 0.0f, 0.0f, 1.0f);
    NiPoint3 m_kLightPosition = NiPoint3(0.0f, 0.0f, 0.0f);
    std::uint32_t m_uiMode = MODE_DYNAMIC_TEXTURE;
    NiPlane m_kGroundPlane = NiPlane(NiPoint3(0.0f, 0.0f, 1.0f), 0.3f);

protected:
    std::uint32_t m_uiState = STATE_OFF;
    float m_fIntensity = 0.0f;
    // Held while active: the caster stays valid as long as the shadow uses it.
    NiPointer<NiAVObject> m_spCaster;
    // The level's manager outlives every shadow of the level.
    CVoskNiRuntimeLightingManager* m_pkManager = nullptr;
    CVoskWeakHandle<CVoskGameObject> m_kOwner;
};
