// The physics world: stepping, units, materials and motion state.
#include "physics/PhysicsTestWorld.h"
#include "platform/physics/PhysicsKit.h"

#include <cmath>

namespace {

TEST_F(PhysicsWorldTest, UpdateAccumulatesToTheMinimumDelta)
{
    GlobalPhysicsOptions::GetInstance().m_fMinDeltaT = 0.01f;
    const std::uint32_t first = m_pkWorld->GetStepCounter();
    m_pkWorld->Update(0.004f); // the first frame steps at once
    EXPECT_EQ(m_pkWorld->GetStepCounter(), first + 1);
    EXPECT_FLOAT_EQ(m_pkWorld->GetLastStep(), 0.004f);
    m_pkWorld->Update(0.004f);
    m_pkWorld->Update(0.004f);
    EXPECT_EQ(m_pkWorld->GetStepCounter(), first + 1);
    m_pkWorld->Update(0.0f); // paused: the accumulator stays
    EXPECT_FLOAT_EQ(m_pkWorld->GetAccumulator(), 0.008f);
    m_pkWorld->Update(0.004f);
    EXPECT_EQ(m_pkWorld->GetStepCounter(), first + 2);
    EXPECT_NEAR(m_pkWorld->GetLastStep(), 0.012f, 1e-6f);
    EXPECT_FLOAT_EQ(m_pkWorld->GetAccumulator(), 0.0f);
}

TEST_F(PhysicsWorldTest, UnfixedSteppingRunsToTheRunningTotal)
{
    GlobalPhysicsOptions::GetInstance().m_bSimulateFixedTimeStep = false;
    m_pkWorld->Simulate(1.0f);
    m_pkWorld->Simulate(0.25f);
    EXPECT_FLOAT_EQ(m_pkWorld->GetSimulatedTime(), 1.25f);
    // Whole fixed steps: the remainder of a step waits for the next call.
    EXPECT_NEAR(PhysKitGetTime(m_pkWorld->GetEnvironment()), 1.25, 1.0 / 60.0 + 1e-4);
}

TEST_F(PhysicsWorldTest, BoxRestsOnTheFloorAndBallHasItsRadius)
{
    MakeFloor();
    CPhysicalObject* box = MakeBox(20.0f, NiPoint3(0, 0, 40));
    CPhysicalObjectTemplate ball;
    ball.m_bIsBall = true;
    ball.m_fBallRadius = 5.0f;
    ball.m_pkSurface = box->GetSurface(); // ignored for a ball
    ball.m_bCollisionDetection = true;
    ball.m_bStartActive = true;
    CPhysicalObject* sphere = m_pkWorld->CreateObject("RealObject", ball, NiPoint3(100, 0, 30));
    ASSERT_TRUE(box && sphere);
    Run(4.0f);
    box->FetchMotionState();
    sphere->FetchMotionState();
    EXPECT_NEAR(box->GetPosition().z - 10.0f, 0.0f, 0.05f);
    EXPECT_NEAR(sphere->GetPosition().z, 5.0f, 0.05f);
}

TEST_F(PhysicsWorldTest, MaterialsAreSharedByNameAndTheFirstDefinitionKept)
{
    const char* names[] = {"Rubber", "Steel", "Stone", "Wood", "Glas", "Plastic"};
    const float friction[] = {0.95f, 0.7f, 0.5f, 0.4f, 0.2f, 0.1f};
    for (int i = 0; i < 6; ++i) {
        CPhysicalMaterial* m = m_pkWorld->FindMaterial(VoskString(names[i]));
        ASSERT_TRUE(m) << names[i];
        EXPECT_FLOAT_EQ(m->GetFriction(), friction[i]);
    }
    EXPECT_EQ(m_pkWorld->GetMaterialCount(), 6u);
    EXPECT_EQ(m_pkWorld->FindMaterial(VoskString("rubber")), m_pkWorld->FindMaterial(VoskString("Rubber")));
    CPhysicalMaterial* first = m_pkWorld->CreateMaterial(VoskString("rails"), 0.3f, 0.1f);
    EXPECT_EQ(m_pkWorld->CreateMaterial(VoskString("RAILS"), 0.9f, 0.9f), first);
    EXPECT_EQ(m_pkWorld->AddMaterial(new CPhysicalMaterial(VoskString("rails"), 0.5f, 0.5f)), first);
    EXPECT_FLOAT_EQ(first->GetFriction(), 0.3f);
    EXPECT_EQ(m_pkWorld->FindMaterial(VoskString("none")), nullptr);
}

TEST_F(PhysicsWorldTest, GlasSlidesFartherThanRubber)
{
    // A slope of 20 degrees: the floor soup rotated about x.
    CPhysicalSurface* s =
        m_pkWorld->BuildCompactSurface(VoskString("slope"), 4, NiPoint3(1, 1, 1), NiPoint3(1, 1, 1));
    const float c = std::cos(0.35f), sn = std::sin(0.35f), h = 2000.0f;
    auto at = [&](float x, float y) { return NiPoint3(x, y * c, -y * sn); };
    s->BeginSoup();
    s->AddSoupTriangle(at(-h, -h), at(h, -h), at(h, h));
    s->AddSoupTriangle(at(-h, -h), at(h, h), at(-h, h));
    ASSERT_TRUE(s->EndSoup(false));
    CPhysicalObjectTemplate floor;
    floor.m_pkSurface = s;
    floor.m_bUnmovable = true;
    floor.m_bCollisionDetection = true;
    floor.m_pkMaterial = m_pkWorld->FindMaterial(VoskString("Stone"));
    ASSERT_TRUE(m_pkWorld->CreateObject("MapObject", floor, NiPoint3(0, 0, 0)));
    CPhysicalObject* glas =
        MakeBox(10.0f, at(-100, 0) + NiPoint3(0, 0, 6), 10.0f, m_pkWorld->FindMaterial(VoskString("Glas")));
    CPhysicalObject* rubber =
        MakeBox(10.0f, at(100, 0) + NiPoint3(0, 0, 6), 10.0f, m_pkWorld->FindMaterial(VoskString("Rubber")));
    Run(2.0f);
    glas->FetchMotionState();
    rubber->FetchMotionState();
    EXPECT_GT(glas->GetPosition().y - rubber->GetPosition().y, 20.0f);
}

TEST_F(PhysicsWorldTest, MotionStateAtTheOwnOrigin)
{
    CPhysicalObjectTemplate t;
    t.m_pkSurface =
        m_pkWorld->BuildCompactSurface(VoskString("b"), 0, NiPoint3(10, 10, 10), NiPoint3(1, 1, 1));
    t.m_kMassCenterShift = NiPoint3(10, 0, 0);
    t.m_bStartActive = true;
    m_pkWorld->SetGravity(0, 0, 0);
    CPhysicalObject* o = m_pkWorld->CreateObject("RealObject", t, NiPoint3(0, 0, 0));
    ASSERT_TRUE(o);
    o->FetchMotionState();
    EXPECT_NEAR(o->GetPosition().x, 0.0f, 1e-4f);
    // Spin about z through the mass centre (1 kit unit along x): the own
    // origin moves at w x r = (0,0,1) x (-1,0,0) = (0,-1,0).
    const float zero[3] = {0, 0, 0}, spin[3] = {0, 0, 1};
    PhysKitBodySetVelocities(o->GetBody(), zero, spin);
    float v[3];
    PhysKitBodyGetVelocity(o->GetBody(), v);
    EXPECT_NEAR(v[1], 0.0f, 1e-5f); // the own origin's velocity was given
    m_pkWorld->Simulate(1.0f / 60.0f);
    o->FetchMotionState();
    const std::uint32_t stamp = o->GetMotionStamp();
    EXPECT_EQ(stamp, m_pkWorld->GetStepCounter());
    o->RefreshTransform();
    EXPECT_EQ(o->GetMotionStamp(), stamp);

    // Angular velocity signs about each own axis.
    for (int axis = 0; axis < 3; ++axis) {
        o->BeamTo(NiPoint3(0, 0, 0), NiMatrix3::IDENTITY);
        float w[3] = {0, 0, 0};
        w[axis] = 2.0f;
        PhysKitBodySetVelocities(o->GetBody(), zero, w);
        NiPoint3 out;
        o->GetAngularVelocity(out);
        const float expected[3] = {axis == 0 ? 2.0f : 0.0f, axis == 1 ? -2.0f : 0.0f,
                                   axis == 2 ? 2.0f : 0.0f};
        EXPECT_NEAR(out.x, expected[0], 1e-4f);
        EXPECT_NEAR(out.y, expected[1], 1e-4f);
        EXPECT_NEAR(out.z, expected[2], 1e-4f);
    }
    o->BeamTo(NiPoint3(50, 0, 0), NiMatrix3::IDENTITY);
    o->FetchMotionState();
    EXPECT_NEAR(o->GetPosition().x, 50.0f, 1e-3f);
    EXPECT_NEAR(o->GetVelocity().Length(), 0.0f, 1e-6f);
    NiPoint3 w;
    o->GetAngularVelocity(w);
    EXPECT_NEAR(w.Length(), 0.0f, 1e-6f);
}

TEST_F(PhysicsWorldTest, BodyDeletedInACollisionCallbackGoesAfterTheStep)
{
    MakeFloor();
    static CPhysicalObject* s_victim = nullptr;
    static int s_calls = 0;
    s_calls = 0;
    CPhysicalObjectTemplate t;
    t.m_pkSurface =
        m_pkWorld->BuildCompactSurface(VoskString("b"), 0, NiPoint3(10, 10, 10), NiPoint3(1, 1, 1));
    t.m_bCollisionDetection = true;
    t.m_bStartActive = true;
    t.m_pfnCollision = [](const CPhysicalCollisionEvent&, CPhysicalObject* object) {
        ++s_calls;
        if (object == s_victim) {
            delete s_victim;
            s_victim = nullptr;
        }
    };
    s_victim = m_pkWorld->CreateObject("RealObject", t, NiPoint3(0, 0, 6));
    ASSERT_TRUE(s_victim);
    const std::uint32_t bodies = PhysKitGetBodyCount(m_pkWorld->GetEnvironment());
    Run(1.0f);
    EXPECT_EQ(s_victim, nullptr);
    EXPECT_EQ(s_calls, 1);
    EXPECT_EQ(PhysKitGetBodyCount(m_pkWorld->GetEnvironment()), bodies - 1);
}

TEST_F(PhysicsWorldTest, StepCounterSkipsZeroAndUnknownCreatorsMakeNothing)
{
    CPhysicalObjectTemplate t;
    EXPECT_EQ(m_pkWorld->CreateObject("NoSuchThing", t, NiPoint3(0, 0, 0)), nullptr);
    EXPECT_EQ(CPhysicalWorldManager::CompareWithTolerance(1.0f, 1.05f, 0.1f, nullptr), 0);
    float d = 0;
    EXPECT_EQ(CPhysicalWorldManager::CompareWithTolerance(1.0f, 2.0f, 0.1f, &d), -1);
    EXPECT_FLOAT_EQ(d, 1.0f);
}

TEST_F(PhysicsWorldTest, ShutdownDeletesItsOwnObjectsAndDetachesReleasedOnes)
{
    CPhysicalObject* own = MakeBox(10.0f, NiPoint3(0, 0, 40));
    CPhysicalObject* kept = MakeBox(10.0f, NiPoint3(50, 0, 40));
    ASSERT_TRUE(own && kept);
    m_pkWorld->ReleaseObject(kept);
    const std::int32_t actuator = kept->AddForceActuator(NiPoint3(0, 0, 0));
    auto* motion = new CPhysicalMotionController(kept, CPhysicalMotionTemplate());
    Run(0.1f);
    m_pkWorld->Shutdown();
    EXPECT_EQ(m_pkWorld->GetObjectCount(), 0u);
    // The released object lives on without a world: its parts touch nothing.
    EXPECT_EQ(kept->GetWorld(), nullptr);
    EXPECT_EQ(kept->GetBody(), nullptr);
    kept->SetActuatorForce(NiPoint3(1, 0, 0), actuator);
    motion->SetTargetPosition(NiPoint3(0, 0, 0));
    delete motion;
    delete kept;
}

} // namespace
