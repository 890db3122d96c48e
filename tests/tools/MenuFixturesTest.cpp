// The demo data set's menu fixture windows, loaded from their scene files and
// made into controls as a menu screen makes them: every state animation
// moves the scene node through its keyframes, a control without animations
// changes at once, and a control whose text names the external menu ini
// reads its settings from there.
#include "DataSet.h"
#include "DataSetFixture.h"
#include "MenuMaker.h"

#include "app/scene/VoskNiScene.h"
#include "engine/scene/NiNode.h"
#include "foundation/VoskIniFileSystem.h"
#include "level/VoskGameLevelStateCreateObjects.h"
#include "menu/framework/MenuTestControls.h"
#include "menu/framework/VoskMenuControlForm.h"
#include "menu/framework/VoskMenuLevel.h"
#include "menu/framework/VoskMenuWindow.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class MenuFixturesTest : public DemoDataSetTest {
protected:
    void SetUp() override { DemoDataSetTest::SetUp(); }
    void TearDown() override
    {
        level.Release();
        CVoskIniFileSystem::PurgeUnused();
        DemoDataSetTest::TearDown();
    }
    // Loads the scene into a new menu level and makes its controls; the
    // screen's one field is named after the control.
    CVoskMenuControlForm* Open(const char* file, const char* control)
    {
        level = new CVoskMenuLevel;
        CVoskRCPtr<CVoskNiScene> scene(new CVoskNiScene);
        VoskString error;
        EXPECT_TRUE(scene->Load((std::string("file:") + file).c_str(), error, false)) << error.GetChars();
        level->SetScene(scene.Get());
        auto* windowType = new menu_test::PlainWindowType;
        field.SetName(VoskString(control));
        windowType->fields.push_back(&field);
        level->RegisterGameObjectType(windowType);
        level->RegisterGameObjectType(new CVoskMenuControlFormType);
        CVoskRCPtr<CVoskGameLevelStateCreateObjects> creation(
            new CVoskGameLevelStateCreateObjects(level.Get()));
        creation->SetProcessAllChildren(true);
        creation->CreateAllNow(nullptr);
        return field.GetControlAs<CVoskMenuControlForm>();
    }
    void Frames(int count, float delta = 1.0f / 30.0f)
    {
        CVoskGameFrameContext context;
        context.m_pkLevel = level.Get();
        context.m_fDelta = delta;
        for (int i = 0; i < count; ++i)
            level->Update(context);
    }

    CVoskRCPtr<CVoskMenuLevel> level;
    CVoskMenuControlField field;
};

TEST_F(MenuFixturesTest, EveryStateAnimationMovesTheNode)
{
    CVoskMenuControlForm* control = Open(content::kMenuFixtureAllFile, "FrmAll");
    ASSERT_NE(control, nullptr);
    NiAVObject* node = control->GetSceneNode();
    EXPECT_TRUE(node->GetAppCulled());
    EXPECT_EQ(control->GetAnimationManager()->GetAnimationCount(), 9u);
    Frames(2);
    control->SetVisible(true); // slides in over frames 0..10, then rises to "Enabled"
    Frames(5);
    EXPECT_FALSE(node->GetAppCulled());
    EXPECT_LT(node->GetTranslate().x, -0.2f);
    EXPECT_GT(node->GetTranslate().x, -0.9f);
    Frames(8);
    EXPECT_TRUE(control->GetVisible().GetCommitted());
    EXPECT_NEAR(node->GetTranslate().x, 0.0f, 1e-4f);
    EXPECT_NEAR(node->GetTranslate().z, 0.2f, 1e-4f); // the Enabled idle's frames
    control->SetVisible(false);                       // slides out over 40..50, hidden when done
    Frames(5);
    EXPECT_FALSE(node->GetAppCulled());
    EXPECT_LT(node->GetTranslate().x, -0.2f);
    Frames(8);
    EXPECT_TRUE(node->GetAppCulled());
    EXPECT_FALSE(control->GetVisible().GetCommitted());
}

TEST_F(MenuFixturesTest, AControlWithoutAnimationsChangesAtOnce)
{
    CVoskMenuControlForm* control = Open(content::kMenuFixtureNoneFile, "FrmNone");
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->GetAnimationManager()->GetAnimationCount(), 0u);
    EXPECT_TRUE(control->GetSceneNode()->GetAppCulled());
    control->SetVisible(true);
    Frames(1);
    EXPECT_TRUE(control->GetVisible().GetCommitted());
    EXPECT_FALSE(control->GetSceneNode()->GetAppCulled());
}

TEST_F(MenuFixturesTest, TheExternalMenuIniHoldsTheSettings)
{
    CVoskMenuControlForm* control = Open(content::kMenuFixtureIniFile, "FrmIni");
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(control->GetVisible().GetCommitted());
    EXPECT_EQ(control->GetContextHelpId().GetCommitted(), 5); // not the node text's 1
    EXPECT_EQ(control->GetAnimationManager()->GetAnimationCount(), 2u);
    Frames(1);
    EXPECT_NEAR(control->GetSceneNode()->GetTranslate().z, 0.2f, 1e-4f); // its Enabled idle
}

} // namespace
