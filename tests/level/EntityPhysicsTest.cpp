// Entities, the physics component and its [Physics] table, constraints,
// events, physics objects and the flag-bit allocators.
#include "level/EntityTestSupport.h"
#include "level/VoskGameObjectDummy.h"
#include "level/VoskGameObjectEntity.h"
#include "physics/PhysicalSurface.h"
#include "platform/physics/PhysicsKit.h"

#include <cmath>

using namespace entity_test;

namespace {

// Builds physics bodies from small ini texts attached to cube nodes and checks what each text
// gives: shape, mass, material, constraint, and how the body then moves its object. A typical test
// passes a node and its text through a type with Make, then reads the body back through BodyOf,
// which tries an entity's optional component first and a physics object's built-in one second. The
// fixture starts a fresh level and scene root for each test. Where no frame is run,
// FetchMotionState has to come before a position or velocity is read. The flag-bit test needs no
// level but shares global allocators, so it resets them at both ends.
CPhysicalObject* BodyOf(CVoskGameObject* object)
{
    // The component of an entity is a pointer and may be null, while the other class returns a
    // reference, so just this branch needs a check.
    if (auto* entity = dynamic_cast<CVoskGameObjectEntity*>(object))
        return entity->GetPhysics() ? entity->GetPhysics()->GetPhysicalObject() : nullptr;
    if (auto* physics = dynamic_cast<CVoskGameObjectWithPhysics*>(object))
        return physics->GetPhysics().GetPhysicalObject();
    return nullptr;
}

// The largest x of a surface's stored vertices (kit units).
float SurfaceExtent(const CPhysicalSurface* surface)
{
    PhysicsImageView view;
    // A missing surface or an unreadable image gives -1. The cubes here are centred on their
    // origin and reach a positive x, so -1 fails a comparison instead of passing as a size.
    if (!surface || !surface->GetData() || !PhysicsImageView_Get(surface->GetData(), view))
        return -1.0f;
    float most = -1e30f;
    // Vertices are packed as x, y, z, so the x of vertex i is at 3 * i.
    for (std::uint32_t i = 0; i < view.m_uiVertexCount; ++i)
        most = std::fmax(most, view.m_pfVertices[3 * i]);
    return most;
}

using EntityTest = EntityLevelTest;

TEST_F(EntityTest, EntityWithoutPhysicsSectionHasNoBodyAndSleepsWithoutSound)
{
    // Make registers the type with the level on first use, and the level deletes its types when it
    // goes.
    auto* type = new CVoskGameObjectEntityType(VoskString("Entity"));
    auto* entity =
        dynamic_cast<CVoskGameObjectEntity*>(Make(type, Cube("plain", "[General]\r\n", {0, 0, 50})));
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(entity->GetPhysics(), nullptr);
    EXPECT_EQ(entity->GetSound(), nullptr);
    EXPECT_FALSE(entity->NeedsUpdate());
    // At 1/60 s a step this is about three frames, enough for an entity with nothing to do to be
    // put to sleep.
    Run(0.05f);
    EXPECT_FALSE(entity->IsActive()) << "nothing moves or sounds";
}

TEST_F(EntityTest, ShapeKindsSurfacesAndSharing)
{
    auto* type = new CVoskGameObjectWithPhysicsType;
    // "Box" (any case) builds a box of the bound radius; "cube" is a hull of the geometry.
    CVoskGameObject* box = Make(type, Cube("box", "[Physics]\r\nfeed=Box\r\n", {0, 0, 50}));
    CVoskGameObject* hull = Make(type, Cube("hull", "[Physics]\r\nfeed=cube\r\n", {30, 0, 50}));
    // A cube of half-size 5 reaches 0.5 in kit units, one tenth of the level's units.
    const float h = 5.0f * 0.1f; // kit units
    // The bound sphere of the cube has radius 5 * sqrt(3) = 8.66, so the box reaches 0.866 where
    // the hull reaches 0.5. The tolerance of 0.02 keeps the two apart.
    EXPECT_NEAR(SurfaceExtent(BodyOf(box)->GetSurface()), h * std::sqrt(3.0f), 0.02f);
    EXPECT_NEAR(SurfaceExtent(BodyOf(hull)->GetSurface()), h, 0.02f);

    // A ball of the bound radius: no surface on the body, the hull still registered.
    const std::uint32_t before = World()->GetSurfaceCount();
    CVoskGameObject* ball = Make(type, Cube("ball", "[Physics]\r\nisBall=1\r\nfeed=hull\r\n", {60, 0, 50}));
    EXPECT_EQ(BodyOf(ball)->GetSurface(), nullptr);
    EXPECT_EQ(World()->GetSurfaceCount(), before + 1);

    // Nodes sharing geometry data share one surface.
    NiNode* a = Cube("a", "[Physics]\r\n", {0, 30, 50});
    NiNode* b = level_test::MakeNode("b", "[Physics]\r\n", m_spRoot);
    auto* shape = static_cast<NiTriShape*>(a->GetAt(0));
    // A second shape over the first one's data object, so both nodes refer to the same geometry
    // and not to equal copies.
    b->AttachChild(new NiTriShape(static_cast<NiTriShapeData*>(shape->GetModelData())));
    b->SetTranslate(NiPoint3(0, 60, 50));
    // Cube updates the scene itself, but b was put together by hand, so its transform must be
    // updated before an object is made from it.
    m_spRoot->Update(0.0f, true);
    const std::uint32_t shared = World()->GetSurfaceCount();
    CVoskGameObject* oa = Make(type, a);
    CVoskGameObject* ob = Make(type, b);
    EXPECT_EQ(World()->GetSurfaceCount(), shared + 1);
    EXPECT_EQ(BodyOf(oa)->GetSurface(), BodyOf(ob)->GetSurface());

    // Equal "TrackOptSkinID" and "feed": one surface over different geometry.
    CVoskGameObject* s1 = Make(type, Cube("s1", "[Physics]\r\nTrackOptSkinID=rock\r\n", {90, 0, 50}, 5.0f));
    // The half-sizes 5 and 9 differ on purpose: a surface looked up by geometry could not be
    // shared here.
    CVoskGameObject* s2 = Make(type, Cube("s2", "[Physics]\r\nTrackOptSkinID=rock\r\n", {120, 0, 50}, 9.0f));
    EXPECT_EQ(BodyOf(s1)->GetSurface(), BodyOf(s2)->GetSurface());
    // The name is the skin ID followed by the feed. The section gives no feed, so "hull" is the
    // default.
    EXPECT_EQ(BodyOf(s1)->GetSurface()->GetName(), VoskString("rockhull"));
}

TEST_F(EntityTest, MassCentreShiftNeedsExactlyThreeItemsAndBadNumbersFallBack)
{
    auto* type = new CVoskGameObjectWithPhysicsType;
    struct Case {
        const char* text;
        bool shifted;
    } cases[] = {
        {"[Physics]\r\nMassCenterShift=1,2\r\n", false},
        {"[Physics]\r\nMassCenterShift=1,2,3,4\r\n", false},
        {"[Physics]\r\nMassCenterShift=1,2,3\r\n", true},
    };
    // Each object is placed 30 further along x, and the cubes are 10 wide, so the bodies do not
    // overlap.
    float x = 0;
    for (const Case& c : cases) {
        CVoskGameObject* object = Make(type, Cube("m", c.text, {x += 30, 0, 50}));
        ASSERT_NE(BodyOf(object), nullptr) << c.text;
        EXPECT_EQ(BodyOf(object)->GetMassCenter() != NiPoint3(0, 0, 0), c.shifted) << c.text;
    }
    // Capturing starts after the shift cases, so the "mass" looked for below has to come from the
    // four bad masses.
    level_test::LogCapture log;
    for (const char* mass : {"-3", "0", "inf", "nan"}) {
        CVoskGameObject* object =
            Make(type, Cube("w", std::string("[Physics]\r\nmass=") + mass + "\r\n", {x += 30, 0, 50}));
        ASSERT_NE(BodyOf(object), nullptr) << mass;
        // Negative, zero, infinite and not-a-number masses still give a body, with the default of
        // 10.
        EXPECT_FLOAT_EQ(PhysKitBodyGetMass(BodyOf(object)->GetBody()), 10.0f) << mass;
    }
    EXPECT_TRUE(log.Contains("mass"));
}

TEST_F(EntityTest, MaterialChoice)
{
    World()->CreateMaterial(VoskString("rails"), 0.1f, 0.0f);
    World()->CreateMaterial(VoskString("debris"), 0.8f, 0.0f);
    World()->CreateMaterial(VoskString("Ice"), 0.05f, 0.0f);
    auto* type = new CVoskGameObjectWithPhysicsType;
    // The rows show the precedence: a floor that is not drivable takes "rails" even when it names
    // Ice, a plain body without a name takes "debris", and a name that is not registered ends at
    // the default material.
    struct Case {
        const char* text;
        const char* material;
    } cases[] = {
        {"[Physics]\r\ntype=floor\r\nIsDrivable=0\r\nmaterial=Ice\r\n", "rails"},
        {"[Physics]\r\n", "debris"},
        {"[Physics]\r\nmaterial=Ice\r\n", "Ice"},
        {"[Physics]\r\nmaterial=Nowhere\r\n", "DefaultMaterial"},
        {"[Physics]\r\ntype=floor\r\n", "DefaultMaterial"}, // a drivable floor names none: "" fails
    };
    float x = 0;
    for (const Case& c : cases) {
        CVoskGameObject* object = Make(type, Cube("m", c.text, {x += 30, 0, 50}));
        // The kit hands back the material as the pointer it was given, so it is cast back to the
        // wrapper to read its name.
        auto* material = static_cast<CPhysicalMaterial*>(PhysKitBodyGetMaterial(BodyOf(object)->GetBody()));
        ASSERT_NE(material, nullptr) << c.text;
        EXPECT_EQ(material->GetName(), VoskString(c.material)) << c.text;
    }
}

TEST_F(EntityTest, ConstraintSectionToTemplate)
{
    // With one limited rotation the axis keeps the limit's value, (0, 0, 45). With two, each
    // limited part becomes 1, so -2 and 45 give (1, 0, 1). None or three give no axis. The zero
    // vectors in rows without an axis are not compared. The type word is case-sensitive, and
    // limits or forces that are not finite count as absent.
    struct Case {
        const char* text;
        bool made;
        bool hasAxis;
        NiPoint3 axis;
        int rotations;
        bool breakable;
    } cases[] = {
        {"type=rotator\r\nlimitzrot=45\r\n", true, true, {0, 0, 45}, 1, false},
        {"type=rotator\r\nlimitxrot=-2\r\nlimitzrot=45\r\n", true, true, {1, 0, 1}, 2, false},
        {"type=rotator\r\n", true, false, {0, 0, 0}, 0, false},
        {"type=rotator\r\nlimitxrot=1\r\nlimityrot=1\r\nlimitzrot=1\r\n", true, false, {0, 0, 0}, 3, false},
        {"type=fixed\r\nlimitzrot=1\r\nbreakforce=500\r\n", true, false, {0, 0, 0}, 3, true},
        {"type=Rotator\r\n", false, false, {0, 0, 0}, 0, false},
        {"type=hinge\r\n", false, false, {0, 0, 0}, 0, false},
        {"type=rotator\r\nlimitzrot=nan\r\nbreakforce=inf\r\n", true, false, {0, 0, 0}, 0, false},
    };
    for (const Case& c : cases) {
        // The section head and posz=3 are put before each row's text, so the rows hold just what
        // differs.
        CVoskRCPtr<CVoskIniFile> ini(
            new CVoskIniFakeFile(VoskString("n"), VoskString("[Constraint]\r\nposz=3\r\n") + c.text));
        CPhysicalConstraintTemplate t;
        ASSERT_EQ(CVoskGameObjectPhysics::ReadConstraint(ini->FindSection("Constraint"), nullptr, t, "n"),
                  c.made)
            << c.text;
        if (!c.made)
            continue;
        // posx and posy are missing and read as 0.
        EXPECT_EQ(t.m_kAnchor, NiPoint3(0, 0, 3)) << c.text;
        EXPECT_EQ(t.m_iFixedTranslations, 3) << c.text;
        EXPECT_EQ(t.m_iFixedRotations, c.rotations) << c.text;
        EXPECT_EQ(t.m_bHasAxis, c.hasAxis) << c.text;
        if (c.hasAxis) {
            EXPECT_EQ(t.m_kAxis, c.axis) << c.text;
        }
        // A usable breakforce marks the six limit modes together, and without one they stay 0.
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(t.m_aiLimitMode[i], c.breakable ? CPhysicalConstraintTemplate::LIMIT_BREAKABLE : 0)
                << c.text;
    }
}

TEST_F(EntityTest, GateOnItsHingeSwingsAndStays)
{
    // The anchor is not an offset from the gate: posx=-10 and posz=50 put the hinge at (-10, 0,
    // 50), while the gate starts at (0, 0, 50).
    auto* type = new CVoskGameObjectWithPhysicsType;
    // A gate whose hinge is 10 units to its side, at its own height.
    CVoskGameObject* gate =
        Make(type, Cube("gate", "[Physics]\r\n[Constraint]\r\ntype=rotator\r\nposx=-10\r\nposz=50\r\n",
                        {0, 0, 50}));
    Level()->Finalize(level_test::Frame(Level(), 0.0f), false);
    ASSERT_NE(BodyOf(gate)->GetConstraint(), nullptr);
    // The event holds a direction and a strength. The push along y is at right angles to the arm
    // along x, so it turns the gate about the hinge.
    gate->ReceiveEvent(nullptr, VoskString("apply_force 0 1 0 20"));
    Run(1.0f);
    const NiPoint3 at = gate->GetNode()->GetTranslate();
    // The distance is taken over the three axes, because without rotation limits the gate may
    // swing in any direction.
    EXPECT_NEAR((at - NiPoint3(-10, 0, 50)).Length(), 10.0f, 0.5f) << "stays on its hinge";
    EXPECT_GT(std::fabs(at.y), 1.0f) << "swung";
}

TEST_F(EntityTest, UnmovableObjectsArePermanentAndMovableOnesFollowTheirBodies)
{
    // The floor comes from a type of its own with flags 0x800. Bodies with equal flags do not
    // collide, and the crate has to land on it.
    Floor();
    auto* type = new CVoskGameObjectWithPhysicsType;
    CVoskGameObject* wall = Make(type, Cube("wall", "[Physics]\r\ntype=floor\r\n", {50, 0, 5}));
    CVoskGameObject* crate = Make(type, Cube("crate", "[Physics]\r\n", {0, 0, 40}));
    EXPECT_EQ(wall->GetVizType(), 3);
    EXPECT_FALSE(wall->IsActive());
    EXPECT_EQ(crate->GetVizType(), 1);
    EXPECT_TRUE(crate->IsActive());
    const std::int32_t wallStamp = wall->GetUpdateStamp();
    // This must come while the crate is still at height 40, the pose that EnableEvents(0) brings
    // back below.
    Level()->NotifyTypesAndObjects(0); // the start pose
    Run(2.0f);
    EXPECT_EQ(wall->GetUpdateStamp(), wallStamp) << "never updated";
    // The crate's centre comes to rest one half-size, 5 units, above the floor at height 0.
    EXPECT_NEAR(crate->GetNode()->GetTranslate().z, 5.0f, 0.5f) << "landed on the floor";
    EXPECT_NEAR(crate->GetNode()->GetWorldTranslate().z, 5.0f, 0.5f);

    // Knocked away, then back at its start pose and frozen when events are enabled again.
    crate->ReceiveEvent(nullptr, VoskString("apply_force 1 0 0 100"));
    Run(0.5f);
    EXPECT_GT(crate->GetNode()->GetTranslate().x, 10.0f);
    // No frame runs between this call and the checks, so the pose must be restored at once.
    crate->EnableEvents(0);
    EXPECT_NEAR(crate->GetNode()->GetTranslate().x, 0.0f, 1e-3f);
    EXPECT_NEAR(crate->GetNode()->GetTranslate().z, 40.0f, 1e-3f);
    EXPECT_FALSE(BodyOf(crate)->IsSimulated()) << "frozen at its start";
}

TEST_F(EntityTest, EntitySleepsAtRestAndWakesWhenPushed)
{
    Floor();
    auto* type = new CVoskGameObjectEntityType(VoskString("Entity"));
    auto* crate = dynamic_cast<CVoskGameObjectEntity*>(Make(type, Cube("crate", "[Physics]\r\n", {0, 0, 6})));
    ASSERT_NE(crate->GetPhysics(), nullptr);
    // The crate starts one unit above its resting height, and six seconds let it drop, settle and
    // fall asleep.
    Run(6.0f);
    EXPECT_FALSE(crate->IsActive()) << "resting, no sound";
    crate->ReceiveEvent(nullptr, VoskString("apply_force 0 0 1 80"));
    // A short run, so the crate is still in the air when its height is checked against the resting
    // 5.
    Run(0.2f);
    EXPECT_TRUE(crate->IsActive()) << "woken by its body";
    EXPECT_GT(crate->GetNode()->GetTranslate().z, 8.0f) << "lifted";
}

TEST_F(EntityTest, EventTextsAreReadOnlyWhenWhole)
{
    auto* type = new CVoskGameObjectWithPhysicsType;
    CVoskGameObject* crate = Make(type, Cube("crate", "[Physics]\r\ntype=frozen\r\n", {0, 0, 40}));
    // The texts lack numbers, hold words or nan in place of numbers, or name no known target. None
    // may move the body even in part.
    for (const char* text : {"apply_force", "apply_force ", "apply_force 0 0 1", "apply_force a b c d",
                             "APPLY_FORCE 0 0 nan 5", "beam_to", "beam_to ", "beam_to nowhere"}) {
        crate->ReceiveEvent(nullptr, VoskString(text));
        BodyOf(crate)->FetchMotionState();
        EXPECT_EQ(BodyOf(crate)->GetVelocity(), NiPoint3(0, 0, 0)) << text;
        EXPECT_EQ(BodyOf(crate)->GetPosition(), NiPoint3(0, 0, 40)) << text;
    }
    // The keyword is accepted in any case, and the strength acts as an impulse: 50 / 10 kg = 5.
    crate->ReceiveEvent(nullptr, VoskString("Apply_Force 0 0 1 50"));
    BodyOf(crate)->FetchMotionState();
    EXPECT_NEAR(BodyOf(crate)->GetVelocity().z, 5.0f, 0.01f) << "50 on 10 kg";
}

TEST_F(EntityTest, BeamToFindsTheDummyEntry)
{
    auto* dummies = new CVoskGameObjectDummyType(VoskString("Dummy"));
    Level()->RegisterGameObjectType(dummies);
    NiNode* marker = Cube("spot", "[Dummy]\r\nName=Spot\r\n", {100, 20, 30}, 2.0f);
    NiMatrix3 turn;
    turn.SetRotationZ(0.5f);
    marker->SetRotate(turn);
    // Cube updated the scene before the rotation was set, so a second update is needed to carry
    // the turn into the world transform.
    m_spRoot->Update(0.0f, true);
    // A dummy type keeps the marker as an entry and makes no game object from it.
    EXPECT_EQ(Make(dummies, marker), nullptr);
    auto* type = new CVoskGameObjectWithPhysicsType;
    CVoskGameObject* crate = Make(type, Cube("crate", "[Physics]\r\n", {0, 0, 40}));
    crate->ReceiveEvent(nullptr, VoskString("beam_to spot"));
    BodyOf(crate)->FetchMotionState();
    EXPECT_NEAR((BodyOf(crate)->GetPosition() - NiPoint3(100, 20, 30)).Length(), 0.0f, 1e-3f);
    // Entry (0, 1) is a sine term of a turn about z. It is 0 without rotation, so this shows that
    // the turn was taken over with the position.
    EXPECT_NEAR(BodyOf(crate)->GetRotation().GetEntry(0, 1), turn.GetEntry(0, 1), 1e-4f);
}

TEST(FlagBitsTest, AllocatorsCountApartAndNeverHandOutTheSameBit)
{
    VoskResetFlagBits(true);
    EXPECT_EQ(VoskNextFlagBitB(), 0x800u);
    VoskResetFlagBits(true);
    EXPECT_EQ(VoskNextFlagBit(), 0x800u);
    EXPECT_EQ(VoskNextFlagBit(), 0x1000u);
    EXPECT_EQ(VoskNextFlagBitB(), 0x2000u) << "a bit A holds is skipped";
    EXPECT_EQ(VoskNextFlagBit(), 0x4000u) << "and the reverse";
    EXPECT_EQ(VoskNextFlagBitB(), 0x8000u);
    // A starts again at 0x800 while B still holds 0x2000 and 0x8000, so A's third bit below is
    // 0x4000.
    VoskResetFlagBits(false); // A only: B keeps what it handed out
    EXPECT_EQ(VoskNextFlagBit(), 0x800u);
    EXPECT_EQ(VoskNextFlagBit(), 0x1000u);
    EXPECT_EQ(VoskNextFlagBit(), 0x4000u);
    EXPECT_EQ(VoskNextFlagBitB(), 0x10000u);
    // Both run out at the top bit and then give 0.
    std::uint32_t last = 0, bit = 0;
    // A skips B's 0x8000 and 0x10000 and takes the rest up to the top, which leaves B nothing
    // above its last bit.
    while ((bit = VoskNextFlagBit()) != 0)
        last = bit;
    EXPECT_EQ(last, 0x80000000u);
    EXPECT_EQ(VoskNextFlagBitB(), 0u);
    // The allocators are global, so later tests must find them fresh.
    VoskResetFlagBits(true);
}

TEST_F(EntityTest, GameObjectsOutliveTheLevelsPhysicsWorld)
{
    auto* type = new CVoskGameObjectWithPhysicsType;
    CVoskGameObject* box = Make(type, Cube("box", "[Physics]\r\nfeed=Box\r\n", {0, 0, 50}));
    CPhysicalObject* body = BodyOf(box);
    ASSERT_NE(body, nullptr);
    EXPECT_FALSE(body->IsOwnedByWorld());
    // The world goes first: it detaches the component's object and leaves it
    // to the component, which deletes it with the game object at tear-down.
    World()->Shutdown();
    EXPECT_EQ(World()->GetObjectCount(), 0u);
    EXPECT_EQ(body->GetWorld(), nullptr);
    EXPECT_EQ(body->GetBody(), nullptr);
    // With the kit body gone, these calls have nothing to act on and must simply return.
    body->Wake();
    body->SetCollisionEnabled(false);
}

} // namespace
