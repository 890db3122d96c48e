// Physics objects (see VoskGameObjectWithPhysics.h).
#include "level/VoskGameObjectWithPhysics.h"

#include "app/frame/Application.h"
#include "app/scene/VoskNiSceneUtils.h"
#include "engine/scene/NiNode.h"
#include "level/VoskGameLevel.h"
#include "level/VoskGameLevelVizMgr.h"
#include "level/VoskGameObjectEntity.h"
#include "level/VoskSoundProperty.h"
#include "physics/PhysicalObject.h"

CVoskGameObjectWithPhysics::CVoskGameObjectWithPhysics(const VoskString& name, CVoskGameObjectType* type)
    : CVoskGameObject(name, type)
{
}

CVoskGameObjectWithPhysics::~CVoskGameObjectWithPhysics() = default;

void CVoskGameObjectWithPhysics::Update(const CVoskGameFrameContext&) { VoskFollowBody(this, &m_kPhysics); }

// Records the world pose that EnableEvents later puts back; without a node it falls back to the
// origin and no rotation.
void CVoskGameObjectWithPhysics::StoreStartState()
{
    if (NiAVObject* node = GetNode()) {
        m_kStartTranslation = node->GetWorldTranslate();
        m_kStartRotation = node->GetWorldRotate();
    } else {
        m_kStartTranslation = NiPoint3(0, 0, 0);
        m_kStartRotation = NiMatrix3::IDENTITY;
    }
}

void CVoskGameObjectWithPhysics::EnableEvents(std::uint32_t word)
{
    CVoskGameObject::EnableEvents(word);
    NiAVObject* node = GetNode();
    CPhysicalObject* body = m_kPhysics.GetPhysicalObject();
    // Only a body in movement state 0 is put back to its start; for others the base class's
    // handling is all that happens.
    if (!node || !body || body->GetMovementState() != 0)
        return;
    node->SetTranslate(m_kStartTranslation);
    node->SetRotate(m_kStartRotation);
    node->UpdateDownward(-1.0f, true);
    // The body gets the same pose as the node, or the next Update would move the node back to
    // where the body was.
    body->BeamTo(node->GetTranslate(), node->GetRotate());
    if (body->IsAwake()) {
        body->SetCollisionEnabled(false);
        body->SetCollisionEnabled(true);
        // Frozen at the start pose until something hits it.
        if (body->GetMovementState() == 0)
            body->Freeze();
    }
}

void CVoskGameObjectWithPhysics::HandleEvent(CVoskGameObject* sender, const VoskString& event)
{
    m_kPhysics.HandleEvent(sender, event);
    CVoskGameObject::HandleEvent(sender, event);
}

// Constraints wait for the level to be finalized instead of being made with the body in
// CreateObject.
void CVoskGameObjectWithPhysics::OnLevelFinalized() { m_kPhysics.CreateConstraint(); }

CVoskGameObjectWithPhysicsType::CVoskGameObjectWithPhysicsType() : CVoskGameObjectType(VoskString("Physics"))
{
}

CVoskGameObjectWithPhysicsType::CVoskGameObjectWithPhysicsType(const VoskString& name)
    : CVoskGameObjectType(name)
{
}

CVoskGameObjectWithPhysicsType::~CVoskGameObjectWithPhysicsType() { m_kStaticNodes.RemoveAll(); }

CVoskGameObject* CVoskGameObjectWithPhysicsType::NewObject(const VoskString& name)
{
    return new CVoskGameObjectWithPhysics(name, this);
}

CVoskGameObject* CVoskGameObjectWithPhysicsType::CreateObject(NiAVObject* node, CVoskIniFile* nodeIni,
                                                              CVoskGameLevel* level,
                                                              CApplication* application)
{
    // The object's own reference can go below, when SetNode(nullptr) is called.
    NiPointer<NiAVObject> hold(node);
    // Whether the node's geometry may go to the renderer as static.
    bool markStatic = true;
    if (level && level->GetVizMgr() && nodeIni) {
        CVoskRCPtr<CVizMgrUserDataInterpretation> record;
        level->GetVizMgr()->CreateUserDataInterpretation(record, nodeIni);
        // A value of -1 expresses no choice and keeps the default of true; 1 allows static upload
        // and any other value forbids it.
        if (record.IsValid() && record->m_iAllowUploadToRenderer != -1)
            markStatic = record->m_iAllowUploadToRenderer == 1;
    }
    // The object and its body.
    const char* nodeName = node && node->GetName() ? node->GetName() : "";
    // The type's instance count keeps equally named nodes apart: "Crate" with 7 objects counted so
    // far becomes "Crate_7". NewObject is virtual, so derived types get their own class through
    // this same path.
    CVoskGameObject* created = NewObject(VoskString::Format("%s_%u", nodeName, GetInstanceCount()));
    auto* object = dynamic_cast<CVoskGameObjectWithPhysics*>(created);
    if (!object) {
        // The handle takes the unsuitable object and releases it on return.
        CVoskGameObjectHandle drop(created);
        return nullptr;
    }
    object->SetNode(node, 2);
    // Has to come before VoskRemoveGraphics, which may take out the very geometry that shapes the
    // body. The node is set first, so the object passed in already has it.
    object->GetPhysics().Create(object, nodeIni, level, application, GetPhysicsFlags());
    // Geometry that only shapes the body leaves the scene.
    if (node && VoskRemoveGraphics(node, false))
        object->SetNode(nullptr, object->GetVizType());
    // Unmovable bodies never update.
    if (object->GetPhysics().IsStaticBody()) {
        // An inactive object is spared the per-frame work of following a body that cannot move.
        object->SetActive(false);
        object->SetVizType(3);
    } else {
        object->SetVizType(1);
    }
    // A node whose geometry may go to the renderer as static is listed for it.
    if (NiNode* asNode = NiDynamicCast<NiNode>(object->GetNode()))
        if (markStatic && m_ucMarkStatic)
            m_kStaticNodes.Add(NiPointer<NiNode>(asNode));
    return object;
}

// CreateObject only collects the nodes; their geometry is marked here in one pass, when the
// renderer is at hand through the context. Without an application, a null renderer is passed on.
void CVoskGameObjectWithPhysicsType::Finalize(const CVoskGameFrameContext& context)
{
    CVoskGameObjectType::Finalize(context);
    if (m_ucMarkStatic) {
        NiRenderer* renderer = context.m_pkApplication ? context.m_pkApplication->GetRenderer() : nullptr;
        for (const NiPointer<NiNode>& node : m_kStaticNodes)
            MarkStaticTriGeometryTree(node, renderer);
    }
    // Drops the references, so the list does not keep nodes alive and a later call handles only
    // nodes added since.
    m_kStaticNodes.RemoveAll();
}
