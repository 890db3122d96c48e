// Render states of the device renderer.
#include "engine/render/NiDX7RenderState.h"

#include "engine/scene/NiPropertyState.h"

int NiDX7RenderState::ms_iCullOverrideDepth = 0;
std::uint32_t NiDX7RenderState::ms_uiCullOverrideMode = gfx::CULL_CCW;

NiDX7RenderState* NiDX7RenderState::Create(gfx::Device* device, const gfx::DeviceDesc& caps)
{
    return new NiDX7RenderState(device, caps);
}

NiDX7RenderState::NiDX7RenderState(gfx::Device* device, const gfx::DeviceDesc& caps)
    : m_pkDevice(device), m_kCaps(caps)
{
    m_pkDevice->AddRef();
}

NiDX7RenderState::~NiDX7RenderState() { m_pkDevice->Release(); }

void NiDX7RenderState::ProbeCapabilities() {}
void NiDX7RenderState::InitRenderStates() {}
void NiDX7RenderState::SetProperties(NiPropertyState*) {}
void NiDX7RenderState::ApplyAlphaProperty(NiAlphaProperty*) {}
void NiDX7RenderState::ResetLastProperties() {}
void NiDX7RenderState::SetCameraNearFar(float, float) {}
void NiDX7RenderState::SetFogMaximum(float) {}
void NiDX7RenderState::SetUseWBuffer(bool) {}
std::uint32_t NiDX7RenderState::GetUnsupportedFeatures(NiPropertyState*) const { return 0; }
void NiDX7RenderState::SetRenderState(std::uint32_t, std::uint32_t) {}
void NiDX7RenderState::ForceRenderState(std::uint32_t, std::uint32_t) {}
std::uint32_t NiDX7RenderState::BlendValue(unsigned int) { return 0; }
std::uint32_t NiDX7RenderState::AlphaTestValue(unsigned int) { return 0; }
std::uint32_t NiDX7RenderState::ZTestValue(unsigned int) { return 0; }
std::uint32_t NiDX7RenderState::StencilTestValue(unsigned int) { return 0; }
std::uint32_t NiDX7RenderState::StencilActionValue(unsigned int) { return 0; }
std::uint32_t NiDX7RenderState::CullValue(unsigned int, bool) { return 0; }
void NiDX7RenderState::ApplyFade(NiProperty*) {}
void NiDX7RenderState::ApplyZBuffer(NiProperty*) {}
void NiDX7RenderState::ApplyFog(NiFogProperty*) {}
void NiDX7RenderState::ApplyStencil(NiProperty*) {}
void NiDX7RenderState::ApplyMaterial(NiProperty*) {}
