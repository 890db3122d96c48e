// Scene-graph visitor, effect changer, property remover and shape optimiser.
#include "app/scene/VoskNiObjectIterator.h"

#include "engine/geometry/NiTriShape.h"
#include "engine/scene/NiDynamicEffect.h"
#include "engine/scene/NiNode.h"
#include "engine/scene/NiTextureEffect.h"

// Walks a subtree depth first and lets a subclass act on each object, parents before children.
// Traverse adds the object to the path, calls Visit, goes into the child slots unless Visit
// cleared descend, then takes the object off the path again. ChangeSceneEffects picks between this
// walk and OptimizeTriShapes, which has its own recursion.
CVoskNiObjectIterator::~CVoskNiObjectIterator() = default;

void CVoskNiObjectIterator::Traverse(NiAVObject* object)
{
    if (!object)
        return;
    m_kPath.Add(NiPointer<NiAVObject>(object));
    bool descend = true;
    Visit(object, descend);
    if (descend) {
        if (NiNode* node = NiDynamicCast<NiNode>(object)) {
            // Count and slot are read afresh on each step, since visiting a child may change this
            // node's array.
            for (unsigned int i = 0; i < node->GetArrayCount(); ++i) {
                if (NiAVObject* child = node->GetAt(i))
                    Traverse(child);
            }
        }
    }
    // Matches the Add above, so a Visit must leave the path as long as it found it.
    m_kPath.RemoveAt(m_kPath.GetSize() - 1);
}

void CVoskNiEffectChanger::Visit(NiAVObject* object, bool& descend)
{
    switch (m_uiMode) {
    case 0:
    case 1: {
        NiTextureEffect* effect = NiDynamicCast<NiTextureEffect>(object);
        const bool on = m_uiMode == 1;
        // Effects already in the wanted state are neither touched nor counted.
        if (effect && effect->GetSwitch() != on) {
            effect->SetSwitch(on);
            ++m_uiChangeCount;
        }
        break;
    }
    case 2: {
        NiTextureEffect* effect = NiDynamicCast<NiTextureEffect>(object);
        if (!effect)
            break;
        ++m_uiChangeCount;
        effect->SetSwitch(false);
        effect->DetachAllAffectedNodes();
        // An effect without a parent, such as a lone start object, is switched off, unlinked and
        // counted, but has nothing to be detached from.
        if (NiNode* parent = effect->GetParent()) {
            descend = false;
            parent->DetachChild(effect);
        }
        break;
    }
    case 3:
    case 4: {
        NiDynamicEffect* effect = NiDynamicCast<NiDynamicEffect>(object);
        const bool on = m_uiMode == 4;
        // IsLight keeps other dynamic effects out of the light modes.
        if (effect && effect->IsLight() && effect->GetSwitch() != on) {
            effect->SetSwitch(on);
            ++m_uiChangeCount;
        }
        break;
    }
    default:
        break;
    }
}

void CVoskNiObjectIteratorRemoveProperty::Visit(NiAVObject* object, bool&)
{
    if (!object)
        return;
    NiPointer<NiProperty> removed = object->RemoveProperty(m_uiPropertyType);
    if (removed)
        ++m_uiRemovalCount;
}

std::uint32_t ChangeSceneEffects(NiAVObject* object, std::uint32_t mode, std::uint8_t flag)
{
    CVoskNiEffectChanger changer(mode, flag);
    // Mode 5 walks the tree but changes nothing, as Visit has no case for it; modes above 6 do no
    // work and return 0.
    if (mode <= 5)
        changer.Traverse(object);
    else if (mode == 6)
        OptimizeTriShapes(object, flag);
    return changer.GetChangeCount();
}

void OptimizeTriShapes(NiAVObject* object, std::uint8_t flag)
{
    if (NiTriShape* shape = NiDynamicCast<NiTriShape>(object)) {
        NiGeometryData* data = shape->GetModelData();
        if (data && data->GetVertices() && !data->ArePositionsWithheld()) {
            // Merging comes first because it can create degenerate triangles: if vertex 7 equals
            // vertex 4, triangle 4, 7, 9 becomes 4, 4, 9, which the next call can drop.
            shape->MergeDuplicateVertices();
            shape->RemoveDegenerateTriangles();
        }
    }
    if (NiNode* node = NiDynamicCast<NiNode>(object)) {
        for (unsigned int i = 0; i < node->GetArrayCount(); ++i) {
            if (NiAVObject* child = node->GetAt(i))
                OptimizeTriShapes(child, flag);
        }
    }
}
