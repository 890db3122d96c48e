// Dedicated objects (see AppGameObjectDedicated.h).
#include "trackside/AppGameObjectDedicated.h"

#include "app/frame/Application.h"
#include "app/scene/VoskNiSceneUtils.h"
#include "effects/ParticleSystem.h"
#include "engine/geometry/NiGeometry.h"
#include "engine/scene/NiAlphaProperty.h"
#include "engine/scene/NiMaterialProperty.h"
#include "engine/scene/NiNode.h"
#include "engine/scene/NiTexturingProperty.h"
#include "engine/scene/NiVertexColorProperty.h"
#include "engine/scene/NiZBufferProperty.h"
#include "foundation/VoskCompare.h"
#include "level/VoskGameLevel.h"
#include "level/VoskGameLevelVizMgr.h"
#include "level/VoskGameObjectPhysics.h"
#include "level/VoskLevelLog.h"
#include "physics/PhysicalObject.h"
#include "trackside/GOLantern.h"
#include "trackside/RaceGameObjectAnimation.h"
#include "trackside/VoskGameObjectTrigger.h"
#include "trackside/VoskGameObjectWater.h"

#include <cmath>
#include <cstdio>

namespace {

// The fade after the wait before fading lasts this long, whatever FadeTime says.
constexpr float kFadeAfterWait = 3.0f;
// The modifier search goes on this many numbers past the last section found.
constexpr std::int32_t kModifierSearchStep = 100;

enum EKeyType {
    KEY_BOOL,
    KEY_INT,
    KEY_FLOAT
};

// One row ties an ini key to its value type and flag bit. The reader and the flagged copy both
// walk these rows, so a setting without a row is neither read nor copied.
struct SSettingKey {
    const char* m_pszKey;
    EKeyType m_eType;
    std::uint32_t m_uiFlag;
};

// A new row also needs its own case in BoolSlot or FloatSlot, because both switches send an
// unlisted flag to their default field. A second KEY_INT row would land in
// m_iMaxCollisionsWithVehicles, the one integer field the loops know.
const SSettingKey kSettingKeys[] = {
    {"RemovePhysicsObject", KEY_BOOL, SDedicatedSettings::FLAG_REMOVE_PHYSICS_OBJECT},
    {"IgnoreNoFade", KEY_BOOL, SDedicatedSettings::FLAG_IGNORE_NO_FADE},
    {"AllowAggressiveRemoval", KEY_BOOL, SDedicatedSettings::FLAG_ALLOW_AGGRESSIVE_REMOVAL},
    {"MaxCollisionsWithVehicles", KEY_INT, SDedicatedSettings::FLAG_MAX_COLLISIONS},
    {"MaxSimulationTime", KEY_FLOAT, SDedicatedSettings::FLAG_MAX_SIMULATION_TIME},
    {"MaxTimeSinceFirstCollision", KEY_FLOAT, SDedicatedSettings::FLAG_MAX_TIME_SINCE_FIRST_COLLISION},
    {"DelayBeforeFade", KEY_FLOAT, SDedicatedSettings::FLAG_DELAY_BEFORE_FADE},
    {"FadeTime", KEY_FLOAT, SDedicatedSettings::FLAG_FADE_TIME},
    {"Mass", KEY_FLOAT, SDedicatedSettings::FLAG_MASS},
    {"MinInVisibleTime", KEY_FLOAT, SDedicatedSettings::FLAG_MIN_INVISIBLE_TIME},
};

// The record's field of a flag bit (S: the record, const or not).
template <class S>
auto* BoolSlot(S& s, std::uint32_t flag)
{
    // Pass flags of KEY_BOOL rows only: any other bit falls through to m_ucAllowAggressiveRemoval
    // instead of failing.
    switch (flag) {
    case SDedicatedSettings::FLAG_REMOVE_PHYSICS_OBJECT:
        return &s.m_ucRemovePhysicsObject;
    case SDedicatedSettings::FLAG_IGNORE_NO_FADE:
        return &s.m_ucIgnoreNoFade;
    default:
        return &s.m_ucAllowAggressiveRemoval;
    }
}

template <class S>
auto* FloatSlot(S& s, std::uint32_t flag)
{
    // The same rule holds for KEY_FLOAT rows, where an unlisted bit yields m_fMinInVisibleTime.
    switch (flag) {
    case SDedicatedSettings::FLAG_MAX_SIMULATION_TIME:
        return &s.m_fMaxSimulationTime;
    case SDedicatedSettings::FLAG_MAX_TIME_SINCE_FIRST_COLLISION:
        return &s.m_fMaxTimeSinceFirstCollision;
    case SDedicatedSettings::FLAG_DELAY_BEFORE_FADE:
        return &s.m_fDelayBeforeFade;
    case SDedicatedSettings::FLAG_FADE_TIME:
        return &s.m_fFadeTime;
    case SDedicatedSettings::FLAG_MASS:
        return &s.m_fMass;
    default:
        return &s.m_fMinInVisibleTime;
    }
}

// Fields whose bit is not in flags keep the value they had in the target, which is what lets
// several modifiers be layered on one record.
void CopyFlagged(const SDedicatedSettings& from, std::uint32_t flags, SDedicatedSettings& to)
{
    for (const SSettingKey& key : kSettingKeys) {
        if (!(flags & key.m_uiFlag))
            continue;
        if (key.m_eType == KEY_BOOL)
            *BoolSlot(to, key.m_uiFlag) = *BoolSlot(from, key.m_uiFlag);
        else if (key.m_eType == KEY_INT)
            to.m_iMaxCollisionsWithVehicles = from.m_iMaxCollisionsWithVehicles;
        else
            *FloatSlot(to, key.m_uiFlag) = *FloatSlot(from, key.m_uiFlag);
    }
}

bool EqualsNoCase(const char* a, const char* b) { return VoskCompareText(a, b, 0) == 0; }

// The result is never null, but it points into the node, so the node must outlive it.
const char* NameOf(const NiAVObject* node) { return node && node->GetName() ? node->GetName() : ""; }

// The material, texturing and vertex-colour properties of the subtree are made
// ready for fading (shared materials copied when asked); true when a material
// property was found. An explicit stack: the depth comes from the file.
bool PrepareFadeProperties(NiAVObject* root, bool copy)
{
    // Set for any material met in the subtree, copied or not. PrepareTransparency relies on it to
    // know whether there is something that can carry the alpha.
    bool found = false;
    CVoskArray<NiAVObject*> pending;
    if (root)
        pending.Add(root);
    while (!pending.IsEmpty()) {
        NiAVObject* object = pending[pending.GetSize() - 1];
        pending.RemoveAt(pending.GetSize() - 1);
        if (auto* texturing = NiDynamicCast<NiTexturingProperty>(object->GetProperty(NiProperty::TEXTURING)))
            texturing->SetApplyMode(2); // modulate
        if (auto* colors =
                NiDynamicCast<NiVertexColorProperty>(object->GetProperty(NiProperty::VERTEX_COLOR))) {
            colors->SetSourceMode(NiVertexColorProperty::SOURCE_EMISSIVE);
            colors->SetLightingMode(NiVertexColorProperty::LIGHTING_E_A_D);
        }
        if (auto* material = NiDynamicCast<NiMaterialProperty>(object->GetProperty(NiProperty::MATERIAL))) {
            found = true;
            // A count above one means that others hold this material too. Without a copy of its
            // own, fading this prop would fade everything that shares the material.
            if (copy && material->GetRefCount() > 1) {
                NiPointer<NiObject> own = material->CreateCopy();
                if (auto* copied = NiDynamicCast<NiMaterialProperty>(own.Get())) {
                    NiPointer<NiMaterialProperty> keep(copied);
                    // The old material goes first so that the object does not carry two of them.
                    // The pointer taken from it is not used after this line.
                    object->RemoveProperty(NiProperty::MATERIAL);
                    object->AttachProperty(keep);
                }
            }
        }
        // Children are pushed last to first, so the stack hands them back in index order.
        if (NiNode* node = NiDynamicCast<NiNode>(object))
            for (unsigned int i = node->GetArrayCount(); i-- > 0;)
                if (NiAVObject* child = node->GetAt(i))
                    pending.Add(child);
    }
    return found;
}

// Writes straight into the materials it finds. SetAlpha therefore runs PrepareTransparency before
// it, which gives the subtree copies of shared materials, or a material at the root if there was
// none.
void SetSubtreeMaterialAlpha(NiAVObject* root, float alpha)
{
    CVoskArray<NiAVObject*> pending;
    if (root)
        pending.Add(root);
    while (!pending.IsEmpty()) {
        NiAVObject* object = pending[pending.GetSize() - 1];
        pending.RemoveAt(pending.GetSize() - 1);
        if (auto* material = NiDynamicCast<NiMaterialProperty>(object->GetProperty(NiProperty::MATERIAL)))
            material->SetAlpha(alpha);
        if (NiNode* node = NiDynamicCast<NiNode>(object))
            for (unsigned int i = 0; i < node->GetArrayCount(); ++i)
                if (NiAVObject* child = node->GetAt(i))
                    pending.Add(child);
    }
}

// The list holds counted references, so collected geometry stays alive until Finalize even if its
// object is gone by then.
void CollectGeometry(NiAVObject* root, CVoskArray<NiPointer<NiGeometry>>& out)
{
    CVoskArray<NiAVObject*> pending;
    if (root)
        pending.Add(root);
    while (!pending.IsEmpty()) {
        NiAVObject* object = pending[pending.GetSize() - 1];
        pending.RemoveAt(pending.GetSize() - 1);
        if (NiGeometry* geometry = NiDynamicCast<NiGeometry>(object))
            out.Add(NiPointer<NiGeometry>(geometry));
        if (NiNode* node = NiDynamicCast<NiNode>(object))
            for (unsigned int i = 0; i < node->GetArrayCount(); ++i)
                if (NiAVObject* child = node->GetAt(i))
                    pending.Add(child);
    }
}

// The companion made for a key as the class the key asks for; one of another
// class is let go.
template <class T>
T* CompanionAs(CVoskGameObject* made)
{
    auto* typed = dynamic_cast<T*>(made);
    if (made && !typed) {
        // The temporary handle takes ownership and destroys the unwanted object when the block
        // ends. The caller then sees null, just as if nothing had been made.
        CVoskGameObjectHandle drop(made);
    }
    return typed;
}

} // namespace

// Bits are only added to flags, so the caller clears them beforehand if it wants to know what this
// section gave. A null section changes nothing and returns 0. The count is of entries, so a key
// listed twice counts twice but sets one bit.
std::int32_t ReadDedicatedSettings(const CVoskIniSection* section, SDedicatedSettings& settings,
                                   std::uint32_t& flags)
{
    if (!section)
        return 0;
    std::int32_t count = 0;
    for (std::uint32_t i = 0; i < section->GetEntryCount(); ++i) {
        const CVoskIniEntry* entry = section->GetEntryAt(i);
        if (!entry)
            continue;
        const VoskString key = entry->GetKey();
        if (EqualsNoCase(key.GetChars(), "WildCard"))
            continue;
        for (const SSettingKey& known : kSettingKeys) {
            if (!EqualsNoCase(key.GetChars(), known.m_pszKey))
                continue;
            if (known.m_eType == KEY_BOOL) {
                std::uint8_t* slot = BoolSlot(settings, known.m_uiFlag);
                *slot = section->GetBool(known.m_pszKey, *slot != 0) ? 1 : 0;
            } else if (known.m_eType == KEY_INT) {
                settings.m_iMaxCollisionsWithVehicles =
                    section->GetInt(known.m_pszKey, settings.m_iMaxCollisionsWithVehicles);
            } else {
                float* slot = FloatSlot(settings, known.m_uiFlag);
                // The present value is the fallback, so the record passed in supplies the
                // defaults.
                const float value = section->GetFloat(known.m_pszKey, *slot);
                // A NaN would make every later time comparison false. The break leaves the key
                // loop before the flag and the count are touched, so the old value stays and the
                // setting does not count as given.
                if (!std::isfinite(value)) {
                    VoskLevelLog("[%s] %s is no finite number; ignored", section->GetName().GetChars(),
                                 known.m_pszKey);
                    break;
                }
                *slot = value;
            }
            flags |= known.m_uiFlag;
            ++count;
            break;
        }
    }
    return count;
}

// Modifiers ---------------------------------------------------------------------------

bool CAppGameObjectDedicatedType::CModifier::Read(const CVoskIniSection* section)
{
    const VoskString pattern = CVoskIniSection::QueryString(section, "WildCard", "");
    // Node names are matched letter for letter: "Cone*" is not "cone_3".
    m_kWildCard.SetCaseSensitive(true);
    if (!m_kWildCard.SetPattern(pattern.GetChars()))
        return false;
    // The bits are cleared so that they describe this section alone. A modifier with a pattern but
    // no accepted key returns false, since it could never change anything.
    m_uiFlags = 0;
    return ReadDedicatedSettings(section, m_kSettings, m_uiFlags) > 0;
}

// With two matching modifiers, the first giving FadeTime 5 and Mass 20 and the second FadeTime 2,
// the record ends with FadeTime 2 and Mass 20, and the flags gain 0x020 | 0x040 = 0x060.
void CAppGameObjectDedicatedType::CModifier::ApplyTo(SDedicatedSettings& settings, std::uint32_t& flags) const
{
    CopyFlagged(m_kSettings, m_uiFlags, settings);
    flags |= m_uiFlags;
}

// Type ----------------------------------------------------------------------------------

CAppGameObjectDedicatedType::CAppGameObjectDedicatedType(CTriggerInformant* informant,
                                                         const SDedicatedSettings* defaults)
    : CRaceGameObjectEntityType(VoskString("DedicatedObject")), m_spInformant(informant)
{
    // With a null record the initial values written in SDedicatedSettings stay in force.
    if (defaults)
        m_kDefaults = *defaults;
}

CAppGameObjectDedicatedType::~CAppGameObjectDedicatedType() = default;

CVoskGameObject* CAppGameObjectDedicatedType::NewObject(const VoskString& name)
{
    // The caller owns the returned object; CreateObject puts it into a handle at once so that its
    // early returns do not leak it.
    return new CAppGameObjectDedicated(name, this);
}

CAppGameObjectDedicated* CAppGameObjectDedicatedType::GetCoronaHolder(std::uint32_t i) const
{
    // The plain cast holds because CreateObject adds nothing but dedicated objects to this list.
    // The index must be below GetCoronaHolderCount().
    return static_cast<CAppGameObjectDedicated*>(m_aCoronaHolders[i].Get());
}

// Modifiers are appended, so when several files are loaded, those of the later file are applied
// later and win where both set the same key.
void CAppGameObjectDedicatedType::LoadModifiers(const CVoskIniFile* ini)
{
    if (!ini)
        return;
    // Each section found extends the search: the limit never passes the
    // number of sections the file can hold.
    std::int32_t limit = kModifierSearchStep;
    // The limit is 100 plus 100 for each accepted section, wherever it was found. Two accepted
    // sections make it 300, so the numbers 0 to 299 are tried; gaps in the numbering are skipped
    // over.
    for (std::int32_t i = 0; i < limit; ++i) {
        // The fixed text has 23 characters and an int needs at most 11, so with the closing zero
        // 35 of the 48 bytes can be used.
        char name[48];
        std::snprintf(name, sizeof name, "DedicatedObjectSettings%d", i);
        const CVoskIniSection* section = ini->FindSection(name);
        if (!section)
            continue;
        CVoskRCPtr<CModifier> modifier(new CModifier);
        // A refused section is logged and dropped, and it does not extend the search.
        if (!modifier->Read(section)) {
            VoskLevelLog("[%s] of '%s' has no usable WildCard or no known key; ignored", name,
                         ini->GetName().GetChars());
            continue;
        }
        m_aModifiers.Add(modifier);
        limit += kModifierSearchStep;
    }
}

void CAppGameObjectDedicatedType::ApplyModifiers(const char* name, SDedicatedSettings& settings,
                                                 std::uint32_t& flags) const
{
    // The values in settings are not reset here, only the bits. The caller fills the record with
    // the type's defaults first, and afterwards a set bit means that a modifier gave the value.
    flags &= ~static_cast<std::uint32_t>(SDedicatedSettings::FLAG_ALL);
    for (const CVoskRCPtr<CModifier>& modifier : m_aModifiers)
        if (modifier->Matches(name ? name : ""))
            modifier->ApplyTo(settings, flags);
}

// Handles what CreateObject has collected so far and then drops the references, so a later call
// covers only the geometry gathered since. Without an application the renderer is passed on as
// null.
void CAppGameObjectDedicatedType::Finalize(const CVoskGameFrameContext& context)
{
    CApplication* application = context.m_pkApplication;
    NiRenderer* renderer = application ? application->GetRenderer() : nullptr;
    for (NiPointer<NiGeometry>& geometry : m_aCollectedGeometry)
        MarkStaticTriGeometry(geometry, renderer);
    m_aCollectedGeometry.RemoveAll(true);
}

// Builds the object in a fixed order: modifiers, node link, physics, fade record, companions, then
// the hooks and properties that depend on them. Null comes back for a missing node or ini, a node
// removed by a modifier or by the defaults, and a checkpoint. The companions join the level here,
// but the object itself does not; the caller does that with the result.
CVoskGameObject* CAppGameObjectDedicatedType::CreateObject(NiAVObject* node, CVoskIniFile* nodeIni,
                                                           CVoskGameLevel* level, CApplication* application)
{
    if (!node || !nodeIni)
        return nullptr;
    // Detaching the node below may drop its parent's reference. This one keeps the node, and the
    // name pointer taken from it, valid until the function ends.
    NiPointer<NiAVObject> hold(node);
    const char* nodeName = NameOf(node);

    // A modifier may take the node out.
    SDedicatedSettings check = m_kDefaults;
    std::uint32_t checkFlags = m_uiDefaultFlags;
    ApplyModifiers(nodeName, check, checkFlags);
    if (check.m_ucRemovePhysicsObject) {
        DetachFromParent(node);
        return nullptr;
    }

    // The object with the type's settings after the modifiers.
    CVoskIniSection* general = nodeIni->GetSection("general");
    CVoskIniSection* physicsSection = nodeIni->GetSection("Physics");
    // The instance count keeps the names of equal nodes apart: a node "Cone" with a count of 7
    // gives "Cone_7".
    CVoskGameObjectHandle handle(NewObject(VoskString::Format("%s_%u", nodeName, GetInstanceCount())));
    auto* object = dynamic_cast<CAppGameObjectDedicated*>(handle.Get());
    if (!object)
        return nullptr;
    // The modifiers are applied a second time, now into the object's own record, which first needs
    // the type's defaults as its base.
    object->m_kSettings = m_kDefaults;
    object->m_uiSettingsFlags = m_uiDefaultFlags;
    ApplyModifiers(nodeName, object->m_kSettings, object->m_uiSettingsFlags);
    SDedicatedSettings& settings = object->m_kSettings;

    // Mass.
    if ((object->m_uiSettingsFlags & SDedicatedSettings::FLAG_MASS) && physicsSection)
        if (CVoskIniEntry* mass = physicsSection->GetEntry("Mass", ""))
            mass->SetValue(VoskString::Format("%f", static_cast<double>(settings.m_fMass)));

    // The [general] keys: a police blockade, a checkpoint (no object), the
    // node link, the AI obstacle, the material word and physics.
    if (CVoskIniSection::QueryBool(general, "PoliceBlockade", false)) {
        settings.m_ucAllowAggressiveRemoval = 0;
        settings.m_iMaxCollisionsWithVehicles = -1;
    }
    if (CVoskIniSection::QueryBool(general, "CheckPoint", false)) {
        DetachFromParent(node);
        return nullptr; // the handle destroys the object
    }
    object->SetNode(node, CVoskIniSection::QueryBool(general, "UpdateChunkPosition", false) ? 1 : 2);
    object->m_ucAIObstacle = CVoskIniSection::QueryBool(general, "AIObstacle", false) ? 1 : 0;
    object->m_uiRaceWord = static_cast<std::uint32_t>(CVoskIniSection::QueryInt(general, "MaterialType", 0));
    object->m_ucCollisionTrigger = CVoskIniSection::QueryBool(general, "CollisionTrigger", false) ? 1 : 0;
    if (CVoskIniSection::QueryBool(general, "Physics", false)) {
        auto* physics = new CVoskGameObjectPhysics;
        object->SetPhysics(physics);
        physics->Create(object, nodeIni, level, application, 0);
    }

    // The body.
    CVoskGameObjectPhysics* physics = object->GetPhysics();
    CPhysicalObject* body = physics ? physics->GetPhysicalObject() : nullptr;
    if (physics) {
        // NoFade in the node's ini switches fading off unless IgnoreNoFade was both given by a
        // modifier and set to true. NoFade with such a modifier gives 1, NoFade alone gives 0. An
        // object without physics skips this block and keeps the fade record's initial value.
        const bool noFade = CVoskIniSection::QueryBool(physicsSection, "NoFade", false);
        object->m_kFade.m_ucEnabled =
            ((object->m_uiSettingsFlags & SDedicatedSettings::FLAG_IGNORE_NO_FADE) &&
             settings.m_ucIgnoreNoFade)
                ? 1
                : (noFade ? 0 : 1);
        const bool fixed = physics->IsStaticBody();
        object->SetActive(!fixed);
        // A body that can move needs link mode 1 even if UpdateChunkPosition was missing and mode
        // 2 was chosen above.
        if (!fixed)
            object->SetNode(node, 1);
        // A bit of 0 means that none was set for this kind of body, and its group bits then stay
        // as they are. Otherwise the bit is added to those the body already has.
        if (body)
            if (const std::uint32_t bit = GetCollisionFlagBit(fixed))
                body->SetGroupBits(body->GetGroupBits() | bit);
    }

    // The settings must be final by now: the fade record takes copies, so a later change to
    // m_kSettings would not reach it. The enabled flag set above is not overwritten.
    object->AdoptSettings();

    // Companions.
    auto companion = [&](const char* key, const char* typeName) -> CVoskGameObject* {
        // A null result covers a key that is off, a missing level and an unknown type. In turn, a
        // companion that exists proves that there is a level, which is why join can use the level
        // without a test.
        if (!CVoskIniSection::QueryBool(general, key, false) || !level)
            return nullptr;
        CVoskGameObjectType* type = level->FindType(VoskString(typeName));
        return type ? type->Create(node, nodeIni, level, application) : nullptr;
    };
    // A companion joins the level owned by the object and, unless it runs on
    // its own, as its child.
    auto join = [&](CVoskGameObject* child, bool parented) {
        // The parent and owner are set before the child enters the level, so the level never holds
        // it without its owner.
        if (parented)
            child->SetParent(object);
        child->SetOwner(object);
        level->AddGameObject(child);
    };
    if (auto* particles = CompanionAs<CParticleSystem>(companion("Particles", "ParticleSystem"))) {
        join(particles, true);
        object->m_kParticles = particles;
    }
    // The corona gets neither parent nor owner. The object keeps a weak reference to it, and
    // IsCoronaHolder below uses that to pick the objects for the type's list.
    if (CVoskGameObject* corona = companion("Coronas", "Corona")) {
        level->AddGameObject(corona);
        object->m_kCorona = corona;
    }
    {
        // "Animation" is tried only when "TimeAnimation" made nothing, so a node with both keys
        // gets one animation.
        CVoskGameObject* made = companion("TimeAnimation", "GOTimeControllerAnimation");
        if (!made)
            made = companion("Animation", "GOTimeControllerAnimation");
        if (auto* animation = CompanionAs<CGOTimeControllerAnimation>(made)) {
            // An animation that updates always must not depend on a parent that may be inactive or
            // out of sight.
            join(animation, !animation->UpdatesAlways());
            object->m_kTimeAnimation = animation;
        }
    }
    // The lantern is not added to the level here; the object holds a counted reference to it and
    // releases it in its destructor.
    if (CVoskIniSection::QueryBool(general, "Lantern", false) && level)
        if (auto* lanterns = dynamic_cast<CGOLanternType*>(level->FindType(VoskString("Lantern"))))
            object->m_spLantern = lanterns->CreateLantern(node, nodeIni, level, application);
    if (auto* water = CompanionAs<CVoskGameObjectWater>(companion("Water", "Water"))) {
        join(water, true);
        object->m_kWater = water;
    }
    if (auto* trigger = CompanionAs<CVoskGameObjectTrigger>(companion("Trigger", "Trigger"))) {
        // The informant is set before the trigger joins the level, so the trigger is never in the
        // level without it.
        trigger->SetInformant(m_spInformant.Get());
        join(trigger, true);
        object->m_kTrigger = trigger;
    }

    // Graphics removed, the body kept.
    if (CVoskIniSection::QueryBool(physicsSection, "RemoveGraphics", false))
        if (NiNode* asNode = NiDynamicCast<NiNode>(node)) {
            asNode->Update(-1.0f, true);
            // Going backwards keeps the remaining indices valid while children are taken off.
            // Since this runs before CollectGeometry, the removed shapes are not collected for
            // static marking either.
            for (unsigned int i = asNode->GetArrayCount(); i-- > 0;)
                if (asNode->GetAt(i))
                    asNode->DetachChildAt(i);
        }

    // Notifications and the corona holders.
    if (object->GetNode())
        object->SetVisibilityNotify(true);
    if (body)
        body->SetNotifyCallback(&CAppGameObjectDedicated::OnSimulationStateChanged);
    // Asked only now because the answer depends on the companions and the fade record. It replaces
    // the active state that was first set from the kind of body.
    const bool needed = object->NeedsUpdate();
    if (needed != object->IsActive())
        object->SetActive(needed);
    // The list keeps weak references, so it does not keep an object alive and its entry turns null
    // when the object dies.
    if (object->IsCoronaHolder())
        m_aCoronaHolders.Add(CVoskGameObjectWeak(object));

    // Seen or not: the node reports its drawing to the object.
    if (object->GetNode() && object->m_kFade.m_ucEnabled && physics && settings.m_ucAllowAggressiveRemoval)
        object->RegisterNode(object->GetNode());

    // Fading prepared; geometry collected for static marking.
    if (NiAVObject* own = object->GetNode()) {
        // Shared materials are not copied yet. That waits for the first change of alpha, so a prop
        // that never fades never pays for copies.
        if (object->m_kFade.m_ucEnabled)
            PrepareFadeProperties(own, false);
        CollectGeometry(own, m_aCollectedGeometry);
    }

    // See-through props.
    if (CVoskIniSection::QueryBool(general, "Transparent", false) && object->GetNode()) {
        // Depth is tested but not written: nearer things still hide the prop, while the prop does
        // not block what is drawn behind it later.
        NiPointer<NiZBufferProperty> depth = new NiZBufferProperty;
        depth->SetZBufferTest(true);
        depth->SetZBufferWrite(false);
        object->GetNode()->RemoveProperty(NiProperty::ZBUFFER);
        object->GetNode()->AttachProperty(depth);
    }

    // The collision limit.
    if (settings.m_iMaxCollisionsWithVehicles >= 0 && body)
        body->SetFilterCallback(&CAppGameObjectDedicated::CollisionLimitReached);

    handle.Forget(); // let go without deleting: the caller takes it over
    return object;
}

// Object --------------------------------------------------------------------------------

CAppGameObjectDedicated::CAppGameObjectDedicated(const VoskString& name, CVoskGameObjectType* type)
    : CRaceGameObjectEntity(name, type)
{
}

// Must be called again if the settings change afterwards. Mass and the collision limit are left
// out because they are not part of the fade record.
void CAppGameObjectDedicated::AdoptSettings()
{
    m_kFade.m_fMaxSimulationTime = m_kSettings.m_fMaxSimulationTime;
    m_kFade.m_fMaxTimeSinceFirstCollision = m_kSettings.m_fMaxTimeSinceFirstCollision;
    m_kFade.m_fDelayBeforeFade = m_kSettings.m_fDelayBeforeFade;
    m_kFade.m_fFadeTime = m_kSettings.m_fFadeTime;
    m_kFade.m_fFadeAfterWait = kFadeAfterWait;
    m_kFade.m_ucAllowAggressiveRemoval = m_kSettings.m_ucAllowAggressiveRemoval;
    m_kFade.m_fMinInvisibleTime = m_kSettings.m_fMinInVisibleTime;
}

// This body runs before the base class destructor, so the physics can still be reached here.
CAppGameObjectDedicated::~CAppGameObjectDedicated()
{
    // The body's hooks must not reach a dead object.
    if (CVoskGameObjectPhysics* physics = GetPhysics())
        if (CPhysicalObject* body = physics->GetPhysicalObject()) {
            body->SetNotifyCallback(nullptr);
            body->SetFilterCallback(nullptr);
        }
    m_spLantern.Release();
}

// Without a level the time is 0, so a stamp taken before the object joins one is 0 as well.
float CAppGameObjectDedicated::FrameTime() const { return GetLevel() ? GetLevel()->GetFrameTime() : 0.0f; }

// True for an object whose corona is its sole attachment: a single live companion of another kind,
// a lantern, physics or a sound rules it out. The answer can change when a weakly held companion
// dies.
bool CAppGameObjectDedicated::IsCoronaHolder() const
{
    return !m_kCorona.IsNull() && m_kParticles.IsNull() && m_kWater.IsNull() && m_kTrigger.IsNull() &&
           m_kTimeAnimation.IsNull() && m_spLantern.IsNull() && !GetPhysics() && !GetSound();
}

bool CAppGameObjectDedicated::NeedsUpdate() const
{
    // A running phase keeps the object active even out of sight; otherwise the fade would stop
    // halfway and the object would never leave the level.
    if (m_kFade.m_ucEnabled && m_kFade.m_iPhase != SEffectFade::PHASE_NONE)
        return true;
    if (!m_kParticles.IsNull() && IsVisible())
        return true;
    if (!m_kWater.IsNull() && IsVisible())
        return true;
    // A trigger has to work unseen, so unlike particles and water it is not tied to visibility.
    if (!m_kTrigger.IsNull())
        return true;
    if (auto* animation = static_cast<CGOTimeControllerAnimation*>(m_kTimeAnimation.Get()))
        if (animation->UpdatesAlways() || IsVisible())
            return true;
    return CRaceGameObjectEntity::NeedsUpdate();
}

void CAppGameObjectDedicated::OnVisibilityChanged()
{
    const bool needed = NeedsUpdate();
    if (needed != IsActive())
        SetActive(needed);
}

bool CAppGameObjectDedicated::TestVisibility(NiAVObject*, NiCamera*)
{
    // The call serves as a notice of being seen: it stamps the time for the fade record and
    // returns true whatever the arguments are.
    m_kFade.m_fLastSeenTime = FrameTime();
    return true;
}

void CAppGameObjectDedicated::HandleEvent(CVoskGameObject* sender, const VoskString& event)
{
    // Companions may die before the object does. The weak references then give null, so each use
    // takes the pointer anew and tests it.
    if (CVoskGameObject* particles = m_kParticles.Get())
        particles->ReceiveEvent(sender, event);
    if (CVoskGameObject* animation = m_kTimeAnimation.Get())
        animation->ReceiveEvent(sender, event);
    CVoskGameObject::HandleEvent(sender, event);
}

void CAppGameObjectDedicated::RemoveWithTargets()
{
    // The targets are read first: marking may unlink them.
    CVoskArray<CVoskGameObject*> targets;
    for (std::uint32_t i = 0; i < GetEventTargetCount(); ++i)
        if (CVoskGameObject* target = GetEventTarget(i))
            targets.Add(target);
    // The object is marked before its targets, and the targets come from the copied list, so
    // unlinking cannot shorten the loop or skip one.
    MarkForRemoval();
    for (CVoskGameObject* target : targets)
        target->MarkForRemoval();
}

void CAppGameObjectDedicated::StartRemoval()
{
    if (IsMarkedForRemoval())
        return;
    // Three outcomes are possible: the record is done at once and the object goes now, a wait or
    // fade has begun, or no phase started and nothing happens. In the second case an inactive
    // object must be woken, because the phase is advanced by Step in Update.
    m_kFade.StartRemoval();
    if (m_kFade.m_ucDone)
        RemoveWithTargets();
    else if (m_kFade.m_iPhase != SEffectFade::PHASE_NONE && !IsActive())
        SetActive(true);
}

void CAppGameObjectDedicated::Update(const CVoskGameFrameContext& context)
{
    if (IsMarkedForRemoval())
        return;
    // The removal policy: a long ride, a long time since the first hit or
    // unseen while moving, then the wait and the fade.
    m_kFade.Step(context.m_fTime);
    // Nothing more is updated once removal is due, and the companions that are event targets are
    // marked along with the object.
    if (m_kFade.m_ucDone) {
        RemoveWithTargets();
        return;
    }
    // As long as the level stays at 1 this returns at once, so an object that is not fading never
    // gets its blending set up.
    SetAlpha(m_kFade.m_fFadeLevel);
    NiAVObject* node = GetNode();
    if (auto* particles = static_cast<CParticleSystem*>(m_kParticles.Get())) {
        // The emitter takes the node's place and rotation before the particles are updated, so new
        // particles start from where the prop is now.
        if (node) {
            particles->SetOffset(node->GetWorldTranslate());
            particles->m_kEmitterRotation = node->GetWorldRotate();
        }
        particles->UpdateIfDue(context);
    }
    if (CVoskGameObject* water = m_kWater.Get())
        water->UpdateIfDue(context);
    if (CVoskGameObject* trigger = m_kTrigger.Get())
        trigger->UpdateIfDue(context);
    if (CVoskGameObject* animation = m_kTimeAnimation.Get())
        animation->UpdateIfDue(context);
    // The base class update comes before the notice to the visibility manager, so the manager is
    // told after any movement made there.
    CRaceGameObjectEntity::Update(context);
    if (GetVizMgr())
        GetVizMgr()->NotifyObjectMoved(this);
}

void CAppGameObjectDedicated::OnCollision(void* event)
{
    const auto* collision = static_cast<const CPhysicalCollisionEvent*>(event);
    m_kFade.m_fLastCollisionTime = FrameTime();
    // The value -1 stands for no hit yet. The first hit fixes this time, while the last collision
    // time moves on with each one.
    if (m_kFade.m_fFirstCollisionTime == -1.0f)
        m_kFade.m_fFirstCollisionTime = m_kFade.m_fLastCollisionTime;
    m_kFade.m_ucHasCollided = 1;
    if (m_ucCollisionTrigger)
        HandleEvent(nullptr, VoskString("Collide"));
    if (m_spLantern.IsValid())
        m_spLantern->SwitchOff();
    // A null event still counts for the times, the "Collide" event and the lantern, but not for
    // the number of hits.
    if (m_kSettings.m_iMaxCollisionsWithVehicles >= 0 && collision) {
        CPhysicalObject* first = collision->m_pkObject0;
        CPhysicalObject* second = collision->m_pkObject1;
        const bool fixed =
            (first && first->GetMovementState() == 4) || (second && second->GetMovementState() == 4);
        // A hit is counted only if this object's body is the first of the pair and neither body is
        // in movement state 4.
        if (!fixed && first && first->GetOwner() == this)
            ++m_iCollisionCount;
    }
}

// A static function, since the body takes a plain callback; the object is found through the body's
// owner, and an owner of another class is ignored.
void CAppGameObjectDedicated::OnSimulationStateChanged(int, CPhysicalObject* body)
{
    auto* object = dynamic_cast<CAppGameObjectDedicated*>(body ? body->GetOwner() : nullptr);
    if (!object)
        return;
    const bool awake = body->IsAwake();
    // The start time runs from the moment of waking, and -1 marks a body at rest, so each new ride
    // is timed afresh.
    object->m_kFade.m_fSimulationStartTime = awake ? object->FrameTime() : -1.0f;
    // Coming to rest starts the removal only after a hit. A prop that merely settles after loading
    // stays.
    if (object->m_kFade.m_ucHasCollided && !awake)
        object->StartRemoval();
    // StartRemoval may have begun a phase, so the need for updates is worked out after it.
    const bool needed = object->NeedsUpdate();
    if (needed != object->IsActive())
        object->SetActive(needed);
}

bool CAppGameObjectDedicated::CollisionLimitReached(CPhysicalObject* body, CPhysicalObject*, std::uint32_t*)
{
    auto* object = dynamic_cast<CAppGameObjectDedicated*>(body ? body->GetOwner() : nullptr);
    if (!object || body->GetMovementState() == 4 || object->m_kSettings.m_iMaxCollisionsWithVehicles < 0)
        return false;
    // The count must exceed the limit: with a limit of 2 the result is still false after two
    // counted hits and true after the third. A limit of 0 is passed by the first one.
    return object->m_iCollisionCount > object->m_kSettings.m_iMaxCollisionsWithVehicles;
}

void CAppGameObjectDedicated::PrepareTransparency()
{
    NiAVObject* node = GetNode();
    // Without a node the flag stays unset, so the work can still be done once there is one. With a
    // node it runs once, which keeps the materials from being copied again on each step of the
    // fade.
    if (m_ucTransparencyPrepared || !node)
        return;
    m_ucTransparencyPrepared = 1;
    NiPointer<NiAlphaProperty> blend = new NiAlphaProperty;
    // The low nine bits are replaced and the higher ones kept: 0x1200 becomes 0x12ED.
    blend->SetFlags(static_cast<std::uint16_t>((blend->GetFlags() & ~0x1FFu) | 0x00EDu));
    node->RemoveProperty(NiProperty::ALPHA);
    node->AttachProperty(blend);
    // If the subtree has no material, the alpha would have nowhere to go, so the root gets one.
    if (!PrepareFadeProperties(node, true)) {
        NiPointer<NiMaterialProperty> material = new NiMaterialProperty;
        material->SetShineness(10.0f);
        material->SetAlpha(1.0f);
        node->AttachProperty(material);
    }
    // This comes last so that the state is rebuilt from the new blend property and the copied
    // materials together.
    node->UpdatePropertyState();
}

void CAppGameObjectDedicated::SetAlpha(float alpha)
{
    // An unchanged level is skipped, which spares the walk over the subtree in frames without
    // fading.
    if (alpha == m_fAlpha)
        return;
    m_fAlpha = alpha;
    if (!GetNode())
        return;
    // The order matters: shared materials must be replaced by copies before the new alpha is
    // written into them.
    PrepareTransparency();
    SetSubtreeMaterialAlpha(GetNode(), alpha);
}
