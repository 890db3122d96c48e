// The device dialog window on the offscreen video driver, driven by injected
// keyboard and mouse events.
#include "platform/window/DeviceDialogWindow.h"

#include "platform/gfx/gl/GfxGL.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

class RecordingController : public devdlg::Controller {
public:
    RecordingController()
    {
        const char* labels[3] = {"Mode:", "Driver:", "Resolution:"};
        for (int i = 0; i < 3; ++i) {
            lists[i].label = labels[i];
            lists[i].items = {"first", "second", "third"};
            lists[i].selection = 0;
        }
    }
    void Describe(devdlg::View& view) override
    {
        view.title = "Select DX7 Display Device";
        for (int i = 0; i < 3; ++i)
            view.lists[i] = lists[i];
        view.checkText = "Use 24/32-bit ZBuffer if available";
        view.checked = checked;
    }
    void Select(int list, int item) override
    {
        log.push_back("select " + std::to_string(list) + " " + std::to_string(item));
        lists[list].selection = item;
    }
    bool Activate(int list, int item) override
    {
        log.push_back("activate " + std::to_string(list) + " " + std::to_string(item));
        return list == 1;
    }
    void SetCheck(bool on) override
    {
        log.push_back(on ? "check" : "uncheck");
        checked = on;
    }

    devdlg::ListView lists[3];
    bool checked = false;
    std::vector<std::string> log;
};

class DeviceDialogWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
#if defined(__SANITIZE_ADDRESS__)
        // The system driver behind the offscreen window's 2D renderer keeps
        // allocations of its own that the leak checker reports. Known and
        // open: the window tests run in the plain build only.
        GTEST_SKIP() << "the offscreen 2D renderer's driver allocations are reported as leaks";
#endif
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override
    {
        if (SDL_WasInit(SDL_INIT_EVENTS))
            SDL_QuitSubSystem(SDL_INIT_EVENTS);
    }

    static void Key(SDL_Keycode key, bool shift = false)
    {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = key;
        e.key.keysym.mod = shift ? KMOD_LSHIFT : KMOD_NONE;
        SDL_PushEvent(&e);
    }
    static void Click(int x, int y, int clicks = 1)
    {
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
        e.button.clicks = static_cast<Uint8>(clicks);
        SDL_PushEvent(&e);
    }
};

} // namespace

TEST_F(DeviceDialogWindowTest, KeyboardChoosesAndConfirms)
{
    EXPECT_FALSE(devdlg::HasDisplay());
    RecordingController controller;
    // From OK: Tab to Cancel, Tab to the mode list, Down; Tab to the driver
    // list, Down twice; Shift-Tab back and Up; Tab three times to the check
    // box, Space; Return confirms.
    Key(SDLK_TAB);
    Key(SDLK_TAB);
    Key(SDLK_DOWN);
    Key(SDLK_TAB);
    Key(SDLK_DOWN);
    Key(SDLK_DOWN);
    Key(SDLK_TAB, true);
    Key(SDLK_UP);
    Key(SDLK_TAB);
    Key(SDLK_TAB);
    Key(SDLK_TAB);
    Key(SDLK_SPACE);
    Key(SDLK_RETURN);
    EXPECT_EQ(devdlg::RunDialog(controller), devdlg::Outcome::Ok);
    EXPECT_EQ(controller.log,
              (std::vector<std::string>{"select 0 1", "select 1 1", "select 1 2", "select 0 0", "check"}));
}

TEST_F(DeviceDialogWindowTest, MouseOpensListsAndDoubleClickConfirms)
{
    RecordingController controller;
    // Open the resolution list and pick its third row; toggle the check box;
    // open the driver list and double-click its second row.
    Click(200, 100);
    Click(200, 96 + 22 + 2 * 20 + 5);
    Click(85, 140);
    Click(200, 60);
    Click(200, 52 + 22 + 20 + 5, 2);
    EXPECT_EQ(devdlg::RunDialog(controller), devdlg::Outcome::Ok);
    EXPECT_EQ(controller.log,
              (std::vector<std::string>{"select 2 2", "check", "select 1 1", "activate 1 1"}));

    // Escape and the Cancel button cancel.
    Key(SDLK_ESCAPE);
    EXPECT_EQ(devdlg::RunDialog(controller), devdlg::Outcome::Cancel);
    Click(250, 200);
    EXPECT_EQ(devdlg::RunDialog(controller), devdlg::Outcome::Cancel);
}

// The renderer is made right after the dialog closes, on the GL context that
// was current before it opened.
TEST_F(DeviceDialogWindowTest, LeavesTheGLContextCurrent)
{
    gfx::Window game = gfx::CreateGLWindow("game", 64, 48, false);
    ASSERT_NE(game, nullptr);
    SDL_GLContext before = SDL_GL_GetCurrentContext();
    ASSERT_NE(before, nullptr);
    RecordingController controller;
    Key(SDLK_RETURN);
    EXPECT_EQ(devdlg::RunDialog(controller), devdlg::Outcome::Ok);
    EXPECT_EQ(SDL_GL_GetCurrentContext(), before);
    gfx::DestroyGLWindow(game);
}
