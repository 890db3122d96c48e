// Glowable texture effect (see EffectGlowableTexture.h).
#include "effects/EffectGlowableTexture.h"

#include "app/scene/VoskNiSceneUtils.h"
#include "engine/geometry/NiGeometry.h"
#include "engine/scene/NiNode.h"

// Switches the glow of a set of geometries on and off, following an optional animation and the
// effect's events. Setup loads the animation, has CollectBelow wrap the geometries and gives them
// their first state. After that Update advances the animation while the effect is enabled, and
// HandleEvent flips the enabled state. Both act on the geometries through SetAllOn, so the later
// call decides.
CEffectGlowableTexture::~CEffectGlowableTexture() = default;

void CEffectGlowableTexture::Setup(NiAVObject* node, CVoskIniFile* ini)
{
    if (const CVoskIniSection* section = ini ? ini->FindSection("GlowAnimation") : nullptr) {
        m_spGlow = new CVoskGameObjectFloatAnimationProperty;
        m_spGlow->Load(section, 0);
    }
    const VoskString target = node ? GetNodeProperty(node, "Effect", "TargetName", "") : VoskString();
    // Without a TargetName the effect's own node is searched; a name that finds nothing leaves the
    // list empty.
    if (target.IsEmpty()) {
        CollectBelow(node);
    } else if (NiAVObject* found = FindReferencedNode(node, target)) {
        CollectBelow(found);
        ApplyChildrenAction(found, false);
    }
    // Without an animation the geometries start off, whatever the enabled state.
    SetAllOn(m_spGlow.IsValid() && m_spGlow->GetValue() > kOnThreshold);
}

// Walks depth first with its own stack instead of recursion. Geometries are picked up as children
// of a node, so a start that is itself a geometry yields nothing.
void CEffectGlowableTexture::CollectBelow(NiAVObject* start)
{
    struct SPending {
        NiNode* m_pNode;
        std::int32_t m_iDepth;
    };
    CVoskArray<SPending, std::int32_t> pending;
    if (NiNode* node = NiDynamicCast<NiNode>(start))
        pending.Add({node, 0});
    while (!pending.IsEmpty()) {
        const SPending current = pending[pending.GetSize() - 1];
        pending.RemoveAt(pending.GetSize() - 1);
        // A node below the start that names a type is another object's.
        if (current.m_iDepth > 0 && !GetNodeProperty(current.m_pNode, "General", "Type", "").IsEmpty())
            continue;
        CVoskArray<NiNode*, std::int32_t> children;
        for (unsigned int i = 0; i < current.m_pNode->GetArrayCount(); ++i) {
            NiAVObject* child = current.m_pNode->GetAt(i);
            if (NiGeometry* geometry = NiDynamicCast<NiGeometry>(child)) {
                CVoskRCPtr<CGlowableObjectInterface> glowable(CGlowableObjectInterface::Create());
                if (glowable.IsValid()) {
                    glowable->SetGeometry(geometry);
                    m_aGlowables.Add(glowable);
                }
            } else if (NiNode* childNode = NiDynamicCast<NiNode>(child)) {
                children.Add(childNode);
            }
        }
        // Pushed in reverse because the stack is taken from its end: children A and B go on as B,
        // A, and A is visited first.
        for (std::int32_t i = static_cast<std::int32_t>(children.GetSize()); i-- > 0;)
            pending.Add({children[i], current.m_iDepth + 1});
    }
}

void CEffectGlowableTexture::SetAllOn(bool on)
{
    for (const CVoskRCPtr<CGlowableObjectInterface>& glowable : m_aGlowables)
        glowable->SetOn(on);
}

void CEffectGlowableTexture::HandleEvent(CVoskGameObject* sender, const VoskString& event)
{
    const VoskString translated = TranslateEvent(event);
    if (VoskEventTogglesState(IsEnabled(), translated)) {
        // Has to come before the flag flips, as it reads the old state: an enabled effect turns
        // its geometries off here.
        SetAllOn(!IsEnabled());
        m_ucEnabled = IsEnabled() ? 0 : 1;
        OnEnabledChanged();
    }
    CVoskGameObject::HandleEvent(sender, translated);
}

void CEffectGlowableTexture::Update(const CVoskGameFrameContext& context)
{
    if (IsEnabled() && m_spGlow.IsValid()) {
        // While disabled the animation stands still, and it continues from the same place once
        // enabled.
        m_spGlow->Advance(context.m_fDelta);
        SetAllOn(m_spGlow->GetValue() > kOnThreshold);
    }
    CEffect::Update(context);
}

bool CEffectGlowableTexture::NeedsUpdate() const
{
    if (CEffect::NeedsUpdate())
        return true;
    // An animation with a single key has a constant value, which Setup has already applied.
    return m_spGlow.IsValid() && m_spGlow->GetData()->GetKeyCount() > 1 && !m_aGlowables.IsEmpty();
}

// --- Type.

CVoskGameObject* CEffectGlowableTextureType::NewObject(const VoskString& name)
{
    return new CEffectGlowableTexture(name, this);
}

void CEffectGlowableTextureType::DescribeSettings(CVoskIniFile* templateFile)
{
    DescribeEffectNames(templateFile);
}

bool CEffectGlowableTextureType::CreateOwnParts(CEffect* effect, NiAVObject* node, CVoskIniFile* ini,
                                                CVoskGameLevel*, CApplication*)
{
    static_cast<CEffectGlowableTexture*>(effect)->Setup(node, ini);
    return true;
}
