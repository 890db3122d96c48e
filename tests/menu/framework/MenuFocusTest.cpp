// Window focus: moves along the controls' links, the first control, Tab,
// disabled and hidden controls, dead links, and the active-window list.
#include "menu/framework/MenuTestSupport.h"
#include "menu/framework/controls/VoskMenuControlButton.h"
#include "menu/framework/controls/VoskMenuControlCheckBox.h"

#include "app/input/VoskInputNames.h"
#include "engine/render/NiCamera.h"
#include "engine/scene/NiLight.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace menu_test;

class MenuFocusTest : public MenuFixture {
protected:
    MenuFocusTest() { level->RegisterGameObjectType(buttonType); }

    // A shown window with one field per name; the window gets "FirstControl"
    // when first is given.
    CVoskMenuWindow* Window(const std::vector<const char*>& names, const char* first = nullptr)
    {
        auto* plain = static_cast<PlainWindowType*>(windowType);
        for (const char* name : names) {
            fields.push_back(std::make_unique<CVoskMenuControlField>(VoskString(name)));
            plain->fields.push_back(fields.back().get());
        }
        std::string text = "[Properties]\r\nVisible=1\r\n";
        if (first)
            text += std::string("FirstControl=") + first + "\r\n";
        window = MakeWindow("Win", text);
        return window;
    }
    // A shown button in the window with the ini lines given.
    CVoskMenuControlButton* Button(const char* name, const std::string& lines = "",
                                   CVoskMenuControl* parent = nullptr)
    {
        return static_cast<CVoskMenuControlButton*>(
            MakeControl(name, "[Properties]\r\nVisible=1\r\n" + lines, parent ? parent : window, buttonType));
    }
    // Counts the window's focus events.
    void CountFocusEvents()
    {
        window->AddFocusEvent(CVoskMenuEvent::BindCallable(
            window, [this](CVoskMenuWindow&, CVoskMenuNode*) { ++focusEvents; }));
    }

    CVoskMenuControlType* buttonType = new CVoskMenuControlButtonType;
    std::vector<std::unique_ptr<CVoskMenuControlField>> fields;
    CVoskMenuWindow* window = nullptr;
    int focusEvents = 0;
};

TEST_F(MenuFocusTest, WithoutFocusTheFirstControlOrTheFirstFocusableFieldIsFocussed)
{
    Window({"BtnA", "BtnB"}, "BtnB");
    CVoskMenuControlButton* a = Button("BtnA");
    CVoskMenuControlButton* b = Button("BtnB");
    EXPECT_TRUE(window->OnActionPressed(CVoskMenuControl::ACTION_DOWN, 0));
    EXPECT_EQ(window->GetFocus(), b);
    EXPECT_TRUE(b->GetFocussed().GetRequested());

    // Disabling the focussed control leaves no focus; the next direction
    // goes to "FirstControl" again.
    b->SetEnabled(false);
    EXPECT_EQ(window->GetFocus(), nullptr);
    EXPECT_FALSE(b->GetFocussed().GetRequested());
    window->FocusNextUp();
    // A disabled "FirstControl": the focus stays empty, no other field tried.
    EXPECT_EQ(window->GetFocus(), nullptr);
    (void)a;
}

TEST_F(MenuFocusTest, WithoutFirstControlTheFirstFocusableInteractiveFieldInOrder)
{
    Window({"LblTitle", "BtnA", "BtnB"});
    MakeControl("LblTitle", "[Properties]\r\nVisible=1\r\n", window);
    CVoskMenuControlButton* a = Button("BtnA", "Enabled=0\r\n");
    CVoskMenuControlButton* b = Button("BtnB");
    window->FocusNextDown();
    EXPECT_EQ(window->GetFocus(), b);
    (void)a;
}

TEST_F(MenuFocusTest, MovesSkipUnfocusableControlsAndStopOnLoops)
{
    Window({"BtnA", "BtnB", "BtnC", "FrmHidden", "BtnD"});
    CVoskMenuControlButton* a = Button("BtnA", "NextDown=BtnB\r\nNextRight=BtnA\r\nTabPrev=BtnC\r\n");
    Button("BtnB", "NextDown=BtnC\r\nEnabled=0\r\n");
    CVoskMenuControlButton* c = Button("BtnC", "NextDown=BtnA\r\nNextUp=BtnD\r\nNextLeft=BtnB\r\n");
    // D lies in a hidden form: not focusable though itself visible.
    CVoskMenuControl* form = MakeControl("FrmHidden", "[Properties]\r\nVisible=0\r\n", window, formType);
    Button("BtnD", "NextUp=BtnC\r\n", form);
    a->SetFocus(true);
    CountFocusEvents();

    // A ring A, B (disabled), C: down from A reaches C.
    window->OnActionPressed(CVoskMenuControl::ACTION_DOWN, 0);
    EXPECT_EQ(window->GetFocus(), c);
    EXPECT_EQ(focusEvents, 1);
    // Up from C to D (hidden parent) and on to C itself: no move.
    window->FocusNextUp();
    EXPECT_EQ(window->GetFocus(), c);
    // Left from C to B (disabled), whose left link is empty: no move.
    window->FocusNextLeft();
    EXPECT_EQ(window->GetFocus(), c);
    EXPECT_EQ(focusEvents, 1);

    // A link to itself moves nothing and fires nothing.
    a->SetFocus(true);
    EXPECT_EQ(focusEvents, 2);
    window->FocusNextRight();
    EXPECT_EQ(window->GetFocus(), a);
    EXPECT_EQ(focusEvents, 2);

    // Tab with shift follows "TabPrev", through the control and the window.
    EXPECT_TRUE(a->HandleInputEvent(nullptr, KEYB_TAB, true));
    EXPECT_EQ(window->GetFocus(), c);
    EXPECT_TRUE(window->HandleInputEvent(nullptr, KEYB_TAB, false)); // no TabNext: stays
    EXPECT_EQ(window->GetFocus(), c);
    // Select reaching the window is not handled.
    EXPECT_FALSE(window->OnActionPressed(CVoskMenuControl::ACTION_SELECT, 0));
}

TEST_F(MenuFocusTest, SetFocusOnAnUnfocusableControlFiresNothing)
{
    Window({"BtnA", "BtnB"});
    CVoskMenuControlButton* a = Button("BtnA");
    CVoskMenuControlButton* b = Button("BtnB", "Visible=0\r\n");
    CountFocusEvents();
    a->SetFocus(true);
    b->SetFocus(true);
    EXPECT_EQ(window->GetFocus(), a);
    EXPECT_EQ(focusEvents, 1);
    a->SetFocus(true);
    EXPECT_EQ(focusEvents, 1);
}

TEST_F(MenuFocusTest, LinksToRemovedControlsAndARemovedFocusReadNull)
{
    Window({"BtnA", "BtnB"});
    CVoskMenuControlButton* a = Button("BtnA", "NextDown=BtnB\r\n");
    CVoskMenuControlButton* b = Button("BtnB");
    b->SetFocus(true);
    level->RemoveGameObject(b);
    EXPECT_EQ(window->GetFocus(), nullptr);
    a->SetFocus(true);
    window->FocusNextDown();
    EXPECT_EQ(window->GetFocus(), a);
    level->RemoveGameObject(a);
    window->FocusNextDown(); // no focus, no first control, no live field
    EXPECT_EQ(window->GetFocus(), nullptr);
}

TEST_F(MenuFocusTest, ShownWindowsAreListedOncePerShowAndLeaveWhenHidden)
{
    Window({});
    // Made shown: listed once.
    ASSERT_EQ(level->GetActiveWindowCount(), 1u);
    EXPECT_EQ(level->GetActiveWindowAt(0), window);
    window->OnNodeShown(true);
    EXPECT_EQ(level->GetActiveWindowCount(), 2u);
    window->SetVisible(false);
    window->Update(Frame(level.Get(), 0.1f));
    EXPECT_EQ(level->GetActiveWindowCount(), 1u);
    // A window removed while shown leaves the list; one deleted directly
    // reads null until the next show drops it.
    window->OnNodeShown(true);
    level->RemoveGameObject(window);
    EXPECT_EQ(level->GetActiveWindowCount(), 0u);
    CVoskMenuWindow* second = MakeWindow("Win2", "[Properties]\r\nVisible=1\r\n");
    CVoskMenuWindow* third = MakeWindow("Win3", "[Properties]\r\nVisible=1\r\n");
    ASSERT_EQ(level->GetActiveWindowCount(), 2u);
    CVoskObjectWithRefProp::Delete(second);
    EXPECT_EQ(level->GetActiveWindowAt(0), nullptr);
    third->OnNodeShown(true);
    ASSERT_EQ(level->GetActiveWindowCount(), 2u);
    EXPECT_EQ(level->GetActiveWindowAt(0), third);
    EXPECT_EQ(level->GetActiveWindowAt(1), third);
}

TEST_F(MenuFocusTest, LightsFollowTheWindowAndAWindowWithoutCameraDrawsNothing)
{
    auto* light = new NiPointLight;
    light->SetSwitch(false);
    TimedNode* node = MakeTimedNode("Win", "[Properties]\r\nVisible=1\r\n", root);
    node->AttachChild(light);
    window = static_cast<CVoskMenuWindow*>(
        windowType->CreateControl(node, nullptr, nullptr, VoskString("Win"), level.Get(), nullptr));
    EXPECT_TRUE(light->GetSwitch());
    EXPECT_EQ(window->GetCameras().GetCount(), 0u);
    window->UpdatePass(Frame(level.Get(), 0.1f), 0); // no camera: nothing drawn
    // A camera of the scene, anywhere under its root, is the window's.
    root->AttachChild(new NiCamera);
    window->CollectCameras(nullptr);
    EXPECT_EQ(window->GetCameras().GetCount(), 1u);
    window->UpdatePass(Frame(level.Get(), 0.1f), 0);
    level->SetImmediate(true);
    window->SetVisible(false);
    EXPECT_FALSE(light->GetSwitch());
    EXPECT_EQ(level->GetActiveWindowCount(), 0u);
}

} // namespace
