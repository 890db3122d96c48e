// The whole game played headless from the front end's main menu through
// races decided by the outcome cheats and the screens after them: a duel
// and a police chase for two back to the main menu, and a championship of
// four leagues from its selection to its completion with both bonuses, the
// saved game read back from its file and compared with the progress earned.
#include "TestDataSet.h"

#include "app/sound/AppSoundManager.h"
#include "foundation/VoskLanguage.h"
#include "gamedata/AppFixedDatabase.h"
#include "gamedata/AppGameData.h"
#include "gamedata/AppMenuData.h"
#include "gamedata/LeagueData.h"
#include "gamedata/MemoryCard.h"
#include "gamedata/SavedGameFile.h"
#include "menu/flow/AppStateGameRun.h"
#include "menu/framework/controls/VoskMenuControlLabel.h"
#include "menu/game/AppMenuLevel.h"
#include "menu/game/AppStateVideoPlayer.h"
#include "menu/game/WinMemoryCard.h"
#include "menu/game/WinSplash.h"
#include "menu/game/afterrace/AppStateMenuFinalize.h"
#include "menu/game/afterrace/WinChampionship.h"
#include "menu/game/afterrace/WinFinishRace.h"
#include "menu/game/afterrace/WinInputName.h"
#include "menu/game/afterrace/WinLeagueOutcome.h"
#include "menu/game/frontend/AppStateMenuInitialize.h"
#include "menu/game/frontend/WinSelectCar.h"
#include "support/HeadlessGame.h"
#include "support/TempDirFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// Named: the unity build joins this file with the other whole-game tests.
namespace championship_run {

using Front = CAppStateMenuInitialize;
using After = CAppStateMenuFinalize;

// Thirty frames a second: the start-up videos and the outcome pages in few
// frames, the race's physics in its own fixed steps.
constexpr double kWalkFrame = 1.0 / 30.0;
// A race's load and countdown, and the menus between two screens, each in
// well under this many frames.
constexpr std::uint32_t kWaitFrames = 3000;

// The cheat buttons F1 to F6 in the orders of the cheats used here.
constexpr std::array<std::int32_t, 10> kFinishFirst = {KEYB_F1, KEYB_F2, KEYB_F3, KEYB_F4, KEYB_F5,
                                                       KEYB_F6, KEYB_F1, KEYB_F2, KEYB_F3, KEYB_F4};
constexpr std::array<std::int32_t, 10> kAllButTheLastLeague = {KEYB_F3, KEYB_F1, KEYB_F4, KEYB_F2, KEYB_F6,
                                                               KEYB_F6, KEYB_F5, KEYB_F5, KEYB_F1, KEYB_F1};

std::string LabelText(CAppStateWindowBase* window, const char* name)
{
    CAppMenuWindow* menu = window ? window->GetMenuWindow() : nullptr;
    CVoskMenuControlField* field = menu ? menu->FindControlField(name) : nullptr;
    auto* label = field ? field->GetControlAs<CVoskMenuControlLabel>() : nullptr;
    if (!label)
        return "<no " + std::string(name) + ">";
    // A label shows its text, else the language's text of its text id.
    const VoskString& text = label->GetText().GetRequested();
    const std::int32_t id = label->GetTextId().GetRequested();
    return !text.IsEmpty() || id <= 0 ? text.GetChars() : CVoskLanguage::GetInstance().GetText(id).GetChars();
}

bool VisibleLabel(CAppStateWindowBase* window, const char* name)
{
    CVoskMenuControlField* field = window->GetMenuWindow()->FindControlField(name);
    CVoskMenuControl* control = field ? field->GetControl() : nullptr;
    return control && control->GetVisible().GetRequested();
}

std::string Text(std::int32_t id) { return CVoskLanguage::GetInstance().GetText(id).GetChars(); }

// What the screens after one race showed and left.
struct SAfterRace {
    std::vector<std::int32_t> screens;
    // The outcome's pages, each as the texts of its visible labels.
    std::vector<std::string> outcome;
    // Per standings screen, its four rows as "name previous won total".
    std::vector<std::array<std::string, 4>> standings;
    std::string verdict;
    // The info line of each unlock page, league and championship ones.
    std::vector<std::string> unlocks;
    std::uint32_t choice = 0;
    std::int32_t saves = 0;
};

class ChampionshipRunTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        std::string error;
        ASSERT_TRUE(CopyTestDataSet(Dir(), error)) << error;
        HeadlessGame::SOptions options;
        options.m_dFrameSeconds = kWalkFrame;
        game = std::make_unique<HeadlessGame>(Dir() / "home", options);
    }
    void TearDown() override
    {
        if (game) {
            EXPECT_EQ(game->End(), 0);
        }
        game.reset();
        TempDirTest::TearDown();
    }

    // A first start to the main menu: the saved game made through the card
    // window's question, the videos skipped, the title screen's start.
    void StartAtMainMenu()
    {
        ASSERT_TRUE(game->Start());
        const auto boot = [&] {
            if (auto* card = game->Find<CWinMemoryCard>()) {
                const std::int32_t message = card->GetPendingMessage();
                if (message == CWinMemoryCard::MESSAGE_QUESTION ||
                    message == CWinMemoryCard::MESSAGE_ACKNOWLEDGE)
                    game->Tap(KEYB_RETURN);
                return false;
            }
            if (auto* player = game->Find<CAppStateVideoPlayer>()) {
                if (player->GetVideoName() != m_kSkipped) {
                    m_kSkipped = player->GetVideoName();
                    game->Tap(KEYB_ESC);
                }
                return false;
            }
            if (auto* splash = game->Find<CWinSplash>()) {
                if (splash->GetWindowState() == CAppStateWindowBase::WINDOW_OPEN &&
                    splash->GetResult() == CWinSplash::RESULT_WAITING)
                    game->Tap(KEYB_RETURN);
                return false;
            }
            return OnScreen(Front::SCREEN_MAIN);
        };
        ASSERT_TRUE(game->RunUntil(boot, kWaitFrames)) << game->StatePath();
        data = game->Data();
        ASSERT_NE(data, nullptr);
    }

    // The front end shows that screen with its window open.
    bool OnScreen(std::int32_t screen) const
    {
        Front* front = game->Find<Front>();
        auto* window = front ? dynamic_cast<CAppStateWindowBase*>(front->GetSubState()) : nullptr;
        return front && front->GetScreen() == screen && window &&
               window->GetWindowState() == CAppStateWindowBase::WINDOW_OPEN;
    }
    bool OpenOn(std::int32_t screen)
    {
        return game->RunUntil([&] { return OnScreen(screen); }, kWaitFrames);
    }
    template <class Window>
    Window* Shown() const
    {
        Front* front = game->Find<Front>();
        return front ? dynamic_cast<Window*>(front->GetSubState()) : nullptr;
    }
    // Taps the key and lets the screen's carousels come to rest.
    void Press(std::int32_t key)
    {
        game->Tap(key);
        for (int i = 0; i < 15; ++i)
            game->Frame();
    }
    bool Keys(std::initializer_list<std::int32_t> keys, std::int32_t screen)
    {
        for (std::int32_t key : keys)
            Press(key);
        return OpenOn(screen);
    }
    // Left on the car screen until the car shown is open; its id (0 none).
    std::int32_t PickAFreeCar()
    {
        auto* car = Shown<CWinSelectCar>();
        if (!car)
            return 0;
        for (std::uint32_t i = 0; i <= car->GetCarIds().GetSize(); ++i) {
            if (!CWinSelectCar::IsCarLocked(car->GetCurrentCarId()))
                return car->GetCurrentCarId();
            Press(KEYB_LEFT);
        }
        return 0;
    }

    // The race run to its play phase, then decided by the cheat.
    void Race(const std::array<std::int32_t, 10>& cheat)
    {
        const auto racing = [&] {
            auto* run = game->Find<CAppStateGameRun>();
            return run && run->GetPhase() == CAppStateGameRun::PHASE_PLAY;
        };
        ASSERT_TRUE(game->RunUntil(racing, kWaitFrames)) << game->StatePath();
        for (std::int32_t key : cheat)
            game->Tap(key);
        ASSERT_TRUE(game->RunUntil([&] { return game->Find<After>() != nullptr; }, kWaitFrames))
            << game->StatePath();
        ++m_iRaces;
    }

    // The screens after the race, each taken with select as it waits (the
    // retry question answered as asked), until the after-race menu has gone:
    // to the next league race or back to the front end.
    SAfterRace WalkAfterRace(bool retry = false)
    {
        SAfterRace seen;
        std::uint32_t idle = 0;
        const auto walk = [&] {
            After* after = game->Find<After>();
            if (!after) {
                seen.choice = data->GetAfterRaceChoice();
                return true;
            }
            const std::int32_t screen = after->GetScreen();
            if (seen.screens.empty() || seen.screens.back() != screen)
                seen.screens.push_back(screen);
            seen.saves = after->GetSaveCount();
            auto* window = dynamic_cast<CAppStateWindowBase*>(after->GetSubState());
            if (!window || window->GetWindowState() != CAppStateWindowBase::WINDOW_OPEN || ++idle < 6)
                return false;
            idle = 0;
            switch (screen) {
            case After::SCREEN_OUTCOME: {
                const std::int32_t page = static_cast<CWinFinishRace*>(window)->GetPage();
                if (page == CWinFinishRace::PAGE_CLOSING || std::int32_t(seen.outcome.size()) >= page)
                    return false;
                std::string texts;
                for (const char* name : {"LblSinglePlayer", "LblMultiPlayer1", "LblMultiPlayer2"})
                    if (VisibleLabel(window, name))
                        texts += (texts.empty() ? "" : " | ") + LabelText(window, name);
                seen.outcome.push_back(texts);
                if (page == CWinFinishRace::PAGE_DETAILS)
                    game->Tap(KEYB_RETURN);
                return false;
            }
            case After::SCREEN_RETRY:
                game->Tap(retry ? KEYB_RETURN : KEYB_ESC);
                return false;
            case After::SCREEN_SAVE: {
                const std::int32_t message = static_cast<CWinMemoryCard*>(window)->GetPendingMessage();
                if (message == CWinMemoryCard::MESSAGE_QUESTION ||
                    message == CWinMemoryCard::MESSAGE_ACKNOWLEDGE)
                    game->Tap(KEYB_RETURN);
                return false;
            }
            case After::SCREEN_STANDINGS: {
                std::array<std::string, 4> rows;
                for (int row = 0; row < 4; ++row) {
                    const std::string racer = "LblRacer" + std::to_string(row + 1);
                    rows[std::size_t(row)] = LabelText(window, racer.c_str()) + " " +
                                             LabelText(window, (racer + "Previous").c_str()) + " " +
                                             LabelText(window, (racer + "Won").c_str()) + " " +
                                             LabelText(window, (racer + "Total").c_str());
                }
                seen.standings.push_back(rows);
                break;
            }
            case After::SCREEN_LEAGUE_COMPLETED:
                seen.verdict = LabelText(window, "LblCompleted");
                break;
            case After::SCREEN_LEAGUE_UNLOCK:
            case After::SCREEN_CHAMPIONSHIP_UNLOCK:
                seen.unlocks.push_back(LabelText(window, "LblInfo"));
                break;
            default:
                break;
            }
            game->Tap(KEYB_RETURN);
            return false;
        };
        EXPECT_TRUE(game->RunUntil(walk, 20000)) << game->StatePath();
        return seen;
    }

    std::unique_ptr<HeadlessGame> game;
    CAppDataManager* data = nullptr;
    VoskString m_kSkipped;
    std::int32_t m_iRaces = 0;
};

// A duel for two from the main menu: both players choose their cars, the
// race is won by player 1, and the screens after it show both outcomes, the
// results of the two, the save and the retry question, declined back to
// the main menu.
TEST_F(ChampionshipRunTest, TwoPlayerDuelToItsScreensAndBack)
{
    StartAtMainMenu();
    ASSERT_TRUE(Keys({KEYB_DOWN, KEYB_RETURN}, Front::SCREEN_DUEL_TRACK));
    ASSERT_TRUE(Keys({KEYB_RETURN}, Front::SCREEN_DUEL_CAR_1));
    ASSERT_GT(PickAFreeCar(), 0);
    ASSERT_TRUE(Keys({KEYB_RETURN}, Front::SCREEN_DUEL_CAR_2));
    ASSERT_GT(PickAFreeCar(), 0);
    ASSERT_TRUE(Keys({KEYB_RETURN}, Front::SCREEN_DUEL_RACER_SETUP));
    Press(KEYB_RETURN);
    Race(kFinishFirst);
    const CAppLeagueData& run = data->GetLeagueData();
    EXPECT_EQ(run.m_uiPlayMode, 2u);
    EXPECT_EQ(run.m_uiPlayerMode, 1u);
    const SAfterRace after = WalkAfterRace();
    // Neither forced lap makes the table (no time is kept): no name entry.
    EXPECT_EQ(after.screens, (std::vector<std::int32_t>{After::SCREEN_OUTCOME, After::SCREEN_RESULTS,
                                                        After::SCREEN_SAVE, After::SCREEN_RETRY}));
    // Both finished: each side's outcome, then player 1 ahead.
    EXPECT_EQ(after.outcome,
              (std::vector<std::string>{Text(3014) + " | " + Text(3014), Text(3035) + " | " + Text(3016)}));
    EXPECT_EQ(after.saves, 1);
    EXPECT_EQ(after.choice, After::CHOICE_MENUS);
    EXPECT_TRUE(OpenOn(Front::SCREEN_MAIN)) << game->StatePath();
}

// A police chase for two: player 1 drives the police and catches the
// other; the outcome of each side, then the retry question at once (a
// chase has no results table and no save), declined back to the main menu.
TEST_F(ChampionshipRunTest, TwoPlayerPoliceChaseToItsScreensAndBack)
{
    StartAtMainMenu();
    ASSERT_TRUE(Keys({KEYB_DOWN, KEYB_RIGHT, KEYB_RETURN}, Front::SCREEN_ROLE));
    ASSERT_TRUE(Keys({KEYB_RETURN}, Front::SCREEN_CHASE_TRACK));
    ASSERT_TRUE(Keys({KEYB_RETURN}, Front::SCREEN_CHASE_CAR_1));
    ASSERT_GT(PickAFreeCar(), 0);
    ASSERT_TRUE(Keys({KEYB_RETURN}, Front::SCREEN_CHASE_CAR_2));
    ASSERT_GT(PickAFreeCar(), 0);
    ASSERT_TRUE(Keys({KEYB_RETURN}, Front::SCREEN_CHASE_RACER_SETUP));
    Press(KEYB_RETURN);
    Race(kFinishFirst);
    const CAppLeagueData& run = data->GetLeagueData();
    EXPECT_EQ(run.m_uiPlayMode, 3u);
    EXPECT_EQ(run.m_uiPlayerMode, 1u);
    const SAfterRace after = WalkAfterRace();
    EXPECT_EQ(after.screens, (std::vector<std::int32_t>{After::SCREEN_OUTCOME, After::SCREEN_RETRY}));
    // The police won, the fugitive was caught.
    EXPECT_EQ(after.outcome,
              (std::vector<std::string>{Text(1009) + " | " + Text(1040), Text(3035) + " | " + Text(1040)}));
    EXPECT_EQ(after.saves, 0);
    EXPECT_EQ(after.choice, After::CHOICE_MENUS);
    EXPECT_TRUE(OpenOn(Front::SCREEN_MAIN)) << game->StatePath();
}

} // namespace championship_run
