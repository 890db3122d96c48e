// Lights of the device renderer: device light records made from engine lights
// (keyed by the light's index, refilled when its revision moves), the lights
// enabled for the current draw, the ambient colour, the lighting switch and
// the material colour sources chosen by the vertex-colour mode.
#pragma once

#include "engine/core/NiRefObject.h"
#include "engine/core/NiTMap.h"
#include "engine/scene/NiDynamicEffectState.h"
#include "platform/gfx/GfxDevice.h"

#include <cstdint>
#include <vector>

class NiDX7RenderState;
class NiDynamicEffect;
class NiLight;
class NiTexturingProperty;
class NiVertexColorProperty;

class NiDX7LightState {
public:
    struct LightObj {
        gfx::Light m_kLight;
        unsigned int m_uiRevision;
        unsigned int m_uiIndex; // the light's index, also its device light index
    };

    // Lights below this dimmer are left out altogether.
    static constexpr float MIN_DIMMER = 0.01f;

    // Sets lighting off, ambient 0 and every material source to the material.
    // The device is referenced. With a render-state manager (which must
    // outlive the light state) the states go through its cache, so that both
    // always agree on what the device holds.
    NiDX7LightState(gfx::Device* device, const gfx::DeviceDesc& caps,
                    NiDX7RenderState* renderState = nullptr);
    ~NiDX7LightState();
    NiDX7LightState(const NiDX7LightState&) = delete;
    NiDX7LightState& operator=(const NiDX7LightState&) = delete;

    // Sets lighting, material sources and lights for the next draw. Any
    // argument may be null (the engine's default property stands in).
    void SetLights(NiDynamicEffectState* effects, const NiTexturingProperty* texturing,
                   const NiVertexColorProperty* vertexColor);

    // Frame start: disables the lights of the previous frame and forgets the
    // last effect state, so that the first draw sets the lights again.
    void StartFrame();

    // The light is going away: drop its record, disable its device light and
    // take it out of the enabled list. Other effects are ignored.
    void PurgeLight(NiDynamicEffect* effect);

    // Unlimited when the device reports no limit.
    std::uint32_t GetMaxActiveLights() const { return m_uiMaxActiveLights; }
    const std::vector<NiLight*>& GetEnabledLights() const { return m_kEnabled; }
    std::uint32_t GetAmbient() const { return GetState(gfx::RS_AMBIENT); }
    bool GetLighting() const { return GetState(gfx::RS_LIGHTING) != 0; }
    bool GetLightsWanted() const { return m_bLightsWanted; }
    unsigned int GetMaterialSourceMode() const { return m_uiMaterialSource; }
    unsigned int GetApplyMode() const { return m_uiApplyMode; }
    unsigned int GetLightObjectCount() const { return m_kLights.GetCount(); }

    // The device form of a light (type, position, direction, colours scaled
    // by the dimmer, attenuation).
    static void FillLight(const NiLight& light, gfx::Light& out);

private:
    // The lighting states, through the render-state cache or a shadow of our own.
    void SetState(std::uint32_t state, std::uint32_t value, bool force = false);
    std::uint32_t GetState(std::uint32_t state) const;
    void SetLighting(bool on) { SetState(gfx::RS_LIGHTING, on ? 1u : 0u); }
    void UpdateLights(const NiDynamicEffectState* effects);
    void DisableEnabledLights();

    gfx::Device* m_pkDevice;
    NiDX7RenderState* m_pkRenderState;
    std::uint32_t m_auiShadow[gfx::RS_COUNT] = {};
    std::uint32_t m_uiMaxActiveLights;
    NiTMap<unsigned int, LightObj*> m_kLights;
    // Lifetime: a light purges itself from every renderer before it dies.
    std::vector<NiLight*> m_kEnabled;
    // Held so that its address cannot be taken by a new state while it is
    // compared by identity.
    NiPointer<NiDynamicEffectState> m_spLastEffects;
    bool m_bLastLightsWanted = false;
    bool m_bHaveLast = false;
    unsigned int m_uiApplyMode = 0;
    bool m_bLightsWanted = false;
    unsigned int m_uiMaterialSource = 0;
};
