// The focus follower: the moves it queues as the window's focus changes,
// the order it plays them in, the focussed control's animation it rests on,
// and its window dying first or after it.
#include "menu/framework/MenuTestSupport.h"
#include "menu/framework/VoskMenuFocusFollower.h"
#include "menu/framework/controls/VoskMenuControlButton.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace menu_test;

// One range per place and per move, three frames each, ten apart.
const char* const kFollowerText = "[General]\r\nType=FocusFollower\r\n[Animations]\r\n"
                                  "BtnA=10,13\r\nBtnA_TO_BtnB=20,23\r\nBtnB=30,33\r\n"
                                  "BtnB_TO_BtnC=40,43\r\nBtnC=50,53\r\nbtnc_to_BTNC=60,63\r\n";

class MenuFocusFollowerTest : public MenuFixture {
protected:
    MenuFocusFollowerTest()
    {
        level->RegisterGameObjectType(buttonType);
        level->RegisterGameObjectType(followerType);
        auto* plain = static_cast<PlainWindowType*>(windowType);
        for (const char* name : {"BtnA", "BtnB", "BtnC"}) {
            fields.push_back(std::make_unique<CVoskMenuControlField>(VoskString(name)));
            plain->fields.push_back(fields.back().get());
        }
        window = MakeWindow("Win", "[Properties]\r\nVisible=1\r\n");
        for (const char* name : {"BtnA", "BtnB", "BtnC"})
            buttons.push_back(static_cast<CVoskMenuControlButton*>(
                MakeControl(name, "[Properties]\r\nVisible=1\r\n", window, buttonType)));
    }
    // A follower whose node sits under parent (the window's node by default).
    CVoskMenuFocusFollower* Follower(NiNode* parent = nullptr)
    {
        node = MakeTimedNode("NulFollower", kFollowerText,
                             parent ? parent : static_cast<NiNode*>(window->GetSceneNode()));
        CVoskRCPtr<CVoskIniFile> ini(
            new CVoskIniFakeFile(VoskString("NulFollower"), VoskString(kFollowerText)));
        auto* follower = static_cast<CVoskMenuFocusFollower*>(
            followerType->CreateObject(node, ini.Get(), level.Get(), nullptr));
        // The ini reader takes no key that begins with '_': the first focus's
        // move is added by hand.
        follower->GetAnimationManager()->AddAnimation(
            new CVoskMenuAnimation(VoskString("_TO_BtnA"), 0, 3, 0.0f));
        return follower;
    }
    // The first frame of each range the node was set to, in order (one
    // entry per restart of a range).
    std::vector<int> StartsSeen() const
    {
        std::vector<int> starts;
        float previous = -1.0f;
        for (float time : node->times) {
            const int frame = static_cast<int>(time * 30.0f + 0.5f);
            if (frame % 10 == 0 && (starts.empty() || time < previous || frame != starts.back()))
                starts.push_back(frame);
            previous = time;
        }
        return starts;
    }

    CVoskMenuControlType* buttonType = new CVoskMenuControlButtonType;
    CVoskMenuFocusFollowerType* followerType = new CVoskMenuFocusFollowerType;
    std::vector<std::unique_ptr<CVoskMenuControlField>> fields;
    std::vector<CVoskMenuControlButton*> buttons;
    CVoskMenuWindow* window = nullptr;
    TimedNode* node = nullptr;
};

TEST_F(MenuFocusFollowerTest, MovesWithinOneAnimationPlayInOrderThenTheFocusLoops)
{
    CVoskMenuFocusFollower* follower = Follower();
    EXPECT_STREQ(follower->GetName().GetChars(), "FocusFollower0");
    Step(follower, 0.01f); // binds; nothing focussed yet
    ASSERT_EQ(follower->GetWindow(), window);
    EXPECT_EQ(follower->GetParent(), window);

    buttons[0]->SetFocus(true);
    ASSERT_EQ(follower->GetMoveCount(), 1u);
    EXPECT_STREQ(follower->GetMoveAt(0).GetChars(), "_TO_BtnA");
    Step(follower, 1.0f / 30.0f, 2); // _TO_A begins
    buttons[1]->SetFocus(true);
    buttons[2]->SetFocus(true);
    EXPECT_EQ(follower->GetMoveCount(), 2u);
    Step(follower, 1.0f / 30.0f, 24);
    // _TO_A, A_TO_B, B_TO_C, then C restarted each time it ends.
    const std::vector<int> starts = StartsSeen();
    ASSERT_GE(starts.size(), 5u);
    EXPECT_EQ(std::vector<int>(starts.begin(), starts.begin() + 5), (std::vector<int>{0, 20, 40, 50, 50}));
    EXPECT_STREQ(follower->GetAnimationName().GetChars(), "BtnC");
}

TEST_F(MenuFocusFollowerTest, NamesDifferingInCaseAreAMoveFoundIgnoringCase)
{
    buttons[2]->SetFocus(true);
    CVoskMenuFocusFollower* follower = Follower();
    Step(follower, 0.01f);
    EXPECT_STREQ(follower->GetFocusName().GetChars(), "BtnC"); // taken at binding, no move
    EXPECT_EQ(follower->GetMoveCount(), 0u);

    // A control of the same name but for case, outside the screen's fields.
    auto* upper = static_cast<CVoskMenuControlButton*>(
        MakeControl("BTNC", "[Properties]\r\nVisible=1\r\n", window, buttonType));
    fields[2]->Bind(buttons[2]);
    upper->SetFocus(true);
    ASSERT_EQ(follower->GetMoveCount(), 1u);
    EXPECT_STREQ(follower->GetMoveAt(0).GetChars(), "BtnC_TO_BTNC");
    Step(follower, 1.0f / 30.0f, 16);
    // C, the move (its range named in other letters), then the new name's
    // range, which is C's again as names are found ignoring case.
    const std::vector<int> starts = StartsSeen();
    ASSERT_GE(starts.size(), 3u);
    EXPECT_EQ(std::vector<int>(starts.begin(), starts.begin() + 3), (std::vector<int>{50, 60, 50}));
}

TEST_F(MenuFocusFollowerTest, MovesWithoutAnimationDrainOnePerFrame)
{
    CVoskMenuFocusFollower* follower = Follower();
    Step(follower, 0.01f);
    buttons[1]->SetFocus(true); // "_TO_BtnB": the scene has no such range
    buttons[2]->SetFocus(true); // "BtnB_TO_BtnC"
    Step(follower, 0.01f);
    EXPECT_EQ(follower->GetMoveCount(), 1u);
    EXPECT_STREQ(follower->GetAnimationName().GetChars(), "_TO_BtnB");
    Step(follower, 0.01f); // finished at once: the next move is up
    EXPECT_EQ(follower->GetMoveCount(), 0u);
    EXPECT_STREQ(follower->GetAnimationName().GetChars(), "BtnB_TO_BtnC");
    EXPECT_EQ(node->times, std::vector<float>{0.0f}); // the missing move set the marker to time 0
}

TEST_F(MenuFocusFollowerTest, OutsideAWindowNothingIsQueued)
{
    CVoskMenuFocusFollower* follower = Follower(root.Get());
    Step(follower, 0.01f);
    EXPECT_TRUE(follower->IsBound());
    EXPECT_EQ(follower->GetWindow(), nullptr);
    buttons[0]->SetFocus(true);
    EXPECT_EQ(follower->GetMoveCount(), 0u);
}

TEST_F(MenuFocusFollowerTest, EitherTheWindowOrTheFollowerMayDieFirst)
{
    CVoskMenuFocusFollower* follower = Follower();
    Step(follower, 0.01f);
    CVoskGameObjectWeak handle(follower);
    level->RemoveGameObject(follower);
    EXPECT_EQ(handle.Get(), nullptr);
    buttons[0]->SetFocus(true); // the window's event finds no follower

    CVoskMenuFocusFollower* second = Follower();
    Step(second, 0.01f);
    ASSERT_EQ(second->GetWindow(), window);
    level->RemoveGameObject(window);
    window = nullptr;
    EXPECT_EQ(second->GetWindow(), nullptr);
    Step(second, 0.01f);
}

} // namespace
