// The car light (see VehicleLighting.h).
#include "vehicle/graphics/VehicleLighting.h"

#include "effects/VoskGameObjectSun.h"
#include "effects/VoskNiRuntimeLightingManager.h"
#include "engine/scene/NiLight.h"
#include "engine/scene/NiNode.h"
#include "foundation/VoskIniFile.h"
#include "level/RaceGameLevel.h"
#include "level/VoskGameFrameContext.h"
#include "level/VoskGameLevel.h"
#include "level/VoskGameLevelVizMgr.h"
#include "level/VoskLevelLog.h"

#include <algorithm>
#include <cmath>

namespace {

// Gives a car one directional light of its own and keeps its dimmer, and in ambient mode 1 also
// its ambient colour, matched to the ground colour sampled under the car. Settings are read once
// at construction, while the light is made on the first update from the level's sun. From then on
// a due sample, or a move of more than 10 units, leads to SetTargetColour, which either applies
// the colour at once or prepares a fade that later FadeStep calls run. A value of -1 marks a fade
// duration or fade end as not set, and the whole fade logic rests on that. CreateSun stands apart:
// it is static and touches none of this state.
float LumaOf(const NiColor& c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; }

NiColor ScaledColour(const NiColor& c, float k) { return NiColor(c.r * k, c.g * k, c.b * k); }

// Three numbers of a comma list; the value stays when the key is missing or
// a number is not finite.
void ReadLightingColour(const CVoskIniSection* section, const char* key, NiColor& colour)
{
    const CVoskIniEntry* entry = section ? section->FindEntry(key) : nullptr;
    if (!entry)
        return;
    const float r = entry->GetListFloat(0), g = entry->GetListFloat(1), b = entry->GetListFloat(2);
    if (std::isfinite(r) && std::isfinite(g) && std::isfinite(b))
        colour = NiColor(r, g, b);
}

void ReadLightingFloat(const CVoskIniSection* section, const char* key, float& value)
{
    if (section && section->FindEntry(key)) {
        // A number that is not finite is dropped, so the default or night preset already in the
        // value stands.
        const float read = section->GetFloat(key, value);
        if (std::isfinite(read))
            value = read;
    }
}

CVoskNiRuntimeLightingManager* LightingManagerOf(const CVoskGameLevel* level)
{
    // A null level, a missing manager and a manager of another class all end as null, which
    // CreateCarLight treats as a level without a sun.
    return level ? dynamic_cast<CVoskNiRuntimeLightingManager*>(level->GetLightingManager()) : nullptr;
}

// Three numbers of a comma list, the key added with its default when missing.
NiPoint3 ReadSunTriple(CVoskIniSection* section, const char* key, const char* defaultText)
{
    const CVoskIniEntry* entry = section->GetEntry(key, defaultText);
    NiPoint3 p(entry->GetListFloat(0), entry->GetListFloat(1), entry->GetListFloat(2));
    // One bad number clears the whole triple to zero; the default text serves for a missing key,
    // not for a broken one.
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
        p = NiPoint3(0, 0, 0);
    return p;
}

} // namespace

CVehicleLighting::CVehicleLighting(NiAVObject* litNode, const CVoskIniFile* ini,
                                   const CVoskGameFrameContext& context)
    : m_spLitNode(litNode)
{
    auto* race = dynamic_cast<CRaceGameLevel*>(context.m_pkLevel);
    const CTimeOfDaySettings* time = race ? race->GetTimeOfDay() : nullptr;
    const bool night = time && time->IsNightTimeForVehicleLighting();
    // The night presets go in before ReadSettings, so a night section needs to name just the keys
    // that differ from them.
    if (night) {
        m_fDimmerMin = 0.2f;
        m_fDimmerMax = 0.8f;
        m_fAmbientRangeStart = 0.1f;
        m_fAmbientFactorEnd = 0.3f;
        m_fDimmerMultiplier = 1.5f;
        m_fVertexColourMultiplier = 1.5f;
    }
    // Outside a race neither the day nor the night section is looked up. A race whose file lacks
    // the wanted section falls back to "Lighting", and without that the presets stay.
    const CVoskIniSection* section = nullptr;
    if (ini && race)
        section = ini->FindSection(night ? "LightingNightTime" : "LightingDayTime");
    if (ini && !section)
        section = ini->FindSection("Lighting");
    ReadSettings(section);
}

CVehicleLighting::~CVehicleLighting()
{
    // The scene root holds its own reference to the light, so dropping the pointer alone would
    // leave the light in the scene. It is detached while this object still holds it, and released
    // after that.
    if (m_spCarLight) {
        m_spCarLight->DetachAllAffectedNodes();
        if (NiNode* parent = m_spCarLight->GetParent())
            parent->DetachChild(m_spCarLight);
    }
    m_spCarLight = nullptr;
    m_spLitNode = nullptr;
}

void CVehicleLighting::ReadSettings(const CVoskIniSection* section)
{
    if (!section)
        return;
    ReadLightingFloat(section, "dimmerfixed", m_fDimmerMin);
    ReadLightingFloat(section, "maxdimmer", m_fDimmerMax);
    m_bQuadratic = section->GetBool("isquadratic", m_bQuadratic);
    ReadLightingFloat(section, "fadetime", m_fFadeTime);
    m_bAmbientRangeInUse = section->GetBool("AmbientRangeInUse", m_bAmbientRangeInUse);
    ReadLightingFloat(section, "AmbientRangeFromMin", m_fAmbientRangeStart);
    ReadLightingFloat(section, "AmbientRangeToMax", m_fAmbientFactorEnd);
    const int mode = section->GetInt("AmbientEnabled", m_iAmbientMode);
    // Mode 0 copies the sun's ambient colour, 1 follows the ground and 2 uses the fixed colour. A
    // number outside that range becomes 0.
    m_iAmbientMode = mode >= 0 && mode <= 2 ? mode : 0;
    ReadLightingFloat(section, "DimmerMultiply", m_fDimmerMultiplier);
    ReadLightingFloat(section, "VertexColorMultiply", m_fVertexColourMultiplier);
    ReadLightingColour(section, "FixedAmbient", m_kFixedAmbient);
    NiColor darkest(m_kDarkest.r, m_kDarkest.g, m_kDarkest.b);
    ReadLightingColour(section, "DarkestVertexColorRGB", darkest);
    m_kDarkest = NiColorA(darkest.r, darkest.g, darkest.b, 1.0f);
    // The sum must change together with the darkest colour, because SampleGroundNow compares sums:
    // the default 0.25 per channel gives 0.75.
    m_fDarkestSum = darkest.r + darkest.g + darkest.b;
}

NiDirectionalLight* CVehicleLighting::GetCarLight() const
{
    // The cast holds because CreateCarLight is the one place that fills the pointer, and it makes
    // a directional light.
    return static_cast<NiDirectionalLight*>(m_spCarLight.Get());
}

void CVehicleLighting::UpdateAndSample(const NiPoint3& position, const CVoskGameFrameContext& context)
{
    if (!m_spCarLight) {
        CreateCarLight(context.m_pkLevel);
        m_kCurrentColour = m_spCarLight->GetAmbientColor();
        // Forces the first sample to be applied without a fade, even if it equals the white that
        // the sampled colour starts with.
        m_bForce = true;
        m_bSampleDue = true;
    }
    // Update also calls in when just the light was missing, so the distance is tested again here.
    // It is compared squared: 100 stands for 10 units.
    if (m_bSampleDue || (position - m_kLastSamplePoint).SqrLength() > 100.0f)
        SampleGroundNow(position, context);
    // Runs after the sampling, so a fade prepared a moment ago gets its first step, and with it
    // its end time, in the same update.
    if (m_fFadeDuration != -1.0f)
        FadeStep(context);
}

NiDirectionalLight* CVehicleLighting::CreateCarLight(CVoskGameLevel* level)
{
    CVoskNiRuntimeLightingManager* manager = LightingManagerOf(level);
    NiLight* sun = manager ? manager->GetSunLight() : nullptr;
    NiPointer<NiDirectionalLight> light = new NiDirectionalLight;
    light->SetName("CarLight");
    if (sun) {
        light->SetRotate(sun->GetWorldRotate());
        light->SetDimmer(manager->GetSunDimmer());
        light->SetDiffuseColor(sun->GetDiffuseColor());
        // Mode 1 starts black and gets its colour from the first ground sample through
        // ApplyColour.
        light->SetAmbientColor(m_iAmbientMode == 0   ? sun->GetAmbientColor()
                               : m_iAmbientMode == 2 ? m_kFixedAmbient
                                                     : NiColor(0, 0, 0));
    } else {
        // No sun to copy: a white light shining straight down.
        VoskLevelLog("Vehicle lighting: the level has no sun; the car light takes its defaults");
        NiMatrix3 down;
        // Column 0 carries the direction the light shines in, here straight down the z axis.
        down.SetColumns(NiPoint3(0, 0, -1), NiPoint3(0, 1, 0), NiPoint3(1, 0, 0));
        light->SetRotate(down);
        light->SetDimmer(1.0f);
        light->SetDiffuseColor(NiColor(1, 1, 1));
        light->SetAmbientColor(m_iAmbientMode == 2 ? m_kFixedAmbient : NiColor(0, 0, 0));
    }
    light->SetSpecularColor(NiColor(0, 0, 0));
    light->SetSwitch(true);
    // The affected list is emptied and then given the lit node alone, which keeps this light off
    // the rest of the level. A lit object that is not a NiNode is not attached.
    light->DetachAllAffectedNodes();
    if (auto* lit = NiDynamicCast<NiNode>(m_spLitNode.Get()))
        light->AttachAffectedNode(lit);
    light->Update(0.0f, false);
    if (NiNode* root = level ? level->GetSceneRoot() : nullptr) {
        root->AttachChild(light);
        // Updated again because the world transform now depends on the root it has just been
        // attached to.
        light->Update(0.0f, false);
    }
    // The set of lights acting on the car has changed, and the geometry below the node learns of
    // it through this call.
    if (m_spLitNode)
        m_spLitNode->UpdateEffectState();
    m_spCarLight = light.Get();
    return light;
}

void CVehicleLighting::SampleGround(CVoskGameObjectVizInfo* record, const NiPoint3& position,
                                    const CVoskGameFrameContext& context)
{
    (void)record;
    // The same test as in Update, for callers that come here directly. A car exactly 10 units away
    // still counts as near.
    if (!m_bSampleDue) {
        const NiPoint3 d = position - m_kLastSamplePoint;
        if (d.x * d.x + d.y * d.y + d.z * d.z <= 100.0f)
            return;
    }
    SampleGroundNow(position, context);
}

void CVehicleLighting::SampleGroundNow(const NiPoint3& position, const CVoskGameFrameContext& context)
{
    CVoskGameLevelVizMgr* viz = context.m_pkLevel ? context.m_pkLevel->GetVizMgr() : nullptr;
    // Leaves before the due flag is cleared, so a first sample that finds no visualisation manager
    // is tried again on the next update.
    if (!viz)
        return;
    NiColorA ground(1, 1, 1, 1);
    std::uint8_t surface = 0;
    NiPoint3 point = position;
    // The chunk found last time is handed in as the starting point, and the result is kept for the
    // next query.
    m_iGroundHint = viz->GetGroundLighting(position, ground, surface, point, m_iGroundHint);
    ++m_uiSamples;
    NiColor c(ground.r, ground.g, ground.b);
    if (!std::isfinite(c.r) || !std::isfinite(c.g) || !std::isfinite(c.b))
        c = NiColor(m_kDarkest.r, m_kDarkest.g, m_kDarkest.b);
    // With a multiplier of 1.5, (0.8, 0.6, 0.4) becomes (1.2, 0.9, 0.6), and dividing by the 1.2
    // gives (1, 0.75, 0.5). A multiplier of exactly 1 skips the limiting as well.
    if (m_fVertexColourMultiplier != 1.0f) {
        c = ScaledColour(c, m_fVertexColourMultiplier);
        // Scaled down channel by channel, keeping the hue.
        if (c.r > 1.0f)
            c = ScaledColour(c, 1.0f / c.r);
        if (c.g > 1.0f)
            c = ScaledColour(c, 1.0f / c.g);
        if (c.b > 1.0f)
            c = ScaledColour(c, 1.0f / c.b);
    }
    // The floor looks at the sum and not at single channels. With the default 0.75, (0.5, 0.1,
    // 0.1) is replaced by the darkest colour, while (0.8, 0, 0) stays as it is.
    if (c.r + c.g + c.b < m_fDarkestSum)
        c = NiColor(m_kDarkest.r, m_kDarkest.g, m_kDarkest.b);
    // An unchanged colour must not reach SetTargetColour again, since that would apply it at once
    // and cut a running fade short.
    if (m_bForce || c != m_kSampledColour)
        SetTargetColour(c, context.m_fDelta);
    m_kLastSamplePoint = point;
    m_bSampleDue = false;
}

float CVehicleLighting::DimmerOf(const NiColor& colour) const
{
    float l = LumaOf(colour);
    if (m_bQuadratic)
        l *= l;
    // By default a grey of 0.5 has a squared luma of 0.25 and gives 0.5 + 0.4 * 0.25 = 0.6. With
    // the night presets white gives 0.8 * 1.5 = 1.2, which the clamp brings down to 1.
    const float dimmer = (m_fDimmerMin + (m_fDimmerMax - m_fDimmerMin) * l) * m_fDimmerMultiplier;
    return std::isfinite(dimmer) ? std::clamp(dimmer, 0.0f, 1.0f) : 0.0f;
}

void CVehicleLighting::SetTargetColour(const NiColor& colour, float delta)
{
    // The current frame's time is taken off the fade: 0.4 s at a delta of 0.016 leaves 0.384 s. If
    // less than 0.01 s would remain, as after a very long frame, the colour is applied directly.
    const float t = m_fFadeTime - delta;
    if (!m_bForce && t >= 0.01f && colour != m_kSampledColour && m_spCarLight) {
        m_fFadeDuration = t;
        // The end time stays open because no clock time is known here; the first FadeStep sets it.
        m_fFadeEnd = -1.0f;
        m_fFadeProgress = 1.0f;
        // Starts from what the light shows now and not from the last target, so a sample that
        // arrives in the middle of a fade causes no jump.
        m_kFadeFromColour = m_kCurrentColour;
        m_fFadeFromDimmer = m_spCarLight->GetDimmer();
        m_kSampledColour = colour;
        m_fTargetDimmer = DimmerOf(colour);
        return;
    }
    // The direct path: it cancels any fade in progress and is the one place that clears the force
    // flag.
    m_fTargetDimmer = DimmerOf(colour);
    ApplyColour(colour, m_fTargetDimmer);
    m_kSampledColour = colour;
    m_fFadeDuration = -1.0f;
    m_fFadeEnd = -1.0f;
    m_fFadeProgress = 1.0f;
    m_bForce = false;
}

void CVehicleLighting::StartOrEndFade(float now)
{
    // An open end time means the fade has not begun. This first step still shows the old colour,
    // at progress 1, and later steps count down towards 0.
    if (m_fFadeEnd == -1.0f) {
        m_fFadeEnd = now + m_fFadeDuration;
        m_fFadeProgress = 1.0f;
        ApplyFade();
        return;
    }
    m_fFadeDuration = -1.0f;
    m_fFadeEnd = -1.0f;
    m_fFadeProgress = 1.0f;
    // Ends on the exact sampled values, whatever progress the last blended step had reached.
    ApplyColour(m_kSampledColour, m_fTargetDimmer);
}

NiColor CVehicleLighting::AmbientOf(const NiColor& colour) const
{
    if (!m_bAmbientRangeInUse)
        return colour;
    const float l = LumaOf(colour);
    // Written as a negated test so that a luma that is not a number also leaves the colour
    // unscaled.
    if (!(l > m_fAmbientRangeStart))
        return colour;
    const float x = l - m_fAmbientRangeStart;
    const float s = m_fAmbientRangeEnd - m_fAmbientRangeStart;
    // By default a luma of 0.575 lies halfway between 0.15 and 1, so the factor is halfway between
    // 1 and 0.4, which is 0.7. As x is above 0 here, an empty or reversed range fails x < s and
    // never gets to the division.
    const float k = x < s ? m_fAmbientFactorStart + (m_fAmbientFactorEnd - m_fAmbientFactorStart) * x / s
                          : m_fAmbientFactorEnd;
    return ScaledColour(colour, k);
}

NiDirectionalLight* CVehicleLighting::CreateSun(CVoskIniSection* section,
                                                const CVoskGameFrameContext& context)
{
    if (!section)
        return nullptr;
    NiPointer<NiDirectionalLight> light = new NiDirectionalLight;
    light->SetName("CVehicleLighting::CreateSun");
    const NiPoint3 ambient = ReadSunTriple(section, "ambient", "0,0,0");
    const NiPoint3 diffuse = ReadSunTriple(section, "diffuse", "1,1,1");
    float dimmer = section->GetOrAddFloat("dimmer", 1.0f);
    if (!std::isfinite(dimmer))
        dimmer = 1.0f;
    NiPoint3 direction = ReadSunTriple(section, "direction", "0,0,0");
    const NiPoint3 position = ReadSunTriple(section, "position", "0,0,0");
    const float length =
        std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    // A direction too short to normalise becomes the zero vector instead of being divided by
    // almost nothing.
    direction = length > 0.000001f ? direction * (1.0f / length) : NiPoint3(0, 0, 0);
    light->SetAmbientColor(NiColor(ambient.x, ambient.y, ambient.z));
    light->SetDiffuseColor(NiColor(diffuse.x, diffuse.y, diffuse.z));
    light->SetDimmer(dimmer);
    light->SetSpecularColor(NiColor(0, 0, 0));
    light->SetTranslate(position);
    NiMatrix3 rotation = NiMatrix3::IDENTITY;
    rotation.SetColumnPoint(0, direction);
    light->SetRotate(rotation);
    CVoskGameLevel* level = context.m_pkLevel;
    if (NiNode* root = level ? level->GetSceneRoot() : nullptr) {
        root->AttachChild(light);
        light->Update(0.0f, false);
    }
    // A level whose "Sun" type is missing or of another class gets no sun object, though the light
    // has already joined the scene.
    auto* type = level ? dynamic_cast<CVoskGameObjectSunType*>(level->FindType(VoskString("Sun"))) : nullptr;
    if (CVoskGameObject* sun = type ? type->CreateSun(light, context, 0) : nullptr)
        level->AddGameObject(sun);
    return light;
}
