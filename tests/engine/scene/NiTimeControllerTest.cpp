/*
 * Checks how time controllers map application time to key time, link into a target's chain, copy,
 * compare and activate. TestController stands in for a real controller, since its update only
 * records the time it is given. The timing tests set the cycle, range, phase and frequency first,
 * call Activate where the start time matters, and only then call MapTime. The chain tests go
 * through SetTargetObject, or SetNext for the long chain, and compare reference counts, so it
 * matters which local pointers are still holding a controller.
 */
#include "SceneTestDoubles.h"

#include "engine/scene/NiNode.h"

#include <gtest/gtest.h>

#include <cstring>

using scenetest::TestController;
using scenetest::TestProperty;

namespace {

// The least that can own controllers: it adds only a type record to NiObjectNET, so the chain
// tests run without any node behaviour.
class NamedTarget : public NiObjectNET {
public:
    NiDeclareTypeRecord
};

} // namespace

// Stands outside the unnamed namespace but can still name the class, because names in an unnamed
// namespace are visible in the rest of the file.
NiImplementTypeRecord(NamedTarget, NiObjectNET);

TEST(NiTimeControllerTest, ConstructionDefaults)
{
    NiPointer<TestController> c = new TestController;
    EXPECT_EQ(c->GetFlags(), 12);
    EXPECT_EQ(c->GetAnimType(), NiTimeController::APP_TIME);
    EXPECT_EQ(c->GetCycleType(), NiTimeController::CLAMP);
    EXPECT_TRUE(c->GetActive());
    EXPECT_EQ(c->GetFrequency(), 1.0f);
    // The default range is inverted, begin above end, so it contains no time. Tests that call
    // MapTime set both ends first.
    EXPECT_EQ(c->GetBeginKeyTime(), FLT_MAX);
    EXPECT_EQ(c->GetEndKeyTime(), -FLT_MAX);
    EXPECT_EQ(c->GetStartTime(), -FLT_MAX);
}

// Phased times through each cycle type (APP_TIME: the first mapping starts
// at the application time itself).
TEST(NiTimeControllerTest, MapTimeCycles)
{
    struct Case {
        NiTimeController::CycleType cycle;
        float lo, hi, time, expected;
    };
    // Wrapping counts from time zero, not from the low key, which is added afterwards. LOOP over
    // 1..3 at 4.5 gives 4.5 mod 2 = 0.5, plus 1 = 1.5. REVERSE repeats after twice the length:
    // over 1..3 at 3.5 it runs back to 4 - 3.5 = 0.5, plus 1 = 1.5. The 3..3 rows have zero
    // length, where a wrap would divide by zero, and must return the low key.
    const Case cases[] = {
        {NiTimeController::LOOP, 0, 2, 0.5f, 0.5f},  {NiTimeController::LOOP, 0, 2, 2.5f, 0.5f},
        {NiTimeController::LOOP, 0, 2, -0.5f, 1.5f}, {NiTimeController::REVERSE, 0, 2, 3, 1},
        {NiTimeController::REVERSE, 0, 2, 5, 1},     {NiTimeController::REVERSE, 0, 2, 1.5f, 1.5f},
        {NiTimeController::CLAMP, 1, 2, 0, 1},       {NiTimeController::CLAMP, 1, 2, 5, 2},
        {NiTimeController::LOOP, 3, 3, 7, 3},        {NiTimeController::REVERSE, 3, 3, 7, 3},
        {NiTimeController::LOOP, 1, 3, 4.5f, 1.5f},  {NiTimeController::REVERSE, 1, 3, 3.5f, 1.5f},
    };
    for (const Case& c : cases) {
        // A new controller for each row, because MapTime carries its position from one call to the
        // next and the table holds values for a first call.
        NiPointer<TestController> controller = new TestController;
        controller->SetCycleType(c.cycle);
        controller->SetBeginKeyTime(c.lo);
        controller->SetEndKeyTime(c.hi);
        EXPECT_FLOAT_EQ(controller->MapTime(c.time), c.expected)
            << "cycle " << c.cycle << " keys " << c.lo << ".." << c.hi << " time " << c.time;
    }
}

TEST(NiTimeControllerTest, PhaseShiftsTheCycle)
{
    NiPointer<TestController> c = new TestController;
    c->SetCycleType(NiTimeController::LOOP);
    c->SetBeginKeyTime(0);
    c->SetEndKeyTime(2);
    c->SetPhase(2.0f);
    EXPECT_FLOAT_EQ(c->MapTime(0.5f), 0.5f); // 2.5 wraps to 0.5
    // The time stays at 0.5 and only the phase changes, so a result remembered from the previous
    // call must not be returned.
    c->SetPhase(-1.0f);
    EXPECT_FLOAT_EQ(c->MapTime(0.5f), 1.5f); // -0.5 wraps to 1.5
}

TEST(NiTimeControllerTest, AppInitCountsFromActivation)
{
    NiPointer<TestController> init = new TestController;
    init->SetAnimType(NiTimeController::APP_INIT);
    init->SetBeginKeyTime(0);
    init->SetEndKeyTime(10);
    init->SetFrequency(2);
    // Sets the start time that APP_INIT subtracts before scaling: time 11 maps to (11 - 10) * 2 =
    // 2.
    init->Activate(10);
    EXPECT_EQ(init->GetStartTime(), 10.0f);
    EXPECT_FLOAT_EQ(init->MapTime(10), 0);
    EXPECT_FLOAT_EQ(init->MapTime(11), 2);

    NiPointer<TestController> app = new TestController;
    app->SetBeginKeyTime(0);
    app->SetEndKeyTime(10);
    app->SetFrequency(2);
    // With APP_TIME the start is not subtracted, so time 11 becomes 22 and the default CLAMP cycle
    // holds it at 10.
    app->Activate(10);
    EXPECT_FLOAT_EQ(app->MapTime(10), 10); // 20, clamped
    EXPECT_FLOAT_EQ(app->MapTime(11), 10);

    // Deactivating resets the start for APP_INIT and marks both as not run.
    init->Deactivate();
    EXPECT_FALSE(init->GetActive());
    EXPECT_EQ(init->GetStartTime(), -FLT_MAX);
    EXPECT_EQ(init->GetLastTime(), -FLT_MAX);
    // Activating again must take 50 as the new start. With the old start of 10 the result would be
    // 80, clamped to 10, instead of 0.
    init->Activate(50);
    EXPECT_FLOAT_EQ(init->MapTime(50), 0);
}

// The shared memo of the cycle arithmetic must not leak one controller's
// result into another with different inputs.
TEST(NiTimeControllerTest, MemoKeysOnAllInputs)
{
    NiPointer<TestController> a = new TestController;
    a->SetCycleType(NiTimeController::LOOP);
    a->SetBeginKeyTime(0);
    a->SetEndKeyTime(2);
    NiPointer<TestController> b = new TestController;
    b->SetCycleType(NiTimeController::REVERSE);
    b->SetBeginKeyTime(0);
    b->SetEndKeyTime(2);
    // LOOP gives 3 mod 2 = 1, while REVERSE is on its way back at 4 - 3 = 1.
    EXPECT_FLOAT_EQ(a->MapTime(3), 1);
    EXPECT_FLOAT_EQ(b->MapTime(3), 1);
    NiPointer<TestController> c = new TestController;
    c->SetCycleType(NiTimeController::LOOP);
    c->SetBeginKeyTime(0);
    c->SetEndKeyTime(2);
    // Same cycle and range as the first controller but another time, so its result of 1 for time 3
    // must not come back here.
    EXPECT_FLOAT_EQ(c->MapTime(3.5f), 1.5f);
    // REVERSE over 0..2 has a full period of 4, so position 4 is back at the low key.
    EXPECT_FLOAT_EQ(b->MapTime(4), 0); // step 1 from 3: s = 4
}

TEST(NiTimeControllerTest, SetTargetObjectChains)
{
    NiPointer<NamedTarget> target = new NamedTarget;
    NiPointer<NamedTarget> other = new NamedTarget;
    NiPointer<TestController> a = new TestController;
    NiPointer<TestController> b = new TestController;

    a->SetTargetObject(target);
    b->SetTargetObject(target);
    // A newly attached controller becomes the head, so attaching a and then b gives the order b,
    // a.
    ASSERT_EQ(target->GetControllers(), b.Get());
    ASSERT_EQ(b->GetNext(), a.Get());
    // Counted while both the local pointer and the chain hold the controller, so a repeated attach
    // that adds or drops a reference shows up below.
    unsigned int countA = a->GetRefCount();

    // Idempotent: the same target twice leaves the chain as it is.
    a->SetTargetObject(target);
    b->SetTargetObject(target);
    EXPECT_EQ(target->GetControllers(), b.Get());
    EXPECT_EQ(b->GetNext(), a.Get());
    // Had the repeated call linked a in at the head again, a would point to b and b back to a,
    // closing the chain into a ring.
    EXPECT_EQ(a->GetNext(), nullptr);
    EXPECT_EQ(a->GetRefCount(), countA);

    // Moving to another target: it leaves the first chain and heads the new.
    b->SetTargetObject(other);
    EXPECT_EQ(target->GetControllers(), a.Get());
    EXPECT_EQ(other->GetControllers(), b.Get());
    EXPECT_EQ(b->GetNext(), nullptr);
    EXPECT_EQ(b->GetTarget(), other.Get());

    // A null target only detaches; the chain's reference is dropped.
    unsigned int countB = b->GetRefCount();
    b->SetTargetObject(nullptr);
    EXPECT_EQ(other->GetControllers(), nullptr);
    EXPECT_EQ(b->GetRefCount(), countB - 1);

    // The chain held the only reference: the controller survives its move.
    TestController* lone = new TestController;
    // No NiPointer holds this controller, so the chain's reference is the only one. While it
    // moves, SetTargetObject has to keep it alive between leaving one chain and joining the other.
    lone->SetTargetObject(target);
    lone->SetTargetObject(other);
    EXPECT_EQ(other->GetControllers(), lone);
    EXPECT_EQ(lone->GetRefCount(), 1u);
}

TEST(NiTimeControllerTest, CopyingCopiesTheChainInOrder)
{
    NiPointer<NiNode> node = new NiNode;
    node->SetName("owner");
    NiPointer<TestController> first = new TestController;
    NiPointer<TestController> second = new TestController;
    // Attached in reverse, because each new controller goes to the head.
    second->SetTargetObject(node);
    first->SetTargetObject(node); // head: first, then second
    first->SetFrequency(3);
    second->SetPhase(0.25f);
    second->SetCycleType(NiTimeController::REVERSE);

    // The copy-name mode is static and shared by all objects, so the old value is saved here and
    // put back right after the copy.
    unsigned int mode = NiObject::GetCopyNameMode();
    NiObject::SetCopyNameMode(NiObject::COPY_NAME_SAME);
    NiPointer<NiObject> copyObject = node->Copy();
    NiObject::SetCopyNameMode(mode);
    NiNode* copy = NiDynamicCast<NiNode>(copyObject.Get());
    ASSERT_NE(copy, nullptr);
    NiTimeController* c1 = copy->GetControllers();
    ASSERT_NE(c1, nullptr);
    NiTimeController* c2 = c1->GetNext();
    ASSERT_NE(c2, nullptr);
    EXPECT_EQ(c2->GetNext(), nullptr);
    // The copy gets controllers of its own and does not share those of the source.
    EXPECT_NE(c1, first.Get());
    EXPECT_EQ(c1->GetFrequency(), 3.0f);
    EXPECT_EQ(c2->GetPhase(), 0.25f);
    EXPECT_EQ(c2->GetCycleType(), NiTimeController::REVERSE);
    // Targets point at the copy of their target.
    EXPECT_EQ(c1->GetTarget(), copy);
    EXPECT_EQ(c2->GetTarget(), copy);
    EXPECT_TRUE(node->IsSameAs(copy));
}

TEST(NiTimeControllerTest, ComparisonOfTiming)
{
    NiPointer<TestController> a = new TestController;
    NiPointer<TestController> b = new TestController;
    EXPECT_TRUE(a->IsSameAs(b));
    b->SetPhase(1);
    EXPECT_FALSE(a->IsSameAs(b));
    // Puts the phase back so that the target alone can make the next comparison fail.
    b->SetPhase(0);
    NiPointer<NamedTarget> target = new NamedTarget;
    a->SetTargetObject(target);
    EXPECT_FALSE(a->IsSameAs(b)); // one with, one without a target
    // Fields outside the comparison do not count.
    a->SetTargetObject(nullptr);
    a->SetLastTime(5);
    EXPECT_TRUE(a->IsSameAs(b));
}

TEST(NiTimeControllerTest, CopyTimingToTakesTheRange)
{
    NiPointer<TestController> source = new TestController;
    source->SetAnimType(NiTimeController::APP_INIT);
    source->SetCycleType(NiTimeController::REVERSE);
    source->SetFrequency(2);
    source->SetPhase(0.5f);
    NiPointer<TestController> other = new TestController;

    // The range is shifted to begin at zero: 1..4 becomes 0..3. The source is active, yet an
    // APP_INIT copy comes out inactive. With 0 as the third value the cycle type is taken from the
    // source.
    source->CopyTimingTo(other, {1.0f, 4.0f, 0});
    EXPECT_EQ(other->GetAnimType(), NiTimeController::APP_INIT);
    EXPECT_FALSE(other->GetActive());
    EXPECT_EQ(other->GetCycleType(), NiTimeController::REVERSE);
    EXPECT_EQ(other->GetFrequency(), 2.0f);
    EXPECT_EQ(other->GetPhase(), 0.5f);
    EXPECT_EQ(other->GetBeginKeyTime(), 0.0f);
    EXPECT_EQ(other->GetEndKeyTime(), 3.0f);

    source->SetAnimType(NiTimeController::APP_TIME);
    // A third value of 1 gives LOOP although the source is still REVERSE, and an APP_TIME copy is
    // active. Both differ from what the first call left in the same object.
    source->CopyTimingTo(other, {1.0f, 2.0f, 1});
    EXPECT_TRUE(other->GetActive());
    EXPECT_EQ(other->GetCycleType(), NiTimeController::LOOP);
}

TEST(NiTimeControllerTest, ActivateSubtreeReachesPropertiesAndChildren)
{
    NiPointer<NiNode> root = new NiNode;
    NiPointer<NiNode> child = new NiNode;
    root->AttachChild(child);
    NiPointer<TestProperty> property = new TestProperty;
    child->AttachProperty(property);

    NiPointer<TestController> onRoot = new TestController;
    NiPointer<TestController> onChild = new TestController;
    NiPointer<TestController> onProperty = new TestController;
    onRoot->SetTargetObject(root);
    onChild->SetTargetObject(child);
    onProperty->SetTargetObject(property);
    for (TestController* c : {onRoot.Get(), onChild.Get(), onProperty.Get()}) {
        c->Deactivate();
        // Must follow Deactivate, which itself resets the last time. Otherwise the check for
        // -FLT_MAX below would hold even if activation reset nothing.
        c->SetLastTime(3);
    }

    NiTimeController::ActivateSubtree(root);
    for (TestController* c : {onRoot.Get(), onChild.Get(), onProperty.Get()}) {
        EXPECT_TRUE(c->GetActive());
        EXPECT_EQ(c->GetLastTime(), -FLT_MAX);
    }
}

TEST(NiTimeControllerTest, DebugLines)
{
    NiPointer<TestController> c = new TestController;
    c->SetCycleType(NiTimeController::LOOP);
    // Starts with room for 8 entries although at least 10 are expected, so the array also has to
    // grow.
    NiTArray<char*> lines(8, 8);
    c->AppendDebugStrings(lines);
    ASSERT_GE(lines.GetSize(), 10u);
    EXPECT_STREQ(lines.GetAt(0), "--- NiTimeController ---");
    EXPECT_STREQ(lines.GetAt(1), "m_fFrequency = 1");
    EXPECT_STREQ(lines.GetAt(8), "anim type = APP_TIME");
    EXPECT_STREQ(lines.GetAt(9), "cycle type = LOOP");
    for (unsigned int i = 0; i < lines.GetSize(); ++i)
        delete[] lines.GetAt(i);
}

// A scene file may chain tens of thousands of controllers; releasing the
// chain must not take one nested destructor call per controller.
TEST(NiTimeControllerTest, LongChainIsReleasedWithoutDeepRecursion)
{
    unsigned int before = NiRefObject::GetTotalObjectCount();
    {
        NiPointer<NamedTarget> target = new NamedTarget;
        NiPointer<NiTimeController> head;
        for (int i = 0; i < 200000; ++i) {
            NiTimeController* controller = new TestController;
            // The new controller must take its reference to the old head before head is
            // overwritten, or the chain built so far would be released.
            controller->SetNext(head);
            head = controller;
        }
        // Locals die in reverse order: head lets go first, then the target drops the last
        // reference and its destruction releases the whole chain.
        target->SetControllers(head);
    }
    EXPECT_EQ(NiRefObject::GetTotalObjectCount(), before);
}
