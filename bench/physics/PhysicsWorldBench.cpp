// The physics world against a plain rigid-body world of the physics library
// it runs on with the library's own shapes (box shapes for boxes, hulls of
// the points as given), in the same run: 100, 400 and 1,600 boxes, balls and
// hulls dropped on a 20,000-triangle floor soup for 600 steps at 60 Hz;
// 100,000 ground rays on that floor among 1,000 bodies; 100 phantoms among 300 moving bodies beside the same
// scene without them; and the triangle collector over a 100,000-triangle subtree beside a plain loop that
// transforms and copies the same triangles.
#include "../BenchCount.h"
#include "../BenchPhysics.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/scene/NiNode.h"
#include "physics/PhysicalObject.h"
#include "physics/PhysicalSurface.h"
#include "physics/PhysicalWorldManager.h"
#include "physics/PhysicsRay.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Scenes described once in game units are built twice, through the physics world manager and
// directly on Bullet, and stepped or ray-tested with the same inputs. Phantoms are measured
// against the manager's own scene without them, and the triangle collector against a hand-written
// loop. Fixed seeds and formulas make the scenes repeat from run to run. SummaryReporter keeps the
// fastest time of each benchmark by name, and main looks these up to print cost per step, ray or
// collection beside the reference.
constexpr float kPi = 3.14159265f;
constexpr float kScale = 0.1f; // game units to metres, the world's own scale
constexpr float kStep = 1.0f / 60.0f;
// Main divides the step times by this count, so the printed figures stay per step whichever count
// is in use.
const int kSteps = BenchWork<int>(600, 20);
constexpr int kBodies = 1000;  // the ray scene's
constexpr int kGrid = 100;     // 100 x 100 quads, two triangles each: 20,000 triangles
constexpr float kCell = 20.0f; // 2 m quads: a 200 m square
const int kRays = BenchWork<int>(100000, 2000);
constexpr int kPhantoms = 100;
constexpr int kMovers = 300;
constexpr int kCollectorShapes = 10; // 10 x 10,000 triangles
// Each repetition gives one run to SummaryReporter, which keeps the lowest time.
constexpr int kRepetitions = 3;
constexpr float kBelowFloor = -100.0f; // a body lower has left the floor (through it or over its edge)

// ---------------------------------------------------------------------------
// The scene, in game units (Z up).

float FloorHeight(int i, int j)
{
    const float x = static_cast<float>(i), y = static_cast<float>(j);
    // Rolling ground with a small per-vertex roughness.
    const std::uint32_t h =
        static_cast<std::uint32_t>(i) * 73856093u ^ static_cast<std::uint32_t>(j) * 19349663u;
    // The hash depends on i and j alone, so a vertex shared by several triangles gets one height
    // and the floor has no cracks. Heights stay between -15 and 15.3 units, below every dropped
    // body.
    return 15.0f * std::sin(x * 0.09f) * std::cos(y * 0.07f) + 0.3f * static_cast<float>(h % 1000) / 1000.0f;
}

NiPoint3 FloorPoint(int i, int j)
{
    // Half the floor's width, 1,000 units, centres it on the origin: i = 0 lies at -1,000 and i =
    // 100 at 1,000.
    const float h = 0.5f * kGrid * kCell;
    return NiPoint3(static_cast<float>(i) * kCell - h, static_cast<float>(j) * kCell - h, FloorHeight(i, j));
}

// Three corners per triangle, unindexed like the world's soup builder.
const std::vector<NiPoint3>& FloorSoup()
{
    // Built at the first call and kept, so making the soup is not repeated for each scene.
    static const std::vector<NiPoint3> s_kSoup = bench_physics::GridSoup(kGrid, FloorPoint);
    return s_kSoup;
}

// DropBodies casts i % 3 to this type, so the order of the values decides which bodies are boxes,
// balls and hulls.
enum class Kind {
    Box,
    Ball,
    Hull
};

// What both scenes need to build the same body; iVariant picks one of the four sizes or hulls of
// its kind.
struct BodySpec {
    Kind eKind;
    int iVariant;
    NiPoint3 kPosition;
    bool bActuator; // pushed by a force actuator
    bool bDoomed;   // deleted at its first contact
};

// Full edge lengths. The manager takes them as they are, while Bullet's box shape wants half of
// them in metres: 6 units become 0.3.
constexpr float kBoxSize[4] = {6.0f, 8.0f, 10.0f, 12.0f};
constexpr float kBallRadius[4] = {3.0f, 4.0f, 5.0f, 3.5f};

// Four hulls of 14 points on ellipsoids about 1 m across.
const std::vector<NiPoint3>& HullPoints(int variant)
{
    static const std::vector<std::vector<NiPoint3>> s_kHulls = [] {
        std::vector<std::vector<NiPoint3>> hulls;
        for (int v = 0; v < 4; v++) {
            // A fixed seed for each variant gives both worlds, and every run, the same hulls.
            std::mt19937 rng(40 + v);
            std::normal_distribution<float> gauss(0.0f, 1.0f);
            std::vector<NiPoint3> points;
            for (int k = 0; k < 14; k++) {
                NiPoint3 p(gauss(rng), gauss(rng), gauss(rng));
                // Normalised Gaussian triples spread evenly over the unit sphere; the next line
                // stretches them to half axes of 6, 4.5 and 3.5 units.
                p.Normalize();
                points.push_back(NiPoint3(p.x * 6.0f, p.y * 4.5f, p.z * 3.5f));
            }
            hulls.push_back(points);
        }
        return hulls;
    }();
    return s_kHulls[variant];
}

// Bodies on a grid 5 m apart above the floor (closer where 5 m would reach
// past its edges); every third a ball, every third a hull; every tenth
// pushed, every fiftieth deleted at its first contact.
std::vector<BodySpec> DropBodies(int count)
{
    std::vector<BodySpec> specs;
    // The smallest square grid that holds them all. 100 bodies give 10 columns at the full 50
    // units; 1,600 give 40 columns, where 1,800 / 40 brings the spacing down to 45.
    const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(count))));
    const float spacing = std::min(50.0f, 0.9f * kGrid * kCell / static_cast<float>(columns));
    for (int i = 0; i < count; i++) {
        const int r = i / columns, c = i % columns;
        BodySpec s;
        s.eKind = static_cast<Kind>(i % 3);
        s.iVariant = (i / 3) % 4;
        const float x = (static_cast<float>(c) - 0.5f * static_cast<float>(columns - 1)) * spacing;
        const float y = (static_cast<float>(r) - 0.5f * static_cast<float>(columns - 1)) * spacing;
        // Seven start heights from 35 to 65 units, so neighbours do not all land in the same step.
        s.kPosition = NiPoint3(x, y, 35.0f + 5.0f * static_cast<float>(i % 7));
        s.bActuator = i % 10 == 0;
        // Bodies 25, 75, 125 and so on are never multiples of 10, so no doomed body is also
        // pushed. Both scenes depend on this: their push lists are not updated when a body is
        // deleted.
        s.bDoomed = i % 50 == 25;
        specs.push_back(s);
    }
    return specs;
}

// Movers for the phantom scene: all pushed, resting on the floor at the start.
std::vector<BodySpec> Movers()
{
    std::vector<BodySpec> specs = DropBodies(kMovers);
    for (BodySpec& s : specs) {
        // Spreads the grid from 50 to 80 units, so that the movers reach beyond the phantoms' area
        // on all sides, and starts them at a height within the phantoms.
        s.kPosition = NiPoint3(s.kPosition.x * 1.6f, s.kPosition.y * 1.6f, 30.0f);
        s.bActuator = true;
        // Deletion has to be off here, as every mover is in the push list.
        s.bDoomed = false;
    }
    return specs;
}

// The actuator force of body i at step k (own frame, newtons): turning once
// every three seconds.
NiPoint3 ActuatorForce(int i, int k)
{
    // One turn takes 180 steps. Adding i radians gives each body its own phase, so they do not all
    // push the same way.
    const float a = 2.0f * kPi * static_cast<float>(k) * kStep / 3.0f + static_cast<float>(i);
    return NiPoint3(100.0f * std::cos(a), 100.0f * std::sin(a), 0.0f);
}

// ---------------------------------------------------------------------------
// Through the world manager.

int g_iContacts = 0;
// RunMovers sets this to 0 just before the timed steps, so reports from building the scene are
// left out.
int g_iPhantomEvents = 0;

void CountContact(const CPhysicalCollisionEvent&, CPhysicalObject*) { ++g_iContacts; }
// Set as the contact-begin callback of doomed bodies only. These are never in apkPushed, so no
// pointer kept there is left dangling.
void DeleteAtContact(const CPhysicalCollisionEvent&, CPhysicalObject* object)
{
    ++g_iContacts;
    delete object; // the body goes after the step
}
// Gives the same answer for every pair. It is set on the pushed bodies so that the cost of calling
// a filter is part of the manager's time.
bool NoVeto(CPhysicalObject*, CPhysicalObject*, std::uint32_t*) { return false; }

// Entries and exits go into one counter, so a body passing through a phantom adds two.
class CountingPhantomListener : public CPhysicalPhantomListener {
public:
    void OnObjectEntered(CPhysicalObject*, CPhysicalObject*) override { ++g_iPhantomEvents; }
    void OnObjectLeft(CPhysicalObject*, CPhysicalObject*) override { ++g_iPhantomEvents; }
    void OnPhantomDeleted(CPhysicalObject*) override {}
};

// The manager's side of the comparison. The constructor makes the floor, Add or AddPhantoms fills
// the scene, and Step runs one frame. The manager's objects are held here as plain pointers.
struct ManagerScene {
    std::unique_ptr<CPhysicalWorldManager> spWorld;
    std::vector<CPhysicalObject*> apkPushed;
    std::vector<int> aiPushedIndex;
    CountingPhantomListener kListener;

    ManagerScene()
    {
        spWorld = std::make_unique<CPhysicalWorldManager>();
        spWorld->SetUp(kStep);
        spWorld->SetGravity(0.0f, 0.0f, -9.81f);
        CPhysicalSurface* floor = bench_physics::BuildSoupSurface(*spWorld, "floor", FloorSoup());
        CPhysicalObjectTemplate t;
        t.m_pkSurface = floor;
        t.m_bUnmovable = true;
        t.m_bCollisionDetection = true;
        t.m_pkMaterial = spWorld->FindMaterial(VoskString("Stone"));
        // The floor is created first. The counters in BM_StepManager rely on that: they take one
        // off the object count and start at index 1.
        spWorld->CreateObject("MapObject", t, NiPoint3(0, 0, 0));
    }
    // Runs before any member is destroyed, so the listener still exists during the shutdown.
    ~ManagerScene() { spWorld->Shutdown(); }

    // Anything but a box gets a hull here; Add handles balls itself, since they need no surface.
    // Each variant has its own surface name.
    CPhysicalSurface* Surface(Kind kind, int variant)
    {
        if (kind == Kind::Box) {
            const float s = kBoxSize[variant];
            return spWorld->BuildCompactSurface(VoskString::Format("box%d", variant), 0, NiPoint3(s, s, s),
                                                NiPoint3(1, 1, 1));
        }
        const std::vector<NiPoint3>& points = HullPoints(variant);
        return spWorld->BuildConvexSurface(VoskString::Format("hull%d", variant),
                                           static_cast<std::uint32_t>(points.size()), points.data());
    }

    void Add(const std::vector<BodySpec>& specs)
    {
        for (std::size_t i = 0; i < specs.size(); i++) {
            const BodySpec& s = specs[i];
            CPhysicalObjectTemplate t;
            t.m_fMass = 10.0f;
            t.m_pkMaterial = spWorld->FindMaterial(VoskString("Wood"));
            t.m_bCollisionDetection = true;
            t.m_bStartActive = true;
            // The same counter serves collisions, contact begins and contact ends, so one touch
            // can add several reports.
            t.m_pfnCollision = &CountContact;
            t.m_pfnContactBegin = s.bDoomed ? &DeleteAtContact : &CountContact;
            t.m_pfnContactEnd = &CountContact;
            if (s.eKind == Kind::Ball) {
                t.m_bIsBall = true;
                t.m_fBallRadius = kBallRadius[s.iVariant];
            } else {
                t.m_pkSurface = Surface(s.eKind, s.iVariant);
            }
            CPhysicalObject* object = spWorld->CreateObject("RealObject", t, s.kPosition);
            if (s.bActuator) {
                // The zero force is a placeholder; Step replaces it every frame through actuator
                // index 0.
                object->AddForceActuator(NiPoint3(0, 0, 0));
                object->SetFilterCallback(&NoVeto);
                apkPushed.push_back(object);
                // The index in specs, not among the pushed bodies: ActuatorForce takes its phase
                // from it, and the plain scene uses the same one.
                aiPushedIndex.push_back(static_cast<int>(i));
            }
        }
    }

    // Boxes of 6 m on a 10 x 10 grid 12 m apart, each with a listener.
    void AddPhantoms()
    {
        CPhysicalSurface* s =
            spWorld->BuildCompactSurface(VoskString("phantom"), 0, NiPoint3(60, 60, 60), NiPoint3(1, 1, 1));
        for (int i = 0; i < kPhantoms; i++) {
            CPhysicalObjectTemplate t;
            t.m_pkSurface = s;
            t.m_bCollisionDetection = true;
            // Centres run from -540 to 540 units, which leaves gaps of 60 between the boxes. In
            // height each spans -10 to 50, across the floor and the movers' start height of 30.
            const NiPoint3 at((static_cast<float>(i % 10) - 4.5f) * 120.0f,
                              (static_cast<float>(i / 10) - 4.5f) * 120.0f, 20.0f);
            CPhysicalObject* phantom = spWorld->CreateObject("RealObject", t, at);
            phantom->MakePhantom(CPhysicalPhantomTemplate());
            phantom->AddPhantomListener(&kListener);
        }
    }

    // One game frame: the pushes, the step, every object's pose read back.
    double Step(int k)
    {
        // The forces are set before the step, so that they act in it.
        for (std::size_t i = 0; i < apkPushed.size(); i++)
            apkPushed[i]->SetActuatorForce(ActuatorForce(aiPushedIndex[i], k), 0);
        spWorld->Simulate(kStep);
        double sum = 0.0;
        // The count is read after the step, when doomed bodies may already be gone. The floor is
        // included but lies at height 0 and adds nothing to the sum.
        for (std::uint32_t i = 0; i < spWorld->GetObjectCount(); i++) {
            CPhysicalObject* object = spWorld->GetObjectAt(i);
            object->RefreshTransform();
            sum += object->GetPosition().z;
        }
        return sum;
    }
};

// ---------------------------------------------------------------------------
// The plain world: the library's own world, default dispatcher, natural
// shapes: the library's box shape for boxes and hulls of the points as given,
// each with the library's 2 cm margin.

struct PlainScene {
    // Members are destroyed in reverse order: the shapes go before the mesh the floor shape reads,
    // and the world before the solver, broadphase, dispatcher and configuration it was given. The
    // bodies go earlier still, in the destructor.
    btDefaultCollisionConfiguration kConfig;
    btCollisionDispatcher kDispatcher{&kConfig};
    btDbvtBroadphase kBroadphase;
    btSequentialImpulseConstraintSolver kSolver;
    btDiscreteDynamicsWorld kWorld{&kDispatcher, &kBroadphase, &kSolver, &kConfig};
    bench_physics::LibraryMesh kMesh{FloorSoup(), kScale};
    // Owns every shape; the three arrays below only borrow them, and bodies of the same kind and
    // variant share one.
    std::vector<std::unique_ptr<btCollisionShape>> aspShapes;
    btCollisionShape* apkBox[4] = {};
    btCollisionShape* apkBall[4] = {};
    btCollisionShape* apkHull[4] = {};
    // Slot 0 is the floor. A removed body leaves a null instead of closing the gap, because
    // aiPushed holds slot numbers that must stay valid.
    std::vector<btRigidBody*> apkBodies; // null once removed
    std::vector<int> aiPushed;
    // The body's index in specs, which is its slot less one, for the phase in ActuatorForce.
    std::vector<int> aiPushedIndex;

    PlainScene()
    {
        kWorld.setGravity(btVector3(0, 0, -9.81f));
        // The shape reads the triangles from kMesh and does not copy them, so the mesh must
        // outlive it.
        btCollisionShape* floor = Keep(new btBvhTriangleMeshShape(kMesh.spMesh.get(), true));
        for (int v = 0; v < 4; v++) {
            const float h = 0.5f * kBoxSize[v] * kScale;
            std::vector<btVector3> points;
            for (const NiPoint3& p : HullPoints(v))
                points.emplace_back(p.x * kScale, p.y * kScale, p.z * kScale);
            apkBox[v] = Keep(new btBoxShape(btVector3(h, h, h)));
            apkBox[v]->setMargin(0.02f);
            apkHull[v] = Keep(Hull(points));
            apkBall[v] = Keep(new btSphereShape(kBallRadius[v] * kScale));
        }
        // Mass 0 makes a static body in Bullet, so the floor needs no inertia.
        btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, floor);
        info.m_friction = 0.5f;
        info.m_restitution = 0.6f;
        auto* body = new btRigidBody(info);
        kWorld.addRigidBody(body);
        apkBodies.push_back(body);
    }
    ~PlainScene()
    {
        // Bullet's world does not own its bodies, so each is taken out and deleted here, while the
        // world and the shapes still exist.
        for (btRigidBody* body : apkBodies)
            if (body) {
                kWorld.removeRigidBody(body);
                delete body;
            }
    }

    static btConvexHullShape* Hull(const std::vector<btVector3>& points)
    {
        auto* hull = new btConvexHullShape();
        // Passing false puts off the bounding box, which is then worked out once for all the
        // points instead of after each one.
        for (const btVector3& p : points)
            hull->addPoint(p, false);
        hull->recalcLocalAabb();
        hull->setMargin(0.02f);
        return hull;
    }
    // Takes ownership and hands the same pointer back, so a shape can be made and stored in one
    // expression.
    btCollisionShape* Keep(btCollisionShape* shape)
    {
        aspShapes.emplace_back(shape);
        return shape;
    }

    void Add(const std::vector<BodySpec>& specs)
    {
        for (std::size_t i = 0; i < specs.size(); i++) {
            const BodySpec& s = specs[i];
            btCollisionShape* shape = s.eKind == Kind::Box    ? apkBox[s.iVariant]
                                      : s.eKind == Kind::Ball ? apkBall[s.iVariant]
                                                              : apkHull[s.iVariant];
            btVector3 inertia;
            // Without an inertia Bullet would treat the body as unable to turn.
            shape->calculateLocalInertia(10.0f, inertia);
            btRigidBody::btRigidBodyConstructionInfo info(10.0f, nullptr, shape, inertia);
            info.m_startWorldTransform.setIdentity();
            info.m_startWorldTransform.setOrigin(
                btVector3(s.kPosition.x * kScale, s.kPosition.y * kScale, s.kPosition.z * kScale));
            info.m_friction = 0.4f;
            info.m_restitution = 0.4f;
            auto* body = new btRigidBody(info);
            // Bullet leaves the user index to the application; Step reads it to find the bodies to
            // delete at their first contact.
            body->setUserIndex(s.bDoomed ? 1 : 0);
            kWorld.addRigidBody(body);
            if (s.bActuator) {
                // Taken before the push_back below, so it is the slot this body is about to get.
                aiPushed.push_back(static_cast<int>(apkBodies.size()));
                aiPushedIndex.push_back(static_cast<int>(i));
            }
            apkBodies.push_back(body);
        }
    }

    // The same frame: pushes, the step, bodies marked for deletion removed at
    // their first contact, every pose read back.
    double Step(int k)
    {
        for (std::size_t i = 0; i < aiPushed.size(); i++) {
            btRigidBody* body = apkBodies[static_cast<std::size_t>(aiPushed[i])];
            const NiPoint3 f = ActuatorForce(aiPushedIndex[i], k);
            // Bullet ignores forces on a sleeping body, so a pushed one is woken first.
            body->activate(true);
            // ActuatorForce gives the force in the body's own frame, while Bullet expects world
            // axes, hence the rotation. Bullet clears the forces after the step, so they are
            // applied again every frame.
            body->applyCentralForce(body->getWorldTransform().getBasis() * btVector3(f.x, f.y, f.z));
        }
        // The frame time equals the fixed step, so each call makes one step; the limit of 3 is not
        // reached.
        kWorld.stepSimulation(kStep, 3, kStep);
        // Collected first and removed after the scan, because taking a body out of the world also
        // releases its manifolds and would change the list being walked.
        std::vector<const btCollisionObject*> gone;
        for (int i = 0; i < kDispatcher.getNumManifolds(); i++) {
            btPersistentManifold* m = kDispatcher.getManifoldByIndexInternal(i);
            // Bullet keeps a manifold for pairs whose bounds overlap, even without a touch; those
            // do not count as a contact.
            if (m->getNumContacts() == 0)
                continue;
            for (const btCollisionObject* o : {m->getBody0(), m->getBody1()})
                if (o->getUserIndex() == 1)
                    gone.push_back(o);
        }
        // A body with several contacts is listed several times. The first pass sets its slot to
        // null, so the later ones find nothing and it is deleted once.
        for (const btCollisionObject* o : gone)
            for (btRigidBody*& body : apkBodies)
                if (body == o) {
                    kWorld.removeRigidBody(body);
                    delete body;
                    body = nullptr;
                }
        double sum = 0.0;
        for (btRigidBody* body : apkBodies)
            if (body) {
                const btTransform& xf = body->getWorldTransform();
                benchmark::DoNotOptimize(body->getLinearVelocity());
                // Multiplying by 0 leaves the sum as it is and only brings the rotation into the
                // readback, as the manager's side refreshes the whole transform.
                sum += xf.getOrigin().z() / kScale + xf.getBasis()[0][0] * 0.0f;
            }
        return sum;
    }
};

// ---------------------------------------------------------------------------
// Rigid-body step.

void BM_StepManager(benchmark::State& state)
{
    const int bodies = static_cast<int>(state.range(0));
    const std::vector<BodySpec> specs = DropBodies(bodies);
    double sum = 0.0;
    for (auto _ : state) {
        // Building the scene is not timed. The inner block ends while the clock is paused, so
        // tearing it down is not timed either.
        state.PauseTiming();
        {
            ManagerScene scene;
            scene.Add(specs);
            // Set to 0 after the bodies are in, so only reports from the steps are counted.
            g_iContacts = 0;
            state.ResumeTiming();
            for (int k = 0; k < kSteps; k++)
                sum = scene.Step(k);
            state.PauseTiming();
            state.counters["bodies left"] = static_cast<double>(scene.spWorld->GetObjectCount() - 1);
            int below = 0;
            for (std::uint32_t i = 1; i < scene.spWorld->GetObjectCount(); i++)
                below += scene.spWorld->GetObjectAt(i)->GetPosition().z < kBelowFloor;
            state.counters["below floor"] = below;
        }
        state.ResumeTiming();
    }
    state.counters["contact reports"] = static_cast<double>(g_iContacts);
    state.counters["mean height"] = sum / bodies;
}

// 100 to 1,600 bodies on the same floor.
void StepBodyCounts(benchmark::internal::Benchmark* b)
{
    // The argument name becomes part of the run's name, as in "/bodies:100", which main uses to
    // look up the times.
    b->ArgName("bodies")->Arg(100)->Arg(400)->Arg(1600);
}
BENCHMARK(BM_StepManager)
    ->Apply(StepBodyCounts)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(kRepetitions);

void BM_StepPlainNatural(benchmark::State& state)
{
    const int bodies = static_cast<int>(state.range(0));
    const std::vector<BodySpec> specs = DropBodies(bodies);
    double sum = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            PlainScene scene;
            scene.Add(specs);
            state.ResumeTiming();
            for (int k = 0; k < kSteps; k++)
                sum = scene.Step(k);
            state.PauseTiming();
            // One less for the floor, which is also a collision object.
            state.counters["bodies left"] = static_cast<double>(scene.kWorld.getNumCollisionObjects() - 1);
            int below = 0;
            // Starts past the floor in slot 0 and skips the slots of deleted bodies.
            for (std::size_t i = 1; i < scene.apkBodies.size(); i++)
                if (scene.apkBodies[i])
                    below += scene.apkBodies[i]->getWorldTransform().getOrigin().z() / kScale < kBelowFloor;
            state.counters["below floor"] = below;
        }
        state.ResumeTiming();
    }
    state.counters["mean height"] = sum / bodies;
}
BENCHMARK(BM_StepPlainNatural)
    ->Apply(StepBodyCounts)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(kRepetitions);

// ---------------------------------------------------------------------------
// Ground rays: straight down from 30 m above the ground to 60 m below that,
// over the floor with the 1,000 bodies standing where they are dropped from.

std::vector<NiPoint3> RayStarts()
{
    std::vector<NiPoint3> starts;
    // The fixed seed gives both ray benchmarks the same starts. They stay within 900 units of the
    // centre, clear of the floor's edge at 1,000.
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> across(-0.45f * kGrid * kCell, 0.45f * kGrid * kCell);
    for (int i = 0; i < kRays; i++)
        starts.push_back(NiPoint3(across(rng), across(rng), 300.0f));
    return starts;
}

void BM_RaysManager(benchmark::State& state)
{
    ManagerScene scene;
    // No step is run, so the bodies hang where they were placed and every iteration meets the same
    // scene.
    scene.Add(DropBodies(kBodies));
    const std::vector<NiPoint3> starts = RayStarts();
    double sum = 0.0;
    int hits = 0;
    for (auto _ : state) {
        sum = 0.0;
        hits = 0;
        for (const NiPoint3& p : starts) {
            const NiPoint3 ground = CastPhysicsRay(p, 600.0f, 0.0f, scene.spWorld.get());
            // A returned height equal to the start counts as a miss. Its start height still goes
            // into the sum, as in BM_RaysPlain, so the two mean heights can be compared.
            hits += ground.z != p.z;
            sum += ground.z;
        }
    }
    state.counters["hits"] = hits;
    state.counters["mean height"] = sum / kRays;
}
BENCHMARK(BM_RaysManager)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(kRepetitions);

void BM_RaysPlain(benchmark::State& state)
{
    PlainScene scene;
    scene.Add(DropBodies(kBodies));
    // No step runs to refresh the bounds that the ray test searches, so they are brought up to
    // date here.
    scene.kWorld.updateAabbs();
    const std::vector<NiPoint3> starts = RayStarts();
    double sum = 0.0;
    int hits = 0;
    for (auto _ : state) {
        sum = 0.0;
        hits = 0;
        for (const NiPoint3& p : starts) {
            const btVector3 from(p.x * kScale, p.y * kScale, p.z * kScale);
            const btVector3 to(p.x * kScale, p.y * kScale, (p.z - 600.0f) * kScale);
            // Keeps only the nearest hit. It is made anew for each ray, since it carries the best
            // fraction found so far.
            btCollisionWorld::ClosestRayResultCallback callback(from, to);
            scene.kWorld.rayTest(from, to, callback);
            if (callback.hasHit()) {
                ++hits;
                sum += callback.m_hitPointWorld.z() / kScale;
            } else {
                sum += p.z;
            }
        }
    }
    state.counters["hits"] = hits;
    state.counters["mean height"] = sum / kRays;
}
BENCHMARK(BM_RaysPlain)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(kRepetitions);

// ---------------------------------------------------------------------------
// Phantoms: 300 pushed bodies crossing 100 phantoms, beside the same scene
// without the phantoms, both through the world manager.

void RunMovers(benchmark::State& state, bool phantoms)
{
    // Both variants use the same movers, so the difference between them is what the phantoms cost.
    const std::vector<BodySpec> specs = Movers();
    for (auto _ : state) {
        state.PauseTiming();
        {
            ManagerScene scene;
            scene.Add(specs);
            if (phantoms)
                scene.AddPhantoms();
            g_iPhantomEvents = 0;
            state.ResumeTiming();
            for (int k = 0; k < kSteps; k++)
                benchmark::DoNotOptimize(scene.Step(k));
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.counters["phantom reports"] = g_iPhantomEvents;
}

void BM_PhantomsWith(benchmark::State& state) { RunMovers(state, true); }
BENCHMARK(BM_PhantomsWith)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(kRepetitions);
void BM_PhantomsWithout(benchmark::State& state) { RunMovers(state, false); }
BENCHMARK(BM_PhantomsWithout)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(kRepetitions);

// ---------------------------------------------------------------------------
// Triangle collector: ten rolling 10,000-triangle sheets under a turned,
// moved root, each sheet turned, moved and scaled.

struct CollectorScene {
    NiPointer<NiNode> spRoot;
    std::vector<NiTriShape*> apkShapes;

    CollectorScene()
    {
        spRoot = new NiNode;
        NiMatrix3 turn;
        // The root is turned and moved so that bringing the corners into its frame is real work
        // for both sides.
        turn.SetRotationZ(0.3f);
        spRoot->SetRotate(turn);
        spRoot->SetTranslate(NiPoint3(100.0f, -50.0f, 5.0f));
        constexpr int kAcross = 50, kAlong = 100; // 50 x 100 quads: 10,000 triangles
        for (int s = 0; s < kCollectorShapes; s++) {
            const int columns = kAcross + 1;
            // 51 x 101 = 5,151 vertices, and 10,000 triangles below; both fit the 16-bit counts
            // and indices.
            const auto vertices = static_cast<std::uint16_t>(columns * (kAlong + 1));
            auto* positions = new NiPoint3[vertices];
            for (int r = 0; r <= kAlong; r++)
                for (int c = 0; c <= kAcross; c++)
                    positions[r * columns + c] =
                        NiPoint3(static_cast<float>(c) * 1.3f, static_cast<float>(r) * 1.3f,
                                 2.0f * std::sin(0.2f * static_cast<float>(c + s)) * std::cos(0.1f * r));
            const auto triangles = static_cast<std::uint16_t>(2 * kAcross * kAlong);
            auto* list = new std::uint16_t[3 * triangles];
            std::uint16_t* out = list;
            for (int r = 0; r < kAlong; r++)
                for (int c = 0; c < kAcross; c++) {
                    const auto i0 = static_cast<std::uint16_t>(r * columns + c);
                    const auto i1 = static_cast<std::uint16_t>(i0 + 1);
                    const auto i2 = static_cast<std::uint16_t>(i0 + columns);
                    const auto i3 = static_cast<std::uint16_t>(i2 + 1);
                    // Splits the quad along i1-i2 with the same winding in both halves. The first
                    // quad gives 0, 1, 51 and 1, 52, 51.
                    for (std::uint16_t i : {i0, i1, i2, i1, i3, i2})
                        *out++ = i;
                }
            auto* shape = new NiTriShape(vertices, positions, nullptr, nullptr, nullptr, triangles, list);
            NiMatrix3 r;
            r.SetRotationZ(0.6f * static_cast<float>(s));
            shape->SetRotate(r);
            shape->SetTranslate(
                NiPoint3(200.0f * static_cast<float>(s), 30.0f * static_cast<float>(s), 0.0f));
            // Scales from 1.0 to 1.45, so the transforms are not plain rotations and shifts.
            shape->SetScale(1.0f + 0.05f * static_cast<float>(s));
            spRoot->AttachChild(shape);
            apkShapes.push_back(shape);
        }
        // Works out the world transforms from the local ones set above; BM_CollectorPlain reads
        // them.
        spRoot->Update(0.0f);
    }
};

CollectorScene& TheCollectorScene()
{
    // Built once and shared by both collector benchmarks, which only read it. The first call comes
    // before the timed loop.
    static CollectorScene s_kScene;
    return s_kScene;
}

void BM_CollectorSoup(benchmark::State& state)
{
    CollectorScene& scene = TheCollectorScene();
    std::int64_t points = 0;
    for (auto _ : state) {
        // A new collector in each iteration, so no result is carried over from the one before.
        CTriangleCollector collector(scene.spRoot);
        points = collector.GetTriangles(CTriangleCollector::MODE_SOUP, true).GetSize();
    }
    state.counters["triangles"] = static_cast<double>(points / 3);
}
BENCHMARK(BM_CollectorSoup)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(kRepetitions);

void BM_CollectorPlain(benchmark::State& state)
{
    CollectorScene& scene = TheCollectorScene();
    std::int64_t points = 0;
    for (auto _ : state) {
        std::vector<NiPoint3> out;
        NiTransform root = scene.spRoot->GetWorldTransform();
        // Only the root's turn and shift are undone; a scale on it would stay in the result.
        root.m_fScale = 1.0f;
        NiTransform inverse;
        root.Inverted(inverse);
        for (NiTriShape* shape : scene.apkShapes) {
            // From the shape's frame to the world and back into the root's. Here that equals the
            // shape's local transform: sheet 0 is unchanged, and sheet 1 is turned by 0.6, scaled
            // by 1.05 and moved by (200, 30, 0).
            const NiTransform change = inverse * shape->GetWorldTransform();
            NiTriBasedGeomData* data = shape->GetTriData();
            const NiPoint3* vertices = data->GetVertices();
            for (std::uint16_t t = 0; t < data->GetTriangleCount(); t++) {
                std::uint16_t i0, i1, i2;
                data->GetTriangleIndices(t, i0, i1, i2);
                out.push_back(change * vertices[i0]);
                out.push_back(change * vertices[i1]);
                out.push_back(change * vertices[i2]);
            }
        }
        benchmark::DoNotOptimize(out.data());
        points = static_cast<std::int64_t>(out.size());
    }
    state.counters["triangles"] = static_cast<double>(points / 3);
}
BENCHMARK(BM_CollectorPlain)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(kRepetitions);

// Keeps the fastest repetition of each benchmark (CPU time: the machine may
// be shared) and its counters.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            // With repetitions the library also reports aggregates such as mean and deviation.
            // Those are skipped, or a deviation could pass for the fastest time.
            if (run.error_occurred || run.run_type != Run::RT_Iteration)
                continue;
            // Built from function name and arguments alone, without the iteration and repetition
            // suffixes, so all repetitions share one key that main can spell out.
            std::string name = run.run_name.function_name;
            if (!run.run_name.args.empty())
                name += "/" + run.run_name.args;
            // Time per iteration in the benchmark's own unit, which is milliseconds for all of
            // them here.
            const double t = run.GetAdjustedCPUTime();
            auto it = m_kTime.find(name);
            if (it == m_kTime.end() || t < it->second)
                m_kTime[name] = t;
            for (const auto& [key, counter] : run.counters)
                m_kCounter[name + "/" + key] = counter.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double Time(const std::string& name) const { return Find(m_kTime, name); }
    double Counter(const std::string& name) const { return Find(m_kCounter, name); }

private:
    static double Find(const std::map<std::string, double>& map, const std::string& name)
    {
        auto it = map.find(name);
        // A benchmark that did not run reads as 0, and main leaves out the line of a measured side
        // at 0.
        return it == map.end() ? 0.0 : it->second;
    }
    std::map<std::string, double> m_kTime;
    std::map<std::string, double> m_kCounter;
};

void Line(const char* what, double ours, double reference, const char* unit, double goal)
{
    // A missing reference gives a ratio of 0 instead of a division by zero.
    const double ratio = reference > 0.0 ? ours / reference : 0.0;
    std::printf("  %-22s %9.3f %-8s reference %9.3f %-8s %5.2fx  (goal at most %.2fx%s)\n", what, ours, unit,
                reference, unit, ratio, goal, ratio <= goal ? "" : ", missed");
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Initialize has taken out the library's own flags; anything left over ends the program before
    // a benchmark runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nPhysics world beside a plain rigid-body world of the library it runs on\n"
                "(fastest of %d repetitions, CPU time; the plain world holds the library's\n"
                "box shapes and hulls of the points as given, with its default dispatcher):\n",
                kRepetitions);
    for (const int bodies : {100, 400, 1600}) {
        const std::string arg = "/bodies:" + std::to_string(bodies);
        // One iteration covers all kSteps steps, so the division gives milliseconds per step:
        // 1,200 ms over 600 steps is 2 ms.
        const double stepOurs = reporter.Time("BM_StepManager" + arg) / kSteps;
        const double stepNatural = reporter.Time("BM_StepPlainNatural" + arg) / kSteps;
        const std::string what = "step, " + std::to_string(bodies) + " bodies";
        if (stepOurs > 0.0)
            Line(what.c_str(), stepOurs, stepNatural, "ms/step", 1.2);
    }
    // Milliseconds for all rays to microseconds for one: 50 ms over 100,000 rays is 0.5 us.
    const double rayOurs = reporter.Time("BM_RaysManager") * 1e3 / kRays;
    const double rayPlain = reporter.Time("BM_RaysPlain") * 1e3 / kRays;
    if (rayOurs > 0.0)
        Line("ground ray", rayOurs, rayPlain, "us/ray", 1.1);
    // Here the reference is the manager's own scene without phantoms, not the plain Bullet world.
    const double phantomWith = reporter.Time("BM_PhantomsWith") / kSteps;
    const double phantomWithout = reporter.Time("BM_PhantomsWithout") / kSteps;
    if (phantomWith > 0.0)
        Line("step, 100 phantoms", phantomWith, phantomWithout, "ms/step", 1.2);
    const double collectOurs = reporter.Time("BM_CollectorSoup");
    const double collectPlain = reporter.Time("BM_CollectorPlain");
    if (collectOurs > 0.0)
        Line("collector, 100k tris", collectOurs, collectPlain, "ms", 3.0);
    std::printf("  (references: plain step; rayTest with a closest-hit callback; the same\n"
                "   scene without phantoms; a loop that transforms and copies the triangles)\n");
    benchmark::Shutdown();
    return 0;
}
