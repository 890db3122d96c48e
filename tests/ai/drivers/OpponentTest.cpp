// Opponents, the fugitive and the autopilot: their files by kind and
// difficulty, their names, where catch-up comes from, revving before the
// start and the pause after a respawn.
#include "../AITestSupport.h"

#include "ai/drivers/AIVehicleDriverOpponent.h"
#include "ai/goals/AIGoalDrive.h"
#include "level/LevelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A car that counts its respawns instead of moving.
class RespawnCountingCar : public ai_test::TestCar {
public:
    // Reports success, so the driver goes on as after a real respawn while the test keeps control
    // of the pose.
    bool Respawn(std::int32_t waypoint, bool forward, bool racers) override
    {
        ++respawns;
        lastWaypoint = waypoint;
        (void)forward;
        (void)racers;
        return true;
    }
    int respawns = 0;
    // Starts at 0 so that the -1 expected from the driver cannot be mistaken for the initial
    // value.
    std::int32_t lastWaypoint = 0;
};

class OpponentTest : public ai_test::AIFilesTest {
protected:
    // The driver comes without car and controller, which is enough for the settings tests; tests
    // that drive add both themselves.
    CAIVehicleDriverOpponent* Opponent(std::int32_t difficulty, std::int32_t kind,
                                       std::uint32_t character = 0)
    {
        auto* driver =
            new CAIVehicleDriverOpponent(VoskString("rival"), nullptr, difficulty, kind, character);
        Level()->AddGameObject(driver);
        return driver;
    }
};

TEST_F(OpponentTest, FilesByKindAndDifficultyAndNames)
{
    // Kinds 1 and 2 choose the file by difficulty and have none outside 0 to 2. Kind 0 goes by the
    // character number alone, so difficulty 9 with character 3 still gives AICharacter3.ini.
    struct {
        std::int32_t difficulty, kind;
        std::uint32_t character;
        const char* file;
    } cases[] = {{2, 1, 0, "AIOpponent_Hard.ini"},
                 {0, 1, 0, "AIOpponent_Easy.ini"},
                 {1, 2, 0, "AIFugitive_Normal.ini"},
                 {1, 0, 7, "AICharacter7.ini"},
                 {9, 0, 3, "AICharacter3.ini"},
                 {9, 1, 0, ""},
                 {-1, 2, 0, ""},
                 {1, 5, 0, ""}};
    for (const auto& c : cases) {
        level_test::LogCapture log;
        EXPECT_STREQ(Opponent(c.difficulty, c.kind, c.character)->GetIniFileName().GetChars(), c.file);
        EXPECT_EQ(log.Contains("no settings file"), *c.file == 0) << c.kind << " " << c.difficulty;
    }
    // Without a file the driver drives by the defaults and writes nothing.
    CAIVehicleDriverOpponent* unknown = Opponent(1, 5);
    unknown->CreateGoalManager();
    // The fallback is a single drive goal with catch-up, so even a driver of unknown kind has
    // something to run.
    ASSERT_EQ(unknown->GetGoalManager().GetComposite()->GetCount(), 1u);
    EXPECT_NE(dynamic_cast<CAIGoalDriveWithCatchup*>(unknown->GetGoalManager().GetComposite()->GetAt(0)),
              nullptr);
    EXPECT_FALSE(std::filesystem::exists(Dir() / "data" / "ini" / "AIOpponent_Normal.ini"));

    CAIVehicleDriverOpponent* seven = Opponent(1, 0, 7);
    seven->CreateGoalManager();
    EXPECT_STREQ(seven->GetDriverName().GetChars(), "Character7");
    // The default name is made from the character number and entered only in the copy held in
    // memory.
    EXPECT_NE(IniInMemory("AICharacter7.ini").find("Name=Character7"), std::string::npos);
    EXPECT_EQ(ReadIni("AICharacter7.ini"), "") << "the data set gains no file";
    // A name in the file wins over a default one, and a Drive entry becomes the catch-up drive for
    // this driver class.
    Ini("AIOpponent_Hard.ini", "[General]\nName=Viper\n[Goals]\nCount=1\n0=Drive, 0.5\n");
    CAIVehicleDriverOpponent* hard = Opponent(2, 1);
    hard->CreateGoalManager();
    EXPECT_STREQ(hard->GetDriverName().GetChars(), "Viper");
    ASSERT_EQ(hard->GetGoalManager().GetComposite()->GetCount(), 1u);
    EXPECT_NE(dynamic_cast<CAIGoalDriveWithCatchup*>(hard->GetGoalManager().GetComposite()->GetAt(0)),
              nullptr);

    EXPECT_TRUE(Opponent(1, 1)->IsRacer());
    EXPECT_TRUE(Opponent(1, 0)->IsRacer());
    EXPECT_FALSE(Opponent(1, 2)->IsRacer()) << "the fugitive";
}

TEST_F(OpponentTest, CatchupFromTheTrackOnlyWithAllThreeSections)
{
    // Difficulties count from 0 but the sections from 1, so difficulty 1 reads CatchupDifficulty2.
    // The value tells the source: 7 is the driver's own file, 4 is the track.
    Ini("AIOpponent_Normal.ini", "[CatchupDifficulty2]\nMaxChunksAhead=7\n");
    Ini("track.ini", "[CatchupDifficulty1]\nMaxChunksAhead=3\n[CatchupDifficulty2]\nMaxChunksAhead=4\n");
    CVoskRCPtr<CVoskIniFile> track;
    CVoskIniFileSystem::GetFile(track, "data/ini/track.ini");
    CAIVehicleDriverOpponent* rival = Opponent(1, 1);
    rival->SetTrackIniFile(track.Get());
    rival->CreateGoalManager();
    EXPECT_EQ(rival->GetCatchupSettings().m_iMaxChunksAhead, 7) << "two sections do not count";

    // Completes the set in the open track file, in memory only. The added section is not the one
    // this difficulty reads; its presence alone makes the track's values count.
    track->GetSection("CatchupDifficulty3")->AddEntry("MaxChunksAhead", "5");
    CAIVehicleDriverOpponent* second = Opponent(1, 1);
    second->SetTrackIniFile(track.Get());
    second->CreateGoalManager();
    EXPECT_EQ(second->GetCatchupSettings().m_iMaxChunksAhead, 4);

    // The autopilot: goals from [Goals] and catch-up of its own file.
    Ini("AIAutoPilot.ini", "[Goals]\nCount=2\n0=Drive, 0.25\n1=Drive, 0.75\n[CatchupDifficulty2]\n"
                           "MaxChunksBehind=3\n");
    auto* pilot = new CAppAIAutoPilot(VoskString("AutoPilot1"), nullptr);
    Level()->AddGameObject(pilot);
    pilot->CreateGoalManager();
    EXPECT_EQ(pilot->GetGoalManager().GetComposite()->GetCount(), 2u);
    EXPECT_EQ(pilot->GetCatchupSettings().m_iMaxChunksBehind, 3);
    // Difficulty 1 is why the autopilot reads CatchupDifficulty2 of its file.
    EXPECT_EQ(pilot->GetDifficulty(), 1);
}

TEST_F(OpponentTest, RevsBeforeTheStartInRandomBursts)
{
    CAIVehicleDriverOpponent* rival = Opponent(1, 1);
    AddCar(rival);
    Level()->SetRaceRunning(0);
    int on = 0, off = 0, switches = 0;
    float last = 0.0f;
    // 600 frames of 1/60 s make 10 s of waiting at the start.
    for (int frame = 1; frame <= 600; ++frame) {
        rival->Update(Context(frame / 60.0f));
        const CVehicleControllerStrategy& s = Controls(rival);
        EXPECT_EQ(s.m_iGear, 2);
        EXPECT_FLOAT_EQ(s.m_fControlFactor, 0.0f) << "the clutch stays open";
        EXPECT_FLOAT_EQ(s.m_fSteering, 0.0f);
        (s.m_fThrottle > 0.5f ? on : off)++;
        // The first frame has no earlier throttle to compare with, so it cannot count as a switch.
        if (frame > 1 && s.m_fThrottle != last)
            ++switches;
        last = s.m_fThrottle;
    }
    // Off 0.5 to 1.3 s, on 0.3 to 0.6 s: between 1 : 4.3 and 1.2 : 1.
    EXPECT_GT(on, 600 / 6);
    EXPECT_GT(off, on);
    // The longest cycle is 1.3 + 0.6 = 1.9 s, so 10 s hold at least five cycles with two switches
    // each; 8 leaves room at the ends.
    EXPECT_GE(switches, 8);
}

TEST_F(OpponentTest, RespawnsWhenUpsideDownAndPausesAfterwards)
{
    Ini("AIOpponent_Normal.ini", "[Goals]\nCount=1\n0=Drive, 1.0\n");
    std::vector<CVoskGameObjectWaypoint*> ring = ai_test::MakeRing(24, 2000.0f);
    ai_test::Adopt(Level(), ring);
    CAIVehicleDriverOpponent* rival = Opponent(1, 1);
    auto* car = new RespawnCountingCar;
    Level()->AddGameObject(car);
    rival->SetVehicle(car);
    CVoskRCPtr<CVehicleController> controller = new CVehicleController(car);
    controller->SetStrategy(new CVehicleControllerStrategy(controller.Get(), 0, 1, 0, 0));
    rival->SetController(controller.Get());
    rival->LoadSettings(VoskString("car"));
    Level()->SetRaceRunning(1);
    Level()->SetPhysicsEnabled(true);
    car->Pose(NiPoint3(2000, 0, 0), 0.0f, 0.0f);
    float t = 0.0f;
    // Shares t with the rest of the test, so time runs on across all phases and never jumps back.
    auto frame = [&] {
        t += 1.0f / 60.0f;
        rival->Update(Context(t));
    };
    frame();
    EXPECT_TRUE(rival->IsPausing()) << "the first racing frame";
    frame();
    EXPECT_FALSE(rival->IsPausing());
    EXPECT_GT(Controls(rival).m_fThrottle, 0.0f) << "drives from the second frame";

    // On its roof: the driver's timer passes 5 s, the car respawns, then 0.4 s of nothing.
    car->Pose(NiPoint3(2000, 0, 0), 0.0f, 0.0f);
    // Half a turn about the x axis: y and z change sign, so the car's up axis points down.
    const NiMatrix3 roof(1, 0, 0, 0, -1, 0, 0, 0, -1);
    // 400 frames are about 6.7 s, enough to pass the 5 s limit, and they end the loop if no
    // respawn comes.
    for (int i = 0; i < 400 && car->respawns == 0; ++i) {
        // Set again before each frame, so the car stays overturned without a break while the
        // driver's timer runs.
        car->SetRotationForTest(roof);
        frame();
    }
    ASSERT_EQ(car->respawns, 1);
    EXPECT_EQ(car->lastWaypoint, -1);
    EXPECT_GT(t, 5.0f);
    const float respawned = t;
    // The test car does not move when it respawns, so it is put upright by hand; otherwise it
    // would still lie on its roof.
    car->Pose(NiPoint3(2000, 0, 0), 0.0f, 0.0f);
    // A marker value: a driver that wrote its controls during the pause would replace it.
    Controls(rival).m_fThrottle = 0.25f;
    // The last frame starts before 0.38 s and ends at most 1/60 s later, at about 0.397 s, so each
    // check falls inside the 0.4 s pause.
    while (t < respawned + 0.38f) {
        frame();
        EXPECT_TRUE(rival->IsPausing());
        EXPECT_FLOAT_EQ(Controls(rival).m_fThrottle, 0.25f) << "drives nothing while pausing";
    }
    // Four more frames add about 0.067 s, which brings the time to at least 0.44 s, past the end
    // of the pause.
    for (int i = 0; i < 4; ++i)
        frame();
    EXPECT_FALSE(rival->IsPausing());
    // On its roof again: again.
    for (int i = 0; i < 400 && car->respawns == 1; ++i) {
        car->SetRotationForTest(roof);
        frame();
    }
    EXPECT_EQ(car->respawns, 2);
}

} // namespace
