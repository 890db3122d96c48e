// Switch, level-of-detail and flip-book nodes: lazy updates of a newly active
// child, the update passes in update-only-active mode, index clamping and
// guarding, range selection, frames from time, queries through the active
// child, and the scene-file records.
#include "EffectNodeTestSupport.h"
#include "SceneTestDoubles.h"

#include "engine/scene/NiFltAnimationNode.h"
#include "engine/scene/NiLODNode.h"
#include "engine/scene/NiSwitchNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace effecttest;

namespace {

// A switch node holding n recording leaves.
template <class T>
NiPointer<T> WithLeaves(unsigned int n, std::vector<NiPointer<RecordingLeaf>>& leaves)
{
    // The children go into slots 0 to n-1 in order, so leaves[i] is the child in slot i as long as
    // the caller passes an empty vector. The vector holds its own reference to each leaf, which
    // lets a test read a leaf's counters even after the node has detached it.
    NiPointer<T> node = new T;
    for (unsigned int i = 0; i < n; ++i) {
        leaves.push_back(new RecordingLeaf);
        node->AttachChild(leaves.back());
    }
    return node;
}

// The debug lines of an object from the first line equal to `from` on.
std::vector<std::string> LinesFrom(const NiObject* object, const std::string& from)
{
    // AppendDebugStrings hands over heap strings that the caller has to release. Each one is
    // copied into a std::string and then freed with delete[], so nothing from the array is used
    // after the loop.
    NiTArray<char*> lines(8, 8);
    object->AppendDebugStrings(lines);
    std::vector<std::string> text;
    for (unsigned int i = 0; i < lines.GetSize(); ++i) {
        text.push_back(lines.GetAt(i));
        delete[] lines.GetAt(i);
    }
    // If the header line is missing, find returns end() and the result is an empty vector. The
    // comparison in the test then fails with a readable difference.
    auto start = std::find(text.begin(), text.end(), from);
    return std::vector<std::string>(start, text.end());
}

} // namespace

// The three classes start with different indices. A switch and a flip-book begin with nothing
// active (-1), while a level-of-detail node begins at slot 0 with one range already present. Later
// tests lean on these defaults, for example when they expect the update counter to reach 4 after
// three passes.
TEST(NiSwitchNodeTest, ConstructionValues)
{
    NiPointer<NiSwitchNode> node = new NiSwitchNode;
    EXPECT_EQ(node->GetIndex(), -1);
    EXPECT_TRUE(node->GetUpdateOnlyActive());
    EXPECT_EQ(node->GetUpdateCounter(), 1u);
    EXPECT_TRUE(node->GetBoundValid());
    NiPointer<NiLODNode> lod = new NiLODNode;
    EXPECT_EQ(lod->GetIndex(), 0);
    EXPECT_EQ(lod->GetRangeCount(), 1u);
    NiPointer<NiFltAnimationNode> book = new NiFltAnimationNode;
    EXPECT_EQ(book->GetIndex(), -1);
    EXPECT_EQ(book->GetPeriod(), 1.0f);
    EXPECT_FALSE(book->GetBounce());
}

// In update-only-active mode a pass reaches just the active child. A child that becomes active
// later is brought up to date inside CullAndDraw, using the time and controller flag remembered
// from the last pass, and its stamp then stops a second catch-up.
TEST(NiSwitchNodeTest, NewlyActiveChildCatchesUpOnceAtDraw)
{
    std::vector<NiPointer<RecordingLeaf>> leaves;
    NiPointer<NiSwitchNode> node = WithLeaves<NiSwitchNode>(2, leaves);
    NiPointer<NiCamera> camera = OpenCamera();
    node->SetIndex(0);
    node->Update(3.0f, false);
    ASSERT_EQ(leaves[0]->m_akUpdates.size(), 1u);
    EXPECT_TRUE(leaves[1]->m_akUpdates.empty());

    // Changing the index updates nothing by itself. Leaf 1 still has no updates until the draw
    // below, which replays the pass at 3.0 with controllers off.
    node->SetIndex(1);
    node->CullAndDraw(camera);
    ASSERT_EQ(leaves[1]->m_akUpdates.size(), 1u);
    EXPECT_EQ(leaves[1]->m_akUpdates[0].time, 3.0f);
    EXPECT_FALSE(leaves[1]->m_akUpdates[0].runControllers);
    EXPECT_EQ(leaves[1]->m_iDraws, 1);
    node->CullAndDraw(camera);
    EXPECT_EQ(leaves[1]->m_akUpdates.size(), 1u);
    EXPECT_EQ(leaves[1]->m_iDraws, 2);
    EXPECT_EQ(leaves[0]->m_iDraws, 0);

    // Updated in the pass, the active child is current when drawn.
    node->Update(4.0f, true);
    // Leaf 1 now has two updates, the catch-up at 3.0 and the pass at 4.0. This draw must add
    // none, because the pass already stamped it as current.
    node->CullAndDraw(camera);
    EXPECT_EQ(leaves[1]->m_akUpdates.size(), 2u);
    // The stale child catches up with the latest pass when it is shown again.
    node->SetIndex(0);
    node->CullAndDraw(camera);
    ASSERT_EQ(leaves[0]->m_akUpdates.size(), 2u);
    EXPECT_EQ(leaves[0]->m_akUpdates[1].time, 4.0f);
    EXPECT_TRUE(leaves[0]->m_akUpdates[1].runControllers);
}

// With index -1 the passes stop at the node itself: its controller does not run, its world
// transform is not computed and no leaf is touched.
TEST(NiSwitchNodeTest, NoActiveChildUpdatesNothing)
{
    std::vector<NiPointer<RecordingLeaf>> leaves;
    NiPointer<NiSwitchNode> node = WithLeaves<NiSwitchNode>(2, leaves);
    NiPointer<scenetest::TestController> controller = new scenetest::TestController;
    controller->SetTargetObject(node);
    node->SetTranslate(NiPoint3(5, 0, 0));
    NiPointer<NiCamera> camera = OpenCamera();

    node->Update(1.0f);
    node->UpdateFlaggedDownward(2.0f);
    node->UpdateFlaggedRigidDownward(3.0f);
    node->RunControllers(4.0f);
    EXPECT_TRUE(controller->m_afTimes.empty());
    // The local translation is (5, 0, 0), so a world translation still at zero shows that the
    // passes skipped the node's own transform.
    EXPECT_EQ(node->GetWorldTranslate(), NiPoint3::ZERO);
    // The counter starts at 1 and the three update passes bring it to 4, which leaves nothing for
    // RunControllers to add. Passes count even when no child is active, so a child activated later
    // is seen as stale.
    EXPECT_EQ(node->GetUpdateCounter(), 4u);
    // A new node reports a valid bound. Recomputing it without an active child is what turns it
    // invalid.
    node->UpdateWorldBound();
    EXPECT_FALSE(node->GetBoundValid());
    node->CullAndDraw(camera);
    for (const NiPointer<RecordingLeaf>& leaf : leaves) {
        EXPECT_TRUE(leaf->m_akUpdates.empty());
        EXPECT_EQ(leaf->m_iDraws, 0);
    }
}

// With an active child, a pass runs the node's controllers, updates that child, stamps it with the
// current counter and takes over its bound. The sequence also steers the child's flags to show
// which of the two flagged routes it receives.
TEST(NiSwitchNodeTest, ActivePassesRunControllersAndTakeTheChildsBound)
{
    std::vector<NiPointer<RecordingLeaf>> leaves;
    NiPointer<NiSwitchNode> node = WithLeaves<NiSwitchNode>(2, leaves);
    NiPointer<scenetest::TestController> controller = new scenetest::TestController;
    controller->SetTargetObject(node);
    leaves[1]->SetTranslate(NiPoint3(0, 7, 0));
    leaves[1]->m_fRadius = 2.0f;
    node->SetIndex(1);

    node->Update(1.0f);
    EXPECT_EQ(controller->m_afTimes, std::vector<float>{1.0f});
    // The bound is exactly that of leaf 1, centre (0, 7, 0) and radius 2. Leaf 0 sits at the
    // origin and would have shifted and enlarged it if the two were merged.
    EXPECT_EQ(node->GetWorldBound().m_kCenter, NiPoint3(0, 7, 0));
    EXPECT_EQ(node->GetWorldBound().m_fRadius, 2.0f);
    EXPECT_TRUE(node->GetBoundValid());
    EXPECT_EQ(node->GetChildStamp(1), node->GetUpdateCounter());
    // A time of -1 runs no controller, as everywhere in the scene graph.
    node->Update(-1.0f);
    EXPECT_EQ(controller->m_afTimes.size(), 1u);

    // Flagged passes: the node is always selective; the child goes the
    // rigid way when its flags say so, and is left alone without bit 0x10.
    bool selective = false, rigid = true;
    // The first argument goes in as false and comes back true, so the node asks for a selective
    // update whatever its caller worked out.
    node->ComputeUpdateFlags(selective, false, rigid);
    EXPECT_TRUE(selective);
    // Setting the whole selective mask includes the rigid bits, so the ordinary flagged pass at
    // 2.0 sends leaf 1 down the rigid route.
    leaves[1]->SetFlags(
        static_cast<std::uint16_t>(leaves[1]->GetFlags() | NiAVObject::SELECTIVE_UPDATE_MASK));
    node->UpdateFlaggedDownward(2.0f);
    EXPECT_EQ(leaves[1]->m_iRigid, 1);
    // With just the rigid bits cleared, the same kind of pass reaches the leaf through its
    // ordinary flagged method instead.
    leaves[1]->SetFlags(
        static_cast<std::uint16_t>(leaves[1]->GetFlags() & ~NiAVObject::SELECTIVE_RIGID_MASK));
    node->UpdateFlaggedDownward(3.0f);
    EXPECT_EQ(leaves[1]->m_iFlagged, 1);
    // A rigid pass on the node stays rigid for the child, even though the child's rigid bits were
    // cleared above. The rigid count therefore goes from 1 to 2.
    node->UpdateFlaggedRigidDownward(4.0f);
    EXPECT_EQ(leaves[1]->m_iRigid, 2);
    EXPECT_EQ(node->GetLastUpdateTime(), 4.0f);
    EXPECT_TRUE(leaves[0]->m_akUpdates.empty());

    // A child that does not count for bounds leaves the node's bound invalid.
    leaves[1]->SetCollisionSwitch(0);
    node->UpdateWorldBound();
    EXPECT_FALSE(node->GetBoundValid());
}

// With the mode off, a pass goes to both leaves although the index is still -1. The index then
// matters for drawing alone.
TEST(NiSwitchNodeTest, WithoutUpdateOnlyActiveEveryChildIsUpdated)
{
    std::vector<NiPointer<RecordingLeaf>> leaves;
    NiPointer<NiSwitchNode> node = WithLeaves<NiSwitchNode>(2, leaves);
    node->SetUpdateOnlyActive(false);
    leaves[1]->SetTranslate(NiPoint3(10, 0, 0));
    node->Update(1.0f);
    EXPECT_EQ(leaves[0]->m_akUpdates.size(), 1u);
    EXPECT_EQ(leaves[1]->m_akUpdates.size(), 1u);
    // Two spheres of radius 1 with centres 10 apart merge into one of radius (10 + 1 + 1) / 2 = 6.
    EXPECT_EQ(node->GetWorldBound().m_fRadius, 6.0f); // both merged
    // Passes in this mode do not advance the counter. It exists to find children that a selective
    // pass left behind, and here none are.
    EXPECT_EQ(node->GetUpdateCounter(), 1u);

    NiPointer<NiCamera> camera = OpenCamera();
    node->SetIndex(1);
    node->CullAndDraw(camera);
    EXPECT_EQ(leaves[0]->m_iDraws, 0);
    EXPECT_EQ(leaves[1]->m_iDraws, 1);
}

// Detaching empties a slot without moving the other children, while the index is pulled down to
// fit the number of children left: 2, then 1, 0 and finally -1.
TEST(NiSwitchNodeTest, ChildChangesKeepTheIndexInRange)
{
    std::vector<NiPointer<RecordingLeaf>> leaves;
    NiPointer<NiSwitchNode> node = WithLeaves<NiSwitchNode>(3, leaves);
    EXPECT_EQ(node->GetStampCount(), 3u);
    node->SetIndex(2);
    node->Update(0.0f);
    EXPECT_EQ(node->GetUpdateCounter(), 2u);

    // Two children remain, so index 2 becomes 1. The counter, which the pass had raised to 2,
    // returns to 1 with this change.
    EXPECT_EQ(node->DetachChild(leaves[0]).Get(), leaves[0].Get());
    EXPECT_EQ(node->GetChildCount(), 2u);
    EXPECT_EQ(node->GetIndex(), 1);
    EXPECT_EQ(node->GetUpdateCounter(), 1u);

    // Detaching the last slot shrinks the stamps with the children.
    node->DetachChildAt(2);
    EXPECT_EQ(node->GetStampCount(), 2u);
    EXPECT_EQ(node->GetIndex(), 0);
    node->DetachChild(leaves[1]);
    EXPECT_EQ(node->GetIndex(), -1);
    // A leaf that is no longer a child gives a null result, not an error.
    EXPECT_EQ(node->DetachChild(leaves[1]), nullptr);

    // Writing far past the end grows the stamp array to six entries, so slot 5 has a stamp of its
    // own.
    node->SetChildAt(5, leaves[0]);
    EXPECT_EQ(node->GetStampCount(), 6u);
    EXPECT_EQ(leaves[0]->GetParent(), node.Get());
}

TEST(NiSwitchNodeTest, IndexBeyondTheChildrenShowsNothing)
{
    std::vector<NiPointer<RecordingLeaf>> leaves;
    NiPointer<NiSwitchNode> node = WithLeaves<NiSwitchNode>(2, leaves);
    NiPointer<NiCamera> camera = OpenCamera();
    NiRayQuery query;
    NiCollisionPairSide side, other;
    side.m_pkTested = node;
    other.m_pkTested = leaves[0];
    // These cover the first slot past the end, one well past it and a value too large for 16 bits.
    // Each entry point has to check the index against the children before using it, and behave as
    // if nothing were active.
    for (int index : {2, 7, 70000}) {
        node->SetIndex(index);
        node->Update(1.0f);
        node->UpdateFlaggedDownward(1.0f);
        node->RunControllers(1.0f);
        node->UpdateWorldBound();
        EXPECT_FALSE(node->GetBoundValid());
        node->CullAndDraw(camera);
        query.m_uiIntersectType = 1;
        EXPECT_FALSE(node->TestRayIntersection(NiPoint3::ZERO, NiPoint3::UNIT_X, query));
        EXPECT_FALSE(node->FindCollisions(0.1f, side, other));
    }
    for (const NiPointer<RecordingLeaf>& leaf : leaves) {
        EXPECT_TRUE(leaf->m_akUpdates.empty());
        EXPECT_EQ(leaf->m_iDraws, 0);
    }
}

// A switch takes part in collision tests by offering its active child to the other side's object.
// The target leaf records what it is offered and returns m_bAnswer, so the test can inspect the
// record and choose the outcome.
TEST(NiSwitchNodeTest, QueriesGoThroughTheActiveChild)
{
    std::vector<NiPointer<RecordingLeaf>> leaves;
    NiPointer<NiSwitchNode> node = WithLeaves<NiSwitchNode>(3, leaves);
    node->SetIndex(1);
    node->Update(0.0f);
    NiPointer<RecordingLeaf> target = new RecordingLeaf;

    NiCollisionPairSide side, other;
    side.m_pkRegistered = node;
    side.m_pkTested = node;
    side.m_iDepthBudget = 5;
    other.m_pkTested = target;
    target->m_bAnswer = true;
    EXPECT_TRUE(node->FindCollisions(0.1f, side, other));
    ASSERT_EQ(target->m_akOffered.size(), 1u);
    // The offered record is a copy of the caller's with the tested object replaced by the active
    // child and the test state set to DESCENDED. The registered object stays the switch, and the
    // depth budget stays 5, so passing through a switch costs no depth.
    const NiCollisionPairSide& offered = target->m_akOffered[0];
    EXPECT_EQ(offered.m_pkTested, leaves[1].Get());
    EXPECT_EQ(offered.m_pkRegistered, node.Get());
    EXPECT_EQ(offered.m_uiInTest, NiCollisionPairSide::DESCENDED);
    EXPECT_EQ(offered.m_iDepthBudget, 5);
    EXPECT_EQ(target->m_pkOwnSide, &other);
    EXPECT_EQ(side.m_pkTested, node.Get()); // the caller's record is untouched
    // TestCollisions takes the same route but reports a count, here 1 for the single hit.
    EXPECT_EQ(node->TestCollisions(0.1f, side, other), 1);

    // A level-of-detail node without update-only-active offers each child
    // in turn until one is hit.
    std::vector<NiPointer<RecordingLeaf>> lodLeaves;
    NiPointer<NiLODNode> lod = WithLeaves<NiLODNode>(3, lodLeaves);
    lod->SetUpdateOnlyActive(false);
    // The emptied middle slot has to be skipped: a miss offers two children, slots 0 and 2, and
    // not three.
    lod->DetachChildAt(1);
    target->m_akOffered.clear();
    target->m_bAnswer = false;
    // The side record still names the switch node as tested, yet the offers come from the
    // level-of-detail node's own children.
    EXPECT_FALSE(lod->FindCollisions(0.1f, side, other));
    ASSERT_EQ(target->m_akOffered.size(), 2u);
    EXPECT_EQ(target->m_akOffered[1].m_pkTested, lodLeaves[2].Get());
    target->m_akOffered.clear();
    // Once the target answers true, the search ends at the first child, so one offer is recorded.
    target->m_bAnswer = true;
    EXPECT_EQ(lod->TestCollisions(0.1f, side, other), 1);
    EXPECT_EQ(target->m_akOffered.size(), 1u);

    // Rays: only the active child is searched.
    NiRayQuery query;
    query.m_uiIntersectType = 1;
    leaves[1]->m_bAnswer = true;
    EXPECT_TRUE(node->TestRayIntersection(NiPoint3(-5, 0, 0), NiPoint3::UNIT_X, query));
    EXPECT_EQ(leaves[0]->m_iRayTests + leaves[2]->m_iRayTests, 0);
    EXPECT_EQ(leaves[1]->m_iRayTests, 1);
    // Leaf 1 would still answer true. The ray starts at x = -5 and runs towards negative x, away
    // from the leaf at the origin, so the result has to be false.
    EXPECT_FALSE(node->TestRayIntersection(NiPoint3(-5, 0, 0), -NiPoint3::UNIT_X, query)); // points away
}

// Draw compares the camera's adjusted distance with each slot's scaled range and makes the
// matching slot active, or -1 when none matches.
TEST(NiLODNodeTest, RangesPickTheChild)
{
    struct Case {
        float distance;
        float scale;
        float adjust;
        int index;
    };
    // The near limit belongs to a range and the far limit does not: distance 10 picks slot 1 and
    // distance 100 picks nothing. With scale 2 the ranges become 0 to 20 and 20 to 200, so 15
    // gives slot 0 and 150 gives slot 1. With adjust 0.5, 15 counts as 7.5 and gives slot 0, while
    // 250 counts as 125 and is beyond both ranges.
    const Case cases[] = {
        {5, 1, 1, 0},       {10, 1, 1, 1},    {100, 1, 1, -1},
        {99.5f, 1, 1, 1},   {15, 2, 1, 0},    // ranges double with the world scale
        {150, 2, 1, 1},     {15, 1, 0.5f, 0}, // the camera's adjustment halves the distance
        {250, 1, 0.5f, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.distance << " scale " << c.scale << " adjust " << c.adjust);
        std::vector<NiPointer<RecordingLeaf>> leaves;
        NiPointer<NiLODNode> lod = WithLeaves<NiLODNode>(2, leaves);
        // A new node has one range, so the count has to be raised before range 1 can be set.
        lod->SetRangeCount(2);
        lod->SetRange(0, 0, 10);
        lod->SetRange(1, 10, 100);
        lod->SetScale(c.scale);
        // The update brings the node's scale into its world ranges, so it has to follow SetRange
        // and SetScale and come before the draw.
        lod->Update(0.0f);
        NiPointer<NiCamera> camera = OpenCamera();
        // The node sits at the origin, so a camera moved along one axis is exactly c.distance
        // away. Its own update below turns that translation into a world position.
        camera->SetTranslate(NiPoint3(0, c.distance, 0));
        camera->SetLODAdjust(c.adjust);
        camera->Update(0.0f);
        lod->Draw(camera);
        EXPECT_EQ(lod->GetIndex(), c.index);
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(leaves[i]->m_iDraws, i == c.index ? 1 : 0);
    }
}

TEST(NiLODNodeTest, CentreAndOverlapsAndMissingRanges)
{
    std::vector<NiPointer<RecordingLeaf>> leaves;
    NiPointer<NiLODNode> lod = WithLeaves<NiLODNode>(3, leaves);
    lod->SetLODCenter(NiPoint3(1, 0, 0));
    lod->SetScale(2.0f);
    lod->SetTranslate(NiPoint3(0, 0, 3));
    lod->Update(0.0f);
    // The centre is scaled and then translated: 2 * (1, 0, 0) + (0, 0, 3) = (2, 0, 3).
    EXPECT_EQ(lod->GetWorldLODCenter(), NiPoint3(2, 0, 3));

    // One range for three slots: the slots without one are never chosen.
    lod->SetRange(0, 0, 1000);
    lod->Update(0.0f);
    NiPointer<NiCamera> camera = OpenCamera();
    lod->Draw(camera);
    EXPECT_EQ(lod->GetIndex(), 0);

    // Overlapping ranges: the highest slot wins.
    lod->SetRangeCount(3);
    lod->SetRange(0, 0, 50);
    lod->SetRange(1, 0, 50);
    lod->SetRange(2, 100, 200);
    lod->Update(0.0f);
    lod->Draw(camera);
    EXPECT_EQ(lod->GetIndex(), 1);
    // The earlier passes went to leaf 0, which was active at the time. The single update here is
    // the catch-up made by the draw that switched to leaf 1.
    EXPECT_EQ(leaves[1]->m_akUpdates.size(), 1u); // caught up when first drawn

    // With no ranges left no slot can match, and the index drops to -1 instead of keeping its last
    // value.
    lod->SetRangeCount(0);
    lod->Draw(camera);
    EXPECT_EQ(lod->GetIndex(), -1);
}

// A flip-book turns time into a frame by taking the phase within the period and multiplying it by
// the number of children. With bounce, one period covers the run forward and the run back.
TEST(NiFltAnimationNodeTest, FramesFromTime)
{
    struct Case {
        bool bounce;
        float time;
        int frame;
    };
    // With period 2 and four frames, 1.9 gives 0.95 * 4 = 3.8, frame 3. Time -0.1 wraps to the
    // same phase, and 2.4 wraps to 0.4, frame 0. With bounce, 0.6 has phase 0.3, doubled to 0.6,
    // and 0.6 * 4 = 2.4 gives frame 2. Time 1.6 is on the way back at 0.4, which gives 1.6, frame
    // 1. At 1.0 the result is exactly 4, hence the clamp to 3. A NaN time also has to end on a
    // valid frame.
    const Case cases[] = {
        {false, 0.4f, 0},
        {false, 1.9f, 3},
        {false, -0.1f, 3},
        {false, 2.4f, 0},
        {true, 0.6f, 2},
        {true, 1.6f, 1},
        {true, 1.0f, 3}, // clamped to the last frame
        {false, std::numeric_limits<float>::quiet_NaN(), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.time << (c.bounce ? " bounce" : ""));
        std::vector<NiPointer<RecordingLeaf>> leaves;
        NiPointer<NiFltAnimationNode> book = WithLeaves<NiFltAnimationNode>(4, leaves);
        book->SetPeriod(2.0f);
        book->SetBounce(c.bounce);
        book->Update(c.time);
        NiPointer<NiCamera> camera = OpenCamera();
        book->CullAndDraw(camera);
        EXPECT_EQ(book->GetIndex(), c.frame);
        EXPECT_EQ(leaves[c.frame]->m_iDraws, 1);
    }

    // Without frames or without a positive period the index stays.
    std::vector<NiPointer<RecordingLeaf>> leaves;
    NiPointer<NiFltAnimationNode> book = WithLeaves<NiFltAnimationNode>(4, leaves);
    // A period of zero cannot be divided by, so the call leaves the index at 0, where attaching
    // the first child had put it.
    book->SetPeriod(0.0f);
    book->SetFrameFromTime(1.5f);
    EXPECT_EQ(book->GetIndex(), 0);
    NiPointer<NiFltAnimationNode> empty = new NiFltAnimationNode;
    empty->SetFrameFromTime(1.5f);
    EXPECT_EQ(empty->GetIndex(), -1);
}

// The switch to index 0 happens when a child arrives in an empty book. The second attach finds a
// child already there, so an index of -1 set on purpose is kept.
TEST(NiFltAnimationNodeTest, FirstChildBecomesActive)
{
    NiPointer<NiFltAnimationNode> book = new NiFltAnimationNode;
    book->AttachChild(new RecordingLeaf);
    EXPECT_EQ(book->GetIndex(), 0);
    book->SetIndex(-1);
    book->AttachChild(new RecordingLeaf);
    EXPECT_EQ(book->GetIndex(), -1);

    NiPointer<NiFltAnimationNode> other = new NiFltAnimationNode;
    // The child lands in slot 3, but the index still becomes 0: the rule sets the first frame, not
    // the slot that was filled.
    other->SetChildAt(3, new RecordingLeaf);
    EXPECT_EQ(other->GetIndex(), 0);
}

TEST(NiSwitchNodeTest, SceneFileRecords)
{
    {
        B b;
        // The switch record adds one value, the index, to the common node record. The node is
        // object 0, and its child links 1 to 3 refer to the plain nodes written after it by the
        // loop.
        Node(b, "NiSwitchNode", "switch", 0x48C, {1, 2, 3}).U32(1);
        for (int i = 0; i < 3; ++i)
            Node(b, "NiNode", "", 0x18C, {});
        NiPointer<NiObject> loaded = CheckRoundTrip(b.TopLevel({0}).Build());
        NiSwitchNode* node = NiDynamicCast<NiSwitchNode>(loaded);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->GetIndex(), 1);
        EXPECT_TRUE(node->GetUpdateOnlyActive());
        EXPECT_EQ(node->GetStampCount(), 3u);
    }
    {
        B b;
        // After the index come the three centre coordinates and the range count, followed by one
        // near and far pair per range. Slot 2 therefore reads 50 and 500 from the last pair.
        Node(b, "NiLODNode", "lod", 0x48C, {1, 2, 3}).U32(2).F32(1).F32(2).F32(3).U32(3);
        b.F32(0).F32(10).F32(10).F32(50).F32(50).F32(500);
        for (int i = 0; i < 3; ++i)
            Node(b, "NiNode", "", 0x18C, {});
        NiPointer<NiObject> loaded = CheckRoundTrip(b.TopLevel({0}).Build());
        NiLODNode* lod = NiDynamicCast<NiLODNode>(loaded);
        ASSERT_NE(lod, nullptr);
        EXPECT_EQ(lod->GetLODCenter(), NiPoint3(1, 2, 3));
        ASSERT_EQ(lod->GetRangeCount(), 3u);
        EXPECT_EQ(lod->GetRange(2).m_fNear, 50.0f);
        EXPECT_EQ(lod->GetRange(2).m_fFar, 500.0f);
    }
    {
        // The stored index survives the children arriving during the load.
        B b;
        // Attaching a first child normally sets the index to 0, so the load has to keep the stored
        // 2 in spite of that. The record adds just the index and the period, which means bounce is
        // read from the node's flags word.
        Node(b, "NiFltAnimationNode", "book", 0xC8C, {1, 2, 3, 4}).U32(2).F32(2.0f);
        for (int i = 0; i < 4; ++i)
            Node(b, "NiNode", "", 0x18C, {});
        NiPointer<NiObject> loaded = CheckRoundTrip(b.TopLevel({0}).Build());
        NiFltAnimationNode* book = NiDynamicCast<NiFltAnimationNode>(loaded);
        ASSERT_NE(book, nullptr);
        EXPECT_EQ(book->GetIndex(), 2);
        EXPECT_EQ(book->GetPeriod(), 2.0f);
        EXPECT_TRUE(book->GetBounce());
    }
    {
        // A range count beyond the data fails as truncated.
        B b;
        // The count claims 0x40000000 ranges, but a single float follows. At eight bytes per range
        // the total is 2^33 bytes, which wraps to 0 in 32-bit arithmetic, so a size check done
        // that way would miss it.
        Node(b, "NiLODNode", "", 0x48C, {}).U32(0).F32(0).F32(0).F32(0).U32(0x40000000).F32(1);
        NiStream stream;
        EXPECT_FALSE(LoadBytes(stream, b.TopLevel({0}).Build()));
        EXPECT_EQ(NiStream::GetLastError(), NiStream::ERROR_TRUNCATED);
    }
}

TEST(NiSwitchNodeTest, CopiesAndComparisons)
{
    SameNameCopies names;
    std::vector<NiPointer<RecordingLeaf>> leaves;
    NiPointer<NiLODNode> lod = WithLeaves<NiLODNode>(2, leaves);
    lod->SetRangeCount(2);
    lod->SetRange(1, 5, 6);
    lod->SetIndex(1);
    NiPointer<NiLODNode> copy = NiDynamicCast<NiLODNode>(lod->Copy());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetIndex(), 1);
    EXPECT_EQ(copy->GetStampCount(), 2u);
    EXPECT_TRUE(lod->IsSameAs(copy));
    // Changing one far limit from 6 to 7 is enough to make the nodes differ, so the ranges take
    // part in the comparison.
    copy->SetRange(1, 5, 7);
    EXPECT_FALSE(lod->IsSameAs(copy));

    NiPointer<NiFltAnimationNode> book = new NiFltAnimationNode;
    NiPointer<NiFltAnimationNode> bookCopy = NiDynamicCast<NiFltAnimationNode>(book->Copy());
    EXPECT_TRUE(book->IsSameAs(bookCopy));
    bookCopy->SetBounce(true);
    EXPECT_FALSE(book->IsSameAs(bookCopy));
    // Bounce is put back first, so that the difference found below can come from the
    // update-only-active setting alone.
    bookCopy->SetBounce(false);
    bookCopy->SetUpdateOnlyActive(false);
    EXPECT_FALSE(book->IsSameAs(bookCopy));
}

TEST(NiSwitchNodeTest, DebugLines)
{
    NiPointer<NiSwitchNode> node = new NiSwitchNode;
    // The node has no children, yet the dump prints 2: the index is shown as stored, without a
    // range check.
    node->SetIndex(2);
    node->SetUpdateOnlyActive(false);
    EXPECT_EQ(
        LinesFrom(node, "--- NiSwitchNode ---"),
        (std::vector<std::string>{"--- NiSwitchNode ---", "m_iIndex = 2", "m_bUpdateOnlyActive = false"}));

    // Each range shows near, world near squared, far and world far squared.
    std::vector<NiPointer<RecordingLeaf>> leaves;
    NiPointer<NiLODNode> lod = WithLeaves<NiLODNode>(2, leaves);
    lod->SetLODCenter(NiPoint3(1, 2.5f, 3));
    lod->SetRangeCount(2);
    lod->SetRange(0, 0, 10);
    lod->SetRange(1, 10, 100);
    lod->SetScale(2.0f);
    // The squared world limits are filled in by the update. With scale 2, a limit of 10 becomes 20
    // and prints as 400, and 100 becomes 200 and prints as 40000.
    lod->Update(0.0f);
    EXPECT_EQ(LinesFrom(lod, "--- NiSwitchNode ---"),
              (std::vector<std::string>{"--- NiSwitchNode ---", "m_iIndex = 0", "m_bUpdateOnlyActive = true",
                                        "--- NiLODNode ---", "m_kCenter = (1,2.5,3)",
                                        "N=0,WN^2=0,F=10,WF^2=400", "N=10,WN^2=400,F=100,WF^2=40000"}));

    NiPointer<NiFltAnimationNode> book = new NiFltAnimationNode;
    book->SetPeriod(0.5f);
    book->SetBounce(true);
    EXPECT_EQ(
        LinesFrom(book, "--- NiSwitchNode ---"),
        (std::vector<std::string>{"--- NiSwitchNode ---", "m_iIndex = -1", "m_bUpdateOnlyActive = true",
                                  "--- NiFltAnimationNode ---", "m_fPeriod = 0.5", "m_bBounce = true"}));
}

TEST(NiSwitchNodeTest, SavingAcrossAnEmptySlotKeepsTheActiveChildAndItsRanges)
{
    // The lambda returns a raw new node, so each result has to go straight to a smart pointer or a
    // parent that keeps a reference.
    auto named = [](const char* name) {
        NiNode* node = new NiNode;
        node->SetName(name);
        return node;
    };
    // A switch whose middle child was detached, showing the last one.
    NiPointer<NiSwitchNode> switchNode = new NiSwitchNode;
    switchNode->AttachChild(named("a"));
    NiPointer<NiAVObject> middle = named("b");
    switchNode->AttachChild(middle);
    switchNode->AttachChild(named("c"));
    switchNode->DetachChild(middle);
    // The index is set after the detach, because detaching adjusts it. Slot 2 is still valid here:
    // slot 1 is empty and "c" has not moved.
    switchNode->SetIndex(2);
    {
        NiStream stream;
        // Saving drops the empty slot, which moves "c" from slot 2 to slot 1. The index has to
        // move with it, or the loaded switch would show nothing.
        ASSERT_TRUE(LoadBytes(stream, SaveObject(switchNode))) << NiStream::GetLastErrorMessage();
        // This is a plain pointer into the stream's objects, so it is used just inside this block,
        // while the stream exists.
        auto* loaded = NiDynamicCast<NiSwitchNode>(stream.GetObjectAt(0));
        ASSERT_NE(loaded, nullptr);
        ASSERT_NE(loaded->GetActiveChild(), nullptr);
        EXPECT_STREQ(loaded->GetActiveChild()->GetName(), "c");
    }
    // Saving closed the hole in the live node too; it still shows "c".
    ASSERT_NE(switchNode->GetActiveChild(), nullptr);
    EXPECT_STREQ(switchNode->GetActiveChild()->GetName(), "c");
    // The same with ranges: each range stays with its child.
    NiPointer<NiLODNode> lod = new NiLODNode;
    NiPointer<NiAVObject> first = named("near");
    lod->AttachChild(first);
    lod->AttachChild(named("middle"));
    lod->AttachChild(named("far"));
    lod->SetRangeCount(3);
    lod->SetRange(0, 0.0f, 10.0f);
    lod->SetRange(1, 10.0f, 20.0f);
    lod->SetRange(2, 20.0f, 30.0f);
    // This time the hole is at slot 0, so both remaining children move down by one when saved, and
    // their ranges have to move with them.
    lod->DetachChild(first);
    {
        NiStream stream;
        ASSERT_TRUE(LoadBytes(stream, SaveObject(lod))) << NiStream::GetLastErrorMessage();
        auto* loaded = NiDynamicCast<NiLODNode>(stream.GetObjectAt(0));
        ASSERT_NE(loaded, nullptr);
        // The range of the detached child is dropped, leaving two. "middle" now sits in slot 0
        // with its near limit of 10, and "far" in slot 1 with its far limit of 30.
        ASSERT_EQ(loaded->GetRangeCount(), 2u);
        EXPECT_STREQ(loaded->GetAt(0)->GetName(), "middle");
        EXPECT_EQ(loaded->GetRange(0).m_fNear, 10.0f);
        EXPECT_EQ(loaded->GetRange(1).m_fFar, 30.0f);
    }
}
