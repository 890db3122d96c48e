// Lights of the device renderer.
#include "engine/render/NiDX7LightState.h"

#include "engine/render/NiDX7RenderState.h"

#include "engine/scene/NiLight.h"
#include "engine/scene/NiTexturingProperty.h"
#include "engine/scene/NiVertexColorProperty.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

// Turns a draw's effect list and properties into device lighting: the lighting switch, ambient
// colour, material colour sources and enabled lights. SetLights decides whether lighting applies
// and calls UpdateLights only when the effect state or the wish for lights differs from last time.
// UpdateLights fills records through FillLight and enables them. StartFrame makes the next lit
// draw start afresh, and PurgeLight must run before a light dies, because the enabled list holds
// plain pointers.
constexpr float kPi = 3.14159265358979323846f;

gfx::ColorValue Scaled(const NiColor& c, float dimmer)
{
    return gfx::ColorValue{c.r * dimmer, c.g * dimmer, c.b * dimmer, 0.0f};
}

// Rounds to the nearest byte: 0.5 gives 127.5 and so 128. Sums above 1 stop at 255 so that no
// channel spills into its neighbour when packed; negative sums and NaN give 0.
std::uint32_t AmbientByte(float sum)
{
    if (sum > 1.0f)
        return 255;
    float v = sum * 255.0f;
    return v > 0.0f ? std::uint32_t(std::lround(v)) : 0u;
}

} // namespace

NiDX7LightState::NiDX7LightState(gfx::Device* device, const gfx::DeviceDesc& caps,
                                 NiDX7RenderState* renderState)
    : m_pkDevice(device), m_pkRenderState(renderState),
      m_uiMaxActiveLights(caps.maxActiveLights ? caps.maxActiveLights : 0xFFFFFFFFu)
{
    m_pkDevice->AddRef();
    // Forced because the shadow starts at zero: an unforced 0 would look already set and never
    // reach the device.
    SetState(gfx::RS_AMBIENT, 0, true);
    SetState(gfx::RS_LIGHTING, 0, true);
    SetState(gfx::RS_EMISSIVEMATERIALSOURCE, gfx::MCS_MATERIAL, true);
    SetState(gfx::RS_AMBIENTMATERIALSOURCE, gfx::MCS_MATERIAL, true);
    SetState(gfx::RS_DIFFUSEMATERIALSOURCE, gfx::MCS_MATERIAL, true);
}

NiDX7LightState::~NiDX7LightState()
{
    NiTMapIterator pos = m_kLights.GetFirstPos();
    while (pos) {
        unsigned int key;
        LightObj* obj;
        m_kLights.GetNext(pos, key, obj);
        delete obj;
    }
    m_kLights.RemoveAll();
    m_pkDevice->Release();
}

// With a manager its cache filters repeats, otherwise m_auiShadow does. The shadow takes a value
// only after the device accepted it, so a refused value is tried again at the next call.
void NiDX7LightState::SetState(std::uint32_t state, std::uint32_t value, bool force)
{
    if (m_pkRenderState) {
        if (force)
            m_pkRenderState->ForceRenderState(state, value);
        else
            m_pkRenderState->SetRenderState(state, value);
        return;
    }
    if (state >= gfx::RS_COUNT || (!force && m_auiShadow[state] == value))
        return;
    if (gfx::Succeeded(m_pkDevice->SetRenderState(state, value)))
        m_auiShadow[state] = value;
}

std::uint32_t NiDX7LightState::GetState(std::uint32_t state) const
{
    if (m_pkRenderState)
        return m_pkRenderState->GetRenderState(state);
    return state < gfx::RS_COUNT ? m_auiShadow[state] : 0u;
}

// The early exits only switch lighting off. Enabled lights, material sources and the remembered
// effect state stay, so the next lit draw can reuse them.
void NiDX7LightState::SetLights(NiDynamicEffectState* effects, const NiTexturingProperty* texturing,
                                const NiVertexColorProperty* vertexColor)
{
    if (!texturing)
        texturing = NiTexturingProperty::GetDefault();
    if (!vertexColor)
        vertexColor = NiVertexColorProperty::GetDefault();

    // A replaced base texture shows no lighting at all.
    m_uiApplyMode = texturing->GetApplyMode();
    if (m_uiApplyMode == 0) {
        NiTexturingProperty::Map* base = texturing->GetBaseMap();
        if (base && base->GetTexture()) {
            SetLighting(false);
            return;
        }
    }

    unsigned int source = vertexColor->GetSourceMode();
    if (vertexColor->GetLightingMode() == NiVertexColorProperty::LIGHTING_E) {
        if (source != NiVertexColorProperty::SOURCE_IGNORE &&
            source != NiVertexColorProperty::SOURCE_AMB_DIFF) {
            // Emissive-only lighting from vertex colours is the vertex colour itself.
            SetLighting(false);
            return;
        }
        // UpdateLights will now enable no lights and set ambient to 0. The ambient and diffuse
        // sources then have no effect, so only a vertex-colour emissive source has to go back to
        // the material.
        m_bLightsWanted = false;
        if (m_uiMaterialSource == NiVertexColorProperty::SOURCE_EMISSIVE) {
            SetState(gfx::RS_EMISSIVEMATERIALSOURCE, gfx::MCS_MATERIAL);
            m_uiMaterialSource = NiVertexColorProperty::SOURCE_IGNORE;
        }
    } else {
        if (source >= NiVertexColorProperty::SOURCE_NUM_MODES)
            source = NiVertexColorProperty::SOURCE_IGNORE;
        if (source != m_uiMaterialSource) {
            // Each source starts as the material, so a change from AMB_DIFF to EMISSIVE also takes
            // ambient and diffuse back from the vertex colour.
            std::uint32_t emissive = gfx::MCS_MATERIAL;
            std::uint32_t ambient = gfx::MCS_MATERIAL;
            std::uint32_t diffuse = gfx::MCS_MATERIAL;
            if (source == NiVertexColorProperty::SOURCE_EMISSIVE) {
                emissive = gfx::MCS_COLOR1;
            } else if (source == NiVertexColorProperty::SOURCE_AMB_DIFF) {
                ambient = gfx::MCS_COLOR1;
                diffuse = gfx::MCS_COLOR1;
            }
            SetState(gfx::RS_EMISSIVEMATERIALSOURCE, emissive);
            SetState(gfx::RS_AMBIENTMATERIALSOURCE, ambient);
            SetState(gfx::RS_DIFFUSEMATERIALSOURCE, diffuse);
            m_uiMaterialSource = source;
        }
        m_bLightsWanted = true;
    }

    SetLighting(true);
    // m_bHaveLast is needed because null is a valid effect state: after StartFrame a first draw
    // without effects could otherwise pass for a repeat and keep the old ambient colour.
    if (m_bHaveLast && effects == m_spLastEffects && m_bLightsWanted == m_bLastLightsWanted)
        return;
    UpdateLights(effects);
    m_spLastEffects = effects;
    m_bLastLightsWanted = m_bLightsWanted;
    m_bHaveLast = true;
}

void NiDX7LightState::DisableEnabledLights()
{
    // Reads the index from each light, so every pointer in the list must still be alive.
    for (NiLight* light : m_kEnabled)
        m_pkDevice->LightEnable(light->GetIndex(), false);
    m_kEnabled.clear();
}

// Rebuilds the enabled set from nothing: ambient lights are summed into one colour, the others
// become device lights in list order. Null effects still switch the old lights off and set ambient
// to black.
void NiDX7LightState::UpdateLights(const NiDynamicEffectState* effects)
{
    DisableEnabledLights();

    float ambient[3] = {0.0f, 0.0f, 0.0f};
    bool anyAmbient = false;
    if (m_bLightsWanted && effects) {
        for (const NiDynamicEffectState::ListNode* node = effects->GetLightList(); node;
             node = node->m_pkNext) {
            NiDynamicEffect* effect = node->m_pkEffect;
            if (!effect || !effect->IsLight() || !effect->GetSwitch())
                continue;
            auto* light = static_cast<NiLight*>(effect);
            float dimmer = light->GetDimmer();
            if (dimmer < MIN_DIMMER)
                continue;

            if (light->GetEffectType() == NiDynamicEffect::AMBIENT_LIGHT) {
                const NiColor& c = light->GetAmbientColor();
                ambient[0] += dimmer * c.r;
                ambient[1] += dimmer * c.g;
                ambient[2] += dimmer * c.b;
                anyAmbient = true;
                continue;
            }

            unsigned int index = light->GetIndex();
            LightObj* obj = nullptr;
            bool fresh = false;
            if (!m_kLights.GetAt(index, obj)) {
                obj = new LightObj{};
                obj->m_uiIndex = index;
                m_kLights.SetAt(index, obj);
                fresh = true;
            }
            // A new record has revision 0, which a light's own revision could equal, so fresh
            // forces the first fill.
            if (fresh || obj->m_uiRevision != light->GetRevisionID()) {
                FillLight(*light, obj->m_kLight);
                obj->m_uiRevision = light->GetRevisionID();
                m_pkDevice->SetLight(index, obj->m_kLight);
            }
            // Past the limit a light's record is still kept up to date but not enabled: with a
            // limit of 8, the ninth light stays dark.
            if (m_kEnabled.size() < m_uiMaxActiveLights) {
                m_pkDevice->LightEnable(index, true);
                m_kEnabled.push_back(light);
            }
        }
    }

    // Alpha is opaque and red sits highest: sums of 1, 0.5 and 0 give 0xFFFF8000.
    std::uint32_t color = 0xFF000000u;
    if (anyAmbient)
        color |= AmbientByte(ambient[0]) << 16 | AmbientByte(ambient[1]) << 8 | AmbientByte(ambient[2]);
    SetState(gfx::RS_AMBIENT, color);
}

void NiDX7LightState::StartFrame()
{
    DisableEnabledLights();
    m_spLastEffects = nullptr;
    m_bHaveLast = false;
}

void NiDX7LightState::PurgeLight(NiDynamicEffect* effect)
{
    if (!NiIsKindOf<NiLight>(effect))
        return;
    auto* light = static_cast<NiLight*>(effect);
    unsigned int index = light->GetIndex();
    LightObj* obj = nullptr;
    if (m_kLights.GetAt(index, obj)) {
        m_kLights.RemoveAt(index);
        delete obj;
    }
    // The light must be disabled here, because DisableEnabledLights reaches only lights still in
    // the list.
    auto it = std::find(m_kEnabled.begin(), m_kEnabled.end(), light);
    if (it != m_kEnabled.end()) {
        m_pkDevice->LightEnable(index, false);
        m_kEnabled.erase(it);
    }
}

void NiDX7LightState::FillLight(const NiLight& light, gfx::Light& out)
{
    out = gfx::Light{};
    switch (light.GetEffectType()) {
    case NiDynamicEffect::DIRECTIONAL_LIGHT: {
        const NiPoint3& d = static_cast<const NiDirectionalLight&>(light).GetWorldDirection();
        out.type = gfx::LIGHT_DIRECTIONAL;
        out.direction = {d.x, d.y, d.z};
        break;
    }
    case NiDynamicEffect::POINT_LIGHT:
    case NiDynamicEffect::SPOT_LIGHT: {
        const auto& point = static_cast<const NiPointLight&>(light);
        const NiPoint3& p = light.GetWorldTranslate();
        out.type = gfx::LIGHT_POINT;
        out.position = {p.x, p.y, p.z};
        if (light.GetEffectType() == NiDynamicEffect::SPOT_LIGHT) {
            const auto& spot = static_cast<const NiSpotLight&>(light);
            const NiPoint3& d = spot.GetWorldDirection();
            out.type = gfx::LIGHT_SPOT;
            out.direction = {d.x, d.y, d.z};
            // Dividing by 90 instead of 180 also doubles the angle: 30 becomes pi/3 radians, a
            // full cone of 60 degrees. Equal inner and outer cones leave no soft edge.
            out.theta = out.phi = spot.GetSpotAngle() * kPi / 90.0f; // the angle is in degrees
            out.falloff = spot.GetSpotExponent();
        }
        out.attenuation0 = point.GetConstantAttenuation();
        out.attenuation1 = point.GetLinearAttenuation();
        out.attenuation2 = point.GetQuadraticAttenuation();
        // About 1.8e19, whose square still fits a float, so attenuation alone limits the light's
        // reach.
        out.range = std::sqrt(FLT_MAX);
        break;
    }
    default:
        break;
    }
    float dimmer = light.GetDimmer();
    out.diffuse = Scaled(light.GetDiffuseColor(), dimmer);
    out.specular = Scaled(light.GetSpecularColor(), dimmer);
    out.ambient = Scaled(light.GetAmbientColor(), dimmer);
}
