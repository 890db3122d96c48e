// Level-side game states: sub-state links, input bubbling from the deepest
// state, and the application state that hosts one.
#include "level/AppStateWrappingGameState.h"
#include "level/VoskGameState.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Shared by every LoggingState and not reset between tests, so each test clears it first. States
// also log from their destructors: when the first test ends, its remaining states append "gone"
// lines that would otherwise show up in the next test.
std::vector<std::string> g_log;

// Logs each call under its own name, so the order of entries shows the order in which states were
// reached.
class LoggingState : public CVoskGameState {
public:
    LoggingState(const char* name, bool consumeKeys)
        : CVoskGameState(0, nullptr), m_name(name), m_bConsume(consumeKeys)
    {
    }
    ~LoggingState() override { g_log.push_back(m_name + " gone"); }
    void Update(const CVoskGameFrameContext&) override
    {
        g_log.push_back(m_name + " update");
        // The second update ends the state. The wrapper test relies on this to see one unfinished
        // and one finished update.
        if (++m_updates == 2)
            SetFinished(true);
    }
    bool OnKeyPressed(CVoskInputDevice*, CVoskInputProperty*, const CVoskGameFrameContext&) override
    {
        g_log.push_back(m_name + " key");
        return m_bConsume;
    }
    bool OnActionPressed(CVoskBindedAction*, const CVoskGameFrameContext&) override
    {
        g_log.push_back(m_name + " action");
        // Never consumes, so an action can travel all the way up to the root.
        return false;
    }
    std::string m_name;
    bool m_bConsume;
    int m_updates = 0;
};

TEST(GameStateTest, EventsBubbleFromTheDeepestStateUntilConsumed)
{
    g_log.clear();
    CVoskGameFrameContext context;
    // Only the root is held here. The sub-states are kept alive by the links that SetState makes,
    // and the raw pointers are good only while those links last.
    CVoskRCPtr<LoggingState> root = new LoggingState("root", true);
    LoggingState* middle = new LoggingState("middle", false);
    LoggingState* leaf = new LoggingState("leaf", false);
    root->SetState(1, middle);
    middle->SetState(2, leaf);
    EXPECT_EQ(leaf->GetParent(), middle);
    EXPECT_EQ(root->GetStateNumber(), 1);

    EXPECT_TRUE(CVoskGameState::DispatchKeyPressed(root.Get(), nullptr, nullptr, context));
    EXPECT_EQ(g_log, (std::vector<std::string>{"leaf key", "middle key", "root key"}));

    // The stop flag ends the bubbling of device events, not of actions.
    g_log.clear();
    // The leaf still returns false, yet the root, which would have consumed the key, is not
    // reached, so the key dispatch reports false.
    leaf->SetFlags(CVoskGameState::FLAG_STOP_BUBBLING);
    EXPECT_FALSE(CVoskGameState::DispatchKeyPressed(root.Get(), nullptr, nullptr, context));
    EXPECT_FALSE(CVoskGameState::DispatchActionPressed(root.Get(), nullptr, context));
    EXPECT_EQ(g_log, (std::vector<std::string>{"leaf key", "leaf action", "middle action", "root action"}));

    // Replacing a sub-state cuts the old one's parent link.
    g_log.clear();
    // This second reference keeps the leaf alive once its link is cut. Without it SetState would
    // destroy the leaf and GetParent would read a dead object.
    CVoskRCPtr<LoggingState> keep(leaf);
    middle->SetState(3, nullptr);
    EXPECT_EQ(leaf->GetParent(), nullptr);
    EXPECT_EQ(middle->GetSubState(), nullptr);
    EXPECT_TRUE(g_log.empty());
    keep = nullptr;
    EXPECT_EQ(g_log, (std::vector<std::string>{"leaf gone"}));
}

TEST(GameStateTest, WrappingStateFinishesWithItsGameState)
{
    g_log.clear();
    CVoskRCPtr<LoggingState> game = new LoggingState("game", false);
    CVoskRCPtr<CAppStateWrappingGameState> wrap = new CAppStateWrappingGameState(5, game.Get());
    EXPECT_STREQ(wrap->GetName().GetChars(), "AppStateWrappingVoskGameState");
    EXPECT_EQ(wrap->GetId(), 5u);
    wrap->Start();
    EXPECT_NE(wrap->GetActionHandler(), nullptr);
    wrap->PreUpdate(); // no input manager: nothing to forward
    wrap->Update();
    EXPECT_FALSE(wrap->IsFinished());
    wrap->Update();
    EXPECT_TRUE(wrap->IsFinished());
    wrap->Update(); // a finished state is not called again
    EXPECT_EQ(g_log, (std::vector<std::string>{"game update", "game update"}));
    wrap->Stop();
    EXPECT_EQ(wrap->GetActionHandler(), nullptr);
}

} // namespace
