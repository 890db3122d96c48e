// The generic trigger (see VoskGameObjectTrigger.h).
#include "trackside/VoskGameObjectTrigger.h"

#include "engine/scene/NiNode.h"
#include "level/VoskGameLevel.h"
#include "level/VoskGameObjectPhysics.h"
#include "physics/PhysicalObject.h"

#include <cstring>

// Sends a text event to other game objects when an accepted body enters the volume. The work is
// spread over three moments: ReadSettings collects the text and the target names at creation,
// OnLevelFinalized exchanges names for weak handles once the objects exist, and OnEnter sends to
// the handles that still lead to an object. Until the names are bound there are no targets, so an
// entering body has no effect.
CVoskGameObjectTrigger::CVoskGameObjectTrigger(const VoskString& name, CVoskGameObjectType* type)
    : CVoskGameObjectPhantom(name, type)
{
}

CVoskGameObjectTrigger::~CVoskGameObjectTrigger() = default;

void CVoskGameObjectTrigger::ReadSettings(CVoskIniFile* nodeIni)
{
    if (!nodeIni)
        return;
    if (CVoskIniSection* section = nodeIni->GetSection("Trigger"))
        if (CVoskIniEntry* entry = section->GetEntry("CustomValue", ""))
            m_sCustomValue = entry->GetValue();
    // Only the values are used, the keys are free. Names are appended, so a second call would list
    // them twice.
    if (const CVoskIniSection* targets = nodeIni->FindSection("TriggerTargets"))
        for (std::uint32_t i = 0; i < targets->GetEntryCount(); ++i)
            if (const CVoskIniEntry* entry = targets->GetEntryAt(i))
                m_aTargetNames.Add(entry->GetValue());
}

void CVoskGameObjectTrigger::OnLevelFinalized()
{
    CVoskGameLevel* level = GetLevel();
    if (!level)
        return;
    // Walks the level's slots rather than the names, so targets are bound, and later receive the
    // event, in slot order. The walk ends early once every name is bound; names without a match
    // stay in m_aTargetNames.
    for (std::uint32_t slot = 0; slot < level->GetObjectSlotCount() && !m_aTargetNames.IsEmpty(); ++slot) {
        CVoskGameObject* object = level->GetObjectAt(slot);
        // Objects whose scene node is not a NiNode, or has no name, cannot be targets.
        NiNode* node = object ? NiDynamicCast<NiNode>(object->GetNode()) : nullptr;
        const char* name = node ? node->GetName() : nullptr;
        if (!name)
            continue;
        for (std::uint32_t i = 0; i < m_aTargetNames.GetSize(); ++i) {
            if (std::strcmp(m_aTargetNames[i].GetChars(), name) != 0)
                continue;
            // The first equal name decides; an object with a parent is not bound.
            if (!object->GetParent()) {
                // Binding uses the name up: one listed name binds one object, and two objects with
                // equal node names need the name listed twice. An object with a parent leaves the
                // name in place for a later slot.
                m_aTargets.Add(CVoskGameObjectWeak(object));
                m_aTargetNames.RemoveAt(i);
            }
            break;
        }
    }
}

bool CVoskGameObjectTrigger::Accepts(CPhysicalObject* object)
{
    return m_spInformant.IsValid() && m_spInformant->Accepts(this, object);
}

void CVoskGameObjectTrigger::OnEnter(CPhysicalObject* object, void*)
{
    if (!Accepts(object))
        return;
    // Stays null when the body has no game object; the event then goes to all live targets with a
    // null sender. Otherwise the intruder is skipped if it is itself a target.
    CVoskGameObject* intruder =
        object ? CVoskGameObjectPhysics::GetGameObjectOfBody(object->GetBody()) : nullptr;
    // The sender is the intruder's game object (the event protocol's sender is
    // a game object, not a body).
    // Handles, not pointers: a target may remove another while it handles the event.
    CVoskArray<CVoskGameObjectWeak> targets = m_aTargets;
    for (const CVoskGameObjectWeak& handle : targets) {
        CVoskGameObject* target = handle.Get();
        if (target && target != intruder)
            target->ReceiveEvent(intruder, m_sCustomValue);
    }
}

CVoskGameObjectTriggerType::CVoskGameObjectTriggerType() : CVoskGameObjectPhantomType(VoskString("Trigger"))
{
}

CVoskGameObject* CVoskGameObjectTriggerType::NewObject(const VoskString& name)
{
    return new CVoskGameObjectTrigger(name, this);
}

CVoskGameObject* CVoskGameObjectTriggerType::CreateObject(NiAVObject* node, CVoskIniFile* nodeIni,
                                                          CVoskGameLevel* level, CApplication* application)
{
    CVoskGameObject* created = CVoskGameObjectPhantomType::CreateObject(node, nodeIni, level, application);
    auto* trigger = dynamic_cast<CVoskGameObjectTrigger*>(created);
    if (!trigger) {
        // This handle exists only to release an object of another class at the end of the block.
        CVoskGameObjectHandle drop(created);
        return nullptr;
    }
    trigger->ReadSettings(nodeIni);
    trigger->SetVizType(0);
    return trigger;
}
