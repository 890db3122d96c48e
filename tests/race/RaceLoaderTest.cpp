// The race loader takes a project-made annotated scene file to a finished level.
#include "../app/AppTestSupport.h"
#include "../level/LevelTestSupport.h"
#include "support/SceneFileBuilder.h"

#include "app/frame/VoskGameClock.h"
#include "level/VoskGameLevel.h"
#include "race/RaceLoader.h"

#include <gtest/gtest.h>

namespace {

// A clock that moves 0.02 seconds each time it is read, so the frame times do not depend on how
// fast the test runs.
class ScriptedClock : public CVoskGameClock {
public:
    ScriptedClock() : CVoskGameClock(0.5f) {}
    double GetSystemTime() override { return m_dNow += 0.02; }
    double m_dNow = 0.0;
};

// Carries the running test's trace to RegisterTestTypes, which is registered as a plain function
// pointer and has no other way to reach the fixture.
level_test::Trace* s_pTrace = nullptr;

// Supplies the type names that the scenes' "Type=" lines refer to. "Unknown" is left out on
// purpose of the test below.
void RegisterTestTypes(CVoskGameLevel* level)
{
    level->RegisterGameObjectType(new level_test::TraceType("Thing", s_pTrace));
    level->RegisterGameObjectType(new level_test::TraceType("Physics", s_pTrace));
}

class RaceLoaderTest : public AppSceneTest {
protected:
    void SetUp() override
    {
        AppSceneTest::SetUp();
        CRaceLoader::AddTypeRegistrar(&RegisterTestTypes);
        s_pTrace = &trace;
    }
    void TearDown() override
    {
        // The registrar list belongs to the class, not to one loader, so an entry left behind
        // would reach later tests with a null trace.
        CRaceLoader::RemoveTypeRegistrar(&RegisterTestTypes);
        s_pTrace = nullptr;
        AppSceneTest::TearDown();
    }
    level_test::Trace trace;
};

// The scene asks for 60 things, one body and the part beneath it, 62 objects in all, which
// creation handles in batches of 50 and 12. The node "odd" names a type nobody registered and must
// be passed over without failing the load.
TEST_F(RaceLoaderTest, AnnotatedSceneBecomesAFinishedLevel)
{
    NiPointer<NiNode> root = apptest::MakeNode("Scene Root");
    for (int i = 0; i < 60; ++i)
        root->AttachChild(
            apptest::MakeNode(("thing" + std::to_string(i)).c_str(), "[General]\r\nType=Thing\r\n"));
    // ProcessChildren=1 has the loader look below this node, which is how "part" gets its object.
    NiPointer<NiNode> body = apptest::MakeNode("body", "[General]\r\nType=Physics\r\nProcessChildren=1\r\n");
    body->AttachChild(apptest::MakeNode("part", "[General]\r\nType=Thing\r\n"));
    root->AttachChild(body);
    root->AttachChild(apptest::MakeNode("odd", "[General]\r\nType=Unknown\r\n"));
    SaveScene("data/track.nif", {root});

    ScriptedClock clock;
    CRaceLoader loader("data/track.nif");
    std::vector<CRaceLoader::Step> steps;
    // The cap of 100 frames makes a loader that never finishes fail at IsDone instead of looping
    // forever. The step is recorded before LoadStep runs, so the call that ends the loop is
    // counted too.
    for (int frame = 0; frame < 100; ++frame) {
        clock.Tick();
        steps.push_back(loader.GetStep());
        if (!loader.LoadStep(CRaceLoader::MakeFrameContext(clock, false, nullptr, loader.GetLevel())))
            break;
    }
    ASSERT_TRUE(loader.IsDone()) << loader.GetError().GetChars();
    // Level, types, scene, Initialize, file, creation (collect; 50; 12 and
    // finalisation), physics on.
    EXPECT_EQ(steps.size(), 9u);
    CVoskGameLevel* level = loader.GetLevel();
    EXPECT_TRUE(level->IsFinalized());
    EXPECT_TRUE(level->IsPhysicsEnabled());
    EXPECT_EQ(level->GetObjectSlotCount(), 62u);
    EXPECT_STREQ(level->GetObjectAt(0)->GetName().GetChars(), "body"); // the priority type first
    // The part comes straight after the body that owns it, ahead of the 60 things.
    EXPECT_EQ(level->GetObjectAt(1)->GetOwner(), level->GetObjectAt(0));
    // Registered as "Physics", so the lookup ignores case.
    EXPECT_NE(level->FindType("physics"), nullptr);

    level->Update(CRaceLoader::MakeFrameContext(clock, false, nullptr, level));
    EXPECT_TRUE(level->IsPhysicsStepped());
}

TEST_F(RaceLoaderTest, MissingSceneFailsWithAClearError)
{
    ScriptedClock clock;
    CRaceLoader loader("data/none.nif");
    EXPECT_FALSE(loader.LoadAll(clock, nullptr));
    EXPECT_TRUE(loader.HasFailed());
    EXPECT_NE(std::string(loader.GetError().GetChars()).find("data/none.nif"), std::string::npos);
}

// Even with the level's classes registered, a file that contains this record itself is turned
// down, and the error names the class.
TEST_F(RaceLoaderTest, SceneNamingTheNodeLinkRecordFailsToLoad)
{
    CRaceLoader registers("data/x.nif"); // registers the level's scene-file classes
    const std::string bytes =
        SceneFileBuilder().Object("CVoskGameObjectNiNodeExtraData").ExtraData("").TopLevel({0}).Build();
    WriteFile("data/link.nif", bytes);
    ScriptedClock clock;
    CRaceLoader loader("data/link.nif");
    EXPECT_FALSE(loader.LoadAll(clock, nullptr));
    EXPECT_NE(std::string(loader.GetError().GetChars()).find("CVoskGameObjectNiNodeExtraData"),
              std::string::npos)
        << loader.GetError().GetChars();
}

// The second tick gives the clock an interval to measure, 0.02 seconds. The paused context is
// taken from the same clock without another tick, so its zero delta comes from the flag alone.
TEST(RaceFrameContextTest, PausedFramesHaveNoDelta)
{
    ScriptedClock clock;
    clock.Tick();
    clock.Tick();
    const CVoskGameFrameContext running = CRaceLoader::MakeFrameContext(clock, false, nullptr, nullptr);
    EXPECT_NEAR(running.m_fDelta, 0.02f, 1e-5f);
    EXPECT_EQ(running.m_fTime, clock.GetGameTime());
    EXPECT_EQ(CRaceLoader::MakeFrameContext(clock, true, nullptr, nullptr).m_fDelta, 0.0f);
}

} // namespace
