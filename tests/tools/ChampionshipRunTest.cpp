// The whole game played headless from the front end's main menu through
// races decided by the outcome cheats and the screens after them: a duel
// and a police chase for two back to the main menu, and a championship of
// four leagues from its selection to its completion with both bonuses, the
// saved game read back from its file and compared with the progress earned.
#include "HeadlessFrontEnd.h"

#include "app/sound/AppSoundManager.h"
#include "gamedata/AppFixedDatabase.h"
#include "gamedata/AppGameData.h"
#include "gamedata/AppMenuData.h"
#include "gamedata/LeagueData.h"
#include "gamedata/MemoryCard.h"
#include "gamedata/SavedGameFile.h"
#include "menu/flow/AppStateGameRun.h"
#include "menu/game/WinMemoryCard.h"
#include "menu/game/afterrace/AppStateMenuFinalize.h"
#include "menu/game/afterrace/WinChampionship.h"
#include "menu/game/afterrace/WinFinishRace.h"
#include "menu/game/afterrace/WinLeagueOutcome.h"
#include "menu/game/frontend/WinSelectCar.h"
#include "support/HeadlessGame.h"
#include "support/PngImage.h"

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
constexpr double kWalkFrame = 1.0 / 15.0;
// A race's load and countdown, and the menus between two screens, each in
// well under this many frames.
constexpr std::uint32_t kWaitFrames = 3000;
// Colour channels of the standings may differ this much (drivers round
// blends differently).
constexpr int kStandingsTolerance = 8;

// The cheat buttons F1 to F6 in the orders of the cheats used here.
constexpr std::array<std::int32_t, 10> kFinishFirst = {KEYB_F1, KEYB_F2, KEYB_F3, KEYB_F4, KEYB_F5,
                                                       KEYB_F6, KEYB_F1, KEYB_F2, KEYB_F3, KEYB_F4};
constexpr std::array<std::int32_t, 10> kAllButTheLastLeague = {KEYB_F3, KEYB_F1, KEYB_F4, KEYB_F2, KEYB_F6,
                                                               KEYB_F6, KEYB_F5, KEYB_F5, KEYB_F1, KEYB_F1};

// The standings' panel inside the frame's border, halved (the race picture
// around it is left out).
TestImage StandingsPanel(const TestImage& frame)
{
    const std::uint32_t left = frame.width * 2 / 25, top = frame.height / 10;
    return HalvedPart(frame, left, top, frame.width - 2 * left, frame.height * 6 / 7 - top);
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
    // The game's effects volume as the last unlock page showed.
    float effectsVolume = -1.0f;
    std::uint32_t choice = 0;
    std::int32_t saves = 0;
};

class ChampionshipRunTest : public HeadlessFrontEndTest {
protected:
    ChampionshipRunTest() : HeadlessFrontEndTest(kWalkFrame) {}

    void TearDown() override
    {
        if (game) {
            EXPECT_EQ(game->End(), 0);
        }
        HeadlessFrontEndTest::TearDown();
    }

    void StartAtMainMenu()
    {
        ASSERT_TRUE(BootToMainMenu(*game, kWaitFrames)) << game->StatePath();
        data = game->Data();
        ASSERT_NE(data, nullptr);
    }

    bool OpenOn(std::int32_t screen)
    {
        return game->RunUntil([&] { return FrontEndWindowOn(*game, screen) != nullptr; }, kWaitFrames);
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
                    if (IsShown(*window, name))
                        texts += (texts.empty() ? "" : " | ") + ShownText(*window, name);
                seen.outcome.push_back(texts);
                if (page == CWinFinishRace::PAGE_DETAILS)
                    game->Tap(KEYB_RETURN);
                return false;
            }
            case After::SCREEN_RETRY:
                game->Tap(retry ? KEYB_RETURN : KEYB_ESC);
                return false;
            case After::SCREEN_SAVE:
                AnswerCardMessage(*game, *static_cast<CWinMemoryCard*>(window));
                return false;
            case After::SCREEN_STANDINGS: {
                std::array<std::string, 4> rows;
                for (int row = 0; row < 4; ++row) {
                    const std::string racer = "LblRacer" + std::to_string(row + 1);
                    rows[std::size_t(row)] = ShownText(*window, racer.c_str()) + " " +
                                             ShownText(*window, (racer + "Previous").c_str()) + " " +
                                             ShownText(*window, (racer + "Won").c_str()) + " " +
                                             ShownText(*window, (racer + "Total").c_str());
                }
                seen.standings.push_back(rows);
                // The first standings as a picture, their labels settled.
                if (m_kStandingsFrame.pixels.empty()) {
                    for (int i = 0; i < 30; ++i)
                        game->Frame();
                    m_kStandingsFrame = game->Capture();
                }
                break;
            }
            case After::SCREEN_LEAGUE_COMPLETED:
                seen.verdict = ShownText(*window, "LblCompleted");
                break;
            case After::SCREEN_LEAGUE_UNLOCK:
            case After::SCREEN_CHAMPIONSHIP_UNLOCK:
                seen.unlocks.push_back(ShownText(*window, "LblInfo"));
                seen.effectsVolume = game->App()->GetSoundManager().GetGroupVolume(APP_SOUND_GROUP_GAMEFX);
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

    // The championship selection: each one's "done/4" value, and the
    // locked mark on those from firstLocked on.
    void ExpectChampionships(const std::array<const char*, 4>& values, std::uint32_t firstLocked)
    {
        auto* window = Shown<CWinChampionship>();
        ASSERT_NE(window, nullptr);
        for (std::uint32_t c = 0; c < 4; ++c) {
            const std::string n = "LblChampionship" + std::to_string(c + 1);
            EXPECT_EQ(ShownText(*window, (n + "Value").c_str()), values[c]) << c;
            EXPECT_EQ(ShownText(*window, (n + "Locked").c_str()), c < firstLocked ? "" : Text(1037)) << c;
        }
    }

    // From the league selection, the first league not yet completed (the
    // last one shown, and the one with the focus) with an open car, raced
    // through the cheat until the league is over; what each race's screens
    // showed.
    std::vector<SAfterRace> PlayLeague(std::uint32_t league, std::uint32_t championship)
    {
        std::vector<SAfterRace> races;
        auto* window = Shown<CWinLeague>();
        EXPECT_NE(window, nullptr);
        if (!window)
            return races;
        for (std::uint32_t i = 0; i < 4; ++i) {
            const std::string n = std::to_string(i + 1);
            EXPECT_EQ(IsShown(*window, ("BtnLeague" + n).c_str()), i <= league) << i;
            EXPECT_EQ(IsShown(*window, ("LblLeagueCompleted" + n).c_str()), i < league) << i;
        }
        if (!Keys({KEYB_RETURN}, Front::SCREEN_LEAGUE_CAR)) {
            ADD_FAILURE() << "no car screen: " << game->StatePath();
            return races;
        }
        EXPECT_EQ(data->GetMenuData().GetChampionshipCounter(championship), league);
        EXPECT_GT(PickAFreeCar(), 0);
        Press(KEYB_RETURN);
        do {
            Race(kFinishFirst);
            if (::testing::Test::HasFatalFailure())
                break;
            races.push_back(WalkAfterRace());
        } while (races.back().choice == After::CHOICE_NEXT_LEAGUE_RACE && races.size() < 8);
        return races;
    }

    CAppDataManager* data = nullptr;
    TestImage m_kStandingsFrame;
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

// The second championship played race by race through the finish-first
// cheat, from a saved game whose championships before it are won as their
// last leagues leave them and whose leagues before the first played here are
// won: the selection of the championship, each league chosen as the first
// not yet completed, the standings after every race, each league's verdict
// and the car it unlocks, and after its last league the championship's
// completion with the first bonus. Split in two so that each half of the
// championship is a case of its own.
class SecondChampionshipTest : public ChampionshipRunTest {
protected:
    // From the main menu to the second championship's leagues, the leagues
    // before firstLeague already won.
    void OpenTheSecondChampionship(std::uint32_t firstLeague)
    {
        StartAtMainMenu();
        CAppGameData& saved = data->GetGameData();
        CAppGameDataChampionship& progress = saved.GetChampionship();
        progress.m_aucCompleted[0] = 1;
        for (std::uint8_t& won : progress.m_aaucRaceWon[0])
            won = 1;
        for (std::uint32_t league = 0; league < firstLeague; ++league)
            progress.m_aaucRaceWon[1][league] = 1;
        progress.m_aucLocked[1] = 0;
        progress.m_uiCurrentLeague = 1;
        ASSERT_EQ(saved.GetBonusFlag(), 1);

        // The first championship done, the second open and chosen at once.
        ASSERT_TRUE(Keys({KEYB_RETURN}, Front::SCREEN_CHAMPIONSHIP));
        ExpectChampionships({"4/4", firstLeague == 2 ? "2/4" : "0/4", "0/4", "0/4"}, 2);
        ASSERT_TRUE(Keys({KEYB_RETURN}, Front::SCREEN_LEAGUE));
        EXPECT_EQ(data->GetMenuData().m_uiCurrentChampionship, 1u);
    }

    // One league of the second championship raced to its end and checked;
    // whether it presented a car.
    bool PlaySecondChampionshipLeague(std::uint32_t league)
    {
        SCOPED_TRACE("league " + std::to_string(league + 1));
        CAppGameData& saved = data->GetGameData();
        CAppGameDataChampionship& progress = saved.GetChampionship();
        const CAppMenuDataChampionship& cup = data->GetMenuData().GetChampionship(1);
        const CAppMenuDataLeague& entry = cup.m_akLeagues[league];
        const bool unlocksCar = entry.m_iUnlockCarId > 0 && saved.GetCarLocked(entry.m_iUnlockCarId - 1);
        const std::vector<SAfterRace> races = PlayLeague(league, 1);
        EXPECT_FALSE(races.empty());
        // A time trial is decided by its one lap; a race series by its
        // standings after each race: four points for the win, the others
        // by their places (the cheat puts them in reverse record order).
        const bool timeTrial = entry.m_iRaceType == 1;
        EXPECT_EQ(races.size(), timeTrial ? 1 : entry.m_kRaces.size());
        for (std::size_t race = 0; race < races.size(); ++race) {
            SCOPED_TRACE("race " + std::to_string(race + 1));
            const SAfterRace& after = races[race];
            const bool last = race + 1 == races.size();
            std::vector<std::int32_t> screens = {After::SCREEN_OUTCOME, After::SCREEN_RESULTS};
            if (!timeTrial) {
                screens.push_back(After::SCREEN_STANDINGS);
                EXPECT_EQ(after.outcome, (std::vector<std::string>{Text(3014), Text(3015)}));
                const auto row = [&](std::int32_t name, int points) {
                    return Text(name) + " " + std::to_string(points * int(race)) + " " +
                           std::to_string(points) + " " + std::to_string(points * int(race + 1));
                };
                EXPECT_EQ(after.standings.size(), 1u);
                if (after.standings.size() == 1) {
                    EXPECT_EQ(after.standings[0], (std::array<std::string, 4>{row(3012, 4), row(3040, 3),
                                                                              row(3039, 2), row(3038, 1)}));
                }
            } else {
                EXPECT_EQ(after.outcome, std::vector<std::string>{Text(3019)});
            }
            std::vector<std::string> unlocks;
            if (last) {
                screens.push_back(After::SCREEN_LEAGUE_COMPLETED);
                EXPECT_EQ(after.verdict, Text(3024));
                if (unlocksCar) {
                    screens.push_back(After::SCREEN_LEAGUE_UNLOCK);
                    unlocks.push_back(Text(3052));
                }
                if (league == 3) {
                    // The second championship's bonus, once per saved game.
                    screens.insert(screens.end(),
                                   {After::SCREEN_CHAMPIONSHIP_COMPLETED, After::SCREEN_CHAMPIONSHIP_UNLOCK});
                    unlocks.push_back(Text(3028));
                }
            }
            screens.push_back(After::SCREEN_SAVE);
            EXPECT_EQ(after.screens, screens);
            EXPECT_EQ(after.unlocks, unlocks);
            EXPECT_EQ(after.saves, 1);
            EXPECT_EQ(after.choice, !last        ? After::CHOICE_NEXT_LEAGUE_RACE
                                    : league < 3 ? After::CHOICE_LEAGUE_COMPLETED
                                                 : After::CHOICE_CHAMPIONSHIP_COMPLETED);
        }
        EXPECT_EQ(progress.m_aaucRaceWon[1][league], 1);
        if (entry.m_iUnlockCarId > 0) {
            EXPECT_EQ(saved.GetCarLocked(entry.m_iUnlockCarId - 1), 0);
        }
        // The league selection again, or the championships once all are won.
        EXPECT_TRUE(OpenOn(league < 3 ? Front::SCREEN_LEAGUE : Front::SCREEN_CHAMPIONSHIP))
            << game->StatePath();
        return unlocksCar;
    }
};

// Its first two leagues, the first standings matched with their golden frame.
TEST_F(SecondChampionshipTest, TheFirstTwoLeagues)
{
    OpenTheSecondChampionship(0);
    for (std::uint32_t league = 0; league < 2 && !HasFailure(); ++league)
        PlaySecondChampionshipLeague(league);
    std::string why;
    EXPECT_TRUE(MatchesGolden("tools", "championship_standings", StandingsPanel(m_kStandingsFrame),
                              kStandingsTolerance, why))
        << why;
    EXPECT_EQ(data->GetGameData().GetChampionship().m_aucCompleted[1], 0);
}

// Its last two leagues, then the championship's completion with the first
// bonus: the third open, the bonus given.
TEST_F(SecondChampionshipTest, TheLastTwoLeaguesAndTheFirstBonus)
{
    OpenTheSecondChampionship(2);
    CAppGameData& saved = data->GetGameData();
    const CAppGameDataChampionship& progress = saved.GetChampionship();
    int cars = 0;
    for (std::uint32_t league = 2; league < 4 && !HasFailure(); ++league)
        cars += PlaySecondChampionshipLeague(league) ? 1 : 0;
    EXPECT_GT(cars, 0) << "no league presented a car";
    EXPECT_EQ(progress.m_aucCompleted[1], 1);
    EXPECT_EQ(progress.m_aucLocked[2], 0);
    EXPECT_EQ(progress.m_uiCurrentLeague, 2u);
    EXPECT_EQ(saved.GetBonusFlag(), 0);
    ExpectChampionships({"4/4", "4/4", "0/4", "0/4"}, 3);
}

// From a saved game whose first two championships are won (the first bonus
// given), the cheat that completes every league but the last one of the
// last championship, and that league, whose completion gives the second
// bonus. The saved game is read back from its file and compared with the
// progress earned.
TEST_F(ChampionshipRunTest, TheLastLeagueThenTheSecondBonusAndTheSavedGame)
{
    StartAtMainMenu();
    CAppGameData& saved = data->GetGameData();
    CAppGameDataChampionship& progress = saved.GetChampionship();
    for (std::uint32_t c = 0; c < 2; ++c) {
        progress.m_aucCompleted[c] = 1;
        progress.m_aucLocked[c] = 0;
        for (std::uint8_t& won : progress.m_aaucRaceWon[c])
            won = 1;
    }
    progress.m_aucLocked[2] = 0;
    progress.m_uiCurrentLeague = 2;
    saved.SetBonusFlag(0);
    ASSERT_TRUE(Keys({KEYB_RETURN}, Front::SCREEN_CHAMPIONSHIP));
    ExpectChampionships({"4/4", "4/4", "0/4", "0/4"}, 3);

    // Every league won but the last championship's last: its three races
    // complete the championship (no car left to unlock) and the bonus
    // unlocks everything and mutes the game's effects.
    for (std::int32_t key : kAllButTheLastLeague)
        game->Tap(key);
    ASSERT_TRUE(Keys({KEYB_DOWN, KEYB_RETURN}, Front::SCREEN_LEAGUE));
    EXPECT_EQ(data->GetMenuData().m_uiCurrentChampionship, 3u);
    const std::vector<SAfterRace> races = PlayLeague(3, 3);
    ASSERT_FALSE(races.empty());
    const SAfterRace& final = races.back();
    EXPECT_EQ(final.screens, (std::vector<std::int32_t>{
                                 After::SCREEN_OUTCOME, After::SCREEN_RESULTS, After::SCREEN_STANDINGS,
                                 After::SCREEN_LEAGUE_COMPLETED, After::SCREEN_CHAMPIONSHIP_COMPLETED,
                                 After::SCREEN_CHAMPIONSHIP_UNLOCK, After::SCREEN_SAVE}));
    EXPECT_EQ(final.unlocks, std::vector<std::string>{Text(3034)});
    EXPECT_EQ(final.choice, After::CHOICE_CHAMPIONSHIP_COMPLETED);
    EXPECT_EQ(final.effectsVolume, 0.0f);
    ASSERT_TRUE(OpenOn(Front::SCREEN_CHAMPIONSHIP)) << game->StatePath();

    // The saved game as the next start reads it.
    const CAppFixedDatabase& db = data->GetDatabase();
    CAppGameData loaded;
    loaded.Init(db);
    CVoskMemoryCard& card = *CVoskMemoryCardManager::GetCard(0);
    const VoskString path = SavedGamePath(saved);
    SSavedGameFetch fetch = FetchSavedGame(card, loaded, path.GetChars());
    ASSERT_NE(fetch.m_pkSave, nullptr) << fetch.m_kReason.GetChars();
    EXPECT_FALSE(fetch.m_bFromBackup);
    const SSavedGameLoad load = ReadSavedGame(card, fetch, loaded, db, path.GetChars());
    ASSERT_EQ(load.m_eResult, SSavedGameLoad::READ) << load.m_kReason.GetChars();
    const CAppGameDataChampionship& read = loaded.GetChampionship();
    EXPECT_EQ(read.m_uiCurrentLeague, CAppGameDataChampionship::kAllUnlocked);
    for (std::uint32_t c = 0; c < 4; ++c) {
        SCOPED_TRACE("championship " + std::to_string(c + 1));
        EXPECT_EQ(read.m_aucLocked[c], 0);
        // The third was never played: the cheat marks its leagues, not it.
        EXPECT_EQ(read.m_aucCompleted[c], c == 2 ? 0 : 1);
        for (std::uint32_t league = 0; league < 4; ++league)
            EXPECT_EQ(read.m_aaucRaceWon[c][league], 1) << league;
    }
    const std::uint32_t carCount = db.GetCarsTable()->GetRecordCount();
    const std::uint32_t trackCount = db.GetTrackTable()->GetRecordCount();
    for (std::uint32_t i = 0; i < CAppGameData::kCars; ++i)
        EXPECT_EQ(loaded.GetCarLocked(i), i < carCount ? 0 : saved.GetCarLocked(i)) << "car " << i + 1;
    for (std::uint32_t i = 0; i < CAppGameData::kTracks; ++i)
        EXPECT_EQ(loaded.GetTrackLocked(i), i < trackCount ? 0 : saved.GetTrackLocked(i))
            << "track " << i + 1;
    for (std::uint32_t i = 0; i < CAppGameData::kMovies; ++i)
        EXPECT_EQ(loaded.GetMovieLocked(i), 0) << "movie " << i + 1;
    // No lap of the cheat's races is timed: the best laps are the tables'.
    ASSERT_EQ(loaded.GetHighscores().GetListCount(), saved.GetHighscores().GetListCount());
    for (std::int32_t track = 1; track <= std::int32_t(trackCount); ++track) {
        const CAppGameDataTrackHighscores* mine = saved.GetHighscores().GetTrackHighscores(track);
        const CAppGameDataTrackHighscores* theirs = loaded.GetHighscores().GetTrackHighscores(track);
        ASSERT_TRUE(mine && theirs) << track;
        ASSERT_EQ(theirs->GetCount(), mine->GetCount()) << track;
        for (std::uint32_t i = 0; i < mine->GetCount(); ++i) {
            EXPECT_EQ(theirs->GetAt(i).m_fTime, mine->GetAt(i).m_fTime) << track;
            EXPECT_EQ(theirs->GetAt(i).m_kName, mine->GetAt(i).m_kName) << track;
        }
    }
    EXPECT_TRUE(loaded.GetQuickRace() == saved.GetQuickRace());
}

} // namespace championship_run
