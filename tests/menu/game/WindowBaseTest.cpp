// The window base: one scene load per window, the show, input and pop-up
// order of its hooks, the RunTime Settings against SetBackgroundElement, what
// a closed window draws, and a window whose scene file is missing.
#include "menu/game/MenuGameTestSupport.h"

#include "menu/framework/VoskMenuControl.h"
#include "menu/game/WinBackground.h"
#include "menu/game/WinPopups.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

namespace {

using namespace menugame_test;

// The RunTime Settings files the settings scenes name, one scene each.
const char* const kSettingsFiles[] = {"WithBorder.ini", "WithoutBorder.ini", "Disabled.ini", "Missing.ini",
                                      "../WithBorder.ini"};

class WindowBaseTest : public MenuGameTest {
protected:
    void SetUp() override
    {
        MenuGameTest::SetUp();
        SaveStandingScenes();
        SaveMenuScene("PupInfo.nif", {Window("WinInfo", {Control("ControlLabel", "LblInfo")})});
        SaveMenuScene(
            "PupYesNo.nif",
            {Window("WinYesNo", {Control("ControlButton", "BtnYes", "[Properties]\r\nVisible=1\r\n"),
                                 Control("ControlButton", "BtnNo", "[Properties]\r\nVisible=1\r\n"),
                                 Control("ControlLabel", "LblInfo")})});
        SaveMenuScene(
            "ScrTest.nif",
            {Window("WinTest", {Control("ControlButton", "BtnGo", "[Properties]\r\nVisible=1\r\n")})});
        SaveMenuScene("ScrNested.nif", {Window("WinNested", {Control("ControlForm", "FrmOuter", "",
                                                                     {Control("ControlButton", "BtnInner"),
                                                                      Control("Rotator", "RotInner")})})});
        for (std::size_t i = 0; i < std::size(kSettingsFiles); ++i)
            SaveMenuScene("ScrSet" + std::to_string(i) + ".nif", {Window("WinSet", {}, kSettingsFiles[i])});
        // The settings live in the window node's external menu ini; a file of
        // the same name beside the scenes is not the window's.
        WriteFile("data/MenuIni/WithBorder.ini", "[RunTime Settings]\r\nEnable=1\r\nBorderEnabled=0\r\n");
        WriteFile("data/MenuIni/WithoutBorder.ini",
                  "[RunTime Settings]\r\nEnable=1\r\nControllerEnabled=1\r\n");
        WriteFile("data/MenuIni/Disabled.ini", "[RunTime Settings]\r\nEnable=0\r\nBorderEnabled=0\r\n");
        WriteFile("data/menu/Disabled.ini", "[RunTime Settings]\r\nEnable=1\r\nBorderEnabled=0\r\n");
        WriteFile("Outside.nif", ReadFile("data/menu/ScrTest.nif"));
        StartApp();
        menu = new CAppStateMenu(VoskString("Menu"), 0);
        menu->Start();
        menu->CreatePopups();
    }
    void TearDown() override
    {
        menu = nullptr;
        MenuGameTest::TearDown();
    }

    // The test screen made current and run until it is open.
    CVoskRCPtr<RecordingWindow> OpenScreen(const char* scene = "ScrTest.nif")
    {
        CVoskRCPtr<RecordingWindow> window(new RecordingWindow(menu.Get(), scene));
        menu->SetSubState(window.Get());
        Frames(menu.Get(), 2);
        return window;
    }
    void Tap(std::int32_t key) { MenuGameTest::Tap(menu.Get(), key); }
    std::size_t Index(const RecordingWindow& window, const std::string& entry)
    {
        return static_cast<std::size_t>(std::find(window.log.begin(), window.log.end(), entry) -
                                        window.log.begin());
    }

    CVoskRCPtr<CAppStateMenu> menu;
};

TEST_F(WindowBaseTest, RestartedWindowLoadsItsSceneOnce)
{
    CVoskRCPtr<RecordingWindow> window = OpenScreen();
    ASSERT_EQ(window->GetWindowState(), CAppStateWindowBase::WINDOW_OPEN);
    const std::uint32_t objects = menu->GetMenuLevel()->GetObjectSlotCount();
    CAppMenuWindow* control = window->GetMenuWindow();
    menu->SetSubState(nullptr);
    menu->SetSubState(window.Get());
    Frames(menu.Get(), 2);
    EXPECT_EQ(window->scenesLoaded, 1);
    EXPECT_EQ(menu->GetMenuLevel()->GetObjectSlotCount(), objects);
    EXPECT_EQ(window->GetMenuWindow(), control);
    // Stopped while open, it shows itself again on the next start.
    EXPECT_EQ(window->GetWindowState(), CAppStateWindowBase::WINDOW_OPEN);
    EXPECT_EQ(std::count(window->log.begin(), window->log.end(), "show end"), 2);
}

TEST_F(WindowBaseTest, DestroyedWindowTakesItsMenuObjectsAlong)
{
    const std::uint32_t before = LiveObjects(menu->GetMenuLevel());
    CVoskRCPtr<RecordingWindow> window = OpenScreen("ScrNested.nif");
    ASSERT_EQ(window->GetWindowState(), CAppStateWindowBase::WINDOW_OPEN);
    // The window, the form, the button and the rotator.
    EXPECT_EQ(LiveObjects(menu->GetMenuLevel()), before + 4);
    menu->SetSubState(nullptr);
    window = nullptr;
    EXPECT_EQ(LiveObjects(menu->GetMenuLevel()), before);
    // The standing windows kept theirs and still run.
    Frames(menu.Get(), 2);
    EXPECT_EQ(menu->GetBackgroundWindow()->GetWindowState(), CAppStateWindowBase::WINDOW_OPEN);
}

// The window control is the menu level's; the window state only points at
// it. Taken from the level while the window is open, it is gone with the
// controls of its scene: the state reads no control and runs on, takes keys
// and ends without it.
TEST_F(WindowBaseTest, WindowControlTakenFromTheLevelIsGoneWithItsControlsAndTheStateRunsOn)
{
    const std::uint32_t before = LiveObjects(menu->GetMenuLevel());
    CVoskRCPtr<RecordingWindow> window = OpenScreen("ScrNested.nif");
    ASSERT_EQ(window->GetWindowState(), CAppStateWindowBase::WINDOW_OPEN);
    CAppMenuWindow* control = window->GetMenuWindow();
    ASSERT_NE(control, nullptr);
    CVoskGameObjectWeak weak(control);
    menu->GetMenuLevel()->RemoveGameObject(control);
    ASSERT_EQ(weak.Get(), nullptr) << "the state does not keep its window control";
    EXPECT_EQ(window->GetMenuWindow(), nullptr);
    // The form and the button inside it went with the window; the rotator,
    // a scene object of the state and no control, stays until the state ends.
    EXPECT_EQ(LiveObjects(menu->GetMenuLevel()), before + 1);
    Frames(menu.Get(), 2);
    Tap(KEYB_RETURN);
    Tap(KEYB_ESC);
    menu->SetSubState(nullptr);
    window = nullptr;
    EXPECT_EQ(LiveObjects(menu->GetMenuLevel()), before);
    Frames(menu.Get(), 2);
    EXPECT_EQ(menu->GetBackgroundWindow()->GetWindowState(), CAppStateWindowBase::WINDOW_OPEN);
}

TEST_F(WindowBaseTest, ShowGivesBackTheImmediateModeItFound)
{
    // The show's hooks run in immediate mode; the level's mode around them,
    // whichever it was, is the same after.
    CAppMenuLevel* level = menu->GetMenuLevel();
    for (const bool immediate : {false, true}) {
        SCOPED_TRACE(immediate);
        CVoskRCPtr<RecordingWindow> window(new RecordingWindow(menu.Get(), "ScrTest.nif"));
        window->LoadScene();
        window->Open();
        level->SetImmediate(immediate);
        Frames(menu.Get(), 2);
        EXPECT_TRUE(window->Logged("show begin"));
        EXPECT_TRUE(window->Logged("activate"));
        EXPECT_EQ(level->IsImmediate(), immediate);
        level->SetImmediate(false);
    }
}

TEST_F(WindowBaseTest, ShowRunsItsHooksInOrder)
{
    CVoskRCPtr<RecordingWindow> window = OpenScreen();
    const std::vector<std::string> expected = {"bind", "refresh", "show begin", "show end", "activate"};
    EXPECT_EQ(window->log, expected);
}

// A key pressed while the screen opens is kept for it: the screen takes
// the press once it is open, then the release, whether the key was let go
// before the screen opened or after.
TEST_F(WindowBaseTest, KeyPressedWhileTheScreenOpensIsKeptForIt)
{
    for (const bool heldUntilOpen : {true, false}) {
        SCOPED_TRACE(heldUntilOpen);
        CVoskRCPtr<RecordingWindow> window(new RecordingWindow(menu.Get(), "ScrTest.nif"));
        menu->SetSubState(window.Get());
        Key(KEYB_RETURN, true);
        Frame(menu.Get());
        ASSERT_EQ(window->GetWindowState(), CAppStateWindowBase::WINDOW_OPEN);
        EXPECT_TRUE(window->Presses().empty()) << "taken before the screen was open";
        if (!heldUntilOpen)
            Key(KEYB_RETURN, false);
        Frame(menu.Get());
        Key(KEYB_RETURN, false);
        Frames(menu.Get(), 2);
        EXPECT_EQ(window->Presses(), (std::vector<std::string>{"pressed 1005", "released 1005"}));
        menu->SetSubState(nullptr);
    }
}

// A press made while the screen shown takes no input (a loading screen, a
// message that goes by itself) goes to the next screen that does, once; only
// the first of several such presses is kept.
TEST_F(WindowBaseTest, PressWhileNoScreenTakesInputGoesToTheNextScreen)
{
    CVoskRCPtr<RecordingWindow> busy = OpenScreen();
    busy->takesInput = false;
    Tap(KEYB_RIGHT);
    Tap(KEYB_DOWN);
    EXPECT_TRUE(busy->Presses().empty());
    CVoskRCPtr<RecordingWindow> next(new RecordingWindow(menu.Get(), "ScrTest.nif"));
    menu->SetSubState(next.Get());
    Frames(menu.Get(), 3);
    EXPECT_EQ(next->Presses(), (std::vector<std::string>{"pressed 1002", "released 1002"}));
    // Nothing stays kept: the next press is the player's next.
    Tap(KEYB_UP);
    EXPECT_EQ(next->Presses(),
              (std::vector<std::string>{"pressed 1002", "released 1002", "pressed 1003", "released 1003"}));
}

// What keeps a press from reaching a later screen: something else ran in
// between (a video, no screen at all), or the player answered a screen that
// takes no kept press (a question about the saved game) with a press of
// their own; such a screen leaves the kept press to the screen after it.
TEST_F(WindowBaseTest, KeptPressIsDroppedWhenTheNextScreenIsNotTheFirstToTakeInput)
{
    enum Between {
        NO_SCREEN,
        ANSWERED_QUESTION,
        UNANSWERED_QUESTION
    };
    for (const Between between : {NO_SCREEN, ANSWERED_QUESTION, UNANSWERED_QUESTION}) {
        SCOPED_TRACE(between);
        CVoskRCPtr<RecordingWindow> busy = OpenScreen();
        busy->takesInput = false;
        Tap(KEYB_RIGHT);
        if (between == NO_SCREEN) {
            menu->SetSubState(nullptr);
            Frame(menu.Get());
        } else {
            CVoskRCPtr<RecordingWindow> question(new RecordingWindow(menu.Get(), "ScrTest.nif"));
            question->takesKeptPress = false;
            menu->SetSubState(question.Get());
            Frames(menu.Get(), 3);
            if (between == ANSWERED_QUESTION)
                Tap(KEYB_ESC);
            EXPECT_EQ(question->Presses(), between == ANSWERED_QUESTION
                                               ? (std::vector<std::string>{"pressed 3000", "released 3000"})
                                               : std::vector<std::string>{});
        }
        CVoskRCPtr<RecordingWindow> next(new RecordingWindow(menu.Get(), "ScrTest.nif"));
        menu->SetSubState(next.Get());
        Frames(menu.Get(), 3);
        EXPECT_EQ(next->Presses(), between == UNANSWERED_QUESTION
                                       ? (std::vector<std::string>{"pressed 1002", "released 1002"})
                                       : std::vector<std::string>{});
        menu->SetSubState(nullptr);
    }
}

// A key pressed on one screen and let go on the next is the first's: the
// next takes neither its press nor its release.
TEST_F(WindowBaseTest, ReleaseOfAKeyPressedOnTheScreenBeforeIsNotTaken)
{
    CVoskRCPtr<RecordingWindow> first = OpenScreen();
    Key(KEYB_RETURN, true);
    Frame(menu.Get());
    EXPECT_EQ(first->Presses(), (std::vector<std::string>{"pressed 1005"}));
    CVoskRCPtr<RecordingWindow> second(new RecordingWindow(menu.Get(), "ScrTest.nif"));
    menu->SetSubState(second.Get());
    Frames(menu.Get(), 3);
    ASSERT_EQ(second->GetWindowState(), CAppStateWindowBase::WINDOW_OPEN);
    Key(KEYB_RETURN, false);
    Frames(menu.Get(), 2);
    EXPECT_TRUE(second->Presses().empty());
}

TEST_F(WindowBaseTest, PopupFromShowEndStillShowsItself)
{
    CVoskRCPtr<RecordingWindow> window(new RecordingWindow(menu.Get(), "ScrTest.nif"));
    window->askOnShow = CAppStateWindowBase::POPUP_YES_NO;
    menu->SetSubState(window.Get());
    Frames(menu.Get(), 3);
    EXPECT_EQ(window->GetWindowState(), CAppStateWindowBase::WINDOW_POPUP);
    CWinYesNo* question = menu->GetYesNoPopup();
    ASSERT_EQ(window->GetSubState(), question);
    EXPECT_EQ(question->GetWindowState(), CAppStateWindowBase::WINDOW_OPEN);
    // The question takes the keys, not the window below: "No" has the focus.
    Tap(KEYB_RETURN);
    Frames(menu.Get(), 2);
    EXPECT_EQ(question->GetAnswer(), CWinYesNo::ANSWER_NO);
    EXPECT_FALSE(window->Logged("released 1005"));
    // The answer, then the refresh, then the window is open for input again.
    const std::size_t answer = Index(*window, "popup 3");
    ASSERT_LT(answer, window->log.size());
    ASSERT_LT(answer + 1, window->log.size());
    EXPECT_EQ(window->log[answer + 1], "refresh");
    EXPECT_EQ(window->GetWindowState(), CAppStateWindowBase::WINDOW_OPEN);
    Tap(KEYB_ESC);
    EXPECT_TRUE(window->Logged("released 3000"));
}

TEST_F(WindowBaseTest, PopupShownFromAnAnswerRuns)
{
    CVoskRCPtr<RecordingWindow> window(new RecordingWindow(menu.Get(), "ScrTest.nif"));
    window->askOnShow = CAppStateWindowBase::POPUP_YES_NO;
    window->askAgain = CAppStateWindowBase::POPUP_INFO;
    menu->SetSubState(window.Get());
    Frames(menu.Get(), 3);
    Tap(KEYB_RETURN); // "No"
    Frames(menu.Get(), 2);
    EXPECT_TRUE(window->Logged("popup 3"));
    EXPECT_EQ(window->GetWindowState(), CAppStateWindowBase::WINDOW_POPUP);
    ASSERT_EQ(window->GetSubState(), menu->GetInfoPopup());
    EXPECT_EQ(menu->GetInfoPopup()->GetWindowState(), CAppStateWindowBase::WINDOW_OPEN);
    Tap(KEYB_RETURN);
    Frames(menu.Get(), 2);
    EXPECT_TRUE(window->Logged("popup 1"));
    EXPECT_EQ(window->GetWindowState(), CAppStateWindowBase::WINDOW_OPEN);
}

TEST_F(WindowBaseTest, PopupOfUnknownKindAnswersZeroNextUpdate)
{
    CVoskRCPtr<RecordingWindow> window = OpenScreen();
    for (std::int32_t kind : {7, -1}) {
        window->log.clear();
        window->ShowPopup(kind, 1);
        EXPECT_EQ(window->GetWindowState(), CAppStateWindowBase::WINDOW_POPUP);
        EXPECT_TRUE(window->log.empty());
        Frame(menu.Get());
        const std::vector<std::string> expected = {"popup 0", "refresh"};
        EXPECT_EQ(window->log, expected) << kind;
        EXPECT_EQ(window->GetWindowState(), CAppStateWindowBase::WINDOW_OPEN);
    }
    // A menu state without pop-ups made answers the same.
    CVoskRCPtr<CAppStateMenuBase> bare(new CAppStateMenuBase(VoskString("Bare"), 0));
    CVoskRCPtr<RecordingWindow> lone(new RecordingWindow(bare.Get(), "ScrTest.nif"));
    bare->Start();
    bare->SetSubState(lone.Get());
    Frames(bare.Get(), 2);
    lone->ShowPopup(CAppStateWindowBase::POPUP_YES_NO, 1);
    Frame(bare.Get());
    EXPECT_TRUE(lone->Logged("popup 0"));
}

TEST_F(WindowBaseTest, RunTimeSettingsDecideTheirElements)
{
    // Whether each file's settings decide the border.
    const bool borderSet[] = {true, false, false, false, false};
    for (std::size_t i = 0; i < std::size(kSettingsFiles); ++i) {
        SCOPED_TRACE(kSettingsFiles[i]);
        CVoskRCPtr<RecordingWindow> window = OpenScreen(("ScrSet" + std::to_string(i) + ".nif").c_str());
        EXPECT_STREQ(window->GetSettingsIniName().GetChars(), kSettingsFiles[i]);
        CVoskMenuControl* border = menu->GetBackgroundWindow()->GetElement(CAppStateWindow::ELEMENT_BORDER);
        ASSERT_TRUE(border);
        EXPECT_EQ(window->IsElementSet(CAppStateWindow::ELEMENT_BORDER), borderSet[i]);
        window->SetBackgroundElement(CAppStateWindow::ELEMENT_BORDER, true);
        Frames(menu.Get(), 1);
        EXPECT_EQ(border->GetVisible().GetCommitted(), !borderSet[i]);
        window->SetBackgroundElement(CAppStateWindow::ELEMENT_BORDER, false);
        Frames(menu.Get(), 1);
        EXPECT_FALSE(border->GetVisible().GetCommitted());
        menu->SetSubState(nullptr);
    }
}

TEST_F(WindowBaseTest, ClosedWindowDrawsNothing)
{
    CVoskRCPtr<CAppStateMenuBase> bare(new CAppStateMenuBase(VoskString("Bare"), 0));
    bare->Start();
    CVoskRCPtr<RecordingWindow> window(new RecordingWindow(bare.Get(), "ScrTest.nif"));
    window->LoadScene();
    ASSERT_TRUE(window->GetMenuWindow());
    renderer->draws = 0;
    window->Render(0);
    EXPECT_EQ(renderer->draws, 0);
    bare->SetSubState(window.Get());
    Frames(bare.Get(), 2);
    EXPECT_GT(renderer->draws, 0);
    // Closed with a pop-up of its own asked for: neither draws.
    window->Close();
    Frames(bare.Get(), 2);
    ASSERT_TRUE(window->IsFinished());
    renderer->draws = 0;
    window->SetFinished(false);
    window->Render(0);
    EXPECT_EQ(renderer->draws, 0);
}

TEST_F(WindowBaseTest, WindowWithoutItsSceneRunsAndFinishesWithItsResult)
{
    CVoskRCPtr<RecordingWindow> window = OpenScreen("ScrNoSuchScreen.nif");
    ASSERT_TRUE(window->GetMenuWindow());
    EXPECT_EQ(window->GetWindowState(), CAppStateWindowBase::WINDOW_OPEN);
    Tap(KEYB_HOME);
    EXPECT_TRUE(window->Logged("released 3004"));
    window->SetResult(7);
    window->Close();
    Frames(menu.Get(), 2);
    EXPECT_TRUE(window->IsFinished());
    EXPECT_EQ(window->GetResult(), 7u);
    EXPECT_TRUE(window->Logged("hide end"));
}

TEST_F(WindowBaseTest, SceneNamesLeavingTheDataFoldersAreRefused)
{
    for (const char* name :
         {"../../Outside.nif", "/etc/passwd", "\\Outside.nif", "c:Outside.nif", "file:Outside.nif"}) {
        SCOPED_TRACE(name);
        CVoskRCPtr<RecordingWindow> window = OpenScreen(name);
        // A bare window: nothing of the file was read.
        ASSERT_TRUE(window->GetMenuWindow());
        EXPECT_FALSE(window->GetScene().GetRoot()->FindByName("WinTest"));
        menu->SetSubState(nullptr);
    }
}

} // namespace
