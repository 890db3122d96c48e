// The cop driver and its calm goals: its file by kind and difficulty, the
// goal list with and without stand-still, parked then active, the respawn
// guard, stopping, the patrol's speed cap and the wait at the cop's place
// until a racer comes near.
#include "../CopTestSupport.h"

#include "ai/goals/AIGoalBlocking.h"
#include "ai/goals/AIGoalPatrol.h"
#include "ai/goals/AIGoalWithTarget.h"
#include "level/LevelTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Drives cops through settings, goal choice, respawning and stopping without a full race. NewCop
// builds a cop with car and controller in the test level; CreateGoalManager then reads the goal
// list, and calls to UpdateRacing with rising times move the cop on. The first racing frame only
// turns a parked cop active, and goals run from the second, so tests that need a current goal run
// at least two frames. Some tests instead build a goal by hand and call it directly, outside the
// cop's own goal manager.
class TestCop : public CAppCopVehicleDriver {
public:
    TestCop(std::int32_t difficulty = 1, std::int32_t kind = 1)
        : CAppCopVehicleDriver(VoskString("Cop0"), nullptr, difficulty, kind)
    {
    }
    // Sets the overturned time directly, so a test can pass the limit in one frame instead of
    // simulating the wait.
    void SetUpsideDownTime(float t) { m_fUpsideDownTime = t; }
};

class FastCar : public ai_test::CountingRespawnCar {
public:
    // The top speed is in km/h, while a goal's speed cap is in m/s.
    explicit FastCar(float topSpeedKmph) { m_fTopSpeed = topSpeedKmph; }
};

class CopDriverTest : public ai_test::CopFilesTest {
protected:
    // Returns the cop without a goal manager: a test writes its settings file first and then calls
    // CreateGoalManager itself.
    TestCop* NewCop(ai_test::TestCar* car, std::int32_t difficulty = 1, std::int32_t kind = 1)
    {
        auto* cop = new TestCop(difficulty, kind);
        Level()->AddGameObject(car);
        cop->SetVehicle(car);
        Level()->AddGameObject(cop);
        CVoskRCPtr<CVehicleController> controller = new CVehicleController(car);
        controller->SetStrategy(new CVehicleControllerStrategy(controller.Get(), 0, 1, 0, 0));
        cop->SetController(controller.Get());
        return cop;
    }
    template <class T>
    static int CountGoals(CAppCopVehicleDriver& cop)
    {
        int n = 0;
        CAIGoalComposite* goals = cop.GetGoalManager().GetComposite();
        // A cop without a goal composite counts 0, and a goal of a class derived from T counts as
        // T.
        for (std::uint32_t i = 0; goals && i < goals->GetCount(); ++i)
            n += dynamic_cast<T*>(goals->GetAt(i)) ? 1 : 0;
        return n;
    }
    // Six entries, one of them StandStill, so a cop that may not stand still ends up with five
    // goals. Bash becomes the cops' own bash goal.
    static constexpr const char* kGoals = "[Goals]\nCount=6\n0=Patrol, 1.0\n1=StandStill, 1.0\n2=Push, 1.0\n"
                                          "3=Bash, 1.0\n4=BreakFree, 1.0\n5=Drive, 0.1\n";
};

TEST_F(CopDriverTest, FilesByKindAndDifficulty)
{
    // Difficulties 0, 1 and 2 stand for Easy, Normal and Hard. A difficulty outside that range,
    // such as 7 or -1, or the unknown kind 5, gives an empty file name and a log message.
    struct {
        std::int32_t kind, difficulty;
        const char* file;
    } cases[] = {{1, 0, "AICopChase_Easy.ini"},
                 {1, 2, "AICopChase_Hard.ini"},
                 {0, 1, "AICopsFBI_Normal.ini"},
                 {0, 0, "AICopsFBI_Easy.ini"},
                 {0, 7, ""},
                 {1, -1, ""},
                 {5, 0, ""}};
    for (const auto& c : cases) {
        // A new capture for each case, so a message logged for one case cannot satisfy the check
        // of the next.
        level_test::LogCapture log;
        EXPECT_STREQ(TestCop(c.difficulty, c.kind).GetIniFileName().GetChars(), c.file)
            << c.kind << " " << c.difficulty;
        EXPECT_EQ(log.Contains("no settings file"), *c.file == 0) << c.kind << " " << c.difficulty;
    }
    // A new cop's own name starts empty; its object keeps its name.
    TestCop fresh;
    EXPECT_STREQ(fresh.GetCopName().GetChars(), "");
    EXPECT_STREQ(fresh.GetName().GetChars(), "Cop0");
}

TEST_F(CopDriverTest, StandStillOnlyWithTheSettingAndTheFileStaysAsItIs)
{
    for (const bool standStill : {false, true}) {
        SCOPED_TRACE(standStill);
        Ini("AICopChase_Normal.ini",
            std::string("[Cops]\nStandStill=") + (standStill ? "1" : "0") + "\n" + kGoals);
        // Drops a copy still held in memory from the pass before; otherwise the second pass could
        // read StandStill=0 again instead of the text just written.
        CVoskIniFileSystem::CloseFile("data/ini/AICopChase_Normal.ini");
        TestCop* cop = NewCop(new ai_test::TestCar("cop"));
        cop->CreateGoalManager();
        EXPECT_EQ(cop->GetCopState(), CAppCopVehicleDriver::COP_PARKED);
        EXPECT_EQ(CountGoals<CAIGoalStandStill>(*cop), standStill ? 1 : 0);
        EXPECT_EQ(CountGoals<CAIGoalPatrol>(*cop), 1);
        EXPECT_EQ(CountGoals<CAIGoalPush>(*cop), 1);
        EXPECT_EQ(CountGoals<CAIGoalBashByCop>(*cop), 1);
        EXPECT_EQ(CountGoals<CAIGoalBreakFree>(*cop), 1);
        EXPECT_EQ(cop->GetGoalManager().GetComposite()->GetCount(), standStill ? 6u : 5u);
        Level()->RemoveGameObject(cop);
    }
    // The defaults are taken in memory; the data set's file is as it was
    // written.
    EXPECT_EQ(ReadIni("AICopChase_Normal.ini"), std::string("[Cops]\nStandStill=1\n") + kGoals);
}

TEST_F(CopDriverTest, ActiveOnTheFirstRacingFrameAndGoalsFromTheSecond)
{
    Ini("AICopChase_Normal.ini", "[Goals]\nCount=1\n0=Patrol, 1.0\n");
    TestCop* cop = NewCop(new ai_test::TestCar("cop"));
    cop->CreateGoalManager();
    EXPECT_EQ(cop->GetCopState(), CAppCopVehicleDriver::COP_PARKED);
    cop->UpdateRacing(Context(1.0f));
    EXPECT_EQ(cop->GetCopState(), CAppCopVehicleDriver::COP_ACTIVE);
    EXPECT_EQ(cop->GetGoalManager().m_pkCurrent, nullptr);
    EXPECT_FALSE(cop->HasBeenActive());
    // HasBeenActive turns true with the first goal run, not with the change to active a frame
    // earlier.
    cop->UpdateRacing(Context(1.1f));
    EXPECT_NE(dynamic_cast<CAIGoalPatrol*>(cop->GetGoalManager().m_pkCurrent), nullptr);
    EXPECT_TRUE(cop->HasBeenActive());
}

TEST_F(CopDriverTest, AnOverturnedCopIsNotPutBackTwiceWithinTheGuard)
{
    // The frame runs at time 10.0. A respawn 0.3 s earlier (9.7) blocks another one, while 0.5 s
    // earlier (9.5) no longer does; a car that never respawned is not blocked.
    struct {
        float lastRespawn; // the car's last respawn time (-1: never)
        bool respawns;
    } cases[] = {{-1.0f, true}, {9.7f, false}, {9.5f, true}, {10.0f, false}, {5.0f, true}};
    for (const auto& c : cases) {
        auto* car = new ai_test::CountingRespawnCar;
        TestCop* cop = NewCop(car);
        cop->CreateGoalManager();
        car->SetLastRespawnTime(c.lastRespawn);
        cop->SetUpsideDownTime(cop->m_fUpsideDownLimit + 1.0f);
        cop->UpdateRacing(Context(10.0f));
        EXPECT_EQ(car->respawns, c.respawns ? 1 : 0) << c.lastRespawn;
        Level()->RemoveGameObject(cop);
        Level()->RemoveGameObject(car);
    }
}

TEST_F(CopDriverTest, StoppingClearsTheSirenAndReleasesTheTarget)
{
    TestCop* cop = NewCop(new ai_test::TestCar("cop"));
    Racer(NiPoint3(0, 100, 0));
    // This goal is not in the cop's goal manager, so the release below has to come from the cop's
    // own stopping and not from a goal switch.
    CAIGoalBashByCop bash(1.0f, cop);
    ASSERT_GT(bash.GetDesirability(Context(1.0f)), 0.0f);
    bash.Process(Context(1.0f));
    ASSERT_EQ(DriverOf(0)->CountTargets(), 1);
    EXPECT_EQ(Controls(cop).m_ucFlagA, 1);
    // One wrecked frame has to undo both sides of the chase: the racer's count of pursuers and the
    // cop's own registered target.
    cop->UpdateWrecked(Context(1.1f));
    EXPECT_EQ(Controls(cop).m_ucFlagA, 0);
    EXPECT_EQ(DriverOf(0)->CountTargets(), 0);
    EXPECT_EQ(cop->m_kRegisteredTarget.Get(), nullptr);
}

TEST_F(CopDriverTest, PatrolCapsAtItsShareOfTheTopSpeed)
{
    TestCop* cop = NewCop(new FastCar(200.0f));
    CAIGoalPatrol patrol(1.0f, cop);
    // The factor 3.6 turns m/s into km/h: half of 200 km/h is 100 km/h, a cap of about 27.8 m/s.
    EXPECT_NEAR(patrol.SpeedCap() * 3.6f, 100.0f, 1e-3f);
    EXPECT_FLOAT_EQ(patrol.GetDesirability(Context(0.0f)), 0.35f);
    // First activated in the cop's first goal run: the driver's side; later: any.
    patrol.Activate(Context(0.0f));
    EXPECT_EQ(patrol.m_iSide, 1);
    // Built before the cop has run any goal but activated afterwards, which shows that the side is
    // chosen in Activate and not in the constructor.
    CAIGoalPatrol later(1.0f, cop);
    cop->CreateGoalManager();
    // Two frames are needed: the first makes the cop active, the second runs its goals and sets
    // HasBeenActive.
    cop->UpdateRacing(Context(1.0f));
    cop->UpdateRacing(Context(1.1f));
    ASSERT_TRUE(cop->HasBeenActive());
    later.Activate(Context(2.0f));
    EXPECT_EQ(later.m_iSide, -1);
}

TEST_F(CopDriverTest, AStandingCopWaitsForARacerNotForAnotherCop)
{
    Ini("AICopsFBI_Normal.ini",
        "[Cops]\nStandStill=1\n[Goals]\nCount=2\n0=Patrol, 1.0\n1=StandStill, 1.0\n[GoalStandStill]\n"
        "ScanDistance=50\n");
    TestCop* cop = NewCop(new ai_test::TestCar("cop"), 1, CAppCopVehicleDriver::KIND_TRACK);
    cop->CreateGoalManager();
    ai_test::TestCar* racer = Racer(NiPoint3(0, 2000, 0));
    // Another cop parked right beside it.
    TestCop* other = NewCop(new ai_test::TestCar("cop1"), 1, CAppCopVehicleDriver::KIND_TRACK);
    // Only 10 units away, far inside the scan distance, so the cop would leave at once if it took
    // other cops for racers.
    static_cast<ai_test::TestCar*>(other->GetVehicle())->Pose(NiPoint3(10, 0, 0), 0.0f, 0.0f);
    CVehicleControllerStrategy& controls = Controls(cop);
    // Full brake and no throttle are set beforehand, so a goal that wrote driving controls would
    // show up in the brake check.
    controls.m_fThrottle = 0.0f;
    controls.m_fBrake = 1.0f;
    float t = 1.0f;
    // The first of these frames only activates the cop; the other nine run the goal and leave t at
    // about 2.0.
    for (int frame = 0; frame < 10; ++frame, t += 0.1f)
        cop->UpdateRacing(Context(t));
    auto* standing = dynamic_cast<CAIGoalStandStill*>(cop->GetGoalManager().m_pkCurrent);
    ASSERT_NE(standing, nullptr);
    EXPECT_TRUE(standing->m_bStanding);
    EXPECT_FLOAT_EQ(controls.m_fBrake, 1.0f) << "standing writes no driving controls";
    // The racer comes within 50 (500 units at the scene scale of 10).
    racer->Pose(NiPoint3(0, 499, 0), 0.0f, 20.0f);
    cop->UpdateRacing(Context(t));
    EXPECT_FALSE(standing->m_bStanding);
    // Noticing the racer and giving up the goal take two frames: here the goal stops standing but
    // is still current, and Patrol takes over on the next frame.
    EXPECT_EQ(cop->GetGoalManager().m_pkCurrent, standing);
    cop->UpdateRacing(Context(t + 0.1f));
    EXPECT_NE(dynamic_cast<CAIGoalPatrol*>(cop->GetGoalManager().m_pkCurrent), nullptr);
    // It never stands again, and neither goal chose a target.
    racer->Pose(NiPoint3(0, 2000, 0), 0.0f, 0.0f);
    // The racer is out of range again, yet the desirability has to stay 0: the goal is used up
    // once it has been left.
    for (int frame = 0; frame < 5; ++frame)
        cop->UpdateRacing(Context(t + 0.2f + 0.1f * frame));
    EXPECT_EQ(standing->GetDesirability(Context(t + 1.0f)), 0.0f);
    EXPECT_EQ(DriverOf(0)->CountTargets(), 0);
    EXPECT_EQ(cop->m_kRegisteredTarget.Get(), nullptr);
}

} // namespace
