// Fade property: fade level from the camera distance, the shared faded render
// state, record, copy, comparison and debug lines.
#include "engine/scene/NiFadeProperty.h"

#include "engine/core/NiStream.h"
#include "engine/render/NiCamera.h"
#include "engine/scene/NiAVObject.h"
#include "engine/scene/NiAlphaProperty.h"
#include "engine/scene/NiMaterialProperty.h"
#include "engine/scene/NiPropertyClass.h"
#include "engine/scene/NiPropertyState.h"
#include "engine/scene/NiTexturingProperty.h"
#include "engine/scene/NiVertexColorProperty.h"

#include <bit>
#include <cstdint>

// Turns camera distance into a fade level held in the property's flag word, and builds a render
// state that draws geometry at that level. ComputeFadeLevel has to run before ApplyToState, which
// reads the stored level and scales opacity and alpha test reference by it. The faded state and
// its four own properties exist once for the process, so a result is good only until the next
// ApplyToState call. The distance tuning is shared as well, while the special radius belongs to
// the single property.
NiImplementTypeRecord(NiFadeProperty, NiProperty);

namespace {

NiPropertyDefault<NiFadeProperty> s_kDefault(NiProperty::FADE);

// With these values an object of radius 10 starts to fade at distance 70 and is gone at 100. The
// negative fade range selects the maximum factor; zero or more would replace it with a fixed
// width.
float s_fMinimumDistanceFactor = 7.0f;
float s_fMaximumDistanceFactor = 10.0f;
float s_fFadeRange = -1.0f;
float s_fMinimumRadius = 0.0f;

} // namespace

// The shared faded state and the four properties of its own it writes into.
class NiFadeProperty::FadeState {
public:
    // ApplyToState writes through the named pointers but returns the state, so both have to refer
    // to the same four objects.
    FadeState()
    {
        m_spTexturing = new NiTexturingProperty;
        m_spVertexColor = new NiVertexColorProperty;
        // ApplyToState may replace this source mode with the object's, but it leaves the lighting
        // mode below as set here.
        m_spVertexColor->SetSourceMode(NiVertexColorProperty::SOURCE_EMISSIVE);
        m_spVertexColor->SetLightingMode(NiVertexColorProperty::LIGHTING_E_A_D);
        m_spAlpha = new NiAlphaProperty;
        m_spAlpha->SetAlphaBlending(true);
        m_spAlpha->SetSrcBlendMode(NiAlphaProperty::ALPHA_SRCALPHA);
        m_spAlpha->SetDestBlendMode(NiAlphaProperty::ALPHA_INVSRCALPHA);
        m_spMaterial = new NiMaterialProperty;
        m_spMaterial->SetAmbientColor(NiColor(1.0f, 1.0f, 1.0f));
        m_spMaterial->SetDiffuseColor(NiColor(0.0f, 0.0f, 0.0f));
        m_spMaterial->SetSpecularColor(NiColor(0.0f, 0.0f, 0.0f));
        m_spMaterial->SetEmittance(NiColor(0.0f, 0.0f, 0.0f));
        m_spMaterial->SetShineness(10.0f);
        m_spMaterial->SetAlpha(1.0f);

        m_spState = new NiPropertyState;
        m_spState->SetProperty(m_spTexturing);
        m_spState->SetProperty(m_spVertexColor);
        m_spState->SetProperty(m_spAlpha);
        m_spState->SetProperty(m_spMaterial);
    }

    ~FadeState()
    {
        // The texturing property only borrows the maps of the property last
        // faded; they belong to that property.
        m_spTexturing->m_kMaps.RemoveAll();
        m_spTexturing->m_bMultiTexture = false;
        // Members are destroyed in reverse order of declaration, which would put the state last.
        // Clearing it here drops this reference while the four properties are still held.
        m_spState = nullptr;
    }

    NiPointer<NiPropertyState> m_spState;
    NiPointer<NiTexturingProperty> m_spTexturing;
    NiPointer<NiVertexColorProperty> m_spVertexColor;
    NiPointer<NiAlphaProperty> m_spAlpha;
    NiPointer<NiMaterialProperty> m_spMaterial;
};

NiFadeProperty::FadeState& NiFadeProperty::GetFadeStateObjects()
{
    // A function-local static is constructed on the first call, so no engine objects are made for
    // fading until something asks for them.
    static FadeState s_kFadeState;
    return s_kFadeState;
}

// 0x07FC is level 255 shifted to bits 3 to 10 (0x07F8) plus ALPHA_STATE_MASK (0x0004).
NiFadeProperty::NiFadeProperty() : m_SpecialRadius(USE_BOUND_RADIUS)
{
    // Culling and fading off, the object's alpha state counted as blending,
    // level 255.
    m_usFlags = 0x07FC;
}

NiFadeProperty::~NiFadeProperty() = default;

NiObject* NiFadeProperty::CreateObject() { return new NiFadeProperty; }

NiFadeProperty* NiFadeProperty::GetDefault() { return NiPropertyDefault<NiFadeProperty>::Get(); }

void NiFadeProperty::SetCullable(bool cullable)
{
    if (cullable)
        m_usFlags = static_cast<std::uint16_t>(m_usFlags | CULL_MASK);
    else
        m_usFlags = static_cast<std::uint16_t>(m_usFlags & ~(CULL_MASK | FADE_MASK));
}

void NiFadeProperty::SetFadeable(bool fadeable)
{
    // Switching on sets both bits, because fading counts only together with culling. Switching off
    // clears the fade bit alone and leaves culling as it was.
    if (fadeable)
        m_usFlags = static_cast<std::uint16_t>(m_usFlags | CULL_MASK | FADE_MASK);
    else
        m_usFlags = static_cast<std::uint16_t>(m_usFlags & ~FADE_MASK);
}

// Levels already stored do not change; new factors take effect at the next ComputeFadeLevel of a
// property.
void NiFadeProperty::SetDistanceFactors(float minimumFactor, float maximumFactor)
{
    s_fMinimumDistanceFactor = minimumFactor;
    s_fMaximumDistanceFactor = maximumFactor;
}

void NiFadeProperty::SetMinimumRadius(float radius) { s_fMinimumRadius = radius; }

void NiFadeProperty::SetFadeRange(float range) { s_fFadeRange = range; }

float NiFadeProperty::GetMinimumDistanceFactor() { return s_fMinimumDistanceFactor; }

float NiFadeProperty::GetMaximumDistanceFactor() { return s_fMaximumDistanceFactor; }

float NiFadeProperty::GetMinimumRadius() { return s_fMinimumRadius; }

float NiFadeProperty::GetFadeRange() { return s_fFadeRange; }

void NiFadeProperty::ComputeFadeLevel(const NiAVObject* object, const NiCamera* camera)
{
    const NiBound& bound = object->GetWorldBound();
    const float distanceSquared = (camera->GetWorldTranslate() - bound.m_kCenter).SqrLength();

    float radius = m_SpecialRadius;
    // Only -1.0 selects the bound radius. Another special radius is used as given and is not
    // raised to the minimum radius.
    if (std::bit_cast<std::uint32_t>(radius) == std::bit_cast<std::uint32_t>(USE_BOUND_RADIUS)) {
        radius = bound.m_fRadius;
        if (radius < s_fMinimumRadius)
            radius = s_fMinimumRadius;
    }
    const float nearDistance = radius * s_fMinimumDistanceFactor;
    const float farDistance =
        s_fFadeRange < 0.0f ? radius * s_fMaximumDistanceFactor : nearDistance + s_fFadeRange;
    // Working with squares avoids a square root, so the level falls linearly with the squared
    // distance, not with the distance itself.
    const float nearSquared = nearDistance * nearDistance;
    const float farSquared = farDistance * farDistance;

    int level;
    // The far test comes first, so a radius of 0 with a negative fade range gives level 0 even at
    // distance 0. When near and far are equal, these two tests take every numeric distance and the
    // division by zero below is not reached.
    if (distanceSquared >= farSquared) {
        level = 0;
    } else if (distanceSquared <= nearSquared) {
        level = 255;
    } else {
        // For near 70, far 100 and distance 85 this is (10000 - 7225) / (10000 - 4900) * 255 =
        // 138.75, cut to level 138.
        const float scaled = (farSquared - distanceSquared) / (farSquared - nearSquared) * 255.0f;
        // Written so that a radius or distance that is not a number gives level 0.
        level = scaled >= 255.0f ? 255 : scaled > 0.0f ? static_cast<int>(scaled) : 0;
    }
    // Only bits 3 to 10 are replaced; the cull, fade and alpha state bits and the unused upper
    // bits stay.
    m_usFlags = static_cast<std::uint16_t>((static_cast<unsigned int>(level) << LEVEL_POS) |
                                           (m_usFlags & KEPT_BY_LEVEL_MASK));
}

void NiFadeProperty::ComputeFadeLevelOf(NiProperty* fade, NiAVObject* object, NiCamera* camera)
{
    // A property of another type is left untouched.
    if (NiFadeProperty* property = NiDynamicCast<NiFadeProperty>(fade))
        property->ComputeFadeLevel(object, camera);
}

NiPropertyState* NiFadeProperty::GetFadeState() { return GetFadeStateObjects().m_spState; }

// Works on the shared state, so the result has to be used before another property is applied.
// Besides filling that state it also changes this property's own alpha state bit.
NiPropertyState* NiFadeProperty::ApplyToState(const NiPropertyState* state)
{
    FadeState& fade = GetFadeStateObjects();
    NiPropertyState* target = fade.m_spState;
    const float factor = static_cast<float>(GetFadeLevel()) * (1.0f / 255.0f);

    // Everything but the four faded kinds comes from the given state.
    for (unsigned int type = 0; type < NiProperty::MAX_TYPES; ++type) {
        // Taking these four over would replace the shared state's own properties, and the writes
        // below would no longer reach what is drawn.
        if (type == ALPHA || type == MATERIAL || type == TEXTURING || type == VERTEX_COLOR)
            continue;
        if (NiProperty* property = state->GetProperty(type))
            target->SetPropertyOfType(property->GetType(), property);
    }

    // Alpha: blend over what is behind, additively when the object does.
    NiAlphaProperty* alpha = fade.m_spAlpha;
    const NiAlphaProperty* sourceAlpha = NiDynamicCast<NiAlphaProperty>(state->GetProperty(ALPHA));
    bool additive = false;
    bool blendsOrTests = false;
    if (sourceAlpha) {
        // Additive means blending is on with both factors ONE. A ONE/ONE pair with blending off
        // does not count.
        additive = sourceAlpha->GetAlphaBlending() &&
                   sourceAlpha->GetSrcBlendMode() == NiAlphaProperty::ALPHA_ONE &&
                   sourceAlpha->GetDestBlendMode() == NiAlphaProperty::ALPHA_ONE;
        blendsOrTests = sourceAlpha->GetAlphaBlending() || sourceAlpha->GetAlphaTesting();
    }
    // The source factor stays SRCALPHA from the constructor, so for an additive object the lowered
    // alpha dims what is added.
    alpha->SetDestBlendMode(additive ? NiAlphaProperty::ALPHA_ONE : NiAlphaProperty::ALPHA_INVSRCALPHA);
    const bool testing = sourceAlpha && sourceAlpha->GetAlphaTesting();
    alpha->SetAlphaTesting(testing);
    if (testing) {
        // The reference shrinks with the opacity, so the test keeps cutting at about the same
        // texels. Reference 128 at level 128 becomes 64.25, stored as 64; unscaled, a fading
        // object would lose texels to the test.
        alpha->SetTestRef(static_cast<std::uint8_t>(static_cast<float>(sourceAlpha->GetTestRef()) * factor));
        alpha->SetTestMode(sourceAlpha->GetTestMode());
    }
    // Bit 2 is ALPHA_STATE_MASK. An additive object clears it even when it also tests alpha.
    SetFlagBit16(blendsOrTests && !additive, 2);

    // Material: the object's, with its opacity scaled by the level.
    NiMaterialProperty* material = fade.m_spMaterial;
    if (const NiMaterialProperty* source = NiDynamicCast<NiMaterialProperty>(state->GetProperty(MATERIAL))) {
        material->SetAmbientColor(source->GetAmbientColor());
        material->SetDiffuseColor(source->GetDiffuseColor());
        material->SetSpecularColor(source->GetSpecularColor());
        material->SetEmittance(source->GetEmittance());
        material->SetShineness(source->GetShineness());
        // A material of opacity 0.5 at level 51 (factor 0.2) is drawn with 0.1. The source
        // material itself is not changed.
        material->SetAlpha(source->GetAlpha() * factor);
    }

    // Texturing: the object's own maps, borrowed position by position.
    NiTexturingProperty* texturing = fade.m_spTexturing;
    // Emptied first, so an object with fewer maps does not keep the previous object's maps in the
    // higher positions.
    texturing->m_kMaps.RemoveAll();
    if (const NiTexturingProperty* source =
            NiDynamicCast<NiTexturingProperty>(state->GetProperty(TEXTURING))) {
        const unsigned int count = source->m_kMaps.GetSize();
        for (unsigned int i = 0; i < count; ++i)
            texturing->m_kMaps.SetAtGrow(i, source->m_kMaps.GetAt(i));
    }
    texturing->UpdateMultiTexture();
    texturing->m_eApplyMode = NiTexturingProperty::APPLY_DEFAULT;

    // Vertex colours: the object's source, full lighting.
    if (const NiVertexColorProperty* source =
            NiDynamicCast<NiVertexColorProperty>(state->GetProperty(VERTEX_COLOR)))
        fade.m_spVertexColor->SetSourceMode(source->GetSourceMode());

    return target;
}

NiObject* NiFadeProperty::CreateCopy()
{
    NiFadeProperty* copy = new NiFadeProperty;
    CopyInto(copy);
    // The whole word is copied, so the copy starts with the current level as well as the switches.
    copy->m_usFlags = m_usFlags;
    copy->m_SpecialRadius = m_SpecialRadius;
    return copy;
}

void NiFadeProperty::ReadFromStream(NiStream& stream)
{
    NiProperty::ReadFromStream(stream);
    // Has to follow the same order as WriteToStream: the base record, then the radius. A change to
    // one side alone shifts whatever is read afterwards.
    stream.Read(m_SpecialRadius);
}

void NiFadeProperty::WriteToStream(NiStream& stream) const
{
    NiProperty::WriteToStream(stream);
    stream.Write(m_SpecialRadius);
}

bool NiFadeProperty::IsSameAs(const NiObject* other) const
{
    // This check has to come first, since the cast below is valid only for another fade property.
    if (!NiProperty::IsSameAs(other))
        return false;
    return m_SpecialRadius == static_cast<const NiFadeProperty*>(other)->m_SpecialRadius;
}

void NiFadeProperty::AppendDebugStrings(NiTArray<char*>& strings) const
{
    NiProperty::AppendDebugStrings(strings);
    NiAppendDebugString(strings, "--- %s ---", ms_kTypeRecord.m_pcName);
    NiAppendDebugString(strings, "%s = %g", "m_SpecialRadius", static_cast<double>(m_SpecialRadius));
}
