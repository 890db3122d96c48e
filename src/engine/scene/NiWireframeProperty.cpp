// Wireframe property: the switch in bit 0, copy, comparison and debug line.
// Its record is the common property record alone.
#include "engine/scene/NiWireframeProperty.h"

#include "engine/scene/NiPropertyClass.h"

// Keeps the wireframe switch in the flag word inherited from NiProperty, so copying, comparing and
// printing each run the base step and then deal with that one word.
NiImplementTypeRecord(NiWireframeProperty, NiProperty);

namespace {
NiPropertyDefault<NiWireframeProperty> s_kDefault(NiProperty::WIREFRAME);
} // namespace

NiWireframeProperty::NiWireframeProperty() = default;

NiWireframeProperty::~NiWireframeProperty() = default;

NiObject* NiWireframeProperty::CreateObject() { return new NiWireframeProperty; }

NiWireframeProperty* NiWireframeProperty::GetDefault()
{
    return NiPropertyDefault<NiWireframeProperty>::Get();
}

NiObject* NiWireframeProperty::CreateCopy()
{
    NiWireframeProperty* copy = new NiWireframeProperty;
    CopyInto(copy);
    // The whole word is assigned, so bits other than the switch carry over to the copy as well.
    copy->m_usFlags = m_usFlags;
    return copy;
}

bool NiWireframeProperty::IsSameAs(const NiObject* other) const
{
    // The cast below is unchecked and relies on this call to turn away objects of another type.
    if (!NiProperty::IsSameAs(other))
        return false;
    // Two properties that differ only in other flag bits still count as the same.
    return GetWireframe() == static_cast<const NiWireframeProperty*>(other)->GetWireframe();
}

void NiWireframeProperty::AppendDebugStrings(NiTArray<char*>& strings) const
{
    NiProperty::AppendDebugStrings(strings);
    NiAppendDebugString(strings, "--- %s ---", ms_kTypeRecord.m_pcName);
    NiAppendBoolDebugString(strings, "m_bWireframe", GetWireframe());
}
