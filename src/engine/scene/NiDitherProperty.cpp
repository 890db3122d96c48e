// Dither property: the switch in bit 0, copy, comparison and debug line.
// Its record is the common property record alone.
#include "engine/scene/NiDitherProperty.h"

#include "engine/scene/NiPropertyClass.h"

// Holds a single on/off switch in bit 0 of the inherited flag word, so there is no data member to
// copy or compare beyond that word. Each override runs the base version first and then adds its
// own part.
NiImplementTypeRecord(NiDitherProperty, NiProperty);

namespace {
NiPropertyDefault<NiDitherProperty> s_kDefault(NiProperty::DITHER);
} // namespace

NiDitherProperty::NiDitherProperty() = default;

NiDitherProperty::~NiDitherProperty() = default;

NiObject* NiDitherProperty::CreateObject() { return new NiDitherProperty; }

NiDitherProperty* NiDitherProperty::GetDefault() { return NiPropertyDefault<NiDitherProperty>::Get(); }

NiObject* NiDitherProperty::CreateCopy()
{
    NiDitherProperty* copy = new NiDitherProperty;
    CopyInto(copy);
    // Copies all the bits, although comparison looks at bit 0 alone.
    copy->m_usFlags = m_usFlags;
    return copy;
}

bool NiDitherProperty::IsSameAs(const NiObject* other) const
{
    // The base comparison has to pass before the unchecked cast below.
    if (!NiProperty::IsSameAs(other))
        return false;
    return GetDithering() == static_cast<const NiDitherProperty*>(other)->GetDithering();
}

void NiDitherProperty::AppendDebugStrings(NiTArray<char*>& strings) const
{
    NiProperty::AppendDebugStrings(strings);
    NiAppendDebugString(strings, "--- %s ---", ms_kTypeRecord.m_pcName);
    NiAppendBoolDebugString(strings, "m_bDither", GetDithering());
}
