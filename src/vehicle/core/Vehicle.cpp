// The vehicle game object (see Vehicle.h).
#include "vehicle/core/Vehicle.h"

#include "app/sound/SndEngine.h"
#include "engine/scene/NiNode.h"
#include "foundation/VoskIniFile.h"
#include "level/VoskGameLevel.h"
#include "level/VoskGameLevelVizMgr.h"
#include "level/VoskGameObjectPhysics.h"
#include "level/VoskLevelLog.h"
#include "level/VoskWaypointSystem.h"
#include "physics/PhysicalWorldManager.h"
#include "vehicle/core/VehicleControllerStrategy.h"
#include "vehicle/core/VehicleDriver.h"
#include "vehicle/physics/GOPhysicalVehicle.h"
#include "vehicle/physics/GlowableObject.h"
#include "vehicle/physics/VehicleCarSystem.h"
#include "vehicle/physics/VehicleDriveTrain.h"
#include "vehicle/sound/AudibleVehicle.h"

#include <algorithm>
#include <cmath>

namespace {

// Height (game units) above the waypoint at which a respawned car is put down,
// so that its wheels start clear of the road.
constexpr float kRespawnLift = 10.0f;
// The collision group of vehicle bodies (the first of the vehicle bits).
constexpr std::uint32_t kVehicleGroup = 0x800;
constexpr const char* kWheelNodePrefix = "VEHICLEwheel";

// The wheel nodes' steering at full lock (radians), as the physical car's.
constexpr float kWheelNodeSteerAngle = 0.55f;

// A turn by the angle (counter-clockwise seen along the axis) about x (0) or z (2).
NiMatrix3 Rotation(int axis, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    if (axis == 0)
        return NiMatrix3(1, 0, 0, 0, c, -s, 0, s, c);
    return NiMatrix3(c, -s, 0, s, c, 0, 0, 0, 1);
}

float Clamp01(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

// The rotation that turns the car's forward axis (y) along the heading and
// keeps it upright (z up).
NiMatrix3 HeadingRotation(const NiPoint3& direction)
{
    NiPoint3 f(direction.x, direction.y, 0.0f);
    const float length = std::sqrt(f.x * f.x + f.y * f.y);
    if (!(length > 1e-6f) || !std::isfinite(length))
        return NiMatrix3::IDENTITY;
    f = f * (1.0f / length);
    const NiPoint3 right(f.y, -f.x, 0.0f);
    return NiMatrix3(right.x, f.x, 0.0f, right.y, f.y, 0.0f, 0.0f, 0.0f, 1.0f);
}

// Position of the object in the model's space (its transforms up to the model).
NiPoint3 PositionInModel(NiAVObject* object, NiAVObject* model)
{
    NiPoint3 p(0, 0, 0);
    for (NiAVObject* o = object; o && o != model; o = o->GetParent())
        p = o->GetRotate() * p * o->GetScale() + o->GetTranslate();
    return p;
}

} // namespace

// ------------------------------------------------------------------ CVehicleBase

CVehicleBase::CVehicleBase(const VoskString& name, CVoskGameObjectType* type)
    : CRaceGameObjectEntity(name, type)
{
    InitVehicleControls(m_kControls);
}

CVehicleBase::~CVehicleBase() = default;

// ------------------------------------------------------------------ CVehicle

CVehicle::CVehicle(const VoskString& name, CVoskGameObjectType* type) : CVehicleBase(name, type)
{
    m_spStrategy = new CVehicleControllerStrategy;
}

CVehicle::~CVehicle()
{
    delete m_pkAudible;
    m_pkAudible = nullptr;
    delete m_pkDamage;
    m_pkDamage = nullptr;
    // The entity deletes the physics component.
    m_pkVehiclePhysics = nullptr;
}

void CVehicle::SetCar(const VoskString& carName, std::int32_t upgradeLevel)
{
    m_kCarName = carName;
    m_iUpgradeLevel = upgradeLevel;
}

std::int32_t CVehicle::FindWheelNodes()
{
    for (NiPointer<NiAVObject>& w : m_aspWheelNodes)
        w = nullptr;
    m_iWheelNodeCount = 0;
    NiAVObject* model = GetNode();
    if (!model)
        return 0;
    // Walked with an explicit stack: the model's depth comes from its file.
    CVoskArray<NiAVObject*> stack;
    stack.Add(model);
    while (stack.GetSize() > 0 && m_iWheelNodeCount < kWheelCount) {
        NiAVObject* object = stack[stack.GetSize() - 1];
        stack.RemoveAt(stack.GetSize() - 1);
        const char* name = object->GetName();
        if (object != model && name && VoskStartsWithNoCase(name, kWheelNodePrefix)) {
            const NiPoint3 p = PositionInModel(object, model);
            m_aiWheelNodeWheel[m_iWheelNodeCount] = (p.x < 0.0f ? 0 : 1) + (p.y >= 0.0f ? 0 : 2);
            m_akWheelNodeRest[m_iWheelNodeCount] = object->GetRotate();
            m_afWheelSpin[m_iWheelNodeCount] = 0.0f;
            m_aspWheelNodes[m_iWheelNodeCount++] = object;
            continue;
        }
        if (auto* node = NiDynamicCast<NiNode>(object))
            for (unsigned int i = node->GetArrayCount(); i-- > 0;)
                if (NiAVObject* child = node->GetAt(i))
                    stack.Add(child);
    }
    return m_iWheelNodeCount;
}

NiAVObject* CVehicle::GetWheelNode(std::int32_t i) const
{
    return i >= 0 && i < m_iWheelNodeCount ? m_aspWheelNodes[i].Get() : nullptr;
}

void CVehicle::CreateWheels()
{
    if (!m_pkVehiclePhysics)
        return;
    for (std::int32_t i = 0; i < m_iWheelNodeCount; ++i)
        m_pkVehiclePhysics->SetWheelPosition(i, PositionInModel(m_aspWheelNodes[i], GetNode()));
}

bool CVehicle::CreatePhysics(CVoskGameLevel* level, CVoskIniFile* nodeIni, CApplication* application,
                             std::uint32_t flags)
{
    auto* physics = new CGOPhysicalVehicle;
    SetPhysics(physics);
    m_pkVehiclePhysics = physics;
    physics->SetCar(m_kCarName, m_iUpgradeLevel);
    CreateWheels();
    physics->CreatePhysicalVehicle(this, nodeIni, level, application, flags);
    return physics->GetVehicle() != nullptr;
}

CPhysicalVehicle* CVehicle::GetPhysicalVehicle() const
{
    return m_pkVehiclePhysics ? m_pkVehiclePhysics->GetVehicle() : nullptr;
}

void CVehicle::SetControllerStrategy(CVehicleControllerStrategy* strategy)
{
    m_spStrategy = strategy ? strategy : new CVehicleControllerStrategy;
}

void CVehicle::SetDriver(CVehicleDriver* driver) { m_kDriver = driver; }

CVehicleDriver* CVehicle::GetDriver() const { return dynamic_cast<CVehicleDriver*>(m_kDriver.Get()); }

void CVehicle::ApplyControls(float dt)
{
    if (m_spStrategy.IsValid())
        m_spStrategy->Update(*this);
    CPhysicalVehicle* vehicle = GetPhysicalVehicle();
    if (vehicle && vehicle->IsEnabled() && std::isfinite(dt) && dt > 0.0f)
        m_pkVehiclePhysics->Drive(m_kFullControls, dt);
}

void CVehicle::SetNitro(float level) { m_fNitro = Clamp01(level); }

void CVehicle::EnableDamage()
{
    if (!m_pkDamage)
        m_pkDamage = new SVehicleDamage;
}

void CVehicle::Repair(float amount)
{
    if (!m_pkDamage || !std::isfinite(amount))
        return;
    const float damage = m_pkDamage->m_fDamage - amount;
    if (damage >= 1.0f) {
        m_pkDamage->m_fDamage = 1.0f;
        m_pkDamage->m_ucTotalLoss = 1;
        return;
    }
    m_pkDamage->m_fDamage = std::max(damage, 0.0f);
}

void CVehicle::RequestRespawn(std::int32_t waypoint, bool forward)
{
    m_iRespawnWaypoint = waypoint;
    m_ucRespawnForward = forward ? 1 : 0;
    m_ucRespawnPending = 1;
}

bool CVehicle::PerformRespawn()
{
    if (!m_ucRespawnPending)
        return false;
    m_ucRespawnPending = 0;
    CVoskGameLevel* level = GetLevel();
    CVoskWaypointSystem* waypoints = level ? level->GetWaypointSystem() : nullptr;
    NiAVObject* node = GetNode();
    if (!waypoints || waypoints->GetCount() == 0 || !node) {
        VoskLevelLog("Vehicle '%s': no waypoint to respawn at", GetName().GetChars());
        return false;
    }
    CVoskGameObjectWaypoint* at = nullptr;
    const std::int32_t index = m_iRespawnWaypoint;
    if (index >= 0 && static_cast<std::uint32_t>(index) < waypoints->GetCount())
        at = waypoints->GetAt(static_cast<std::uint32_t>(index));
    else if (index != -1)
        VoskLevelLog("Vehicle '%s': respawn waypoint %d does not exist; the nearest is used",
                     GetName().GetChars(), static_cast<int>(index));
    if (!at)
        at = waypoints->FindNearestWaypointAll(node->GetWorldTranslate(), -1);
    if (!at)
        return false;

    // Facing along the road: towards the next waypoint, or from the previous
    // one at the end of the road; reversed when not forward.
    NiPoint3 heading(0, 1, 0);
    if (at->m_pkNext)
        heading = at->m_pkNext->m_kPosition - at->m_kPosition;
    else if (at->m_pkPrev)
        heading = at->m_kPosition - at->m_pkPrev->m_kPosition;
    if (!m_ucRespawnForward)
        heading = heading * -1.0f;

    const NiPoint3 position = at->m_kPosition + NiPoint3(0, 0, kRespawnLift);
    const NiMatrix3 rotation = HeadingRotation(heading);
    node->SetTranslate(position);
    node->SetRotate(rotation);
    node->UpdateDownward(0.0f, true);
    if (m_pkVehiclePhysics)
        m_pkVehiclePhysics->BeamToNode();
    m_kVelocity = NiPoint3(0, 0, 0);
    m_kPositionBlock.m_kPosition = m_kPositionBlock.m_kPreviousPosition = node->GetWorldTranslate();
    return true;
}

void CVehicle::SetSurfaceSound(bool on)
{
    const std::uint8_t value = on ? 1 : 0;
    for (SVehicleWheelMarks& marks : m_akWheelMarks)
        if (marks.m_ucWater != value) {
            marks.m_ucWater = value;
            m_ucWheelMarksChanged = 1;
        }
    CSndEngine* engine = GetSoundEngine();
    if (m_pkAudible && engine && engine->IsRunning())
        m_pkAudible->SetSurface(on);
}

void CVehicle::SetSurfaceSoundOff(bool on)
{
    const std::uint8_t value = on ? 1 : 0;
    for (SVehicleWheelMarks& marks : m_akWheelMarks)
        if (marks.m_ucDust != value) {
            marks.m_ucDust = value;
            m_ucWheelMarksChanged = 1;
        }
}

bool CVehicle::CreateSound(const char* engineSoundFile, bool prefer2D, std::int32_t context)
{
    delete m_pkAudible;
    m_pkAudible = new CAudibleVehicle;
    if (!m_pkAudible->Load(engineSoundFile, prefer2D, context)) {
        VoskLevelLog("Vehicle '%s': engine sound '%s': %s", GetName().GetChars(),
                     engineSoundFile ? engineSoundFile : "",
                     CVoskCarSoundLayerSet::GetLastError().GetChars());
        delete m_pkAudible;
        m_pkAudible = nullptr;
        return false;
    }
    m_pkAudible->Start();
    return true;
}

void CVehicle::UpdateSound()
{
    if (!m_pkAudible)
        return;
    CPhysicalVehicle* vehicle = GetPhysicalVehicle();
    CVehicleDriveTrain* train = vehicle ? vehicle->GetDriveTrain() : nullptr;
    if (train)
        m_pkAudible->Update(train->GetCurrentGear(), train->GetEngineSpeed(),
                            m_kFullControls.m_fThrottle > 0.1f);
    m_pkAudible->SetPosition(m_kPositionBlock.m_kPosition);
    m_pkAudible->SetVelocity(m_kVelocity);
}

void CVehicle::UpdateWheelNodes(float dt)
{
    CPhysicalVehicle* vehicle = GetPhysicalVehicle();
    CVehicleCarSystem* car = vehicle ? vehicle->GetCarSystem() : nullptr;
    if (!car || !(dt >= 0.0f))
        return;
    const float steer = -vehicle->GetSteeringInput() * kWheelNodeSteerAngle;
    for (std::int32_t i = 0; i < m_iWheelNodeCount; ++i) {
        const std::int32_t wheel = m_aiWheelNodeWheel[i];
        if (wheel >= vehicle->GetWheelCount())
            continue;
        // Rolling forward turns the wheel backwards about the right axis (x).
        const float spin = car->GetWheelAngularVelocity(wheel) * dt;
        if (std::isfinite(spin))
            m_afWheelSpin[i] = std::fmod(m_afWheelSpin[i] - spin, 6.2831853f);
        const NiMatrix3 turn = wheel < 2 ? Rotation(2, steer) : NiMatrix3::IDENTITY;
        m_aspWheelNodes[i]->SetRotate(turn * Rotation(0, m_afWheelSpin[i]) * m_akWheelNodeRest[i]);
    }
}

void CVehicle::Update(const CVoskGameFrameContext& context)
{
    if (m_ucRespawnPending)
        PerformRespawn();
    ApplyControls(context.m_fDelta);

    NiAVObject* node = GetNode();
    CPhysicalVehicle* vehicle = GetPhysicalVehicle();
    CVoskGameLevel* level = GetLevel();
    if (vehicle && node && vehicle->IsEnabled() && (!level || level->IsPhysicsEnabled())) {
        m_pkVehiclePhysics->SyncNode();
        UpdateWheelNodes(context.m_fDelta);
        node->UpdateDownward(context.m_fTime, true);
        const NiPoint3& v = vehicle->GetVelocity(); // kit units: metres per second
        if (std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z))
            m_kVelocity = v;
        if (GetVizMgr() && GetVizType() == 1)
            GetVizMgr()->NotifyObjectMoved(this);
    }
    if (node) {
        m_kPositionBlock.m_kPreviousPosition = m_kPositionBlock.m_kPosition;
        m_kPositionBlock.m_kPosition = node->GetWorldTranslate();
    }
    UpdateSound();
    // The objects whose update parent this is.
    CVoskGameObject::Update(context);
}

void CVehicle::OnRemovedFromLevel()
{
    if (m_pkAudible)
        m_pkAudible->Stop();
    CVehicleBase::OnRemovedFromLevel();
}

// ------------------------------------------------------------------ CVehicleType

CVehicleType::CVehicleType() : CVehicleType(VoskString("Vehicle")) {}

CVehicleType::CVehicleType(const VoskString& name) : CRaceGameObjectEntityType(name) {}

CVehicleType::~CVehicleType() = default;

CVoskGameObject* CVehicleType::NewObject(const VoskString& name) { return new CVehicle(name, this); }

CVehicle* CVehicleType::BuildVehicle(NiAVObject* model, const VoskString& carName, std::int32_t upgradeLevel,
                                     CVoskGameLevel* level, CApplication* application, CVoskIniFile* nodeIni)
{
    if (!model)
        return nullptr;
    NiPointer<NiAVObject> hold(model);
    auto* vehicle = dynamic_cast<CVehicle*>(
        NewObject(VoskString::Format("%s_%u", carName.GetChars(), GetInstanceCount())));
    if (!vehicle)
        return nullptr;
    vehicle->SetNode(model, 1);
    vehicle->SetCar(carName, upgradeLevel);
    vehicle->FindWheelNodes();
    if (!vehicle->CreatePhysics(level, nodeIni, application, kVehicleGroup | GetPhysicsFlags())) {
        VoskLevelLog("Vehicle '%s' (car '%s', level %d) has no physics", vehicle->GetName().GetChars(),
                     carName.GetChars(), static_cast<int>(upgradeLevel));
        CVoskGameObjectHandle drop(vehicle); // released here
        return nullptr;
    }
    const CVoskIniSection* section = nodeIni ? nodeIni->FindSection("Vehicle") : nullptr;
    const VoskString sound = CVoskIniSection::QueryString(section, "EngineSound", "");
    if (!sound.IsEmpty())
        vehicle->CreateSound(sound.GetChars(), CVoskIniSection::QueryBool(section, "Prefer2D", false), 0);
    return vehicle;
}

CVehicle* CVehicleType::CreateVehicle(NiAVObject* model, const VoskString& carName, std::int32_t upgradeLevel,
                                      CVoskGameLevel* level, CApplication* application, CVoskIniFile* nodeIni)
{
    CVehicle* vehicle = BuildVehicle(model, carName, upgradeLevel, level, application, nodeIni);
    if (vehicle && level)
        level->AddGameObject(vehicle);
    return vehicle;
}

CVoskGameObject* CVehicleType::CreateObject(NiAVObject* node, CVoskIniFile* nodeIni, CVoskGameLevel* level,
                                            CApplication* application)
{
    const CVoskIniSection* section = nodeIni ? nodeIni->FindSection("Vehicle") : nullptr;
    const char* nodeName = node && node->GetName() ? node->GetName() : "";
    const VoskString car = CVoskIniSection::QueryString(section, "Car", nodeName);
    const std::int32_t upgrade = CVoskIniSection::QueryInt(section, "UpgradeLevel", 0);
    return BuildVehicle(node, car, upgrade, level, application, nodeIni);
}

void RegisterVehicleTypes(CVoskGameLevel* level)
{
    CGlowableObject::InstallFactory();
    if (!level)
        return;
    CGOPhysicalVehicle::RegisterVehicleCreator(level->GetPhysicsWorld());
    if (!level->FindType(VoskString("Vehicle")))
        level->RegisterGameObjectType(new CVehicleType);
    if (!level->FindType(VoskString("VehicleDriver")))
        level->RegisterGameObjectType(new CVehicleDriverType);
}
