// Vertex-colour property: construction values, record, copy, comparison and
// debug lines.
#include "engine/scene/NiVertexColorProperty.h"

#include "engine/core/NiStream.h"
#include "engine/scene/NiPropertyClass.h"

// Holds two modes, a vertex-colour source and a lighting mode, and carries them through copying,
// saving, comparison and debug output. Each operation runs the base-class part first and then
// handles the two modes. One default instance is reached through GetDefault.
NiImplementTypeRecord(NiVertexColorProperty, NiProperty);

namespace {
NiPropertyDefault<NiVertexColorProperty> s_kDefault(NiProperty::VERTEX_COLOR);
} // namespace

NiVertexColorProperty::NiVertexColorProperty() : m_eSource(SOURCE_IGNORE), m_eLighting(LIGHTING_E_A_D) {}

NiVertexColorProperty::~NiVertexColorProperty() = default;

NiObject* NiVertexColorProperty::CreateObject() { return new NiVertexColorProperty; }

NiVertexColorProperty* NiVertexColorProperty::GetDefault()
{
    return NiPropertyDefault<NiVertexColorProperty>::Get();
}

NiObject* NiVertexColorProperty::CreateCopy()
{
    NiVertexColorProperty* copy = new NiVertexColorProperty;
    CopyInto(copy);
    // The flags and both modes are assigned here after CopyInto; a field added to the class needs
    // its own line here as well as in the record and the comparison.
    copy->m_usFlags = m_usFlags;
    copy->m_eSource = m_eSource;
    copy->m_eLighting = m_eLighting;
    return copy;
}

void NiVertexColorProperty::ReadFromStream(NiStream& stream)
{
    // The base record comes first, then source, then lighting. WriteToStream must keep the same
    // order or saved files will not read back.
    NiProperty::ReadFromStream(stream);
    stream.Read(m_eSource);
    stream.Read(m_eLighting);
}

void NiVertexColorProperty::WriteToStream(NiStream& stream) const
{
    NiProperty::WriteToStream(stream);
    stream.Write(m_eSource);
    stream.Write(m_eLighting);
}

bool NiVertexColorProperty::IsSameAs(const NiObject* other) const
{
    if (!NiProperty::IsSameAs(other))
        return false;
    // The cast is unchecked and relies on the base comparison having passed.
    const NiVertexColorProperty* v = static_cast<const NiVertexColorProperty*>(other);
    return m_eSource == v->m_eSource && m_eLighting == v->m_eLighting;
}

void NiVertexColorProperty::AppendDebugStrings(NiTArray<char*>& strings) const
{
    NiProperty::AppendDebugStrings(strings);
    NiAppendDebugString(strings, "--- %s ---", ms_kTypeRecord.m_pcName);
    // Entries are picked by mode value, so they must stay in enum order. The modes are read from a
    // file without a range check, which is why the table size is passed along with the value.
    static const char* const s_apcSources[SOURCE_NUM_MODES] = {
        "%s = SOURCE_IGNORE",
        "%s = SOURCE_EMISSIVE",
        "%s = SOURCE_AMB_DIFF",
    };
    static const char* const s_apcLighting[LIGHTING_NUM_MODES] = {"%s = LIGHTING_E", "%s = LIGHTING_E_A_D"};
    NiAppendEnumDebugString(strings, "m_eSource", m_eSource, s_apcSources, SOURCE_NUM_MODES);
    NiAppendEnumDebugString(strings, "m_eLighting", m_eLighting, s_apcLighting, LIGHTING_NUM_MODES);
}
