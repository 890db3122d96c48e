// Shading switch: bit 0 of the flag word selects smooth shading; clear, the
// renderer shades flat.
#pragma once

#include "engine/scene/NiProperty.h"

class NiShadeProperty : public NiProperty {
public:
    NiDeclareTypeRecord

    NiShadeProperty();
    ~NiShadeProperty() override;

    static NiObject* CreateObject();
    // The shared default instance (smooth shading).
    static NiShadeProperty* GetDefault();

    unsigned int GetType() const override { return SHADE; }

    NiObject* CreateCopy() override;
    bool IsSameAs(const NiObject* other) const override;
    void AppendDebugStrings(NiTArray<char*>& strings) const override;

    bool GetSmooth() const { return GetFlagBit16(0); }
    void SetSmooth(bool on) { SetFlagBit16(on, 0); }
};
