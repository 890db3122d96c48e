// The vehicle game object (see Vehicle.h): its wheels and physics set-up,
// controls, damage and frame. Respawning, sound and the drawn effects have
// files of their own (VehicleRespawn.cpp, VehicleSound.cpp,
// VehicleEffects.cpp), the type VehicleType.cpp.
#include "vehicle/core/Vehicle.h"

#include "app/frame/AppDataPath.h"
#include "app/scene/VoskNiGeometryCache.h"
#include "app/scene/VoskNiScene.h"
#include "app/scene/VoskNiSceneUtils.h"
#include "app/sound/SndEngine.h"
#include "effects/ParticleSystem.h"
#include "engine/scene/NiNode.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskUserDataParser.h"
#include "level/VoskGameLevel.h"
#include "level/VoskGameLevelVizMgr.h"
#include "level/VoskGameObjectDummy.h"
#include "level/VoskGameObjectPhysics.h"
#include "level/VoskLevelLog.h"
#include "level/VoskRaceChunk.h"
#include "level/VoskRaceChunkSystem.h"
#include "level/VoskRaceChunkVizMgr.h"
#include "level/VoskWaypointSystem.h"
#include "physics/PhysicalObject.h"
#include "physics/PhysicalSurface.h"
#include "physics/PhysicalWorldManager.h"
#include "physics/PhysicsRay.h"
#include "vehicle/core/GlobalVehicleOptions.h"
#include "vehicle/core/VehicleCollisionHandler.h"
#include "vehicle/core/VehicleControllerStrategy.h"
#include "vehicle/core/VehicleDriver.h"
#include "vehicle/core/VehicleEffect.h"
#include "vehicle/graphics/GraphicalVehicle.h"
#include "vehicle/graphics/VehicleUpdateState.h"
#include "vehicle/physics/GOPhysicalVehicle.h"
#include "vehicle/physics/GlowableObject.h"
#include "vehicle/physics/VehicleCarSystem.h"
#include "vehicle/physics/VehicleDriveTrain.h"
#include "vehicle/physics/WheelInfo.h"
#include "vehicle/sound/AudibleVehicle.h"

#include <algorithm>
#include <cmath>

namespace {

// Matched without regard to case and only at the start of the name, so an object called
// "vehicleWheel_03" also counts as a wheel node.
constexpr const char* kWheelNodePrefix = "VEHICLEwheel";

// The wheel nodes' steering at full lock (radians), as the physical car's.
constexpr float kWheelNodeSteerAngle = 0.55f;

// A turn by the angle (counter-clockwise seen along the axis) about x (0) or z (2).
NiMatrix3 Rotation(int axis, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    if (axis == 0)
        return NiMatrix3(1, 0, 0, 0, c, -s, 0, s, c);
    // Any axis other than 0 ends up here and turns about z.
    return NiMatrix3(c, -s, 0, s, c, 0, 0, 0, 1);
}

// NaN and both infinities give 0, because std::clamp would let a NaN through; an infinite value
// therefore empties a level instead of filling it.
float Clamp01(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

// Position of the object in the model's space (its transforms up to the model).
NiPoint3 PositionInModel(NiAVObject* object, NiAVObject* model)
{
    // Starts at the object's own origin and applies scale, rotation and translation of each node
    // on the way up, leaving out the model's own transform. A wheel at (1,0,0) under an unrotated
    // node at (0,3,0) with scale 2 gives (1,0,0), then (2,3,0). If the model is not among the
    // parents, the walk runs on to the root and the result is in the root's parent space.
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

CVehicleBase::~CVehicleBase()
{
    // Must come before the slot arrays are emptied: the slots are the record of which waypoints
    // were handed this car, and without them those registrations could not be withdrawn.
    UnregisterFromWaypoints();
    m_aAhead.RemoveAll();
    m_aBehind.RemoveAll();
    m_kSelf.Reset();
}

void CVehicleBase::OnAddedToLevel()
{
    // UpdateWaypoints registers nothing while this handle is null, so it is set before the car can
    // be updated in the level.
    m_kSelf = this;
    // The night switch of the level becomes the car's flag B (its lights).
    if (auto* race = dynamic_cast<CRaceGameLevel*>(GetLevel()))
        if (race->GetTimeOfDay())
            m_kControls.m_ucFlagB = race->GetTimeOfDay()->IsNightTime() ? 1 : 0;
    CRaceGameObjectEntity::OnAddedToLevel();
}

void CVehicleBase::OnRemovedFromLevel()
{
    UnregisterFromWaypoints();
    CRaceGameObjectEntity::OnRemovedFromLevel();
}

void CVehicleBase::Update(const CVoskGameFrameContext& context)
{
    CVoskGameLevel* level = GetLevel();
    // Controls go in before the state is read back, and the waypoints come last because they
    // search from the position just fetched. While physics is off, the search uses the last known
    // position.
    if (level && level->IsPhysicsEnabled()) {
        ApplyControls(context);
        FetchPhysicsState();
    }
    UpdateWaypoints(level);
}

void CVehicleBase::FetchPhysicsState()
{
    CVoskGameObjectPhysics* physics = GetPhysics();
    CPhysicalObject* body = physics ? physics->GetPhysicalObject() : nullptr;
    if (!body) {
        // A car without a body is where its node is.
        if (NiAVObject* node = GetNode()) {
            // Only the pose is taken here; the velocities keep their previous values.
            m_kPosition = node->GetWorldTranslate();
            m_kRotation = node->GetWorldRotate();
        }
        return;
    }
    // The position and rotation read next come from the transform refreshed here, so the order
    // matters.
    body->RefreshTransform();
    m_kPosition = body->GetPosition();
    m_kRotation = body->GetRotation();
    const NiPoint3 v = body->GetVelocity();
    // One non-finite component rejects the whole vector and the last good velocity stays, which
    // keeps a NaN out of everything computed from it.
    if (std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z))
        m_kVelocity = v;
    // The transpose of a rotation is its inverse, so this turns the world velocity into the car's
    // own axes. A car turned a quarter counter-clockwise about z and moving at (-10,0,0) in the
    // world gets (0,10,0), that is 10 straight ahead.
    m_kLocalVelocity = m_kRotation.Transposed() * m_kVelocity;
}

void CVehicleBase::UnregisterFromWaypoints()
{
    // Works only from the stored pointers and needs no level, so it can run from the destructor
    // and for a car that was never registered.
    if (m_pkCurrentWaypoint)
        m_pkCurrentWaypoint->UnregisterVehicle(this);
    m_pkCurrentWaypoint = nullptr;
    m_bWaypointsRegistered = false;
    // Each slot withdraws its own registration, mirroring UpdateWaypoints, which registers once
    // per filled slot even if a short closed road puts one waypoint in several slots.
    for (CVoskArray<CWaypointRegistration>* slots : {&m_aAhead, &m_aBehind})
        for (std::uint32_t i = 0; i < slots->GetSize(); ++i) {
            CWaypointRegistration& slot = (*slots)[i];
            if (slot.m_pkWaypoint)
                slot.m_pkWaypoint->UnregisterVehicle(this);
            slot.m_pkWaypoint = nullptr;
        }
}

void CVehicleBase::SetWaypointSlots(std::int32_t behind, std::int32_t ahead)
{
    // The old slots must give up their waypoints before the arrays are cleared. The new slots
    // start empty and are filled by the next UpdateWaypoints; a count of zero or less makes no
    // slots on that side.
    UnregisterFromWaypoints();
    m_kSelf = this;
    m_aBehind.RemoveAll();
    m_aAhead.RemoveAll();
    CWaypointRegistration slot;
    slot.m_kOwner = this;
    for (std::int32_t i = 0; i < behind; ++i)
        m_aBehind.Add(slot);
    for (std::int32_t i = 0; i < ahead; ++i)
        m_aAhead.Add(slot);
}

bool CVehicleBase::SlotsFollow(const CVoskGameObjectWaypoint* found) const
{
    // Repeats the walk UpdateWaypoints makes when it fills the slots and compares without changing
    // anything. Past the end of the road the expected waypoint stays null, so with two slots ahead
    // and one waypoint left, the slots must hold that waypoint and then null.
    const CVoskGameObjectWaypoint* w = found;
    for (std::uint32_t i = 0; i < m_aAhead.GetSize(); ++i) {
        w = w ? w->m_pkNext : nullptr;
        if (m_aAhead[i].m_pkWaypoint != w)
            return false;
    }
    w = found;
    for (std::uint32_t i = 0; i < m_aBehind.GetSize(); ++i) {
        w = w ? w->m_pkPrev : nullptr;
        if (m_aBehind[i].m_pkWaypoint != w)
            return false;
    }
    return true;
}

void CVehicleBase::UpdateWaypoints(CVoskGameLevel* level)
{
    // Without a waypoint system, or with an empty one, the existing registrations are left as they
    // are.
    CVoskWaypointSystem* system = level ? level->GetWaypointSystem() : nullptr;
    if (!system || system->GetCount() == 0)
        return;
    // Around the current waypoint once the car has one: the whole list only
    // the first time.
    CVoskGameObjectWaypoint* found = m_pkCurrentWaypoint
                                         ? system->FindNearestWaypoint(m_kPosition, m_pkCurrentWaypoint, -1)
                                         : system->FindNearestWaypointAll(m_kPosition, -1);
    // A car still on the same waypoints keeps its registrations: the paths
    // other cars planned around them stay good.
    if (found && m_bWaypointsRegistered && found == m_pkCurrentWaypoint && !m_kSelf.IsNull() &&
        SlotsFollow(found))
        return;
    // Reached only when something differs, so everything is withdrawn and registered afresh
    // instead of being patched slot by slot. If no waypoint was found, the car ends up registered
    // nowhere.
    UnregisterFromWaypoints();
    if (!found || m_kSelf.IsNull())
        return;
    found->RegisterVehicle(this);
    m_pkCurrentWaypoint = found;
    m_bWaypointsRegistered = true;
    CVoskGameObjectWaypoint* w = found;
    // Once the road ends, w stays null and the remaining slots are explicitly emptied, which is
    // the pattern SlotsFollow expects.
    for (std::uint32_t i = 0; i < m_aAhead.GetSize(); ++i) {
        w = w ? w->m_pkNext : nullptr;
        m_aAhead[i].m_pkWaypoint = w;
        if (w)
            w->RegisterVehicle(this);
    }
    w = found;
    for (std::uint32_t i = 0; i < m_aBehind.GetSize(); ++i) {
        w = w ? w->m_pkPrev : nullptr;
        m_aBehind[i].m_pkWaypoint = w;
        if (w)
            w->RegisterVehicle(this);
    }
}

// ------------------------------------------------------------------ CVehicle

CVehicle::CVehicle(const VoskString& name, CVoskGameObjectType* type) : CVehicleBase(name, type)
{
    // A default strategy from the start lets a car without a driver turn its control input into a
    // record.
    m_spStrategy = new CVehicleControllerStrategy;
}

CVehicle::~CVehicle()
{
    delete m_pkAudible;
    m_pkAudible = nullptr;
    delete m_pkDamage;
    m_pkDamage = nullptr;
    // The update state was built with a pointer to this car, so the reference is dropped while the
    // car's members still exist.
    m_spUpdateState = nullptr;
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
    // Clearing first lets the search be repeated after the model has changed, without keeping
    // references to old nodes.
    for (NiPointer<NiAVObject>& w : m_aspWheelNodes)
        w = nullptr;
    m_iWheelNodeCount = 0;
    NiAVObject* model = GetNode();
    if (!model)
        return 0;
    // Walked with an explicit stack: the model's depth comes from its file.
    CVoskArray<NiAVObject*> stack;
    stack.Add(model);
    // Stops as soon as four wheels are found, so further matching objects are neither stored nor
    // reported.
    while (stack.GetSize() > 0 && m_iWheelNodeCount < kWheelCount) {
        NiAVObject* object = stack[stack.GetSize() - 1];
        stack.RemoveAt(stack.GetSize() - 1);
        const char* name = object->GetName();
        if (object != model && name && VoskStartsWithNoCase(name, kWheelNodePrefix)) {
            const NiPoint3 p = PositionInModel(object, model);
            // Left or right gives 0 or 1 and front or rear adds 0 or 2. A node at (0.8, -1.4, 0)
            // gives 1 + 2 = 3, the rear right wheel. Zero counts as right and as front.
            m_aiWheelNodeWheel[m_iWheelNodeCount] = (p.x < 0.0f ? 0 : 1) + (p.y >= 0.0f ? 0 : 2);
            // UpdateWheelNodes rebuilds the rotation from this one every frame, so it has to be
            // taken before the wheel is first turned.
            m_akWheelNodeRest[m_iWheelNodeCount] = object->GetRotate();
            m_afWheelSpin[m_iWheelNodeCount] = 0.0f;
            m_aspWheelNodes[m_iWheelNodeCount++] = object;
            // The children of a wheel node are not walked, so a matching name inside a wheel is
            // not counted as another wheel.
            continue;
        }
        // Children are pushed last to first because the stack hands back the latest entry; the
        // walk then visits them in their stored order, depth first.
        if (auto* node = NiDynamicCast<NiNode>(object))
            for (unsigned int i = node->GetArrayCount(); i-- > 0;)
                if (NiAVObject* child = node->GetAt(i))
                    stack.Add(child);
    }
    return m_iWheelNodeCount;
}

NiAVObject* CVehicle::GetWheelNode(std::int32_t i) const
{
    // An index out of range gives null here, whereas GetWheelNodeWheel wraps its index into 0..3.
    return i >= 0 && i < m_iWheelNodeCount ? m_aspWheelNodes[i].Get() : nullptr;
}

void CVehicle::CreateWheels()
{
    // Needs the component to exist and the wheel nodes to have been searched; with no wheel nodes
    // nothing is written.
    if (!m_pkVehiclePhysics)
        return;
    for (std::int32_t i = 0; i < m_iWheelNodeCount; ++i)
        m_pkVehiclePhysics->SetWheelPosition(i, PositionInModel(m_aspWheelNodes[i], GetNode()));
}

void CVehicle::CreatePhysicsSkins(CVoskIniFile* settings, CVoskGameLevel* level, CVoskNiGeometryCache* cache,
                                  const char* objectName)
{
    // Emptied before any early return, so a failed or repeated call leaves no entries from before.
    m_aPhysicsSkins.RemoveAll();
    const CVoskIniSection* physics = settings ? settings->FindSection("physics") : nullptr;
    if (!physics)
        return;
    const CPhysicalVehicle* vehicle = GetPhysicalVehicle();
    // Added first, so when the body has a surface it is always entry 0, ahead of the alternative
    // skins.
    if (vehicle && vehicle->GetSurface())
        m_aPhysicsSkins.Add(vehicle->GetSurface());
    CPhysicalWorldManager* world = level ? level->GetPhysicsWorld() : nullptr;
    if (!world || !cache)
        return;
    // The numbering must have no gaps: a missing key reads as "None" and ends the list, so with
    // keys 0 and 2 present only 0 is loaded.
    for (int i = 0;; ++i) {
        const VoskString key = VoskString::Format("PhysicsAltNifFilename%d", i);
        const VoskString file = physics->GetString(key.GetChars(), "None");
        if (file == "None")
            break;
        VoskString path;
        AppResolveDataPath(path, file, "vehicle");
        NiPointer<NiNode> scene;
        if (file.IsEmpty() ||
            !cache->Get(path.GetChars(), nullptr, VOSK_ROOT_OBJECT_NAME, scene, "", false) || !scene) {
            VoskLevelLog("Vehicle '%s': physics skin '%s' cannot be loaded", GetName().GetChars(),
                         path.GetChars());
            // A skin that fails is passed over but its number is used up. The later ones keep the
            // number of their key in their name, so a skin's place in the list need not match its
            // number.
            continue;
        }
        const VoskString name = VoskString::Format("%sSkin%d", objectName ? objectName : "", i);
        // An existing surface of that name in the physics world is used again, so the triangles
        // are collected only the first time.
        CPhysicalSurface* surface = world->FindSurface(name);
        if (!surface) {
            CTriangleCollector collector(scene);
            const CVoskArray<NiPoint3, std::int32_t>& points =
                collector.GetTriangles(CTriangleCollector::MODE_SOUP, true);
            // Fewer than three points make no triangle, so no surface is created for them.
            if (points.GetSize() >= 3)
                surface = world->BuildCompactSurface(name, 4, NiPoint3(1, 1, 1), NiPoint3(1, 1, 1));
            if (surface) {
                surface->BeginSoup();
                // Every three points in a row form one triangle; the bound drops an incomplete
                // rest, so 7 points give two triangles and the last point is unused.
                for (std::uint32_t t = 0; t + 2 < points.GetSize(); t += 3)
                    surface->AddSoupTriangle(points[t], points[t + 1], points[t + 2]);
                // A surface that could not be finished is not kept, and the null leads to the
                // diagnostic below.
                if (!surface->EndSoup(true))
                    surface = nullptr;
            }
        }
        // Also covers a surface found by name, which may exist without a shape.
        if (surface && surface->GetShape())
            m_aPhysicsSkins.Add(surface);
        else
            VoskLevelLog("Vehicle '%s': physics skin '%s' has no triangles", GetName().GetChars(),
                         path.GetChars());
    }
}

bool CVehicle::CreatePhysics(CVoskGameLevel* level, CVoskIniFile* nodeIni, CApplication* application,
                             std::uint32_t flags)
{
    // The order is fixed: the component must know the car, its upgrade level and the wheel
    // positions before CreatePhysicalVehicle builds from them.
    auto* physics = new CGOPhysicalVehicle;
    SetPhysics(physics);
    m_pkVehiclePhysics = physics;
    physics->SetCar(m_kCarName, m_iUpgradeLevel);
    CreateWheels();
    physics->CreatePhysicalVehicle(this, nodeIni, level, application, flags);
    // On failure the component stays attached, so code must test GetPhysicalVehicle and not only
    // the component.
    return physics->GetVehicle() != nullptr;
}

CPhysicalVehicle* CVehicle::GetPhysicalVehicle() const
{
    return m_pkVehiclePhysics ? m_pkVehiclePhysics->GetVehicle() : nullptr;
}

void CVehicle::SetControllerStrategy(CVehicleControllerStrategy* strategy)
{
    // Null brings a fresh default strategy, so this call never leaves the car without one.
    m_spStrategy = strategy ? strategy : new CVehicleControllerStrategy;
}

void CVehicle::SetDriver(CVehicleDriver* driver) { m_kDriver = driver; }

// The weak handle holds a general game object; the cast gives null when the driver is gone or the
// object is not a driver.
CVehicleDriver* CVehicle::GetDriver() const { return dynamic_cast<CVehicleDriver*>(m_kDriver.Get()); }

void CVehicle::ApplyControls(const CVoskGameFrameContext& context)
{
    // A car whose driver runs a controller strategy has its record already;
    // any other car makes it from its control input.
    CVehicleDriver* driver = GetDriver();
    if (!(driver && driver->HasStrategy()) && m_spStrategy.IsValid())
        m_spStrategy->UpdateFromInput(*this);
    if (m_pkVehiclePhysics && m_pkVehiclePhysics->HasBody()) {
        // The node is synchronised even when the delta is unusable; only handing over the controls
        // needs a finite delta above zero, so a paused frame with delta 0 applies none.
        m_pkVehiclePhysics->SyncNode();
        const float dt = context.m_fDelta;
        if (std::isfinite(dt) && dt > 0.0f)
            m_pkVehiclePhysics->ApplyControlRecord(m_kControlRecord, dt);
    }
}

void CVehicle::ApplyControls(float dt)
{
    CVoskGameFrameContext context;
    context.m_fDelta = dt;
    ApplyControls(context);
}

void CVehicle::FetchPhysicsState()
{
    // The base part reads pose and velocity first. A car without a physical vehicle stops after
    // that and keeps its last speed, gear and wheel states.
    CVehicleBase::FetchPhysicsState();
    CPhysicalVehicle* vehicle = GetPhysicalVehicle();
    if (!vehicle)
        return;
    m_fSpeed = vehicle->GetForwardSpeed();
    m_fTopSpeed = vehicle->GetTopSpeed();
    m_iCurrentGear = vehicle->GetCurrentGear();
    m_fEngineSpeed = vehicle->GetEngineSpeed();
    for (std::int32_t i = 0; i < kWheelCount && i < vehicle->GetWheelCount(); ++i) {
        VehicleWheelState& state = m_akWheelStates[i];
        // A wheel without info keeps its previous pose and spin, while skid and slip are still
        // read by index.
        if (CWheelInfo* wheel = vehicle->GetWheelInfo(i)) {
            state.m_kPosition = wheel->GetPosition();
            state.m_kRotation = wheel->GetRotation();
            state.m_fSpin = wheel->GetAngularVelocity();
        }
        state.m_fSkidIntensity = vehicle->GetWheelSkid(i);
        state.m_fSlip = vehicle->GetWheelSlip(i);
    }
}

void CVehicle::SetNitro(float level) { m_fNitro = Clamp01(level); }

void CVehicle::EnableDamage()
{
    // An existing record is kept, so enabling again does not repair the car.
    if (!m_pkDamage)
        m_pkDamage = new SVehicleDamage;
    m_ucDamageEnabled = 1;
}

void CVehicle::SetVisualFlag(bool on)
{
    m_ucDamageEnabled = on ? 1 : 0;
    // Going through EnableDamage makes sure that a record exists whenever the flag is set.
    if (on)
        EnableDamage();
}

void CVehicle::SetPlayerControlled(bool on)
{
    m_ucHumanPlayer = on ? 1 : 0;
    CSndEngine* engine = GetSoundEngine();
    // The priority is passed on only if the sound exists and the engine runs at this moment;
    // otherwise just the flag changes.
    if (m_pkAudible && engine && engine->IsRunning())
        m_pkAudible->SetPriority(on);
}

void CVehicle::SetCameraInside(bool exterior)
{
    m_ucExteriorView = exterior ? 1 : 0;
    // The drawn car's flag follows, and its turbo sparks are not drawn from
    // inside the car.
    CVoskGameObjectGraphicalVehicle* graphics = GetGraphicalVehicle();
    // The sparks are switched only on a change of view, so repeated calls with the same value cost
    // nothing.
    if (!graphics || graphics->IsExteriorView() == exterior)
        return;
    graphics->SetExteriorView(exterior);
    VehicleSFXAdapterList& adapters = graphics->GetAdapters();
    for (std::uint32_t i = 0; i < adapters.GetSize(); ++i) {
        CVehicleAbstractSFXAdapter* adapter = adapters[i].Get();
        if (!adapter || adapter->GetKind() != VNK_TURBO_SPARKS)
            continue;
        if (auto* sparks = dynamic_cast<CParticleSystem*>(adapter->GetGameObject()))
            sparks->SetDrawSwitch(exterior);
    }
}

bool CVehicle::TestVisibility(NiAVObject* node, NiCamera* camera)
{
    if (!m_ucExteriorView)
        return false;
    // Before the first update the state has no frame yet: drawn, nothing run.
    if (m_spUpdateState.IsValid() && m_spUpdateState->GetTime() != -1.0f)
        m_spUpdateState->OnVisible(node, camera);
    return true;
}

void CVehicle::CreateUpdateState(const CVoskGameFrameContext& context)
{
    // Works on a copy, so the missing level can be filled in without touching the caller's
    // context.
    CVoskGameFrameContext build = context;
    if (!build.m_pkLevel)
        build.m_pkLevel = GetLevel();
    m_spUpdateState = new CVehicleUpdateState(this, build);
}

std::uint32_t CVehicle::NewCollisionBit() { return VoskNextFlagBit(); }

void CVehicle::OnCollision(void* event)
{
    if (!m_ucCollisionEvents || !event)
        return;
    // The event arrives untyped and is cast without a check, so callers must pass a
    // CPhysicalCollisionEvent.
    const auto& collision = *static_cast<const CPhysicalCollisionEvent*>(event);
    CSndEngine* engine = GetSoundEngine();
    if (m_pkAudible && engine && engine->IsRunning())
        m_pkAudible->OnCollision(collision);
    // With a damage handler the driver hears of the hits that count;
    // otherwise of every collision (the AI remembers who hit it).
    if (m_pkCollisionHandler) {
        m_pkCollisionHandler->OnCollision(collision);
        return;
    }
    if (CVehicleDriver* driver = GetDriver())
        driver->OnCollision(collision);
}

CVehicleCollisionHandler* CVehicle::CreateCollisionHandler() { return new CVehicleCollisionHandler(this); }

void CVehicle::LoadDamageSettings(CVoskIniFile* settings, std::int32_t role)
{
    // The handler is made once through the virtual factory, so a derived car can supply its own;
    // later calls read the settings into the same handler.
    if (!m_pkCollisionHandler)
        m_pkCollisionHandler.reset(CreateCollisionHandler());
    m_pkCollisionHandler->ReadSettings(settings, role);
}

void CVehicle::Repair(float amount)
{
    if (!m_pkDamage || !m_ucDamageEnabled || !std::isfinite(amount))
        return;
    // A negative amount adds damage: at 0.4 an amount of -0.7 gives 1.1, which is stored as 1 with
    // the total loss marked.
    const float damage = m_pkDamage->m_fDamage - amount;
    if (damage >= 1.0f) {
        m_pkDamage->m_fDamage = 1.0f;
        m_pkDamage->m_ucTotalLoss = 1;
        return;
    }
    // Repairing more than there is stops at 0, so 0.3 repaired by 0.5 gives 0. The total-loss flag
    // is not touched here.
    m_pkDamage->m_fDamage = std::max(damage, 0.0f);
}

std::int32_t CVehicle::FindTypedWheelNodes()
{
    // Fills the same arrays as FindWheelNodes, so whichever of the two ran last decides the car's
    // wheel nodes.
    for (NiPointer<NiAVObject>& w : m_aspWheelNodes)
        w = nullptr;
    m_iWheelNodeCount = 0;
    auto* model = NiDynamicCast<NiNode>(GetNode());
    if (!model)
        return 0;
    for (unsigned int c = 0; c < model->GetArrayCount(); ++c) {
        auto* child = NiDynamicCast<NiNode>(model->GetAt(c));
        if (!child)
            continue;
        const VoskString text = GetNodeUserText(child);
        CVoskUserDataParser parser(text.GetChars());
        if (!parser.ValueEquals("General", "Type", "wheel", 0))
            continue;
        if (m_iWheelNodeCount >= kWheelCount) {
            VoskLevelLog("Vehicle '%s': wheel node '%s' ignored (a car has four wheels)",
                         GetName().GetChars(), child->GetName() ? child->GetName() : "");
            // The loop goes on after the fourth wheel so that each surplus one gets its own
            // diagnostic.
            continue;
        }
        // A direct child's translation is already in the model's space, so no walk up the parents
        // is needed. The wheel number follows from the signs as in FindWheelNodes.
        const NiPoint3 p = child->GetTranslate();
        m_aiWheelNodeWheel[m_iWheelNodeCount] = (p.x < 0.0f ? 0 : 1) + (p.y >= 0.0f ? 0 : 2);
        m_akWheelNodeRest[m_iWheelNodeCount] = child->GetRotate();
        m_afWheelSpin[m_iWheelNodeCount] = 0.0f;
        m_aspWheelNodes[m_iWheelNodeCount++] = child;
    }
    return m_iWheelNodeCount;
}

void CVehicle::UpdateWheelNodes(float dt)
{
    CPhysicalVehicle* vehicle = GetPhysicalVehicle();
    CVehicleCarSystem* car = vehicle ? vehicle->GetCarSystem() : nullptr;
    // Written as a negated comparison so that a NaN delta is turned away along with a negative
    // one.
    if (!car || !(dt >= 0.0f))
        return;
    // Negated because a positive angle about z turns counter-clockwise: a steering input of 1
    // gives -0.55, which points the front wheels towards +x, the right side.
    const float steer = -vehicle->GetSteeringInput() * kWheelNodeSteerAngle;
    for (std::int32_t i = 0; i < m_iWheelNodeCount; ++i) {
        const std::int32_t wheel = m_aiWheelNodeWheel[i];
        if (wheel >= vehicle->GetWheelCount())
            continue;
        // Rolling forward turns the wheel backwards about the right axis (x).
        const float spin = car->GetWheelAngularVelocity(wheel) * dt;
        // The angle accumulates, so a single non-finite step would spoil it for good. The fmod
        // keeps it within one turn: -6.2 less a step of 0.2 is -6.4, stored as about -0.117.
        if (std::isfinite(spin))
            m_afWheelSpin[i] = std::fmod(m_afWheelSpin[i] - spin, 6.2831853f);
        // Wheels 0 and 1 are the front pair; the rear wheels get no steering.
        const NiMatrix3 turn = wheel < 2 ? Rotation(2, steer) : NiMatrix3::IDENTITY;
        // Read from right to left: the modelled rotation, then the roll about x, then the steering
        // about z. Steering comes last so that the rolling axis turns with the wheel; the other
        // way round a steered wheel would wobble.
        m_aspWheelNodes[i]->SetRotate(turn * Rotation(0, m_afWheelSpin[i]) * m_akWheelNodeRest[i]);
    }
}

void CVehicle::Update(const CVoskGameFrameContext& context)
{
    // A respawn asked for since the last update comes before the controls.
    if (m_ucRespawnPending)
        PerformRespawn();
    CVoskGameLevel* level = GetLevel();
    CPhysicalVehicle* vehicle = GetPhysicalVehicle();
    NiAVObject* node = GetNode();
    // Where the node was before this frame: a car that leaves its scene
    // update to the draw shifts its bound by the move.
    const NiPoint3 before = node ? node->GetTranslate() : NiPoint3(0, 0, 0);
    // A car without a level counts as having physics running, unlike in CVehicleBase::Update.
    const bool physicsRuns = !level || level->IsPhysicsEnabled();
    // The steps of the base update are repeated here instead of calling it, so controls are
    // applied once and the frame's other work can follow in order.
    if (physicsRuns) {
        ApplyControls(context);
        FetchPhysicsState();
    }
    UpdateWaypoints(level);

    // The effect inputs of the drawn car, while it is seen.
    CVoskGameObjectGraphicalVehicle* graphics = GetGraphicalVehicle();
    // Turbo and damage must be set before the adapters are updated, since that call works from
    // them.
    if (graphics && IsVisible() && GetGlobalVehicleOptions().m_bParticleSystems) {
        graphics->SetTurboSparks(m_kControlRecord.m_fTurboAmount > 0.5f);
        graphics->SetDamageLevel(GetDamageValue());
        graphics->UpdateEffectAdapters();
    }

    if (physicsRuns && vehicle && node && vehicle->IsEnabled()) {
        // The wheel nodes turn before the scene update below, so their new rotations enter the
        // world transforms of the same frame.
        UpdateWheelNodes(context.m_fDelta);
        if (m_spUpdateState.IsValid() && m_spUpdateState->DefersSceneUpdate(graphics)) {
            // The scene update waits for the draw (the update state runs it
            // when a camera draws the car): the node only moves.
            node->SetWorldTransform(node->GetLocalTransform());
            // The bound keeps its radius and only its centre moves: a node going from (10,0,0) to
            // (12,0,0) shifts it by 2 along x.
            NiBound bound = node->GetWorldBound();
            bound.SetCenter(bound.GetCenter() + (node->GetTranslate() - before));
            node->SetWorldBound(bound);
        } else if (GetGlobalVehicleOptions().m_bCheapNodeUpdate)
            node->UpdateDownward(-1.0f, true);
        else
            node->UpdateDownward(context.m_fTime, true);
        if (GetVizMgr() && GetVizType() == 1)
            GetVizMgr()->NotifyObjectMoved(this);
    }
    if (node) {
        // The old position must be saved before it is overwritten. The block moves on even while
        // physics is off; a car at rest then has two equal points.
        m_kPositionBlock.m_kPreviousPosition = m_kPositionBlock.m_kPosition;
        m_kPositionBlock.m_kPosition = node->GetWorldTranslate();
    }
    CSndEngine* engine = GetSoundEngine();
    if (m_pkAudible && engine && engine->IsRunning())
        UpdateSound(IsVisible(), context);
    // The objects whose update parent this is.
    CVoskGameObject::Update(context);
    // The detail-level scheduler takes the frame; the drawn car's per-draw
    // work runs when a camera draws it.
    if (m_spUpdateState.IsNull())
        CreateUpdateState(context);
    // Runs last so that it sees this frame's node and bound; a state made just above gets its
    // first update in the same frame.
    m_spUpdateState->Update(context);
    m_ucUpdated = 1;
}

CVoskGameObjectGraphicalVehicle* CVehicle::GetGraphicalVehicle() const
{
    // The cast is unchecked, so only a graphical vehicle may ever be put in this handle.
    return static_cast<CVoskGameObjectGraphicalVehicle*>(m_kGraphicalVehicle.Get());
}

void CVehicle::OnRemovedFromLevel()
{
    // The sound is only silenced, not deleted; the car still owns it until its destructor.
    if (m_pkAudible)
        m_pkAudible->SetActive(false);
    // The skins belong to the level's physics world.
    m_aPhysicsSkins.RemoveAll();
    CVehicleBase::OnRemovedFromLevel();
}

void RegisterVehicleTypes(CVoskGameLevel* level)
{
    // Done before the level is checked, so the factory is installed even when no level is given.
    CGlowableObject::InstallFactory();
    if (!level)
        return;
    RegisterGraphicalVehicleType(level);
    CGOPhysicalVehicle::RegisterVehicleCreator(level->GetPhysicsWorld());
    // Each type is looked up first, so calling this again for the same level does not register it
    // twice.
    if (!level->FindType(VoskString("Vehicle")))
        level->RegisterGameObjectType(new CVehicleType);
    if (!level->FindType(VoskString("VehicleDriver")))
        level->RegisterGameObjectType(new CVehicleDriverType);
    // The type every race driver names (it makes no objects of its own).
    if (!level->FindType(VoskString("VehicleDriverType")))
        level->RegisterGameObjectType(new CVoskGameObjectDummyType(VoskString("VehicleDriverType")));
}
