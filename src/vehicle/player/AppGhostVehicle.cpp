// The time trial's ghost (see AppGhostVehicle.h).
#include "vehicle/player/AppGhostVehicle.h"

#include "engine/scene/NiAlphaProperty.h"
#include "engine/scene/NiFadeProperty.h"
#include "engine/scene/NiMaterialProperty.h"
#include "engine/scene/NiNode.h"
#include "engine/scene/NiVertexColorProperty.h"
#include "level/VoskGameLevel.h"
#include "level/VoskGameLevelVizMgr.h"

namespace {

// Changes the property objects in place. The alpha is scaled, not set, so a model should pass
// through once: 0.8 becomes 0.6, and a second pass would make it 0.45.
void GhostTranslucentProperties(NiAVObject* object)
{
    NiAVObject::PropertyList& list = object->GetPropertyList();
    for (NiTListIterator pos = list.GetHeadPos(); pos;) {
        // GetNext also moves pos on, which is what ends the loop.
        NiProperty* property = list.GetNext(pos);
        if (auto* material = dynamic_cast<NiMaterialProperty*>(property))
            material->SetAlpha(material->GetAlpha() * 0.75f); // counts its revision up
        else if (auto* alpha = dynamic_cast<NiAlphaProperty*>(property))
            alpha->SetAlphaBlending(true);
        else if (auto* colours = dynamic_cast<NiVertexColorProperty*>(property)) {
            colours->SetSourceMode(NiVertexColorProperty::SOURCE_EMISSIVE);
            colours->SetLightingMode(NiVertexColorProperty::LIGHTING_E_A_D);
        }
    }
}

// Goes down depth first and alters the properties of leaves only; those attached to a NiNode, the
// root included, are left as they are. Empty child slots are skipped.
void GhostTranslucentWalk(NiNode* node)
{
    for (unsigned int i = 0; i < node->GetChildCount(); ++i) {
        NiAVObject* child = node->GetAt(i);
        if (!child)
            continue;
        if (auto* inner = dynamic_cast<NiNode*>(child))
            GhostTranslucentWalk(inner);
        else
            GhostTranslucentProperties(child);
    }
}

} // namespace

CAppGhostVehicle::CAppGhostVehicle(const VoskString& name, CVoskGameObjectType* type)
    : CVoskGameObjectGraphicalVehicle(name, type)
{
}

CAppGhostVehicle::~CAppGhostVehicle() = default;

void CAppGhostVehicle::MakeTranslucent(NiNode* node)
{
    if (!node)
        return;
    GhostTranslucentWalk(node);
    auto* alpha = new NiAlphaProperty;
    alpha->SetFlags(CAppGhostVehicleType::kGhostAlphaFlags);
    node->AttachProperty(alpha);
    node->AttachProperty(new NiFadeProperty);
    // Has to follow both attachments: it carries the root's new alpha and fade properties down to
    // the geometry below.
    node->UpdatePropertyState();
}

void CAppGhostVehicle::Update(const CVoskGameFrameContext& context)
{
    NiAVObject* node = GetNode();
    if (!node)
        return;
    const NiPoint3 position = node->GetTranslate();
    // The first wheel's radius (9 with the physics skins, GetWheelRadius).
    const float radius = GetWheelRadius();
    // The fixed spin applies on every frame, so the wheels turn even while the ghost stands still.
    float angle = kWheelSpinPerFrame;
    const float term = radius / kSceneScale;
    // A radius of zero or less would make the division meaningless; the wheels then get the fixed
    // spin alone.
    if (term > 0.0f)
        angle += (position.y - m_kPreviousPosition.y) * context.m_fDelta / term;
    RotateWheels(angle);
    // Stored only after the angle has used the old value, so the next call measures its y movement
    // from here.
    m_kPreviousPosition = position;
    // Comes after RotateWheels so that the new wheel angles reach the world transforms before the
    // visibility manager hears of the move.
    node->Update(context.m_fTime, true);
    if (CVoskGameLevel* level = GetLevel())
        if (CVoskGameLevelVizMgr* viz = level->GetVizMgr())
            viz->NotifyObjectMoved(this);
}

CAppGhostVehicleType::CAppGhostVehicleType() : CVoskGameObjectGraphicalVehicleType(VoskString("GhostCar")) {}

CAppGhostVehicleType::~CAppGhostVehicleType() = default;

// CreateGhost keeps a vehicle only if it is of this class.
CVoskGameObject* CAppGhostVehicleType::NewObject(const VoskString& name)
{
    return new CAppGhostVehicle(name, this);
}

CAppGhostVehicle* CAppGhostVehicleType::CreateGhost(CArgs& args, const CVoskGameFrameContext& context)
{
    CVoskGameObjectGraphicalVehicle* built = CreateVehicle(args, context);
    auto* ghost = dynamic_cast<CAppGhostVehicle*>(built);
    if (!ghost) {
        // Covers two cases: a vehicle of another class is freed, and when CreateVehicle gave null
        // the delete does nothing.
        delete built;
        return nullptr;
    }
    // The recorder poses the ghost through its node: the model's root.
    if (!ghost->GetNode() && ghost->GetRootNode())
        ghost->SetNode(ghost->GetRootNode(), 1);
    // A root that is not a NiNode, or no root at all, skips this block, and the ghost is returned
    // without translucency or culling.
    if (auto* node = dynamic_cast<NiNode*>(ghost->GetNode())) {
        CAppGhostVehicle::MakeTranslucent(node);
        // The ghost is handed over hidden, so whoever shows it must clear the cull flag first.
        node->SetAppCulled(true);
        node->Update(0.0f, true);
    }
    return ghost;
}
