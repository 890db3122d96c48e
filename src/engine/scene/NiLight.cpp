// Lights: construction, the renderers' purge on destruction, world
// directions and revisions, copies, comparisons, debug lines and the
// scene-file records.
#include "engine/scene/NiLight.h"

#include "engine/core/NiStream.h"
#include "engine/render/NiRenderer.h"

// Keeps each kind of light's values in its own class layer; the copy, comparison, debug and stream
// methods call the parent layer first and then handle their own fields. The value setters and the
// world-transform updates raise m_uiRevisionID, which tells a renderer that its device copy is
// stale, whereas copying and loading assign the fields here directly. World directions are derived
// from the world rotation, so they follow a turn of the light only at the next update. The stream
// methods have no field tags, so reading and writing must keep the same order.
NiImplementTypeRecord(NiLight, NiDynamicEffect);
NiImplementTypeRecord(NiAmbientLight, NiLight);
NiImplementTypeRecord(NiDirectionalLight, NiLight);
NiImplementTypeRecord(NiPointLight, NiLight);
NiImplementTypeRecord(NiSpotLight, NiPointLight);

namespace {

// Reads red, green, blue in the order WriteColor writes them; the two have to change together.
void ReadColor(NiStream& stream, NiColor& color)
{
    stream.Read(color.r);
    stream.Read(color.g);
    stream.Read(color.b);
}

void WriteColor(NiStream& stream, const NiColor& color)
{
    stream.Write(color.r);
    stream.Write(color.g);
    stream.Write(color.b);
}

} // namespace

// ---------------------------------------------------------------------------
// NiLight

NiLight::NiLight(EffectType type)
    : NiDynamicEffect(type), m_fDimmer(1.0f), m_kAmb(NiColor::WHITE), m_kDiff(NiColor::WHITE),
      m_kSpec(NiColor::WHITE), m_uiLightRendererWord(0)
{
}

// The derived parts are already destroyed here, so a renderer may use no more than the NiLight and
// base members of the pointer it gets. The purge still runs ahead of the base destructors, while
// the colours, the renderer word and the revision can be read.
NiLight::~NiLight()
{
    NiRenderer::ForEachRenderer([this](NiRenderer* renderer) { renderer->PurgeLight(this); });
}

// Assigns the fields directly instead of through SetValue, so these lines do not raise the copy's
// revision. The CreateCopy methods call it on a newly constructed light.
void NiLight::CopyInto(NiLight* copy)
{
    NiDynamicEffect::CopyInto(copy);
    copy->m_fDimmer = m_fDimmer;
    copy->m_kAmb = m_kAmb;
    copy->m_kDiff = m_kDiff;
    copy->m_kSpec = m_kSpec;
}

bool NiLight::IsSameAs(const NiObject* other) const
{
    if (!NiDynamicEffect::IsSameAs(other))
        return false;
    // The cast relies on the base comparison having turned away objects of another type. The
    // values are compared exactly, without a tolerance; the renderer word is left out, since it
    // says nothing about how the light is set up.
    const NiLight* light = static_cast<const NiLight*>(other);
    return m_fDimmer == light->m_fDimmer && m_kAmb == light->m_kAmb && m_kDiff == light->m_kDiff &&
           m_kSpec == light->m_kSpec;
}

void NiLight::AppendDebugStrings(NiTArray<char*>& strings) const
{
    NiDynamicEffect::AppendDebugStrings(strings);
    // The name comes from this class's own record even when the object is a derived light. A spot
    // light therefore lists a NiLight, a NiPointLight and a NiSpotLight section, in that order.
    NiAppendDebugString(strings, "--- %s ---", ms_kTypeRecord.m_pcName);
    NiAppendDebugString(strings, "%s = %g", "m_fDimmer", m_fDimmer);
    NiAppendDebugString(strings, "%s = (%5.3f,%5.3f,%5.3f)", "m_kAmb", m_kAmb.r, m_kAmb.g, m_kAmb.b);
    NiAppendDebugString(strings, "%s = (%5.3f,%5.3f,%5.3f)", "m_kDiff", m_kDiff.r, m_kDiff.g, m_kDiff.b);
    NiAppendDebugString(strings, "%s = (%5.3f,%5.3f,%5.3f)", "m_kSpec", m_kSpec.r, m_kSpec.g, m_kSpec.b);
}

void NiLight::ReadFromStream(NiStream& stream)
{
    NiDynamicEffect::ReadFromStream(stream);
    // The order is dimmer, ambient, diffuse, specular, the same as in WriteToStream; a field added
    // to one has to be added to the other at the same place.
    stream.Read(m_fDimmer);
    ReadColor(stream, m_kAmb);
    ReadColor(stream, m_kDiff);
    ReadColor(stream, m_kSpec);
}

void NiLight::WriteToStream(NiStream& stream) const
{
    NiDynamicEffect::WriteToStream(stream);
    stream.Write(m_fDimmer);
    WriteColor(stream, m_kAmb);
    WriteColor(stream, m_kDiff);
    WriteColor(stream, m_kSpec);
}

// ---------------------------------------------------------------------------
// NiAmbientLight

NiAmbientLight::NiAmbientLight() : NiLight(AMBIENT_LIGHT) {}

NiObject* NiAmbientLight::CreateObject() { return new NiAmbientLight; }

NiObject* NiAmbientLight::CreateCopy()
{
    NiAmbientLight* copy = new NiAmbientLight;
    // This is NiLight's CopyInto, which is enough because an ambient light adds no fields.
    CopyInto(copy);
    return copy;
}

void NiAmbientLight::AppendDebugStrings(NiTArray<char*>& strings) const
{
    NiLight::AppendDebugStrings(strings);
    NiAppendDebugString(strings, "--- %s ---", ms_kTypeRecord.m_pcName);
}

// ---------------------------------------------------------------------------
// NiDirectionalLight

NiDirectionalLight::NiDirectionalLight() : NiLight(DIRECTIONAL_LIGHT), m_kWorldDir(NiPoint3::UNIT_X) {}

NiObject* NiDirectionalLight::CreateObject() { return new NiDirectionalLight; }

NiObject* NiDirectionalLight::CreateCopy()
{
    NiDirectionalLight* copy = new NiDirectionalLight;
    CopyInto(copy);
    // Copied although it is derived, so the copy has the source's direction before its own first
    // update.
    copy->m_kWorldDir = m_kWorldDir;
    return copy;
}

void NiDirectionalLight::AppendDebugStrings(NiTArray<char*>& strings) const
{
    NiLight::AppendDebugStrings(strings);
    NiAppendDebugString(strings, "--- %s ---", ms_kTypeRecord.m_pcName);
}

// Refreshes the direction from the new world rotation, so the base update has to come first.
void NiDirectionalLight::UpdateWorldTransform()
{
    NiAVObject::UpdateWorldTransform();
    // Column 0 is where the rotation sends the local x axis: a quarter turn about z gives (0,1,0).
    // Translation and scale play no part in it.
    m_kWorld.m_Rotate.GetColumn(0, m_kWorldDir);
    // Raised on each update, even when the light has not moved.
    ++m_uiRevisionID;
}

// ---------------------------------------------------------------------------
// NiPointLight

NiPointLight::NiPointLight() : NiPointLight(POINT_LIGHT) {}

// Shared with NiSpotLight, which passes its own effect type. Only the linear term starts out
// non-zero.
NiPointLight::NiPointLight(EffectType type) : NiLight(type), m_fAtten0(0.0f), m_fAtten1(1.0f), m_fAtten2(0.0f)
{
}

NiObject* NiPointLight::CreateObject() { return new NiPointLight; }

// Hides NiLight::CopyInto for this class and for NiSpotLight, so the CopyInto calls in their
// CreateCopy methods land here and carry the attenuation along. It is not virtual; the static type
// of the caller decides which one runs.
void NiPointLight::CopyInto(NiPointLight* copy)
{
    NiLight::CopyInto(copy);
    copy->m_fAtten0 = m_fAtten0;
    copy->m_fAtten1 = m_fAtten1;
    copy->m_fAtten2 = m_fAtten2;
}

NiObject* NiPointLight::CreateCopy()
{
    NiPointLight* copy = new NiPointLight;
    CopyInto(copy);
    return copy;
}

bool NiPointLight::IsSameAs(const NiObject* other) const
{
    if (!NiLight::IsSameAs(other))
        return false;
    const NiPointLight* light = static_cast<const NiPointLight*>(other);
    return m_fAtten0 == light->m_fAtten0 && m_fAtten1 == light->m_fAtten1 && m_fAtten2 == light->m_fAtten2;
}

void NiPointLight::AppendDebugStrings(NiTArray<char*>& strings) const
{
    NiLight::AppendDebugStrings(strings);
    NiAppendDebugString(strings, "--- %s ---", NiPointLight::ms_kTypeRecord.m_pcName);
    NiAppendDebugString(strings, "%s = %g", "m_fAtten0", m_fAtten0);
    NiAppendDebugString(strings, "%s = %g", "m_fAtten1", m_fAtten1);
    NiAppendDebugString(strings, "%s = %g", "m_fAtten2", m_fAtten2);
}

// There is no direction to refresh, but the light's world position may have changed, so the
// revision still goes up.
void NiPointLight::UpdateWorldTransform()
{
    NiAVObject::UpdateWorldTransform();
    ++m_uiRevisionID;
}

void NiPointLight::ReadFromStream(NiStream& stream)
{
    NiLight::ReadFromStream(stream);
    // The attenuation terms follow the NiLight part of the record: constant, linear, quadratic.
    stream.Read(m_fAtten0);
    stream.Read(m_fAtten1);
    stream.Read(m_fAtten2);
}

void NiPointLight::WriteToStream(NiStream& stream) const
{
    NiLight::WriteToStream(stream);
    stream.Write(m_fAtten0);
    stream.Write(m_fAtten1);
    stream.Write(m_fAtten2);
}

// ---------------------------------------------------------------------------
// NiSpotLight

NiSpotLight::NiSpotLight()
    : NiPointLight(SPOT_LIGHT), m_kWorldDir(NiPoint3::UNIT_X), m_fSpotAngle(0.0f), m_fSpotExponent(0.0f)
{
}

NiObject* NiSpotLight::CreateObject() { return new NiSpotLight; }

NiObject* NiSpotLight::CreateCopy()
{
    NiSpotLight* copy = new NiSpotLight;
    CopyInto(copy);
    // NiPointLight::CopyInto knows nothing of the spot fields, so they are copied here.
    copy->m_kWorldDir = m_kWorldDir;
    copy->m_fSpotAngle = m_fSpotAngle;
    copy->m_fSpotExponent = m_fSpotExponent;
    return copy;
}

bool NiSpotLight::IsSameAs(const NiObject* other) const
{
    if (!NiPointLight::IsSameAs(other))
        return false;
    const NiSpotLight* light = static_cast<const NiSpotLight*>(other);
    // The world direction is left out, as it is derived from the transform and may be out of date
    // in either light.
    return m_fSpotAngle == light->m_fSpotAngle && m_fSpotExponent == light->m_fSpotExponent;
}

void NiSpotLight::AppendDebugStrings(NiTArray<char*>& strings) const
{
    NiPointLight::AppendDebugStrings(strings);
    NiAppendDebugString(strings, "--- %s ---", ms_kTypeRecord.m_pcName);
    NiAppendDebugString(strings, "%s = (%g,%g,%g)", "m_kWorldDir", m_kWorldDir.x, m_kWorldDir.y,
                        m_kWorldDir.z);
    NiAppendDebugString(strings, "%s = %g", "m_fSpotAngle", m_fSpotAngle);
    NiAppendDebugString(strings, "%s = %g", "m_fSpotExponent", m_fSpotExponent);
}

// One update raises the revision by 2: once in NiPointLight and once more after the direction is
// stored. A reader should test revisions for a difference, not count steps.
void NiSpotLight::UpdateWorldTransform()
{
    NiPointLight::UpdateWorldTransform();
    m_kWorld.m_Rotate.GetColumn(0, m_kWorldDir);
    ++m_uiRevisionID;
}

void NiSpotLight::ReadFromStream(NiStream& stream)
{
    NiPointLight::ReadFromStream(stream);
    // Angle, then exponent, after the point-light part; the world direction is not in the record
    // and comes from the next update.
    stream.Read(m_fSpotAngle);
    stream.Read(m_fSpotExponent);
}

void NiSpotLight::WriteToStream(NiStream& stream) const
{
    NiPointLight::WriteToStream(stream);
    stream.Write(m_fSpotAngle);
    stream.Write(m_fSpotExponent);
}
