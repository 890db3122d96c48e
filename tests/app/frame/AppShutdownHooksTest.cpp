// The application's shut-down hooks: the last added runs first, each once,
// and the application's shut-down runs them.
#include "app/frame/AppShutdownHooks.h"
#include "app/frame/Application.h"
#include "support/TempDirFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string s_order;

void HookA() { s_order += "a"; }
void HookB() { s_order += "b"; }
void HookC() { s_order += "c"; }
// Adds C while the hooks run.
void HookAddsC()
{
    s_order += "+";
    AddAppShutdownHook(&HookC);
}

class AppShutdownHooksTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        RunAppShutdownHooks(); // none left over from other tests
        s_order.clear();
    }
};

TEST_F(AppShutdownHooksTest, LastAddedRunsFirstAndOnlyOnce)
{
    AddAppShutdownHook(&HookA);
    AddAppShutdownHook(&HookB);
    AddAppShutdownHook(&HookA); // already there: keeps its place
    AddAppShutdownHook(&HookC);
    AddAppShutdownHook(nullptr);
    EXPECT_EQ(GetAppShutdownHookCount(), 3u);
    RunAppShutdownHooks();
    EXPECT_EQ(s_order, "cba");
    EXPECT_EQ(GetAppShutdownHookCount(), 0u);
    RunAppShutdownHooks();
    EXPECT_EQ(s_order, "cba") << "a second shut-down runs nothing";

    AddAppShutdownHook(&HookA);
    AddAppShutdownHook(&HookB);
    RemoveAppShutdownHook(&HookA);
    AddAppShutdownHook(&HookAddsC);
    RunAppShutdownHooks();
    EXPECT_EQ(s_order, "cba+cb") << "a hook added while they run runs too";
}

TEST_F(AppShutdownHooksTest, ApplicationShutdownRunsThem)
{
    {
        CApplication application(4, "Korvu04", "Korvu04", "Korvu04.ini");
        AddAppShutdownHook(&HookA);
        AddAppShutdownHook(&HookB);
        EXPECT_EQ(s_order, "");
    }
    EXPECT_EQ(s_order, "ba");
    EXPECT_EQ(GetAppShutdownHookCount(), 0u);
}

} // namespace
