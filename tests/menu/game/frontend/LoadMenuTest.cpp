// The front end's loading screen (stages one per frame with their weights,
// the preload only on the first start, the windows and pop-ups it makes,
// input ignored), the credits and the attract screen's timing and fade.
#include "menu/game/frontend/ChoiceScreensTestSupport.h"

#include "app/frame/AppPreload.h"
#include "menu/framework/controls/VoskMenuControlSlider.h"
#include "menu/game/WinPopups.h"
#include "menu/game/frontend/AppFrontEndBuilder.h"
#include "menu/game/frontend/WinCredits.h"
#include "menu/game/frontend/WinLoadMenu.h"

#include <vector>

namespace {

using namespace choicescreens_test;

// A front end that makes only the credits and records what it was asked.
class RecordingFrontEnd : public CAppStateMenu, public CAppFrontEndBuilder {
public:
    RecordingFrontEnd() : CAppStateMenu(VoskString("FrontEnd"), 1) {}
    void CreateFrontEndWindow(std::int32_t window) override
    {
        windows.push_back(window);
        if (window == WINDOW_CREDITS) {
            credits = new CWinCredits(this);
            credits->LoadScene();
        }
    }
    void SetUpMenuSounds() override { ++menuSounds; }

    std::vector<std::int32_t> windows;
    int menuSounds = 0;
    CVoskRCPtr<CWinCredits> credits;
};

class LoadMenuTest : public ChoiceScreensTest {
protected:
    void SetUp() override
    {
        ChoiceScreensTest::SetUp();
        SaveMenuScene(
            "ScrLoadMenu.nif",
            {Window("WinLoad", {Control("ControlLabel", "LblLoadTitle"),
                                Control("ControlLabel", "LblLoading"), Control("ControlLabel", "LblInfo"),
                                Control("ControlSlider", "SldProgress", Shown() + "Count=72\r\n")})});
        SaveMenuScene("ScrCredits.nif", {Window("WinCredits", {})});
        SaveMenuScene("ScrDemoMode.nif",
                      {Window("WinPlayDemo", {Control("ControlForm", "FrmLogoT5KDemo", Shown()),
                                              Control("ControlLabel", "LblPressStart")})});
        // Four preload batches of nothing.
        WriteFile("data/ini/PreLoad.INI", "[Batch0]\n[Batch1]\n[Batch2]\n[Batch3]\n");
    }
    void StartWith(const std::string& settings)
    {
        StartFrontEnd("[Active Data]\r\nTrackIds=1,2,3\r\nCarIds=1,2\r\n" + settings);
        frontEnd = new RecordingFrontEnd;
        frontEnd->Start();
    }
    void TearDown() override
    {
        if (frontEnd.IsValid())
            frontEnd->Stop();
        frontEnd = nullptr;
        if (app)
            app->ReleasePreload();
        ChoiceScreensTest::TearDown();
    }
    // Runs the loading window to its end, recording the stage and the
    // slider's position after each frame.
    void RunLoading(CWinLoadMenu* loading)
    {
        frontEnd->SetSubState(loading);
        auto* slider = Field(loading, "SldProgress")->GetControlAs<CVoskMenuControlSlider>();
        ASSERT_TRUE(slider);
        for (int i = 0; i < 200 && !loading->IsFinished(); ++i) {
            Frame(frontEnd.Get());
            stages.push_back(loading->GetStage());
            positions.push_back(slider->GetPosition().GetRequested());
        }
        ASSERT_TRUE(loading->IsFinished());
    }
    int FramesIn(std::int32_t stage) const
    {
        int frames = 0;
        for (std::int32_t s : stages)
            frames += s == stage ? 1 : 0;
        return frames;
    }

    CVoskRCPtr<RecordingFrontEnd> frontEnd;
    std::vector<std::int32_t> stages;
    std::vector<std::int32_t> positions;
};

TEST_F(LoadMenuTest, FirstStartPreloadsWithinItsWeightAndBuildsTheFrontEnd)
{
    StartWith("");
    ASSERT_FALSE(AppIsPreloadDone());
    CVoskRCPtr<CWinLoadMenu> loading(new CWinLoadMenu(frontEnd.Get()));
    EXPECT_EQ(loading->GetTotalWeight(), 72);
    RunLoading(loading.Get());
    EXPECT_TRUE(AppIsPreloadDone());
    // The preload counted its four batches, then ran one a frame (the frame
    // that enters a stepped stage counts too, the last step leaves it); the
    // slider moved inside the stage's share (stages 0..2 weigh 3, the
    // preload 20).
    EXPECT_EQ(FramesIn(CWinLoadMenu::STAGE_PRELOAD), 5);
    for (std::size_t i = 0; i < stages.size(); ++i)
        if (stages[i] == CWinLoadMenu::STAGE_PRELOAD) {
            EXPECT_GE(positions[i], 3);
            EXPECT_LT(positions[i], 23);
        }
    EXPECT_EQ(positions.back(), 72);
    // Stage 5 is never used; each window once, in order; sounds once.
    EXPECT_EQ(FramesIn(5), 0);
    std::vector<std::int32_t> order;
    for (std::int32_t w = 0; w < CAppFrontEndBuilder::WINDOW_COUNT; ++w)
        order.push_back(w);
    EXPECT_EQ(frontEnd->windows, order);
    EXPECT_EQ(frontEnd->menuSounds, 1);
    EXPECT_TRUE(frontEnd->GetInfoPopup());
    EXPECT_TRUE(frontEnd->GetYesNoPopup());
    ASSERT_TRUE(frontEnd->credits.IsValid());
    EXPECT_TRUE(frontEnd->credits->GetMenuWindow());
    // The menu data's entries were loaded a step a frame.
    EXPECT_EQ(FramesIn(CWinLoadMenu::STAGE_TRACK_ENTRIES), 4);
    EXPECT_EQ(FramesIn(CWinLoadMenu::STAGE_CAR_ENTRIES), 3);
    EXPECT_TRUE(data->GetMenuData().GetCarEntry(1).IsLoaded());

    // A later start skips the preload: total 53, stage 2 goes to 4.
    CVoskRCPtr<CWinLoadMenu> again(new CWinLoadMenu(frontEnd.Get()));
    EXPECT_EQ(again->GetTotalWeight(), 53);
    stages.clear();
    positions.clear();
    RunLoading(again.Get());
    EXPECT_EQ(FramesIn(CWinLoadMenu::STAGE_PRELOAD), 0);
}

TEST_F(LoadMenuTest, InputDuringLoadingDoesNothing)
{
    StartWith("");
    CVoskRCPtr<CWinLoadMenu> loading(new CWinLoadMenu(frontEnd.Get()));
    frontEnd->SetSubState(loading.Get());
    Frames(frontEnd.Get(), 3);
    // Back, select and a direction while loading: it neither closes nor
    // skips a stage, and builds everything.
    for (std::int32_t key : {KEYB_ESC, KEYB_RETURN, KEYB_LEFT})
        MenuGameTest::Tap(frontEnd.Get(), key);
    EXPECT_FALSE(loading->IsFinished());
    EXPECT_EQ(loading->GetResult(), 0u);
    for (int i = 0; i < 200 && !loading->IsFinished(); ++i)
        Frame(frontEnd.Get());
    EXPECT_EQ(frontEnd->windows.size(), static_cast<std::size_t>(CAppFrontEndBuilder::WINDOW_COUNT));
}

TEST_F(LoadMenuTest, OnlyTheLoadingWindowItselfClearsTheCurrentOne)
{
    StartWith("");
    CVoskRCPtr<CWinLoadMenu> first(new CWinLoadMenu(frontEnd.Get()));
    CVoskRCPtr<CWinLoadMenu> second(new CWinLoadMenu(frontEnd.Get()));
    EXPECT_EQ(CWinLoadMenu::GetCurrent(), second.Get());
    first = nullptr;
    EXPECT_EQ(CWinLoadMenu::GetCurrent(), second.Get());
    second = nullptr;
    EXPECT_EQ(CWinLoadMenu::GetCurrent(), nullptr);
}

TEST_F(LoadMenuTest, CreditsCloseOnSelectOrBack)
{
    StartWith("");
    for (std::int32_t key : {KEYB_RETURN, KEYB_ESC}) {
        CVoskRCPtr<CWinCredits> credits(new CWinCredits(menu.Get()));
        Open(credits.Get());
        Tap(KEYB_LEFT);
        EXPECT_FALSE(credits->IsFinished());
        Tap(key);
        RunUntilFinished(credits.Get());
    }
    EXPECT_EQ(Plays("Confirm"), 2);
}

TEST_F(LoadMenuTest, DemoScreenFadesAfterItsTimeOrAKey)
{
    StartWith("[SplashScreen]\r\nDemoTime=2\r\nFadeTime=0.5\r\n");
    for (bool key : {false, true}) {
        SCOPED_TRACE(key);
        CVoskRCPtr<CWinPlayDemo> demo(new CWinPlayDemo(menu.Get()));
        EXPECT_EQ(demo->GetDemoTime(), 2.0f);
        EXPECT_EQ(demo->GetFadeTime(), 0.5f);
        menu->SetSubState(demo.Get());
        Frames(menu.Get(), 3);
        EXPECT_EQ(demo->GetPhase(), CWinPlayDemo::PHASE_SHOWING);
        EXPECT_FALSE(Visible(demo.Get(), "FrmLogoT5KDemo"));
        if (key) {
            Tap(KEYB_RIGHT);
        } else {
            Frames(menu.Get(), 90); // 1.8 s
            EXPECT_EQ(demo->GetPhase(), CWinPlayDemo::PHASE_SHOWING);
            Frames(menu.Get(), 15);
        }
        EXPECT_EQ(demo->GetPhase(), CWinPlayDemo::PHASE_FADING);
        EXPECT_TRUE(demo->GetFade().IsRunning());
        Frames(menu.Get(), 20); // 0.4 s
        EXPECT_FALSE(demo->IsFinished());
        RunUntilFinished(demo.Get());
        EXPECT_EQ(demo->GetPhase(), CWinPlayDemo::PHASE_CLOSING);
    }
}

} // namespace
