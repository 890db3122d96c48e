// A whole race without a window, through the game's run state: the demo
// track loads through a race controller that puts one race car on the grid's first place (start
// record 0) under the human driver, and plays until the car has driven its
// two laps through the track's checkpoints, steered by keys on the scripted
// keyboard; the race then ends with the car's lap times and total. A race
// stuck in one frame ends the test program at the race's ceiling of real time.
#include "support/HeadlessRace.h"
#include "../app/InputTestSupport.h"
#include "CarMaker.h"
#include "TrackFilesFixture.h"
#include "TrackMaker.h"
#include "app/input/VoskInputNames.h"
#include "level/RaceGameLevel.h"
#include "level/VoskGameObjectPhysics.h"
#include "level/VoskWaypointSystem.h"
#include "race/control/RaceStandInCar.h"
#include "race/control/RaceTestDriver.h"
#include "race/control/RaceTrackController.h"
#include "support/HumanDriverBindings.h"
#include "support/StubRenderer.h"
#include "vehicle/core/GlobalVehicleOptions.h"
#include "vehicle/core/Vehicle.h"
#include "vehicle/core/VehicleDriver.h"
#include "vehicle/physics/PhysicalVehicle.h"
#include "vehicle/player/AppGOStartPosition.h"
#include "vehicle/player/AppHumanVehicleDriver.h"
#include "vehicle/player/AppPlayerVehicle.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <thread>
#include <vector>

namespace {

constexpr int kHeadlessLaps = 2;
constexpr double kHeadlessFrame = 1.0 / 60.0;

class HeadlessFrameClock : public CVoskGameClock {
public:
    HeadlessFrameClock() : CVoskGameClock(CGameControllerBase::kMaxClockStep) {}
    double GetSystemTime() override { return m_dNow += kHeadlessFrame; }
    double m_dNow = 0.0;
};

// What the race of the game's set-up does, on the demo track with its grid,
// its start and finish line and its two checkpoints: one car on start record
// 0 for two laps under the human driver on the keyboard; race over when it
// has finished.
class HeadlessRaceController : public CRaceTrackController {
public:
    static SSettings TrackSettings()
    {
        SSettings settings;
        settings.m_kSceneFile = VoskString(content::kTrackSceneFile);
        settings.m_kTrackIniFile = VoskString(content::kTrackIniFile);
        settings.m_pfnPlayerTypes = &RegisterRaceCarTypes;
        return settings;
    }
    HeadlessRaceController() : CRaceTrackController(TrackSettings(), nullptr)
    {
        UseClock(std::make_unique<HeadlessFrameClock>());
    }

    void CreatePlayers() override
    {
        CRaceTrackController::CreatePlayers();
        CVoskGameLevel* level = GetLevel();
        auto* starts = dynamic_cast<CAppGOStartPositionType*>(level->FindType(VoskString("PlayerStart")));
        const AppStartPosition* place = starts ? starts->GetStartPosition(0) : nullptr;
        auto* drivers = dynamic_cast<CVehicleDriverType*>(level->FindType(VoskString("VehicleDriver")));
        if (!place || !drivers)
            return;
        CVehicleType::CCreateArgs args;
        args.m_sCarName = place->m_strCarName;
        args.m_kPosition = place->m_spNode->GetTranslate();
        args.m_kRotation = place->m_spNode->GetRotate();
        m_pkCar = CAppPlayerVehicleType::CreateFromName(args, MakeTimerFrame());
        if (!m_pkCar)
            return;
        m_pkCar->GetRaceInfo().m_iLapsOfRace = kHeadlessLaps;
        CVoskInputManager* input = GetInputManager();
        m_pkDriver = test_support::CreateHumanTestDriver(
            m_pkCar, 0, input ? input->GetDevice(VOSK_DEVICE_KEYBOARD, 0) : nullptr);
    }
    void PostUpdate() override
    {
        CRaceTrackController::PostUpdate();
        if (m_pkCar && m_pkCar->HasFinished())
            m_bRaceOver = true;
    }
    void Finalize() override
    {
        if (m_pkCar) {
            lapTimes = m_pkCar->GetRaceInfo().GetLapTimes();
            lapSplits = m_pkCar->GetRaceInfo().GetLapSplits();
            checkpoints = m_pkCar->GetRaceInfo().GetCheckpointCount();
            total = m_pkCar->GetRaceInfo().m_fTotalTime;
            finished = m_pkCar->GetRaceInfo().m_bFinished;
        }
        m_pkCar = nullptr;
        m_pkDriver = nullptr;
    }

    CAppPlayerVehicle* m_pkCar = nullptr;
    CAppHumanVehicleDriver* m_pkDriver = nullptr;
    std::vector<float> lapTimes;
    std::vector<std::vector<float>> lapSplits;
    std::int32_t checkpoints = 0;
    float total = 0.0f;
    bool finished = false;
};

// The player: looks at the road as the test driver does and presses the
// keys that bring the car's steering and speed to what it would choose.
class HeadlessKeyPlayer {
public:
    HeadlessKeyPlayer(CVoskWaypointSystem* waypoints, CPhysicalVehicle* vehicle, CInputScript::Device* keys)
        : m_kPilot(waypoints, vehicle), m_pkKeys(keys)
    {
    }
    void Press(CPhysicalVehicle& car, const CAppHumanVehicleDriver& driver)
    {
        SVehicleControls wanted;
        m_kPilot.Think(car, wanted);
        const float steering = driver.GetSteeringState();
        bool left = false, right = false;
        if (wanted.m_fSteering > steering + 0.05f)
            right = true;
        else if (wanted.m_fSteering < steering - 0.05f)
            left = true;
        else if (std::fabs(wanted.m_fSteering) > 0.1f)
            (wanted.m_fSteering > 0.0f ? right : left) = true; // held, or it centres
        Set(KEYB_LEFT, left);
        Set(KEYB_RIGHT, right);
        Set(KEYB_UP, wanted.m_fThrottle > 0.3f);
        Set(KEYB_DOWN, wanted.m_afBrake[0] > 0.3f);
    }

private:
    void Set(std::int32_t key, bool down) { m_pkKeys->SetKey(VoskKeyScanCode(key), down); }
    CRaceTestDriver m_kPilot;
    CInputScript::Device* m_pkKeys;
};

class HeadlessRaceTest : public TrackFilesTest {
protected:
    void SetUp() override
    {
        TrackFilesTest::SetUp();
        ResetGlobalVehicleOptions();
        ResetCollisionFlagAllocators(true);
        InputLayerUseScript(&script);
        keys = &script.AddKeyboard();
    }
    void TearDown() override
    {
        InputLayerUseScript(nullptr);
        ResetGlobalVehicleOptions();
        TrackFilesTest::TearDown();
    }
    CInputScript script;
    CInputScript::Device* keys = nullptr;
};

TEST_F(HeadlessRaceTest, OneCarDrivesTwoLapsAndTheRaceEnds)
{
    HeadlessRace::SOptions options;
    options.m_fFrameSeconds = static_cast<float>(kHeadlessFrame);
    options.m_bInput = true;
    HeadlessRace runner(options);
    CVoskRCPtr<HeadlessRaceController> controller = new HeadlessRaceController;
    runner.Start(controller.Get());
    ASSERT_TRUE(runner.RunLoading()) << runner.GetError().GetChars();
    ASSERT_NE(controller->m_pkCar, nullptr);
    ASSERT_NE(controller->m_pkDriver, nullptr);
    CRaceGameLevel* level = runner.GetRaceLevel();
    EXPECT_EQ(level->GetRaceRunning(), 0);
    HeadlessKeyPlayer player(level->GetWaypointSystem(), controller->m_pkCar->GetPhysicalVehicle(), keys);
    int frames = 0;
    // Two laps of 1.5 km take about two minutes; five minutes at most.
    for (; frames < 60 * 300 && !runner.HasEnded(); ++frames) {
        // The keys until the finish: then the car is the autopilot's.
        if (controller->m_pkDriver && runner.GetPhase() <= CAppStateGameRun::PHASE_PLAY)
            player.Press(*controller->m_pkCar->GetPhysicalVehicle(), *controller->m_pkDriver);
        runner.Frame();
    }
    ASSERT_TRUE(runner.HasEnded()) << "no race over after " << frames << " frames";
    EXPECT_EQ(runner.GetResult(), 1u);
    EXPECT_TRUE(controller->finished);
    ASSERT_EQ(controller->lapTimes.size(), std::size_t(kHeadlessLaps));
    for (float lap : controller->lapTimes) {
        EXPECT_GT(lap, 43.0f);
        EXPECT_LT(lap, 150.0f);
    }
    // Every lap passed the track's two checkpoints in order.
    EXPECT_EQ(controller->checkpoints, 2);
    ASSERT_EQ(controller->lapSplits.size(), std::size_t(kHeadlessLaps));
    for (std::size_t lap = 0; lap < controller->lapSplits.size(); ++lap) {
        const std::vector<float>& splits = controller->lapSplits[lap];
        ASSERT_EQ(splits.size(), 2u) << "lap " << lap;
        EXPECT_GT(splits[0], 0.0f);
        EXPECT_LT(splits[0], splits[1]);
        EXPECT_LT(splits[1], controller->lapTimes[lap]);
    }
    // The race started at the first crossing; its total is the two laps.
    EXPECT_NEAR(std::accumulate(controller->lapTimes.begin(), controller->lapTimes.end(), 0.0f),
                controller->total, 0.05f);
    RecordProperty("total_seconds", std::to_string(controller->total));
    EXPECT_EQ(controller->GetLevel(), nullptr);
}

// A renderer whose clear, the first thing a drawn frame does, never returns.
class NeverClearingRenderer : public StubRenderer {
public:
    bool ClearBuffers(const NiRect<float>*, std::uint32_t) override
    {
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(1));
    }
};

// A frame that never ends ends the test program at the race's ceiling of
// real time, which says so, instead of holding it to ctest's limit.
TEST_F(HeadlessRaceTest, ARaceStuckInOneFrameEndsTheProgramAtItsCeiling)
{
    const auto stuck = [] {
        HeadlessRace::SOptions options;
        options.m_pkRenderer = new NeverClearingRenderer;
        HeadlessRace runner(options);
        CVoskRCPtr<HeadlessRaceController> controller = new HeadlessRaceController;
        runner.Start(controller.Get());
        runner.SetCeilingSeconds(2.0);
        runner.RunLoading();
        std::_Exit(3);
    };
    EXPECT_EXIT(stuck(), ::testing::ExitedWithCode(1),
                "HeadlessRace: a call that runs frames went past its ceiling of 2 s of real time \\(0 frames "
                "ended in it; the current one has run [2-9]\\.[0-9] s\\): the game is stuck");
}

} // namespace
