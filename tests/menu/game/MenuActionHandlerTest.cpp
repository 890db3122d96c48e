// Menu action handlers: the keys of the seven menu actions reach an open
// window, a second window's handler leaves one binding per key, and a handler
// made without a keyboard binds nothing.
#include "menu/game/MenuGameTestSupport.h"

#include "app/input/VoskInputAction.h"
#include "menu/framework/VoskMenuControl.h"
#include "menu/game/AppMenuActionHandler.h"

#include <gtest/gtest.h>

namespace {

using namespace menugame_test;

// Runs scripted key states through a menu state and reads what arrives at a window that logs its
// hooks. The fixture writes an empty window scene before the application starts, then makes and
// starts one menu that the windows are hung on. Windows get their action handlers from that menu,
// and the handlers work on action objects shared through the input manager, so the bindings made
// by one handler are visible through another. The last test does without the fixture and installs
// a bare input manager of its own, which it must take out again before that local object dies.
class MenuActionHandlerTest : public MenuGameTest {
protected:
    void SetUp() override
    {
        MenuGameTest::SetUp();
        SaveMenuScene("ScrPlain.nif", {Window("WinPlain", {})});
        StartApp();
        menu = new CAppStateMenuBase(VoskString("Menu"), 0);
        menu->Start();
    }
    void TearDown() override
    {
        // The menu goes before the base class deletes the application; left to the member's
        // destructor, it would outlive it.
        menu = nullptr;
        MenuGameTest::TearDown();
    }

    CVoskRCPtr<CAppStateMenuBase> menu;
};

TEST_F(MenuActionHandlerTest, EachKeyGivesItsMenuAction)
{
    CVoskRCPtr<RecordingWindow> window(new RecordingWindow(menu.Get(), "ScrPlain.nif"));
    menu->SetSubState(window.Get());
    Frames(menu.Get(), 2);
    ASSERT_EQ(window->GetWindowState(), CAppStateWindowBase::WINDOW_OPEN);
    // Space, return and enter all mean select, and -1 marks a key that must reach the window as no
    // action at all.
    const struct {
        std::int32_t key;
        std::int32_t action;
    } cases[] = {
        {KEYB_SPACE, CVoskMenuControl::ACTION_SELECT}, {KEYB_RETURN, CVoskMenuControl::ACTION_SELECT},
        {KEYB_ENTER, CVoskMenuControl::ACTION_SELECT}, {KEYB_ESC, CVoskMenuControl::ACTION_BACK},
        {KEYB_HOME, CVoskMenuControl::ACTION_START},   {KEYB_LEFT, CVoskMenuControl::ACTION_LEFT},
        {KEYB_RIGHT, CVoskMenuControl::ACTION_RIGHT},  {KEYB_UP, CVoskMenuControl::ACTION_UP},
        {KEYB_DOWN, CVoskMenuControl::ACTION_DOWN},    {KEYB_A, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // Drops the "bind" and "show begin" entries of the opening, and later the previous key's
        // pair, so the exact comparison below sees one key.
        window->log.clear();
        // The key is held for one frame and let go in the next, giving the press and the release
        // an input update each.
        Key(c.key, true);
        Frame(menu.Get());
        Key(c.key, false);
        Frame(menu.Get());
        if (c.action < 0) {
            EXPECT_TRUE(window->log.empty());
            continue;
        }
        const std::vector<std::string> expected = {"pressed " + std::to_string(c.action),
                                                   "released " + std::to_string(c.action)};
        EXPECT_EQ(window->log, expected);
    }
}

TEST_F(MenuActionHandlerTest, TheLastHandlerLeavesOneBindingPerKey)
{
    CVoskRCPtr<RecordingWindow> first(new RecordingWindow(menu.Get(), "ScrPlain.nif"));
    CVoskRCPtr<RecordingWindow> second(new RecordingWindow(menu.Get(), "ScrPlain.nif"));
    first->Start();
    second->Start();
    auto* handler = static_cast<CAppMenuActionHandler*>(second->GetActionHandler());
    ASSERT_TRUE(handler);
    // Key counts by action index. Index 4 is select with its three keys; had the second start
    // added to the first one's bindings, it would hold 6 and the others 2.
    const std::uint32_t keys[CAppMenuActionHandler::kActionCount] = {1, 1, 1, 1, 3, 1, 1};
    for (std::uint32_t i = 0; i < CAppMenuActionHandler::kActionCount; ++i) {
        ASSERT_TRUE(handler->GetAction(i)) << i;
        EXPECT_EQ(handler->GetAction(i)->GetComboCount(), keys[i]) << i;
        // Both handlers drive the same action objects.
        EXPECT_EQ(handler->GetAction(i),
                  static_cast<CAppMenuActionHandler*>(first->GetActionHandler())->GetAction(i));
    }
    // The first window's stop leaves the keys as the second bound them.
    first->Stop();
    for (std::uint32_t i = 0; i < CAppMenuActionHandler::kActionCount; ++i)
        EXPECT_EQ(handler->GetAction(i)->GetComboCount(), keys[i]) << i;
}

TEST(MenuActionHandlerBareTest, WithoutKeyboardTheActionsStayUnbound)
{
    CVoskInputManager input;
    // Installed before the menu is made, because the menu level takes its actions from the current
    // input manager.
    SetInputManager(&input);
    {
        // The inner block releases menu, window and handler while their input manager is still
        // installed.
        CVoskRCPtr<CAppStateMenuBase> menu(new CAppStateMenuBase(VoskString("Menu"), 0));
        // A binding made earlier (of any device) is gone afterwards.
        CVoskBindedAction* select = menu->GetMenuLevel()->GetAction(4);
        ASSERT_TRUE(select);
        CVoskRCPtr<CVoskInputProperty> control(new CVoskInputProperty(0, nullptr));
        select->AddCombo(control.Get());
        CVoskRCPtr<RecordingWindow> window(new RecordingWindow(menu.Get(), "ScrNone.nif"));
        // The window is never started: making the handler must by itself clear the combo added to
        // select above.
        CVoskRCPtr<CAppMenuActionHandler> handler(new CAppMenuActionHandler(window.Get()));
        for (std::uint32_t i = 0; i < CAppMenuActionHandler::kActionCount; ++i) {
            ASSERT_TRUE(handler->GetAction(i)) << i;
            EXPECT_EQ(handler->GetAction(i)->GetComboCount(), 0u) << i;
        }
    }
    SetInputManager(nullptr);
}

} // namespace
