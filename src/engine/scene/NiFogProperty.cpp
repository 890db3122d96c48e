// Fog property: construction values, record, copy, comparison and debug lines.
#include "engine/scene/NiFogProperty.h"

#include "engine/core/NiStream.h"
#include "engine/scene/NiPropertyClass.h"

// Carries the fog values through construction, streaming, copying, comparison and debug output.
// The overrides for streaming, comparison and debug lines run the base version first and then
// handle depth and colour, with the fog switch and function unpacked from the inherited flag word
// where needed. ReadFromStream and WriteToStream must keep the same field order.
NiImplementTypeRecord(NiFogProperty, NiProperty);

namespace {
NiPropertyDefault<NiFogProperty> s_kDefault(NiProperty::FOG);
} // namespace

NiFogProperty::NiFogProperty() : m_fDepth(1.0f), m_color(0.0f, 0.0f, 0.0f) {}

NiFogProperty::~NiFogProperty() = default;

NiObject* NiFogProperty::CreateObject() { return new NiFogProperty; }

NiFogProperty* NiFogProperty::GetDefault() { return NiPropertyDefault<NiFogProperty>::Get(); }

NiObject* NiFogProperty::CreateCopy()
{
    NiFogProperty* copy = new NiFogProperty;
    CopyInto(copy);
    // Copies the full flag word, including bits that IsSameAs ignores here.
    copy->m_usFlags = m_usFlags;
    copy->m_fDepth = m_fDepth;
    copy->m_color = m_color;
    return copy;
}

void NiFogProperty::ReadFromStream(NiStream& stream)
{
    NiProperty::ReadFromStream(stream);
    // Depth, then red, green and blue, exactly as WriteToStream puts them out.
    stream.Read(m_fDepth);
    stream.Read(m_color.r);
    stream.Read(m_color.g);
    stream.Read(m_color.b);
}

void NiFogProperty::WriteToStream(NiStream& stream) const
{
    NiProperty::WriteToStream(stream);
    stream.Write(m_fDepth);
    stream.Write(m_color.r);
    stream.Write(m_color.g);
    stream.Write(m_color.b);
}

bool NiFogProperty::IsSameAs(const NiObject* other) const
{
    // Must precede the cast, which is valid only for another fog property.
    if (!NiProperty::IsSameAs(other))
        return false;
    const NiFogProperty* fog = static_cast<const NiFogProperty*>(other);
    // Only the fog switch and the function count among the flag bits.
    return GetFog() == fog->GetFog() && m_fDepth == fog->m_fDepth &&
           GetFogFunction() == fog->GetFogFunction() && m_color == fog->m_color;
}

void NiFogProperty::AppendDebugStrings(NiTArray<char*>& strings) const
{
    NiProperty::AppendDebugStrings(strings);
    NiAppendDebugString(strings, "--- %s ---", ms_kTypeRecord.m_pcName);
    NiAppendBoolDebugString(strings, "m_bFog", GetFog());
    NiAppendDebugString(strings, "%s = %g", "m_fDepth", m_fDepth);
    // Indexed by the function value, so the order must follow FogFunction. The two-bit field can
    // also hold 3, which has no text; the count passed along marks the end of the table.
    static const char* const s_apcFunctions[FOG_NUM_FUNCTIONS] = {
        "%s = FOG_Z_LINEAR",
        "%s = FOG_RANGE_SQ",
        "%s = FOG_VERTEX_ALPHA",
    };
    NiAppendEnumDebugString(strings, "m_uiFunc", GetFogFunction(), s_apcFunctions, FOG_NUM_FUNCTIONS);
    NiAppendDebugString(strings, "%s = (%5.3f,%5.3f,%5.3f)", "m_color", m_color.r, m_color.g, m_color.b);
}
