// Material property: index numbering, renderer purge on destruction, record,
// copy, comparison and debug lines.
#include "engine/scene/NiMaterialProperty.h"

#include "engine/core/NiStream.h"
#include "engine/render/NiRenderer.h"
#include "engine/scene/NiPropertyClass.h"

// Holds a surface's colours, shininess and opacity, together with the index and revision that
// renderers go by. Construction takes the next index from a process-wide counter, and destruction
// has every renderer drop its copy. Copying and loading assign the fields directly, so unlike the
// setters they do not raise the revision.
NiImplementTypeRecord(NiMaterialProperty, NiProperty);

// Constant initialisation puts the 1 in place before any constructor of a static object runs, so
// materials made during start-up find a ready counter. Index 0 is not handed out unless the
// counter wraps.
constinit unsigned int NiMaterialProperty::ms_uiNextIndex = 1;

namespace {
// GetDefault fetches the shared instance through the same template.
NiPropertyDefault<NiMaterialProperty> s_kDefault(NiProperty::MATERIAL);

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

void AppendColor(NiTArray<char*>& strings, const char* name, const NiColor& color)
{
    NiAppendDebugString(strings, "%s = (%5.3f,%5.3f,%5.3f)", name, color.r, color.g, color.b);
}
} // namespace

// Each construction uses up an index, those in CreateObject and CreateCopy included: the first
// material gets 1 and leaves the counter at 2.
NiMaterialProperty::NiMaterialProperty()
    : m_uiMaterialIndex(ms_uiNextIndex++), m_amb(0.5f, 0.5f, 0.5f), m_diff(0.5f, 0.5f, 0.5f),
      m_spec(0.0f, 0.0f, 0.0f), m_emit(0.0f, 0.0f, 0.0f), m_fShine(4.0f), m_fAlpha(1.0f), m_uiRevisionID(1),
      m_uiRendererData(0)
{
}

// The purge runs while the index and renderer word can still be read.
NiMaterialProperty::~NiMaterialProperty()
{
    NiRenderer::ForEachRenderer([this](NiRenderer* renderer) { renderer->PurgeMaterial(this); });
}

NiObject* NiMaterialProperty::CreateObject() { return new NiMaterialProperty; }

NiMaterialProperty* NiMaterialProperty::GetDefault() { return NiPropertyDefault<NiMaterialProperty>::Get(); }

NiObject* NiMaterialProperty::CreateCopy()
{
    // The copy keeps its own new index and starts at revision 1.
    NiMaterialProperty* copy = new NiMaterialProperty;
    CopyInto(copy);
    // The renderer word is not copied, so the copy starts with 0 there.
    copy->m_usFlags = m_usFlags;
    copy->m_amb = m_amb;
    copy->m_diff = m_diff;
    copy->m_spec = m_spec;
    copy->m_emit = m_emit;
    copy->m_fShine = m_fShine;
    copy->m_fAlpha = m_fAlpha;
    return copy;
}

void NiMaterialProperty::ReadFromStream(NiStream& stream)
{
    NiProperty::ReadFromStream(stream);
    // Ambient, diffuse, specular, emissive, shininess, opacity: WriteToStream has to keep the same
    // order.
    ReadColor(stream, m_amb);
    ReadColor(stream, m_diff);
    ReadColor(stream, m_spec);
    ReadColor(stream, m_emit);
    stream.Read(m_fShine);
    stream.Read(m_fAlpha);
}

void NiMaterialProperty::WriteToStream(NiStream& stream) const
{
    NiProperty::WriteToStream(stream);
    WriteColor(stream, m_amb);
    WriteColor(stream, m_diff);
    WriteColor(stream, m_spec);
    WriteColor(stream, m_emit);
    stream.Write(m_fShine);
    stream.Write(m_fAlpha);
}

bool NiMaterialProperty::IsSameAs(const NiObject* other) const
{
    if (!NiProperty::IsSameAs(other))
        return false;
    // Index, revision and renderer word are left out, so separate materials with equal values can
    // compare the same.
    const NiMaterialProperty* m = static_cast<const NiMaterialProperty*>(other);
    return m_amb == m->m_amb && m_diff == m->m_diff && m_spec == m->m_spec && m_emit == m->m_emit &&
           m_fShine == m->m_fShine && m_fAlpha == m->m_fAlpha;
}

void NiMaterialProperty::AppendDebugStrings(NiTArray<char*>& strings) const
{
    NiProperty::AppendDebugStrings(strings);
    NiAppendDebugString(strings, "--- %s ---", ms_kTypeRecord.m_pcName);
    AppendColor(strings, "m_amb", m_amb);
    AppendColor(strings, "m_diff", m_diff);
    AppendColor(strings, "m_spec", m_spec);
    AppendColor(strings, "m_emit", m_emit);
    NiAppendDebugString(strings, "%s = %g", "m_fShine", m_fShine);
    NiAppendDebugString(strings, "%s = %g", "m_fAlpha", m_fAlpha);
}
