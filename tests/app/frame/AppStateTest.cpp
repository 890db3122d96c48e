// Application states: the frame protocol down the tree, starting and stopping,
// counted references across self-replacement, and the five-phase machine.
#include "app/frame/AppState.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Log = std::vector<std::string>;

// A state that writes each hook call to a shared log, so that a test can compare the whole order
// of calls at once. The log is held by reference and is written to even from the destructor, so it
// must outlive the state; the tests declare it first for that reason.
class TraceState : public CAppState {
public:
    TraceState(Log& log, const char* name, std::uint32_t id = 0) : CAppState(VoskString(name), id), m_log(log)
    {
    }
    // Logged before the base destructor runs, so lines caused by the base's own clean-up, such as
    // the stops of sub-states, come after this one.
    ~TraceState() override { m_log.push_back(Name() + ".dtor"); }

    void OnStart() override
    {
        m_log.push_back(Name() + ".start");
        if (m_onStart)
            m_onStart(*this);
    }
    void OnStop() override { m_log.push_back(Name() + ".stop"); }
    void DoUpdate() override
    {
        m_log.push_back(Name() + ".update");
        // The callback may make the owner replace this very state. The base call below still uses
        // the object, so whoever calls the update has to hold a reference until it returns.
        if (m_onUpdate)
            m_onUpdate(*this);
        CAppState::DoUpdate();
    }
    void DoRender(std::uint32_t pass) override
    {
        m_log.push_back(Name() + ".render" + std::to_string(pass));
        CAppState::DoRender(pass);
    }

    std::string Name() const { return GetName().GetChars(); }

    Log& m_log;
    std::function<void(TraceState&)> m_onStart;
    std::function<void(TraceState&)> m_onUpdate;
};

// The handler's counterpart to TraceState. ProcessInput logs both its entry and its exit, so a
// swap or a destructor that falls inside the call shows up between the two lines.
class TraceHandler : public CAppActionHandler {
public:
    TraceHandler(Log& log, const char* name) : m_log(log), m_name(name) {}
    ~TraceHandler() override { m_log.push_back(m_name + ".dtor"); }
    void Activate() override { m_log.push_back(m_name + ".activate"); }
    void Deactivate() override { m_log.push_back(m_name + ".deactivate"); }
    void ProcessInput() override
    {
        m_log.push_back(m_name + ".input");
        // The callback may remove this handler from its state. The line after it still reads m_log
        // and m_name, which would be freed memory if the state did not hold the handler during the
        // call.
        if (m_onInput)
            m_onInput();
        m_log.push_back(m_name + ".input-end");
    }
    void PostProcessInput() override { m_log.push_back(m_name + ".post"); }

    Log& m_log;
    std::string m_name;
    std::function<void()> m_onInput;
};

// Drops each line that contains the part anywhere and keeps the order of the rest. "input-end"
// removes "hr.input-end" but leaves "hr.input".
Log Without(const Log& log, const std::string& part)
{
    Log out;
    for (const std::string& line : log)
        if (line.find(part) == std::string::npos)
            out.push_back(line);
    return out;
}

TEST(AppStateTest, FrameCallsRunDownTheTreeOutermostFirst)
{
    Log log;
    CVoskRCPtr<TraceState> root = new TraceState(log, "root");
    CVoskRCPtr<TraceState> a = new TraceState(log, "a");
    CVoskRCPtr<TraceState> b = new TraceState(log, "b");
    root->Start();
    root->SetSubState(a.Get());
    a->SetSubState(b.Get());
    // The state ends up as the handler's only owner, so the test keeps no pointer to it.
    root->SetActionHandler(new TraceHandler(log, "hr"));
    a->SetActionHandler(new TraceHandler(log, "ha"));
    b->SetActionHandler(new TraceHandler(log, "hb"));
    // Start and activate lines are dropped here, so the comparisons below hold frame calls only.
    log.clear();

    root->PreUpdate();
    root->Update();
    root->PostUpdate();
    root->Render(0);
    root->Render(1);
    EXPECT_EQ(
        Without(log, "input-end"),
        (Log{"hr.input", "ha.input", "hb.input", "root.update", "a.update", "b.update", "hr.post", "ha.post",
             "hb.post", "root.render0", "a.render0", "b.render0", "root.render1", "a.render1", "b.render1"}));

    // A finished state is skipped, and so is everything below it.
    log.clear();
    // Only a is marked. b is not finished itself, but it is reached through a and so gets no call
    // either.
    a->SetFinished(true);
    root->PreUpdate();
    root->Update();
    root->PostUpdate();
    root->Render(0);
    EXPECT_EQ(Without(log, "input-end"), (Log{"hr.input", "root.update", "hr.post", "root.render0"}));
    root->Stop();
}

TEST(AppStateTest, StopRunsHooksDeepestFirstAndLeavesEveryStateFinished)
{
    Log log;
    CVoskRCPtr<TraceState> root = new TraceState(log, "root");
    CVoskRCPtr<TraceState> a = new TraceState(log, "a");
    CVoskRCPtr<TraceState> b = new TraceState(log, "b");
    CVoskRCPtr<TraceState> c = new TraceState(log, "c");
    root->SetSubState(a.Get());
    a->SetSubState(b.Get());
    b->SetSubState(c.Get());
    log.clear();

    // The root was never started, yet Stop runs its hook all the same.
    root->Stop();
    EXPECT_EQ(log, (Log{"c.stop", "b.stop", "a.stop", "root.stop"}));
    // The local references keep the detached states alive, so they can still be asked here.
    for (TraceState* s : {root.Get(), a.Get(), b.Get(), c.Get()}) {
        EXPECT_TRUE(s->IsFinished()) << s->Name();
        EXPECT_EQ(s->GetSubState(), nullptr) << s->Name();
    }
    EXPECT_EQ(a->GetRefCount(), 1); // the owners' references are gone
}

TEST(AppStateTest, SetSubStateStopsTheOldStateBeforeStartingTheNewOne)
{
    Log log;
    CVoskRCPtr<TraceState> root = new TraceState(log, "root");
    root->SetSubState(new TraceState(log, "old"));
    EXPECT_FALSE(root->GetSubState()->IsFinished());
    root->SetSubState(new TraceState(log, "new"));
    // The new state is constructed before the call, as its argument, but it starts only once the
    // old one has been stopped and freed. The destructor comes at once because the root held the
    // only reference.
    EXPECT_EQ(log, (Log{"old.start", "old.stop", "old.dtor", "new.start"}));
    root->SetSubState(nullptr);
    EXPECT_EQ(log.back(), "new.dtor");
}

TEST(AppStateTest, InstallingTheCurrentStateAgainRestartsItInsteadOfFreeingIt)
{
    Log log;
    CVoskRCPtr<TraceState> root = new TraceState(log, "root");
    // A plain pointer that stays valid only while the root holds the state.
    TraceState* sub = new TraceState(log, "sub");
    root->SetSubState(sub); // the owner holds the only reference
    ASSERT_EQ(sub->GetRefCount(), 1);

    // Old and new are the same object with a count of 1. Dropping the old reference before taking
    // the new one would free it in between; the log shows a stop and a start but no destructor.
    root->SetSubState(root->GetSubState());
    EXPECT_EQ(log, (Log{"sub.start", "sub.stop", "sub.start"}));
    EXPECT_EQ(root->GetSubState(), sub);
    EXPECT_FALSE(sub->IsFinished());
    EXPECT_EQ(sub->GetRefCount(), 1);

    // A state that installs itself on its owner during its own update.
    log.clear();
    sub->m_onUpdate = [&](TraceState& self) { root->SetSubState(&self); };
    root->Update();
    // The restarted state gets no second update in the same frame, and the count is back at 1 once
    // the call has returned.
    EXPECT_EQ(log, (Log{"root.update", "sub.update", "sub.stop", "sub.start"}));
    EXPECT_EQ(root->GetSubState(), sub);
    EXPECT_EQ(sub->GetRefCount(), 1);
}

TEST(AppStateTest, AStateThatReplacesItselfSurvivesToTheEndOfItsCall)
{
    Log log;
    CVoskRCPtr<TraceState> root = new TraceState(log, "root");
    TraceState* first = new TraceState(log, "first");
    // This callback is stored inside the state it replaces. Freeing the state at once would
    // destroy the function and its captures while they run, so the destructor line must come after
    // "first still running". The second state is started but not updated in this frame.
    first->m_onUpdate = [&](TraceState&) {
        root->SetSubState(new TraceState(log, "second"));
        log.push_back("first still running");
    };
    root->SetSubState(first);
    log.clear();
    root->Update();
    EXPECT_EQ(log, (Log{"root.update", "first.update", "first.stop", "second.start", "first still running",
                        "first.dtor"}));
}

TEST(AppStateTest, HandlersAreSwappedWithDeactivateAndActivateAndHeldDuringTheirCall)
{
    Log log;
    CVoskRCPtr<TraceState> state = new TraceState(log, "s");
    TraceHandler* first = new TraceHandler(log, "h1");
    state->SetActionHandler(first);
    // The handler swaps itself out from its own input call. h2 is activated inside that call but
    // gets no input in this frame, and h1 is freed only after its last line.
    first->m_onInput = [&] { state->SetActionHandler(new TraceHandler(log, "h2")); };
    state->PreUpdate();
    EXPECT_EQ(log,
              (Log{"h1.activate", "h1.input", "h1.deactivate", "h2.activate", "h1.input-end", "h1.dtor"}));
    log.clear();
    state->SetActionHandler(nullptr);
    EXPECT_EQ(log, (Log{"h2.deactivate", "h2.dtor"}));
}

TEST(AppStateTest, ReleasingAStateStopsItsTreeAndFreesIt)
{
    Log log;
    {
        CVoskRCPtr<TraceState> root = new TraceState(log, "root");
        CVoskRCPtr<TraceState> a = new TraceState(log, "a");
        root->SetSubState(a.Get());
        a->SetSubState(new TraceState(log, "b"));
        // On destruction the handler is freed without a deactivate call, unlike when it is
        // replaced or set to null.
        a->SetActionHandler(new TraceHandler(log, "ha"));
        // From here the root alone keeps a alive, so the closing brace frees the whole tree
        // through it.
        a.Release();
        log.clear();
    }
    // The root's own hook is its base's once it is being destroyed.
    EXPECT_EQ(log, (Log{"root.dtor", "b.stop", "a.stop", "b.dtor", "a.dtor", "ha.dtor"}));
}

TEST(AppStateTest, NullStateIsFinishedFromTheStartAndNeverCalled)
{
    CVoskRCPtr<CAppStateNull> null = new CAppStateNull(7);
    EXPECT_STREQ(null->GetName().GetChars(), "NULL State");
    EXPECT_EQ(null->GetId(), 7u);
    EXPECT_TRUE(null->IsFinished());
    // Starting an ordinary state clears its finished mark; this one keeps it, so an owner skips it
    // from the first frame on.
    null->Start();
    EXPECT_TRUE(null->IsFinished());
    EXPECT_EQ(null->GetResult(), 0u);

    Log log;
    CVoskRCPtr<TraceState> owner = new TraceState(log, "owner");
    owner->SetSubState(null.Get());
    owner->Update();
    owner->Render(0);
    EXPECT_TRUE(owner->GetSubState()->IsFinished());
}

// ---------------------------------------------------------------- phase machine

// A phase state whose end is scripted: it finishes with a result after a set
// number of updates (or, with finishAfter 0, decides its result at its start
// and keeps running).
struct PhaseScript {
    // Set by the start callback in every case; finishAfter only decides when the state calls
    // itself finished.
    std::uint32_t result = 0;
    int finishAfter = 1; // updates; 0: never finishes by itself
};

// Feeds the phase machine with scripted states. The phase number serves as index into m_scripts,
// as index into the names and as the state's id: 0 boot, 1 init, 2 run, 3 final, 4 end. The
// application logs nothing itself, so the log holds phase states only.
class ScriptedApplication : public CAppStateApplication {
public:
    explicit ScriptedApplication(Log& log) : CAppStateApplication(VoskString("app"), 0), m_log(log) {}

    // Scripts per phase, consumed in order; a phase without a script left gives
    // no state at all.
    std::vector<PhaseScript> m_scripts[5];
    Log& m_log;

    void Make(CVoskRCPtr<CAppState>& out, std::uint32_t phase)
    {
        std::vector<PhaseScript>& list = m_scripts[phase];
        // Leaves out untouched, which is how a phase reports that it has no state.
        if (list.empty())
            return;
        // Copied, because the erase on the next line would leave a reference to the front element
        // dangling.
        PhaseScript script = list.front();
        list.erase(list.begin());
        static const char* names[] = {"boot", "init", "run", "final", "end"};
        TraceState* state = new TraceState(m_log, names[phase], phase);
        // Shared, so that copies of the callback count together, and made anew for each state, so
        // a phase entered again counts from 0.
        auto updates = std::make_shared<int>(0);
        state->m_onStart = [script](TraceState& s) { s.SetResult(script.result); };
        state->m_onUpdate = [script, updates](TraceState& s) {
            // With finishAfter 2 the first update counts 1 and goes on, the second counts 2 and
            // finishes. With 0 the count is never touched.
            if (script.finishAfter > 0 && ++*updates >= script.finishAfter)
                s.SetFinished(true);
        };
        out = state;
    }
    void CreateBootState(CVoskRCPtr<CAppState>& out, std::uint32_t phase) override { Make(out, phase); }
    void CreateInitializeState(CVoskRCPtr<CAppState>& out, std::uint32_t phase) override { Make(out, phase); }
    void CreateRunState(CVoskRCPtr<CAppState>& out, std::uint32_t phase) override { Make(out, phase); }
    void CreateFinalizeState(CVoskRCPtr<CAppState>& out, std::uint32_t phase) override { Make(out, phase); }
    void CreateEndState(CVoskRCPtr<CAppState>& out, std::uint32_t phase) override { Make(out, phase); }
};

// Runs frames until the root finishes (at most a limit) and lists the phase
// states that were started.
Log RunPhases(ScriptedApplication& app, int maxFrames, int* frames = nullptr)
{
    app.Start();
    int n = 0;
    // The limit is needed because a machine that waits on an unexpected result never finishes.
    while (!app.IsFinished() && n < maxFrames) {
        app.Update();
        ++n;
    }
    if (frames)
        *frames = n;
    Log started;
    // ".start" is six characters long, so "boot.start" is listed as "boot"; stop, update and
    // destructor lines are passed over.
    for (const std::string& line : app.m_log)
        if (line.size() > 6 && line.compare(line.size() - 6, 6, ".start") == 0)
            started.push_back(line.substr(0, line.size() - 6));
    return started;
}

// A stop hook that sets no sub-state (as the phase machine's does) finds the
// sub-state already stopped and detached: it is stopped once, not twice.
TEST(AppStateTest, StopHookSettingNoSubStateStopsTheSubStateOnce)
{
    Log log;
    CVoskRCPtr<ScriptedApplication> app = new ScriptedApplication(log);
    // This boot state never finishes by itself, so it is still running when Stop is called.
    app->m_scripts[0] = {{0, 0}};
    app->Start();
    ASSERT_NE(app->GetSubState(), nullptr);
    log.clear();
    app->Stop();
    EXPECT_EQ(log, (Log{"boot.stop", "boot.dtor"}));
    EXPECT_EQ(app->GetSubState(), nullptr);
    EXPECT_TRUE(app->IsFinished());
}

TEST(AppStateTest, PhaseTableMovesByThePhaseStatesResults)
{
    // Each inner pair is a result and a finishAfter. Boot goes to init on 0 and ends the machine
    // on another result. Init goes to run on 1, to the end phase on 0, and otherwise waits. Run
    // goes on to final once it finishes. Final goes to the end phase on 0, back to run on 1, back
    // to init on 2, and otherwise waits. A phase entered twice needs two scripts, since each entry
    // uses one up.
    struct Case {
        const char* what;
        std::vector<PhaseScript> boot, init, run, final, end;
        Log phases;
        bool finished;
    } cases[] = {
        {"boot 0, init 1, run, final 0, end",
         {{0, 1}},
         {{1, 1}},
         {{0, 2}},
         {{0, 0}},
         {{0, 1}},
         {"boot", "init", "run", "final", "end"},
         true},
        {"boot with a non-zero result ends at once", {{3, 1}}, {}, {}, {}, {}, {"boot"}, true},
        {"init 0 goes to the end", {{0, 1}}, {{0, 1}}, {}, {}, {{0, 1}}, {"boot", "init", "end"}, true},
        {"final 1 runs again, final 2 initialises again",
         {{0, 1}},
         {{1, 1}, {1, 1}},
         {{0, 1}, {0, 1}, {0, 1}},
         {{1, 0}, {2, 0}, {0, 0}},
         {{0, 1}},
         {"boot", "init", "run", "final", "run", "final", "init", "run", "final", "end"},
         true},
        {"init with another result waits", {{0, 1}}, {{5, 1}}, {}, {}, {}, {"boot", "init"}, false},
        {"final with another result waits",
         {{0, 1}},
         {{1, 1}},
         {{0, 1}},
         {{9, 1}},
         {},
         {"boot", "init", "run", "final"},
         false},
        {"a phase without a state ends the machine", {{0, 1}}, {{1, 1}}, {}, {}, {}, {"boot", "init"}, true},
        {"no boot state at all", {}, {}, {}, {}, {}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Log log;
        CVoskRCPtr<ScriptedApplication> app = new ScriptedApplication(log);
        // The scripts are copied, as the application erases them while it runs and the case is
        // constant.
        app->m_scripts[0] = c.boot;
        app->m_scripts[1] = c.init;
        app->m_scripts[2] = c.run;
        app->m_scripts[3] = c.final;
        app->m_scripts[4] = c.end;
        // The longest case that finishes passes through ten phases, so 40 frames are ample and
        // only the waiting cases reach the limit.
        EXPECT_EQ(RunPhases(*app, 40), c.phases);
        EXPECT_EQ(app->IsFinished(), c.finished);
        // The waiting cases still have a phase state installed here.
        app->Stop();
    }
}

TEST(AppStateTest, FinaliseIsActedOnInTheFirstUpdateWithoutWaitingForItToFinish)
{
    Log log;
    CVoskRCPtr<ScriptedApplication> app = new ScriptedApplication(log);
    app->m_scripts[0] = {{0, 1}};
    app->m_scripts[1] = {{1, 1}};
    // The second run script never finishes, so the run state entered from final is still in place
    // when its id is checked.
    app->m_scripts[2] = {{0, 1}, {0, 0}};
    app->m_scripts[3] = {{1, 0}}; // result 1 at its start, never finishes
    app->Start();
    // Each of the three phases finishes in its first update, and the machine moves on in that same
    // update, so three frames lead to final.
    for (int i = 0; i < 3; ++i)
        app->Update(); // boot, init, run end
    ASSERT_EQ(app->GetSubState()->GetId(), 3u);
    log.clear();
    app->Update();
    // The finalise state is held until the machine's update returns.
    EXPECT_EQ(log, (Log{"final.update", "final.stop", "run.start", "final.dtor"}));
    // The new run state has been started but gets its first update only in the next frame.
    EXPECT_EQ(app->GetSubState()->GetId(), 2u);
    app->Stop();
}

TEST(AppStateTest, DefaultPhasesEndTheMachineOneFrameAfterTheEndPhaseIsEntered)
{
    CVoskRCPtr<CAppStateApplication> app = new CAppStateApplication(VoskString("app"), 0);
    app->Start();
    ASSERT_NE(app->GetSubState(), nullptr);
    EXPECT_EQ(app->GetSubState()->GetId(), 0u);
    // A null state is finished from the start, so each phase takes one update. The results of 0
    // lead from 0 to 1 and then straight to 4, passing over run and final.
    app->Update(); // boot (null, result 0) -> initialise
    EXPECT_EQ(app->GetSubState()->GetId(), 1u);
    app->Update(); // initialise (null, result 0) -> end
    EXPECT_EQ(app->GetSubState()->GetId(), 4u);
    // Entering the end phase does not finish the machine; that takes the next update, which finds
    // the end state finished.
    EXPECT_FALSE(app->IsFinished());
    app->Update(); // end (null, finished) -> finished
    EXPECT_TRUE(app->IsFinished());
    app->Stop();
    EXPECT_EQ(app->GetSubState(), nullptr);
}

TEST(AppStateTest, SetPhaseIgnoresUnknownPhases)
{
    CVoskRCPtr<CAppStateApplication> app = new CAppStateApplication(VoskString("app"), 0);
    app->Start();
    CAppState* boot = app->GetSubState();
    // Phases run from 0 to 4, so 5 is the first unknown one. It neither replaces the state nor
    // ends the machine, whereas a known phase that yields no state does end it.
    app->SetPhase(5);
    EXPECT_EQ(app->GetSubState(), boot);
    EXPECT_FALSE(app->IsFinished());
    app->Stop();
}

} // namespace
