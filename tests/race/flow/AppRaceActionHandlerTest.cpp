// The race's action handlers over a race level with two human players' cars,
// their views and scripted keyboard and pads: each player's preset bound to
// the player's ids on the right device, the drivers configured, next-camera
// and pause per press, the unplugged-controller pause, and deactivation
// taking back exactly what activation made or found.
#include "race/flow/AppRaceActionHandler.h"

#include "../../app/InputTestSupport.h"
#include "../cameras/CameraTestSupport.h"
#include "app/input/VoskInputNames.h"
#include "app/input/VoskJoystickDevice.h"
#include "foundation/VoskIniFile.h"
#include "gamedata/AppFixedDatabase.h"
#include "race/cameras/AppCinematicDirector.h"
#include "race/control/GameControllerBase.h"
#include "vehicle/player/AppHumanVehicleDriver.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Hands the test's level to the handlers as the race's level.
class LevelController : public CGameControllerBase {
public:
    // Shares the level with the fixture through a counted handle. The level reaches the controller
    // only when CreateLevel is called, in the load step that StartInput runs.
    explicit LevelController(CVoskGameLevel* level) : m_spGiven(level) {}
    void CreateLevel(CVoskRCPtr<CVoskGameLevel>& level) override { level = m_spGiven; }

private:
    CVoskRCPtr<CVoskGameLevel> m_spGiven;
};

// The ids 1, 4, 7 and 9 differ from the record numbers 0 to 3, so a lookup by position instead of
// by id would pick a wrong preset. PresetName is also the section to read in the preset's file,
// which lets two presets share keys.ini.
const char* const kPresetTable = "[Preset]\nPresetCount=4\n"
                                 "[Preset0]\nId=1\nPresetName=Keys1\nPresetIniFileName=keys.ini\n"
                                 "[Preset1]\nId=4\nPresetName=Keys2\nPresetIniFileName=keys.ini\n"
                                 "[Preset2]\nId=7\nPresetName=Pad\nPresetIniFileName=pad.ini\n"
                                 "[Preset3]\nId=9\nPresetName=Small\nPresetIniFileName=small.ini\n";
// The two sections use different keys for the same actions, so both players can share one
// keyboard. Only Keys1 binds an action to two keys, and only Keys2 sets a sensitivity, which must
// then show up in player two's driver alone.
const char* const kKeys = "[Keys1]\nDeviceId=Keyboard\nSteerLeft=KEYB_LEFT\nThrottle=KEYB_UP\n"
                          "NextCamera=KEYB_C\nPause=KEYB_P\nHandBrake=KEYB_SPACE,KEYB_H\n"
                          "[Keys2]\nDeviceId=Keyboard\nSteerLeft=KEYB_A\nThrottle=KEYB_W\n"
                          "NextCamera=KEYB_V\nPause=KEYB_O\nAnalogSensitivity=0.25\n";
// Pause on a button a small pad lacks; throttle held with one it lacks.
const char* const kPad = "[Pad]\nDeviceId=Joystick\nAnalogSteering=1\nAnalogSensitivity=0.7\n"
                         "PressureSensitiveFactor=0.8\nThrottle=BUTTON1,BUTTON20\nPause=BUTTON10\n"
                         "NextCamera=BUTTON2\nCollide=X_AXIS\nInAir=X_AXIS\n";
// The same on a pad kind whose test device has two buttons only.
const char* const kSmallPad = "[Small]\nDeviceId=DualShock\nThrottle=BUTTON1,BUTTON20\n"
                              "NextCamera=BUTTON2\nPause=BUTTON10\n";

// The order of calls in a test is: add the scripted devices, StartInput, Player for each car,
// Activate, then Key and Frame. Players must exist before Activate, which looks for the cars and
// binds their presets.
class RaceActionHandlerTest : public camera_test::CameraLevelTest {
protected:
    void SetUp() override
    {
        CameraLevelTest::SetUp();
        // Has to come before the manager is initialized, since the manager finds its devices in
        // the script.
        InputLayerUseScript(&script);
        m_spLevel->RegisterGameObjectType(new CAppCinematicDirectorType);
        m_spIni = new CVoskIniFakeFile(VoskString("CinematicDirector.ini"), VoskString());
        Write("data/Common/Preset.ini", kPresetTable);
        Write("data/Common/keys.ini", kKeys);
        Write("data/Common/pad.ini", kPad);
        Write("data/Common/small.ini", kSmallPad);
        // Reads the preset table, so the files above must have been written first.
        db.Load();
        controller = new LevelController(m_spLevel.Get());
    }
    void TearDown() override
    {
        // The handler goes first: its destructor deactivates it, which still needs the manager and
        // the controller. The manager is then taken out of global reach before it shuts down, and
        // the script is detached last, when no device uses it.
        handler.Release();
        controller.Release();
        m_spIni.Release();
        SetInputManager(nullptr);
        manager.Shutdown();
        InputLayerUseScript(nullptr);
        CameraLevelTest::TearDown();
    }
    void Write(const char* path, const char* text) { WriteFile(path, text); }
    // The devices given, then the manager; the controller takes the level.
    void StartInput()
    {
        manager.Initialize(nullptr, &window);
        SetInputManager(&manager);
        // One load step is enough for the controller to take the level from CreateLevel; the rest
        // of the load is not run. The devices must be in the script by now, because Initialize has
        // just looked for them.
        ASSERT_TRUE(controller->LoadStep());
    }
    // A human player's car (racer 1 or 2) on its preset, with its view.
    CAppPlayerVehicle* Player(std::int32_t racer, std::int32_t preset)
    {
        const std::string name = "Player" + std::to_string(racer);
        CAppPlayerVehicle* car = PlayerCar(name.c_str(), NiPoint3(40.0f * float(racer), 0, 12));
        car->GetRaceInfo().m_iPlayerNumber = racer;
        // This field carries the id of the player's preset, 1, 4, 7 or 9 in the table above. It is
        // how the handler learns which bindings a car wants.
        car->GetRaceInfo().m_iValueP6 = preset;
        // The car may come with a plain driver. It is removed so that the human driver made next
        // is the one the handler finds and configures.
        if (CVehicleDriver* plain = car->GetDriver())
            m_spLevel->RemoveGameObject(plain);
        // Racers count from 1, the arrays and the driver's own player index from 0: racer 2 is
        // stored in slot 1.
        drivers[racer - 1] = CAppHumanVehicleDriver::Create(car, racer - 1);
        auto* director = new CAppCinematicDirector(VoskString(("View" + name).c_str()),
                                                   m_spLevel->FindType(VoskString("AppCinematicDirector")));
        m_spLevel->AddGameObject(director);
        director->SetIniFile(m_spIni.Get());
        director->Setup(car, 0, m_spCamera.Get(), {}, nullptr, true);
        director->Update(FrameAt(0.0f, 0.0f));
        // The handler is given only the controller and the database, so the controller has to know
        // the view for a next-camera press to reach it.
        controller->AddCinematicDirector(director);
        views[racer - 1] = director;
        return car;
    }
    // May be called again in one test; the handler of the first call should be released before,
    // while the manager it bound to is still running.
    void Activate()
    {
        handler = new CAppRaceActionHandler(controller.Get(), &db);
        handler->Activate();
    }
    // One frame: devices, then the handler's input pass.
    void Frame()
    {
        time += 1.0f / 60.0f;
        // The devices are read before the handler looks at the actions, so a key set just before
        // Frame counts in that same frame.
        manager.Update(time);
        handler->ProcessInput();
        handler->PostProcessInput();
    }
    void Key(std::int32_t key, bool down) { keys->SetKey(VoskKeyScanCode(key), down); }
    // False both for an action that is not pressed and for an id nobody made. A test that expects
    // false may need FindAction as well to tell the two apart.
    bool Pressed(std::int32_t id)
    {
        CVoskBindedAction* action = manager.FindAction(id);
        return action && action->IsPressed(VOSK_INPUT_THRESHOLD);
    }
    std::string Mode(int view) const { return views[view]->GetCurrentController()->GetName().GetChars(); }

    CInputScript script;
    CInputScript::Device* keys = nullptr;
    CVoskInputManager manager;
    // Only its address is used, in place of a window handle.
    int window = 0;
    float time = 0.0f;
    CAppFixedDatabase db;
    CVoskRCPtr<CVoskIniFile> m_spIni;
    CVoskRCPtr<LevelController> controller;
    CVoskRCPtr<CAppRaceActionHandler> handler;
    CAppHumanVehicleDriver* drivers[2] = {};
    CAppCinematicDirector* views[2] = {};
};

TEST_F(RaceActionHandlerTest, EachPlayersPresetDrivesItsOwnIdsOnTheSharedKeyboard)
{
    keys = &script.AddKeyboard();
    StartInput();
    // Preset 1 binds the arrow keys and preset 4 the letter keys, both on the keyboard.
    Player(1, 1);
    Player(2, 4);
    Activate();
    ASSERT_EQ(handler->GetVehicleHandlerCount(), 2u);
    CVoskInputDevice* keyboard = manager.GetDevice(VOSK_DEVICE_KEYBOARD, 0);
    for (std::uint32_t i = 0; i < 2; ++i) {
        CAppKVTVehicleActionHandler* player = handler->GetVehicleHandler(i);
        EXPECT_EQ(player->GetDevice(), keyboard) << "player two on the keyboard shares keyboard 0";
        ASSERT_EQ(player->GetActionCount(), 10u);
        // Player one has the ids 100 to 109, player two 110 to 119. The third action of player
        // two, for example, is 100 + 10 * 1 + 2 = 112, its throttle.
        for (std::uint32_t a = 0; a < 10; ++a)
            ASSERT_EQ(player->GetAction(a)->GetId(), std::int32_t(100 + 10 * i + a));
    }
    EXPECT_EQ(handler->GetVehicleHandler(1)->GetPresetId(), 4);

    // Up is the throttle of Keys1 and A the steering of Keys2. So 102 and 110 must be pressed,
    // while the other player's counterparts, 112 and 100, stay free: neither preset leaks into the
    // other player's ids.
    Key(KEYB_UP, true);
    Key(KEYB_A, true);
    Frame();
    EXPECT_TRUE(Pressed(102));
    EXPECT_FALSE(Pressed(112));
    EXPECT_TRUE(Pressed(110));
    EXPECT_FALSE(Pressed(100));

    // The driver must be told its own player's ids. The outputs are shifted too, by five: the
    // in-air output is 2 for player one and 7 for player two.
    const CAppDriverInputConfig& second = drivers[1]->GetInputConfig();
    EXPECT_EQ(second.m_iSteerLeft, 110);
    EXPECT_EQ(second.m_iRespawn, 116);
    EXPECT_EQ(second.m_iHorn, 118);
    EXPECT_EQ(second.m_iCollideOutput, 5);
    EXPECT_EQ(second.m_iSkidOutput, 8);
    EXPECT_EQ(second.m_iBoostOutput, 6);
    EXPECT_EQ(second.m_iInAirOutput, 7);
    EXPECT_FLOAT_EQ(second.m_fAnalogSensitivity, 0.25f);
    EXPECT_FALSE(second.m_bJoystick);
    EXPECT_EQ(drivers[0]->GetInputConfig().m_iInAirOutput, 2);
    for (CAppHumanVehicleDriver* driver : drivers) {
        EXPECT_TRUE(driver->IsInputEnabled());
        EXPECT_TRUE(driver->IsForceFeedbackEnabled());
    }
}

TEST_F(RaceActionHandlerTest, SecondPlayerOnAPadTakesTheSecondPadWhenThereIsOne)
{
    keys = &script.AddKeyboard();
    CInputScript::Device* pads[2] = {&script.AddJoystick(3, 8), nullptr};
    StartInput();
    Player(1, 7);
    Player(2, 7);
    // The value serves as pass number and as the pad expected for player two. In pass 0 there is
    // one pad and both players share it; in pass 1 the second pad goes to player two.
    for (const std::uint16_t expected : {0, 1}) {
        SCOPED_TRACE(expected);
        if (expected == 1) {
            // A second pad plugged in before the race.
            SetInputManager(nullptr);
            // Devices are looked for when the manager initializes, so it is restarted to find the
            // added pad. The global pointer is cleared meanwhile, so nothing reaches a manager
            // that is shut down.
            manager.Shutdown();
            pads[1] = &script.AddJoystick(3, 8);
            manager.Initialize(nullptr, &window);
            SetInputManager(&manager);
        }
        Activate();
        EXPECT_EQ(handler->GetVehicleHandler(0)->GetDevice(), manager.GetDevice(VOSK_DEVICE_JOYSTICK, 0));
        EXPECT_EQ(handler->GetVehicleHandler(1)->GetDevice(),
                  manager.GetDevice(VOSK_DEVICE_JOYSTICK, expected));
        const CAppDriverInputConfig& config = drivers[1]->GetInputConfig();
        EXPECT_TRUE(config.m_bJoystick);
        EXPECT_TRUE(config.m_bAnalogSteering);
        EXPECT_FLOAT_EQ(config.m_fAnalogSensitivity, 0.7f);
        EXPECT_FLOAT_EQ(config.m_fPressureSensitiveFactor, 0.8f);
        // The preset's outputs on the player's pad's rumble.
        ASSERT_NE(manager.FindOutputAction(5), nullptr);
        ASSERT_NE(manager.FindOutputAction(7), nullptr);
        EXPECT_EQ(manager.FindOutputAction(6), nullptr) << "not named by the preset";
        // Output 7 is player two's in-air output, which the preset puts on the X axis. The value
        // reaches the device at the next manager update and must arrive at the expected pad: pad 0
        // in the first pass, pad 1 in the second.
        manager.FindOutputAction(7)->SetValue(1.0f);
        manager.Update(time += 0.1f);
        ASSERT_FALSE(pads[expected]->akRumble.empty());
        EXPECT_EQ(pads[expected]->akRumble.back().fStrength, 1.0f);
        // Deactivates while this pass's manager is still running. The next pass shuts it down and
        // binds everything anew.
        handler.Release();
    }
}

// A binding of two keys is two combinations: either key alone presses the
// action, as do both together.
TEST_F(RaceActionHandlerTest, EitherKeyOfABindingPressesItsAction)
{
    keys = &script.AddKeyboard();
    StartInput();
    Player(1, 1);
    Activate();
    CVoskBindedAction* handBrake = manager.FindAction(INPUT_ACTION_HAND_BRAKE);
    ASSERT_NE(handBrake, nullptr);
    EXPECT_EQ(handBrake->GetComboCount(), 2u);
    struct Case {
        bool space, h, pressed;
    } cases[] = {{false, false, false}, {true, false, true}, {false, true, true}, {true, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "space " << c.space << " h " << c.h);
        // Both keys are set in each case, so no key stays down from the case before.
        Key(KEYB_SPACE, c.space);
        Key(KEYB_H, c.h);
        Frame();
        EXPECT_EQ(Pressed(INPUT_ACTION_HAND_BRAKE), c.pressed);
    }
}

TEST_F(RaceActionHandlerTest, AControlTheDeviceLacksIsLeftOutOfItsCombination)
{
    // The small pad of the preset's device kind.
    struct SmallPad : CBaseCreator<CVoskInputDevice> {
        // The creator is asked until it returns null. Handing out one pad and then null gives the
        // manager exactly one device of this kind.
        int made = 0;
        CVoskInputDevice* Create() override
        {
            if (made++ > 0)
                return nullptr;
            auto* pad = new CTestInputDevice;
            pad->AddControl(JOY_BUTTON1);
            pad->AddControl(JOY_BUTTON1 + 1);
            return pad;
        }
    };
    // StartInput is not used here: the device comes from this creator and not from the script. The
    // creator has to be registered before CreateDevices, and the manager set before the players
    // are activated.
    manager.RegisterCreator(VOSK_DEVICE_PAD, new SmallPad);
    manager.CreateDevices();
    SetInputManager(&manager);
    ASSERT_TRUE(controller->LoadStep());
    Player(1, 9);
    Activate();
    auto* pad = static_cast<CTestInputDevice*>(manager.GetDevice(VOSK_DEVICE_PAD, 0));
    ASSERT_EQ(handler->GetVehicleHandler(0)->GetDevice(), pad);
    CVoskBindedAction* throttle = manager.FindAction(102);
    ASSERT_NE(throttle, nullptr);
    // The preset names BUTTON1 and BUTTON20. The missing button must leave neither a second
    // combination nor a null entry in the first, so the throttle still works with button 1 alone.
    ASSERT_EQ(throttle->GetComboCount(), 1u);
    ASSERT_EQ(throttle->GetCombo(0)->GetSize(), 1u);
    EXPECT_NE(throttle->GetCombo(0)->GetAt(0), nullptr);
    // The pause action is still made, with nothing bound to it, so looking up its id gives an
    // action that cannot be pressed.
    EXPECT_EQ(manager.FindAction(107)->GetComboCount(), 0u) << "the pad has no button 10";
    // Control 0 is the first one added to the pad, JOY_BUTTON1. The value counts from the next
    // device update, inside Frame.
    pad->SetNext(0, 1.0f);
    Frame();
    EXPECT_TRUE(Pressed(102));
}

TEST_F(RaceActionHandlerTest, NextCameraStepsOnlyTheOwnViewAndAHeldPauseRequestsOnce)
{
    keys = &script.AddKeyboard();
    StartInput();
    Player(1, 1);
    Player(2, 4);
    Activate();
    // The cameras' names before the press. Comparing names shows a step without fixing which
    // camera comes next.
    const std::string first = Mode(0), second = Mode(1);
    Key(KEYB_V, true); // player two's camera
    Frame();
    for (CAppCinematicDirector* view : views)
        view->Update(FrameAt(time, 1.0f / 60.0f));
    EXPECT_EQ(Mode(0), first);
    EXPECT_NE(Mode(1), second);
    // Held: no further step.
    const std::string stepped = Mode(1);
    // The key is still down. The handler has to act on the press and not on the state, or the view
    // would step again in each frame.
    Frame();
    views[1]->Update(FrameAt(time, 1.0f / 60.0f));
    EXPECT_EQ(Mode(1), stepped);

    Key(KEYB_P, true);
    Frame();
    EXPECT_TRUE(controller->m_bPauseRequested);
    // Cleared by hand, as the runner does when it opens the pause. If the flag comes back during
    // the next frames, the held key has asked again.
    controller->m_bPauseRequested = false;
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_FALSE(controller->m_bPauseRequested) << "held, the pause was asked once";
    Key(KEYB_P, false);
    // A frame with the key up is needed: the handler has to see the release before the next press
    // can count as a new one.
    Frame();
    Key(KEYB_P, true);
    Frame();
    EXPECT_TRUE(controller->m_bPauseRequested);
}

TEST_F(RaceActionHandlerTest, DeactivationTakesBackExactlyWhatActivationMadeOrFound)
{
    keys = &script.AddKeyboard();
    script.AddJoystick(3, 8);
    StartInput();
    Player(1, 7);
    Player(2, 1);
    // Another handler's action and one of the player's ids made before.
    CVoskRCPtr<CVoskBindedAction> other = manager.CreateAction(2000, VoskString("Other"));
    // Id 103 is the fourth of player one's ten actions. It exists before the handler is activated,
    // so the handler must use this one instead of making another with the same id.
    CVoskRCPtr<CVoskBindedAction> before = manager.CreateAction(103, VoskString("Brake"));
    // Counts both actions made above. Deactivation takes the found action 103 away as well, so one
    // fewer than this is left and the foreign action 2000 stays.
    const std::uint32_t actionsBefore = manager.GetActions().GetSize();
    Activate();
    EXPECT_EQ(handler->GetVehicleHandler(0)->GetAction(3), before.Get()) << "found, not made again";
    EXPECT_GT(manager.GetOutputActions().GetSize(), 0u);
    handler->Deactivate();
    EXPECT_EQ(handler->GetVehicleHandlerCount(), 0u);
    EXPECT_EQ(manager.FindAction(2000), other.Get());
    for (std::int32_t id = 100; id < 120; ++id)
        EXPECT_EQ(manager.FindAction(id), nullptr) << id;
    EXPECT_EQ(manager.GetActions().GetSize(), actionsBefore - 1);
    EXPECT_EQ(manager.GetOutputActions().GetSize(), 0u);
    EXPECT_EQ(db.FindPreset(7)->GetBindingCount(), 0u) << "the preset's bindings cleared";
    for (CAppHumanVehicleDriver* driver : drivers) {
        EXPECT_FALSE(driver->IsInputEnabled());
        EXPECT_FALSE(driver->IsForceFeedbackEnabled());
    }

    // Again: twenty actions made anew, none left over from the first time.
    handler->Activate();
    // The twenty are ten for each of two players, with 103 among them this time, since the first
    // deactivation removed the one made beforehand.
    EXPECT_EQ(manager.GetActions().GetSize(), actionsBefore - 1 + 20);
    for (std::uint32_t i = 0; i < 2; ++i)
        EXPECT_EQ(handler->GetVehicleHandler(i)->GetActionCount(), 10u);
    EXPECT_EQ(manager.FindAction(103)->GetComboCount(), 0u) << "the pad preset binds no brake";
    handler.Release(); // the destructor deactivates
    for (std::int32_t id = 100; id < 120; ++id)
        EXPECT_EQ(manager.FindAction(id), nullptr) << id;
}

TEST_F(RaceActionHandlerTest, APlayerWithoutItsDeviceAsksForThePauseEveryFrame)
{
    keys = &script.AddKeyboard();
    StartInput();
    Player(1, 1);
    Player(2, 7); // a pad preset, and no pad
    Activate();
    // A preset for a pad does not fall back to the keyboard. The handler then has no actions, but
    // the driver is still told its ids, 112 for the throttle.
    EXPECT_EQ(handler->GetVehicleHandler(1)->GetDevice(), nullptr);
    for (std::int32_t a = 0; a < 10; ++a)
        EXPECT_EQ(handler->GetVehicleHandler(1)->GetAction(std::uint32_t(a)), nullptr);
    EXPECT_EQ(drivers[1]->GetInputConfig().m_iThrottle, 112) << "configured all the same";
    for (int i = 0; i < 3; ++i) {
        // Cleared before each frame, so every frame has to ask afresh. This differs from a held
        // pause key, which asks once: the race cannot go on while a player's device is missing.
        controller->m_bPauseRequested = false;
        Frame();
        EXPECT_TRUE(controller->m_bPauseRequested) << i;
    }
}

TEST_F(RaceActionHandlerTest, APresetTheTableLacksBindsNothingAndOthersAreLeftAlone)
{
    keys = &script.AddKeyboard();
    StartInput();
    Player(1, 99); // no such preset: not the table's first record
    // A third racer driven by the computer. It gets a handler too, which is why two are counted,
    // but one without actions.
    CAppPlayerVehicle* computer = PlayerCar("Computer", NiPoint3(200, 0, 12), true);
    computer->GetRaceInfo().m_iPlayerNumber = 3;
    Activate();
    ASSERT_EQ(handler->GetVehicleHandlerCount(), 2u);
    CAppKVTVehicleActionHandler* player = handler->GetVehicleHandler(0);
    // With no preset to name a device, player one ends up on keyboard 0. Having a device is also
    // what keeps the unplugged-controller pause from being asked for below.
    EXPECT_EQ(player->GetDevice(), manager.GetDevice(VOSK_DEVICE_KEYBOARD, 0));
    for (std::uint32_t a = 0; a < player->GetActionCount(); ++a)
        EXPECT_EQ(player->GetAction(a), nullptr);
    EXPECT_EQ(handler->GetVehicleHandler(1)->GetActionCount(), 0u) << "racer 3 is no human player";
    Key(KEYB_UP, true);
    Frame();
    EXPECT_FALSE(controller->m_bPauseRequested);
    EXPECT_EQ(drivers[0]->GetInputConfig().m_iThrottle, 102);
}

TEST_F(RaceActionHandlerTest, ARemovedCarLeavesItsHandlerIdle)
{
    keys = &script.AddKeyboard();
    StartInput();
    CAppPlayerVehicle* car = Player(1, 1);
    Activate();
    // The view, the driver and the car are all taken away while the handler still refers to them;
    // the level update afterwards lets the removals take effect.
    m_spLevel->RemoveGameObject(views[0]);
    m_spLevel->RemoveGameObject(drivers[0]);
    m_spLevel->RemoveGameObject(car);
    m_spLevel->Update(FrameAt(1.0f, 0.1f));
    EXPECT_EQ(handler->GetVehicleHandler(0)->GetVehicle(), nullptr);
    // C is the next-camera key of a player whose view is gone. The press must pass without effect,
    // and Deactivate must still remove the player's actions.
    Key(KEYB_C, true);
    Frame();
    handler->Deactivate();
    EXPECT_EQ(manager.FindAction(102), nullptr);
}

TEST(RaceActionIdsTest, SecondPlayerIdsFollowPlayerOnes)
{
    // Only ids from 100 to 109 belong to the shared set and move by ten for the second player: 107
    // becomes 117. The neighbours 99 and 110 test both edges, so an id already shifted is not
    // shifted twice.
    const struct {
        std::int32_t generic;
        bool second;
        std::int32_t expected;
    } cases[] = {{100, false, 100}, {109, false, 109}, {100, true, 110}, {107, true, 117},
                 {109, true, 119},  {110, true, 110},  {99, true, 99},   {4000, true, 4000}};
    for (const auto& c : cases)
        EXPECT_EQ(CAppKVTVehicleActionHandler::GetPlayerActionId(c.generic, c.second), c.expected)
            << c.generic << " " << c.second;
}

} // namespace
