// Specular property: the switch in bit 0, copy, comparison and debug line.
// Its record is the common property record alone.
#include "engine/scene/NiSpecularProperty.h"

#include "engine/scene/NiPropertyClass.h"

// Stores the specular switch in bit 0 of the inherited flag word and adds no field, so copying the
// word copies the setting and comparison looks at that one bit.
NiImplementTypeRecord(NiSpecularProperty, NiProperty);

namespace {
NiPropertyDefault<NiSpecularProperty> s_kDefault(NiProperty::SPECULAR);
} // namespace

// Sets no bit itself, so the switch starts as the base class leaves the flag word.
NiSpecularProperty::NiSpecularProperty() = default;

NiSpecularProperty::~NiSpecularProperty() = default;

NiObject* NiSpecularProperty::CreateObject() { return new NiSpecularProperty; }

NiSpecularProperty* NiSpecularProperty::GetDefault() { return NiPropertyDefault<NiSpecularProperty>::Get(); }

NiObject* NiSpecularProperty::CreateCopy()
{
    NiSpecularProperty* copy = new NiSpecularProperty;
    CopyInto(copy);
    // This assignment is what carries the switch into the copy.
    copy->m_usFlags = m_usFlags;
    return copy;
}

bool NiSpecularProperty::IsSameAs(const NiObject* other) const
{
    if (!NiProperty::IsSameAs(other))
        return false;
    // The unchecked cast depends on the base comparison having succeeded. Two properties that
    // differ only in other flag bits pass this test.
    return GetSpecular() == static_cast<const NiSpecularProperty*>(other)->GetSpecular();
}

void NiSpecularProperty::AppendDebugStrings(NiTArray<char*>& strings) const
{
    NiProperty::AppendDebugStrings(strings);
    NiAppendDebugString(strings, "--- %s ---", ms_kTypeRecord.m_pcName);
    NiAppendBoolDebugString(strings, "m_bSpec", GetSpecular());
}
