// Wireframe switch: bit 0 of the flag word draws the geometry as lines
// instead of filled triangles.
#pragma once

#include "engine/scene/NiProperty.h"

class NiWireframeProperty : public NiProperty {
public:
    NiDeclareTypeRecord

    NiWireframeProperty();
    ~NiWireframeProperty() override;

    static NiObject* CreateObject();
    // The shared default instance (wireframe off).
    static NiWireframeProperty* GetDefault();

    unsigned int GetType() const override { return WIREFRAME; }

    NiObject* CreateCopy() override;
    bool IsSameAs(const NiObject* other) const override;
    void AppendDebugStrings(NiTArray<char*>& strings) const override;

    bool GetWireframe() const { return GetFlagBit16(0); }
    void SetWireframe(bool on) { SetFlagBit16(on, 0); }
};
