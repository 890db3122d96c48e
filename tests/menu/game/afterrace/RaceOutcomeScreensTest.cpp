// The race outcome, results, retry and name-entry windows, each shown on its
// own in the after-race menu: the outcome texts by mode and status and when
// the details page follows; the four rows of the results; the question's
// answers; and the rules of the name wheel.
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
using Mode = CGameRunSettings;

// Each row builds a run by hand and passes it to two static functions, OutcomeTexts and
// DetailTexts, so no menu, window or clock takes part. A row fixes the text ids of both pages and
// whether the details page is skipped; -1 stands for no text.
TEST(FinishRaceTexts, OutcomeAndDetailsByModeAndStatus)
{
    const struct {
        const char* what;
        std::uint32_t mode;
        bool two;
        bool league;
        // A racer is listed as id, position, status, a value this test leaves unused, best lap and
        // role. Ids 1 and 2 are the players. In the rows below status 1 is wrecked and 2 is
        // caught, role 3 is the chaser and 4 the chased.
        std::vector<Racer> racers;
        // Compared with the best lap in a league time trial, where an equal lap meets it: 60
        // against 60 gives 3019, 61 against 60 gives 3020. A wreck comes before that comparison,
        // so the wrecked row gives 3045 although its lap and target are both 0.
        float target;
        // Slot 0 belongs to the single player or player 1, slot 1 to player 2, so single-player
        // rows keep -1 in the second. If the record of a needed player is missing, both slots are
        // -1, even when the other player has one.
        std::int32_t outcome[2];
        // Independent of the details texts: the wrecked racer placed 4th skips the page, yet
        // DetailTexts still answers 3018. A text being there is therefore no sign that the page
        // follows.
        bool skip;
        // A lone racer's text follows the place, 3016 for 2nd and 3018 for 4th. With two players
        // the leader's text also depends on who leads, 3035 for player 1 and 3036 for player 2,
        // and a wrecked player gets 3045 instead of a place.
        std::int32_t details[2];
    } cases[] = {
        {"race finished", Mode::PLAY_MODE_RACE, false, false, {{1, 2}}, 0, {3014, -1}, false, {3016, -1}},
        {"race wrecked", Mode::PLAY_MODE_RACE, false, false, {{1, 4, 1}}, 0, {3045, -1}, true, {3018, -1}},
        {"race placed 5th", Mode::PLAY_MODE_RACE, false, false, {{1, 5}}, 0, {3014, -1}, false, {999, -1}},
        {"time trial wrecked",
         Mode::PLAY_MODE_TIME_TRIAL,
         false,
         true,
         {{1, 1, 1}},
         0,
         {3045, -1},
         true,
         {-1, -1}},
        {"single time trial",
         Mode::PLAY_MODE_TIME_TRIAL,
         false,
         false,
         {{1, 1}},
         0,
         {3014, -1},
         true,
         {-1, -1}},
        {"league target met",
         Mode::PLAY_MODE_TIME_TRIAL,
         false,
         true,
         {{1, 1, 0, 0, 60}},
         60,
         {3019, -1},
         true,
         {-1, -1}},
        {"league target missed",
         Mode::PLAY_MODE_TIME_TRIAL,
         false,
         true,
         {{1, 1, 0, 0, 61}},
         60,
         {3020, -1},
         true,
         {-1, -1}},
        {"chaser missed",
         Mode::PLAY_MODE_VERSUS_COP,
         false,
         false,
         {{1, 2, 0, 0, 0, 3}},
         0,
         {1009, -1},
         false,
         {30017, -1}},
        {"chaser caught",
         Mode::PLAY_MODE_VERSUS_COP,
         false,
         false,
         {{1, 2, 2, 0, 0, 3}},
         0,
         {3069, -1},
         false,
         {1040, -1}},
        {"chased escaped",
         Mode::PLAY_MODE_VERSUS_COP,
         false,
         false,
         {{1, 1, 0, 0, 0, 4}},
         0,
         {3014, -1},
         false,
         {30017, -1}},
        {"chased wrecked",
         Mode::PLAY_MODE_VERSUS_COP,
         false,
         false,
         {{1, 1, 1, 0, 0, 4}},
         0,
         {3045, -1},
         true,
         {3045, -1}},
        {"chased caught",
         Mode::PLAY_MODE_VERSUS_COP,
         false,
         false,
         {{1, 1, 2, 0, 0, 4}},
         0,
         {1040, -1},
         false,
         {1040, -1}},
        {"duel both wrecked",
         Mode::PLAY_MODE_DUEL,
         true,
         false,
         {{1, 1, 1}, {2, 2, 1}},
         0,
         {3037, 3037},
         false,
         {3045, 3045}},
        {"duel player 2 ahead",
         Mode::PLAY_MODE_DUEL,
         true,
         false,
         {{1, 2}, {2, 1}},
         0,
         {3014, 3014},
         false,
         {3016, 3036}},
        {"duel player 1 ahead",
         Mode::PLAY_MODE_DUEL,
         true,
         false,
         {{1, 1}, {2, 2, 1}},
         0,
         {3014, 3014},
         false,
         {3035, 3045}},
        {"chase both caught",
         Mode::PLAY_MODE_VERSUS_COP,
         true,
         false,
         {{1, 1, 2, 0, 0, 3}, {2, 2, 2, 0, 0, 4}},
         0,
         {3037, 3037},
         false,
         {1040, 1040}},
        {"chase of two",
         Mode::PLAY_MODE_VERSUS_COP,
         true,
         false,
         {{1, 1, 0, 0, 0, 3}, {2, 2, 1, 0, 0, 4}},
         0,
         {1009, 1040},
         false,
         {3035, 3045}},
        {"no record of player 1", Mode::PLAY_MODE_RACE, false, false, {{3, 1}}, 0, {-1, -1}, true, {-1, -1}},
        {"two players without player 2",
         Mode::PLAY_MODE_DUEL,
         true,
         false,
         {{1, 1}},
         0,
         {-1, -1},
         true,
         {-1, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each row, because AddRacer only adds: a player 2 left over from an
        // earlier row would spoil the row that expects that record to be missing.
        CAppLeagueData league;
        league.m_uiRunType = c.league ? 1 : 0;
        league.m_uiPlayMode = c.mode;
        league.m_uiPlayerMode = c.two ? 1 : 0;
        league.m_fValueF = c.target;
        for (const Racer& r : c.racers) {
            CAppLeagueRacerData* record = league.AddRacer(r.id);
            record->SetPosition(r.position);
            record->SetStatus(r.status);
            record->SetBestLap(r.bestLap);
            // The role is written by index, so 6 has to stay the slot from which the outcome
            // functions read it; otherwise the chase rows lose the difference between chaser and
            // chased.
            record->Set(6, static_cast<std::uint32_t>(r.role));
        }
        const CWinFinishRace::STexts outcome = CWinFinishRace::OutcomeTexts(league);
        EXPECT_EQ(outcome.m_aiText[0], c.outcome[0]);
        EXPECT_EQ(outcome.m_aiText[1], c.outcome[1]);
        EXPECT_EQ(outcome.m_bSkipDetails, c.skip);
        const CWinFinishRace::STexts details = CWinFinishRace::DetailTexts(league);
        EXPECT_EQ(details.m_aiText[0], c.details[0]);
        EXPECT_EQ(details.m_aiText[1], c.details[1]);
    }
}

// Runs the real window through the menu's frames: the outcome page has to turn by itself, either
// to the details page or straight to the results, while the details page has to wait for a key.
TEST_F(AfterRaceTest, OutcomeStaysFiveSecondsThenDetailsUntilAKey)
{
    const struct {
        const char* what;
        std::uint32_t mode;
        std::uint32_t status;
        bool details;
    } cases[] = {
        {"time trial closes without details", Mode::PLAY_MODE_TIME_TRIAL, 0, false},
        {"a wreck in a race closes without details", Mode::PLAY_MODE_RACE, 1, false},
        {"a wreck in a time trial too", Mode::PLAY_MODE_TIME_TRIAL, 1, false},
        {"a race finished shows its place", Mode::PLAY_MODE_RACE, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The racer is placed 3rd in each case, which is why the details page, where it comes,
        // shows 3017.
        SetRun(false, c.mode, false, {{1, 3, c.status, 100.0f, 500.0f}});
        StartMenu();
        CWinFinishRace* outcome = menu->GetFinishRaceWindow();
        ASSERT_TRUE(RunUntilOpen());
        EXPECT_EQ(LabelTextId(outcome, "LblSinglePlayer"), c.status == 1 ? 3045 : 3014);
        // Taken only once the window is open, so the time spent opening is not counted as part of
        // the outcome's display time.
        const float shown = time;
        // Ends when either the screen or the page changes, as the cases differ in which of the two
        // happens. The limit of 10 seconds keeps a page that never turns from hanging the test;
        // the check below then fails instead.
        while (menu->GetScreen() == Menu::SCREEN_OUTCOME &&
               outcome->GetPage() == CWinFinishRace::PAGE_OUTCOME && time < shown + 10.0f)
            Frame(menu.Get());
        // The page can only turn on a frame, so the measured time may pass the limit by part of a
        // frame; hence the tolerance.
        EXPECT_NEAR(time - shown, CWinFinishRace::kOutcomeTime, 0.1f);
        if (c.details) {
            ASSERT_EQ(outcome->GetPage(), CWinFinishRace::PAGE_DETAILS);
            EXPECT_EQ(LabelTextId(outcome, "LblSinglePlayer"), 3017);
            // Twenty frames without input show that the details page does not run on by itself;
            // only then is a key pressed.
            Frames(20);
            EXPECT_EQ(menu->GetScreen(), Menu::SCREEN_OUTCOME);
            Tap(KEYB_LEFT);
        }
        EXPECT_TRUE(RunUntilScreen(Menu::SCREEN_RESULTS));
        // Lets go of this case's menu before the next pass prepares another run and starts a new
        // one.
        menu = nullptr;
    }
}

TEST_F(AfterRaceTest, ResultsShowTheTopFourByPlace)
{
    // Five racers: the first four records are shown, each in the row of its
    // place; the one placed 6th (and an unranked one) fill none.
    SetRun(false, Mode::PLAY_MODE_RACE, false,
           {{3, 6, 0, 200.0f, 60.0f},
            {1, 1, 0, 125.5f, 40.25f},
            {4, 0, 0, 0.0f, 0.0f},
            {5, 2, 0, 130.0f, 41.0f},
            {6, 3, 0, 131.0f, 42.0f}});
    StartMenu();
    // Goes straight to the results, so the outcome window and its timer play no part here.
    menu->SetScreen(Menu::SCREEN_RESULTS);
    CWinRaceResults* results = menu->GetRaceResultsWindow();
    ASSERT_TRUE(RunUntilOpen());
    EXPECT_EQ(results->GetResultCode(), CWinRaceResults::RESULT_SINGLE_RACE);
    // Row 1 belongs to the second record, as that racer is placed 1st: rows follow the place, not
    // the order in which the records were added.
    EXPECT_EQ(LabelTextId(results, "LblRacer1"), 3012);
    // Minutes, seconds and hundredths: 125.5 s is 2 min 5 s and 50 hundredths, and the lap of
    // 40.25 s below becomes "00:40:25".
    EXPECT_EQ(LabelText(results, "LblRacer1TotalTime"), "02:05:50");
    EXPECT_EQ(LabelText(results, "LblRacer1LapTime"), "00:40:25");
    EXPECT_EQ(LabelTextId(results, "LblRacer2"), 3040);
    EXPECT_EQ(LabelText(results, "LblRacer3TotalTime"), ""); // its racer is the fifth record
    // The unranked racer is among the first four records, but place 0 matches no row, so row 4
    // stays blank rather than taking a spare record.
    EXPECT_EQ(LabelText(results, "LblRacer4"), "");
    EXPECT_EQ(LabelText(results, "LblRacer4TotalTime"), "");
    EXPECT_EQ(LabelText(results, "LblChampionship"), "");
    EXPECT_EQ(LabelTextId(results, "LblTotalTime"), 3006);
    EXPECT_EQ(LabelTextId(results, "LblLapTime"), 3007);
    Tap(KEYB_ESC); // not taken: the window stays
    EXPECT_EQ(menu->GetScreen(), Menu::SCREEN_RESULTS);
}

// In this mode the two time columns change their meaning: the first holds the best lap and the
// second the target, under headings of their own. The total of 200 s appears in neither.
TEST_F(AfterRaceTest, TimeTrialResultsShowBestLapBesideTheTarget)
{
    SetRun(true, Mode::PLAY_MODE_TIME_TRIAL, false, {{1, 1, 0, 200.0f, 61.5f}}, 60.0f);
    StartMenu();
    menu->SetScreen(Menu::SCREEN_RESULTS);
    CWinRaceResults* results = menu->GetRaceResultsWindow();
    ASSERT_TRUE(RunUntilOpen());
    EXPECT_EQ(results->GetResultCode(), CWinRaceResults::RESULT_LEAGUE_VERDICT);
    // The best lap of 61.5 s, formatted as 1 min 1 s 50; the 60 s in the other column is the
    // target passed to SetRun.
    EXPECT_EQ(LabelText(results, "LblRacer1TotalTime"), "01:01:50");
    EXPECT_EQ(LabelText(results, "LblRacer1LapTime"), "01:00:00");
    EXPECT_EQ(LabelTextId(results, "LblTotalTime"), 3068);
    EXPECT_EQ(LabelTextId(results, "LblLapTime"), 3067);
}

TEST_F(AfterRaceTest, RetryAnswersBySelectOrBack)
{
    // Each answer needs a menu of its own, since answering ends the screen and the menu runs on to
    // its done state.
    for (const auto& [key, result] :
         {std::pair{KEYB_RETURN, CWinRetry::RESULT_RETRY}, std::pair{KEYB_ESC, CWinRetry::RESULT_MENUS}}) {
        SCOPED_TRACE(result);
        SetRun(false, Mode::PLAY_MODE_RACE, false, {{1, 1}});
        StartMenu();
        menu->SetScreen(Menu::SCREEN_RETRY);
        CWinRetry* retry = menu->GetRetryWindow();
        ASSERT_TRUE(RunUntilOpen());
        EXPECT_EQ(LabelTextId(retry, "LblInfo"), 3200);
        // A direction key is no answer: the result has to stay at none until Return or Escape is
        // pressed.
        Tap(KEYB_LEFT);
        EXPECT_EQ(retry->GetResultCode(), CWinRetry::RESULT_NONE);
        Tap(key);
        EXPECT_EQ(retry->GetResultCode(), result);
        ASSERT_TRUE(RunUntilScreen(Menu::SCREEN_DONE));
        // The window's result code is stored unchanged as the after-race choice, so the numbers of
        // the two must keep agreeing.
        EXPECT_EQ(data->GetAfterRaceChoice(), static_cast<std::uint32_t>(result));
        menu = nullptr;
    }
}

class NameEntryTest : public AfterRaceTest {
protected:
    // The name entry shown with that default name.
    CWinInputName* Show(const char* name)
    {
        SetRun(false, Mode::PLAY_MODE_RACE, false, {{3, 1}});
        data->GetGameData().SetName(0, VoskString(name));
        StartMenu();
        menu->SetScreen(Menu::SCREEN_NAME_PLAYER1);
        CWinInputName* entry = menu->GetInputNameWindow();
        EXPECT_TRUE(RunUntilOpen());
        return entry;
    }
    // The character the wheel is asked to stand on, where '>' is the end key and '~' deletes. The
    // tests below rely on the order "~", ">", "a", "b", with a step left from 'a' reaching '>'.
    char Wheel(CWinInputName* entry) { return entry->GetNameEdit()->GetCurrentItem().GetRequested(); }
};

TEST_F(NameEntryTest, DefaultNameStartsOnTheEndKeyAndSelectTakesIt)
{
    CWinInputName* entry = Show("bob");
    // With a name on offer the wheel starts on the end key, so a single key press takes it as it
    // is.
    EXPECT_EQ(Wheel(entry), '>');
    Tap(KEYB_RETURN);
    EXPECT_TRUE(entry->IsNameAccepted());
    EXPECT_EQ(entry->GetName(), VoskString("bob"));
    ASSERT_TRUE(RunUntilScreen(Menu::SCREEN_SAVE));
    EXPECT_EQ(data->GetGameData().GetName(0), VoskString("bob"));
}

TEST_F(NameEntryTest, EightCharactersAtMostAndTheEndKeyOffered)
{
    // Seven characters leave room for exactly one more. The wheel starts on the end key, so one
    // step right reaches "a".
    CWinInputName* entry = Show("aaaaaaa");
    Tap(KEYB_RIGHT); // "a"
    Tap(KEYB_SPACE);
    EXPECT_EQ(LabelText(entry, "LblSelectionName"), "aaaaaaaa");
    // A ninth is not typed; the wheel turns to the end key.
    Tap(KEYB_RIGHT); // "b"
    // The eighth character left the wheel on "a", from where the step above reached "b". Only this
    // refused ninth moves the wheel to the end key.
    Tap(KEYB_SPACE);
    EXPECT_EQ(LabelText(entry, "LblSelectionName"), "aaaaaaaa");
    EXPECT_EQ(Wheel(entry), '>');
    // "~" still deletes with eight typed.
    Tap(KEYB_LEFT);
    Tap(KEYB_SPACE);
    EXPECT_EQ(LabelText(entry, "LblSelectionName"), "aaaaaaa");
}

// Tries both ways of accepting, Return and the end key chosen with Space, on an empty name. Each
// has to leave the name unaccepted and the window open.
TEST_F(NameEntryTest, NothingTypedIsNeverAcceptedAndTheWindowStays)
{
    CWinInputName* entry = Show("");
    EXPECT_EQ(Wheel(entry), 'a');
    // Return types no "a": it accepts a name, and there is none.
    Tap(KEYB_RETURN);
    EXPECT_FALSE(entry->IsNameAccepted());
    EXPECT_EQ(LabelText(entry, "LblSelectionName"), "");
    Tap(KEYB_LEFT); // ">"
    Tap(KEYB_SPACE);
    EXPECT_FALSE(entry->IsNameAccepted());
    EXPECT_EQ(LabelText(entry, "LblSelectionName"), "");
    // Gives a wrongly accepted name time to close the window before the screen and state are
    // checked.
    Frames(30);
    EXPECT_EQ(menu->GetScreen(), Menu::SCREEN_NAME_PLAYER1);
    EXPECT_EQ(entry->GetWindowState(), CAppStateWindowBase::WINDOW_OPEN);
}

// On a keyboard letters and digits type (the wheel turns to them), Backspace
// deletes and Return accepts the name typed.
TEST_F(NameEntryTest, KeysTypeDeleteAndReturnAccepts)
{
    CWinInputName* entry = Show("");
    for (std::int32_t key : {KEYB_B, KEYB_A, KEYB_C})
        Tap(key);
    EXPECT_EQ(LabelText(entry, "LblSelectionName"), "bac");
    // Typing also turns the wheel, so it ends on the last letter typed.
    EXPECT_EQ(Wheel(entry), 'c');
    Tap(KEYB_BACK);
    EXPECT_EQ(LabelText(entry, "LblSelectionName"), "ba");
    EXPECT_FALSE(entry->IsNameAccepted());
    Tap(KEYB_RETURN);
    EXPECT_TRUE(entry->IsNameAccepted());
    ASSERT_TRUE(RunUntilScreen(Menu::SCREEN_SAVE));
    EXPECT_EQ(data->GetGameData().GetName(0), VoskString("ba"));
}

// Escape accepts the name offered, or without one the player's.
TEST_F(NameEntryTest, EscapeAcceptsTheNameOffered)
{
    // The empty string is the case without an offered name, for which "player" has to be stored.
    for (const char* offered : {"bob", ""}) {
        SCOPED_TRACE(offered);
        Show(offered);
        Tap(KEYB_ESC);
        ASSERT_TRUE(RunUntilScreen(Menu::SCREEN_SAVE));
        EXPECT_EQ(data->GetGameData().GetName(0), VoskString(*offered ? offered : "player"));
        menu = nullptr;
    }
}

TEST_F(NameEntryTest, ALongerNameFromTheSavedGameIsStoredAtEightCharacters)
{
    // Twelve characters go in and the first eight, "abcabcab", are stored: the limit also holds
    // for a name that was never typed.
    Show("abcabcabcabc");
    Tap(KEYB_RETURN);
    ASSERT_TRUE(RunUntilScreen(Menu::SCREEN_SAVE));
    EXPECT_EQ(data->GetGameData().GetName(0), VoskString("abcabcab"));
}

} // namespace
