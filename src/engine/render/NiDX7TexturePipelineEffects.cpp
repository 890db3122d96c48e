// Texture effects of the texture pipeline: effect records built from an
// effect state, plane masks, and the texture transforms that generate
// coordinates from camera-space positions and reflections.
#include "engine/render/NiDX7TexturePipeline.h"

#include "engine/texture/NiSourceTexture.h"

void NiDX7TexturePipeline::InitEffectRecords(const NiPixelFormat&)
{
    m_kCameraRotation = NiMatrix3::IDENTITY;
    m_kCameraTranslation = NiPoint3(0.0f, 0.0f, 0.0f);
}

void NiDX7TexturePipeline::SetEffectState(NiDynamicEffectState*) {}

void NiDX7TexturePipeline::ForgetEffectState()
{
    m_uiProjLightCount = 0;
    m_uiPlaneLightCount = 0;
    m_uiPlaneShadowCount = 0;
    m_uiProjShadowCount = 0;
    m_bEnvironmentPresent = false;
    m_bFogMapPresent = false;
    m_uiEffectCount = 0;
    m_spEffectState = nullptr;
}

bool NiDX7TexturePipeline::SetupEffectStage(NiTextureEffect*, Stage&) { return false; }

void NiDX7TexturePipeline::SetLightMask(NiTextureEffect*) {}

void NiDX7TexturePipeline::SetShadowMask(NiTextureEffect*) {}

bool NiDX7TexturePipeline::IsEffectMissing(NiTextureEffect*, bool&, bool&) const { return false; }

void NiDX7TexturePipeline::WorldParallelCoords(const NiMatrix3&, const NiPoint3&, Stage&) {}

void NiDX7TexturePipeline::WorldPerspectiveCoords(const NiMatrix3&, const NiPoint3&, Stage&) {}

void NiDX7TexturePipeline::WorldEnvironmentCoords(const NiMatrix3&, const NiPoint3&, Stage&) {}

void NiDX7TexturePipeline::CameraEnvironmentCoords(const NiMatrix3&, const NiPoint3&, Stage&) {}

void NiDX7TexturePipeline::SetWorldSpaceEnvMapping(bool) {}

void NiDX7TexturePipeline::SetCameraData(const NiMatrix3& rotation, const NiPoint3& translation)
{
    m_kCameraRotation = rotation;
    m_kCameraTranslation = translation;
}

NiSourceTexture* NiDX7TexturePipeline::GetMaskTexture() const
{
    return static_cast<NiSourceTexture*>(m_spMaskTexture.Get());
}
