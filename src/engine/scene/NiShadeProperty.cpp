// Shade property: the switch in bit 0, copy, comparison and debug line.
// Its record is the common property record alone.
#include "engine/scene/NiShadeProperty.h"

#include "engine/scene/NiPropertyClass.h"

// Keeps one on/off choice in bit 0 of the inherited flag word, with no field of its own, so
// construction, copying and comparison all work on that word.
NiImplementTypeRecord(NiShadeProperty, NiProperty);

namespace {
NiPropertyDefault<NiShadeProperty> s_kDefault(NiProperty::SHADE);
} // namespace

// The assignment turns bit 0 on and clears the other fifteen bits.
NiShadeProperty::NiShadeProperty() { m_usFlags = 1; }

NiShadeProperty::~NiShadeProperty() = default;

NiObject* NiShadeProperty::CreateObject() { return new NiShadeProperty; }

NiShadeProperty* NiShadeProperty::GetDefault() { return NiPropertyDefault<NiShadeProperty>::Get(); }

NiObject* NiShadeProperty::CreateCopy()
{
    NiShadeProperty* copy = new NiShadeProperty;
    CopyInto(copy);
    copy->m_usFlags = m_usFlags;
    return copy;
}

bool NiShadeProperty::IsSameAs(const NiObject* other) const
{
    if (!NiProperty::IsSameAs(other))
        return false;
    // The cast is unchecked and relies on the base comparison above having accepted the object.
    // Other flag bits are not compared here.
    return GetSmooth() == static_cast<const NiShadeProperty*>(other)->GetSmooth();
}

void NiShadeProperty::AppendDebugStrings(NiTArray<char*>& strings) const
{
    NiProperty::AppendDebugStrings(strings);
    NiAppendDebugString(strings, "--- %s ---", ms_kTypeRecord.m_pcName);
    NiAppendBoolDebugString(strings, "m_bSmooth", GetSmooth());
}
