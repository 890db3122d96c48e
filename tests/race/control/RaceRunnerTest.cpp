// The race runner: the loader's stages in order, play on the race clock,
// pause, the end with the estimates of the cars still racing; and the track
// race's load of a project-made scene through those stages.
#include "../../app/AppTestSupport.h"
#include "../../level/LevelTestSupport.h"
#include "support/SceneFileBuilder.h"

#include "level/RaceGameLevel.h"
#include "level/VoskGameLevel.h"
#include "race/control/GameControllerBase.h"
#include "race/control/RaceRunner.h"
#include "race/control/RaceTrackController.h"
#include "vehicle/player/AppPlayerVehicle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Time moves only when it is read: each GetSystemTime call adds 0.02 s, so the first read gives
// 100.02 and the third 100.06. The ticks therefore see steady steps however fast the machine runs.
class RunnerScriptedClock : public CVoskGameClock {
public:
    RunnerScriptedClock() : CVoskGameClock(CGameControllerBase::kMaxClockStep) {}
    double GetSystemTime() override { return m_dNow += 0.02; }
    double m_dNow = 100.0;
};

// Notes when it goes.
class RunnerLevel : public CRaceGameLevel {
public:
    // The flag belongs to the test's record. The destructor writes through the pointer, so the
    // record has to outlive the level.
    explicit RunnerLevel(bool* gone) : CRaceGameLevel(nullptr, 0), m_pbGone(gone) {}
    ~RunnerLevel() override { *m_pbGone = true; }
    bool* m_pbGone;
};

// The controller and the level write here even from their destructors, so a test declares the
// record before the runner. The flags and the raceRunningAtFinalize value start as the opposite of
// what a full race leaves (physicsAtPlayers and copFinished true, raceRunningAtFinalize -1), so a
// hook that is never reached fails the test instead of passing by default.
struct RunnerRecord {
    std::vector<std::string> calls;
    bool levelGone = false;
    bool controllerGone = false;
    float clockTimeBeforeMusic = 0.0f;
    bool physicsAtPlayers = true;
    int raceRunningAtFinalize = -1;
    // The cars' results as the controller's Finalize sees them.
    bool racerFinished = false;
    std::vector<float> racerLaps;
    float racerTotal = 0.0f;
    float finishedTotal = 0.0f;
    bool copFinished = true;
};

// Records its hooks; makes a race level with a racer still racing, a
// finished racer and a cop; ends the race at its third played frame.
class RunnerTraceController : public CGameControllerBase {
public:
    // With makeLevel false, CreateLevel leaves the handle as it came, which is how the failing
    // load is set up. The scripted clock goes in here so that it is in place before the first load
    // step.
    RunnerTraceController(RunnerRecord* record, bool makeLevel) : m_pkRecord(record), m_bMakeLevel(makeLevel)
    {
        SetClock(std::make_unique<RunnerScriptedClock>());
    }
    ~RunnerTraceController() override { m_pkRecord->controllerGone = true; }
    void CreateLevel(CVoskRCPtr<CVoskGameLevel>& level) override
    {
        Note("level");
        if (m_bMakeLevel)
            level = new RunnerLevel(&m_pkRecord->levelGone);
    }
    void LoadSounds() override { Note("sounds"); }
    void LoadEnvironment() override { Note("environment"); }
    void InitializeTraffic() override { Note("traffic"); }
    void CreatePlayers() override
    {
        Note("players");
        // Sampled here because this is the moment that matters: the cars are being put into the
        // level, and physics must still be off. It is expected on only once play starts.
        m_pkRecord->physicsAtPlayers = GetLevel()->IsPhysicsEnabled();
        // Each car is raced over two laps and added to the level. The raw pointers kept from here
        // are read again in Finalize, which runs while the level still has the cars.
        auto car = [this](const char* name) {
            auto* vehicle = new CAppPlayerVehicle(VoskString(name), nullptr);
            vehicle->GetRaceInfo().m_iLapsOfRace = 2;
            GetLevel()->AddGameObject(vehicle);
            return vehicle;
        };
        m_pkRacer = car("racer");
        m_pkFinished = car("finished");
        // A finisher with a known total: 77 s is far below the 360 s or more estimated for the
        // racer, so an estimate written over it would show.
        m_pkFinished->GetRaceInfo().m_bFinished = true;
        m_pkFinished->GetRaceInfo().m_fTotalTime = 77.0f;
        m_pkCop = car("cop");
        // No role is set; switched-off info updates are what mark this car as the cop. At the end
        // it must be passed over by the estimates, so its finished flag stays false.
        m_pkCop->SetInfoUpdateEnabled(false);
        // The loading frames move the clocks.
        GetClock().Tick();
        GetClock().Tick();
        // Gives the level a frame of its own during the load, so that the frame time of -1 which
        // the test expects after the music stage shows a reset and not a level that was never
        // updated.
        GetLevel()->Update(MakeRaceFrame());
    }
    void CreateCameras() override { Note("cameras"); }
    void StartMusic() override
    {
        Note("music");
        // Read inside the hook, before the clock is reset. The test wants a value other than zero
        // here and zero ticks after the same frame, which pins the reset between this hook and the
        // end of the music stage.
        m_pkRecord->clockTimeBeforeMusic = GetClock().GetGameTime();
    }
    void PostUpdate() override
    {
        Note("post");
        // Ends the race from inside a played frame, as game rules would. The count goes 1, 2, 3,
        // so the test must see exactly three "post" calls and then "finalize".
        if (++m_iPlayed == 3)
            m_bRaceOver = true;
    }
    void Finalize() override
    {
        Note("finalize");
        // Without a level the cast yields null and the record keeps its -1. This hook also runs
        // after a failed load, so nothing here may count on a level.
        if (auto* level = dynamic_cast<CRaceGameLevel*>(GetLevel()))
            m_pkRecord->raceRunningAtFinalize = level->GetRaceRunning();
        // The cars exist only if CreatePlayers ran. Their results are copied into the record now,
        // because the runner gives up its controller and level once the race has ended.
        if (m_pkRacer) {
            const CAppPlayerVehicleInfo& info = m_pkRacer->GetRaceInfo();
            m_pkRecord->racerFinished = info.m_bFinished;
            m_pkRecord->racerLaps = info.GetLapTimes();
            m_pkRecord->racerTotal = info.m_fTotalTime;
            m_pkRecord->finishedTotal = m_pkFinished->GetRaceInfo().m_fTotalTime;
            m_pkRecord->copFinished = m_pkCop->GetRaceInfo().m_bFinished;
        }
    }
    void Note(const char* call) { m_pkRecord->calls.push_back(call); }

    RunnerRecord* m_pkRecord;
    bool m_bMakeLevel;
    int m_iPlayed = 0;
    // Null until CreatePlayers. The level holds the cars; these pointers only look at them and are
    // not used after Finalize.
    CAppPlayerVehicle* m_pkRacer = nullptr;
    CAppPlayerVehicle* m_pkFinished = nullptr;
    CAppPlayerVehicle* m_pkCop = nullptr;
};

TEST(RaceRunnerTest, StagesInOrderThenPlayUntilRaceOver)
{
    // Declared outside the inner block, so it is still there when the runner, the controller and
    // the level go and write their flags.
    RunnerRecord record;
    std::vector<int> stages;
    std::vector<int> raceRunning;
    {
        CRaceRunner runner(new RunnerTraceController(&record, true));
        auto* controller = static_cast<RunnerTraceController*>(runner.GetController());
        CRaceGameLevel* level = nullptr;
        bool checkedReset = false;
        for (int frame = 0; frame < 100 && !runner.HasEnded(); ++frame) {
            // Read before Frame, which may move on to the next stage: the list then names the
            // stage each frame worked on, not the one it left behind.
            const CRaceRunner::Stage stage = runner.GetStage();
            stages.push_back(stage);
            // Frame may answer false only when the race is over, and the last frame's answer is
            // left open. A false answer in the middle of the load would fail here.
            EXPECT_TRUE(runner.Frame() || runner.HasEnded());
            // Once ended, the runner has no controller any more, so the level and controller
            // pointers below must not be touched. The ending frame therefore adds its stage to the
            // list but no entry to raceRunning.
            if (runner.HasEnded())
                break;
            level = runner.GetRaceLevel();
            if (stage == CRaceRunner::STAGE_MUSIC) {
                // The load's frames are no part of the race.
                EXPECT_EQ(level->GetFrameTime(), -1.0f);
                // CreatePlayers ticked this clock twice, so zero ticks can only mean that the
                // clock was started anew for the race.
                EXPECT_EQ(controller->GetClock().GetTicks(), 0u);
                EXPECT_NE(record.clockTimeBeforeMusic, 0.0f);
                checkedReset = true;
            }
            // The stages are compared by their order. Stages 11, 12 and the first 13 add an entry;
            // the second 13 ends the race and breaks out above. That gives the three values 0, 1,
            // 1 checked below.
            if (stage >= CRaceRunner::STAGE_LOADED)
                raceRunning.push_back(level->GetRaceRunning());
            if (stage >= CRaceRunner::STAGE_START_PLAY) {
                EXPECT_TRUE(level->IsPhysicsEnabled());
                EXPECT_FALSE(controller->m_bPaused);
            }
        }
        // The checks on the reset sit inside an if. Without this flag they would be skipped in
        // silence should the loop never meet the music stage.
        EXPECT_TRUE(checkedReset);
        ASSERT_TRUE(runner.HasEnded());
        EXPECT_EQ(runner.GetResult(), 1u);
        EXPECT_FALSE(runner.HasFailed());
        EXPECT_EQ(runner.GetController(), nullptr);
        EXPECT_FALSE(runner.Frame());
    }
    // Five load steps, then one stage a frame; three played frames.
    EXPECT_EQ(stages, (std::vector<int>{1, 1, 1, 1, 1, 2, 3, 5, 6, 6, 7, 9, 10, 11, 12, 13, 13}));
    EXPECT_EQ(record.calls,
              (std::vector<std::string>{"level", "sounds", "environment", "traffic", "players", "cameras",
                                        "music", "post", "post", "post", "finalize"}));
    EXPECT_FALSE(record.physicsAtPlayers);
    EXPECT_EQ(raceRunning, (std::vector<int>{0, 1, 1}));
    EXPECT_EQ(record.raceRunningAtFinalize, 2);
    // The racer still racing has its estimate; the finished one and the cop
    // keep theirs.
    EXPECT_TRUE(record.racerFinished);
    // One time for each of the two laps set in m_iLapsOfRace. They must add up to the total,
    // within the rounding of float sums, so the lap list and the total tell the same story.
    ASSERT_EQ(record.racerLaps.size(), 2u);
    EXPECT_NEAR(record.racerLaps[0] + record.racerLaps[1], record.racerTotal, 1e-3f);
    EXPECT_GE(record.racerTotal, 360.0f);
    EXPECT_EQ(record.finishedTotal, 77.0f);
    EXPECT_FALSE(record.copFinished);
    EXPECT_TRUE(record.levelGone);
    EXPECT_TRUE(record.controllerGone);
}

TEST(RaceRunnerTest, PauseHoldsTheRaceUntilItContinuesOrLeaves)
{
    RunnerRecord record;
    CRaceRunner runner(new RunnerTraceController(&record, true));
    ASSERT_TRUE(runner.RunLoading());
    CGameControllerBase* controller = runner.GetController();
    CVoskGameLevel* level = controller->GetLevel();
    // The request is only a flag; the runner acts on it in its next frame. That frame clears the
    // flag, opens the pause and switches physics off, so one request cannot open the pause twice.
    controller->m_bPauseRequested = true;
    runner.Frame();
    EXPECT_TRUE(runner.IsPauseOpen());
    EXPECT_FALSE(controller->m_bPauseRequested);
    EXPECT_TRUE(controller->m_bPaused);
    EXPECT_FALSE(level->IsPhysicsEnabled());
    // Taken after the pause has opened. The two frames that follow must leave the game time at
    // this value and hand the level a delta of zero, although the scripted system time could go
    // on.
    const float at = controller->GetClock().GetGameTime();
    const std::size_t calls = record.calls.size();
    runner.Frame();
    runner.Frame();
    EXPECT_EQ(controller->GetClock().GetGameTime(), at);
    EXPECT_EQ(level->GetCurrentFrameContext().m_fDelta, 0.0f);
    EXPECT_EQ(record.calls.size(), calls) << "no post-update while the pause menu is open";

    runner.EndPause(false);
    EXPECT_FALSE(controller->m_bPaused);
    EXPECT_TRUE(level->IsPhysicsEnabled());
    // Opens the pause directly, without a request or a frame. Ending it with true leaves the race:
    // the result is 0, where a race played to its end gives 1, and Finalize still runs.
    runner.BeginPause();
    runner.EndPause(true);
    EXPECT_TRUE(runner.HasEnded());
    EXPECT_EQ(runner.GetResult(), 0u);
    EXPECT_EQ(record.calls.back(), "finalize");
    EXPECT_TRUE(record.controllerGone);
}

// The mend: a controller that makes no level fails the load with a
// diagnostic and the race ends at once.
TEST(RaceRunnerTest, AControllerWithoutALevelEndsTheRace)
{
    RunnerRecord record;
    CRaceRunner runner(new RunnerTraceController(&record, false));
    // The very first frame fails, because the level is asked for before anything else. The calls
    // show that no other load hook ran, yet the controller was finalized and released.
    EXPECT_FALSE(runner.Frame());
    EXPECT_TRUE(runner.HasEnded());
    EXPECT_TRUE(runner.HasFailed());
    EXPECT_EQ(runner.GetResult(), 0u);
    EXPECT_NE(std::string(runner.GetError().GetChars()).find("no level"), std::string::npos);
    EXPECT_EQ(record.calls, (std::vector<std::string>{"level", "finalize"}));
    EXPECT_TRUE(record.controllerGone);
    // A runner without a controller counts as ended from the start, and calling Frame on it merely
    // returns false.
    CRaceRunner none(nullptr);
    EXPECT_TRUE(none.HasEnded());
    EXPECT_FALSE(none.Frame());
}

// A type registrar is a plain function that receives nothing but the level, so the fixture passes
// its trace through this pointer. It is set in SetUp, before a level is loaded.
level_test::Trace* s_pRunnerTrace = nullptr;

// Makes the names used in the scenes' Type= entries known to the level. "Unknown" is left out on
// purpose, so that the node using it gives a creation error.
void RegisterRunnerTestTypes(CVoskGameLevel* level)
{
    level->RegisterGameObjectType(new level_test::TraceType("Thing", s_pRunnerTrace));
    level->RegisterGameObjectType(new level_test::TraceType("Physics", s_pRunnerTrace));
}

class TrackRaceLoadTest : public AppSceneTest {
protected:
    void SetUp() override
    {
        AppSceneTest::SetUp();
        // Registrars are kept by the class, not by one controller, so the entry would outlive the
        // test. TearDown removes it with the same function pointer, before the trace pointer is
        // cleared.
        CRaceTrackController::AddTypeRegistrar(&RegisterRunnerTestTypes);
        s_pRunnerTrace = &trace;
        WriteFile("data/track.ini", "[Fog]\r\nFogEnabled=0\r\n");
    }
    void TearDown() override
    {
        CRaceTrackController::RemoveTypeRegistrar(&RegisterRunnerTestTypes);
        s_pRunnerTrace = nullptr;
        AppSceneTest::TearDown();
    }
    // Returns a counted handle, so a test can keep the controller and go on asking it for its
    // level or its load error while a runner uses it too.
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
    // Sixty is more than one frame's 50 objects, so creation has to stop and go on in a later
    // frame. With fewer things the splitting would not be tested.
    for (int i = 0; i < 60; ++i)
        root->AttachChild(
            apptest::MakeNode(("thing" + std::to_string(i)).c_str(), "[General]\r\nType=Thing\r\n"));
    // ProcessChildren=1 makes the child node an object too, owned by this one. The node is
    // attached after the sixty things but must still come out as object 0, which shows that types
    // are ordered by priority and not by their place in the scene.
    NiPointer<NiNode> body = apptest::MakeNode("body", "[General]\r\nType=Physics\r\nProcessChildren=1\r\n");
    body->AttachChild(apptest::MakeNode("part", "[General]\r\nType=Thing\r\n"));
    root->AttachChild(body);
    // Creates no object and does not stop the load: it is the one creation error counted below.
    // The objects are 60 things, the body and its part, 62 in all.
    root->AttachChild(apptest::MakeNode("odd", "[General]\r\nType=Unknown\r\n"));
    SaveScene("data/track.nif", {root});

    CVoskRCPtr<CRaceTrackController> track = Track("data/track.nif");
    CRaceRunner runner(track.Get());
    std::vector<int> stages;
    // The limit of 100 frames keeps a load that never reaches play from hanging the test; the
    // assertion after the loop then reports it.
    for (int frame = 0; frame < 100 && !runner.IsPlaying() && !runner.HasEnded(); ++frame) {
        stages.push_back(runner.GetStage());
        runner.Frame();
    }
    ASSERT_TRUE(runner.IsPlaying()) << runner.GetError().GetChars();
    // The creation state's frames: collect and 50 objects; 12 and finalise.
    EXPECT_EQ(std::count(stages.begin(), stages.end(), int(CRaceRunner::STAGE_OBJECTS)), 3);
    CVoskGameLevel* level = track->GetLevel();
    EXPECT_TRUE(level->IsFinalized());
    EXPECT_TRUE(level->IsPhysicsEnabled());
    // The scene's 62 objects and the 20 skid marks made at level start.
    EXPECT_EQ(level->GetObjectSlotCount(), 82u);
    EXPECT_STREQ(level->GetObjectAt(0)->GetName().GetChars(), "body"); // the priority type first
    EXPECT_EQ(level->GetObjectAt(1)->GetOwner(), level->GetObjectAt(0));
    EXPECT_EQ(runner.GetCreationErrors().GetSize(), 1u);
    // Police cars' models find their siren type in the race's level.
    EXPECT_NE(level->FindType(VoskString("Sirene")), nullptr);
    // The load only enables physics; it takes a played frame to step it.
    runner.Frame();
    EXPECT_TRUE(level->IsPhysicsStepped());
}

TEST_F(TrackRaceLoadTest, UnreadableScenesFailWithAClearError)
{
    CVoskRCPtr<CRaceTrackController> missing = Track("data/none.nif");
    EXPECT_FALSE(missing->LoadNow());
    EXPECT_NE(std::string(missing->GetLoadError().GetChars()).find("data/none.nif"), std::string::npos);
    EXPECT_EQ(missing->GetLevel(), nullptr) << "the ended race lets its level go";

    // A scene whose single top-level object is of this class. The error must name the class, so
    // that whoever made the scene can tell what the reader stopped at.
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
