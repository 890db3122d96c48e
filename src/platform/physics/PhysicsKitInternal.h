// What the kit's own files share behind the opaque handles: the records behind
// PhysicsKit.h's handles, the environment over Bullet's world, the small
// conversions, and the Bullet objects the car systems reach.
#pragma once

#include "platform/physics/PhysicsKit.h"

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct PhysKitEnvironment;
struct PhysKitBody;
struct PhysKitCar;
struct PhysKitWheelJoint;

namespace physkit {

// Broadphase groups of our own: movable, pinned, unmovable, phantom.
constexpr int kGroupMovable = btBroadphaseProxy::DefaultFilter;
constexpr int kGroupPinned = btBroadphaseProxy::KinematicFilter;
constexpr int kGroupStatic = btBroadphaseProxy::StaticFilter;
constexpr int kGroupPhantom = btBroadphaseProxy::SensorTrigger;
constexpr int kAll = btBroadphaseProxy::AllFilter;

// The user index of a hull that is a box away from its origin: rays meet it
// at its corners (its collision margin stands out around them).
constexpr int kRayAtPoints = 1;

inline bool Finite3(const float* v)
{
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

inline btVector3 V(const float* v) { return btVector3(v[0], v[1], v[2]); }
inline void Out(const btVector3& v, float* out)
{
    out[0] = v.x();
    out[1] = v.y();
    out[2] = v.z();
}
inline btMatrix3x3 M(const float* r)
{
    return btMatrix3x3(r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8]);
}
inline void Out(const btMatrix3x3& m, float* out)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[i * 3 + j] = m[i][j];
}

} // namespace physkit

struct PhysKitShape {
    btCollisionShape* m_pkShape = nullptr;
    bool m_bSoup = false;
    // A soup's vertices and triangles: its own copies, or views of what the
    // owners keep (a cooked record's bytes, the indices soups of separate
    // triangles share); the node owner keeps a cooked tree's nodes the
    // library reads in place.
    std::vector<float> m_kVertices;
    std::vector<int> m_kIndices;
    const float* m_pfVertices = nullptr;
    std::uint32_t m_uiVertexCount = 0;
    const int* m_piIndices = nullptr;
    std::uint32_t m_uiTriangleCount = 0;
    // Each triangle of every three vertices in order (its indices 0, 1, 2, ...).
    bool m_bSeparateTriangles = false;
    // The box of the triangles, when known as the soup is made (a cooked
    // record's vertices are boxed as they are checked).
    bool m_bBoxKnown = false;
    float m_afBoxMin[3] = {};
    float m_afBoxMax[3] = {};
    std::shared_ptr<const void> m_spVertexOwner;
    std::shared_ptr<const void> m_spIndexOwner;
    std::shared_ptr<const void> m_spNodeOwner;
    btTriangleIndexVertexArray* m_pkMesh = nullptr;
    // An unmovable soup's tree, ours rather than the shape's (it may come
    // from the cooked cache); deleted after the shape.
    btOptimizedBvh* m_pkTree = nullptr;
    // An unmovable soup's edge record, made when a body with welded contacts
    // first touches it: contacts at the seams between its triangles then take
    // the face's normal (see PhysKitWeldSoupContact).
    btTriangleInfoMap* m_pkEdgeInfo = nullptr;
};

// The contact hook of bodies with welded contacts: such a body sliding
// across an unmovable soup meets the seams between its triangles as a flat
// surface instead of catching on their edges.
bool PhysKitWeldSoupContact(btManifoldPoint& point, const btCollisionObjectWrapper* object0, int part0,
                            int index0, const btCollisionObjectWrapper* object1, int part1, int index1);

struct PhysKitBody {
    PhysKitEnvironment* m_pkEnv = nullptr;
    btRigidBody* m_pkRigid = nullptr;
    btPairCachingGhostObject* m_pkGhost = nullptr;
    btCollisionShape* m_pkShape = nullptr;      // the shape in use
    btCollisionShape* m_pkOwnedShape = nullptr; // a sphere or compound of ours
    btVector3 m_kShift{0, 0, 0};                // centre of mass in the own frame
    void* m_pvUser = nullptr;
    void* m_pvMaterial = nullptr;
    float m_fFriction = 0.5f;
    std::string m_kNoCollisionGroup;
    float m_fLinearDamping = 0.0f;
    float m_afRotationDamping[3] = {0, 0, 0};
    float m_fMass = 0.0f;
    btVector3 m_kInertia{0, 0, 0};
    bool m_bUnmovable = false;
    bool m_bPinned = false;
    bool m_bCollision = true;
    bool m_bDrivable = true;
    bool m_bLastSleeping = false;
    // Velocities at the start of the step: a contact reports its impact speed.
    btVector3 m_kStepLinear{0, 0, 0};
    btVector3 m_kStepAngular{0, 0, 0};
    std::vector<PhysKitBody*> m_kInside; // phantoms: bodies touching or inside
};

struct PhysKitConstraint {
    PhysKitBody* m_pkBody = nullptr;
    btGeneric6DofSpring2Constraint* m_pkConstraint = nullptr;
};

struct PhysKitActuator {
    PhysKitBody* m_pkBody = nullptr;
    btVector3 m_kAttach{0, 0, 0};
    btVector3 m_kForce{0, 0, 0};
    bool m_bActive = false;
};

struct PhysKitMotion {
    PhysKitBody* m_pkBody = nullptr;
    float m_afGains[4] = {0.5f, 1.5f, 0.0f, 1.5f};
    btVector3 m_kTargetPosition{0, 0, 0};
    btQuaternion m_kTargetOrientation{0, 0, 0, 1};
};

namespace physkit {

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

inline PhysKitBody* BodyOf(const btCollisionObject* object)
{
    return object ? static_cast<PhysKitBody*>(object->getUserPointer()) : nullptr;
}

} // namespace physkit

struct PhysKitEnvironment {
    PhysKitEnvironment();

    static void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                             const btDispatcherInfo& info);
    static void PreTick(btDynamicsWorld* world, btScalar dt);
    static void PostTick(btDynamicsWorld* world, btScalar dt);
    void ReportContacts();
    void ReportSleep();
    void ReportPhantoms();
    void EndContactsOf(PhysKitBody* body);
    void Readd(PhysKitBody* body);
    // The broadphase group and mask the body's state gives it.
    static void GroupAndMask(const PhysKitBody* body, int& group, int& mask);

    std::unique_ptr<btDefaultCollisionConfiguration> m_pkConfig;
    std::unique_ptr<physkit::KitDispatcher> m_pkDispatcher;
    std::unique_ptr<btDbvtBroadphase> m_pkBroadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> m_pkSolver;
    std::unique_ptr<btDiscreteDynamicsWorld> m_pkWorld;
    std::unique_ptr<physkit::KitPairFilter> m_pkFilter;
    std::unique_ptr<btGhostPairCallback> m_pkGhostCallback;

    PhysKitListener* m_pkListener = nullptr;
    float m_fFixedStep = 1.0f / 60.0f;
    float m_fMargin = 0.02f;
    double m_dTime = 0.0;      // time of the last whole step
    double m_dRequested = 0.0; // all time asked for so far
    bool m_bStepping = false;

    std::vector<PhysKitBody*> m_kBodies;
    std::vector<PhysKitBody*> m_kPhantoms;
    std::vector<PhysKitConstraint*> m_kConstraints;
    std::vector<PhysKitActuator*> m_kActuators;
    std::vector<PhysKitMotion*> m_kMotions;
    // The car systems of this environment (PhysicsKitCar.cpp, PhysicsKitWheels.cpp).
    std::vector<PhysKitCar*> m_kCars;
    std::vector<PhysKitWheelJoint*> m_kWheelJoints;
    std::unordered_map<physkit::PairKey, PhysKitContact, physkit::PairHash> m_kContacts;
};

btDiscreteDynamicsWorld* PhysKitBulletWorld(PhysKitEnvironment* env);
// Frees a body's Bullet objects and record, with nothing left in a world
// that goes on (see PhysKitDeleteBody and PhysKitDeleteEnvironment).
void PhysKitFreeBody(PhysKitBody* body);
btRigidBody* PhysKitBulletBody(PhysKitBody* body);
// The centre of mass in the body's own frame.
btVector3 PhysKitBulletShift(const PhysKitBody* body);
// Deletes the cars whose chassis is the body (every car of the environment
// for null): a body or environment never outlives its cars. Wheels whose
// rays stood on the body forget it.
void PhysKitDeleteCarsOf(PhysKitEnvironment* env, PhysKitBody* body);
