// The track race's load of a project-made scene through its load steps at
// once, and scenes that cannot be read failing with a clear error.
#include "../../app/AppTestSupport.h"
#include "../../level/LevelTestSupport.h"
#include "support/SceneFileBuilder.h"

#include "level/VoskGameLevel.h"
#include "race/control/RaceTrackController.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Carries the fixture's trace to the registrar, a plain function that is given only the level. It
// is null outside a running test.
level_test::Trace* s_pLoadTrace = nullptr;

// Called with the level during the load, so that Type=Thing and Type=Physics in the scene find a
// type. A name not registered gives a creation error.
void RegisterLoadTestTypes(CVoskGameLevel* level)
{
    level->RegisterGameObjectType(new level_test::TraceType("Thing", s_pLoadTrace));
    level->RegisterGameObjectType(new level_test::TraceType("Physics", s_pLoadTrace));
}

class TrackRaceLoadTest : public AppSceneTest {
protected:
    void SetUp() override
    {
        AppSceneTest::SetUp();
        // The list of registrars belongs to the class and lasts beyond one test, so TearDown has
        // to take out the same function again.
        CRaceTrackController::AddTypeRegistrar(&RegisterLoadTestTypes);
        s_pLoadTrace = &trace;
        WriteFile("data/track.ini", "[Fog]\r\nFogEnabled=0\r\n");
    }
    void TearDown() override
    {
        CRaceTrackController::RemoveTypeRegistrar(&RegisterLoadTestTypes);
        s_pLoadTrace = nullptr;
        AppSceneTest::TearDown();
    }
    static CVoskRCPtr<CRaceTrackController> Track(const char* scene)
    {
        CRaceTrackController::SSettings settings;
        settings.m_kSceneFile = VoskString(scene);
        settings.m_kTrackIniFile = VoskString("data/track.ini");
        return CVoskRCPtr<CRaceTrackController>(new CRaceTrackController(settings, nullptr));
    }
    level_test::Trace trace;
};

TEST_F(TrackRaceLoadTest, AnnotatedSceneBecomesARunningLevel)
{
    NiPointer<NiNode> root = apptest::MakeNode("Scene Root");
    // With the body and its part these make 62 objects. The body is attached last of the known
    // types and must still be object 0.
    for (int i = 0; i < 60; ++i)
        root->AttachChild(
            apptest::MakeNode(("thing" + std::to_string(i)).c_str(), "[General]\r\nType=Thing\r\n"));
    // ProcessChildren=1 has the nodes below turned into objects as well, which is why "part"
    // exists and is owned by "body".
    NiPointer<NiNode> body = apptest::MakeNode("body", "[General]\r\nType=Physics\r\nProcessChildren=1\r\n");
    body->AttachChild(apptest::MakeNode("part", "[General]\r\nType=Thing\r\n"));
    root->AttachChild(body);
    // A type nobody registered: the load goes on without an object for it and notes one creation
    // error.
    root->AttachChild(apptest::MakeNode("odd", "[General]\r\nType=Unknown\r\n"));
    SaveScene("data/track.nif", {root});

    CVoskRCPtr<CRaceTrackController> track = Track("data/track.nif");
    // Runs all load steps in one call, with no runner. It is an assertion because a failed load
    // leaves no level, and the lines below use the level without asking.
    ASSERT_TRUE(track->LoadNow()) << track->GetLoadError().GetChars();
    CVoskGameLevel* level = track->GetLevel();
    EXPECT_TRUE(level->IsFinalized());
    EXPECT_TRUE(level->IsPhysicsEnabled());
    // The scene's 62 objects and the 20 skid marks made at level start.
    EXPECT_EQ(level->GetObjectSlotCount(), 82u);
    EXPECT_STREQ(level->GetObjectAt(0)->GetName().GetChars(), "body"); // the priority type first
    EXPECT_EQ(level->GetObjectAt(1)->GetOwner(), level->GetObjectAt(0));
    EXPECT_EQ(track->GetCreationErrors().GetSize(), 1u);
    // Police cars' models find their siren type in the race's level.
    EXPECT_NE(level->FindType(VoskString("Sirene")), nullptr);
    // One tick of the race is needed before physics has been stepped; loading alone only enables
    // it.
    track->RaceTick();
    EXPECT_TRUE(level->IsPhysicsStepped());
}

TEST_F(TrackRaceLoadTest, UnreadableScenesFailWithAClearError)
{
    CVoskRCPtr<CRaceTrackController> missing = Track("data/none.nif");
    EXPECT_FALSE(missing->LoadNow());
    EXPECT_NE(std::string(missing->GetLoadError().GetChars()).find("data/none.nif"), std::string::npos);
    EXPECT_EQ(missing->GetLevel(), nullptr) << "the failed load lets its level go";

    // One top-level object of a class whose name has to turn up in the load error, just as the
    // missing file's path does above.
    const std::string bytes =
        SceneFileBuilder().Object("CVoskGameObjectNiNodeExtraData").ExtraData("").TopLevel({0}).Build();
    WriteFile("data/link.nif", bytes);
    CVoskRCPtr<CRaceTrackController> link = Track("data/link.nif");
    EXPECT_FALSE(link->LoadNow());
    EXPECT_NE(std::string(link->GetLoadError().GetChars()).find("CVoskGameObjectNiNodeExtraData"),
              std::string::npos)
        << link->GetLoadError().GetChars();
}

} // namespace
