// Device materials of the device renderer.
#include "engine/render/NiDX7MaterialState.h"

#include "engine/scene/NiMaterialProperty.h"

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

bool NiDX7MaterialState::SetMaterial(const NiMaterialProperty*) { return false; }

void NiDX7MaterialState::PurgeMaterial(const NiMaterialProperty*) {}

bool NiDX7MaterialState::UpdateDevice(gfx::Device*) { return false; }
