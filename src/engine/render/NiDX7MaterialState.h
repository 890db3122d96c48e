// Device materials of the device renderer: one device material record per
// engine material property (keyed by its index, refilled when its revision
// moves), the record made current last, and whether the device still has to
// be told about it.
#pragma once

#include "engine/core/NiTMap.h"
#include "platform/gfx/GfxDevice.h"

class NiMaterialProperty;

class NiDX7MaterialState {
public:
    struct MaterialObj {
        gfx::Material m_kMaterial;
        unsigned int m_uiRevision;
    };

    NiDX7MaterialState();
    ~NiDX7MaterialState();
    NiDX7MaterialState(const NiDX7MaterialState&) = delete;
    NiDX7MaterialState& operator=(const NiDX7MaterialState&) = delete;

    // Makes the property's material current; true when its values were
    // (re)filled. A refill or a change of current record marks the state dirty.
    bool SetMaterial(const NiMaterialProperty* material);
    // Drops the property's record; when it was current, the next material is
    // set on the device again.
    void PurgeMaterial(const NiMaterialProperty* material);

    // Hands the current record to the device when dirty; true when it did.
    bool UpdateDevice(gfx::Device* device);

    MaterialObj* GetCurrentMaterial() const { return m_pkCurrent; }
    bool IsDirty() const { return m_bDirty; }
    void SetDirty(bool dirty) { m_bDirty = dirty; }
    unsigned int GetMaterialCount() const { return m_kMaterials.GetCount(); }

private:
    NiTMap<unsigned int, MaterialObj*> m_kMaterials;
    MaterialObj* m_pkCurrent = nullptr;
    bool m_bDirty = false;
};
