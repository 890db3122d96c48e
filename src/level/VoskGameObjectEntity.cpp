// Entities (see VoskGameObjectEntity.h).
#include "level/VoskGameObjectEntity.h"

#include "engine/scene/NiNode.h"
#include "level/VoskGameLevel.h"
#include "level/VoskGameLevelVizMgr.h"
#include "level/VoskGameObjectPhysics.h"
#include "level/VoskSoundProperty.h"
#include "physics/PhysicalObject.h"

namespace {

// A resting entity is out of the update list; its body's revival (a hit, a
// push) brings it back.
void OnEntityBodyNotify(int, CPhysicalObject* body)
{
    // The cast gives null for a missing body, no owner or an owner of another class, so body is
    // valid once entity is. NeedsUpdate keeps out entities without FLAG_ENTITY_WORK, whose Update
    // would return at once.
    auto* entity = dynamic_cast<CVoskGameObjectEntity*>(body ? body->GetOwner() : nullptr);
    if (entity && body->IsAwake() && !entity->IsActive() && entity->NeedsUpdate())
        entity->SetActive(true);
}

} // namespace

// Copies the body's pose to the object's node. While the body sleeps nothing is written and the
// node keeps its last pose. physics may be null, object may not.
void VoskFollowBody(CVoskGameObject* object, CVoskGameObjectPhysics* physics)
{
    CVoskGameLevel* level = object->GetLevel();
    CPhysicalObject* body = physics ? physics->GetPhysicalObject() : nullptr;
    NiAVObject* node = object->GetNode();
    if (!body || !node || !level || !level->IsPhysicsEnabled() || !body->IsAwake())
        return;
    body->RefreshTransform();
    node->SetTranslate(body->GetPosition());
    node->SetRotate(body->GetRotation());
    // Carries the new local pose into the world transforms, which Update reads straight afterwards
    // to place the sound.
    node->UpdateDownward(-1.0f, true);
    if (object->GetVizMgr() && object->GetVizType() == 1)
        object->GetVizMgr()->NotifyObjectMoved(object);
}

CVoskGameObjectEntity::CVoskGameObjectEntity(const VoskString& name, CVoskGameObjectType* type)
    : CVoskGameObject(name, type)
{
}

CVoskGameObjectEntity::~CVoskGameObjectEntity()
{
    // The entity owns its physics through a plain pointer, deleted here while the base object
    // still exists.
    delete m_pkPhysics;
    m_pkPhysics = nullptr;
    m_spSound.Release();
}

// Takes ownership and deletes the former physics; null just removes it. Without the test for the
// same pointer, the entity would delete the object it goes on to keep.
void CVoskGameObjectEntity::SetPhysics(CVoskGameObjectPhysics* physics)
{
    if (physics == m_pkPhysics)
        return;
    delete m_pkPhysics;
    m_pkPhysics = physics;
}

void CVoskGameObjectEntity::SetSound(CVoskSoundProperty* sound) { m_spSound = sound; }

// The order matters: the body moves the node, the node places the sound, and only then is it
// decided whether the entity may sleep.
void CVoskGameObjectEntity::Update(const CVoskGameFrameContext&)
{
    if (!HasFlag(FLAG_ENTITY_WORK))
        return;
    // The node follows the body.
    if (m_pkPhysics)
        VoskFollowBody(this, m_pkPhysics);
    // The sound goes with the node.
    if (m_spSound.IsValid()) {
        NiAVObject* node = GetNode();
        if (m_spSound->Is3D() && node) {
            // The sound's position is the world position times 0.1: (50, 20, 0) becomes (5, 2, 0).
            const NiPoint3 at = node->GetWorldTranslate() * 0.1f;
            const float point[3] = {at.x, at.y, at.z};
            m_spSound->SetPosition(point);
        }
        // Comes before the NeedsUpdate call below, so a sound that becomes active here keeps the
        // entity awake.
        if (HasFlag(FLAG_NOT_YET_UPDATED))
            m_spSound->SetEnabled(true);
    }
    // Asleep while nothing moves or sounds.
    const bool needed = NeedsUpdate();
    if (needed != IsActive())
        SetActive(needed);
}

// Either part is enough: an active sound keeps an entity updating though its body rests.
bool CVoskGameObjectEntity::NeedsUpdate() const
{
    if (!HasFlag(FLAG_ENTITY_WORK))
        return false;
    return (m_pkPhysics && m_pkPhysics->IsAwake()) || (m_spSound.IsValid() && m_spSound->IsActive());
}

// Switches the sound along with the collisions, so turning collisions off also disables the sound.
void CVoskGameObjectEntity::SetCollisionsEnabled(bool on)
{
    if (m_pkPhysics)
        m_pkPhysics->SetCollisionEnabled(on);
    if (m_spSound.IsValid())
        m_spSound->SetEnabled(on);
}

void CVoskGameObjectEntity::HandleEvent(CVoskGameObject* sender, const VoskString& event)
{
    if (m_pkPhysics)
        m_pkPhysics->HandleEvent(sender, event);
    if (m_spSound.IsValid())
        m_spSound->HandleEvent(sender, event);
    CVoskGameObject::HandleEvent(sender, event);
}

void CVoskGameObjectEntity::OnLevelFinalized()
{
    if (m_pkPhysics)
        m_pkPhysics->CreateConstraint();
}

CVoskGameObjectEntityType::CVoskGameObjectEntityType(const VoskString& name) : CVoskGameObjectType(name) {}

CVoskGameObject* CVoskGameObjectEntityType::NewObject(const VoskString& name)
{
    return new CVoskGameObjectEntity(name, this);
}

CVoskGameObject* CVoskGameObjectEntityType::CreateObject(NiAVObject* node, CVoskIniFile* nodeIni,
                                                         CVoskGameLevel* level, CApplication* application)
{
    NiPointer<NiAVObject> hold(node);
    const char* nodeName = node && node->GetName() ? node->GetName() : "";
    CVoskGameObject* created = NewObject(VoskString::Format("%s_%u", nodeName, GetInstanceCount()));
    // NewObject is virtual and may return another class in a derived type; physics and sound need
    // an entity.
    auto* object = dynamic_cast<CVoskGameObjectEntity*>(created);
    if (!object) {
        CVoskGameObjectHandle drop(created); // not an entity: released here
        return nullptr;
    }
    object->SetNode(node, 2);
    if (nodeIni && nodeIni->FindSection("Physics")) {
        auto* physics = new CVoskGameObjectPhysics;
        // Handed over before Create, so the entity owns the physics whatever comes of it. There
        // may be no body afterwards, hence the test below.
        object->SetPhysics(physics);
        physics->Create(object, nodeIni, level, application, GetPhysicsFlags());
        if (CPhysicalObject* body = physics->GetPhysicalObject())
            body->SetNotifyCallback(&OnEntityBodyNotify);
    }
    if (nodeIni && nodeIni->FindSection("Sound")) {
        CVoskRCPtr<CVoskSoundProperty> sound(new CVoskSoundProperty);
        object->SetSound(sound.Get());
        sound->Load(nodeIni);
    }
    // Done last, so physics and sound are set up while the entity still has its node. Once the
    // node is let go, VoskFollowBody returns early and Update no longer places a 3D sound; hold
    // keeps the node alive up to the return.
    if (node && VoskRemoveGraphics(node, false))
        object->SetNode(nullptr, object->GetVizType());
    return object;
}
