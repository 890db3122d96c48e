// The race's run state with its loading screen, on a controller that traces
// its load steps: the phases in order by the start-up settings, the loading
// bar's ticks through the steps and callbacks, a failing step, a race
// stopped in its middle, a new controller for every start, a cheat typed
// during the race deciding its outcome, a phase left without its state, and
// the loading texts of a league race whose records are missing.
#include "app/frame/AppGameServices.h"
#include "engine/core/NiStream.h"
#include "gamedata/AppDataManager.h"
#include "level/RaceGameLevel.h"
#include "level/VoskLevelLog.h"
#include "menu/flow/AppStateGameRun.h"
#include "menu/flow/AppSubStateGameLoad.h"
#include "menu/game/MenuGameTestSupport.h"
#include "race/GameServices.h"
#include "race/control/GameControllerBase.h"
#include "support/GameStartUpHooks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace menugame_test;

namespace {

// What the controllers of a test did, and how they behave.
struct SControllerScript {
    std::vector<std::string> calls;
    int environmentCallbacks = 10;
    int playerCallbacks = 25;
    int loadStepsLeft = 0;
    bool failSounds = false;
    int framesToRaceOver = 3;
    int made = 0;
};
SControllerScript* s_pkScript = nullptr;

class TraceController : public CGameControllerBase {
public:
    explicit TraceController(CApplication* application) : CGameControllerBase(application) {}
    void CreateLevel(CVoskRCPtr<CVoskGameLevel>& level) override { level = new CRaceGameLevel(nullptr, 0); }
    void LoadSounds() override
    {
        s_pkScript->calls.push_back("sounds");
        if (s_pkScript->failSounds)
            FailLoad(VoskString("the sounds cannot be read"));
    }
    void LoadEnvironment() override
    {
        s_pkScript->calls.push_back("environment");
        for (int i = 0; i < s_pkScript->environmentCallbacks; ++i)
            if (NiStream::ProgressCallback callback = NiStream::GetLoadProgressCallback())
                callback();
    }
    void InitializeTraffic() override { s_pkScript->calls.push_back("traffic"); }
    void CreatePlayers() override
    {
        s_pkScript->calls.push_back("players");
        for (int i = 0; i < s_pkScript->playerCallbacks; ++i)
            ReportPlayerProgress();
    }
    void CreateCameras() override { s_pkScript->calls.push_back("cameras"); }
    void StartMusic() override { s_pkScript->calls.push_back("music"); }
    void PostUpdate() override
    {
        if (GetLevel() && GetLevel()->AsRaceLevel() && GetLevel()->AsRaceLevel()->GetRaceRunning() == 1 &&
            --s_pkScript->framesToRaceOver <= 0)
            m_bRaceOver = true;
    }
    void Finalize() override { s_pkScript->calls.push_back(m_bHalted ? "finalize left" : "finalize"); }
    void ReleaseMusic() override { s_pkScript->calls.push_back("release music"); }
};

CGameControllerBase* MakeTraceController(CApplication* application)
{
    ++s_pkScript->made;
    return new TraceController(application);
}

double NoClock() { return 0.0; }

class GameRunStateTest : public MenuGameTest {
protected:
    void SetUp() override
    {
        MenuGameTest::SetUp();
        s_pkScript = &script;
        RegisterGameServices();
        CWinLoadGame::SetCallbackClock(&NoClock, nullptr);
        CWinLoadGame::ResetCallbackTime();
        SaveStandingScenes();
        SaveMenuScene(
            "ScrLoadMenu.nif",
            {Window("WinLoad", {Control("ControlLabel", "LblInfo"),
                                Control("ControlSlider", "SldProgress", "[Properties]\r\nCount=101\r\n")})});
    }
    void TearDown() override
    {
        CWinLoadGame::SetCallbackClock(nullptr, nullptr);
        hooks.HandBack();
        s_pkScript = nullptr;
        MenuGameTest::TearDown();
    }
    void Start(const std::string& settings, std::uint32_t gameMode = 0)
    {
        WriteFile("Korvu04.ini", settings);
        StartApp();
        if (auto* data = dynamic_cast<CAppDataManager*>(app->GetDataManager()))
            data->SetGameMode(gameMode);
        run = new CAppStateGameRun(VoskString("AppStateGameRun"), 2, &MakeTraceController);
        run->Start();
    }
    // Frames until the run state finishes, noting each phase entered.
    std::vector<std::int32_t> RunToEnd(int maxFrames = 2000)
    {
        std::vector<std::int32_t> phases;
        for (int i = 0; i < maxFrames && !run->IsFinished(); ++i) {
            if (phases.empty() || phases.back() != run->GetPhase())
                phases.push_back(run->GetPhase());
            Frame(run.Get());
        }
        return phases;
    }
    CWinLoadGame* LoadWindow() const
    {
        auto* load = dynamic_cast<CAppSubStateGameLoad*>(run->GetSubState());
        return load ? load->GetLoadWindow() : nullptr;
    }

    GameStartUpHooks hooks;
    SControllerScript script;
    CVoskRCPtr<CAppStateGameRun> run;
};

TEST_F(GameRunStateTest, PhasesFollowTheLevelIntroductionAndTheGameMode)
{
    const struct {
        const char* settings;
        std::uint32_t gameMode;
        std::vector<std::int32_t> phases;
    } cases[] = {
        {"[General]\r\n", 0, {1, 3, 4, 5, 6, 7}},
        {"[General]\r\nEnableLevelIntroduction=1\r\n", 0, {1, 2, 3, 4, 5, 6, 7}},
        {"[General]\r\nEnableLevelIntroduction=1\r\n", 3, {1, 5, 6, 7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        script = SControllerScript();
        Start(c.settings, c.gameMode);
        EXPECT_EQ(RunToEnd(), c.phases);
        EXPECT_EQ(run->GetResult(), 1u) << "run to its end";
        // The missing key was added as "0".
        if (std::string(c.settings).find("Enable") == std::string::npos) {
            EXPECT_NE(app->GetMainSettings()->GetSection("General")->FindEntry("EnableLevelIntroduction"),
                      nullptr);
        }
        run->Stop();
        EXPECT_EQ(script.calls, (std::vector<std::string>{"sounds", "environment", "traffic", "players",
                                                          "cameras", "music", "finalize", "release music"}));
        run = nullptr;
        delete app;
        app = nullptr;
    }
}

TEST_F(GameRunStateTest, TheLoadingBarTicksThroughTheStepsAndNeverPassesTheTotal)
{
    // Many callbacks while the track loads: the bar is past the objects'
    // mark when they start, and comes back to it.
    script.environmentCallbacks = 90;
    Start("[General]\r\n");
    std::vector<std::uint32_t> ticks;
    std::vector<std::int32_t> steps;
    while (run->GetPhase() == 1 && ticks.size() < 2000) {
        if (CWinLoadGame* window = LoadWindow()) {
            ticks.push_back(window->GetTicks());
            steps.push_back(window->GetStep());
        }
        Frame(run.Get());
    }
    ASSERT_FALSE(ticks.empty());
    EXPECT_EQ(run->GetPhase(), 3);
    std::uint32_t drops = 0;
    for (std::size_t i = 1; i < ticks.size(); ++i) {
        EXPECT_LE(ticks[i], 100u);
        if (ticks[i] < ticks[i - 1]) {
            ++drops;
            EXPECT_EQ(ticks[i], 75u) << "only the end of the objects' creation moves back";
            EXPECT_EQ(steps[i], 7);
        }
    }
    EXPECT_EQ(drops, 1u);
    // After the fall-back to 75: 20 of the 25 player callbacks tick, then
    // one each for the players' and the cameras' steps.
    EXPECT_EQ(ticks.back(), 97u);
}

TEST_F(GameRunStateTest, AFailingStepShowsWhyAndTheRaceEndsOnEscape)
{
    script.failSounds = true;
    Start("[General]\r\n");
    for (int i = 0; i < 100 && !(LoadWindow() && LoadWindow()->HasFailed()); ++i)
        Frame(run.Get());
    ASSERT_NE(LoadWindow(), nullptr);
    ASSERT_TRUE(LoadWindow()->HasFailed());
    EXPECT_STREQ(LoadWindow()->GetError().GetChars(), "the sounds cannot be read");
    EXPECT_EQ(app->GetExitCode(), 1) << "the quick start ends in failure";
    // It waits for the player.
    Frames(run.Get(), 20);
    EXPECT_EQ(run->GetPhase(), 1);
    Key(KEYB_ESC, true);
    Frame(run.Get());
    Key(KEYB_ESC, false);
    EXPECT_EQ(RunToEnd(), (std::vector<std::int32_t>{7}));
    EXPECT_EQ(script.calls, (std::vector<std::string>{"sounds", "finalize"}));
}

TEST_F(GameRunStateTest, AStopInTheRaceLeavesItAndEveryStartMakesANewController)
{
    script.framesToRaceOver = 1000000;
    Start("[General]\r\n");
    for (int i = 0; i < 500 && run->GetPhase() != 5; ++i)
        Frame(run.Get());
    ASSERT_EQ(run->GetPhase(), 5);
    ASSERT_NE(run->GetPlayState(), nullptr);
    ASSERT_NE(run->GetFinishedState(), nullptr) << "made ahead once the track loaded";
    Frames(run.Get(), 10);
    // The window closes in the middle of the race: it ends as left, no
    // sting, and everything of the race goes.
    run->Stop();
    EXPECT_EQ(run->GetOutroSound(), nullptr);
    EXPECT_EQ(script.calls, (std::vector<std::string>{"sounds", "environment", "traffic", "players",
                                                      "cameras", "music", "finalize left", "release music"}));
    EXPECT_EQ(run->GetController(), nullptr);
    EXPECT_EQ(run->GetPlayState(), nullptr);
    run->Start();
    EXPECT_EQ(script.made, 2);
    EXPECT_NE(run->GetController(), nullptr);
    EXPECT_EQ(run->GetPhase(), 1);
}

TEST_F(GameRunStateTest, ACheatTypedDuringTheRaceEndsItWithItsOutcome)
{
    // The race would never end by itself.
    script.framesToRaceOver = 1000000;
    Start("[General]\r\n");
    auto* data = dynamic_cast<CAppDataManager*>(app->GetDataManager());
    ASSERT_NE(data, nullptr);
    for (int i = 0; i < 500 && run->GetPhase() != 5; ++i)
        Frame(run.Get());
    ASSERT_EQ(run->GetPhase(), 5);
    Frames(run.Get(), 10);
    ASSERT_EQ(run->GetPhase(), 5);
    // The finish-last cheat on F6 F5 F4 F3 F2 F1 F6 F5 F4 F3: the race is
    // over with that outcome, run to its end.
    for (std::int32_t key :
         {KEYB_F6, KEYB_F5, KEYB_F4, KEYB_F3, KEYB_F2, KEYB_F1, KEYB_F6, KEYB_F5, KEYB_F4}) {
        Tap(run.Get(), key);
        EXPECT_EQ(run->GetPhase(), 5) << "not before the code is complete";
    }
    EXPECT_EQ(data->GetLeagueData().m_uiForcedResult, 0u);
    Key(KEYB_F3, true);
    Frame(run.Get());
    Key(KEYB_F3, false);
    EXPECT_EQ(data->GetLeagueData().m_uiForcedResult, 3u);
    Frame(run.Get());
    EXPECT_EQ(run->GetPhase(), 6) << "the outro and results";
    EXPECT_EQ(run->GetResult(), 1u);
    EXPECT_EQ(RunToEnd(), (std::vector<std::int32_t>{6, 7}));
    run->Stop();
    EXPECT_EQ(script.calls.back(), "release music");
    EXPECT_EQ(script.calls[script.calls.size() - 2], "finalize") << "run to its end, not left";
}

TEST_F(GameRunStateTest, APhaseLeftWithoutItsStateEndsTheRaceAndSaysWhy)
{
    std::vector<std::string> log;
    void* previousContext = nullptr;
    VoskLevelLogSink previous = VoskSetLevelLogSink(
        [](const char* line, void* context) {
            static_cast<std::vector<std::string>*>(context)->push_back(line);
        },
        &log, &previousContext);
    script.framesToRaceOver = 1000000;
    Start("[General]\r\n");
    ASSERT_EQ(run->GetPhase(), 1);
    // The loading phase's state is gone: the race would otherwise wait on it
    // for ever.
    run->SetSubState(nullptr);
    Frame(run.Get());
    VoskSetLevelLogSink(previous, previousContext);
    EXPECT_EQ(run->GetPhase(), 7);
    EXPECT_EQ(RunToEnd(), (std::vector<std::int32_t>{7}));
    EXPECT_TRUE(run->IsFinished());
    EXPECT_EQ(script.calls.back(), "finalize");
    bool said = false;
    for (const std::string& line : log)
        said = said || line.find("phase without a state") != std::string::npos;
    EXPECT_TRUE(said) << "the diagnostic names the missing state";
}

TEST_F(GameRunStateTest, ALeagueRaceWhoseRecordsAreMissingLoadsWithEmptyTexts)
{
    Start("[General]\r\n");
    auto* data = dynamic_cast<CAppDataManager*>(app->GetDataManager());
    ASSERT_NE(data, nullptr);
    data->GetGameRunSettings()->m_uiRunType = 1;
    data->GetGameRunSettings()->SetPlayMode(CGameRunSettings::PLAY_MODE_RACE);
    CAppLeagueData& league = data->GetLeagueData();
    league.Reset();
    league.AddRace()->m_uiTrackId = 1;
    // The current championship and race are past the tables' and the
    // league's one race; then the league has no race at all.
    for (int races : {1, 0}) {
        SCOPED_TRACE(races);
        if (races == 0)
            league.Reset();
        league.m_uiCurrentRace = 4;
        data->GetMenuData().m_uiCurrentChampionship = 1000;
        const CWinLoadGame::STexts texts = CWinLoadGame::MakeTexts();
        EXPECT_STREQ(texts.m_kChampionship.GetChars(), "");
        EXPECT_STREQ(texts.m_kTrack.GetChars(), "");
        EXPECT_STREQ(texts.m_kRace.GetChars(), "");
    }
    Frames(run.Get(), 3);
    EXPECT_NE(LoadWindow(), nullptr) << "the loading screen shows on";
}

} // namespace
