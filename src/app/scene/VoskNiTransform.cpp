// Fast world-transform update.
#include "app/scene/VoskNiTransform.h"

#include "engine/scene/NiNode.h"

namespace {

// Renews world transforms from the parent's world transform and the object's local one, a parent
// before its children, so each child reads a value already renewed in this pass. The parent of the
// starting object is only read and must be current before the call; without a parent the identity
// stands in.
void UpdateOne(NiAVObject* object, int mode)
{
    NiTransform parent;
    if (NiNode* node = object->GetParent())
        parent = node->GetWorldTransform();
    else
        parent.MakeIdentity();
    const NiTransform& local = object->GetLocalTransform();
    // Taken before the new transform is stored, because the velocity is the difference between the
    // two.
    const NiPoint3 before = object->GetWorldTranslate();

    NiTransform world;
    bool unscaled = mode == 0;
    if (mode == 1)
        unscaled = parent.m_fScale == 1.0f && local.m_fScale == 1.0f;
    if (unscaled) {
        world.m_Rotate = parent.m_Rotate * local.m_Rotate;
        world.m_Translate = parent.m_Rotate * local.m_Translate + parent.m_Translate;
        world.m_fScale = 1.0f;
    } else if (mode == 1 || mode == 2) {
        world = parent * local;
    } else {
        // The same transform is stored again, so the velocity set below becomes zero.
        world = object->GetWorldTransform();
    }
    object->SetWorldTransform(world);
    object->SetWorldVelocity(world.m_Translate - before);
}

} // namespace

void UpdateWorldTransformsFast(NiAVObject* object, bool recurse, int mode)
{
    if (!object)
        return;
    UpdateOne(object, mode);
    if (!recurse)
        return;
    if (NiNode* node = NiDynamicCast<NiNode>(object)) {
        for (unsigned int i = 0; i < node->GetArrayCount(); ++i) {
            if (NiAVObject* child = node->GetAt(i)) {
                if (NiIsKindOf<NiNode>(child))
                    UpdateWorldTransformsFast(child, true, mode);
                else
                    UpdateOne(child, mode);
            }
        }
    }
}
