// The level's physics objects beside the plainest peer, in the same run:
// - Crates: a level with 500 "Physics" crates (hull, one shared surface) and
//   50 phantoms on a floor, 600 frames of knocking (every 60 frames a tenth of
//   the crates is pushed) and settling, beside the same bodies in a plain
//   world of the physics library with a plain loop copying the body
//   transforms into the nodes. Goal: at most 1.3x.
#include "../../tests/support/CubeShape.h"
#include "../BenchMain.h"

#include "app/scene/VoskNiScene.h"
#include "app/scene/VoskNiSceneUtils.h"
#include "engine/core/NiExtraData.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/scene/NiNode.h"
#include "level/VoskGameLevel.h"
#include "level/VoskGameObjectPhantom.h"
#include "level/VoskGameObjectWithPhysics.h"
#include "physics/GlobalPhysicsOptions.h"
#include "physics/PhysicalObject.h"

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

namespace {

// Runs the same crates, phantoms and pushes twice: once as game objects updated by a level, once
// as bare Bullet bodies whose transforms are copied into nodes. CratePosition, PhantomPosition and
// Knock are shared by both, which keeps start positions and pushes the same. Node and Make serve
// the level side, turning a text and a place into a scene node and then into a game object.
// Positions are in game units; the Bullet side multiplies by kScale on the way in and divides by
// it on the way out. An iteration builds everything anew with the clock stopped and then times 600
// frames.
constexpr int kCrates = 500;
constexpr int kPhantoms = 50;
constexpr int kFrames = 600;
constexpr float kStep = 1.0f / 60.0f;
constexpr float kScale = 0.1f; // game units to metres, the world's own scale
constexpr float kHalf = 5.0f;  // crate half size, game units

// Two layers of ten rows by 25 columns. Crates are 10 units wide and 12 apart, so neighbours start
// 2 units clear. The lower layer starts 1 unit above the floor and the upper one 1 unit above the
// lower. Crate 499 is row 19, column 24, at (138, 48, 17).
NiPoint3 CratePosition(int i)
{
    const int row = i / 25, column = i % 25;
    return NiPoint3(static_cast<float>(column) * 12.0f - 150.0f, static_cast<float>(row % 10) * 12.0f - 60.0f,
                    6.0f + static_cast<float>(row / 10) * 11.0f);
}

// Five rows of ten. With the crates' half size at height 10, a zone spans heights 5 to 15 and so
// reaches into both crate layers. Phantom 49 is at (120, 60, 10).
NiPoint3 PhantomPosition(int i)
{
    return NiPoint3(static_cast<float>(i % 10) * 30.0f - 150.0f, static_cast<float>(i / 10) * 30.0f - 60.0f,
                    10.0f);
}

// The push of crate i in frame k, or false.
bool Knock(int i, int k, NiPoint3& impulse)
{
    // In 600 frames this lets each crate be pushed once, 50 at a time: crate 37 gets its push in
    // frame 420. On false the impulse is left untouched, so callers must test the result before
    // reading it.
    if (k % 60 != 0 || i % 10 != (k / 60) % 10)
        return false;
    // The sideways part is -10, 0 or 10 by i % 3, so pushed crates spread out instead of moving as
    // one block.
    impulse = NiPoint3(20.0f, 10.0f * static_cast<float>((i % 3) - 1), 30.0f);
    return true;
}

// The caller attaches geometry and calls Update before Make, so that the object is created from a
// node with its shape and current world transform.
NiNode* Node(const char* name, const char* text, NiNode* parent, const NiPoint3& at)
{
    auto* node = new NiNode;
    node->SetName(name);
    node->AddExtraData(new NiStringExtraData(text));
    node->SetTranslate(at);
    parent->AttachChild(node);
    return node;
}

// Crates, phantoms and floor with distinct flags words (equal words share a
// no-collision group).
class FlaggedPhysicsType : public CVoskGameObjectWithPhysicsType {
public:
    FlaggedPhysicsType(const char* name, std::uint32_t flags)
        : CVoskGameObjectWithPhysicsType(VoskString(name)), m_uiFlags(flags)
    {
    }
    std::uint32_t GetPhysicsFlags() const override { return m_uiFlags; }
    std::uint32_t m_uiFlags;
};

// Builds the ini from the text stored on the node, as if it had been read from a file. A null from
// Create is passed on and adds nothing to the level, so callers must expect it.
CVoskGameObject* Make(CVoskGameLevel* level, CVoskGameObjectType* type, NiAVObject* node)
{
    CVoskRCPtr<CVoskIniFile> ini(new CVoskIniFakeFile(VoskString(node->GetName()), GetNodeUserText(node)));
    CVoskGameObject* object = type->Create(node, ini.Get(), level, nullptr);
    if (object)
        level->AddGameObject(object);
    return object;
}

void BM_LevelCratesAndPhantoms(benchmark::State& state)
{
    // A copy, not a reference: the options are one shared instance, and the copy is written back
    // after the loop so that the change does not reach later benchmarks.
    GlobalPhysicsOptions saved = GlobalPhysicsOptions::GetInstance();
    GlobalPhysicsOptions::GetInstance().m_fInitializeSimulationTime = 0.0f;
    for (auto _ : state) {
        state.PauseTiming();
        NiPointer<NiNode> root = new NiNode;
        root->SetName("Scene Root");
        CVoskRCPtr<CVoskGameLevel> level(new CVoskGameLevel(true));
        CVoskRCPtr<CVoskNiScene> scene(new CVoskNiScene);
        scene->SetRoot(root);
        level->SetScene(scene.Get());
        level->LoadMaterials();
        auto* floors = new FlaggedPhysicsType("FloorPhysics", 0x800);
        auto* crates = new FlaggedPhysicsType("Physics", 0x1000);
        auto* phantoms = new CVoskGameObjectPhantomType(VoskString("Zone"));
        level->RegisterGameObjectType(floors);
        level->RegisterGameObjectType(crates);
        level->RegisterGameObjectType(phantoms);
        NiNode* floor =
            Node("Floor", "[Physics]\r\nfeed=triangles\r\ntype=floor\r\n", root, NiPoint3(0, 0, 0));
        auto* fp = new NiPoint3[4]{{-500, -500, 0}, {500, -500, 0}, {500, 500, 0}, {-500, 500, 0}};
        // Two triangles over a square of 1000 by 1000 units, wound anticlockwise as seen from
        // above, so their normals point up towards the crates.
        floor->AttachChild(
            new NiTriShape(4, fp, nullptr, nullptr, nullptr, 2, new std::uint16_t[6]{0, 1, 2, 0, 2, 3}));
        root->Update(0.0f, true);
        Make(level.Get(), floors, floor);
        // One cube's data shared by every crate and zone.
        NiPointer<NiTriShape> cubeShape = MakeCubeShape(kHalf);
        NiPointer<NiTriShapeData> cube = static_cast<NiTriShapeData*>(cubeShape->GetModelData());
        std::vector<CPhysicalObject*> bodies;
        for (int i = 0; i < kCrates; ++i) {
            NiNode* node = Node("crate", "[Physics]\r\nfeed=hull\r\nmass=10\r\n", root, CratePosition(i));
            node->AttachChild(new NiTriShape(cube));
            // Updating the new node is enough, since the root was updated above and has not moved.
            node->Update(0.0f, true);
            auto* object = dynamic_cast<CVoskGameObjectWithPhysics*>(Make(level.Get(), crates, node));
            // A crate without a body still gets a null entry, which keeps index i in step with
            // crate i for Knock; the frame loop skips nulls.
            bodies.push_back(object ? object->GetPhysics().GetPhysicalObject() : nullptr);
        }
        for (int i = 0; i < kPhantoms; ++i) {
            NiNode* node = Node("zone", "[Physics]\r\ntype=none\r\nfeed=box\r\n", root, PhantomPosition(i));
            node->AttachChild(new NiTriShape(cube));
            node->Update(0.0f, true);
            Make(level.Get(), phantoms, node);
        }
        // Switched on only after the floor, crates and phantoms have been added, so the first
        // frame starts with the full set.
        level->SetPhysicsEnabled(true);
        CVoskGameFrameContext context;
        context.m_pkLevel = level.Get();
        context.m_fDelta = kStep;
        state.ResumeTiming();
        for (int k = 0; k < kFrames; ++k) {
            for (int i = 0; i < kCrates; ++i) {
                NiPoint3 impulse;
                // The null test comes first, so a missing body is skipped before Knock is asked.
                if (bodies[static_cast<std::size_t>(i)] && Knock(i, k, impulse))
                    bodies[static_cast<std::size_t>(i)]->ApplyImpulse(
                        bodies[static_cast<std::size_t>(i)]->GetPosition(), impulse);
            }
            context.m_fTime += kStep;
            level->Update(context);
        }
        state.PauseTiming();
        level.Release();
        root = nullptr;
        state.ResumeTiming();
    }
    GlobalPhysicsOptions::GetInstance() = saved;
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_PlainWorldCopyingTransforms(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        // The world keeps plain pointers to these four parts and owns none of them. They are
        // declared before it, so they outlive it.
        auto config = std::make_unique<btDefaultCollisionConfiguration>();
        auto dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
        auto broadphase = std::make_unique<btDbvtBroadphase>();
        auto solver = std::make_unique<btSequentialImpulseConstraintSolver>();
        auto world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(),
                                                               solver.get(), config.get());
        // Bullet's default gravity acts along y, while height here is z.
        world->setGravity(btVector3(0, 0, -9.81f));
        btStaticPlaneShape plane(btVector3(0, 0, 1), 0);
        // Zero mass makes a body static in Bullet, so the floor never moves.
        btRigidBody floor(btRigidBody::btRigidBodyConstructionInfo(0, nullptr, &plane));
        world->addRigidBody(&floor);
        btConvexHullShape hull;
        // The three low bits of i choose the signs of x, y and z: i = 5 gives (0.5, -0.5, 0.5) in
        // metres. Passing false puts off the bounding box, which is why recalcLocalAabb must
        // follow the loop.
        for (int i = 0; i < 8; ++i)
            hull.addPoint(btVector3((i & 1) ? kHalf * kScale : -kHalf * kScale,
                                    (i & 2) ? kHalf * kScale : -kHalf * kScale,
                                    (i & 4) ? kHalf * kScale : -kHalf * kScale),
                          false);
        hull.recalcLocalAabb();
        hull.setMargin(0.02f);
        btBoxShape box(btVector3(kHalf * kScale, kHalf * kScale, kHalf * kScale));
        NiPointer<NiNode> root = new NiNode;
        std::vector<std::unique_ptr<btRigidBody>> bodies;
        std::vector<NiNode*> nodes;
        btVector3 inertia;
        // The crates are alike, so one inertia serves them all. Left at zero, it would keep Bullet
        // from ever turning them.
        hull.calculateLocalInertia(10.0f, inertia);
        for (int i = 0; i < kCrates; ++i) {
            // No motion state is given, so the start place comes from m_startWorldTransform and
            // the frame loop reads the body's transform directly. Crate 0 starts at (-15, -6, 0.6)
            // metres.
            btRigidBody::btRigidBodyConstructionInfo info(10.0f, nullptr, &hull, inertia);
            const NiPoint3 p = CratePosition(i);
            info.m_startWorldTransform.setIdentity();
            info.m_startWorldTransform.setOrigin(btVector3(p.x * kScale, p.y * kScale, p.z * kScale));
            bodies.push_back(std::make_unique<btRigidBody>(info));
            world->addRigidBody(bodies.back().get());
            auto* node = new NiNode;
            root->AttachChild(node);
            nodes.push_back(node);
        }
        std::vector<std::unique_ptr<btGhostObject>> ghosts;
        for (int i = 0; i < kPhantoms; ++i) {
            auto ghost = std::make_unique<btGhostObject>();
            const NiPoint3 p = PhantomPosition(i);
            btTransform t;
            t.setIdentity();
            t.setOrigin(btVector3(p.x * kScale, p.y * kScale, p.z * kScale));
            ghost->setWorldTransform(t);
            ghost->setCollisionShape(&box);
            // Overlaps with the zone are still found, but crates pass through it instead of
            // bouncing off.
            ghost->setCollisionFlags(ghost->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
            world->addCollisionObject(ghost.get());
            ghosts.push_back(std::move(ghost));
        }
        // Bullet ghosts fill their lists of overlapping objects through this callback. The pair
        // cache holds only a pointer to this local, so it is taken out again before the world
        // goes.
        btGhostPairCallback ghostPairs;
        world->getPairCache()->setInternalGhostPairCallback(&ghostPairs);
        state.ResumeTiming();
        for (int k = 0; k < kFrames; ++k) {
            for (int i = 0; i < kCrates; ++i) {
                NiPoint3 impulse;
                if (Knock(i, k, impulse)) {
                    // Bullet puts resting bodies to sleep and an impulse alone does not wake them,
                    // so without this a settled crate would not move when pushed.
                    bodies[static_cast<std::size_t>(i)]->activate(true);
                    bodies[static_cast<std::size_t>(i)]->applyCentralImpulse(
                        btVector3(impulse.x, impulse.y, impulse.z));
                }
            }
            // Time step and fixed step are equal, so a call does exactly one step of 1/60 second
            // with nothing left to interpolate.
            world->stepSimulation(kStep, 1, kStep);
            for (std::size_t i = 0; i < bodies.size(); ++i) {
                const btTransform& t = bodies[i]->getWorldTransform();
                const btMatrix3x3& b = t.getBasis();
                NiMatrix3 m;
                for (int r = 0; r < 3; ++r)
                    for (int c = 0; c < 3; ++c)
                        m.SetEntry(r, c, static_cast<float>(b[r][c]));
                nodes[i]->SetRotate(m);
                // Back to game units: a centre 0.5 metres up becomes height 5, half a crate.
                nodes[i]->SetTranslate(NiPoint3(t.getOrigin().x() / kScale, t.getOrigin().y() / kScale,
                                                t.getOrigin().z() / kScale));
                nodes[i]->Update(0.0f, false);
            }
        }
        state.PauseTiming();
        // Ghosts and bodies leave the world before their owners destroy them, as the world holds
        // only raw pointers to them.
        for (auto& ghost : ghosts)
            world->removeCollisionObject(ghost.get());
        for (auto& body : bodies)
            world->removeRigidBody(body.get());
        world->removeRigidBody(&floor);
        world->getPairCache()->setInternalGhostPairCallback(nullptr);
        world.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

// Three runs are fixed, because the library would otherwise choose the count itself and repeat the
// costly untimed setup as often.
BENCHMARK(BM_LevelCratesAndPhantoms)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlainWorldCopyingTransforms)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    // The legend spells out benchmark names and sizes by hand, so a change to either must be made
    // here too.
    return RunBenchmarksWithLegend(
        argc, argv,
        "Crates: 500 hull crates of one surface and 50 phantoms, 600 frames of knocking and settling\n"
        "  through the level; reference BM_PlainWorldCopyingTransforms (the same bodies in a plain world\n"
        "  of the physics library, a plain loop copying body transforms into nodes). Goal: <= 1.3x.\n");
}
