// A race paused as a player meets it in the whole game, headless on the
// demo data set and an empty settings folder: from the front end's main
// menu into a single race, paused and resumed, paused and restarted (the
// race starts over on its grid), paused and left for the main menu, then
// the game quit through the main menu's exit question. A race left from the
// pause menu shows no after-race screens and stores nothing in the saved
// game.
#include "HeadlessFrontEnd.h"

#include "menu/flow/AppStateGameRun.h"
#include "menu/flow/AppSubStateGamePlay.h"
#include "menu/game/AppStateMenuPause.h"
#include "menu/game/WinPause.h"
#include "menu/game/WinPopups.h"
#include "menu/game/afterrace/AppStateMenuFinalize.h"
#include "menu/game/frontend/AppStateMenuInitialize.h"
#include "menu/game/frontend/WinSelectCar.h"
#include "race/control/RaceTrackController.h"
#include "support/HeadlessGame.h"
#include "vehicle/player/AppPlayerVehicle.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace pause_menu_run {

using Front = CAppStateMenuInitialize;

// Thirty frames a second, as the other whole-game walks.
constexpr double kWalkFrame = 1.0 / 30.0;
// Every wait gives up after this many frames.
constexpr std::uint32_t kWaitFrames = 3000;

std::vector<char> ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Where the race stands: its seconds since the start, the player's car
// and laps.
struct SRaceMoment {
    float m_fClock = 0.0f;
    NiPoint3 m_kCar;
    std::int32_t m_iLapsDone = 0;
    float m_fTotalTime = 0.0f;
};

class PauseMenuRunTest : public HeadlessFrontEndTest {
protected:
    PauseMenuRunTest() : HeadlessFrontEndTest(kWalkFrame) {}

    void Press(std::int32_t key)
    {
        game->Tap(key);
        Settle();
    }
    void Settle(int frames = 15)
    {
        for (int i = 0; i < frames; ++i)
            game->Frame();
    }
    bool OnFrontScreen(std::int32_t screen)
    {
        return game->RunUntil([&] { return FrontEndWindowOn(*game, screen) != nullptr; }, kWaitFrames);
    }
    CAppSubStateGamePlay* Play() const { return game->Find<CAppSubStateGamePlay>(); }
    bool Racing() const
    {
        CAppSubStateGamePlay* play = Play();
        return play && play->GetMode() == CAppSubStateGamePlay::kModeRacing;
    }
    // The pause pop-up when it is open over the race; null otherwise.
    CWinPause* PausePopup() const
    {
        auto* window = game->Find<CWinPause>();
        return window && window->GetWindowState() == CAppStateWindowBase::WINDOW_OPEN ? window : nullptr;
    }
    // P pressed in the race, then frames until the pause pop-up is open.
    bool Pause()
    {
        game->Tap(KEYB_P);
        return game->RunUntil([&] { return PausePopup() != nullptr; }, kWaitFrames);
    }
    // The pause pop-up's yes/no question answered yes.
    void AnswerYes()
    {
        auto* pause = game->Find<CAppStateMenuPause>();
        ASSERT_NE(pause, nullptr);
        CWinYesNo* question = pause->GetYesNoPopup();
        ASSERT_TRUE(game->RunUntil(
            [&] { return question->GetWindowState() == CAppStateWindowBase::WINDOW_OPEN; }, kWaitFrames));
        Press(KEYB_LEFT);
        game->Tap(KEYB_RETURN);
    }
    SRaceMoment Moment() const
    {
        SRaceMoment moment;
        auto* run = game->Find<CAppStateGameRun>();
        auto* race = run ? dynamic_cast<CRaceTrackController*>(run->GetController()) : nullptr;
        CAppPlayerVehicle* car = race ? race->GetRaceCar() : nullptr;
        if (!car) {
            ADD_FAILURE() << "no player's car in " << game->StatePath();
            return moment;
        }
        moment.m_fClock = race->GetRaceSeconds();
        moment.m_kCar = car->GetPosition();
        moment.m_iLapsDone = car->GetRaceInfo().m_iLapsDone;
        moment.m_fTotalTime = car->GetRaceInfo().m_fTotalTime;
        return moment;
    }
    // Frames until the race is played; the after-race menus and the front
    // end met on the way are noted.
    bool UntilPlayed(bool& menusSeen)
    {
        return game->RunUntil(
            [&] {
                menusSeen = menusSeen || game->Find<CAppStateMenuFinalize>() || game->Find<Front>();
                auto* run = game->Find<CAppStateGameRun>();
                return Racing() && run && run->GetPhase() == CAppStateGameRun::PHASE_PLAY;
            },
            kWaitFrames);
    }
};

TEST_F(PauseMenuRunTest, ARacePausedResumedRestartedAndQuitThenTheGameQuits)
{
    ASSERT_TRUE(BootToMainMenu(*game, kWaitFrames)) << game->StatePath();
    const std::filesystem::path savePath = game->SettingsFolder() / "SaveGame.dat";
    const std::vector<char> newGame = ReadBytes(savePath);
    ASSERT_FALSE(newGame.empty()) << "the card made no saved game";

    // The single race (left of the championship) with the first open car.
    Press(KEYB_LEFT);
    Press(KEYB_RETURN);
    ASSERT_TRUE(OnFrontScreen(Front::SCREEN_TRACK));
    Press(KEYB_RETURN);
    ASSERT_TRUE(OnFrontScreen(Front::SCREEN_CAR));
    auto* cars = dynamic_cast<CWinSelectCar*>(game->Find<Front>()->GetSubState());
    ASSERT_NE(cars, nullptr);
    for (std::uint32_t i = 0;
         i < cars->GetCarIds().GetSize() && CWinSelectCar::IsCarLocked(cars->GetCurrentCarId()); ++i)
        Press(KEYB_LEFT);
    Press(KEYB_RETURN);
    ASSERT_TRUE(OnFrontScreen(Front::SCREEN_RACER_SETUP));
    Press(KEYB_RETURN);
    bool menusSeen = false;
    ASSERT_TRUE(UntilPlayed(menusSeen)) << game->StatePath();
    const SRaceMoment start = Moment();

    // Driven for five seconds: the clock and the car move on.
    game->Hold(KEYB_UP, true);
    Settle(150);
    game->Hold(KEYB_UP, false);
    const SRaceMoment driven = Moment();
    EXPECT_GT(driven.m_fClock - start.m_fClock, 4.0f);
    ASSERT_GT((driven.m_kCar - start.m_kCar).Length(), 10.0f) << "the car did not drive off";

    // Paused: the race stands still under the pop-up, whose resume goes on
    // with it from there.
    ASSERT_TRUE(Pause()) << game->StatePath();
    const SRaceMoment paused = Moment();
    CAppState* pauseMenu = Play()->GetPauseMenu();
    Settle(60);
    EXPECT_EQ(Moment().m_fClock, paused.m_fClock);
    EXPECT_EQ(Moment().m_kCar, paused.m_kCar);
    game->Tap(KEYB_RETURN);
    ASSERT_TRUE(game->RunUntil([&] { return Racing(); }, kWaitFrames)) << game->StatePath();
    Settle(30);
    EXPECT_GT(Moment().m_fClock, paused.m_fClock);
    EXPECT_GT(Moment().m_fClock - start.m_fClock, 5.0f);

    // Escape pauses too, and in the pause menu goes back to the race.
    game->Tap(KEYB_ESC);
    ASSERT_TRUE(game->RunUntil([&] { return PausePopup() != nullptr; }, kWaitFrames)) << game->StatePath();
    EXPECT_EQ(Play()->GetPauseMenu(), pauseMenu);
    const SRaceMoment escaped = Moment();
    game->Tap(KEYB_ESC);
    ASSERT_TRUE(game->RunUntil([&] { return Racing(); }, kWaitFrames)) << game->StatePath();
    Settle(30);
    EXPECT_GT(Moment().m_fClock, escaped.m_fClock);

    // Paused again (the same pause menu), restart confirmed: the race is
    // set up afresh and played from its start, with no after-race menus.
    ASSERT_TRUE(Pause()) << game->StatePath();
    EXPECT_EQ(Play()->GetPauseMenu(), pauseMenu);
    Press(KEYB_DOWN);
    game->Tap(KEYB_RETURN);
    AnswerYes();
    ASSERT_TRUE(game->RunUntil(
        [&] {
            auto* run = game->Find<CAppStateGameRun>();
            return !run || run->GetPhase() != CAppStateGameRun::PHASE_PLAY;
        },
        kWaitFrames))
        << "the restart kept the race: " << game->StatePath();
    ASSERT_TRUE(UntilPlayed(menusSeen)) << game->StatePath();
    EXPECT_FALSE(menusSeen) << "a restart went through the menus";
    const SRaceMoment restarted = Moment();
    EXPECT_NEAR(restarted.m_fClock, start.m_fClock, 0.5f);
    EXPECT_LT((restarted.m_kCar - start.m_kCar).Length(), 1.0f) << "the car is not back on its grid";
    EXPECT_EQ(restarted.m_iLapsDone, start.m_iLapsDone);
    EXPECT_EQ(restarted.m_fTotalTime, start.m_fTotalTime);

    // Paused once more and left: straight back to the main menu, without
    // the after-race screens.
    ASSERT_TRUE(Pause()) << game->StatePath();
    Press(KEYB_DOWN);
    Press(KEYB_DOWN);
    game->Tap(KEYB_RETURN);
    AnswerYes();
    bool afterRace = false;
    ASSERT_TRUE(game->RunUntil(
        [&] {
            afterRace = afterRace || game->Find<CAppStateMenuFinalize>();
            return FrontEndWindowOn(*game, Front::SCREEN_MAIN) != nullptr;
        },
        kWaitFrames))
        << game->StatePath();
    EXPECT_FALSE(afterRace) << "a race left from the pause menu showed its results";
    EXPECT_EQ(game->Find<CAppStateGameRun>(), nullptr);

    // The main menu's exit button (below the four rows), its question
    // answered yes: the program ends by itself with code 0.
    for (int i = 0; i < 4; ++i)
        Press(KEYB_DOWN);
    game->Tap(KEYB_RETURN);
    CWinYesNo* question = game->Find<Front>()->GetYesNoPopup();
    ASSERT_TRUE(game->RunUntil([&] { return question->GetWindowState() == CAppStateWindowBase::WINDOW_OPEN; },
                               kWaitFrames))
        << "no exit question";
    Press(KEYB_LEFT);
    game->Tap(KEYB_RETURN);
    ASSERT_TRUE(game->RunToEnd(kWaitFrames)) << game->StatePath();
    EXPECT_EQ(game->End(), 0);

    // The races left unfinished stored no time: the saved game is the one
    // the card made at the first start.
    EXPECT_TRUE(ReadBytes(savePath) == newGame) << "the saved game changed";
}

} // namespace pause_menu_run
