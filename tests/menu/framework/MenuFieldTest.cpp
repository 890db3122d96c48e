// Control fields and forms: binding by name, typed access, the two-way link
// cleared by whichever dies first, and a whole window scene made by the
// level's creation of annotated nodes.
#include "level/VoskGameLevelStateCreateObjects.h"
#include "menu/framework/MenuTestSupport.h"
#include "menu/framework/VoskMenuControlField.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace menu_test;

class MenuFieldTest : public MenuFixture {};

TEST_F(MenuFieldTest, FieldsBindTheFirstOfTheirNameInAnyCase)
{
    CVoskMenuWindow* window = MakeWindow();
    CVoskMenuControlField upper(VoskString("LBLINFO"));
    CVoskMenuControlField twin(VoskString("lblinfo"));
    CVoskMenuControlField unbound(VoskString("LblNone"));
    for (CVoskMenuControlField* field : {&upper, &twin, &unbound})
        window->AddControlField(field);
    CVoskMenuControl* label = MakeControl("LblInfo", "", window, formType);
    EXPECT_EQ(upper.GetControl(), label);
    EXPECT_EQ(label->GetControlField(), &upper);
    EXPECT_EQ(twin.GetControl(), nullptr);
    EXPECT_EQ(unbound.GetControl(), nullptr);
    EXPECT_EQ(unbound.GetControlAs<CVoskMenuControl>(), nullptr);
    EXPECT_EQ(upper.GetControlType(), formType);
    EXPECT_EQ(upper.GetControlAs<CVoskMenuControlForm>(), label);
    EXPECT_EQ(upper.GetControlAs<CVoskMenuWindow>(), nullptr);
    EXPECT_EQ(FindControlField(window->GetControlFields(), "LBLNONE"), &unbound);
    EXPECT_EQ(FindControlField(window->GetControlFields(), "Lbl"), nullptr);
}

TEST_F(MenuFieldTest, WhicheverDiesFirstClearsTheOthersLink)
{
    CVoskMenuWindow* window = MakeWindow();
    auto field = std::make_unique<CVoskMenuControlField>(VoskString("Btn"));
    window->AddControlField(field.get());
    CVoskMenuControl* button = MakeControl("Btn", "", window);
    ASSERT_EQ(button->GetControlField(), field.get());
    field.reset(); // the screen goes, the control stays in the level
    EXPECT_EQ(button->GetControlField(), nullptr);
    EXPECT_TRUE(window->GetControlFields().IsEmpty());

    CVoskMenuControlField again(VoskString("Btn2"));
    window->AddControlField(&again);
    CVoskMenuControl* other = MakeControl("Btn2", "", window);
    EXPECT_EQ(again.GetControl(), other);
    CVoskObjectWithRefProp::Delete(other);
    EXPECT_EQ(again.GetControl(), nullptr);
    EXPECT_EQ(again.GetControlType(), nullptr);
    level->Update(Frame(level.Get(), 0.1f));

    // The window goes first: its fields stay usable and unlisted.
    CVoskObjectWithRefProp::Delete(window);
    EXPECT_EQ(again.GetWindow(), nullptr);
}

TEST_F(MenuFieldTest, AWindowSceneBecomesBoundControls)
{
    // Window > form > two buttons, the way a menu scene file lays them out.
    NiNode* windowNode = MakeTimedNode("ScrTest", level_test::Typed("AppWindow", "Name=WinTest\r\n"), root);
    NiNode* formNode =
        MakeTimedNode("FrmButtons", level_test::Typed("ControlForm", "Name=FrmButtons\r\n"), windowNode);
    MakeTimedNode("BtnA", level_test::Typed("ControlPlain", "Name=BtnA\r\n[Properties]\r\nVisible=0\r\n"),
                  formNode);
    MakeTimedNode("NodeB", level_test::Typed("ControlPlain", "Name=BtnB\r\n[Properties]\r\nVisible=1\r\n"),
                  formNode);

    // The screen names its fields before the scene's controls are made.
    CVoskMenuWindow* window = nullptr;
    CVoskMenuControlField form(VoskString("FrmButtons"));
    CVoskMenuControlField a(VoskString("BtnA"));
    CVoskMenuControlField b(VoskString("BtnB"));
    auto* type = new PlainWindowType;
    type->fields = {&form, &a, &b};
    type->made = &window;
    CVoskRCPtr<CVoskMenuLevel> menus(new CVoskMenuLevel);
    CVoskRCPtr<CVoskNiScene> scene(new CVoskNiScene);
    NiPointer<NiNode> sceneRoot(new NiNode);
    sceneRoot->AttachChild(windowNode);
    scene->SetRoot(sceneRoot);
    menus->SetScene(scene.Get());
    menus->RegisterGameObjectType(type);
    menus->RegisterGameObjectType(new PlainControlType);
    menus->RegisterGameObjectType(new CVoskMenuControlFormType);
    CVoskRCPtr<CVoskGameLevelStateCreateObjects> creation(new CVoskGameLevelStateCreateObjects(menus.Get()));
    creation->SetProcessAllChildren(true);
    creation->CreateAllNow(nullptr);

    ASSERT_NE(window, nullptr);
    EXPECT_STREQ(window->GetName().GetChars(), "WinTest");
    CVoskMenuControlForm* frame = form.GetControlAs<CVoskMenuControlForm>();
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(a.GetControl(), nullptr);
    ASSERT_NE(b.GetControl(), nullptr);
    EXPECT_EQ(a.GetControl()->GetParentControl(), frame);
    EXPECT_EQ(b.GetControl()->GetWindow(), window);
    EXPECT_EQ(frame->GetChildCount(), 2u);

    // Hiding the form at once culls the node above both buttons.
    frame->SetVisible(true);
    menus->SetImmediate(true);
    frame->SetVisible(false);
    EXPECT_TRUE(formNode->GetAppCulled());
    EXPECT_EQ(b.GetControl()->GetSceneNode()->GetParent(), formNode);
    frame->SetVisible(true);
    EXPECT_FALSE(formNode->GetAppCulled());
    EXPECT_TRUE(a.GetControl()->GetSceneNode()->GetAppCulled()); // its own Visible=0 stays
    menus->SetImmediate(false);

    // The level's frames run each control's animations through the tree.
    for (int i = 0; i < 3; ++i)
        menus->Update(level_test::Frame(menus.Get(), 0.1f * i, 0.1f));
    EXPECT_EQ(a.GetControl()->GetAnimationManager()->GetQueueCount(), 0u);
    creation.Release();
    menus.Release();
    EXPECT_EQ(a.GetControl(), nullptr);
}

} // namespace
