// The human driver on scripted keyboard and pad input: key steering with
// build-up, counter-steering, centring and the speed's locks, the pedal ramps,
// turbo, horn and siren, the pad's centre zone, the respawn delay and the
// force-feedback outputs down to the pad's rumble; the race cars' direction
// assist; and a real car reversing and driving off under the driver.
#include "../VehicleLevelFixture.h"
#include "../core/ScriptedCar.h"
#include "app/InputTestSupport.h"
#include "app/input/VoskInputNames.h"
#include "app/input/VoskJoystickDevice.h"
#include "foundation/VoskIniFile.h"
#include "level/RaceGameLevel.h"
#include "level/VoskTrackSettingsFile.h"
#include "physics/PhysicalObject.h"
#include "support/HumanDriverBindings.h"
#include "vehicle/core/GlobalVehicleOptions.h"
#include "vehicle/core/VehicleController.h"
#include "vehicle/physics/VehicleDriveTrain.h"
#include "vehicle/player/AppHumanVehicleDriver.h"
#include "vehicle/player/AppPlayerVehicle.h"
#include "vehicle/player/AppPlayerVehicleControllerStrategy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// A scripted race car that counts the respawns asked of it.
class PlayerCar : public ScriptedCarOf<CAppPlayerVehicle> {
public:
    // Checks what the driver asks for and moves nothing. It reports false, yet the respawn test
    // still expects the driver's delay to run.
    bool Respawn(std::int32_t waypoint, bool forward, bool useRacerFlag) override
    {
        ++respawns;
        EXPECT_EQ(waypoint, -1);
        EXPECT_TRUE(forward);
        EXPECT_TRUE(useRacerFlag);
        return false;
    }
    int respawns = 0;
};

// A race level with a scripted race car under a human driver, and the input
// manager over a scripted keyboard and pad.
class HumanDriverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The script and its devices are in place before Initialize(), so the manager finds these
        // instead of real hardware.
        InputLayerUseScript(&script);
        keys = &script.AddKeyboard();
        pad = &script.AddJoystick();
        // The axis runs from 0 to 65535, so a value of 0 would be full left and not the centre.
        pad->kJoystick.lX = 32768; // centred
        manager.Initialize(nullptr, &window);
        SetInputManager(&manager);

        level = new CRaceGameLevel(nullptr, 0);
        level->SetPhysicsEnabled(true);
        car = new PlayerCar;
        car->SetTopSpeed(180.0f); // 50 m/s
        // Build-up 0.6 s, 2 per second, lock 1 -> 0.2 and at least 0.15 -> 0.08.
        CPhysicalVehicle* tuning = car->physical;
        tuning->m_afSteeringParam[0] = 1.0f;
        tuning->m_afSteeringParam[1] = 0.6f;
        tuning->m_afSteeringParam[3] = 0.5f;
        tuning->m_fMaxSteerLo = 2.0f;
        tuning->m_fMaxSteerHi = 6.0f;
        tuning->m_fMaxSteerAngleLo = 1.0f;
        tuning->m_fMaxSteerAngleHi = 0.2f;
        tuning->m_fMinSteerAngleLo = 0.15f;
        tuning->m_fMinSteerAngleHi = 0.08f;
        level->AddGameObject(car);
    }
    void TearDown() override
    {
        // Taken down in reverse: the level goes while the input manager still exists, the manager
        // leaves the global slot before it shuts down, and the script with its devices goes after
        // that.
        level.Release();
        SetInputManager(nullptr);
        manager.Shutdown();
        InputLayerUseScript(nullptr);
        // The respawn test edits these global options; without the reset its delay would carry
        // over into later tests.
        ResetGlobalVehicleOptions();
    }

    // Must run before Drive(), which uses the stored driver without a check. The pad's binding
    // also switches the driver to analog steering.
    CAppHumanVehicleDriver* Driver(bool onPad = false)
    {
        CVoskInputDevice* device = manager.GetDevice(onPad ? VOSK_DEVICE_JOYSTICK : VOSK_DEVICE_KEYBOARD, 0);
        driver = test_support::CreateHumanTestDriver(car, 0, device);
        return driver;
    }
    // Changes the scripted keyboard only; the driver sees it after the manager's update in the
    // next Drive().
    void Key(std::int32_t key, bool down) { keys->SetKey(VoskKeyScanCode(key), down); }
    // One frame: input, then the driver (which updates its car) at the given speed.
    void Drive(float dt, float speed = 0.0f)
    {
        // The clock moves first, then the manager reads the devices, then the driver acts on them,
        // so a key set before the call counts in this very frame. Outputs the driver sets here
        // reach the pad at the following manager update.
        time += dt;
        manager.Update(time);
        // The speed is given anew each frame, so the pedals never change it and a test can hold a
        // car at 25 m/s for as long as it likes.
        car->Set(speed, 0.0f);
        car->SetTopSpeed(180.0f);
        CVoskGameFrameContext context;
        context.m_fTime = time;
        context.m_fDelta = dt;
        context.m_pkLevel = level.Get();
        driver->Update(context);
    }
    float Steering() const { return driver->GetSteeringState(); }
    float Output(std::int32_t id)
    {
        CVoskOutputAction* output = manager.FindOutputAction(id);
        EXPECT_NE(output, nullptr) << id;
        // Strengths run from 0 to 1, so -1 cannot pass for one when the output is missing.
        return output ? output->GetValue() : -1.0f;
    }

    CInputScript script;
    CInputScript::Device* keys = nullptr;
    CInputScript::Device* pad = nullptr;
    CVoskInputManager manager;
    // Only its address matters, as the window handle given to Initialize().
    int window = 0;
    float time = 0.0f;
    CVoskRCPtr<CRaceGameLevel> level;
    // The car and the driver are plain pointers and must not be used once TearDown() has released
    // the level.
    PlayerCar* car = nullptr;
    CAppHumanVehicleDriver* driver = nullptr;
};

TEST_F(HumanDriverTest, MadeReadyToDriveForItsPlayer)
{
    // Input and output wait for the race's action handler.
    driver = CAppHumanVehicleDriver::Create(car, 0);
    // Create() does the whole hook-up: it gives the car its driver, marks it as human, enters the
    // driver in the level and installs the player's controller strategy.
    EXPECT_EQ(car->GetDriver(), driver);
    EXPECT_TRUE(car->IsHumanPlayer());
    EXPECT_EQ(driver->GetLevel(), level.Get());
    EXPECT_FALSE(driver->IsInputEnabled());
    EXPECT_FALSE(driver->IsForceFeedbackEnabled());
    ASSERT_EQ(level->GetHumanDriverCount(), 1u);
    EXPECT_NE(dynamic_cast<CAppPlayerVehicleControllerStrategy*>(driver->GetController()->GetStrategy()),
              nullptr);
    const CAppDriverInputConfig& set = driver->GetInputConfig();
    EXPECT_EQ(set.m_iSteerLeft, 100);
    EXPECT_EQ(set.m_iHandBrake, 109);
    EXPECT_EQ(set.m_iCollideOutput, 0);
    EXPECT_EQ(set.m_iSkidOutput, 3);
    EXPECT_EQ(set.m_iBoostOutput, 1);
    EXPECT_EQ(set.m_iInAirOutput, 2);
    EXPECT_FALSE(set.m_bAnalogSteering);

    // Each player has a block of 10 input ids and 5 output ids: the handbrake goes from 109 to
    // 119, the skid output from 3 to 8.
    const CAppDriverInputConfig second = CAppDriverInputConfig::ForPlayer(1);
    const std::int32_t ids[] = {second.m_iSteerLeft, second.m_iSteerRight, second.m_iThrottle,
                                second.m_iBrake,     second.m_iTurbo,      second.m_iRespawn,
                                second.m_iHorn,      second.m_iHandBrake};
    // The ids are not consecutive: 115 and 117 are left out, so a list counted up from 110 would
    // go wrong after the turbo.
    const std::int32_t expected[] = {110, 111, 112, 113, 114, 116, 118, 119};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(ids[i], expected[i]);
    EXPECT_EQ(second.m_iCollideOutput, 5);
    EXPECT_EQ(second.m_iSkidOutput, 8);
    EXPECT_EQ(second.m_iBoostOutput, 6);
    EXPECT_EQ(second.m_iInAirOutput, 7);
}

TEST_F(HumanDriverTest, ActionsBoundAnewAreReadAnew)
{
    Driver();
    Key(KEYB_UP, true);
    // Longer than the 0.35 s a key pedal needs to reach full.
    Drive(0.5f);
    EXPECT_FLOAT_EQ(car->GetControls().m_fThrottle, 1.0f);
    // The player's actions rebound to the pad: the keys no longer drive.
    test_support::BindHumanTestActions(manager, 0, manager.GetDevice(VOSK_DEVICE_JOYSTICK, 0));
    // The up key is still held here, so a throttle of 0 shows that the old binding is no longer
    // read.
    Drive(0.1f);
    EXPECT_FLOAT_EQ(car->GetControls().m_fThrottle, 0.0f);
    // The high bit marks a button as pressed.
    pad->kJoystick.rgbButtons[0] = 0x80;
    Drive(0.5f);
    EXPECT_FLOAT_EQ(car->GetControls().m_fThrottle, 1.0f);
    // Without an input manager nothing is pressed.
    SetInputManager(nullptr);
    // The pad button is still down; the driver has to manage with a null manager and take the
    // pedal as released.
    Drive(0.1f);
    EXPECT_FLOAT_EQ(car->GetControls().m_fThrottle, 0.0f);
    SetInputManager(&manager);
}

TEST_F(HumanDriverTest, AnalogSettingsComeFromTheMainSettingsFile)
{
    // The second case shows that a value which is not a number reads as 0 and not as the default
    // 5. The third shows that a type is taken unchecked, and that its section, absent from the
    // file, yields the defaults.
    const struct {
        const char* text;
        std::int32_t type;
        float p0, p5;
    } cases[] = {
        {"", 1, 0.62f, 5.0f},
        {"[General]\r\nAnalogControlType=3\r\n[ANALOG_CONTROL3]\r\nParameter0=0.5\r\nParameter5=x\r\n", 3,
         0.5f, 0.0f},
        {"[General]\r\nAnalogControlType=-7\r\n", -7, 0.62f, 5.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CVoskRCPtr<CVoskIniFile> file = new CVoskIniFakeFile(VoskString(""), VoskString(c.text));
        // The constructor reads the settings, so the override is needed just around it and is
        // cleared before any check can end the test.
        VoskSetMainSettingsFileOverride(file.Get());
        CAppHumanVehicleDriver made(VoskString("driver"), nullptr);
        VoskSetMainSettingsFileOverride(nullptr);
        EXPECT_EQ(made.GetAnalogSettings().m_iType, c.type);
        EXPECT_FLOAT_EQ(made.GetAnalogSettings().m_afParameters[0], c.p0);
        EXPECT_FLOAT_EQ(made.GetAnalogSettings().m_afParameters[5], c.p5);
        const VoskString section = VoskString::Format("ANALOG_CONTROL%d", c.type);
        const CVoskIniSection* read = file->FindSection(section.GetChars());
        ASSERT_NE(read, nullptr) << "missing keys are added";
        // The second case starts with two of the parameters in its section and must end with all
        // six, so reading also writes back what was absent.
        EXPECT_EQ(read->GetEntryCount(), 6u);
    }
}

TEST_F(HumanDriverTest, AnalogSteeringScalesWithSpeed)
{
    Driver(true);
    CAppDriverInputConfig set = driver->GetInputConfig();
    set.m_bJoystick = false; // an analog control that is not a joystick
    set.m_fAnalogSensitivity = 1.0f;
    driver->SetInputConfig(set);
    pad->kJoystick.lX = 65535; // full right
    // Scale 0.8 at standstill and backwards, 0.62 at top speed; squared, sign kept.
    const struct {
        float speed, expected;
    } cases[] = {{0.0f, 0.64f}, {-20.0f, 0.64f}, {25.0f, 0.71f * 0.71f}, {50.0f, 0.62f * 0.62f}};
    // The scale falls evenly with speed: 25 m/s is half the top speed, which gives 0.8 - 0.18 x
    // 0.5 = 0.71, squared about 0.504. Driving backwards counts as standing still.
    for (const auto& c : cases) {
        Drive(0.02f, c.speed);
        EXPECT_NEAR(Steering(), c.expected, 1e-4f) << c.speed;
    }
    pad->kJoystick.lX = 0;
    Drive(0.02f, 0.0f);
    // Squaring alone would turn full left into +0.64, so the sign has to be put back.
    EXPECT_NEAR(Steering(), -0.64f, 1e-4f);
}

TEST_F(HumanDriverTest, AnalogThrottleByItsFullScale)
{
    Driver(true);
    pad->kJoystick.rgbButtons[0] = 0x80; // the throttle, fully pressed
    // A full scale that is not positive reads the value as it is (no NaN).
    const struct {
        float fullScale, throttle;
    } cases[] = {{2.0f, 0.5f}, {0.5f, 1.0f}, {0.0f, 1.0f}, {-1.0f, 1.0f}, {std::nanf(""), 1.0f}};
    // The value read is 1 and is divided by the full scale: 1 / 2 = 0.5, while 1 / 0.5 = 2 is
    // limited to 1. The last three cases skip the division.
    for (const auto& c : cases) {
        CAppDriverInputConfig set = driver->GetInputConfig();
        set.m_bAnalogThrottle = true;
        set.m_fPressureSensitiveFactor = c.fullScale;
        driver->SetInputConfig(set);
        // One short frame is enough because an analog throttle has no ramp; a key would have
        // reached only 0.02 / 0.35 = 0.06.
        Drive(0.02f);
        EXPECT_FLOAT_EQ(car->GetControls().m_fThrottle, c.throttle) << c.fullScale;
    }
}

TEST_F(HumanDriverTest, KeySteeringBuildsUpCountersAndCentres)
{
    // With the usual least lock of 0.15 the first frame would jump straight there and hide the
    // slow start.
    car->physical->m_fMinSteerAngleLo = car->physical->m_fMinSteerAngleHi = 0.0f;
    Driver();
    const float dt = 0.01f, rate = 2.0f;
    Key(KEYB_RIGHT, true);
    Drive(dt);
    // At the centre the build-up begins at 5 % of the rate: 0.05 x 2 x 0.01 = 0.001 in this frame.
    EXPECT_NEAR(Steering(), 0.05f * rate * dt, 1e-5f) << "slow from the centre";
    float before = Steering();
    // Sixty frames of 0.01 s cover the build-up time of 0.6 s; the value before the last one is
    // kept to measure a single step at full rate.
    for (int i = 0; i < 60; ++i) {
        before = Steering();
        Drive(dt);
    }
    EXPECT_NEAR(Steering() - before, rate * dt, 1e-5f) << "full rate after the build-up time";
    EXPECT_GT(car->GetControls().m_fSteering, 0.0f) << "right is positive in the record";

    // Counter-steering from the right runs at the full rate at once.
    Key(KEYB_RIGHT, false);
    Key(KEYB_LEFT, true);
    before = Steering();
    Drive(dt);
    EXPECT_TRUE(driver->IsCounterSteering());
    // This first step is already 0.02, twenty times the first step from the centre.
    EXPECT_NEAR(before - Steering(), rate * dt, 1e-5f);

    // Both keys hold the steering.
    Key(KEYB_RIGHT, true);
    before = Steering();
    for (int i = 0; i < 5; ++i)
        Drive(dt);
    EXPECT_FLOAT_EQ(Steering(), before);

    // Released: back to the centre at the rate, never beyond.
    Key(KEYB_LEFT, false);
    Key(KEYB_RIGHT, false);
    // Makes sure there is some steering left to take back; from the centre the loop below would
    // prove nothing.
    ASSERT_GT(Steering(), 0.15f);
    float last = Steering();
    // A frame may take off 2 x 0.1 = 0.2, so the last step has to stop at 0 instead of swinging
    // over to the left, which is negative.
    for (int i = 0; i < 100; ++i) {
        Drive(0.1f);
        EXPECT_GE(Steering(), 0.0f);
        EXPECT_LE(last - Steering(), rate * 0.1f + 1e-6f);
        last = Steering();
    }
    EXPECT_EQ(Steering(), 0.0f);
}

TEST_F(HumanDriverTest, HeldSteeringKeepsTheLocksOfTheSpeed)
{
    Driver();
    struct Case {
        float speed;
        float least, most;
    };
    // Lock 1 -> 0.2 and least 0.15 -> 0.08 between standstill and 50 m/s.
    const Case cases[] = {
        {0.0f, 0.15f, 1.0f}, {25.0f, 0.115f, 0.6f}, {-50.0f, 0.08f, 0.2f}, {50.0f, 0.08f, 0.2f}};
    // At 25 m/s, half the top speed, the lock is 1 - 0.8 x 0.5 = 0.6 and the least 0.15 - 0.07 x
    // 0.5 = 0.115. The size of the speed counts here, so -50 gives the same as 50, unlike the
    // analog scale.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        Key(KEYB_LEFT, true);
        Drive(0.01f, c.speed);
        EXPECT_NEAR(Steering(), -c.least, 1e-5f) << "at least the least lock at once";
        // Three seconds at 2 per second, ample even for the full lock of 1.
        for (int i = 0; i < 300; ++i)
            Drive(0.01f, c.speed);
        EXPECT_NEAR(Steering(), -c.most, 1e-5f) << "the lock for the speed";
        Key(KEYB_LEFT, false);
        // Back to the centre, so that the next case again starts with the jump to its least lock.
        for (int i = 0; i < 100; ++i)
            Drive(0.1f, c.speed);
        EXPECT_EQ(Steering(), 0.0f);
    }
}

TEST_F(HumanDriverTest, KeyPedalsRampInAndDropAtOnce)
{
    Driver();
    Key(KEYB_UP, true);
    Drive(0.1f);
    EXPECT_NEAR(car->GetControls().m_fThrottle, 0.1f / 0.35f, 1e-4f);
    Drive(0.2f);
    // 0.3 s of 0.35 s so far, a throttle of about 0.86. The next 0.06 s passes the end of the ramp
    // and is limited to 1.
    EXPECT_LT(car->GetControls().m_fThrottle, 1.0f);
    Drive(0.06f);
    EXPECT_FLOAT_EQ(car->GetControls().m_fThrottle, 1.0f) << "full after 0.35 s";
    Key(KEYB_UP, false);
    Drive(0.01f);
    EXPECT_FLOAT_EQ(car->GetControls().m_fThrottle, 0.0f) << "released: at once";
    Key(KEYB_DOWN, true);
    Drive(0.035f);
    // 0.035 s is a tenth of 0.35 s; had the brake carried on the throttle's time it would be
    // further along.
    EXPECT_NEAR(car->GetControls().m_fBrake, 0.1f, 1e-4f) << "the brake ramps on its own time";
}

TEST_F(HumanDriverTest, HandBrakeKeyHoldsTheHandbrake)
{
    Driver();
    Drive(0.1f);
    // The handbrake is 0 or 1 in the record and has no ramp, so one frame is enough for each
    // change.
    EXPECT_EQ(car->GetControlRecord().m_uiHandbrake, 0u);
    Key(KEYB_SPACE, true);
    Drive(0.1f);
    EXPECT_EQ(car->GetControlRecord().m_uiHandbrake, 1u) << "held: on";
    Key(KEYB_SPACE, false);
    Drive(0.1f);
    EXPECT_EQ(car->GetControlRecord().m_uiHandbrake, 0u) << "released: off";
}

TEST_F(HumanDriverTest, TurboHornAndSiren)
{
    Driver();
    CAppPlayerVehicleInfo& info = car->GetRaceInfo();
    // Written straight into the car's info through the reference, so the amount used can be read
    // off exactly.
    info.m_fTurboReserve = 0.5f;
    Key(KEYB_LSHIFT, true);
    Drive(0.1f);
    EXPECT_FLOAT_EQ(info.m_fTurboReserve, 0.5f) << "the first frame is free";
    EXPECT_FLOAT_EQ(car->GetControlRecord().m_fTurboAmount, 1.0f);
    Drive(1.0f);
    // The second frame is the first to be charged: 0.5 - 1.0 x 0.1 = 0.4.
    EXPECT_NEAR(info.m_fTurboReserve, 0.4f, 1e-5f) << "0.1 a second";
    info.m_fTurboReserve = 0.0f;
    // The key is still held; the empty reserve alone ends the turbo.
    Drive(0.1f);
    EXPECT_FLOAT_EQ(car->GetControlRecord().m_fTurboAmount, 0.0f) << "nothing with an empty reserve";
    Key(KEYB_LSHIFT, false);

    // The siren switches once per press of the horn.
    Key(KEYB_H, true);
    // Held for three frames but counted as one press; switching in every frame would look the same
    // after three, which is why the second press lasts two.
    for (int i = 0; i < 3; ++i)
        Drive(0.1f);
    EXPECT_EQ(car->GetControls().m_ucFlagA, 1);
    Key(KEYB_H, false);
    // A frame with the key up is needed, or the next press would pass for the old one still held.
    Drive(0.1f);
    Key(KEYB_H, true);
    Drive(0.1f);
    Drive(0.1f);
    EXPECT_EQ(car->GetControls().m_ucFlagA, 0);
}

TEST_F(HumanDriverTest, PadStickRestingNearTheCentreIsCentred)
{
    Driver(true);
    // The zone applies to a joystick's analog steering, so the test makes sure that the binding
    // has set both flags.
    ASSERT_TRUE(driver->GetInputConfig().m_bAnalogSteering);
    ASSERT_TRUE(driver->GetInputConfig().m_bJoystick);
    // The pad reads its X axis with a sensitivity of 0.5: 0.2 of the half range.
    auto stick = [&](float value) {
        // Dividing by 1.5 undoes the gain that this sensitivity adds: for 0.2 the axis is set to
        // 32768 + 4368 = 37136, and the driver reads 0.2 again.
        pad->kJoystick.lX = 32768 + static_cast<std::int32_t>(value / 1.5f * 32767.0f);
    };
    stick(0.2f);
    Drive(0.02f);
    EXPECT_GT(Steering(), 0.0f) << "a stick moving into the zone steers";
    // The same position a second time counts as resting; the frame before still saw the stick
    // move.
    Drive(0.02f);
    EXPECT_EQ(Steering(), 0.0f) << "resting inside the zone: centred";
    Drive(0.02f);
    EXPECT_EQ(Steering(), 0.0f);
    stick(0.6f);
    // Two frames again, so the stick is at rest in the second and it is the size of the zone that
    // decides.
    Drive(0.02f);
    Drive(0.02f);
    EXPECT_GT(Steering(), 0.0f) << "outside the zone the stick steers";
}

TEST_F(HumanDriverTest, RespawnOnlyWhileRacingWithCollisionsOffForTheDelay)
{
    EditGlobalVehicleOptions().m_fHumanRespawnDelay = 1.0f;
    Driver();
    level->SetRaceRunning(0);
    Key(KEYB_R, true);
    Drive(0.1f);
    EXPECT_FALSE(driver->IsRespawning()) << "not before the race runs";
    // Released for a frame, so that the press after the start is a new one.
    Key(KEYB_R, false);
    Drive(0.1f);

    level->SetRaceRunning(1);
    Key(KEYB_R, true);
    Drive(0.1f);
    EXPECT_TRUE(driver->IsRespawning());
    EXPECT_EQ(car->respawns, 1);
    // The collisions are still on in the frame of the press and go off with the next one.
    EXPECT_TRUE(car->physical->IsEnabled());
    Key(KEYB_R, false);
    Drive(0.25f);
    EXPECT_FALSE(car->physical->IsEnabled()) << "collisions off during the delay";
    // The countdown starts at 1 in the frame of the press, which takes nothing off: 1 - 0.25 =
    // 0.75.
    EXPECT_NEAR(driver->GetRespawnCountdown(), 0.75f, 1e-5f);
    for (int i = 0; i < 3; ++i)
        Drive(0.25f);
    EXPECT_FALSE(driver->IsRespawning());
    EXPECT_TRUE(car->physical->IsEnabled());
    // -1 marks that no respawn is under way.
    EXPECT_EQ(driver->GetRespawnCountdown(), -1.0f);
    EXPECT_EQ(car->respawns, 1) << "once per press";

    // A car left on its roof puts itself back after the upside-down limit.
    for (int i = 0; i < 10; ++i) {
        // Checked before each frame, so the last check here comes after 9 x 0.5 = 4.5 s. The frame
        // after the loop brings the time on the roof to 5.5 s, past the limit.
        EXPECT_EQ(car->respawns, 1) << "not before 5 s";
        car->SetPose(NiPoint3(0, 0, 0), true);
        Drive(0.5f);
    }
    car->SetPose(NiPoint3(0, 0, 0), true);
    Drive(0.5f);
    EXPECT_EQ(car->respawns, 2);
}

TEST_F(HumanDriverTest, ForceFeedbackReachesThePadsRumble)
{
    Driver(true);
    // On the ground from the start, so that the in-air output does not mix into the rumble.
    car->Ground(true);
    // A jolt: |v . n| = 130 gives 0.1 + 120 x 0.00375.
    CPhysicalCollisionEvent hit;
    hit.m_kNormal = NiPoint3(0, 1, 0);
    // The 5 runs across the normal and adds nothing; of the 130 along it the first 10 are free,
    // which leaves 120.
    hit.m_kRelativeVelocity = NiPoint3(5, -130, 0);
    driver->OnCollision(hit);
    Drive(0.02f);
    EXPECT_NEAR(Output(0), 0.55f, 1e-5f);
    // Drive() updates the manager before the driver, so the new value needs one more manager
    // update to reach the pad.
    manager.Update(time + 0.001f);
    ASSERT_FALSE(pad->akRumble.empty());
    EXPECT_NEAR(pad->akRumble.back().fStrength, 0.55f, 1e-5f) << "the output value as strength";
    EXPECT_GT(pad->akRumble.back().uiMilliseconds, 0u);
    for (int i = 0; i < 6; ++i)
        Drive(0.02f);
    EXPECT_EQ(Output(0), 0.0f) << "the jolt lasts 0.1 s";
    hit.m_kRelativeVelocity = NiPoint3(0, 1000, 0);
    driver->OnCollision(hit);
    Drive(0.02f);
    // 0.1 + 990 x 0.00375 is about 3.8 and is limited to 1. The normal speed is positive this
    // time, so its direction makes no difference.
    EXPECT_EQ(Output(0), 1.0f) << "a hard hit: full strength";
    // 0.12 s, enough for this jolt to run out before the next effect is tested.
    for (int i = 0; i < 6; ++i)
        Drive(0.02f);

    // Turbo while the car's record has it.
    car->GetRaceInfo().m_fTurboReserve = 1.0f;
    pad->kJoystick.rgbButtons[2] = 0x80;
    // Two frames leave one for the turbo to enter the car's record and one for the output to
    // follow it.
    Drive(0.02f);
    Drive(0.02f);
    EXPECT_EQ(Output(1), 0.5f);
    pad->kJoystick.rgbButtons[2] = 0;
    Drive(0.02f);
    Drive(0.02f);
    EXPECT_EQ(Output(1), 0.0f);

    // Off the ground for more than 0.35 s.
    car->Ground(false);
    // 17 x 0.02 = 0.34 s, just short of the limit; the three frames after it make 0.40 s.
    for (int i = 0; i < 17; ++i)
        Drive(0.02f);
    EXPECT_EQ(Output(2), 0.0f);
    for (int i = 0; i < 3; ++i)
        Drive(0.02f);
    EXPECT_EQ(Output(2), 1.0f);
    manager.Update(time + 0.001f);
    EXPECT_EQ(pad->akRumble.back().fStrength, 1.0f);
    car->Ground(true);
    Drive(0.02f);
    EXPECT_EQ(Output(2), 0.0f);
    manager.Update(time + 0.001f);
    EXPECT_EQ(pad->akRumble.back().fStrength, 0.0f) << "stopped once the value falls";
    EXPECT_EQ(pad->akRumble.back().uiMilliseconds, 0u);

    // The surface value stays 0 until the cars detect their ground: no pulse.
    EXPECT_EQ(car->GetWheelState(0).m_fRumble, 0.0f);
    // 0.4 s would hold two or three pulses at seven a second, so a pulse could not slip by unseen.
    for (int i = 0; i < 20; ++i) {
        Drive(0.02f);
        EXPECT_EQ(Output(3), 0.0f);
    }
}

TEST_F(HumanDriverTest, SurfaceRumblePulsesSevenTimesASecond)
{
    Driver(true);
    car->Ground(true);
    for (int w = 0; w < 4; ++w)
        car->SetRumble(w, 1.0f);
    // The force feedback is called directly from here on, without Drive(), and has to work with
    // the input switched off.
    driver->SetInputEnabled(false);
    int pulses = 0;
    bool was = false;
    int frames = 0;
    // Steps of 1 ms are fine enough to measure a pulse of 20 ms; 2000 of them make 2 s and so 14
    // pulses.
    for (int i = 0; i < 2000; ++i) {
        CVoskGameFrameContext context;
        context.m_fDelta = 0.001f;
        context.m_pkLevel = level.Get();
        driver->UpdateForceFeedback(context);
        const bool on = Output(3) == 0.75f;
        // Counts a pulse where the value rises, while the next line counts all the frames it
        // lasts.
        pulses += on && !was;
        frames += on;
        was = on;
    }
    EXPECT_NEAR(pulses, 14, 1) << "seven a second";
    EXPECT_NEAR(frames / pulses, 20, 2) << "each about 0.02 s";
}

// Tests the strategy alone: a test sets the pedals on the controller, calls Step() and reads gear,
// throttle and brake back from the strategy. The scripted car neither moves nor shifts by itself,
// so speed and current gear are set by the test.
class DirectionAssistTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        level = new CRaceGameLevel(nullptr, 0);
        level->SetPhysicsEnabled(true);
        level->SetRaceRunning(1);
        car = new ScriptedCar;
        level->AddGameObject(car);
        driver = new CVehicleDriver(VoskString("driver"), nullptr);
        level->AddGameObject(driver);
        driver->SetVehicle(car);
        controller = new CVehicleController(car);
        strategy = new CAppPlayerVehicleControllerStrategy(controller.Get(), 0, 1, 0, 0);
        controller->SetStrategy(strategy);
        driver->SetController(controller.Get());
        CVoskGameFrameContext context;
        context.m_pkLevel = level.Get();
        // One update with the race running brings the driver into its racing state, without which
        // the assist does nothing.
        driver->Update(context);
    }
    void TearDown() override { level.Release(); }

    // Updates the strategy and not the driver, so the driver's state stays as the last driver
    // update left it.
    void Step(float dt)
    {
        CVoskGameFrameContext context;
        context.m_fDelta = dt;
        context.m_pkLevel = level.Get();
        strategy->Update(context);
    }

    CVoskRCPtr<CRaceGameLevel> level;
    ScriptedCar* car = nullptr;
    CVehicleDriver* driver = nullptr;
    CVoskRCPtr<CVehicleController> controller;
    CAppPlayerVehicleControllerStrategy* strategy = nullptr;
};

TEST_F(DirectionAssistTest, BrakeAtAStandstillReversesWithARamp)
{
    ASSERT_EQ(driver->GetState(), CVehicleDriver::STATE_RACING);
    car->Set(0.0f, 0.0f);
    // Gears count from reverse: 0 is reverse, 1 neutral, 2 the first forward gear.
    car->SetCurrentGear(1);
    int frames = 0;
    bool selected = false;
    for (; frames < 100; ++frames) {
        controller->SetThrottle(0.0f);
        controller->SetBrake(1.0f);
        Step(0.01f);
        if (frames == 0) {
            EXPECT_EQ(strategy->m_iGear, 0) << "reverse";
            EXPECT_FLOAT_EQ(strategy->m_fBrake, 0.0f) << "the brake pedal drives";
            selected = true;
            // Plays the gearbox's part: the car reports the gear just chosen, and the ramp starts
            // from there.
            car->SetCurrentGear(0);
        } else if (frames == 1) {
            EXPECT_FLOAT_EQ(strategy->m_fThrottle, 0.0f) << "eased in from the selection on";
            EXPECT_FLOAT_EQ(strategy->m_fControlFactor, 0.0f);
        } else if (frames == 10) {
            // The ramp counts from frame 1, so nine steps have passed: 9 x 0.01 x 2.75 = 0.2475.
            EXPECT_NEAR(strategy->m_fThrottle, 9 * 0.01f * 2.75f, 1e-4f);
        }
        if (!strategy->IsRampActive())
            break;
    }
    EXPECT_TRUE(selected);
    // The tolerance covers the frame spent on choosing the gear and the rounding to whole frames
    // of 0.01 s.
    EXPECT_NEAR(frames * 0.01f, 1.0f / 2.75f, 0.015f) << "about 0.36 s";
    controller->SetThrottle(0.0f);
    controller->SetBrake(1.0f);
    // With the ramp over, the full brake pedal gives full throttle in reverse.
    Step(0.01f);
    EXPECT_EQ(strategy->m_iGear, 0);
    EXPECT_FLOAT_EQ(strategy->m_fThrottle, 1.0f);

    // Rolling backwards the throttle brakes.
    car->Set(-5.0f, 0.0f);
    controller->SetThrottle(1.0f);
    controller->SetBrake(0.0f);
    Step(0.01f);
    // The pedals stay swapped while the car rolls backwards, so the throttle pedal slows it down.
    EXPECT_FLOAT_EQ(strategy->m_fBrake, 1.0f);
    EXPECT_FLOAT_EQ(strategy->m_fThrottle, 0.0f);
}

TEST_F(DirectionAssistTest, ThrottleFromAStandstillSelectsFirstGearAndNothingIsNeutral)
{
    car->Set(0.0f, 0.0f);
    car->SetCurrentGear(1);
    controller->SetThrottle(1.0f);
    controller->SetBrake(0.0f);
    Step(0.01f);
    EXPECT_EQ(strategy->m_iGear, 2);
    EXPECT_TRUE(strategy->IsRampActive());
    controller->SetThrottle(0.0f);
    Step(0.01f);
    EXPECT_EQ(strategy->m_iGear, 1) << "no pedal: neutral";
    // Before the start the assist keeps out.
    level->SetRaceRunning(0);
    CVoskGameFrameContext context;
    context.m_pkLevel = level.Get();
    // The driver has to be updated to leave its racing state; setting the flag on the level does
    // not reach the strategy by itself.
    driver->Update(context);
    controller->SetGear(4);
    Step(0.01f);
    // The gear asked for passes through unchanged, even though no pedal is pressed and the assist
    // would have chosen neutral.
    EXPECT_EQ(strategy->m_iGear, 4);
}

// A real car under the human driver: the brake at a standstill drives it
// backwards, the throttle then forwards through the gears.
class HumanDriverCarTest : public VehicleLevelTest {
protected:
    // The base fixture builds the level; the input is added on top, with a keyboard only.
    void SetUp() override
    {
        VehicleLevelTest::SetUp();
        InputLayerUseScript(&script);
        keys = &script.AddKeyboard();
        manager.Initialize(nullptr, &window);
        SetInputManager(&manager);
    }
    void TearDown() override
    {
        // The level goes first here as well, while the driver's input manager is still there.
        VehicleLevelTest::TearDown();
        SetInputManager(nullptr);
        manager.Shutdown();
        InputLayerUseScript(nullptr);
    }

    CInputScript script;
    CInputScript::Device* keys = nullptr;
    CVoskInputManager manager;
    int window = 0;
};

TEST_F(HumanDriverCarTest, BrakingAtAStandstillReversesAndThrottleDrivesOff)
{
    CVehicle* car = MakeCar();
    ASSERT_NE(car, nullptr);
    CAppHumanVehicleDriver* driver =
        test_support::CreateHumanTestDriver(car, 0, manager.GetDevice(VOSK_DEVICE_KEYBOARD, 0));
    ASSERT_NE(driver, nullptr);
    Level()->SetPhysicsEnabled(true);
    float time = 0.0f;
    auto frame = [&] {
        time += 1.0f / 60.0f;
        manager.Update(time);
        // The level updates the driver and the car itself, so unlike in the scripted tests the
        // speed results from the physics.
        Level()->Update(level_test::Frame(Level(), time, 1.0f / 60.0f));
    };
    for (int i = 0; i < 30; ++i)
        frame(); // settle on the wheels

    // Taken after half a second of settling, so the drop onto the wheels does not count as
    // driving. Forward is along +y.
    const float start = car->GetNode()->GetTranslate().y;
    keys->SetKey(VoskKeyScanCode(KEYB_DOWN), true);
    for (int i = 0; i < 120; ++i)
        frame();
    EXPECT_EQ(car->GetControls().m_iGear, 0) << "reverse";
    EXPECT_LT(car->GetNode()->GetTranslate().y, start - 1.0f) << "backwards";

    keys->SetKey(VoskKeyScanCode(KEYB_DOWN), false);
    keys->SetKey(VoskKeyScanCode(KEYB_UP), true);
    std::int32_t highest = 0;
    // Twelve seconds, since the car first has to stop rolling backwards before it can pull away
    // and shift up.
    for (int i = 0; i < 60 * 12; ++i) {
        frame();
        // The highest gear is kept because the one at the end may be lower.
        highest = std::max(highest, car->GetControls().m_iGear);
    }
    EXPECT_GT(car->GetPhysicalVehicle()->GetForwardSpeed(), 5.0f);
    // With 2 as the first forward gear, 3 means at least one shift up.
    EXPECT_GE(highest, 3) << "the automatic gearbox shifts up";
}

} // namespace
