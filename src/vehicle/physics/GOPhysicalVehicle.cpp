// The vehicle physics component (see GOPhysicalVehicle.h).
#include "vehicle/physics/GOPhysicalVehicle.h"

#include "app/frame/AppDataPath.h"
#include "engine/scene/NiAVObject.h"
#include "foundation/VoskCreator.h"
#include "foundation/VoskIniFile.h"
#include "level/VoskGameLevel.h"
#include "level/VoskGameObject.h"
#include "level/VoskLevelLog.h"
#include "physics/GlobalPhysicsOptions.h"
#include "physics/PhysicalWorldManager.h"
#include "vehicle/physics/ControlWeightsRecord.h"
#include "vehicle/physics/GlowableObject.h"
#include "vehicle/physics/PhysicalRealWheelController.h"
#include "vehicle/physics/PhysicalVehicle.h"
#include "vehicle/physics/PhysicalVehicleTemplate.h"
#include "vehicle/physics/PhysicsDataLibrary.h"
#include "vehicle/physics/VehicleDriveTrain.h"

#include <algorithm>

#include <cmath>

namespace {

// Shared by all cars and only ever counted up here, so wheel names do not repeat: the first car
// gets wheel0 to wheel3, the next starts at wheel4.
std::int32_t s_iWheelCounter = 0;
// Collects the group bits of every car created until ResetVehicleGroupMask clears it.
std::uint32_t s_uiVehicleGroupMask = 0;
// The creator every world gets for vehicles; it lives for the whole run, the
// worlds only point at it.
CCommonCreator<CPhysicalObject, CPhysicalVehicle> s_kVehicleCreator{VoskString("VehicleObject")};
// Radius (game units) of a wheel whose car has no usable value.
constexpr float kBuiltInWheelRadius = 5.5f;

} // namespace

CGOPhysicalVehicle::CGOPhysicalVehicle()
{
    for (NiPoint3& p : m_akWheelPositions)
        p = NiPoint3(0, 0, 0);
}

CGOPhysicalVehicle::~CGOPhysicalVehicle() = default;

// Must come before CreatePhysicalVehicle, which uses both values to find the car's file and the
// level to pick the template inside the set.
void CGOPhysicalVehicle::SetCar(const VoskString& carName, std::int32_t level)
{
    m_kCarName = carName;
    m_iLevel = level;
}

// Null while nothing is built or when the object is of another kind, so the callers test the
// result before using it.
CPhysicalVehicle* CGOPhysicalVehicle::GetVehicle() const
{
    return dynamic_cast<CPhysicalVehicle*>(m_pkPhysicalObject);
}

// CreatePhysicalVehicle deletes the template once the car is built, so this gives null outside
// that call.
CPhysicalVehicleTemplate* CGOPhysicalVehicle::GetVehicleTemplate() const
{
    return dynamic_cast<CPhysicalVehicleTemplate*>(m_pkTemplate);
}

// The answer says whether the file has a physics section, not whether it names a set: true can
// come with an empty name, so callers test both. A car "roadster" with number 2 is looked up in
// "roadster_2.ini".
bool CGOPhysicalVehicle::ReadPhysicsTemplateName(VoskString& out, const VoskString& carName,
                                                 std::int32_t carNumber)
{
    out = VoskString();
    CVoskRCPtr<CVoskIniFile> file;
    OpenIniFile(file, VoskString::Format("%s_%d.ini", carName.GetChars(), static_cast<int>(carNumber)),
                "Vehicle");
    const CVoskIniSection* physics = file.IsValid() ? file->FindSection("physics") : nullptr;
    if (!physics)
        return false;
    out = physics->GetString("physicstemplatename", "");
    return true;
}

// Reads the file numbered 0 whatever the car's level, and falls back to the car's own name when
// that file gives no set.
VoskString CGOPhysicalVehicle::PhysicsTemplateSectionOf(const VoskString& carName)
{
    VoskString section;
    if (!ReadPhysicsTemplateName(section, carName, 0) || section.IsEmpty())
        section = carName;
    return section;
}

// A set may have gaps, so the index being in range is not enough and the template itself must
// exist. With three templates, levels 0 to 2 can pass and 3 cannot.
bool CGOPhysicalVehicle::IsValidLevel(const char* setName, std::int32_t level)
{
    CPhysicsDataSet* set = CPhysicsDataLibrary::GetOrCreate()->FindSet(setName);
    return set && level >= 0 && static_cast<std::uint32_t>(level) < set->GetTemplateCount() &&
           set->GetTemplate(level) != nullptr;
}

std::uint32_t CGOPhysicalVehicle::GetVehicleGroupMask() { return s_uiVehicleGroupMask; }
void CGOPhysicalVehicle::ResetVehicleGroupMask() { s_uiVehicleGroupMask = 0; }
std::int32_t CGOPhysicalVehicle::GetWheelCounter() { return s_iWheelCounter; }

void CGOPhysicalVehicle::RegisterVehicleCreator(CPhysicalWorldManager* world)
{
    // The vehicle library's glowable objects go with its types.
    CGlowableObject::InstallFactory();
    // CreatePhysicalObject comes here for every car, and the lookup keeps the one shared creator
    // from being registered twice in the same world.
    if (world && !world->FindCreator("VehicleObject"))
        world->RegisterCreator(&s_kVehicleCreator);
}

void CGOPhysicalVehicle::ApplyBuiltInValues()
{
    if (CPhysicalVehicleTemplate* t = GetVehicleTemplate())
        t->ApplyBuiltInValues();
}

// The order matters: the template is made first, then the settings and tuning fill it, then the
// wheels are set up from it, and only then is the car built. The owner is stored at the start
// because the wheel names and the starting place depend on it.
void CGOPhysicalVehicle::CreatePhysicalVehicle(CVoskGameObject* owner, CVoskIniFile* ini,
                                               CVoskGameLevel* level, CApplication* extra,
                                               std::uint32_t flags)
{
    m_pkOwner = owner;
    // Drops a template left from before; on a null pointer this does nothing.
    delete m_pkTemplate;
    auto* t = new CPhysicalVehicleTemplate;
    m_pkTemplate = t;
    ReadSettings(owner, ini, level, extra, flags);

    CPhysicalWorldManager* world = level ? level->GetPhysicsWorld() : nullptr;
    if (world) {
        CPhysicalMaterial* body = world->FindMaterial(VoskString("vehicle_body"));
        // A world without a material for car bodies falls back to its default one.
        t->m_pkMaterial = body ? body : world->FindMaterial(VoskString("DefaultMaterial"));
    }
    // The low eleven bits are left out: flags of 0x1803 add 0x1800. Bits are only added, so the
    // mask covers all cars so far.
    s_uiVehicleGroupMask |= flags & ~0x7FFu;

    // The tuning: the car's parameter set when its file names one that has
    // this level, else the built-in values.
    VoskString setName;
    float wheelRadius = kBuiltInWheelRadius;
    // The level doubles as the number in the car's file name. A car without a named set skips the
    // whole block and takes the built-in radius without a log line.
    const bool named = ReadPhysicsTemplateName(setName, m_kCarName, m_iLevel) && !setName.IsEmpty();
    bool copied = false;
    if (named) {
        CPhysicsDataSet* set = CPhysicsDataLibrary::GetOrCreate()->FindSet(setName.GetChars());
        if (set && IsValidLevel(setName.GetChars(), m_iLevel))
            copied = CPhysicalVehicleTemplate::CopyVehicleData(t, set->GetTemplate(m_iLevel));
        // The radius is read separately from the copy, so an unknown set gives 0 here and is
        // caught by the test below. That test is written as a negation so that a value that is not
        // a number fails it as well.
        wheelRadius = set ? set->GetValue(m_iLevel, "WHEELDATA", "WheelRadius", 0.0f) : 0.0f;
        // A wheel without a size would divide the wheel spin by zero.
        if (!(wheelRadius > 0.0f) || !std::isfinite(wheelRadius)) {
            VoskLevelLog("Car '%s' level %d: set '%s' gives no usable WheelRadius; %g is used",
                         m_kCarName.GetChars(), static_cast<int>(m_iLevel), setName.GetChars(),
                         static_cast<double>(kBuiltInWheelRadius));
            wheelRadius = kBuiltInWheelRadius;
        }
    }
    // Also reached when a set was named but does not exist, lacks this level or could not be
    // copied.
    if (!copied)
        ApplyBuiltInValues();

    // Comes after the tuning because the wheels take their collision group and rotation from the
    // car's template.
    SetupWheels(level, wheelRadius);
    CreatePhysicalObject(level);
    delete m_pkTemplate;
    // Cleared so that GetVehicleTemplate gives null from here on and the next creation does not
    // delete the same template again.
    m_pkTemplate = nullptr;
}

void CGOPhysicalVehicle::SetupWheels(CVoskGameLevel* level, float wheelRadius)
{
    CPhysicalVehicleTemplate* t = GetVehicleTemplate();
    if (!t)
        return;
    for (std::int32_t i = 0; i < 4; ++i) {
        CPhysicalObjectTemplate& wheel = t->m_akWheelTemplates[i];
        // The wheel keeps the car's group and gains one bit: a car in group 0x1 has wheels in 0x3.
        wheel.SetCollisionGroup(t->m_iCollisionGroup | 0x2);
        wheel.m_pfnCollision = nullptr;
        wheel.m_pkOwner = nullptr;
        SetupWheelTemplate(level, i, wheelRadius);
    }
    // Each position goes to the wheel its signs name (y forward); a later one
    // with the same signs overwrites an earlier one.
    for (const NiPoint3& p : m_akWheelPositions) {
        // A position with x -8 and y 12 gives 0, left front; x 8 and y -12 gives 1 + 2 = 3, right
        // rear. Zero counts as right for x and as front for y.
        const int wheel = (p.x < 0.0f ? 0 : 1) + (p.y >= 0.0f ? 0 : 2);
        t->m_akWheelPositions[wheel] = p;
    }
}

// Uses the template without a test, so the caller must have checked it, keep the index within 0 to
// 3 and pass a radius above zero.
void CGOPhysicalVehicle::SetupWheelTemplate(CVoskGameLevel* level, std::int32_t wheel, float wheelRadius)
{
    CPhysicalVehicleTemplate* t = GetVehicleTemplate();
    CPhysicalObjectTemplate& w = t->m_akWheelTemplates[wheel];
    // The name uses the number before the increment and the material the one after it, so "wheel4"
    // goes with a material ending in "Wheel5".
    const std::int32_t n = s_iWheelCounter++;
    w.m_kName = VoskString::Format("wheel%d", static_cast<int>(n));
    w.m_kKitName = w.m_kName;
    CPhysicalWorldManager* world = level ? level->GetPhysicsWorld() : nullptr;
    const char* owner = m_pkOwner ? m_pkOwner->GetName().GetChars() : "";
    if (world)
        w.m_pkMaterial = world->CreateMaterial(
            VoskString::Format("Mat_Vehicle%sWheel%d", owner, static_cast<int>(n + 1)), 1.0f, 0.1f);
    w.m_bIsBall = true;
    w.m_fBallRadius = wheelRadius;
    // The mass, inertia and damping here are the same for every car and wheel; only the radius
    // comes from the car's set.
    w.m_fMass = 150.0f;
    w.m_iInertiaMode = 1;
    w.m_kInertia = NiPoint3(0.35f, 0.35f, 0.35f);
    w.m_fLinearDamping = 0.05f;
    w.m_kRotationDamping = NiPoint3(0.6f, 0.6f, 0.6f);
    w.m_bCollisionDetection = true;
    w.m_kRotation = t->m_kRotation;
}

void CGOPhysicalVehicle::CreatePhysicalObject(CVoskGameLevel* level)
{
    CPhysicalWorldManager* world = level ? level->GetPhysicsWorld() : nullptr;
    CPhysicalVehicleTemplate* t = GetVehicleTemplate();
    // A car that is already built is kept, so calling again does not replace it.
    if (!world || !t || m_pkPhysicalObject)
        return;
    // Has to come before AddObject, which is asked for the object by the creator's name.
    RegisterVehicleCreator(world);
    NiAVObject* node = m_pkOwner ? m_pkOwner->GetNode() : nullptr;
    const NiPoint3 at = node ? node->GetTranslate() : NiPoint3(0, 0, 0);
    auto* vehicle = dynamic_cast<CPhysicalVehicle*>(world->AddObject("VehicleObject"));
    if (!vehicle) {
        VoskLevelLog("Vehicle '%s': the world has no vehicle creator", m_kCarName.GetChars());
        return;
    }
    // From here the object is this method's to look after: a failed build deletes it, and a good
    // one is stored in the component.
    world->ReleaseObject(vehicle);
    if (!vehicle->BuildFromTemplate(*t, at)) {
        VoskLevelLog("Vehicle '%s' could not be built", m_kCarName.GetChars());
        delete vehicle;
        return;
    }
    vehicle->SetOwner(m_pkOwner);
    // Wheel bodies answer for the car too (triggers and contacts ask the owner).
    if (auto* real = dynamic_cast<CPhysicalRealWheelController*>(vehicle->GetCarSystem()))
        for (std::int32_t i = 0; i < real->GetWheelCount(); ++i)
            if (CPhysicalObject* wheel = real->GetWheelObject(i))
                wheel->SetOwner(m_pkOwner);
    // Stored only after the build has succeeded, so GetVehicle does not hand out a half-built car.
    m_pkPhysicalObject = vehicle;
    // The build was given a position only; this adds the node's rotation. It must follow the
    // assignment above, because it works on the stored object.
    BeamToNode();
}

void CGOPhysicalVehicle::Drive(const SVehicleControls& controls, float dt)
{
    if (CPhysicalVehicle* vehicle = GetVehicle()) {
        vehicle->UpdateDriving(controls, dt);
        vehicle->ApplyContributedForces(&dt);
    }
}

// Translates the record field by field; the control factor becomes the clutch, and the steering
// assist is not passed on. Apart from the second axis, the values are not clamped again, so they
// must arrive in range.
void CGOPhysicalVehicle::ApplyControlRecord(const ControlWeightsRecord& record, float dt)
{
    CPhysicalVehicle* vehicle = GetVehicle();
    if (!vehicle)
        return;
    SVehicleControls controls;
    controls.m_fSteering = record.m_fSteering;
    controls.m_fThrottle = record.m_fThrottle;
    controls.m_fClutch = record.m_fControlFactor;
    controls.m_iGear = record.m_iGear;
    controls.m_fTurbo = record.m_fTurboAmount;
    // Any nonzero value counts as pulled and is passed on as exactly 1.
    controls.m_ucHandbrake = record.m_uiHandbrake ? 1 : 0;
    for (int i = 0; i < 4; ++i) {
        controls.m_afBrake[i] = record.m_afBrake[i];
        controls.m_afDriveShare[i] = record.m_afDrive[i];
    }
    if (CVehicleDriveTrain* train = vehicle->GetDriveTrain()) {
        // The axis bends the engine's torque around 1: with a factor of 0.2, an axis of 0.5 gives
        // 1.1 and -1 gives 0.8. A factor above 1 could push the result below zero, hence the
        // floor; a result that is not finite leaves the torque unscaled.
        const float scale = 1.0f + GlobalPhysicsOptions::GetInstance().m_fSecondAxisTorqueFactor *
                                       std::clamp(record.m_fSecondAxis, -1.0f, 1.0f);
        train->SetTorqueScale(std::isfinite(scale) ? std::max(scale, 0.0f) : 1.0f);
    }
    // Comes last so that the torque scale set above already holds for this step.
    Drive(controls, dt);
}

// A car that exists but is switched off also answers false.
bool CGOPhysicalVehicle::HasBody() const
{
    CPhysicalVehicle* vehicle = GetVehicle();
    return vehicle && vehicle->IsEnabled();
}

// Makes no call to ApplyContributedForces, which Drive does after its update.
void CGOPhysicalVehicle::DriveSimple(const SVehicleControlsSimple& controls, float dt)
{
    if (CPhysicalVehicle* vehicle = GetVehicle())
        vehicle->UpdateDrivingSimple(controls, dt);
}

// Carries the body's place to the scene node, the opposite way to BeamToNode. A disabled car
// leaves the node where it is.
void CGOPhysicalVehicle::SyncNode()
{
    CPhysicalVehicle* vehicle = GetVehicle();
    NiAVObject* node = m_pkOwner ? m_pkOwner->GetNode() : nullptr;
    if (!vehicle || !node || !vehicle->IsEnabled())
        return;
    // Refreshed first, so that the position and rotation read next belong to the same moment.
    vehicle->RefreshTransform();
    node->SetTranslate(vehicle->GetPosition());
    node->SetRotate(vehicle->GetRotation());
}

// Works for a disabled car too, since only the object and the node are required.
void CGOPhysicalVehicle::BeamToNode()
{
    NiAVObject* node = m_pkOwner ? m_pkOwner->GetNode() : nullptr;
    if (m_pkPhysicalObject && node)
        m_pkPhysicalObject->BeamTo(node->GetTranslate(), node->GetRotate());
}
