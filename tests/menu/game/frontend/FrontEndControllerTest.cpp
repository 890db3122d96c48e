// The front end's menu state: it loads, opens the main menu and walks the
// screen graph by each finished screen's result (stand-in screens report the
// results of the windows that live elsewhere), sets up the race at the end
// of a walk, refuses a race it cannot set up with a message on the main
// menu, plays a film without background or navigation and gives the music
// its volumes back after it.
#include "menu/game/MenuGameTestSupport.h"

#include "app/SndFakeBackEnd.h"
#include "app/frame/AppGameServices.h"
#include "app/sound/AppSoundManager.h"
#include "foundation/VoskIniFile.h"
#include "gamedata/AppDataManager.h"
#include "gamedata/GameDataTestTables.h"
#include "gamedata/GameRunSettings.h"
#include "gamedata/LeagueData.h"
#include "menu/framework/controls/VoskMenuControlLabel.h"
#include "menu/game/AppCheats.h"
#include "menu/game/afterrace/WinChampionship.h"
#include "menu/game/afterrace/WinHighscore.h"
#include "menu/game/frontend/AppStateMenuInitialize.h"
#include "menu/game/frontend/WinControllerPC.h"
#include "menu/game/frontend/WinCredits.h"
#include "menu/game/frontend/WinDisplay.h"
#include "menu/game/frontend/WinLoadMenu.h"
#include "menu/game/frontend/WinMain.h"
#include "menu/game/frontend/WinMediaView.h"
#include "menu/game/frontend/WinRacerSetup.h"
#include "menu/game/frontend/WinSelectCar.h"
#include "menu/game/frontend/WinSelectMedia.h"
#include "menu/game/frontend/WinSelectRole.h"
#include "menu/game/frontend/WinSelectTrack.h"
#include "menu/game/frontend/WinSound.h"
#include "platform/support/AviWriter.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace menugame_test;
using Front = CAppStateMenuInitialize;

// A screen of another window class: a bare window that closes with the
// result it is given.
class StandInScreen : public CAppStateWindow {
public:
    explicit StandInScreen(CAppStateMenuBase* owner)
        : CAppStateWindow(owner, VoskString("WinStandIn"), VoskString("ScrMissing.nif"))
    {
    }
    void Finish(std::uint32_t result)
    {
        SetResult(result);
        Close();
    }
    int starts = 0;
    int stops = 0;
    void OnShowBegin() override { ++starts; }
    void OnStop() override
    {
        ++stops;
        CAppStateWindow::OnStop();
    }
};

class FrontEndControllerTest : public MenuGameTest {
protected:
    void SetUp() override
    {
        MenuGameTest::SetUp();
        SaveStandingScenes();
        SaveMenuScene("PupInfo.nif", {Window("WinInfo", {Control("ControlLabel", "LblInfo")})});
        SaveMenuScene("PupYesNo.nif", {Window("WinYesNo", {Control("ControlLabel", "LblInfo")})});
        SaveMenuScene("ScrMainMenu.nif",
                      {Window("WinMain", {Control("ControlCarouselText", "CrsSinglePlayer",
                                                  "[Properties]\r\nVisible=1\r\nItemCount=4\r\n")})});
        SaveMenuScene("ScrChampionship.nif",
                      {Window("WinChampionship", {Control("ControlButton", "BtnChampionship1",
                                                          "[Properties]\r\nVisible=1\r\n")})});
        SaveMenuScene("ScrSelectCar.nif",
                      {Window("WinSelectCar", {Control("ControlLabel", "LblSelectCarTitle")})});
        SaveMenuScene(
            "ScrLeague.nif",
            {Window("WinLeague", {Control("ControlButton", "BtnLeague1", "[Properties]\r\nVisible=1\r\n")})});
        WriteGameDataTableFiles(
            [this](const std::string& name, const std::string& text) { WriteFile(name, text); });
        WriteFile("Korvu04.ini", "[QuickRaceGroup]\ngroup0=4,1,5\n");
        // A cast and a series entry for the media screens' walk.
        WriteFile("data/Common/ThumbnailPicture.ini",
                  "[ThumbnailPicture]\nThumbnailPictureCount=1\n[ThumbnailPicture0]\nId=1\nTitleID=5\n");
        WriteFile("data/Common/Media.ini",
                  "[Media]\nMediaCount=1\n[Media0]\nId=1\nMovieIds=2,1\nCastIds=1\nSeriesIds=1\n");
        std::filesystem::create_directories(Dir() / "data/video");
        ASSERT_TRUE(WriteTestAvi((Dir() / "data/video/film.avi").string(), 16, 12, 10, {0xFF0000, 0x00FF00}));
        SAppGameServices services;
        services.pfnCreateDataManager = []() -> CAppDataManagerBase* { return new CAppDataManager; };
        SetAppGameServices(services);
        engine = InstallFakeSndEngine({{"Confirm", "confirm"}, {"menutrack", "music"}});
        ASSERT_TRUE(engine);
        CVoskRCPtr<CVoskIniFile> groups(new CVoskIniFakeFile(
            "SoundGroups.ini", "[SndGroups]\nCount=8\nG0=SFX\nG1=MUSIC\nG2=WIND\nG3=GAMESOUND\nG4=TURBO\n"
                               "G5=VOICES\nG6=GAMEFX\nG7=MUSIC_FADE\n"));
        engine->LoadSoundGroups(groups.Get());
        StartApp();
        data = dynamic_cast<CAppDataManager*>(app->GetDataManager());
        ASSERT_TRUE(data);
        data->Init();
        Quick().m_uiTrackIndex = 0;
        Quick().m_uiCarIndex1 = 0;
        front = new Front;
        front->SetRaceSeed(5);
    }
    void TearDown() override
    {
        front = nullptr;
        MenuGameTest::TearDown();
        CSndEngine::DestroyInstance();
        SetAppGameServices(SAppGameServices());
    }
    CAppGameDataQuickRace& Quick() { return data->GetGameData().GetQuickRace(); }

    // Runs the loading screen to its end (a stage a frame) and one frame
    // more, so the screen it leads to is open.
    void RunLoading()
    {
        for (int i = 0; i < 200 && front->GetScreen() == Front::SCREEN_LOADING; ++i)
            Frame(front.Get());
        ASSERT_NE(front->GetScreen(), Front::SCREEN_LOADING);
        Frame(front.Get());
    }
    // Starts the front end with stand-ins for the windows of the slots (the
    // loading screen makes the others).
    void Start(std::initializer_list<std::int32_t> slots)
    {
        front->Start();
        for (std::int32_t slot : slots) {
            StandInScreen* screen = new StandInScreen(front.Get());
            front->SetWindow(slot, screen);
        }
        RunLoading();
        Frames(front.Get(), 2);
    }
    StandInScreen* StandIn(std::int32_t slot) const
    {
        return dynamic_cast<StandInScreen*>(front->GetWindow(slot));
    }
    // Finishes the current screen's stand-in with the result and runs until
    // the next screen shows.
    void Answer(std::int32_t slot, std::uint32_t result)
    {
        StandInScreen* screen = StandIn(slot);
        ASSERT_TRUE(screen) << slot;
        ASSERT_EQ(front->GetSubState(), screen)
            << "slot " << slot << " not current on screen " << front->GetScreen();
        screen->Finish(result);
        Frames(front.Get(), 4);
    }

    CAppDataManager* data = nullptr;
    CSndEngine* engine = nullptr;
    CVoskRCPtr<Front> front;
};

TEST_F(FrontEndControllerTest, LoadsThenOpensTheMainMenuWithTheCheatInput)
{
    front->Start();
    EXPECT_EQ(data->GetMenuData().m_uiMenuContext, Front::kMenuContext);
    EXPECT_TRUE(dynamic_cast<CAppMenuActionHandlerCheat*>(front->GetActionHandler()));
    RunLoading();
    EXPECT_EQ(front->GetScreen(), Front::SCREEN_MAIN);
    ASSERT_TRUE(dynamic_cast<CWinMain*>(front->GetWindow(Front::WINDOW_MAIN)));
    EXPECT_EQ(front->GetSubState(), front->GetWindow(Front::WINDOW_MAIN));
    EXPECT_TRUE(front->GetInfoPopup());
    // The loading screen made every screen's window.
    EXPECT_TRUE(dynamic_cast<CWinLoadMenu*>(front->GetWindow(Front::WINDOW_LOAD_MENU)));
    for (std::int32_t slot = 0; slot < Front::kWindowSlots; ++slot)
        EXPECT_TRUE(front->GetWindow(slot)) << slot;
    EXPECT_TRUE(dynamic_cast<CWinCredits*>(front->GetWindow(Front::WINDOW_CREDITS)));
    EXPECT_TRUE(dynamic_cast<CWinRacerSetup*>(front->GetWindow(Front::WINDOW_RACER_SETUP)));
    EXPECT_TRUE(dynamic_cast<CWinSelectCar*>(front->GetWindow(Front::WINDOW_SELECT_CAR)));
    EXPECT_TRUE(dynamic_cast<CWinSelectRole*>(front->GetWindow(Front::WINDOW_SELECT_ROLE)));
    EXPECT_TRUE(dynamic_cast<CWinSelectTrack*>(front->GetWindow(Front::WINDOW_SELECT_TRACK)));
    front->Stop();
    EXPECT_FALSE(front->GetActionHandler());
    EXPECT_FALSE(front->GetWindow(Front::WINDOW_MAIN));
}

TEST_F(FrontEndControllerTest, AfterRaceChoiceOpensLeagueOrChampionship)
{
    const std::pair<std::uint32_t, std::int32_t> cases[] = {{4, Front::SCREEN_LEAGUE},
                                                            {5, Front::SCREEN_CHAMPIONSHIP},
                                                            {2, Front::SCREEN_MAIN},
                                                            {0, Front::SCREEN_MAIN}};
    for (const auto& [choice, screen] : cases) {
        data->SetAfterRaceChoice(choice);
        front = new Front;
        front->Start();
        RunLoading();
        EXPECT_EQ(front->GetScreen(), screen) << choice;
        front->Stop();
    }
}

// The car screen is given its title, player and vehicle category before
// each visit, whichever screen of the graph opens it.
TEST_F(FrontEndControllerTest, CarScreenGetsTheSettingsOfItsVisit)
{
    Start({Front::WINDOW_MAIN, Front::WINDOW_SELECT_TRACK});
    auto* car = dynamic_cast<CWinSelectCar*>(front->GetWindow(Front::WINDOW_SELECT_CAR));
    ASSERT_TRUE(car);
    ASSERT_TRUE(car->GetTitleLabel());

    // The duel: player 1's car of any category, then back to the track.
    Answer(Front::WINDOW_MAIN, 5);
    Answer(Front::WINDOW_SELECT_TRACK, 1);
    ASSERT_EQ(front->GetScreen(), Front::SCREEN_DUEL_CAR_1);
    EXPECT_EQ(front->GetSubState(), car);
    EXPECT_EQ(car->GetPlayer(), 0);
    EXPECT_EQ(car->GetVehicleCategory(), CWinSelectCar::CATEGORY_ANY);
    EXPECT_EQ(car->GetTitleLabel()->GetTextId().GetRequested(), 2706);
    Tap(front.Get(), KEYB_ESC);
    Frames(front.Get(), 4);
    EXPECT_EQ(front->GetScreen(), Front::SCREEN_DUEL_TRACK);

    // The police chase for two: the second player drives the other side.
    const struct {
        std::uint32_t first;
        std::int32_t second;
    } sides[] = {{3, CWinSelectCar::CATEGORY_FUGITIVE}, {4, CWinSelectCar::CATEGORY_POLICE}};
    for (const auto& side : sides) {
        Quick().m_uiRole = side.first;
        front->SetScreen(Front::SCREEN_CHASE_CAR_1);
        EXPECT_EQ(car->GetPlayer(), 0);
        EXPECT_EQ(car->GetVehicleCategory(), static_cast<std::int32_t>(side.first));
        front->SetScreen(Front::SCREEN_CHASE_CAR_2);
        EXPECT_EQ(car->GetPlayer(), 1);
        EXPECT_EQ(car->GetVehicleCategory(), side.second);
        EXPECT_EQ(car->GetTitleLabel()->GetTextId().GetRequested(), 2707);
    }
}

// Setting the shown screen again does not restart its finished window; a
// result that leads nowhere opens the main menu again.
TEST_F(FrontEndControllerTest, SameScreenIsKeptAndUnlistedResultsGoBack)
{
    Start({Front::WINDOW_MAIN, Front::WINDOW_SELECT_TRACK});
    StandInScreen* main = StandIn(Front::WINDOW_MAIN);
    ASSERT_EQ(front->GetSubState(), main);
    const int starts = main->starts;
    front->SetScreen(Front::SCREEN_MAIN);
    EXPECT_EQ(main->starts, starts);

    Answer(Front::WINDOW_MAIN, 1);
    EXPECT_EQ(front->GetScreen(), Front::SCREEN_TRACK);
    Answer(Front::WINDOW_SELECT_TRACK, 9);
    EXPECT_EQ(front->GetScreen(), Front::SCREEN_MAIN);
    Answer(Front::WINDOW_MAIN, 99);
    EXPECT_EQ(front->GetScreen(), Front::SCREEN_MAIN);
    EXPECT_EQ(front->GetSubState(), main);
    EXPECT_EQ(main->GetWindowState(), CAppStateWindowBase::WINDOW_OPEN);
}

// Main-menu result 4 keeps the quick race's vehicle category, 1 and 3 reset
// it; from the track screen a chase gives the car screen the police cars.
TEST_F(FrontEndControllerTest, VehicleCategoryFollowsTheChoices)
{
    Start({Front::WINDOW_MAIN, Front::WINDOW_SELECT_TRACK});
    const struct {
        std::uint32_t result, playMode, category;
    } cases[] = {{4, 0, 4}, {1, 0, 0}, {3, 1, 0}, {4, 3, 3}};
    for (const auto& c : cases) {
        Quick().m_uiRole = 4;
        Quick().m_uiPlayMode = c.playMode;
        Answer(Front::WINDOW_MAIN, c.result);
        EXPECT_EQ(front->GetScreen(), Front::SCREEN_TRACK);
        EXPECT_EQ(Quick().m_uiRole, c.result == 4 ? 4u : 0u) << c.result;
        Answer(Front::WINDOW_SELECT_TRACK, 1);
        EXPECT_EQ(front->GetScreen(), Front::SCREEN_CAR);
        EXPECT_EQ(front->GetCarScreenSettings().m_uiVehicleCategory, c.playMode == 3 ? 3u : 0u);
        EXPECT_EQ(front->GetCarScreenSettings().m_iTitleTextId, 2701);
        front->SetScreen(Front::SCREEN_MAIN);
    }
}

TEST_F(FrontEndControllerTest, QuickRaceWalkSetsUpTheRace)
{
    Start({Front::WINDOW_MAIN, Front::WINDOW_SELECT_TRACK, Front::WINDOW_SELECT_CAR,
           Front::WINDOW_RACER_SETUP});
    Answer(Front::WINDOW_MAIN, 1);
    Answer(Front::WINDOW_SELECT_TRACK, 1);
    Answer(Front::WINDOW_SELECT_CAR, 2); // back to the track
    EXPECT_EQ(front->GetScreen(), Front::SCREEN_TRACK);
    Answer(Front::WINDOW_SELECT_TRACK, 1);
    Answer(Front::WINDOW_SELECT_CAR, 1);
    EXPECT_EQ(front->GetScreen(), Front::SCREEN_RACER_SETUP);
    Answer(Front::WINDOW_RACER_SETUP, 1);
    EXPECT_TRUE(front->IsFinished());
    EXPECT_EQ(front->GetResult(), 1u);
    const CAppLeagueData& league = data->GetLeagueData();
    EXPECT_EQ(league.GetRacerCount(), 4u);
    const CGameRunSettings& run = *data->GetGameRunSettings();
    EXPECT_EQ(run.m_iTrackId, 1);
    EXPECT_EQ(run.GetPlayerInfos().GetSize(), 4u);
    ASSERT_TRUE(run.FindPlayerInfo(1));
    EXPECT_EQ(run.FindPlayerInfo(1)->m_uiCarId, 1u);
}

// A chase whose fugitive list is empty is refused: the main menu opens again
// and tells why; the front end does not finish.
TEST_F(FrontEndControllerTest, RefusedRaceReturnsToTheMainMenuWithAMessage)
{
    Start({Front::WINDOW_MAIN, Front::WINDOW_SELECT_TRACK, Front::WINDOW_SELECT_CAR,
           Front::WINDOW_RACER_SETUP});
    Quick().m_uiPlayMode = 3;
    Answer(Front::WINDOW_MAIN, 4);
    Answer(Front::WINDOW_SELECT_TRACK, 1);
    Answer(Front::WINDOW_SELECT_CAR, 1);
    Answer(Front::WINDOW_RACER_SETUP, 1);
    EXPECT_FALSE(front->IsFinished());
    EXPECT_EQ(front->GetScreen(), Front::SCREEN_MAIN);
    EXPECT_EQ(front->GetPendingMessage(), Front::kRaceRefusedText);
    EXPECT_EQ(data->GetLeagueData().GetRaceCount(), 0u);
}

// The end has no window: the finished main menu is stopped and let go.
TEST_F(FrontEndControllerTest, ExitFinishesWithResultTwo)
{
    Start({Front::WINDOW_MAIN});
    StandInScreen* main = StandIn(Front::WINDOW_MAIN);
    Answer(Front::WINDOW_MAIN, CWinMain::RESULT_EXIT);
    EXPECT_TRUE(front->IsFinished());
    EXPECT_EQ(front->GetResult(), 2u);
    EXPECT_EQ(front->GetScreen(), Front::SCREEN_DONE);
    EXPECT_EQ(front->GetSubState(), nullptr);
    EXPECT_EQ(main->stops, 1);
}

// The film is drawn alone, with music and effects silent; after it the
// volumes come from the options, not from before the film.
TEST_F(FrontEndControllerTest, FilmPlaysAloneAndGivesTheOptionsVolumesBack)
{
    Start({Front::WINDOW_MAIN, Front::WINDOW_SELECT_MEDIA});
    CAppSoundManager& sound = app->GetSoundManager();
    sound.SetGroupVolume(APP_SOUND_GROUP_MUSIC, 0.9f);
    data->GetGameData().GetOptions().m_fMusicVolume = 0.3f;
    data->GetGameData().GetOptions().m_fEffectsVolume = 0.6f;
    data->GetMenuData().m_kFilmPath = VoskString("data/video/film.avi");

    int before = renderer->draws;
    Frame(front.Get());
    EXPECT_GT(renderer->draws, before); // background, navigation, main menu

    front->SetScreen(Front::SCREEN_VIDEO);
    EXPECT_EQ(sound.GetGroupVolume(APP_SOUND_GROUP_MUSIC), 0.0f);
    EXPECT_EQ(sound.GetGroupVolume(APP_SOUND_GROUP_SFX), 0.0f);
    before = renderer->draws;
    Frame(front.Get());
    EXPECT_EQ(front->GetScreen(), Front::SCREEN_VIDEO);
    EXPECT_EQ(renderer->draws, before);

    for (int i = 0; i < 100 && front->GetScreen() == Front::SCREEN_VIDEO; ++i)
        Frame(front.Get());
    EXPECT_EQ(front->GetScreen(), Front::SCREEN_FILMS);
    EXPECT_FLOAT_EQ(sound.GetGroupVolume(APP_SOUND_GROUP_MUSIC), 0.3f);
    EXPECT_FLOAT_EQ(sound.GetGroupVolume(APP_SOUND_GROUP_SFX), 0.6f);
}

// The championship and league selection lead into the league's car screen,
// back leads from the leagues to the championships; the highscore screen
// goes back to the main menu.
TEST_F(FrontEndControllerTest, ChampionshipAndLeagueSelectionWalk)
{
    Start({Front::WINDOW_MAIN, Front::WINDOW_SELECT_CAR});
    ASSERT_TRUE(dynamic_cast<CWinChampionship*>(front->GetWindow(Front::WINDOW_CHAMPIONSHIP)));
    ASSERT_TRUE(dynamic_cast<CWinLeague*>(front->GetWindow(Front::WINDOW_LEAGUE)));
    ASSERT_TRUE(dynamic_cast<CWinHighscore*>(front->GetWindow(Front::WINDOW_HIGHSCORE)));
    front->SetScreen(Front::SCREEN_CHAMPIONSHIP);
    Frames(front.Get(), 3);
    Tap(front.Get(), KEYB_RETURN);
    Frames(front.Get(), 4);
    EXPECT_EQ(front->GetScreen(), Front::SCREEN_LEAGUE);
    Tap(front.Get(), KEYB_ESC);
    Frames(front.Get(), 4);
    EXPECT_EQ(front->GetScreen(), Front::SCREEN_CHAMPIONSHIP);
    Tap(front.Get(), KEYB_RETURN);
    Frames(front.Get(), 4);
    Tap(front.Get(), KEYB_RETURN);
    Frames(front.Get(), 4);
    EXPECT_EQ(front->GetScreen(), Front::SCREEN_LEAGUE_CAR);
    EXPECT_EQ(data->GetMenuData().GetChampionshipCounter(0), 0u);

    front->SetScreen(Front::SCREEN_HIGHSCORE);
    Frames(front.Get(), 3);
    Tap(front.Get(), KEYB_ESC);
    Frames(front.Get(), 4);
    EXPECT_EQ(front->GetScreen(), Front::SCREEN_MAIN);
}

// The options and extras screens are the front end's own windows: each
// closes on select or back and leads where the graph says (the options to
// the memory card, a picture entry to its viewer and back).
TEST_F(FrontEndControllerTest, OptionsAndExtrasScreensLeadWhereTheirResultsSay)
{
    Start({Front::WINDOW_MAIN, Front::WINDOW_MEMORY_CARD});
    const struct {
        std::uint32_t result;
        std::int32_t screen;
        std::int32_t key;
    } options[] = {{13, Front::SCREEN_SOUND, KEYB_RETURN},
                   {14, Front::SCREEN_DISPLAY, KEYB_ESC},
                   {11, Front::SCREEN_CONTROLLER, KEYB_RETURN},
                   {10, Front::SCREEN_CONTROLLER, KEYB_ESC}};
    for (const auto& o : options) {
        SCOPED_TRACE(o.result);
        Answer(Front::WINDOW_MAIN, o.result);
        ASSERT_EQ(front->GetScreen(), o.screen);
        if (auto* controller = dynamic_cast<CWinControllerPC*>(front->GetSubState()))
            EXPECT_EQ(controller->GetPlayer(), o.result == 11 ? 1 : 0);
        else
            EXPECT_TRUE(dynamic_cast<CWinSound*>(front->GetSubState()) ||
                        dynamic_cast<CWinDisplay*>(front->GetSubState()));
        Tap(front.Get(), o.key);
        Frames(front.Get(), 3);
        EXPECT_EQ(front->GetScreen(), Front::SCREEN_MEMORY_CARD);
        Answer(Front::WINDOW_MEMORY_CARD, 1);
        EXPECT_EQ(front->GetScreen(), Front::SCREEN_MAIN);
    }

    // Pictures and series: the chosen entry opens its viewer, which goes
    // back to its list; the films' back leads to the main menu.
    const struct {
        std::uint32_t result;
        std::int32_t list;
        std::int32_t view;
    } media[] = {{7, Front::SCREEN_PICTURES, Front::SCREEN_PICTURE_VIEW},
                 {8, Front::SCREEN_SERIES, Front::SCREEN_SERIES_VIEW}};
    for (const auto& m : media) {
        SCOPED_TRACE(m.result);
        Answer(Front::WINDOW_MAIN, m.result);
        ASSERT_EQ(front->GetScreen(), m.list);
        auto* selection = dynamic_cast<CWinSelectMedia*>(front->GetSubState());
        ASSERT_TRUE(selection);
        EXPECT_EQ(selection->GetMode(), m.list - Front::SCREEN_PICTURES + 1);
        Tap(front.Get(), KEYB_RETURN);
        Frames(front.Get(), 3);
        ASSERT_EQ(front->GetScreen(), m.view);
        EXPECT_TRUE(dynamic_cast<CWinMediaView*>(front->GetSubState()));
        Tap(front.Get(), KEYB_ESC);
        Frames(front.Get(), 3);
        EXPECT_EQ(front->GetScreen(), m.list);
        Tap(front.Get(), KEYB_ESC);
        Frames(front.Get(), 3);
        EXPECT_EQ(front->GetScreen(), Front::SCREEN_MAIN);
    }
    Answer(Front::WINDOW_MAIN, 9);
    ASSERT_EQ(front->GetScreen(), Front::SCREEN_FILMS);
    Tap(front.Get(), KEYB_ESC);
    Frames(front.Get(), 3);
    EXPECT_EQ(front->GetScreen(), Front::SCREEN_MAIN);
}

} // namespace
