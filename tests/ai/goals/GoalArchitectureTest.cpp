// The goal switch: the best weighted goal drives, ties keep the earlier goal,
// a goal refusing replacement keeps control, and a rebuilt goal list starts
// with a fresh switch.
#include "../AITestSupport.h"

#include "ai/goals/AIGoal.h"
#include "ai/goals/AIVehicleDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Runs the goal manager on goals with scripted scores and checks which goal it holds and in what
// order it calls them. The goals of one test write to a shared log, so calls to different goals
// can be compared as a single list. Changing a goal's fields between two calls of Run plays the
// part of a new situation in the next frame. The last test goes through a driver instead, whose
// goals come from AI.ini in CreateGoalManager and run in UpdateRacing.
struct GoalLog {
    std::vector<std::string> lines;
};

// Score and replaceability are plain fields, so a test can alter them between frames. The log is
// held by reference and must outlive the goal, so the tests declare it ahead of the manager.
class ScriptedGoal : public CAIGoal {
public:
    ScriptedGoal(const char* name, float weight, float desirability, GoalLog& log)
        : CAIGoal(weight), name(name), desirability(desirability), log(log)
    {
    }
    // Gives the raw score without the weight, which is applied by the caller: the tie of 0.5 * 1
    // and 0.25 * 2 below depends on that.
    float GetDesirability(const CVoskGameFrameContext&) override { return desirability; }
    // Neither this nor Deactivate touches m_bActive, so the flags checked in the switch test have
    // to be set by whoever calls them.
    void Activate(const CVoskGameFrameContext&) override { log.lines.push_back("activate " + name); }
    void Deactivate(const CVoskGameFrameContext&) override { log.lines.push_back("deactivate " + name); }
    void Process(const CVoskGameFrameContext&) override { log.lines.push_back("process " + name); }
    // Asked of the goal in control; the answer here is the same whichever goal wants to take over.
    bool CanBeReplacedBy(const CAIGoal*) const override { return replaceable; }

    std::string name;
    float desirability;
    bool replaceable = true;
    GoalLog& log;
};

TEST(GoalArchitectureTest, BestWeightedGoalWinsAndTiesKeepTheEarlierGoal)
{
    // The products of the first case are exact in binary, so it is a true tie. In the second a
    // goal must be chosen although no score is above 0. NAN compares false with every number, so
    // it cannot win a greater-than test.
    struct Case {
        float d0, w0, d1, w1;
        const char* winner;
    } cases[] = {
        {0.5f, 1.0f, 0.25f, 2.0f, "a"}, // equal products: the earlier one
        {0.0f, 1.0f, 0.0f, 1.0f, "a"},  // all score 0: the first
        {0.1f, 1.0f, 0.3f, 1.0f, "b"},  // strictly greater wins
        {0.2f, 1.0f, NAN, 1.0f, "a"},   // a score that is not a number replaces nothing
    };
    for (const Case& c : cases) {
        GoalLog log;
        CAIGoalManager manager;
        auto* composite = new CAIGoalComposite;
        composite->Add(new ScriptedGoal("a", c.w0, c.d0, log));
        composite->Add(new ScriptedGoal("b", c.w1, c.d1, log));
        manager.SetComposite(composite);
        CVoskGameFrameContext context;
        // Several frames are needed to tell one activation from one per frame; the first frame
        // both activates and processes.
        for (int frame = 0; frame < 3; ++frame)
            manager.Run(context);
        ASSERT_NE(manager.m_pkCurrent, nullptr);
        EXPECT_EQ(static_cast<ScriptedGoal*>(manager.m_pkCurrent)->name, c.winner) << c.d0 << " " << c.d1;
        const std::vector<std::string> expected = {
            std::string("activate ") + c.winner, std::string("process ") + c.winner,
            std::string("process ") + c.winner, std::string("process ") + c.winner};
        EXPECT_EQ(log.lines, expected) << "no switch while the best goal is the current one";
    }
}

TEST(GoalArchitectureTest, SwitchDeactivatesTheOldGoalAndARefusingGoalKeepsControl)
{
    GoalLog log;
    CAIGoalManager manager;
    auto* composite = new CAIGoalComposite;
    auto* a = new ScriptedGoal("a", 1.0f, 0.5f, log);
    auto* b = new ScriptedGoal("b", 1.0f, 0.1f, log);
    composite->Add(a);
    composite->Add(b);
    manager.SetComposite(composite);
    CVoskGameFrameContext context;
    manager.Run(context);
    // b now scores 0.9 against 0.5, so the next frame deactivates a, then activates b and
    // processes it without waiting a frame.
    b->desirability = 0.9f;
    manager.Run(context);
    EXPECT_EQ(manager.m_pkCurrent, b);
    EXPECT_FALSE(a->m_bActive);
    EXPECT_TRUE(b->m_bActive);
    // a's 2.0 beats b's 0.9, but b declines. The frame still processes b, which is the second
    // "process b" in the expected list.
    b->replaceable = false;
    a->desirability = 2.0f;
    manager.Run(context);
    EXPECT_EQ(manager.m_pkCurrent, b) << "refuses to be replaced";
    const std::vector<std::string> expected = {"activate a", "process a", "deactivate a",
                                               "activate b", "process b", "process b"};
    EXPECT_EQ(log.lines, expected);
}

TEST(GoalArchitectureTest, EmptyCompositeLeavesEverythingAsItIs)
{
    CAIGoalManager manager;
    CVoskGameFrameContext context;
    // This run has no composite at all and the next an empty one; both must return without a goal
    // to call.
    manager.Run(context);
    manager.SetComposite(new CAIGoalComposite);
    manager.Run(context);
    EXPECT_EQ(manager.m_pkCurrent, nullptr);
    EXPECT_EQ(manager.Decide(context), nullptr);
}

class GoalListTest : public ai_test::AIFilesTest {};

// A driver whose goal list names a goal without class keeps its controls; a
// reload between frames rebuilds the list and the next frame switches afresh.
TEST_F(GoalListTest, ReloadStartsWithAFreshSwitchAndEmptyListsKeepTheControls)
{
    Ini("AI.ini", "[Goals]\nCount=2\n0=Bash, 2.5\n1=Nothing, 1.0\n");
    auto* driver = new CAIVehicleDriver(VoskString("ai"), nullptr);
    AddCar(driver);
    driver->CreateGoalManager();
    EXPECT_TRUE(driver->GetGoalManager().IsEmpty()) << "no class for either name";
    // Values other than zero, so that clearing the controls would show as well as steering them.
    Controls(driver).m_fThrottle = 0.7f;
    Controls(driver).m_fSteering = -0.3f;
    driver->UpdateRacing(Context(0.1f));
    EXPECT_FLOAT_EQ(Controls(driver).m_fThrottle, 0.7f);
    EXPECT_FLOAT_EQ(Controls(driver).m_fSteering, -0.3f);

    Ini("AI.ini", "[Goals]\nCount=2\n0=Drive, 1.0\n1=Drive, 1.0\n");
    // Drops the copy of AI.ini kept in memory since the first driver read it, so that the second
    // driver gets the new list.
    CVoskIniFileSystem::CloseFile("data/ini/AI.ini");
    auto* twice = new CAIVehicleDriver(VoskString("twice"), nullptr);
    AddCar(twice, "twice");
    twice->CreateGoalManager();
    twice->UpdateRacing(Context(0.2f));
    // Two equal Drive entries score alike, so the tie rule settles on index 0.
    CAIGoal* first = twice->GetGoalManager().m_pkCurrent;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, twice->GetGoalManager().GetComposite()->GetAt(0));
    // The old composite with the current goal goes; nothing points into it.
    twice->CreateGoalManager();
    EXPECT_EQ(twice->GetGoalManager().m_pkCurrent, nullptr);
    // The result is compared with the new list and not with first, which may point to freed memory
    // by now and whose address a new goal could be given again.
    twice->UpdateRacing(Context(0.3f));
    EXPECT_EQ(twice->GetGoalManager().m_pkCurrent, twice->GetGoalManager().GetComposite()->GetAt(0));
    EXPECT_TRUE(twice->GetGoalManager().m_pkCurrent->m_bActive);
}

} // namespace
