// Alpha property: construction values, record, copy, comparison and debug lines.
#include "engine/scene/NiAlphaProperty.h"

#include "engine/core/NiStream.h"
#include "engine/scene/NiPropertyClass.h"

// Keeps blending and testing state packed in the inherited flag word, with the test reference and
// sort group in members of their own. Copying and comparison run the base part first and then
// handle these three values. The stream methods add just the reference byte after the base record,
// so the two must keep the same order.
NiImplementTypeRecord(NiAlphaProperty, NiProperty);

namespace {
NiPropertyDefault<NiAlphaProperty> s_kDefault(NiProperty::ALPHA);
} // namespace

// The word becomes (6 << 1) | (7 << 5) = 0xEC. Bits 0 and 9 stay clear, so both switches are off
// although the blend modes are already set.
NiAlphaProperty::NiAlphaProperty() : m_ucTestRef(0), m_uiSortGroup(1)
{
    // Blending off, source ALPHA_SRCALPHA, destination ALPHA_INVSRCALPHA,
    // testing off with TEST_ALWAYS.
    m_usFlags = (ALPHA_SRCALPHA << SRC_BLEND_POS) | (ALPHA_INVSRCALPHA << DEST_BLEND_POS);
}

NiAlphaProperty::~NiAlphaProperty() = default;

NiObject* NiAlphaProperty::CreateObject() { return new NiAlphaProperty; }

NiAlphaProperty* NiAlphaProperty::GetDefault() { return NiPropertyDefault<NiAlphaProperty>::Get(); }

NiObject* NiAlphaProperty::CreateCopy()
{
    NiAlphaProperty* copy = new NiAlphaProperty;
    CopyInto(copy);
    // The whole word is taken over, including the no-sort bit that comparison leaves out.
    copy->m_usFlags = m_usFlags;
    copy->m_ucTestRef = m_ucTestRef;
    copy->m_uiSortGroup = m_uiSortGroup;
    return copy;
}

void NiAlphaProperty::ReadFromStream(NiStream& stream)
{
    NiProperty::ReadFromStream(stream);
    // The sort group is not read, so a newly created object keeps the constructor's 1.
    stream.Read(m_ucTestRef);
}

void NiAlphaProperty::WriteToStream(NiStream& stream) const
{
    NiProperty::WriteToStream(stream);
    stream.Write(m_ucTestRef);
}

bool NiAlphaProperty::IsSameAs(const NiObject* other) const
{
    // Must come first, because the cast below checks nothing itself. As an example of the mask,
    // 0x20EC and 0x00EC count as equal.
    if (!NiProperty::IsSameAs(other))
        return false;
    const NiAlphaProperty* alpha = static_cast<const NiAlphaProperty*>(other);
    // The no-sort bit and the unused top bits do not make two states differ.
    return (m_usFlags & COMPARED_MASK) == (alpha->m_usFlags & COMPARED_MASK) &&
           m_uiSortGroup == alpha->m_uiSortGroup && m_ucTestRef == alpha->m_ucTestRef;
}

void NiAlphaProperty::AppendDebugStrings(NiTArray<char*>& strings) const
{
    NiProperty::AppendDebugStrings(strings);
    NiAppendDebugString(strings, "--- %s ---", ms_kTypeRecord.m_pcName);
    NiAppendBoolDebugString(strings, "m_bAlpha", GetAlphaBlending());
    static const char* const s_apcBlendFormats[ALPHA_MAX_MODES] = {
        "%s = ALPHA_ONE",       "%s = ALPHA_ZERO",         "%s = ALPHA_SRCCOLOR",    "%s = ALPHA_INVSRCCOLOR",
        "%s = ALPHA_DESTCOLOR", "%s = ALPHA_INVDESTCOLOR", "%s = ALPHA_SRCALPHA",    "%s = ALPHA_INVSRCALPHA",
        "%s = ALPHA_DESTALPHA", "%s = ALPHA_INVDESTALPHA", "%s = ALPHA_SRCALPHASAT",
    };
    // The four-bit field can hold 0 to 15 but the table has 11 entries, hence the count argument.
    NiAppendEnumDebugString(strings, "m_destBlend", GetDestBlendMode(), s_apcBlendFormats, ALPHA_MAX_MODES);
}
