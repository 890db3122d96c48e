// The play and finish states of a race: pause and resume under the pause
// menu with the players' driver flags kept, the menu's choices, the race's
// end; after it the results in the league, the cars handed to autopilots,
// and the after-race menu without input for its first five seconds.
#include "app/AppTestSupport.h"
#include "support/EngineFileFixture.h"
#include "support/FixedClockApp.h"

#include "ai/drivers/AIVehicleDriverOpponent.h"
#include "app/frame/AppGameServices.h"
#include "app/frame/Application.h"
#include "app/input/AppActionHandler.h"
#include "app/input/VoskInputManager.h"
#include "app/scene/VoskNiCamera.h"
#include "engine/render/NiCamera.h"
#include "foundation/VoskIniFile.h"
#include "gamedata/AppDataManager.h"
#include "level/RaceGameLevel.h"
#include "level/VoskGameObjectDummy.h"
#include "menu/flow/AppRaceMenus.h"
#include "menu/flow/AppSubStateGameFinished.h"
#include "menu/flow/AppSubStateGamePlay.h"
#include "platform/input/InputScript.h"
#include "race/cameras/AppCameraPropertyOverlay.h"
#include "race/cameras/AppCinematicDirector.h"
#include "race/cameras/CameraStaticProperties.h"
#include "race/control/GameControllerBase.h"
#include "vehicle/core/VehicleController.h"
#include "vehicle/player/AppHumanVehicleDriver.h"
#include "vehicle/player/AppPlayerVehicle.h"
#include "vehicle/player/AppPlayerVehicleControllerStrategy.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using FlowTestApp = FixedClockApp;

class FlowClock : public CVoskGameClock {
public:
    FlowClock() : CVoskGameClock(CGameControllerBase::kMaxClockStep) {}
    double GetSystemTime() override { return m_dNow += 0.02; }
    double m_dNow = 10.0;
};

// A race level with the drivers' type; counts its race checks and its
// results.
class FlowController : public CGameControllerBase {
public:
    explicit FlowController(CApplication* app) : CGameControllerBase(app)
    {
        SetClock(std::make_unique<FlowClock>());
    }
    void CreateLevel(CVoskRCPtr<CVoskGameLevel>& level) override { level = new CRaceGameLevel(nullptr, 0); }
    void RegisterObjectTypes() override
    {
        GetLevel()->RegisterGameObjectType(new CVoskGameObjectDummyType(VoskString("VehicleDriverType")));
    }
    void PostUpdate() override { ++checks; }
    int checks = 0;
};

// A menu the test finishes with a result; counts its starts and the frames
// it was given input.
class FakeMenu : public CAppState {
public:
    FakeMenu(std::uint32_t id, bool loadNow) : CAppState(VoskString("FakeMenu"), id), loadedAhead(loadNow) {}
    void OnStart() override { ++starts; }
    void DoPreUpdate() override { ++inputFrames; }
    void Choose(std::uint32_t result)
    {
        SetResult(result);
        SetFinished(true);
    }
    bool loadedAhead;
    int starts = 0;
    int inputFrames = 0;
};

class RaceFlowStatesTest : public AppSceneTest {
protected:
    void SetUp() override
    {
        AppSceneTest::SetUp();
        UseEngineFileCreator();
        // Racer 4's car is filed under its physics template in the cornering
        // table, with the second drive system.
        WriteData("data/Vehicle/car4_0.ini", "[physics]\r\nphysicstemplatename=fast\r\n");
        WriteData("data/ini/CurveData.INI", "[fast]\r\nDriveSystemType=1\r\n[car4]\r\nDriveSystemType=0\r\n");
        SAppGameServices services;
        services.pfnCreateDataManager = []() -> CAppDataManagerBase* { return new CAppDataManager; };
        SetAppGameServices(services);
        app = std::make_unique<FlowTestApp>();
        data = dynamic_cast<CAppDataManager*>(app->GetDataManager());
        controller = new FlowController(app.get());
        while (controller->LoadStep()) {
        }
        level = dynamic_cast<CRaceGameLevel*>(controller->GetLevel());
        ASSERT_NE(level, nullptr);
        level->SetPhysicsEnabled(true);
        controller->m_bPaused = false;
        CAppRaceMenus::SetPauseMenuMaker([this](std::uint32_t id, bool loadNow, CGameControllerBase*) {
            auto* menu = new FakeMenu(id, loadNow);
            menus.push_back(menu);
            return menu;
        });
        CAppRaceMenus::SetAfterRaceMenuMaker(nullptr);
    }
    void TearDown() override
    {
        CAppRaceMenus::SetPauseMenuMaker(nullptr);
        CAppRaceMenus::SetAfterRaceMenuMaker(nullptr);
        controller = nullptr;
        app.reset();
        SetAppGameServices(SAppGameServices());
        AppSceneTest::TearDown();
    }

    void WriteData(const std::string& path, const std::string& text)
    {
        std::filesystem::create_directories((Dir() / path).parent_path());
        std::ofstream(Dir() / path, std::ios::binary) << text;
    }
    // A racer's car with its driver (a human player's for ids 1 and 2).
    CAppPlayerVehicle* AddRacer(std::int32_t id, bool human = false)
    {
        auto* car = new CAppPlayerVehicle(VoskString::Format("car%d", id), nullptr);
        car->GetRaceInfo().m_iPlayerNumber = id;
        car->SetCar(VoskString::Format("car%d", id), 0);
        level->AddGameObject(car);
        CVoskGameObjectType* type = level->FindType(VoskString("VehicleDriverType"));
        CVehicleDriver* driver = human ? new CAppHumanVehicleDriver(VoskString::Format("human%d", id), type)
                                       : new CVehicleDriver(VoskString::Format("driver%d", id), type);
        level->AddGameObject(driver);
        driver->SetVehicle(car);
        driver->SetController(new CVehicleController(car));
        return car;
    }
    CAppHumanVehicleDriver* Human(std::uint32_t i) const
    {
        return dynamic_cast<CAppHumanVehicleDriver*>(level->GetHumanDriver(i));
    }
    // A pause request, checks while paused, and the menu's resume.
    void PauseAndResume(CAppSubStateGamePlay* play, int pauses)
    {
        controller->m_bPauseRequested = true;
        Frame(play);
        ASSERT_EQ(play->GetMode(), CAppSubStateGamePlay::kModePaused);
        ASSERT_EQ(menus.size(), 1u);
        EXPECT_EQ(play->GetSubState(), menus[0].Get());
        EXPECT_EQ(menus[0]->starts, pauses);
        EXPECT_TRUE(controller->m_bPaused);
        EXPECT_FALSE(level->IsPhysicsEnabled());
        EXPECT_FALSE(controller->m_bPauseRequested);
        for (std::uint32_t i = 0; i < level->GetHumanDriverCount(); ++i) {
            EXPECT_FALSE(Human(i)->IsInputEnabled());
            EXPECT_FALSE(Human(i)->IsForceFeedbackEnabled());
        }
        const int checks = controller->checks;
        Frame(play);
        EXPECT_EQ(controller->checks, checks) << "no race checks while paused";
        menus[0]->Choose(1);
        Frame(play);
        EXPECT_EQ(play->GetMode(), CAppSubStateGamePlay::kModeRacing);
        EXPECT_FALSE(controller->m_bPaused);
        EXPECT_TRUE(level->IsPhysicsEnabled());
        menus[0]->SetFinished(false);
    }
    void Frame(CAppState* state)
    {
        time += 0.1f;
        app->SetFrame(time, 0.1f);
        state->PreUpdate();
        state->Update();
        state->PostUpdate();
        state->Render(0);
        state->Render(1);
    }

    std::unique_ptr<FlowTestApp> app;
    CAppDataManager* data = nullptr;
    CVoskRCPtr<FlowController> controller;
    CRaceGameLevel* level = nullptr;
    std::vector<CVoskRCPtr<FakeMenu>> menus;
    float time = 0.0f;
};

} // namespace

// Pausing freezes the race under the pause menu with every human player's
// flags saved and cleared (a third player's too); resuming gives each its own
// back exactly. The second pause shows the same menu.
TEST_F(RaceFlowStatesTest, PausingTwiceReusesThePauseMenuAndRestoresTheDriversFlags)
{
    AddRacer(1, true);
    AddRacer(2, true);
    AddRacer(3);
    AddRacer(5, true);
    // The players' keyboard, so the race's action handler finds their device.
    CInputScript script;
    InputLayerUseScript(&script);
    script.AddKeyboard();
    CVoskInputManager input;
    int window = 0;
    input.Initialize(nullptr, &window);
    SetInputManager(&input);
    CVoskRCPtr<CAppSubStateGamePlay> play = new CAppSubStateGamePlay(controller.Get());
    play->Start();
    // After the race's action handler has switched the players' flags on.
    Human(0)->SetInputEnabled(true);
    Human(0)->SetForceFeedbackEnabled(false);
    Human(1)->SetInputEnabled(false);
    Human(1)->SetForceFeedbackEnabled(true);
    Human(2)->SetInputEnabled(true);
    Human(2)->SetForceFeedbackEnabled(true);
    Frame(play.Get());
    for (int pause = 1; pause <= 2; ++pause) {
        SCOPED_TRACE(pause);
        PauseAndResume(play.Get(), pause);
        EXPECT_TRUE(Human(0)->IsInputEnabled());
        EXPECT_FALSE(Human(0)->IsForceFeedbackEnabled());
        EXPECT_FALSE(Human(1)->IsInputEnabled());
        EXPECT_TRUE(Human(1)->IsForceFeedbackEnabled());
        EXPECT_TRUE(Human(2)->IsInputEnabled());
        EXPECT_TRUE(Human(2)->IsForceFeedbackEnabled());
    }
    EXPECT_FALSE(play->IsFinished());
    play->Stop();
    EXPECT_EQ(play->GetPauseMenu(), nullptr);
    SetInputManager(nullptr);
    input.Shutdown();
    InputLayerUseScript(nullptr);
}

// A race without human players pauses and resumes the same way.
TEST_F(RaceFlowStatesTest, ARaceWithoutHumanPlayersPausesAndResumes)
{
    AddRacer(3);
    CVoskRCPtr<CAppSubStateGamePlay> play = new CAppSubStateGamePlay(controller.Get());
    play->Start();
    PauseAndResume(play.Get(), 1);
}

// The pause menu's choices: restart and quit end the race with result 0,
// the race halted and the after-race choice left for the menus; any other
// resumes it.
TEST_F(RaceFlowStatesTest, ThePauseMenusChoicesEndOrResumeTheRace)
{
    const struct {
        std::uint32_t choice;
        bool ends;
        std::uint32_t afterRace;
    } cases[] = {{2, true, 1}, {3, true, 2}, {1, false, 0}, {7, false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.choice);
        data->SetAfterRaceChoice(0);
        controller->m_bHalted = false;
        CVoskRCPtr<CAppSubStateGamePlay> play = new CAppSubStateGamePlay(controller.Get());
        play->Start();
        controller->m_bPauseRequested = true;
        Frame(play.Get());
        ASSERT_EQ(play->GetMode(), CAppSubStateGamePlay::kModePaused);
        menus.back()->Choose(c.choice);
        Frame(play.Get());
        EXPECT_EQ(play->IsFinished(), c.ends);
        EXPECT_EQ(controller->m_bHalted, c.ends);
        EXPECT_EQ(data->GetAfterRaceChoice(), c.afterRace);
        if (c.ends)
            EXPECT_EQ(play->GetResult(), 0u);
        else
            EXPECT_EQ(play->GetMode(), CAppSubStateGamePlay::kModeRacing);
        play->Stop();
    }
}

// The race over, or an outcome a cheat forces, ends play with result 1.
TEST_F(RaceFlowStatesTest, RaceOverOrAForcedOutcomeEndsPlayWithResultOne)
{
    for (const bool forced : {false, true}) {
        controller->m_bRaceOver = !forced;
        data->GetLeagueData().m_uiForcedResult = forced ? 3 : 0;
        CVoskRCPtr<CAppSubStateGamePlay> play = new CAppSubStateGamePlay(controller.Get());
        play->Start();
        Frame(play.Get());
        EXPECT_TRUE(play->IsFinished()) << forced;
        EXPECT_EQ(play->GetResult(), 1u) << forced;
        play->Stop();
    }
}

// Without a pause menu nothing could resume the race: a pause request is
// dropped and the race goes on.
TEST_F(RaceFlowStatesTest, WithoutAPauseMenuTheRaceGoesOn)
{
    CAppRaceMenus::SetPauseMenuMaker(nullptr);
    CVoskRCPtr<CAppSubStateGamePlay> play = new CAppSubStateGamePlay(controller.Get());
    play->Start();
    controller->m_bPauseRequested = true;
    Frame(play.Get());
    Frame(play.Get());
    EXPECT_EQ(play->GetMode(), CAppSubStateGamePlay::kModeRacing);
    EXPECT_FALSE(controller->m_bPaused);
    EXPECT_FALSE(controller->m_bPauseRequested);
    EXPECT_GE(controller->checks, 2);
}

// A player's driver removed while the race stood is left out at the resume;
// a view gone leaves the depth clear out.
TEST_F(RaceFlowStatesTest, ADriverOrViewGoneWhilePausedIsLeftOut)
{
    AddRacer(1, true);
    AddRacer(2, true);
    Human(1)->SetInputEnabled(true);
    auto* view = new CAppCinematicDirector(VoskString("view"), nullptr);
    level->AddGameObject(view);
    controller->AddCinematicDirector(view);
    CVoskRCPtr<CAppSubStateGamePlay> play = new CAppSubStateGamePlay(controller.Get());
    play->Start();
    controller->m_bPauseRequested = true;
    Frame(play.Get());
    CAppHumanVehicleDriver* kept = Human(1);
    level->RemoveGameObject(Human(0));
    level->RemoveGameObject(view);
    menus[0]->Choose(1);
    Frame(play.Get());
    EXPECT_EQ(play->GetMode(), CAppSubStateGamePlay::kModeRacing);
    EXPECT_TRUE(kept->IsInputEnabled());
}

// Every car that is not a total loss goes to the autopilot prepared for it,
// in its racer's places in the racer and human lists, also when the list
// changed since the autopilots were made; a wreck keeps its driver.
TEST_F(RaceFlowStatesTest, EveryCarNotATotalLossGoesToItsAutopilot)
{
    CAppPlayerVehicle* cars[] = {AddRacer(1, true), AddRacer(2, true), AddRacer(3), AddRacer(4)};
    cars[2]->EnableDamage();
    cars[2]->GetDamage()->m_ucTotalLoss = 1;
    CVoskRCPtr<CAppSubStateGameFinished> finished = new CAppSubStateGameFinished(6, controller.Get());
    finished->Prepare();
    ASSERT_TRUE(finished->IsPrepared());
    // Player 2's driver goes before the end: every racer after it moves up.
    CVoskGameObjectWeak wreckDriver(level->GetDriver(2));
    CVoskGameObjectWeak human(level->GetDriver(0));
    level->RemoveGameObject(level->GetDriver(1));
    ASSERT_EQ(level->GetDriverCount(), 3u);
    finished->Start();
    ASSERT_EQ(level->GetDriverCount(), 3u);
    EXPECT_EQ(level->GetDriver(1), wreckDriver.Get()) << "the wreck keeps its driver";
    EXPECT_EQ(human.Get(), nullptr) << "the player's driver left the level";
    const struct {
        std::uint32_t slot;
        CAppPlayerVehicle* car;
        const char* name;
        std::int32_t driveSystem;
    } expected[] = {{0, cars[0], "AutoPilot1", 0}, {2, cars[3], "AutoPilot4", 1}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name);
        auto* pilot = dynamic_cast<CAppAIAutoPilot*>(level->GetDriver(e.slot));
        ASSERT_NE(pilot, nullptr);
        EXPECT_EQ(pilot->GetName(), VoskString(e.name));
        EXPECT_EQ(pilot->GetType(), level->FindType(VoskString("VehicleDriverType")));
        EXPECT_EQ(pilot->GetVehicle(), e.car);
        EXPECT_EQ(e.car->GetDriver(), pilot);
        ASSERT_NE(pilot->GetController(), nullptr);
        EXPECT_EQ(pilot->GetController()->GetVehicle(), e.car);
        auto* strategy =
            dynamic_cast<CAppPlayerVehicleControllerStrategy*>(pilot->GetController()->GetStrategy());
        ASSERT_NE(strategy, nullptr);
        EXPECT_EQ(pilot->m_iDriveSystemType, e.driveSystem);
        EXPECT_EQ(strategy->GetActiveDriveSystem(), e.driveSystem);
        EXPECT_EQ(pilot->GetLevel(), level);
    }
    EXPECT_EQ(level->GetHumanDriver(0), level->GetDriver(0));
    finished->Stop();
    EXPECT_FALSE(finished->IsPrepared());
    EXPECT_TRUE(controller->m_bHalted);
}

// The after-race menu shows at once but takes no input for five seconds of
// application time while the race cameras stay; then it takes input until
// it finishes. Made ahead only when the menus run (menu and game mode 0).
TEST_F(RaceFlowStatesTest, TheAfterRaceMenuTakesInputAfterFiveSeconds)
{
    std::vector<CVoskRCPtr<FakeMenu>> made;
    CAppRaceMenus::SetAfterRaceMenuMaker([&](std::uint32_t id, bool loadNow, CGameControllerBase*) {
        auto* menu = new FakeMenu(id, loadNow);
        made.push_back(menu);
        return menu;
    });
    data->SetMenuMode(0);
    data->SetGameMode(0);
    CVoskRCPtr<CAppSubStateGameFinished> finished = new CAppSubStateGameFinished(6, controller.Get());
    finished->Prepare();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_TRUE(made[0]->loadedAhead);
    EXPECT_EQ(made[0]->GetId(), 2u);
    finished->Start();
    Frame(finished.Get());
    ASSERT_EQ(finished->GetMode(), CAppSubStateGameFinished::kModeMenuWaits);
    EXPECT_EQ(finished->GetSubState(), made[0].Get());
    const float shown = time;
    int frames = 0;
    while (finished->GetMode() == CAppSubStateGameFinished::kModeMenuWaits && frames < 100) {
        Frame(finished.Get());
        ++frames;
    }
    EXPECT_NEAR(time - shown, 5.0f, 0.25f);
    EXPECT_EQ(made[0]->inputFrames, 0);
    ASSERT_EQ(finished->GetMode(), CAppSubStateGameFinished::kModeMenuTakesInput);
    Frame(finished.Get());
    EXPECT_GT(made[0]->inputFrames, 0);
    EXPECT_FALSE(finished->IsFinished());
    made[0]->Choose(3);
    Frame(finished.Get());
    EXPECT_TRUE(finished->IsFinished());
    EXPECT_EQ(made.size(), 1u);
}

// Without an after-race menu (none installed, or none could be made) the
// phase ends after the delay, back to the menus.
TEST_F(RaceFlowStatesTest, WithoutAnAfterRaceMenuThePhaseEndsAfterItsDelay)
{
    CVoskRCPtr<CAppSubStateGameFinished> finished = new CAppSubStateGameFinished(6, controller.Get());
    finished->Start();
    Frame(finished.Get());
    EXPECT_EQ(finished->GetSubState(), nullptr);
    int frames = 0;
    while (!finished->IsFinished() && frames < 100) {
        Frame(finished.Get());
        ++frames;
    }
    EXPECT_TRUE(finished->IsFinished());
    EXPECT_NEAR(frames * 0.1f, 5.0f, 0.25f);
    EXPECT_EQ(data->GetAfterRaceChoice(), CAppSubStateGameFinished::kChoiceWithoutMenu);
}

// The level's cars into the league: finished by place, a car still racing
// with its rest estimated (a best lap of 3000: not driven), a wreck last; a
// racer without league record keeps its place and writes nothing.
TEST_F(RaceFlowStatesTest, TheLevelsCarsAreRankedIntoTheLeague)
{
    CAppLeagueData& league = data->GetLeagueData();
    for (std::uint32_t id = 1; id <= 3; ++id)
        league.AddRacer(id);
    CAppPlayerVehicle* wreck = AddRacer(1, true);
    CAppPlayerVehicle* racing = AddRacer(2);
    CAppPlayerVehicle* winner = AddRacer(3);
    CAppPlayerVehicle* unlisted = AddRacer(4);
    unlisted->GetRaceInfo().m_bFinished = true;
    unlisted->GetRaceInfo().m_iPosition = 1;
    wreck->EnableDamage();
    wreck->GetDamage()->m_ucTotalLoss = 1;
    winner->GetRaceInfo().m_bFinished = true;
    winner->GetRaceInfo().m_fTotalTime = 100.0f;
    winner->GetRaceInfo().m_iPosition = 0;
    racing->GetRaceInfo().m_iLapsOfRace = 2;
    CVoskRCPtr<CAppSubStateGameFinished> finished = new CAppSubStateGameFinished(6, controller.Get());
    finished->Start();
    EXPECT_EQ(league.FindRacerData(3)->GetPosition(), 1u);
    EXPECT_EQ(league.FindRacerData(2)->GetPosition(), 3u) << "behind the unlisted racer";
    EXPECT_EQ(league.FindRacerData(1)->GetPosition(), 4u);
    EXPECT_EQ(league.FindRacerData(1)->GetStatus(), CAppLeagueRacerData::STATUS_TOTAL_LOSS);
    EXPECT_TRUE(racing->GetRaceInfo().IsEstimated());
    EXPECT_EQ(league.FindRacerData(2)->GetBestLap(), 3000.0f);
    EXPECT_EQ(league.FindRacerData(2)->GetRaceTime(), racing->GetRaceInfo().m_fTotalTime);
    EXPECT_EQ(league.FindRacerData(3)->GetRaceTime(), 100.0f);
}

// An outcome forced "with highscore" when the league has no current race:
// there is no reference lap, so no time is made up.
TEST_F(RaceFlowStatesTest, WithoutACurrentLeagueRaceNoTimeIsMadeUp)
{
    CAppLeagueData& league = data->GetLeagueData();
    league.AddRacer(1);
    league.AddRacer(3);
    league.m_uiForcedResult = 2;
    AddRacer(1, true);
    AddRacer(3);
    CVoskRCPtr<CAppSubStateGameFinished> finished = new CAppSubStateGameFinished(6, controller.Get());
    finished->Start();
    EXPECT_EQ(league.FindRacerData(1)->GetPosition(), 1u);
    EXPECT_EQ(league.FindRacerData(1)->GetRaceTime(), 0.0f);
    EXPECT_EQ(league.FindRacerData(1)->GetBestLap(), 0.0f);
    EXPECT_EQ(league.m_uiForcedResult, 0u);
}

// At the race's end every view loses its heads-up display and mirror, a
// wrecked car's view shows the wreck at once, and the finish cameras come
// when the after-race menu starts taking input.
TEST_F(RaceFlowStatesTest, TheViewsShowTheWreckThenTheFinishWithoutDisplays)
{
    level->RegisterGameObjectType(new CAppCinematicDirectorType);
    CVoskRCPtr<CVoskIniFile> ini = new CVoskIniFakeFile(VoskString("CinematicDirector.ini"), VoskString());
    CVoskRCPtr<CVoskNiCamera> camera = new CVoskNiCamera(new NiCamera, false);
    CAppPlayerVehicle* cars[] = {AddRacer(1, true), AddRacer(2, true)};
    cars[1]->EnableDamage();
    cars[1]->GetDamage()->m_ucTotalLoss = 1;
    std::vector<CAppCinematicDirector*> views;
    for (CAppPlayerVehicle* car : cars) {
        auto* view = new CAppCinematicDirector(VoskString("view"),
                                               level->FindType(VoskString("AppCinematicDirector")));
        level->AddGameObject(view);
        view->SetIniFile(ini.Get());
        view->Setup(car, 0, camera.Get(), {}, nullptr, true);
        controller->AddCinematicDirector(view);
        views.push_back(view);
    }
    CAppRaceMenus::SetAfterRaceMenuMaker(
        [](std::uint32_t id, bool loadNow, CGameControllerBase*) { return new FakeMenu(id, loadNow); });
    // The race's frames: the views show "Race".
    controller->RaceTick();
    CVoskRCPtr<CAppSubStateGameFinished> finished = new CAppSubStateGameFinished(6, controller.Get());
    finished->Start();
    for (CAppCinematicDirector* view : views) {
        CVoskCameraController* mode = view->GetCurrentController();
        ASSERT_NE(mode, nullptr);
        auto* overlay = dynamic_cast<CAppCameraPropertyOverlay*>(mode->FindPropertyByName("Overlay"));
        if (overlay) {
            EXPECT_FALSE(overlay->IsVisible());
        }
        auto* mirror =
            dynamic_cast<CVoskCameraPropertyStaticVisibilityManager*>(mode->FindPropertyByName("VizManager"));
        if (mirror) {
            EXPECT_FALSE(mirror->IsMirrorEnabled());
        }
        EXPECT_TRUE(overlay || mirror) << mode->GetName().GetChars();
    }
    auto shown = [&](std::size_t i) {
        CVoskCameraController* pending = views[i]->GetPendingController();
        CVoskCameraController* mode = pending ? pending : views[i]->GetCurrentController();
        return std::string(mode ? mode->GetName().GetChars() : "");
    };
    EXPECT_EQ(shown(0), "Race");
    EXPECT_EQ(shown(1), "TotalLoss");
    while (finished->GetMode() != CAppSubStateGameFinished::kModeMenuTakesInput && time < 10.0f)
        Frame(finished.Get());
    EXPECT_EQ(shown(0), "Finish");
    EXPECT_EQ(shown(1), "TotalLoss");
}
