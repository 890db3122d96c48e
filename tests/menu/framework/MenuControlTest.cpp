// The control base: showing and hiding through the state animations, the
// creation order, input passed to the window, and links that outlive their
// controls.
#include "menu/framework/MenuTestSupport.h"
#include "menu/framework/VoskMenuControlField.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace menu_test;

const char* const kShowAnimations = "[Animations]\r\nInvisible_TO_Enabled=0,30\r\nEnabled=30,40\r\n"
                                    "Invisible_TO_Visible=60,90\r\nVisible=90,100\r\n"
                                    "Enabled_TO_Invisible=120,150\r\n";

class MenuControlTest : public MenuFixture {};

TEST_F(MenuControlTest, HiddenAtCreationShowsThroughItsStateAnimations)
{
    struct Case {
        const char* enabled;
        float transitionStart; // seconds
        float idleStart;
    };
    for (const Case& c : {Case{"1", 0.0f, 1.0f}, Case{"0", 2.0f, 3.0f}}) {
        const std::string text =
            std::string("[Properties]\r\nVisible=0\r\nEnabled=") + c.enabled + "\r\n" + kShowAnimations;
        CVoskMenuControl* control = MakeControl("Btn", text);
        TimedNode* node = NodeOf(control);
        EXPECT_TRUE(node->GetAppCulled()) << c.enabled;
        EXPECT_TRUE(control->IsNodeHidden());
        Step(control, 0.1f, 3); // the creation's idle: no "Invisible" animation
        control->SetVisible(true);
        Step(control, 0.1f);
        EXPECT_FALSE(node->GetAppCulled()) << c.enabled; // shown as the transition starts
        EXPECT_NEAR(node->Last(), c.transitionStart + 0.1f, 1e-5f) << c.enabled;
        Step(control, 0.1f, 10); // past the transition's end, then its idle loops
        EXPECT_TRUE(control->GetVisible().GetCommitted());
        Step(control, 0.2f, 4);
        EXPECT_GE(node->Last(), c.idleStart) << c.enabled;
        EXPECT_LE(node->Last(), c.idleStart + 1.0f / 3.0f) << c.enabled;
        EXPECT_NE(control->GetAnimationManager()->GetCurrent(), nullptr) << c.enabled;
    }
}

TEST_F(MenuControlTest, WithoutVisibleTheNodeIsDrawnWhileTheStateIsInvisible)
{
    CVoskMenuControl* control =
        MakeControl("Btn", std::string("[Properties]\r\nvisible_not=1\r\n") + kShowAnimations);
    EXPECT_FALSE(NodeOf(control)->GetAppCulled());
    EXPECT_TRUE(control->IsNodeHidden()); // the control still counts it hidden
    VoskString state;
    control->GetCurrentStateName(state);
    EXPECT_STREQ(state.GetChars(), "Invisible");
    control->SetVisible(true);
    Step(control, 0.1f);
    EXPECT_NEAR(NodeOf(control)->Last(), 0.1f, 1e-5f); // the show plays on the shown node
    // The key of a property matches in any case.
    EXPECT_TRUE(MakeControl("Lbl", "[Properties]\r\nvISIBLE=1\r\n")->GetVisible().GetCommitted());
}

TEST_F(MenuControlTest, StateAndTransitionNames)
{
    CVoskMenuControl* control = MakeControl("Btn", "[Properties]\r\nEnabled=0\r\n");
    control->SetVisible(true);
    control->GetVisible().SetDirect(true); // as a queued start would
    VoskString name;
    control->GetTransitionName(name);
    EXPECT_STREQ(name.GetChars(), "Invisible_TO_Visible");
    control->GetEnabled().SetDirect(true);
    control->GetVisible().SetDirect(true); // committed shown
    control->GetTransitionName(name);
    EXPECT_STREQ(name.GetChars(), "Visible_TO_Enabled");
}

TEST_F(MenuControlTest, HidingWhileTheShowWaitsHidesAfterIt)
{
    CVoskMenuControl* control =
        MakeControl("Btn", std::string("[Properties]\r\nVisible=0\r\n") + kShowAnimations);
    TimedNode* node = NodeOf(control);
    control->SetVisible(true);
    control->SetVisible(false);
    Step(control, 0.5f);
    EXPECT_FALSE(node->GetAppCulled()); // un-hidden at the start of the show
    Step(control, 0.6f);
    EXPECT_FALSE(node->GetAppCulled()); // the hide's transition is playing
    EXPECT_NEAR(node->Last(), 4.0f + 0.6f, 1e-5f);
    Step(control, 1.0f);
    EXPECT_TRUE(node->GetAppCulled());
    EXPECT_FALSE(control->GetVisible().GetCommitted());
}

TEST_F(MenuControlTest, UnansweredActionsAndKeysReturnFalse)
{
    CVoskMenuWindow* window = MakeWindow();
    CVoskMenuControl* control = MakeControl("Btn", "", window);
    CVoskMenuControl* outside = MakeControl("Out", "");
    // The window answers only the four directions (and Tab); a plain
    // control passes everything to it.
    for (std::int32_t action : {1005, 3000, 3004}) {
        EXPECT_FALSE(control->OnActionPressed(action, 0)) << action;
        EXPECT_FALSE(control->OnActionReleased(action, 0)) << action;
        EXPECT_FALSE(outside->OnActionPressed(action, 0)) << action;
        EXPECT_FALSE(window->OnActionPressed(action, 0)) << action;
    }
    EXPECT_FALSE(outside->OnActionPressed(1001, 0));
    EXPECT_FALSE(control->OnActionReleased(1001, 0));
    EXPECT_FALSE(control->HandleInputEvent(nullptr, 15, false));
    EXPECT_FALSE(outside->HandleInputEventAlt(nullptr, 14, true));
    EXPECT_FALSE(control->OnPointerPressed(0, 0, 0));
}

TEST_F(MenuControlTest, CreationBindsTreeUpdateParentAndOwner)
{
    CVoskMenuWindow* window = MakeWindow();
    CVoskMenuControl* form = MakeControl("Frm", "", window, formType);
    CVoskMenuControl* child = MakeControl("Btn", "", form);
    EXPECT_EQ(child->GetParentControl(), form);
    ASSERT_EQ(form->GetChildCount(), 1u);
    EXPECT_EQ(form->GetChildAt(0), child);
    EXPECT_EQ(child->GetWindow(), window);
    EXPECT_EQ(child->GetParent(), form); // updated within the form's update
    EXPECT_EQ(child->GetOwner(), window);
    EXPECT_TRUE(window->HasFlag(CVoskGameObject::FLAG_PASSES));
    EXPECT_FALSE(child->HasFlag(CVoskGameObject::FLAG_PASSES));
    EXPECT_EQ(CVoskGameObjectNiNodeExtraData::FindGameObject(child->GetSceneNode()), child);
    EXPECT_EQ(child->GetLevel(), level.Get());
}

TEST_F(MenuControlTest, RemovedControlsLeaveLinksThatReadNull)
{
    CVoskMenuWindow* window = MakeWindow();
    CVoskMenuControl* form = MakeControl("Frm", "", window, formType);
    CVoskMenuControl* child = MakeControl("Btn", "", form);
    CVoskMenuControlField field(VoskString("Frm"));
    field.Bind(form);
    // A handler bound to the form, on a property of the child.
    int calls = 0;
    child->GetEnabled().AddChangedEvent(
        CVoskMenuEvent::BindCallable(form, [&calls](CVoskMenuControl&, CVoskMenuNode*) { ++calls; }));
    level->RemoveGameObject(form);
    level->Update(Frame(level.Get(), 0.1f));
    EXPECT_EQ(field.GetControl(), nullptr);
    ASSERT_EQ(child->GetParentControl(), nullptr);
    EXPECT_EQ(child->GetWindow(), nullptr);
    child->GetEnabled().Commit(); // the dead target is skipped
    EXPECT_EQ(calls, 0);
    child->UnlinkAll();
    EXPECT_EQ(child->GetAnimationManager(), nullptr);
    child->SetVisible(true); // nothing to queue on: the value is taken
    EXPECT_TRUE(child->GetVisible().GetCommitted());
}

TEST_F(MenuControlTest, AHandlerThatDestroysItsControlEndsTheChange)
{
    CVoskMenuControl* control = MakeControl("Btn", "");
    CVoskGameObjectWeak watch(control);
    control->GetVisible().AddChangedEvent(CVoskMenuEvent::BindCallable(
        control, [](CVoskMenuControl& c, CVoskMenuNode*) { CVoskObjectWithRefProp::Delete(&c); }));
    control->GetVisible().AddChangedEvent(CVoskMenuEvent::BindCallable(
        control, [](CVoskMenuControl&, CVoskMenuNode*) { ADD_FAILURE() << "called on a dead control"; }));
    control->SetVisible(true);
    CVoskRCPtr<CVoskMenuAnimationManager> manager(control->GetAnimationManager());
    control->Update(Frame(level.Get(), 0.1f)); // returns without touching the dead control
    EXPECT_EQ(watch.Get(), nullptr);
    EXPECT_EQ(manager->GetQueueCount(), 0u);
    manager->Update(Frame(level.Get(), 0.1f));
}

TEST_F(MenuControlTest, HandlersThatChangeOnEveryCommitCannotHoldAFrame)
{
    // Each commit asks for the opposite value: without animations every
    // change starts and commits at once, for ever.
    CVoskMenuControl* control = MakeControl("Btn", "");
    int commits = 0;
    control->GetVisible().AddChangedEvent(
        CVoskMenuEvent::BindCallable(control, [&commits](CVoskMenuControl& c, CVoskMenuNode*) {
            ++commits;
            c.SetVisible(!c.GetVisible().GetTarget());
        }));
    control->SetVisible(true);
    Step(control, 0.1f);
    EXPECT_GT(commits, 0);
    EXPECT_LE(commits, static_cast<int>(CVoskMenuAnimationManager::kMaxStartsPerUpdate));
    EXPECT_GT(control->GetAnimationManager()->GetQueueCount(), 0u); // the rest waits for later frames
}

} // namespace
