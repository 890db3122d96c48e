// Specular-lighting switch: bit 0 of the flag word turns specular lighting
// on. No property state holds it, so drawing always sees the default (off).
#pragma once

#include "engine/scene/NiProperty.h"

class NiSpecularProperty : public NiProperty {
public:
    NiDeclareTypeRecord

    NiSpecularProperty();
    ~NiSpecularProperty() override;

    static NiObject* CreateObject();
    // The shared default instance (specular off).
    static NiSpecularProperty* GetDefault();

    unsigned int GetType() const override { return SPECULAR; }

    NiObject* CreateCopy() override;
    bool IsSameAs(const NiObject* other) const override;
    void AppendDebugStrings(NiTArray<char*>& strings) const override;

    bool GetSpecular() const { return GetFlagBit16(0); }
    void SetSpecular(bool on) { SetFlagBit16(on, 0); }
};
