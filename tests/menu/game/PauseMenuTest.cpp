// The pause menu over a race: the game effects silenced while it runs and
// given back after, the volume carousels in tenths, restart and leave asked
// again by the yes/no question, the result it finishes with, and its windows
// made once however often the race pauses.
#include "menu/game/MenuGameTestSupport.h"

#include "app/SndFakeBackEnd.h"
#include "app/frame/AppGameServices.h"
#include "app/sound/AppSoundManager.h"
#include "gamedata/AppDataManager.h"
#include "menu/flow/AppRaceMenus.h"
#include "menu/framework/controls/VoskMenuControlLabel.h"
#include "menu/game/AppMenuCarousel.h"
#include "menu/game/AppStateMenuPause.h"
#include "menu/game/WinBackground.h"
#include "menu/game/WinPause.h"
#include "menu/game/WinPopups.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace menugame_test;

// Runs the pause menu on a scripted keyboard over a fake sound engine and checks what it leaves
// behind: group volumes, stored options and a result code. The fixture writes a pop-up scene whose
// focus links decide where the arrow keys lead, so the key sequences in the tests depend on that
// layout. A test usually pauses, taps keys, runs a few frames for windows to open or close, and
// then reads the state. Volumes go through the application's sound manager, which therefore has to
// outlive the pause menu.
std::string Focusable(const char* up, const char* down)
{
    std::string text = "[Properties]\r\nVisible=1\r\n";
    // A null neighbour writes no link, which makes the control an end of the focus chain in that
    // direction.
    if (up)
        text += std::string("NextUp=") + up + "\r\n";
    if (down)
        text += std::string("NextDown=") + down + "\r\n";
    return text;
}

class PauseMenuTest : public MenuGameTest {
protected:
    void SetUp() override
    {
        MenuGameTest::SetUp();
        SaveStandingScenes();
        SavePopupScenes();
        // The focus chain runs Resume, Restart, Exit, CrsMusic, CrsSound from top to bottom.
        // Eleven carousel items stand for the volumes 0.0 to 1.0 in tenths.
        SaveMenuScene("PupEndRace.nif",
                      {Window("WinPause",
                              {Control("ControlLabel", "LblExit"),
                               Control("ControlButton", "BtnResume", Focusable(nullptr, "BtnRestart")),
                               Control("ControlButton", "BtnRestart", Focusable("BtnResume", "BtnExit")),
                               Control("ControlButton", "BtnExit", Focusable("BtnRestart", "CrsMusic")),
                               Control("ControlCarousel", "CrsMusic",
                                       Focusable("BtnExit", "CrsSound") + "ItemCount=11\r\n"),
                               Control("ControlCarouselText", "CrsSound",
                                       Focusable("CrsMusic", nullptr) + "ItemCount=11\r\nLooping=0\r\n")})});
        // The factory is set before StartApp so that the application's data manager is the
        // CAppDataManager the tests cast to.
        SAppGameServices services;
        services.pfnCreateDataManager = []() -> CAppDataManagerBase* { return new CAppDataManager; };
        SetAppGameServices(services);
        engine = InstallFakeSndEngine({{"Confirm", "confirm"}, {"Focus", "focus"}, {"Denied", "denied"}});
        ASSERT_TRUE(engine);
        CVoskRCPtr<CVoskIniFile> groups(new CVoskIniFakeFile(
            "SoundGroups.ini",
            "[SndGroups]\nCount=8\nG0=SFX\nG1=MUSIC\nG2=WIND\nG3=GAMESOUND\nG4=TURBO\nG5=VOICES\n"
            "G6=GAMEFX\nG7=MUSIC_FADE\n"));
        engine->LoadSoundGroups(groups.Get());
        StartApp();
        data = dynamic_cast<CAppDataManager*>(app->GetDataManager());
        ASSERT_TRUE(data);
        pause = new CAppStateMenuPause;
    }
    void TearDown() override
    {
        // Destroying a running pause menu writes the effects volume back through the application's
        // sound manager, so it must go before the base class deletes the application.
        pause = nullptr;
        MenuGameTest::TearDown();
        // The sound engine is destroyed after the application whose sound manager uses it.
        CSndEngine::DestroyInstance();
        SetAppGameServices(SAppGameServices());
    }

    // Pauses and runs until the pop-up is open.
    void Pause()
    {
        pause->Start();
        Frames(pause.Get(), 3);
        ASSERT_EQ(PauseWindow()->GetWindowState(), CAppStateWindowBase::WINDOW_OPEN);
    }
    CWinPause* PauseWindow() const { return pause->GetPauseWindow(); }
    float Volume(std::int32_t group) const { return app->GetSoundManager().GetGroupVolume(group); }
    // Gives the carousel's committed item, or -1 when the field is missing or has no item
    // property, so a wrong name fails the comparison instead of crashing.
    std::int32_t Item(const char* field) const
    {
        CVoskMenuControlField* bound = PauseWindow()->GetMenuWindow()->FindControlField(field);
        CVoskMenuPropertyInt* item = bound ? AppCarouselItem(*bound) : nullptr;
        return item ? item->GetCommitted() : -1;
    }
    // Hides the base version so that tests name just the key; the frames go to the pause menu.
    void Tap(std::int32_t key) { MenuGameTest::Tap(pause.Get(), key); }

    CFakeSndEngine* engine = nullptr;
    CAppDataManager* data = nullptr;
    CVoskRCPtr<CAppStateMenuPause> pause;
};

TEST_F(PauseMenuTest, EffectsAreSilentWhilePausedAndGetTheirVolumeBack)
{
    // Two starting volumes show that the remembered value comes back: a restore to full volume
    // would pass with 1.0 and fail with 0.4.
    for (float before : {1.0f, 0.4f}) {
        SCOPED_TRACE(before);
        app->GetSoundManager().SetGroupVolume(APP_SOUND_GROUP_GAMEFX, before);
        Pause();
        EXPECT_EQ(data->GetMenuData().m_uiMenuContext, CAppStateMenuPause::kMenuContext);
        EXPECT_FLOAT_EQ(Volume(APP_SOUND_GROUP_GAMEFX), 0.0f);
        Tap(KEYB_RETURN); // "Resume" has the focus
        Frames(pause.Get(), 2);
        EXPECT_TRUE(pause->IsFinished());
        EXPECT_EQ(pause->GetResult(), CWinPause::RESULT_RESUME);
        pause->Stop();
        EXPECT_FLOAT_EQ(Volume(APP_SOUND_GROUP_GAMEFX), before);
    }
    // A pause menu that goes while paused gives the volume back; one never
    // started leaves it alone.
    Pause();
    // Drops the menu without a Stop, so its destruction has to do the restoring. The expected 0.4
    // is what the last round of the loop left.
    pause = nullptr;
    EXPECT_FLOAT_EQ(Volume(APP_SOUND_GROUP_GAMEFX), 0.4f);
    // A fresh value, so a never-started menu that wrote back some default would be noticed.
    app->GetSoundManager().SetGroupVolume(APP_SOUND_GROUP_GAMEFX, 0.7f);
    pause = new CAppStateMenuPause;
    pause = nullptr;
    EXPECT_FLOAT_EQ(Volume(APP_SOUND_GROUP_GAMEFX), 0.7f);
}

// Escape (back) resumes the race, as the cancel hint says.
TEST_F(PauseMenuTest, EscapeResumesAsTheBackHintSays)
{
    Pause();
    CWinNavigation* hints = pause->GetNavigationWindow();
    ASSERT_NE(hints, nullptr);
    auto* back = hints->GetCancelLabel().GetControlAs<CVoskMenuControlLabel>();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetTextId().GetRequested(), 1004);
    // With the focus on "Restart", a resume result can come from escape alone and not from the
    // focused button.
    Tap(KEYB_DOWN); // away from "Resume"
    Tap(KEYB_ESC);
    Frames(pause.Get(), 2);
    EXPECT_TRUE(pause->IsFinished());
    EXPECT_EQ(pause->GetResult(), CWinPause::RESULT_RESUME);
}

TEST_F(PauseMenuTest, PausingAgainReopensTheSameWindowWithoutLoading)
{
    Pause();
    CAppMenuWindow* window = PauseWindow()->GetMenuWindow();
    // Counted while the pop-up is open, to compare with the same moment of the second pause; a
    // reload would add objects or change the window's address.
    const std::uint32_t objects = LiveObjects(pause->GetMenuLevel());
    Tap(KEYB_RETURN);
    Frames(pause.Get(), 2);
    pause->Stop();
    Pause();
    EXPECT_EQ(PauseWindow()->GetMenuWindow(), window);
    EXPECT_EQ(LiveObjects(pause->GetMenuLevel()), objects);
    // Starting again must also clear the finished state left by the first resume.
    EXPECT_FALSE(pause->IsFinished());
}

TEST_F(PauseMenuTest, VolumeCarouselsShowAndStoreTenths)
{
    // A reference into the game data, so the checks below read what the carousels stored.
    CAppGameDataOptions& options = data->GetGameData().GetOptions();
    // Set before the pause because the pop-up takes its items from the options when it is shown.
    options.m_fMusicVolume = 0.75f;
    options.m_fEffectsVolume = 0.4f;
    Pause();
    // 0.75 is 7.5 tenths and rounds up to item 8. The option and the sound group keep 0.75 until
    // the player moves the carousel.
    EXPECT_EQ(Item("CrsMusic"), 8);
    EXPECT_EQ(Item("CrsSound"), 4);
    // Shown volumes are applied to the music and effects groups.
    EXPECT_FLOAT_EQ(Volume(APP_SOUND_GROUP_MUSIC), 0.75f);
    EXPECT_FLOAT_EQ(Volume(APP_SOUND_GROUP_SFX), 0.4f);
    // Four steps: Restart, Exit, CrsMusic, CrsSound.
    for (int i = 0; i < 4; ++i)
        Tap(KEYB_DOWN); // to "CrsSound"
    Tap(KEYB_LEFT);
    Frames(pause.Get(), 2);
    EXPECT_EQ(Item("CrsSound"), 3);
    // Compared exactly: the stored value must be the float 0.3f itself, not the result of
    // subtracting a tenth from 0.4f.
    EXPECT_EQ(options.m_fEffectsVolume, 0.3f);
    EXPECT_FLOAT_EQ(Volume(APP_SOUND_GROUP_SFX), 0.3f);
    // Back up to CrsMusic, where one step right goes from item 8 to 9 and so stores 0.9, not 0.75
    // plus a tenth.
    Tap(KEYB_UP);
    Tap(KEYB_RIGHT);
    Frames(pause.Get(), 2);
    EXPECT_EQ(options.m_fMusicVolume, 0.9f);
    EXPECT_FLOAT_EQ(Volume(APP_SOUND_GROUP_MUSIC), 0.9f);

    // Halves round up, so 0.05 gives 1, while 0.74 goes down to 7. Volumes outside 0 to 1 are held
    // at items 0 and 10, and a NaN gives 0.
    const struct {
        float volume;
        std::int32_t item;
    } cases[] = {{0.75f, 8}, {0.74f, 7}, {0.05f, 1}, {0.0f, 0},
                 {1.0f, 10}, {2.0f, 10}, {-1.0f, 0}, {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const auto& c : cases)
        EXPECT_EQ(AppTenthsToItem(c.volume), c.item) << c.volume;
    EXPECT_EQ(AppItemToTenths(3), 0.3f);
    // The way back is limited too: item 12 gives full volume, not 1.2.
    EXPECT_EQ(AppItemToTenths(12), 1.0f);
}

TEST_F(PauseMenuTest, RestartAndLeaveAreConfirmed)
{
    // Declining to leave returns to the pop-up, which then resumes.
    Pause();
    // Fetched once and read again after the second pause, which works because the pop-up's window
    // is kept between pauses.
    auto* exitLabel =
        PauseWindow()->GetMenuWindow()->FindControlField("LblExit")->GetControlAs<CVoskMenuControlLabel>();
    EXPECT_EQ(exitLabel->GetTextId().GetRequested(), 3103);
    Tap(KEYB_DOWN);
    Tap(KEYB_DOWN);
    Tap(KEYB_RETURN);
    Frames(pause.Get(), 2);
    CWinYesNo* question = pause->GetYesNoPopup();
    // The question runs as a sub-state of the pop-up, not of the pause menu, so declining it
    // returns there.
    ASSERT_EQ(PauseWindow()->GetSubState(), question);
    EXPECT_EQ(question->GetQuestionLabel()->GetTextId().GetRequested(), 3110);
    // The question opens with the focus on "No", so a hasty return does not leave the race.
    Tap(KEYB_RETURN); // "No"
    Frames(pause.Get(), 2);
    EXPECT_EQ(PauseWindow()->GetWindowState(), CAppStateWindowBase::WINDOW_OPEN);
    EXPECT_FALSE(pause->IsFinished());
    // The focus is still on BtnExit after the question, two steps below "Resume".
    Tap(KEYB_UP);
    Tap(KEYB_UP);
    Tap(KEYB_RETURN);
    Frames(pause.Get(), 2);
    EXPECT_TRUE(pause->IsFinished());
    EXPECT_EQ(pause->GetResult(), CWinPause::RESULT_RESUME);
    pause->Stop();

    // In a league race: restart confirmed with yes.
    data->GetGameRunSettings()->m_uiRunType = 2;
    Pause();
    EXPECT_EQ(exitLabel->GetTextId().GetRequested(), 3104);
    Tap(KEYB_DOWN);
    Tap(KEYB_RETURN);
    Frames(pause.Get(), 2);
    EXPECT_EQ(question->GetQuestionLabel()->GetTextId().GetRequested(), 3108);
    // "Yes" lies to the left of "No" and has to be chosen on purpose.
    Tap(KEYB_LEFT);
    Tap(KEYB_RETURN); // "Yes"
    Frames(pause.Get(), 4);
    EXPECT_TRUE(pause->IsFinished());
    EXPECT_EQ(pause->GetResult(), CWinPause::RESULT_RESTART);
}

TEST_F(PauseMenuTest, TheRaceMakesItThroughItsFactory)
{
    // Installs the maker that CreatePauseMenu calls, so the race code need not know the menu's
    // class.
    AppRegisterPauseMenu();
    // With loadNow the windows exist as soon as the menu is made; without it, creation leaves them
    // unmade.
    for (bool loadNow : {false, true}) {
        CVoskRCPtr<CAppState> made(CAppRaceMenus::CreatePauseMenu(1, loadNow, nullptr));
        auto* menu = dynamic_cast<CAppStateMenuPause*>(made.Get());
        ASSERT_TRUE(menu);
        EXPECT_EQ(menu->GetId(), 1u);
        EXPECT_EQ(menu->AreWindowsCreated(), loadNow);
        EXPECT_EQ(menu->GetPauseWindow() && menu->GetPauseWindow()->GetMenuWindow(), loadNow);
    }
    // The maker is held statically and would otherwise stay set for later tests.
    CAppRaceMenus::SetPauseMenuMaker(nullptr);
}

TEST_F(PauseMenuTest, AWindowClosedWithoutAChoiceLeavesThePauseWaiting)
{
    Pause();
    PauseWindow()->Close();
    Frames(pause.Get(), 3);
    EXPECT_TRUE(PauseWindow()->IsFinished());
    // Closing finishes the window with no result, and the pause menu finishes only on a real
    // choice, so the race is neither resumed nor left by accident.
    EXPECT_EQ(PauseWindow()->GetResultCode(), CWinPause::RESULT_NONE);
    EXPECT_FALSE(pause->IsFinished());
}

} // namespace
