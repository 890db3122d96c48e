// Controls that show a number: the progress bar with its items, the slider
// with its thumb, and the state control.
#include "menu/framework/MenuTestSupport.h"
#include "menu/framework/controls/VoskMenuControlProgress.h"
#include "menu/framework/controls/VoskMenuControlSlider.h"
#include "menu/framework/controls/VoskMenuControlState.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace menu_test;

// Registers the progress, progress item, slider and state types. A test opens its window with the
// field names it needs, makes controls under those names, then sets values and steps single
// controls to see when the change reaches the items, the thumb or the animation. Unlike the list
// of fields, the window and thumb pointers are plain references to what was made last.
class MenuValueControlsTest : public MenuFixture {
protected:
    MenuValueControlsTest()
    {
        for (CVoskMenuControlType* type : {progressType, itemType, sliderType, stateType})
            level->RegisterGameObjectType(type);
    }

    // A shown window with one field per name.
    void Window(const std::vector<const char*>& names)
    {
        // The unchecked cast relies on the fixture's window type being a PlainWindowType.
        auto* plain = static_cast<PlainWindowType*>(windowType);
        for (const char* name : names) {
            // The window type keeps raw pointers to the fields. Each field is allocated on its
            // own, so those pointers stay good when the vector grows.
            fields.push_back(std::make_unique<CVoskMenuControlField>(VoskString(name)));
            plain->fields.push_back(fields.back().get());
        }
        // Made only after its type has the fields.
        window = MakeWindow("Win", "[Properties]\r\nVisible=1\r\n");
    }
    template <class T>
    T* Make(CVoskMenuControlType* type, const char* name, const std::string& text)
    {
        // Nothing checks that the type given makes a T, so the two arguments have to be kept in
        // step by the caller.
        return static_cast<T*>(MakeControl(name, text, window, type));
    }
    CVoskMenuControlProgressItem* Item(const char* name, int index, const char* bar = "PrgBar")
    {
        return Make<CVoskMenuControlProgressItem>(
            itemType, name,
            "[Properties]\r\nVisible=1\r\nIndex=" + std::to_string(index) + "\r\nProgressControl=" + bar +
                "\r\n");
    }
    // A shown slider with a thumb node "NulThumb" under its node.
    CVoskMenuControlSlider* Slider(const std::string& lines)
    {
        auto* slider =
            Make<CVoskMenuControlSlider>(sliderType, "SldVolume", "[Properties]\r\nVisible=1\r\n" + lines);
        // The thumb is made under the slider's node and handed over afterwards, so a test steps
        // the slider once before it looks at the thumb.
        thumb = MakeTimedNode("NulThumb", "", static_cast<NiNode*>(slider->GetSceneNode()));
        slider->GetThumb().Set(NiPointer<NiNode>(thumb));
        return slider;
    }

    CVoskMenuControlType* progressType = new CVoskMenuControlProgressType;
    CVoskMenuControlType* itemType = new CVoskMenuControlProgressItemType;
    CVoskMenuControlType* sliderType = new CVoskMenuControlSliderType;
    CVoskMenuControlType* stateType = new CVoskMenuControlStateType;
    // In the order of the names given to Window, so fields[1] is the second name; the tests use
    // that to point an item at another bar.
    std::vector<std::unique_ptr<CVoskMenuControlField>> fields;
    CVoskMenuWindow* window = nullptr;
    TimedNode* thumb = nullptr;
};

// Gives one digit per item in the order of the list, not of the item indices, and reads the
// requested value so that no update is needed.
std::string LitItems(const std::vector<CVoskMenuControlProgressItem*>& items)
{
    std::string lit;
    for (const CVoskMenuControlProgressItem* item : items)
        lit += item->GetSelected().GetRequested() ? '1' : '0';
    return lit;
}

TEST_F(MenuValueControlsTest, ProgressLightsTheItemsBelowItsValue)
{
    Window({"PrgBar"});
    auto* bar = Make<CVoskMenuControlProgress>(progressType, "PrgBar", "[Properties]\r\nVisible=1\r\n");
    // In immediate mode a new progress reaches the items within the set, so the loop below needs
    // no steps.
    level->SetImmediate(true);
    std::vector<CVoskMenuControlProgressItem*> items;
    for (int i = 0; i < 10; ++i)
        items.push_back(Item(("PrgItem" + std::to_string(i)).c_str(), i));
    // A second item of index 4 lights with the first.
    items.push_back(Item("PrgItem4b", 4));
    ASSERT_EQ(bar->GetItemCount(), 11u);

    struct Case {
        int progress;
        const char* lit;
    };
    // An item is lit while its index is below the progress. 5 lights indices 0 to 4, which
    // includes the second item of index 4 at the end of the string; 4 leaves both of them dark.
    // The values go down as well as up, so items must also go out again.
    for (const Case& c : {Case{0, "00000000000"}, Case{3, "11100000000"}, Case{12, "11111111111"},
                          Case{5, "11111000001"}, Case{10, "11111111111"}, Case{4, "11110000000"}}) {
        bar->GetProgress().Set(c.progress);
        EXPECT_EQ(LitItems(items), c.lit) << c.progress;
    }

    // Lit and enabled shows "Selected"; lit but disabled shows Visible.
    VoskString state;
    items[0]->GetCurrentStateName(state);
    EXPECT_STREQ(state.GetChars(), "Selected");
    // Being lit is not enough for the Selected state: it takes an enabled item too.
    items[0]->SetEnabled(false);
    items[0]->GetCurrentStateName(state);
    EXPECT_STREQ(state.GetChars(), "Visible");

    // An item that dies before its bar leaves an empty entry behind.
    level->RemoveGameObject(items[1]);
    // The test's own list must drop the removed item, or LitItems would read through a dead
    // pointer.
    items.erase(items.begin() + 1);
    bar->GetProgress().Set(10);
    // The entries behind the gap keep their places, so a reader of the bar's items has to expect
    // null among them.
    EXPECT_EQ(bar->GetItemAt(1), nullptr);
    EXPECT_EQ(LitItems(items), "1111111111");
}

TEST_F(MenuValueControlsTest, ProgressReachesItsItemsWhenItsChangeStarts)
{
    Window({"PrgBar", "PrgOther", "SldNotABar"});
    // An item made before its bar joins none, nor one naming another kind.
    CVoskMenuControlProgressItem* early = Item("PrgEarly", 0);
    Make<CVoskMenuControlSlider>(sliderType, "SldNotABar", "[Properties]\r\nVisible=1\r\n");
    CVoskMenuControlProgressItem* stray = Item("PrgStray", 0, "SldNotABar");
    auto* bar = Make<CVoskMenuControlProgress>(progressType, "PrgBar", "[Properties]\r\nVisible=1\r\n");
    auto* other = Make<CVoskMenuControlProgress>(progressType, "PrgOther", "[Properties]\r\nVisible=1\r\n");
    CVoskMenuControlProgressItem* a = Item("PrgA", 0);
    CVoskMenuControlProgressItem* b = Item("PrgB", 1);
    // Only the two items made after the bar count. The bar is looked up when the item is made, and
    // one that is not there yet is not found later.
    EXPECT_EQ(bar->GetItemCount(), 2u);
    Step(window, 0.1f);

    bar->GetProgress().Set(2);
    // Outside immediate mode the set is only queued, so the items still show the old value.
    EXPECT_FALSE(a->GetSelected().GetRequested());
    // The items follow when the bar's change begins, which is in this first update.
    Step(bar, 0.1f);
    EXPECT_TRUE(a->GetSelected().GetRequested());
    EXPECT_TRUE(b->GetSelected().GetRequested());
    EXPECT_FALSE(early->GetSelected().GetRequested());
    EXPECT_FALSE(stray->GetSelected().GetRequested());

    // Naming another bar moves the item over.
    level->SetImmediate(true);
    // The item names the field, here PrgOther, and not the bar that fills it.
    b->GetProgressControl().Set(CVoskMenuFieldHandle(fields[1].get()));
    EXPECT_EQ(bar->GetItemCount(), 1u);
    ASSERT_EQ(other->GetItemCount(), 1u);
    EXPECT_EQ(other->GetItemAt(0), b);

    // So do direct sets, which leave the requested bar as it was: over and
    // back again, the item is on the last bar only.
    a->GetProgressControl().SetDirect(CVoskMenuFieldHandle(fields[1].get()));
    EXPECT_EQ(bar->GetItemCount(), 0u);
    // The item b from the set above and now a.
    EXPECT_EQ(other->GetItemCount(), 2u);
    // Through both direct sets the requested value still names the first bar. The item can
    // therefore not tell from it which bar it has to leave, and must go by the one it is really
    // on.
    a->GetProgressControl().SetDirect(CVoskMenuFieldHandle(fields[0].get()));
    ASSERT_EQ(bar->GetItemCount(), 1u);
    EXPECT_EQ(bar->GetItemAt(0), a);
    ASSERT_EQ(other->GetItemCount(), 1u);
    EXPECT_EQ(other->GetItemAt(0), b);
}

TEST_F(MenuValueControlsTest, SliderStepsWithinItsCount)
{
    Window({"SldVolume"});
    struct Case {
        const char* lines;
        int action;
        int expected; // -1: no change queued
    };
    // Counts of 1 or less leave no second position. One step right of 2147483646 would be the
    // count itself, so the slider stays. One step left of -2147483648 does not fit an int, and the
    // result is held to position 0.
    for (const Case& c :
         {Case{"Count=5\r\nPosition=0\r\n", CVoskMenuControl::ACTION_LEFT, -1},
          Case{"Count=5\r\nPosition=4\r\n", CVoskMenuControl::ACTION_RIGHT, -1},
          Case{"Count=1\r\n", CVoskMenuControl::ACTION_RIGHT, -1},
          Case{"Count=0\r\n", CVoskMenuControl::ACTION_RIGHT, -1},
          Case{"Count=-7\r\n", CVoskMenuControl::ACTION_LEFT, -1},
          Case{"Count=5\r\nPosition=2\r\n", CVoskMenuControl::ACTION_RIGHT, 3},
          Case{"Count=5\r\nPosition=2\r\n", CVoskMenuControl::ACTION_LEFT, 1},
          Case{"Count=2147483647\r\nPosition=2147483646\r\n", CVoskMenuControl::ACTION_RIGHT, -1},
          Case{"Count=5\r\nPosition=-2147483648\r\n", CVoskMenuControl::ACTION_LEFT, 0}}) {
        CVoskMenuControlSlider* slider = Slider(c.lines);
        Step(slider, 0.01f); // the thumb's hold starts
        // Some cases give no Position, so the value to keep is read from the slider.
        const int before = slider->GetPosition().GetRequested();
        // The press is handled even at the end of the range.
        EXPECT_TRUE(slider->OnActionPressed(c.action, 0)) << c.lines;
        if (c.expected < 0) {
            EXPECT_EQ(slider->GetPosition().GetRequested(), before) << c.lines;
            // The hold that runs on the thumb is not counted in the queue, so any entry here would
            // come from the press.
            EXPECT_EQ(slider->GetThumbManager()->GetQueueCount(), 0u) << c.lines;
        } else {
            EXPECT_EQ(slider->GetPosition().GetRequested(), c.expected) << c.lines;
            EXPECT_EQ(slider->GetThumbManager()->GetQueueCount(), 1u) << c.lines;
        }
        level->RemoveGameObject(slider);
    }
}

TEST_F(MenuValueControlsTest, SliderThumbRunsItsFramesInTheScrollTime)
{
    Window({"SldVolume"});
    // The scroll time is in hundredths of a second: 10 is 0.1 s, two updates of 0.05 s.
    CVoskMenuControlSlider* slider = Slider("Count=10\r\nPosition=2\r\nScrollTime=10\r\n");
    int changing = 0, changed = 0;
    slider->GetPosition().AddChangingEvent(
        CVoskMenuEvent::BindCallable(slider, [&](CVoskMenuControlSlider&, CVoskMenuNode*) { ++changing; }));
    slider->GetPosition().AddChangedEvent(
        CVoskMenuEvent::BindCallable(slider, [&](CVoskMenuControlSlider&, CVoskMenuNode*) { ++changed; }));
    Step(slider, 0.05f);
    // The loaded position shows before anything moves.
    EXPECT_NEAR(thumb->Last(), 2.0f / 30.0f, 1e-6f);

    slider->OnActionPressed(CVoskMenuControl::ACTION_RIGHT, 0);
    Step(slider, 0.05f); // the change begins; half way after its first step
    EXPECT_EQ(changing, 1);
    EXPECT_EQ(changed, 0);
    // The target already names the new position while the change runs; the changed event waits for
    // the commit.
    EXPECT_EQ(slider->GetPosition().GetTarget(), 3);
    // Each position is one frame of the thumb, and 0.05 s of 0.1 s puts it half way from 2 to 3.
    EXPECT_NEAR(thumb->Last(), 2.5f / 30.0f, 1e-5f);
    Step(slider, 0.05f, 2); // past the end: committed, the thumb keeps frame 3
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(slider->GetPosition().GetCommitted(), 3);
    EXPECT_NEAR(thumb->Last(), 3.0f / 30.0f, 1e-6f);

    // Quick steps queue movements that go on from one another.
    for (int i = 0; i < 3; ++i)
        slider->OnActionPressed(CVoskMenuControl::ACTION_RIGHT, 0);
    CVoskMenuAnimationManager* manager = slider->GetThumbManager();
    // The loop below reads three entries, so a shorter queue has to stop the test here.
    ASSERT_EQ(manager->GetQueueCount(), 3u);
    for (std::uint32_t i = 0; i < 3; ++i) {
        auto* move = static_cast<CVoskMenuAnimationSliderRef*>(manager->GetQueuedAt(i));
        // The movements run 3 to 4, 4 to 5 and 5 to 6. Each starts from the position requested
        // before it; starting from the committed 3 would make the thumb jump back.
        EXPECT_EQ(move->GetFrom(), 3 + static_cast<int>(i));
        EXPECT_EQ(move->GetTo(), 4 + static_cast<int>(i));
    }
    // Three movements of 0.1 s take 0.3 s, and the 0.6 s given here leaves room for the commits.
    Step(slider, 0.05f, 12);
    EXPECT_EQ(slider->GetPosition().GetCommitted(), 6);
    EXPECT_NEAR(thumb->Last(), 6.0f / 30.0f, 1e-6f);

    // Set at once (a screen's set-up): the thumb holds the new frame.
    level->SetImmediate(true);
    slider->GetPosition().Set(8);
    // The position changes within the set, but the thumb gets its frame in the next update.
    Step(slider, 0.05f);
    EXPECT_NEAR(thumb->Last(), 8.0f / 30.0f, 1e-6f);
}

TEST_F(MenuValueControlsTest, ANegativeScrollTimeMovesInTheRangesOwnLength)
{
    Window({"SldVolume"});
    // -50 cannot be a duration, so the movement takes as long as its frames do at normal speed.
    CVoskMenuControlSlider* slider = Slider("Count=10\r\nScrollTime=-50\r\n");
    Step(slider, 0.05f);
    // One set is one movement over three frames, 0.1 s in all, and not three steps in a row.
    slider->GetPosition().Set(3);
    Step(slider, 1.0f / 30.0f, 5); // three frames at one frame per 1/30 s, then the commit
    EXPECT_EQ(slider->GetPosition().GetCommitted(), 3);
    // No movement is left running after the commit, and the thumb stays on the frame it reached.
    EXPECT_EQ(slider->GetThumbManager()->GetCurrent(), nullptr);
    EXPECT_NEAR(thumb->Last(), 3.0f / 30.0f, 1e-6f);
}

TEST_F(MenuValueControlsTest, SliderPointerPositionIsHeldToTheRangeAndTakesTheFocus)
{
    Window({"SldVolume", "BtnOther"});
    CVoskMenuControlSlider* slider = Slider("Count=10\r\nPosition=4\r\n");
    level->SetImmediate(true);
    struct Case {
        const char* text;
        int expected;
    };
    // The order of the cases matters. The first two expect the loaded 4 because nothing has moved
    // the slider yet; an Item entry means nothing to it. 40 is held to Count - 1 = 9 and -3 to 0.
    for (const Case& c : {Case{"", 4}, Case{"[Mouse]\r\nItem=2\r\n", 4}, Case{"[Mouse]\r\nPosition=7\r\n", 7},
                          Case{"[Mouse]\r\nPosition=40\r\n", 9}, Case{"[Mouse]\r\nPosition=-3\r\n", 0}}) {
        level->SetPointerText(VoskString(c.text));
        // The result is false for a press that moved the slider as well as for one that did not.
        EXPECT_FALSE(slider->OnPointerPressed(0, 0, 0));
        EXPECT_EQ(slider->GetPosition().GetRequested(), c.expected) << c.text;
        // The focus comes with the press itself, even when the text names no position.
        EXPECT_EQ(window->GetFocus(), slider);
    }
}

TEST_F(MenuValueControlsTest, SliderPassesUpAndDownToTheFocusAndOtherActionsToTheWindow)
{
    Window({"SldVolume", "SldOther"});
    CVoskMenuControlSlider* slider = Slider("Count=3\r\nNextDown=SldOther\r\n");
    auto* other = Make<CVoskMenuControlSlider>(sliderType, "SldOther", "[Properties]\r\nVisible=1\r\n");
    // The slider needs the focus first, so that the press can be seen to pass it on.
    slider->SetFocus(true);
    // Down is handled by moving the focus to the control named in NextDown, hence true.
    EXPECT_TRUE(slider->OnActionPressed(CVoskMenuControl::ACTION_DOWN, 0));
    EXPECT_EQ(window->GetFocus(), other);
    // Select is neither a step nor a move of the focus, and the window does not take it either.
    EXPECT_FALSE(slider->OnActionPressed(CVoskMenuControl::ACTION_SELECT, 0));
}

TEST_F(MenuValueControlsTest, ASliderRemovedByItsOwnChangeStopsCleanly)
{
    Window({"SldVolume"});
    CVoskMenuControlSlider* slider = Slider("Count=10\r\n");
    // The handler removes the slider while the slider's own update is still on the call stack, so
    // the code that raised the event must not touch the slider afterwards.
    slider->GetPosition().AddChangedEvent(CVoskMenuEvent::BindCallable(
        slider, [this](CVoskMenuControlSlider& s, CVoskMenuNode*) { level->RemoveGameObject(&s); }));
    // Tells when the slider is gone. The raw pointer may be used only while this still gives an
    // object, so the loop below asks before each step.
    CVoskGameObjectWeak handle(slider);
    Step(slider, 0.05f);
    slider->GetPosition().Set(1);
    // A second movement is already waiting when the first one commits, so the removal happens with
    // work left in the queue.
    slider->GetPosition().Set(2);
    for (int i = 0; i < 10 && handle.Get(); ++i)
        Step(slider, 0.05f);
    EXPECT_EQ(handle.Get(), nullptr);
}

TEST_F(MenuValueControlsTest, StateControlPlaysTheNumberedTransitionThenIdlesInTheNewNumber)
{
    Window({"StaLight"});
    // The animations are named by the bare state number, and a transition by its two numbers with
    // _TO_ between them.
    auto* state =
        Make<CVoskMenuControlState>(stateType, "StaLight",
                                    "[Properties]\r\nVisible=1\r\nCurrentState=2\r\nStateCount=6\r\n"
                                    "[Animations]\r\n2=0,0\r\n2_TO_5=10,20\r\n5=30,40\r\n");
    Step(state, 0.05f);
    VoskString name;
    state->GetCurrentStateName(name);
    EXPECT_STREQ(name.GetChars(), "2");
    state->GetCurrentState().Set(5);
    // 0.05 s is one and a half frames into the transition, about frame 11.5 of the range 10 to 20.
    Step(state, 0.05f);
    TimedNode* node = NodeOf(state);
    EXPECT_GT(node->Last(), 10.0f / 30.0f);
    EXPECT_LT(node->Last(), 20.0f / 30.0f);
    // Another 0.4 s passes the end of the ten-frame transition, so state 5 is committed and its
    // idle has begun.
    Step(state, 0.1f, 4);
    EXPECT_EQ(state->GetCurrentState().GetCommitted(), 5);
    // The name is read through this pointer next, so a null has to end the test here.
    ASSERT_NE(state->GetAnimationManager()->GetCurrentAnimation(), nullptr);
    EXPECT_STREQ(state->GetAnimationManager()->GetCurrentAnimation()->GetName().GetChars(), "5");
    // The idle's range starts at frame 30, so the node's time is at least 1.0; the small margin is
    // for rounding.
    EXPECT_GE(node->Last(), 30.0f / 30.0f - 1e-6f);
}

} // namespace
