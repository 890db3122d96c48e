// The kit's ray-cast car over Bullet (see PhysicsKitCar.h).
#include "platform/physics/PhysicsKitCar.h"

#include "platform/physics/PhysicsKitInternal.h"
#include "platform/physics/PhysicsKitWheels.h"

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

namespace {

bool Finite(float v) { return std::isfinite(v); }
bool FiniteVector(const btVector3& v) { return Finite(v.x()) && Finite(v.y()) && Finite(v.z()); }

// A car state beyond these (metres from the origin, m/s, rad/s) is not a car's.
constexpr float kSaneDistance = 1.0e6f;
constexpr float kSaneSpeed = 1.0e4f;
constexpr float kSaneSpin = 1.0e4f;

// Bullet's vehicle wants a ray caster; ours never runs (the car casts its own
// rays with the chassis excluded), but the base class keeps one.
class KitNoRaycaster : public btVehicleRaycaster {
public:
    void* castRay(const btVector3&, const btVector3&, btVehicleRaycasterResult&) override { return nullptr; }
};

struct KitWheel {
    btVector3 m_kHardPoint{0, 0, 0}; // chassis frame, relative to the body origin
    float m_fRadius = 0.5f;
    float m_fFriction = 1.0f;
    float m_fSpring = 15000.0f;
    float m_fRebound = 8000.0f;
    float m_fCompression = 1600.0f;
    float m_fMaxForce = 8000.0f;
    float m_fPreTension = 0.0f;
    float m_fTorque = 0.0f;
    float m_fOmega = 0.0f; // rad/s, positive rolling forward
    float m_fAngle = 0.0f; // rolling angle
    bool m_bFixed = false;
    // Last step's contact.
    bool m_bContact = false;
    float m_fLoad = 0.0f;
    float m_fSuspensionLength = 0.3f;
    float m_fCompressionLength = 0.0f;
    float m_fGroundFriction = 0.0f;
    btVector3 m_kNormal{0, 0, 1};
    btVector3 m_kPoint{0, 0, 0};
    PhysKitBody* m_pkHit = nullptr;
    // Current world transform.
    btTransform m_kWorld = btTransform::getIdentity();
};

} // namespace

struct PhysKitCar : public btRaycastVehicle {
    PhysKitCar(PhysKitEnvironment* env, const PhysKitCarDesc& desc, btRigidBody* chassis,
               btVehicleRaycaster* raycaster)
        : btRaycastVehicle(DefaultTuning(), chassis, raycaster), m_pkEnv(env), m_pkBody(desc.m_pkChassis),
          m_kDesc(desc)
    {
        setCoordinateSystem(0, 2, 1);
        m_kShift = PhysKitBulletShift(desc.m_pkChassis);
        m_iCount = std::clamp(desc.m_iWheelCount, 1, 4);
        for (int i = 0; i < m_iCount; ++i) {
            const PhysKitCarWheelDesc& w = desc.m_akWheels[i];
            KitWheel& k = m_akWheels[i];
            k.m_kHardPoint = btVector3(w.m_afPosition[0], w.m_afPosition[1], w.m_afPosition[2]);
            k.m_fRadius = w.m_fRadius;
            k.m_fFriction = w.m_fFriction;
            k.m_fSpring = w.m_fSpringConstant;
            k.m_fRebound = w.m_fReboundDampening;
            k.m_fCompression = w.m_fCompressionDampening;
            k.m_fMaxForce = w.m_fMaxBodyForce;
            k.m_fSuspensionLength = desc.m_fSuspensionRest;
            // Bullet's own wheel record: its stiffness and damping are per unit
            // of chassis mass, its largest force absolute.
            const float invMass = chassis->getInvMass();
            btRaycastVehicle::btVehicleTuning tuning;
            tuning.m_suspensionStiffness = w.m_fSpringConstant * invMass;
            tuning.m_suspensionDamping = w.m_fReboundDampening * invMass;
            tuning.m_suspensionCompression = w.m_fCompressionDampening * invMass;
            tuning.m_maxSuspensionForce = w.m_fMaxBodyForce;
            tuning.m_maxSuspensionTravelCm = desc.m_fSuspensionTravel * 100.0f;
            addWheel(k.m_kHardPoint - m_kShift, btVector3(0, 0, -1), btVector3(-1, 0, 0),
                     desc.m_fSuspensionRest, w.m_fRadius, tuning, i < 2);
        }
        UpdateTransforms();
    }

    // Bullet's per-step call: our own wheel step in place of the base's.
    void updateVehicle(btScalar dt) override { Step(static_cast<float>(dt)); }
    void updateFriction(btScalar) override {}

    void Step(float dt);
    // Whether the chassis' pose and velocities are finite and within reach of a car.
    bool ChassisSane() const;
    // Back to the last sane pose at rest, the wheels stopped; tells the owner.
    void Reset();
    void UpdateTransforms();
    // The torque of a tyre impulse about the centre of mass, each chassis axis
    // scaled by its torque factor.
    btVector3 TyreTorque(const btVector3& impulse, const btVector3& relPos) const;
    // False when an impulse came out not finite (nothing is applied then).
    bool TyreForces(float dt, const btVector3& forward, const btVector3& right, const btVector3& com);
    void ClipOwnVelocityChange(const btVector3& before, float dt);
    float Steer(int wheel) const { return wheel < 2 ? m_fSteering * m_kDesc.m_fMaxSteerAngle : 0.0f; }

    static const btVehicleTuning& DefaultTuning()
    {
        static const btVehicleTuning tuning;
        return tuning;
    }
    PhysKitEnvironment* m_pkEnv;
    PhysKitBody* m_pkBody;
    PhysKitCarDesc m_kDesc;
    btVector3 m_kShift{0, 0, 0};
    int m_iCount = 4;
    KitWheel m_akWheels[4];
    float m_fSteering = 0.0f;
    float m_fDownforce = 0.0f;
    float m_afStabilizer[2] = {0, 0};
    float m_afTorqueFactor[3] = {1, 1, 1}; // pitch (x), roll (y), yaw (z)
    float m_afRotSpeed[3] = {0, 0, 0};
    float m_afRotAccel[3] = {0, 0, 0};
    float m_afLinSpeed[3] = {0, 0, 0};
    float m_afLinAccel[3] = {0, 0, 0};
    btVector3 m_kLastLocalAngular{0, 0, 0};
    KitNoRaycaster* m_pkRaycaster = nullptr;
    btTransform m_kSanePose = btTransform::getIdentity();
};

namespace {

bool Valid(const PhysKitCar* car, std::int32_t wheel) { return car && wheel >= 0 && wheel < car->m_iCount; }

void DestroyCar(PhysKitEnvironment* env, PhysKitCar* car)
{
    PhysKitBulletWorld(env)->removeAction(car);
    KitNoRaycaster* raycaster = car->m_pkRaycaster;
    delete car;
    delete raycaster;
}

} // namespace

void PhysKitCar::UpdateTransforms()
{
    btRigidBody* chassis = getRigidBody();
    const btTransform& xf = chassis->getCenterOfMassTransform();
    const btMatrix3x3& basis = xf.getBasis();
    for (int i = 0; i < m_iCount; ++i) {
        KitWheel& w = m_akWheels[i];
        const btVector3 hard = xf * (w.m_kHardPoint - m_kShift);
        const btVector3 centre = hard - basis.getColumn(2) * w.m_fSuspensionLength;
        btMatrix3x3 steer;
        steer.setEulerZYX(0, 0, -Steer(i));
        btMatrix3x3 roll;
        roll.setEulerZYX(w.m_fAngle, 0, 0);
        w.m_kWorld = btTransform(basis * steer * roll, centre);
    }
}

btVector3 PhysKitCar::TyreTorque(const btVector3& impulse, const btVector3& relPos) const
{
    const btMatrix3x3& basis = getRigidBody()->getCenterOfMassTransform().getBasis();
    btVector3 local = basis.transpose() * relPos.cross(impulse);
    local[0] *= m_afTorqueFactor[0];
    local[1] *= m_afTorqueFactor[1];
    local[2] *= m_afTorqueFactor[2];
    return basis * local;
}

// The tyre impulses of the wheels on the ground. Each wheel's impulse depends
// on the chassis motion the impulses before it left, so one fixed wheel order
// favours one side and the car drifts with no steering. The impulses are
// worked out in the wheel order and in its mirror (right before left) on a
// copy of the chassis motion, and their mean is applied: the same on both
// sides of the car.
bool PhysKitCar::TyreForces(float dt, const btVector3& forward, const btVector3& right, const btVector3& com)
{
    btRigidBody* chassis = getRigidBody();
    const float inertia = std::max(m_kDesc.m_fWheelInertia, 1e-3f);
    struct Contact {
        btVector3 f, s, rel, ground;
        float denomF = 0.0f, denomS = 0.0f, limit = 0.0f;
        bool active = false;
    } contacts[4];
    for (int i = 0; i < m_iCount; ++i) {
        KitWheel& w = m_akWheels[i];
        const float maxSpin = std::max(m_kDesc.m_afMaxWheelRotation[i < 2 ? 0 : 1], 0.0f);
        if (w.m_bFixed) {
            w.m_fOmega = 0.0f;
        } else {
            const float before = w.m_fOmega;
            float after = before + w.m_fTorque * dt / inertia;
            // A torque against a real spin (a brake) stops the wheel; it does not
            // turn it round within one step.
            if (std::fabs(before) > 1.0f && (after > 0.0f) != (before > 0.0f))
                after = 0.0f;
            w.m_fOmega = std::clamp(after, -maxSpin, maxSpin);
        }
        if (!w.m_bContact || !(w.m_fLoad > 0.0f))
            continue;
        const float steer = Steer(i);
        btVector3 f = forward * std::cos(steer) + right * std::sin(steer);
        btVector3 s = right * std::cos(steer) - forward * std::sin(steer);
        f -= w.m_kNormal * w.m_kNormal.dot(f);
        s -= w.m_kNormal * w.m_kNormal.dot(s);
        if (f.length2() <= 1e-8f || s.length2() <= 1e-8f)
            continue;
        Contact& c = contacts[i];
        c.f = f.normalized();
        c.s = s.normalized();
        c.rel = w.m_kPoint - com;
        c.ground = btVector3(0, 0, 0);
        if (btRigidBody* ground = w.m_pkHit ? PhysKitBulletBody(w.m_pkHit) : nullptr)
            c.ground = ground->getVelocityInLocalPoint(w.m_kPoint - ground->getCenterOfMassPosition());
        c.denomF = chassis->computeImpulseDenominator(w.m_kPoint, c.f);
        c.denomS = chassis->computeImpulseDenominator(w.m_kPoint, c.s);
        c.limit = std::max(w.m_fFriction * w.m_fGroundFriction, 0.0f) * w.m_fLoad * dt;
        c.active = true;
    }
    const btMatrix3x3& invInertia = chassis->getInvInertiaTensorWorld();
    const btVector3 linearFactor = chassis->getLinearFactor() * chassis->getInvMass();
    const btVector3 angularFactor = chassis->getAngularFactor();
    float impulses[2][4][2] = {};
    static const int kOrders[2][4] = {{0, 1, 2, 3}, {1, 0, 3, 2}};
    for (int pass = 0; pass < 2; ++pass) {
        btVector3 v = chassis->getLinearVelocity();
        btVector3 a = chassis->getAngularVelocity();
        for (int n = 0; n < 4; ++n) {
            const int i = kOrders[pass][n];
            if (i >= m_iCount || !contacts[i].active)
                continue;
            const Contact& c = contacts[i];
            const KitWheel& w = m_akWheels[i];
            const btVector3 velocity = v + a.cross(c.rel) - c.ground;
            const float vf = velocity.dot(c.f);
            const float vs = velocity.dot(c.s);
            const float r = w.m_fRadius;
            float pl = w.m_bFixed ? -vf / c.denomF : (w.m_fOmega * r - vf) / (c.denomF + r * r / inertia);
            float ps = -vs / c.denomS;
            const float total = std::sqrt(pl * pl + ps * ps);
            if (total > c.limit) {
                const float k = total > 0.0f ? c.limit / total : 0.0f;
                pl *= k;
                ps *= k;
            }
            const btVector3 impulse = c.f * pl + c.s * ps;
            v += impulse * linearFactor;
            a += invInertia * TyreTorque(impulse, c.rel) * angularFactor;
            impulses[pass][i][0] = pl;
            impulses[pass][i][1] = ps;
        }
    }
    for (int i = 0; i < m_iCount; ++i)
        if (contacts[i].active) {
            const float pl = 0.5f * (impulses[0][i][0] + impulses[1][i][0]);
            const float ps = 0.5f * (impulses[0][i][1] + impulses[1][i][1]);
            if (!FiniteVector(contacts[i].f * pl + contacts[i].s * ps) ||
                !std::isfinite(m_akWheels[i].m_fOmega - pl * m_akWheels[i].m_fRadius / inertia))
                return false;
        }
    for (int i = 0; i < m_iCount; ++i) {
        KitWheel& w = m_akWheels[i];
        const Contact& c = contacts[i];
        if (c.active) {
            const float pl = 0.5f * (impulses[0][i][0] + impulses[1][i][0]);
            const float ps = 0.5f * (impulses[0][i][1] + impulses[1][i][1]);
            const btVector3 impulse = c.f * pl + c.s * ps;
            chassis->applyCentralImpulse(impulse);
            chassis->applyTorqueImpulse(TyreTorque(impulse, c.rel));
            if (!w.m_bFixed) {
                const float maxSpin = std::max(m_kDesc.m_afMaxWheelRotation[i < 2 ? 0 : 1], 0.0f);
                w.m_fOmega = std::clamp(w.m_fOmega - pl * w.m_fRadius / inertia, -maxSpin, maxSpin);
            }
        }
        w.m_fAngle = std::fmod(w.m_fAngle + w.m_fOmega * dt, 6.2831853f);
    }
    return true;
}

// The velocity clip: the change the car's own impulses (suspension, tyres,
// downforce) make to the chassis' velocity in one step is limited per chassis
// axis, like the rotation, and so is the speed. Contacts with the world are
// left as the solver made them: a clip that undid them would carry the car
// into a barrier and lift it over it. The limits are changes per 1/60 s, as
// the rotation's are: taken per second, the vertical one (10) would leave the
// suspension too little to carry the car against the gravity this step added
// (it sinks onto its chassis), and taken from the last clip's value in the
// chassis' frame, the velocity would follow the chassis' pitch faster than
// the rotation limit lets the chassis settle and throw the car off its wheels.
void PhysKitCar::ClipOwnVelocityChange(const btVector3& before, float dt)
{
    btRigidBody* chassis = getRigidBody();
    const btMatrix3x3& basis = chassis->getCenterOfMassTransform().getBasis();
    const btVector3 localBefore = basis.transpose() * before;
    btVector3 local = basis.transpose() * chassis->getLinearVelocity();
    const float scale = dt * 60.0f;
    bool changed = false;
    for (int k = 0; k < 3; ++k) {
        float value = local[k];
        if (m_afLinAccel[k] > 0.0f) {
            const float limit = m_afLinAccel[k] * scale;
            value = std::clamp<float>(value, localBefore[k] - limit, localBefore[k] + limit);
        }
        // Faster than the limit only where the car's own push made it so.
        const float was = std::fabs(float(localBefore[k]));
        if (m_afLinSpeed[k] > 0.0f && std::fabs(value) > m_afLinSpeed[k] && std::fabs(value) > was)
            value = std::max(was, m_afLinSpeed[k]) * (value < 0.0f ? -1.0f : 1.0f);
        changed = changed || value != local[k];
        local[k] = value;
    }
    if (changed)
        chassis->setLinearVelocity(basis * local);
}

bool PhysKitCar::ChassisSane() const
{
    const btRigidBody* chassis = getRigidBody();
    const btTransform& xf = chassis->getCenterOfMassTransform();
    const btVector3 values[] = {xf.getOrigin(),
                                xf.getBasis()[0],
                                xf.getBasis()[1],
                                xf.getBasis()[2],
                                chassis->getLinearVelocity(),
                                chassis->getAngularVelocity()};
    for (const btVector3& v : values)
        if (!std::isfinite(v.x()) || !std::isfinite(v.y()) || !std::isfinite(v.z()))
            return false;
    // Finite but far past anything a car does: as broken as a NaN.
    return values[0].length2() < kSaneDistance * kSaneDistance &&
           values[4].length2() < kSaneSpeed * kSaneSpeed && values[5].length2() < kSaneSpin * kSaneSpin;
}

void PhysKitCar::Reset()
{
    btRigidBody* chassis = getRigidBody();
    chassis->setCenterOfMassTransform(m_kSanePose);
    chassis->setInterpolationWorldTransform(m_kSanePose);
    chassis->setLinearVelocity(btVector3(0, 0, 0));
    chassis->setAngularVelocity(btVector3(0, 0, 0));
    chassis->clearForces();
    for (int i = 0; i < m_iCount; ++i) {
        m_akWheels[i].m_fOmega = 0.0f;
        m_akWheels[i].m_bContact = false;
        m_akWheels[i].m_pkHit = nullptr;
        m_akWheels[i].m_fLoad = 0.0f;
    }
    m_kLastLocalAngular = btVector3(0, 0, 0);
    UpdateTransforms();
    if (m_kDesc.m_pfnOnReset)
        m_kDesc.m_pfnOnReset(m_kDesc.m_pvResetUser);
}

void PhysKitCar::Step(float dt)
{
    btRigidBody* chassis = getRigidBody();
    if (!(dt > 0.0f) || chassis->isStaticOrKinematicObject())
        return;
    // No non-finite value reaches the solver or a node: a broken state goes
    // back to the last sane pose before anything else is done with it.
    if (!ChassisSane()) {
        Reset();
        return;
    }
    m_kSanePose = chassis->getCenterOfMassTransform();
    const auto finite = [](const btVector3& v) {
        return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
    };
    bool driven = m_fDownforce != 0.0f;
    for (int i = 0; i < m_iCount; ++i)
        driven = driven || m_akWheels[i].m_fTorque != 0.0f || m_akWheels[i].m_fOmega != 0.0f;
    if (driven)
        chassis->activate();
    if (!chassis->isActive())
        return;
    const btTransform xf = chassis->getCenterOfMassTransform();
    const btMatrix3x3& basis = xf.getBasis();
    const btVector3 right = basis.getColumn(0);
    const btVector3 forward = basis.getColumn(1);
    const btVector3 up = basis.getColumn(2);
    const btVector3 com = xf.getOrigin();

    // Rotation limits about the chassis' own axes.
    {
        btVector3 local = basis.transpose() * chassis->getAngularVelocity();
        const float scale = dt * 60.0f;
        for (int k = 0; k < 3; ++k) {
            if (m_afRotAccel[k] > 0.0f) {
                const float lim = m_afRotAccel[k] * scale;
                local[k] =
                    std::clamp<float>(local[k], m_kLastLocalAngular[k] - lim, m_kLastLocalAngular[k] + lim);
            }
            if (m_afRotSpeed[k] > 0.0f)
                local[k] = std::clamp<float>(local[k], -m_afRotSpeed[k], m_afRotSpeed[k]);
        }
        chassis->setAngularVelocity(basis * local);
    }

    // The velocity the world's step left; the car's own impulses start here.
    const btVector3 velocityBefore = chassis->getLinearVelocity();

    // Rays and suspension.
    const float rest = m_kDesc.m_fSuspensionRest;
    const float travel = m_kDesc.m_fSuspensionTravel;
    const float startHeight = m_kDesc.m_fRayStartHeight;
    const float down[3] = {float(-up.x()), float(-up.y()), float(-up.z())};
    float forces[4] = {0, 0, 0, 0};
    for (int i = 0; i < m_iCount; ++i) {
        KitWheel& w = m_akWheels[i];
        const btVector3 hard = xf * (w.m_kHardPoint - m_kShift);
        const btVector3 from = hard + up * startHeight;
        const float start[3] = {float(from.x()), float(from.y()), float(from.z())};
        const float length = startHeight + rest + travel + w.m_fRadius;
        PhysKitRayHit hit;
        w.m_bContact = false;
        w.m_pkHit = nullptr;
        w.m_fGroundFriction = 0.0f;
        w.m_fLoad = 0.0f;
        if (PhysKitRayCastExcept(m_pkEnv, start, down, length, hit, m_pkBody, true)) {
            const float suspension = hit.m_fDistance - startHeight - w.m_fRadius;
            w.m_bContact = true;
            w.m_fSuspensionLength = std::clamp(suspension, rest - travel, rest + travel);
            w.m_kNormal = btVector3(hit.m_afNormal[0], hit.m_afNormal[1], hit.m_afNormal[2]);
            w.m_kPoint = btVector3(hit.m_afPoint[0], hit.m_afPoint[1], hit.m_afPoint[2]);
            w.m_pkHit = hit.m_pkBody;
            w.m_fGroundFriction = hit.m_pkBody ? PhysKitBodyGetFriction(hit.m_pkBody) : 0.0f;
        } else {
            w.m_fSuspensionLength = rest + travel;
        }
        w.m_fCompressionLength = rest + w.m_fPreTension - w.m_fSuspensionLength;
        if (!w.m_bContact)
            continue;
        const btVector3 rel = w.m_kPoint - com;
        const float normalDotUp = w.m_kNormal.dot(up);
        const float clipped = normalDotUp >= 0.1f ? 1.0f / normalDotUp : 10.0f;
        const float relVel = w.m_kNormal.dot(chassis->getVelocityInLocalPoint(rel)) * clipped;
        float force = w.m_fSpring * w.m_fCompressionLength;
        force -= (relVel < 0.0f ? w.m_fCompression : w.m_fRebound) * relVel;
        forces[i] = force;
    }
    for (int axle = 0; axle < 2; ++axle) {
        const int l = axle * 2, r = l + 1;
        if (r >= m_iCount || m_afStabilizer[axle] == 0.0f)
            continue;
        const float d =
            m_afStabilizer[axle] * (m_akWheels[l].m_fCompressionLength - m_akWheels[r].m_fCompressionLength);
        if (m_akWheels[l].m_bContact && m_akWheels[r].m_bContact) {
            forces[l] += d;
            forces[r] -= d;
        } else if (m_akWheels[l].m_bContact || m_akWheels[r].m_bContact) {
            // With one wheel hanging the bar pushes the body up on one side and
            // down on the other: a roll back towards level, no lift. Pushing the
            // wheel on the ground alone would throw a car that leans on a
            // barrier into the air.
            const btVector3 left = xf * (m_akWheels[l].m_kHardPoint - m_kShift) - com;
            const btVector3 right = xf * (m_akWheels[r].m_kHardPoint - m_kShift) - com;
            chassis->applyImpulse(up * (d * dt), left);
            chassis->applyImpulse(up * (-d * dt), right);
        }
    }
    float totalLoad = 0.0f;
    for (int i = 0; i < m_iCount; ++i) {
        KitWheel& w = m_akWheels[i];
        if (!w.m_bContact)
            continue;
        const float force = std::clamp(forces[i], 0.0f, std::max(w.m_fMaxForce, 0.0f));
        w.m_fLoad = force;
        totalLoad += force;
        const btVector3 impulse = w.m_kNormal * (force * dt);
        if (!finite(impulse) || !finite(w.m_kPoint)) {
            Reset();
            return;
        }
        chassis->applyImpulse(impulse, w.m_kPoint - com);
    }

    // Wheel spin and tyre forces.
    if (!TyreForces(dt, forward, right, com)) {
        Reset();
        return;
    }

    // Downforce at its height, and the extra gravity force.
    if (m_fDownforce != 0.0f && totalLoad >= 0.0f)
        chassis->applyImpulse(-up * (m_fDownforce * dt), up * m_kDesc.m_fDownforceOffset);
    if (m_kDesc.m_fExtraGravityForce != 0.0f)
        chassis->applyCentralImpulse(-up * (m_kDesc.m_fExtraGravityForce * dt));
    ClipOwnVelocityChange(velocityBefore, dt);
    m_kLastLocalAngular = basis.transpose() * chassis->getAngularVelocity();
    if (!ChassisSane()) {
        Reset();
        return;
    }
    UpdateTransforms();
}

// Creation -------------------------------------------------------------------------

PhysKitCar* PhysKitCreateRaycastCar(PhysKitEnvironment* env, const PhysKitCarDesc& desc)
{
    btRigidBody* chassis = env ? PhysKitBulletBody(desc.m_pkChassis) : nullptr;
    if (!chassis || chassis->isStaticOrKinematicObject() || chassis->getInvMass() <= 0.0f)
        return nullptr;
    const int count = desc.m_iWheelCount;
    if (count < 1 || count > 4)
        return nullptr;
    const float scalars[] = {
        desc.m_afStabilizer[0],       desc.m_afStabilizer[1],    desc.m_afMaxWheelRotation[0],
        desc.m_afMaxWheelRotation[1], desc.m_fExtraGravityForce, desc.m_fDownforceOffset,
        desc.m_fRayStartHeight,       desc.m_fSuspensionRest,    desc.m_fSuspensionTravel,
        desc.m_fMaxSteerAngle,        desc.m_fWheelInertia};
    for (float v : scalars)
        if (!Finite(v))
            return nullptr;
    for (int i = 0; i < count; ++i) {
        const PhysKitCarWheelDesc& w = desc.m_akWheels[i];
        const float values[] = {
            w.m_afPosition[0], w.m_afPosition[1],   w.m_afPosition[2],     w.m_fRadius,
            w.m_fFriction,     w.m_fSpringConstant, w.m_fReboundDampening, w.m_fCompressionDampening,
            w.m_fMaxBodyForce};
        for (float v : values)
            if (!Finite(v))
                return nullptr;
        if (!(w.m_fRadius > 0.0f))
            return nullptr;
    }
    auto* raycaster = new KitNoRaycaster();
    auto* car = new PhysKitCar(env, desc, chassis, raycaster);
    car->m_pkRaycaster = raycaster;
    car->m_afStabilizer[0] = desc.m_afStabilizer[0];
    car->m_afStabilizer[1] = desc.m_afStabilizer[1];
    car->m_kSanePose = chassis->getCenterOfMassTransform();
    chassis->setActivationState(DISABLE_DEACTIVATION);
    PhysKitBulletWorld(env)->addAction(car);
    env->m_kCars.push_back(car);
    return car;
}

void PhysKitDeleteCar(PhysKitEnvironment* env, PhysKitCar* car)
{
    if (!env || !car)
        return;
    auto& list = env->m_kCars;
    auto it = std::find(list.begin(), list.end(), car);
    if (it == list.end())
        return;
    list.erase(it);
    DestroyCar(env, car);
}

void PhysKitDeleteCarsOf(PhysKitEnvironment* env, PhysKitBody* body)
{
    // The real-wheel joints go with either of their bodies too.
    PhysKitDeleteWheelJointsOf(env, body);
    auto& list = env->m_kCars;
    for (std::size_t i = list.size(); i-- > 0;) {
        PhysKitCar* car = list[i];
        if (body && car->m_pkBody != body) {
            for (int w = 0; w < car->m_iCount; ++w)
                if (car->m_akWheels[w].m_pkHit == body)
                    car->m_akWheels[w].m_pkHit = nullptr;
            continue;
        }
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        DestroyCar(env, car);
    }
}

// Inputs ---------------------------------------------------------------------------

void PhysKitCarSetSteering(PhysKitCar* car, float first, float second)
{
    (void)second; // the second input steers nothing on this kit
    if (car && Finite(first))
        car->m_fSteering = std::clamp(first, -1.0f, 1.0f);
}

void PhysKitCarSetWheelTorque(PhysKitCar* car, std::int32_t wheel, float torque)
{
    if (Valid(car, wheel) && Finite(torque))
        car->m_akWheels[wheel].m_fTorque = torque;
}

void PhysKitCarFixWheel(PhysKitCar* car, std::int32_t wheel, bool fixed)
{
    if (!Valid(car, wheel))
        return;
    car->m_akWheels[wheel].m_bFixed = fixed;
    if (fixed)
        car->m_akWheels[wheel].m_fOmega = 0.0f;
}

void PhysKitCarSetBodyDownforce(PhysKitCar* car, float force)
{
    if (car && Finite(force))
        car->m_fDownforce = force;
}

void PhysKitCarSetSpring(PhysKitCar* car, std::int32_t wheel, float springConstant, float rebound,
                         float compression)
{
    if (!Valid(car, wheel) || !Finite(springConstant) || !Finite(rebound) || !Finite(compression))
        return;
    KitWheel& w = car->m_akWheels[wheel];
    w.m_fSpring = springConstant;
    w.m_fRebound = rebound;
    w.m_fCompression = compression;
}

void PhysKitCarSetPreTension(PhysKitCar* car, std::int32_t wheel, float compression)
{
    if (Valid(car, wheel) && Finite(compression))
        car->m_akWheels[wheel].m_fPreTension = compression;
}

void PhysKitCarSetStabilizer(PhysKitCar* car, std::int32_t axle, float constant)
{
    if (car && axle >= 0 && axle < 2 && Finite(constant))
        car->m_afStabilizer[axle] = constant;
}

void PhysKitCarSetTorqueFactors(PhysKitCar* car, float pitch, float roll, float yaw)
{
    if (!car || !Finite(pitch) || !Finite(roll) || !Finite(yaw))
        return;
    car->m_afTorqueFactor[0] = pitch;
    car->m_afTorqueFactor[1] = roll;
    car->m_afTorqueFactor[2] = yaw;
}

void PhysKitCarSetRotationLimits(PhysKitCar* car, const float speed[3], const float accel[3])
{
    if (!car)
        return;
    for (int k = 0; k < 3; ++k) {
        car->m_afRotSpeed[k] = Finite(speed[k]) ? std::max(speed[k], 0.0f) : 0.0f;
        car->m_afRotAccel[k] = Finite(accel[k]) ? std::max(accel[k], 0.0f) : 0.0f;
    }
}

void PhysKitCarSetVelocityLimits(PhysKitCar* car, const float speed[3], const float accel[3])
{
    if (!car)
        return;
    for (int k = 0; k < 3; ++k) {
        car->m_afLinSpeed[k] = Finite(speed[k]) ? std::max(speed[k], 0.0f) : 0.0f;
        car->m_afLinAccel[k] = Finite(accel[k]) ? std::max(accel[k], 0.0f) : 0.0f;
    }
}

void PhysKitCarSetWheelFriction(PhysKitCar* car, std::int32_t wheel, float friction)
{
    if (Valid(car, wheel) && Finite(friction))
        car->m_akWheels[wheel].m_fFriction = friction;
}

// State ----------------------------------------------------------------------------

float PhysKitCarGetBodySpeed(const PhysKitCar* car, std::int32_t axis)
{
    if (!car || axis < 0 || axis > 2)
        return 0.0f;
    const btRigidBody* chassis = car->getRigidBody();
    return chassis->getLinearVelocity().dot(chassis->getCenterOfMassTransform().getBasis().getColumn(axis));
}

float PhysKitCarGetWheelAngularVelocity(const PhysKitCar* car, std::int32_t wheel)
{
    return Valid(car, wheel) ? car->m_akWheels[wheel].m_fOmega : 0.0f;
}

float PhysKitCarGetWheelFriction(const PhysKitCar* car, std::int32_t wheel)
{
    return Valid(car, wheel) ? car->m_akWheels[wheel].m_fFriction : 0.0f;
}

float PhysKitCarGetWheelRadius(const PhysKitCar* car, std::int32_t wheel)
{
    return Valid(car, wheel) ? car->m_akWheels[wheel].m_fRadius : 0.0f;
}

bool PhysKitCarIsWheelFixed(const PhysKitCar* car, std::int32_t wheel)
{
    return Valid(car, wheel) && car->m_akWheels[wheel].m_bFixed;
}

float PhysKitCarGetWheelContact(const PhysKitCar* car, std::int32_t wheel)
{
    if (!Valid(car, wheel) || !car->m_akWheels[wheel].m_bContact)
        return 0.0f;
    // A touching wheel reports at least a trace, even with the spring at rest.
    return std::max(car->m_akWheels[wheel].m_fLoad * car->getRigidBody()->getInvMass(), 1e-6f);
}

void PhysKitCarGetWheelNormal(const PhysKitCar* car, std::int32_t wheel, float normal[3])
{
    btVector3 n(0, 0, 1);
    if (Valid(car, wheel) && car->m_akWheels[wheel].m_bContact)
        n = car->m_akWheels[wheel].m_kNormal;
    normal[0] = n.x();
    normal[1] = n.y();
    normal[2] = n.z();
}

PhysKitBody* PhysKitCarGetWheelHitBody(const PhysKitCar* car, std::int32_t wheel)
{
    return Valid(car, wheel) ? car->m_akWheels[wheel].m_pkHit : nullptr;
}

float PhysKitCarGetWheelGroundFriction(const PhysKitCar* car, std::int32_t wheel)
{
    return Valid(car, wheel) ? car->m_akWheels[wheel].m_fGroundFriction : 0.0f;
}

void PhysKitCarResetContacts(PhysKitCar* car)
{
    if (!car)
        return;
    for (int i = 0; i < car->m_iCount; ++i) {
        car->m_akWheels[i].m_bContact = false;
        car->m_akWheels[i].m_pkHit = nullptr;
        car->m_akWheels[i].m_fGroundFriction = 0.0f;
        car->m_akWheels[i].m_fLoad = 0.0f;
    }
    car->m_kLastLocalAngular = btVector3(0, 0, 0);
}

void PhysKitCarUpdateWheelTransforms(PhysKitCar* car)
{
    if (car)
        car->UpdateTransforms();
}

void PhysKitCarGetWheelTransform(const PhysKitCar* car, std::int32_t wheel, float position[3],
                                 float rotation[9])
{
    btTransform xf = btTransform::getIdentity();
    if (Valid(car, wheel))
        xf = car->m_akWheels[wheel].m_kWorld;
    for (int k = 0; k < 3; ++k)
        position[k] = xf.getOrigin()[k];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            rotation[r * 3 + c] = xf.getBasis()[r][c];
}

void PhysKitCarGetChassisVelocityAt(const PhysKitCar* car, const float point[3], float velocity[3])
{
    btVector3 v(0, 0, 0);
    if (car && Finite(point[0]) && Finite(point[1]) && Finite(point[2])) {
        const btRigidBody* chassis = car->getRigidBody();
        v = chassis->getVelocityInLocalPoint(btVector3(point[0], point[1], point[2]) -
                                             chassis->getCenterOfMassPosition());
    }
    velocity[0] = v.x();
    velocity[1] = v.y();
    velocity[2] = v.z();
}
