// The kit's environment over Bullet's world: stepping, the per-step forces,
// and the contact, phantom and sleep reports (see PhysicsKit.h).
#include "platform/physics/PhysicsKit.h"

#include "platform/physics/PhysicsKitInternal.h"

#include <BulletCollision/Gimpact/btGImpactCollisionAlgorithm.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <unordered_map>
#include <vector>

using namespace physkit;

namespace physkit {

// Runs a Bullet world behind the kit's handles: builds it, steps it in fixed sub-steps and turns
// the results into listener calls. PhysKitSimulateSpan drives stepSimulation, which calls PreTick
// before a sub-step's collision and solver work and PostTick after it. Pairs are filtered twice:
// here when the broadphase finds an overlap, and in NearCallback when the pair is about to
// collide. The contact map, the phantoms' inside lists and the last sleep flags hold the previous
// sub-step's state, and the reports are differences against them.
bool KitPairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const
{
    // Installing a filter callback replaces Bullet's own group and mask test, so it is repeated
    // here. Both sides must accept the other.
    if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
        !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
        return false;
    PhysKitBody* a = BodyOf(static_cast<btCollisionObject*>(p0->m_clientObject));
    PhysKitBody* b = BodyOf(static_cast<btCollisionObject*>(p1->m_clientObject));
    if (!a || !b || !a->m_bCollision || !b->m_bCollision)
        return false;
    // An empty group means the body has none, so two bodies without a group still pair.
    if (!a->m_kNoCollisionGroup.empty() && a->m_kNoCollisionGroup == b->m_kNoCollisionGroup)
        return false;
    // This answer decides whether the pair enters the cache. It is not asked again while the pair
    // stays cached; Readd makes the broadphase find the pairs afresh.
    return m_pkEnv->m_pkListener ? m_pkEnv->m_pkListener->ShouldPair(a, b) : true;
}

} // namespace physkit

PhysKitEnvironment::PhysKitEnvironment()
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
    // NearCallback is a plain function with no user pointer, so the dispatcher carries the
    // environment for it.
    m_pkDispatcher = std::make_unique<KitDispatcher>(m_pkConfig.get(), this);
    m_pkBroadphase = std::make_unique<btDbvtBroadphase>();
    m_pkSolver = std::make_unique<btSequentialImpulseConstraintSolver>();
    // The world keeps raw pointers to these four objects, so they have to outlive it.
    m_pkWorld = std::make_unique<btDiscreteDynamicsWorld>(m_pkDispatcher.get(), m_pkBroadphase.get(),
                                                          m_pkSolver.get(), m_pkConfig.get());
    // GImpact shapes produce contacts only once their algorithm is registered with the dispatcher.
    btGImpactCollisionAlgorithm::registerAlgorithm(m_pkDispatcher.get());
    m_pkFilter = std::make_unique<KitPairFilter>(this);
    m_pkWorld->getPairCache()->setOverlapFilterCallback(m_pkFilter.get());
    // Ghost objects learn of their overlaps through this callback. Without it ReportPhantoms would
    // find empty overlap lists.
    m_pkGhostCallback = std::make_unique<btGhostPairCallback>();
    m_pkWorld->getPairCache()->setInternalGhostPairCallback(m_pkGhostCallback.get());
    m_pkDispatcher->setNearCallback(&PhysKitEnvironment::NearCallback);
    // Both registrations store the environment as the world's single user pointer, which the ticks
    // read back. The last argument selects the pre-tick slot.
    m_pkWorld->setInternalTickCallback(&PhysKitEnvironment::PreTick, this, true);
    m_pkWorld->setInternalTickCallback(&PhysKitEnvironment::PostTick, this, false);
    m_pkWorld->setGravity(btVector3(0, 9.81f, 0));
    // Reports are ours; no Bullet debug drawing or speculative cleanup.
    m_pkWorld->setForceUpdateAllAabbs(false);
}

// Runs for the cached pairs in each collision pass, so a listener may change its ShouldCollide
// answer from one sub-step to the next, unlike ShouldPair.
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
    // A retired body keeps its pairs until its world goes, never its contacts.
    bool allowed = a->m_bCollision && b->m_bCollision;
    allowed = allowed && (env->m_pkListener ? env->m_pkListener->ShouldCollide(a, b) : true);
    if (!allowed) {
        // The pair stays in the broadphase: drop its points so its contact ends.
        if (pair.m_algorithm) {
            // The cached algorithm keeps its manifolds between sub-steps. With their points
            // cleared, the solver has nothing to push on and ReportContacts, which skips empty
            // manifolds, reports the pair as ended in the same sub-step.
            btManifoldArray manifolds;
            pair.m_algorithm->getAllContactManifolds(manifolds);
            for (int i = 0; i < manifolds.size(); ++i)
                manifolds[i]->clearManifold();
        }
        return;
    }
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

// The order matters: actuator impulses change the velocities first, the motion controllers then
// work from those and overwrite them, the result is recorded for ReportContacts, and damping comes
// after.
void PhysKitEnvironment::PreTick(btDynamicsWorld* world, btScalar dt)
{
    auto* env = static_cast<PhysKitEnvironment*>(world->getWorldUserInfo());
    // Force actuators.
    for (PhysKitActuator* act : env->m_kActuators) {
        btRigidBody* rigid = act->m_pkBody->m_pkRigid;
        // An actuator does not wake a sleeping body, whereas a motion controller below does.
        if (!act->m_bActive || !rigid || !rigid->isActive() || rigid->isStaticOrKinematicObject())
            continue;
        const btMatrix3x3& basis = rigid->getWorldTransform().getBasis();
        // Force and attachment point are in the body's own axes. The shift is the centre of mass
        // seen from the body's origin, and Bullet wants the point relative to the centre of mass.
        // An impulse is used because a force would stay in Bullet's accumulator until
        // stepSimulation ends and act again in later sub-steps of the same call.
        rigid->applyImpulse(basis * (act->m_kForce * dt), basis * (act->m_kAttach - act->m_pkBody->m_kShift));
    }
    // Motion controllers: spring-dampers integrated implicitly (stable for
    // any stiffness and step), gravity held; a non-finite result is dropped.
    for (PhysKitMotion* motion : env->m_kMotions) {
        PhysKitBody* body = motion->m_pkBody;
        btRigidBody* rigid = body->m_pkRigid;
        if (!rigid || rigid->isStaticOrKinematicObject())
            continue;
        rigid->activate(true);
        const btTransform& xf = rigid->getWorldTransform();
        // The controller steers the body's origin, not its centre of mass, so the shift is taken
        // back out.
        const btVector3 origin = xf.getOrigin() - xf.getBasis() * body->m_kShift;
        // The gain is a frequency in cycles per second, turned into radians per second. The next
        // gain is the damping ratio, where 1 is critical.
        const float w = 6.2831853f * motion->m_afGains[0];
        const float zeta = motion->m_afGains[1];
        // Velocity of the origin point: that of the centre of mass plus what the spin adds at that
        // offset.
        const btVector3 v =
            rigid->getLinearVelocity() + rigid->getAngularVelocity().cross(origin - xf.getOrigin());
        const float h = dt;
        // The backward Euler step of a damped spring. With gain 1, ratio 1 and h = 0.01, w is
        // 6.283; a body at rest 1 m from its target gets 0.3948 / 1.1296 = 0.35 m/s. The growing
        // denominator keeps stiff springs from overshooting into instability. One sub-step of
        // gravity is subtracted because Bullet adds it again during the step.
        const btVector3 held = (v + (motion->m_kTargetPosition - origin) * (w * w * h)) /
                                   (1.0f + 2.0f * zeta * w * h + w * w * h * h) -
                               rigid->getGravity() * h;
        // The change wanted at the origin is applied to the centre of mass as it stands.
        const btVector3 linear = rigid->getLinearVelocity() + (held - v);
        // Rotation has its own frequency in the third gain; zero or less falls back on the linear
        // one.
        const float torque = motion->m_afGains[2] > 0.0f ? motion->m_afGains[2] : motion->m_afGains[0];
        const float wr = 6.2831853f * torque;
        const float zr = motion->m_afGains[3];
        btQuaternion q = xf.getRotation();
        btQuaternion err = motion->m_kTargetOrientation * q.inverse();
        // A quaternion and its negative are the same rotation. Making w positive picks the shorter
        // way round, so an error of 270 degrees becomes 90 degrees the other way.
        if (err.w() < 0)
            err = btQuaternion(-err.x(), -err.y(), -err.z(), -err.w());
        btVector3 axis(err.x(), err.y(), err.z());
        const float s = axis.length();
        btVector3 e(0, 0, 0);
        // Turns the error into axis times angle. For 90 degrees, s and w are both 0.7071, atan2
        // gives 0.7854 and the angle is 1.5708. Near zero the axis has no direction and the
        // division would blow up, so the error stays zero.
        if (s > 1e-7f)
            e = axis * (2.0f * std::atan2(s, err.w()) / s);
        const btVector3 angular =
            (rigid->getAngularVelocity() + e * (wr * wr * h)) / (1.0f + 2.0f * zr * wr * h + wr * wr * h * h);
        // Tested before either velocity is set, so a bad result leaves both as they were.
        if (!Finite3(&linear[0]) || !Finite3(&angular[0]))
            continue;
        rigid->setLinearVelocity(linear);
        rigid->setAngularVelocity(angular);
    }
    // The kit's damping: linear, and rotational per own axis.
    for (PhysKitBody* body : env->m_kBodies) {
        btRigidBody* rigid = body->m_pkRigid;
        if (!rigid || rigid->isStaticOrKinematicObject())
            continue;
        // Recorded before the activity test, because a sleeping body can be struck in this
        // sub-step and ReportContacts then needs its start velocity. It is also recorded before
        // damping.
        body->m_kStepLinear = rigid->getLinearVelocity();
        body->m_kStepAngular = rigid->getAngularVelocity();
        if (!rigid->isActive())
            continue;
        // With damping 2 and dt 1/60 the factor is 0.967. The floor at 0 keeps a large damping
        // from reversing the motion.
        if (body->m_fLinearDamping > 0.0f)
            rigid->setLinearVelocity(rigid->getLinearVelocity() *
                                     std::max(0.0f, 1.0f - body->m_fLinearDamping * dt));
        const float* d = body->m_afRotationDamping;
        if (d[0] > 0.0f || d[1] > 0.0f || d[2] > 0.0f) {
            const btMatrix3x3& basis = rigid->getWorldTransform().getBasis();
            // The transpose of a rotation matrix is its inverse: the spin goes into body axes, is
            // scaled there per axis and is turned back.
            btVector3 local = basis.transpose() * rigid->getAngularVelocity();
            for (int i = 0; i < 3; ++i)
                local[i] *= std::max(0.0f, 1.0f - d[i] * dt);
            rigid->setAngularVelocity(basis * local);
        }
    }
    // Called last, so velocities the listener sets here are not damped until the next sub-step and
    // are not part of the recorded start velocities.
    if (env->m_pkListener)
        env->m_pkListener->OnPreStep(dt);
}

// The clock moves first, so the reports carry the time at the end of the sub-step. Contacts come
// before phantoms, and sleep changes last.
void PhysKitEnvironment::PostTick(btDynamicsWorld* world, btScalar dt)
{
    auto* env = static_cast<PhysKitEnvironment*>(world->getWorldUserInfo());
    env->m_dTime += dt;
    env->ReportContacts();
    env->ReportPhantoms();
    env->ReportSleep();
}

// Builds the map of pairs touching now and compares it with the previous one: pairs found only in
// the new map have begun, pairs found only in the old one have ended.
void PhysKitEnvironment::ReportContacts()
{
    std::unordered_map<PairKey, PhysKitContact, PairHash> now;
    now.reserve(m_kContacts.size() + 16);
    const int count = m_pkDispatcher->getNumManifolds();
    for (int i = 0; i < count; ++i) {
        btPersistentManifold* manifold = m_pkDispatcher->getManifoldByIndexInternal(i);
        const int points = manifold->getNumContacts();
        // A manifold can outlive its points while the bounding boxes still overlap; that is not a
        // contact.
        if (points == 0)
            continue;
        PhysKitBody* a = BodyOf(manifold->getBody0());
        PhysKitBody* b = BodyOf(manifold->getBody1());
        if (!a || !b)
            continue;
        // Ordering by address gives a pair one key whichever way round Bullet lists it. The
        // contact itself keeps Bullet's order, which the normal depends on.
        bool swap = a > b;
        PairKey key{swap ? b : a, swap ? a : b};
        // Two bodies can share several manifolds, for example with compound shapes. The first one
        // with points stands for the pair.
        if (now.find(key) != now.end())
            continue;
        // Penetration is a negative distance, so the smallest value is the deepest: of 0.01, -0.02
        // and 0 the second is taken.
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
            btRigidBody* rigid = body->m_pkRigid;
            // Phantoms have no rigid body and count as standing still, like static bodies.
            if (!rigid || rigid->isStaticObject())
                return btVector3(0, 0, 0);
            // PreTick records no start velocity for kinematic bodies. The solver does not change
            // theirs, so the current one is used.
            if (rigid->isKinematicObject())
                return rigid->getVelocityInLocalPoint(p - rigid->getCenterOfMassPosition());
            return body->m_kStepLinear + body->m_kStepAngular.cross(p - rigid->getCenterOfMassPosition());
        };
        const btVector3 va = velocity(a), vb = velocity(b);
        // Velocity of A as seen from B. The normal points from B towards A, so a negative dot
        // product of the two means they were approaching.
        Out(va - vb, c.m_afRelativeVelocity);
        now.emplace(key, c);
    }
    std::vector<PhysKitContact> begun, ended;
    for (auto& [key, contact] : now)
        if (m_kContacts.find(key) == m_kContacts.end())
            begun.push_back(contact);
    for (auto& [key, contact] : m_kContacts)
        if (now.find(key) == now.end()) {
            // Keeps the point, normal and velocity from the last sub-step in which the pair
            // touched; only the time is new.
            PhysKitContact c = contact;
            c.m_fTime = static_cast<float>(m_dTime);
            ended.push_back(c);
        }
    // Swapped before any listener call, so a callback that leads to EndContactsOf works on the
    // current map and disturbs no loop over it. The map is kept up without a listener too, so one
    // set later hears no begin for pairs already touching.
    m_kContacts.swap(now);
    if (!m_pkListener)
        return;
    // Ends go out before begins, from lists that callbacks cannot change.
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
        // Only full sleep counts. A body that merely wants to deactivate is still reported as
        // awake.
        const bool sleeping = rigid->getActivationState() == ISLAND_SLEEPING;
        if (sleeping == body->m_bLastSleeping)
            continue;
        // Stored before the call: if the listener wakes the body inside OnFrozen, the next
        // sub-step sees the difference and reports it as revived.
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

// Reduces a pair test to yes or no. One point at or under 0.001 m sets the flag, and further
// points cannot clear it.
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

// The ghost's overlap list comes from bounding boxes only, so each candidate gets an exact shape
// test before it counts as inside.
void PhysKitEnvironment::ReportPhantoms()
{
    for (std::size_t i = 0; i < m_kPhantoms.size(); ++i) {
        PhysKitBody* phantom = m_kPhantoms[i];
        btPairCachingGhostObject* ghost = phantom->m_pkGhost;
        std::vector<PhysKitBody*> inside;
        for (int k = 0; k < ghost->getNumOverlappingObjects(); ++k) {
            btCollisionObject* other = ghost->getOverlappingObject(k);
            PhysKitBody* body = BodyOf(other);
            // Other phantoms are ignored. A body whose collision has been switched off drops out
            // here and so gets its leave report.
            if (!body || body->m_pkGhost || !body->m_bCollision)
                continue;
            TouchCallback touch;
            m_pkWorld->contactPairTest(ghost, other, touch);
            if (touch.m_bHit)
                inside.push_back(body);
        }
        // Sorted by address because set_difference needs ordered ranges, and EndContactsOf
        // searches the stored list by halving. If bodies 1 and 2 were inside and now 2 and 3 are,
        // 3 has entered and 1 has left.
        std::sort(inside.begin(), inside.end());
        std::vector<PhysKitBody*> entered, left;
        std::set_difference(inside.begin(), inside.end(), phantom->m_kInside.begin(),
                            phantom->m_kInside.end(), std::back_inserter(entered));
        std::set_difference(phantom->m_kInside.begin(), phantom->m_kInside.end(), inside.begin(),
                            inside.end(), std::back_inserter(left));
        phantom->m_kInside.swap(inside);
        if (!m_pkListener)
            continue;
        for (PhysKitBody* body : left)
            m_pkListener->OnPhantomLeave(phantom, body);
        for (PhysKitBody* body : entered)
            m_pkListener->OnPhantomEnter(phantom, body);
    }
}

// Ends a body's contacts at once instead of waiting for the next PostTick. The entries leave the
// map, so a pair that still touches afterwards is reported as begun again. They are gathered first
// so that listener calls do not run while the map is being walked.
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
        // Relies on the address order ReportPhantoms leaves behind; erasing one entry keeps it.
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
    btCollisionObject* object = body->m_pkGhost ? static_cast<btCollisionObject*>(body->m_pkGhost)
                                                : static_cast<btCollisionObject*>(body->m_pkRigid);
    if (!object)
        return;
    int group = 0, mask = 0;
    // Bullet stores group and mask in the proxy when an object is added, so changed flags take
    // effect only through this removal and re-adding.
    GroupAndMask(body, group, mask);
    if (body->m_pkGhost) {
        m_pkWorld->removeCollisionObject(object);
        m_pkWorld->addCollisionObject(object, group, mask);
    } else {
        m_pkWorld->removeRigidBody(body->m_pkRigid);
        // Adding also gives a movable body the world's gravity again, unless its flags forbid it.
        m_pkWorld->addRigidBody(body->m_pkRigid, group, mask);
    }
}

// The first match wins: phantom, then unmovable, then pinned, then movable. Static bodies and
// phantoms therefore pair neither among themselves nor with one another.
void PhysKitEnvironment::GroupAndMask(const PhysKitBody* body, int& group, int& mask)
{
    group = kGroupMovable;
    mask = kAll;
    if (body->m_pkGhost) {
        group = kGroupPhantom;
        mask = kAll & ~(kGroupPhantom | kGroupStatic);
    } else if (body->m_bUnmovable) {
        group = kGroupStatic;
        mask = kAll & ~(kGroupStatic | kGroupPhantom);
    } else if (body->m_bPinned) {
        group = kGroupPinned;
        // Only the pinned side rules out static bodies, which is enough because
        // needBroadphaseCollision requires both masks to agree.
        mask = kAll & ~kGroupStatic;
    }
    // A zero mask fails that test against any partner, whatever the body's group.
    if (!body->m_bCollision)
        mask = 0;
}

// Environment -----------------------------------------------------------------

PhysKitEnvironment* PhysKitCreateEnvironment() { return new PhysKitEnvironment(); }

void PhysKitDeleteEnvironment(PhysKitEnvironment* env)
{
    if (!env)
        return;
    // Cleared first so that nothing torn down below sends a report.
    env->m_pkListener = nullptr;
    PhysKitDeleteCarsOf(env, nullptr);
    // PhysKitDeleteConstraint has to take its entry off the list, or this loop would not end.
    while (!env->m_kConstraints.empty())
        PhysKitDeleteConstraint(env, env->m_kConstraints.back());
    for (PhysKitActuator* actuator : env->m_kActuators)
        delete actuator;
    env->m_kActuators.clear();
    for (PhysKitMotion* motion : env->m_kMotions)
        delete motion;
    env->m_kMotions.clear();
    // The whole world goes, so no body leaves the broadphase one at a time
    // (each would walk the pairs twice and take its leaf out of the tree):
    // the pairs' collision state is freed once, every body is cut from its
    // proxy and the world's lists emptied, and the broadphase drops its trees
    // and pairs whole as it is deleted.
    btOverlappingPairCache* pairs = env->m_pkWorld->getPairCache();
    btBroadphasePairArray& pairArray = pairs->getOverlappingPairArray();
    // Frees the pairs' algorithms and manifolds, which needs the dispatcher and so must come
    // before the environment is deleted.
    for (int i = 0; i < pairArray.size(); ++i)
        pairs->cleanOverlappingPair(pairArray[i], env->m_pkDispatcher.get());
    std::vector<btBroadphaseProxy*> proxies;
    proxies.reserve(env->m_kBodies.size());
    for (PhysKitBody* body : env->m_kBodies) {
        btCollisionObject* object = body->m_pkGhost ? static_cast<btCollisionObject*>(body->m_pkGhost)
                                                    : static_cast<btCollisionObject*>(body->m_pkRigid);
        if (object && object->getBroadphaseHandle()) {
            proxies.push_back(object->getBroadphaseHandle());
            object->setBroadphaseHandle(nullptr);
        }
    }
    // Bullet's world destructor walks this array and destroys the objects' proxies. The bodies are
    // freed before the world, so it must find nothing here.
    env->m_pkWorld->getCollisionObjectArray().clear();
    env->m_pkWorld->getNonStaticRigidBodies().clear();
    for (PhysKitBody* body : env->m_kBodies)
        PhysKitFreeBody(body);
    env->m_kBodies.clear();
    delete env;
    // The broadphase makes each proxy with btAlignedAlloc and frees it so
    // when it destroys one; with the broadphase gone they are freed here.
    for (btBroadphaseProxy* proxy : proxies)
        btAlignedFree(proxy);
}

void PhysKitSetListener(PhysKitEnvironment* env, PhysKitListener* listener) { env->m_pkListener = listener; }

void PhysKitSetGravity(PhysKitEnvironment* env, const float gravity[3])
{
    if (!Finite3(gravity))
        return;
    env->m_pkWorld->setGravity(V(gravity));
    // Bullet's own setGravity hands the new value to awake bodies only. Sleeping ones get it here,
    // without being woken.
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
    // Values outside the range leave the old step in place. The step is a divisor in
    // PhysKitSimulateSpan, so it must stay above zero.
    if (std::isfinite(seconds) && seconds > 1e-5f && seconds <= 1.0f)
        env->m_fFixedStep = seconds;
}

float PhysKitGetFixedStep(const PhysKitEnvironment* env) { return env->m_fFixedStep; }

void PhysKitSetCollisionDistance(PhysKitEnvironment* env, float distance)
{
    if (std::isfinite(distance) && distance >= 0.0f && distance < 1.0f) {
        env->m_fMargin = distance;
    }
}

float PhysKitGetCollisionDistance(const PhysKitEnvironment* env)
{
    // A null environment gives the default margin, so the margin can be asked for before an
    // environment exists.
    return env ? env->m_fMargin : kPhysKitDefaultMargin;
}

void PhysKitSimulateSpan(PhysKitEnvironment* env, float seconds)
{
    // stepSimulation cannot be entered again, so calls from a listener during a step are ignored.
    // Their time is not added to the requested total, and a later PhysKitSimulateUntil still
    // covers it.
    if (!std::isfinite(seconds) || seconds <= 0.0f || env->m_bStepping)
        return;
    env->m_dRequested += seconds;
    // Enough sub-steps that no time is dropped (a minute at most per call).
    const double steps = std::ceil(seconds / env->m_fFixedStep) + 2.0;
    // With a step of 0.01 s, a span of 0.025 s allows ceil(2.5) + 2 = 5 sub-steps. Starting with
    // nothing carried over, Bullet runs two and keeps 0.005 s for the next call. The spare two
    // leave room for such carried time.
    const int maxSteps = static_cast<int>(std::min(steps, 60.0 / env->m_fFixedStep));
    env->m_bStepping = true;
    env->m_pkWorld->stepSimulation(seconds, maxSteps, env->m_fFixedStep);
    env->m_bStepping = false;
}

void PhysKitSimulateUntil(PhysKitEnvironment* env, std::int32_t seconds, float fraction)
{
    const double target = double(seconds) + double(fraction);
    // Measured against the time requested, not the time simulated, which trails by what Bullet
    // carries over. After a request of 0.025 s a target of 0.035 s asks for 0.01 s more; using the
    // simulated time would request the carried part twice. Targets already reached do nothing.
    const double delta = target - env->m_dRequested;
    if (std::isfinite(delta) && delta > 0.0)
        PhysKitSimulateSpan(env, static_cast<float>(delta));
}

// Sum of the sub-steps completed, so it moves in whole fixed steps and can trail the time
// requested.
double PhysKitGetTime(const PhysKitEnvironment* env) { return env->m_dTime; }
bool PhysKitIsStepping(const PhysKitEnvironment* env) { return env->m_bStepping; }
void PhysKitSetDoublePrecision(bool) {}
std::uint32_t PhysKitGetBodyCount(const PhysKitEnvironment* env)
{
    return static_cast<std::uint32_t>(env->m_kBodies.size());
}

// Bullet behind the handles, for the car systems (PhysicsKitInternal.h).
btDiscreteDynamicsWorld* PhysKitBulletWorld(PhysKitEnvironment* env) { return env->m_pkWorld.get(); }
