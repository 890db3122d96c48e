// Dithering switch: bit 0 of the flag word turns colour dithering on. No
// property state holds it, so drawing always sees the default (off).
#pragma once

#include "engine/scene/NiProperty.h"

class NiDitherProperty : public NiProperty {
public:
    NiDeclareTypeRecord

    NiDitherProperty();
    ~NiDitherProperty() override;

    static NiObject* CreateObject();
    // The shared default instance (dithering off).
    static NiDitherProperty* GetDefault();

    unsigned int GetType() const override { return DITHER; }

    NiObject* CreateCopy() override;
    bool IsSameAs(const NiObject* other) const override;
    void AppendDebugStrings(NiTArray<char*>& strings) const override;

    bool GetDithering() const { return GetFlagBit16(0); }
    void SetDithering(bool on) { SetFlagBit16(on, 0); }
};
