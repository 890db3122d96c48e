// The league and championship outcome screens: points and standings, the
// league's last race, the verdict with the progress it records, and the
// presentations that unlock cars, tracks, movies and the two bonuses (also on
// a scene without the car's stand and the track's frame).
#include "menu/game/MenuGameTestSupport.h"

#include "app/frame/AppGameServices.h"
#include "app/sound/AppSoundManager.h"
#include "foundation/VoskLanguage.h"
#include "gamedata/AppDataManager.h"
#include "gamedata/GameDataLog.h"
#include "gamedata/GameDataTestTables.h"
#include "gamedata/LeagueData.h"
#include "menu/framework/VoskMenuControl.h"
#include "menu/framework/controls/VoskMenuControlLabel.h"
#include "menu/game/WinBackground.h"
#include "menu/game/afterrace/LeagueRules.h"
#include "menu/game/afterrace/WinLeagueOutcome.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace menugame_test;

// Four championships of four leagues (league n of championship c has id
// 4c + n + 1, its two races on tracks 1 and 3); league 1 of championship 1
// unlocks car 3 and track 2 (both locked in a new game), league 2 the open
// car 1; championships 1 and 2 unlock car 5, track 4 and movie 1.
struct STables {
    // Each string is the whole text of one ini file, ready to be written by Start.
    std::string league, championship, track;
};
// Leagues and championships are fixed at 16 and 4; only the number of track records varies, which
// lets a fixture ask for more tracks than the saved game has flags for.
STables Tables(int tracks)
{
    std::string league = "[League]\nLeagueCount=16\n";
    for (int i = 0; i < 16; ++i) {
        // The target is read by play mode: a standing rank of 2 for most leagues, but 60 seconds
        // for i = 4. That is league id 5, the first league of the second championship, which the
        // time trial cases run.
        league += "[League" + std::to_string(i) + "]\nId=" + std::to_string(i + 1) +
                  "\nDescriptionID=" + std::to_string(600 + i) +
                  "\nRaceIds=1,2\nTarget=" + (i == 4 ? "60" : "2") + "\n";
        if (i == 0)
            league += "UnlockCarId=3\nUnlockTrackId=2\n";
        if (i == 1)
            league += "UnlockCarId=1\nUnlockTrackId=2\n";
    }
    std::string championship = "[Championship]\nChampionshipCount=4\n";
    for (int c = 0; c < 4; ++c) {
        championship += "[Championship" + std::to_string(c) + "]\nId=" + std::to_string(c + 1) +
                        "\nNameId=" + std::to_string(700 + c) + "\n";
        // League ids run on across the championships: c = 2, l = 1 gives 4 * 2 + 1 + 1 = 10. The
        // test runs count both from 0, while the tables count from 1.
        for (int l = 0; l < 4; ++l)
            championship += "League" + std::to_string(l + 1) + "Id=" + std::to_string(4 * c + l + 1) + "\n";
        // The last two championships name no unlocks, so whatever is presented after them comes
        // from the bonus or from pending ids a test has set itself.
        if (c < 2)
            championship += "UnlockCarId=5\nUnlockTrackId=4\nUnlockThumbnailMovieId=1\n";
    }
    std::string track = "[Track]\nTrackCount=" + std::to_string(tracks) + "\n";
    // Tracks 2 and 4 (i = 1 and 3) start locked, the two that the leagues and championships
    // unlock. Further tracks, as in the set of 45, start open.
    for (int i = 0; i < tracks; ++i)
        track += "[Track" + std::to_string(i) + "]\nId=" + std::to_string(i + 1) +
                 "\nTextIdName=" + std::to_string(800 + i) + "\nLocked=" + (i == 1 || i == 3 ? "1" : "0") +
                 "\n";
    return {league, championship, track};
}

class LeagueOutcomeTest : public MenuGameTest {
protected:
    // Start calls the base SetUp itself, so a derived fixture overrides SetUp with a single Start
    // call of its own and must not call this one as well.
    void SetUp() override { Start(4); }
    // The unlock scene without its car stand and track frame when asked.
    void Start(int tracks, bool unlockPlaces = true)
    {
        MenuGameTest::SetUp();
        SaveStandingScenes();
        SaveMenuScene("ScrLeagueResults.nif", {Window("WinLeagueResults", ResultLabels())});
        SaveMenuScene("PupCompleted.nif",
                      {Window("WinLeagueCompleted", {Control("ControlLabel", "LblCompleted",
                                                             "[Properties]\r\nLines=2\r\nWordWrap=1\r\n")})});
        std::vector<SceneNode> unlockControls = {Control("ControlLabel", "LblInfo"),
                                                 Control("ControlLabel", "LblName")};
        if (unlockPlaces) {
            unlockControls.push_back(Control("ControlForm", "FrmUnlockedTrack"));
            unlockControls.push_back(
                Control("ControlForm", "FrmUnlockedCar", "", {SceneNode{"NulUnlockedCar", "", {}}}));
        }
        SaveMenuScene("ScrUnlock.nif", {Window("WinUnlock", unlockControls)});
        WriteGameDataTableFiles(
            [this](const std::string& name, const std::string& text) { WriteFile(name, text); }, tracks, 8);
        const STables tables = Tables(tracks);
        // These three tables are written after the general set, and all files must be in place
        // before the data manager's Init.
        WriteFile("data/Common/League.ini", tables.league);
        WriteFile("data/Common/Championship.ini", tables.championship);
        WriteFile("data/Common/Track.ini", tables.track);
        // Only a few texts are given. A label whose text id has none here reads as "#" and the id
        // through Label(), which is how the tests recognise most messages. 701 is championship
        // index 1 and 801 is track 2.
        WriteFile("data/TextLanguage/Langstrings.INI", "[Text]\n3046=%s, league %d\n3047=Race %d of %d\n"
                                                       "3074=Track: %s\n700=Bronze\n701=Silver\n800=Ring\n"
                                                       "801=Harbour\n");
        SAppGameServices services;
        // The factory has to be set before StartApp, so that the application makes a
        // CAppDataManager; the cast below fails the set-up if it made another kind.
        services.pfnCreateDataManager = []() -> CAppDataManagerBase* { return new CAppDataManager; };
        SetAppGameServices(services);
        StartApp();
        data = dynamic_cast<CAppDataManager*>(app->GetDataManager());
        ASSERT_TRUE(data);
        data->Init();
        menu = new CAppStateMenu(VoskString("AfterRace"), 2);
        menu->Start();
    }
    void TearDown() override
    {
        // The menu goes before the application does. The services are put back to their defaults
        // last, so the factory does not reach into the next test.
        menu = nullptr;
        CVoskLanguage::GetInstance().Clear();
        MenuGameTest::TearDown();
        SetAppGameServices(SAppGameServices());
    }
    static std::vector<SceneNode> ResultLabels()
    {
        std::vector<SceneNode> labels = {Control("ControlLabel", "LblChampionship"),
                                         Control("ControlLabel", "LblRace"),
                                         Control("ControlLabel", "LblTrack")};
        // Four rows of four columns join the three headings, 19 labels in all. The empty column is
        // the racer's name, as in LblRacer1, beside LblRacer1Previous, LblRacer1Won and
        // LblRacer1Total.
        for (int row = 1; row <= 4; ++row)
            for (const char* column : {"", "Previous", "Won", "Total"}) {
                const std::string name = "LblRacer" + std::to_string(row) + column;
                labels.push_back(Control("ControlLabel", name.c_str()));
            }
        return labels;
    }

    // A league run of championship c, league l: racers (id, position,
    // status) over races on tracks 1 and 3, the current race given.
    struct Racer {
        std::uint32_t id;
        std::uint32_t position;
        std::uint32_t status;
        // The points brought into the race; the standings add those won in the race to it.
        std::int32_t total;
    };
    // All indices count from 0: with two races, currentRace 1 is the last one. The reset comes
    // first, so standing ranks, best laps and pending unlocks have to be set after this call.
    void Run(std::uint32_t c, std::uint32_t l, std::uint32_t playMode, std::uint32_t currentRace,
             std::initializer_list<Racer> racers)
    {
        CAppLeagueData& league = data->GetLeagueData();
        league.Reset();
        league.m_uiRunType = 1;
        league.m_uiPlayMode = playMode;
        for (std::uint32_t track : {1u, 3u})
            league.AddRace()->m_uiTrackId = track;
        league.m_uiCurrentRace = currentRace;
        for (const Racer& r : racers) {
            CAppLeagueRacerData* racer = league.AddRacer(r.id);
            racer->SetPosition(r.position);
            racer->SetStatus(r.status);
            racer->SetTotalPoints(r.total);
        }
        // The windows learn the championship and league from the menu data, not from the run.
        // Neither index is checked here, which lets a test pass a league outside the four.
        data->GetMenuData().m_uiCurrentChampionship = c;
        data->GetMenuData().SetChampionshipCounter(c, l);
    }

    // Shows the window until it is open.
    void Show(CWinLeagueWindow* window)
    {
        menu->SetSubState(window);
        Frames(menu.Get(), 3);
        // A fatal assertion in a helper ends only the helper; the calling test goes on after it.
        ASSERT_EQ(window->GetWindowState(), CAppStateWindowBase::WINDOW_OPEN);
    }
    void Select() { Tap(menu.Get(), KEYB_RETURN); }
    // The unlock window after the first league of championship 2 was won,
    // with the car and the track it unlocks, shown until it is open.
    CVoskRCPtr<CWinLeagueUnlock> ShowUnlockAfterAWin(std::int32_t car, std::int32_t track)
    {
        Run(2, 0, 0, 1, {{1, 1, 0, 0}});
        // The pending ids are written straight into the run, so the verdict window need not be
        // shown first. Both are ids counted from 1, and 0 means nothing is pending.
        data->GetLeagueData().m_iPendingCar = car;
        data->GetLeagueData().m_iPendingTrack = track;
        CVoskRCPtr<CWinLeagueUnlock> unlock = new CWinLeagueUnlock(menu.Get());
        Show(unlock.Get());
        return unlock;
    }
    std::string Label(CAppStateWindowBase* window, const std::string& name)
    {
        CVoskMenuControlField* field = window->GetMenuWindow()->FindControlField(name.c_str());
        auto* label = field ? field->GetControlAs<CVoskMenuControlLabel>() : nullptr;
        if (!label)
            return "(none)";
        const std::int32_t id = label->GetTextId().GetRequested();
        // A label with a text gives that text, one with only a text id gives for example "#3030",
        // and one with neither gives an empty string. "(none)" is kept for a label the window does
        // not have.
        return id >= 0 && label->GetText().GetRequested().GetLength() == 0
                   ? "#" + std::to_string(id)
                   : label->GetText().GetRequested().GetChars();
    }
    bool Visible(CAppStateWindowBase* window, const char* name)
    {
        CVoskMenuControlField* field = window->GetMenuWindow()->FindControlField(name);
        // A missing field or control counts as not visible, so an EXPECT_FALSE on this also passes
        // for a misspelt name.
        return field && field->GetControl() && field->GetControl()->GetVisible().GetRequested();
    }
    CAppGameData& Game() { return data->GetGameData(); }
    CAppGameDataChampionship& Progress() { return Game().GetChampionship(); }

    CAppDataManager* data = nullptr;
    CVoskRCPtr<CAppStateMenu> menu;
};

TEST(LeaguePointsTest, PositionsOneToFourEarnFourToOneAndOthersNothing)
{
    // The values outside 1 to 4 guard the range at both ends. A bare unsigned 5 - position would
    // give 5 for position 0 and wrap round to 6 for 0xFFFFFFFF.
    const struct {
        std::uint32_t position;
        std::int32_t points;
    } cases[] = {{1, 4}, {2, 3}, {3, 2}, {4, 1}, {0, 0}, {5, 0}, {0xFFFFFFFFu, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(LeaguePointsForPosition(c.position), c.points) << c.position;
}

TEST(LeagueStandingsTest, TotalsOrderTheRacersWithHumansAboveEqualComputerRacers)
{
    struct SRow {
        std::uint32_t id, position, status;
        std::int32_t total;
    };
    // Racer 3 (computer) and the human end on 7; the human was a total loss
    // this race and earns nothing for its first place. The human stands
    // above in either order of the records (at equal standing the later
    // record goes ahead, so only the human's own tie-break holds it there
    // when it comes first).
    const struct {
        // Five records are given where four can stand; the fifth, in fourth place, would otherwise
        // earn a point.
        SRow rows[5];
        std::uint32_t order[4];
    } cases[] = {
        {{{3, 2, 0, 4}, {1, 1, 1, 7}, {4, 5, 0, 6}, {5, 3, 0, 0}, {6, 4, 0, 0}}, {1, 3, 4, 5}},
        {{{2, 1, 1, 7}, {3, 2, 0, 4}, {4, 5, 0, 6}, {5, 3, 0, 0}, {6, 4, 0, 0}}, {2, 3, 4, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.order[0]);
        CAppLeagueData league;
        for (const SRow& r : c.rows) {
            CAppLeagueRacerData* racer = league.AddRacer(r.id);
            racer->SetPosition(r.position);
            racer->SetStatus(r.status);
            racer->SetTotalPoints(r.total);
        }
        const SLeagueStandings standings = ComputeLeagueStandings(league);
        // This has to be fatal, as the loop below follows four racer pointers.
        ASSERT_EQ(standings.m_uiCount, 4u) << "only the first four records stand";
        // By rank, in both cases: the human keeps 7 + 0, racer 3 gets 4 + 3 for second place,
        // racer 4 keeps 6 + 0 for fifth place, and racer 5 gets 0 + 2 for third place.
        const std::int32_t won[] = {0, 3, 0, 2};
        const std::int32_t totals[] = {7, 7, 6, 2};
        for (std::uint32_t j = 0; j < 4; ++j) {
            SCOPED_TRACE(j);
            EXPECT_EQ(standings.m_apRacers[j]->m_uiRacerId, c.order[j]);
            EXPECT_EQ(standings.m_apRacers[j]->GetPointsWon(), won[j]);
            EXPECT_EQ(standings.m_apRacers[j]->GetTotalPoints(), totals[j]);
            EXPECT_EQ(standings.m_apRacers[j]->GetStandingRank(), static_cast<std::int32_t>(j + 1));
        }
        EXPECT_EQ(league.FindRacerData(6)->GetStandingRank(), 0) << "the fifth record is not ranked";
    }
}

TEST(LeagueStandingsTest, LastRaceNeverRunsPastTheLeague)
{
    // A current race past the end, 9 of 4, is pulled back to the last index 3. With no races both
    // indices stay 0, where an unsigned count - 1 would wrap round.
    const struct {
        std::uint32_t races, current;
        bool last;
        std::uint32_t lastRun, next;
    } cases[] = {{4, 0, false, 0, 1}, {4, 3, true, 3, 3}, {4, 9, true, 3, 3}, {0, 0, true, 0, 0}};
    for (const auto& c : cases) {
        // The trace number joins both inputs: 403 is four races with race 3 current.
        SCOPED_TRACE(c.races * 100 + c.current);
        CAppLeagueData league;
        for (std::uint32_t i = 0; i < c.races; ++i)
            league.AddRace();
        league.m_uiCurrentRace = c.current;
        EXPECT_EQ(AdvanceLeagueRace(league), c.last);
        EXPECT_EQ(league.m_uiLastRaceRun, c.lastRun);
        EXPECT_EQ(league.m_uiCurrentRace, c.next);
    }
}

TEST_F(LeagueOutcomeTest, StandingsShowPointsAndMoveTheRunOn)
{
    // Second championship, third league, first race, hence "Silver, league 3" and "Race 1 of 2".
    // Racer 1 came second but with status 1, a total loss.
    Run(1, 2, 0, 0, {{1, 2, 1, 0}, {3, 1, 0, 0}, {4, 3, 0, 0}, {5, 4, 0, 0}});
    CVoskRCPtr<CWinLeagueResults> standings = new CWinLeagueResults(menu.Get());
    Show(standings.Get());
    EXPECT_EQ(Label(standings.Get(), "LblChampionship"), "Silver, league 3");
    EXPECT_EQ(Label(standings.Get(), "LblRace"), "Race 1 of 2");
    EXPECT_EQ(Label(standings.Get(), "LblTrack"), "Track: Ring");
    // Racer 1's total loss earns nothing; it still stands, last.
    const char* rows[4][4] = {{"#3038", "0", "4", "4"},
                              {"#3039", "0", "2", "2"},
                              {"#3040", "0", "1", "1"},
                              {"#3012", "0", "0", "0"}};
    for (int row = 0; row < 4; ++row) {
        const std::string n = std::to_string(row + 1);
        EXPECT_EQ(Label(standings.Get(), "LblRacer" + n), rows[row][0]) << row;
        EXPECT_EQ(Label(standings.Get(), "LblRacer" + n + "Previous"), rows[row][1]) << row;
        EXPECT_EQ(Label(standings.Get(), "LblRacer" + n + "Won"), rows[row][2]) << row;
        EXPECT_EQ(Label(standings.Get(), "LblRacer" + n + "Total"), rows[row][3]) << row;
    }
    // Result 1 means that a race is still to come. The run has moved on by the time the window is
    // open, before any key is pressed, and m_uiLastRaceRun keeps the index of the race just shown.
    EXPECT_EQ(standings->GetResult(), 1);
    EXPECT_EQ(data->GetLeagueData().m_uiCurrentRace, 1u);
    EXPECT_EQ(data->GetLeagueData().m_uiLastRaceRun, 0u);
    Select();
    Frames(menu.Get(), 3);
    EXPECT_TRUE(standings->IsFinished());

    // The last race: result 2; three racers leave the fourth row empty.
    Run(0, 0, 0, 1, {{1, 1, 0, 5}, {3, 2, 0, 5}, {4, 3, 0, 0}});
    CVoskRCPtr<CWinLeagueResults> last = new CWinLeagueResults(menu.Get());
    Show(last.Get());
    EXPECT_EQ(last->GetResult(), 2);
    EXPECT_EQ(data->GetLeagueData().m_uiLastRaceRun, 1u);
    // The first place adds 4 to the 5 brought in. Racer 3 follows with 5 + 3 = 8 and racer 4 with
    // 2, so racer 4's name is in the third row.
    EXPECT_EQ(Label(last.Get(), "LblRacer1Total"), "9");
    EXPECT_EQ(Label(last.Get(), "LblRacer3"), "#3039");
    for (const char* column : {"LblRacer4", "LblRacer4Previous", "LblRacer4Won", "LblRacer4Total"})
        EXPECT_EQ(Label(last.Get(), column), "") << column;
}

TEST_F(LeagueOutcomeTest, VerdictRecordsProgressAndFindsUnlocks)
{
    // Failed: a place below the target writes nothing.
    Run(0, 0, 0, 1, {{1, 4, 0, 0}});
    // The verdict goes by the standing rank, which the standings would normally have set. No
    // standings are shown here, so the test sets it: 3 misses the target of 2.
    data->GetLeagueData().FindRacerData(1)->SetStandingRank(3);
    CVoskRCPtr<CWinLeagueCompleted> verdict = new CWinLeagueCompleted(menu.Get());
    Show(verdict.Get());
    EXPECT_EQ(Label(verdict.Get(), "LblCompleted"), "#3030");
    EXPECT_EQ(verdict->GetResult(), 2);
    // The flags are indexed by championship, then league, both from 0.
    EXPECT_EQ(Progress().m_aaucRaceWon[0][0], 0);
    // The verdict takes one line of its label's two: it stands half a line
    // down, in the middle of the box.
    CVoskMenuControlField* completed = verdict->GetMenuWindow()->FindControlField("LblCompleted");
    auto* label = completed ? completed->GetControlAs<CVoskMenuControlLabel>() : nullptr;
    ASSERT_NE(label, nullptr);
    // One of the two lines is left over, and half of it is the shift: (2 - 1) / 2 = 0.5.
    EXPECT_EQ(label->GetDisplacement().GetRequested().y, 0.5f);

    // Won: the league's car and track are still locked: result 1.
    const struct {
        std::uint32_t league;
        std::int32_t car, track, result;
    } cases[] = {{0, 3, 2, 1}, {1, 0, 0, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.league);
        Run(0, c.league, 0, 1, {{1, 1, 0, 0}});
        // Rank 2 equals the target of 2 and still wins, so the limit is inclusive.
        data->GetLeagueData().FindRacerData(1)->SetStandingRank(2);
        verdict = new CWinLeagueCompleted(menu.Get());
        Show(verdict.Get());
        EXPECT_EQ(Label(verdict.Get(), "LblCompleted"), "#3024");
        EXPECT_EQ(Progress().m_aaucRaceWon[0][c.league], 1);
        EXPECT_EQ(data->GetLeagueData().m_iPendingCar, c.car);
        EXPECT_EQ(data->GetLeagueData().m_iPendingTrack, c.track);
        EXPECT_EQ(verdict->GetResult(), c.result);
        // The track of league 1 is unlocked by its presentation; league 2
        // names it again and finds it open.
        if (c.league == 0)
            UnlockItem(Game(), EUnlockKind::TRACK, 2);
    }
}

TEST_F(LeagueOutcomeTest, SuccessTestsByPlayMode)
{
    // Time trial: the best lap within the league's seconds, no total loss;
    // a chase: the player finished.
    const struct {
        std::uint32_t mode;
        float lap;
        std::uint32_t status;
        bool won;
    } cases[] = {{1, 60.0f, 0, true}, {1, 60.01f, 0, false}, {1, 30.0f, 1, false},
                 {3, 0.0f, 0, true},  {3, 0.0f, 2, false},   {2, 1.0f, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.lap) + " " + std::to_string(c.status));
        // Championship index 1, league 0 leads to league id 5, the one whose target is 60.
        Run(1, 0, c.mode, 1, {{1, 1, c.status, 0}});
        data->GetLeagueData().FindRacerData(1)->SetBestLap(c.lap);
        // The progress outlives each case, so a win recorded earlier would hide a later failure.
        Progress().m_aaucRaceWon[1][0] = 0;
        CVoskRCPtr<CWinLeagueCompleted> verdict = new CWinLeagueCompleted(menu.Get());
        Show(verdict.Get());
        EXPECT_EQ(Progress().m_aaucRaceWon[1][0], c.won ? 1 : 0);
    }
    // Without racer 1, or with a current league outside the four, nothing
    // is won.
    Run(0, 0, 0, 1, {{3, 1, 0, 0}});
    CVoskRCPtr<CWinLeagueCompleted> verdict = new CWinLeagueCompleted(menu.Get());
    Show(verdict.Get());
    EXPECT_EQ(verdict->GetResult(), 2);
    Run(0, 7, 0, 1, {{1, 1, 0, 0}});
    // Rank 1 would meet any of the rank targets, so only the league index 7 can make this verdict
    // a failure.
    data->GetLeagueData().FindRacerData(1)->SetStandingRank(1);
    verdict = new CWinLeagueCompleted(menu.Get());
    Show(verdict.Get());
    EXPECT_EQ(Label(verdict.Get(), "LblCompleted"), "#3030");
}

TEST_F(LeagueOutcomeTest, LastLeagueCompletesTheChampionship)
{
    // Index 1 has a championship after it to open; index 3 is the last and has none.
    for (std::uint32_t c : {1u, 3u}) {
        SCOPED_TRACE(c);
        // Each championship starts from fresh progress, in which only the first one is open.
        Progress() = CAppGameDataChampionship();
        // Three leagues are marked as won beforehand, so the fourth, won below, completes the
        // championship.
        for (std::uint32_t l = 0; l < 3; ++l)
            Progress().m_aaucRaceWon[c][l] = 1;
        Run(c, 3, 0, 1, {{1, 1, 0, 0}});
        data->GetLeagueData().FindRacerData(1)->SetStandingRank(1);
        CVoskRCPtr<CWinLeagueCompleted> verdict = new CWinLeagueCompleted(menu.Get());
        Show(verdict.Get());
        EXPECT_EQ(verdict->GetResult(), 3);
        EXPECT_EQ(Progress().m_aucCompleted[c], 1);
        EXPECT_EQ(Progress().m_uiCurrentLeague, c + 1);
        for (std::uint32_t other = 0; other < 4; ++other) {
            // Completing index 1 opens index 2, so 0 and 2 are open while 1 and 3 stay locked.
            // Completing index 3 opens nothing more. The finished championship keeps its own lock
            // flag, since the test got to it without opening it first.
            const std::uint8_t locked = other == 0 || other == c + 1 ? 0 : 1;
            EXPECT_EQ(Progress().m_aucLocked[other], locked) << other;
            if (other != c) {
                EXPECT_EQ(Progress().m_aucCompleted[other], 0) << other;
            }
        }
    }
}

TEST_F(LeagueOutcomeTest, LeagueUnlocksAreShownOneByOne)
{
    // Car 3 and track 2 have the lock flags at index 2 and 1.
    CVoskRCPtr<CWinLeagueUnlock> unlock = ShowUnlockAfterAWin(3, 2);
    CAppLeagueData& run = data->GetLeagueData();
    EXPECT_EQ(Label(unlock.Get(), "LblInfo"), "#3052");
    EXPECT_TRUE(Visible(unlock.Get(), "FrmUnlockedCar"));
    EXPECT_FALSE(Visible(unlock.Get(), "FrmUnlockedTrack"));
    NiAVObject* model = unlock->GetScene().GetRoot()->FindByName("NulUnlockedCar");
    ASSERT_TRUE(model);
    EXPECT_FLOAT_EQ(model->GetScale(), 7.5f);
    EXPECT_EQ(Game().GetCarLocked(2), 0);
    EXPECT_EQ(Game().GetTrackLocked(1), 1) << "the track waits for its page";
    // Result 1 tells that another page follows; on the last page it becomes 2, or 3 if the
    // championship is complete.
    EXPECT_EQ(unlock->GetResult(), 1);

    Select();
    EXPECT_EQ(Label(unlock.Get(), "LblInfo"), "#3053");
    EXPECT_EQ(Label(unlock.Get(), "LblName"), "Harbour");
    EXPECT_TRUE(Visible(unlock.Get(), "FrmUnlockedTrack"));
    EXPECT_EQ(Game().GetTrackLocked(1), 0);
    // The reverse direction has its own flag 20 places further on: 1 + 20 = 21.
    EXPECT_EQ(Game().GetTrackLocked(21), 0) << "and its reverse direction";
    EXPECT_EQ(unlock->GetResult(), 2);
    // The pending ids are used up by their pages, so a window opened later does not present them
    // again.
    EXPECT_EQ(run.m_iPendingCar, 0);
    EXPECT_EQ(run.m_iPendingTrack, 0);
    Select();
    Frames(menu.Get(), 3);
    EXPECT_TRUE(unlock->IsFinished());

    // Ids the saved game has no flags for are dropped; the championship
    // complete gives 3.
    Progress().m_aucCompleted[2] = 1;
    run.m_iPendingCar = 41;
    run.m_iPendingTrack = -5;
    const std::uint32_t diagnostics = GameDataDiagnosticCount();
    unlock = new CWinLeagueUnlock(menu.Get());
    Show(unlock.Get());
    EXPECT_EQ(unlock->GetResult(), 3);
    // One diagnostic for each of the two dropped ids, the one too large and the negative one.
    EXPECT_EQ(GameDataDiagnosticCount(), diagnostics + 2);
    EXPECT_EQ(run.m_iPendingCar, 0);
}

TEST_F(LeagueOutcomeTest, ChampionshipUnlocksAndBonuses)
{
    // Championship 2 (index 1) with the bonus flag: car, track, movie and
    // the first bonus, one page each.
    Run(1, 3, 0, 1, {{1, 1, 0, 0}});
    // Car 5 and movie 1 are locked by hand so that each of them has a page to show. Track 4 is
    // already locked by the track table.
    Game().SetCarLocked(4, 1);
    Game().SetMovieLocked(0, 1);
    CVoskRCPtr<CWinChampionshipCompleted> completed = new CWinChampionshipCompleted(menu.Get());
    Show(completed.Get());
    EXPECT_EQ(Label(completed.Get(), "LblInfo"), "Silver");
    EXPECT_EQ(completed->GetResult(), 1);

    // The completed window gathers what is to be unlocked into the run, and the unlock window
    // presents it from there, so the first has to be shown before the second.
    CVoskRCPtr<CWinChampionshipUnlock> unlock = new CWinChampionshipUnlock(menu.Get());
    Show(unlock.Get());
    const char* pages[] = {"#3052", "#3053", "#3070", "#3028"};
    for (int page = 0; page < 4; ++page) {
        SCOPED_TRACE(page);
        EXPECT_EQ(Label(unlock.Get(), "LblInfo"), pages[page]);
        EXPECT_EQ(unlock->GetResult(), page < 3 ? 1 : 2);
        // No key is pressed on the last page, which keeps the window open for the checks that
        // follow.
        if (page < 3)
            Select();
    }
    EXPECT_EQ(Game().GetCarLocked(4), 0);
    EXPECT_EQ(Game().GetTrackLocked(3), 0);
    EXPECT_EQ(Game().GetMovieLocked(0), 0);
    EXPECT_EQ(Game().GetBonusFlag(), 0);

    // Again without the bonus flag and with everything open: nothing to show.
    completed = new CWinChampionshipCompleted(menu.Get());
    Show(completed.Get());
    // Result 2 means that there is nothing to present. The same run gave 1 before; the difference
    // lies in the opened locks and the cleared bonus flag.
    EXPECT_EQ(completed->GetResult(), 2);
    EXPECT_EQ(data->GetLeagueData().m_ucPendingBonusA, 0);
}

TEST_F(LeagueOutcomeTest, BonusBUnlocksEverythingAndMutesTheGameEffects)
{
    // The last championship names no unlocks in its table, so the result 1 below comes from the
    // bonus alone.
    Run(3, 3, 0, 1, {{1, 1, 0, 0}});
    CVoskRCPtr<CWinChampionshipCompleted> completed = new CWinChampionshipCompleted(menu.Get());
    Show(completed.Get());
    EXPECT_EQ(completed->GetResult(), 1);
    EXPECT_EQ(data->GetLeagueData().m_ucPendingBonusB, 1);
    CVoskRCPtr<CWinChampionshipUnlock> unlock = new CWinChampionshipUnlock(menu.Get());
    Show(unlock.Get());
    EXPECT_EQ(Label(unlock.Get(), "LblInfo"), "#3034");
    // The bonus has a single page, which is therefore also the last.
    EXPECT_EQ(unlock->GetResult(), 2);
    for (std::uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(Game().GetTrackLocked(i), 0) << i;
    for (std::uint32_t i = 0; i < 8; ++i)
        EXPECT_EQ(Game().GetCarLocked(i), 0) << i;
    for (std::uint32_t i = 0; i < CAppGameData::kMovies; ++i)
        EXPECT_EQ(Game().GetMovieLocked(i), 0) << i;
    EXPECT_EQ(Game().GetBonusFlag(), 0);
    CWinBackground* background = menu->GetBackgroundWindow();
    ASSERT_TRUE(background);
    // The picture is still there while the bonus page is up; leaving the page with the key is what
    // hides it.
    EXPECT_TRUE(background->GetElement(CAppStateWindow::ELEMENT_PICTURE)->GetVisible().GetRequested());
    Select();
    EXPECT_FALSE(background->GetElement(CAppStateWindow::ELEMENT_PICTURE)->GetVisible().GetRequested());
}

// With 45 track records, five have no flag in the saved game.
class LeagueOutcomeManyTracksTest : public LeagueOutcomeTest {
protected:
    void SetUp() override { Start(45); }
};

TEST_F(LeagueOutcomeManyTracksTest, BonusBStopsAtTheSavedGamesFlags)
{
    // More track records than the saved game's 40 flags: the 40 are
    // cleared, with a diagnostic.
    for (std::uint32_t i = 0; i < CAppGameData::kTracks; ++i)
        Game().SetTrackLocked(i, 1);
    // The count is compared as a difference, because it may already hold diagnostics from loading
    // the tables.
    const std::uint32_t diagnostics = GameDataDiagnosticCount();
    // Called directly, without the windows, since only the limit of the flags is tested. All 40
    // were locked above; otherwise most would be open from the start and the check would prove
    // little.
    UnlockEverything(Game(), data->GetDatabase());
    for (std::uint32_t i = 0; i < CAppGameData::kTracks; ++i)
        EXPECT_EQ(Game().GetTrackLocked(i), 0) << i;
    // The five surplus records together give one diagnostic, not one each.
    EXPECT_EQ(GameDataDiagnosticCount(), diagnostics + 1);
}

// Same data as the base fixture, but the unlock window has only its two labels.
class LeagueOutcomeBareUnlockTest : public LeagueOutcomeTest {
protected:
    void SetUp() override { Start(4, false); }
};

TEST_F(LeagueOutcomeBareUnlockTest, AnUnlockSceneWithoutItsCarNodeOrTrackFrameStillUnlocks)
{
    // The scene lacks the car's stand and the track's frame: nothing is
    // presented there, but both are unlocked.
    CVoskRCPtr<CWinLeagueUnlock> unlock = ShowUnlockAfterAWin(3, 2);
    CAppLeagueData& run = data->GetLeagueData();
    // Makes sure that the scene really lacks the car's node; with it there, the test would prove
    // nothing new.
    ASSERT_EQ(unlock->GetScene().GetRoot()->FindByName("NulUnlockedCar"), nullptr);
    EXPECT_EQ(Label(unlock.Get(), "LblInfo"), "#3052");
    EXPECT_EQ(Game().GetCarLocked(2), 0);
    // The key turns from the car's page to the track's, although neither has anything to show
    // beside its texts.
    Select();
    EXPECT_EQ(Label(unlock.Get(), "LblInfo"), "#3053");
    EXPECT_EQ(Label(unlock.Get(), "LblName"), "Harbour");
    EXPECT_EQ(Game().GetTrackLocked(1), 0);
    // Both ids are used up even though nothing could be presented, so the window can finish on the
    // next key.
    EXPECT_EQ(run.m_iPendingCar, 0);
    EXPECT_EQ(run.m_iPendingTrack, 0);
    Select();
    Frames(menu.Get(), 3);
    EXPECT_TRUE(unlock->IsFinished());
}

} // namespace
