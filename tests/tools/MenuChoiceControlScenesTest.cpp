// The demo data set's fixture windows of the carousels, the character wheel
// and the edit grid, loaded from their scene files and made into controls
// as a screen makes them: each step lands the scrolled or moved node on the
// keyframe of its item or character, and typed characters reach the label
// or the grid's text cells.
#include "DataSetFixture.h"
#include "MenuControlScenes.h"

#include "app/scene/VoskNiScene.h"
#include "engine/scene/NiNode.h"
#include "foundation/VoskIniFileSystem.h"
#include "level/VoskGameLevelStateCreateObjects.h"
#include "menu/framework/MenuTestControls.h"
#include "menu/framework/VoskMenuLevel.h"
#include "menu/framework/controls/VoskMenuControlCarousel.h"
#include "menu/framework/controls/VoskMenuControlEdit.h"
#include "menu/framework/controls/VoskMenuControlEditGrid.h"
#include "menu/framework/controls/VoskMenuControlLabel.h"
#include "menu/framework/text/VoskMenuText.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace {

// Opens one fixture scene at a time, sends menu actions straight to its control, runs level
// updates and compares a scene node's position with the keyframe expected for the item or
// character. Open, Frames and Node work on the same level and fields; the control that Open
// returns lives in that level, so its pointer is stale once the next Open or TearDown releases it.
// Positions are read after enough frames for the animation to end, while shown or typed text is
// read right after the action.
class MenuChoiceControlScenesTest : public DemoDataSetTest {
protected:
    // The window type registered with the level keeps raw pointers to the fields, so the level is
    // released before they are freed.
    void TearDown() override
    {
        level.Release();
        fields.clear();
        CVoskIniFileSystem::PurgeUnused();
        DemoDataSetTest::TearDown();
    }
    // Loads the scene into a new menu level with the registered control
    // types and a field for each name; the first field's control.
    template <class T>
    T* Open(const char* file, std::initializer_list<const char*> names)
    {
        // A test may open several scenes in turn, so the old level goes first here too, in the
        // same order as in TearDown.
        level.Release();
        fields.clear();
        level = new CVoskMenuLevel;
        CVoskRCPtr<CVoskNiScene> scene(new CVoskNiScene);
        VoskString error;
        // A fatal ASSERT needs a function returning void, so a failed load is only recorded here;
        // the caller's ASSERT_NE on the returned control is what ends the test.
        EXPECT_TRUE(scene->Load((std::string("file:") + file).c_str(), error, false)) << error.GetChars();
        level->SetScene(scene.Get());
        auto* windowType = new menu_test::PlainWindowType;
        for (const char* name : names) {
            // Each field has its own allocation, so the raw pointer given to the window type stays
            // good when the vector grows.
            fields.push_back(std::make_unique<CVoskMenuControlField>(VoskString(name)));
            windowType->fields.push_back(fields.back().get());
        }
        level->RegisterGameObjectType(windowType);
        level->RegisterNodeTypes();
        CVoskRCPtr<CVoskGameLevelStateCreateObjects> creation(
            new CVoskGameLevelStateCreateObjects(level.Get()));
        creation->SetProcessAllChildren(true);
        creation->CreateAllNow(nullptr);
        // Needs at least one name, as front() on an empty vector is undefined.
        return fields.front()->GetControlAs<T>();
    }
    void Frames(int count)
    {
        // The context is made anew on each call, so m_fTime starts over while the delta stays at
        // 1/30 s: 30 frames stand for one second.
        CVoskGameFrameContext context;
        context.m_pkLevel = level.Get();
        context.m_fDelta = 1.0f / 30.0f;
        for (int i = 0; i < count; ++i) {
            context.m_fTime += context.m_fDelta;
            level->Update(context);
        }
    }
    // The name must exist below the control's node, since the tests use the result without a null
    // check.
    NiAVObject* Node(CVoskMenuControl* control, const char* name) const
    {
        return control->GetSceneNode()->FindByName(name);
    }

    CVoskRCPtr<CVoskMenuLevel> level;
    std::vector<std::unique_ptr<CVoskMenuControlField>> fields;
};

TEST_F(MenuChoiceControlScenesTest, CarouselsLandOnTheirItemsKeyframes)
{
    auto* plain = Open<CVoskMenuControlCarousel>(content::kMenuFixtureCarouselFile, {"CrsFixture"});
    ASSERT_NE(plain, nullptr);
    plain->SetFocus(true);
    Frames(3);
    plain->OnActionPressed(CVoskMenuControl::ACTION_LEFT, 0); // round to the last item
    Frames(30);
    EXPECT_EQ(plain->GetCurrentItem().GetCommitted(), content::kMenuFixtureCarouselItems - 1);
    // Item i has its keyframe at z = 0.1 * i, so the last of n items stands at 0.1 * (n - 1).
    EXPECT_NEAR(plain->GetSceneNode()->GetTranslate().z, 0.1f * (content::kMenuFixtureCarouselItems - 1),
                1e-4f);

    auto* simple =
        Open<CVoskMenuControlCarouselSimple>(content::kMenuFixtureCarouselSimpleFile, {"CrsFixtureSimple"});
    ASSERT_NE(simple, nullptr);
    simple->OnActionPressed(CVoskMenuControl::ACTION_RIGHT, 0);
    Frames(15);
    EXPECT_NEAR(Node(simple, "Strip")->GetTranslate().x, -1.0f, 1e-4f);
    // No frame runs between the two presses, so the second counts from the first one's target:
    // item 1 to 0, then round to the last, where the strip stands at x = -(n - 1).
    simple->OnActionPressed(CVoskMenuControl::ACTION_LEFT, 0);
    simple->OnActionPressed(CVoskMenuControl::ACTION_LEFT, 0); // over the extra position
    Frames(30);
    EXPECT_EQ(simple->GetCurrentItem().GetCommitted(), content::kMenuFixtureCarouselItems - 1);
    EXPECT_NEAR(Node(simple, "Strip")->GetTranslate().x, 1.0f - content::kMenuFixtureCarouselItems, 1e-4f);

    auto* text =
        Open<CVoskMenuControlCarouselText>(content::kMenuFixtureCarouselTextFile, {"CrsFixtureText"});
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->GetGenerator().GetShownText().GetChars(), "Red");
    // The check follows without a frame between, so the text has to change with the press itself
    // and not at the end of a movement.
    text->OnActionPressed(CVoskMenuControl::ACTION_LEFT, 0);
    EXPECT_STREQ(text->GetGenerator().GetShownText().GetChars(), "Blue");
}

TEST_F(MenuChoiceControlScenesTest, NameEntryTypesIntoItsLabelAndTextCells)
{
    auto* edit = Open<CVoskMenuControlEdit>(content::kMenuFixtureEditFile, {"EdtFixture", "LblFixtureName"});
    ASSERT_NE(edit, nullptr);
    edit->OnActionPressed(CVoskMenuControl::ACTION_RIGHT, 0);
    Frames(10);
    EXPECT_NEAR(Node(edit, "Wheel")->GetTranslate().z, -0.2f, 1e-4f); // 'B', one keyframe on
    edit->OnActionPressed(CVoskMenuControl::ACTION_SELECT, 0);
    // The fields keep the order of the names given to Open, so index 1 is the label.
    auto* label = fields[1]->GetControlAs<CVoskMenuControlLabel>();
    ASSERT_NE(label, nullptr);
    EXPECT_STREQ(label->GetGenerator().GetShownText().GetChars(), "B");

    auto* grid = Open<CVoskMenuControlEditGrid>(content::kMenuFixtureEditGridFile, {"GrdFixture"});
    ASSERT_NE(grid, nullptr);
    grid->Refresh();
    EXPECT_EQ(grid->GetGridCellCount(), 6u);
    // Down reaches the cell 00_01 checked at the end, so the node names count the column first and
    // the row second.
    grid->OnActionPressed(CVoskMenuControl::ACTION_DOWN, 0); // 'D'
    grid->OnActionPressed(CVoskMenuControl::ACTION_SELECT, 0);
    EXPECT_STREQ(grid->GetText().GetChars(), "D");
    NiAVObject* textCell = Node(grid, "GrdFixtureChar_00Txt");
    // Goes from the scene node back to the object made for it; a missing object or one of another
    // type is caught by the null check.
    auto* shown = VoskMenuCast<CVoskMenuText>(CVoskGameObjectNiNodeExtraData::FindGameObject(textCell));
    ASSERT_NE(shown, nullptr);
    EXPECT_STREQ(shown->GetGenerator().GetShownText().GetChars(), "D");
    Frames(10);
    const NiAVObject* highlighted = Node(grid, "GrdFixtureCell_00_01");
    EXPECT_NEAR(highlighted->GetTranslate().z, 0.1f, 1e-4f); // risen by Select, held by Selected
}

} // namespace
