// Name entry: the character wheel turning over its extra position, typing
// into its label with vetoes and deletions, typed keys; the edit grid's
// cursor, text cells, typed keys, and counts that do not fit.
#include "menu/framework/controls/RichControlTestSupport.h"
#include "menu/framework/controls/VoskMenuControlEdit.h"
#include "menu/framework/controls/VoskMenuControlEditGrid.h"
#include "menu/framework/controls/VoskMenuControlLabel.h"
#include "menu/framework/text/MenuTextTestSupport.h"
#include "menu/framework/text/VoskMenuText.h"

#include "app/input/VoskInputNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using namespace menu_test;

// Registers the edit, grid, label and menu text types and opens a window with a field for each
// control. The label is made first, because the edit control finds it by name and types into it.
// Tests press actions or send keys, then compare the requested character, the label's text and the
// wheel's times.
class MenuEditTest : public RichControlFixture {
protected:
    MenuEditTest()
    {
        for (CVoskMenuControlType* type : {editType, gridType, labelType})
            level->RegisterGameObjectType(type);
        level->RegisterGameObjectType(new CVoskMenuTextType);
        Window({"LblName", "EdtName", "GrdName"});
        label = Make<CVoskMenuControlLabel>(labelType, "LblName", "");
    }
    CVoskMenuControlEdit* Wheel(const std::string& properties)
    {
        // The caller's lines come after the fixed ones, and the wheel node is named both in the
        // property and in the list of child nodes.
        auto* edit = Make<CVoskMenuControlEdit>(
            editType, "EdtName", "Carousel=Wheel\r\nLabel=LblName\r\n" + properties, "", {"Wheel"});
        wheel = Child(edit, "Wheel");
        return edit;
    }
    // Reads the requested text, so typing shows here without an update.
    std::string LabelText() const { return label->GetText().GetRequested().GetChars(); }
    // No time passes between the presses and their results are dropped; a test that needs the
    // result calls the control itself.
    void Press(CVoskMenuControl* control, std::int32_t action, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            control->OnActionPressed(action, 0);
    }

    CVoskMenuControlType* editType = new CVoskMenuControlEditType;
    CVoskMenuControlType* gridType = new CVoskMenuControlEditGridType;
    CVoskMenuControlType* labelType = new CVoskMenuControlLabelType;
    CVoskMenuControlLabel* label = nullptr;
    // The wheel node of the edit control made last by Wheel.
    TimedNode* wheel = nullptr;
};

TEST_F(MenuEditTest, WheelTurnsOverTheExtraPositionWhenLooping)
{
    // Each character takes one frame: A, B and C lie at 0, 1 and 2, and frame 3 is the extra
    // position that stands for A again.
    auto* edit = Wheel("Items=ABC\r\n");
    Run(0.02f);
    EXPECT_FLOAT_EQ(wheel->Last(), 0.0f);
    wheel->times.clear();
    Press(edit, CVoskMenuControl::ACTION_LEFT);
    // The current item is the character itself, not its place on the wheel.
    EXPECT_EQ(edit->GetCurrentItem().GetRequested(), 'C');
    Run(0.02f, 8); // one frame in 0.1 s: a fifth of a frame each 0.02 s
    // Left from A turns from 3 down to 2, so the first fifth shows 2.8.
    EXPECT_NEAR(wheel->times.front(), 2.8f / 30.0f, 1e-5f);
    EXPECT_FLOAT_EQ(wheel->Last(), 2.0f / 30.0f);

    wheel->times.clear();
    Press(edit, CVoskMenuControl::ACTION_RIGHT);
    Run(0.02f, 8);
    EXPECT_NEAR(wheel->times.front(), 2.2f / 30.0f, 1e-5f);
    // Right from C climbs from 2 towards 3. The fourth update shows 2.8, and the fifth ends the
    // turn on A's own frame 0, so 3 itself never appears.
    EXPECT_NEAR(*std::max_element(wheel->times.begin(), wheel->times.end()), 2.8f / 30.0f, 1e-5f);
    EXPECT_FLOAT_EQ(wheel->Last(), 0.0f);
    EXPECT_EQ(edit->GetCurrentItem().GetCommitted(), 'A');

    // Without looping the last character stays.
    level->SetImmediate(true);
    edit->GetLooping().Set(false);
    // The small letter finds the capital on the wheel, which the expected 'C' below depends on.
    edit->TurnTo('c');
    level->SetImmediate(false);
    // Counted after the set-up, so that only an entry added by the press can change it.
    const std::uint32_t queued = edit->GetCarouselAnimations()->GetQueueCount();
    Press(edit, CVoskMenuControl::ACTION_RIGHT);
    EXPECT_EQ(edit->GetCurrentItem().GetRequested(), 'C');
    EXPECT_EQ(edit->GetCarouselAnimations()->GetQueueCount(), queued);
}

TEST_F(MenuEditTest, WheelShowsTheCharacterReadFromItsNodeText)
{
    struct Case {
        const char* current;
        int frame;
    };
    // The second case gives a small letter: it matches B, one frame along.
    for (const Case& c : {Case{"C", 2}, Case{"b", 1}}) {
        controls.clear();
        auto* edit = Wheel(std::string("Items=ABC\r\nCurrentItem=") + c.current + "\r\n");
        Run(0.02f);
        EXPECT_FLOAT_EQ(wheel->Last(), static_cast<float>(c.frame) / 30.0f) << c.current;
        level->RemoveGameObject(edit);
    }
}

TEST_F(MenuEditTest, WheelTypesIntoItsLabelAndDeletesWithBackSpace)
{
    // Selecting the ~ item deletes the last character of the label in place of typing one.
    auto* edit = Wheel("Items=ABC~\r\n");
    // The wheel starts on its first item, so this types A.
    Press(edit, CVoskMenuControl::ACTION_SELECT);
    // A key typing 'b' turns the wheel to 'B' and types 'b'.
    EXPECT_TRUE(edit->HandleInputEvent(nullptr, KEYB_B, false));
    EXPECT_EQ(edit->GetCurrentItem().GetRequested(), 'B');
    EXPECT_EQ(edit->GetLastChar(), 'B');
    EXPECT_EQ(LabelText(), "Ab");
    EXPECT_STREQ(label->GetGenerator().GetSettings().sText.GetChars(), "Ab");

    edit->TurnTo('~');
    Press(edit, CVoskMenuControl::ACTION_SELECT);
    EXPECT_EQ(LabelText(), "A");
    // The key deletes directly, without the wheel having to stand on ~.
    EXPECT_TRUE(edit->HandleInputEvent(nullptr, KEYB_BACK, false));
    EXPECT_EQ(LabelText(), "");
    EXPECT_TRUE(edit->HandleInputEvent(nullptr, KEYB_BACK, false)); // empty: nothing
    EXPECT_EQ(LabelText(), "");

    // A key off the wheel goes to the window, which does not take it.
    EXPECT_FALSE(edit->HandleInputEvent(nullptr, KEYB_Q, false));
}

TEST_F(MenuEditTest, SelectedEventsMayVetoButNotReplaceTheCharacter)
{
    auto* edit = Wheel("Items=ABC\r\n");
    char replacement = 0;
    int calls = 0;
    // The handler captures by reference, so a later change of replacement alters what it does on
    // the next press. Setting the last character to 0 is the veto.
    edit->AddSelectEvent(CVoskMenuEvent::BindCallable(edit, [&](CVoskMenuControlEdit& e, CVoskMenuNode*) {
        ++calls;
        e.SetLastChar(replacement);
    }));
    Press(edit, CVoskMenuControl::ACTION_SELECT);
    EXPECT_EQ(LabelText(), "");
    // The handler did run for the vetoed press, so the empty label is its doing and not a press
    // that was missed.
    EXPECT_EQ(calls, 1);

    for (char other : {'a', 'B'}) {
        replacement = other;
        Press(edit, CVoskMenuControl::ACTION_SELECT);
        // A replacement other than 0 is put back to the wheel's character, even one that differs
        // only in case.
        EXPECT_EQ(edit->GetLastChar(), 'A') << other;
    }
    // The vetoed press added nothing and the two after it one A each.
    EXPECT_EQ(LabelText(), "AA");
}

TEST_F(MenuEditTest, WheelOnACharacterOffItsItems)
{
    struct Case {
        const char* items;
        std::int32_t action;
        char expected;
    };
    // The character q is on none of these wheels. A single item is reached from either side, and a
    // wheel without items keeps q. Left on XYZ gives Y, the same as counting from place -1: -1 - 1
    // + 3 = 1.
    for (const Case& c :
         {Case{"X", CVoskMenuControl::ACTION_LEFT, 'X'}, Case{"X", CVoskMenuControl::ACTION_RIGHT, 'X'},
          Case{"", CVoskMenuControl::ACTION_LEFT, 'q'}, Case{"XYZ", CVoskMenuControl::ACTION_LEFT, 'Y'}}) {
        // Keeps the first entry, the label made by the fixture, and drops the wheel of the round
        // before, which has left the level.
        controls.resize(1);
        auto* edit = Wheel(std::string("CurrentItem=q\r\nItems=") + c.items + "\r\n");
        EXPECT_TRUE(edit->OnActionPressed(c.action, 0));
        EXPECT_EQ(edit->GetCurrentItem().GetRequested(), c.expected) << c.items;
        // Nothing is compared after this; the turn from a character with no place on the wheel
        // just has to run.
        Run(0.1f, 3);
        level->RemoveGameObject(edit);
    }
}

// Adds a grid to the edit fixture, along with one real menu text, so tests can follow a typed
// character from the grid's text through its text cell to the text that is shown. The grid cells
// run row by row, six to a row by default.
class MenuEditGridTest : public MenuEditTest {
protected:
    // A grid with its text cell nodes ("GrdNameChar_00" ..) and the first
    // grid cells' nodes; text cell 0 carries a menu text.
    CVoskMenuControlEditGrid* Grid(const std::string& properties)
    {
        auto* grid = Make<CVoskMenuControlEditGrid>(gridType, "GrdName", properties,
                                                    "Select=0,10\r\nSelected=10,20\r\nDeselect=20,30\r\n",
                                                    {"GrdNameChar_00", "GrdNameChar_01", "GrdNameCell_00_00",
                                                     "GrdNameCell_01_00", "GrdNameCell_05_05"});
        // The menu text is built by hand: a placeholder node under the text cell, with the same
        // text given to it as extra data and as a fake ini file.
        NiNode* textCell = Child(grid, "GrdNameChar_00");
        NiNode* placeholder = MakePlaceholderNode("TxtChar0", 1.0f, 1.0f, textCell);
        const char* text = "[General]\r\nType=Text\r\n";
        placeholder->AddExtraData(new NiStringExtraData(text));
        CVoskRCPtr<CVoskIniFile> ini(new CVoskIniFakeFile(VoskString("TxtChar0"), VoskString(text)));
        // The cast is unchecked and holds because the type registered as Text makes menu texts.
        cellText = static_cast<CVoskMenuText*>(
            level->FindType(VoskString("Text"))->CreateObject(placeholder, ini.Get(), level.Get(), nullptr));
        // The menu text came after the grid was made, so the grid has to gather its cells again to
        // find it.
        grid->Refresh();
        return grid;
    }
    CVoskMenuText* cellText = nullptr;
};

TEST_F(MenuEditGridTest, CursorWrapsAtEveryEdge)
{
    auto* grid = Grid("");
    int moves = 0;
    grid->AddCursorEvent(
        CVoskMenuEvent::BindCallable(grid, [&moves](CVoskMenuControlEditGrid&, CVoskMenuNode*) { ++moves; }));
    Press(grid, CVoskMenuControl::ACTION_RIGHT, 5);
    EXPECT_EQ(grid->GetCursorColumn(), 5);
    // Passing the right edge returns to column 0 of the same row; it does not go on to the next
    // one.
    Press(grid, CVoskMenuControl::ACTION_RIGHT);
    EXPECT_EQ(grid->GetCursorColumn(), 0);
    EXPECT_EQ(grid->GetCursorRow(), 0);
    Press(grid, CVoskMenuControl::ACTION_UP);
    EXPECT_EQ(grid->GetCursorRow(), 5);
    // Five moves, the wrap to the right and the wrap upwards: each raises the event once.
    EXPECT_EQ(moves, 7);
    // The cell under the cursor plays the grid's Select, then Selected.
    watched = {grid->GetGridCell(30)->GetAnimations()};
    Run(0.1f, 5);
    EXPECT_EQ(played, (std::vector<std::string>{"Select", "Selected"}));
    // Row 5, column 0 is cell 5 * 6 + 0 = 30. Grid makes no node for that cell, yet it is selected
    // and animated like the others.
    EXPECT_TRUE(grid->GetGridCell(30)->IsSelected());
    EXPECT_FALSE(grid->GetGridCell(0)->IsSelected());
}

TEST_F(MenuEditGridTest, TypingFillsTheTextCellsUpToTheLength)
{
    auto* grid = Grid("");
    int typed = 0;
    grid->AddTypedEvent(
        CVoskMenuEvent::BindCallable(grid, [&typed](CVoskMenuControlEditGrid&, CVoskMenuNode*) { ++typed; }));
    Press(grid, CVoskMenuControl::ACTION_SELECT);
    EXPECT_STREQ(grid->GetText().GetChars(), "A");
    EXPECT_EQ(grid->GetTextCell(0)->GetCharacter(), 'A');
    EXPECT_STREQ(cellText->GetGenerator().GetSettings().sText.GetChars(), "A");
    EXPECT_FALSE(grid->GetTextCell(0)->IsSelected());
    // The selection in the text cells marks where the next character goes, so it has moved on to
    // cell 1.
    EXPECT_TRUE(grid->GetTextCell(1)->IsSelected());

    for (int i = 0; i < 8; ++i)
        Press(grid, CVoskMenuControl::ACTION_SELECT);
    EXPECT_STREQ(grid->GetText().GetChars(), "AAAAAAAA");
    // The ninth press finds the text full at its default length of 8. It adds nothing but still
    // raises the typed event.
    EXPECT_EQ(typed, 9);
    // A full text leaves the cursor one past the last cell, index 7, so it must not be used as a
    // cell index unchecked.
    EXPECT_EQ(grid->GetTextCursor(), 8);

    // A key typing 'q' moves to 'Q' and types it as typed.
    controls.clear();
    auto* other = Grid("TextLength=4\r\n");
    EXPECT_TRUE(other->HandleInputEvent(nullptr, KEYB_Q, false));
    // Q is letter 16 counted from 0, and 2 * 6 + 4 = 16: row 2, column 4.
    EXPECT_EQ(other->GetCursorColumn(), 4);
    EXPECT_EQ(other->GetCursorRow(), 2);
    EXPECT_STREQ(other->GetText().GetChars(), "q");
    // The last character is the one on the grid cell, while the text keeps the small letter that
    // was typed.
    EXPECT_EQ(other->GetLastChar(), 'Q');
    EXPECT_EQ(other->GetTextCell(0)->GetCharacter(), 'q');
}

TEST_F(MenuEditGridTest, BackSpaceCellDeletesAndAVetoKeepsTheText)
{
    // 26 letters, 9 digits and ~ fill all 36 cells, which puts ~ in the last one. Left and then up
    // from the first cell wrap straight to it.
    auto* grid = Grid("Characters=ABCDEFGHIJKLMNOPQRSTUVWXYZ123456789~\r\n");
    Press(grid, CVoskMenuControl::ACTION_SELECT, 2);
    Press(grid, CVoskMenuControl::ACTION_LEFT);
    Press(grid, CVoskMenuControl::ACTION_UP);
    // The selection below would type a character in place of deleting one if the cursor stood
    // anywhere else.
    ASSERT_EQ(grid->GetCursorColumn(), 5);
    ASSERT_EQ(grid->GetCursorRow(), 5);
    Press(grid, CVoskMenuControl::ACTION_SELECT);
    EXPECT_STREQ(grid->GetText().GetChars(), "A");
    EXPECT_TRUE(grid->GetTextCell(1)->IsSelected());
    // The deleted character's cell is blanked with a space and becomes the next one to fill.
    EXPECT_EQ(grid->GetTextCell(1)->GetCharacter(), ' ');
    EXPECT_TRUE(grid->HandleInputEvent(nullptr, KEYB_BACK, false));
    EXPECT_STREQ(grid->GetText().GetChars(), "");

    // Added only now, because it vetoes each character from here on and the typing above had to
    // succeed.
    grid->AddTypedEvent(CVoskMenuEvent::BindCallable(
        grid, [](CVoskMenuControlEditGrid& g, CVoskMenuNode*) { g.SetLastChar(0); }));
    grid->MoveCursorTo('b');
    Press(grid, CVoskMenuControl::ACTION_SELECT);
    EXPECT_STREQ(grid->GetText().GetChars(), "");
    EXPECT_EQ(grid->GetTextCursor(), 0);
}

TEST_F(MenuEditGridTest, CountsThatDoNotFitTheCells)
{
    LogCapture log;
    // 50 characters on 6 x 6 cells: the last 14 are off the grid.
    const std::string fifty = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijklmn";
    // Only the first 36 characters of fifty are used, and 14 signs make up the rest. Small letters
    // would not do there, since they match the capitals on the grid.
    auto* grid = Grid("Characters=" + fifty.substr(0, 36) + "!@#$%^&*()-=+?\r\n");
    EXPECT_TRUE(log.Contains("50 characters for 36 cells"));
    grid->MoveCursorTo('?');
    // The ? is character 49 and has no cell, so the cursor stays where it was.
    EXPECT_EQ(grid->GetCursorColumn(), 0);
    EXPECT_EQ(grid->GetCursorRow(), 0);
    EXPECT_EQ(grid->GetGridCellCount(), 36u);

    // Counts below 1 are 1; a text length below 0 is 0.
    level->SetImmediate(true);
    grid->GetColCount().Set(0);
    grid->GetTextLengthProperty().Set(-3);
    level->SetImmediate(false);
    // A single column leaves the cursor nowhere to go sideways, so it wraps onto itself.
    Press(grid, CVoskMenuControl::ACTION_RIGHT);
    // One column, raised from 0, times the six rows that were left alone.
    EXPECT_EQ(grid->GetGridCellCount(), 6u); // rebuilt before the move
    EXPECT_EQ(grid->GetTextCellCount(), 0u);
    EXPECT_EQ(grid->GetCursorColumn(), 0);
    Press(grid, CVoskMenuControl::ACTION_DOWN, 3);
    EXPECT_EQ(grid->GetCursorRow(), 3);
    // With a text length of 0 there is no cell to fill, so the press must leave the text empty.
    Press(grid, CVoskMenuControl::ACTION_SELECT);
    EXPECT_STREQ(grid->GetText().GetChars(), "");

    // Huge counts are held to the array limit.
    level->SetImmediate(true);
    grid->GetColCount().Set(100000);
    grid->GetRowCount().Set(100000);
    level->SetImmediate(false);
    // 100000 * 100000 is 10000000000, more than 32 bits hold, so the limit has to apply without
    // relying on that product in an int. The press brings on the rebuild, as above.
    Press(grid, CVoskMenuControl::ACTION_LEFT);
    EXPECT_EQ(grid->GetGridCellCount(), 65535u);
    // One update over all the cells, with nothing compared: it only has to finish.
    Run(0.1f);
}

} // namespace
