// Buttons, check boxes and options: the click after the press transition,
// releases by focus moves, cancels and refusals; toggles; option groups.
#include "menu/framework/MenuTestSupport.h"
#include "menu/framework/controls/VoskMenuControlButton.h"
#include "menu/framework/controls/VoskMenuControlCheckBox.h"
#include "menu/framework/controls/VoskMenuControlOption.h"

#include "app/input/VoskInputNames.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace menu_test;

// Drives buttons, check boxes and options through presses and releases and checks when clicks and
// value changes arrive. Window makes the fields and the window first, Make hangs controls under
// it, and Run updates the controls a test has listed; the removal tests run the level's own frame
// instead. These ranges, in frames at 30 per second, give the press a 1 s transition and the
// return another, so a check can fall before, between or after them. In immediate mode that wait
// is gone and the click comes within the action calls.
const char* const kPressAnimations = "[Animations]\r\nFocussed_TO_Pressed=0,30\r\nPressed=30,40\r\n"
                                     "Pressed_TO_Focussed=40,70\r\nFocussed=70,80\r\n";

class MenuButtonTest : public MenuFixture {
protected:
    MenuButtonTest()
    {
        for (CVoskMenuControlType* type : {buttonType, checkType, optionType})
            level->RegisterGameObjectType(type);
    }
    // The fields must be in the window type's list before MakeWindow, because the type hands them
    // over as it makes the window. The list is not emptied, so names from a second call would join
    // the earlier ones.
    void Window(const std::vector<const char*>& names)
    {
        auto* plain = static_cast<PlainWindowType*>(windowType);
        for (const char* name : names) {
            // Held by unique_ptr so that the address passed on stays the same when the vector
            // grows.
            fields.push_back(std::make_unique<CVoskMenuControlField>(VoskString(name)));
            plain->fields.push_back(fields.back().get());
        }
        window = MakeWindow("Win", "[Properties]\r\nVisible=1\r\n");
    }
    template <class T>
    T* Make(const char* name, CVoskMenuControlType* type, const std::string& lines = "",
            CVoskMenuControl* parent = nullptr)
    {
        // The extra lines continue the [Properties] section and must end with a line break, as the
        // animation heading follows directly. Window has to be called first, since its window is
        // the default parent. The cast is unchecked, so type must make a T.
        return static_cast<T*>(MakeControl(name, "[Properties]\r\nVisible=1\r\n" + lines + kPressAnimations,
                                           parent ? parent : window, type));
    }
    void CountClicks(CVoskMenuControlButton* button)
    {
        button->AddClickEvent(CVoskMenuEvent::BindCallable(
            button, [this](CVoskMenuControlButton&, CVoskMenuNode*) { ++clicks; }));
    }
    // Runs every control's update for seconds in frames of 0.1 s.
    void Run(float seconds)
    {
        // Adding 0.5 rounds to the nearest frame count before the cast drops the fraction: 0.5 s
        // gives 5.5 and so 5 frames. Controls not listed get no update here.
        for (int i = 0; i < static_cast<int>(seconds * 10.0f + 0.5f); ++i)
            for (CVoskMenuControl* control : controls)
                control->Update(Frame(level.Get(), 0.1f));
    }

    CVoskMenuControlType* buttonType = new CVoskMenuControlButtonType;
    CVoskMenuControlType* checkType = new CVoskMenuControlCheckBoxType;
    CVoskMenuControlType* optionType = new CVoskMenuControlOptionType;
    std::vector<std::unique_ptr<CVoskMenuControlField>> fields;
    std::vector<CVoskMenuControl*> controls;
    CVoskMenuWindow* window = nullptr;
    int clicks = 0;
};

TEST_F(MenuButtonTest, SelectPressAndReleaseClicksOnceAfterThePressTransition)
{
    Window({"BtnA"});
    auto* a = Make<CVoskMenuControlButton>("BtnA", buttonType);
    controls = {a};
    CountClicks(a);
    a->SetFocus(true);
    Run(0.5f);
    EXPECT_TRUE(a->OnActionPressed(CVoskMenuControl::ACTION_SELECT, 0));
    EXPECT_TRUE(a->OnActionReleased(CVoskMenuControl::ACTION_SELECT, 0));
    Run(0.5f); // Focussed_TO_Pressed (1 s) still playing
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(a->GetPressed().GetTarget());
    // Brings the time since the press to 1.5 s, past the 1 s press transition but short of the end
    // of the return, which takes another second. The click does not wait for the button to settle
    // back.
    Run(1.0f);
    EXPECT_EQ(clicks, 1);
    Run(2.0f);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(a->GetPressed().GetCommitted());
}

TEST_F(MenuButtonTest, MovingTheFocusAwayReleasesAndEscapeCancels)
{
    Window({"BtnA", "BtnB"});
    auto* a = Make<CVoskMenuControlButton>("BtnA", buttonType, "NextDown=BtnB\r\n");
    auto* b = Make<CVoskMenuControlButton>("BtnB", buttonType);
    controls = {a, b};
    CountClicks(a);
    a->SetFocus(true);
    a->OnActionPressed(CVoskMenuControl::ACTION_SELECT, 0);
    // Moving the focus away counts as a release, so the press still gives its click without any
    // released action.
    a->OnActionPressed(CVoskMenuControl::ACTION_DOWN, 0);
    EXPECT_EQ(window->GetFocus(), b);
    EXPECT_FALSE(a->GetPressed().GetRequested());
    Run(3.0f);
    EXPECT_EQ(clicks, 1);

    a->SetFocus(true);
    a->OnActionPressed(CVoskMenuControl::ACTION_SELECT, 0);
    Run(0.5f);
    // Escape comes before the release and drops the click, so the count stays at the 1 from the
    // first half.
    EXPECT_TRUE(a->HandleInputEvent(nullptr, KEYB_ESC, false));
    a->OnActionReleased(CVoskMenuControl::ACTION_SELECT, 0);
    Run(3.0f);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(a->IsClickPending());
}

TEST_F(MenuButtonTest, APressRefusedByAnUnusableParentFiresNothing)
{
    // The refusal must hold on both paths, the queued change and the one taken at once.
    for (bool immediate : {false, true}) {
        clicks = 0;
        Window({});
        level->SetImmediate(immediate);
        CVoskMenuControl* form =
            MakeControl("Frm", "[Properties]\r\nVisible=1\r\nEnabled=0\r\n", window, formType);
        auto* a = Make<CVoskMenuControlButton>("BtnA", buttonType, "", form);
        controls = {a};
        CountClicks(a);
        // Nothing in the button's own text disables it; the refusal comes from its form, loaded
        // with Enabled=0.
        a->SetPressed(true);
        Run(1.0f);
        EXPECT_FALSE(a->GetPressed().GetTarget()) << immediate;
        // Releasing a press that was refused must not count as the second half of a click.
        a->SetPressed(false);
        Run(2.0f);
        EXPECT_EQ(clicks, 0) << immediate;
    }
}

TEST_F(MenuButtonTest, ClickHandlersMayRemoveTheButton)
{
    Window({"BtnA"});
    level->SetImmediate(true);
    auto* a = Make<CVoskMenuControlButton>("BtnA", buttonType);
    CVoskGameObjectWeak weak(a);
    a->AddClickEvent(CVoskMenuEvent::BindCallable(
        a, [this](CVoskMenuControlButton& button, CVoskMenuNode*) { level->RemoveGameObject(&button); }));
    a->OnActionPressed(CVoskMenuControl::ACTION_SELECT, 0);
    // The handler removes the button while this call is still running, so a may not be used
    // afterwards and its end is read through weak.
    a->OnActionReleased(CVoskMenuControl::ACTION_SELECT, 0);
    EXPECT_EQ(weak.Get(), nullptr);

    // The same inside the level's frame (the button's animation update, run
    // from its window's walk of its children), beside a sibling that still
    // updates afterwards.
    level->SetImmediate(false);
    auto* b = Make<CVoskMenuControlButton>("BtnB", buttonType);
    auto* c = Make<CVoskMenuControlButton>("BtnC", buttonType);
    CVoskGameObjectWeak weakB(b);
    b->AddClickEvent(CVoskMenuEvent::BindCallable(
        b, [this](CVoskMenuControlButton& button, CVoskMenuNode*) { level->RemoveGameObject(&button); }));
    b->OnActionPressed(CVoskMenuControl::ACTION_SELECT, 0);
    b->OnActionReleased(CVoskMenuControl::ACTION_SELECT, 0);
    // The press needs 1 s, and the limit of 40 frames, or 4 s, ends the loop if the click never
    // comes. The weak reference is tested before each frame because b can vanish during any of
    // them.
    for (int i = 0; i < 40 && weakB.Get(); ++i)
        level->Update(Frame(level.Get(), 0.1f));
    EXPECT_EQ(weakB.Get(), nullptr);
    level->Update(Frame(level.Get(), 0.1f));
    EXPECT_EQ(c->GetUpdateStamp(), level->GetFrameCounter());
}

TEST_F(MenuButtonTest, ChangedHandlersMayRemoveTheirControlInTheLevelFrame)
{
    // Plain controls whose Enabled handlers remove them, at both ends of their
    // window's children, and one that removes the sibling walked after it as
    // well (the children are walked newest first).
    Window({});
    CVoskMenuControl* first = MakeControl("First", "[Properties]\r\nVisible=1\r\n", window);
    CVoskMenuControl* middle = MakeControl("Middle", "[Properties]\r\nVisible=1\r\n", window);
    CVoskMenuControl* last = MakeControl("Last", "[Properties]\r\nVisible=1\r\n", window);
    CVoskMenuControl* kept = MakeControl("Kept", "[Properties]\r\nVisible=1\r\n", window);
    std::vector<CVoskGameObjectWeak> removed{CVoskGameObjectWeak(first), CVoskGameObjectWeak(middle),
                                             CVoskGameObjectWeak(last)};
    CVoskGameObjectWeak weakKept(kept);
    auto removeSelf = [this](CVoskMenuControl& control, CVoskMenuNode*) {
        level->RemoveGameObject(&control);
    };
    first->GetEnabled().AddChangedEvent(CVoskMenuEvent::BindCallable(first, removeSelf));
    last->GetEnabled().AddChangedEvent(CVoskMenuEvent::BindCallable(last, removeSelf));
    // The walk goes Kept, Last, Middle, First, so this handler takes out its own control and the
    // one due next. First may already be gone, hence the weak look-up. The vector is captured by
    // reference and must outlive the handler.
    middle->GetEnabled().AddChangedEvent(
        CVoskMenuEvent::BindCallable(middle, [this, &removed](CVoskMenuControl& control, CVoskMenuNode*) {
            level->RemoveGameObject(&control);
            if (CVoskGameObject* other = removed[0].Get())
                level->RemoveGameObject(other);
        }));
    for (CVoskMenuControl* control : {first, middle, last})
        control->SetEnabled(false);
    for (int i = 0; i < 40 && (removed[0].Get() || removed[1].Get() || removed[2].Get()); ++i)
        level->Update(Frame(level.Get(), 0.1f));
    for (const CVoskGameObjectWeak& weak : removed)
        EXPECT_EQ(weak.Get(), nullptr);
    ASSERT_NE(weakKept.Get(), nullptr);
    level->Update(Frame(level.Get(), 0.1f));
    EXPECT_EQ(kept->GetUpdateStamp(), level->GetFrameCounter());
    EXPECT_EQ(window->GetFirstChild(), kept);
}

TEST_F(MenuButtonTest, CheckBoxTogglesAndImmediateModeSkipsTheTransition)
{
    Window({"ChkA"});
    auto* box = Make<CVoskMenuControlCheckBox>("ChkA", checkType);
    controls = {box};
    box->SetFocus(true);
    box->OnActionPressed(CVoskMenuControl::ACTION_SELECT, 0);
    // The toggle works from the requested value: the first press asks for true, and the second
    // sees that and asks for false before either has committed.
    box->OnActionPressed(CVoskMenuControl::ACTION_SELECT, 0);
    EXPECT_FALSE(box->GetChecked().GetRequested());
    Run(2.0f);
    EXPECT_FALSE(box->GetChecked().GetCommitted());

    level->SetImmediate(true);
    box->SetChecked(true);
    EXPECT_TRUE(box->GetChecked().GetCommitted());
    VoskString state;
    box->GetStateName(state, CVoskMenuControl::COMMITTED);
    EXPECT_STREQ(state.GetChars(), "Focussed_Checked");
    // Hiding replaces the whole state name: Invisible carries no check suffix, though the box was
    // checked just before.
    box->SetVisible(false);
    box->GetStateName(state, CVoskMenuControl::TARGET);
    EXPECT_STREQ(state.GetChars(), "Invisible");
}

TEST_F(MenuButtonTest, OptionsOfAGroupUncheckEachOther)
{
    Window({"Opt1", "Opt2", "Opt3", "OptOther"});
    auto* o1 = Make<CVoskMenuControlOption>("Opt1", optionType, "Group=2\r\nChecked=1\r\n");
    auto* o2 = Make<CVoskMenuControlOption>("Opt2", optionType, "Group=2\r\n");
    auto* o3 = Make<CVoskMenuControlOption>("Opt3", optionType, "Group=2\r\n");
    auto* other = Make<CVoskMenuControlOption>("OptOther", optionType, "Group=3\r\nChecked=1\r\n");
    controls = {o1, o2, o3, other};
    // Opt1 starts checked from its loaded text. Selecting Opt2 has to uncheck it, while OptOther,
    // in group 3, keeps its check.
    o2->OnActionPressed(CVoskMenuControl::ACTION_SELECT, 0);
    Run(1.0f);
    for (auto* o : {o1, o2, o3})
        EXPECT_EQ(o->GetChecked().GetCommitted(), o == o2) << o->GetName().GetChars();
    EXPECT_TRUE(other->GetChecked().GetCommitted());

    // Selecting the checked option unchecks and checks it again.
    int changes = 0;
    o2->GetChecked().AddChangedEvent(
        CVoskMenuEvent::BindCallable(o2, [&changes](CVoskMenuControlOption&, CVoskMenuNode*) { ++changes; }));
    // The value goes from true to false and back to true, so the handler runs twice though it ends
    // where it began.
    o2->OnActionPressed(CVoskMenuControl::ACTION_SELECT, 0);
    Run(1.0f);
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(o2->GetChecked().GetCommitted());
}

} // namespace
