// Physical objects: listeners, filter, actuators, constraints, phantoms,
// motion controllers, pinning and surfaces.
#include "physics/PhysicsTestWorld.h"
#include "platform/physics/PhysicsKit.h"

#include <cmath>
#include <vector>

namespace {

// Puts a few bodies into a test world, lets it run for a set time and checks what the bodies,
// their listeners and the collision filter then report. Run advances the steps in which the
// callbacks fire, and a check of a position or speed after a run follows FetchMotionState, which
// brings the object's state up to date. Recorder gathers callback counts in static members, so
// they outlive a scene and must be reset before the next one. Lengths are tenths of a metre, while
// the PhysKit calls work in metres.
struct Recorder {
    // Static, because the listeners are handed over as plain functions and get no Recorder object.
    static inline int frozen = 0, revived = 0, collisions = 0, begins = 0, ends = 0;
    static inline std::vector<CPhysicalCollisionEvent> events;
    static void Reset()
    {
        frozen = revived = collisions = begins = ends = 0;
        events.clear();
    }
    // One callback serves both changes: the object's own awake state, not the number passed in,
    // decides which counter goes up.
    static void Notify(int, CPhysicalObject* o) { o->IsAwake() ? ++revived : ++frozen; }
    static void Collision(const CPhysicalCollisionEvent& e, CPhysicalObject*)
    {
        ++collisions;
        events.push_back(e);
    }
    static void Begin(const CPhysicalCollisionEvent&, CPhysicalObject*) { ++begins; }
    static void End(const CPhysicalCollisionEvent&, CPhysicalObject*) { ++ends; }
};

TEST_F(PhysicsWorldTest, FrozenAndRevivedOnceEachAndOneEventPerImpact)
{
    Recorder::Reset();
    MakeFloor();
    CPhysicalObject* box = MakeBox(10.0f, NiPoint3(0, 0, 20));
    box->SetNotifyCallback(&Recorder::Notify);
    box->SetCollisionCallback(&Recorder::Collision);
    // The box starts with its underside at 15 and drops about 2 units in 0.2 s (half of 98 x
    // 0.04), so it is deleted in mid-air before it can touch the floor.
    Run(0.2f);
    box->SetCollisionCallback(nullptr);
    CPhysicalObjectTemplate t; // the collision listener comes with the template
    Recorder::Reset();
    delete box;
    // Reuses the surface MakeBox made for the deleted box, which therefore has to stay registered
    // under its name after the body is gone.
    t.m_pkSurface = m_pkWorld->FindSurface(VoskString("box10"));
    t.m_bCollisionDetection = true;
    t.m_bStartActive = true;
    t.m_pfnCollision = &Recorder::Collision;
    t.m_pfnContactBegin = &Recorder::Begin;
    t.m_pfnContactEnd = &Recorder::End;
    box = m_pkWorld->CreateObject("RealObject", t, NiPoint3(0, 0, 20));
    box->SetNotifyCallback(&Recorder::Notify);
    // Five seconds cover the fall of about 0.55 s, the settling and the falling asleep that the
    // frozen count below depends on. The lasting contact of the resting box must not count as
    // further impacts.
    Run(5.0f);
    EXPECT_EQ(Recorder::collisions, 1);
    ASSERT_FALSE(Recorder::events.empty());
    const CPhysicalCollisionEvent& e = Recorder::events[0];
    EXPECT_NEAR(e.m_kPoint.z, 0.0f, 0.5f);
    EXPECT_NEAR(std::fabs(e.m_kNormal.z), 1.0f, 1e-3f);
    EXPECT_GT(e.GetRelativeSpeed(), 40.0f); // a fall of 15 units: about 54 units/s
    EXPECT_GT(e.m_fTime, 0.0f);
    EXPECT_EQ(Recorder::begins, 1);
    EXPECT_EQ(box->GetContactCount(), 1);
    EXPECT_NE(box->GetContactPartner(), 0u);
    EXPECT_EQ(Recorder::frozen, 1);
    EXPECT_FALSE(box->IsAwake());
    // Hit it: it wakes once.
    box->ApplyImpulse(box->GetPosition(), NiPoint3(0, 0, 80));
    // Half a second has to catch the box still in the air: after a landing it would have a contact
    // again and the two zero checks below would fail.
    Run(0.5f);
    EXPECT_EQ(Recorder::revived, 1);
    EXPECT_EQ(Recorder::ends, 1); // it left the floor
    EXPECT_EQ(box->GetContactCount(), 0);
    EXPECT_EQ(box->GetContactPartner(), 0u);
}

// A pair is refused when its groups share a bit and its masks share none. In the last case groups
// 3 and 1 share bit 1 while masks 4 and 8 share nothing, so the answer is false; in the second
// case the common mask bit 2 lets the pair through although both are in group 1.
TEST_F(PhysicsWorldTest, GroupAndMaskBitsDecidePairs)
{
    struct Case {
        std::uint32_t groupA, maskA, groupB, maskB;
        bool collide;
    } cases[] = {
        {1, 0, 1, 0, false}, {1, 2, 1, 2, true}, {1, 0, 2, 0, true}, {0, 0, 0, 0, true}, {3, 4, 1, 8, false}};
    CPhysicalObject* a = MakeBox(10.0f, NiPoint3(0, 0, 0));
    CPhysicalObject* b = MakeBox(10.0f, NiPoint3(100, 0, 0));
    for (const Case& c : cases) {
        a->SetGroupBits(c.groupA);
        a->SetMaskBits(c.maskA);
        b->SetGroupBits(c.groupB);
        b->SetMaskBits(c.maskB);
        EXPECT_EQ(CPhysicalCollisionFilter::Instance().ShouldCollide(a, b), c.collide);
    }
    EXPECT_FALSE(CPhysicalCollisionFilter::Instance().ShouldCollide(a, nullptr));
    CPhysicalObjectTemplate t;
    // The group's text holds seven digits; a longer number is replaced whole by ### and not cut
    // short.
    t.SetCollisionGroup(1234567);
    EXPECT_STREQ(t.m_kNoCollisionGroup.GetChars(), "1234567");
    t.SetCollisionGroup(12345678);
    EXPECT_STREQ(t.m_kNoCollisionGroup.GetChars(), "###");
}

TEST_F(PhysicsWorldTest, AVetoTakesEffectAtTheNextStep)
{
    MakeFloor();
    static bool s_veto = false;
    // A static keeps its value when the test is repeated in one process, so the initialiser alone
    // would not clear it.
    s_veto = false;
    CPhysicalObject* box = MakeBox(10.0f, NiPoint3(0, 0, 5.5f));
    // True refuses the pair, false lets it collide. The lambda reads the static flag at each call,
    // so flipping it later changes the answer without setting the callback again.
    box->SetFilterCallback([](CPhysicalObject*, CPhysicalObject*, std::uint32_t*) { return s_veto; });
    Run(1.0f);
    box->FetchMotionState();
    EXPECT_NEAR(box->GetPosition().z, 5.0f, 0.1f);
    s_veto = true; // the pair exists already
    // After a second at rest the box may be asleep, and a sleeping body would stay in place
    // whatever the filter says.
    box->Wake();
    Run(1.0f);
    box->FetchMotionState();
    // Free fall covers about 49 units in 1 s, from 5 to about -44, so a box that is still held
    // cannot pass for a falling one.
    EXPECT_LT(box->GetPosition().z, -20.0f);
}

TEST_F(PhysicsWorldTest, SameNoCollisionGroupNeverCollides)
{
    CPhysicalObjectTemplate t;
    t.m_pkSurface =
        m_pkWorld->BuildCompactSurface(VoskString("b"), 0, NiPoint3(10, 10, 10), NiPoint3(1, 1, 1));
    t.m_bCollisionDetection = true;
    t.m_bStartActive = true;
    // Set before the first CreateObject, since the same template makes both bodies and must give
    // both the same group.
    t.SetCollisionGroup(7);
    t.m_bUnmovable = true;
    m_pkWorld->CreateObject("RealObject", t, NiPoint3(0, 0, 0));
    t.m_bUnmovable = false;
    CPhysicalObject* falling = m_pkWorld->CreateObject("RealObject", t, NiPoint3(0, 0, 15));
    Run(1.0f);
    falling->FetchMotionState();
    // The lower box's top is at 5, so a collision would stop the falling one at 10; without one it
    // gets from 15 to about -34.
    EXPECT_LT(falling->GetPosition().z, -10.0f);
}

// The track and its movable props are made in group 0, which shares no bit
// with anything; groups too large for their text ("###") are still apart.
TEST_F(PhysicsWorldTest, GroupsThatShareNoBitCollide)
{
    const struct {
        std::int32_t floor, box;
        bool rests;
    } cases[] = {
        {0, 0, true},
        {0x1000000, 0x2000000, true},
        {0x1000000, 0x1000000 | 0x2, false},
    };
    for (const auto& c : cases) {
        CPhysicalObjectTemplate t;
        t.m_pkSurface =
            m_pkWorld->BuildCompactSurface(VoskString("g"), 0, NiPoint3(10, 10, 10), NiPoint3(1, 1, 1));
        t.m_bCollisionDetection = true;
        t.m_bStartActive = true;
        t.m_bUnmovable = true;
        // Both large groups have eight digits and so the same text, ###. The numbers still decide:
        // 0x1000000 and 0x2000000 share no bit and collide, while 0x1000000 and 0x1000002 share
        // one and do not.
        t.SetCollisionGroup(c.floor);
        CPhysicalObject* floor = m_pkWorld->CreateObject("RealObject", t, NiPoint3(0, 0, 0));
        t.m_bUnmovable = false;
        t.SetCollisionGroup(c.box);
        CPhysicalObject* box = m_pkWorld->CreateObject("RealObject", t, NiPoint3(0, 0, 15));
        Run(1.0f);
        box->FetchMotionState();
        EXPECT_EQ(box->GetPosition().z > 5.0f, c.rests) << c.floor << " " << c.box;
        // The next case builds at the same two places, so leftover bodies would disturb it.
        delete box;
        delete floor;
    }
}

TEST_F(PhysicsWorldTest, ActuatorPushesWithForceOverMass)
{
    m_pkWorld->SetGravity(0, 0, 0);
    CPhysicalObject* box = MakeBox(10.0f, NiPoint3(0, 0, 0), 20.0f);
    const std::int32_t index = box->AddForceActuator(NiPoint3(0, 0, 0));
    ASSERT_EQ(index, 0);
    // A force this small counts as none and leaves the actuator inactive, though it is not exactly
    // zero.
    box->SetActuatorForce(NiPoint3(1e-11f, 0, 0), index);
    EXPECT_FALSE(box->GetActuator(index)->IsActive());
    box->SetActuatorForce(NiPoint3(40.0f, 0, 0), index); // 2 m/s^2
    EXPECT_TRUE(box->GetActuator(index)->IsActive());
    Run(1.0f);
    box->FetchMotionState();
    // 40 / 20 = 2 m/s^2 over 1 s gives 2 m/s, with gravity off so that nothing else moves the box.
    EXPECT_NEAR(box->GetVelocity().x, 2.0f, 0.04f);
    EXPECT_NEAR(box->GetVelocity().y, 0.0f, 1e-4f);
}

TEST_F(PhysicsWorldTest, ConstraintsHoldSwingAndBreak)
{
    auto make = [&](const NiPoint3& at) { return MakeBox(10.0f, at, 10.0f); };
    // Fixed: holds in place.
    CPhysicalObject* fixed = make(NiPoint3(0, 0, 100));
    CPhysicalConstraintTemplate c;
    // The last two numbers are the translations and rotations held: 3 and 3 fix the body
    // completely, 3 and 0 leave it free to turn about the anchor point.
    c.SetUp(fixed, NiPoint3(0, 0, 100), nullptr, 3, 3);
    fixed->CreateConstraint(c);
    ASSERT_TRUE(fixed->GetConstraint());
    // Ball joint anchored 20 units beside the body: it swings down.
    CPhysicalObject* ball = make(NiPoint3(200, 0, 100));
    c.SetUp(ball, NiPoint3(180, 0, 100), nullptr, 3, 0);
    ball->CreateConstraint(c);
    // Breakable below the load (mass 10 x 9.81 = 98 N): breaks.
    CPhysicalObject* weak = make(NiPoint3(400, 0, 100));
    c.SetUp(weak, NiPoint3(400, 0, 100), nullptr, 3, 3);
    // Called after fixed and ball have been made from the same template, so neither of them gets
    // this limit. The strong body later sets its own 500 N, about five times its load.
    c.SetBreakable(50.0f);
    weak->CreateConstraint(c);
    CPhysicalObject* strong = make(NiPoint3(600, 0, 100));
    c.SetUp(strong, NiPoint3(600, 0, 100), nullptr, 3, 3);
    c.SetBreakable(500.0f);
    strong->CreateConstraint(c);
    float lowest = 100.0f;
    for (int i = 0; i < 20; ++i) {
        Run(0.1f);
        ball->FetchMotionState();
        // The ball is still swinging when the run ends, so its last height says little; the lowest
        // of 20 samples is kept instead. The arc of radius 20 about height 100 bottoms out at 80,
        // and the limit of 85 allows for samples that miss that point.
        lowest = std::fmin(lowest, ball->GetPosition().z);
    }
    for (CPhysicalObject* o : {fixed, ball, weak, strong})
        o->FetchMotionState();
    EXPECT_NEAR(fixed->GetPosition().z, 100.0f, 0.5f);
    EXPECT_LT(lowest, 85.0f);
    EXPECT_NEAR((ball->GetPosition() - NiPoint3(180, 0, 100)).Length(), 20.0f, 1.0f);
    EXPECT_TRUE(weak->IsConstraintBroken());
    EXPECT_LT(weak->GetPosition().z, 50.0f);
    EXPECT_FALSE(strong->IsConstraintBroken());
    EXPECT_NEAR(strong->GetPosition().z, 100.0f, 0.5f);
    // Deleting a body with its constraint.
    delete fixed;
    // Steps the world once more after the delete, so that a constraint left behind without its
    // body would show up here.
    Run(0.2f);
}

TEST_F(PhysicsWorldTest, FixedRotationAxesLeaveTheDocumentedFreedom)
{
    m_pkWorld->SetGravity(0, 0, 0);
    // Gives a body held at its centre a spin of 1 rad/s about one axis and returns what is left of
    // it after 0.5 s: near 0 if the constraint holds that axis, near 1 if it is free. The body is
    // deleted before returning, so each call starts with the place empty.
    auto spin = [&](std::int32_t fixedRotations, const NiPoint3* axis, int spinAxis) {
        CPhysicalObject* o = MakeBox(10.0f, NiPoint3(0, 0, 0));
        CPhysicalConstraintTemplate c;
        c.SetUp(o, NiPoint3(0, 0, 0), axis, 3, fixedRotations);
        o->CreateConstraint(c);
        const float zero[3] = {0, 0, 0};
        float w[3] = {0, 0, 0};
        w[spinAxis] = 1.0f;
        PhysKitBodySetVelocities(o->GetBody(), zero, w);
        Run(0.5f);
        float out[3];
        PhysKitBodyGetAngularVelocity(o->GetBody(), out);
        const float speed = std::fabs(out[spinAxis]);
        delete o;
        return speed;
    };
    const NiPoint3 z(0, 0, 1);
    EXPECT_LT(spin(1, &z, 2), 0.05f); // the axis is fixed
    EXPECT_GT(spin(1, &z, 0), 0.5f);  // the others turn
    const NiPoint3 xy(1, 1, 0);
    // With two fixed rotations the non-zero components of the vector mark the held axes, here x
    // and y, and not a single slanted axis.
    EXPECT_LT(spin(2, &xy, 0), 0.05f);
    EXPECT_GT(spin(2, &xy, 2), 0.5f); // a hinge about z
    EXPECT_GT(spin(0, nullptr, 1), 0.5f);
}

// Counts the reports without looking at the bodies they name, so a test has to know how many
// bodies can cross its phantom.
struct PhantomLog : CPhysicalPhantomListener {
    int entered = 0, left = 0, deleted = 0;
    void OnObjectEntered(CPhysicalObject*, CPhysicalObject*) override { ++entered; }
    void OnObjectLeft(CPhysicalObject*, CPhysicalObject*) override { ++left; }
    void OnPhantomDeleted(CPhysicalObject*) override { ++deleted; }
};

TEST_F(PhysicsWorldTest, PhantomsReportEnteringAndLeavingAndPushNothing)
{
    CPhysicalObjectTemplate t;
    t.m_pkSurface =
        m_pkWorld->BuildCompactSurface(VoskString("zone"), 0, NiPoint3(40, 40, 40), NiPoint3(1, 1, 1));
    t.m_bUnmovable = true;
    t.m_bCollisionDetection = true;
    CPhysicalObject* phantom = m_pkWorld->CreateObject("RealObject", t, NiPoint3(0, 0, 0));
    phantom->MakePhantom(CPhysicalPhantomTemplate());
    EXPECT_TRUE(phantom->IsPhantom());
    EXPECT_EQ(phantom->GetMovementState(), 4u);
    PhantomLog log;
    // Added before the falling box exists, so its entry cannot be missed.
    phantom->AddPhantomListener(&log);
    CPhysicalObject* falling = MakeBox(10.0f, NiPoint3(0, 0, 60));
    // The zone reaches from -20 to 20. The box touches it after 35 units of fall, at about 0.84 s,
    // and is clear of it after 85 units, at about 1.3 s, so both reports are due well within 3 s.
    Run(3.0f);
    EXPECT_EQ(log.entered, 1);
    EXPECT_EQ(log.left, 1);
    falling->FetchMotionState();
    EXPECT_LT(falling->GetPosition().z, -30.0f); // fell through
    // Rays pass through phantoms.
    MakeFloor(2000.0f, -100.0f, "low");
    const float start[3] = {0, 0, 5}, down[3] = {0, 0, -1};
    PhysKitRayHit hit;
    // The ray starts at 5 m, above the zone's top at 2 m, and the floor lies at -10 m, hence 15 m.
    // A ray stopped by the phantom would give 3 m.
    ASSERT_TRUE(PhysKitRayCast(m_pkWorld->GetEnvironment(), start, down, 100.0f, hit));
    EXPECT_NEAR(hit.m_fDistance, 15.0f, 1e-3f);
    // A body deleted inside gives its left report; deleting the phantom tells its listeners.
    CPhysicalObject* inside = MakeBox(10.0f, NiPoint3(0, 0, 0));
    // The box drops only about 0.1 units in this time, so it is still inside when it is deleted.
    Run(0.05f);
    EXPECT_EQ(log.entered, 2);
    delete inside;
    Run(0.05f);
    EXPECT_EQ(log.left, 2);
    // The log has to outlive the phantom, which calls its listeners while it is being deleted.
    delete phantom;
    EXPECT_EQ(log.deleted, 1);
}

// Removes and deletes a later listener, or deletes the intruding object, on
// the first report.
struct PhantomSaboteur : CPhysicalPhantomListener {
    // Must come from new, since the first report deletes it. Null skips the removal.
    PhantomLog* victim = nullptr;
    CPhysicalObject* doomed = nullptr;
    int entered = 0;
    void OnObjectEntered(CPhysicalObject* phantom, CPhysicalObject*) override
    {
        // Acts on the first report but goes on counting, so a test can still see later ones.
        if (++entered > 1)
            return;
        if (victim) {
            // Removed before it is deleted, so that the phantom keeps no pointer to a dead
            // listener.
            phantom->RemovePhantomListener(victim);
            delete victim;
            victim = nullptr;
        }
        // Deleting null does nothing, so a scene that sets just a victim passes through here
        // unharmed.
        delete doomed;
        doomed = nullptr;
    }
    void OnObjectLeft(CPhysicalObject*, CPhysicalObject*) override {}
    void OnPhantomDeleted(CPhysicalObject*) override {}
};

TEST_F(PhysicsWorldTest, PhantomReportSkipsListenersAndObjectsAnEarlierListenerEnded)
{
    CPhysicalObjectTemplate t;
    t.m_pkSurface =
        m_pkWorld->BuildCompactSurface(VoskString("zone"), 0, NiPoint3(40, 40, 40), NiPoint3(1, 1, 1));
    t.m_bUnmovable = true;
    t.m_bCollisionDetection = true;
    CPhysicalObject* phantom = m_pkWorld->CreateObject("RealObject", t, NiPoint3(0, 0, 0));
    phantom->MakePhantom(CPhysicalPhantomTemplate());
    PhantomSaboteur first;
    PhantomLog kept;
    first.victim = new PhantomLog;
    // The order of adding matters: the saboteur has to be told before the victim and the kept
    // listener to end something they would hear of next.
    phantom->AddPhantomListener(&first);
    phantom->AddPhantomListener(first.victim);
    phantom->AddPhantomListener(&kept);
    MakeBox(10.0f, NiPoint3(0, 0, 0));
    Run(0.05f);
    EXPECT_EQ(first.entered, 1);
    EXPECT_EQ(first.victim, nullptr);
    EXPECT_EQ(kept.entered, 1);
    // The intruder deleted by the first listener reaches no later listener.
    first.doomed = MakeBox(10.0f, NiPoint3(0, 0, 10));
    // Arms the saboteur again, which acts when its count is 0. The victim is null by now, so this
    // time just the intruder goes.
    first.entered = 0;
    Run(0.05f);
    EXPECT_EQ(first.entered, 1);
    EXPECT_EQ(first.doomed, nullptr);
    EXPECT_EQ(kept.entered, 1);
    // Both listeners are locals that end with this function, while the phantom lives on in the
    // world, so it must forget them first.
    phantom->RemovePhantomListener(&first);
    phantom->RemovePhantomListener(&kept);
}

TEST_F(PhysicsWorldTest, MotionControllerReachesAndHoldsItsTarget)
{
    CPhysicalObject* box = MakeBox(10.0f, NiPoint3(0, 0, 0));
    CPhysicalMotionController motion(box, CPhysicalMotionTemplate());
    // Gravity is left on, so the controller has to carry the box's weight as well as move it.
    motion.SetTargetPosition(NiPoint3(100, 50, 20));
    NiMatrix3 turn;
    turn.SetRotationZ(1.5707963f);
    motion.SetTargetOrientation(turn);
    Run(8.0f);
    box->FetchMotionState();
    // The way is sqrt(100^2 + 50^2 + 20^2) = 113.6 units long, and 1% of that is about 1.14.
    EXPECT_NEAR((box->GetPosition() - NiPoint3(100, 50, 20)).Length(), 0.0f, 1.15f); // 1% of the way
    NiPoint3 x;
    // Compares where the x axis points after the quarter turn; a difference of 0.02 between unit
    // vectors is about one degree.
    box->GetRotation().GetColumn(0, x);
    NiPoint3 tx;
    turn.GetColumn(0, tx);
    EXPECT_NEAR((x - tx).Length(), 0.0f, 0.02f);
    // Two more seconds tell a box that holds its target from one that was just passing through.
    Run(2.0f);
    box->FetchMotionState();
    EXPECT_NEAR((box->GetPosition() - NiPoint3(100, 50, 20)).Length(), 0.0f, 1.15f);
}

TEST_F(PhysicsWorldTest, PinnedBodyStaysWhenHitAndFallsWhenReleased)
{
    MakeFloor();
    CPhysicalObject* pinned = MakeBox(10.0f, NiPoint3(0, 0, 50));
    pinned->SetPinned(true);
    EXPECT_EQ(pinned->GetMovementState(), 1u);
    MakeBox(10.0f, NiPoint3(0, 0, 70)); // lands on it
    // The gap between the boxes is 10 units, crossed in about 0.45 s, so the hit falls within this
    // second.
    Run(1.0f);
    pinned->FetchMotionState();
    EXPECT_NEAR(pinned->GetPosition().z, 50.0f, 1e-3f);
    pinned->SetPinned(false);
    EXPECT_EQ(pinned->GetMovementState(), 0u);
    Run(2.0f);
    pinned->FetchMotionState();
    EXPECT_NEAR(pinned->GetPosition().z, 5.0f, 0.1f);
}

TEST_F(PhysicsWorldTest, SurfacesOfEveryKindGiveBodies)
{
    MakeFloor();
    const NiPoint3 cube[8] = {{-5, -5, -5}, {5, -5, -5}, {-5, 5, -5}, {5, 5, -5},
                              {-5, -5, 5},  {5, -5, 5},  {-5, 5, 5},  {5, 5, 5}};
    CPhysicalSurface* hull = m_pkWorld->BuildConvexSurface(VoskString("cube"), 8, cube);
    ASSERT_TRUE(hull);
    EXPECT_EQ(m_pkWorld->BuildConvexSurface(VoskString("CUBE"), 8, cube), hull); // shared by name
    // Kinds 0 to 3 have their shape at once, while kind 4 stays without one until a soup or a
    // stored image fills it.
    for (int kind = 0; kind < 4; ++kind)
        EXPECT_TRUE(m_pkWorld->BuildCompactSurface(VoskString::Format("k%d", kind), kind,
                                                   NiPoint3(-5, -5, -5), NiPoint3(5, 5, 5)))
            << kind;
    // Flat and two-point sets enclose no volume, yet they too must give a surface that a body can
    // use.
    const NiPoint3 flat[4] = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {10, 10, 0}};
    const NiPoint3 two[2] = {{0, 0, 0}, {10, 0, 0}};
    CPhysicalSurface* coplanar = m_pkWorld->BuildConvexSurface(VoskString("flat"), 4, flat);
    CPhysicalSurface* line = m_pkWorld->BuildConvexSurface(VoskString("two"), 2, two);
    ASSERT_TRUE(coplanar && line);
    // A movable soup (a closed tetrahedron) and kind 4 filled from an image.
    CPhysicalSurface* soup =
        m_pkWorld->BuildCompactSurface(VoskString("tet"), 4, NiPoint3(1, 1, 1), NiPoint3(1, 1, 1));
    const NiPoint3 a(0, 0, 0), b(10, 0, 0), c(0, 10, 0), d(0, 0, 10);
    soup->BeginSoup();
    // The corners of each face run counterclockwise seen from outside, so the normals point
    // outwards: (c - a) x (b - a) points down for the bottom face.
    soup->AddSoupTriangle(a, c, b);
    soup->AddSoupTriangle(a, b, d);
    soup->AddSoupTriangle(a, d, c);
    soup->AddSoupTriangle(b, c, d);
    ASSERT_TRUE(soup->EndSoup(true));
    CPhysicalSurface* stored =
        m_pkWorld->BuildCompactSurface(VoskString("stored"), 4, NiPoint3(1, 1, 1), NiPoint3(1, 1, 1));
    EXPECT_FALSE(stored->GetShape());
    ASSERT_TRUE(stored->SetCompactSurfaceCopy(hull->GetData(), PhysicsImageGetSize(hull->GetData())));
    int x = 0;
    // The stored surface has to come last, because its body is looked up below as the last object.
    // Steps of 50 units in x keep the bodies apart.
    for (CPhysicalSurface* s : {hull, coplanar, line, soup, stored}) {
        CPhysicalObjectTemplate t;
        t.m_pkSurface = s;
        t.m_bCollisionDetection = true;
        t.m_bStartActive = true;
        EXPECT_TRUE(m_pkWorld->CreateObject("RealObject", t, NiPoint3(float(x), 0, 30)))
            << s->GetName().GetChars();
        x += 50;
    }
    Run(2.0f);
    CPhysicalObject* last = m_pkWorld->GetObjectAt(m_pkWorld->GetObjectCount() - 1);
    last->FetchMotionState();
    EXPECT_NEAR(last->GetPosition().z, 5.0f, 0.1f); // the stored cube rests like the cube
}

TEST_F(PhysicsWorldTest, BadMassGetsTheDefault)
{
    CPhysicalObjectTemplate t;
    t.m_pkSurface =
        m_pkWorld->BuildCompactSurface(VoskString("b"), 0, NiPoint3(10, 10, 10), NiPoint3(1, 1, 1));
    // NaN fails every ordered comparison, so a plain test for mass <= 0 would let it through.
    t.m_fMass = std::nanf("");
    t.m_bStartActive = true;
    CPhysicalObject* o = m_pkWorld->CreateObject("RealObject", t, NiPoint3(0, 0, 0));
    ASSERT_TRUE(o);
    EXPECT_FLOAT_EQ(PhysKitBodyGetMass(o->GetBody()), 10.0f);
    t.m_fMass = 0.0f;
    o = m_pkWorld->CreateObject("RealObject", t, NiPoint3(0, 0, 0));
    // A mass of 0 does not make the body unmovable: it gets the same state as an unpinned one and
    // the default mass.
    EXPECT_EQ(o->GetMovementState(), 0u);
    EXPECT_FLOAT_EQ(PhysKitBodyGetMass(o->GetBody()), 10.0f);
}

} // namespace
