// The demo data set's fixture scenes of the value and marker controls,
// loaded from their files and made into objects as the menus make them:
// each control moves its node to the frame its value names.
#include "MenuControlScenes.h"
#include "DataSet.h"
#include "DataSetFixture.h"

#include "app/scene/VoskNiScene.h"
#include "engine/scene/NiNode.h"
#include "foundation/VoskIniFileSystem.h"
#include "level/VoskGameLevelStateCreateObjects.h"
#include "menu/framework/MenuTestControls.h"
#include "menu/framework/VoskMenuFocusFollower.h"
#include "menu/framework/VoskMenuLevel.h"
#include "menu/framework/VoskMenuMouse.h"
#include "menu/framework/VoskMenuWindow.h"
#include "menu/framework/controls/VoskMenuControlProgress.h"
#include "menu/framework/controls/VoskMenuControlSlider.h"
#include "menu/framework/controls/VoskMenuControlState.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Puts a fixture scene into a level, changes a value, presses an action or moves the focus, then
// runs frames and checks where the control's node or the marker stands. Open must come before
// Control and Frames, as it fills the level, the fields and, through the window type, the window
// pointer. The mouse test differs: it makes the level itself and loads the scene into that level's
// mouse level.
class MenuControlScenesTest : public DemoDataSetTest {
protected:
    void TearDown() override
    {
        // The registered window type holds raw pointers to the fields and to the window member, so
        // the level is released while both still exist.
        level.Release();
        fields.clear();
        CVoskIniFileSystem::PurgeUnused();
        DemoDataSetTest::TearDown();
    }
    // Loads the scene into level (a new menu level by default) and makes its
    // objects; the screen's fields are named.
    void Open(const char* file, const std::vector<const char*>& names, CVoskGameLevel* into = nullptr)
    {
        // Types and fields are set up only when there is no level yet. If a test has made its own,
        // this block is skipped and the names have no effect.
        if (level.IsNull()) {
            level = new CVoskMenuLevel;
            level->RegisterNodeTypes();
            auto* windowType = new menu_test::PlainWindowType;
            for (const char* name : names) {
                fields.push_back(std::make_unique<CVoskMenuControlField>(VoskString(name)));
                windowType->fields.push_back(fields.back().get());
            }
            // The window is not returned by Open; the type stores it through this pointer when
            // CreateAllNow makes it.
            windowType->made = &window;
            level->RegisterGameObjectType(windowType);
        }
        CVoskGameLevel* target = into ? into : level.Get();
        CVoskRCPtr<CVoskNiScene> scene(new CVoskNiScene);
        VoskString error;
        // A failure here leaves only Open, not the calling test, which therefore checks its own
        // pointers afterwards.
        ASSERT_TRUE(scene->Load((std::string("file:") + file).c_str(), error, false)) << error.GetChars();
        // The scene has to be in the target level before the creation state runs, since the
        // objects are made from its nodes.
        target->SetScene(scene.Get());
        CVoskRCPtr<CVoskGameLevelStateCreateObjects> creation(new CVoskGameLevelStateCreateObjects(target));
        creation->SetProcessAllChildren(true);
        creation->CreateAllNow(nullptr);
    }
    // The index follows the order of the names given to Open.
    template <class T>
    T* Control(std::size_t field) const
    {
        return fields[field]->GetControlAs<T>();
    }
    // The time is a member and runs on over several calls, so a test can look at an animation
    // halfway and then let it finish.
    void Frames(int count, float delta = 1.0f / 30.0f)
    {
        for (int i = 0; i < count; ++i) {
            time += delta;
            CVoskGameFrameContext context;
            // This is the menu level even when the scene was loaded into its mouse level.
            context.m_pkLevel = level.Get();
            context.m_fTime = time;
            context.m_fDelta = delta;
            level->Update(context);
        }
    }

    CVoskRCPtr<CVoskMenuLevel> level;
    std::vector<std::unique_ptr<CVoskMenuControlField>> fields;
    CVoskMenuWindow* window = nullptr;
    float time = 0.0f;
};

TEST_F(MenuControlScenesTest, ProgressItemsRiseAsTheyLight)
{
    Open(content::kMenuProgressFile,
         {"PrgFixture", "PrgItem0", "PrgItem1", "PrgItem2", "PrgItem3", "PrgItem4"});
    auto* bar = Control<CVoskMenuControlProgress>(0);
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->GetItemCount(), static_cast<std::uint32_t>(content::kProgressItems));
    Frames(2);
    // A value of 3 lights the items 0 to 2: item 2 has to stand at z = 0.3 and item 3 still at 0.
    bar->GetProgress().Set(3);
    Frames(12);
    for (std::size_t i = 0; i < 5; ++i) {
        // Field 0 is the bar itself, so item i is field 1 + i.
        const auto* item = Control<CVoskMenuControlProgressItem>(1 + i);
        EXPECT_NEAR(item->GetSceneNode()->GetTranslate().z, i < 3 ? 0.3f : 0.0f, 1e-4f) << i;
    }
}

TEST_F(MenuControlScenesTest, SliderThumbStandsAtItsPosition)
{
    Open(content::kMenuSliderFile, {"SldFixture"});
    auto* slider = Control<CVoskMenuControlSlider>(0);
    ASSERT_NE(slider, nullptr);
    NiNode* thumb = slider->GetThumb().GetRequested();
    ASSERT_NE(thumb, nullptr);
    // One frame is run before the thumb is compared with its start, position 0.
    Frames(1);
    EXPECT_NEAR(thumb->GetTranslate().x, content::kThumbStartX, 1e-4f);
    // Both presses come before any frame, yet the thumb passes through position 1: the movements
    // play one after the other. After 8 frames, about 0.27 s, the second is running, and after 18,
    // or 0.6 s, both are done.
    slider->OnActionPressed(CVoskMenuControl::ACTION_RIGHT, 0);
    slider->OnActionPressed(CVoskMenuControl::ACTION_RIGHT, 0);
    Frames(8); // the second movement under way: between positions 1 and 2
    EXPECT_GT(thumb->GetTranslate().x, content::kThumbStartX + content::kThumbStepX);
    EXPECT_LT(thumb->GetTranslate().x, content::kThumbStartX + 2 * content::kThumbStepX);
    Frames(10);
    EXPECT_EQ(slider->GetPosition().GetCommitted(), 2);
    EXPECT_NEAR(thumb->GetTranslate().x, content::kThumbStartX + 2 * content::kThumbStepX, 1e-4f);
}

TEST_F(MenuControlScenesTest, StateControlRisesThroughItsStates)
{
    Open(content::kMenuStateFile, {"StaFixture"});
    auto* state = Control<CVoskMenuControlState>(0);
    ASSERT_NE(state, nullptr);
    Frames(1);
    state->GetCurrentState().Set(2);
    Frames(10);
    // A third of a second in, the node has to be well off its start; the 15 further frames bring
    // it to the keyframe of state 2 at z = 1.
    EXPECT_GT(state->GetSceneNode()->GetTranslate().z, 0.2f);
    Frames(15);
    EXPECT_EQ(state->GetCurrentState().GetCommitted(), 2);
    EXPECT_NEAR(state->GetSceneNode()->GetTranslate().z, 1.0f, 1e-4f);
}

TEST_F(MenuControlScenesTest, FollowerMarkerTravelsWithTheFocus)
{
    Open(content::kMenuFollowerFile, {"BtnA", "BtnB", "BtnC"});
    ASSERT_NE(window, nullptr);
    window->FocusNextDown(); // no focus yet: the first control
    // The focus changes within the call, without a frame; the marker needs frames to follow it.
    ASSERT_EQ(window->GetFocus(), Control<CVoskMenuControl>(0));
    Frames(2);
    NiAVObject* marker = window->GetSceneNode()->FindByName("NulFollower");
    ASSERT_NE(marker, nullptr);
    EXPECT_NEAR(marker->GetTranslate().y, 0.0f, 1e-4f);
    // Two steps take the focus from BtnA over BtnB to BtnC, and the marker is checked only at the
    // last one, at y = -1.
    window->FocusNextDown();
    window->FocusNextDown();
    ASSERT_EQ(window->GetFocus(), Control<CVoskMenuControl>(2));
    Frames(30);
    EXPECT_NEAR(marker->GetTranslate().y, -1.0f, 1e-4f);
}

TEST_F(MenuControlScenesTest, MouseSceneRestsInTheMiddleWithoutAMouse)
{
    // Made before Open because the mouse level comes from it; Open then skips its own setup, which
    // is why no names are given.
    level = new CVoskMenuLevel;
    auto* mouseLevel = dynamic_cast<CVoskMenuMouseLevel*>(level->GetMouseLevel());
    ASSERT_NE(mouseLevel, nullptr);
    Open(content::kMenuMouseFile, {}, mouseLevel);
    CVoskGameFrameContext context;
    context.m_pkLevel = mouseLevel;
    // Initialize and Finalize are called by hand, after Open has made the scene's objects and with
    // the mouse level in the context; the mouse is fetched after both.
    mouseLevel->Initialize(context);
    mouseLevel->Finalize(context, false);
    CVoskMenuMouse* mouse = mouseLevel->GetMouse();
    ASSERT_NE(mouse, nullptr);
    EXPECT_EQ(mouse->GetCameras().GetCount(), 1u);
    Frames(3);
    // The node names do not match the scene's axes: the X node is checked along y and the Y node
    // along z, with 0 as the middle of each.
    EXPECT_NEAR(mouse->GetXAxisNode()->GetTranslate().y, 0.0f, 1e-4f);
    EXPECT_NEAR(mouse->GetYAxisNode()->GetTranslate().z, 0.0f, 1e-4f);
}

} // namespace
