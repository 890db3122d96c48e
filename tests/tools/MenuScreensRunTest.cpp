// A menu state run without the game's boot, drawn offscreen by the OpenGL
// renderer on a fixed clock with scripted keys: the demo data set's
// background and navigation under a test screen, which opens, asks a yes/no
// question and closes on the answer. The frames at the open and at the
// question are compared with golden images kept in tests/tools/golden/.
#include "DataSetFixture.h"
#include "MenuMaker.h"

#include "app/frame/AppGameServices.h"
#include "app/frame/Game.h"
#include "app/input/VoskInputNames.h"
#include "engine/NiEngineRegistration.h"
#include "engine/image/NiDevImageConverter.h"
#include "engine/render/NiCamera.h"
#include "engine/render/NiDX7Renderer.h"
#include "engine/render/device/NiDX7DeviceDesc.h"
#include "engine/render/device/NiDX7Diagnostics.h"
#include "foundation/VoskIniFileSystem.h"
#include "foundation/VoskLanguage.h"
#include "gamedata/AppDataManager.h"
#include "gamedata/GameRunSettings.h"
#include "gamedata/LeagueData.h"
#include "menu/framework/VoskMenuControl.h"
#include "menu/framework/controls/VoskMenuControlLabel.h"
#include "menu/game/AppMenuCarousel.h"
#include "menu/game/AppStateMenuPause.h"
#include "menu/game/FakeMemoryCard.h"
#include "menu/game/MenuGameTestSupport.h"
#include "menu/game/WinMemoryCard.h"
#include "menu/game/WinPause.h"
#include "menu/game/WinPopups.h"
#include "menu/game/WinProgress.h"
#include "menu/game/WinSelectLanguage.h"
#include "menu/game/WinSplash.h"
#include "menu/game/afterrace/AppStateMenuFinalize.h"
#include "menu/game/afterrace/WinChampionship.h"
#include "menu/game/afterrace/WinFinishRace.h"
#include "menu/game/afterrace/WinHighscore.h"
#include "menu/game/afterrace/WinInputName.h"
#include "menu/game/afterrace/WinLeagueOutcome.h"
#include "menu/game/afterrace/WinRaceResults.h"
#include "menu/game/afterrace/WinRetry.h"
#include "menu/game/frontend/AppStateMenuInitialize.h"
#include "menu/game/frontend/FrontEndNodes.h"
#include "menu/game/frontend/WinControllerPC.h"
#include "menu/game/frontend/WinDisplay.h"
#include "menu/game/frontend/WinMain.h"
#include "menu/game/frontend/WinMediaView.h"
#include "menu/game/frontend/WinRacerSetup.h"
#include "menu/game/frontend/WinSelectCar.h"
#include "menu/game/frontend/WinSelectMedia.h"
#include "menu/game/frontend/WinSelectRole.h"
#include "menu/game/frontend/WinSound.h"
#include "platform/gfx/gl/GfxGL.h"
#include "support/PngImage.h"
#include "support/RendererPixels.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <strings.h>
#include <vector>

namespace {

using namespace menugame_test;

constexpr std::uint32_t kMenuRunWidth = 320, kMenuRunHeight = 240;
constexpr float kMenuRunFrame = 1.0f / 30.0f;
// Colour channels may differ this much (drivers round blends differently).
constexpr int kMenuRunTolerance = 8;
// Every wait gives up after this many frames.
constexpr int kMenuRunFrameCap = 600;

// The screen: the picture and the border behind it, both hints; select asks
// whether to quit (or the question given), and a yes closes the screen with
// result 2.
class QuitScreen : public CAppStateWindow {
public:
    explicit QuitScreen(CAppStateMenuBase* owner, std::int32_t question = 2022)
        : CAppStateWindow(owner, VoskString("WinQuit"), VoskString("ScrFixtureAll.nif")),
          m_iQuestion(question)
    {
    }
    void Refresh() override
    {
        CAppStateWindow::Refresh();
        SetBackgroundElement(ELEMENT_PICTURE, true);
        SetBackgroundElement(ELEMENT_BORDER, true);
        SetBackgroundElement(ELEMENT_CONTROLLER, true);
        SetNavigationHint(HINT_ACCEPT, true, 1001);
        SetNavigationHint(HINT_CANCEL, true, 1004);
    }
    bool OnActionReleased(std::int32_t action) override
    {
        if (action != CVoskMenuControl::ACTION_SELECT)
            return false;
        PlayConfirmSound();
        ShowPopup(POPUP_YES_NO, m_iQuestion);
        return true;
    }
    void OnPopupResult(std::uint32_t answer) override
    {
        answers.push_back(answer);
        if (answer == CWinYesNo::RESULT_YES) {
            SetResult(answer);
            Close();
        }
    }
    std::vector<std::uint32_t> answers;
    std::int32_t m_iQuestion;
};

// The test frame finding its files in the game's folders (the role
// pictures and their ini by the menu kinds, as the game looks them up).
class GameFoldersApp : public MenuTestApp {
public:
    using MenuTestApp::ResolvePath;
    void ResolvePath(VoskString& out, const VoskString& name, const char* kind) override
    {
        CGame::ResolveGamePath(out, name, kind, GetDataManager());
    }
};

class MenuScreensRunTest : public DemoDataSetTest {
protected:
    void SetUp() override
    {
        DemoDataSetTest::SetUp();
        const std::string config = (Dir() / "config").string();
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        NiRegisterEngineClasses();
        m_spOldConverter = NiImageConverter::GetConverter();
        NiImageConverter::SetConverter(new NiDevImageConverter);
        NiDX7Devices::Shutdown();
        gfx::SetSystem(nullptr);
        window = gfx::CreateGLWindow("menu", kMenuRunWidth, kMenuRunHeight, false);
        ASSERT_NE(window, nullptr) << "no offscreen GL window";
        renderer = NiDX7Renderer::Create(0, 0, 0, NiDX7Renderer::CREATE_ZBUFFER_16, window, nullptr, nullptr);
        ASSERT_NE(renderer, nullptr) << NiDX7Diagnostics::GetLastErrorString();
        NiDX7Renderer::SetFrameRateCap(0.0f);
        renderer->SetClearColor(NiColor(0.0f, 0.0f, 0.0f));
        InputLayerUseScript(&script);
        keyboard = &script.AddKeyboard();
        // The game's data manager, for the saved game's options.
        SAppGameServices services;
        services.pfnCreateDataManager = []() -> CAppDataManagerBase* { return new CAppDataManager; };
        SetAppGameServices(services);
        app = new GameFoldersApp;
        app->SetRenderer(renderer);
        GetInputManager()->Initialize(nullptr, &inputWindow);
        LoadEnglishTexts();
    }
    void TearDown() override
    {
        CVoskLanguage::GetInstance().Clear();
        delete app;
        app = nullptr;
        SetAppGameServices(SAppGameServices());
        InputLayerUseScript(nullptr);
        NiDX7Renderer::SetFrameRateCap(25.0f);
        renderer = nullptr;
        if (window)
            gfx::DestroyGLWindow(window);
        NiDX7Devices::Shutdown();
        NiImageConverter::SetConverter(m_spOldConverter);
        m_spOldConverter = nullptr;
        unsetenv("XDG_CONFIG_HOME");
        DemoDataSetTest::TearDown();
    }

    // One frame as the application runs it: input, the state's updates,
    // the buffers cleared and both passes drawn.
    void Frame(CAppState* state)
    {
        time += kMenuRunFrame;
        app->SetFrame(time, kMenuRunFrame);
        GetInputManager()->Update(time);
        state->PreUpdate();
        state->Update();
        state->PostUpdate();
        NiPointer<NiCamera> clear = new NiCamera;
        clear->SetRenderer(renderer);
        clear->ClearViewport(NiRenderer::CLEAR_ALL);
        state->Render(0);
        state->Render(1);
    }
    // Frames until done says so; false when the cap is reached first.
    bool RunUntil(CAppState* state, const std::function<bool()>& done)
    {
        for (int i = 0; i < kMenuRunFrameCap; ++i) {
            if (done())
                return true;
            Frame(state);
        }
        return done();
    }
    void Tap(CAppState* state, std::int32_t key)
    {
        keyboard->SetKey(VoskKeyScanCode(key), true);
        Frame(state);
        keyboard->SetKey(VoskKeyScanCode(key), false);
        Frame(state);
    }
    // The demo's english texts in place of whatever the language holds.
    static void LoadEnglishTexts()
    {
        CVoskRCPtr<CVoskIniFile> texts;
        CVoskIniFileSystem::GetFile(texts, "data/text/english/Langstrings.INI");
        CVoskLanguage::GetInstance().Clear();
        CVoskLanguage::GetInstance().Load(*texts);
    }
    // Every control field the window binds found its control in the scene.
    static void ExpectAllBound(CAppStateWindowBase& window)
    {
        CAppMenuWindow* control = window.GetMenuWindow();
        ASSERT_TRUE(control);
        for (CVoskMenuControlField* field : control->GetControlFields()) {
            EXPECT_TRUE(field->GetControl())
                << window.GetName().GetChars() << ": " << field->GetName().GetChars();
        }
    }
    // The frame as a picture under the test's folder, when KORVU_KEEP_FRAMES
    // names a folder to keep them in.
    void KeepFrame(const char* name)
    {
        if (const char* folder = std::getenv("KORVU_KEEP_FRAMES"))
            WritePng(std::string(folder) + "/" + name + ".png", CaptureScreenImage(*renderer));
    }
    void ExpectGolden(const char* name)
    {
        const TestImage image = CaptureScreenImage(*renderer);
        ASSERT_EQ(image.width, kMenuRunWidth);
        std::string why;
        EXPECT_TRUE(MatchesGolden("tools", name, image, kMenuRunTolerance, why)) << why;
    }

    NiPointer<NiImageConverter> m_spOldConverter;
    gfx::Window window = nullptr;
    NiPointer<NiDX7Renderer> renderer;
    CInputScript script;
    CInputScript::Device* keyboard = nullptr;
    int inputWindow = 0;
    MenuTestApp* app = nullptr;
    float time = 0.0f;
};

// The front end played by keys over the demo data, as a player meets it:
// the title screen, then the front end from its loading screen to a race
// set up (the race itself is the run phase's, not started here).
class FrontEndWalkTest : public MenuScreensRunTest {
protected:
    using Front = CAppStateMenuInitialize;

    void SetUp() override
    {
        MenuScreensRunTest::SetUp();
        data = dynamic_cast<CAppDataManager*>(app->GetDataManager());
        ASSERT_TRUE(data);
        data->Init();
        LoadEnglishTexts();
    }
    void TearDown() override
    {
        if (front.IsValid())
            front->Stop();
        front = nullptr;
        MenuScreensRunTest::TearDown();
    }
    // The front end started with a fixed seed, up to its open main menu.
    void StartFrontEnd()
    {
        front = new Front;
        front->SetRaceSeed(7);
        front->Start();
        ASSERT_TRUE(OpenOn(Front::SCREEN_MAIN));
    }
    // Frames until the front end shows that screen with its window open.
    bool OpenOn(std::int32_t screen)
    {
        return RunUntil(front.Get(), [&] {
            auto* window = dynamic_cast<CAppStateWindowBase*>(front->GetSubState());
            return front->GetScreen() == screen && window &&
                   window->GetWindowState() == CAppStateWindowBase::WINDOW_OPEN;
        });
    }
    // Taps the key and lets the screen's carousels come to rest (a car
    // carousel takes its new car when it stops).
    void Press(std::int32_t key)
    {
        Tap(front.Get(), key);
        Settle();
    }
    // Presses each key in turn, then waits for the screen.
    bool Keys(std::initializer_list<std::int32_t> keys, std::int32_t screen)
    {
        for (std::int32_t key : keys)
            Press(key);
        return OpenOn(screen);
    }
    void Settle()
    {
        for (int i = 0; i < 15; ++i)
            Frame(front.Get());
    }
    // How high a racer set-up row stands on the screen now (its bound's
    // centre; rows are drawn one under the other).
    float RowHeight(std::int32_t carousel)
    {
        auto* setup = dynamic_cast<CWinRacerSetup*>(front->GetSubState());
        CVoskMenuControl* control = setup ? setup->GetCarousel(carousel).GetControl() : nullptr;
        return control ? control->GetSceneNode()->GetWorldBound().GetCenter().z : 0.0f;
    }
    // The car screen shown now.
    CWinSelectCar* CarScreen() { return dynamic_cast<CWinSelectCar*>(front->GetSubState()); }
    // Left until the car shown is one the saved game has earned (a new
    // game's choice may be locked); its id, 0 when none is.
    std::int32_t PickAFreeCar()
    {
        CWinSelectCar* car = CarScreen();
        if (!car)
            return 0;
        for (std::uint32_t i = 0; i < car->GetCarIds().GetSize(); ++i) {
            if (!CWinSelectCar::IsCarLocked(car->GetCurrentCarId()))
                return car->GetCurrentCarId();
            Press(KEYB_LEFT);
        }
        return 0;
    }
    // Selects on the racer set-up and runs until the front end has finished.
    void StartTheRace()
    {
        Tap(front.Get(), KEYB_RETURN);
        ASSERT_TRUE(RunUntil(front.Get(), [&] { return front->IsFinished(); }));
        EXPECT_EQ(front->GetResult(), 1u) << "no race was set up";
    }
    CAppGameDataQuickRace& Quick() { return data->GetGameData().GetQuickRace(); }
    const CGameRunSettings& Run() { return *data->GetGameRunSettings(); }

    CAppDataManager* data = nullptr;
    CVoskRCPtr<Front> front;
};

TEST_F(FrontEndWalkTest, TitleScreenToAQuickRace)
{
    // The title screen: select starts the game.
    {
        CVoskRCPtr<CAppStateMenu> title(new CAppStateMenu(VoskString("Menu"), 0));
        title->Start();
        title->CreatePopups();
        CVoskRCPtr<CWinSplash> splash(new CWinSplash(title.Get()));
        title->SetSubState(splash.Get());
        ASSERT_TRUE(RunUntil(title.Get(),
                             [&] { return splash->GetWindowState() == CAppStateWindowBase::WINDOW_OPEN; }));
        Tap(title.Get(), KEYB_RETURN);
        ASSERT_TRUE(RunUntil(title.Get(), [&] { return splash->IsFinished(); }));
        EXPECT_EQ(splash->GetResult(), CWinSplash::RESULT_START);
        title->Stop();
    }
    StartFrontEnd();
    // A new saved game's menu opens on the championship: left is the
    // single race.
    ASSERT_TRUE(Keys({KEYB_LEFT, KEYB_RETURN}, Front::SCREEN_TRACK));
    Settle();
    KeepFrame("FrontEndSelectTrack");
    ExpectGolden("front_end_track");
    // The new saved game's car, which is open, in its second colour.
    ASSERT_TRUE(Keys({KEYB_RETURN}, Front::SCREEN_CAR));
    const std::int32_t carId = CarScreen()->GetCurrentCarId();
    EXPECT_EQ(carId, static_cast<std::int32_t>(Quick().m_uiCarIndex1 + 1));
    ASSERT_FALSE(CWinSelectCar::IsCarLocked(carId)) << "a new game's car is locked";
    Press(KEYB_DOWN);
    EXPECT_EQ(CarScreen()->GetCurrentColor(), 1);
    KeepFrame("FrontEndSelectCar");
    ExpectGolden("front_end_car");
    ASSERT_TRUE(Keys({KEYB_RETURN}, Front::SCREEN_RACER_SETUP));
    Settle();
    KeepFrame("FrontEndRacerSetup");
    // Laps, damage and traffic one under the other: the hidden difficulty
    // leaves no gap (the hidden rows stay where the scene has them).
    using Setup = CWinRacerSetup;
    const float pitch = RowHeight(Setup::CAROUSEL_POLICE) - RowHeight(Setup::CAROUSEL_GHOST_CAR);
    EXPECT_GT(pitch, 0.0f);
    EXPECT_NEAR(RowHeight(Setup::CAROUSEL_DAMAGE), RowHeight(Setup::CAROUSEL_DIFFICULTY), 0.01f);
    EXPECT_NEAR(RowHeight(Setup::CAROUSEL_DAMAGE) - RowHeight(Setup::CAROUSEL_TRAFFIC), pitch, 0.01f);
    StartTheRace();

    // The saved game keeps the choices; the league and the run hold them.
    EXPECT_EQ(Quick().m_uiPlayMode, 0u);
    EXPECT_EQ(Quick().m_uiTrackIndex, 0u);
    EXPECT_EQ(Quick().m_uiCarIndex1, static_cast<std::uint32_t>(carId - 1));
    EXPECT_EQ(Quick().m_uiPaint1, 1u);
    const CAppLeagueData& league = data->GetLeagueData();
    ASSERT_EQ(league.GetRaceCount(), 1u);
    EXPECT_EQ(league.GetRace(0)->m_uiTrackId, 1u);
    EXPECT_EQ(league.GetRace(0)->m_uiLapCount, 4u) << "lap choice 1";
    EXPECT_EQ(league.GetRacerCount(), 4u);
    const CGameRunSettings& run = Run();
    EXPECT_EQ(run.m_iTrackId, 1);
    EXPECT_EQ(run.m_uiLapCount, 4u);
    EXPECT_EQ(run.m_uiPlayerMode, 0u);
    EXPECT_EQ(run.GetPlayerInfos().GetSize(), 4u);
    const CPlayerInfo* player = run.FindPlayerInfo(1);
    ASSERT_TRUE(player);
    EXPECT_EQ(player->m_uiCarId, static_cast<std::uint32_t>(carId));
    EXPECT_EQ(player->m_uiPaint, 1u);
}

// The duel: both players choose a car, each for itself.
TEST_F(FrontEndWalkTest, TwoPlayerDuel)
{
    StartFrontEnd();
    ASSERT_TRUE(Keys({KEYB_DOWN, KEYB_RETURN}, Front::SCREEN_DUEL_TRACK));
    ASSERT_TRUE(Keys({KEYB_RETURN}, Front::SCREEN_DUEL_CAR_1));
    const std::int32_t firstCar = PickAFreeCar();
    ASSERT_GT(firstCar, 0);
    const std::int32_t firstColour = CarScreen()->GetCurrentColor();
    // The second player's screen starts on its own choice; it takes an
    // earned car and changes its colour.
    ASSERT_TRUE(Keys({KEYB_RETURN}, Front::SCREEN_DUEL_CAR_2));
    EXPECT_EQ(CarScreen()->GetPlayer(), 1);
    const std::int32_t secondCar = PickAFreeCar();
    ASSERT_GT(secondCar, 0);
    Press(KEYB_DOWN);
    const std::int32_t secondColour = CarScreen()->GetCurrentColor();
    ASSERT_TRUE(Keys({KEYB_RETURN}, Front::SCREEN_DUEL_RACER_SETUP));
    StartTheRace();
    EXPECT_EQ(Quick().m_uiPlayerMode, 1u);
    EXPECT_EQ(Quick().m_uiPlayMode, 2u);
    const CGameRunSettings& run = Run();
    EXPECT_EQ(run.m_uiPlayerMode, 1u);
    ASSERT_EQ(run.GetPlayerInfos().GetSize(), 2u);
    const CPlayerInfo* one = run.FindPlayerInfo(1);
    const CPlayerInfo* two = run.FindPlayerInfo(2);
    ASSERT_TRUE(one && two);
    EXPECT_EQ(one->m_uiCarId, static_cast<std::uint32_t>(firstCar));
    EXPECT_EQ(one->m_uiPaint, static_cast<std::uint32_t>(firstColour));
    EXPECT_EQ(two->m_uiCarId, static_cast<std::uint32_t>(secondCar));
    EXPECT_EQ(two->m_uiPaint, static_cast<std::uint32_t>(secondColour));
}

// The extras: the pictures' thumbnails come from the game's own folders,
// and the film of a new saved game is locked: select is denied and the
// screen stays.
TEST_F(FrontEndWalkTest, PicturesAndALockedFilm)
{
    StartFrontEnd();
    ASSERT_TRUE(Keys({KEYB_DOWN, KEYB_DOWN, KEYB_DOWN, KEYB_RETURN}, Front::SCREEN_PICTURES));
    auto* media = dynamic_cast<CWinSelectMedia*>(front->GetSubState());
    ASSERT_TRUE(media);
    EXPECT_FALSE(media->IsLocked(0));
    EXPECT_TRUE(media->GetThumbnails().IsLoaded(0));
    front->Stop();

    front = new Front;
    front->Start();
    ASSERT_TRUE(OpenOn(Front::SCREEN_MAIN));
    // The main menu remembers the extras row: right twice is the films.
    ASSERT_TRUE(Keys({KEYB_RIGHT, KEYB_RIGHT, KEYB_RETURN}, Front::SCREEN_FILMS));
    media = dynamic_cast<CWinSelectMedia*>(front->GetSubState());
    ASSERT_TRUE(media);
    EXPECT_TRUE(media->IsLocked(0));
    Settle();
    KeepFrame("FrontEndFilms");
    Press(KEYB_RETURN);
    EXPECT_EQ(front->GetScreen(), Front::SCREEN_FILMS);
    EXPECT_FALSE(media->IsFinished());
}

// The police chase for two: the first player takes the police, the second
// the fugitive's car from the other list.
TEST_F(FrontEndWalkTest, TwoPlayerPoliceChase)
{
    StartFrontEnd();
    ASSERT_TRUE(Keys({KEYB_DOWN, KEYB_RIGHT, KEYB_RETURN}, Front::SCREEN_ROLE));
    Settle();
    KeepFrame("FrontEndSelectRole");
    ASSERT_TRUE(Keys({KEYB_RETURN}, Front::SCREEN_CHASE_TRACK));
    EXPECT_EQ(Quick().m_uiRole, 3u);
    // The police cars for the first player, the fugitives' for the second.
    ASSERT_TRUE(Keys({KEYB_RETURN}, Front::SCREEN_CHASE_CAR_1));
    EXPECT_EQ(CarScreen()->GetVehicleCategory(), 3);
    EXPECT_EQ(CarScreen()->GetCarIds().GetSize(), AppMainSettingsIds("order", "CopVehicles").GetSize());
    const std::int32_t police = PickAFreeCar();
    ASSERT_GT(police, 0) << "no police car to choose";
    ASSERT_TRUE(Keys({KEYB_RETURN}, Front::SCREEN_CHASE_CAR_2));
    EXPECT_EQ(CarScreen()->GetVehicleCategory(), 4);
    EXPECT_EQ(CarScreen()->GetCarIds().GetSize(), AppMainSettingsIds("order", "FugitiveVehicles").GetSize());
    const std::int32_t fugitive = PickAFreeCar();
    ASSERT_GT(fugitive, 0);
    ASSERT_TRUE(Keys({KEYB_RETURN}, Front::SCREEN_CHASE_RACER_SETUP));
    StartTheRace();
    const CGameRunSettings& run = Run();
    ASSERT_EQ(run.GetPlayerInfos().GetSize(), 2u);
    const CPlayerInfo* one = run.FindPlayerInfo(1);
    const CPlayerInfo* two = run.FindPlayerInfo(2);
    ASSERT_TRUE(one && two);
    EXPECT_EQ(one->m_uiCarId, static_cast<std::uint32_t>(police));
    EXPECT_EQ(one->m_uiRole, 3u);
    EXPECT_EQ(two->m_uiCarId, static_cast<std::uint32_t>(fugitive));
    EXPECT_EQ(two->m_uiRole, 4u);
}

// The police chase for one: the player drives the police car against one
// fugitive from the fugitives' list; the race has no laps to choose, runs
// eight and is timed by the difficulty.
TEST_F(FrontEndWalkTest, OnePlayerPoliceChase)
{
    StartFrontEnd();
    // The single-player row's fourth item, two right of the championship.
    ASSERT_TRUE(Keys({KEYB_RIGHT, KEYB_RIGHT, KEYB_RETURN}, Front::SCREEN_TRACK));
    EXPECT_EQ(Quick().m_uiPlayMode, 3u);
    EXPECT_EQ(Quick().m_uiPlayerMode, 0u);
    ASSERT_TRUE(Keys({KEYB_RETURN}, Front::SCREEN_CAR));
    EXPECT_EQ(CarScreen()->GetVehicleCategory(), 3);
    const CVoskArray<std::int32_t> police = AppMainSettingsIds("order", "CopVehicles");
    ASSERT_EQ(police.GetSize(), 1u);
    EXPECT_EQ(CarScreen()->GetCurrentCarId(), police[0]);
    ASSERT_TRUE(Keys({KEYB_RETURN}, Front::SCREEN_RACER_SETUP));
    // Difficulty and traffic in the first two rows.
    Settle();
    KeepFrame("FrontEndChaseSetup");
    using Setup = CWinRacerSetup;
    const float pitch = RowHeight(Setup::CAROUSEL_POLICE) - RowHeight(Setup::CAROUSEL_GHOST_CAR);
    EXPECT_NEAR(RowHeight(Setup::CAROUSEL_DIFFICULTY), RowHeight(Setup::CAROUSEL_LAPS), 0.01f);
    EXPECT_NEAR(RowHeight(Setup::CAROUSEL_LAPS) - RowHeight(Setup::CAROUSEL_TRAFFIC), pitch, 0.01f);
    StartTheRace();

    EXPECT_EQ(Quick().m_uiLapChoice, 4u);
    const CAppLeagueData& league = data->GetLeagueData();
    EXPECT_EQ(league.m_uiPlayMode, 3u);
    ASSERT_EQ(league.GetRaceCount(), 1u);
    EXPECT_EQ(league.GetRace(0)->m_uiLapCount, 8u);
    EXPECT_EQ(league.m_fValueF, 240.0f) << "the normal difficulty's time";
    const CGameRunSettings& run = Run();
    ASSERT_EQ(run.GetPlayerInfos().GetSize(), 2u);
    const CPlayerInfo* player = run.FindPlayerInfo(1);
    ASSERT_TRUE(player);
    EXPECT_EQ(player->m_uiCarId, static_cast<std::uint32_t>(police[0]));
    EXPECT_EQ(player->m_uiRole, 3u);
    const CVoskArray<std::int32_t> fugitives = AppMainSettingsIds("FugitiveVehicles", "order");
    for (const CVoskRCPtr<CPlayerInfo>& other : run.GetPlayerInfos()) {
        if (other.Get() == player)
            continue;
        EXPECT_FALSE(other->IsHuman());
        EXPECT_EQ(other->m_uiRole, 4u);
        bool listed = false;
        for (std::uint32_t i = 0; i < fugitives.GetSize(); ++i)
            listed = listed || fugitives[i] == static_cast<std::int32_t>(other->m_uiCarId);
        EXPECT_TRUE(listed) << "car " << other->m_uiCarId << " is no fugitive's";
    }
}

TEST_F(MenuScreensRunTest, ScreenOpensAsksAndCloses)
{
    CVoskRCPtr<CAppStateMenu> menu(new CAppStateMenu(VoskString("Menu"), 0));
    menu->Start();
    menu->CreatePopups();
    CVoskRCPtr<QuitScreen> screen(new QuitScreen(menu.Get()));
    menu->SetSubState(screen.Get());
    ASSERT_TRUE(
        RunUntil(menu.Get(), [&] { return screen->GetWindowState() == CAppStateWindowBase::WINDOW_OPEN; }));
    Frame(menu.Get());
    ExpectGolden("menu_open");

    Tap(menu.Get(), KEYB_RETURN);
    CWinYesNo* question = menu->GetYesNoPopup();
    ASSERT_TRUE(
        RunUntil(menu.Get(), [&] { return question->GetWindowState() == CAppStateWindowBase::WINDOW_OPEN; }));
    Frame(menu.Get());
    ExpectGolden("menu_question");

    // "No" has the focus: declining keeps the screen; then yes closes it.
    Tap(menu.Get(), KEYB_RETURN);
    ASSERT_TRUE(
        RunUntil(menu.Get(), [&] { return screen->GetWindowState() == CAppStateWindowBase::WINDOW_OPEN; }));
    Tap(menu.Get(), KEYB_RETURN);
    ASSERT_TRUE(
        RunUntil(menu.Get(), [&] { return question->GetWindowState() == CAppStateWindowBase::WINDOW_OPEN; }));
    Tap(menu.Get(), KEYB_LEFT);
    Tap(menu.Get(), KEYB_RETURN);
    ASSERT_TRUE(RunUntil(menu.Get(), [&] { return screen->IsFinished(); }));
    EXPECT_EQ(screen->answers, (std::vector<std::uint32_t>{CWinYesNo::RESULT_NO, CWinYesNo::RESULT_YES}));
    EXPECT_EQ(screen->GetResult(), 2u);
    menu->Stop();
}

// A question longer than one line of the pop-up (the memory card's run to
// some seventy characters) wraps inside the panel: text shows on the panel
// and none runs out past its right edge.
TEST_F(MenuScreensRunTest, PopUpMessagesWrapInsideTheirPanel)
{
    CVoskRCPtr<CAppStateMenu> menu(new CAppStateMenu(VoskString("Menu"), 0));
    menu->Start();
    menu->CreatePopups();
    // "Reset your progress? Your saved game is overwritten."
    CVoskRCPtr<QuitScreen> screen(new QuitScreen(menu.Get(), 2210));
    menu->SetSubState(screen.Get());
    ASSERT_TRUE(
        RunUntil(menu.Get(), [&] { return screen->GetWindowState() == CAppStateWindowBase::WINDOW_OPEN; }));
    Tap(menu.Get(), KEYB_RETURN);
    CWinYesNo* question = menu->GetYesNoPopup();
    ASSERT_TRUE(
        RunUntil(menu.Get(), [&] { return question->GetWindowState() == CAppStateWindowBase::WINDOW_OPEN; }));
    Frame(menu.Get());
    KeepFrame("WinYesNoLong");
    const TestImage image = CaptureScreenImage(*renderer);
    ASSERT_EQ(image.width, kMenuRunWidth);
    // The panel spans x 43 to 277 of the 320 pixels; the screen's white
    // border stands at 304.
    auto white = [&](std::uint32_t x0, std::uint32_t x1) {
        std::size_t count = 0;
        for (std::uint32_t y = 20; y < 200; ++y)
            for (std::uint32_t x = x0; x < x1; ++x) {
                const std::uint32_t p = image.pixels[std::size_t(y) * image.width + x];
                if (((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) > 200 && (p & 0xFF) > 200)
                    ++count;
            }
        return count;
    };
    EXPECT_GT(white(45, 275), 200u) << "no message on the panel";
    EXPECT_EQ(white(282, 300), 0u) << "the message runs past the panel";
    menu->Stop();
}

TEST_F(MenuScreensRunTest, DemoScreensBindTheirControls)
{
    // The pause pop-up: its volume carousels show the stored volumes.
    CVoskRCPtr<CAppStateMenuPause> pause(new CAppStateMenuPause);
    pause->Start();
    CWinPause* window = pause->GetPauseWindow();
    ASSERT_TRUE(
        RunUntil(pause.Get(), [&] { return window->GetWindowState() == CAppStateWindowBase::WINDOW_OPEN; }));
    ExpectAllBound(*window);
    CVoskMenuControlField* music = window->GetMenuWindow()->FindControlField("CrsMusic");
    ASSERT_TRUE(music && AppCarouselItem(*music));
    EXPECT_EQ(AppCarouselItem(*music)->GetCommitted(), 10);
    Frame(pause.Get());
    KeepFrame("WinPause");
    Tap(pause.Get(), KEYB_DOWN);
    Tap(pause.Get(), KEYB_DOWN);
    Tap(pause.Get(), KEYB_RETURN);
    CWinYesNo* question = pause->GetYesNoPopup();
    ASSERT_TRUE(RunUntil(pause.Get(),
                         [&] { return question->GetWindowState() == CAppStateWindowBase::WINDOW_OPEN; }));
    Frame(pause.Get());
    KeepFrame("WinPauseQuestion");
    Tap(pause.Get(), KEYB_LEFT);
    Tap(pause.Get(), KEYB_RETURN);
    ASSERT_TRUE(RunUntil(pause.Get(), [&] { return pause->IsFinished(); }));
    EXPECT_EQ(pause->GetResult(), CWinPause::RESULT_EXIT);
    pause->Stop();

    // The title, progress and language screens over a plain menu state (the
    // language reloads the texts: it goes last).
    CVoskRCPtr<CAppStateMenu> menu(new CAppStateMenu(VoskString("Menu"), 0));
    menu->Start();
    menu->CreatePopups();
    CVoskRCPtr<CAppStateWindowBase> screens[] = {new CWinSplash(menu.Get()),
                                                 new CWinSelectLanguage(menu.Get())};
    for (CVoskRCPtr<CAppStateWindowBase>& screen : screens) {
        menu->SetSubState(screen.Get());
        ASSERT_TRUE(RunUntil(menu.Get(),
                             [&] { return screen->GetWindowState() == CAppStateWindowBase::WINDOW_OPEN; }));
        ExpectAllBound(*screen);
        Frame(menu.Get());
        KeepFrame(screen->GetName().GetChars());
    }
    menu->Stop();
}

// The front end over the demo data: it loads and opens the main menu on the
// first row; down moves to the next row, right changes its item, and select
// leaves with that row's result after recording the set-up.
TEST_F(MenuScreensRunTest, FrontEndOpensTheMainMenu)
{
    auto* data = dynamic_cast<CAppDataManager*>(app->GetDataManager());
    ASSERT_TRUE(data);
    data->Init();
    // The game data's start-up loads the texts of its language: English here.
    LoadEnglishTexts();
    CVoskRCPtr<CAppStateMenuInitialize> front(new CAppStateMenuInitialize);
    front->Start();
    CWinMain* main = nullptr;
    ASSERT_TRUE(RunUntil(front.Get(), [&] {
        main = dynamic_cast<CWinMain*>(front->GetWindow(CAppStateMenuInitialize::WINDOW_MAIN));
        return main && main->GetWindowState() == CAppStateWindowBase::WINDOW_OPEN &&
               front->GetScreen() == CAppStateMenuInitialize::SCREEN_MAIN;
    }));
    ExpectAllBound(*main);
    for (int i = 0; i < 15; ++i)
        Frame(front.Get());
    KeepFrame("WinMain");
    ExpectGolden("menu_main");

    Tap(front.Get(), KEYB_DOWN);
    Tap(front.Get(), KEYB_RIGHT);
    for (int i = 0; i < 15; ++i)
        Frame(front.Get());
    KeepFrame("WinMainDuelChase");
    Tap(front.Get(), KEYB_RETURN);
    // The police chase for two: the role screen is next.
    ASSERT_TRUE(
        RunUntil(front.Get(), [&] { return front->GetScreen() != CAppStateMenuInitialize::SCREEN_MAIN; }));
    EXPECT_EQ(main->GetResult(), 6);
    EXPECT_EQ(front->GetScreen(), CAppStateMenuInitialize::SCREEN_ROLE);
    EXPECT_EQ(data->GetMenuData().m_uiMainMenuGroup, 1u);
    EXPECT_EQ(data->GetMenuData().m_auiMainMenuPositions[1], 1u);
    EXPECT_EQ(data->GetGameData().GetQuickRace().m_uiPlayMode, 3u);
    EXPECT_EQ(data->GetGameData().GetQuickRace().m_uiPlayerMode, 1u);
    // The loading screen made the role screen: it opens over the demo scene.
    auto* role = dynamic_cast<CWinSelectRole*>(front->GetSubState());
    ASSERT_TRUE(role);
    ASSERT_TRUE(
        RunUntil(front.Get(), [&] { return role->GetWindowState() == CAppStateWindowBase::WINDOW_OPEN; }));
    for (int i = 0; i < 15; ++i)
        Frame(front.Get());
    KeepFrame("FrontEndSelectRole");
    front->Stop();
}

// The championship screens over the demo data: each binds every control
// of its scene; a league run of four racers fills the standings and its
// first league's car is presented.
TEST_F(MenuScreensRunTest, ChampionshipScreensBindTheirControls)
{
    auto* data = dynamic_cast<CAppDataManager*>(app->GetDataManager());
    ASSERT_TRUE(data);
    data->Init();
    LoadEnglishTexts();
    CAppLeagueData& league = data->GetLeagueData();
    league.Reset();
    league.m_uiRunType = 1;
    league.AddRace()->m_uiTrackId = 1;
    league.AddRace()->m_uiTrackId = 1;
    for (std::uint32_t id : {1u, 3u, 4u, 5u})
        league.AddRacer(id)->SetPosition(id == 1 ? 1 : id - 1);
    league.m_iPendingCar = 2;

    CVoskRCPtr<CAppStateMenu> menu(new CAppStateMenu(VoskString("Menu"), 2));
    menu->Start();
    menu->CreatePopups();
    CVoskRCPtr<CAppStateWindowBase> screens[] = {
        new CWinChampionship(menu.Get()),    new CWinLeague(menu.Get()),
        new CWinHighscore(menu.Get()),       new CWinLeagueResults(menu.Get()),
        new CWinLeagueCompleted(menu.Get()), new CWinLeagueUnlock(menu.Get())};
    for (CVoskRCPtr<CAppStateWindowBase>& screen : screens) {
        menu->SetSubState(screen.Get());
        ASSERT_TRUE(RunUntil(menu.Get(),
                             [&] { return screen->GetWindowState() == CAppStateWindowBase::WINDOW_OPEN; }));
        ExpectAllBound(*screen);
        for (int i = 0; i < 10; ++i)
            Frame(menu.Get());
        KeepFrame(screen->GetName().GetChars());
    }
    EXPECT_EQ(data->GetGameData().GetCarLocked(1), 0) << "the presented car is unlocked";
    // The car's page: its frame shown, the track's picture hidden.
    CAppStateWindowBase& unlock = *screens[5];
    for (const auto& [name, shown] :
         {std::pair{"FrmUnlockedCar", true}, std::pair{"FrmUnlockedTrack", false}}) {
        CVoskMenuControl* frame = unlock.GetMenuWindow()->FindControlField(name)->GetControl();
        EXPECT_EQ(!frame->GetSceneNode()->GetAppCulled(), shown) << name;
    }
    menu->Stop();
}

TEST_F(MenuScreensRunTest, OptionsAndExtrasScreensBindTheirControls)
{
    // The tables and the saved game's defaults: the film locked, the cast
    // and series entries free.
    auto* data = dynamic_cast<CAppDataManager*>(app->GetDataManager());
    ASSERT_TRUE(data);
    data->Init();
    LoadEnglishTexts();
    CVoskRCPtr<CVoskIniFile> second;
    CVoskIniFileSystem::GetFile(second, "data/text/english/Langstrings2.INI");
    CVoskLanguage::GetInstance().Load(*second);
    CVoskRCPtr<CAppStateMenu> menu(new CAppStateMenu(VoskString("Menu"), 0));
    menu->Start();
    menu->CreatePopups();
    auto open = [&](CAppStateWindowBase* screen, const char* frame) {
        menu->SetSubState(screen);
        ASSERT_TRUE(RunUntil(menu.Get(),
                             [&] { return screen->GetWindowState() == CAppStateWindowBase::WINDOW_OPEN; }));
        ExpectAllBound(*screen);
        Frame(menu.Get());
        KeepFrame(frame);
    };
    open(CVoskRCPtr<CWinSound>(new CWinSound(menu.Get())).Get(), "WinSound");
    open(CVoskRCPtr<CWinDisplay>(new CWinDisplay(menu.Get())).Get(), "WinDisplay");
    CVoskRCPtr<CWinControllerPC> controller(new CWinControllerPC(menu.Get()));
    controller->SetPlayer(1);
    open(controller.Get(), "WinControllerPC");
    // Player two's default preset: W A S D.
    CVoskMenuControlField* left = controller->GetMenuWindow()->FindControlField("LblSteerLeftValue");
    ASSERT_TRUE(left && left->GetControlAs<CVoskMenuControlLabel>());
    EXPECT_STREQ(left->GetControlAs<CVoskMenuControlLabel>()->GetText().GetRequested().GetChars(), "A");

    const struct {
        std::int32_t mode;
        const char* frame;
    } kinds[] = {{CWinSelectMedia::MODE_FILMS, "WinSelectMediaFilms"},
                 {CWinSelectMedia::MODE_SERIES, "WinSelectMediaSeries"},
                 {CWinSelectMedia::MODE_CAST, "WinSelectMedia"}};
    for (const auto& kind : kinds) {
        CVoskRCPtr<CWinSelectMedia> media(new CWinSelectMedia(menu.Get()));
        media->SetRequestedMode(kind.mode);
        open(media.Get(), kind.frame);
        EXPECT_EQ(media->GetItemCount(), 1);
        // The film is locked in a new saved game; the pictures are not.
        EXPECT_EQ(media->IsLocked(0), kind.mode == CWinSelectMedia::MODE_FILMS);
        EXPECT_TRUE(media->GetThumbnails().IsLoaded(0));
        Tap(menu.Get(), KEYB_RETURN);
        ASSERT_TRUE(RunUntil(
            menu.Get(), [&] { return media->IsFinished() || kind.mode == CWinSelectMedia::MODE_FILMS; }));
    }
    // The cast entry's first picture, then its text.
    CVoskRCPtr<CWinMediaView> view(new CWinMediaView(menu.Get()));
    open(view.Get(), "WinMediaView");
    EXPECT_EQ(view->GetPictureCount(), 2);
    EXPECT_TRUE(view->GetPictures().IsLoaded(0));
    Tap(menu.Get(), KEYB_RETURN);
    Frame(menu.Get());
    KeepFrame("WinMediaViewText");
    EXPECT_EQ(view->GetPageCount(), 2);
    menu->Stop();
}

// The after-race screens of a single race won with a new best lap: the
// outcome, the results table and the name entry, each with every control
// its window binds, the results and the name entry matching their golden
// frames; then the save and the retry question.
// The README's table of the race's keys: each action's row, by the first
// words of its cell ("Brake (reverse once stopped)" is the "Brake" row), with
// the key of player 1 and of player 2.
std::map<std::string, std::vector<std::string>> ReadmeKeyTable()
{
    std::ifstream in(std::string(KORVU_TESTS_DIR) + "/../README.md");
    std::map<std::string, std::vector<std::string>> rows;
    bool inTable = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("| Action | Player 1 | Player 2 |", 0) == 0) {
            inTable = true;
            continue;
        }
        if (!inTable || line.rfind("|---", 0) == 0)
            continue;
        if (line.rfind("|", 0) != 0)
            break;
        std::vector<std::string> cells;
        std::stringstream row(line.substr(1));
        for (std::string cell; std::getline(row, cell, '|');) {
            cell.erase(0, cell.find_first_not_of(' '));
            cell.erase(cell.find_last_not_of(' ') + 1);
            cells.push_back(cell);
        }
        if (cells.size() == 3)
            rows[cells[0].substr(0, cells[0].find(" ("))] = {cells[1], cells[2]};
    }
    return rows;
}

// The README names the keys the controls screen shows for each player (its
// first keyboard preset), row by row, and the handbrake key of that preset,
// which the screen does not list.
TEST_F(MenuScreensRunTest, TheReadmeNamesTheKeysTheControlsScreenShows)
{
    const std::map<std::string, std::vector<std::string>> readme = ReadmeKeyTable();
    ASSERT_EQ(readme.size(), CWinControllerPC::kRowCount + 1u) << "the README's table of keys";
    auto* data = dynamic_cast<CAppDataManager*>(app->GetDataManager());
    ASSERT_TRUE(data);
    data->Init();
    LoadEnglishTexts();
    CVoskRCPtr<CVoskIniFile> keyNames;
    CVoskIniFileSystem::GetFile(keyNames, "data/text/english/Langstrings2.INI");
    CVoskLanguage::GetInstance().Load(*keyNames);
    CVoskRCPtr<CAppStateMenu> menu(new CAppStateMenu(VoskString("Menu"), 0));
    menu->Start();
    menu->CreatePopups();
    const char* const values[CWinControllerPC::kRowCount] = {
        "LblSteerLeftValue", "LblSteerRightValue", "LblAccelerateValue", "LblBreakValue", "LblNitroValue",
        "LblCameraValue",    "LblRespawnValue",    "LblMenuValue",       "LblHornValue"};
    for (std::int32_t player : {0, 1}) {
        SCOPED_TRACE("player " + std::to_string(player + 1));
        CVoskRCPtr<CWinControllerPC> controller(new CWinControllerPC(menu.Get()));
        controller->SetPlayer(player);
        menu->SetSubState(controller.Get());
        ASSERT_TRUE(RunUntil(
            menu.Get(), [&] { return controller->GetWindowState() == CAppStateWindowBase::WINDOW_OPEN; }));
        // Each row's caption (texts 2144 on) and the key its value shows.
        for (std::int32_t row = 0; row < CWinControllerPC::kRowCount; ++row) {
            const std::string action = CVoskLanguage::GetInstance().GetText(2144 + row).GetChars();
            CVoskMenuControlField* field = controller->GetMenuWindow()->FindControlField(values[row]);
            ASSERT_TRUE(field && field->GetControlAs<CVoskMenuControlLabel>()) << values[row];
            const std::string shown =
                field->GetControlAs<CVoskMenuControlLabel>()->GetText().GetRequested().GetChars();
            ASSERT_TRUE(readme.count(action)) << "no README row for " << action;
            EXPECT_EQ(readme.at(action)[player], shown) << action;
        }
        // The handbrake of the preset the screen shows, by the key's name in
        // the key texts (33001 on: "SPACE", "TAB").
        CPreset* preset = data->GetDatabase().FindPreset(CWinControllerPC::PresetId(player, 0, 0));
        ASSERT_TRUE(preset && preset->LoadBindings());
        const CPresetBinding* handBrake = preset->FindBinding(INPUT_ACTION_HAND_BRAKE);
        ASSERT_TRUE(handBrake && handBrake->m_kControls.GetSize() > 0);
        ASSERT_TRUE(readme.count("Handbrake"));
        const std::int32_t key = static_cast<std::int32_t>(handBrake->m_kControls[0]);
        EXPECT_EQ(strcasecmp(readme.at("Handbrake")[player].c_str(),
                             CVoskLanguage::GetInstance().GetText(33001 + key).GetChars()),
                  0)
            << readme.at("Handbrake")[player] << " is not "
            << CVoskLanguage::GetInstance().GetText(33001 + key).GetChars();
        preset->ClearBindings();
    }
    menu->Stop();
}

TEST_F(MenuScreensRunTest, AfterRaceScreensOfASingleRace)
{
    auto* data = dynamic_cast<CAppDataManager*>(app->GetDataManager());
    ASSERT_TRUE(data);
    data->Init();
    LoadEnglishTexts();
    CAppLeagueData& run = data->GetLeagueData();
    run.Reset();
    run.AddRace()->m_uiTrackId = 1;
    const struct {
        std::uint32_t id, position;
        float total, lap;
    } racers[] = {{1, 1, 95.5f, 30.25f}, {3, 2, 97.0f, 31.0f}, {4, 3, 99.25f, 32.5f}, {5, 4, 104.0f, 33.0f}};
    for (const auto& r : racers) {
        CAppLeagueRacerData* record = run.AddRacer(r.id);
        record->SetPosition(r.position);
        record->SetRaceTime(r.total);
        record->SetBestLap(r.lap);
    }
    data->GetGameData().SetName(0, VoskString("ace"));
    CVoskRCPtr<menugame_test::FakeMemoryCard> card(new menugame_test::FakeMemoryCard);
    CVoskRCPtr<CAppStateMenuFinalize> menu(new CAppStateMenuFinalize);
    menu->CreateWindows();
    menu->GetMemoryCardWindow()->SetCard(card.Get());
    menu->Start();
    auto open = [&](CAppStateWindowBase* window) {
        return RunUntil(menu.Get(), [&] {
            return menu->GetSubState() == window &&
                   window->GetWindowState() == CAppStateWindowBase::WINDOW_OPEN;
        });
    };
    CWinFinishRace* outcome = menu->GetFinishRaceWindow();
    ASSERT_TRUE(open(outcome));
    ExpectAllBound(*outcome);
    Frame(menu.Get());
    KeepFrame("WinFinishRace");
    ASSERT_TRUE(RunUntil(menu.Get(), [&] { return outcome->GetPage() == CWinFinishRace::PAGE_DETAILS; }));
    Frame(menu.Get());
    KeepFrame("WinFinishRaceDetails");
    Tap(menu.Get(), KEYB_RETURN);

    CWinRaceResults* results = menu->GetRaceResultsWindow();
    ASSERT_TRUE(open(results));
    ExpectAllBound(*results);
    Frame(menu.Get());
    KeepFrame("WinRaceResults");
    ExpectGolden("after_race_results");
    Tap(menu.Get(), KEYB_RETURN);

    CWinInputName* entry = menu->GetInputNameWindow();
    ASSERT_TRUE(open(entry));
    ExpectAllBound(*entry);
    Tap(menu.Get(), KEYB_LEFT); // the delete key
    Tap(menu.Get(), KEYB_SPACE);
    Tap(menu.Get(), KEYB_RIGHT);
    for (int i = 0; i < 10; ++i)
        Frame(menu.Get());
    KeepFrame("WinInputName");
    ExpectGolden("after_race_name");
    Tap(menu.Get(), KEYB_RETURN);
    ASSERT_TRUE(
        RunUntil(menu.Get(), [&] { return menu->GetScreen() == CAppStateMenuFinalize::SCREEN_RETRY; }));
    EXPECT_EQ(data->GetGameData().GetName(0), VoskString("ac"));
    EXPECT_EQ(menu->GetSaveCount(), 1);
    ASSERT_TRUE(open(menu->GetRetryWindow()));
    Frame(menu.Get());
    KeepFrame("WinRetry");
    Tap(menu.Get(), KEYB_RETURN);
    ASSERT_TRUE(RunUntil(menu.Get(), [&] { return menu->IsFinished(); }));
    EXPECT_EQ(data->GetAfterRaceChoice(), CAppStateMenuFinalize::CHOICE_RETRY);
    menu->Stop();
}

} // namespace
