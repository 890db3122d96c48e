// The physics kit: rigid-body simulation over Bullet and convex hulls over
// qhull. This layer is the only code that includes their headers; the physics
// library above it sees opaque handles and plain float arrays, all in kit
// units (metres, seconds, kilograms). Rotations are 3x3 row-major arrays with
// world = R * local (the engine's NiMatrix3 convention). Positions and
// velocities read back are those of the body after its last whole step,
// never interpolated.
#pragma once

#include <cstdint>
#include <vector>

struct PhysKitEnvironment;
struct PhysKitShape;
struct PhysKitBody;
struct PhysKitConstraint;
struct PhysKitActuator;
struct PhysKitMotion;

// One contact report: the simulated time of the step first (the word the
// game reads first), the two bodies, the contact point and normal (on b, pointing
// to a) and the velocity of a relative to b at the point, all in kit units.
struct PhysKitContact {
    float m_fTime = 0.0f;
    PhysKitBody* m_pkBodyA = nullptr;
    PhysKitBody* m_pkBodyB = nullptr;
    float m_afPoint[3] = {0, 0, 0};
    float m_afNormal[3] = {0, 0, 0};
    float m_afRelativeVelocity[3] = {0, 0, 0};
};

// What the environment reports while it steps (all from inside the step).
class PhysKitListener {
public:
    virtual ~PhysKitListener() = default;
    // Broadphase rule: whether two bodies may form a pair at all.
    virtual bool ShouldPair(PhysKitBody* a, PhysKitBody* b) = 0;
    // Asked again every step for every pair, before its narrow phase.
    virtual bool ShouldCollide(PhysKitBody* a, PhysKitBody* b) = 0;
    // Before each fixed step of dt seconds (after the kit's own hooks ran).
    virtual void OnPreStep(float dt) { (void)dt; }
    virtual void OnFrozen(PhysKitBody* body) { (void)body; }
    virtual void OnRevived(PhysKitBody* body) { (void)body; }
    // A pair whose contact gains its first point (one event per impact).
    virtual void OnCollision(const PhysKitContact& contact) { (void)contact; }
    virtual void OnContactBegin(const PhysKitContact& contact) { (void)contact; }
    virtual void OnContactEnd(const PhysKitContact& contact) { (void)contact; }
    virtual void OnPhantomEnter(PhysKitBody* phantom, PhysKitBody* other) { (void)phantom, (void)other; }
    virtual void OnPhantomLeave(PhysKitBody* phantom, PhysKitBody* other) { (void)phantom, (void)other; }
    virtual void OnPhantomDeleted(PhysKitBody* phantom) { (void)phantom; }
};

// Environment -----------------------------------------------------------------
PhysKitEnvironment* PhysKitCreateEnvironment();
// Deletes every body, constraint, actuator and motion controller with it.
void PhysKitDeleteEnvironment(PhysKitEnvironment* env);
void PhysKitSetListener(PhysKitEnvironment* env, PhysKitListener* listener);
void PhysKitSetGravity(PhysKitEnvironment* env, const float gravity[3]);
void PhysKitGetGravity(const PhysKitEnvironment* env, float gravity[3]);
void PhysKitSetFixedStep(PhysKitEnvironment* env, float seconds);
float PhysKitGetFixedStep(const PhysKitEnvironment* env);
// The base collision distance of the environment (0 .. 1, 0.02 at first):
// the margin its convex shapes are made with.
void PhysKitSetCollisionDistance(PhysKitEnvironment* env, float distance);
float PhysKitGetCollisionDistance(const PhysKitEnvironment* env);
// Simulates t seconds in whole fixed steps; the remainder waits for the next call.
void PhysKitSimulateSpan(PhysKitEnvironment* env, float seconds);
// Simulates up to the absolute time seconds + fraction of the kit's clock.
void PhysKitSimulateUntil(PhysKitEnvironment* env, std::int32_t seconds, float fraction);
// The kit's clock: the time of its last whole step.
double PhysKitGetTime(const PhysKitEnvironment* env);
bool PhysKitIsStepping(const PhysKitEnvironment* env);
// The kit's precision switch around a step: a no-op on x86-64 (SSE).
void PhysKitSetDoublePrecision(bool on);

// Shapes ----------------------------------------------------------------------
// Most points a hull is built from (qhull takes n log n; the cap bounds the
// memory and time one record may ask for).
constexpr std::uint32_t kPhysKitMaxHullPoints = 1u << 16;
// The collision margin of convex shapes unless an environment sets another.
constexpr float kPhysKitDefaultMargin = 0.02f;
// Convex hull of the points: a centred box along the axes is the library's box
// shape, its surface on its corners (the margin inside); any other hull keeps
// its own points with the margin around them. Degenerate sets give a hull
// shape of the points as they are. Null for no points, more than
// kPhysKitMaxHullPoints or non-finite values. hullVertices, when given, gets
// the hull's vertices as PhysKitBuildHull gives them (empty for a degenerate
// set), so that a caller needs no second hull.
PhysKitShape* PhysKitCreateHullShape(const float* points, std::uint32_t count,
                                     float margin = kPhysKitDefaultMargin,
                                     std::vector<float>* hullVertices = nullptr);
// Triangle soup: static (a bounding-volume tree) or movable (GImpact).
PhysKitShape* PhysKitCreateSoupShape(const float* vertices, std::uint32_t vertexCount,
                                     const std::uint32_t* indices, std::uint32_t triangleCount, bool movable);
// Shapes are deleted after every body that uses them.
void PhysKitDeleteShape(PhysKitShape* shape);
bool PhysKitIsSoupShape(const PhysKitShape* shape);
// A soup's vertices (3 floats each) as its shape keeps them, with their
// count; null for a shape that is no soup.
const float* PhysKitGetSoupVertices(const PhysKitShape* shape, std::uint32_t& vertexCount);

// The closed triangulated hull (qhull's, or the box itself for the corners of
// a box along the axes): the hull's vertices (3 floats each) and its
// triangles (3 indices into them, outward facing). False when no hull exists
// (fewer than four or more than kPhysKitMaxHullPoints points, flat or
// non-finite point sets).
bool PhysKitBuildHull(const float* points, std::uint32_t count, std::vector<float>& vertices,
                      std::vector<std::uint32_t>& triangles);
// Builds the hulls of many point sets at once, on worker threads, and keeps
// them until PhysKitBuildHull is asked for the same points (bit for bit),
// which then hands over the kept hull: the same result as building it there.
// A level load gives every hull it expects before it makes its objects.
void PhysKitPrebuildHulls(const std::vector<std::vector<float>>& pointSets);
// Drops the kept hulls nobody asked for.
void PhysKitDropPrebuiltHulls();
// The folder where qhull's hulls and the unmovable soups' trees are kept once
// built, so that a later load takes them instead of building them again
// (with the same result); null or empty, the default, keeps none.
void PhysKitSetCookedFolder(const char* folder);
// Between these, the cooked hulls and trees a load uses are kept together in
// one file of the cooked folder named after the load (a track's scene file),
// read once when it begins and written when it ends if it changed.
void PhysKitBeginCookedBundle(const char* name);
void PhysKitEndCookedBundle();
// Whether the open bundle held records when it began: the load was cooked
// before, and building its hulls ahead would only take them from the bundle
// earlier than asking for them does.
bool PhysKitCookedBundleHeldRecords();

// Bodies ----------------------------------------------------------------------
enum PhysKitInertiaMode : std::int32_t {
    PHYSKIT_INERTIA_AUTO = 0,    // from the shape
    PHYSKIT_INERTIA_FACTORS = 1, // the shape's inertia times the factors
    PHYSKIT_INERTIA_ABSOLUTE = 2 // the given values
};

struct PhysKitBodyDesc {
    PhysKitShape* m_pkShape = nullptr; // ignored for a ball
    bool m_bBall = false;
    float m_fBallRadius = 0.1f;
    bool m_bUnmovable = false;
    float m_fMass = 10.0f;
    float m_afPosition[3] = {0, 0, 0};
    float m_afRotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // The centre of mass relative to the body's own origin (own frame).
    bool m_bMassCentreShift = false;
    float m_afMassCentre[3] = {0, 0, 0};
    std::int32_t m_iInertiaMode = PHYSKIT_INERTIA_AUTO;
    float m_afInertia[3] = {1, 1, 1};
    float m_fLinearDamping = 0.0f;
    float m_afRotationDamping[3] = {0, 0, 0};
    float m_fFriction = 0.5f;
    float m_fElasticity = 0.0f;
    void* m_pvMaterial = nullptr;
    // Bodies with the same non-empty text never collide.
    const char* m_pcNoCollisionGroup = nullptr;
    void* m_pvUser = nullptr;
    bool m_bCollisionEnabled = true;
    bool m_bStartActive = true;
    // False for bodies a car's wheels do not stand on (barriers, debris): the
    // wheel rays pass them by.
    bool m_bDrivable = true;
};

PhysKitBody* PhysKitCreateBody(PhysKitEnvironment* env, const PhysKitBodyDesc& desc);
// Deletes the body with its constraints, actuators and motion controller; a
// phantom's listeners get the deletion report, phantoms holding the body get
// their left report first.
void PhysKitDeleteBody(PhysKitEnvironment* env, PhysKitBody* body);

// For a world that goes whole (its environment deleted next, nothing
// stepped before): the body leaves as PhysKitDeleteBody says, with its
// reports, cars, constraints, actuators and motion controller, but stays in
// the broadphase, which a removal walks, until the environment deletes it
// with every other body at once. No owner, report, pair, ray or step finds
// it meanwhile.
void PhysKitBodyRetire(PhysKitEnvironment* env, PhysKitBody* body);

// Ends the body's open contacts and phantom stays now, with their reports
// (before its owner lets go of it).
void PhysKitBodyEndReports(PhysKitEnvironment* env, PhysKitBody* body);

void* PhysKitBodyGetUser(const PhysKitBody* body);
void PhysKitBodySetUser(PhysKitBody* body, void* user);
void* PhysKitBodyGetMaterial(const PhysKitBody* body);
void PhysKitBodySetMaterial(PhysKitBody* body, void* material, float friction, float elasticity);
float PhysKitBodyGetFriction(const PhysKitBody* body);
// A body that slides across unmovable soups (no wheels) meets the seams
// between their triangles as one flat surface instead of catching on their
// edges; the soup's edge record is made on its first such contact.
void PhysKitBodySetWeldedContacts(PhysKitBody* body, bool on);
float PhysKitBodyGetMass(const PhysKitBody* body);
bool PhysKitBodyIsPhantom(const PhysKitBody* body);

// Pose and velocities at the body's own origin.
void PhysKitBodyGetPose(const PhysKitBody* body, float position[3], float rotation[9]);
void PhysKitBodySetPose(PhysKitBody* body, const float position[3], const float rotation[9]);
void PhysKitBodyGetVelocity(const PhysKitBody* body, float velocity[3]);
void PhysKitBodyGetAngularVelocity(const PhysKitBody* body, float angular[3]);      // world axes
void PhysKitBodyGetLocalAngularVelocity(const PhysKitBody* body, float angular[3]); // own axes
void PhysKitBodySetVelocities(PhysKitBody* body, const float linear[3], const float angular[3]);
void PhysKitBodyApplyImpulse(PhysKitBody* body, const float worldPoint[3], const float impulse[3]);

// Movement state: 0 movable, 1 pinned, 4 unmovable.
std::uint32_t PhysKitBodyGetMovementState(const PhysKitBody* body);
void PhysKitBodySetPinned(PhysKitEnvironment* env, PhysKitBody* body, bool pinned);
bool PhysKitBodyIsSimulated(const PhysKitBody* body); // awake, not sleeping
void PhysKitBodyFreeze(PhysKitBody* body);
// Wakes the body (restarts its rest timer when it is awake already).
void PhysKitBodyWake(PhysKitBody* body);
void PhysKitBodySetCollisionEnabled(PhysKitEnvironment* env, PhysKitBody* body, bool on);
bool PhysKitBodyIsCollisionEnabled(const PhysKitBody* body);
// Turns the body into a phantom: no contact response, hit by no ray; entered
// and left reports go to the listener.
void PhysKitBodyMakePhantom(PhysKitEnvironment* env, PhysKitBody* body);

// Constraints -------------------------------------------------------------------
// A constraint between the body and a fixed anchor (world point). axis: null or
// a vector (one fixed rotation axis: that axis; two: the axes marked non-zero
// are fixed). breakForce > 0 makes it break above that force.
PhysKitConstraint* PhysKitCreateLocalConstraint(PhysKitEnvironment* env, PhysKitBody* body,
                                                const float anchor[3], const float* axis,
                                                std::int32_t fixedTranslations, std::int32_t fixedRotations,
                                                float breakForce);
void PhysKitDeleteConstraint(PhysKitEnvironment* env, PhysKitConstraint* constraint);
bool PhysKitConstraintIsBroken(const PhysKitConstraint* constraint);

// Force actuators: before each step an active actuator pushes its body at the
// attach point (own frame) by the force (own frame) x step, unless it sleeps.
PhysKitActuator* PhysKitCreateActuator(PhysKitEnvironment* env, PhysKitBody* body, const float attach[3]);
void PhysKitActuatorSetForce(PhysKitActuator* actuator, const float force[3], bool active);
void PhysKitDeleteActuator(PhysKitEnvironment* env, PhysKitActuator* actuator);

// Motion controller: a spring-damper towards a target pose, integrated
// implicitly so that no stiffness or step makes it diverge. gains: force
// (natural frequency, Hz), damp (damping ratio), torque (Hz; 0 takes the
// force factor) and angular damp factors, each held to 0 .. kPhysKitMaxMotionGain.
constexpr float kPhysKitMaxMotionGain = 100.0f;
PhysKitMotion* PhysKitCreateMotion(PhysKitEnvironment* env, PhysKitBody* body, const float gains[4]);
void PhysKitMotionSetTargetPosition(PhysKitMotion* motion, const float position[3]);
// Quaternion w, x, y, z.
void PhysKitMotionSetTargetOrientation(PhysKitMotion* motion, const float quaternion[4]);
void PhysKitDeleteMotion(PhysKitEnvironment* env, PhysKitMotion* motion);

// Rays ----------------------------------------------------------------------------
struct PhysKitRayHit {
    float m_fDistance = 1e20f; // kit units, 1e20 for no hit
    PhysKitBody* m_pkBody = nullptr;
    float m_afPoint[3] = {0, 0, 0};
    float m_afNormal[3] = {0, 0, 0};
};
// Closest hit along the normalized direction within length; phantoms and
// bodies with collision detection off are not hit; a zero length hits nothing.
bool PhysKitRayCast(const PhysKitEnvironment* env, const float start[3], const float direction[3],
                    float length, PhysKitRayHit& hit);
// The closest hit as PhysKitRayCast, never the body given; with drivableOnly
// only bodies a wheel may stand on (a car's wheel rays).
bool PhysKitRayCastExcept(const PhysKitEnvironment* env, const float start[3], const float direction[3],
                          float length, PhysKitRayHit& hit, const PhysKitBody* except,
                          bool drivableOnly = false);
// Four rays at once (the wheels).
void PhysKitRayCast4(const PhysKitEnvironment* env, const float starts[4][3], const float directions[4][3],
                     const float lengths[4], PhysKitRayHit hits[4]);

// Counts for reports and tests.
std::uint32_t PhysKitGetBodyCount(const PhysKitEnvironment* env);
