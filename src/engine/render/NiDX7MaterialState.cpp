// Device materials of the device renderer.
#include "engine/render/NiDX7MaterialState.h"

#include "engine/scene/NiMaterialProperty.h"

namespace {

// Keeps one device record per material index and sends it to the device only when needed.
// SetMaterial finds or makes the record, copies the property's values when the revisions differ
// and marks the state dirty; UpdateDevice then sends the current record and clears the mark, so
// SetMaterial has to come first.
gfx::ColorValue DeviceColor(const NiColor& c, float alpha) { return gfx::ColorValue{c.r, c.g, c.b, alpha}; }

} // namespace

NiDX7MaterialState::NiDX7MaterialState() = default;

NiDX7MaterialState::~NiDX7MaterialState()
{
    NiTMapIterator pos = m_kMaterials.GetFirstPos();
    while (pos) {
        unsigned int key;
        MaterialObj* obj;
        m_kMaterials.GetNext(pos, key, obj);
        delete obj;
    }
    m_kMaterials.RemoveAll();
}

bool NiDX7MaterialState::SetMaterial(const NiMaterialProperty* material)
{
    if (!material)
        material = NiMaterialProperty::GetDefault();
    MaterialObj* obj = nullptr;
    if (!m_kMaterials.GetAt(material->GetIndex(), obj)) {
        obj = new MaterialObj{};
        obj->m_uiRevision = 0;
        m_kMaterials.SetAt(material->GetIndex(), obj);
    }
    bool refilled = false;
    if (obj->m_uiRevision != material->GetRevisionID()) {
        float alpha = material->GetAlpha();
        gfx::Material& m = obj->m_kMaterial;
        m.diffuse = DeviceColor(material->GetDiffuseColor(), alpha);
        m.ambient = DeviceColor(material->GetAmbientColor(), alpha);
        m.specular = DeviceColor(material->GetSpecularColor(), alpha);
        m.emissive = DeviceColor(material->GetEmittance(), alpha);
        m.power = material->GetShineness();
        obj->m_uiRevision = material->GetRevisionID();
        refilled = true;
    }
    // Setting the same unchanged material again leaves the mark as it was, so an earlier change
    // not yet sent is not lost.
    if (refilled || obj != m_pkCurrent)
        m_bDirty = true;
    m_pkCurrent = obj;
    return refilled;
}

void NiDX7MaterialState::PurgeMaterial(const NiMaterialProperty* material)
{
    if (!material)
        return;
    MaterialObj* obj = nullptr;
    if (!m_kMaterials.GetAt(material->GetIndex(), obj))
        return;
    m_kMaterials.RemoveAt(material->GetIndex());
    // Clearing the pointer keeps UpdateDevice off the deleted record and makes the next
    // SetMaterial see a change, even if a new record lands at the same address.
    if (obj == m_pkCurrent)
        m_pkCurrent = nullptr;
    delete obj;
}

bool NiDX7MaterialState::UpdateDevice(gfx::Device* device)
{
    if (!m_bDirty || !m_pkCurrent || !device)
        return false;
    device->SetMaterial(m_pkCurrent->m_kMaterial);
    m_bDirty = false;
    return true;
}
