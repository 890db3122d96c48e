// Glowable geometry (see GlowableObject.h).
#include "vehicle/physics/GlowableObject.h"

#include "engine/geometry/NiGeometry.h"
#include "engine/scene/NiNode.h"
#include "engine/scene/NiTexturingProperty.h"
#include "engine/texture/NiTexture.h"

namespace {

// Switches the glow of one geometry through its texturing property, in either of two forms.
// SetGeometry works with a glow map that is already there, which SetOn takes out and later
// rebuilds; BindLight adds a glow map without a texture, into which SetOn puts the base texture.
// One of the two must run before SetOn, which does nothing without a bound property and a glow
// map. Both bindings copy a property that has other users, and both start by dropping the previous
// binding.
CGlowableObjectInterface* CreateGlowable() { return new CGlowableObject; }

} // namespace

NiTexturingProperty* FindTexturingProperty(const NiAVObject::PropertyList& properties)
{
    for (NiTListIterator pos = properties.GetHeadPos(); pos;) {
        NiPointer<NiProperty> property = properties.GetNext(pos);
        if (auto* texturing = NiDynamicCast<NiTexturingProperty>(property.Get()))
            return texturing;
    }
    return nullptr;
}

CGlowableObject::~CGlowableObject() = default;

void CGlowableObject::InstallFactory() { CGlowableObjectInterface::SetFactory(&CreateGlowable); }

NiGeometry* CGlowableObject::GetGeometry() const { return static_cast<NiGeometry*>(m_spGeometry.Get()); }

NiTexturingProperty* CGlowableObject::GetTexturingProperty() const
{
    return static_cast<NiTexturingProperty*>(m_spProperty.Get());
}

void CGlowableObject::SetGeometry(NiGeometry* geometry)
{
    m_spGeometry = geometry;
    // Must be dropped before the reference count is read below: when the same geometry is bound
    // again, the pointer still held here would raise the count from 2 to 3 and force a needless
    // copy.
    m_spProperty = nullptr;
    m_spGlowTexture = nullptr;
    m_bHasGlow = false;
    m_bOn = true;
    if (!geometry)
        return;

    // The geometry's own property, else the nearest one it inherits.
    NiTexturingProperty* found = FindTexturingProperty(geometry->GetPropertyList());
    const bool own = found != nullptr;
    // Stops at the nearest ancestor that has one. Since own stays false for it, the copy below is
    // made whatever its reference count, and the ancestor keeps its property.
    for (NiAVObject* above = geometry->GetParent(); !found && above; above = above->GetParent())
        found = FindTexturingProperty(above->GetPropertyList());
    if (!found)
        return;

    // Held only by the geometry's list: already its own. Otherwise a copy
    // takes its place, so that switching leaves the other users alone.
    NiPointer<NiTexturingProperty> property = found;
    // The geometry's list holds one reference and the local pointer another, so 2 means unshared;
    // a second geometry using the same property makes it 3.
    if (!own || found->GetRefCount() > 2) {
        NiPointer<NiTexturingProperty> copy = static_cast<NiTexturingProperty*>(found->CreateCopy());
        if (own)
            geometry->DetachProperty(found);
        geometry->AttachProperty(copy);
        geometry->UpdatePropertyState();
        property = copy;
    }
    m_spProperty = property.Get();
    m_bHasGlow = property->GetMap(NiTexturingProperty::GLOW_INDEX) != nullptr;
}

bool CGlowableObject::BindLight(NiGeometry* geometry, bool updateState)
{
    m_spGeometry = nullptr;
    m_spProperty = nullptr;
    m_spGlowTexture = nullptr;
    m_bHasGlow = false;
    m_bLightMode = true;
    m_bOn = false;
    NiTexturingProperty* found = geometry ? FindTexturingProperty(geometry->GetPropertyList()) : nullptr;
    if (!found || !found->GetBaseMap())
        return false;
    // Held by another user besides the geometry's list: the geometry gets a
    // copy of its own, so that one car's lights leave the others alone.
    NiPointer<NiTexturingProperty> property = found;
    if (found->GetRefCount() > 2) {
        property = static_cast<NiTexturingProperty*>(found->CreateCopy());
        geometry->DetachProperty(found);
        geometry->AttachProperty(property);
    }
    const NiTexturingProperty::Map* base = property->GetBaseMap();
    // The map copies the base map's coordinate set, clamp and filter, so the base texture lies on
    // the surface the same way when SetOn puts it here. The null texture matches m_bOn being
    // false.
    property->SetGlowMap(new NiTexturingProperty::Map(nullptr, base->GetTextureIndex(), base->GetClampMode(),
                                                      base->GetFilterMode()));
    if (updateState)
        geometry->UpdatePropertyState();
    m_spGeometry = geometry;
    m_spProperty = property.Get();
    m_bHasGlow = true;
    return true;
}

void CGlowableObject::SetOn(bool on)
{
    NiTexturingProperty* property = GetTexturingProperty();
    // The test for an unchanged state also protects the stored glow: a second "on" would build a
    // map from m_spGlowTexture, which the first one has already cleared.
    if (!property || !m_bHasGlow || on == m_bOn)
        return;
    if (m_bLightMode) {
        NiTexturingProperty::Map* glow = property->GetMap(NiTexturingProperty::GLOW_INDEX);
        const NiTexturingProperty::Map* base = property->GetBaseMap();
        // The map itself stays in place in this form; only its texture comes and goes, so nothing
        // has to be saved.
        if (glow)
            glow->SetTexture(on && base ? base->GetTexture() : nullptr);
        m_bOn = on;
        return;
    }
    if (!on) {
        NiTexturingProperty::Map* glow = property->GetMap(NiTexturingProperty::GLOW_INDEX);
        if (glow) {
            // Texture and settings are read before SetGlowMap takes the map out, because the "on"
            // branch builds a new map from these members alone.
            m_spGlowTexture = glow->GetTexture();
            m_uiGlowClamp = glow->GetClampMode();
            m_uiGlowFilter = glow->GetFilterMode();
            m_uiGlowTexCoord = glow->GetTextureIndex();
            m_sGlowL = glow->GetL();
            m_sGlowK = glow->GetK();
        }
        property->SetGlowMap(nullptr);
    } else {
        auto* glow =
            new NiTexturingProperty::Map(m_spGlowTexture, m_uiGlowTexCoord, m_uiGlowClamp, m_uiGlowFilter);
        glow->SetL(m_sGlowL);
        glow->SetK(m_sGlowK);
        property->SetGlowMap(glow);
        m_spGlowTexture = nullptr;
    }
    m_bOn = on;
}
