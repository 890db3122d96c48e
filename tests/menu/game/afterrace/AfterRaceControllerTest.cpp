// The after-race menu's screen graph: a single race from the outcome to the
// retry question with a new best lap named on the wheel and saved once; the
// chase that neither saves nor asks for names; two players each naming
// their lap; which laps make the track's table (and a race or track table
// that is missing); the league standings
// setting up the next race; and a league duel, whose results lead nowhere,
// going back to the menus.
#include "menu/game/afterrace/AfterRaceTestSupport.h"

#include "gamedata/GameRunSettings.h"
#include "menu/game/afterrace/WinFinishRace.h"
#include "menu/game/afterrace/WinInputName.h"
#include "menu/game/afterrace/WinRaceResults.h"
#include "menu/game/afterrace/WinRetry.h"

#include <gtest/gtest.h>

namespace {

using namespace afterrace_test;
using Menu = CAppStateMenuFinalize;

TEST_F(AfterRaceTest, SingleRaceNamesItsBestLapSavesOnceAndAsksToRetry)
{
    SetRun(false, CGameRunSettings::PLAY_MODE_RACE, false,
           {{1, 1, 0, 180.0f, 50.0f}, {3, 2, 0, 185.0f, 52.0f}});
    data->GetGameData().SetName(0, VoskString("ab"));
    StartMenu();
    EXPECT_EQ(data->GetMenuData().m_uiMenuContext, Menu::kMenuContext);
    ASSERT_EQ(menu->GetScreen(), Menu::SCREEN_OUTCOME);
    CWinFinishRace* outcome = menu->GetFinishRaceWindow();
    ASSERT_EQ(menu->GetSubState(), outcome);
    ASSERT_TRUE(RunUntilOpen());
    // Asking for the screen shown changes nothing: the window runs on.
    menu->SetScreen(Menu::SCREEN_OUTCOME);
    EXPECT_EQ(menu->GetSubState(), outcome);
    EXPECT_EQ(outcome->GetPage(), CWinFinishRace::PAGE_OUTCOME);
    // The outcome's 5 s, then the place reached until a key.
    Frames(260);
    ASSERT_EQ(outcome->GetPage(), CWinFinishRace::PAGE_DETAILS);
    Tap(KEYB_RETURN);
    ASSERT_TRUE(RunUntilScreen(Menu::SCREEN_RESULTS));
    ASSERT_TRUE(RunUntilOpen());
    Tap(KEYB_RETURN);
    // 50 s beats both of track 1's laps: the name entry offers the name
    // entered last, the wheel on the end key; "c" is added first.
    ASSERT_TRUE(RunUntilScreen(Menu::SCREEN_NAME_PLAYER1));
    CWinInputName* entry = menu->GetInputNameWindow();
    ASSERT_TRUE(RunUntilOpen());
    EXPECT_EQ(LabelTextId(entry, "LblInfo"), 3054);
    EXPECT_EQ(entry->GetPlayerBinding(), CWinInputName::BINDING_ANY);
    EXPECT_EQ(entry->GetNameEdit()->GetCurrentItem().GetRequested(), '>');
    Tap(KEYB_LEFT); // "~"
    Tap(KEYB_LEFT); // "c"
    Tap(KEYB_SPACE);
    Tap(KEYB_RIGHT);
    Tap(KEYB_RIGHT); // ">"
    Tap(KEYB_RETURN);
    ASSERT_TRUE(RunUntilScreen(Menu::SCREEN_SAVE));
    EXPECT_EQ(data->GetGameData().GetName(0), VoskString("abc"));
    ASSERT_EQ(Track1Highscores().GetCount(), 3u);
    EXPECT_EQ(Track1Highscores().GetAt(0).m_kName, VoskString("abc"));
    EXPECT_FLOAT_EQ(Track1Highscores().GetAt(0).m_fTime, 50.0f);
    // Saved through the card, then the question.
    ASSERT_TRUE(RunUntilScreen(Menu::SCREEN_RETRY));
    EXPECT_EQ(card->saveCalls, 1);
    EXPECT_EQ(menu->GetSaveCount(), 1);
    ASSERT_TRUE(RunUntilOpen());
    Tap(KEYB_ESC);
    ASSERT_TRUE(RunUntilScreen(Menu::SCREEN_DONE));
    EXPECT_TRUE(menu->IsFinished());
    EXPECT_EQ(data->GetAfterRaceChoice(), Menu::CHOICE_MENUS);
    EXPECT_EQ(menu->GetSubState(), nullptr);
}

TEST_F(AfterRaceTest, ChaseGoesFromItsOutcomeToTheQuestionWithoutSaving)
{
    SetRun(false, CGameRunSettings::PLAY_MODE_VERSUS_COP, false,
           {{1, 1, 0, 100.0f, 40.0f, 4}, {3, 2, 2, 0.0f, 0.0f, 3}});
    StartMenu();
    ASSERT_TRUE(RunUntilOpen());
    Frames(260);
    Tap(KEYB_RETURN); // the details
    ASSERT_TRUE(RunUntilScreen(Menu::SCREEN_RETRY));
    ASSERT_TRUE(RunUntilOpen());
    Tap(KEYB_RETURN);
    ASSERT_TRUE(RunUntilScreen(Menu::SCREEN_DONE));
    EXPECT_EQ(data->GetAfterRaceChoice(), Menu::CHOICE_RETRY);
    EXPECT_EQ(menu->GetSaveCount(), 0);
    EXPECT_EQ(card->saveCalls, 0);
    EXPECT_EQ(Track1Highscores().GetCount(), 2u);
}

TEST_F(AfterRaceTest, TwoPlayersNameTheirLapsOnTheirOwnControls)
{
    SetRun(false, CGameRunSettings::PLAY_MODE_DUEL, true,
           {{1, 1, 0, 120.0f, 40.0f}, {2, 2, 0, 121.0f, 41.0f}});
    data->GetGameData().SetName(0, VoskString("a"));
    data->GetGameData().SetName(1, VoskString("b"));
    StartMenu();
    menu->SetScreen(Menu::SCREEN_HIGHSCORE_PLAYER1);
    ASSERT_EQ(menu->GetScreen(), Menu::SCREEN_NAME_PLAYER1);
    CWinInputName* entry = menu->GetInputNameWindow();
    EXPECT_EQ(LabelTextId(entry, "LblInfo"), 3055);
    EXPECT_EQ(entry->GetPlayerBinding(), CWinInputName::BINDING_PLAYER1);
    ASSERT_TRUE(RunUntilOpen());
    Tap(KEYB_RETURN); // the default name at once
    ASSERT_TRUE(RunUntilScreen(Menu::SCREEN_NAME_PLAYER2));
    EXPECT_EQ(LabelTextId(entry, "LblInfo"), 3056);
    EXPECT_EQ(entry->GetPlayerBinding(), CWinInputName::BINDING_PLAYER2);
    ASSERT_TRUE(RunUntilOpen());
    EXPECT_EQ(LabelText(entry, "LblSelectionName"), "b");
    Tap(KEYB_RETURN);
    ASSERT_TRUE(RunUntilScreen(Menu::SCREEN_SAVE));
    ASSERT_EQ(Track1Highscores().GetCount(), 4u);
    EXPECT_EQ(Track1Highscores().GetAt(0).m_kName, VoskString("a"));
    EXPECT_EQ(Track1Highscores().GetAt(1).m_kName, VoskString("b"));
}

TEST_F(AfterRaceTest, OnlyALapThatMakesTheTableAsksForAName)
{
    const struct {
        const char* what;
        float lap;
        bool full;
        bool record;
        std::int32_t screen;
        // The race just run is not on record, or its track has no table.
        bool raceGone = false;
        bool trackWithoutTable = false;
    } cases[] = {
        {"0.1 s can qualify", 0.1f, true, true, Menu::SCREEN_NAME_PLAYER1},
        {"0.09 s never does", 0.09f, false, true, Menu::SCREEN_SAVE},
        {"the fifth's time does not", 30.0f, true, true, Menu::SCREEN_SAVE},
        {"just below the fifth does", 29.99f, true, true, Menu::SCREEN_NAME_PLAYER1},
        {"a list with room takes any lap", 500.0f, false, true, Menu::SCREEN_NAME_PLAYER1},
        {"no record of player 1", 10.0f, false, false, Menu::SCREEN_SAVE},
        {"no record of the race", 10.0f, false, true, Menu::SCREEN_SAVE, true},
        {"a track without a table", 10.0f, false, true, Menu::SCREEN_SAVE, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Racer> racers = {{3, 2, 0, 10.0f, 9.0f}};
        if (c.record)
            racers.push_back({1, 1, 0, 100.0f, c.lap});
        SetRun(false, CGameRunSettings::PLAY_MODE_RACE, false, racers);
        Track1Highscores().Clear();
        for (int i = 0; i < (c.full ? 5 : 1); ++i)
            Track1Highscores().Insert(26.0f + static_cast<float>(i), VoskString("x"));
        CAppLeagueData& run = data->GetLeagueData();
        if (c.raceGone)
            run.m_uiLastRaceRun = 4;
        if (c.trackWithoutTable) {
            run.AddRace()->m_uiTrackId = 999;
            run.m_uiLastRaceRun = 1;
        }
        const std::uint32_t kept = Track1Highscores().GetCount();
        StartMenu();
        menu->SetScreen(Menu::SCREEN_HIGHSCORE_PLAYER1);
        EXPECT_EQ(menu->GetScreen(), c.screen);
        EXPECT_EQ(Track1Highscores().GetCount(), kept);
        menu = nullptr;
    }
}

TEST_F(AfterRaceTest, ANameWithoutItsRacerStillBecomesThePlayersName)
{
    SetRun(false, CGameRunSettings::PLAY_MODE_RACE, false, {{3, 1, 0, 10.0f, 9.0f}});
    data->GetGameData().SetName(0, VoskString("cab"));
    StartMenu();
    menu->SetScreen(Menu::SCREEN_NAME_PLAYER1);
    ASSERT_TRUE(RunUntilOpen());
    Tap(KEYB_LEFT); // "~" deletes the last character
    Tap(KEYB_SPACE);
    Tap(KEYB_RIGHT);
    Tap(KEYB_RETURN);
    ASSERT_TRUE(RunUntilScreen(Menu::SCREEN_SAVE));
    EXPECT_EQ(data->GetGameData().GetName(0), VoskString("ca"));
    EXPECT_EQ(Track1Highscores().GetCount(), 2u);
}

TEST_F(AfterRaceTest, ALeagueDuelsResultsLeadBackToTheMenus)
{
    // A league race in a duel: the results lead nowhere.
    SetRun(true, CGameRunSettings::PLAY_MODE_DUEL, false,
           {{1, 1, 0, 100.0f, 40.0f}, {3, 2, 0, 101.0f, 41.0f}});
    StartMenu();
    menu->SetScreen(Menu::SCREEN_RESULTS);
    ASSERT_TRUE(RunUntilOpen());
    EXPECT_EQ(menu->GetRaceResultsWindow()->GetResultCode(), CWinRaceResults::RESULT_NONE);
    Tap(KEYB_RETURN);
    ASSERT_TRUE(RunUntilScreen(Menu::SCREEN_DONE));
    EXPECT_TRUE(menu->IsFinished());
    EXPECT_EQ(data->GetAfterRaceChoice(), Menu::CHOICE_MENUS);
}

TEST_F(AfterRaceTest, LeagueStandingsPrepareTheNextRaceThenSave)
{
    SetRun(true, CGameRunSettings::PLAY_MODE_RACE, false,
           {{1, 2, 0, 100.0f, 0.0f},
            {3, 1, 0, 99.0f, 30.0f},
            {4, 3, 0, 101.0f, 31.0f},
            {5, 4, 0, 102.0f, 32.0f}});
    CAppLeagueTrackData* next = data->GetLeagueData().AddRace();
    next->m_uiTrackId = 2;
    next->m_uiLapCount = 5;
    StartMenu();
    menu->SetScreen(Menu::SCREEN_RESULTS);
    ASSERT_TRUE(RunUntilOpen());
    EXPECT_EQ(menu->GetRaceResultsWindow()->GetResultCode(), CWinRaceResults::RESULT_LEAGUE_STANDINGS);
    Tap(KEYB_RETURN);
    ASSERT_TRUE(RunUntilScreen(Menu::SCREEN_STANDINGS));
    ASSERT_TRUE(RunUntilOpen());
    Tap(KEYB_RETURN);
    // Not the league's last race: the next one is set up, no lap to name.
    ASSERT_TRUE(RunUntilScreen(Menu::SCREEN_SAVE));
    EXPECT_EQ(data->GetAfterRaceChoice(), Menu::CHOICE_NEXT_LEAGUE_RACE);
    EXPECT_EQ(data->GetLeagueData().m_uiLastRaceRun, 0u);
    EXPECT_EQ(data->GetLeagueData().m_uiCurrentRace, 1u);
    EXPECT_EQ(data->GetGameRunSettings()->m_iTrackId, 2);
    ASSERT_TRUE(RunUntilScreen(Menu::SCREEN_DONE));
    EXPECT_TRUE(menu->IsFinished());
    EXPECT_EQ(menu->GetSaveCount(), 1);
}

// A stop lets go of the windows and of the menu data's car and track entries.
TEST_F(AfterRaceTest, MadeAheadItLoadsNothingWhenShownAndMakesItsWindowsAgainAfterAStop)
{
    SetRun(false, CGameRunSettings::PLAY_MODE_RACE, false, {{1, 1, 0, 180.0f, 500.0f}});
    menu = new CAppStateMenuFinalize;
    menu->CreateWindows();
    CAppStateWindow* outcome = menu->GetWindow(Menu::WINDOW_FINISH_RACE);
    menu->Start();
    EXPECT_EQ(menu->GetWindow(Menu::WINDOW_FINISH_RACE), outcome);
    CAppMenuData& entries = data->GetMenuData();
    CVoskRCPtr<CVoskIniFile> settings(new CVoskIniFakeFile("main", "[Active Data]\nCarIds=1\n"));
    entries.SetMainSettings(settings.Get());
    std::int32_t cursor = -1;
    ASSERT_TRUE(entries.LoadNextCarEntry(cursor));
    cursor = 0;
    entries.LoadNextCarEntry(cursor);
    ASSERT_TRUE(entries.GetCarEntry(0).IsLoaded());
    menu->Stop();
    EXPECT_FALSE(entries.GetCarEntry(0).IsLoaded());
    EXPECT_FALSE(menu->AreWindowsCreated());
    EXPECT_EQ(menu->GetWindow(Menu::WINDOW_FINISH_RACE), nullptr);
    menu->Start();
    EXPECT_TRUE(menu->AreWindowsCreated());
    EXPECT_EQ(menu->GetSubState(), menu->GetWindow(Menu::WINDOW_FINISH_RACE));
}

} // namespace
