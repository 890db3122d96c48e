// The race's flow states that need no window: the camera phases' frame and
// end rules, the loading screen's progress callback spacing, and the check
// of language format texts against their arguments.
#include "app/input/AppSkipActionHandler.h"
#include "menu/flow/AppStateWaitForSkip.h"
#include "menu/flow/AppSubStateGameLoad.h"
#include "menu/game/AppMenuTexts.h"
#include "race/control/GameControllerBase.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class CountingController : public CGameControllerBase {
public:
    void Update() override { ++updates; }
    void PostUpdate() override { ++postUpdates; }
    void UpdateRenderPass(std::int32_t pass) override { passes.push_back(pass); }
    int updates = 0;
    int postUpdates = 0;
    std::vector<std::int32_t> passes;
};

TEST(WaitForSkipTest, ARaceWithoutViewsEndsTheCameraPhaseAtOnce)
{
    CVoskRCPtr<CountingController> controller = new CountingController;
    for (std::uint32_t id : {2u, 3u, 4u}) {
        SCOPED_TRACE(id);
        CVoskRCPtr<CAppStateWaitForSkip> wait = new CAppStateWaitForSkip(id, controller.Get());
        wait->Start();
        // Only the introduction and the line-up can be skipped.
        EXPECT_EQ(dynamic_cast<CAppSkipActionHandler*>(wait->GetActionHandler()) != nullptr, id != 4);
        wait->Update();
        EXPECT_TRUE(wait->IsFinished());
        wait->Stop();
        EXPECT_EQ(wait->GetActionHandler(), nullptr);
    }
    // Each phase ran its one race frame.
    EXPECT_EQ(controller->updates, 3);
    EXPECT_EQ(controller->postUpdates, 3);
}

TEST(WaitForSkipTest, AHaltedRaceIsNeitherUpdatedNorDrawn)
{
    CVoskRCPtr<CountingController> controller = new CountingController;
    CVoskRCPtr<CAppStateWaitForSkip> wait = new CAppStateWaitForSkip(4, controller.Get());
    wait->Start();
    wait->Render(0);
    EXPECT_EQ(controller->passes, (std::vector<std::int32_t>{0}));
    controller->m_bHalted = true;
    wait->Update();
    wait->Render(1);
    EXPECT_EQ(controller->updates, 0);
    EXPECT_EQ(controller->passes.size(), 1u);
}

double s_dNow = 0.0;
std::vector<double> s_aWaits;
double FakeClock() { return s_dNow; }
void AdvancingWait(double seconds)
{
    s_aWaits.push_back(seconds);
    s_dNow += seconds;
}
void StandingWait(double seconds) { s_aWaits.push_back(seconds); }

TEST(LoadCallbackTest, CallbacksAreSpacedOnTheEngineClockWithoutEverHanging)
{
    CWinLoadGame::ResetCallbackTime();
    CWinLoadGame::SetCallbackClock(&FakeClock, &AdvancingWait);
    s_dNow = 5.0;
    s_aWaits.clear();
    CWinLoadGame::Callback(); // the first of the program does not wait
    EXPECT_TRUE(s_aWaits.empty());
    s_dNow += 0.005;
    CWinLoadGame::Callback();
    ASSERT_EQ(s_aWaits.size(), 1u);
    EXPECT_NEAR(s_aWaits[0], 0.015, 1e-9);
    EXPECT_NEAR(s_dNow, 5.02, 1e-9);
    s_dNow += 0.5; // long enough apart: no wait
    CWinLoadGame::Callback();
    EXPECT_EQ(s_aWaits.size(), 1u);

    // A clock that stands still (the fixed-step test clock): each callback
    // waits once and goes on.
    CWinLoadGame::SetCallbackClock(&FakeClock, &StandingWait);
    for (int i = 0; i < 60; ++i)
        CWinLoadGame::Callback();
    EXPECT_EQ(s_aWaits.size(), 61u);
    CWinLoadGame::SetCallbackClock(nullptr, nullptr);
    CWinLoadGame::ResetCallbackTime();
}

TEST(MenuFormatTest, FormatTextsMustTakeTheirArguments)
{
    const struct {
        const char* format;
        const char* kinds;
        bool fits;
    } cases[] = {
        {"%s %d", "sd", true},    {"Race %d of %d", "dd", true}, {"%-10s, %03i%%", "sd", true},
        {"%d %s", "sd", false},   {"%s", "sd", false},           {"%s %d %d", "sd", false},
        {"%n%s", "s", false},     {"%*d", "d", false},           {"%ld", "d", false},
        {"%s %f", "sd", false},   {"100%%", "", true},           {"%", "", false},
        {"%999d", "d", true},     {"%.999s", "s", true},         {"%1000000000d", "d", false},
        {"%.99999s", "s", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsMenuFormatOf(c.format, c.kinds), c.fits) << c.format << " with " << c.kinds;
}

} // namespace
