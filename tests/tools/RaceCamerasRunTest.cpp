// The race's cameras on the demo race as a player sees them, drawn
// offscreen on a fixed clock and seed: the level's introduction, the line-up
// and the countdown, the chase camera with its rear-view mirror, the next-
// camera key, and after the finish the replay cutting between the track's
// cameras as the car passes them. The mirror's frame and a replay camera's
// are compared with golden images kept in tests/tools/golden/.
#include "DemoRaceFlowFixture.h"

#include "menu/game/afterrace/AppStateMenuFinalize.h"
#include "race/cameras/AppReplayCameraController.h"
#include "race/cameras/CameraStaticProperties.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using namespace demo_race;

class RaceCamerasRunTest : public DemoRaceFixture {
protected:
    void SetUp() override
    {
        DemoRaceFixture::SetUp();
        // The finish cameras come with the after-race menu.
        AppRegisterAfterRaceMenu();
    }
    void TearDown() override
    {
        CAppRaceMenus::SetAfterRaceMenuMaker(nullptr);
        DemoRaceFixture::TearDown();
    }
    std::string Mode() const { return CameraMode().GetChars(); }
    CVoskCameraPropertyStaticVisibilityManager* Visibility() const
    {
        CVoskGameObjectCinematicDirector* director = Director();
        CVoskCameraController* current = director ? director->GetCurrentController() : nullptr;
        return current ? dynamic_cast<CVoskCameraPropertyStaticVisibilityManager*>(
                             current->FindPropertyByName("VizManager"))
                       : nullptr;
    }
    CAppReplayCameraController* Replay() const
    {
        return Director() ? dynamic_cast<CAppReplayCameraController*>(Director()->GetCurrentController())
                          : nullptr;
    }
};

TEST_F(RaceCamerasRunTest, IntroLineUpCountdownRaceAndTheFinishReplay)
{
    DrawOffscreen();
    std::unique_ptr<HeadlessRace> race = NewRace(1, 0);
    ASSERT_TRUE(race);
    HeadlessRace& runner = *race;
    ASSERT_TRUE(runner.RunLoading()) << runner.GetError().GetChars();

    // The camera phases in order, each mode switched in once, up to the race
    // (none is current before the first frame).
    std::vector<std::string> modes;
    ASSERT_TRUE(RunUntil(
        runner,
        [&] {
            if (!Mode().empty() && (modes.empty() || Mode() != modes.back()))
                modes.push_back(Mode());
            return runner.IsRacing() && Mode() == "Race";
        },
        60 * 60));
    EXPECT_EQ(modes, (std::vector<std::string>{"Intro", "Line up", "Countdown", "Race"}));

    // Five seconds into the race the rival shows in the mirror.
    for (int frame = 0; frame < 300; ++frame)
        runner.Frame();
    CVoskCameraPropertyStaticVisibilityManager* visibility = Visibility();
    ASSERT_NE(visibility, nullptr);
    EXPECT_TRUE(visibility->IsMirrorEnabled());
    EXPECT_TRUE(visibility->IsMirrorBuilt());
    EXPECT_FALSE(visibility->IsMirrorUnavailable());
    EXPECT_EQ(visibility->GetMirrorDetail(), 1) << "320 pixels wide";
    ExpectGoldenFrame("race_mirror");

    // The next-camera key (C on the arrow keys' preset) walks the modes a
    // player may pick: the bumper view, then the chase view again.
    Tap(runner, KEYB_C);
    EXPECT_EQ(Mode(), "Bumber cam");
    Tap(runner, KEYB_C);
    EXPECT_EQ(Mode(), "Race");

    // Finish first (F1 F2 F3 F4 F5 F6 F1 F2 F3 F4): after the finish's
    // delay the view cuts between the track's cameras as the car, now the
    // autopilot's, passes them, and back to the follow camera between them.
    for (std::int32_t key :
         {KEYB_F1, KEYB_F2, KEYB_F3, KEYB_F4, KEYB_F5, KEYB_F6, KEYB_F1, KEYB_F2, KEYB_F3, KEYB_F4})
        Tap(runner, key);
    ASSERT_TRUE(RunUntil(
        runner, [&] { return Mode() == "Finish"; }, 60 * 10))
        << "phase " << runner.GetPhase() << ", mode " << Mode();
    ASSERT_NE(Replay(), nullptr);
    EXPECT_GT(Replay()->GetCameraCount(), 0u);
    std::vector<std::int32_t> cuts{Replay()->GetCurrentCamera()};
    bool captured = false;
    ASSERT_TRUE(RunUntil(
        runner,
        [&] {
            const std::int32_t camera = Replay() ? Replay()->GetCurrentCamera() : -2;
            if (camera != cuts.back())
                cuts.push_back(camera);
            return cuts.size() >= 3;
        },
        60 * 40))
        << "cuts: " << cuts.size();
    EXPECT_EQ(Mode(), "Finish");
    EXPECT_NE(cuts[1], cuts[2]);
    // A track camera's picture, drawn without the after-race menu over it.
    const std::int32_t shown = std::max(cuts[1], cuts[2]);
    ASSERT_TRUE(RunUntil(
        runner, [&] { return Replay() && Replay()->GetCurrentCamera() == shown; }, 60 * 40));
    for (int frame = 0; frame < 20 && Replay()->GetCurrentCamera() == shown; ++frame)
        runner.Frame();
    if (Replay()->GetCurrentCamera() == shown) {
        DrawRaceViews();
        ExpectGoldenFrame("replay_camera");
        captured = true;
    }
    EXPECT_TRUE(captured) << "camera " << shown << " left at once";
}

} // namespace
