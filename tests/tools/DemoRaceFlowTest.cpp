// The demo race through the run state as a player meets it, on the whole
// demo data set with its loading screen, heads-up display and pause menu,
// the menus started from the quick-start path (menu mode 1): the loading
// bar's values step by step, the countdown on the HUD, a pause and resume by
// keys, and a cheat typed during the race that decides it, with the league's
// results it leaves; in the debug game mode the load goes straight to play.
// Player 1's car is the autopilot's, the rival an AI opponent, on a fixed
// clock and seed. The race is drawn offscreen: its frames at the countdown
// and mid-race are compared with golden images kept in tests/tools/golden/.
#include "DemoRaceFlowFixture.h"

#include "menu/flow/AppSubStateGamePlay.h"
#include "vehicle/player/AppPlayerVehicle.h"

#include <algorithm>
#include <vector>

namespace {

using namespace demo_race;

// One loading frame as the bar shows it.
struct SLoadFrame {
    std::int32_t step;
    std::uint32_t ticks;
};

void ExpectLoadSteps(const std::vector<SLoadFrame>& frames);

class DemoRaceFlowTest : public DemoRaceFixture {
protected:
    // The load, one entry a frame, until the race is on screen.
    std::vector<SLoadFrame> RecordLoad(HeadlessRace& runner)
    {
        std::vector<SLoadFrame> frames;
        for (int frame = 0; frame < 20000 && runner.IsLoading(); ++frame) {
            runner.Frame();
            auto* load = runner.GetLoadState();
            if (CWinLoadGame* window = load ? load->GetLoadWindow() : nullptr)
                frames.push_back({window->GetStep(), window->GetTicks()});
        }
        return frames;
    }

    // A runner on the race of StartRace, loaded: its loading bar checked
    // frame by frame (ExpectLoadSteps).
    std::unique_ptr<HeadlessRace> LoadRace(int levelIntroduction, std::uint32_t gameMode)
    {
        auto runner = NewRace(levelIntroduction, gameMode);
        if (!runner)
            return nullptr;
        ExpectLoadSteps(RecordLoad(*runner));
        EXPECT_FALSE(runner->HasFailed()) << runner->GetError().GetChars();
        return runner;
    }
};

// The steps run in order, the bar never goes back but at the object
// creation's fall-back to 74, never passes 100, and ends full.
void ExpectLoadSteps(const std::vector<SLoadFrame>& frames)
{
    ASSERT_FALSE(frames.empty());
    std::vector<std::int32_t> steps;
    for (const SLoadFrame& f : frames)
        if (steps.empty() || steps.back() != f.step)
            steps.push_back(f.step);
    EXPECT_EQ(steps.front(), 1);
    for (std::size_t i = 1; i < steps.size(); ++i)
        EXPECT_GT(steps[i], steps[i - 1]) << "step " << steps[i] << " after " << steps[i - 1];
    for (std::int32_t step : {2, 6, 9, 10})
        EXPECT_NE(std::find(steps.begin(), steps.end(), step), steps.end()) << "step " << step;
    for (std::size_t i = 1; i < frames.size(); ++i) {
        EXPECT_LE(frames[i].ticks, 100u);
        // Back only where the creation ends with the bar past its share.
        if (frames[i].ticks < frames[i - 1].ticks) {
            EXPECT_TRUE(frames[i - 1].step == 6 && frames[i].ticks >= 74u)
                << "the bar went back from " << frames[i - 1].ticks << " to " << frames[i].ticks
                << " in step " << frames[i].step;
        }
    }
    EXPECT_GE(frames.back().ticks, 75u) << "the creation fills the bar to 75";
}

TEST_F(DemoRaceFlowTest, TheDemoRaceLoadsCountsDownPausesAndEndsByACheat)
{
    DrawOffscreen();
    std::unique_ptr<HeadlessRace> race = LoadRace(0, 0);
    ASSERT_TRUE(race && !race->HasFailed());
    HeadlessRace& runner = *race;
    // Without the level's introduction the line-up comes first.
    EXPECT_EQ(runner.GetPhase(), CAppStateGameRun::PHASE_LINE_UP);

    // The countdown shows on the HUD.
    ASSERT_TRUE(RunUntil(
        runner, [&] { return runner.GetPhase() == CAppStateGameRun::PHASE_COUNTDOWN; }, 60 * 60));
    ASSERT_TRUE(RunUntil(
        runner,
        [&] { return Hud() && Hud()->GetCountdownState() == CAppCameraPropertyOverlay::COUNTDOWN_COUNTING; },
        60 * 10));
    EXPECT_TRUE(Hud()->IsVisible());
    ExpectGoldenFrame("flow_countdown");
    ASSERT_TRUE(RunUntil(
        runner, [&] { return runner.IsRacing(); }, 60 * 30));
    // The race and its clock start with GO, which stands on for its second.
    ASSERT_NE(Hud(), nullptr);
    EXPECT_EQ(Hud()->GetCountdownState(), CAppCameraPropertyOverlay::COUNTDOWN_FINAL);
    ASSERT_NE(controller->GetRaceCar(), nullptr);
    EXPECT_LT(controller->GetRaceCar()->GetRaceInfo().GetElapsedRaceTime(controller->MakeRaceFrame()), 0.1f);

    // Ten seconds of racing, then P pauses: the race stands under the pause
    // menu; its first button resumes.
    for (int frame = 0; frame < 600; ++frame)
        runner.Frame();
    ExpectGoldenFrame("flow_race");
    auto* play = dynamic_cast<CAppSubStateGamePlay*>(runner.GetRunState()->GetSubState());
    ASSERT_NE(play, nullptr);
    const float raceTime = controller->GetClock().GetGameTime();
    Tap(runner, KEYB_P);
    ASSERT_TRUE(RunUntil(
        runner, [&] { return controller->m_bPaused; }, 10));
    EXPECT_EQ(play->GetSubState()->GetId(), 1u) << "the pause menu";
    for (int frame = 0; frame < 60; ++frame)
        runner.Frame();
    EXPECT_NEAR(controller->GetClock().GetGameTime(), raceTime, 0.1f) << "the race clock stands";
    ASSERT_TRUE(RunUntil(
        runner,
        [&] {
            Tap(runner, KEYB_RETURN);
            return !controller->m_bPaused;
        },
        120));
    EXPECT_EQ(runner.GetPhase(), CAppStateGameRun::PHASE_PLAY);
    for (int frame = 0; frame < 60; ++frame)
        runner.Frame();
    EXPECT_GT(controller->GetClock().GetGameTime(), raceTime + 0.5f) << "the race goes on";

    // Finish first without a record (F1 F2 F3 F4 F5 F6 F1 F2 F3 F4): the
    // race is decided at the last press and runs to its end.
    for (std::int32_t key :
         {KEYB_F1, KEYB_F2, KEYB_F3, KEYB_F4, KEYB_F5, KEYB_F6, KEYB_F1, KEYB_F2, KEYB_F3, KEYB_F4})
        Tap(runner, key);
    ASSERT_TRUE(runner.RunToEnd(60 * 60)) << "phase " << runner.GetPhase();
    EXPECT_EQ(runner.GetResult(), 1u);
    const CAppLeagueData& league = data->GetLeagueData();
    EXPECT_EQ(league.m_uiForcedResult, 0u) << "applied once";
    const CAppLeagueRacerData* player = league.FindRacerData(1);
    const CAppLeagueRacerData* rival = league.FindRacerData(3);
    ASSERT_NE(player, nullptr);
    ASSERT_NE(rival, nullptr);
    EXPECT_EQ(player->GetPosition(), 1u);
    EXPECT_EQ(rival->GetPosition(), 2u);
    for (const CAppLeagueRacerData* racer : {player, rival}) {
        EXPECT_EQ(racer->GetStatus(), 0u);
        EXPECT_EQ(racer->GetRaceTime(), 0.0f);
        EXPECT_EQ(racer->GetBestLap(), 0.0f);
    }
}

TEST_F(DemoRaceFlowTest, InTheDebugGameModeTheLoadGoesStraightToPlay)
{
    std::unique_ptr<HeadlessRace> race = LoadRace(1, 3);
    ASSERT_TRUE(race && !race->HasFailed());
    HeadlessRace& runner = *race;
    EXPECT_EQ(runner.GetPhase(), CAppStateGameRun::PHASE_PLAY);
    // Finish last without a record (F6 F5 F4 F3 F2 F1 F6 F5 F4 F3).
    for (int frame = 0; frame < 120; ++frame)
        runner.Frame();
    for (std::int32_t key :
         {KEYB_F6, KEYB_F5, KEYB_F4, KEYB_F3, KEYB_F2, KEYB_F1, KEYB_F6, KEYB_F5, KEYB_F4, KEYB_F3})
        Tap(runner, key);
    ASSERT_TRUE(runner.RunToEnd(60 * 60)) << "phase " << runner.GetPhase();
    EXPECT_EQ(data->GetLeagueData().FindRacerData(1)->GetPosition(), 2u);
    EXPECT_EQ(data->GetLeagueData().FindRacerData(3)->GetPosition(), 1u);
}

} // namespace
