// The physical vehicle: building it from its template (see PhysicalVehicle.h).
#include "vehicle/physics/PhysicalVehicle.h"

#include "foundation/VoskLog.h"
#include "physics/GlobalPhysicsOptions.h"
#include "physics/PhysicalWorldManager.h"
#include "platform/physics/PhysicsKit.h"
#include "platform/physics/PhysicsKitCar.h"
#include "vehicle/physics/PhysicalRayController.h"
#include "vehicle/physics/PhysicalRealWheelController.h"
#include "vehicle/physics/VehicleCarSystem.h"
#include "vehicle/physics/VehicleDriveTrain.h"
#include "vehicle/physics/WheelInfo.h"

#include <algorithm>
#include <cmath>

// Sets up a car, moves it and takes it down. BuildFromTemplate makes the chassis body, chooses
// between wheel bodies and ray-cast wheels, and passes the resulting car system to
// BuildWithCarSystem. That method copies the tuning, derives speed limits and spring pre-tension,
// and creates the wheel infos and the drive train. The vehicle owns all of these, and its
// destructor releases them in a fixed order. Lengths from the template are multiplied by the
// physics unit scale before they reach the kit, while speed limits stay in km/h.
void InitVehicleControls(SVehicleControlsSimple& c)
{
    c.m_fSteering = 0.0f;
    c.m_fFastTurn = 0.0f;
    c.m_fThrottle = 0.0f;
    c.m_fClutch = 1.0f;
    c.m_iGear = 1;
    c.m_fTurbo = 0.0f;
    c.m_ucHandbrake = 0;
    c.m_fBrake = 0.0f;
    c.m_fSecondAxis = 0.0f;
    c.m_ucFlagB = 0;
    c.m_ucFlagA = 0;
}

// Clears the positions because building fills in just as many as the car has wheels; the rest stay
// at zero.
CPhysicalVehicle::CPhysicalVehicle()
{
    for (NiPoint3& p : m_akWheelPositions)
        p = NiPoint3(0, 0, 0);
}

// The wheel infos and the drive train were built on this vehicle, so they go while the car system
// still exists. The chassis body belongs to the base class, whose destructor runs after this one.
CPhysicalVehicle::~CPhysicalVehicle()
{
    for (CWheelInfo*& info : m_apkWheelInfos) {
        delete info;
        info = nullptr;
    }
    delete m_pkDriveTrain;
    m_pkDriveTrain = nullptr;
    // The kit ends the car with its environment; otherwise it goes before the chassis.
    if (m_pkCarSystem) {
        // Without a body, or with a world that is gone or shutting down, the car system is told to
        // forget its kit objects before it is deleted.
        if (!m_pkBody || !m_pkWorld || m_pkWorld->IsShuttingDown())
            m_pkCarSystem->Forget();
        delete m_pkCarSystem;
        m_pkCarSystem = nullptr;
    }
}

void CPhysicalVehicle::SetCollisionEnabled(bool on)
{
    m_bEnabled = on;
    // The notification comes before the early return, so a listener hears of the change even when
    // there is no body or world to apply it to.
    if (m_pfnNotify)
        m_pfnNotify(on ? 1 : 0, this);
    if (!m_pkBody || !m_pkWorld || !m_pkWorld->GetEnvironment())
        return;
    PhysKitBodySetCollisionEnabled(m_pkWorld->GetEnvironment(), m_pkBody, on);
    // Just a body in movement state 0 is woken or frozen; in other states the collision switch is
    // the whole effect.
    if (PhysKitBodyGetMovementState(m_pkBody) == 0) {
        if (on)
            PhysKitBodyWake(m_pkBody);
        else
            PhysKitBodyFreeze(m_pkBody);
    }
    // Real wheels are bodies of their own: they freeze and wake with the
    // chassis, or they would fall away from a held car.
    if (const auto* real = dynamic_cast<const CPhysicalRealWheelController*>(m_pkCarSystem))
        for (std::int32_t i = 0; i < real->GetWheelCount(); ++i)
            if (CPhysicalObject* wheel = real->GetWheelObject(i))
                wheel->SetCollisionEnabled(on);
}

// The order matters: contacts of the old place are dropped before the body moves, and the wheels
// follow once the chassis stands at its new pose. With real wheels ResetContacts and
// UpdateWheelTransforms do nothing, so OnChassisBeamed is the call that reaches them.
void CPhysicalVehicle::BeamTo(const NiPoint3& position, const NiMatrix3& rotation)
{
    if (m_pkCarSystem)
        m_pkCarSystem->ResetContacts();
    CPhysicalObject::BeamTo(position, rotation);
    if (m_pkCarSystem) {
        m_pkCarSystem->UpdateWheelTransforms();
        m_pkCarSystem->OnChassisBeamed();
    }
    // Comes last, so that nothing cached before the jump is read at the new place.
    for (CWheelInfo* info : m_apkWheelInfos)
        if (info)
            info->ResetCache();
}

// Adds bits to the groups of the wheels and clears none, so repeated calls accumulate.
void CPhysicalVehicle::SetWheelFlags(std::uint32_t bits)
{
    // Ray-cast wheels have no bodies and keep their group (-1).
    for (CWheelInfo* info : m_apkWheelInfos)
        if (info && info->GetCollisionGroup() != -1)
            info->SetCollisionGroup(info->GetCollisionGroup() | static_cast<std::int32_t>(bits));
}

void CPhysicalVehicle::ApplyContributedForces(void* argument)
{
    (void)argument;
    // No contributor is ever registered for a vehicle: zeros were handed on.
    m_bForcesApplied = true;
}

// Must run before the drive train is created, which takes the gear count, ratios and axle ratio
// from the members filled here. Spring, stabilizer and downforce values are copied by
// BuildWithCarSystem itself.
void CPhysicalVehicle::TakeTuning(const CPhysicalVehicleTemplate& t)
{
    m_fMaxSteerLo = t.m_fMaxSteerLo;
    m_fMaxSteerHi = t.m_fMaxSteerHi;
    m_fMaxTurboBoostFactor = t.m_fMaxTurboBoostFactor;
    // A zero maximum angle counts as not given and becomes 1; the minimum angles below may be
    // zero.
    m_fMaxSteerAngleLo = t.m_fMaxSteerAngleLo == 0.0f ? 1.0f : t.m_fMaxSteerAngleLo;
    m_fMaxSteerAngleHi = t.m_fMaxSteerAngleHi == 0.0f ? 1.0f : t.m_fMaxSteerAngleHi;
    m_fMinSteerAngleLo = t.m_fMinSteerAngleLo;
    m_fMinSteerAngleHi = t.m_fMinSteerAngleHi;
    std::copy(t.m_afSteeringParam, t.m_afSteeringParam + 4, m_afSteeringParam);
    m_fEngineHP = t.m_fEngineHP;
    m_fMaxRPM = t.m_fMaxRPM;
    m_fMinRPM = t.m_fMinRPM;
    // The count is limited to the size of the ratio array, since gears index it.
    m_iGearCount = std::clamp<std::int32_t>(t.m_iGearCount, 0, CPhysicalVehicleTemplate::kMaxGears);
    std::copy(t.m_afGearRatios, t.m_afGearRatios + CPhysicalVehicleTemplate::kMaxGears, m_afGearRatios);
    m_fAxleTorqueRatio = t.m_fAxleTorqueRatio;
    m_fAxleRatio = t.m_fAxleRatio;
    m_fLowSpeedRatio = t.m_fLowSpeedRatio;
    m_fHighSpeedRatio = t.m_fHighSpeedRatio;
    m_fStartChangeRatio = t.m_fStartChangeRatio;
    m_fStopChangeRatio = t.m_fStopChangeRatio;
    m_fFrontBrake = t.m_fFrontBrake;
    m_fRearBrake = t.m_fRearBrake;
    m_fHandBrake = t.m_fHandBrake;
    m_fFWheelFricFactor = t.m_fFWheelFricFactor;
    m_fRWheelFricFactor = t.m_fRWheelFricFactor;
    m_fFWheelFricOffset = t.m_fFWheelFricOffset;
    m_fRWheelFricOffset = t.m_fRWheelFricOffset;
    std::copy(t.m_afTyre, t.m_afTyre + 10, m_afTyre);
}

namespace {

// Keys (2x, y) of the template points, limited to 0..2 and 0..1.
void BuildFrictionCurve(CVoskInterpolatedFormula& curve, const SVehicleCurvePoint* points)
{
    // Clearing first lets a curve be built again without keeping old keys.
    curve.Clear();
    // Template x covers half the slip range: a point at x 0.25 becomes the key at slip 0.5.
    // FrictionFromCurve relies on the same upper end of 2.
    for (int i = 0; i < CPhysicalVehicleTemplate::kCurvePoints; ++i)
        curve.AddKey(2.0f * points[i].x, points[i].y);
    curve.Prepare();
    curve.SetRanges(0.0f, 2.0f, 0.0f, 1.0f, 1, 1);
}

} // namespace

// Takes ownership of the car. The radii are in kit units and need one entry per wheel. The steps
// depend on each other: wheel count, then limits, then tuning, then the drive train.
void CPhysicalVehicle::BuildWithCarSystem(const CPhysicalVehicleTemplate& t, CVehicleCarSystem* car,
                                          const float* radii)
{
    const float scale = GetPhysicsUnitScale();
    m_pkCarSystem = car;
    m_bRayCast = t.m_bRayCastWheels;
    // At least one wheel keeps the mean radius below from dividing by zero, and four is the size
    // of the wheel arrays.
    m_iWheelCount = std::clamp<std::int32_t>(t.m_iWheelCount, 1, 4);
    float sum = 0.0f;
    for (int i = 0; i < m_iWheelCount; ++i) {
        m_akWheelPositions[i] = t.m_akWheelPositions[i];
        sum += radii[i];
        m_afSpringConstant[i] = t.m_afSpringConstant[i];
        m_afReboundDampening[i] = t.m_afReboundDampening[i];
        m_afCompressionDampening[i] = t.m_afCompressionDampening[i];
    }
    m_fMeanWheelRadius = sum / float(m_iWheelCount);
    // In km/h. Ray-cast wheels have a fixed limit; for wheel bodies it grows with the radius, so a
    // mean of 0.35 gives 0.35 * 565.4867 - 5, about 192.9.
    m_fWheelSpeedLimit = m_bRayCast ? 848.23f : m_fMeanWheelRadius * 565.4867f - 5.0f;
    m_fForwardSpeedLimit = std::min(m_fWheelSpeedLimit, t.m_fMaxSpeed);
    // Reverse speeds are negative; zero counts as not given and becomes -75 km/h.
    m_fReverseSpeedLimit = t.m_fMaxRevSpeed == 0.0f ? -75.0f : t.m_fMaxRevSpeed;
    for (int axle = 0; axle < 2; ++axle) {
        m_afStabilizer[axle] = t.m_afStabilizer[axle];
        car->SetStabilizer(axle, t.m_afStabilizer[axle]);
        // Takes the first wheel of each axle, 0 or 2, but stays inside a shorter car: with two
        // wheels the second axle reads wheel 1.
        const float radius = radii[std::min(axle * 2, m_iWheelCount - 1)];
        // Turns the km/h limit into radians per second: 848.23 / 0.35 / 3.6 is about 673. A zero
        // radius gets 1000 instead of a division by zero.
        m_afMaxWheelRotation[axle] = radius > 0.0f ? m_fWheelSpeedLimit / radius * (1.0f / 3.6f) : 1000.0f;
    }
    // The kind of wheel info follows the actual type of the car system, not the template's flag.
    auto* real = dynamic_cast<CPhysicalRealWheelController*>(car);
    for (int i = 0; i < m_iWheelCount; ++i) {
        if (real)
            m_apkWheelInfos[i] = new CRealWheelInfo(this, i);
        else
            m_apkWheelInfos[i] = new CRayCastWheelInfo(this, i);
    }
    car->SetSteering(0.0f, 0.0f);

    // Spring pre-tension: the static compression that holds the chassis level,
    // from the wheel base and the mass-centre shift (both in kit units). A car
    // whose front and rear wheels stand at one forward position gets none.
    if (m_iWheelCount == 4) {
        // Gravity along z is negative, which makes both results below positive when the mass
        // centre lies between the axles.
        const float g = m_pkWorld ? m_pkWorld->GetGravity().z : -9.81f;
        const float shift = t.m_kMassCenterShift.y * scale;
        const float y0 = t.m_akWheelPositions[0].y * scale + shift;
        const float yr = t.m_akWheelPositions[2].y * scale + shift;
        const float L = yr - y0;
        const float k0 = t.m_afSpringConstant[0], k2 = t.m_afSpringConstant[2];
        if (L != 0.0f && std::isfinite(L)) {
            // A lever rule: each axle's share comes from the other axle's distance to the mass
            // centre. With wheels at 1.5 and -1.5 and no shift, L is -3 and each wheel gets 0.25 *
            // 9.81 / k. A shift of 0.3 moves them to 1.8 and -1.2, so a front wheel gets 0.2 *
            // 9.81 / k and a rear one 0.3 * 9.81 / k. A spring constant of zero or less gives no
            // pre-tension.
            const float front = k0 > 0.0f ? -0.5f * (g / k0) * yr / L : 0.0f;
            const float rear = k2 > 0.0f ? 0.5f * (g / k2) * y0 / L : 0.0f;
            // Both wheels of an axle share one value, taken from the springs of wheels 0 and 2.
            m_afPreTension[0] = m_afPreTension[1] = front;
            m_afPreTension[2] = m_afPreTension[3] = rear;
        }
        for (int i = 0; i < 4; ++i)
            car->SetPreTension(i, m_afPreTension[i]);
    }

    TakeTuning(t);
    BuildFrictionCurve(m_kFrontFriction, t.m_akFrontFriction);
    BuildFrictionCurve(m_kRearFriction, t.m_akRearFriction);
    m_fDownforceA = t.m_fDownforceA;
    m_fDownforceB = t.m_fDownforceB;
    m_fLinearDamping = t.m_fLinearDamping;

    // The six limits stand or fall together: one zero among them replaces the whole set with the
    // defaults, including the values that were given.
    bool anyZero = false;
    for (int k = 0; k < 6; ++k)
        anyZero = anyZero || t.m_afClip[k] == 0.0f;
    static const float kTransDefaults[6] = {80.0f, 80.0f, 30.0f, 12.5f, 12.5f, 10.0f};
    std::copy(anyZero ? kTransDefaults : t.m_afClip, (anyZero ? kTransDefaults : t.m_afClip) + 6,
              m_afTransClip);
    // The rotation limits are judged apart from the first six, so one set may be the template's
    // and the other the defaults.
    anyZero = false;
    for (int k = 6; k < 12; ++k)
        anyZero = anyZero || t.m_afClip[k] == 0.0f;
    static const float kRotDefaults[6] = {10.0f, 10.0f, 10.0f, 0.45f, 0.45f, 0.0825f};
    std::copy(anyZero ? kRotDefaults : t.m_afClip + 6, (anyZero ? kRotDefaults : t.m_afClip + 6) + 6,
              m_afRotClip);
    car->SetRotationLimits(NiPoint3(m_afRotClip[0], m_afRotClip[1], m_afRotClip[2]),
                           NiPoint3(m_afRotClip[3], m_afRotClip[4], m_afRotClip[5]));
    car->SetVelocityLimits(NiPoint3(m_afTransClip[0], m_afTransClip[1], m_afTransClip[2]),
                           NiPoint3(m_afTransClip[3], m_afTransClip[4], m_afTransClip[5]));
    car->SetTorqueFactors(t.m_fTorquePitchFactor, t.m_fTorqueRollFactor, t.m_fTorqueYawFactor);

    // Uses the clamped gear count and the ratios that TakeTuning stored, not the raw template.
    m_pkDriveTrain = new CVehicleDriveTrain(this, CPhysicalVehicleTemplate::kCurvePoints, t.m_akEnginePower,
                                            m_iGearCount, m_afGearRatios, m_fAxleRatio, m_iWheelCount);
    // The stored attach point is in kit units, while AddForceActuator is given the unscaled
    // offset.
    m_kActuatorAttach = NiPoint3(0.0f, t.m_kMassCenterShift.y, 0.0f) * scale;
    // Without a body the actuator index stays -1, and SetChassisForce then just records the force.
    if (m_pkBody)
        m_iActuator = AddForceActuator(NiPoint3(0.0f, t.m_kMassCenterShift.y, 0.0f));
}

bool CPhysicalVehicle::BuildFromTemplate(const CPhysicalVehicleTemplate& t, const NiPoint3& position)
{
    // A vehicle is built once: an existing car system ends the call before another body is
    // created.
    if (m_pkCarSystem || !CreateBody(t, position))
        return false;
    const float scale = GetPhysicsUnitScale();
    // Real wheels (the option "RayCastCars" 0, or a template without ray-cast
    // wheels): the reduced car of wheel bodies on joints.
    if (!t.m_bRayCastWheels || !GlobalPhysicsOptions::GetInstance().m_bRayCastCars) {
        // When the wheel bodies cannot be made, control falls through to the ray-cast car below
        // instead of failing the build.
        if (CPhysicalRealWheelController* real = CPhysicalRealWheelController::Create(this, t)) {
            CPhysicalVehicleTemplate copy;
            // Works on a copy because the wheel count and the flag must describe the car actually
            // made, and the caller's template is const.
            CPhysicalVehicleTemplate::CopyVehicleData(&copy, &t);
            copy.m_iWheelCount = real->GetWheelCount();
            copy.m_bRayCastWheels = false;
            float radii[4] = {0, 0, 0, 0};
            for (int i = 0; i < 4; ++i) {
                copy.m_akWheelPositions[i] = t.m_akWheelPositions[i];
                radii[i] = real->GetWheelRadius(i);
            }
            BuildWithCarSystem(copy, real, radii);
            return true;
        }
        VoskLogDebug("Physics: the real-wheel car could not be built; the car gets ray-cast wheels");
    }
    PhysKitCarDesc desc;
    desc.m_pkChassis = m_pkBody;
    desc.m_iWheelCount = std::clamp<std::int32_t>(t.m_iWheelCount, 1, 4);
    float radii[4] = {0, 0, 0, 0};
    // The first wheel template sets the radius for all ray-cast wheels.
    const float radius = t.m_akWheelTemplates[0].m_fBallRadius * scale;
    for (int i = 0; i < desc.m_iWheelCount; ++i) {
        PhysKitCarWheelDesc& w = desc.m_akWheels[i];
        const NiPoint3 k = t.m_akWheelPositions[i] * scale;
        w.m_afPosition[0] = k.x;
        w.m_afPosition[1] = k.y;
        w.m_afPosition[2] = k.z;
        w.m_fRadius = radius;
        w.m_fFriction = 1.0f;
        w.m_fSpringConstant = t.m_afSpringConstant[i];
        w.m_fReboundDampening = t.m_afReboundDampening[i];
        w.m_fCompressionDampening = t.m_afCompressionDampening[i];
        w.m_fMaxBodyForce = t.m_afMaxBodyForce[i];
        radii[i] = radius;
    }
    // The kit needs this limit before the car exists, so it is worked out here as well. It must
    // stay equal to the ray-cast value and formula in BuildWithCarSystem.
    const float wheelSpeedLimit = 848.23f;
    for (int axle = 0; axle < 2; ++axle) {
        desc.m_afStabilizer[axle] = t.m_afStabilizer[axle];
        desc.m_afMaxWheelRotation[axle] = radius > 0.0f ? wheelSpeedLimit / radius * (1.0f / 3.6f) : 1000.0f;
    }
    const float g = m_pkWorld->GetGravity().z;
    // A factor on the chassis weight: 0.5 with a mass of 1000 and gravity -9.81 gives -4905, which
    // points down.
    desc.m_fExtraGravityForce = t.m_fBodyExtraG * g * PhysKitBodyGetMass(m_pkBody);
    desc.m_fDownforceOffset = t.m_fDfOffset;
    // With the option off, this point is reached when real wheels failed, and the description
    // keeps its own start height.
    if (GlobalPhysicsOptions::GetInstance().m_bRayCastCars)
        desc.m_fRayStartHeight = 0.25f;
    // The inertia of a solid disc with 5% of the chassis mass: 1200 and radius 0.35 give 0.5 * 60
    // * 0.1225, about 3.7. The floor keeps it above zero for a tiny or missing radius.
    desc.m_fWheelInertia = std::max(0.5f * PhysKitBodyGetMass(m_pkBody) * 0.05f * radius * radius, 0.05f);
    CPhysicalRayController* car = CPhysicalRayController::Create(this, desc);
    if (!car)
        return false;
    CPhysicalVehicleTemplate copy;
    CPhysicalVehicleTemplate::CopyVehicleData(&copy, &t);
    copy.m_iWheelCount = desc.m_iWheelCount;
    // Set even if the template asked for real wheels, since BuildWithCarSystem picks the speed
    // limit by this flag.
    copy.m_bRayCastWheels = true;
    for (int i = 0; i < 4; ++i)
        copy.m_akWheelPositions[i] = t.m_akWheelPositions[i];
    BuildWithCarSystem(copy, car, radii);
    return true;
}

// Like GetEngineSpeed, this can be asked before the car is built and then gives zero.
std::int32_t CPhysicalVehicle::GetCurrentGear() const
{
    return m_pkDriveTrain ? m_pkDriveTrain->GetCurrentGear() : 0;
}

float CPhysicalVehicle::GetEngineSpeed() const
{
    return m_pkDriveTrain ? m_pkDriveTrain->GetEngineSpeed() : 0.0f;
}
