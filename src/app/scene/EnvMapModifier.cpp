// Environment-map modifier.
#include "app/scene/EnvMapModifier.h"

#include "engine/core/NiPath.h"
#include "engine/scene/NiNode.h"
#include "engine/scene/NiTextureEffect.h"
#include "engine/texture/NiSourceTexture.h"

namespace {

// Replaces the texture of a matching texture effect, then sets its reflection value and rotation.
// Apply makes all its checks before the first change, so an effect it refuses is left as it was.
// On success the effect is detached from its parent and given either the orientation from
// BuildOrientation or a fixed one.
NiPoint3 Unit(NiPoint3 v)
{
    v.Normalize();
    return v;
}

} // namespace

CEnvMapModifier::CEnvMapModifier(const char* pattern, NiTexture* texture, float level, bool keepOrientation,
                                 bool modeOnly)
    : m_kPattern(pattern), m_spTexture(texture), m_fLevel(level),
      m_ucKeepOrientation(keepOrientation ? 1 : 0), m_ucModeOnly(modeOnly ? 1 : 0)
{
}

CEnvMapModifier::~CEnvMapModifier() = default;

NiMatrix3 CEnvMapModifier::BuildOrientation(const NiMatrix3& reference)
{
    NiPoint3 forward;
    reference.GetColumn(0, forward);
    // An up axis along the forward axis would give no side axis: take another.
    NiPoint3 up = NiPoint3::UNIT_Z;
    const NiPoint3 f = Unit(forward);
    // For a unit vector the squared length is the squared sine of the angle to Z, so this also
    // catches a forward axis pointing straight down.
    if (forward == NiPoint3::UNIT_Z || f.Cross(up).SqrLength() < 1e-6f)
        up = NiPoint3(-1.0f, 0.0f, 0.0f);
    // For an identity reference, forward is (1, 0, 0), side becomes (0, -1, 0) and above (0, 0,
    // 1).
    const NiPoint3 side = Unit(f.Cross(up));
    const NiPoint3 above = Unit(side.Cross(f));
    NiMatrix3 orientation;
    orientation.SetColumns(above, -f, side);
    return orientation;
}

bool CEnvMapModifier::Apply(NiTextureEffect* effect, NiAVObject* reference)
{
    if (!effect)
        return false;
    NiSourceTexture* source = NiDynamicCast<NiSourceTexture>(effect->GetEffectTexture());
    if (!source || !source->GetFileName())
        return false;
    // Without a reference the identity is used, which makes the X axis the forward axis.
    const NiMatrix3 orientation = BuildOrientation(reference ? reference->GetRotate() : NiMatrix3::IDENTITY);
    NiPath path(source->GetFileName());
    if (!path.IsValid() || !m_kPattern.Match(path.GetName()))
        return false;

    effect->SetEffectTexture(m_spTexture);
    if (m_ucModeOnly) {
        // In this mode m_fLevel is not applied; slot 1 is set instead of slot 0.
        effect->SetUserValue(1, 1);
    } else {
        float level = m_fLevel < 0.0f ? 0.0f : m_fLevel > 2.0f ? 2.0f : m_fLevel;
        // The level is held to 0..2 and stored in steps of 1/128: 0.5 gives 64 and 2 gives 256.
        effect->SetUserValue(0, static_cast<std::uint32_t>(level * 128.0f));
    }

    // The effect stays alive through the caller's tree while it is moved.
    NiPointer<NiTextureEffect> keep = effect;
    // Both branches leave the effect without a parent; attaching it again is up to the caller.
    if (m_ucKeepOrientation) {
        if (NiNode* parent = effect->GetParent())
            parent->DetachChild(effect);
        effect->SetRotate(orientation);
    } else {
        if (NiNode* parent = effect->GetParent())
            parent->DetachChild(effect);
        NiMatrix3 z;
        NiMatrix3 x;
        z.SetRotationZ(-1.5707964f);
        x.SetRotationX(-1.5707964f);
        // This rotation is fixed and takes nothing from the reference.
        effect->SetRotate(z * x);
    }
    effect->Update(-1.0f, true);
    return true;
}
