// Cheap traffic cars (see AICheapTrafficVehicle.h).
#include "ai/traffic/AICheapTrafficVehicle.h"

#include "app/frame/AppDataPath.h"
#include "app/frame/Application.h"
#include "app/scene/VoskNiSceneUtils.h"
#include "app/sound/SndEngine.h"
#include "app/sound/SndSource.h"
#include "engine/geometry/NiGeometry.h"
#include "engine/texture/NiTextureServices.h"
#include "foundation/VoskCompare.h"
#include "foundation/VoskLoadReport.h"
#include "foundation/VoskLog.h"
#include "level/RaceGameLevel.h"
#include "level/VoskGameLevel.h"
#include "level/VoskGameLevelVizMgr.h"
#include "level/VoskLevelLog.h"
#include "level/VoskRandom.h"
#include "level/VoskWaypointSystem.h"
#include "physics/PhysicalObject.h"

#include <algorithm>
#include <cmath>

namespace {

// Runs simple traffic cars: a physics box pushed at two points, with a drawn car that follows it.
// CreateVehicle builds both halves from settings files and hands back an inactive car, which
// PlaceAt puts on the road and Park takes off again. In each Update the body's state is fetched,
// the nearest waypoint and the next target are found, Drive turns these into throttle and
// steering, and Step turns those into forces. Turn signals, light states and the update of child
// nodes wait as pending work until the car is drawn.
constexpr const char* kCheapTrafficTypeName = "CheapTrafficVehicle";

// Normalised, or zero when the length is 1e-6 or less.
NiPoint3 CheapTrafficUnit(const NiPoint3& v)
{
    // The negated comparison also catches a NaN length, which a plain "length <= 1e-6f" would let
    // through. Callers can then take dot products without a check, because a zero vector gives 0.
    const float length = v.Length();
    if (!(length > 1e-6f) || !std::isfinite(length))
        return NiPoint3(0, 0, 0);
    return v * (1.0f / length);
}

// Limits a force to a length.
NiPoint3 CheapTrafficLimit(const NiPoint3& force, float most)
{
    // Scales the whole vector, so its direction is kept. With a limit of 5, (6, 8, 0) has length
    // 10 and becomes (3, 4, 0); a shorter force is returned unchanged.
    const float length = force.Length();
    if (length > most && length > 0.0f)
        return force * (most / length);
    return force;
}

// NaN becomes 0 rather than one of the bounds, so a broken throttle or steering value turns into
// no input. The ranges passed in here contain 0.
float CheapTrafficClamp(float value, float low, float high)
{
    // NaN is the one value that differs from itself; std::min and std::max would not filter it
    // reliably.
    if (!(value == value))
        return 0.0f;
    return std::min(high, std::max(low, value));
}

} // namespace

// ------------------------------------------------------------------ physics

void CCheapPhysicalVehicle::ComputeForces(float mass, const NiMatrix3& rotation, const NiPoint3& velocity,
                                          float yawRate, float throttle, float steering, NiPoint3& front,
                                          NiPoint3& rear)
{
    // Both results are in the car's own axes (x right, y forward, z up), in the upright branch and
    // in the tipped one alike.
    front = NiPoint3(0, 0, 0);
    rear = NiPoint3(0, 0, 0);
    const float m = mass;
    // Entry (2, 2) is the height of the car's up axis: 1 when level, 0 on its side, negative on
    // its roof. The limit of 0.7 is a tilt of about 46 degrees, beyond which throttle and steering
    // have no effect.
    if (rotation.GetEntry(2, 2) > 0.7f) {
        const NiPoint3 local = rotation.Transposed() * velocity;
        // Side drag holds the car in its track.
        const float drag = -1.5f * m * std::fabs(local.x) * local.x;
        front.x += drag;
        rear.x += drag;
        // Drive: braking pushes harder than the throttle pulls.
        const float t = throttle + 1.0f;
        // Falls linearly from 2 at full braking to 1 at full throttle. Throttle -1 gives t = 0 and
        // c = 2, so each end is pushed by -3 x mass; throttle 0 gives 1.5; throttle 1 gives t = 2
        // and c = 1, hence +1.5 x mass.
        const float c = t <= 0.0f ? 2.0f : (t >= 2.0f ? 1.0f : 2.0f - 0.5f * t);
        const float push = 1.5f * c * m * throttle;
        front.y += push;
        rear.y += push;
        // Extra downward push, shared equally by both ends so that it favours neither.
        front.z -= 2.5f * m;
        rear.z -= 2.5f * m;
        // A couple that drives the yaw rate toward 2.5 x steering.
        const float turn = 3.0f * m * (2.5f * steering - yawRate);
        // Opposite sideways forces at the two ends turn the car without shifting it. Positive
        // steering pushes the nose toward -x, which is a left turn, and the couple fades to zero
        // as yawRate reaches 2.5 x steering.
        front.x -= turn;
        rear.x += turn;
    } else {
        // Tipped over: only horizontal air drag.
        const NiPoint3 air(-0.75f * m * std::fabs(velocity.x) * velocity.x,
                           -0.75f * m * std::fabs(velocity.y) * velocity.y, 0.0f);
        const NiPoint3 local = rotation.Transposed() * air;
        front += local;
        rear += local;
    }
    // The limit covers the whole force, so hard steering also costs drive and down force. Full
    // throttle with full steering from zero yaw and no side slip gives (-7.5, 1.5, -2.5) x mass at
    // the front, length about 8.05, and all three parts shrink to about 62 percent.
    front = CheapTrafficLimit(front, 5.0f * m);
    rear = CheapTrafficLimit(rear, 5.0f * m);
}

void CCheapPhysicalVehicle::CreatePhysicalObject(CVoskGameLevel* level)
{
    // Set ahead of the base call, which makes the body. ComputeForces supplies the drag itself,
    // and an upright car gets none along its forward axis: there the throttle alone holds the
    // speed.
    if (CPhysicalObjectTemplate* t = GetTemplate())
        t->m_fLinearDamping = 0.0f;
    CVoskGameObjectPhysics::CreatePhysicalObject(level);
    // The box slides on the road: its mesh's seams must not catch it.
    if (CPhysicalObject* body = GetPhysicalObject())
        body->SetWeldedContacts(true);
}

// Needs the body to exist, so it comes after Create. The distances lie along the car's y axis, and
// the indices stored here are the ones Step later pushes on.
void CCheapPhysicalVehicle::SetForcePoints(float front, float rear)
{
    m_kFrontPoint = NiPoint3(0, front, 5.0f);
    m_kRearPoint = NiPoint3(0, rear, 5.0f);
    if (CPhysicalObject* body = GetPhysicalObject()) {
        m_iRearForce = body->AddForcePoint(m_kRearPoint);
        m_iFrontForce = body->AddForcePoint(m_kFrontPoint);
    }
}

// Turns the inputs into forces for the body. Throttle and steering are expected in -1 to 1, as
// Drive leaves them. Without a body nothing happens and the last forward speed stays.
void CCheapPhysicalVehicle::Step(const CVoskGameFrameContext&, float throttle, float steering)
{
    CPhysicalObject* body = GetPhysicalObject();
    if (!body)
        return;
    const NiMatrix3& rotation = body->GetRotation();
    const NiPoint3& velocity = body->GetVelocity();
    NiPoint3 spin;
    body->GetAngularVelocity(spin);
    NiPoint3 front, rear;
    ComputeForces(body->GetMass(), rotation, velocity, spin.z, throttle, steering, front, rear);
    body->SetPointForce(front, m_iFrontForce);
    body->SetPointForce(rear, m_iRearForce);
    // Transposing a rotation inverts it, so this takes the world velocity into the car's axes,
    // where y is forward. A car sliding purely sideways reads 0.
    const float forward = (rotation.Transposed() * velocity).y;
    m_fForwardSpeed = std::isfinite(forward) ? forward : 0.0f;
}

// ------------------------------------------------------------------ creation record

CAICheapTrafficVehicleArgs::CAICheapTrafficVehicleArgs(CAICheapTrafficVehicleType* type) : m_pkType(type)
{
    m_ucEffects = 0;
}

CAICheapTrafficVehicleArgs::~CAICheapTrafficVehicleArgs() = default;

// Chooses the colour on the first call and repeats that choice afterwards. An index of -2 means
// not chosen yet and -1 means no colour set, so a vehicle without sets settles on -1 and gets an
// empty name.
VoskString CAICheapTrafficVehicleArgs::GetColorSetName(CVoskGameObjectGraphicalVehicle* vehicle,
                                                       const CVoskGameFrameContext&)
{
    const std::int32_t sets = vehicle ? static_cast<std::int32_t>(vehicle->GetColorSetCount()) : 0;
    const std::int32_t n = std::min(sets, kMaxColorSets);
    if (n == 0) {
        if (m_iColorIndex == -2)
            m_iColorIndex = -1;
        return VoskString();
    }
    // The remainder keeps the index below the number of usable sets: with n = 3, a draw of 8 gives
    // 2 and the name "Color2".
    if (m_iColorIndex == -2)
        m_iColorIndex = VoskRandomGlobal().Next() % n;
    if (m_iColorIndex < 0)
        return VoskString();
    return VoskString::Format("Color%d", static_cast<int>(m_iColorIndex));
}

// With a shared geometry cache, only the first car of a given name and colour gets its index back;
// later ones get -1 because ClaimPaint has already recorded the pair. It uses the index that
// GetColorSetName settles, so that call has to come first.
std::int32_t CAICheapTrafficVehicleArgs::GetColorIndex(CVoskGameObjectGraphicalVehicle*,
                                                       const CVoskGameFrameContext&)
{
    if (!m_pkGeometryCache || !m_pkType)
        return m_iColorIndex;
    const VoskString key =
        VoskString::Format("%s with color %d", m_sCarName.GetChars(), static_cast<int>(m_iColorIndex));
    return m_pkType->ClaimPaint(key) ? m_iColorIndex : -1;
}

// ------------------------------------------------------------------ type

CAICheapTrafficVehicleType::CAICheapTrafficVehicleType()
    : CVoskGameObjectType(VoskString(kCheapTrafficTypeName))
{
}

CAICheapTrafficVehicleType::~CAICheapTrafficVehicleType()
{
    m_aPaintedModels.RemoveAll();
    m_kCollectedGeometry.clear();
}

// Makes nothing from a level node: cars of this type come from CreateVehicle, which needs a car
// name and settings that these arguments do not carry.
CVoskGameObject* CAICheapTrafficVehicleType::CreateObject(NiAVObject*, CVoskIniFile*, CVoskGameLevel*,
                                                          CApplication*)
{
    return nullptr;
}

// Marks the geometry that CollectGeometry gathered from the drawn cars. Without a renderer the
// marking is skipped, but the set is emptied all the same, so it does not keep the models'
// geometry alive.
void CAICheapTrafficVehicleType::Finalize(const CVoskGameFrameContext& context)
{
    NiRenderer* renderer = context.m_pkApplication ? context.m_pkApplication->GetRenderer() : nullptr;
    if (renderer)
        for (const NiPointer<NiGeometry>& geometry : m_kCollectedGeometry)
            MarkStaticTriGeometry(geometry, renderer);
    m_kCollectedGeometry.clear();
    CVoskGameObjectType::Finalize(context);
}

CVoskGameObject* CAICheapTrafficVehicleType::NewObject(const VoskString& name)
{
    return new CAICheapTrafficVehicle(name, this);
}

// Made on first use if none is held yet. RegisterCheapTrafficVehicleType can hand one in
// beforehand, so that the cars share it with other users.
CVoskNiGeometryCache* CAICheapTrafficVehicleType::GetGeometryCache()
{
    if (m_spGeometryCache.IsNull())
        m_spGeometryCache = new CVoskNiGeometryCache("CAICheapTrafficVehicleType", false, false);
    return m_spGeometryCache.Get();
}

// Returns true once for each key and false from then on. The list belongs to the type, so a claim
// outlives the car that made it.
bool CAICheapTrafficVehicleType::ClaimPaint(const VoskString& key)
{
    for (std::uint32_t i = 0; i < m_aPaintedModels.GetSize(); ++i)
        if (VoskCompareText(m_aPaintedModels[i].GetChars(), key.GetChars(), 0) == 0)
            return false;
    m_aPaintedModels.Add(key);
    return true;
}

void CAICheapTrafficVehicleType::CollectGeometry(NiAVObject* object)
{
    // An explicit stack: the model's depth comes from its file.
    CVoskArray<NiAVObject*> stack;
    if (object)
        stack.Add(object);
    while (stack.GetSize() > 0) {
        NiAVObject* at = stack[stack.GetSize() - 1];
        stack.RemoveAt(stack.GetSize() - 1);
        // Geometry is a leaf here: it is recorded and not searched further. The smart pointer in
        // the set keeps it alive until Finalize, even if its car goes away first.
        if (auto* geometry = NiDynamicCast<NiGeometry>(at)) {
            m_kCollectedGeometry.insert(NiPointer<NiGeometry>(geometry));
            continue;
        }
        if (auto* node = NiDynamicCast<NiNode>(at))
            for (unsigned int i = 0; i < node->GetArrayCount(); ++i)
                if (NiAVObject* child = node->GetAt(i))
                    stack.Add(child);
    }
}

// Looks up the type registered in the level and passes the work on. It returns null when there is
// no level or when RegisterCheapTrafficVehicleType was not called for it.
CAICheapTrafficVehicle* CAICheapTrafficVehicleType::CreateFromLevel(CheapTrafficCreateArgs& args,
                                                                    const CVoskGameFrameContext& context)
{
    CVoskGameLevel* level = context.m_pkLevel;
    auto* type =
        level ? dynamic_cast<CAICheapTrafficVehicleType*>(level->FindType(VoskString(kCheapTrafficTypeName)))
              : nullptr;
    if (!type) {
        VoskLevelLog("Traffic car '%s': the level has no \"%s\" type", args.m_sCarName.GetChars(),
                     kCheapTrafficTypeName);
        return nullptr;
    }
    return type->CreateVehicle(args, context);
}

// Builds in a fixed order: settings, physics scene, car, body, force points, drawn car, sound. Any
// failure that stops the build is logged and returns null, except that a failed NewObject is not
// logged. On the way args receives the opened graphics settings. The finished car is still
// inactive and has no waypoint; PlaceAt starts it.
CAICheapTrafficVehicle* CAICheapTrafficVehicleType::CreateVehicle(CheapTrafficCreateArgs& args,
                                                                  const CVoskGameFrameContext& context)
{
    CVoskGameLevel* level = context.m_pkLevel ? context.m_pkLevel : GetLevel();
    const char* carName = args.m_sCarName.GetChars();
    // The car's settings, its graphics settings and its physics scene.
    CVoskRCPtr<CVoskIniFile> settings;
    OpenIniFile(settings, VoskString::Format("%s_0.ini", carName), "vehicle");
    if (settings.IsNull()) {
        VoskLevelLog("Traffic car '%s': no settings file", carName);
        return nullptr;
    }
    args.m_spGraphicsSettings = CVehicleType::OpenGraphicsSettings(settings.Get(), args.m_iLevelOfDetail);
    CVoskIniSection* physicsSection = settings->GetSection("physics");
    const VoskString sceneName =
        physicsSection ? physicsSection->GetOrAddString("physicscheapfilename", "") : VoskString();
    // Defaults taken for missing keys stay in memory (the data set is never
    // written); the file is named once.
    const std::uint32_t keysBefore = VoskCountIniEntries(settings.Get());
    auto reportDefaults = [&settings, keysBefore]() { VoskReportDefaultsUsed(settings.Get(), keysBefore); };
    if (sceneName.IsEmpty() || !level || !level->GetPhysicsWorld()) {
        VoskLevelLog("Traffic car '%s': %s", carName,
                     sceneName.IsEmpty() ? "no \"physicscheapfilename\" in [physics]"
                                         : "the level has no physics");
        reportDefaults();
        return nullptr;
    }
    VoskString path;
    AppResolveDataPath(path, sceneName, "vehicle");

    // The physics scene, a fresh node for this car.
    PushTextureQuality(3);
    // Undoes the push on every way out of the function, early returns included. Because it lives
    // to the end of the function, the drawn car further down is loaded at the same texture
    // quality.
    struct PopQuality {
        ~PopQuality() { PopTextureQuality(); }
    } popQuality;
    NiPointer<NiNode> node;
    if (!GetGeometryCache()->Get(path.GetChars(), nullptr, "TrafficBox", node, "", false) || !node) {
        VoskLevelLog("Traffic car '%s': no \"TrafficBox\" in '%s'", carName, path.GetChars());
        reportDefaults();
        return nullptr;
    }
    // The node takes the car's place before the body is created from it; the update brings its
    // world transform in line with the new local one.
    node->SetTranslate(args.m_kPosition);
    node->SetRotate(args.m_kRotation);
    node->Update(0.0f, false);

    // The car over the node, its body and its force points.
    const char* nodeName = node->GetName() ? node->GetName() : "";
    // The text attached to the node is read as if it were an ini file, which is where the optional
    // [traffic] section with the force points comes from.
    CVoskRCPtr<CVoskIniFile> nodeIni = new CVoskIniFakeFile(VoskString(nodeName), GetNodeUserText(node));
    auto* car = dynamic_cast<CAICheapTrafficVehicle*>(
        NewObject(VoskString::Format("%s_%d", nodeName, static_cast<int>(GetInstanceCount()))));
    if (!car) {
        reportDefaults();
        return nullptr;
    }
    // A car that cannot be built is dropped (nothing else holds it yet).
    auto drop = [car]() { CVoskGameObjectHandle release(car); };
    car->m_uiSerial = GetInstanceCount();
    car->SetNode(node, 1);
    auto* physics = new CCheapPhysicalVehicle;
    car->SetPhysics(physics);
    // A second, typed pointer to the component just given to the car. It owns nothing: the car's
    // base deletes the component.
    car->m_pkCheapPhysics = physics;
    physics->Create(car, nodeIni.Get(), level, context.m_pkApplication, m_uiCollisionValue);
    CPhysicalObject* body = physics->GetPhysicalObject();
    if (!body) {
        VoskLevelLog("Traffic car '%s': no body could be made of '%s'", carName, path.GetChars());
        drop();
        reportDefaults();
        return nullptr;
    }
    // Distances of the force points ahead of and behind the origin, used when the node names none.
    // They have opposite signs so that the sideways forces of ComputeForces act as a couple.
    float front = 20.0f, rear = -20.0f;
    if (CVoskIniSection* traffic = nodeIni->FindSection("traffic")) {
        front = traffic->GetOrAddFloat("front", front);
        rear = traffic->GetOrAddFloat("rear", rear);
    }
    if (!std::isfinite(front) || !std::isfinite(rear)) {
        VoskLevelLog("Traffic car '%s': [traffic] front/rear are not numbers; 20 and -20 are used", carName);
        front = 20.0f;
        rear = -20.0f;
    }
    physics->SetForcePoints(front, rear);
    // The physics scene's own geometry is not drawn.
    const unsigned int children = node->GetArrayCount();
    for (unsigned int i = 0; i < children; ++i)
        node->DetachChildAt(i);

    // The drawn car.
    CAICheapTrafficVehicleArgs graphicsArgs(this);
    graphicsArgs.m_sCarName = args.m_sCarName;
    graphicsArgs.m_kTranslation = args.m_kPosition;
    graphicsArgs.m_kRotation = args.m_kRotation;
    // The three raw pointers from here are borrowed from smart pointers in args, which keep their
    // objects alive during the call below.
    graphicsArgs.m_pkSettings = args.m_spGraphicsSettings.Get();
    graphicsArgs.m_pkParentNode = args.m_spParentNode.Get();
    graphicsArgs.m_pkGeometryCache = args.m_spGeometryCache.Get();
    graphicsArgs.m_iRole = 4;
    graphicsArgs.m_iVertexPaintMode = 2;
    graphicsArgs.m_ucCacheColour = 0;
    graphicsArgs.m_ucNoWheelSettings = 1;
    // A copy, because the caller's context may have no level; in that case the type's own level
    // was used above, and the drawn car must be built in that same one.
    CVoskGameFrameContext build = context;
    build.m_pkLevel = level;
    CVoskGameObjectGraphicalVehicle* graphics =
        CVoskGameObjectGraphicalVehicleType::CreateFromLevel(build, graphicsArgs);
    if (!graphics) {
        VoskLevelLog("Traffic car '%s': no drawn car (graphics settings or parent node missing)", carName);
        drop();
        reportDefaults();
        return nullptr;
    }
    car->m_kGraphicalVehicle = graphics;
    graphics->SetOwner(car);
    // From here the car's node is the drawn car's root instead of the physics scene. PlaceAt and
    // Update move this node, and the body's transform is copied to it.
    car->SetNode(graphics->GetRootNode(), 1);
    car->RegisterNode(car->GetNode(), true);
    level->AddGameObject(graphics);
    graphics->SetParent(car);
    // Once this exists it holds the pending flags that count, and drawing goes through it; the
    // car's own flags and the rest of OnDrawn serve a car without one.
    car->m_spUpdateState = new CAICheapTrafficVehicleUpdateState(car, car, build);
    // The colour chosen now stays for good.
    graphics->m_ucColorSetsEnabled = 0;
    graphics->DisableShadows();

    // Geometry for the renderer, the engine sound, the collision bit.
    CollectGeometry(car->GetNode());
    car->m_sSoundName = args.m_sSoundName;
    // A car without a sound engine or a sound name is still complete. Its source stays empty,
    // which is why each later use tests it first.
    if (CSndEngine* engine = GetSoundEngine())
        if (!args.m_sSoundName.IsEmpty())
            car->m_spEngineSound = engine->CreateSource(args.m_sSoundName.GetChars(), true, 0);
    // Adds the traffic bit to the bits the body already has instead of replacing them.
    body->SetGroupBits(body->GetGroupBits() | m_uiCollisionFlagBit);

    // The settings file keeps the defaults its readers added.
    reportDefaults();
    return car;
}

// Safe to call again for the same level: a type already registered is returned as it is, and the
// flag bit and cache passed this time are ignored. Null means no level or a refused registration.
CAICheapTrafficVehicleType* RegisterCheapTrafficVehicleType(CVoskGameLevel* level, std::uint32_t flagBit,
                                                            CVoskNiGeometryCache* cache)
{
    if (!level)
        return nullptr;
    if (auto* type =
            dynamic_cast<CAICheapTrafficVehicleType*>(level->FindType(VoskString(kCheapTrafficTypeName))))
        return type;
    auto* type = new CAICheapTrafficVehicleType;
    // The bit is the cars' collision value too: bodies made with the same
    // value share a no-collision group, so the traffic cars pass through one
    // another but not through the track (whose bodies are made with 0).
    type->SetCollisionValue(flagBit);
    type->SetCollisionFlagBit(flagBit);
    if (cache)
        type->SetGeometryCache(cache);
    if (!level->RegisterGameObjectType(type))
        return nullptr;
    return type;
}

// ------------------------------------------------------------------ car

CAICheapTrafficVehicle::CAICheapTrafficVehicle(const VoskString& name, CVoskGameObjectType* type)
    : CVehicleBase(name, type)
{
    m_kSelf = this;
    // SetRegistration does nothing for a slot without an owner, so this has to be set before the
    // car can claim a target waypoint.
    m_kTarget.m_kOwner = this;
    // A new car stays idle until PlaceAt activates it.
    SetActive(false);
}

// The order matters. The update state was built with pointers to this car, so it goes first; the
// waypoints are released while the target slot still has its owner, since without one
// SetRegistration would return early and leave the car registered.
CAICheapTrafficVehicle::~CAICheapTrafficVehicle()
{
    m_spUpdateState.Release();
    UnregisterTrafficWaypoints();
    m_kTarget.m_kOwner.Reset();
    if (m_spEngineSound.IsValid())
        m_spEngineSound->Stop();
    m_spEngineSound.Release();
    // The entity deletes the physics component.
    m_pkCheapPhysics = nullptr;
}

CVoskGameObjectGraphicalVehicle* CAICheapTrafficVehicle::GetGraphicalVehicle() const
{
    return static_cast<CVoskGameObjectGraphicalVehicle*>(m_kGraphicalVehicle.Get());
}

void CAICheapTrafficVehicle::OnLevelFinalized()
{
    // Straight to the physics component: no entity fading or sleeping here.
    CVoskGameObject::OnLevelFinalized();
}

// The update state's flag wins when there is one. The setters write both copies, but the state can
// change its own, so the car's copy may be out of date.
bool CAICheapTrafficVehicle::IsSignalUpdatePending() const
{
    return m_spUpdateState.IsValid() ? m_spUpdateState->m_bSignalUpdatePending : m_bSignalUpdatePending;
}

bool CAICheapTrafficVehicle::IsNodeUpdatePending() const
{
    return m_spUpdateState.IsValid() ? m_spUpdateState->m_bNodeUpdatePending : m_bNodeUpdatePending;
}

void CAICheapTrafficVehicle::SetSignalUpdatePending(bool on)
{
    m_bSignalUpdatePending = on;
    if (m_spUpdateState.IsValid())
        m_spUpdateState->m_bSignalUpdatePending = on;
}

void CAICheapTrafficVehicle::SetNodeUpdatePending(bool on)
{
    m_bNodeUpdatePending = on;
    if (m_spUpdateState.IsValid())
        m_spUpdateState->m_bNodeUpdatePending = on;
}

// Clears the stuck time as well as the unseen time, so a car that keeps being seen does not build
// up stuck time while it waits.
void CAICheapTrafficVehicle::MarkSeen()
{
    m_bSeen = true;
    m_fUnseenTime = 0.0f;
    m_fStuckTime = 0.0f;
}

void CAICheapTrafficVehicle::UpdateTurnSignals()
{
    UpdateTurnSignals(GetLevel() ? GetLevel()->GetCurrentFrameContext() : CVoskGameFrameContext());
}

// Leaves the waypoints before the base class takes the car out, so that no waypoint goes on
// listing a car that is gone.
void CAICheapTrafficVehicle::OnRemovedFromLevel()
{
    UnregisterTrafficWaypoints();
    CVehicleBase::OnRemovedFromLevel();
}

// Moves a slot's registration from one waypoint to another; null only gives up the old one. The
// same waypoint again is a no-op, so a car is not registered twice through one slot.
void CAICheapTrafficVehicle::SetRegistration(CWaypointRegistration& slot, CVoskGameObjectWaypoint* waypoint)
{
    CVoskGameObject* owner = slot.m_kOwner.Get();
    if (!owner || waypoint == slot.m_pkWaypoint)
        return;
    if (slot.m_pkWaypoint)
        slot.m_pkWaypoint->UnregisterVehicle(owner);
    slot.m_pkWaypoint = waypoint;
    if (waypoint)
        waypoint->RegisterVehicle(owner);
}

// A car can be listed at two waypoints, the one it is on and the one it heads for, and both must
// let go of it. Calling this again with nothing registered does no harm.
void CAICheapTrafficVehicle::UnregisterTrafficWaypoints()
{
    if (m_pkCurrentWaypoint)
        m_pkCurrentWaypoint->UnregisterVehicle(this);
    m_pkCurrentWaypoint = nullptr;
    SetRegistration(m_kTarget, nullptr);
    // Without an owner the slot is forgotten as it is.
    m_kTarget.m_pkWaypoint = nullptr;
}

// Takes the local transform as the world transform, which is right only while the parent adds no
// transform of its own. The bound moves along without being recomputed: a move from x = 0 to x =
// 10 takes a centre at x = 1 to x = 11. Children are not touched; they wait for the pending node
// update.
void CAICheapTrafficVehicle::CopyLocalToWorld(NiAVObject* node)
{
    if (!node)
        return;
    const NiPoint3 before = node->GetWorldTranslate();
    node->SetWorldTransform(node->GetLocalTransform());
    NiBound bound = node->GetWorldBound();
    bound.SetCenter(bound.GetCenter() + (node->GetWorldTranslate() - before));
    node->SetWorldBound(bound);
}

// Puts a new or parked car on the road at rest, facing lookAt. Timers, signals, inputs and
// velocities start afresh, so nothing from an earlier trip carries over. The waypoint is not
// chosen here; the first Update finds it.
void CAICheapTrafficVehicle::PlaceAt(const NiPoint3& position, const NiPoint3& lookAt)
{
    NiAVObject* node = GetNode();
    if (node) {
        // A look-at point on the position (or straight above it) gives no
        // heading: the car keeps the one it had.
        // The right axis is normalised so that the frame stays orthonormal
        // on a climbing or falling road.
        const NiPoint3 f = CheapTrafficUnit(lookAt - position);
        const NiPoint3 r = CheapTrafficUnit(NiPoint3(f.y, -f.x, 0.0f));
        if (r.Length() > 0.0f) {
            const NiPoint3 u = r.Cross(f);
            // The columns are right, forward and up, the same layout Drive reads back. Looking
            // along +y gives f = (0, 1, 0), r = (1, 0, 0) and u = (0, 0, 1), which is the
            // identity.
            node->SetRotate(NiMatrix3(r.x, f.x, u.x, r.y, f.y, u.y, r.z, f.z, u.z));
        }
        node->SetTranslate(position);
        // The body takes over the node's transform, so rotation and position have to be set before
        // this.
        if (GetPhysics())
            GetPhysics()->BeamToNode();
        CopyLocalToWorld(node);
        SetNodeUpdatePending(true);
        node->SetAppCulled(false);
    }
    if (GetPhysics())
        GetPhysics()->SetCollisionEnabled(true);
    m_bCollisionsOn = true;
    if (node)
        SetNode(node, 1);
    if (m_spEngineSound.IsValid())
        m_spEngineSound->Play(true);
    m_bOnRoad = true;
    m_bLaneLost = false;
    m_bSeen = false;
    m_fUnseenTime = 0.0f;
    m_fStuckTime = 0.0f;
    m_iTurnSignal = SIGNAL_NONE;
    m_kAimPoint = NiPoint3(0, 0, 0);
    m_fBlinkStart = -1.0f;
    m_fThrottle = 0.0f;
    m_fSteering = 0.0f;
    m_kPosition = position;
    m_kVelocity = NiPoint3(0, 0, 0);
    m_kLocalVelocity = NiPoint3(0, 0, 0);
    if (node)
        m_kRotation = node->GetRotate();
    SetActive(true);
}

// Counterpart of PlaceAt: hides the car, silences it and takes it out of collision, but keeps
// every part for the next trip.
void CAICheapTrafficVehicle::Park()
{
    NiAVObject* node = GetNode();
    if (node) {
        SetNode(node, 0);
        node->SetAppCulled(true);
    }
    if (m_pkCheapPhysics) {
        // No push is left on a parked body.
        if (CPhysicalObject* body = m_pkCheapPhysics->GetPhysicalObject())
            for (std::uint32_t i = 0; i < body->GetActuatorCount(); ++i)
                body->SetPointForce(NiPoint3(0, 0, 0), static_cast<std::int32_t>(i));
        m_pkCheapPhysics->SetCollisionEnabled(false);
    }
    m_bCollisionsOn = false;
    if (m_spEngineSound.IsValid())
        m_spEngineSound->Stop();
    m_bOnRoad = false;
    // -1 means no side chosen, so after the next PlaceAt the car picks the lane side nearest to
    // its new position.
    m_iLaneSide = -1;
    // A parked car must not go on occupying waypoints that moving cars want to use.
    UnregisterTrafficWaypoints();
    SetActive(false);
}

// Each step uses the results of the ones before it: the waypoint search needs the fetched
// position, Drive needs the target found by that search, and Step needs the throttle and steering
// Drive sets.
void CAICheapTrafficVehicle::Update(const CVoskGameFrameContext& context)
{
    if (m_spUpdateState.IsValid())
        m_spUpdateState->Update(context);
    CVoskGameObject::Update(context);
    CVoskGameLevel* level = GetLevel();
    // A negative, infinite or NaN frame time counts as 0, so the unseen and stuck timers cannot
    // run backwards or be spoiled for good.
    const float dt = std::isfinite(context.m_fDelta) && context.m_fDelta > 0.0f ? context.m_fDelta : 0.0f;
    // Kept from before the search, so that the stuck test below can tell whether the car reached
    // another waypoint in this update.
    CVoskGameObjectWaypoint* remembered = m_pkCurrentWaypoint;
    if (level && level->IsPhysicsEnabled())
        FetchPhysicsState();
    UpdateTrafficWaypoints(level);
    // Stuck: standing on the same waypoint. A car that moves counts as not
    // stuck even while it is still short of its next waypoint (a car placed
    // from standstill needs seconds to pass a waypoint far apart from the next).
    const bool standing = m_kVelocity.Length() < kStandingSpeed;
    // Either moving or changing waypoint sets the time back to 0. Two null waypoints compare
    // equal, so a standing car that finds no waypoint also counts as stuck.
    m_fStuckTime = m_pkCurrentWaypoint == remembered && standing ? m_fStuckTime + dt : 0.0f;
    m_fUnseenTime += dt;
    UpdateSound(context);
    if (m_bCollisionsOn && m_pkCheapPhysics)
        if (CPhysicalObject* body = m_pkCheapPhysics->GetPhysicalObject())
            if (NiAVObject* node = GetNode()) {
                body->RefreshTransform();
                node->SetTranslate(body->GetPosition());
                node->SetRotate(body->GetRotation());
                CopyLocalToWorld(node);
                // Only the top node has been moved so far; this asks for its children to be
                // brought along when the car is drawn.
                SetNodeUpdatePending(true);
            }
    Drive(context);
    if (m_pkCheapPhysics)
        m_pkCheapPhysics->Step(context, m_fThrottle, m_fSteering);
    if (CVoskGameLevelVizMgr* viz = GetVizMgr()) {
        viz->NotifyObjectMoved(this);
        if (CVoskGameObjectGraphicalVehicle* graphics = GetGraphicalVehicle())
            viz->NotifyObjectMoved(graphics);
    }
}

// A car off the road is never visible. Otherwise the update state decides; without one the car is
// taken as drawn and its pending work is done at once.
bool CAICheapTrafficVehicle::TestVisibility(NiAVObject* node, NiCamera* camera)
{
    if (!m_bOnRoad)
        return false;
    if (m_spUpdateState.IsValid())
        return m_spUpdateState->OnVisible(node, camera);
    OnDrawn(GetLevel() ? GetLevel()->GetCurrentFrameContext() : CVoskGameFrameContext());
    return true;
}

void CAICheapTrafficVehicle::OnDrawn(const CVoskGameFrameContext& context)
{
    if (m_spUpdateState.IsValid()) {
        m_spUpdateState->SetFrame(context.m_fTime, context.m_fDelta);
        m_spUpdateState->UpdateVisible(GetNode(), nullptr);
        return;
    }
    MarkSeen();
    if (m_bSignalUpdatePending) {
        // Comes before the lights are applied, so that the indicator states requested here already
        // show in this frame.
        UpdateTurnSignals(context);
        m_bSignalUpdatePending = false;
    }
    if (CVoskGameObjectGraphicalVehicle* graphics = GetGraphicalVehicle()) {
        bool decided = true;
        // A state of -1 is one that nobody has requested yet. The lights are applied only when
        // every one has a request, so a car drawn before its first Drive does not apply a
        // half-filled set.
        for (std::int32_t i = 0; i < VLS_COUNT; ++i)
            decided = decided && graphics->GetRequestedLightState(i) != -1;
        if (decided)
            graphics->ApplyLightStates();
    }
    if (m_bNodeUpdatePending) {
        // Moving the whole subtree is left until the car is drawn, which spares that work for cars
        // out of view.
        if (NiAVObject* node = GetNode())
            node->UpdateDownward(-1.0f, true);
        m_bNodeUpdatePending = false;
    }
}

// Finds the waypoint the car is on, then the one to head for, and keeps the registrations in step
// with both. It relies on m_kPosition being fresh and does nothing while collisions are off, as on
// a parked car.
void CAICheapTrafficVehicle::UpdateTrafficWaypoints(CVoskGameLevel* level)
{
    if (!m_bCollisionsOn)
        return;
    CVoskWaypointSystem* system = level ? level->GetWaypointSystem() : nullptr;
    if (!system || system->GetCount() == 0)
        return;
    const NiPoint3 p = m_kPosition;
    CVoskGameObjectWaypoint* w = nullptr;
    if (!m_pkCurrentWaypoint && m_iLaneSide < 0) {
        CVoskGameObjectWaypoint* w0 = system->FindNearestWaypointAll(p, 0);
        CVoskGameObjectWaypoint* w1 = system->FindNearestWaypointAll(p, 1);
        // The nearer side wins and a tie goes to side 1: with both at distance 10, "<=" picks w1.
        // Once chosen, the side stays until Park clears it.
        if (w1 && (!w0 || (p - w1->m_kPosition).Length() <= (p - w0->m_kPosition).Length())) {
            m_iLaneSide = 1;
            w = w1;
        } else {
            m_iLaneSide = 0;
            w = w0;
        }
    } else if (!m_pkCurrentWaypoint) {
        w = system->FindNearestWaypointAll(p, m_iLaneSide);
    } else {
        // With a known waypoint the search starts from it and keeps to the car's side, instead of
        // going through all waypoints again.
        w = system->FindNearestWaypoint(p, m_pkCurrentWaypoint, m_iLaneSide);
    }
    // No lane of its side here: no search of a side that does not exist.
    m_bLaneLost = w == nullptr;
    CVoskGameObjectWaypoint* t = m_kTarget.m_pkWaypoint;
    // A new target is chosen when the car reaches another waypoint or has no target. The second
    // case makes a car whose target was refused try again in every update.
    if (w != m_pkCurrentWaypoint || !t) {
        SetRegistration(m_kTarget, nullptr);
        if (m_pkCurrentWaypoint != w) {
            if (m_pkCurrentWaypoint)
                m_pkCurrentWaypoint->UnregisterVehicle(this);
            m_pkCurrentWaypoint = w;
            if (w)
                w->RegisterVehicle(this);
        }
        t = w ? w->SelectNextWaypoint(m_aiLinkOrder, this, 1) : nullptr;
    }
    // Checked in every update, also for a target kept from before. Losing it leaves Drive without
    // a target, so the speed limit becomes 0 and the car brakes until a waypoint is free.
    if (t && !t->IsAvailableFor(this))
        t = nullptr;
    SetRegistration(m_kTarget, t);
}

// Looks up to count waypoints past the target and returns the speed the car may drive, the lowest
// that any of them allows. It also leaves a smoothed point ahead in m_kAimPoint, which the turn
// signals use; Drive steers by a point of its own.
float CAICheapTrafficVehicle::PlanAhead(CVoskGameObjectWaypoint* target, std::int32_t count,
                                        const NiPoint3& position, const NiPoint3& forward)
{
    float limit = kDefaultLimit;
    if (!target)
        return limit;
    CVoskGameObjectWaypoint* c = target->SelectNextWaypoint(m_aiLinkOrder, this, 1);
    NiPoint3 sum = target->m_kPosition;
    float weights = 1.0f;
    float w = 1.0f;
    NiPoint3 previousPoint = position;
    NiPoint3 previousDirection = forward;
    bool straight = true;
    std::int32_t straightCount = 0;
    for (std::int32_t i = 0; i < count && c; ++i) {
        CVoskGameObjectWaypoint* c2 = c->SelectNextWaypoint(m_aiLinkOrder, this, 1);
        const float radius = std::max(0.0f, c->m_fNextRadius);
        // A waypoint with nothing after it allows a corner speed of 0, so the limit drops toward
        // the end of a road. Putting 0 first in std::max also turns a NaN radius into 0.
        const float corner = c2 ? 0.2f * std::sqrt(radius) : 0.0f;
        const float distance = (c->m_kPosition - target->m_kPosition).Length();
        // Lets the speed grow with the distance in which it can still be shed. Radius 100 gives a
        // corner speed of 2; at distance 50 that makes 0.7 x sqrt(4 + 100), about 7.1. Distance is
        // measured from the target, not from the car.
        const float v = 0.7f * std::sqrt(corner * corner + 2.0f * distance);
        if (std::isfinite(v))
            limit = std::min(limit, v);
        // The target and the first waypoint after it weigh 1, later ones 0.8, 0.64 and so on, so
        // near points dominate. With four waypoints the weights add up to 3.952, by which the sum
        // is divided at the end.
        sum += c->m_kPosition * w;
        weights += w;
        w *= 0.8f;
        if (straight) {
            const NiPoint3 direction = CheapTrafficUnit(c->m_kPosition - previousPoint);
            // 0.98 allows a bend of about 11 degrees per step. The first step is measured from the
            // car's own heading, and a single sharper bend ends the count.
            if (direction.Dot(previousDirection) >= 0.98f)
                ++straightCount;
            else
                straight = false;
            previousPoint = c->m_kPosition;
            previousDirection = direction;
        }
        c = c2;
    }
    m_kAimPoint = sum * (1.0f / weights);
    // Four straight steps in a row replace the computed limit altogether. Drive passes a count of
    // 4, so all four waypoints must exist and line up.
    return straightCount >= 4 ? kStraightSpeed : limit;
}

// Chooses the lights, throttle and steering for this frame without moving anything; Step applies
// the result. Without a target the limit stays 0, which brakes a rolling car to a halt.
void CAICheapTrafficVehicle::Drive(const CVoskGameFrameContext& context)
{
    CVoskGameObjectGraphicalVehicle* graphics = GetGraphicalVehicle();
    bool night = false;
    if (auto* race = dynamic_cast<CRaceGameLevel*>(GetLevel()))
        night = race->GetTimeOfDay() && race->GetTimeOfDay()->IsNightTime();
    const std::int32_t lit = night || IsDayLightCar() ? 1 : 0;
    if (graphics) {
        graphics->SetRequestedLightState(VLS_SIREN, 0);
        graphics->SetRequestedLightState(VLS_HEAD, lit);
        graphics->SetRequestedLightState(VLS_REAR, lit);
        graphics->SetRequestedLightState(VLS_REVERSE, 0);
        // Both indicators start off. If the signal update is pending, UpdateTurnSignals sets them
        // when the car is drawn; without a target they stay off.
        graphics->SetRequestedLightState(VLS_INDICATOR_LEFT, 0);
        graphics->SetRequestedLightState(VLS_INDICATOR_RIGHT, 0);
    }
    (void)context;
    float throttle = 0.0f, steering = 0.0f, limit = 0.0f;
    CVoskGameObjectWaypoint* target = m_kTarget.m_pkWaypoint;
    if (!target) {
        SetSignalUpdatePending(false);
    } else {
        NiPoint3 aim = target->m_kPosition;
        // Aiming halfway between the target and the next waypoint makes the car round off bends: a
        // target at y = 20 and a next one at y = 40 give an aim at y = 30.
        if (CVoskGameObjectWaypoint* next = target->SelectNextWaypoint(m_aiLinkOrder, this, 1))
            aim = (target->m_kPosition + next->m_kPosition) * 0.5f;
        const NiPoint3 d = CheapTrafficUnit(aim - m_kPosition);
        NiPoint3 right, forward;
        m_kRotation.GetColumn(0, right);
        m_kRotation.GetColumn(1, forward);
        limit = PlanAhead(target, 4, m_kPosition, forward);
        SetSignalUpdatePending(true);
        // Positive is left. A car facing +y with its aim ahead and to the right at 45 degrees has
        // right.Dot(d) = 0.71, so it steers -0.71.
        const float side = -right.Dot(d);
        steering = side;
        // With the aim behind, side shrinks toward 0 just when the largest turn is needed, so full
        // lock is used instead.
        if (forward.Dot(d) < 0.0f)
            steering = side >= 0.0f ? 1.0f : -1.0f;
    }
    limit = std::min(limit, m_fTargetSpeed);
    const float speed = m_kLocalVelocity.y;
    // Proportional to the missing speed and eased for high limits: limit 10 at speed 4 gives 6 /
    // 11, about 0.55. The added 1 avoids dividing by zero when the limit is 0.
    throttle = CheapTrafficClamp((limit - speed) / (std::fabs(limit) + 1.0f), -1.0f, 1.0f);
    m_fThrottle = throttle;
    m_fSteering = CheapTrafficClamp(steering, -1.0f, 1.0f);
    // The threshold just above 0 lights the brake lights also when the car has reached its limit
    // and merely holds its speed.
    if (graphics)
        graphics->SetRequestedLightState(VLS_BRAKE, throttle < 0.01f ? 1 : 0);
}

// Compares the direction of travel with the direction to PlanAhead's aim point and signals when
// they differ by more than about 11 degrees.
void CAICheapTrafficVehicle::UpdateTurnSignals(const CVoskGameFrameContext& context)
{
    const NiPoint3 v = CheapTrafficUnit(m_kVelocity);
    const NiPoint3 a = CheapTrafficUnit(m_kAimPoint - m_kPosition);
    std::int32_t signal = SIGNAL_NONE;
    // The sign of the flat cross product tells the side: travelling along +y with the aim toward
    // +x gives 1, which is right.
    if (v.Dot(a) < 0.98f)
        signal = a.x * v.y - a.y * v.x >= 0.0f ? SIGNAL_RIGHT : SIGNAL_LEFT;
    if (signal != m_iTurnSignal) {
        m_iTurnSignal = signal;
        // The blink starts again at each new signal, also on a change from left to right, so a new
        // signal begins with its lit half.
        if (signal != SIGNAL_NONE)
            m_fBlinkStart = context.m_fTime;
    }
    CVoskGameObjectGraphicalVehicle* graphics = GetGraphicalVehicle();
    if (!graphics)
        return;
    std::int32_t left = 0, right = 0;
    if (m_iTurnSignal != SIGNAL_NONE) {
        const double hundredths = (static_cast<double>(context.m_fTime) - m_fBlinkStart) * 100.0;
        const std::int64_t phase = std::isfinite(hundredths) ? static_cast<std::int64_t>(hundredths) : 0;
        // Lit for 40 hundredths, dark for the next 40. An age of 0.5 gives phase 50 and is dark;
        // 1.0 gives 100, which wraps to 20 and is lit. Adding 80 keeps the remainder positive if
        // the time lies before the start.
        const std::int32_t on = ((phase % 80) + 80) % 80 < 40 ? 1 : 0;
        (m_iTurnSignal == SIGNAL_LEFT ? left : right) = on;
    }
    graphics->SetRequestedLightState(VLS_INDICATOR_LEFT, left);
    graphics->SetRequestedLightState(VLS_INDICATOR_RIGHT, right);
}

void CAICheapTrafficVehicle::UpdateSound(const CVoskGameFrameContext&)
{
    CSndSource* sound = m_spEngineSound.Get();
    if (!sound)
        return;
    // Sources take (x, y, z) in physics units like every other sound.
    const NiPoint3 p = m_kPosition * (1.0f / SceneScaleOf(GetLevel()));
    const float position[3] = {p.x, p.y, p.z};
    sound->SetPosition(position);
    const float still[3] = {0.0f, 0.0f, 0.0f};
    // The source is reported as standing still; the car's speed is heard only through the pitch
    // set below.
    sound->SetVelocity(still);
    if (m_fTargetSpeed != 0.0f) {
        // Pitch is 1 at rest and 2 at the target speed, so half the target speed gives 1.5. The
        // test above keeps a target speed of 0 out of the division.
        const float pitch = m_kVelocity.Length() / m_fTargetSpeed + 1.0f;
        if (std::isfinite(pitch))
            sound->SetPitch(pitch);
    }
}
