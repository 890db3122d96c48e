// The whole game as a player starts it, headless, on the demo data set and
// an empty settings folder: the start-up show (language, the saved game made
// through the card window's question, the videos with one skipped, the
// display check, the title screen timing out once), the quick-start menus
// with a frame compared with its golden image, a race decided by a cheat,
// the after-race screens and the program's end, with the menus' choices
// written back into the player's settings. A game stuck in one frame ends
// the test program at the game's ceiling of real time.
#include "TestDataSet.h"

#include "app/display/VoskNiRendererSettings.h"
#include "app/frame/NiAppFrameRateDisplay.h"
#include "gamedata/LeagueData.h"
#include "menu/flow/AppStateFakeMenu.h"
#include "menu/flow/AppStateGameRun.h"
#include "menu/flow/AppStateMenuBootDemo.h"
#include "menu/game/AppStateVideoPlayer.h"
#include "menu/game/WinMemoryCard.h"
#include "menu/game/WinSplash.h"
#include "menu/game/afterrace/AppStateMenuFinalize.h"
#include "menu/game/quickstart/SimpleMenuState.h"
#include "support/HeadlessGame.h"
#include "support/TempDirFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Thirty frames a second: the videos' ten and the title screen's half
// minute in few frames, the race's physics in its own fixed steps.
constexpr double kWalkFrame = 1.0 / 30.0;
// Colour channels of the menu frame may differ this much (drivers round
// blends differently).
constexpr int kQuickStartTolerance = 8;

std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The menu's lines over its picture, below the title (which carries the
// build's date and time), halved in each direction.
TestImage MenuLines(const TestImage& frame)
{
    const std::uint32_t top = frame.height / 9;
    const std::uint32_t left = frame.width / 8;
    return HalvedPart(frame, left, top, frame.width - 2 * left, frame.height - top);
}

class HeadlessGameTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        std::string error;
        ASSERT_TRUE(CopyTestDataSet(Dir(), error)) << error;
    }
};

TEST_F(HeadlessGameTest, AFirstStartRunsTheShowTheQuickStartMenusAndARaceToTheEnd)
{
    // The quick-start menus' start-up mode (the data set starts the front
    // end).
    std::string dataSet = ReadText(Dir() / "korvu04.ini");
    const std::size_t mode = dataSet.find("Menu Mode=0");
    ASSERT_NE(mode, std::string::npos);
    dataSet.replace(mode, 11, "Menu Mode=1");
    std::ofstream(Dir() / "korvu04.ini", std::ios::binary | std::ios::trunc) << dataSet;
    HeadlessGame::SOptions options;
    options.m_dFrameSeconds = kWalkFrame;
    HeadlessGame game(Dir() / "home", options);
    const std::filesystem::path saved = game.SettingsFolder() / "SaveGame.dat";
    ASSERT_TRUE(game.Start());

    // The start-up show. The card window finds no saved game and asks
    // whether to make one (yes), then says it is made (acknowledged); the
    // second video is skipped at its first frame; the title screen is left
    // to time out once, and every video of the pass after it is skipped;
    // then start is pressed.
    std::vector<std::string> seen;
    std::vector<std::uint32_t> videoFrames;
    std::vector<std::uint32_t> videoModes;
    std::vector<std::uint32_t> titleModes;
    const auto note = [&](const std::string& what) {
        if (seen.empty() || seen.back() != what)
            seen.push_back(what);
    };
    std::string video;
    std::int32_t titleResult = -1;
    bool savedAfterCard = false;
    const auto boot = [&] {
        if (auto* card = game.Find<CWinMemoryCard>()) {
            const std::int32_t message = card->GetPendingMessage();
            if (message == CWinMemoryCard::MESSAGE_QUESTION ||
                message == CWinMemoryCard::MESSAGE_ACKNOWLEDGE) {
                note(message == CWinMemoryCard::MESSAGE_QUESTION ? "card asks" : "card tells");
                game.Tap(KEYB_RETURN);
            }
            return false;
        }
        CVoskNiRendererSetup& display = game.App()->GetRendererSetup();
        if (auto* player = game.Find<CAppStateVideoPlayer>()) {
            savedAfterCard = savedAfterCard || std::filesystem::exists(saved);
            const std::string name = player->GetVideoName().GetChars();
            if (name != video) {
                note("video " + name);
                videoFrames.push_back(0);
                videoModes.push_back(display.GetCurrentSettings().m_uiMode);
                video = name;
                const bool attract = titleResult == CWinSplash::RESULT_TIMED_OUT;
                if (name == "Data/Video/LEADER2.avi" || attract)
                    game.Tap(attract ? KEYB_ESC : KEYB_SPACE);
            }
            ++videoFrames.back();
            return false;
        }
        video.clear();
        if (auto* splash = game.Find<CWinSplash>()) {
            if (splash->GetWindowState() != CAppStateWindowBase::WINDOW_OPEN)
                return false;
            const auto result = static_cast<std::int32_t>(splash->GetResult());
            if (result == CWinSplash::RESULT_WAITING && titleResult != result) {
                note("title");
                titleModes.push_back(display.GetCurrentSettings().m_uiMode);
            }
            if (result == CWinSplash::RESULT_TIMED_OUT && titleResult != result)
                note("title timed out");
            if (result == CWinSplash::RESULT_WAITING && seen.size() > 1 &&
                std::count(seen.begin(), seen.end(), "title timed out") == 1)
                game.Tap(KEYB_RETURN);
            titleResult = result;
        }
        return game.Find<CSimpleMenuState>() != nullptr;
    };
    ASSERT_TRUE(game.RunUntil(boot, 4000)) << game.StatePath();
    const std::vector<std::string> videos = {"video Data/Video/LEADER1.avi", "video Data/Video/LEADER2.avi",
                                             "video Data/Video/INTRO.avi"};
    std::vector<std::string> expected = {"card asks", "card tells"};
    expected.insert(expected.end(), videos.begin(), videos.end());
    expected.insert(expected.end(), {"title", "title timed out"});
    expected.insert(expected.end(), videos.begin(), videos.end());
    expected.push_back("title");
    EXPECT_EQ(seen, expected);
    EXPECT_TRUE(savedAfterCard) << "the card window's yes makes the saved game";
    // The first two videos last 1.5 s, the intro 3 s: the skipped ones end
    // at once.
    ASSERT_EQ(videoFrames.size(), 6u);
    EXPECT_GE(videoFrames[0], 40u);
    EXPECT_LE(videoFrames[1], 4u);
    EXPECT_GE(videoFrames[2], 80u);
    for (std::size_t i = 3; i < 6; ++i)
        EXPECT_LE(videoFrames[i], 4u) << i;
    // The videos in 640 x 480 (mode 5); after them the display check puts
    // back the saved game's display mode for the title screen.
    CAppDataManager* data = game.Data();
    ASSERT_NE(data, nullptr);
    const std::uint32_t savedMode = data->GetGameData().GetOptions().m_uiResolution;
    EXPECT_NE(savedMode, 5u);
    for (std::uint32_t mode : videoModes)
        EXPECT_EQ(mode, 5u);
    EXPECT_EQ(titleModes, (std::vector<std::uint32_t>{savedMode, savedMode}));
    // The main settings' "Language" 1: english, in miles.
    EXPECT_EQ(data->GetLanguage(), 1u);
    EXPECT_EQ(data->GetMilesFlag(), 1u);

    // The quick-start menu (menu mode 1): its frame with "Run Game" at the
    // top of its pulse.
    auto* menu = game.Find<CAppStateFakeMenu>();
    ASSERT_NE(menu, nullptr);
    const std::int32_t peak = CSimpleMenuState::kInertUpdates + 1 + std::int32_t(0.5 / kWalkFrame);
    ASSERT_TRUE(game.RunUntil([&] { return game.Find<CSimpleMenuState>()->GetUpdateCount() == peak; }, 100));
    std::string why;
    EXPECT_TRUE(
        MatchesGolden("tools", "headless_quick_start", MenuLines(game.Capture()), kQuickStartTolerance, why))
        << why;
    // Two racers ("Set Racer Count", the sixth line), then "Run Game"; in
    // the options menu "Run Game" at once.
    for (int line = 0; line < 5; ++line)
        game.Tap(KEYB_DOWN);
    game.Tap(KEYB_RIGHT);
    for (int line = 0; line < 5; ++line)
        game.Tap(KEYB_UP);
    game.Tap(KEYB_RETURN);
    ASSERT_TRUE(game.RunUntil([&] { return game.Find<CAppStateFakeMenuOptions>(); }, 30)) << game.StatePath();
    ASSERT_TRUE(game.RunUntil([&] { return game.Find<CSimpleMenuState>(); }, 30));
    game.Tap(KEYB_RETURN);

    // The race, decided by the cheat "first without a record" (F1 F2 F3 F4
    // F5 F6 F1 F2 F3 F4) once it runs (the quick-start race keeps no league
    // records to rank).
    const auto racing = [&] {
        auto* run = game.Find<CAppStateGameRun>();
        return run && run->GetPhase() == CAppStateGameRun::PHASE_PLAY;
    };
    ASSERT_TRUE(game.RunUntil(racing, 3000)) << game.StatePath();
    for (std::int32_t key :
         {KEYB_F1, KEYB_F2, KEYB_F3, KEYB_F4, KEYB_F5, KEYB_F6, KEYB_F1, KEYB_F2, KEYB_F3, KEYB_F4})
        game.Tap(key);
    // The last key decides it: the race ends at once, long before its lap,
    // and the outcome is taken by the ranking.
    const auto ended = [&] {
        auto* run = game.Find<CAppStateGameRun>();
        return !run || run->GetPhase() > CAppStateGameRun::PHASE_PLAY;
    };
    EXPECT_TRUE(game.RunUntil(ended, 3)) << game.StatePath();
    ASSERT_TRUE(game.RunUntil([&] { return game.Find<CAppStateMenuFinalize>(); }, 3000)) << game.StatePath();
    EXPECT_EQ(data->GetLeagueData().m_uiForcedResult, 0u);

    // The after-race screens, each taken with Return once it takes input
    // (a press made before, while it opens, would be kept for it and take
    // it unseen), then the quick-start finalise ends the program.
    std::vector<std::int32_t> screens;
    const auto afterRace = [&] {
        if (auto* after = game.Find<CAppStateMenuFinalize>()) {
            if (screens.empty() || screens.back() != after->GetScreen())
                screens.push_back(after->GetScreen());
            auto* window = dynamic_cast<CAppStateWindowBase*>(after->GetSubState());
            if (window && window->IsTakingInput() && game.GetFrames() % 8 == 0)
                game.Tap(KEYB_RETURN);
        }
        return !game.IsRunning();
    };
    EXPECT_TRUE(game.RunUntil(afterRace, 3000)) << game.StatePath();
    EXPECT_EQ(screens.front(), CAppStateMenuFinalize::SCREEN_OUTCOME);
    EXPECT_NE(std::find(screens.begin(), screens.end(), CAppStateMenuFinalize::SCREEN_RETRY), screens.end());
    EXPECT_EQ(game.End(), 0);

    // The menus' lines are written back into the player's settings, the
    // data set's copy untouched.
    const std::string settings = ReadText(game.SettingsFolder() / "korvu04.ini");
    for (const char* line :
         {"Play Mode=Race", "Select Race=Demo Ring", "TimeOfDay=Morning", "Set Lap Count=1",
          "Set Racer Count=2", "Player1 car=Kestrel", "Opponent3 car=Kestrel", "Traffic=Off", "Music=Off"})
        EXPECT_NE(settings.find(line), std::string::npos) << line << "\n" << settings;
    EXPECT_EQ(ReadText(Dir() / "korvu04.ini").find("Set Racer Count=2"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(saved));
}

// A frame that never ends (the frame clock's read never returns, as a read
// that blocks would not) ends the test program at the game's ceiling of real
// time, which says so, instead of holding it to ctest's limit.
TEST_F(HeadlessGameTest, AGameStuckInOneFrameEndsTheProgramAtItsCeiling)
{
    const auto stuck = [&] {
        HeadlessGame game(Dir() / "home");
        if (!game.Start())
            std::_Exit(2);
        game.RunUntil([] { return false; }, 10);
        if (!game.IsRunning())
            std::_Exit(2);
        game.SetCeilingSeconds(2.0);
        NiAppSetFrameClock([] {
            for (;;)
                std::this_thread::sleep_for(std::chrono::hours(1));
            return 0.0;
        });
        game.RunToEnd(1000);
        std::_Exit(3);
    };
    EXPECT_EXIT(stuck(), ::testing::ExitedWithCode(1),
                "HeadlessGame: a call that runs frames went past its ceiling of 2 s of real time \\(0 frames "
                "ended in it; the current one has run [2-9]\\.[0-9] s\\): the game is stuck");
}

} // namespace
