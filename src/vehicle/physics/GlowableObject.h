// A geometry whose glow texture can be switched: the glow map of its texturing
// property is taken out (off) and put back (on). Binding makes the property
// the geometry's own, so that switching one car's lights leaves the other
// users of a shared property alone.
#pragma once

#include "effects/GlowableObjectInterface.h"
#include "engine/scene/NiAVObject.h"

#include <cstdint>

class NiTexture;
class NiTexturingProperty;

class CGlowableObject : public CGlowableObjectInterface {
public:
    CGlowableObject() = default;
    ~CGlowableObject() override;

    // Binds the geometry (null unbinds). Its texturing property, its own or
    // the nearest one above it, is copied onto it when anything else uses it.
    void SetGeometry(NiGeometry* geometry) override;
    // Off removes the glow map, on restores it; nothing when unchanged or when
    // the property has no glow map.
    void SetOn(bool on) override;

    // The car-light form: the geometry's own texturing property (copied when
    // shared) gets a glow map made from its base map without a texture; on
    // then shows the base texture as glow, off clears it. Starts off. False
    // (nothing bound) without a texturing property with a base map. The
    // geometry's drawing state is rebuilt unless the caller rebuilds a tree
    // holding it afterwards (a car binding all its lamps at once).
    bool BindLight(NiGeometry* geometry, bool updateState = true);
    std::int32_t GetKind() const { return m_iKind; }
    void SetKind(std::int32_t kind) { m_iKind = kind; }

    bool IsOn() const { return m_bOn; }
    bool HasGlowMap() const { return m_bHasGlow; }
    NiGeometry* GetGeometry() const;
    NiTexturingProperty* GetTexturingProperty() const;

    // Installs the factory of the glowable effect (the vehicle library's
    // registration calls it).
    static void InstallFactory();

private:
    NiPointer<NiAVObject> m_spGeometry;
    NiPointer<NiProperty> m_spProperty;
    // The glow map while it is switched off.
    NiPointer<NiTexture> m_spGlowTexture;
    unsigned int m_uiGlowClamp = 0;
    unsigned int m_uiGlowFilter = 0;
    unsigned int m_uiGlowTexCoord = 0;
    std::int16_t m_sGlowL = 0;
    std::int16_t m_sGlowK = 0;
    bool m_bHasGlow = false;
    bool m_bOn = true;
    bool m_bLightMode = false;
    std::int32_t m_iKind = 17;
};

// The first texturing property of a property list (a derived class counts), or null.
NiTexturingProperty* FindTexturingProperty(const NiAVObject::PropertyList& properties);
