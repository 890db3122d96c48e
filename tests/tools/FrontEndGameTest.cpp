// The front end as a player starts it: the whole game in the test's process
// on the demo data set and an empty settings folder, through the card's
// question, the videos and the title screen, the front end's loading screen
// and main menu, into a quick race; and the options screens, whose choices
// the card keeps for the next start.
#include "HeadlessFrontEnd.h"
#include "TestDataSet.h"

#include "app/display/VoskNiRendererSettings.h"
#include "app/sound/AppSoundManager.h"
#include "gamedata/GameRunSettings.h"
#include "gamedata/LeagueData.h"
#include "menu/flow/AppStateGameRun.h"
#include "menu/framework/controls/VoskMenuControlLabel.h"
#include "menu/game/AppMenuLevel.h"
#include "menu/game/AppStateVideoPlayer.h"
#include "menu/game/WinMemoryCard.h"
#include "menu/game/WinPopups.h"
#include "menu/game/WinSplash.h"
#include "menu/game/frontend/AppStateMenuInitialize.h"
#include "menu/game/frontend/WinControllerPC.h"
#include "menu/game/frontend/WinDisplay.h"
#include "menu/game/frontend/WinLoadMenu.h"
#include "menu/game/frontend/WinSelectCar.h"
#include "menu/game/frontend/WinSound.h"
#include "support/HeadlessGame.h"
#include "support/TempDirFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

using Front = CAppStateMenuInitialize;

// Thirty frames a second, as the other whole-game walks.
constexpr double kFrontEndFrame = 1.0 / 30.0;
// Frames any one step of a walk may take.
constexpr std::uint32_t kFrontEndStepFrames = 600;

class FrontEndGameTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        std::string error;
        ASSERT_TRUE(CopyTestDataSet(Dir(), error)) << error;
    }
    static HeadlessGame::SOptions Options()
    {
        HeadlessGame::SOptions options;
        options.m_dFrameSeconds = kFrontEndFrame;
        return options;
    }

    // Runs the start-up show as a player takes it up to the front end's
    // main menu: the card's question and its message answered with Return,
    // each video skipped with Escape, Return on the title screen. What was
    // met on the way, in order, goes to seen.
    static bool BootToMainMenu(HeadlessGame& game, std::vector<std::string>& seen)
    {
        const auto note = [&](const std::string& what) {
            if (seen.empty() || seen.back() != what)
                seen.push_back(what);
        };
        std::string video;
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
            if (auto* player = game.Find<CAppStateVideoPlayer>()) {
                const std::string name = player->GetVideoName().GetChars();
                if (name != video) {
                    note("video " + name);
                    video = name;
                    game.Tap(KEYB_ESC);
                }
                return false;
            }
            video.clear();
            if (auto* splash = game.Find<CWinSplash>()) {
                if (splash->GetWindowState() == CAppStateWindowBase::WINDOW_OPEN &&
                    splash->GetResult() == CWinSplash::RESULT_WAITING) {
                    note("title");
                    game.Tap(KEYB_RETURN);
                }
                return false;
            }
            if (game.Find<CWinLoadMenu>())
                note("loading");
            return OpenOn(game, Front::SCREEN_MAIN);
        };
        return game.RunUntil(boot, 4000);
    }
    // The front end shows that screen with its window open.
    static bool OpenOn(HeadlessGame& game, std::int32_t screen)
    {
        auto* front = game.Find<Front>();
        auto* window = front ? dynamic_cast<CAppStateWindowBase*>(front->GetSubState()) : nullptr;
        return front && front->GetScreen() == screen && window &&
               window->GetWindowState() == CAppStateWindowBase::WINDOW_OPEN;
    }
    // Each key tapped and the screen let come to rest (carousels take their
    // item when they stop), then frames until that screen is open.
    static bool Keys(HeadlessGame& game, std::initializer_list<std::int32_t> keys, std::int32_t screen)
    {
        for (std::int32_t key : keys) {
            game.Tap(key);
            Settle(game);
        }
        return game.RunUntil([&] { return OpenOn(game, screen); }, kFrontEndStepFrames);
    }
    static void Settle(HeadlessGame& game)
    {
        for (int i = 0; i < 15; ++i)
            game.Frame();
    }
    // The options screens lead into the card's save, which goes back to the
    // main menu by itself.
    static bool SavedToMainMenu(HeadlessGame& game)
    {
        bool saving = false;
        const bool back = game.RunUntil(
            [&] {
                auto* front = game.Find<Front>();
                saving = saving || (front && front->GetScreen() == Front::SCREEN_MEMORY_CARD);
                return OpenOn(game, Front::SCREEN_MAIN);
            },
            kFrontEndStepFrames);
        return saving && back;
    }
    template <class Window>
    static Window* Screen(HeadlessGame& game)
    {
        auto* front = game.Find<Front>();
        return front ? dynamic_cast<Window*>(front->GetSubState()) : nullptr;
    }
    static const CAppGameDataOptions& Options(HeadlessGame& game)
    {
        return game.Data()->GetGameData().GetOptions();
    }
    static float GroupVolume(HeadlessGame& game, std::int32_t group)
    {
        return game.App()->GetSoundManager().GetGroupVolume(group);
    }
    static std::uint32_t DisplayMode(HeadlessGame& game)
    {
        return game.App()->GetRendererSetup().GetCurrentSettings().m_uiMode;
    }
    // Frames until the info pop-up (the display's question) is open.
    static bool Asked(HeadlessGame& game)
    {
        return game.RunUntil(
            [&] {
                auto* front = game.Find<Front>();
                CWinInfo* info = front ? front->GetInfoPopup() : nullptr;
                return info && info->GetWindowState() == CAppStateWindowBase::WINDOW_OPEN;
            },
            kFrontEndStepFrames);
    }
};

TEST_F(FrontEndGameTest, AFirstStartReachesAQuickRaceThroughTheMenus)
{
    HeadlessGame game(Dir() / "home", Options());
    ASSERT_TRUE(game.Start());
    std::vector<std::string> seen;
    ASSERT_TRUE(BootToMainMenu(game, seen)) << game.StatePath();
    const std::vector<std::string> expected = {"card asks",
                                               "card tells",
                                               "video Data/Video/LEADER1.avi",
                                               "video Data/Video/LEADER2.avi",
                                               "video Data/Video/INTRO.avi",
                                               "title",
                                               "loading"};
    EXPECT_EQ(seen, expected);
    CAppDataManager* data = game.Data();
    ASSERT_NE(data, nullptr);

    // A new saved game's menu opens on the championship: left is the
    // single race. The car screen opens on the new game's car, which is
    // open; down takes its second colour.
    ASSERT_TRUE(Keys(game, {KEYB_LEFT, KEYB_RETURN}, Front::SCREEN_TRACK)) << game.StatePath();
    ASSERT_TRUE(Keys(game, {KEYB_RETURN}, Front::SCREEN_CAR));
    auto* car = Screen<CWinSelectCar>(game);
    ASSERT_NE(car, nullptr);
    const std::int32_t carId = car->GetCurrentCarId();
    EXPECT_EQ(carId, static_cast<std::int32_t>(data->GetGameData().GetQuickRace().m_uiCarIndex1 + 1));
    EXPECT_FALSE(CWinSelectCar::IsCarLocked(carId)) << "a new game's car is locked";
    game.Tap(KEYB_DOWN);
    Settle(game);
    EXPECT_EQ(car->GetCurrentColor(), 1);
    ASSERT_TRUE(Keys(game, {KEYB_RETURN}, Front::SCREEN_RACER_SETUP));
    game.Tap(KEYB_RETURN);

    // The race starts with the choices: its first frame is drawn.
    const auto racing = [&] {
        auto* run = game.Find<CAppStateGameRun>();
        return run && run->GetPhase() > CAppStateGameRun::PHASE_LOAD;
    };
    ASSERT_TRUE(game.RunUntil(racing, 3000)) << game.StatePath();
    const CGameRunSettings& run = *data->GetGameRunSettings();
    EXPECT_EQ(run.m_iTrackId, 1);
    EXPECT_EQ(run.m_uiLapCount, 4u);
    EXPECT_EQ(run.m_uiPlayerMode, 0u);
    EXPECT_EQ(run.GetPlayerInfos().GetSize(), 4u);
    const CPlayerInfo* player = run.FindPlayerInfo(1);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->m_uiCarId, static_cast<std::uint32_t>(carId));
    EXPECT_EQ(player->m_uiPaint, 1u);
    // The line-up fades in from black over its first frames.
    const auto lit = [&] {
        const TestImage frame = game.Capture();
        std::size_t count = 0;
        for (std::uint32_t p : frame.pixels)
            count += (p & 0xFFFFFF) != 0;
        return !frame.pixels.empty() && count > frame.pixels.size() / 2;
    };
    EXPECT_TRUE(game.RunUntil(lit, 30)) << "the race is not drawn";
    EXPECT_EQ(game.End(), 0);
}

// Each options screen: a change taken back leaves the stored values, a
// change accepted is stored, and the card keeps it for the next start.
TEST_F(FrontEndGameTest, OptionsChangedThenCancelledOrAccepted)
{
    {
        HeadlessGame game(Dir() / "home", Options());
        ASSERT_TRUE(game.Start());
        std::vector<std::string> seen;
        ASSERT_TRUE(BootToMainMenu(game, seen)) << game.StatePath();
        ASSERT_EQ(Options(game).m_fMusicVolume, 1.0f);

        // Sound (the options' fourth item): music down a step is heard at
        // once; back gives the stored volume again and stores nothing.
        ASSERT_TRUE(Keys(game, {KEYB_DOWN, KEYB_DOWN, KEYB_RIGHT, KEYB_RIGHT, KEYB_RIGHT, KEYB_RETURN},
                         Front::SCREEN_SOUND))
            << game.StatePath();
        game.Tap(KEYB_LEFT);
        Settle(game);
        EXPECT_FLOAT_EQ(GroupVolume(game, APP_SOUND_GROUP_MUSIC), 0.9f);
        game.Tap(KEYB_ESC);
        ASSERT_TRUE(SavedToMainMenu(game)) << game.StatePath();
        EXPECT_FLOAT_EQ(GroupVolume(game, APP_SOUND_GROUP_MUSIC), 1.0f);
        EXPECT_FLOAT_EQ(Options(game).m_fMusicVolume, 1.0f);
        // Again, music a step down and effects two; select keeps them.
        ASSERT_TRUE(Keys(game, {KEYB_RETURN}, Front::SCREEN_SOUND));
        for (std::int32_t key : {KEYB_LEFT, KEYB_DOWN, KEYB_LEFT, KEYB_LEFT}) {
            game.Tap(key);
            Settle(game);
        }
        game.Tap(KEYB_RETURN);
        ASSERT_TRUE(SavedToMainMenu(game)) << game.StatePath();
        EXPECT_FLOAT_EQ(Options(game).m_fMusicVolume, 0.9f);
        EXPECT_FLOAT_EQ(Options(game).m_fEffectsVolume, 0.8f);
        EXPECT_FLOAT_EQ(GroupVolume(game, APP_SOUND_GROUP_MUSIC), 0.9f);
        EXPECT_FLOAT_EQ(GroupVolume(game, APP_SOUND_GROUP_SFX), 0.8f);

        // Display (the next item): 1024 x 768 is put on screen and asked
        // about; the second answer goes back to the old mode and keeps the
        // screen, the first keeps the new one.
        const std::uint32_t oldMode = DisplayMode(game);
        ASSERT_EQ(oldMode, Options(game).m_uiResolution);
        ASSERT_TRUE(Keys(game, {KEYB_RIGHT, KEYB_RETURN}, Front::SCREEN_DISPLAY));
        game.Tap(KEYB_RIGHT);
        Settle(game);
        game.Tap(KEYB_RETURN);
        ASSERT_TRUE(Asked(game));
        EXPECT_EQ(DisplayMode(game), CWinDisplay::kModes[2]);
        game.Tap(KEYB_ESC);
        ASSERT_TRUE(game.RunUntil([&] { return OpenOn(game, Front::SCREEN_DISPLAY); }, kFrontEndStepFrames));
        EXPECT_EQ(DisplayMode(game), oldMode);
        EXPECT_EQ(Options(game).m_uiResolution, oldMode);
        game.Tap(KEYB_RETURN);
        ASSERT_TRUE(Asked(game));
        game.Tap(KEYB_RETURN);
        ASSERT_TRUE(SavedToMainMenu(game)) << game.StatePath();
        EXPECT_EQ(DisplayMode(game), CWinDisplay::kModes[2]);
        EXPECT_EQ(Options(game).m_uiResolution, CWinDisplay::kModes[2]);

        // The first player's controller (the first item): the second
        // keyboard preset shows its keys and is stored on select.
        ASSERT_TRUE(
            Keys(game, {KEYB_LEFT, KEYB_LEFT, KEYB_LEFT, KEYB_LEFT, KEYB_RETURN}, Front::SCREEN_CONTROLLER));
        auto* controller = Screen<CWinControllerPC>(game);
        ASSERT_NE(controller, nullptr);
        EXPECT_EQ(controller->GetPlayer(), 0);
        game.Tap(KEYB_RIGHT);
        Settle(game);
        CVoskMenuControlField* left = controller->GetMenuWindow()->FindControlField("LblSteerLeftValue");
        ASSERT_TRUE(left && left->GetControlAs<CVoskMenuControlLabel>());
        EXPECT_FALSE(left->GetControlAs<CVoskMenuControlLabel>()->GetText().GetRequested().IsEmpty());
        game.Tap(KEYB_RETURN);
        ASSERT_TRUE(SavedToMainMenu(game)) << game.StatePath();
        EXPECT_EQ(Options(game).m_uiPlayer1Preset, 2u);
        EXPECT_EQ(game.End(), 0);
    }

    // The next start reads them back from the card.
    HeadlessGame game(Dir() / "home", Options());
    ASSERT_TRUE(game.Start());
    std::vector<std::string> seen;
    ASSERT_TRUE(BootToMainMenu(game, seen)) << game.StatePath();
    EXPECT_EQ(seen.front().rfind("video", 0), 0u) << "the saved game was not found: " << seen.front();
    EXPECT_FLOAT_EQ(Options(game).m_fMusicVolume, 0.9f);
    EXPECT_FLOAT_EQ(Options(game).m_fEffectsVolume, 0.8f);
    EXPECT_EQ(Options(game).m_uiResolution, CWinDisplay::kModes[2]);
    EXPECT_EQ(Options(game).m_uiPlayer1Preset, 2u);
    EXPECT_EQ(game.End(), 0);
}

// The player's settings set to German: the same scenes read German, their
// captions named by text id in the scenes: the track screen's title, rows
// and fixed items, and the racer set-up's.
TEST_F(FrontEndGameTest, GermanSettingShowsGermanCaptions)
{
    const std::filesystem::path settings = Dir() / "korvu04.ini";
    std::string text;
    {
        std::ifstream in(settings, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const std::size_t language = text.find("Language=1");
    ASSERT_NE(language, std::string::npos);
    text.replace(language, 10, "Language=3");
    std::ofstream(settings, std::ios::binary | std::ios::trunc) << text;

    HeadlessGame game(Dir() / "home", Options());
    ASSERT_TRUE(game.Start());
    std::vector<std::string> seen;
    ASSERT_TRUE(BootToMainMenu(game, seen)) << game.StatePath();
    const auto keep = [&](const char* name) {
        if (const char* folder = std::getenv("KORVU_KEEP_FRAMES"))
            WritePng(std::string(folder) + "/" + name + ".png", game.Capture());
    };
    const auto expectTexts = [&](const std::vector<std::pair<const char*, const char*>>& texts) {
        auto* window = Screen<CAppStateWindowBase>(game);
        ASSERT_NE(window, nullptr);
        for (const auto& [name, shown] : texts)
            EXPECT_EQ(DrawnText(*window, name), shown) << name;
    };
    ASSERT_TRUE(Keys(game, {KEYB_LEFT, KEYB_RETURN}, Front::SCREEN_TRACK)) << game.StatePath();
    Settle(game);
    keep("FrontEndSelectTrackGerman");
    expectTexts({{"LblTitle", "Waehle eine Strecke"},
                 {"LblTrack", "Strecke"},
                 {"LblTime", "Tageszeit"},
                 {"LblDirection", "Richtung"},
                 {"CrsSelectTrack", "Demo-Ring"},
                 {"CrsSelectTime", "Tag"},
                 {"CrsSelectDirection", "Vorwaerts"}});
    ASSERT_TRUE(Keys(game, {KEYB_RETURN}, Front::SCREEN_CAR));
    ASSERT_TRUE(Keys(game, {KEYB_RETURN}, Front::SCREEN_RACER_SETUP));
    Settle(game);
    keep("FrontEndRacerSetupGerman");
    expectTexts({{"LblTitle", "Renneinstellungen"},
                 {"LblLaps", "Runden"},
                 {"LblDamage", "Schaden"},
                 {"LblTraffic", "Verkehr"},
                 {"CrsDamage", "An"},
                 {"CrsTraffic", "An"}});
    EXPECT_EQ(game.End(), 0);
}

} // namespace
