// The race controller: its five load steps, the capped race clock, pause and
// the render passes.
#include "race/control/GameControllerBase.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Time moves only when a test changes m_dNow, which makes every step exact and independent of the
// speed of the machine.
class ScriptedRaceClock : public CVoskGameClock {
public:
    using CVoskGameClock::CVoskGameClock;
    double GetSystemTime() override { return m_dNow; }
    double m_dNow = 10.0;
};

// Records the frames and passes it is given; counts physics steps.
class RecordingLevel : public CVoskGameLevel {
public:
    RecordingLevel() : CVoskGameLevel(true) {}
    void Update(const CVoskGameFrameContext& context) override
    {
        // The values are noted as they arrive, before the base class runs, so they show what the
        // controller passed on.
        times.push_back(context.m_fTime);
        deltas.push_back(context.m_fDelta);
        CVoskGameLevel::Update(context);
    }
    void UpdatePasses(const CVoskGameFrameContext& context, std::int32_t pass) override
    {
        passes.push_back(pass);
        CVoskGameLevel::UpdatePasses(context, pass);
    }
    void UpdatePhysics(float delta) override
    {
        ++physicsSteps;
        CVoskGameLevel::UpdatePhysics(delta);
    }
    std::vector<float> times;
    std::vector<float> deltas;
    std::vector<std::int32_t> passes;
    int physicsSteps = 0;
};

class TestController : public CGameControllerBase {
public:
    // The raw pointer is taken before the clock is moved into the controller, because the unique
    // pointer is empty afterwards. It stays valid only as long as the controller keeps this clock.
    explicit TestController(bool makeLevel = true) : m_bMakeLevel(makeLevel)
    {
        auto clock = std::make_unique<ScriptedRaceClock>(kMaxClockStep);
        m_pkScripted = clock.get();
        SetClock(std::move(clock));
    }
    // Each hook adds its own number to the trace, so the tests can read both the order of the
    // steps and the point where loading stopped. Without m_bMakeLevel the reference is left
    // untouched, which plays a level that could not be made.
    void CreateLevel(CVoskRCPtr<CVoskGameLevel>& level) override
    {
        trace.push_back(0);
        if (m_bMakeLevel)
            level = new RecordingLevel;
    }
    void OnLevelCreated() override { trace.push_back(1); }
    void RegisterObjectTypes() override { trace.push_back(2); }
    void OnTypesRegistered() override { trace.push_back(3); }
    // The unchecked cast holds because CreateLevel makes no other kind of level. It gives null
    // when there is none.
    RecordingLevel* Level() const { return static_cast<RecordingLevel*>(GetLevel()); }
    // One played frame as the game flow runs it.
    void PlayFrame(double seconds)
    {
        // System time goes on during a pause but the clock is not ticked, so game time stands.
        // Update runs either way, and the level still gets its frame with a delta of 0.
        m_pkScripted->m_dNow += seconds;
        if (!m_bPaused)
            GetClock().Tick();
        Update();
    }

    std::vector<int> trace;
    ScriptedRaceClock* m_pkScripted = nullptr;
    bool m_bMakeLevel;
};

TEST(GameControllerTest, LoadsInFiveStepsAndStaysPausedWithoutPhysics)
{
    CVoskRCPtr<TestController> controller = new TestController;
    EXPECT_EQ(controller->GetClock().GetMaxStep(), 0.05f);
    std::vector<bool> results;
    for (int i = 0; i < 5; ++i)
        results.push_back(controller->LoadStep());
    // The fifth call does the last step and returns false because nothing is left to do. False
    // alone does not mean failure; HasLoadFailed tells the two apart.
    EXPECT_EQ(results, (std::vector<bool>{true, true, true, true, false}));
    EXPECT_EQ(controller->trace, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(controller->GetLoadStep(), -1);
    EXPECT_FALSE(controller->HasLoadFailed());
    ASSERT_NE(controller->Level(), nullptr);
    EXPECT_NE(controller->Level()->GetScene(), nullptr);
    EXPECT_TRUE(controller->Level()->IsInitialized());
    EXPECT_TRUE(controller->m_bPaused);
    EXPECT_FALSE(controller->Level()->IsPhysicsEnabled());

    // Loaded, paused: frames run, the clock stands and nothing is simulated.
    controller->PlayFrame(0.02);
    controller->PlayFrame(0.02);
    EXPECT_EQ(controller->Level()->physicsSteps, 0);
    EXPECT_EQ(controller->Level()->deltas, (std::vector<float>{0.0f, 0.0f}));
}

TEST(GameControllerTest, RaceClockIsCappedAndStandsWhilePaused)
{
    CVoskRCPtr<TestController> controller = new TestController;
    // Runs the load to its end; the loop stops on success and failure alike.
    while (controller->LoadStep()) {
    }
    controller->m_bPaused = false;
    controller->Level()->SetPhysicsEnabled(true);
    controller->PlayFrame(0.0); // the first tick starts the clock
    const float start = controller->GetClock().GetGameTime();
    controller->PlayFrame(0.2);
    // The 0.2 seconds that passed are cut to the largest step of 0.05, so a long frame cannot make
    // the race jump.
    EXPECT_NEAR(controller->GetClock().GetGameTime() - start, 0.05f, 1e-5f);
    EXPECT_NEAR(controller->Level()->deltas.back(), 0.05f, 1e-5f);

    // Slow motion slows the race as the player sees it.
    controller->GetClock().SetTimeScale(0.5f);
    const float slow = controller->GetClock().GetGameTime();
    controller->PlayFrame(0.04);
    // 0.04 seconds at half speed give 0.02. The frame is shorter than the cap, so the scale alone
    // decides the result.
    EXPECT_NEAR(controller->GetClock().GetGameTime() - slow, 0.02f, 1e-4f);
    EXPECT_NEAR(controller->Level()->deltas.back(), 0.02f, 1e-4f);
    controller->GetClock().SetTimeScale(1.0f);

    controller->m_bPaused = true;
    const float at = controller->GetClock().GetGameTime();
    controller->PlayFrame(0.5);
    // Compared exactly, without a tolerance: in a pause the time must not change at all, and the
    // level is given that same time.
    EXPECT_EQ(controller->GetClock().GetGameTime(), at);
    EXPECT_EQ(controller->Level()->deltas.back(), 0.0f);
    EXPECT_EQ(controller->Level()->times.back(), at);

    controller->UpdateRenderPass(0);
    controller->UpdateRenderPass(1);
    controller->UpdateRenderPass(2);
    controller->UpdateRenderPass(-1);
    // Only passes 0 and 1 reach the level; 2 and -1 are dropped by the controller.
    EXPECT_EQ(controller->Level()->passes, (std::vector<std::int32_t>{0, 1}));
}

TEST(GameControllerTest, WithoutALevelTheLoadFailsCleanly)
{
    CVoskRCPtr<TestController> controller = new TestController(false);
    EXPECT_FALSE(controller->LoadStep());
    EXPECT_TRUE(controller->HasLoadFailed());
    EXPECT_EQ(controller->GetLevel(), nullptr);
    EXPECT_EQ(controller->GetLoadStep(), -1);
    // The creation hook ran and the one after it did not, so no later step sees a missing level.
    EXPECT_EQ(controller->trace, (std::vector<int>{0}));
    // Both calls have to return quietly with no level to pass the frame to.
    controller->Update();
    controller->UpdateRenderPass(0);

    // A level let go after the first step: the next steps refuse.
    CVoskRCPtr<TestController> released = new TestController;
    ASSERT_TRUE(released->LoadStep());
    released->ReleaseLevel();
    // Each step has to look for the level again instead of relying on the success of the first.
    // The trace stays at 0, so OnLevelCreated is not called for a level that is gone.
    EXPECT_FALSE(released->LoadStep());
    EXPECT_TRUE(released->HasLoadFailed());
    EXPECT_EQ(released->GetLoadStep(), -1);
    EXPECT_EQ(released->trace, (std::vector<int>{0}));
}

TEST(GameControllerTest, CachesAreMadeOnDemand)
{
    CVoskRCPtr<TestController> controller = new TestController;
    // No load step has run here, so the caches do not depend on a level. The second request must
    // return the same object, and the physics and misc caches must be separate ones.
    CVoskNiGeometryCache* physics = controller->GetPhysicsGeometryCache();
    EXPECT_NE(physics, nullptr);
    EXPECT_EQ(controller->GetPhysicsGeometryCache(), physics);
    EXPECT_NE(controller->GetMiscGeometryCache(), physics);
    EXPECT_NE(controller->GetTextureCache(), nullptr);
}

} // namespace
