// The start-up show and the game flow from the root state: the boot show's
// phases and their loop, the display check, the language, and the phases
// the start-up modes and the after-race choices lead through, on a small
// data set of its own (menu scenes, tables, three short videos) and a fake
// display system that records every display switch.
#include "app/RendererSettingsSupport.h"
#include "menu/game/MenuGameTestSupport.h"

#include "app/frame/AppGameServices.h"
#include "app/frame/AppSettingsFile.h"
#include "app/frame/AppStateGame.h"
#include "gamedata/AppDataManager.h"
#include "gamedata/GameDataTestTables.h"
#include "menu/flow/AppGameFlowMenus.h"
#include "menu/flow/AppGamePhases.h"
#include "menu/flow/AppStateGameBoot.h"
#include "menu/flow/AppStateGameFlow.h"
#include "menu/flow/AppStateGameRun.h"
#include "menu/flow/AppStateMenuBootDemo.h"
#include "menu/flow/AppSubStateIntro.h"
#include "menu/game/AppStateVideoPlayer.h"
#include "menu/game/WinMemoryCard.h"
#include "menu/game/WinSplash.h"
#include "platform/support/AviWriter.h"
#include "race/GameServices.h"
#include "race/RaceSwitches.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace menugame_test;

// A menu of the game flow that finishes on its update after a number of
// frames with a given result, counting how often it was made.
class CFakeMenu : public CAppState {
public:
    CFakeMenu(std::uint32_t id, std::uint32_t result) : CAppState(VoskString("FakeMenu"), id), m_uiEnd(result)
    {
    }
    void DoUpdate() override
    {
        SetResult(m_uiEnd);
        SetFinished(true);
    }

private:
    std::uint32_t m_uiEnd;
};

// A race that ends at once, leaving the next after-race choice of a list.
std::vector<std::uint32_t> g_choices;
std::vector<std::string> g_phases; // the root's phase states in order

class CFakeRace : public CAppState {
public:
    CFakeRace(const VoskString& name, std::uint32_t id) : CAppState(name, id) {}
    void DoUpdate() override
    {
        auto* app = dynamic_cast<CApplication*>(GetApplication());
        auto* data = dynamic_cast<CAppDataManager*>(app->GetDataManager());
        const std::uint32_t choice = g_choices.empty() ? 0 : g_choices.front();
        if (!g_choices.empty())
            g_choices.erase(g_choices.begin());
        data->SetAfterRaceChoice(choice);
        SetFinished(true);
    }
};

class BootShowTest : public MenuGameTest {
protected:
    void SetUp() override
    {
        MenuGameTest::SetUp();
        SaveStandingScenes();
        SaveMenuScene("PupMemoryCard.nif", {Window("WinMemoryCard", {Control("ControlLabel", "LblInfo")})});
        SaveMenuScene("ScrSplashScreen.nif",
                      {Window("WinSplash", {Control("ControlLabel", "LblPressStart")})});
        WriteGameDataTableFiles(
            [this](const std::string& name, const std::string& text) { WriteFile(name, text); });
        WriteFile("data/TextLanguage/MCStrings.INI", "[Text]\n401=No saved game yet\n");
        std::filesystem::create_directories(Dir() / "data/video");
        // Two frames of 0.1 s each.
        for (const char* video : {"leader1", "leader2", "intro"})
            ASSERT_TRUE(WriteTestAvi((Dir() / "data/video" / (std::string(video) + ".avi")).string(), 8, 6,
                                     10, {0x808080, 0x404040}));
        std::filesystem::create_directories(Dir() / "settings");
        AppSetSettingsFolder(VoskString((Dir() / "settings").string().c_str()) + "/");
        SAppGameServices services;
        services.pfnCreateDataManager = []() -> CAppDataManagerBase* { return new CAppDataManager; };
        SetAppGameServices(services);
        AppRegisterGameFlow();
        settingstest::FakeCreator::Current() = &creator;
        VoskNiSetRendererCreator(settingstest::FakeCreator::Create);
        g_choices.clear();
        g_phases.clear();
        phases.clear();
    }
    void TearDown() override
    {
        CAppGameFlowMenus::SetFrontEndMaker(nullptr);
        CAppGameFlowMenus::SetQuickStartMaker(nullptr);
        SetGameRunStateMaker(nullptr);
        SetRaceSwitches(SRaceSwitches());
        MenuGameTest::TearDown();
        NiDX7Devices::Shutdown();
        gfx::SetSystem(nullptr);
        VoskNiSetRendererCreator(nullptr);
        settingstest::FakeCreator::Current() = nullptr;
        SetAppGameServices(SAppGameServices());
        AppSetSettingsFolder(VoskString());
    }

    // The main settings (the card's messages quick, the title screen's wait
    // short) and more lines; the application started on a fake display of
    // 1024 x 768 x 32, whose saved options ask for 1024 x 768 x 32 too.
    void Begin(const std::string& more = "")
    {
        WriteFile("Korvu04.ini", "[MemoryCardPC]\nMessageTime=0\nActionMessageTime=0\nActionDelayTime=0\n"
                                 "[SplashScreen]\nWaitTime=0.3\nFadeTime=0.1\n" +
                                     more);
        StartApp();
        data = dynamic_cast<CAppDataManager*>(app->GetDataManager());
        ASSERT_TRUE(data);
        system = std::make_unique<gfx::FakeSystem>(gfx::FakeProfile::SingleCard());
        gfx::SetSystem(system.get());
        app->EnumerateDisplayVendors();
        renderer = nullptr; // the application holds the only reference
        CVoskNiRendererSettings start = app->GetRendererSetup().GetCurrentSettings();
        start.m_uiMode = 8;
        start.m_uiDepth = 1;
        start.m_bFullscreen = true;
        ASSERT_LE(app->GetRendererSetup().ChangeRendererSettings(start), 1u);
        creator.calls.clear();
        // The game data as the card window's first pass loads them in the game.
        data->Init();
        CAppGameDataOptions& options = data->GetGameData().GetOptions();
        options.m_uiResolution = 8;
        options.m_uiColourDepth = 1;
    }
    const CVoskNiRendererSettings& Display() const { return app->GetRendererSetup().GetCurrentSettings(); }
    // The sizes the display was switched to, in order ("640x480x16").
    std::vector<std::string> Switches() const
    {
        std::vector<std::string> sizes;
        for (const auto& call : creator.calls)
            sizes.push_back(std::to_string(call.width) + "x" + std::to_string(call.height) +
                            ((call.flags & NIAPP_CREATE_16BIT) ? "x16" : "x32"));
        return sizes;
    }

    // Frames of the state until done() or the limit; a question or
    // acknowledgement of the card window is answered with Return, and the
    // title screen is started with Return when startTitle says so.
    template <typename Done>
    int RunUntil(CAppState* state, Done done, int limit = 3000)
    {
        int frames = 0;
        bool held = false;
        for (; frames < limit && !done(); ++frames) {
            CWinMemoryCard* card = FindCard(state);
            if (held) {
                Key(KEYB_RETURN, false);
                held = false;
            } else if ((card && (card->GetPendingMessage() == CWinMemoryCard::MESSAGE_ACKNOWLEDGE ||
                                 card->GetPendingMessage() == CWinMemoryCard::MESSAGE_QUESTION)) ||
                       (pressStart && OnTitle(state))) {
                Key(KEYB_RETURN, true);
                held = true;
            }
            Frame(state);
            Note(state);
        }
        return frames;
    }
    CAppStateMenuBootDemo* FindShow(CAppState* state) const
    {
        for (CAppState* s = state; s; s = s->GetSubState())
            if (auto* show = dynamic_cast<CAppStateMenuBootDemo*>(s))
                return show;
        return nullptr;
    }
    CWinMemoryCard* FindCard(CAppState* state) const
    {
        CAppStateMenuBootDemo* show = FindShow(state);
        return show && show->GetPhase() == CAppStateMenuBootDemo::PHASE_SAVED_GAME ? show->GetCardWindow()
                                                                                   : nullptr;
    }
    bool OnTitle(CAppState* state) const
    {
        CAppStateMenuBootDemo* show = FindShow(state);
        return show && show->GetPhase() == CAppStateMenuBootDemo::PHASE_TITLE && show->GetSplashWindow() &&
               show->GetSplashWindow()->GetWindowState() == CAppStateWindowBase::WINDOW_OPEN;
    }
    // Keeps each new show phase, video and root phase state.
    void Note(CAppState* state)
    {
        if (CAppStateMenuBootDemo* show = FindShow(state)) {
            if (show->GetPhase() != lastPhase) {
                lastPhase = show->GetPhase();
                lastVideo.clear();
                phases.push_back("show " + std::to_string(lastPhase));
            }
            // Each time the title screen starts to wait for start.
            const std::int32_t title = show->GetSplashWindow()
                                           ? static_cast<std::int32_t>(show->GetSplashWindow()->GetResult())
                                           : -1;
            if (title == CWinSplash::RESULT_WAITING && lastTitle != title)
                phases.push_back("title");
            lastTitle = title;
            for (CAppState* s = show; s; s = s->GetSubState())
                if (auto* video = dynamic_cast<CAppStateVideoPlayer*>(s)) {
                    const std::string name = "video " + std::string(video->GetVideoName().GetChars());
                    if (name != lastVideo)
                        phases.push_back(lastVideo = name);
                }
        }
        if (CAppState* phase = state->GetSubState(); phase && dynamic_cast<CAppStateGame*>(state)) {
            const std::string name = phase->GetName().GetChars();
            if (g_phases.empty() || g_phases.back() != name)
                g_phases.push_back(name);
        }
    }

    settingstest::FakeCreator creator;
    std::unique_ptr<gfx::FakeSystem> system;
    CAppDataManager* data = nullptr;
    bool pressStart = true;
    std::vector<std::string> phases;
    std::int32_t lastPhase = -1;
    std::int32_t lastTitle = -1;
    std::string lastVideo;
};

const std::vector<std::string> kVideosAndCheck = {"show 2",
                                                  "video Data/Video/LEADER1.avi",
                                                  "video Data/Video/LEADER2.avi",
                                                  "video Data/Video/INTRO.avi",
                                                  "show 6",
                                                  "title"};

TEST_F(BootShowTest, PhasesRunInOrderAndATimedOutTitleRunsVideosCheckAndTitleAgain)
{
    Begin("[general]\nLanguage=1\n");
    CVoskRCPtr<CAppStateMenuBootDemo> show = new CAppStateMenuBootDemo(2);
    pressStart = false;
    app->SetFrame(time, 0.0f);
    show->Start();
    EXPECT_EQ(data->GetMenuData().m_uiMenuContext, 0u);
    Note(show.Get());
    // Language and then the saved game at once; the title once timed out.
    RunUntil(show.Get(), [&] { return std::count(phases.begin(), phases.end(), "title") == 2; });
    std::vector<std::string> expected = {"show 5"};
    expected.insert(expected.end(), kVideosAndCheck.begin(), kVideosAndCheck.end());
    expected.insert(expected.end(), kVideosAndCheck.begin(), kVideosAndCheck.end());
    EXPECT_EQ(phases, expected);
    EXPECT_EQ(data->GetLanguage(), CAppDataManager::LANGUAGE_ENGLISH);
    EXPECT_EQ(data->GetMilesFlag(), 1u);
    // Each pass of the videos switches to 640 x 480 x 16 and back.
    EXPECT_EQ(Switches(),
              (std::vector<std::string>{"640x480x16", "1024x768x32", "640x480x16", "1024x768x32"}));
    // A start press ends the show with 1; the windows go with its stop.
    pressStart = true;
    RunUntil(show.Get(), [&] { return show->IsFinished(); });
    EXPECT_EQ(show->GetPhase(), CAppStateMenuBootDemo::PHASE_END);
    EXPECT_EQ(show->GetResult(), 1u);
    CVoskRCPtr<CWinSplash> splash(show->GetSplashWindow());
    show->Stop();
    EXPECT_EQ(show->GetCardWindow(), nullptr);
    EXPECT_EQ(show->GetSplashWindow(), nullptr);
    EXPECT_EQ(splash->GetRefCount(), 1);
}

TEST_F(BootShowTest, WithoutIntroNoVideoPlaysAndATimedOutTitleComesBackAtOnce)
{
    Begin("[General]\nDisableIntro=1\n");
    CVoskRCPtr<CAppStateMenuBootDemo> show = new CAppStateMenuBootDemo(2);
    pressStart = false;
    app->SetFrame(time, 0.0f);
    show->Start();
    Note(show.Get());
    const int frames =
        RunUntil(show.Get(), [&] { return std::count(phases.begin(), phases.end(), "title") == 3; });
    EXPECT_LT(frames, 3000);
    // The intro and the check pass within the title's last frame.
    EXPECT_EQ(phases, (std::vector<std::string>{"show 5", "show 6", "title", "title", "title"}));
    for (const std::string& phase : phases)
        EXPECT_EQ(phase.find("video"), std::string::npos);
    EXPECT_TRUE(Switches().empty()); // the saved mode is the one shown
    EXPECT_EQ(Display().m_uiMode, 8u);
}

struct SShiftCase {
    const char* ini;
    bool left, right;
    std::uint32_t mode, depth;       // saved afterwards
    std::uint32_t shown, shownDepth; // the display afterwards
    bool switched;
};

class BootShowShiftTest : public BootShowTest, public testing::WithParamInterface<SShiftCase> {};

TEST_P(BootShowShiftTest, BothShiftKeysAtTheEndOfTheVideosFallBackTo640x480)
{
    const SShiftCase& c = GetParam();
    Begin(c.ini);
    // The render options are read when the application starts.
    EXPECT_EQ(app->GetEmbeddedRecord()->m_ucShowDialog != 0, !c.switched);
    CVoskRCPtr<CAppStateMenuBootDemo> show = new CAppStateMenuBootDemo(2);
    app->SetFrame(time, 0.0f);
    show->Start();
    RunUntil(show.Get(), [&] { return show->GetPhase() == CAppStateMenuBootDemo::PHASE_INTRO; });
    Key(KEYB_LSHIFT, c.left);
    Key(KEYB_RSHIFT, c.right);
    RunUntil(show.Get(), [&] { return show->GetPhase() == CAppStateMenuBootDemo::PHASE_TITLE; });
    const CAppGameDataOptions& options = data->GetGameData().GetOptions();
    EXPECT_EQ(options.m_uiResolution, c.mode);
    EXPECT_EQ(options.m_uiColourDepth, c.depth);
    EXPECT_EQ(Display().m_uiMode, c.shown);
    EXPECT_EQ(Display().m_uiDepth, c.shownDepth);
    if (c.switched && c.left && c.right)
        EXPECT_EQ(Switches(), (std::vector<std::string>{"640x480x16", "1024x768x32", "640x480x16"}));
    else if (c.switched)
        EXPECT_EQ(Switches(), (std::vector<std::string>{"640x480x16", "1024x768x32"}));
    else
        EXPECT_TRUE(Switches().empty());
    show->Stop();
}

INSTANTIATE_TEST_SUITE_P(Game, BootShowShiftTest,
                         testing::Values(SShiftCase{"", true, true, 5, 0, 5, 0, true},
                                         SShiftCase{"", true, false, 8, 1, 8, 1, true},
                                         SShiftCase{"", false, true, 8, 1, 8, 1, true},
                                         // The device dialog chose the display: it stays, the
                                         // options change.
                                         SShiftCase{"[RenderOptionsPC]\nShowDialog=1\n", true, true, 5, 0, 8,
                                                    1, false}));

TEST_F(BootShowTest, ANewStartRunsTheShowThenTheQuickStartMenusAndNoRace)
{
    // No [Boot]: menu mode 1 and game mode 1, added to the settings.
    Begin();
    int quickStarts = 0;
    CAppGameFlowMenus::SetQuickStartMaker([&](std::uint32_t id) -> CAppState* {
        ++quickStarts;
        return new CFakeMenu(id, 1);
    });
    CVoskRCPtr<CAppState> root = new CAppStateGame;
    app->SetFrame(time, 0.0f);
    root->Start();
    Note(root.Get());
    RunUntil(root.Get(), [&] { return root->IsFinished(); });
    ASSERT_TRUE(root->IsFinished());
    EXPECT_EQ(g_phases,
              (std::vector<std::string>{"AppStateGameBoot", "AppStateGameInitialize", "AppStateFakeGameRun",
                                        "AppStateFakeGameFinalize", "NULL State"}));
    EXPECT_EQ(quickStarts, 1);
    // The show ran before the menus.
    ASSERT_FALSE(phases.empty());
    EXPECT_EQ(phases.back(), "title");
    CVoskIniSection* boot = app->GetMainSettings()->GetSection("Boot");
    ASSERT_NE(boot, nullptr);
    EXPECT_STREQ(boot->GetString("Menu Mode", "").GetChars(), "1");
    EXPECT_STREQ(boot->GetString("Game Mode", "").GetChars(), "1");
    EXPECT_EQ(app->GetExitCode(), 0);
}

TEST_F(BootShowTest, AfterRaceChoicesLeadToTheNextRaceTheMenusOrTheEnd)
{
    Begin("[Boot]\nMenu Mode=0\nGame Mode=0\n[General]\nDisableIntro=1\n");
    std::vector<std::uint32_t> menuResults = {1, 1, 2};
    CAppGameFlowMenus::SetFrontEndMaker([&](std::uint32_t id) -> CAppState* {
        const std::uint32_t result = menuResults.front();
        menuResults.erase(menuResults.begin());
        return new CFakeMenu(id, result);
    });
    SetGameRunStateMaker([](const VoskString& name, std::uint32_t id,
                            GameRaceControllerFactory) -> CAppState* { return new CFakeRace(name, id); });
    // The next league race without the menus, then the menus, then the end.
    g_choices = {3, 2, 0};
    CVoskRCPtr<CAppState> root = new CAppStateGame;
    app->SetFrame(time, 0.0f);
    root->Start();
    Note(root.Get());
    RunUntil(root.Get(), [&] { return root->IsFinished(); });
    ASSERT_TRUE(root->IsFinished());
    EXPECT_EQ(g_phases,
              (std::vector<std::string>{"AppStateGameBoot", "AppStateGameInitialize", "AppStateGameRun",
                                        "AppStateGameFinalize", "AppStateGameRun", "AppStateGameFinalize",
                                        "AppStateGameInitialize", "AppStateGameRun", "AppStateGameFinalize",
                                        "NULL State"}));
    EXPECT_EQ(menuResults, std::vector<std::uint32_t>{2});

    // The front end's exit ends the program after the menus.
    g_phases.clear();
    root = new CAppStateGame;
    root->Start();
    RunUntil(root.Get(), [&] { return root->IsFinished(); });
    EXPECT_EQ(g_phases,
              (std::vector<std::string>{"AppStateGameBoot", "AppStateGameInitialize", "NULL State"}));
    EXPECT_EQ(app->GetExitCode(), 0);
}

class BootShowModesTest : public BootShowTest, public testing::WithParamInterface<const char*> {};

TEST_P(BootShowModesTest, StartUpModesWithoutAGameFlowEndAfterTheBootWithCodeTwo)
{
    Begin(std::string("[Boot]\n") + GetParam());
    CVoskRCPtr<CAppState> root = new CAppStateGame;
    app->SetFrame(time, 0.0f);
    root->Start();
    Note(root.Get());
    const int frames = RunUntil(
        root.Get(), [&] { return root->IsFinished(); }, 20);
    EXPECT_TRUE(root->IsFinished());
    EXPECT_LE(frames, 4);
    EXPECT_TRUE(phases.empty()); // no show
    EXPECT_EQ(g_phases, std::vector<std::string>{"AppStateGameBoot"});
    EXPECT_EQ(app->GetExitCode(), CAppStateGameBoot::kBadModesExitCode);
}

INSTANTIATE_TEST_SUITE_P(Game, BootShowModesTest,
                         testing::Values("Menu Mode=9\nGame Mode=0\n", "Menu Mode=0\nGame Mode=4\n",
                                         "Menu Mode=-1\nGame Mode=1\n"));

// The race switches: of the show only the language and the saved game, the
// card window answering for nobody at the keys (a new save is made), then
// the race without the menus.
TEST_F(BootShowTest, RaceSwitchesLoadTheSavedGameThenSkipTheShowAndTheMenus)
{
    SRaceSwitches switches;
    switches.m_bStraightToRace = true;
    SetRaceSwitches(switches);
    Begin("[Boot]\nMenu Mode=0\nGame Mode=0\n[general]\nLanguage=3\n");
    CAppGameFlowMenus::SetFrontEndMaker([](std::uint32_t id) -> CAppState* { return new CFakeMenu(id, 1); });
    CVoskRCPtr<CAppState> root = new CAppStateGame;
    app->SetFrame(time, 0.0f);
    root->Start();
    Note(root.Get());
    RunUntil(
        root.Get(), [&] { return g_phases.size() >= 2; }, 200);
    EXPECT_EQ(phases, std::vector<std::string>{"show 5"});
    ASSERT_EQ(g_phases.size(), 2u);
    // The race's marker, not the front end.
    EXPECT_EQ(dynamic_cast<CAppStateGameInitialize*>(root->GetSubState()), nullptr);
    EXPECT_EQ(root->GetSubState()->GetResult(), 1u);
    EXPECT_EQ(data->GetLanguage(), CAppDataManager::LANGUAGE_GERMAN);
    EXPECT_TRUE(std::filesystem::exists(Dir() / "settings" / "SaveGame.dat"))
        << "the card window made no save";
    root->Stop();
}

} // namespace
