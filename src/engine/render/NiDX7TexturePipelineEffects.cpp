// Texture effects of the texture pipeline: effect records built from an
// effect state, plane masks, and the texture transforms that generate
// coordinates from camera-space positions and reflections.
#include "engine/render/NiDX7TexturePipeline.h"

#include "engine/image/NiPixelData.h"
#include "engine/scene/NiTextureEffect.h"
#include "engine/scene/NiTexturingProperty.h"
#include "engine/texture/NiSourceTexture.h"

#include <cstring>

namespace {

// The effect of a list entry when it is a texture effect (lists hold
// dynamic effects; only texture effects are ever grouped by texture mode).
NiTextureEffect* AsTextureEffect(NiDynamicEffect* effect)
{
    if (!effect || effect->GetEffectType() != NiDynamicEffect::TEXTURE_EFFECT)
        return nullptr;
    return static_cast<NiTextureEffect*>(effect);
}

// The effect's mode word that lets an environment map be added in the
// base map's pass.
constexpr unsigned int kModeWordIndex = 1;

} // namespace

void NiDX7TexturePipeline::InitEffectRecords(const NiPixelFormat& fallbackFormat)
{
    m_kCameraRotation = NiMatrix3::IDENTITY;
    m_kCameraTranslation = NiPoint3(0.0f, 0.0f, 0.0f);

    m_apfnCoordRoutines[NiTextureEffect::WORLD_PARALLEL] = &NiDX7TexturePipeline::WorldParallelCoords;
    m_apfnCoordRoutines[NiTextureEffect::WORLD_PERSPECTIVE] = &NiDX7TexturePipeline::WorldPerspectiveCoords;
    m_apfnCoordRoutines[NiTextureEffect::SPHERE_MAP] = &NiDX7TexturePipeline::WorldEnvironmentCoords;
    m_apfnCoordRoutines[NiTextureEffect::SPECULAR_CUBE_MAP] = &NiDX7TexturePipeline::WorldEnvironmentCoords;
    m_apfnCoordRoutines[NiTextureEffect::DIFFUSE_CUBE_MAP] = &NiDX7TexturePipeline::WorldEnvironmentCoords;

    // The operation of each group as the second stage of a pass: lights and
    // shadow masks add, shadows and light masks modulate.
    for (std::uint32_t i = 0; i < MAX_EFFECTS; ++i) {
        m_akProjLights[i].m_uiOperation = OP_ADD;
        m_akPlaneLights[i].m_uiOperation = OP_ADD;
        m_akLightMasks[i].m_uiOperation = OP_MODULATE;
        m_akPlaneShadows[i].m_uiOperation = OP_MODULATE;
        m_akShadowMasks[i].m_uiOperation = OP_ADD;
        m_akProjShadows[i].m_uiOperation = OP_MODULATE;
    }
    m_kFogMap.m_uiOperation = OP_DECAL;

    // The plane-mask texture: texel 0 black, texel 1 white, in the format of
    // the renderer's white texture so that the device surely has it.
    NiPointer<NiPixelData> pixels = new NiPixelData(2, 1, fallbackFormat, 1);
    if (pixels->GetMipmapLevels() > 0 && fallbackFormat.GetBitsPerPixel() >= 8) {
        const std::uint32_t bytes = fallbackFormat.GetBitsPerPixel() / 8;
        std::uint8_t* texels = pixels->GetPixels(0);
        std::memset(texels, 0x00, bytes);
        std::memset(texels + bytes, 0xFF, bytes);
        m_spMaskTexture = NiSourceTexture::CreateFromPixelData(
            pixels, NiTexture::FormatPreferences(NiTexture::FormatPreferences::PIXEL_LAYOUT_DEFAULT,
                                                 NiTexture::FormatPreferences::MIPMAP_NO, 0));
    }
    m_uiMaskSlot = m_spMaskTexture ? GetTextureSlot(m_spMaskTexture) : NO_SLOT;

    Stage* masks[2] = {m_akLightMasks, m_akShadowMasks};
    for (Stage* group : masks) {
        for (std::uint32_t i = 0; i < MAX_EFFECTS; ++i) {
            Stage& mask = group[i];
            mask.m_spTexture = m_spMaskTexture;
            mask.m_uiSlot = m_uiMaskSlot;
            mask.m_uiFilter = NiTexturingProperty::FILTER_NEAREST;
            mask.m_uiAddressU = gfx::TADDRESS_CLAMP;
            mask.m_uiAddressV = gfx::TADDRESS_CLAMP;
            mask.m_uiTexCoordIndex = gfx::TCI_CAMERASPACEPOSITION;
            std::memset(&mask.m_kTransform, 0, sizeof(mask.m_kTransform));
            mask.m_bProjected = false;
            mask.m_bVertexColor = false;
        }
    }
}

void NiDX7TexturePipeline::SetEffectState(NiDynamicEffectState* effects)
{
    if (effects == m_spEffectState)
        return;
    ForgetEffectState();
    m_spEffectState = effects;
    if (!effects)
        return;

    // A plane-masked effect takes two stages (its record and its mask); it is
    // left out whole when both do not fit.
    auto fitsWithMask = [this] { return m_uiEffectCount + 2 <= MAX_EFFECTS; };

    for (const NiDynamicEffectState::ListNode* node = effects->GetProjectedLightList(); node;
         node = node->m_pkNext) {
        NiTextureEffect* effect = AsTextureEffect(node->m_pkEffect);
        if (!effect)
            continue;
        if (!effect->GetClippingPlaneEnable()) {
            if (m_uiProjLightCount < MAX_EFFECTS &&
                SetupEffectStage(effect, m_akProjLights[m_uiProjLightCount]))
                ++m_uiProjLightCount;
        } else if (m_uiPlaneLightCount < MAX_EFFECTS && fitsWithMask() &&
                   SetupEffectStage(effect, m_akPlaneLights[m_uiPlaneLightCount])) {
            SetLightMask(effect);
            ++m_uiPlaneLightCount;
        }
    }

    for (const NiDynamicEffectState::ListNode* node = effects->GetProjectedShadowList(); node;
         node = node->m_pkNext) {
        NiTextureEffect* effect = AsTextureEffect(node->m_pkEffect);
        if (!effect)
            continue;
        if (!effect->GetClippingPlaneEnable()) {
            if (m_uiProjShadowCount < MAX_EFFECTS &&
                SetupEffectStage(effect, m_akProjShadows[m_uiProjShadowCount]))
                ++m_uiProjShadowCount;
        } else if (m_uiPlaneShadowCount < MAX_EFFECTS && fitsWithMask() &&
                   SetupEffectStage(effect, m_akPlaneShadows[m_uiPlaneShadowCount])) {
            SetShadowMask(effect);
            ++m_uiPlaneShadowCount;
        }
    }

    if (NiTextureEffect* environment = AsTextureEffect(effects->GetEnvironmentMap()))
        m_bEnvironmentPresent = SetupEffectStage(environment, m_kEnvironment);
    if (NiTextureEffect* fog = AsTextureEffect(effects->GetFogMap()))
        m_bFogMapPresent = SetupEffectStage(fog, m_kFogMap);
}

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

bool NiDX7TexturePipeline::SetupEffectStage(NiTextureEffect* effect, Stage& record)
{
    record.m_bModeFlag = effect && effect->GetUserValue(kModeWordIndex) == 1;
    if (m_uiEffectCount >= MAX_EFFECTS || !effect || !effect->GetSwitch())
        return false;
    NiTexture* texture = effect->GetEffectTexture();
    if (!texture)
        return false;
    // Modes come from scene files unchecked: an unknown coordinate mode has
    // no routine and the effect is left out.
    const std::uint32_t coordMode = effect->GetTextureCoordGen();
    if (coordMode >= NiTextureEffect::NUM_COORD_GEN || !m_apfnCoordRoutines[coordMode])
        return false;
    const std::uint32_t slot = GetTextureSlot(texture);
    if (slot == NO_SLOT)
        return false;

    record.m_uiTexCoordIndex = 1;
    (this->*m_apfnCoordRoutines[coordMode])(effect->GetWorldProjectionMatrix(),
                                            effect->GetWorldProjectionTranslation(), record);
    ++m_uiEffectCount;
    record.m_spTexture = texture;
    record.m_uiSlot = slot;
    record.m_pvSource = effect;
    record.m_bVertexColor = false;
    const std::uint32_t filter = effect->GetTextureFilter();
    record.m_uiFilter =
        filter < NiTexturingProperty::FILTER_MAX_MODES ? filter : NiTexturingProperty::FILTER_NEAREST;
    const std::uint32_t clamp = effect->GetTextureClamp();
    const std::uint32_t* address =
        m_aauiClampTable[clamp < NiTexturingProperty::CLAMP_MAX_MODES ? clamp
                                                                      : NiTexturingProperty::WRAP_S_WRAP_T];
    record.m_uiAddressU = address[0];
    record.m_uiAddressV = address[1];
    return true;
}

namespace {

// Writes the rotation part of a texture transform: Direct3D multiplies the
// row vector of the generated input by the matrix, so the rows are the
// columns of the rotation.
void SetRotationRows(gfx::Matrix& m, const NiMatrix3& rotation)
{
    for (unsigned int r = 0; r < 3; ++r)
        for (unsigned int c = 0; c < 3; ++c)
            m.m[r][c] = rotation.GetEntry(c, r);
}

void SetTranslationRow(gfx::Matrix& m, const NiPoint3& translation)
{
    m.m[3][0] = translation.x;
    m.m[3][1] = translation.y;
    m.m[3][2] = translation.z;
}

} // namespace

// The generated input is the camera-space position p; the world position is
// C p + d, so the transform (P C, P d + t) is the effect's projection of it.
void NiDX7TexturePipeline::WorldParallelCoords(const NiMatrix3& projection, const NiPoint3& translation,
                                               Stage& record)
{
    record.m_uiTexCoordIndex = gfx::TCI_CAMERASPACEPOSITION;
    SetRotationRows(record.m_kTransform, projection * m_kCameraRotation);
    SetTranslationRow(record.m_kTransform, projection * m_kCameraTranslation + translation);
    record.m_bProjected = false;
}

void NiDX7TexturePipeline::WorldPerspectiveCoords(const NiMatrix3& projection, const NiPoint3& translation,
                                                  Stage& record)
{
    WorldParallelCoords(projection, translation, record);
    record.m_bProjected = true;
}

// The camera-space reflection vector turned into world space by C, then
// projected; a direction takes no camera translation.
void NiDX7TexturePipeline::WorldEnvironmentCoords(const NiMatrix3& projection, const NiPoint3& translation,
                                                  Stage& record)
{
    record.m_uiTexCoordIndex = gfx::TCI_CAMERASPACEREFLECTIONVECTOR;
    SetRotationRows(record.m_kTransform, projection * m_kCameraRotation);
    SetTranslationRow(record.m_kTransform, translation);
    record.m_bProjected = false;
}

// A sphere map fixed to the camera: u = 0.5 + 0.5 z and v = 0.5 + 0.5 y of
// the camera-space reflection vector, whatever the effect's projection.
void NiDX7TexturePipeline::CameraEnvironmentCoords(const NiMatrix3&, const NiPoint3&, Stage& record)
{
    record.m_uiTexCoordIndex = gfx::TCI_CAMERASPACEREFLECTIONVECTOR;
    gfx::Matrix& m = record.m_kTransform;
    for (unsigned int r = 0; r < 3; ++r)
        for (unsigned int c = 0; c < 3; ++c)
            m.m[r][c] = 0.0f;
    m.m[1][1] = 0.5f;
    m.m[2][0] = 0.5f;
    SetTranslationRow(m, NiPoint3(0.5f, 0.5f, 0.0f));
    record.m_bProjected = false;
}

namespace {

// Column 0 of a mask transform: u = s (N . p_world - c) + 0.5 for the
// camera-space position p, with p_world = C p + d; s = 1 keeps the positive
// side of the plane, s = -1 the side behind it.
void SetMaskColumn(gfx::Matrix& m, const NiMatrix3& cameraRotation, const NiPoint3& cameraTranslation,
                   const NiPlane& plane, float side)
{
    const NiPoint3 normal = plane.m_kNormal * side;
    const float constant = plane.m_fConstant * side;
    const NiPoint3 rotated = normal * cameraRotation; // C transposed times N
    m.m[0][0] = rotated.x;
    m.m[1][0] = rotated.y;
    m.m[2][0] = rotated.z;
    m.m[3][0] = normal.Dot(cameraTranslation) + 0.5f - constant;
}

} // namespace

void NiDX7TexturePipeline::SetLightMask(NiTextureEffect* effect)
{
    if (!effect)
        return;
    // The mask shares the index of the effect's plane record, which is the
    // one being filled (not yet counted) or an earlier one.
    for (std::uint32_t i = 0; i < MAX_EFFECTS && i <= m_uiPlaneLightCount; ++i) {
        if (m_akPlaneLights[i].m_pvSource != effect)
            continue;
        Stage& mask = m_akLightMasks[i];
        SetMaskColumn(mask.m_kTransform, m_kCameraRotation, m_kCameraTranslation,
                      effect->GetWorldClippingPlane(), 1.0f);
        mask.m_pvSource = effect;
        ++m_uiEffectCount;
        return;
    }
}

void NiDX7TexturePipeline::SetShadowMask(NiTextureEffect* effect)
{
    if (!effect)
        return;
    for (std::uint32_t i = 0; i < MAX_EFFECTS && i <= m_uiPlaneShadowCount; ++i) {
        if (m_akPlaneShadows[i].m_pvSource != effect)
            continue;
        Stage& mask = m_akShadowMasks[i];
        SetMaskColumn(mask.m_kTransform, m_kCameraRotation, m_kCameraTranslation,
                      effect->GetWorldClippingPlane(), -1.0f);
        mask.m_pvSource = effect;
        ++m_uiEffectCount;
        return;
    }
}

bool NiDX7TexturePipeline::IsEffectMissing(NiTextureEffect* effect, bool& planeMaskMissing,
                                           bool& perspective) const
{
    if (!effect || !effect->GetSwitch() || !effect->GetEffectTexture())
        return false;
    auto isIn = [](const Stage* record, const Stage* group) {
        return record >= group && record < group + MAX_EFFECTS;
    };
    // The effect's own record (its mask carries the same source and follows it).
    std::uint32_t index = 0;
    for (; index < m_uiStageCount; ++index) {
        const Stage* record = m_apkStages[index];
        if (record && record->m_pvSource == effect && !isIn(record, m_akLightMasks) &&
            !isIn(record, m_akShadowMasks))
            break;
    }
    if (index >= m_uiStageCount)
        return true;
    if (effect->GetTextureCoordGen() == NiTextureEffect::WORLD_PERSPECTIVE)
        perspective = true;
    if (!effect->GetClippingPlaneEnable())
        return false;
    const Stage* next = index + 1 < m_uiStageCount ? m_apkStages[index + 1] : nullptr;
    const Stage* masks =
        effect->GetTextureMode() == NiDynamicEffect::PROJECTED_LIGHT ? m_akLightMasks : m_akShadowMasks;
    if (!next || !isIn(next, masks))
        planeMaskMissing = true;
    return false;
}

void NiDX7TexturePipeline::SetWorldSpaceEnvMapping(bool worldSpace)
{
    m_apfnCoordRoutines[NiTextureEffect::SPHERE_MAP] = worldSpace
                                                           ? &NiDX7TexturePipeline::WorldEnvironmentCoords
                                                           : &NiDX7TexturePipeline::CameraEnvironmentCoords;
}

void NiDX7TexturePipeline::SetCameraData(const NiMatrix3& rotation, const NiPoint3& translation)
{
    m_kCameraRotation = rotation;
    m_kCameraTranslation = translation;
}

NiSourceTexture* NiDX7TexturePipeline::GetMaskTexture() const
{
    return static_cast<NiSourceTexture*>(m_spMaskTexture.Get());
}

const NiDX7TexturePipeline::Stage* NiDX7TexturePipeline::GetEffectRecords(std::uint32_t group) const
{
    const Stage* groups[GROUP_COUNT] = {m_akProjLights,   m_akPlaneLights, m_akLightMasks,
                                        m_akPlaneShadows, m_akShadowMasks, m_akProjShadows};
    return group < GROUP_COUNT ? groups[group] : nullptr;
}

std::uint32_t NiDX7TexturePipeline::GetEffectRecordCount(std::uint32_t group) const
{
    // A mask exists for every plane record of its kind.
    const std::uint32_t counts[GROUP_COUNT] = {m_uiProjLightCount,   m_uiPlaneLightCount,
                                               m_uiPlaneLightCount,  m_uiPlaneShadowCount,
                                               m_uiPlaneShadowCount, m_uiProjShadowCount};
    return group < GROUP_COUNT ? counts[group] : 0;
}
