// The title screen (timing out, select with its start sound, a sound that
// does not end), the language choice with its speed unit, and the yes/no
// question's sounds.
#include "menu/game/MenuGameTestSupport.h"

#include "app/SndFakeBackEnd.h"
#include "app/frame/AppGameServices.h"
#include "foundation/VoskCompare.h"
#include "foundation/VoskIniFile.h"
#include "gamedata/AppDataManager.h"
#include "menu/game/WinPopups.h"
#include "menu/game/WinSelectLanguage.h"
#include "menu/game/WinSplash.h"

#include <gtest/gtest.h>

namespace {

using namespace menugame_test;

// Drives the title screen, the language choice and the yes/no question inside a real menu state,
// against a fake sound engine whose sources count their plays. SetUp writes scenes and settings,
// registers the data manager's factory and installs the sound engine before StartApp, and builds
// the menu last. The tests move time on with frames of chosen length, press keys through Tap, and
// compare results and play counts. A fake sound goes on playing until a test stops it, which is
// how the waits for a sound are tried.
class ScreensTest : public MenuGameTest {
protected:
    void SetUp() override
    {
        MenuGameTest::SetUp();
        SaveStandingScenes();
        SavePopupScenes();
        SaveMenuScene("ScrSplashScreen.nif",
                      {Window("WinSplash", {Control("ControlLabel", "LblPressStart")})});
        // The two buttons are linked to each other and have no neighbour on the outer side, so a
        // press to the right on "Deutsch" leaves the focus where it is.
        SaveMenuScene("ScrSelectLanguage.nif",
                      {Window("WinSelectLanguage", {Control("ControlButton", "BtnEnglish",
                                                            "[Properties]\r\nVisible=1\r\n"
                                                            "NextRight=BtnDeutsch\r\n"),
                                                    Control("ControlButton", "BtnDeutsch",
                                                            "[Properties]\r\nVisible=1\r\n"
                                                            "NextLeft=BtnEnglish\r\n")})});
        SaveMenuScene("ScrTest.nif", {Window("WinTest", {})});
        WriteFile("Korvu04.ini", "[SplashScreen]\r\nWaitTime=30\r\nFadeTime=1\r\n");
        SAppGameServices services;
        // The cast to CAppDataManager below holds only if the application made its data manager
        // with this factory, so it is registered before StartApp.
        services.pfnCreateDataManager = []() -> CAppDataManagerBase* { return new CAppDataManager; };
        SetAppGameServices(services);
        engine = InstallFakeSndEngine({{"Start", "start"}, {"Confirm", "confirm"}, {"Denied", "denied"}});
        ASSERT_TRUE(engine);
        StartApp();
        data = dynamic_cast<CAppDataManager*>(app->GetDataManager());
        ASSERT_TRUE(data);
        menu = new CAppStateMenu(VoskString("Menu"), 0);
        menu->Start();
        menu->CreatePopups();
    }
    void TearDown() override
    {
        // The menu and its windows are let go while the sound engine still exists; the engine is
        // destroyed after the base class is done.
        menu = nullptr;
        MenuGameTest::TearDown();
        CSndEngine::DestroyInstance();
        SetAppGameServices(SAppGameServices());
    }

    // The plays of the sound type's sources so far.
    int Plays(const char* type) const
    {
        // Adds up all 2D sources of the type, as one type may have several. Sources without a type
        // are passed over, and the cast relies on the engine being the fake one.
        int plays = 0;
        for (CSndSource* source : engine->GetSources2D())
            if (source->GetType() && VoskCompareText(source->GetType()->GetName().GetChars(), type, 0) == 0)
                plays += static_cast<CFakeSndSource*>(source)->plays;
        return plays;
    }
    // The window state is checked with EXPECT, since gtest's ASSERT macros cannot be used in a
    // function that returns a value. The returned reference keeps the splash alive after the menu
    // has dropped it as its sub-state.
    CVoskRCPtr<CWinSplash> OpenSplash()
    {
        CVoskRCPtr<CWinSplash> splash(new CWinSplash(menu.Get()));
        menu->SetSubState(splash.Get());
        Frames(menu.Get(), 2);
        EXPECT_EQ(splash->GetWindowState(), CAppStateWindowBase::WINDOW_OPEN);
        return splash;
    }
    void Tap(std::int32_t key) { MenuGameTest::Tap(menu.Get(), key); }

    CFakeSndEngine* engine = nullptr;
    CAppDataManager* data = nullptr;
    CVoskRCPtr<CAppStateMenu> menu;
};

TEST_F(ScreensTest, SplashTimesOutAndASelectDuringTheFadeStillStarts)
{
    CVoskRCPtr<CWinSplash> splash = OpenSplash();
    EXPECT_EQ(splash->GetWaitTime(), 30.0f);
    EXPECT_EQ(splash->GetFadeTime(), 1.0f);
    // Its first update was at the start (0.02 s) and it waits 30 s from there.
    Frame(menu.Get(), 29.9f);
    EXPECT_EQ(splash->GetResult(), CWinSplash::RESULT_WAITING);
    // The frame before ended 29.92 s after the first update, still inside the 30 s; this one ends
    // at 30.12 s, past them.
    Frame(menu.Get(), 0.2f);
    EXPECT_EQ(splash->GetResult(), CWinSplash::RESULT_TIMED_OUT);
    EXPECT_TRUE(splash->GetFade().IsRunning());
    // The fade lasts 1 s, so the key comes while it is still running, and the result must change
    // from timed out to start.
    Frame(menu.Get(), 0.1f);
    Tap(KEYB_RETURN);
    EXPECT_EQ(splash->GetResult(), CWinSplash::RESULT_START);
    EXPECT_EQ(Plays("Start"), 1);
    // It waits for the start sound, not for the fade.
    Frames(menu.Get(), 60);
    // 60 frames of 0.02 s are 1.2 s, longer than the 1 s fade, so by now the sound alone can be
    // holding the screen.
    EXPECT_FALSE(splash->IsFinished());
    ASSERT_TRUE(splash->GetStartSound());
    static_cast<CFakeSndSource*>(splash->GetStartSound())->playing = false;
    Frames(menu.Get(), 3);
    EXPECT_TRUE(splash->IsFinished());
    EXPECT_EQ(splash->GetResult(), CWinSplash::RESULT_START);
}

// The wait counts from the first update and runs out only once the time is
// past its end: shown at 100 s with frames 0.25 s apart, the screen still
// waits at 100 s + the wait and times out a frame later.
TEST_F(ScreensTest, SplashTimesOutOnceTheTimeIsPastItsWait)
{
    for (const float wait : {30.0f, 10.0f}) {
        SCOPED_TRACE(wait);
        CVoskIniSection* section = app->GetMainSettings()->GetSection("SplashScreen");
        ASSERT_TRUE(section && section->FindEntry("WaitTime"));
        // The entry is changed before the splash is made, because the wait is already set when the
        // constructor returns.
        section->FindEntry("WaitTime")->SetValue(VoskString::Format("%g", wait));
        CVoskRCPtr<CWinSplash> splash(new CWinSplash(menu.Get()));
        EXPECT_EQ(splash->GetWaitTime(), wait);
        // The first frame of 0.25 s lands exactly on 100 s. The second round sets the clock back
        // to the same start.
        time = 99.75f;
        menu->SetSubState(splash.Get());
        // Steps of 0.25 add up exactly in a float, so the loop ends right on the limit: at 130 s
        // for a wait of 30, at 110 s for a wait of 10. With steps such as 0.1 the equality below
        // could fail by rounding.
        while (time < 100.0f + wait) {
            Frame(menu.Get(), 0.25f);
            ASSERT_EQ(splash->GetResult(), CWinSplash::RESULT_WAITING) << "at " << time;
        }
        EXPECT_EQ(time, 100.0f + wait);
        // 0.25 s past the limit. Being exactly on it, as in the last pass of the loop, still
        // counts as waiting.
        Frame(menu.Get(), 0.25f);
        EXPECT_EQ(splash->GetResult(), CWinSplash::RESULT_TIMED_OUT);
        menu->SetSubState(nullptr);
    }
}

TEST_F(ScreensTest, SplashPlaysStartOnceAndNeverWaitsForEver)
{
    // A sound that does not end (looping or stuck) holds the screen only
    // for the longest wait.
    CVoskRCPtr<CWinSplash> splash = OpenSplash();
    Tap(KEYB_RETURN);
    // A second press while the screen waits must not play the sound again.
    Tap(KEYB_RETURN);
    EXPECT_EQ(Plays("Start"), 1);
    // This stops half a second short of the longest wait and the next frame goes half a second
    // beyond it, which leaves room for the short frames Tap runs.
    Frame(menu.Get(), CWinSplash::kMaxStartSoundWait - 0.5f);
    EXPECT_FALSE(splash->IsFinished());
    Frame(menu.Get(), 1.0f);
    Frames(menu.Get(), 2);
    EXPECT_TRUE(splash->IsFinished());
    EXPECT_EQ(splash->GetResult(), CWinSplash::RESULT_START);
    // The splash is detached and released before its sound engine is destroyed, as it hands out
    // one of that engine's sources.
    menu->SetSubState(nullptr);
    splash = nullptr;

    // Without the sound type the screen closes at once.
    CSndEngine::DestroyInstance();
    // This engine is installed without any sound types, so "Start" is not found and there is
    // nothing to wait for.
    engine = InstallFakeSndEngine();
    splash = OpenSplash();
    Tap(KEYB_RETURN);
    Frames(menu.Get(), 2);
    EXPECT_TRUE(splash->IsFinished());
    EXPECT_EQ(splash->GetResult(), CWinSplash::RESULT_START);
}

TEST_F(ScreensTest, LanguageChoiceSetsTheLanguageAndSpeedUnit)
{
    const struct {
        std::int32_t key; // focus starts on "Deutsch"
        std::uint32_t language;
        std::uint32_t miles;
    } cases[] = {{KEYB_LEFT, CAppDataManager::LANGUAGE_ENGLISH, 1},
                 {KEYB_RIGHT, CAppDataManager::LANGUAGE_GERMAN, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        // French and 7 are results that neither case expects, so a screen that set nothing would
        // be noticed.
        data->SetLanguage(CAppDataManager::LANGUAGE_FRENCH);
        data->SetMilesFlag(7);
        CVoskRCPtr<CWinSelectLanguage> screen(new CWinSelectLanguage(menu.Get()));
        menu->SetSubState(screen.Get());
        // Its controls are bound in German.
        EXPECT_EQ(data->GetLanguage(), CAppDataManager::LANGUAGE_GERMAN);
        Frames(menu.Get(), 2);
        Tap(c.key);
        Tap(KEYB_RETURN);
        Frames(menu.Get(), 2);
        EXPECT_TRUE(screen->IsFinished());
        EXPECT_EQ(data->GetLanguage(), c.language);
        EXPECT_EQ(data->GetMilesFlag(), c.miles);
        // The plays add up over the cases: one after the first, two after the second. The address
        // comparison is true for the first row.
        EXPECT_EQ(Plays("Confirm"), &c == cases ? 1 : 2);
        menu->SetSubState(nullptr);
    }
}

TEST_F(ScreensTest, YesNoOpensOnNoAndEachAnswerHasItsSound)
{
    CVoskRCPtr<RecordingWindow> window(new RecordingWindow(menu.Get(), "ScrTest.nif"));
    // The window asks by itself when it is shown, so no ShowPopup call is needed for the first
    // question.
    window->askOnShow = CAppStateWindowBase::POPUP_YES_NO;
    menu->SetSubState(window.Get());
    Frames(menu.Get(), 3);
    // No arrow key comes first, so this takes the button the question opens on. The window then
    // logs answer 3 for "No"; "Yes" further down is logged as 2.
    Tap(KEYB_RETURN);
    Frames(menu.Get(), 2);
    EXPECT_TRUE(window->Logged("popup 3"));
    EXPECT_EQ(Plays("Denied"), 1);
    EXPECT_EQ(Plays("Confirm"), 0);
    window->ShowPopup(CAppStateWindowBase::POPUP_YES_NO, 5);
    Frames(menu.Get(), 2);
    Tap(KEYB_LEFT);
    Tap(KEYB_RETURN);
    Frames(menu.Get(), 2);
    EXPECT_TRUE(window->Logged("popup 2"));
    EXPECT_EQ(menu->GetYesNoPopup()->GetAnswer(), CWinYesNo::ANSWER_YES);
    // The counts run on through the whole test: one "Denied" from the first question, one
    // "Confirm" from this one.
    EXPECT_EQ(Plays("Confirm"), 1);
    EXPECT_EQ(Plays("Denied"), 1);
    // Escape answers no, with "Yes" focussed too.
    window->ShowPopup(CAppStateWindowBase::POPUP_YES_NO, 5);
    Frames(menu.Get(), 2);
    Tap(KEYB_LEFT);
    Tap(KEYB_ESC);
    Frames(menu.Get(), 2);
    // Read from the pop-up and not from the window's log, where "popup 3" already stands from the
    // first question.
    EXPECT_EQ(menu->GetYesNoPopup()->GetAnswer(), CWinYesNo::ANSWER_NO);
    EXPECT_EQ(Plays("Denied"), 2);
}

} // namespace
