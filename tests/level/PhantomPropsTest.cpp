// Phantoms, dummies and placeholders' random transform, and the scripted
// physics props.
#include "level/EntityTestSupport.h"
#include "level/VoskGameObjectDummy.h"
#include "level/VoskGameObjectPhantom.h"
#include "level/VoskGameObjectPlaceHolder.h"
#include "level/VoskGameObjectSPO.h"
#include "level/VoskRandom.h"

#include <cmath>
#include <string>
#include <vector>

using namespace entity_test;

namespace {

// Its overrides replace the base reactions and only record them. The stored body pointers are for
// comparison and keep nothing alive.
class RecordingPhantom : public CVoskGameObjectPhantom {
public:
    using CVoskGameObjectPhantom::CVoskGameObjectPhantom;
    void OnEnter(CPhysicalObject* object, void*) override { m_kEvents.push_back({"enter", object}); }
    void OnLeave(CPhysicalObject* object, void*) override { m_kEvents.push_back({"leave", object}); }
    std::vector<std::pair<std::string, CPhysicalObject*>> m_kEvents;
};

// NewObject is the point where the phantom type chooses its class, so objects made through this
// type can be cast to RecordingPhantom.
class RecordingPhantomType : public CVoskGameObjectPhantomType {
public:
    RecordingPhantomType() : CVoskGameObjectPhantomType(VoskString("Zone")) {}
    CVoskGameObject* NewObject(const VoskString& name) override { return new RecordingPhantom(name, this); }
};

using PhantomTest = EntityLevelTest;

TEST_F(PhantomTest, ZoneReportsACrateFallingThroughAndKeepsItsBodyUnmovable)
{
    Floor();
    auto* zones = new RecordingPhantomType;
    // Held here because creating the zone takes the node out of the scene by default, and the node
    // is still examined afterwards.
    NiPointer<NiNode> zoneNode = Cube("zone", "[Physics]\r\ntype=none\r\nfeed=box\r\n", {0, 0, 30}, 4.0f);
    auto* zone = dynamic_cast<RecordingPhantom*>(Make(zones, zoneNode));
    ASSERT_NE(zone, nullptr);
    CPhysicalObject* body = zone->GetPhysics().GetPhysicalObject();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->GetMovementState(), 4u);
    EXPECT_TRUE(body->IsPhantom());
    EXPECT_EQ(zoneNode->GetParent(), nullptr) << "geometry removed by default";
    EXPECT_EQ(zone->GetNode(), nullptr);

    auto* crates = new FlaggedPhysicsType("Crate", 0x1000);
    // Starts at height 80, above the zone at 30, so its fall takes it in at the top and out below.
    CVoskGameObject* crate = Make(crates, Cube("crate", "[Physics]\r\nfeed=box\r\n", {0, 0, 80}, 1.0f));
    CPhysicalObject* crateBody =
        dynamic_cast<CVoskGameObjectWithPhysics*>(crate)->GetPhysics().GetPhysicalObject();
    Run(3.0f);
    // One entry and one exit, with no repeats while the crate is inside. Both name the crate's
    // body and not the zone's own.
    ASSERT_EQ(zone->m_kEvents.size(), 2u);
    EXPECT_EQ(zone->m_kEvents[0], std::make_pair(std::string("enter"), crateBody));
    EXPECT_EQ(zone->m_kEvents[1], std::make_pair(std::string("leave"), crateBody));
    // The body leads back to the game object that owns it; a null body gives null.
    EXPECT_EQ(CVoskGameObjectPhysics::GetGameObjectOfBody(crateBody->GetBody()), crate);
    EXPECT_EQ(CVoskGameObjectPhysics::GetGameObjectOfBody(nullptr), nullptr);
}

TEST_F(PhantomTest, GeometryStaysWithRemoveGraphicsOff)
{
    auto* zones = new RecordingPhantomType;
    NiNode* node = Cube("zone", "[Physics]\r\nRemoveGraphics=0\r\n", {0, 0, 30});
    ASSERT_NE(Make(zones, node), nullptr);
    // The cube's geometry is still a child of the node, where the default would have removed it.
    EXPECT_EQ(node->GetChildCount(), 1u);
}

// A report names two bodies in either order. The first one that is neither null nor the phantom's
// own is the intruder, and null means there is none. With two foreign bodies the first wins, as
// the last case shows.
TEST(PhantomListenerTest, IntruderIsTheBodyThatIsNotThePhantom)
{
    CPhysicalObject own, other, third;
    EXPECT_EQ(CVoskGamePhantomListener::PickIntruder(&own, &other, &own), &other);
    EXPECT_EQ(CVoskGamePhantomListener::PickIntruder(&own, &own, &other), &other);
    EXPECT_EQ(CVoskGamePhantomListener::PickIntruder(&own, nullptr, &other), &other);
    EXPECT_EQ(CVoskGamePhantomListener::PickIntruder(&own, &own, nullptr), nullptr);
    EXPECT_EQ(CVoskGamePhantomListener::PickIntruder(&own, &own, &own), nullptr);
    EXPECT_EQ(CVoskGamePhantomListener::PickIntruder(&own, &other, &third), &other);
}

TEST_F(PhantomTest, ListenerOutlivesItsPhantomUntilTheDeletionReport)
{
    // The counter covers all listeners in the process, so the test compares against its starting
    // value and not against zero.
    const std::int32_t before = CVoskGamePhantomListener::GetLiveCount();
    auto* zones = new RecordingPhantomType;
    auto* zone = dynamic_cast<RecordingPhantom*>(Make(zones, Cube("zone", "[Physics]\r\n", {0, 0, 30})));
    ASSERT_NE(zone, nullptr);
    CVoskGamePhantomListener* listener = zone->GetListener();
    ASSERT_NE(listener, nullptr);
    EXPECT_EQ(CVoskGamePhantomListener::GetLiveCount(), before + 1);
    // Reports naming only the phantom's own body are ignored.
    CPhysicalObject* own = zone->GetPhysics().GetPhysicalObject();
    listener->OnObjectEntered(own, own);
    EXPECT_TRUE(zone->m_kEvents.empty());
    // After this call zone, listener and own all point to destroyed objects. Only the static count
    // may still be read.
    Level()->RemoveGameObject(zone); // the object dies, its body with it
    EXPECT_EQ(CVoskGamePhantomListener::GetLiveCount(), before);
}

TEST_F(PhantomTest, DummiesRecordSortedEntriesAndLeaveTheScene)
{
    auto* dummies = new CVoskGameObjectDummyType(VoskString("Dummy"));
    // Held because making a dummy detaches its node, and the parent is checked later. The other
    // two nodes are not used again.
    NiPointer<NiNode> first = Cube("d1", "[Dummy]\r\nName=Start\r\n", {10, 0, 0}, 1.0f);
    NiNode* second = Cube("d2", "[Dummy]\r\nName=start\r\n", {20, 0, 0}, 1.0f);
    NiNode* other = Cube("d3", "[Dummy]\r\n", {30, 0, 0}, 1.0f);
    // Null is the normal result here: a dummy leaves an entry in its type and creates no game
    // object.
    EXPECT_EQ(Make(dummies, first), nullptr);
    EXPECT_EQ(Make(dummies, second), nullptr);
    EXPECT_EQ(Make(dummies, other), nullptr);
    ASSERT_EQ(dummies->GetEntryCount(), 3u);
    // A dummy without a Name is stored as "noname", which sorts ahead of both "Start" entries.
    EXPECT_EQ(dummies->GetEntryAt(0)->m_sName, VoskString("noname"));
    // Two entries match when case is ignored, and the order between equal names is not fixed, so
    // either position is accepted.
    const CVoskGameObjectDummyType::CEntry* found = dummies->FindEntry(VoskString("START"));
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(found->m_kWorldTransform.m_Translate.x == 10.0f ||
                found->m_kWorldTransform.m_Translate.x == 20.0f);
    EXPECT_EQ(first->GetParent(), nullptr) << "detached";
    EXPECT_EQ(m_spRoot->GetChildCount(), 0u);
    EXPECT_EQ(dummies->FindEntry(VoskString("none")), nullptr);
}

TEST(PlaceHolderTest, RandomTransformRanges)
{
    // A fixed seed gives the same random angles on every run, which keeps the comparison of the
    // five copies below repeatable.
    VoskRandomGlobal().Seed(7);
    NiPointer<NiNode> node = level_test::MakeNode("n");
    // With no range set the function reports false and leaves the node's rotation alone.
    SVoskRandomTransform none;
    EXPECT_FALSE(ApplyRandomTransform(none, node));
    EXPECT_EQ(node->GetRotate(), NiMatrix3::IDENTITY);

    SVoskRandomTransform fixedScale;
    // The first two values are the bounds of the scale. Equal bounds leave nothing to chance, so
    // the result can be checked exactly.
    fixedScale.m_afValues[0] = fixedScale.m_afValues[1] = 2.0f;
    EXPECT_TRUE(ApplyRandomTransform(fixedScale, node));
    EXPECT_FLOAT_EQ(node->GetScale(), 2.0f);
    fixedScale.m_afValues[0] = fixedScale.m_afValues[1] = -3.0f;
    ApplyRandomTransform(fixedScale, node);
    EXPECT_FLOAT_EQ(node->GetScale(), 3.0f) << "a negative range gives a positive scale";

    SVoskRandomTransform turn;
    // The next two values bound a turn in degrees, here a full circle.
    turn.m_afValues[2] = 0.0f;
    turn.m_afValues[3] = 360.0f;
    // A rotation entry lies between -1 and 1, so 2 is sure to differ from the first copy's entry
    // and all five copies can count.
    float previous = 2.0f;
    int differing = 0;
    for (int i = 0; i < 5; ++i) {
        NiPointer<NiNode> copy = level_test::MakeNode("c");
        ASSERT_TRUE(ApplyRandomTransform(turn, copy));
        const float c = copy->GetRotate().GetEntry(0, 0);
        // Adds one when this copy differs from the one just before it; copies further apart are
        // not compared.
        differing += std::fabs(c - previous) > 1e-4f;
        previous = c;
    }
    EXPECT_EQ(differing, 5) << "each copy turned differently";
}

TEST(PlaceHolderTest, FileNamesStayInsideTheDataRoots)
{
    // Refused are empty names, a ".." step with either slash, a leading slash or backslash, and a
    // colon from a drive or prefix.
    for (const char* bad :
         {"", "../x.nif", "a/../../x.nif", "/etc/x.nif", "\\x.nif", "c:x.nif", "file:x.nif", "a\\..\\b.nif"})
        EXPECT_FALSE(CVoskReplaceRequest::IsSafeFileName(VoskString(bad))) << bad;
    // Two dots matter only as a whole path step, so "a..b.nif" is accepted.
    for (const char* good : {"tree.nif", "props/tree.nif", "a..b.nif", "props\\x.nif"})
        EXPECT_TRUE(CVoskReplaceRequest::IsSafeFileName(VoskString(good))) << good;
}

using PropTest = EntityLevelTest;

// Only for objects that have physics: for another kind the cast gives null, which is used without
// a check.
CPhysicalObject* BodyOf(CVoskGameObject* object)
{
    return dynamic_cast<CVoskGameObjectWithPhysics*>(object)->GetPhysics().GetPhysicalObject();
}

TEST_F(PropTest, RotatingGateTurnsAQuarterAndComesBack)
{
    auto* type = new CVoskGameObjectSPOStartEndType;
    Level()->RegisterGameObjectType(type);
    auto* gate = dynamic_cast<CVoskGameObjectSPOStartEnd*>(Make(
        type,
        Cube("gate", "[Physics]\r\ntype=floor\r\n[SPOStartEnd]\r\ntype=rotate\r\nzval=90\r\nresettime=4\r\n",
             {0, 0, 50})));
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(gate->GetVizType(), 1);
    EXPECT_NE(BodyOf(gate)->GetMovementState(), 4u) << "[Physics] type cleared: movable";
    Run(0.5f);
    gate->ReceiveEvent(nullptr, VoskString("go"));
    // Three seconds is enough to finish the turn but still short of the reset time of 4, so the
    // gate is seen at its end position.
    Run(3.0f);
    // A quarter turn about the third axis: x goes to +-y, z stays.
    const NiMatrix3& r = BodyOf(gate)->GetRotation();
    // At 90 degrees the sine entry is 1 and the cosine entry 0. The absolute value accepts a turn
    // in either direction.
    EXPECT_NEAR(std::fabs(r.GetEntry(1, 0)), 1.0f, 0.05f);
    EXPECT_NEAR(r.GetEntry(2, 2), 1.0f, 0.05f);
    EXPECT_NEAR((BodyOf(gate)->GetPosition() - NiPoint3(0, 0, 50)).Length(), 0.0f, 0.5f) << "held in place";
    Run(3.0f); // past the reset time
    // This entry is the cosine of the angle: about 0 after the quarter turn and 1 again at the
    // start.
    EXPECT_NEAR(BodyOf(gate)->GetRotation().GetEntry(0, 0), 1.0f, 0.05f) << "back at the start";
}

TEST_F(PropTest, KeywordsHoldAndZeroResetTimeStays)
{
    auto* type = new CVoskGameObjectSPOStartEndType;
    Level()->RegisterGameObjectType(type);
    // A short reset time of 0.5, so that staying at the end for 3 seconds can only be the work of
    // the keyword.
    auto* held = dynamic_cast<CVoskGameObjectSPOStartEnd*>(
        Make(type, Cube("held", "[Physics]\r\n[SPOStartEnd]\r\nzval=20\r\nresettime=0.5\r\n", {0, 0, 50})));
    // No reset time is given, which counts as zero: the prop moves to its end and does not return
    // by itself.
    auto* stays = dynamic_cast<CVoskGameObjectSPOStartEnd*>(
        Make(type, Cube("stays", "[Physics]\r\n[SPOStartEnd]\r\nzval=20\r\n", {40, 0, 50})));
    held->ReceiveEvent(nullptr, VoskString("MOVETOEND"));
    stays->ReceiveEvent(nullptr, VoskString("anything"));
    Run(3.0f);
    EXPECT_EQ(held->m_iCurrentTarget, CVoskGameObjectSPOStartEnd::TARGET_END);
    EXPECT_EQ(stays->m_iCurrentTarget, CVoskGameObjectSPOStartEnd::TARGET_END);
    // Start height 50 plus zval 20 gives 70; the tolerance leaves room for the body to settle.
    EXPECT_NEAR(BodyOf(stays)->GetPosition().z, 70.0f, 2.0f);
    // Keywords are matched with case. As a generic event this one ends the hold and restarts the
    // timed return, and 1.5 seconds is well past the 0.5 reset time.
    held->ReceiveEvent(nullptr, VoskString("movetoend")); // not a keyword: a generic event
    Run(1.5f);
    EXPECT_EQ(held->m_iCurrentTarget, CVoskGameObjectSPOStartEnd::TARGET_START) << "auto return again";
}

TEST_F(PropTest, SimWaitTakesItsFirstEventOnly)
{
    auto* type = new CVoskGameObjectSPOSimWaitType;
    Level()->RegisterGameObjectType(type);
    // A force of 30 along x on a body that waits, pinned, for its event.
    auto* rock = dynamic_cast<CVoskGameObjectSPOSimWait*>(
        Make(type, Cube("rock", "[Physics]\r\n[SPOSimWait]\r\nforce=30\r\nxdir=1\r\n", {0, 0, 50})));
    auto* still = dynamic_cast<CVoskGameObjectSPOSimWait*>(
        Make(type, Cube("still", "[Physics]\r\n[SPOSimWait]\r\nforce=0\r\nxdir=1\r\n", {50, 0, 50})));
    ASSERT_NE(rock, nullptr);
    EXPECT_EQ(BodyOf(rock)->GetMovementState(), 1u) << "pinned";
    Run(0.5f);
    // Half a second without any fall shows that the pin holds against gravity.
    EXPECT_NEAR(BodyOf(rock)->GetPosition().z, 50.0f, 1e-3f);
    rock->ReceiveEvent(nullptr, VoskString("go"));
    still->ReceiveEvent(nullptr, VoskString("go"));
    // No Run comes between the event and the check, so the motion state is fetched by hand before
    // the velocity is read.
    BodyOf(rock)->FetchMotionState();
    EXPECT_NEAR(BodyOf(rock)->GetVelocity().x, 3.0f, 0.01f) << "30 on 10 kg";
    EXPECT_EQ(BodyOf(still)->GetVelocity().x, 0.0f);
    rock->ReceiveEvent(nullptr, VoskString("again"));
    BodyOf(rock)->FetchMotionState();
    // A second push would have brought the speed to 6.
    EXPECT_NEAR(BodyOf(rock)->GetVelocity().x, 3.0f, 0.01f) << "later events do nothing";
    EXPECT_EQ(BodyOf(still)->GetMovementState(), 0u) << "released without a push";

    rock->m_fForce = 10.0f;
    rock->m_fForceDelta = 0.5f; // integer part 0: no random term
    // Half of the delta comes off the force: 10 - 0.5 / 2 = 9.75. The random part is drawn from
    // the delta's integer part, which is 0 here, so the result is exact.
    EXPECT_FLOAT_EQ(rock->DrawMagnitude(), 9.75f);
    // Far beyond the range of an integer, so the delta has to be limited before it is converted
    // for the random draw.
    rock->m_fForceDelta = 1e30f; // capped, no overflow
    EXPECT_GE(rock->DrawMagnitude(), 0.0f);
}

} // namespace
