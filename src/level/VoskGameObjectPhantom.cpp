// Phantoms (see VoskGameObjectPhantom.h).
#include "level/VoskGameObjectPhantom.h"

#include "engine/scene/NiNode.h"
#include "level/VoskGameLevel.h"
#include "level/VoskSoundProperty.h"

#include <cstdlib>

namespace {
// Raised by the listener's constructor and lowered by its destructor. A listener can outlive its
// phantom object, so the count drops at the kit's deletion report, not when the object dies.
std::int32_t s_iLiveListeners = 0;
}

// Must run after ReadSettings, which sets the flag from the "type" key, and before
// CreatePhysicalObject, which builds the body from the template.
void CVoskGameObjectPhantomPhysics::MakeTemplateUnmovable()
{
    if (m_pkTemplate)
        m_pkTemplate->m_bUnmovable = true;
}

void CVoskGameObjectPhantomPhysics::NewTemplate()
{
    delete m_pkTemplate;
    m_pkTemplate = new CPhysicalObjectTemplate;
}

void CVoskGameObjectPhantomPhysics::DropTemplate()
{
    delete m_pkTemplate;
    m_pkTemplate = nullptr;
}

// Listener --------------------------------------------------------------------------

CVoskGamePhantomListener::CVoskGamePhantomListener(CVoskGameObjectPhantom* phantom) : m_pkPhantom(phantom)
{
    ++s_iLiveListeners;
}

CVoskGamePhantomListener::~CVoskGamePhantomListener() { --s_iLiveListeners; }

std::int32_t CVoskGamePhantomListener::GetLiveCount() { return s_iLiveListeners; }

// For a phantom body P and an intruder B, both (B, P) and (P, B) give B. A report naming P twice,
// or P and null, gives null and is then dropped.
CPhysicalObject* CVoskGamePhantomListener::PickIntruder(const CPhysicalObject* own, CPhysicalObject* first,
                                                        CPhysicalObject* second)
{
    if (first && first != own)
        return first;
    if (second && second != own)
        return second;
    return nullptr;
}

void CVoskGamePhantomListener::Report(CPhysicalObject* first, CPhysicalObject* second, bool entered)
{
    // The phantom is null once its destructor has called ForgetPhantom; later reports end here
    // instead of reaching a dead object.
    if (!m_pkPhantom)
        return;
    CPhysicalObject* intruder = PickIntruder(m_pkPhantom->GetPhysics().GetPhysicalObject(), first, second);
    if (!intruder)
        return;
    if (entered)
        m_pkPhantom->OnEnter(intruder, nullptr);
    else
        m_pkPhantom->OnLeave(intruder, nullptr);
}

void CVoskGamePhantomListener::OnObjectEntered(CPhysicalObject* phantom, CPhysicalObject* other)
{
    // The other body goes first because PickIntruder prefers its first argument when neither body
    // is the phantom's own.
    Report(other, phantom, true);
}

void CVoskGamePhantomListener::OnObjectLeft(CPhysicalObject* phantom, CPhysicalObject* other)
{
    Report(other, phantom, false);
}

void CVoskGamePhantomListener::OnPhantomDeleted(CPhysicalObject*)
{
    // The phantom's pointer is cleared only if it still names this listener, so one set since then
    // is kept.
    if (m_pkPhantom && m_pkPhantom->GetListener() == this)
        m_pkPhantom->SetListener(nullptr);
    m_pkPhantom = nullptr;
    // The listener frees itself here, so it must be allocated with new, and nothing may touch its
    // members after this line.
    delete this;
}

// Phantom object -----------------------------------------------------------------------

CVoskGameObjectPhantom::CVoskGameObjectPhantom(const VoskString& name, CVoskGameObjectType* type)
    : CVoskGameObject(name, type)
{
}

CVoskGameObjectPhantom::~CVoskGameObjectPhantom()
{
    // The listener stays until the kit's deletion report (which the physics
    // component's destruction brings); it no longer knows us.
    if (m_pkListener)
        m_pkListener->ForgetPhantom();
    m_pkListener = nullptr;
    // The block goes back through free, so derived types must get it from malloc or its kin, and
    // no destructors run for what lies in it. Null is fine.
    std::free(m_pvBlock);
    m_pvBlock = nullptr;
}

void CVoskGameObjectPhantom::OnEnter(CPhysicalObject*, void*) {}

void CVoskGameObjectPhantom::OnLeave(CPhysicalObject*, void*) {}

void CVoskGameObjectPhantom::FollowBody()
{
    NiAVObject* node = GetNode();
    CPhysicalObject* body = m_kPhysics.GetPhysicalObject();
    // A phantom whose graphics were removed has no node, so moving it moves the body alone.
    if (!node || !body)
        return;
    // The body's stored pose is refreshed before it is read, so that the node gets the pose just
    // beamed to.
    body->RefreshTransform();
    node->SetTranslate(body->GetPosition());
    node->SetRotate(body->GetRotation());
    node->Update(GetLevel() ? GetLevel()->GetFrameTime() : 0.0f, true);
}

void CVoskGameObjectPhantom::MoveTo(const NiPoint3& translation, const NiMatrix3& rotation)
{
    if (CPhysicalObject* body = m_kPhysics.GetPhysicalObject()) {
        body->BeamTo(translation, rotation);
        FollowBody();
    }
}

void CVoskGameObjectPhantom::MoveToEuler(const NiPoint3& translation, const NiPoint3& angles)
{
    if (CPhysicalObject* body = m_kPhysics.GetPhysicalObject()) {
        body->BeamToEuler(translation, angles);
        FollowBody();
    }
}

// Type ------------------------------------------------------------------------------

CVoskGameObjectPhantomType::CVoskGameObjectPhantomType(const VoskString& name) : CVoskGameObjectType(name) {}

CVoskGameObject* CVoskGameObjectPhantomType::NewObject(const VoskString& name)
{
    return new CVoskGameObjectPhantom(name, this);
}

void CVoskGameObjectPhantomType::CreatePhysics(CVoskGameObjectPhantom* object, CVoskIniFile* nodeIni,
                                               CVoskGameLevel* level, CApplication* application)
{
    CVoskGameObjectPhantomPhysics& physics = object->GetPhysics();
    // These are the steps of the component's Create, spelt out so that the template can be made
    // unmovable between reading and building. The owner comes first because CreatePhysicalObject
    // takes the start position from the owner's node.
    physics.SetOwner(object);
    physics.NewTemplate();
    physics.ReadSettings(object, nodeIni, level, application, 0);
    physics.MakeTemplateUnmovable();
    physics.CreatePhysicalObject(level);
    physics.DropTemplate();
}

CVoskGameObject* CVoskGameObjectPhantomType::CreateObject(NiAVObject* node, CVoskIniFile* nodeIni,
                                                          CVoskGameLevel* level, CApplication* application)
{
    // Holds a reference to the node until the function returns, as SetNode(nullptr, ...) below may
    // give up the object's own.
    NiPointer<NiAVObject> hold(node);
    const char* nodeName = node && node->GetName() ? node->GetName() : "";
    // A node named "gate" with an instance count of 3 gives "gate_3"; a null node or name gives
    // "_3".
    CVoskGameObject* created = NewObject(VoskString::Format("%s_%u", nodeName, GetInstanceCount()));
    auto* object = dynamic_cast<CVoskGameObjectPhantom*>(created);
    if (!object) {
        CVoskGameObjectHandle drop(created);
        return nullptr;
    }
    object->SetNode(node, 2);
    CreatePhysics(object, nodeIni, level, application);
    // Without a body the object is still returned, but it has no listener and gets no enter or
    // leave reports.
    if (CPhysicalObject* body = object->GetPhysics().GetPhysicalObject()) {
        CPhysicalPhantomTemplate phantomTemplate;
        phantomTemplate.m_iFirst = 1;
        phantomTemplate.m_afValues[2] = 0.0f; // the kit's fourth and fifth fields
        phantomTemplate.m_afValues[3] = 0.0f;
        body->MakePhantom(phantomTemplate);
        auto* listener = new CVoskGamePhantomListener(object);
        // The object keeps a plain pointer and never deletes the listener; OnPhantomDeleted does
        // that.
        object->SetListener(listener);
        body->AddPhantomListener(listener);
        body->SetCollisionEnabled(false);
        // Collision ends switched on, whatever "CollisionEnabled" in the node's settings put into
        // the template.
        body->SetCollisionEnabled(true);
    }
    // This comes last because the surface and the start position were taken from the node and its
    // geometry. The object then lets go of the node but keeps its visibility type.
    if (node && VoskRemoveGraphics(node, true))
        object->SetNode(nullptr, object->GetVizType());
    return object;
}
