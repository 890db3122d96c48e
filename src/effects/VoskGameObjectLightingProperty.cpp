// Lighting property: its settings, the own shadow, the runtime lights and sun
// level attached each frame, and the two shadow slots.
#include "effects/VoskGameObjectLightingProperty.h"

#include "app/frame/AppDataPath.h"
#include "app/scene/VoskNiTextureCache.h"
#include "effects/VoskNiDynamicProjectedShadowQuad.h"
#include "effects/VoskNiDynamicShadowVolume.h"
#include "effects/VoskNiRuntimeLightingManager.h"
#include "engine/core/NiSystem.h"
#include "engine/scene/NiDynamicEffect.h"
#include "engine/scene/NiLight.h"
#include "engine/scene/NiNode.h"
#include "engine/texture/NiTexture.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskVfs.h"
#include "level/VoskGameObject.h"
#include "level/VoskLevelLog.h"

#include <algorithm>

// Property base ------------------------------------------------------------------

CVoskGameObjectProperty::~CVoskGameObjectProperty() = default;

// The owner is set before Load runs, so that a Load in a derived class can already ask for it. It
// is held weakly, and GetOwner may give null later on.
void CVoskGameObjectProperty::Attach(CVoskGameObject* owner, CVoskIniFile* ini, void* extra)
{
    m_kOwner = owner;
    Load(ini, extra);
}

// Lighting property ----------------------------------------------------------------

CVoskGameObjectLightingProperty::CVoskGameObjectLightingProperty(NiAVObject* litNode,
                                                                 CVoskNiRuntimeLightingManager* manager,
                                                                 CVoskGameObject* owner)
    : m_kManager(manager), m_spLitNode(litNode), m_kShadowOwner(owner)
{
}

// Slots go first: one of them may point to the own shadow, which ReleaseSlot recognises by its
// address and hides. Deleting the shadow before that would leave the slot with a dead pointer.
CVoskGameObjectLightingProperty::~CVoskGameObjectLightingProperty()
{
    for (SSlot& slot : m_akSlots)
        ReleaseSlot(slot);
    DeleteOwnShadow();
}

void CVoskGameObjectLightingProperty::ReleaseSlot(SSlot& slot)
{
    CVoskNiDynamicShadow* shadow = slot.m_pkShadow;
    // Emptied before the shadow is dealt with, so the slot is free on each way out of this method.
    slot = SSlot();
    // The own shadow is hidden; a borrowed map goes back to the pool (off),
    // unless the pool died with its manager.
    if (shadow && shadow == m_pkOwnShadow) {
        // The own shadow belongs to this property and stays allocated for the next claim;
        // DeleteOwnShadow is what ends it.
        shadow->Hide();
        return;
    }
    if (!shadow || !m_kManager.Get())
        return;
    // A pooled shadow cannot wait for further frames, as no slot will update it any more. If it
    // has not faded yet, the fade is forced through in a single step.
    shadow->m_ucEnabled = 0;
    if (!shadow->FadeOut()) {
        const float speed = shadow->m_fFadeOutSpeed;
        // With this speed one update of 1.0 covers the whole fade. The old speed is put back
        // because the next borrower of the map gets the same shadow object.
        shadow->m_fFadeOutSpeed = 1.0e9f;
        shadow->UpdateFade(1.0f);
        shadow->m_fFadeOutSpeed = speed;
        shadow->FadeOut();
    }
}

void CVoskGameObjectLightingProperty::DeleteOwnShadow()
{
    delete m_pkOwnShadow;
    // Cleared so that a later call deletes null, which does nothing, and so that the tests for an
    // own shadow fail until Load builds a new one.
    m_pkOwnShadow = nullptr;
}

bool CVoskGameObjectLightingProperty::HasOwnShadow() const
{
    return m_uiShadowType == SHADOW_QUAD || m_uiShadowType == SHADOW_VOLUME;
}

// Reads all values first, then drops the old shadows, then builds the own one if the type needs
// it. Without the section nothing changes, not even shadows from an earlier load.
void CVoskGameObjectLightingProperty::Load(CVoskIniFile* ini, void*)
{
    CVoskIniSection* section = ini ? ini->FindSection("Lighting") : nullptr;
    if (!section)
        return;
    const int maxShadows = section->GetOrAddString("MaxNumShadows", "0").ToInt();
    m_ucReceiveRuntimeLighting = section->GetOrAddString("ReceiveRuntimeNimbusLighting", "0").ToInt() != 0;
    // A missing key means DynamicTexture, but unknown text matches neither name and keeps the mode
    // set before.
    const VoskString mode = section->GetOrAddString("ShadowMode", "DynamicTexture");
    if (NiStricmp(mode.GetChars(), "DynamicTexture") == 0)
        m_uiShadowMode = CVoskNiDynamicShadow::MODE_DYNAMIC_TEXTURE;
    else if (NiStricmp(mode.GetChars(), "Quad") == 0)
        m_uiShadowMode = CVoskNiDynamicShadow::MODE_TEXTURED_QUAD;
    // The same rule with another outcome: a missing key gives Volume, while unknown text such as
    // "Off" keeps the current type, which is SHADOW_NONE on the first load.
    const VoskString type = section->GetOrAddString("ShadowType", "Volume");
    if (NiStricmp(type.GetChars(), "Volume") == 0)
        m_uiShadowType = SHADOW_VOLUME;
    else if (NiStricmp(type.GetChars(), "Map") == 0)
        m_uiShadowType = SHADOW_MAP;
    else if (NiStricmp(type.GetChars(), "Quad") == 0)
        m_uiShadowType = SHADOW_QUAD;
    m_fCasterWidth = section->GetOrAddString("FakeShadowMapCasterWidth", "25").ToFloat();
    m_fCasterLength = section->GetOrAddString("FakeShadowMapCasterHeight", "53").ToFloat();
    const VoskString textureName = section->GetOrAddString("FakeShadowMapURL", "");
    const VoskString model = section->GetOrAddString("ShadowNif", "shadow.nif");
    const VoskString node = section->GetOrAddString("ShadowNodeName", "ShadowNode");
    const float minimumHeight = section->GetOrAddString("ShadowMinHeight", "40").ToFloat();
    const float maximumHeight = section->GetOrAddString("ShadowMaxHeight", "100").ToFloat();

    // Clamped while still signed: -1 becomes 0, where a plain cast would give a huge count, and 5
    // becomes 2, the number of slots.
    m_uiMaxShadows = static_cast<std::uint32_t>(std::clamp(maxShadows, 0, 2));
    m_spCasterNode = m_spLitNode;
    // On a second load the slots may still hold the old own shadow or borrowed maps, so they are
    // emptied before the old shadow is deleted.
    for (SSlot& slot : m_akSlots)
        ReleaseSlot(slot);
    DeleteOwnShadow();
    if (!HasOwnShadow())
        return;

    // Stays null when no name is given, the name is refused or the manager is gone; the shadow is
    // then built with a null texture.
    NiPointer<NiTexture> texture;
    CVoskNiRuntimeLightingManager* manager = m_kManager.Get();
    if (!textureName.IsBlank()) {
        // A texture name from data stays inside the data roots.
        if (!VfsIsSafeRelative(textureName.GetChars())) {
            VoskLevelLog("Lighting: shadow texture '%s' is not a plain data path; no texture",
                         textureName.GetChars());
        } else if (manager) {
            VoskString path;
            AppGetDataPath(path, textureName, "Bitmaps");
            texture = manager->GetTextureCache()->Load(path.GetChars());
        }
    }
    // Either shadow is owned through the raw pointer m_pkOwnShadow and lives until the next Load
    // or the destructor.
    if (m_uiShadowType == SHADOW_QUAD) {
        auto* quad = new CVoskNiDynamicProjectedShadowQuad(texture, m_kShadowOwner.Get(), 150, false, -1);
        quad->m_fWidth = m_fCasterWidth;
        quad->m_fLength = m_fCasterLength;
        m_pkOwnShadow = quad;
    } else {
        // The model name is checked against the data roots by the caster build.
        auto* volume = new CVoskNiDynamicShadowVolume(model, node, minimumHeight, maximumHeight, texture,
                                                      m_kShadowOwner.Get());
        volume->m_fWidth = m_fCasterWidth;
        volume->m_fLength = m_fCasterLength;
        m_pkOwnShadow = volume;
    }
}

// Asks for a shadow for this light, or for the own shadow when the light is null. A slot that
// already serves it just gets the new frame number; otherwise the first empty slot is filled. With
// both slots taken the request is dropped for this frame, so earlier callers win: with the sun and
// two lights A and B, the sun and A get the slots and B gets none.
void CVoskGameObjectLightingProperty::Claim(NiDynamicEffect* light, std::uint32_t frame)
{
    CVoskNiRuntimeLightingManager* manager = m_kManager.Get();
    // Only a slot that holds a shadow can hold its light: an empty slot never
    // matches, and the own shadow is found by itself.
    for (SSlot& slot : m_akSlots) {
        if (!slot.m_pkShadow)
            continue;
        const bool same = light ? slot.m_pkLight == light : slot.m_pkShadow == m_pkOwnShadow;
        if (same) {
            // This stamp is what keeps the slot alive: Update fades every slot whose number is not
            // the current frame. A slot that was already fading is picked up again in this way.
            slot.m_uiFrame = frame;
            return;
        }
    }
    for (SSlot& slot : m_akSlots) {
        if (slot.m_pkShadow)
            continue;
        CVoskNiDynamicShadow* shadow = nullptr;
        // Shadows for lights are borrowed from the manager, so without a manager there is none to
        // be had.
        if (light)
            shadow =
                manager ? manager->AcquireShadowMap(manager->GetRenderer(), m_kShadowOwner.Get()) : nullptr;
        else
            shadow = m_pkOwnShadow;
        // No shadow could be had, and the slot stays empty for a later frame.
        if (!shadow)
            return;
        slot.m_pkShadow = shadow;
        slot.m_pkLight = light;
        slot.m_uiFrame = frame;
        shadow->Activate(m_spCasterNode, manager);
        // Ground plane, mode and visibility are copied just once, when the slot is filled. A later
        // change of the plane reaches the shadow with its next claim.
        shadow->m_kGroundPlane = m_kGroundPlane;
        shadow->m_uiMode = m_uiShadowMode;
        shadow->m_ucEnabled = m_ucShadowsVisible;
        shadow->SetVisible(m_ucShadowsVisible != 0);
        return;
    }
}

// Three steps per frame: hook the lights to the node, claim shadows with the current frame number,
// then go through the slots and fade in those claimed and fade out the rest. Claims have to come
// before the slot loop, which tells the two apart by that number. Once the manager is gone nothing
// is done.
void CVoskGameObjectLightingProperty::Update(const CVoskGameFrameContext& context)
{
    CVoskNiRuntimeLightingManager* manager = m_kManager.Get();
    if (!manager)
        return;
    NiNode* node = NiDynamicCast<NiNode>(m_spLitNode);
    // Needs the switch, the wish from the settings file and a lit node that can be cast to NiNode;
    // a bare geometry node gets no runtime lights here.
    if (m_ucRuntimeLightingOn && m_ucReceiveRuntimeLighting && node) {
        manager->AttachSunLevel(node, m_fLightLevel);
        for (CVoskNiRuntimeLight* record = manager->GetRuntimeLightList().GetFirst(); record;
             record = record->GetNext()) {
            if (record->m_ucEnabled && record->m_spLight && record->IsNodeInRange(node))
                record->m_spLight->AttachAffectedNode(node);
        }
    }

    const std::uint32_t frame = manager->GetFrameCounter();
    // With shadows off nothing is claimed, so the slots still in use run out through the loop
    // below.
    if (m_ucShadowsVisible) {
        if (m_uiShadowType == SHADOW_MAP) {
            NiLight* sun = manager->GetSunLevel(1);
            // The sun asks first and so has the first choice of a free slot. At a light level of
            // exactly 0.3 or below it makes no claim, and its slot fades.
            if (m_fLightLevel > 0.3f && sun)
                Claim(sun, frame);
            for (CVoskNiRuntimeLight* record = manager->GetShadowLightList().GetFirst(); record;
                 record = record->GetNext()) {
                // Just lights that cast shadows and reach the node ask for a slot, in list order.
                if (record->m_spLight && record->m_ucCastsShadow && m_spLitNode &&
                    record->IsNodeInRange(m_spLitNode))
                    Claim(record->m_spLight, frame);
            }
        } else if (HasOwnShadow() && m_pkOwnShadow) {
            Claim(nullptr, frame);
        }
    }

    for (SSlot& slot : m_akSlots) {
        CVoskNiDynamicShadow* shadow = slot.m_pkShadow;
        if (!shadow)
            continue;
        if (slot.m_uiFrame == frame) {
            // Called on each claimed frame, so a fade-out begun earlier turns round as soon as the
            // light is back.
            shadow->Reactivate();
            // The light may move, so its position is copied every frame; the own shadow has no
            // light and keeps the position it has.
            if (slot.m_pkLight)
                shadow->m_kLightPosition = slot.m_pkLight->GetWorldTranslate();
            shadow->UpdateFade(context.m_fDelta);
            continue;
        }
        // No longer claimed: it fades out over the frames and, once faded,
        // the slot is free again.
        if (shadow->FadeOut())
            slot = SSlot();
        else
            shadow->UpdateFade(context.m_fDelta);
    }
}

// When inactive, both switches go to 0 and the shadows are hidden whatever the argument says; the
// slots stay filled. Becoming active again does not raise the switches: SetShadowsEnabled sets the
// one for shadows, and the one for runtime lights is a public field.
void CVoskGameObjectLightingProperty::ApplyActive(bool on)
{
    // The owner sets the active byte; this only pushes it to the shadows.
    if (!m_ucActive) {
        m_ucRuntimeLightingOn = 0;
        m_ucShadowsVisible = 0;
        for (SSlot& slot : m_akSlots) {
            if (slot.m_pkShadow)
                slot.m_pkShadow->SetVisible(false);
        }
        return;
    }
    for (SSlot& slot : m_akSlots) {
        if (!slot.m_pkShadow)
            continue;
        slot.m_pkShadow->m_ucEnabled = m_ucShadowsVisible;
        slot.m_pkShadow->SetVisible(on);
    }
}

// The stored switch governs shadows claimed later, and the loop brings those already in the slots
// into line.
void CVoskGameObjectLightingProperty::SetShadowsEnabled(bool on)
{
    m_ucShadowsVisible = on ? 1 : 0;
    for (SSlot& slot : m_akSlots) {
        if (!slot.m_pkShadow)
            continue;
        slot.m_pkShadow->m_ucEnabled = m_ucShadowsVisible;
        slot.m_pkShadow->SetVisible(on);
    }
}

// The own shadow follows at once. Maps already borrowed keep the object they were acquired for;
// the new one counts from the next claim.
void CVoskGameObjectLightingProperty::SetShadowNode(CVoskGameObject* object)
{
    m_kShadowOwner = object;
    if (m_pkOwnShadow)
        m_pkOwnShadow->SetOwner(object);
}
