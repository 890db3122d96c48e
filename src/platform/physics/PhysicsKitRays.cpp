// The kit's ray casts (see PhysicsKit.h).
#include "platform/physics/PhysicsKit.h"

#include "platform/physics/PhysicsKitInternal.h"

#include <BulletCollision/CollisionShapes/btConvexPolyhedron.h>

#include <algorithm>
#include <cmath>

using namespace physkit;

namespace {

// Exact ray against a convex hull: Bullet's convex cast loses precision on
// large hulls (a ground box thousands of units wide misses or stops short),
// so the hull's faces, pushed out by its margin, clip the ray here. A box
// meets the ray at its corners, as a box centred on its origin does, so that
// a ray started on its face finds it there. The faces are worked out once
// per shape. A ray that starts inside finds nothing, as with Bullet's own
// test.
bool RayHitsHull(btConvexHullShape* hull, const btTransform& frame, const btVector3& from,
                 const btVector3& to, btScalar& fraction, btVector3& normal)
{
    if (!hull->getConvexPolyhedron() && !hull->initializePolyhedralFeatures())
        return false;
    const btConvexPolyhedron* polyhedron = hull->getConvexPolyhedron();
    const btTransform inverse = frame.inverse();
    const btVector3 p = inverse * from;
    const btVector3 d = inverse * to - p;
    const btScalar margin = hull->getUserIndex() == kRayAtPoints ? btScalar(0) : hull->getMargin();
    btScalar enter = -1, leave = 1;
    btVector3 enterNormal(0, 0, 1);
    for (int i = 0; i < polyhedron->m_faces.size(); ++i) {
        const btScalar* plane = polyhedron->m_faces[i].m_plane;
        const btVector3 n(plane[0], plane[1], plane[2]);
        const btScalar start = n.dot(p) + plane[3] - margin;
        const btScalar along = n.dot(d);
        if (std::fabs(along) < SIMD_EPSILON) {
            if (start > 0)
                return false;
            continue;
        }
        const btScalar t = -start / along;
        if (along < 0) {
            if (t > enter) {
                enter = t;
                enterNormal = n;
            }
        } else if (t < leave) {
            leave = t;
        }
        if (enter > leave)
            return false;
    }
    if (enter < 0 || enter > 1)
        return false;
    fraction = enter;
    normal = frame.getBasis() * enterNormal;
    return true;
}

// Exact ray against a box (its surface at the half extents with the
// margin): the slabs of its three axes clip the ray, for the same reason as
// with hulls. A ray that starts inside finds nothing.
bool RayHitsBox(const btBoxShape* box, const btTransform& frame, const btVector3& from, const btVector3& to,
                btScalar& fraction, btVector3& normal)
{
    const btVector3 half = box->getHalfExtentsWithMargin();
    const btTransform inverse = frame.inverse();
    const btVector3 p = inverse * from;
    const btVector3 d = inverse * to - p;
    btScalar enter = -1, leave = 1;
    btVector3 enterNormal(0, 0, 1);
    for (int axis = 0; axis < 3; ++axis) {
        if (std::fabs(d[axis]) < SIMD_EPSILON) {
            if (std::fabs(p[axis]) > half[axis])
                return false;
            continue;
        }
        // Entering through the face the ray runs against.
        const btScalar sign = d[axis] < 0 ? 1 : -1;
        const btScalar tNear = (sign * half[axis] - p[axis]) / d[axis];
        const btScalar tFar = (-sign * half[axis] - p[axis]) / d[axis];
        if (tNear > enter) {
            enter = tNear;
            enterNormal = btVector3(0, 0, 0);
            enterNormal[axis] = sign;
        }
        leave = std::min(leave, tFar);
        if (enter > leave)
            return false;
    }
    if (enter < 0 || enter > 1)
        return false;
    fraction = enter;
    normal = frame.getBasis() * enterNormal;
    return true;
}

// The convex shape of a body, directly or as the one child of a compound (a
// shifted mass centre), with its frame in the world; null for other shapes.
const btCollisionShape* ConvexOf(const btCollisionObject* object, btTransform& frame)
{
    const btCollisionShape* shape = object->getCollisionShape();
    frame = object->getWorldTransform();
    if (shape && shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE) {
        const auto* compound = static_cast<const btCompoundShape*>(shape);
        if (compound->getNumChildShapes() != 1)
            return nullptr;
        frame = frame * compound->getChildTransform(0);
        shape = compound->getChildShape(0);
    }
    return shape;
}

struct KitRayCallback : btCollisionWorld::ClosestRayResultCallback {
    KitRayCallback(const btVector3& from, const btVector3& to, const PhysKitBody* except = nullptr,
                   bool drivableOnly = false)
        : ClosestRayResultCallback(from, to), m_pkExcept(except), m_bDrivableOnly(drivableOnly)
    {
        m_collisionFilterGroup = btBroadphaseProxy::DefaultFilter;
        m_collisionFilterMask = kAll & ~kGroupPhantom;
    }
    // Hull bodies are answered here, exactly, and kept from Bullet's own test
    // (Bullet asks this before each body the ray's bound reaches).
    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        if (!ClosestRayResultCallback::needsCollision(proxy))
            return false;
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        PhysKitBody* body = BodyOf(object);
        if (!body || body == m_pkExcept || body->m_pkGhost || !body->m_bCollision ||
            (m_bDrivableOnly && !body->m_bDrivable))
            return false;
        btTransform frame;
        const btCollisionShape* shape = ConvexOf(object, frame);
        const int type = shape ? shape->getShapeType() : 0;
        if (type != CONVEX_HULL_SHAPE_PROXYTYPE && type != BOX_SHAPE_PROXYTYPE)
            return true;
        btScalar fraction = 1;
        btVector3 normal;
        const bool hit =
            type == BOX_SHAPE_PROXYTYPE
                ? RayHitsBox(static_cast<const btBoxShape*>(shape), frame, m_rayFromWorld, m_rayToWorld,
                             fraction, normal)
                : RayHitsHull(const_cast<btConvexHullShape*>(static_cast<const btConvexHullShape*>(shape)),
                              frame, m_rayFromWorld, m_rayToWorld, fraction, normal);
        if (hit && fraction < m_closestHitFraction)
            const_cast<KitRayCallback*>(this)->Take(object, fraction, normal);
        return false;
    }
    void Take(const btCollisionObject* object, btScalar fraction, const btVector3& normal)
    {
        m_closestHitFraction = fraction;
        m_collisionObject = object;
        m_hitNormalWorld = normal;
        m_hitPointWorld.setInterpolate3(m_rayFromWorld, m_rayToWorld, fraction);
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
    hit.m_fDistance = std::max(0.0f, callback.m_closestHitFraction * (length + back) - back);
    hit.m_pkBody = BodyOf(callback.m_collisionObject);
    Out(callback.m_hitPointWorld, hit.m_afPoint);
    Out(callback.m_hitNormalWorld, hit.m_afNormal);
    return true;
}

void PhysKitRayCast4(const PhysKitEnvironment* env, const float starts[4][3], const float directions[4][3],
                     const float lengths[4], PhysKitRayHit hits[4])
{
    for (int i = 0; i < 4; ++i)
        PhysKitRayCast(env, starts[i], directions[i], lengths[i], hits[i]);
}
