// Menu level: its actions, fonts and node types; the label's rebuild rules
// and the rotator, made through the level's registered types.
#include "app/FontTestSupport.h"
#include "menu/framework/MenuTestSupport.h"
#include "menu/framework/VoskMenuFocusFollower.h"
#include "menu/framework/VoskMenuRotator.h"
#include "menu/framework/controls/VoskMenuControlButton.h"
#include "menu/framework/controls/VoskMenuControlCarousel.h"
#include "menu/framework/controls/VoskMenuControlEdit.h"
#include "menu/framework/controls/VoskMenuControlEditGrid.h"
#include "menu/framework/controls/VoskMenuControlLabel.h"
#include "menu/framework/controls/VoskMenuControlOption.h"
#include "menu/framework/controls/VoskMenuControlPlaceholder.h"
#include "menu/framework/controls/VoskMenuControlProgress.h"
#include "menu/framework/controls/VoskMenuControlSlider.h"
#include "menu/framework/controls/VoskMenuControlState.h"
#include "menu/framework/text/MenuTextTestSupport.h"
#include "menu/framework/text/VoskMenuText.h"

#include "app/input/AppActionHandler.h"
#include "app/input/VoskInputAction.h"
#include "app/input/VoskInputManager.h"
#include "engine/scene/NiAlphaProperty.h"
#include "engine/scene/NiTexturingProperty.h"
#include "level/VoskLevelLightingManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

using namespace menu_test;

// Drives a menu level through its public calls, first bare and then with its node types
// registered. The first tests build a level on its own and set process-wide state around it, the
// input manager and the lighting factory, which must be in place before the step that reads it and
// put back afterwards. The MenuLevelTest fixture then makes objects the way a scene does: ini text
// names a type, the level looks it up, and the type builds the object on the node. The label and
// rotator tests start from such objects and watch what an update touches, by comparing pointers,
// change flags and matrices.
TEST(MenuLevelActionsTest, MenuActionsExistWithoutBindings)
{
    // The manager is declared outside the inner scope and set before the level is made, because
    // making the level is what adds the actions to it. The scope then ends the level's reference
    // while the manager is still set.
    CVoskInputManager input;
    SetInputManager(&input);
    {
        CVoskRCPtr<CVoskMenuLevel> level(new CVoskMenuLevel);
        const char* names[] = {"MenuLeft", "MenuRight", "MenuUp", "MenuDown", "MenuSelect"};
        for (std::int32_t i = 0; i < 5; ++i) {
            // Ids run from 1001 in the order of the level's own indices: for i = 3 the id is 1004,
            // the name "MenuDown", and GetMenuAction(3) must give the very same object, not a
            // copy.
            CVoskBindedAction* action = input.FindAction(1001 + i);
            ASSERT_TRUE(action) << i;
            EXPECT_STREQ(action->GetName().GetChars(), names[i]);
            EXPECT_EQ(level->GetMenuAction(static_cast<std::uint32_t>(i)), action);
        }
    }
    SetInputManager(nullptr);
}

TEST(MenuLevelActivationTest, TheMouseLevelGetsAndLosesItsLightingManagerWithTheLevel)
{
    // The factory is shared by the whole process, so the one found here is put back on the last
    // line for the tests that follow.
    const CVoskLevelLightingManager::Factory before = CVoskLevelLightingManager::GetFactory();
    // No factory while the level is made and a working one straight after: the mouse level
    // therefore starts without a manager, and the one found later can only come from Activate.
    CVoskLevelLightingManager::SetFactory(nullptr);
    CVoskRCPtr<CVoskMenuLevel> level(new CVoskMenuLevel);
    CVoskLevelLightingManager::SetFactory(
        [](CVoskGameLevel*, CApplication*, std::uint32_t) { return new CVoskLevelLightingManager; });
    ASSERT_FALSE(level->GetMouseLevel()->GetLightingManager());
    level->Activate(0);
    EXPECT_TRUE(level->GetMouseLevel()->GetLightingManager());
    EXPECT_TRUE(level->GetLightingManager());
    CVoskLevelLightingManager* kept = level->GetMouseLevel()->GetLightingManager();
    level->Activate(0); // one it has is kept
    EXPECT_EQ(level->GetMouseLevel()->GetLightingManager(), kept);
    level->Deactivate();
    EXPECT_FALSE(level->GetMouseLevel()->GetLightingManager());
    EXPECT_FALSE(level->GetLightingManager());
    // Called on a level that is no longer active, so the mouse level's manager hangs on the create
    // and destroy calls themselves and not just on Activate and Deactivate.
    level->CreateLightingManager(0); // the level's own recreation passes it on too
    EXPECT_TRUE(level->GetMouseLevel()->GetLightingManager());
    level->DestroyLightingManager();
    EXPECT_FALSE(level->GetMouseLevel()->GetLightingManager());
    CVoskLevelLightingManager::SetFactory(before);
}

class MenuLevelFontTest : public AppSceneTest {};

TEST_F(MenuLevelFontTest, EveryFontsEntryLoadsOnceWhateverItsKey)
{
    fonttest::TestServices services;
    for (const char* name : {"deffont", "smallfont", "bigfont"})
        WriteFile(std::string("data/ini/") + name + ".ini", fonttest::SmallFontIni(name));
    CVoskRCPtr<CVoskNiFontMgr> fonts(new CVoskNiFontMgr);
    // Loaded ahead of the level and in capitals. The level's section names the same font as
    // deffont.ini, so a count of three below means it was found again rather than loaded a second
    // time.
    ASSERT_TRUE(fonts->GetOrLoadFont("DEFFONT.INI", &services));
    // The keys leave a gap on purpose: a reader counting up from 0 would stop at 2 and miss
    // bigfont under key 7.
    CVoskRCPtr<CVoskIniFile> root(new CVoskIniFakeFile(
        VoskString("root"), VoskString("[Fonts]\n0=deffont.ini\n1=smallfont.ini\n7=bigfont.ini\n")));
    CVoskRCPtr<CVoskMenuLevel> level(new CVoskMenuLevel);
    level->LoadFonts(root->FindSection("Fonts"), fonts.Get(), &services);
    EXPECT_EQ(fonts->GetFontCount(), 3u);
    EXPECT_EQ(level->GetFontManager(), fonts.Get());
    EXPECT_TRUE(fonts->FindFont("bigfont"));
}

class MenuLevelTest : public MenuFixture {
protected:
    // The types must be registered before Create is called, which finds them by name in the level.
    MenuLevelTest() { level->RegisterNodeTypes(); }

    // A node of the scene under the root with its ini text, made into an
    // object through the level's type of that name.
    CVoskGameObject* Create(NiNode* node, const std::string& text)
    {
        // The text is given twice, as extra data on the node and as the parsed file below; the
        // type name is taken from the parsed one.
        node->AddExtraData(new NiStringExtraData(text.c_str()));
        root->AttachChild(node);
        CVoskRCPtr<CVoskIniFile> ini(
            new CVoskIniFakeFile(VoskString(node->GetName()), VoskString(text.c_str())));
        const VoskString type = ini->GetString("General", "Type", "");
        // An unregistered name finds no type, and Create then returns null, though the node stays
        // attached to the root.
        CVoskGameObjectType* found = level->FindType(type);
        return found ? found->CreateObject(node, ini.Get(), level.Get(), nullptr) : nullptr;
    }
};

TEST_F(MenuLevelTest, RegisteredTypesMakeTheirObjectsAndUnknownTypesNothing)
{
    struct Case {
        const char* type;
        const NiTypeRecord* record;
    };
    // The check box is spelt in lower case to show that type names match in any case.
    for (const Case& c : {Case{"ControlButton", &CVoskMenuControlButton::ms_kMenuTypeRecord},
                          Case{"controlcheckbox", &CVoskMenuControlCheckBox::ms_kMenuTypeRecord},
                          Case{"ControlLabel", &CVoskMenuControlLabel::ms_kMenuTypeRecord},
                          Case{"ControlOption", &CVoskMenuControlOption::ms_kMenuTypeRecord},
                          Case{"ControlPlaceholder", &CVoskMenuControlPlaceholder::ms_kMenuTypeRecord},
                          Case{"ControlForm", &CVoskMenuControlForm::ms_kMenuTypeRecord},
                          Case{"ControlCarousel", &CVoskMenuControlCarousel::ms_kMenuTypeRecord},
                          Case{"ControlCarouselSimple", &CVoskMenuControlCarouselSimple::ms_kMenuTypeRecord},
                          Case{"ControlCarouselText", &CVoskMenuControlCarouselText::ms_kMenuTypeRecord},
                          Case{"ControlEdit", &CVoskMenuControlEdit::ms_kMenuTypeRecord},
                          Case{"ControlEditGrid", &CVoskMenuControlEditGrid::ms_kMenuTypeRecord},
                          Case{"Text", &CVoskMenuText::ms_kMenuTypeRecord},
                          Case{"Rotator", &CVoskMenuRotator::ms_kMenuTypeRecord},
                          Case{"ControlProgress", &CVoskMenuControlProgress::ms_kMenuTypeRecord},
                          Case{"ControlProgressItem", &CVoskMenuControlProgressItem::ms_kMenuTypeRecord},
                          Case{"ControlSlider", &CVoskMenuControlSlider::ms_kMenuTypeRecord},
                          Case{"ControlState", &CVoskMenuControlState::ms_kMenuTypeRecord},
                          Case{"FocusFollower", &CVoskMenuFocusFollower::ms_kMenuTypeRecord}}) {
        auto* node = MakePlaceholderNode(c.type, 4.0f, 1.0f);
        // The cast gives null both when nothing was made and when the object is no menu node, so
        // the one assertion covers both.
        auto* made =
            dynamic_cast<CVoskMenuNode*>(Create(node, std::string("[General]\nType=") + c.type + "\n"));
        ASSERT_TRUE(made) << c.type;
        // Compares the exact record, not DerivesFrom: a type that made only a base class of its
        // control would pass the cast but fail here.
        EXPECT_EQ(made->GetTypeRecord(), c.record) << c.type;
    }
    auto* node = new NiNode;
    node->SetName("Odd");
    EXPECT_EQ(Create(node, "[General]\nType=ControlNoSuchThing\n"), nullptr);
}

TEST_F(MenuLevelTest, LabelRebuildsOnlyWhatItsChangesNeed)
{
    CVoskRCPtr<CVoskNiFont> font(MakeTextFont());
    auto* label = static_cast<CVoskMenuControlLabel*>(Create(MakePlaceholderNode("LblInfo", 10.0f, 2.0f),
                                                             "[General]\nType=ControlLabel\n[Properties]\n"
                                                             "Visible=1\nText=AB\n"));
    ASSERT_TRUE(label);
    label->GetFont().Set(CVoskRCPtr<CVoskNiFont>(font));
    label->UpdateText();
    NiTriShape* shape = label->GetGenerator().GetShape();
    ASSERT_TRUE(shape);
    // Kept to tell arrays written again from arrays replaced: the same pointer after the colour
    // change, another after "FixedColor". Once replaced it is only compared, not read.
    NiTriShapeData* data = ShapeData(shape);
    // Two letters of four corners each.
    ASSERT_EQ(data->GetVertexCount(), 8u);
    // The label's own default draws nearest.
    auto* texturing = static_cast<NiTexturingProperty*>(shape->GetProperty(NiProperty::TEXTURING));
    ASSERT_TRUE(texturing);
    EXPECT_EQ(texturing->GetBaseMap()->GetFilterMode(), 0u);

    // "Text" alone shows nothing new; the same text again rebuilds nothing.
    label->GetText().Set(VoskString("BA"));
    // The first vertex still carries the left edge of 'A'. Had setting the text rebuilt the shape
    // at once, 'B' would come first.
    EXPECT_FLOAT_EQ(data->GetTextures()[0].x, font->GetGlyph('A').uLeft);
    label->GetText().Set(VoskString("AB"));
    // Cleared by hand, so any flag found after UpdateText was raised by that call. The alpha
    // property's pointer does the same job for the properties, which a rebuild replaces with new
    // ones.
    data->SetChangeFlags(0);
    NiProperty* alpha = shape->GetProperty(NiProperty::ALPHA);
    label->UpdateText();
    EXPECT_EQ(data->GetChangeFlags(), 0u);
    EXPECT_EQ(shape->GetProperty(NiProperty::ALPHA), alpha);

    // "Color" alone: geometry and properties, in the same arrays.
    label->GetColor().Set(NiColorA(1.0f, 0.0f, 0.0f, 1.0f));
    label->UpdateText();
    EXPECT_EQ(ShapeData(shape), data);
    EXPECT_NE(data->GetChangeFlags(), 0u);
    // Red has no green, so a zero here shows that the new colour reached the vertices and was not
    // only stored.
    EXPECT_FLOAT_EQ(data->GetColors()[0].g, 0.0f);
    EXPECT_NE(shape->GetProperty(NiProperty::ALPHA), alpha);
    // "FixedColor": new arrays, here without colours.
    label->GetFixedColor().Set(false);
    label->UpdateText();
    EXPECT_NE(ShapeData(shape), data);
    EXPECT_EQ(ShapeData(shape)->GetColors(), nullptr);
}

TEST_F(MenuLevelTest, RotatorTurnsByTimeAlone)
{
    auto* node = new NiNode;
    node->SetName("NulLogo");
    auto* rotator = static_cast<CVoskMenuRotator*>(
        Create(node, "[General]\nType=Rotator\n[Properties]\nRotationPeriod=400\nRotationVectorZ=100\n"));
    ASSERT_TRUE(rotator);
    // The ini counts in hundredths: 400 reads as 4.0, a full turn every four seconds.
    EXPECT_FLOAT_EQ(rotator->GetPeriod(), 4.0f);
    // Splits the way to the given time into equal frames and returns the rotation after the last,
    // which lands on that time whatever the count. The frame delta is always 0, so a rotator
    // adding up deltas would not turn at all.
    auto poseAt = [&](float time, int frames) {
        for (int i = 1; i <= frames; ++i)
            rotator->Update(level_test::Frame(level.Get(), time * static_cast<float>(i) / frames, 0.0f));
        return node->GetRotate();
    };
    const NiMatrix3 few = poseAt(1.0f, 10);
    // This run starts again near time 0 after the first ended at 1, so the pose must come from the
    // frame's time alone and not from what earlier updates left.
    const NiMatrix3 many = poseAt(1.0f, 1000);
    NiMatrix3 quarter;
    // One second of a four second period is a quarter turn, pi/2 about Z.
    quarter.SetRotationAxis(static_cast<float>(std::numbers::pi / 2.0), 0.0f, 0.0f, 1.0f);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            EXPECT_FLOAT_EQ(few.GetEntry(r, c), many.GetEntry(r, c));
            EXPECT_NEAR(few.GetEntry(r, c), quarter.GetEntry(r, c), 1e-5f);
        }
    // At 4.0 the turn is complete, so the first entry, the cosine of the angle, is back at 1.
    const NiMatrix3 full = poseAt(4.0f, 1);
    EXPECT_NEAR(full.GetEntry(0, 0), 1.0f, 1e-5f);

    // The turned subtree is updated once a frame, its transforms only: an
    // animation under the rotator is not set back to its start.
    struct RecordingNode : NiNode {
        void UpdateDownward(float time, bool runControllers) override
        {
            // Notes the flag and then passes the call on, so the node still updates as a plain one
            // would.
            runs.push_back(runControllers);
            NiNode::UpdateDownward(time, runControllers);
        }
        std::vector<bool> runs;
    };
    auto* below = new RecordingNode;
    // Attached only after the poses above, so the list holds the calls of the next Update alone:
    // one entry means one pass, and false means no controllers were run.
    node->AttachChild(below);
    rotator->Update(level_test::Frame(level.Get(), 1.5f, 0.1f));
    EXPECT_EQ(below->runs, std::vector<bool>{false});

    // No period (or a negative one), or no axis: the node keeps its rotation.
    for (const char* properties :
         {"RotationPeriod=0\nRotationVectorZ=100\n", "RotationPeriod=-300\nRotationVectorZ=100\n",
          "RotationPeriod=400\n", "RotationPeriod=400\nRotationVectorX=0\nRotationVectorY=0\n"}) {
        auto* still = new NiNode;
        still->SetName("NulStill");
        // A rotation other than identity, so a rotator that reset its node instead of leaving it
        // alone would show. The last of the four cases names X and Y as zero and leaves Z out,
        // which must count as no axis just as naming none does.
        NiMatrix3 loaded;
        loaded.SetRotationX(0.5f);
        still->SetRotate(loaded);
        auto* idle = static_cast<CVoskMenuRotator*>(
            Create(still, std::string("[General]\nType=Rotator\n[Properties]\n") + properties));
        idle->Update(level_test::Frame(level.Get(), 1.0f, 0.1f));
        EXPECT_EQ(still->GetRotate(), loaded) << properties;
    }
}

} // namespace
