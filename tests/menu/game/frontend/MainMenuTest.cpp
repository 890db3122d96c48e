// The main menu: each row's items lead to their result and record the game
// set-up; the rows' items and the row last used come back on the next visit;
// the exit button asks first and only a yes leaves.
#include "menu/game/MenuGameTestSupport.h"

#include "app/frame/AppGameServices.h"
#include "gamedata/AppDataManager.h"
#include "gamedata/GameDataTestTables.h"
#include "menu/framework/VoskMenuControlInteractive.h"
#include "menu/game/AppMenuCarousel.h"
#include "menu/game/WinPause.h"
#include "menu/game/WinPopups.h"
#include "menu/game/frontend/WinMain.h"

#include <gtest/gtest.h>

namespace {

using namespace menugame_test;

// Drives the main menu window through a scene and data tables written by the fixture. SetUp starts
// the app, initialises its data manager and creates the menu state with its pop-ups; Open() makes
// the window the menu's sub-state and runs three frames to open it. The tests move the focus, turn
// carousels or tap keys, and read back the window's result with the menu and quick race data. That
// data lives in the data manager, so it outlasts a window and carries the last row and items to
// the next one. Row numbers index kRows and the remembered positions alike.
const char* const kRows[] = {"CrsSinglePlayer", "CrsMultiPlayer", "CrsOptions", "CrsExtras"};

// Links a row to its neighbours so that the up and down keys can move the focus. Row 0 gets no
// NextUp, and row 3 leads down to the exit button: RowText(3, 3) gives ItemCount=3,
// NextUp=CrsOptions and NextDown=BtnExit.
std::string RowText(int row, int items)
{
    std::string text =
        "[Properties]\r\nVisible=1\r\nLooping=0\r\nItemCount=" + std::to_string(items) + "\r\n";
    if (row > 0)
        text += std::string("NextUp=") + kRows[row - 1] + "\r\n";
    text += std::string("NextDown=") + (row < 3 ? kRows[row + 1] : "BtnExit") + "\r\n";
    return text;
}

class MainMenuTest : public MenuGameTest {
protected:
    void SetUp() override
    {
        MenuGameTest::SetUp();
        SaveStandingScenes();
        SavePopupScenes();
        SaveMenuScene("ScrMainMenu.nif",
                      {Window("WinMain", {Control("ControlCarouselText", kRows[0], RowText(0, 4)),
                                          Control("ControlCarouselText", kRows[1], RowText(1, 2)),
                                          Control("ControlCarouselText", kRows[2], RowText(2, 6)),
                                          Control("ControlCarouselText", kRows[3], RowText(3, 3)),
                                          Control("ControlButton", "BtnExit",
                                                  "[Properties]\r\nVisible=1\r\nNextUp=CrsExtras\r\n")})});
        WriteGameDataTableFiles(
            [this](const std::string& name, const std::string& text) { WriteFile(name, text); });
        // The app gets its data manager from this factory, so it must be installed before
        // StartApp(); the cast below checks that the concrete type came out.
        SAppGameServices services;
        services.pfnCreateDataManager = []() -> CAppDataManagerBase* { return new CAppDataManager; };
        SetAppGameServices(services);
        StartApp();
        data = dynamic_cast<CAppDataManager*>(app->GetDataManager());
        ASSERT_TRUE(data);
        data->Init();
        menu = new CAppStateMenu(VoskString("Menu"), 0);
        menu->Start();
        menu->CreatePopups();
        main = new CWinMain(menu.Get());
    }
    void TearDown() override
    {
        // The window was built on a raw pointer to the menu, so it is released first, and both go
        // before the base fixture's tear-down. Resetting the services last keeps the factory out
        // of later tests.
        main = nullptr;
        menu = nullptr;
        MenuGameTest::TearDown();
        SetAppGameServices(SAppGameServices());
    }
    void Open()
    {
        menu->SetSubState(main.Get());
        Frames(menu.Get(), 3);
        ASSERT_EQ(main->GetWindowState(), CAppStateWindowBase::WINDOW_OPEN);
    }
    CVoskMenuControlField* Field(const char* name) const
    {
        return main->GetMenuWindow()->FindControlField(name);
    }
    std::int32_t Item(int row) const { return AppCarouselItem(*Field(kRows[row]))->GetTarget(); }
    const CVoskMenuControlInteractive* Focus() const { return main->GetMenuWindow()->GetFocus(); }
    const CVoskMenuControlInteractive* Row(const char* name) const
    {
        return Field(name)->GetControlAs<CVoskMenuControlInteractive>();
    }
    CAppMenuData& Menu() { return data->GetMenuData(); }
    CAppGameDataQuickRace& Quick() { return data->GetGameData().GetQuickRace(); }

    CAppDataManager* data = nullptr;
    CVoskRCPtr<CAppStateMenu> menu;
    CVoskRCPtr<CWinMain> main;
};

// Every row's item: the result and the set-up it records; an item outside
// the table keeps the result and moves only the remembered row.
TEST_F(MainMenuTest, EachItemLeadsToItsResult)
{
    // {0, 1, 2, 0, 9, 1} reads: row 0, item 1 gives result 2, player mode 0 and game kind 1, and
    // leaves the play mode at 9. Results do not follow row order: rows 0, 1, 3 and 2 start at 1,
    // 5, 7 and 10.
    struct SCase {
        int row, item;
        std::int32_t result;
        std::uint32_t twoPlayers, playMode, gameKind;
    };
    // playMode 9 and gameKind 9 stand for "left as it was".
    const SCase cases[] = {
        {0, 0, 1, 0, 0, 0}, {0, 1, 2, 0, 9, 1}, {0, 2, 3, 0, 1, 0}, {0, 3, 4, 0, 3, 0},  {1, 0, 5, 1, 2, 0},
        {1, 1, 6, 1, 3, 0}, {3, 0, 7, 9, 9, 9}, {3, 2, 9, 9, 9, 9}, {2, 0, 10, 9, 9, 9}, {2, 5, 15, 9, 9, 9},
    };
    for (const SCase& c : cases) {
        main = new CWinMain(menu.Get());
        Quick().m_uiPlayerMode = 9;
        Quick().m_uiPlayMode = 9;
        Menu().SetGameKind(9);
        // Starting from group 0 means that, for the other rows, the group checked below was
        // written during this visit.
        Menu().m_uiMainMenuGroup = 0;
        Open();
        AppShowCarouselItem(*Field(kRows[c.row]), c.item);
        main->GetMenuWindow()->SetFocus(const_cast<CVoskMenuControlInteractive*>(Row(kRows[c.row])));
        Frames(menu.Get(), 10);
        main->Select();
        EXPECT_EQ(main->GetResult(), c.result) << c.row << "/" << c.item;
        EXPECT_EQ(Menu().m_uiMainMenuGroup, static_cast<std::uint32_t>(c.row));
        EXPECT_EQ(Menu().m_auiMainMenuPositions[c.row], static_cast<std::uint32_t>(c.item));
        EXPECT_EQ(Quick().m_uiPlayerMode, c.twoPlayers) << c.result;
        EXPECT_EQ(Quick().m_uiPlayMode, c.playMode) << c.result;
        EXPECT_EQ(Menu().GetGameKind(), c.gameKind) << c.result;
        Frames(menu.Get(), 3);
        EXPECT_TRUE(main->IsFinished());
    }
}

// The items and the row last used come back; a row outside the four
// focusses the first.
TEST_F(MainMenuTest, ReturningRestoresItemsAndRow)
{
    const std::uint32_t positions[] = {2, 1, 4, 0};
    // The window was already built in SetUp(), so these values take effect only if it reads them
    // on opening, not in its constructor. The four differ, so mixed-up rows would show.
    std::copy(std::begin(positions), std::end(positions), Menu().m_auiMainMenuPositions);
    Menu().m_uiMainMenuGroup = 2;
    Open();
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(Item(row), static_cast<std::int32_t>(positions[row])) << row;
    EXPECT_EQ(Focus(), Row("CrsOptions"));

    // Down moves from CrsOptions to CrsExtras and right turns its item from 0 to 1. That row's
    // results start at 7, so item 1 gives 8.
    Tap(menu.Get(), KEYB_DOWN);
    Tap(menu.Get(), KEYB_RIGHT);
    Tap(menu.Get(), KEYB_RETURN);
    Frames(menu.Get(), 3);
    ASSERT_TRUE(main->IsFinished());
    EXPECT_EQ(main->GetResult(), 8);
    EXPECT_EQ(Menu().m_uiMainMenuGroup, 3u);

    main = new CWinMain(menu.Get());
    Open();
    EXPECT_EQ(Focus(), Row("CrsExtras"));
    EXPECT_EQ(Item(3), 1);

    main = new CWinMain(menu.Get());
    Menu().m_uiMainMenuGroup = 1;
    Open();
    EXPECT_EQ(Focus(), Row("CrsMultiPlayer"));
    main = new CWinMain(menu.Get());
    Menu().m_uiMainMenuGroup = 7;
    Open();
    EXPECT_EQ(Focus(), Row("CrsSinglePlayer"));
}

// Select on the exit button asks; "no" keeps the menu open, "yes" leaves
// with result 17.
TEST_F(MainMenuTest, ExitAsksAndOnlyYesLeaves)
{
    // Group 3 opens on CrsExtras, whose NextDown is the exit button, so one tap down reaches it.
    Menu().m_uiMainMenuGroup = 3;
    Open();
    Tap(menu.Get(), KEYB_DOWN);
    ASSERT_EQ(Focus(), Row("BtnExit"));
    CWinYesNo* question = menu->GetYesNoPopup();
    Tap(menu.Get(), KEYB_RETURN);
    Frames(menu.Get(), 3);
    ASSERT_EQ(question->GetWindowState(), CAppStateWindowBase::WINDOW_OPEN);
    Tap(menu.Get(), KEYB_RIGHT); // "No"
    Tap(menu.Get(), KEYB_RETURN);
    Frames(menu.Get(), 4);
    EXPECT_EQ(main->GetWindowState(), CAppStateWindowBase::WINDOW_OPEN);
    EXPECT_EQ(main->GetResult(), 0);

    // The focus is still on the exit button after the "no", so Return alone asks again.
    Tap(menu.Get(), KEYB_RETURN);
    Frames(menu.Get(), 3);
    ASSERT_EQ(question->GetWindowState(), CAppStateWindowBase::WINDOW_OPEN);
    Tap(menu.Get(), KEYB_LEFT); // "Yes"
    Tap(menu.Get(), KEYB_RETURN);
    Frames(menu.Get(), 4);
    EXPECT_TRUE(main->IsFinished());
    EXPECT_EQ(main->GetResult(), CWinMain::RESULT_EXIT);
}

// Escape at the main menu asks whether to quit; Escape again answers no.
TEST_F(MainMenuTest, EscapeAsksToQuitAndEscapeAgainStays)
{
    Open();
    CWinYesNo* question = menu->GetYesNoPopup();
    Tap(menu.Get(), KEYB_ESC);
    Frames(menu.Get(), 3);
    ASSERT_EQ(question->GetWindowState(), CAppStateWindowBase::WINDOW_OPEN);
    Tap(menu.Get(), KEYB_LEFT); // "Yes" focussed: Escape still answers no
    Tap(menu.Get(), KEYB_ESC);
    Frames(menu.Get(), 4);
    // The answer is checked as well, because a result of 0 would also fit a question still
    // waiting.
    EXPECT_EQ(question->GetAnswer(), CWinYesNo::ANSWER_NO);
    EXPECT_EQ(main->GetWindowState(), CAppStateWindowBase::WINDOW_OPEN);
    EXPECT_EQ(main->GetResult(), 0);
}

} // namespace
