// Lights of the device renderer.
#include "engine/render/NiDX7LightState.h"

#include "engine/scene/NiLight.h"

NiDX7LightState::NiDX7LightState(gfx::Device* device, const gfx::DeviceDesc& caps)
    : m_pkDevice(device), m_uiMaxActiveLights(caps.maxActiveLights ? caps.maxActiveLights : 0xFFFFFFFFu)
{
    m_pkDevice->AddRef();
}

NiDX7LightState::~NiDX7LightState() { m_pkDevice->Release(); }

void NiDX7LightState::SetLights(NiDynamicEffectState*, const NiTexturingProperty*,
                                const NiVertexColorProperty*)
{
}

void NiDX7LightState::StartFrame() {}

void NiDX7LightState::PurgeLight(NiDynamicEffect*) {}

void NiDX7LightState::FillLight(const NiLight&, gfx::Light& out) { out = gfx::Light{}; }
