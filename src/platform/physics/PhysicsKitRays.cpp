// The kit's ray casts (see PhysicsKit.h).
#include "platform/physics/PhysicsKit.h"

#include "platform/physics/PhysicsKitInternal.h"

#include <algorithm>
#include <cmath>

using namespace physkit;

namespace {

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
