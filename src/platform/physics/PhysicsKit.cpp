// The physics kit over Bullet and qhull (see PhysicsKit.h).
#include "platform/physics/PhysicsKit.h"

#include "platform/physics/PhysicsKitInternal.h"

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletCollision/Gimpact/btGImpactCollisionAlgorithm.h>
#include <BulletCollision/Gimpact/btGImpactShape.h>
#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>
#include <LinearMath/btGeometryUtil.h>
#include <btBulletDynamicsCommon.h>

extern "C" {
#include <libqhull_r/qhull_ra.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Hull shapes are built without an environment at hand, so they read their margin from this one
// global. PhysKitSetCollisionDistance writes it, the last call wins for all environments, and
// hulls built earlier keep the margin they were given.
float g_fDefaultMargin = 0.02f;

// Broadphase groups of our own: movable, pinned, unmovable, phantom.
constexpr int kGroupMovable = btBroadphaseProxy::DefaultFilter;
// These groups reuse Bullet's own filter bits, so a test against Bullet's default group or mask
// still means the same for our objects. Readd is where each body gets its group and the mask that
// goes with it.
constexpr int kGroupPinned = btBroadphaseProxy::KinematicFilter;
constexpr int kGroupStatic = btBroadphaseProxy::StaticFilter;
constexpr int kGroupPhantom = btBroadphaseProxy::SensorTrigger;
constexpr int kAll = btBroadphaseProxy::AllFilter;

// Used at the kit's entry points: one NaN or infinity that reached a Bullet transform or velocity
// would spread through the broadphase and the solver to other bodies.
bool Finite3(const float* v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

btVector3 V(const float* v) { return btVector3(v[0], v[1], v[2]); }
void Out(const btVector3& v, float* out)
{
    out[0] = v.x();
    out[1] = v.y();
    out[2] = v.z();
}
// Nine floats row by row, the order btMatrix3x3 takes. The matrix Out below writes the same order,
// so a rotation read from a body can be handed back unchanged.
btMatrix3x3 M(const float* r) { return btMatrix3x3(r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8]); }
void Out(const btMatrix3x3& m, float* out)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[i * 3 + j] = m[i][j];
}

} // namespace

// For a soup, the Bullet mesh keeps raw pointers into m_kVertices and m_kIndices. Once m_pkMesh
// exists the two vectors must not be resized or reassigned, and they must outlive both the mesh
// and the Bullet shape.
struct PhysKitShape {
    btCollisionShape* m_pkShape = nullptr;
    bool m_bSoup = false;
    std::vector<float> m_kVertices;
    std::vector<int> m_kIndices;
    btTriangleIndexVertexArray* m_pkMesh = nullptr;
};

// A body is created with a rigid body. Turning it into a phantom adds m_pkGhost and takes the
// rigid body out of the world without deleting it, so code must test m_pkGhost first to know which
// object is live. A shape taken from the description is borrowed and has to outlive the body.
struct PhysKitBody {
    PhysKitEnvironment* m_pkEnv = nullptr;
    btRigidBody* m_pkRigid = nullptr;
    btPairCachingGhostObject* m_pkGhost = nullptr;
    btCollisionShape* m_pkShape = nullptr;      // the shape in use
    btCollisionShape* m_pkOwnedShape = nullptr; // a sphere or compound of ours
    // Bullet's origin is the centre of mass, while the kit's callers see the body's own origin.
    // The two are tied by: Bullet origin = own origin + basis * m_kShift. Each pose or velocity
    // that crosses the interface has to apply it in the right direction.
    btVector3 m_kShift{0, 0, 0};                // centre of mass in the own frame
    void* m_pvUser = nullptr;
    void* m_pvMaterial = nullptr;
    float m_fFriction = 0.5f;
    std::string m_kNoCollisionGroup;
    float m_fLinearDamping = 0.0f;
    float m_afRotationDamping[3] = {0, 0, 0};
    // Mass and inertia are kept here because pinning sets the rigid body's mass to zero;
    // PhysKitBodySetPinned restores them from these fields.
    float m_fMass = 0.0f;
    btVector3 m_kInertia{0, 0, 0};
    bool m_bUnmovable = false;
    bool m_bPinned = false;
    bool m_bCollision = true;
    bool m_bDrivable = true;
    // The sleep state last reported. ReportSleep calls the listener only when the real state
    // differs from it, so code that sets the state silently must also set this field.
    bool m_bLastSleeping = false;
    // Velocities at the start of the step: a contact reports its impact speed.
    btVector3 m_kStepLinear{0, 0, 0};
    btVector3 m_kStepAngular{0, 0, 0};
    // Kept sorted by address: ReportPhantoms runs set_difference over it and EndContactsOf finds a
    // body in it by binary search. A body is taken out of these lists before it is deleted.
    std::vector<PhysKitBody*> m_kInside; // phantoms: bodies touching or inside
};

struct PhysKitConstraint {
    PhysKitBody* m_pkBody = nullptr;
    btGeneric6DofSpring2Constraint* m_pkConstraint = nullptr;
};

// Attachment point and force are both in the body's own frame, so the force turns with the body.
// It acts on every sub-step while active, until it is changed or switched off.
struct PhysKitActuator {
    PhysKitBody* m_pkBody = nullptr;
    btVector3 m_kAttach{0, 0, 0};
    btVector3 m_kForce{0, 0, 0};
    bool m_bActive = false;
};

// The gains are: linear frequency in cycles per second, linear damping ratio, rotational
// frequency, rotational damping ratio. A rotational frequency of zero or less falls back to the
// linear one. The target position is that of the own origin, not of the centre of mass.
struct PhysKitMotion {
    PhysKitBody* m_pkBody = nullptr;
    float m_afGains[4] = {0.5f, 1.5f, 0.0f, 1.5f};
    btVector3 m_kTargetPosition{0, 0, 0};
    btQuaternion m_kTargetOrientation{0, 0, 0, 1};
};

namespace {

// Keys are built with the lower address first, so a pair has one key whichever way round Bullet
// lists the bodies.
struct PairKey {
    PhysKitBody* a;
    PhysKitBody* b;
    bool operator==(const PairKey& o) const { return a == o.a && b == o.b; }
};
struct PairHash {
    std::size_t operator()(const PairKey& k) const
    {
        return std::hash<const void*>()(k.a) * 31u ^ std::hash<const void*>()(k.b);
    }
};

// The near callback is a plain function that receives the dispatcher but no user data; this
// subclass is how it finds the environment.
class KitDispatcher : public btCollisionDispatcher {
public:
    KitDispatcher(btCollisionConfiguration* config, PhysKitEnvironment* env)
        : btCollisionDispatcher(config), m_pkEnv(env)
    {
    }
    PhysKitEnvironment* m_pkEnv;
};

class KitPairFilter : public btOverlapFilterCallback {
public:
    explicit KitPairFilter(PhysKitEnvironment* env) : m_pkEnv(env) {}
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
    PhysKitEnvironment* m_pkEnv;
};

// Relies on each kit object carrying its PhysKitBody in the user pointer. An object without one
// gives null, and callers then leave it out of pairing, reports and ray hits. Anything else stored
// in that pointer would be misread as a body.
PhysKitBody* BodyOf(const btCollisionObject* object)
{
    return object ? static_cast<PhysKitBody*>(object->getUserPointer()) : nullptr;
}

} // namespace

// Owns the Bullet world and the lists of everything made in it. The declaration order of the
// owning pointers matters: members are destroyed last to first, so the world goes before the
// solver, broadphase, dispatcher and configuration it uses. The bodies have to be out of the world
// before that, which PhysKitDeleteEnvironment sees to.
struct PhysKitEnvironment {
    PhysKitEnvironment()
    {
        // Bullet's default pools hold 4,096 contact manifolds and as many
        // collision algorithms (about 4.4 MB, touched page by page as they
        // are made: tens of milliseconds at the start of every level). A
        // race keeps far fewer pairs in contact; beyond a pool, Bullet takes
        // the heap.
        btDefaultCollisionConstructionInfo info;
        info.m_defaultMaxPersistentManifoldPoolSize = 512;
        info.m_defaultMaxCollisionAlgorithmPoolSize = 512;
        m_pkConfig = std::make_unique<btDefaultCollisionConfiguration>(info);
        m_pkDispatcher = std::make_unique<KitDispatcher>(m_pkConfig.get(), this);
        m_pkBroadphase = std::make_unique<btDbvtBroadphase>();
        m_pkSolver = std::make_unique<btSequentialImpulseConstraintSolver>();
        m_pkWorld = std::make_unique<btDiscreteDynamicsWorld>(m_pkDispatcher.get(), m_pkBroadphase.get(),
                                                              m_pkSolver.get(), m_pkConfig.get());
        // Bullet has no collision algorithm for GImpact shapes until this registers one. Without
        // it, movable soups would pass through everything.
        btGImpactCollisionAlgorithm::registerAlgorithm(m_pkDispatcher.get());
        m_pkFilter = std::make_unique<KitPairFilter>(this);
        // An installed filter callback replaces Bullet's group and mask test instead of adding to
        // it, which is why KitPairFilter starts with that test.
        m_pkWorld->getPairCache()->setOverlapFilterCallback(m_pkFilter.get());
        m_pkGhostCallback = std::make_unique<btGhostPairCallback>();
        // This callback fills each ghost object's list of overlapping objects. Without it the list
        // stays empty and ReportPhantoms would find nothing.
        m_pkWorld->getPairCache()->setInternalGhostPairCallback(m_pkGhostCallback.get());
        m_pkDispatcher->setNearCallback(&PhysKitEnvironment::NearCallback);
        // Both tick callbacks run once per fixed sub-step, not once per stepSimulation call. The
        // environment is stored as the world's user info, from which both read it back.
        m_pkWorld->setInternalTickCallback(&PhysKitEnvironment::PreTick, this, true);
        m_pkWorld->setInternalTickCallback(&PhysKitEnvironment::PostTick, this, false);
        // Until PhysKitSetGravity is called, gravity pulls towards positive y.
        m_pkWorld->setGravity(btVector3(0, 9.81f, 0));
        // Reports are ours; no Bullet debug drawing or speculative cleanup.
        m_pkWorld->setForceUpdateAllAabbs(false);
    }

    static void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                             const btDispatcherInfo& info);
    static void PreTick(btDynamicsWorld* world, btScalar dt);
    static void PostTick(btDynamicsWorld* world, btScalar dt);
    void ReportContacts();
    void ReportSleep();
    void ReportPhantoms();
    void EndContactsOf(PhysKitBody* body);
    void Readd(PhysKitBody* body);

    std::unique_ptr<btDefaultCollisionConfiguration> m_pkConfig;
    std::unique_ptr<KitDispatcher> m_pkDispatcher;
    std::unique_ptr<btDbvtBroadphase> m_pkBroadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> m_pkSolver;
    std::unique_ptr<btDiscreteDynamicsWorld> m_pkWorld;
    std::unique_ptr<KitPairFilter> m_pkFilter;
    std::unique_ptr<btGhostPairCallback> m_pkGhostCallback;

    // Not owned, and may be null: then every pair that passes the kit's own filters may collide,
    // and state is still tracked but nothing is reported.
    PhysKitListener* m_pkListener = nullptr;
    float m_fFixedStep = 1.0f / 60.0f;
    float m_fMargin = 0.02f;
    // Bullet only runs whole steps and keeps the remainder for later, so this time lags behind
    // m_dRequested. With steps of 1/60 s and 0.04 s asked for, two steps run: m_dTime is about
    // 0.0333 while m_dRequested is 0.04.
    double m_dTime = 0.0;      // time of the last whole step
    double m_dRequested = 0.0; // all time asked for so far
    // Set while Bullet is stepping, which is also when most listener calls are made. It stops a
    // callback from starting a step inside the step.
    bool m_bStepping = false;

    // Holds each living body, phantoms included; m_kPhantoms lists the phantoms a second time.
    // PhysKitGetBodyCount therefore counts phantoms too.
    std::vector<PhysKitBody*> m_kBodies;
    std::vector<PhysKitBody*> m_kPhantoms;
    std::vector<PhysKitConstraint*> m_kConstraints;
    std::vector<PhysKitActuator*> m_kActuators;
    std::vector<PhysKitMotion*> m_kMotions;
    // The pairs touching at the end of the last sub-step, with their data from that step.
    // ReportContacts compares against it to tell what began and what ended.
    std::unordered_map<PairKey, PhysKitContact, PairHash> m_kContacts;
};

namespace {

// The broadphase asks this when two boxes begin to overlap and then keeps the answer for as long
// as the pair lives. A change to anything tested here takes effect on existing pairs only after
// Readd has dropped them. NearCallback is the place for decisions that can change from step to
// step.
bool KitPairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const
{
    if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
        !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
        return false;
    PhysKitBody* a = BodyOf(static_cast<btCollisionObject*>(p0->m_clientObject));
    PhysKitBody* b = BodyOf(static_cast<btCollisionObject*>(p1->m_clientObject));
    if (!a || !b || !a->m_bCollision || !b->m_bCollision)
        return false;
    // Two bodies with the same non-empty group name never pair. An empty name means no group, so
    // two unnamed bodies are not treated as members of one.
    if (!a->m_kNoCollisionGroup.empty() && a->m_kNoCollisionGroup == b->m_kNoCollisionGroup)
        return false;
    return m_pkEnv->m_pkListener ? m_pkEnv->m_pkListener->ShouldPair(a, b) : true;
}

} // namespace

// Bullet calls this in each sub-step for each overlapping pair, so ShouldCollide is asked again
// and again, while ShouldPair is asked when the pair forms. The cast to KitDispatcher holds
// because only the environment's own dispatcher is given this callback.
void PhysKitEnvironment::NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                                      const btDispatcherInfo& info)
{
    auto& kit = static_cast<KitDispatcher&>(dispatcher);
    PhysKitEnvironment* env = kit.m_pkEnv;
    auto* o0 = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    auto* o1 = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    PhysKitBody* a = BodyOf(o0);
    PhysKitBody* b = BodyOf(o1);
    // Phantoms run their own narrow phase after the step.
    if (!a || !b || a->m_pkGhost || b->m_pkGhost)
        return;
    bool allowed = env->m_pkListener ? env->m_pkListener->ShouldCollide(a, b) : true;
    if (!allowed) {
        // The pair stays in the broadphase: drop its points so its contact ends.
        if (pair.m_algorithm) {
            // The algorithm stays with the pair, along with the points of the last step. Cleared
            // manifolds have no points, ReportContacts skips them, and the contact is reported as
            // ended. A pair that has never been through the narrow phase has no algorithm and
            // nothing to clear.
            btManifoldArray manifolds;
            pair.m_algorithm->getAllContactManifolds(manifolds);
            for (int i = 0; i < manifolds.size(); ++i)
                manifolds[i]->clearManifold();
        }
        return;
    }
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

// The order is: actuators, motion controllers, snapshot of velocities, damping, then the listener.
// Impact speeds therefore include what actuators and controllers added, but not this step's
// damping, its gravity, or what OnPreStep changes.
void PhysKitEnvironment::PreTick(btDynamicsWorld* world, btScalar dt)
{
    auto* env = static_cast<PhysKitEnvironment*>(world->getWorldUserInfo());
    // Force actuators.
    for (PhysKitActuator* act : env->m_kActuators) {
        btRigidBody* rigid = act->m_pkBody->m_pkRigid;
        // An actuator does not wake its body: while the body sleeps, the force is skipped.
        if (!act->m_bActive || !rigid || !rigid->isActive() || rigid->isStaticOrKinematicObject())
            continue;
        const btMatrix3x3& basis = rigid->getWorldTransform().getBasis();
        // Force times step is the impulse: 600 over 1/60 s gives 10. The lever runs from the
        // centre of mass, hence attachment minus shift, and both vectors are turned from the own
        // frame into the world's.
        rigid->applyImpulse(basis * (act->m_kForce * dt), basis * (act->m_kAttach - act->m_pkBody->m_kShift));
    }
    // Motion controllers: spring-dampers on the acceleration, gravity held.
    for (PhysKitMotion* motion : env->m_kMotions) {
        PhysKitBody* body = motion->m_pkBody;
        btRigidBody* rigid = body->m_pkRigid;
        if (!rigid || rigid->isStaticOrKinematicObject())
            continue;
        // A body under a motion controller is kept awake in every step. If it fell asleep, it
        // would stop following its target.
        rigid->activate(true);
        const btTransform& xf = rigid->getWorldTransform();
        // The own origin is what must reach the target, so position and velocity are both worked
        // out there. For the velocity, the spin about the centre of mass adds its cross product
        // with the offset.
        const btVector3 origin = xf.getOrigin() - xf.getBasis() * body->m_kShift;
        // Turns cycles per second into radians per second. The default gain of 0.5 gives w = 3.14,
        // a stiffness w*w of 9.87 and, with the ratio 1.5, a damping factor of 9.42. A body at
        // rest one unit from its target gets an acceleration of 9.87, or about 0.16 of speed in a
        // step of 1/60 s.
        const float w = 6.2831853f * std::max(motion->m_afGains[0], 0.0f);
        const float zeta = std::max(motion->m_afGains[1], 0.0f);
        btVector3 v = rigid->getLinearVelocity() + rigid->getAngularVelocity().cross(origin - xf.getOrigin());
        // Bullet adds gravity later in the same step. Subtracting it here cancels it, so the body
        // can rest on its target instead of hanging below it.
        btVector3 accel =
            (motion->m_kTargetPosition - origin) * (w * w) - v * (2.0f * zeta * w) - rigid->getGravity();
        rigid->setLinearVelocity(rigid->getLinearVelocity() + accel * dt);
        const float torque = motion->m_afGains[2] > 0.0f ? motion->m_afGains[2] : motion->m_afGains[0];
        const float wr = 6.2831853f * std::max(torque, 0.0f);
        const float zr = std::max(motion->m_afGains[3], 0.0f);
        btQuaternion q = xf.getRotation();
        // The rotation, in world axes, that takes the present orientation to the target. A
        // quaternion and its negative are the same rotation, but one with negative w describes the
        // long way round: a turn of 350 degrees has w of about -0.996, and flipping the signs
        // makes it 10 degrees the other way.
        btQuaternion err = motion->m_kTargetOrientation * q.inverse();
        if (err.w() < 0)
            err = btQuaternion(-err.x(), -err.y(), -err.z(), -err.w());
        btVector3 axis(err.x(), err.y(), err.z());
        const float s = axis.length();
        // Becomes the rotation vector, the axis times the angle in radians. The vector part has
        // length sin(angle/2) and w is cos(angle/2), so a quarter turn gives 2 * atan2(0.707,
        // 0.707) = 1.571. For a tiny error the vector stays zero, which avoids a division by
        // almost nothing.
        btVector3 e(0, 0, 0);
        if (s > 1e-7f)
            e = axis * (2.0f * std::atan2(s, err.w()) / s);
        btVector3 alpha = e * (wr * wr) - rigid->getAngularVelocity() * (2.0f * zr * wr);
        rigid->setAngularVelocity(rigid->getAngularVelocity() + alpha * dt);
    }
    // The kit's damping: linear, and rotational per own axis.
    for (PhysKitBody* body : env->m_kBodies) {
        btRigidBody* rigid = body->m_pkRigid;
        if (!rigid || rigid->isStaticOrKinematicObject())
            continue;
        // Taken before the test for sleep, so a resting body that is woken by a hit in this step
        // has a current value and not one from before it fell asleep.
        body->m_kStepLinear = rigid->getLinearVelocity();
        body->m_kStepAngular = rigid->getAngularVelocity();
        if (!rigid->isActive())
            continue;
        // The factor is held at zero or above, so strong damping stops a body but cannot reverse
        // it. With a step of 1/60 s, a damping of 3 keeps 0.95 of the speed; a damping of 120
        // would give -1 and is held at 0.
        if (body->m_fLinearDamping > 0.0f)
            rigid->setLinearVelocity(rigid->getLinearVelocity() *
                                     std::max(0.0f, 1.0f - body->m_fLinearDamping * dt));
        const float* d = body->m_afRotationDamping;
        if (d[0] > 0.0f || d[1] > 0.0f || d[2] > 0.0f) {
            const btMatrix3x3& basis = rigid->getWorldTransform().getBasis();
            // The rotational damping differs per own axis, so the spin is turned into the body's
            // frame, scaled there and turned back. The transpose of a rotation matrix is its
            // inverse.
            btVector3 local = basis.transpose() * rigid->getAngularVelocity();
            for (int i = 0; i < 3; ++i)
                local[i] *= std::max(0.0f, 1.0f - d[i] * dt);
            rigid->setAngularVelocity(basis * local);
        }
    }
    // Called last, so the listener sees the velocities the step will start from, and what it sets
    // is not damped in this step.
    if (env->m_pkListener)
        env->m_pkListener->OnPreStep(dt);
}

// The clock moves first, so reports carry the time at the end of the step. Contacts are reported
// before phantoms, and sleep changes last.
void PhysKitEnvironment::PostTick(btDynamicsWorld* world, btScalar dt)
{
    auto* env = static_cast<PhysKitEnvironment*>(world->getWorldUserInfo());
    env->m_dTime += dt;
    env->ReportContacts();
    env->ReportPhantoms();
    env->ReportSleep();
}

// Builds the set of pairs touching now, compares it with m_kContacts for what began and ended,
// swaps it in and only then calls the listener. A contact that lasts is refreshed in the map but
// not reported again.
void PhysKitEnvironment::ReportContacts()
{
    std::unordered_map<PairKey, PhysKitContact, PairHash> now;
    now.reserve(m_kContacts.size() + 16);
    const int count = m_pkDispatcher->getNumManifolds();
    for (int i = 0; i < count; ++i) {
        btPersistentManifold* manifold = m_pkDispatcher->getManifoldByIndexInternal(i);
        // A manifold exists as soon as two boxes overlap, so one without points means the bodies
        // are close but not touching, or that NearCallback cleared it.
        const int points = manifold->getNumContacts();
        if (points == 0)
            continue;
        PhysKitBody* a = BodyOf(manifold->getBody0());
        PhysKitBody* b = BodyOf(manifold->getBody1());
        if (!a || !b)
            continue;
        // Only the key is put in address order. The contact keeps the manifold's order, because
        // its point and normal are given relative to body B.
        bool swap = a > b;
        PairKey key{swap ? b : a, swap ? a : b};
        // Two bodies can share several manifolds, for instance when a shape has several parts. The
        // first one that has points stands for the pair, so a pair gives one report.
        if (now.find(key) != now.end())
            continue;
        // The smallest distance is the deepest point, since penetration is negative. Of 0.01,
        // -0.02 and -0.005 the second is chosen.
        int deepest = 0;
        for (int p = 1; p < points; ++p)
            if (manifold->getContactPoint(p).getDistance() < manifold->getContactPoint(deepest).getDistance())
                deepest = p;
        const btManifoldPoint& pt = manifold->getContactPoint(deepest);
        PhysKitContact c;
        c.m_fTime = static_cast<float>(m_dTime);
        c.m_pkBodyA = a;
        c.m_pkBodyB = b;
        const btVector3 p = pt.getPositionWorldOnB();
        Out(p, c.m_afPoint);
        Out(pt.m_normalWorldOnB, c.m_afNormal);
        // The velocities the bodies had when the step began (the solver has
        // already resolved the impact).
        auto velocity = [&](PhysKitBody* body) {
            // Three cases: an unmovable body has no speed; a pinned one has no snapshot from
            // PreTick, so its present velocity is used; a movable one uses the snapshot. The spin
            // about the centre of mass is added to give the speed at the contact point.
            btRigidBody* rigid = body->m_pkRigid;
            if (!rigid || rigid->isStaticObject())
                return btVector3(0, 0, 0);
            if (rigid->isKinematicObject())
                return rigid->getVelocityInLocalPoint(p - rigid->getCenterOfMassPosition());
            return body->m_kStepLinear + body->m_kStepAngular.cross(p - rigid->getCenterOfMassPosition());
        };
        const btVector3 va = velocity(a), vb = velocity(b);
        // Velocity of A relative to B. The normal points from B towards A, so a negative product
        // of the two means that the bodies are closing in.
        Out(va - vb, c.m_afRelativeVelocity);
        now.emplace(key, c);
    }
    // Copies are collected here and reported after the swap. A listener that changes m_kContacts,
    // for example by turning a body into a phantom, then does not disturb a loop over the map.
    std::vector<PhysKitContact> begun, ended;
    for (auto& [key, contact] : now)
        if (m_kContacts.find(key) == m_kContacts.end())
            begun.push_back(contact);
    for (auto& [key, contact] : m_kContacts)
        if (now.find(key) == now.end()) {
            // A contact that has ended has no points any more. The report keeps the point, normal
            // and velocity of the last step in which the bodies touched, and only the time is new.
            PhysKitContact c = contact;
            c.m_fTime = static_cast<float>(m_dTime);
            ended.push_back(c);
        }
    m_kContacts.swap(now);
    if (!m_pkListener)
        return;
    // Ends go out before beginnings, and a new contact gives OnCollision first and OnContactBegin
    // second.
    for (const PhysKitContact& c : ended)
        m_pkListener->OnContactEnd(c);
    for (const PhysKitContact& c : begun) {
        m_pkListener->OnCollision(c);
        m_pkListener->OnContactBegin(c);
    }
}

void PhysKitEnvironment::ReportSleep()
{
    // Copy: a listener may not delete bodies, but may wake or freeze them.
    for (std::size_t i = 0; i < m_kBodies.size(); ++i) {
        PhysKitBody* body = m_kBodies[i];
        btRigidBody* rigid = body->m_pkRigid;
        if (!rigid || rigid->isStaticOrKinematicObject())
            continue;
        // Only full sleep counts. A body that merely wants to be deactivated is still awake here,
        // so there is no report until Bullet has put it to sleep.
        const bool sleeping = rigid->getActivationState() == ISLAND_SLEEPING;
        if (sleeping == body->m_bLastSleeping)
            continue;
        // Recorded before the listener is called. If OnFrozen wakes the body again, the next step
        // sees the difference and reports OnRevived.
        body->m_bLastSleeping = sleeping;
        if (m_pkListener) {
            if (sleeping)
                m_pkListener->OnFrozen(body);
            else
                m_pkListener->OnRevived(body);
        }
    }
}

namespace {

// Turns Bullet's exact contact test into a yes or no. Gaps of up to 0.001 count as touching, so a
// body resting against a phantom's surface is inside.
struct TouchCallback : btCollisionWorld::ContactResultCallback {
    bool m_bHit = false;
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override
    {
        if (cp.getDistance() <= 0.001f)
            m_bHit = true;
        return 0;
    }
};

} // namespace

// For each phantom, collects the bodies that really touch it, compares them with the list from the
// last step and reports the difference. NearCallback skips phantoms, so this is the only narrow
// phase they get.
void PhysKitEnvironment::ReportPhantoms()
{
    for (std::size_t i = 0; i < m_kPhantoms.size(); ++i) {
        PhysKitBody* phantom = m_kPhantoms[i];
        btPairCachingGhostObject* ghost = phantom->m_pkGhost;
        std::vector<PhysKitBody*> inside;
        // The ghost's list only says that bounding boxes overlap. The pair test on the real shapes
        // decides, so a body near the corner of a large phantom's box does not count.
        for (int k = 0; k < ghost->getNumOverlappingObjects(); ++k) {
            btCollisionObject* other = ghost->getOverlappingObject(k);
            PhysKitBody* body = BodyOf(other);
            if (!body || body->m_pkGhost || !body->m_bCollision)
                continue;
            TouchCallback touch;
            m_pkWorld->contactPairTest(ghost, other, touch);
            if (touch.m_bHit)
                inside.push_back(body);
        }
        // set_difference needs both lists in the same order, and the address serves as one. With
        // {A, B} from the last step and {B, C} now, A has left, C has entered and B gives no
        // report.
        std::sort(inside.begin(), inside.end());
        std::vector<PhysKitBody*> entered, left;
        std::set_difference(inside.begin(), inside.end(), phantom->m_kInside.begin(),
                            phantom->m_kInside.end(), std::back_inserter(entered));
        std::set_difference(phantom->m_kInside.begin(), phantom->m_kInside.end(), inside.begin(),
                            inside.end(), std::back_inserter(left));
        // The new list is stored before any listener call, and also when there is no listener, so
        // one that is attached later does not get old entries reported as new.
        phantom->m_kInside.swap(inside);
        if (!m_pkListener)
            continue;
        for (PhysKitBody* body : left)
            m_pkListener->OnPhantomLeave(phantom, body);
        for (PhysKitBody* body : entered)
            m_pkListener->OnPhantomEnter(phantom, body);
    }
}

// Closes each open contact and phantom stay of a body before it is deleted, becomes a phantom or
// is asked to end its reports. Entries leave the lists before the listener hears of them, so no
// end is sent twice. The later loop walks m_kPhantoms itself, so an OnPhantomLeave handler must
// not add or delete phantoms.
void PhysKitEnvironment::EndContactsOf(PhysKitBody* body)
{
    std::vector<PhysKitContact> ended;
    for (auto it = m_kContacts.begin(); it != m_kContacts.end();) {
        if (it->first.a == body || it->first.b == body) {
            ended.push_back(it->second);
            it = m_kContacts.erase(it);
        } else {
            ++it;
        }
    }
    if (m_pkListener)
        for (PhysKitContact& c : ended) {
            c.m_fTime = static_cast<float>(m_dTime);
            m_pkListener->OnContactEnd(c);
        }
    // Phantoms holding the body give their left report.
    for (PhysKitBody* phantom : m_kPhantoms) {
        // The list is sorted by address, so a binary search finds the body, and erasing one entry
        // keeps the order.
        auto it = std::lower_bound(phantom->m_kInside.begin(), phantom->m_kInside.end(), body);
        if (it != phantom->m_kInside.end() && *it == body) {
            phantom->m_kInside.erase(it);
            if (m_pkListener)
                m_pkListener->OnPhantomLeave(phantom, body);
        }
    }
}

// Takes the body out of the world and puts it back with its current group and
// mask: the broadphase forgets its pairs.
void PhysKitEnvironment::Readd(PhysKitBody* body)
{
    // Exactly one of the two objects is in the world: the ghost once the body is a phantom,
    // otherwise the rigid body.
    btCollisionObject* object = body->m_pkGhost ? static_cast<btCollisionObject*>(body->m_pkGhost)
                                                : static_cast<btCollisionObject*>(body->m_pkRigid);
    if (!object)
        return;
    // A pair needs each side's group in the other's mask. Unmovable bodies ignore each other and
    // phantoms, and phantoms also ignore each other, so a phantom reports only movable and pinned
    // bodies. Pinned bodies ignore unmovable ones.
    int group = kGroupMovable, mask = kAll;
    if (body->m_pkGhost) {
        group = kGroupPhantom;
        mask = kAll & ~(kGroupPhantom | kGroupStatic);
    } else if (body->m_bUnmovable) {
        group = kGroupStatic;
        mask = kAll & ~(kGroupStatic | kGroupPhantom);
    } else if (body->m_bPinned) {
        group = kGroupPinned;
        mask = kAll & ~kGroupStatic;
    }
    // An empty mask fails the two-way test against everything, so nothing pairs with the body
    // although it stays in the world.
    if (!body->m_bCollision)
        mask = 0;
    if (body->m_pkGhost) {
        m_pkWorld->removeCollisionObject(object);
        m_pkWorld->addCollisionObject(object, group, mask);
    } else {
        // Bullet destroys the pairs and their manifolds here, but m_kContacts is left alone.
        // Bodies that touch again by the next report see neither an end nor a beginning; the
        // others get their end then.
        m_pkWorld->removeRigidBody(body->m_pkRigid);
        m_pkWorld->addRigidBody(body->m_pkRigid, group, mask);
    }
}

// Environment -----------------------------------------------------------------

PhysKitEnvironment* PhysKitCreateEnvironment() { return new PhysKitEnvironment(); }

void PhysKitDeleteEnvironment(PhysKitEnvironment* env)
{
    if (!env)
        return;
    // Cleared first, so tearing down sends no reports to a listener that may be half gone itself.
    env->m_pkListener = nullptr;
    PhysKitDeleteCarsOf(env, nullptr);
    // PhysKitDeleteBody takes the body off the list, which ends the loop, and with it go its
    // constraints, actuators and motion controllers. Shapes made by PhysKitCreateHullShape or
    // PhysKitCreateSoupShape are not deleted; they stay with the caller.
    while (!env->m_kBodies.empty())
        PhysKitDeleteBody(env, env->m_kBodies.back());
    delete env;
}

void PhysKitSetListener(PhysKitEnvironment* env, PhysKitListener* listener) { env->m_pkListener = listener; }

void PhysKitSetGravity(PhysKitEnvironment* env, const float gravity[3])
{
    if (!Finite3(gravity))
        return;
    // Bullet passes a new gravity on only to bodies that are awake. The loop gives it to sleeping
    // ones too, so they fall the right way once woken; it does not wake them. Pinned bodies are
    // skipped and pick it up when they are released.
    env->m_pkWorld->setGravity(V(gravity));
    for (PhysKitBody* body : env->m_kBodies)
        if (body->m_pkRigid && !body->m_pkRigid->isStaticOrKinematicObject())
            body->m_pkRigid->setGravity(V(gravity));
}

void PhysKitGetGravity(const PhysKitEnvironment* env, float gravity[3])
{
    Out(env->m_pkWorld->getGravity(), gravity);
}

void PhysKitSetFixedStep(PhysKitEnvironment* env, float seconds)
{
    // A step outside the range is ignored and the old one stays. This also keeps the divisions by
    // the step in PhysKitSimulateSpan from failing.
    if (std::isfinite(seconds) && seconds > 1e-5f && seconds <= 1.0f)
        env->m_fFixedStep = seconds;
}

float PhysKitGetFixedStep(const PhysKitEnvironment* env) { return env->m_fFixedStep; }

void PhysKitSetCollisionDistance(PhysKitEnvironment* env, float distance)
{
    if (std::isfinite(distance) && distance >= 0.0f && distance < 1.0f) {
        env->m_fMargin = distance;
        g_fDefaultMargin = distance;
    }
}

void PhysKitSimulateSpan(PhysKitEnvironment* env, float seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0.0f || env->m_bStepping)
        return;
    // Counts all time asked for, also the part Bullet holds back as a remainder.
    // PhysKitSimulateUntil relies on that.
    env->m_dRequested += seconds;
    // Enough sub-steps that no time is dropped (a minute at most per call).
    const double steps = std::ceil(seconds / env->m_fFixedStep) + 2.0;
    // Bullet drops time beyond this number of steps. For 0.04 s at 1/60 s the span needs 2.4
    // steps, rounded up to 3, plus 2 to cover an old remainder and rounding: 5. The ceiling is
    // 3,600 steps, one minute at that step.
    const int maxSteps = static_cast<int>(std::min(steps, 60.0 / env->m_fFixedStep));
    env->m_bStepping = true;
    env->m_pkWorld->stepSimulation(seconds, maxSteps, env->m_fFixedStep);
    env->m_bStepping = false;
}

void PhysKitSimulateUntil(PhysKitEnvironment* env, std::int32_t seconds, float fraction)
{
    const double target = double(seconds) + double(fraction);
    // Measured against the time asked for, not the time simulated, or the remainder Bullet still
    // holds would be asked for twice. With 0.05 s requested so far, a target of 0.08 asks for 0.03
    // more. The sum is in double, so long runs keep their precision, and a target already reached
    // does nothing.
    const double delta = target - env->m_dRequested;
    if (std::isfinite(delta) && delta > 0.0)
        PhysKitSimulateSpan(env, static_cast<float>(delta));
}

double PhysKitGetTime(const PhysKitEnvironment* env) { return env->m_dTime; }
bool PhysKitIsStepping(const PhysKitEnvironment* env) { return env->m_bStepping; }
void PhysKitSetDoublePrecision(bool) {}
std::uint32_t PhysKitGetBodyCount(const PhysKitEnvironment* env)
{
    return static_cast<std::uint32_t>(env->m_kBodies.size());
}

// Shapes ----------------------------------------------------------------------

bool PhysKitBuildHull(const float* points, std::uint32_t count, std::vector<float>& vertices,
                      std::vector<std::uint32_t>& triangles)
{
    // Both results are emptied first and again on failure, so a caller that gets false never sees
    // half a hull. Fewer than four points cannot enclose a volume.
    vertices.clear();
    triangles.clear();
    if (!points || count < 4 || count > (1u << 24))
        return false;
    std::vector<coordT> coords(std::size_t(count) * 3);
    for (std::size_t i = 0; i < coords.size(); ++i) {
        if (!std::isfinite(points[i]))
            return false;
        coords[i] = points[i];
    }
    // Opened on the first call and kept open for later ones; qhull's messages go there instead of
    // to the console.
    static FILE* s_pkNull = std::fopen("/dev/null", "w");
    qhT qhStorage;
    qhT* qh = &qhStorage;
    qh_zero(qh, s_pkNull);
    // The option Qt has qhull split facets with more than three corners into triangles, which the
    // loop below depends on. A cube's 6 squares come out as 12 triangles.
    char flags[] = "qhull Qt";
    // A non-zero code is an ordinary outcome, for example when all points lie in one plane.
    const int exitCode =
        qh_new_qhull(qh, 3, static_cast<int>(count), coords.data(), False, flags, nullptr, s_pkNull);
    bool ok = exitCode == 0;
    if (ok) {
        // Maps an input point to its place among the output vertices, with -1 for not used yet.
        // Vertices are added as facets first name them: if the first facet uses points 7, 2 and 9,
        // they become 0, 1 and 2. Points inside the hull are never copied.
        std::vector<std::int32_t> remap(count, -1);
        facetT* facet;
        vertexT* vertex;
        vertexT** vertexp;
        FORALLfacets
        {
            if (facet->upperdelaunay)
                continue;
            std::uint32_t tri[3];
            int n = 0;
            FOREACHvertex_(facet->vertices)
            {
                if (n >= 3)
                    break;
                // qhull gives a negative id for a point that is not one of the input points. A
                // facet left with fewer than three usable corners is skipped.
                const int id = qh_pointid(qh, vertex->point);
                if (id < 0 || id >= static_cast<int>(count))
                    continue;
                if (remap[id] < 0) {
                    remap[id] = static_cast<std::int32_t>(vertices.size() / 3);
                    vertices.push_back(points[id * 3]);
                    vertices.push_back(points[id * 3 + 1]);
                    vertices.push_back(points[id * 3 + 2]);
                }
                tri[n++] = static_cast<std::uint32_t>(remap[id]);
            }
            if (n != 3)
                continue;
            // Outward: the triangle's normal agrees with the facet's.
            const float* p0 = &vertices[tri[0] * 3];
            const float* p1 = &vertices[tri[1] * 3];
            const float* p2 = &vertices[tri[2] * 3];
            btVector3 e1 = V(p1) - V(p0), e2 = V(p2) - V(p0);
            btVector3 nrm = e1.cross(e2);
            if (nrm.dot(btVector3(facet->normal[0], facet->normal[1], facet->normal[2])) < 0)
                std::swap(tri[1], tri[2]);
            triangles.insert(triangles.end(), tri, tri + 3);
        }
        ok = !triangles.empty();
    }
    // Memory is freed in two stages, first qhull's long blocks and then its short ones, and also
    // after a failed run, since qhull may have allocated before it gave up.
    qh_freeqhull(qh, !qh_ALL);
    int curlong = 0, totlong = 0;
    qh_memfreeshort(qh, &curlong, &totlong);
    if (!ok) {
        vertices.clear();
        triangles.clear();
    }
    return ok;
}

// Tries for a true hull pulled in by the margin, and falls back to the raw points when they
// enclose no volume. The result belongs to the caller and must outlive the bodies that use it.
PhysKitShape* PhysKitCreateHullShape(const float* points, std::uint32_t count)
{
    if (!points || count == 0)
        return nullptr;
    for (std::size_t i = 0; i < std::size_t(count) * 3; ++i)
        if (!std::isfinite(points[i]))
            return nullptr;
    const float margin = g_fDefaultMargin;
    auto* shape = new PhysKitShape();
    std::vector<float> vertices;
    std::vector<std::uint32_t> triangles;
    btConvexHullShape* hull = new btConvexHullShape();
    if (PhysKitBuildHull(points, count, vertices, triangles)) {
        // The margin lies outside the points: move the planes in by it, so the
        // surface with its margin is where the points say.
        btAlignedObjectArray<btVector3> corners, planes, shrunk;
        for (std::size_t i = 0; i < vertices.size(); i += 3)
            corners.push_back(V(&vertices[i]));
        // Each plane is stored as normal and offset, with the inside negative, so adding the
        // margin to the offset moves the plane inwards. For a cube of half size 0.5 and a margin
        // of 0.02, the offset goes from -0.5 to -0.48; the corners land at 0.48 and the margin
        // brings the surface back to 0.5.
        btGeometryUtil::getPlaneEquationsFromVertices(corners, planes);
        for (int i = 0; i < planes.size(); ++i)
            planes[i][3] += margin;
        btGeometryUtil::getVerticesFromPlaneEquations(planes, shrunk);
        // A hull thinner than twice the margin has nothing left after shrinking. The original
        // corners are used then, and the surface lies one margin outside them.
        const btAlignedObjectArray<btVector3>& use = shrunk.size() >= 4 ? shrunk : corners;
        for (int i = 0; i < use.size(); ++i)
            hull->addPoint(use[i], false);
    } else {
        // Too few points or a flat set: they are taken as they are, so the shape is larger than
        // the points by the margin.
        for (std::uint32_t i = 0; i < count; ++i)
            hull->addPoint(V(points + i * 3), false);
    }
    // addPoint was told not to update the bounding box for each point, so it is worked out once
    // here, after the last.
    hull->recalcLocalAabb();
    hull->setMargin(margin);
    shape->m_pkShape = hull;
    return shape;
}

PhysKitShape* PhysKitCreateSoupShape(const float* vertices, std::uint32_t vertexCount,
                                     const std::uint32_t* indices, std::uint32_t triangleCount, bool movable)
{
    if (!vertices || !indices || vertexCount == 0 || triangleCount == 0)
        return nullptr;
    for (std::size_t i = 0; i < std::size_t(vertexCount) * 3; ++i)
        if (!std::isfinite(vertices[i]))
            return nullptr;
    // Bullet reads vertices through these indices without checking them, so one beyond the end
    // would read outside the array.
    for (std::size_t i = 0; i < std::size_t(triangleCount) * 3; ++i)
        if (indices[i] >= vertexCount)
            return nullptr;
    auto* shape = new PhysKitShape();
    shape->m_bSoup = true;
    shape->m_kVertices.assign(vertices, vertices + std::size_t(vertexCount) * 3);
    shape->m_kIndices.assign(indices, indices + std::size_t(triangleCount) * 3);
    // The mesh stores pointers, not copies. That is why the vertices and indices are first copied
    // into the shape; the caller's arrays are free to go after this call.
    shape->m_pkMesh = new btTriangleIndexVertexArray(
        static_cast<int>(triangleCount), shape->m_kIndices.data(), 3 * sizeof(int),
        static_cast<int>(vertexCount), shape->m_kVertices.data(), 3 * sizeof(float));
    // Bullet's BVH triangle mesh only works for bodies that do not move, so a movable soup takes
    // the GImpact shape. updateBound has to run before its first use, because the box tree is not
    // built by the constructor.
    if (movable) {
        auto* gimpact = new btGImpactMeshShape(shape->m_pkMesh);
        gimpact->setMargin(0.0f);
        gimpact->updateBound();
        shape->m_pkShape = gimpact;
    } else {
        shape->m_pkShape = new btBvhTriangleMeshShape(shape->m_pkMesh, true);
    }
    return shape;
}

void PhysKitDeleteShape(PhysKitShape* shape)
{
    if (!shape)
        return;
    // The Bullet shape refers to the mesh and the mesh to the vectors, so they go in that order.
    // Bodies hold the shape by plain pointer and must be deleted before it.
    delete shape->m_pkShape;
    delete shape->m_pkMesh;
    delete shape;
}

bool PhysKitIsSoupShape(const PhysKitShape* shape) { return shape && shape->m_bSoup; }

// Bodies ----------------------------------------------------------------------

namespace {

// The inertia of a solid box as large as the shape's bounding box, used in place of a concave
// mesh. For a box of 2 by 4 by 6 with mass 12 the factor is 1 and the result is (16+36, 4+36,
// 4+16) = (52, 40, 20).
btVector3 BoxInertia(btCollisionShape* shape, float mass)
{
    btVector3 lo, hi;
    shape->getAabb(btTransform::getIdentity(), lo, hi);
    const btVector3 d = hi - lo;
    return btVector3(d.y() * d.y() + d.z() * d.z(), d.x() * d.x() + d.z() * d.z(),
                     d.x() * d.x() + d.y() * d.y()) *
           (mass / 12.0f);
}

} // namespace

PhysKitBody* PhysKitCreateBody(PhysKitEnvironment* env, const PhysKitBodyDesc& desc)
{
    // A ball needs no shape, since its sphere is made here; any other body needs a finished one.
    if (!env || (!desc.m_bBall && (!desc.m_pkShape || !desc.m_pkShape->m_pkShape)))
        return nullptr;
    if (!Finite3(desc.m_afPosition))
        return nullptr;
    for (float r : desc.m_afRotation)
        if (!std::isfinite(r))
            return nullptr;
    auto* body = new PhysKitBody();
    body->m_pkEnv = env;
    btCollisionShape* shape = nullptr;
    if (desc.m_bBall) {
        const float r =
            std::isfinite(desc.m_fBallRadius) && desc.m_fBallRadius > 1e-4f ? desc.m_fBallRadius : 1e-4f;
        shape = body->m_pkOwnedShape = new btSphereShape(r);
    } else {
        shape = desc.m_pkShape->m_pkShape;
    }
    // Bullet fixes the centre of mass at its origin. To shift it, the shape is moved the opposite
    // way inside a compound, and the body's start position is moved by the shift further down.
    // Unmovable bodies have no use for one and keep a zero shift.
    if (desc.m_bMassCentreShift && Finite3(desc.m_afMassCentre) && !desc.m_bUnmovable) {
        body->m_kShift = V(desc.m_afMassCentre);
        auto* compound = new btCompoundShape(false, 1);
        compound->addChildShape(btTransform(btMatrix3x3::getIdentity(), -body->m_kShift), shape);
        // Takes the place of the sphere stored above for a ball. A Bullet compound does not own
        // its children, so the sphere is then reachable only through the compound, and
        // PhysKitDeleteBody looks for it there.
        body->m_pkOwnedShape = compound;
        body->m_pkShape = compound;
    } else {
        body->m_pkShape = shape;
    }
    // A compound of our own keeps the sphere alive through the child pointer.
    if (desc.m_bBall && body->m_pkOwnedShape != shape) {
        // the sphere is owned through the compound below
    }
    body->m_pvUser = desc.m_pvUser;
    body->m_pvMaterial = desc.m_pvMaterial;
    body->m_fFriction = desc.m_fFriction;
    if (desc.m_pcNoCollisionGroup)
        body->m_kNoCollisionGroup = desc.m_pcNoCollisionGroup;
    body->m_fLinearDamping = std::isfinite(desc.m_fLinearDamping) ? desc.m_fLinearDamping : 0.0f;
    for (int i = 0; i < 3; ++i)
        body->m_afRotationDamping[i] =
            std::isfinite(desc.m_afRotationDamping[i]) ? desc.m_afRotationDamping[i] : 0.0f;
    body->m_bUnmovable = desc.m_bUnmovable;
    body->m_bCollision = desc.m_bCollisionEnabled;
    body->m_bDrivable = desc.m_bDrivable;

    float mass = 0.0f;
    btVector3 inertia(0, 0, 0);
    if (!desc.m_bUnmovable) {
        // A missing, zero or negative mass becomes 10, because a mass of zero would make the body
        // unmovable for Bullet.
        mass = std::isfinite(desc.m_fMass) && desc.m_fMass > 0.0f ? desc.m_fMass : 10.0f;
        const bool concave = body->m_pkShape->isConcave() || body->m_pkShape->isCompound();
        // The inertia of a body with a shifted centre comes from the shape inside the compound,
        // not from the compound. Concave shapes use the bounding box formula.
        btVector3 automatic(0, 0, 0);
        if (concave && !body->m_pkShape->isCompound())
            automatic = BoxInertia(body->m_pkShape, mass);
        else if (body->m_pkShape->isCompound())
            shape->isConcave() ? (void)(automatic = BoxInertia(shape, mass))
                               : shape->calculateLocalInertia(mass, automatic);
        else
            body->m_pkShape->calculateLocalInertia(mass, automatic);
        // The description can scale this value or replace it. With (2, 2, 1) worked out and
        // factors (1, 0.5, 2), the body gets (2, 1, 2).
        inertia = automatic;
        if (desc.m_iInertiaMode == PHYSKIT_INERTIA_FACTORS && Finite3(desc.m_afInertia))
            inertia = automatic * V(desc.m_afInertia);
        else if (desc.m_iInertiaMode == PHYSKIT_INERTIA_ABSOLUTE && Finite3(desc.m_afInertia))
            inertia = V(desc.m_afInertia);
        // Bullet reads an inertia of zero as one that cannot be turned about that axis, so each
        // component is kept above it. The test is written negated so that NaN is replaced as well.
        for (int i = 0; i < 3; ++i)
            if (!(inertia[i] > 1e-9f))
                inertia[i] = 1e-9f;
    }
    body->m_fMass = mass;
    body->m_kInertia = inertia;
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, body->m_pkShape, inertia);
    const btMatrix3x3 basis = M(desc.m_afRotation);
    // Places the centre of mass, not the own origin. With the position (10, 0, 0), a shift of (0,
    // 0.5, 0) and a quarter turn about z, the turned shift is (-0.5, 0, 0) and Bullet's origin is
    // (9.5, 0, 0).
    info.m_startWorldTransform = btTransform(basis, V(desc.m_afPosition) + basis * body->m_kShift);
    info.m_friction = std::isfinite(desc.m_fFriction) ? desc.m_fFriction : 0.5f;
    info.m_restitution = std::isfinite(desc.m_fElasticity) ? desc.m_fElasticity : 0.0f;
    body->m_pkRigid = new btRigidBody(info);
    // Must be set before Readd: adding the body asks KitPairFilter about its neighbours, and a
    // body without this pointer is refused for as long as the boxes overlap. The fields the filter
    // reads have to be filled in by then too.
    body->m_pkRigid->setUserPointer(body);
    if (desc.m_bUnmovable)
        body->m_pkRigid->setCollisionFlags(body->m_pkRigid->getCollisionFlags() |
                                           btCollisionObject::CF_STATIC_OBJECT);
    env->m_kBodies.push_back(body);
    env->Readd(body); // adds it with its group and mask (removal of a stranger is a no-op)
    if (!desc.m_bUnmovable) {
        body->m_pkRigid->setGravity(env->m_pkWorld->getGravity());
        // A body that starts asleep is marked as already reported, so the first step does not send
        // OnFrozen for it.
        if (!desc.m_bStartActive) {
            body->m_pkRigid->setActivationState(ISLAND_SLEEPING);
            body->m_bLastSleeping = true;
        }
    }
    return body;
}

void PhysKitDeleteBody(PhysKitEnvironment* env, PhysKitBody* body)
{
    if (!env || !body)
        return;
    // Its cars, constraints, actuators and motion controller first.
    PhysKitDeleteCarsOf(env, body);
    // The things that point at the body go first. The loops run from the end because the delete
    // functions erase from these same lists; the indexes still to come stay valid.
    for (std::size_t i = env->m_kConstraints.size(); i-- > 0;)
        if (env->m_kConstraints[i]->m_pkBody == body)
            PhysKitDeleteConstraint(env, env->m_kConstraints[i]);
    for (std::size_t i = env->m_kActuators.size(); i-- > 0;)
        if (env->m_kActuators[i]->m_pkBody == body)
            PhysKitDeleteActuator(env, env->m_kActuators[i]);
    for (std::size_t i = env->m_kMotions.size(); i-- > 0;)
        if (env->m_kMotions[i]->m_pkBody == body)
            PhysKitDeleteMotion(env, env->m_kMotions[i]);
    // A phantom sends one OnPhantomDeleted instead of a leave report for each body inside. Its own
    // contacts were already ended when it became a phantom.
    if (body->m_pkGhost) {
        auto it = std::find(env->m_kPhantoms.begin(), env->m_kPhantoms.end(), body);
        if (it != env->m_kPhantoms.end())
            env->m_kPhantoms.erase(it);
        if (env->m_pkListener)
            env->m_pkListener->OnPhantomDeleted(body);
        env->m_pkWorld->removeCollisionObject(body->m_pkGhost);
        delete body->m_pkGhost;
    } else {
        // Sent while the body is still complete, so the listener can read its pose, material or
        // user pointer.
        env->EndContactsOf(body);
    }
    if (body->m_pkRigid) {
        if (!body->m_pkGhost)
            env->m_pkWorld->removeRigidBody(body->m_pkRigid);
        delete body->m_pkRigid;
    }
    if (body->m_pkOwnedShape) {
        // Only a sphere is deleted with the compound, because spheres of this kind are made by
        // PhysKitCreateBody. Any other child is a shape of the caller's that other bodies may
        // share.
        if (auto* compound = dynamic_cast<btCompoundShape*>(body->m_pkOwnedShape)) {
            btCollisionShape* child = compound->getNumChildShapes() ? compound->getChildShape(0) : nullptr;
            if (child && dynamic_cast<btSphereShape*>(child))
                delete child;
        }
        delete body->m_pkOwnedShape;
    }
    auto it = std::find(env->m_kBodies.begin(), env->m_kBodies.end(), body);
    if (it != env->m_kBodies.end())
        env->m_kBodies.erase(it);
    delete body;
}

// The body stays in the world. If it is still touching something at the next step, that contact is
// reported as a new one.
void PhysKitBodyEndReports(PhysKitEnvironment* env, PhysKitBody* body)
{
    if (env && body && !body->m_pkGhost)
        env->EndContactsOf(body);
}

void* PhysKitBodyGetUser(const PhysKitBody* body) { return body ? body->m_pvUser : nullptr; }
void PhysKitBodySetUser(PhysKitBody* body, void* user)
{
    if (body)
        body->m_pvUser = user;
}
void* PhysKitBodyGetMaterial(const PhysKitBody* body) { return body ? body->m_pvMaterial : nullptr; }
void PhysKitBodySetMaterial(PhysKitBody* body, void* material, float friction, float elasticity)
{
    body->m_pvMaterial = material;
    body->m_fFriction = friction;
    if (body->m_pkRigid) {
        body->m_pkRigid->setFriction(friction);
        body->m_pkRigid->setRestitution(elasticity);
    }
}
float PhysKitBodyGetFriction(const PhysKitBody* body) { return body->m_fFriction; }
float PhysKitBodyGetMass(const PhysKitBody* body) { return body->m_fMass; }
bool PhysKitBodyIsPhantom(const PhysKitBody* body) { return body && body->m_pkGhost; }

namespace {
// The ghost comes first: PhysKitBodySetPose moves only the ghost of a phantom, and the rigid body
// keeps the pose it had at the change.
const btTransform& XfOf(const PhysKitBody* body)
{
    return body->m_pkGhost ? body->m_pkGhost->getWorldTransform() : body->m_pkRigid->getWorldTransform();
}
} // namespace

void PhysKitBodyGetPose(const PhysKitBody* body, float position[3], float rotation[9])
{
    const btTransform& xf = XfOf(body);
    // Takes the shift off again, the reverse of PhysKitBodySetPose, so a pose that is read and
    // written back does not move the body.
    Out(xf.getOrigin() - xf.getBasis() * body->m_kShift, position);
    Out(xf.getBasis(), rotation);
}

void PhysKitBodySetPose(PhysKitBody* body, const float position[3], const float rotation[9])
{
    if (!Finite3(position) || !Finite3(rotation) || !Finite3(rotation + 3) || !Finite3(rotation + 6))
        return;
    btMatrix3x3 basis = M(rotation);
    btTransform xf(basis, V(position) + basis * body->m_kShift);
    if (body->m_pkGhost) {
        body->m_pkGhost->setWorldTransform(xf);
    } else {
        body->m_pkRigid->setWorldTransform(xf);
        // Bullet derives the velocity of a kinematic body from the difference between these two
        // transforms. Setting both places a pinned body without giving it speed.
        body->m_pkRigid->setInterpolationWorldTransform(xf);
    }
    // The world is set not to refresh the boxes of sleeping bodies, so without this a moved
    // sleeper would still be found by rays and pairs at its old place. During a step this is left
    // to Bullet, and a body outside the world has no broadphase handle. Moving a body neither
    // wakes it nor changes its velocity.
    if (body->m_pkEnv && !body->m_pkEnv->m_bStepping) {
        btCollisionObject* object = body->m_pkGhost ? static_cast<btCollisionObject*>(body->m_pkGhost)
                                                    : static_cast<btCollisionObject*>(body->m_pkRigid);
        if (object->getBroadphaseHandle())
            body->m_pkEnv->m_pkWorld->updateSingleAabb(object);
    }
}

void PhysKitBodyGetVelocity(const PhysKitBody* body, float velocity[3])
{
    if (!body->m_pkRigid || body->m_pkGhost) {
        velocity[0] = velocity[1] = velocity[2] = 0.0f;
        return;
    }
    const btTransform& xf = body->m_pkRigid->getWorldTransform();
    // From the centre of mass to the own origin. With a shift of (0, 0.5, 0), no rotation and a
    // spin of 2 about z, r is (0, -0.5, 0) and the own origin moves at (1, 0, 0) on top of the
    // linear velocity.
    const btVector3 r = -(xf.getBasis() * body->m_kShift);
    Out(body->m_pkRigid->getLinearVelocity() + body->m_pkRigid->getAngularVelocity().cross(r), velocity);
}

void PhysKitBodyGetAngularVelocity(const PhysKitBody* body, float angular[3])
{
    if (!body->m_pkRigid || body->m_pkGhost) {
        angular[0] = angular[1] = angular[2] = 0.0f;
        return;
    }
    Out(body->m_pkRigid->getAngularVelocity(), angular);
}

void PhysKitBodyGetLocalAngularVelocity(const PhysKitBody* body, float angular[3])
{
    if (!body->m_pkRigid || body->m_pkGhost) {
        angular[0] = angular[1] = angular[2] = 0.0f;
        return;
    }
    Out(body->m_pkRigid->getWorldTransform().getBasis().transpose() * body->m_pkRigid->getAngularVelocity(),
        angular);
}

void PhysKitBodySetVelocities(PhysKitBody* body, const float linear[3], const float angular[3])
{
    if (!body->m_pkRigid || body->m_pkGhost || !Finite3(linear) || !Finite3(angular))
        return;
    if (body->m_pkRigid->isStaticObject())
        return;
    body->m_pkRigid->setAngularVelocity(V(angular));
    // The given linear velocity is that of the own origin.
    const btVector3 r = -(body->m_pkRigid->getWorldTransform().getBasis() * body->m_kShift);
    // The reverse of PhysKitBodyGetVelocity: the share of the spin is taken off to get the speed
    // of the centre of mass. In the example there, a resting own origin needs a centre of mass
    // moving at (-1, 0, 0). The body is not woken.
    body->m_pkRigid->setLinearVelocity(V(linear) - V(angular).cross(r));
}

void PhysKitBodyApplyImpulse(PhysKitBody* body, const float worldPoint[3], const float impulse[3])
{
    btRigidBody* rigid = body->m_pkRigid;
    if (!rigid || body->m_pkGhost || rigid->isStaticOrKinematicObject() || !Finite3(worldPoint) ||
        !Finite3(impulse))
        return;
    // Bullet does not move a sleeping body, so without waking it the impulse would show no effect.
    rigid->activate(true);
    rigid->applyImpulse(V(impulse), V(worldPoint) - rigid->getCenterOfMassPosition());
}

std::uint32_t PhysKitBodyGetMovementState(const PhysKitBody* body)
{
    // The codes are 0 for free to move, 1 for pinned and 4 for unmovable or phantom. A null body
    // gives 0 like a free one.
    if (!body)
        return 0;
    if (body->m_bUnmovable || body->m_pkGhost)
        return 4;
    return body->m_bPinned ? 1 : 0;
}

void PhysKitBodySetPinned(PhysKitEnvironment* env, PhysKitBody* body, bool pinned)
{
    btRigidBody* rigid = body->m_pkRigid;
    if (!rigid || body->m_pkGhost || body->m_bUnmovable || body->m_bPinned == pinned)
        return;
    body->m_bPinned = pinned;
    // A pinned body becomes kinematic: no mass, no speed, moved only by being placed. Sleep is
    // disabled for it so that Bullet keeps following its pose.
    if (pinned) {
        rigid->setLinearVelocity(btVector3(0, 0, 0));
        rigid->setAngularVelocity(btVector3(0, 0, 0));
        rigid->setMassProps(0.0f, btVector3(0, 0, 0));
        rigid->setCollisionFlags(rigid->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        rigid->forceActivationState(DISABLE_DEACTIVATION);
    } else {
        // The mass and inertia come back from the fields saved at creation. The world inertia is
        // then worked out again, because the body may have been turned while it was pinned.
        rigid->setCollisionFlags(rigid->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        rigid->setMassProps(body->m_fMass, body->m_kInertia);
        rigid->updateInertiaTensor();
        // Forced, because Bullet's ordinary state change refuses to leave the state in which
        // deactivation is disabled.
        rigid->forceActivationState(ACTIVE_TAG);
        rigid->setDeactivationTime(0);
        rigid->setGravity(env->m_pkWorld->getGravity());
    }
    body->m_bLastSleeping = false;
    // Pinned and free bodies have different groups and masks, and the world keeps separate track
    // of bodies that can move, so the body has to be added anew.
    env->Readd(body);
    if (!pinned) {
        rigid->setGravity(env->m_pkWorld->getGravity());
        rigid->activate(true);
    }
}

bool PhysKitBodyIsSimulated(const PhysKitBody* body)
{
    if (!body->m_pkRigid || body->m_pkGhost || body->m_bUnmovable)
        return false;
    // A pinned body counts as simulated, since it never sleeps.
    return body->m_pkRigid->isActive();
}

void PhysKitBodyFreeze(PhysKitBody* body)
{
    btRigidBody* rigid = body->m_pkRigid;
    if (!rigid || body->m_pkGhost || rigid->isStaticOrKinematicObject())
        return;
    // The speeds are cleared so that the body does not shoot off with old motion when something
    // wakes it. OnFrozen is not sent here; ReportSleep finds the change after the next step.
    rigid->setLinearVelocity(btVector3(0, 0, 0));
    rigid->setAngularVelocity(btVector3(0, 0, 0));
    rigid->forceActivationState(ISLAND_SLEEPING);
}

void PhysKitBodyWake(PhysKitBody* body)
{
    btRigidBody* rigid = body->m_pkRigid;
    if (!rigid || body->m_pkGhost || rigid->isStaticOrKinematicObject())
        return;
    if (rigid->getActivationState() == ISLAND_SLEEPING)
        rigid->forceActivationState(ACTIVE_TAG);
    rigid->activate(true);
    // Restarts the countdown to sleep, so a slow body is not put back to sleep at once.
    rigid->setDeactivationTime(0);
}

void PhysKitBodySetCollisionEnabled(PhysKitEnvironment* env, PhysKitBody* body, bool on)
{
    if (body->m_bCollision == on)
        return;
    body->m_bCollision = on;
    env->Readd(body);
}

bool PhysKitBodyIsCollisionEnabled(const PhysKitBody* body) { return body->m_bCollision; }

void PhysKitBodyMakePhantom(PhysKitEnvironment* env, PhysKitBody* body)
{
    if (body->m_pkGhost || !body->m_pkRigid)
        return;
    // Contacts are ended while the body is still a normal one. After that the rigid body leaves
    // the world but is kept, because its transform starts the ghost and PhysKitDeleteBody frees
    // it. Nothing here turns a phantom back.
    env->EndContactsOf(body);
    auto* ghost = new btPairCachingGhostObject();
    ghost->setCollisionShape(body->m_pkShape);
    ghost->setWorldTransform(body->m_pkRigid->getWorldTransform());
    ghost->setCollisionFlags(ghost->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    ghost->setUserPointer(body);
    env->m_pkWorld->removeRigidBody(body->m_pkRigid);
    body->m_pkGhost = ghost;
    env->m_kPhantoms.push_back(body);
    // The same group and mask that Readd gives a phantom. With collision switched off, Readd is
    // called as well to put in the empty mask.
    env->m_pkWorld->addCollisionObject(ghost, kGroupPhantom, kAll & ~(kGroupPhantom | kGroupStatic));
    if (!body->m_bCollision)
        env->Readd(body);
}

// Constraints -------------------------------------------------------------------

PhysKitConstraint* PhysKitCreateLocalConstraint(PhysKitEnvironment* env, PhysKitBody* body,
                                                const float anchor[3], const float* axis,
                                                std::int32_t fixedTranslations, std::int32_t fixedRotations,
                                                float breakForce)
{
    if (!env || !body || !body->m_pkRigid || body->m_pkGhost || body->m_bUnmovable || !Finite3(anchor))
        return nullptr;
    if (axis && !Finite3(axis))
        return nullptr;
    btRigidBody* rigid = body->m_pkRigid;
    const btTransform& com = rigid->getWorldTransform();
    btMatrix3x3 frameBasis = btMatrix3x3::getIdentity();
    fixedTranslations = std::clamp(fixedTranslations, 0, 3);
    fixedRotations = std::clamp(fixedRotations, 0, 3);
    // Without an axis the count fixes rotations in order: 1 is x, 2 is x and y, 3 is all.
    bool fixedAxis[3] = {fixedRotations >= 1, fixedRotations >= 2, fixedRotations >= 3};
    if (fixedRotations == 1 && axis) {
        // The fixed axis is the vector (world): the frame's x axis along it.
        btVector3 x = V(axis);
        if (x.length2() > 1e-12f) {
            x.normalize();
            btVector3 y, z;
            btPlaneSpace1(x, y, z);
            // The three axes form the columns of a world frame whose x lies along the given axis.
            // Multiplying by the transposed body basis brings it into the body's frame, which is
            // what Bullet expects.
            btMatrix3x3 world(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
            frameBasis = com.getBasis().transpose() * world;
        }
    } else if (fixedRotations == 2 && axis) {
        // With two fixed rotations the vector is no direction but three flags: (1, 0, 1) fixes x
        // and z and leaves y free.
        for (int i = 0; i < 3; ++i)
            fixedAxis[i] = axis[i] != 0.0f;
    }
    btTransform frameInB(frameBasis, com.inverse() * V(anchor));
    auto* constraint = new btGeneric6DofSpring2Constraint(*rigid, frameInB);
    // In Bullet a lower limit above the upper one means a free axis, and equal limits lock it. All
    // six start free. Two fixed translations set x and y to 0 and 0 and leave z at 1 and -1.
    btVector3 linLo(1, 1, 1), linHi(-1, -1, -1), angLo(1, 1, 1), angHi(-1, -1, -1);
    for (int i = 0; i < fixedTranslations; ++i)
        linLo[i] = linHi[i] = 0.0f;
    for (int i = 0; i < 3; ++i)
        if (fixedAxis[i])
            angLo[i] = angHi[i] = 0.0f;
    constraint->setLinearLowerLimit(linLo);
    constraint->setLinearUpperLimit(linHi);
    constraint->setAngularLowerLimit(angLo);
    constraint->setAngularUpperLimit(angHi);
    // Bullet compares the impulse of one step, so the force is multiplied by the step: 6,000 at
    // 1/60 s becomes 100. The step is the one set now, so changing it later does not rescale the
    // threshold. A force of zero or less, or one that is not finite, leaves the constraint
    // unbreakable.
    if (std::isfinite(breakForce) && breakForce > 0.0f)
        constraint->setBreakingImpulseThreshold(breakForce * env->m_fFixedStep);
    env->m_pkWorld->addConstraint(constraint, true);
    auto* result = new PhysKitConstraint();
    result->m_pkBody = body;
    result->m_pkConstraint = constraint;
    env->m_kConstraints.push_back(result);
    return result;
}

void PhysKitDeleteConstraint(PhysKitEnvironment* env, PhysKitConstraint* constraint)
{
    if (!env || !constraint)
        return;
    // The pointer is looked up before it is used, so a constraint that has already gone with its
    // body is ignored.
    auto it = std::find(env->m_kConstraints.begin(), env->m_kConstraints.end(), constraint);
    if (it == env->m_kConstraints.end())
        return;
    env->m_kConstraints.erase(it);
    env->m_pkWorld->removeConstraint(constraint->m_pkConstraint);
    delete constraint->m_pkConstraint;
    delete constraint;
}

bool PhysKitConstraintIsBroken(const PhysKitConstraint* constraint)
{
    // Bullet disables a constraint whose threshold was exceeded but does not remove it. The handle
    // stays valid until it is deleted.
    return !constraint || !constraint->m_pkConstraint->isEnabled();
}

// Actuators and motion controllers ---------------------------------------------------

PhysKitActuator* PhysKitCreateActuator(PhysKitEnvironment* env, PhysKitBody* body, const float attach[3])
{
    if (!env || !body)
        return nullptr;
    auto* actuator = new PhysKitActuator();
    actuator->m_pkBody = body;
    if (attach && Finite3(attach))
        actuator->m_kAttach = V(attach);
    env->m_kActuators.push_back(actuator);
    return actuator;
}

void PhysKitActuatorSetForce(PhysKitActuator* actuator, const float force[3], bool active)
{
    if (!actuator)
        return;
    // A force that is not finite switches the actuator off instead of leaving the last good force
    // running.
    if (!Finite3(force)) {
        actuator->m_bActive = false;
        return;
    }
    actuator->m_kForce = V(force);
    actuator->m_bActive = active;
}

void PhysKitDeleteActuator(PhysKitEnvironment* env, PhysKitActuator* actuator)
{
    auto it = std::find(env->m_kActuators.begin(), env->m_kActuators.end(), actuator);
    if (it == env->m_kActuators.end())
        return;
    env->m_kActuators.erase(it);
    delete actuator;
}

PhysKitMotion* PhysKitCreateMotion(PhysKitEnvironment* env, PhysKitBody* body, const float gains[4])
{
    if (!env || !body || !body->m_pkRigid || body->m_pkGhost)
        return nullptr;
    auto* motion = new PhysKitMotion();
    motion->m_pkBody = body;
    for (int i = 0; i < 4; ++i)
        if (gains && std::isfinite(gains[i]))
            motion->m_afGains[i] = gains[i];
    const btTransform& xf = body->m_pkRigid->getWorldTransform();
    // The first target is the present pose, so the body holds still until a target is set.
    motion->m_kTargetPosition = xf.getOrigin() - xf.getBasis() * body->m_kShift;
    motion->m_kTargetOrientation = xf.getRotation();
    env->m_kMotions.push_back(motion);
    return motion;
}

void PhysKitMotionSetTargetPosition(PhysKitMotion* motion, const float position[3])
{
    if (motion && Finite3(position))
        motion->m_kTargetPosition = V(position);
}

void PhysKitMotionSetTargetOrientation(PhysKitMotion* motion, const float q[4])
{
    if (!motion || !std::isfinite(q[0]) || !Finite3(q + 1))
        return;
    // The kit's order is w, x, y, z and Bullet's is x, y, z, w: (1, 0, 0, 0) becomes (0, 0, 0, 1),
    // no rotation. One of almost no length is refused. The rest are normalised, since PreTick
    // reads the parts as sine and cosine of half the angle.
    btQuaternion quat(q[1], q[2], q[3], q[0]);
    if (quat.length2() < 1e-12f)
        return;
    motion->m_kTargetOrientation = quat.normalized();
}

void PhysKitDeleteMotion(PhysKitEnvironment* env, PhysKitMotion* motion)
{
    auto it = std::find(env->m_kMotions.begin(), env->m_kMotions.end(), motion);
    if (it == env->m_kMotions.end())
        return;
    env->m_kMotions.erase(it);
    delete motion;
}

// Rays ----------------------------------------------------------------------------

namespace {

// Finds the nearest body along a ray. The ray poses as a movable object, which the masks of
// movable, pinned and unmovable bodies all accept, and it leaves out phantoms.
struct KitRayCallback : btCollisionWorld::ClosestRayResultCallback {
    KitRayCallback(const btVector3& from, const btVector3& to, const PhysKitBody* except = nullptr,
                   bool drivableOnly = false)
        : ClosestRayResultCallback(from, to), m_pkExcept(except), m_bDrivableOnly(drivableOnly)
    {
        m_collisionFilterGroup = btBroadphaseProxy::DefaultFilter;
        m_collisionFilterMask = kAll & ~kGroupPhantom;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        if (!ClosestRayResultCallback::needsCollision(proxy))
            return false;
        PhysKitBody* body = BodyOf(static_cast<btCollisionObject*>(proxy->m_clientObject));
        return body && body != m_pkExcept && !body->m_pkGhost && body->m_bCollision &&
               (body->m_bDrivable || !m_bDrivableOnly);
    }
    const PhysKitBody* m_pkExcept;
    bool m_bDrivableOnly;
};

} // namespace

bool PhysKitRayCast(const PhysKitEnvironment* env, const float start[3], const float direction[3],
                    float length, PhysKitRayHit& hit)
{
    return PhysKitRayCastExcept(env, start, direction, length, hit, nullptr);
}

bool PhysKitRayCastExcept(const PhysKitEnvironment* env, const float start[3], const float direction[3],
                          float length, PhysKitRayHit& hit, const PhysKitBody* except, bool drivableOnly)
{
    hit = PhysKitRayHit();
    if (!env || !Finite3(start) || !Finite3(direction) || !std::isfinite(length) || length <= 0.0f)
        return false;
    const btVector3 from = V(start);
    // Not normalised: length and the returned distance both count in lengths of this vector. They
    // are true distances only for a unit direction.
    const btVector3 dir = V(direction);
    if (dir.length2() < 1e-12f)
        return false;
    // Started a hair behind the start, so a ray from a surface finds it.
    const float back = 1e-4f;
    const btVector3 origin = from - dir * back;
    const btVector3 to = from + dir * length;
    KitRayCallback callback(origin, to, except, drivableOnly);
    env->m_pkWorld->rayTest(origin, to, callback);
    if (!callback.hasHit())
        return false;
    // Turns the fraction of the lengthened ray back into a distance from the given start. For a
    // length of 10 and a fraction of 0.5 this is 0.5 * 10.0001 - 0.0001 = 4.99995. A hit within
    // the bit before the start would be negative and becomes 0.
    hit.m_fDistance = std::max(0.0f, callback.m_closestHitFraction * (length + back) - back);
    hit.m_pkBody = BodyOf(callback.m_collisionObject);
    Out(callback.m_hitPointWorld, hit.m_afPoint);
    Out(callback.m_hitNormalWorld, hit.m_afNormal);
    return true;
}

void PhysKitRayCast4(const PhysKitEnvironment* env, const float starts[4][3], const float directions[4][3],
                     const float lengths[4], PhysKitRayHit hits[4])
{
    // Four independent casts: a bad or missing ray resets its own entry and does not affect the
    // others.
    for (int i = 0; i < 4; ++i)
        PhysKitRayCast(env, starts[i], directions[i], lengths[i], hits[i]);
}

// Bullet behind the handles, for the car systems (PhysicsKitInternal.h).
btDiscreteDynamicsWorld* PhysKitBulletWorld(PhysKitEnvironment* env) { return env->m_pkWorld.get(); }
// For a phantom this is the rigid body that has already left the world, so a caller that wants a
// live one has to check for that.
btRigidBody* PhysKitBulletBody(PhysKitBody* body) { return body ? body->m_pkRigid : nullptr; }
btVector3 PhysKitBulletShift(const PhysKitBody* body) { return body->m_kShift; }
