// The front end's championship and league selection, and the highscore
// screen: what each shows of the saved game, where the focus starts, what a
// choice writes into the menu data.
#include "menu/game/MenuGameTestSupport.h"

#include "app/frame/AppGameServices.h"
#include "foundation/VoskLanguage.h"
#include "gamedata/AppDataManager.h"
#include "gamedata/GameDataTestTables.h"
#include "menu/framework/VoskMenuControl.h"
#include "menu/framework/VoskMenuControlInteractive.h"
#include "menu/framework/VoskMenuWindow.h"
#include "menu/framework/controls/VoskMenuControlLabel.h"
#include "menu/game/AppMenuCarousel.h"
#include "menu/game/afterrace/WinChampionship.h"
#include "menu/game/afterrace/WinHighscore.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace menugame_test;

// Properties of a visible control with its focus links. A null argument leaves that link out,
// which marks the end of a chain. The text ends in a line break, so callers can append further
// properties such as ItemCount.
std::string Button(const char* up, const char* down)
{
    std::string text = "[Properties]\r\nVisible=1\r\n";
    if (up)
        text += std::string("NextUp=") + up + "\r\n";
    if (down)
        text += std::string("NextDown=") + down + "\r\n";
    return text;
}

// Builds small scenes, tables and settings and starts a menu on them. The derived fixtures
// override SetUp only to pass other settings text to Start, so all the tests share the same scenes
// and saved game.
class SelectionScreensTest : public MenuGameTest {
protected:
    void SetUp() override { Start("[order]\ntracks=1,3\n"); }
    // The order matters: scenes, tables and settings have to be on disk, and the data manager's
    // factory registered, before StartApp. The data is initialised before the menu is created, as
    // the screens read from it.
    void Start(const std::string& settings)
    {
        MenuGameTest::SetUp();
        SaveStandingScenes();
        std::vector<SceneNode> championships;
        std::vector<SceneNode> leagues = {Control("ControlLabel", "LblLeagueTitle"),
                                          Control("ControlLabel", "LblLeagueInfo"),
                                          Control("ControlLabel", "LblInfo")};
        for (int i = 1; i <= 4; ++i) {
            const std::string n = std::to_string(i);
            // An empty string marks a missing neighbour: button 1 has none above and button 4 none
            // below, so the focus does not wrap round.
            const std::string up = i > 1 ? std::to_string(i - 1) : "";
            const std::string down = i < 4 ? std::to_string(i + 1) : "";
            auto link = [&](const char* prefix, const std::string& to) {
                return to.empty() ? std::string() : prefix + to;
            };
            const std::string c = "BtnChampionship";
            // The pointers from c_str() belong to temporaries that live until the end of this
            // statement. That is long enough, as Button copies the text into its own string.
            championships.push_back(Control("ControlButton", (c + n).c_str(),
                                            Button(up.empty() ? nullptr : link(c.c_str(), up).c_str(),
                                                   down.empty() ? nullptr : link(c.c_str(), down).c_str())));
            championships.push_back(Control("ControlLabel", ("LblChampionship" + n + "Value").c_str()));
            championships.push_back(Control("ControlLabel", ("LblChampionship" + n + "Locked").c_str()));
            const std::string l = "BtnLeague";
            leagues.push_back(Control("ControlButton", (l + n).c_str(),
                                      Button(up.empty() ? nullptr : link(l.c_str(), up).c_str(),
                                             down.empty() ? nullptr : link(l.c_str(), down).c_str())));
            leagues.push_back(Control("ControlLabel", ("LblLeagueCompleted" + n).c_str()));
        }
        SaveMenuScene("ScrChampionship.nif", {Window("WinChampionship", championships)});
        SaveMenuScene("ScrLeague.nif", {Window("WinLeague", leagues)});
        // The links chain type, track and direction from top to bottom. The track carousel is
        // given 9 items on purpose, so that a test can tell whether the screen replaces the count
        // with the number of listed tracks.
        std::vector<SceneNode> highscores = {
            Control("ControlCarousel", "CrsType", Button(nullptr, "CrsTrack") + "ItemCount=2\r\n"),
            Control("ControlCarousel", "CrsTrack", Button("CrsType", "CrsDirection") + "ItemCount=9\r\n"),
            Control("ControlCarousel", "CrsDirection", Button("CrsTrack", nullptr) + "ItemCount=2\r\n")};
        for (int i = 1; i <= 5; ++i) {
            highscores.push_back(Control("ControlLabel", ("LblHighscore" + std::to_string(i)).c_str()));
            highscores.push_back(
                Control("ControlLabel", ("LblHighscore" + std::to_string(i) + "Value").c_str()));
        }
        SaveMenuScene("ScrHighscore.nif", {Window("WinHighscore", highscores)});
        // With 23 tracks there is a list for track 23, the reverse of track 3, but none for track
        // 30 or 50, which a later fixture uses for tracks without lists.
        WriteGameDataTableFiles(
            [this](const std::string& name, const std::string& text) { WriteFile(name, text); }, 23, 8);
        // Only the first two championships have a name id. The four leagues of the first share id
        // 1, so the same description is expected whichever of them has the focus.
        WriteFile("data/Common/Championship.ini",
                  "[Championship]\nChampionshipCount=4\n[Championship0]\nId=1\nNameId=700\nLeague1Id=1\n"
                  "League2Id=1\nLeague3Id=1\nLeague4Id=1\n[Championship1]\nId=2\nNameId=701\n"
                  "[Championship2]\nId=3\n[Championship3]\nId=4\n");
        // The league title is put together from two entries: 2509 with the championship's name in
        // place of %s gives "Bronze leagues". Ids without an entry here have no text.
        WriteFile("data/TextLanguage/Langstrings.INI", "[Text]\n700=Bronze\n701=Silver\n2509=%s leagues\n");
        WriteFile("Korvu04.ini", settings);
        SAppGameServices services;
        // Makes the application create the full data manager, which the dynamic_cast below depends
        // on.
        services.pfnCreateDataManager = []() -> CAppDataManagerBase* { return new CAppDataManager; };
        SetAppGameServices(services);
        StartApp();
        data = dynamic_cast<CAppDataManager*>(app->GetDataManager());
        ASSERT_TRUE(data);
        data->Init();
        menu = new CAppStateMenu(VoskString("Menu"), 1);
        menu->Start();
    }
    void TearDown() override
    {
        // The menu is released while the application still exists. The language texts and the
        // services are global, so they are reset here to keep them from reaching the next test.
        menu = nullptr;
        CVoskLanguage::GetInstance().Clear();
        MenuGameTest::TearDown();
        SetAppGameServices(SAppGameServices());
    }

    // Three frames are enough for a window to open in this setup; the assertion stops the helper
    // if it has not.
    void Show(CAppStateWindowBase* window)
    {
        menu->SetSubState(window);
        Frames(menu.Get(), 3);
        ASSERT_EQ(window->GetWindowState(), CAppStateWindowBase::WINDOW_OPEN);
    }
    void Tap(std::int32_t key) { MenuGameTest::Tap(menu.Get(), key); }
    CVoskMenuControl* Find(CAppStateWindowBase* window, const std::string& name)
    {
        CVoskMenuControlField* field = window->GetMenuWindow()->FindControlField(name.c_str());
        return field ? field->GetControl() : nullptr;
    }
    // Gives a label's own text, or "#" and the text id when the text is empty and an id is set, so
    // a test can check ids that have no entry in the language file. A missing control, or one that
    // is not a label, gives "(none)", which differs from an empty label.
    std::string Label(CAppStateWindowBase* window, const std::string& name)
    {
        auto* label = dynamic_cast<CVoskMenuControlLabel*>(Find(window, name));
        if (!label)
            return "(none)";
        const std::int32_t id = label->GetTextId().GetRequested();
        return id >= 0 && label->GetText().GetRequested().GetLength() == 0
                   ? "#" + std::to_string(id)
                   : label->GetText().GetRequested().GetChars();
    }
    // A missing control counts as not visible, so a check for false also passes if the name is
    // misspelt.
    bool Visible(CAppStateWindowBase* window, const std::string& name)
    {
        CVoskMenuControl* control = Find(window, name);
        return control && control->GetVisible().GetRequested();
    }
    std::string Focussed(CAppStateWindowBase* window)
    {
        CVoskMenuControlInteractive* focus = window->GetMenuWindow()->GetFocus();
        return focus ? focus->GetName().GetChars() : "(none)";
    }
    // A reference into the saved game: tests change it before they show a screen, which then reads
    // the changed values.
    CAppGameDataChampionship& Progress() { return data->GetGameData().GetChampionship(); }

    // Fetched from the application, which keeps the manager; the fixture does not delete it.
    CAppDataManager* data = nullptr;
    CVoskRCPtr<CAppStateMenu> menu;
};

TEST_F(SelectionScreensTest, NewSavedGameOpensTheFirstChampionshipOnly)
{
    CVoskRCPtr<CWinChampionship> screen = new CWinChampionship(menu.Get());
    Show(screen.Get());
    for (int i = 1; i <= 4; ++i) {
        const std::string n = std::to_string(i);
        EXPECT_EQ(Label(screen.Get(), "LblChampionship" + n + "Value"), "0/4") << i;
        // The first championship's label is empty because it is open; the others carry the text id
        // for locked.
        EXPECT_EQ(Label(screen.Get(), "LblChampionship" + n + "Locked"), i == 1 ? "" : "#1037") << i;
    }
    EXPECT_EQ(Focussed(screen.Get()), "BtnChampionship1");

    // A locked championship is refused and the window stays.
    Tap(KEYB_DOWN);
    EXPECT_EQ(Focussed(screen.Get()), "BtnChampionship2");
    Tap(KEYB_RETURN);
    Frames(menu.Get(), 3);
    EXPECT_EQ(screen->GetWindowState(), CAppStateWindowBase::WINDOW_OPEN);
    // 0 means no choice yet. Together with the unchanged current championship it shows that the
    // refusal left nothing behind.
    EXPECT_EQ(screen->GetResult(), 0);
    EXPECT_EQ(data->GetMenuData().m_uiCurrentChampionship, 0u);

    // Back: result 2.
    Tap(KEYB_ESC);
    Frames(menu.Get(), 3);
    EXPECT_TRUE(screen->IsFinished());
    EXPECT_EQ(screen->GetResult(), 2);
}

TEST_F(SelectionScreensTest, ProgressShowsCountsAndTheFocusFollowsTheLastUnlocked)
{
    // Indices count from 0, so this opens championships 2 and 3. The two wins below belong to
    // championship 2, in its first and fourth league, and are counted wherever they stand: "2/4".
    Progress().m_aucLocked[1] = Progress().m_aucLocked[2] = 0;
    Progress().m_aaucRaceWon[1][0] = Progress().m_aaucRaceWon[1][3] = 1;
    // Despite its name this value picks the championship that gets the focus: 2, counted from 0,
    // is the third button.
    Progress().m_uiCurrentLeague = 2;
    CVoskRCPtr<CWinChampionship> screen = new CWinChampionship(menu.Get());
    Show(screen.Get());
    EXPECT_EQ(Label(screen.Get(), "LblChampionship2Value"), "2/4");
    EXPECT_EQ(Focussed(screen.Get()), "BtnChampionship3");
    Tap(KEYB_RETURN);
    Frames(menu.Get(), 3);
    EXPECT_TRUE(screen->IsFinished());
    EXPECT_EQ(screen->GetResult(), 1);
    EXPECT_EQ(data->GetMenuData().m_uiCurrentChampionship, 2u);

    // Every championship done (4) or a value past them: the first button.
    for (std::uint32_t last : {4u, 0xFFFFFFFFu}) {
        Progress().m_uiCurrentLeague = last;
        screen = new CWinChampionship(menu.Get());
        Show(screen.Get());
        EXPECT_EQ(Focussed(screen.Get()), "BtnChampionship1") << last;
    }
}

TEST_F(SelectionScreensTest, LeaguesAreShownUpToTheFirstNotCompleted)
{
    const struct {
        int completed;
        int buttons;
        const char* focus;
    } cases[] = {{0, 1, "BtnLeague1"}, {2, 3, "BtnLeague3"}, {4, 4, "BtnLeague2"}};
    // Stores league index 1 for the first championship. It decides the focus only in the last
    // case, where it leads to BtnLeague2.
    data->GetMenuData().SetChampionshipCounter(0, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.completed);
        for (int l = 0; l < 4; ++l)
            Progress().m_aaucRaceWon[0][l] = l < c.completed ? 1 : 0;
        CVoskRCPtr<CWinLeague> screen = new CWinLeague(menu.Get());
        Show(screen.Get());
        EXPECT_EQ(Label(screen.Get(), "LblLeagueTitle"), "Bronze leagues");
        for (int l = 1; l <= 4; ++l) {
            EXPECT_EQ(Visible(screen.Get(), "BtnLeague" + std::to_string(l)), l <= c.buttons) << l;
            // The completed marks stop one short of the buttons as long as a league is still open,
            // since that league is shown but not yet won.
            EXPECT_EQ(Visible(screen.Get(), "LblLeagueCompleted" + std::to_string(l)), l <= c.completed) << l;
        }
        EXPECT_EQ(Focussed(screen.Get()), c.focus);
        // "BtnLeague" has nine characters, so index 9 is the digit. For BtnLeague3 this gives 2,
        // and the label checked next must hold text id 2637.
        const int focussed = c.focus[9] - '1';
        EXPECT_EQ(Label(screen.Get(), "LblLeagueInfo"), "#" + std::to_string(2635 + focussed));
        EXPECT_EQ(Label(screen.Get(), "LblInfo"), "#5") << "the league's description";
        // Takes the finished case's window out of the menu before the next one is created.
        menu->SetSubState(nullptr);
    }
    // A choice needs no lock test: it becomes the current league.
    CVoskRCPtr<CWinLeague> screen = new CWinLeague(menu.Get());
    // The last case left all four leagues completed and league index 1 stored, so the focus starts
    // on BtnLeague2 and one step up reaches BtnLeague1.
    Show(screen.Get());
    Tap(KEYB_UP);
    Tap(KEYB_RETURN);
    Frames(menu.Get(), 3);
    EXPECT_EQ(screen->GetResult(), 1);
    // The stored index has gone from 1 to 0, so the choice was really written and is not just the
    // starting value.
    EXPECT_EQ(data->GetMenuData().GetChampionshipCounter(0), 0u);
}

TEST_F(SelectionScreensTest, HighscoresOfEachDirection)
{
    // The laps are inserted before the screen is created. A track's reverse has its list 20
    // further on, so Dee's lap for track 3 and Rev's for 23 belong to the same track in opposite
    // directions.
    CAppGameDataHighscores& lists = data->GetGameData().GetHighscores();
    lists.GetTrackHighscores(3)->Insert(65.5f, VoskString("Dee"));
    lists.GetTrackHighscores(23)->Insert(71.0f, VoskString("Rev"));
    CVoskRCPtr<CWinHighscore> screen = new CWinHighscore(menu.Get());
    Show(screen.Get());
    EXPECT_EQ(Focussed(screen.Get()), "CrsTrack");
    EXPECT_FALSE(Visible(screen.Get(), "CrsType"));
    // The scene gave this carousel 9 items; 2 is the number of entries in "tracks=1,3".
    EXPECT_EQ(AppCarouselItemCount(*screen->GetMenuWindow()->FindControlField("CrsTrack"))->GetRequested(), 2)
        << "one item per listed track";
    // Track 1: the tables' two default laps, then empty rows.
    const char* rows[5][2] = {
        {"Bob", "00:55:00"}, {"Ann", "01:00:00"}, {"", "--:--:--"}, {"", "--:--:--"}, {"", "--:--:--"}};
    for (int i = 0; i < 5; ++i) {
        const std::string n = std::to_string(i + 1);
        EXPECT_EQ(Label(screen.Get(), "LblHighscore" + n), rows[i][0]) << i;
        EXPECT_EQ(Label(screen.Get(), "LblHighscore" + n + "Value"), rows[i][1]) << i;
    }
    Tap(KEYB_RIGHT); // track 3
    // The carousel needs some frames to settle on its new item before the rows are read.
    Frames(menu.Get(), 20);
    EXPECT_EQ(Label(screen.Get(), "LblHighscore1"), "Dee");
    EXPECT_EQ(Label(screen.Get(), "LblHighscore1Value"), "01:05:50");
    // Moves the focus from the track to the direction carousel, so the next step right changes the
    // direction and keeps track 3.
    Tap(KEYB_DOWN);
    Tap(KEYB_RIGHT); // reverse: 23
    Frames(menu.Get(), 20);
    EXPECT_EQ(Label(screen.Get(), "LblHighscore1"), "Rev");
    // Rev's lap is the only one in this list, so the second row already shows the empty time.
    EXPECT_EQ(Label(screen.Get(), "LblHighscore2Value"), "--:--:--");
    Tap(KEYB_ESC);
    Frames(menu.Get(), 3);
    EXPECT_TRUE(screen->IsFinished());
}

class HighscoreWithoutOrderTest : public SelectionScreensTest {
protected:
    // A track list is given here, but its second entry lies beyond the 23 tracks of the test
    // tables.
    void SetUp() override { Start("[order]\ntracks=1,30\n[other]\n"); }
};

TEST_F(HighscoreWithoutOrderTest, TracksWithoutListsShowEmptyRows)
{
    // Track 30 and its reverse 50 have no list: empty rows, nothing read.
    CVoskRCPtr<CWinHighscore> screen = new CWinHighscore(menu.Get());
    Show(screen.Get());
    // Moves on from track 1, which has a list, to track 30, which has none; the rows of track 1
    // must not stay on show.
    Tap(KEYB_RIGHT);
    Frames(menu.Get(), 20);
    EXPECT_EQ(Label(screen.Get(), "LblHighscore1"), "");
    EXPECT_EQ(Label(screen.Get(), "LblHighscore1Value"), "--:--:--");
}

class HighscoreNoTracksTest : public SelectionScreensTest {
protected:
    // Leaves out the [order] section, so the screen finds no track list to read.
    void SetUp() override { Start("[General]\n"); }
};

TEST_F(HighscoreNoTracksTest, WithoutTheTrackListTheScreenStillOpens)
{
    CVoskRCPtr<CWinHighscore> screen = new CWinHighscore(menu.Get());
    Show(screen.Get());
    // No list gives no ids in either direction, not a default track. The last row is checked too,
    // as it still has to be filled with the empty time.
    EXPECT_TRUE(screen->GetForwardIds().empty());
    EXPECT_TRUE(screen->GetReverseIds().empty());
    EXPECT_EQ(Label(screen.Get(), "LblHighscore5Value"), "--:--:--");
}

} // namespace
