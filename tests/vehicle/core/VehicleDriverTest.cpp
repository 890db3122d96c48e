// Drivers: the human player's driver from scripted keyboard and pad input,
// its steering rates and automatic gearbox on a car, the reference handle to
// the vehicle, and the race level's driver lists.
#include "vehicle/core/VehicleDriver.h"
#include "../VehicleLevelFixture.h"
#include "app/InputTestSupport.h"
#include "app/input/VoskInputNames.h"
#include "level/RaceGameLevel.h"
#include "vehicle/physics/VehicleDriveTrain.h"

#include <gtest/gtest.h>

namespace {

// A car level with the input manager over a script (a keyboard and a pad).
class HumanDriverTest : public VehicleLevelTest {
protected:
    void SetUp() override
    {
        VehicleLevelTest::SetUp();
        InputLayerUseScript(&m_kScript);
        m_pkKeys = &m_kScript.AddKeyboard();
        m_pkPad = &m_kScript.AddJoystick();
        m_pkPad->kJoystick.lX = 32768; // centred
        m_kManager.Initialize(nullptr, &m_iWindow);
        SetInputManager(&m_kManager);
    }
    void TearDown() override
    {
        VehicleLevelTest::TearDown(); // the drivers go with the level
        SetInputManager(nullptr);
        m_kManager.Shutdown();
        InputLayerUseScript(nullptr);
    }

    void Key(std::int32_t key, bool down) { m_pkKeys->SetKey(VoskKeyScanCode(key), down); }

    // One frame of input, then the driver's update.
    void Drive(CVehicleDriver* driver, float dt = 1.0f / 60.0f)
    {
        m_fInputTime += dt;
        m_kManager.Update(m_fInputTime);
        driver->Update(level_test::Frame(Level(), m_fInputTime, dt));
    }

    // A car without physics: the controls are the input as it stands.
    CVehicle* BareCar()
    {
        auto* car = new CVehicle(VoskString("bare"), nullptr);
        Level()->AddGameObject(car);
        return car;
    }

    CAppHumanVehicleDriver* DriverFor(CVehicle* car)
    {
        auto* driver = new CAppHumanVehicleDriver(VoskString("player"), nullptr);
        driver->SetVehicle(car);
        Level()->AddGameObject(driver);
        return driver;
    }

    CInputScript m_kScript;
    CInputScript::Device* m_pkKeys = nullptr;
    CInputScript::Device* m_pkPad = nullptr;
    CVoskInputManager m_kManager;
    int m_iWindow = 0;
    float m_fInputTime = 0.0f;
};

TEST_F(HumanDriverTest, KeysAndPadFillTheControlRecord)
{
    CVehicle* car = BareCar();
    CAppHumanVehicleDriver* driver = DriverFor(car);
    EXPECT_EQ(car->GetDriver(), driver);
    EXPECT_EQ(driver->GetVehicle(), car);

    struct Step {
        std::vector<std::int32_t> keys;
        std::int32_t padX;
        std::uint8_t padButton; // 0: none, else button number + 1
        float steering, throttle, brake;
        std::uint8_t handbrake;
    };
    const Step steps[] = {
        {{}, 32768, 0, 0.0f, 0.0f, 0.0f, 0},
        {{KEYB_UP}, 32768, 0, 0.0f, 1.0f, 0.0f, 0},
        {{KEYB_W, KEYB_A}, 32768, 0, -1.0f, 1.0f, 0.0f, 0},
        {{KEYB_RIGHT}, 32768, 0, 1.0f, 0.0f, 0.0f, 0},
        {{KEYB_LEFT, KEYB_D}, 32768, 0, 0.0f, 0.0f, 0.0f, 0},
        {{KEYB_DOWN, KEYB_SPACE}, 32768, 0, 0.0f, 0.0f, 1.0f, 1},
        {{KEYB_S}, 32768, 0, 0.0f, 0.0f, 1.0f, 0},
        // The pad: three quarters right reads 0.75 (its sensitivity 0.5), button 1 drives.
        {{}, 49152, 1, 0.75f, 1.0f, 0.0f, 0},
        {{}, 0, 3, -1.0f, 0.0f, 0.0f, 1},
    };
    const std::int32_t all[] = {KEYB_UP, KEYB_W,    KEYB_A,     KEYB_RIGHT, KEYB_LEFT,
                                KEYB_D,  KEYB_DOWN, KEYB_SPACE, KEYB_S};
    for (const Step& s : steps) {
        for (std::int32_t k : all)
            Key(k, false);
        for (std::int32_t k : s.keys)
            Key(k, true);
        m_pkPad->kJoystick.lX = s.padX;
        for (auto& b : m_pkPad->kJoystick.rgbButtons)
            b = 0;
        if (s.padButton)
            m_pkPad->kJoystick.rgbButtons[s.padButton - 1] = 0x80;
        Drive(driver);
        const SVehicleControlsSimple& c = car->GetControls();
        const std::string what = "step " + std::to_string(&s - steps);
        EXPECT_NEAR(c.m_fSteering, s.steering, 0.01f) << what;
        EXPECT_FLOAT_EQ(c.m_fThrottle, s.throttle) << what;
        EXPECT_FLOAT_EQ(c.m_fBrake, s.brake) << what;
        EXPECT_EQ(c.m_ucHandbrake, s.handbrake) << what;
        EXPECT_FLOAT_EQ(c.m_fClutch, 1.0f) << what;
    }
}

TEST_F(HumanDriverTest, DriverOfADeadVehicleDoesNothing)
{
    CVehicle* car = BareCar();
    CAppHumanVehicleDriver* driver = DriverFor(car);
    Level()->RemoveGameObject(car);
    EXPECT_EQ(driver->GetVehicle(), car) << "the driver's handle keeps the car";
    driver->SetVehicle(nullptr);
    EXPECT_EQ(driver->GetVehicle(), nullptr) << "released: the car is gone";
    Key(KEYB_UP, true);
    Drive(driver);
}

TEST_F(HumanDriverTest, SteeringFollowsTheCarsRates)
{
    CPhysicalVehicle tuning;
    tuning.m_fMaxSteerLo = 2.0f; // out: 2 per second
    tuning.m_fMaxSteerHi = 4.0f; // back: 4 per second
    tuning.m_fMaxSteerAngleLo = tuning.m_fMaxSteerAngleHi = 0.5f;
    struct Case {
        float current, target, dt, expected;
    };
    const Case cases[] = {
        {0.0f, 1.0f, 0.1f, 0.2f},  {0.4f, 1.0f, 0.1f, 0.5f},  // out to the range of 0.5
        {0.5f, 0.0f, 0.1f, 0.1f},  {0.5f, -1.0f, 0.1f, 0.1f}, // back at 4 per second
        {-0.1f, 1.0f, 0.1f, 0.3f}, {0.0f, 0.0f, 0.1f, 0.0f},  // through the centre at the back rate
        {0.2f, 0.2f, 0.0f, 0.2f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(CAppHumanVehicleDriver::SteerTowards(&tuning, c.current, c.target, c.dt), c.expected,
                    1e-5f)
            << c.current << " -> " << c.target;

    tuning.m_fMinSteerAngleLo = tuning.m_fMinSteerAngleHi = 0.8f;
    EXPECT_NEAR(CAppHumanVehicleDriver::SteerTowards(&tuning, 0.75f, 1.0f, 1.0f), 0.8f, 1e-5f)
        << "the least range wins over a smaller most";
    tuning.m_fMaxSteerLo = 0.0f;
    EXPECT_NEAR(CAppHumanVehicleDriver::SteerTowards(&tuning, 0.0f, -1.0f, 0.01f), -0.8f, 1e-5f)
        << "no rate: at once";
    EXPECT_NEAR(CAppHumanVehicleDriver::SteerTowards(nullptr, 0.3f, 0.5f, 0.01f), 0.5f, 1e-5f);
}

TEST_F(HumanDriverTest, BrakingAtAStandstillReversesAndThrottleShiftsUp)
{
    CVehicle* car = MakeCar();
    ASSERT_NE(car, nullptr);
    CAppHumanVehicleDriver* driver = DriverFor(car);
    Level()->SetPhysicsEnabled(true);
    auto frame = [&] {
        Drive(driver);
        Level()->Update(level_test::Frame(Level(), m_fInputTime, 1.0f / 60.0f));
    };
    for (int i = 0; i < 30; ++i)
        frame(); // settle on the wheels

    const float start = car->GetNode()->GetTranslate().y;
    Key(KEYB_DOWN, true);
    for (int i = 0; i < 120; ++i)
        frame();
    EXPECT_EQ(car->GetControls().m_iGear, 0) << "the built-in car's reverse gear";
    EXPECT_FLOAT_EQ(car->GetControls().m_fThrottle, 1.0f);
    EXPECT_FLOAT_EQ(car->GetControls().m_fBrake, 0.0f);
    EXPECT_LT(car->GetNode()->GetTranslate().y, start - 2.0f) << "backwards";

    Key(KEYB_DOWN, false);
    Key(KEYB_UP, true);
    std::int32_t highest = 0;
    for (int i = 0; i < 60 * 12; ++i) {
        frame();
        highest = std::max(highest, car->GetControls().m_iGear);
    }
    EXPECT_GT(car->GetPhysicalVehicle()->GetForwardSpeed(), 5.0f);
    EXPECT_GE(highest, 3) << "the automatic gearbox shifts up";
    EXPECT_LE(car->GetPhysicalVehicle()->GetDriveTrain()->GetEngineSpeed(),
              car->GetPhysicalVehicle()->m_fMaxRPM * 1.01f);
}

class CopDriver : public CVehicleDriver {
public:
    using CVehicleDriver::CVehicleDriver;
    bool IsCop() const override { return true; }
};

TEST(VehicleDriverListTest, RaceLevelListsItsDriversAndHumans)
{
    CVoskRCPtr<CRaceGameLevel> level = new CRaceGameLevel(nullptr, 0);
    auto* human = new CAppHumanVehicleDriver(VoskString("human"), nullptr);
    auto* computer = new CVehicleDriver(VoskString("computer"), nullptr);
    level->AddGameObject(computer);
    level->AddGameObject(human);
    ASSERT_EQ(level->GetDriverCount(), 2u);
    EXPECT_EQ(level->GetDriver(0), computer);
    EXPECT_EQ(level->GetDriver(1), human);
    ASSERT_EQ(level->GetHumanDriverCount(), 1u);
    EXPECT_EQ(level->GetHumanDriver(0), human);
    EXPECT_NE(dynamic_cast<CAppHumanVehicleDriver*>(level->GetHumanDriver(0)), nullptr);

    level->AddDriver(human, true); // entered once only
    EXPECT_EQ(level->GetDriverCount(), 2u);

    // A cop is listed apart and is no racer.
    auto* cop = new CopDriver(VoskString("cop"), nullptr);
    level->AddGameObject(cop);
    EXPECT_EQ(level->GetDriverCount(), 2u);
    ASSERT_EQ(level->GetCopDriverCount(), 1u);
    EXPECT_EQ(level->GetCopDriver(0), cop);
    EXPECT_EQ(level->GetStartChunkIndex(), 0) << "a plain race level starts at chunk 0";

    level->RemoveGameObject(human);
    level->RemoveGameObject(cop);
    EXPECT_EQ(level->GetDriverCount(), 1u);
    EXPECT_EQ(level->GetHumanDriverCount(), 0u);
    EXPECT_EQ(level->GetCopDriverCount(), 0u);
}

} // namespace
