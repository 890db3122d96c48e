// The window layer's cursor counter, instance lock, message queue and fixed
// window size.
#include "platform/window/PlatformWindow.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Whether another process could take the lock file now.
bool OtherProcessGetsLock(const std::string& path)
{
    // With -n, flock gives up at once when the lock is held, so the exit code is 0 only if the
    // lock was free. The lock it takes ends with the command, so asking does not keep the file
    // locked.
    return std::system(("flock -n '" + path + "' true").c_str()) == 0;
}

// Each hide takes one off the counter and each show adds one, and the call returns the new value,
// so two hides need two shows. Values are compared with the starting count rather than with a
// fixed number.
TEST(PlatformWindowTest, CursorShowCounter)
{
    const std::int32_t start = plat::GetCursorCounter();
    EXPECT_EQ(plat::ShowCursor(false), start - 1);
    EXPECT_EQ(plat::ShowCursor(false), start - 2);
    EXPECT_EQ(plat::ShowCursor(true), start - 1);
    EXPECT_EQ(plat::ShowCursor(true), start);
}

TEST(PlatformWindowTest, InstanceLockInTheRuntimeFolder)
{
    // mkdtemp replaces the X characters in place, so this has to be a writable array.
    char folder[] = "/tmp/korvu-lock-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    setenv("XDG_RUNTIME_DIR", folder, 1);
    EXPECT_TRUE(plat::AcquireInstanceLock("locktest"));
    // Asking again while holding the lock succeeds, and the single release below is enough to free
    // it after both calls.
    EXPECT_TRUE(plat::AcquireInstanceLock("locktest"));
    EXPECT_FALSE(OtherProcessGetsLock(std::string(folder) + "/locktest.lock"));
    plat::ReleaseInstanceLock();
    EXPECT_TRUE(OtherProcessGetsLock(std::string(folder) + "/locktest.lock"));
    // Cleared because the folder it names is deleted next.
    unsetenv("XDG_RUNTIME_DIR");
    std::system((std::string("rm -rf ") + folder).c_str());
}

// Message numbers in order of arrival. It is global because the window procedure is a plain
// function that cannot reach a test's local variables.
std::vector<std::uint32_t> g_seen;
// Window procedure for the test class: logs the message, then leaves it to the default handling.
// The exception is a create message whose lp is 1, answered with -1 to refuse the window; passing
// 1 as CreateWindow's last argument triggers it.
std::intptr_t Record(plat::Window w, std::uint32_t message, std::uintptr_t wp, std::intptr_t lp)
{
    g_seen.push_back(message);
    return message == plat::MSG_CREATE && lp == 1 ? -1 : plat::DefWindowProc(w, message, wp, lp);
}

TEST(PlatformWindowTest, ChildWindowsAndTheQueue)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_TRUE(plat::RegisterWindowClass("test class", &Record));
    g_seen.clear();
    plat::Window main = plat::CreateWindow("test class", "t", 0, 0, 0, 32, 24, nullptr, nullptr);
    ASSERT_NE(main, nullptr);
    plat::Window child =
        plat::CreateWindow("test class", nullptr, plat::STYLE_CHILD, 0, 0, 32, 24, main, nullptr);
    ASSERT_NE(child, nullptr);
    // A child has no device window of its own but shares its parent's.
    EXPECT_EQ(plat::GetDeviceWindow(child), plat::GetDeviceWindow(main));
    EXPECT_EQ(plat::GetParent(child), main);
    // The picture keeps the size the renderer was made for: the player cannot
    // resize a top-level window.
    EXPECT_EQ(
        SDL_GetWindowFlags(static_cast<SDL_Window*>(plat::GetDeviceWindow(main))) & SDL_WINDOW_RESIZABLE, 0u);
    // A refused creation gives no window.
    EXPECT_EQ(plat::CreateWindow("test class", nullptr, 0, 0, 0, 8, 8, nullptr, reinterpret_cast<void*>(1)),
              nullptr);
    EXPECT_EQ(plat::CreateWindow("no such class", nullptr, 0, 0, 0, 8, 8, nullptr, nullptr), nullptr);

    // Posted messages come back in order; a close destroys parent then child.
    plat::FlushMessages();
    // Creating the windows also went through Record, so the log is emptied to leave just the
    // messages posted below.
    g_seen.clear();
    EXPECT_TRUE(plat::PostMessage(main, 0x400, 1, 2));
    EXPECT_TRUE(plat::PostMessage(main, plat::MSG_CLOSE, 0, 0));
    plat::Message m;
    while (plat::PeekMessage(m))
        plat::DispatchMessage(m);
    // The default handling of the close destroys the window, which gives two destroy messages, one
    // for the parent and one for its child.
    EXPECT_EQ(g_seen,
              (std::vector<std::uint32_t>{0x400, plat::MSG_CLOSE, plat::MSG_DESTROY, plat::MSG_DESTROY}));
    EXPECT_FALSE(plat::IsWindow(main));
    EXPECT_FALSE(plat::IsWindow(child));
    EXPECT_FALSE(plat::PostMessage(main, 0x400, 0, 0));
    // The exit code travels in the quit message's wParam.
    plat::PostQuitMessage(3);
    ASSERT_TRUE(plat::PeekMessage(m));
    EXPECT_EQ(m.message, plat::MSG_QUIT);
    EXPECT_EQ(m.wParam, 3u);
    plat::CollectDestroyedWindows();
    plat::UnregisterWindowClass("test class");
}

} // namespace
