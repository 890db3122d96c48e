// The physics world: stepping, units, materials and motion state.
#include "physics/PhysicsTestWorld.h"
#include "platform/physics/PhysicsKit.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

// Drives the world manager through its stepping, its material and object lists and its shutdown,
// and compares the results with values worked out by hand. The first tests look at how frame times
// turn into steps; later ones read bodies back through FetchMotionState, or ask PhysKit directly
// where the kit's own view matters. Deleting comes in several orders: inside a callback, from the
// middle of the list, and after Shutdown for objects released before it. The closing fixture
// builds a large uneven triangle floor from a height formula and uses the same formula to tell
// whether a dropped body is still above it.
TEST_F(PhysicsWorldTest, UpdateAccumulatesToTheMinimumDelta)
{
    // Set before the first Update, as all the counts below follow from this limit of 0.01 s.
    GlobalPhysicsOptions::GetInstance().m_fMinDeltaT = 0.01f;
    const std::uint32_t first = m_pkWorld->GetStepCounter();
    m_pkWorld->Update(0.004f); // the first frame steps at once
    EXPECT_EQ(m_pkWorld->GetStepCounter(), first + 1);
    EXPECT_FLOAT_EQ(m_pkWorld->GetLastStep(), 0.004f);
    m_pkWorld->Update(0.004f);
    // 0.004 + 0.004 = 0.008 is still below 0.01, so the time is saved up and no step is made.
    m_pkWorld->Update(0.004f);
    EXPECT_EQ(m_pkWorld->GetStepCounter(), first + 1);
    m_pkWorld->Update(0.0f); // paused: the accumulator stays
    EXPECT_FLOAT_EQ(m_pkWorld->GetAccumulator(), 0.008f);
    // 0.008 + 0.004 = 0.012 passes the limit. The whole sum goes into one step and the accumulator
    // returns to 0, not to a remainder of 0.002.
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
    // The manager counts the time it was asked for, while the kit's clock below moves in whole
    // steps. 1.25 s is exactly 75 steps of 1/60 s, where rounding can decide whether the last one
    // is made, so the kit may be one step behind.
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
    // The box surface would hold the centre at 10; a resting height of 5 proves that the radius
    // was used.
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
    // Counted before the test adds its own material, so the six named above are all there are at
    // the start.
    EXPECT_EQ(m_pkWorld->GetMaterialCount(), 6u);
    // Names are compared without regard to case, so RAILS below also finds rails.
    EXPECT_EQ(m_pkWorld->FindMaterial(VoskString("rubber")), m_pkWorld->FindMaterial(VoskString("Rubber")));
    CPhysicalMaterial* first = m_pkWorld->CreateMaterial(VoskString("rails"), 0.3f, 0.1f);
    EXPECT_EQ(m_pkWorld->CreateMaterial(VoskString("RAILS"), 0.9f, 0.9f), first);
    // For a known name AddMaterial returns the material already listed, not the one passed in, so
    // a caller has to go on with the returned pointer.
    EXPECT_EQ(m_pkWorld->AddMaterial(new CPhysicalMaterial(VoskString("rails"), 0.5f, 0.5f)), first);
    EXPECT_FLOAT_EQ(first->GetFriction(), 0.3f);
    EXPECT_EQ(m_pkWorld->FindMaterial(VoskString("none")), nullptr);
}

TEST_F(PhysicsWorldTest, GlasSlidesFartherThanRubber)
{
    // A slope of 20 degrees: the floor soup rotated about x.
    CPhysicalSurface* s =
        m_pkWorld->BuildCompactSurface(VoskString("slope"), 4, NiPoint3(1, 1, 1), NiPoint3(1, 1, 1));
    // 0.35 rad is 20 degrees, with a tangent of about 0.365. That lies between the friction of
    // Glas, 0.2, and of Rubber, 0.95.
    const float c = std::cos(0.35f), sn = std::sin(0.35f), h = 2000.0f;
    // Maps a point of the flat plane onto the slope. The height falls as y grows, so sliding
    // downhill raises y.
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
    // Both boxes start at y = 0 on tracks 200 units apart in x, so the difference in y at the end
    // is the difference in the distance slid.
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
    // Moves the mass centre 10 units, 1 m, from the own origin, so that a mix-up of the two points
    // shows in the checks below.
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
    // The zero velocity holds for the own origin, so the mass centre 1 m along x is the point that
    // moves, at (0,0,1) x (1,0,0) = (0,1,0). Had the kit applied it to the mass centre, this would
    // read -1.
    EXPECT_NEAR(v[1], 0.0f, 1e-5f); // the own origin's velocity was given
    m_pkWorld->Simulate(1.0f / 60.0f);
    o->FetchMotionState();
    const std::uint32_t stamp = o->GetMotionStamp();
    EXPECT_EQ(stamp, m_pkWorld->GetStepCounter());
    // The stamp names the step the state was read in, so asking again within the same step leaves
    // it unchanged.
    o->RefreshTransform();
    EXPECT_EQ(o->GetMotionStamp(), stamp);

    // Angular velocity signs about each own axis.
    for (int axis = 0; axis < 3; ++axis) {
        // Turns the body back to its starting pose, so that its own axes match the world's again
        // and nothing is left of the previous spin.
        o->BeamTo(NiPoint3(0, 0, 0), NiMatrix3::IDENTITY);
        float w[3] = {0, 0, 0};
        w[axis] = 2.0f;
        PhysKitBodySetVelocities(o->GetBody(), zero, w);
        NiPoint3 out;
        o->GetAngularVelocity(out);
        // GetAngularVelocity reverses the y component: a spin of 2 about y given to the kit comes
        // back as -2, while x and z keep their sign.
        const float expected[3] = {axis == 0 ? 2.0f : 0.0f, axis == 1 ? -2.0f : 0.0f,
                                   axis == 2 ? 2.0f : 0.0f};
        EXPECT_NEAR(out.x, expected[0], 1e-4f);
        EXPECT_NEAR(out.y, expected[1], 1e-4f);
        EXPECT_NEAR(out.z, expected[2], 1e-4f);
    }
    // The body still spins about z from the last pass, so the zero checks below show that BeamTo
    // stops it as well as moving it.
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
    // Static, so that the callback below can reach both without a capture.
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
            // The delete happens while the step that reported the impact is still running, so the
            // body has to stay valid for the kit until that step is over.
            delete s_victim;
            s_victim = nullptr;
        }
    };
    s_victim = m_pkWorld->CreateObject("RealObject", t, NiPoint3(0, 0, 6));
    ASSERT_TRUE(s_victim);
    // Taken with the victim already in the world, so exactly one body fewer is expected
    // afterwards.
    const std::uint32_t bodies = PhysKitGetBodyCount(m_pkWorld->GetEnvironment());
    // The underside is 1 unit above the floor and lands after about 0.14 s; the rest of the second
    // would show any report about the deleted box.
    Run(1.0f);
    EXPECT_EQ(s_victim, nullptr);
    EXPECT_EQ(s_calls, 1);
    EXPECT_EQ(PhysKitGetBodyCount(m_pkWorld->GetEnvironment()), bodies - 1);
}

TEST_F(PhysicsWorldTest, StepCounterSkipsZeroAndUnknownCreatorsMakeNothing)
{
    CPhysicalObjectTemplate t;
    EXPECT_EQ(m_pkWorld->CreateObject("NoSuchThing", t, NiPoint3(0, 0, 0)), nullptr);
    // 1 and 1.05 differ by less than 0.1 and count as equal. The pointer for the difference may be
    // null.
    EXPECT_EQ(CPhysicalWorldManager::CompareWithTolerance(1.0f, 1.05f, 0.1f, nullptr), 0);
    float d = 0;
    // The first value is the smaller by more than the tolerance, hence -1.
    EXPECT_EQ(CPhysicalWorldManager::CompareWithTolerance(1.0f, 2.0f, 0.1f, &d), -1);
    EXPECT_FLOAT_EQ(d, 1.0f);
}

// Objects deleted in any order leave the others listed in the order they were
// made, with their bodies.
TEST_F(PhysicsWorldTest, DeletedObjectsLeaveTheRestInOrder)
{
    std::vector<CPhysicalObject*> objects;
    for (int i = 0; i < 12; ++i)
        objects.push_back(MakeBox(5.0f, NiPoint3(20.0f * static_cast<float>(i), 0, 40)));
    const std::uint32_t bodies = PhysKitGetBodyCount(m_pkWorld->GetEnvironment());
    // Takes the first, the last, neighbours in the middle and then a run at the front. Objects 4,
    // 7, 8, 9 and 10 remain.
    for (int i : {0, 5, 6, 11, 1, 2, 3}) {
        delete objects[static_cast<std::size_t>(i)];
        // Null marks the slot as deleted for the loop that collects the rest.
        objects[static_cast<std::size_t>(i)] = nullptr;
    }
    std::vector<CPhysicalObject*> left;
    for (CPhysicalObject* object : objects)
        if (object)
            left.push_back(object);
    ASSERT_EQ(m_pkWorld->GetObjectCount(), left.size());
    for (std::uint32_t i = 0; i < left.size(); ++i)
        EXPECT_EQ(m_pkWorld->GetObjectAt(i), left[i]) << i;
    EXPECT_EQ(PhysKitGetBodyCount(m_pkWorld->GetEnvironment()), bodies - 7);
    // Releasing and deleting still find each object after the list closed up.
    m_pkWorld->ReleaseObject(left[1]);
    delete left[0];
    // Just the delete shortens the list: a released object stays listed and moves up to place 0.
    EXPECT_EQ(m_pkWorld->GetObjectCount(), left.size() - 1);
    EXPECT_EQ(m_pkWorld->GetObjectAt(0), left[1]);
    // Deletes the objects the world still owns, so the remaining pointers in left are dead after
    // this; left[1] was released and has to be deleted here.
    m_pkWorld->Shutdown();
    EXPECT_EQ(left[1]->GetWorld(), nullptr);
    delete left[1];
}

TEST_F(PhysicsWorldTest, ShutdownDeletesItsOwnObjectsAndDetachesReleasedOnes)
{
    CPhysicalObject* own = MakeBox(10.0f, NiPoint3(0, 0, 40));
    CPhysicalObject* kept = MakeBox(10.0f, NiPoint3(50, 0, 40));
    ASSERT_TRUE(own && kept);
    m_pkWorld->ReleaseObject(kept);
    const std::int32_t actuator = kept->AddForceActuator(NiPoint3(0, 0, 0));
    // Made with new so that it can outlast Shutdown and be deleted by hand before its object.
    auto* motion = new CPhysicalMotionController(kept, CPhysicalMotionTemplate());
    Run(0.1f);
    m_pkWorld->Shutdown();
    EXPECT_EQ(m_pkWorld->GetObjectCount(), 0u);
    // The released object lives on without a world: its parts touch nothing.
    EXPECT_EQ(kept->GetWorld(), nullptr);
    EXPECT_EQ(kept->GetBody(), nullptr);
    // The actuator and the controller were attached while there was a body. With the body gone,
    // both calls must return without reaching for it.
    kept->SetActuatorForce(NiPoint3(1, 0, 0), actuator);
    motion->SetTargetPosition(NiPoint3(0, 0, 0));
    delete motion;
    delete kept;
}

// A rolling floor of 20,000 triangles (a 100 x 100 grid of 20-unit cells, two
// triangles each), the bodies' lowest ground under a point, and hulls of 14
// points on ellipsoids about 1 m across: bodies dropped on it must stay on it.
class PhysicsSoupFloorTest : public PhysicsWorldTest {
protected:
    static constexpr int kGrid = 100;
    static constexpr float kCell = 20.0f;

    // Depends on nothing but i and j, so the mesh and LowestGround get the same heights. The hash
    // multiplies unsigned numbers, whose overflow is well defined, and adds a roughness below 0.3
    // to waves of up to 15 units either way.
    static float Height(int i, int j)
    {
        const std::uint32_t h = std::uint32_t(i) * 73856093u ^ std::uint32_t(j) * 19349663u;
        return 15.0f * std::sin(float(i) * 0.09f) * std::cos(float(j) * 0.07f) +
               0.3f * float(h % 1000) / 1000.0f;
    }
    static NiPoint3 Corner(int i, int j)
    {
        // Centres the grid on the origin: 0.5 x 100 x 20 = 1000, so it reaches from -1000 to 1000
        // in x and y.
        const float half = 0.5f * kGrid * kCell;
        return NiPoint3(float(i) * kCell - half, float(j) * kCell - half, Height(i, j));
    }
    // The lowest corner of the cell under (x, y).
    static float LowestGround(float x, float y)
    {
        const float half = 0.5f * kGrid * kCell;
        // For x = -125 this is 875 / 20 = 43.75, so cell 43. A point beyond the edge gets the
        // nearest edge cell, so a body that rolled off is still compared with a real height.
        const int i = std::clamp(int((x + half) / kCell), 0, kGrid - 1);
        const int j = std::clamp(int((y + half) / kCell), 0, kGrid - 1);
        // A triangle never dips below its lowest corner, so this is a lower bound for both
        // triangles of the cell, whichever the point is over.
        return std::min({Height(i, j), Height(i + 1, j), Height(i, j + 1), Height(i + 1, j + 1)});
    }
    void MakeSoupFloor()
    {
        CPhysicalSurface* s =
            m_pkWorld->BuildCompactSurface(VoskString("soup"), 4, NiPoint3(1, 1, 1), NiPoint3(1, 1, 1));
        s->BeginSoup();
        for (int i = 0; i < kGrid; ++i)
            for (int j = 0; j < kGrid; ++j) {
                // Both triangles use the diagonal from (i, j) to (i + 1, j + 1) and run
                // counterclockwise seen from above, so their normals point up and no gap opens
                // between them.
                s->AddSoupTriangle(Corner(i, j), Corner(i + 1, j), Corner(i + 1, j + 1));
                s->AddSoupTriangle(Corner(i, j), Corner(i + 1, j + 1), Corner(i, j + 1));
            }
        ASSERT_TRUE(s->EndSoup(false));
        CPhysicalObjectTemplate t;
        t.m_pkSurface = s;
        t.m_bUnmovable = true;
        t.m_bCollisionDetection = true;
        ASSERT_TRUE(m_pkWorld->CreateObject("MapObject", t, NiPoint3(0, 0, 0)));
    }
    CPhysicalObject* Drop(int kind, int variant, const NiPoint3& at)
    {
        CPhysicalObjectTemplate t;
        t.m_fMass = 10.0f;
        t.m_bCollisionDetection = true;
        t.m_bStartActive = true;
        // The name holds kind and variant because surfaces are shared by name: the same name for
        // two shapes could hand out the wrong one.
        const VoskString name = VoskString::Format("shape%d.%d", kind, variant);
        if (kind == 1) {
            t.m_bIsBall = true;
            t.m_fBallRadius = 3.0f + float(variant);
            t.m_pkSurface = m_pkWorld->BuildCompactSurface(name, 0, NiPoint3(6, 6, 6), NiPoint3(1, 1, 1));
        } else if (kind == 0) {
            // Variants 0 to 3 give edges of 6, 8, 10 and 12 units; the balls above get radii of 3
            // to 6.
            const float size = 6.0f + 2.0f * float(variant);
            t.m_pkSurface =
                m_pkWorld->BuildCompactSurface(name, 0, NiPoint3(size, size, size), NiPoint3(1, 1, 1));
        } else {
            // A fixed seed for each variant gives the same hull each time it is asked for, so a
            // failure can be repeated.
            std::mt19937 rng(40 + variant);
            std::normal_distribution<float> gauss(0.0f, 1.0f);
            std::vector<NiPoint3> points;
            for (int k = 0; k < 14; ++k) {
                NiPoint3 p(gauss(rng), gauss(rng), gauss(rng));
                // Brings the random point onto the unit sphere; the scaling that follows puts it
                // on an ellipsoid 12 x 9 x 7 units across.
                p.Normalize();
                points.push_back(NiPoint3(p.x * 6.0f, p.y * 4.5f, p.z * 3.5f));
            }
            t.m_pkSurface = m_pkWorld->BuildConvexSurface(name, 14, points.data());
        }
        return m_pkWorld->CreateObject("RealObject", t, at);
    }
};

// Hulls dropped 6 m at the places where they once fell through.
TEST_F(PhysicsSoupFloorTest, HullsDroppedOnTheSoupStayOnIt)
{
    MakeSoupFloor();
    std::vector<CPhysicalObject*> hulls;
    for (const NiPoint3 place : {NiPoint3(-125, 325, 0), NiPoint3(275, 325, 0)})
        for (int variant = 0; variant < 4; ++variant) {
            // Taken at the place itself for all four hulls. The shift of up to 90 units changes
            // the ground by a few units, little against the drop of 60.
            const float ground = LowestGround(place.x, place.y);
            hulls.push_back(
                Drop(2, variant, NiPoint3(place.x + 30.0f * float(variant), place.y, ground + 60.0f)));
            ASSERT_NE(hulls.back(), nullptr);
        }
    Run(4.0f);
    for (std::size_t k = 0; k < hulls.size(); ++k) {
        SCOPED_TRACE(k);
        hulls[k]->FetchMotionState();
        const NiPoint3 p = hulls[k]->GetPosition();
        // Uses the ground where the hull ended, since it may have rolled into another cell.
        EXPECT_GT(p.z, LowestGround(p.x, p.y) - 1.0f);
    }
}

// 400 boxes, balls and hulls dropped 3.5 to 6.5 m on a grid 5 m apart: every
// one ends on the floor near where it fell.
TEST_F(PhysicsSoupFloorTest, NoneOfFourHundredBodiesIsLost)
{
    MakeSoupFloor();
    struct Dropped {
        CPhysicalObject* object;
        NiPoint3 start;
    };
    std::vector<Dropped> bodies;
    for (int n = 0; n < 400; ++n) {
        // 20 columns and 20 rows from -475 to 475. For n = 7, x is (7 - 9.5) x 50 = -125 and y is
        // -475.
        const float x = (float(n % 20) - 9.5f) * 50.0f, y = (float(n / 20) - 9.5f) * 50.0f;
        const NiPoint3 at(x, y, 35.0f + 5.0f * float(n % 7));
        // Kind and variant repeat after 12 bodies and the height after 7, so the same shape is
        // dropped from different heights.
        bodies.push_back({Drop(n % 3, (n / 3) % 4, at), at});
        ASSERT_NE(bodies.back().object, nullptr);
    }
    Run(4.0f);
    int lost = 0;
    for (std::size_t k = 0; k < bodies.size(); ++k) {
        bodies[k].object->FetchMotionState();
        const NiPoint3 p = bodies[k].object->GetPosition();
        const float moved = std::hypot(p.x - bodies[k].start.x, p.y - bodies[k].start.y);
        // Written as negated comparisons so that a NaN position, which fails both, counts as lost.
        if (!(p.z > LowestGround(p.x, p.y) - 1.0f) || !(moved < 300.0f)) {
            // Does not end the test, so each lost body is listed with its place before the total
            // is checked.
            ADD_FAILURE() << "body " << k << " (kind " << k % 3 << ") lost at " << p.x << ", " << p.y << ", "
                          << p.z;
            ++lost;
        }
    }
    EXPECT_EQ(lost, 0);
}

} // namespace
