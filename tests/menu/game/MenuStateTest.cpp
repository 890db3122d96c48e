// Menu states: fresh standing windows on every start, background and
// navigation drawn under a finished window, the seven shared menu actions,
// and the renderer's accumulator around a window's draw.
#include "menu/game/MenuGameTestSupport.h"

#include "engine/render/NiClusterAccumulator.h"
#include "menu/game/WinBackground.h"
#include "menu/game/WinPopups.h"

#include <gtest/gtest.h>

namespace {

using namespace menugame_test;

class MenuStateTest : public MenuGameTest {
protected:
    void SetUp() override
    {
        MenuGameTest::SetUp();
        SaveStandingScenes();
        SaveMenuScene("ScrTest.nif", {Window("WinTest", {})});
        StartApp();
        menu = new CAppStateMenu(VoskString("Menu"), 0);
    }
    void TearDown() override
    {
        menu = nullptr;
        MenuGameTest::TearDown();
    }

    std::uint32_t LevelObjects() const { return LiveObjects(menu->GetMenuLevel()); }

    CVoskRCPtr<CAppStateMenu> menu;
};

TEST_F(MenuStateTest, EveryStartMakesFreshStandingWindows)
{
    menu->Start();
    CVoskRCPtr<CWinBackground> background(menu->GetBackgroundWindow());
    CVoskRCPtr<CWinNavigation> navigation(menu->GetNavigationWindow());
    ASSERT_TRUE(background.IsValid() && navigation.IsValid());
    Frames(menu.Get(), 2);
    EXPECT_EQ(background->GetWindowState(), CAppStateWindowBase::WINDOW_OPEN);
    EXPECT_EQ(navigation->GetWindowState(), CAppStateWindowBase::WINDOW_OPEN);
    const std::uint32_t objects = LevelObjects();
    ASSERT_GT(objects, 0u);
    menu->Stop();
    // The stop released them: only this test holds the first pair.
    EXPECT_EQ(background->GetRefCount(), 1);
    EXPECT_EQ(navigation->GetRefCount(), 1);
    EXPECT_FALSE(menu->GetBackgroundWindow());
    menu->Start();
    EXPECT_TRUE(menu->GetBackgroundWindow());
    EXPECT_NE(menu->GetBackgroundWindow(), background.Get());
    EXPECT_NE(menu->GetNavigationWindow(), navigation.Get());
    Frames(menu.Get(), 2);
    EXPECT_EQ(menu->GetBackgroundWindow()->GetWindowState(), CAppStateWindowBase::WINDOW_OPEN);
    // A window released by the stop no longer reaches its owner's level, and
    // its menu objects left the level with it: one set per start.
    background = nullptr;
    navigation = nullptr;
    EXPECT_EQ(LevelObjects(), objects);
    Frames(menu.Get(), 2);
    EXPECT_EQ(LevelObjects(), objects);
    menu->Stop();
}

TEST_F(MenuStateTest, FinishedWindowKeepsBackgroundAndNavigationDrawn)
{
    menu->Start();
    CVoskRCPtr<RecordingWindow> window(new RecordingWindow(menu.Get(), "ScrTest.nif"));
    menu->SetSubState(window.Get());
    Frames(menu.Get(), 2);
    renderer->draws = 0;
    Frame(menu.Get());
    EXPECT_EQ(renderer->draws, 3);
    window->Close();
    Frames(menu.Get(), 2);
    ASSERT_TRUE(window->IsFinished());
    renderer->draws = 0;
    Frame(menu.Get());
    EXPECT_EQ(renderer->draws, 2);
}

TEST_F(MenuStateTest, EveryMenuLevelSharesTheSevenActions)
{
    CVoskRCPtr<CAppMenuLevel> one(new CAppMenuLevel);
    CVoskRCPtr<CAppMenuLevel> two(new CAppMenuLevel);
    const std::int32_t ids[] = {1001, 1002, 1003, 1004, 1005, 3000, 3004};
    const char* names[] = {"MenuLeft",   "MenuRight", "MenuUp",   "MenuDown",
                           "MenuSelect", "MenuBack",  "MenuStart"};
    for (std::uint32_t i = 0; i < CAppMenuLevel::kActionCount; ++i) {
        ASSERT_TRUE(one->GetAction(i)) << i;
        EXPECT_EQ(one->GetAction(i), two->GetAction(i)) << i;
        EXPECT_EQ(one->GetAction(i), GetInputManager()->FindAction(ids[i])) << i;
        EXPECT_STREQ(one->GetAction(i)->GetName().GetChars(), names[i]);
    }
    EXPECT_FALSE(one->GetAction(CAppMenuLevel::kActionCount));
}

TEST_F(MenuStateTest, WindowDrawsWithTheMenuAccumulatorAndGivesBackTheOneInPlace)
{
    NiPointer<NiAccumulator> race = new NiAlphaAccumulator;
    renderer->SetAccumulator(race);
    menu->Start();
    EXPECT_EQ(menu->GetSavedAccumulator(), race.Get());
    CVoskRCPtr<RecordingWindow> window(new RecordingWindow(menu.Get(), "ScrTest.nif"));
    menu->SetSubState(window.Get());
    Frames(menu.Get(), 2);
    // Another accumulator put in place meanwhile (a race drawn under the
    // menu) is the one given back.
    NiPointer<NiAccumulator> other = new NiAlphaAccumulator;
    renderer->SetAccumulator(other);
    renderer->accumulators.clear();
    Frame(menu.Get());
    EXPECT_EQ(renderer->GetAccumulator(), other.Get());
    // Background, navigation and the window each drew with the menu's.
    ASSERT_EQ(renderer->accumulators.size(), 3u);
    for (NiAccumulator* used : renderer->accumulators)
        EXPECT_EQ(used, menu->GetMenuAccumulator());
    menu->Stop();
}

} // namespace
