// A car on a loaded track (see RaceStandInCar.h).
#include "race/control/RaceStandInCar.h"

#include "app/scene/VoskNiScene.h"
#include "app/scene/VoskNiSceneUtils.h"
#include "foundation/VoskIniFile.h"
#include "level/RaceGameLevel.h"
#include "level/VoskGameLevel.h"
#include "level/VoskGameLevelVizMgr.h"
#include "level/VoskWaypointSystem.h"
#include "vehicle/physics/GOPhysicalVehicle.h"
#include "vehicle/physics/PhysicalVehicle.h"
#include "vehicle/physics/WheelInfo.h"

#include <cmath>
#include <strings.h>

// Puts a car model on a loaded level and keeps it in step with its simulated body. Create loads
// the scene file, hangs the model in the level's scene, wraps it in an entity and builds the
// physics vehicle from it. Each frame Drive passes the controls to the vehicle component, and
// after the physics step FollowBody copies the resulting pose back to the model and wheels. The
// component is looked up through the entity each time, so the calls do nothing when it cannot be
// found.
CRaceStandInCar::~CRaceStandInCar() = default;

CGOPhysicalVehicle* CRaceStandInCar::GetComponent() const
{
    auto* entity = dynamic_cast<CVoskGameObjectEntity*>(m_kObject.Get());
    return entity ? dynamic_cast<CGOPhysicalVehicle*>(entity->GetPhysics()) : nullptr;
}

CPhysicalVehicle* CRaceStandInCar::GetVehicle() const
{
    CGOPhysicalVehicle* component = GetComponent();
    return component ? component->GetVehicle() : nullptr;
}

void CRaceStandInCar::PoseOnWaypoint(const CVoskGameObjectWaypoint* waypoint, float height,
                                     NiPoint3& position, NiMatrix3& rotation)
{
    // Both outputs are set first, so each early return below leaves a usable pose: unturned, and
    // at the origin plus height without a waypoint.
    position = NiPoint3(0, 0, height);
    rotation = NiMatrix3::IDENTITY;
    if (!waypoint)
        return;
    position = waypoint->m_kPosition + NiPoint3(0, 0, height);
    if (!waypoint->m_pkNext)
        return;
    NiPoint3 ahead = waypoint->m_pkNext->m_kPosition - waypoint->m_kPosition;
    // Dropping the height difference keeps the car level, even when the next waypoint lies higher
    // or lower.
    ahead.z = 0.0f;
    const float length = ahead.Length();
    // Waypoints almost on top of each other give no direction, and dividing by such a length would
    // spoil the matrix, so the car stays unturned.
    if (length < 1e-3f)
        return;
    // The right axis is the heading turned a quarter clockwise: heading (0, 1) gives right (1, 0),
    // the identity, and heading (1, 0) gives right (0, -1).
    ahead = ahead / length;
    // Model axes: x right, y forward, z up.
    rotation.SetColumns(NiPoint3(ahead.y, -ahead.x, 0.0f), ahead, NiPoint3(0, 0, 1));
}

bool CRaceStandInCar::Create(CVoskGameLevel* level, CApplication* application, const SSettings& settings,
                             const NiPoint3& position, const NiMatrix3& rotation, VoskString& error)
{
    NiNode* sceneRoot = level ? level->GetSceneRoot() : nullptr;
    if (!sceneRoot || !level->GetPhysicsWorld()) {
        error = VoskString("no race level with a scene and physics");
        return false;
    }
    CVoskRCPtr<CVoskNiScene> scene = new CVoskNiScene;
    if (!scene->Load(settings.m_kModelFile.GetChars(), error, false) || !scene->GetRoot()) {
        error = VoskString::Format("Car model '%s' cannot be loaded: %s", settings.m_kModelFile.GetChars(),
                                   error.GetChars());
        return false;
    }
    // The model is held here before the scene is released, so it outlives the scene object that
    // loaded it.
    m_spModel = scene->GetRoot();
    scene = nullptr;
    m_spModel->SetTranslate(position);
    m_spModel->SetRotate(rotation);
    sceneRoot->AttachChild(m_spModel);
    sceneRoot->Update(0.0f, true);

    auto* entity = new CRaceGameObjectEntity(settings.m_kObjectName, nullptr);
    entity->SetNode(m_spModel, 1);
    level->AddGameObject(entity);
    m_kObject = entity;

    auto* component = new CGOPhysicalVehicle;
    component->SetCar(settings.m_kCarName, settings.m_iUpgradeLevel);
    std::int32_t wheel = 0;
    // Only direct children are searched, and wheels are numbered in the order found, up to four.
    // The same index is used for the component's wheel positions and for m_aspWheels, and
    // FollowBody depends on that match.
    for (unsigned int i = 0; i < m_spModel->GetArrayCount() && wheel < 4; ++i) {
        NiAVObject* child = m_spModel->GetAt(i);
        if (child &&
            strcasecmp(GetNodeProperty(child, "General", "Type", "").GetChars(), "VEHICLEwheel") == 0) {
            component->SetWheelPosition(wheel, child->GetTranslate());
            m_aspWheels[wheel++] = child;
        }
    }
    // The text stored on the model's root node is presented as an ini file, which is the form the
    // component takes its settings in.
    CVoskRCPtr<CVoskIniFile> ini =
        new CVoskIniFakeFile(VoskString(m_spModel->GetName()), GetNodeUserText(m_spModel));
    entity->SetPhysics(component);
    component->CreatePhysicalVehicle(entity, ini.Get(), level, application, 0x800);
    // Success is judged by whether a vehicle exists after the call.
    if (!component->GetVehicle()) {
        error = VoskString::Format("Car '%s' could not be built", settings.m_kCarName.GetChars());
        return false;
    }
    return true;
}

void CRaceStandInCar::Drive(const SVehicleControls& controls, float dt)
{
    if (CGOPhysicalVehicle* component = GetComponent())
        component->Drive(controls, dt);
}

void CRaceStandInCar::FollowBody(float time)
{
    CGOPhysicalVehicle* component = GetComponent();
    CPhysicalVehicle* vehicle = component ? component->GetVehicle() : nullptr;
    if (!vehicle || !m_spModel)
        return;
    component->SyncNode();
    // Each wheel where its ray puts it, in the model's frame.
    const NiMatrix3 toModel = vehicle->GetRotation().Transposed();
    // The transposed rotation undoes the car's turn: for a car heading along +x, a wheel 10 units
    // further along x in the world lands at (0, 10, 0), straight ahead in the model. Wheel nodes
    // the model lacked are null and skipped.
    for (std::int32_t i = 0; i < 4 && i < vehicle->GetWheelCount(); ++i)
        if (CWheelInfo* info = vehicle->GetWheelInfo(i); info && m_aspWheels[i])
            m_aspWheels[i]->SetTranslate(toModel * (info->GetPosition() - vehicle->GetPosition()));
    // Runs after the wheels are moved, so their new places reach the world transforms before the
    // visibility manager is told.
    m_spModel->Update(time, true);
    CVoskGameObject* object = m_kObject.Get();
    if (object && object->GetVizMgr())
        object->GetVizMgr()->OnObjectMoved(object);
}
