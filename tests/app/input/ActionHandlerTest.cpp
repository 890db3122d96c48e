/*
 * Drives action handlers, bindings and event dispatch with scripted keyboards, mice and joysticks
 * instead of real ones. A test adds its devices to the script, calls Start, changes key or button
 * states, and runs manager.Update before it looks at a handler, an action or the dispatched
 * events. The events are turned into a line of text, so that one string comparison checks their
 * kind, control and order together. The last test recreates the devices from inside a handler to
 * pin down what remains of that frame.
 */
#include "app/InputTestSupport.h"

#include "app/frame/Application.h"
#include "app/input/AppActionHandler.h"
#include "app/input/AppInputEvents.h"
#include "app/input/AppSkipActionHandler.h"
#include "app/input/VoskInputNames.h"
#include "support/TempDirFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// These scan codes are what the script's SetKey takes. Events and bindings use the KEYB_ ids
// instead, so pressing kScanA is reported as control 29.
constexpr std::uint8_t kScanBack = 0x0E;
constexpr std::uint8_t kScanReturn = 0x1C;
constexpr std::uint8_t kScanSpace = 0x39;
constexpr std::uint8_t kScanA = 0x1E;

TEST(EdgeTest, OncePerTransition)
{
    struct Step {
        bool pressed;
        bool pressedEdge;
        bool releasedEdge;
    };
    // A press already held at the start counts as a press, not as a release.
    const Step steps[] = {{true, true, false},  {true, false, false},  {true, false, false},
                          {false, false, true}, {false, false, false}, {true, true, false},
                          {false, false, true}};
    // Both functions keep their memory in the latch passed to them, so they need one each. Sharing
    // a latch would let one function's update hide the edge from the other.
    bool pressLatch = false;
    bool releaseLatch = false;
    for (const Step& s : steps) {
        EXPECT_EQ(PressedEdge(s.pressed, pressLatch), s.pressedEdge);
        EXPECT_EQ(ReleasedEdge(s.pressed, releaseLatch), s.releasedEdge);
    }
    // With a fresh latch a key that is up gives no release, since no press was seen before it.
    bool latch = false;
    EXPECT_FALSE(ReleasedEdge(false, latch));
}

// The checks are folded into the exit code because a failed expectation inside the child process
// would not fail this test. Code 0 means that the ids, the lookup by id and the name all matched.
TEST(InputActionIdTest, HandlerActionsStartAt2000)
{
    // A fresh process, so that this run's counter starts where the program's does.
    EXPECT_EXIT(
        {
            CVoskInputManager manager;
            SetInputManager(&manager);
            CVoskRCPtr<CVoskBindedAction> first;
            CVoskRCPtr<CVoskBindedAction> second;
            CreateInputAction(first, "First");
            CreateInputAction(second, "Second");
            const bool ok = first->GetId() == 2000 && second->GetId() == 2001 &&
                            manager.FindAction(2001) == second.Get() && second->GetName() == "Second";
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

class ApplicationInputTest : public TempDirTest {};

TEST_F(ApplicationInputTest, ApplicationRegistersItsInputManager)
{
    {
        // The inner block ends the application's life before the last check, which shows that the
        // destructor also clears the global pointer.
        CApplication application(4, "Korvu04", "Korvu04", "Korvu04.ini");
        EXPECT_EQ(GetInputManager(), &application.GetEmbeddedInputManager());
    }
    EXPECT_EQ(GetInputManager(), nullptr);
}

class SkipHandlerTest : public ScriptedInputTest {};

// A skip is reported when the last held skip key goes up, not when one goes down. The four combos
// belong to a single action, so overlapping keys count as one long press.
TEST_F(SkipHandlerTest, SkipOnLastRelease)
{
    CInputScript::Device& keys = script.AddKeyboard();
    Start();
    CVoskRCPtr<CAppSkipActionHandler> handler = new CAppSkipActionHandler;
    ASSERT_NE(handler->GetAction(), nullptr);
    EXPECT_EQ(handler->GetAction()->GetComboCount(), 4u);
    EXPECT_EQ(manager.GetActions().GetSize(), 1u);

    struct Step {
        std::uint8_t scan;
        bool down;
        int skipped;
    };
    // Space and Return overlap in the first four steps. Return going up gives 0 because Space
    // still holds the action, and Space going up gives 1. The next step expects 0 again, so a skip
    // lasts one frame.
    const Step steps[] = {
        {kScanSpace, true, 0},  {kScanReturn, true, 0}, {kScanReturn, false, 0}, // Space still held
        {kScanSpace, false, 1}, {kScanA, true, 0},      {kScanA, false, 0},      // A is no skip key
        {kScanBack, true, 0},   {kScanBack, false, 1},
    };
    float time = 0.0f;
    for (const Step& s : steps) {
        keys.SetKey(s.scan, s.down);
        time += 0.01f;
        // The manager has to update first, as the handler works from the action state of the
        // current frame. The result is read before PostProcessInput closes the handler's frame.
        manager.Update(time);
        handler->ProcessInput();
        EXPECT_EQ(handler->IsSkipped(), s.skipped) << int(s.scan) << " " << s.down;
        handler->PostProcessInput();
    }
    // This drops the last reference, and the handler's destruction takes its action out of the
    // manager.
    handler.Release();
    EXPECT_TRUE(manager.GetActions().IsEmpty());
}

TEST_F(SkipHandlerTest, WithoutKeyboardNothingIsSkipped)
{
    // No device was added to the script, so the handler must be built and run without a keyboard
    // to bind to.
    Start();
    CAppSkipActionHandler handler;
    handler.ProcessInput();
    EXPECT_EQ(handler.IsSkipped(), 0);
    EXPECT_EQ(handler.GetRepeatDelay(), 0.6f);
    EXPECT_EQ(handler.GetRepeatInterval(), 0.2f);
}

TEST_F(SkipHandlerTest, DestroyingAnyHandlerResetsOutputs)
{
    script.AddKeyboard();
    Start();
    CVoskInputDevice* keyboard = manager.GetDevice(VOSK_DEVICE_KEYBOARD, 0);
    CVoskRCPtr<CVoskInputProperty> output = new CVoskInputProperty(0, keyboard);
    keyboard->AddOutputControl(output.Get());
    output->SetRawValue(0.5f);
    CVoskRCPtr<CAppActionHandler> handler = new CAppActionHandler;
    handler.Release();
    EXPECT_EQ(output->GetRawValue(), 0.0f);
}

// A binding that marks what it configures.
class CTestBinding : public CAppBinding {
public:
    using CAppBinding::CAppBinding;
    // BindAction calls this for the controls it binds. The counter shows that both were visited,
    // and the analog flag shows that the control stored in the combo is the configured one.
    void ConfigureControl(CVoskInputProperty* control) override
    {
        control->SetSimulatedAnalog(true);
        ++configured;
    }
    int configured = 0;
};

TEST_F(SkipHandlerTest, BindingMakesOneComboOfItsControls)
{
    CInputScript::Device& keys = script.AddKeyboard();
    Start();
    CVoskInputDevice* keyboard = manager.GetDevice(VOSK_DEVICE_KEYBOARD, 0);
    CAppBinding::ControlList controls;
    CAppBinding::InitControlList(controls, KEYB_LCONTROL);
    controls.Add(KEYB_A);
    CAppBinding::ControlList copy;
    CAppBinding::CopyControlList(copy, controls);
    ASSERT_EQ(copy.GetSize(), 2u);
    // The binding is built from the copy, so the checks below also cover CopyControlList.
    CTestBinding binding(keyboard, copy);
    CVoskRCPtr<CVoskBindedAction> action = manager.CreateAction(2500, "Combo");
    CAppBinding::BindAction(action.Get(), binding);
    EXPECT_EQ(binding.configured, 2);
    ASSERT_EQ(action->GetComboCount(), 1u);
    EXPECT_EQ(action->GetCombo(0)->GetSize(), 2u);
    EXPECT_TRUE(action->GetCombo(0)->GetAt(1)->IsSimulatedAnalog());
    // The two controls sit at 0 and 1. Asking for one past the end gives null.
    EXPECT_EQ(binding.GetControl(2).Get(), nullptr);

    // One key of the pair is not enough, because a combo needs all its controls. Scan code 0x1D is
    // the left Control key, which completes it. The controls are simulated analog, so their values
    // climb with the time between frames, here half a second.
    keys.SetKey(kScanA, true);
    manager.Update(0.5f);
    EXPECT_FALSE(action->IsPressed(VOSK_INPUT_THRESHOLD));
    keys.SetKey(0x1D, true);
    manager.Update(1.0f);
    EXPECT_TRUE(action->IsNewlyPressed(VOSK_INPUT_THRESHOLD));
}

// Records events as text.
class CRecordingSink : public CVoskInputEventSink {
public:
    // An entry is the kind followed by the control's id and a space, so KEYB_A going down reads
    // "kd29 ".
    void OnKeyDown(CVoskInputDevice*, CVoskInputProperty* c) override { Add("kd", c->GetId()); }
    void OnKeyUp(CVoskInputDevice*, CVoskInputProperty* c) override { Add("ku", c->GetId()); }
    void OnMouseMove(CVoskInputDevice*, CVoskInputProperty* c) override { Add("mm", c->GetId()); }
    void OnMouseButtonDown(CVoskInputDevice*, CVoskInputProperty* c) override { Add("md", c->GetId()); }
    void OnMouseButtonUp(CVoskInputDevice*, CVoskInputProperty* c) override { Add("mu", c->GetId()); }
    void OnJoystickButtonDown(CVoskInputDevice*, std::uint16_t i, CVoskInputProperty* c) override
    {
        // The joystick's index goes between the letters: "j1d9 " is control 9 going down on
        // joystick 1.
        Add("j" + std::to_string(i) + "d", c->GetId());
    }
    void OnJoystickButtonUp(CVoskInputDevice*, std::uint16_t i, CVoskInputProperty* c) override
    {
        Add("j" + std::to_string(i) + "u", c->GetId());
    }
    // For actions the number is the action's id, not that of a control.
    void OnActionPressed(CVoskBindedAction* a) override { Add("ap", a->GetId()); }
    void OnActionReleased(CVoskBindedAction* a) override { Add("ar", a->GetId()); }

    std::string text;

private:
    void Add(const std::string& kind, int id) { text += kind + std::to_string(id) + " "; }
};

TEST_F(SkipHandlerTest, EventsInDeviceOrderThenActions)
{
    CInputScript::Device& keys = script.AddKeyboard();
    CInputScript::Device& mouse = script.AddMouse();
    CInputScript::Device& first = script.AddJoystick();
    CInputScript::Device& second = script.AddJoystick();
    for (CInputScript::Device* stick : {&first, &second})
        stick->kJoystick.lX = stick->kJoystick.lY = stick->kJoystick.lZ = 32767; // centred
    Start();
    CVoskRCPtr<CVoskBindedAction> action = manager.CreateAction(INPUT_ACTION_HORN, "Horn");
    // JOY_BUTTON1 is 7, so this is control 9 of the second stick. Its press is expected twice, as
    // j1d9 from the device and as ap108 from the action.
    action->AddCombo(manager.GetDevice(VOSK_DEVICE_JOYSTICK, 1)->FindControl(JOY_BUTTON1 + 2));

    keys.SetKey(kScanA, true);
    mouse.kMouse.lX = 5;
    mouse.kMouse.rgbButtons[0] = 0x80;
    second.kJoystick.rgbButtons[2] = 0x80;
    manager.Update(0.01f);
    CRecordingSink sink;
    DispatchInputEvents(manager, sink);
    // The position crossing the threshold counts as a button like any other control.
    EXPECT_EQ(sink.text, "kd29 md0 mm2 md11 md4 j1d9 ap108 ");

    keys.SetKey(kScanA, false);
    mouse.kMouse.rgbButtons[0] = 0;
    second.kJoystick.rgbButtons[2] = 0;
    manager.Update(0.02f);
    sink.text.clear();
    DispatchInputEvents(manager, sink);
    // Control 0 has no release here because the mouse position stays where the move left it.
    // Control 11 does, since movement lasts for one frame.
    EXPECT_EQ(sink.text, "ku29 mu11 mu4 j1u9 ar108 ");
}

// A handler that re-creates the devices while the events of one of them are
// being delivered: the device it was handed stays alive until its loop is done,
// and the events of the frame end with the devices that made them.
TEST_F(SkipHandlerTest, HandlersMayRecreateTheDevicesMidLoop)
{
    struct RecreatingSink : CRecordingSink {
        CVoskInputManager* manager = nullptr;
        int* window = nullptr;
        // Names the one kind of event that recreates the devices.
        std::string trigger;
        void Recreate(const char* kind, CVoskInputDevice* device)
        {
            if (trigger != kind)
                return;
            // Cleared first, so that the devices are recreated once and later events are merely
            // recorded.
            trigger.clear();
            manager->Shutdown();
            manager->Initialize(nullptr, window);
            // The device handed to this handler is still readable.
            EXPECT_EQ(device->GetIndex(), 0u);
        }
        void OnKeyDown(CVoskInputDevice* d, CVoskInputProperty* c) override
        {
            // Recording comes before recreating, so the event that triggers the change is part of
            // the expected text.
            CRecordingSink::OnKeyDown(d, c);
            Recreate("key", d);
        }
        void OnMouseButtonDown(CVoskInputDevice* d, CVoskInputProperty* c) override
        {
            CRecordingSink::OnMouseButtonDown(d, c);
            Recreate("mouse", d);
        }
        void OnJoystickButtonDown(CVoskInputDevice* d, std::uint16_t i, CVoskInputProperty* c) override
        {
            CRecordingSink::OnJoystickButtonDown(d, i, c);
            Recreate("joystick", d);
        }
    };
    CInputScript::Device& keys = script.AddKeyboard();
    CInputScript::Device& mouse = script.AddMouse();
    CInputScript::Device& stick = script.AddJoystick();
    stick.kJoystick.lX = stick.kJoystick.lY = stick.kJoystick.lZ = 32767;
    // Two controls are pressed on each device, and the text stops at the triggering event. With
    // "mouse" both keys and md4 arrive, but md5 and the joystick's events are dropped.
    const char* expected[][2] = {
        {"key", "kd29 "},
        {"mouse", "kd29 kd56 md4 "},
        {"joystick", "kd29 kd56 md4 md5 j0d7 "},
    };
    for (const auto& [trigger, events] : expected) {
        Start();
        for (std::uint8_t scan : {kScanA, kScanSpace})
            keys.SetKey(scan, true);
        mouse.kMouse.rgbButtons[0] = mouse.kMouse.rgbButtons[1] = 0x80;
        stick.kJoystick.rgbButtons[0] = stick.kJoystick.rgbButtons[1] = 0x80;
        manager.Update(0.01f);
        RecreatingSink sink;
        sink.manager = &manager;
        sink.window = &window;
        sink.trigger = trigger;
        DispatchInputEvents(manager, sink);
        EXPECT_EQ(sink.text, events) << trigger;
        // The new devices see the keys still held as fresh presses.
        manager.Update(0.02f);
        // A plain sink recreates nothing, so all six presses come through in device order.
        CRecordingSink next;
        DispatchInputEvents(manager, next);
        EXPECT_EQ(next.text, "kd29 kd56 md4 md5 j0d7 j0d8 ") << trigger;
        // The script's devices outlive the round. Letting everything go here keeps the next round
        // from inheriting held keys.
        for (std::uint8_t scan : {kScanA, kScanSpace})
            keys.SetKey(scan, false);
        mouse.kMouse.rgbButtons[0] = mouse.kMouse.rgbButtons[1] = 0;
        stick.kJoystick.rgbButtons[0] = stick.kJoystick.rgbButtons[1] = 0;
        manager.Shutdown();
    }
}

} // namespace
