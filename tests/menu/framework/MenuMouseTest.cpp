// The menu mouse: the axis nodes follow the first mouse's position as the
// scripted input layer moves it, the cursor animations play in the order
// they were queued, and the cursor scene's camera lets its scene go when the
// menus end.
#include "menu/framework/MenuTestSupport.h"
#include "menu/framework/VoskMenuMouse.h"

#include "app/input/AppActionHandler.h"
#include "app/input/VoskInputManager.h"
#include "engine/render/NiCamera.h"
#include "platform/input/InputScript.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace menu_test;

const char* const kMouseText =
    "[General]\r\nType=Mouse\r\n[Properties]\r\nCursor=Busy\r\nCursorNode=NulCursor\r\n"
    "XAxis=NulX\r\nYAxis=NulY\r\n[Animations]\r\nDefault=0,5\r\nBusy=30,35\r\n";

class MenuMouseTest : public ::testing::Test {
protected:
    MenuMouseTest() : menus(new CVoskMenuLevel)
    {
        mouseLevel = dynamic_cast<CVoskMenuMouseLevel*>(menus->GetMouseLevel());
        sceneRoot = new NiNode;
        sceneRoot->SetName("Cursor Root");
        mouseNode = MakeTimedNode("NulMouse", kMouseText, sceneRoot);
        cursor = MakeTimedNode("NulCursor", "", mouseNode);
        xAxis = MakeTimedNode("NulX", "", mouseNode);
        yAxis = MakeTimedNode("NulY", "", mouseNode);
        mouseNode->AttachChild(new NiCamera);
    }
    ~MenuMouseTest() override
    {
        SetInputManager(nullptr);
        input.Shutdown();
        InputLayerUseScript(nullptr);
    }

    // The cursor scene made into the mouse level's objects, the level
    // initialised and finalised as the menu start-up leaves it.
    CVoskMenuMouse* Load()
    {
        if (!mouseLevel)
            return nullptr;
        mouseLevel->GetScene()->SetRoot(sceneRoot);
        CVoskRCPtr<CVoskGameLevelStateCreateObjects> creation(
            new CVoskGameLevelStateCreateObjects(mouseLevel));
        creation->SetProcessAllChildren(true);
        creation->CreateAllNow(nullptr);
        const CVoskGameFrameContext context = Frame(mouseLevel, 0.0f);
        mouseLevel->Initialize(context);
        mouseLevel->Finalize(context, false);
        return mouseLevel->GetMouse();
    }
    // A scripted mouse as the application's first mouse device.
    CInputScript::Device& AttachMouse()
    {
        InputLayerUseScript(&script);
        CInputScript::Device& device = script.AddMouse();
        input.Initialize(nullptr, &window);
        SetInputManager(&input);
        return device;
    }
    // One frame of the menus: input first, then the menu level (which
    // updates the mouse level after its own objects).
    void MenuFrame(float delta = 1.0f / 30.0f)
    {
        time += delta;
        if (input.IsInitialized())
            input.Update(time);
        menus->Update(level_test::Frame(menus.Get(), time, delta));
    }

    CInputScript script;
    CVoskInputManager input;
    int window = 0;
    float time = 0.0f;
    CVoskRCPtr<CVoskMenuLevel> menus;
    CVoskMenuMouseLevel* mouseLevel = nullptr;
    NiPointer<NiNode> sceneRoot;
    TimedNode* mouseNode = nullptr;
    TimedNode* cursor = nullptr;
    TimedNode* xAxis = nullptr;
    TimedNode* yAxis = nullptr;
};

TEST_F(MenuMouseTest, AxisNodesFollowTheMousePosition)
{
    CInputScript::Device& device = AttachMouse();
    CVoskMenuMouse* mouse = Load();
    ASSERT_NE(mouse, nullptr);
    EXPECT_EQ(mouse->GetXAxisNode(), xAxis);
    struct Case {
        long dx, dy; // movement read in the frame (down is positive)
        float x, y;  // the position it leaves
        float time;  // both axis nodes' time
    };
    // Left and up to the edge, then right and down past the other one.
    for (const Case& c :
         {Case{-2000, -2000, -1.0f, 1.0f, 0.0f}, Case{4000, 4000, 1.0f, -1.0f, 1.0f / 30.0f}}) {
        device.kMouse.lX = c.dx;
        device.kMouse.lY = c.dy;
        MenuFrame();
        EXPECT_FLOAT_EQ(mouse->GetX(), c.x);
        EXPECT_FLOAT_EQ(mouse->GetY(), c.y);
        EXPECT_NEAR(xAxis->Last(), c.time, 1e-6f);
        EXPECT_NEAR(yAxis->Last(), c.time, 1e-6f);
    }
}

TEST_F(MenuMouseTest, WithoutAMouseTheAxesRestInTheMiddle)
{
    CVoskMenuMouse* mouse = Load();
    ASSERT_NE(mouse, nullptr);
    MenuFrame();
    EXPECT_NEAR(xAxis->Last(), 1.0f / 60.0f, 1e-6f);
    EXPECT_NEAR(yAxis->Last(), 1.0f / 60.0f, 1e-6f);
}

TEST_F(MenuMouseTest, NothingMovesBeforeTheCursorSceneIsLoaded)
{
    MenuFrame();
    EXPECT_TRUE(xAxis->times.empty());
}

TEST_F(MenuMouseTest, ACursorMovesInThenGivesWayToTheDefault)
{
    CVoskMenuMouse* mouse = Load();
    ASSERT_NE(mouse, nullptr);
    EXPECT_STREQ(mouse->GetCursorName().GetChars(), "Busy");
    // The ini reader takes no key that begins with '_': the move from no
    // cursor is added by hand.
    mouse->GetAnimationManager()->AddAnimation(new CVoskMenuAnimation(VoskString("_TO_Busy"), 20, 23, 0.0f));
    for (int i = 0; i < 8; ++i)
        MenuFrame();
    // _TO_Busy from frame 20 (a frame on after the first update) to its end,
    // then the looping Default; Busy starts and yields to it within one
    // frame, so the node is never left on it.
    ASSERT_FALSE(cursor->times.empty());
    EXPECT_NEAR(cursor->times.front(), 21.0f / 30.0f, 1e-6f);
    const CVoskMenuAnimation* now = mouse->GetAnimationManager()->GetCurrentAnimation();
    ASSERT_NE(now, nullptr);
    EXPECT_STREQ(now->GetName().GetChars(), "Default");
    EXPECT_LE(cursor->Last(), 5.0f / 30.0f + 1e-6f);
    int busyFrames = 0;
    for (float t : cursor->times)
        busyFrames += t > 29.0f / 30.0f && t < 36.0f / 30.0f;
    EXPECT_EQ(busyFrames, 0);

    // A new cursor plays the move from the old one.
    mouse->SetCursor(VoskString("Default"));
    EXPECT_EQ(mouse->GetAnimationManager()->GetQueueCount(), 2u);
}

TEST_F(MenuMouseTest, TheCursorScenesCameraLetsItGoWithTheMenus)
{
    const unsigned before = NiRefObject::GetTotalObjectCount();
    CVoskMenuMouse* mouse = Load();
    ASSERT_NE(mouse, nullptr);
    ASSERT_EQ(mouse->GetCameras().GetCount(), 1u);
    MenuFrame();
    menus->UpdatePasses(level_test::Frame(menus.Get(), time, 0.0f), 0);
    cursor = xAxis = yAxis = mouseNode = nullptr;
    sceneRoot = nullptr;
    menus.Release();
    EXPECT_LT(NiRefObject::GetTotalObjectCount(), before);
}

} // namespace
