// Renderer-specific property: ownership and cloning of the renderer's data.
// Its record is the common property record alone.
#include "engine/scene/NiRendererSpecificProperty.h"

#include "engine/scene/NiPropertyClass.h"

// Wraps one renderer data object in a property that owns it: setting new data deletes the old,
// destruction deletes what is left, and a copy receives a clone and not the same pointer.
NiImplementTypeRecord(NiRendererSpecificProperty, NiProperty);

namespace {
NiPropertyDefault<NiRendererSpecificProperty> s_kDefault(NiProperty::RENDERER_SPECIFIC);
} // namespace

NiRendererSpecificProperty::NiRendererSpecificProperty() : m_pkRendererData(nullptr) {}

NiRendererSpecificProperty::~NiRendererSpecificProperty() { delete m_pkRendererData; }

NiObject* NiRendererSpecificProperty::CreateObject() { return new NiRendererSpecificProperty; }

NiRendererSpecificProperty* NiRendererSpecificProperty::GetDefault()
{
    return NiPropertyDefault<NiRendererSpecificProperty>::Get();
}

void NiRendererSpecificProperty::SetRendererData(RendererData* data)
{
    // Setting the same pointer again must stop here, or the delete below would free the very
    // object about to be stored.
    if (data == m_pkRendererData)
        return;
    delete m_pkRendererData;
    m_pkRendererData = data;
}

NiObject* NiRendererSpecificProperty::CreateCopy()
{
    NiRendererSpecificProperty* copy = new NiRendererSpecificProperty;
    CopyInto(copy);
    copy->m_usFlags = m_usFlags;
    // Sharing the pointer would make both destructors delete the same object. A property without
    // data gives a copy without data.
    copy->m_pkRendererData = m_pkRendererData ? m_pkRendererData->Clone() : nullptr;
    return copy;
}

void NiRendererSpecificProperty::AppendDebugStrings(NiTArray<char*>& strings) const
{
    NiProperty::AppendDebugStrings(strings);
    NiAppendDebugString(strings, "--- %s ---", ms_kTypeRecord.m_pcName);
}
