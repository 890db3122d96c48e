// Animated light effect (see EffectAnimatedLight.h).
#include "effects/EffectAnimatedLight.h"

#include "app/scene/VoskNiSceneUtils.h"
#include "engine/scene/NiNode.h"

#include <cstdio>

// Switches and dims a set of lights and projected textures from two optional animations, and can
// have the visibility manager track them with cones. Setup loads the animations, gathers the
// lights with CollectBelow and binds them to the nodes they affect. Update then advances the
// animations, applies their values to the same two lists and moves the cones. Cones exist between
// OnVizMgrAttached and OnVizMgrDetached, and the destructor makes the detach call itself if a
// manager is still there.
CEffectAnimatedLight::~CEffectAnimatedLight()
{
    // The base's detach cannot reach this class any more: hand the cones back here.
    if (GetVizMgr())
        OnVizMgrDetached();
}

void CEffectAnimatedLight::Setup(NiAVObject* node, CVoskIniFile* ini)
{
    if (const CVoskIniSection* section = ini ? ini->FindSection("LightEnableAnimation") : nullptr) {
        m_spEnable = new CVoskGameObjectFloatAnimationProperty;
        m_spEnable->Load(section, 0);
    }
    if (const CVoskIniSection* section = ini ? ini->FindSection("LightDimmerAnimation") : nullptr) {
        m_spDimmer = new CVoskGameObjectFloatAnimationProperty;
        m_spDimmer->Load(section, 0);
    }

    // The target's name comes from the scene node's own properties, not from the ini. A name that
    // resolves to no node leaves both lists empty; the search does not fall back to the effect's
    // node.
    const VoskString target = node ? GetNodeProperty(node, "Effect", "TargetName", "") : VoskString();
    if (target.IsEmpty()) {
        CollectBelow(node);
    } else if (NiAVObject* found = FindReferencedNode(node, target)) {
        CollectBelow(found);
        ApplyChildrenAction(found, false);
    }

    if (const CVoskIniSection* affected = ini ? ini->FindSection("AffectedNodes") : nullptr) {
        // Clearing comes before the keys are read, so it drops the bindings the lights arrived
        // with and keeps those made below.
        if (affected->GetBool("Clear", false)) {
            for (const NiPointer<NiLight>& light : m_aLights)
                light->DetachAllAffectedNodes();
            for (const NiPointer<NiTextureEffect>& effect : m_aTextureEffects)
                effect->DetachAllAffectedNodes();
        }
        std::int32_t missing = 0;
        // Gaps are counted in total, not in a row. With keys 0, 1 and 5 present, the missing
        // indices 2 to 4 and 6 to 12 make ten, so the loop ends after 12 and a key numbered 13 is
        // not read.
        for (std::int32_t index = 0; missing < kMaxMissingAffectedNodes; ++index) {
            char key[32];
            std::snprintf(key, sizeof(key), "AffectedNode%d", static_cast<int>(index));
            const CVoskIniEntry* entry = affected->FindEntry(key);
            if (!entry) {
                ++missing;
                continue;
            }
            BindAffectedNode(node, entry->GetValue());
        }
        // The flag creates no cones by itself; OnVizMgrAttached reads it when a manager arrives.
        if (affected->GetBool("AutoUpdate", false))
            m_ucAutoUpdate = 1;
        m_fAutoUpdateRadius = affected->GetFloat("AutoUpdateRadius", m_fAutoUpdateRadius);
    }
    // An effect that starts disabled puts its lights out. One that starts enabled leaves their
    // switches as loaded until the first update applies the enable animation.
    if (!IsEnabled())
        SetLightsOn(false);
    SetActive(NeedsUpdate());
}

// Appends to both lists without looking for duplicates. A start that is null or no node adds
// nothing, even if it is a light itself.
void CEffectAnimatedLight::CollectBelow(NiAVObject* start)
{
    // Two walks as the lights and then the projected textures are listed;
    // explicit stacks, children in order, the start itself not tested.
    for (int pass = 0; pass < 2; ++pass) {
        CVoskArray<NiNode*, std::int32_t> pending;
        if (NiNode* node = NiDynamicCast<NiNode>(start))
            pending.Add(node);
        while (!pending.IsEmpty()) {
            NiNode* node = pending[pending.GetSize() - 1];
            pending.RemoveAt(pending.GetSize() - 1);
            CVoskArray<NiNode*, std::int32_t> children;
            for (unsigned int i = 0; i < node->GetArrayCount(); ++i) {
                NiAVObject* child = node->GetAt(i);
                if (!child)
                    continue;
                // A light or texture found in its own pass is listed and not searched further;
                // anything else goes on only if it is a node.
                if (pass == 0 && NiIsKindOf<NiLight>(child))
                    m_aLights.Add(NiPointer<NiLight>(static_cast<NiLight*>(child)));
                else if (pass == 1 && NiIsKindOf<NiTextureEffect>(child))
                    m_aTextureEffects.Add(NiPointer<NiTextureEffect>(static_cast<NiTextureEffect*>(child)));
                else if (NiNode* childNode = NiDynamicCast<NiNode>(child))
                    children.Add(childNode);
            }
            // The first child's subtree is searched first (depth first).
            for (std::int32_t i = static_cast<std::int32_t>(children.GetSize()); i-- > 0;)
                pending.Add(children[i]);
        }
    }
}

// The reference is resolved from the effect's node, also when the lights were collected below
// another target. An empty or unknown reference is skipped, and Setup goes on with the next key.
void CEffectAnimatedLight::BindAffectedNode(NiAVObject* effectNode, const VoskString& reference)
{
    if (reference.IsEmpty())
        return;
    NiNode* affected = NiDynamicCast<NiNode>(FindReferencedNode(effectNode, reference));
    if (!affected)
        return;
    for (const NiPointer<NiLight>& light : m_aLights)
        light->AttachAffectedNode(affected);
    for (const NiPointer<NiTextureEffect>& effect : m_aTextureEffects)
        effect->AttachAffectedNode(affected);
    // Refreshed once after all attachments, and not at all when there was nothing to attach.
    if (!m_aLights.IsEmpty() || !m_aTextureEffects.IsEmpty())
        affected->UpdateEffectState();
}

void CEffectAnimatedLight::SetLightsOn(bool on)
{
    for (const NiPointer<NiLight>& light : m_aLights)
        light->SetSwitch(on);
    for (const NiPointer<NiTextureEffect>& effect : m_aTextureEffects)
        effect->SetSwitch(on);
}

// A missing animation leaves its side untouched: without an enable animation the switches keep
// their state. The dimmer reaches the lights only; projected textures are just switched.
void CEffectAnimatedLight::ApplyAnimations()
{
    if (m_spEnable.IsValid())
        SetLightsOn(m_spEnable->GetValue() > kOnThreshold);
    if (m_spDimmer.IsValid()) {
        // SetDimmer raises the light's revision: the renderer picks it up.
        const float dimmer = m_spDimmer->GetValue();
        for (const NiPointer<NiLight>& light : m_aLights)
            light->SetDimmer(dimmer);
    }
}

void CEffectAnimatedLight::UpdateCones()
{
    CVoskGameLevelVizMgr* manager = GetVizMgr();
    if (!manager)
        return;
    for (CVoskRCPtr<CVoskGameLevelVizMgr::CEffectCone>& cone : m_aCones) {
        // The cast relies on OnVizMgrAttached, which creates the cones in m_aCones with a
        // CEffectConeSource as owner.
        const auto* source = static_cast<const CEffectConeSource*>(cone->m_spOwner.Get());
        cone->SetParameter(m_fAutoUpdateRadius);
        if (source && source->GetEffect()) {
            // World coordinates, so the cone follows a light carried by a moving parent.
            const NiPoint3& at = source->GetEffect()->GetWorldTranslate();
            const float point[3] = {at.x, at.y, at.z};
            cone->SetPosition(point);
        }
    }
}

void CEffectAnimatedLight::Update(const CVoskGameFrameContext& context)
{
    if (IsEnabled() && (m_spEnable.IsValid() || m_spDimmer.IsValid())) {
        if (m_spEnable.IsValid())
            m_spEnable->Advance(context.m_fDelta);
        if (m_spDimmer.IsValid())
            m_spDimmer->Advance(context.m_fDelta);
        ApplyAnimations();
    }
    // Outside the test above, so cones are also moved for an effect that is disabled or has no
    // animation, whenever it is updated.
    UpdateCones();
    CEffect::Update(context);
}

void CEffectAnimatedLight::OnVizMgrAttached()
{
    CVoskGameLevelVizMgr* manager = GetVizMgr();
    if (!m_ucAutoUpdate || !manager)
        return;
    auto add = [&](NiDynamicEffect* effect) {
        CVoskRCPtr<CEffectConeSource> source(new CEffectConeSource(effect));
        // The local reference to the source ends with this lambda, so the cone's own owner link
        // has to keep it. A cone that could not be made is left out, so indices in m_aCones need
        // not match those of the lights.
        if (CVoskGameLevelVizMgr::CEffectCone* cone = manager->CreateEffectCone(source.Get()))
            m_aCones.Add(CVoskRCPtr<CVoskGameLevelVizMgr::CEffectCone>(cone));
    };
    for (const NiPointer<NiLight>& light : m_aLights)
        add(light);
    for (const NiPointer<NiTextureEffect>& effect : m_aTextureEffects)
        add(effect);
    // Gives the new cones their radius and position at once instead of at the next Update.
    UpdateCones();
}

void CEffectAnimatedLight::OnVizMgrDetached()
{
    CVoskGameLevelVizMgr* manager = GetVizMgr();
    // The cones are handed back while m_aCones still references them, and the list is emptied
    // afterwards. A second call finds no cones and does nothing.
    for (CVoskRCPtr<CVoskGameLevelVizMgr::CEffectCone>& cone : m_aCones)
        if (manager)
            manager->DestroyEffectCone(cone.Get());
    m_aCones.RemoveAll();
}

bool CEffectAnimatedLight::NeedsUpdate() const
{
    if (CEffect::NeedsUpdate())
        return true;
    return IsEnabled() && (m_spEnable.IsValid() || m_spDimmer.IsValid());
}

// --- Type.

CVoskGameObject* CEffectAnimatedLightType::NewObject(const VoskString& name)
{
    return new CEffectAnimatedLight(name, this);
}

void CEffectAnimatedLightType::DescribeSettings(CVoskIniFile* templateFile)
{
    DescribeEffectNames(templateFile);
}

bool CEffectAnimatedLightType::CreateOwnParts(CEffect* effect, NiAVObject* node, CVoskIniFile* ini,
                                              CVoskGameLevel*, CApplication*)
{
    // The cast holds because NewObject of this type creates a CEffectAnimatedLight.
    static_cast<CEffectAnimatedLight*>(effect)->Setup(node, ini);
    return true;
}
