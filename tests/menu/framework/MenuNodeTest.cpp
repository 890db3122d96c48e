// Menu records, nodes and their settings: class tests over the records,
// section look-up in the node's own text or an external menu ini, and the
// walks up the scene to the enclosing object and window.
#include "foundation/VoskIniFileSystem.h"
#include "menu/framework/MenuTestSupport.h"
#include "menu/framework/VoskMenuControlField.h"
#include "support/EngineFileFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using namespace menu_test;

// Checks how menu classes identify themselves and how a node finds its settings and its
// surroundings. Class records link each class to its base, and DerivesFrom and VoskMenuCast answer
// from those links. Settings come from sections of the node's own text or, when its "ini" key
// names one, from an external file whose sections carry the node's name as a prefix. The tests
// mostly build a window with controls below it and read the committed values, which show the
// source that was used.
TEST(MenuRecordTest, RecordsNameTheirClassAndWalkTheirBases)
{
    struct Case {
        const NiTypeRecord* record;
        const char* name;
        const char* base;
    };
    // The records form three separate trees, rooted at CVoskMenuObject, CVoskMenuNode and
    // CVoskMenuNodeType. A new class needs the right base here, or casts to its bases fail.
    const Case cases[] = {
        {&CVoskMenuObject::ms_kMenuTypeRecord, "CVoskMenuObject", nullptr},
        {&CVoskMenuEvent::ms_kMenuTypeRecord, "CVoskMenuEvent", "CVoskMenuObject"},
        {&CVoskMenuControlField::ms_kMenuTypeRecord, "CVoskMenuControlField", "CVoskMenuObject"},
        {&CVoskMenuNode::ms_kMenuTypeRecord, "CVoskMenuNode", nullptr},
        {&CVoskMenuControl::ms_kMenuTypeRecord, "CVoskMenuControl", "CVoskMenuNode"},
        {&CVoskMenuControlForm::ms_kMenuTypeRecord, "CVoskMenuControlForm", "CVoskMenuControl"},
        {&CVoskMenuWindow::ms_kMenuTypeRecord, "CVoskMenuWindow", "CVoskMenuControl"},
        {&CVoskMenuNodeType::ms_kMenuTypeRecord, "CVoskMenuNodeType", nullptr},
        {&CVoskMenuControlType::ms_kMenuTypeRecord, "CVoskMenuControlType", "CVoskMenuNodeType"},
        {&CVoskMenuControlFormType::ms_kMenuTypeRecord, "CVoskMenuControlFormType", "CVoskMenuControlType"},
        {&CVoskMenuWindowType::ms_kMenuTypeRecord, "CVoskMenuWindowType", "CVoskMenuControlType"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(c.record->GetName(), c.name);
        const NiTypeRecord* base = c.record->GetBaseRecord();
        // EXPECT_STREQ takes two null pointers as equal and a null against a string as a failure,
        // so the roots need no case of their own.
        EXPECT_STREQ(base ? base->GetName() : nullptr, c.base) << c.name;
    }
}

class MenuNodeTest : public MenuFixture {};

TEST_F(MenuNodeTest, DerivesFromItsOwnRecordAndItsBasesOnly)
{
    CVoskMenuWindow* window = MakeWindow();
    CVoskMenuControl* form = MakeControl("Frm", "", window, formType);
    EXPECT_TRUE(form->DerivesFrom(&CVoskMenuControlForm::ms_kMenuTypeRecord));
    EXPECT_TRUE(form->DerivesFrom(&CVoskMenuControl::ms_kMenuTypeRecord));
    EXPECT_TRUE(form->DerivesFrom(&CVoskMenuNode::ms_kMenuTypeRecord));
    // Form and window share CVoskMenuControl as their base, yet neither is the other: the walk
    // goes up the bases and not across. The node type below lies in another tree altogether.
    EXPECT_FALSE(form->DerivesFrom(&CVoskMenuWindow::ms_kMenuTypeRecord));
    EXPECT_FALSE(form->DerivesFrom(&CVoskMenuNodeType::ms_kMenuTypeRecord));
    EXPECT_TRUE(window->DerivesFrom(&CVoskMenuControl::ms_kMenuTypeRecord));
    // A cast to the wrong class gives null, so the result can be tested before use.
    EXPECT_EQ(VoskMenuCast<CVoskMenuWindow>(form), nullptr);
    EXPECT_EQ(VoskMenuCast<CVoskMenuWindow>(window), window);
    EXPECT_STREQ(formType->GetClassName(), "CVoskMenuControlFormType");
}

TEST_F(MenuNodeTest, OwnTextSectionsAndKeysMatchInAnyCase)
{
    // The key "enabled" stands in both sections, as a switch and as a frame range. Each must be
    // read from its own section: 0 disables the control, and 3,4 becomes an animation.
    CVoskMenuControl* control =
        MakeControl("Btn", "[properties]\r\nVISIBLE=1\r\nenabled=0\r\n[ANIMATIONS]\r\nenabled=3,4\r\n");
    EXPECT_TRUE(control->GetVisible().GetCommitted());
    EXPECT_FALSE(control->GetEnabled().GetCommitted());
    ASSERT_EQ(control->GetAnimationManager()->GetAnimationCount(), 1u);
    EXPECT_NE(control->GetAnimationManager()->FindAnimation("ENABLED"), nullptr);

    // GetIniSection fills this with the file the section belongs to. The section is a plain
    // pointer, so the slot has to hold the file for as long as the section is read.
    CVoskRCPtr<CVoskIniFile> slot;
    CVoskIniSection* section = control->GetIniSection(slot, "Properties");
    ASSERT_NE(section, nullptr);
    // Just the two keys under [properties]; the animation's entry is not counted in.
    EXPECT_EQ(section->GetEntryCount(), 2u);
    EXPECT_STREQ(slot->GetName().GetChars(), "Btn");
    // A section the text lacks is added empty.
    CVoskIniSection* missing = control->GetIniSection(slot, "Nothing");
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->GetEntryCount(), 0u);
}

TEST_F(MenuNodeTest, NodeWithoutSceneNodeReadsAnEmptyText)
{
    CVoskMenuControl* control =
        controlType->CreateControl(nullptr, nullptr, nullptr, VoskString("Bare"), level.Get(), nullptr);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->GetSceneNode(), nullptr);
    // With nothing to read the defaults show: hidden, enabled and a help id of -1. This is why a
    // test that needs a control shown must write Visible=1 itself.
    EXPECT_FALSE(control->GetVisible().GetCommitted());
    EXPECT_TRUE(control->GetEnabled().GetCommitted());
    EXPECT_EQ(control->GetContextHelpId().GetCommitted(), -1);
    EXPECT_EQ(control->GetAnimationManager()->GetAnimationCount(), 0u);
    CVoskRCPtr<CVoskIniFile> slot;
    EXPECT_EQ(control->GetIniSection(slot, "Properties")->GetEntryCount(), 0u);
    control->SetVisible(true); // no node to show: only the values change
    // The committed value is read only after a step, which gives the control an update in which to
    // take up the request.
    Step(control, 0.1f);
    EXPECT_TRUE(control->GetVisible().GetCommitted());
}

TEST_F(MenuNodeTest, ParentWalksFindTheNearestObjectAndWindow)
{
    CVoskMenuWindow* window = MakeWindow();
    CVoskMenuControl* form = MakeControl("Frm", "", window, formType);
    // A plain scene node between the form and its child.
    NiNode* between = level_test::MakeNode("Between", nullptr, static_cast<NiNode*>(form->GetSceneNode()));
    // A bare scene node with no menu object made for it. The chain upwards is Leaf, Between, Frm,
    // window, and the walk has to pass over Between, which has no object either.
    TimedNode* leaf = MakeTimedNode("Leaf", "", between);
    EXPECT_EQ(FindParentGameObject(leaf), form);
    EXPECT_EQ(FindParentWindow(leaf), window);
    // The walk starts at the parent: the form's own node gives the window, not the form. For the
    // same reason the window's node finds no window below, whereas GetWindow on the window gives
    // the window itself.
    EXPECT_EQ(FindParentGameObject(form->GetSceneNode()), window);
    EXPECT_EQ(FindParentWindow(window->GetSceneNode()), nullptr);
    EXPECT_EQ(FindParentGameObject(nullptr), nullptr);
    EXPECT_EQ(form->GetWindow(), window);
    EXPECT_EQ(window->GetWindow(), window);
}

// External menu ini files, read through the engine's files as in the game.
class MenuNodeFileTest : public MenuFixture {
protected:
    void SetUp() override { files.SetUp(); }
    void TearDown() override
    {
        // The order matters: the level goes first, with the types that hold ini files, so that the
        // purge finds those files unused, and the files on disk are taken away last.
        level.Release();
        CVoskIniFileSystem::PurgeUnused();
        files.TearDown();
    }
    EngineFiles files;
};

TEST_F(MenuNodeFileTest, ExternalIniReplacesTheNodesOwnSections)
{
    // One file serves several nodes by prefixing each section with the node's name: LblInfo reads
    // only LblInfo_Properties and LblInfo_Animations, and LblOther's help id of 7 does not reach
    // it.
    files.WriteFile("data/MenuIni/Shared.ini", "[LblInfo_Properties]\r\nEnabled=0\r\n"
                                               "[LblInfo_Animations]\r\nEnabled=5,6\r\n"
                                               "[LblOther_Properties]\r\nContextHelpID=7\r\n");
    const std::string own = "[General]\r\nini=Shared.ini\r\n[Properties]\r\nContextHelpID=99\r\n";
    CVoskMenuControl* info = MakeControl("LblInfo", own);
    CVoskMenuControl* other = MakeControl("LblOther", own);
    EXPECT_FALSE(info->GetEnabled().GetCommitted());
    // The default and not 99: the external section replaces the node's own as a whole, and a key
    // it lacks is not filled in from there.
    EXPECT_EQ(info->GetContextHelpId().GetCommitted(), -1); // not its own text's 99
    EXPECT_NE(info->GetAnimationManager()->FindAnimation("Enabled"), nullptr);
    EXPECT_EQ(other->GetContextHelpId().GetCommitted(), 7);
    EXPECT_TRUE(other->GetEnabled().GetCommitted());
    // Both controls' type keeps the shared file once.
    EXPECT_EQ(controlType->GetHeldIniFileCount(), 1u);
}

TEST_F(MenuNodeFileTest, AnIniFileThatCannotBeReadGivesEmptySections)
{
    // The node's own text has values in both sections, so falling back to it would show as a help
    // id of 42 or as an "Enabled" animation.
    const std::string text = "[General]\r\nini=Missing.ini\r\n[Properties]\r\nContextHelpID=42\r\n"
                             "[Animations]\r\nEnabled=5,6\r\n";
    // Set up before the control is made, since the file is looked up, and the failure logged,
    // during its making.
    LogCapture log;
    CVoskMenuControl* control = MakeControl("Ctl", text);
    // Not the node's own text: every key takes its default.
    EXPECT_EQ(control->GetContextHelpId().GetCommitted(), -1);
    EXPECT_EQ(control->GetAnimationManager()->FindAnimation("Enabled"), nullptr);
    // Looked up once for both sections.
    EXPECT_EQ(std::count_if(
                  log.lines.begin(), log.lines.end(),
                  [](const std::string& line) { return line.find("cannot be read") != std::string::npos; }),
              1);
}

TEST_F(MenuNodeFileTest, ControlsMadeWithoutAParsedTextReadTheirNodes)
{
    // The level's creation hands no text over when it has none: the node's
    // own is read, and the external file it names.
    files.WriteFile("data/MenuIni/Shared.ini", "[Ctl_Properties]\r\nContextHelpID=7\r\n");
    for (const char* text : {"[Properties]\r\nContextHelpID=42\r\n", "[General]\r\nini=Shared.ini\r\n"}) {
        CVoskMenuWindow* window = MakeWindow();
        TimedNode* node = MakeTimedNode("Ctl", text, static_cast<NiNode*>(window->GetSceneNode()));
        // The null second argument is the parsed text that a level would normally hand over;
        // without it the type has to turn to the node.
        auto* control =
            static_cast<CVoskMenuControl*>(controlType->CreateObject(node, nullptr, level.Get(), nullptr));
        ASSERT_NE(control, nullptr) << text;
        EXPECT_STREQ(control->GetName().GetChars(), "Ctl") << text;
        // The letter after the bracket tells the two texts apart: 'P' for [Properties], whose own
        // 42 counts, and 'G' for [General], which leads to the shared file's 7.
        EXPECT_EQ(control->GetContextHelpId().GetCommitted(), text[1] == 'P' ? 42 : 7) << text;
    }
}

TEST_F(MenuNodeFileTest, NamesLeavingTheDataFoldersAreRefused)
{
    // Lies one folder above data/MenuIni, where "../Escape.ini" would lead. Its help id of 1 would
    // give away that it had been read.
    files.WriteFile("data/Escape.ini", "[Ctl_Properties]\r\nContextHelpID=1\r\n");
    // Parent steps with either slash, one hidden behind a subfolder, paths from the root, and
    // drive or scheme prefixes with a colon.
    const char* names[] = {"../Escape.ini", "..\\Escape.ini", "sub/../../Escape.ini", "/etc/passwd",
                           "\\Escape.ini",  "c:Escape.ini",   "file:Escape.ini",      "C:\\Escape.ini"};
    for (const char* name : names) {
        LogCapture log;
        const std::string text =
            std::string("[General]\r\nini=") + name + "\r\n[Properties]\r\nContextHelpID=42\r\n";
        CVoskMenuControl* control = MakeControl("Ctl", text);
        // A refused name counts as none given, so the node's own sections are used, unlike a file
        // that cannot be read, which leaves them empty.
        EXPECT_EQ(control->GetContextHelpId().GetCommitted(), 42) << name; // its own text
        EXPECT_TRUE(log.Contains("refused")) << name;
    }
    EXPECT_EQ(controlType->GetHeldIniFileCount(), 0u);
    // A plain subfolder is still allowed, so the rule does not turn away every name with a slash.
    EXPECT_TRUE(VoskIsSafeMenuIniName("menus/Main.ini"));
}

} // namespace
