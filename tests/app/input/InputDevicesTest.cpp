/*
 * Checks the keyboard, mouse and joystick devices against scripted hardware, from opening them to
 * the values their controls report. A test sets raw state such as scan codes, counts and button
 * bytes, runs Frame, and reads the result through control ids. Frame has to come in between, since
 * a device picks up new raw state when it is updated. Other tests pin the key tables, whose
 * numbers are stored elsewhere, and cover failed reads, lost focus and disabled devices.
 */
#include "app/InputTestSupport.h"

#include "app/input/VoskDirectInputDevice.h"
#include "app/input/VoskInputNames.h"
#include "app/input/VoskJoystickDevice.h"
#include "app/input/VoskKeyboardDevice.h"
#include "app/input/VoskMouseDevice.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

namespace {

constexpr std::uint8_t kScanA = 0x1E;
constexpr std::uint8_t kScanLeftShift = 0x2A;
constexpr std::uint8_t kScanRightShift = 0x36;
constexpr std::uint8_t kScanSpace = 0x39;

class InputDevicesTest : public ScriptedInputTest {
protected:
    // The cast is unchecked and relies on the kind passed to GetDevice matching the class. A
    // missing device gives null, which the cast keeps.
    CVoskKeyboardDevice* Keyboard()
    {
        return static_cast<CVoskKeyboardDevice*>(manager.GetDevice(VOSK_DEVICE_KEYBOARD, 0));
    }
    CVoskMouseDevice* Mouse()
    {
        return static_cast<CVoskMouseDevice*>(manager.GetDevice(VOSK_DEVICE_MOUSE, 0));
    }
    CVoskJoystickDevice* Joystick(std::uint16_t index = 0)
    {
        return static_cast<CVoskJoystickDevice*>(manager.GetDevice(VOSK_DEVICE_JOYSTICK, index));
    }
};

// Devices are opened kind by kind, and indices start again at 0 for each kind. Five are scripted
// but four are expected, because one keyboard is the limit while joysticks are opened until none
// is left.
TEST_F(InputDevicesTest, EachKindIsAskedForDevicesUntilOneFails)
{
    CInputScript::Device& keyboard = script.AddKeyboard();
    script.AddKeyboard(); // a second keyboard is never opened
    script.AddMouse();
    CInputScript::Device& first = script.AddJoystick();
    CInputScript::Device& second = script.AddJoystick();
    Start();

    ASSERT_EQ(manager.GetDeviceCount(), 4u);
    EXPECT_EQ(manager.GetDeviceAt(0)->GetKind(), VOSK_DEVICE_KEYBOARD);
    EXPECT_EQ(manager.GetDeviceAt(1)->GetKind(), VOSK_DEVICE_MOUSE);
    EXPECT_EQ(manager.GetDeviceAt(2)->GetIndex(), 0);
    EXPECT_EQ(manager.GetDeviceAt(3)->GetIndex(), 1);
    EXPECT_FALSE(manager.HasDevice(VOSK_DEVICE_KEYBOARD, 1));
    EXPECT_FALSE(manager.HasDevice(VOSK_DEVICE_JOYSTICK, 2));
    EXPECT_EQ(manager.GetDevice(VOSK_DEVICE_PAD, 0), nullptr);
    // Looking for a third stick must not open the first two again.
    EXPECT_EQ(first.uiOpenCount, 1u);
    EXPECT_EQ(second.uiOpenCount, 1u);
    EXPECT_EQ(keyboard.uiCoopFlags, INPUT_COOP_NONEXCLUSIVE | INPUT_COOP_FOREGROUND);
    EXPECT_EQ(keyboard.pWindow, &window);
    EXPECT_TRUE(keyboard.bAcquired);

    // One shared system for all, kept through the refusals, gone with the last device.
    EXPECT_EQ(script.uiSystemsCreated, 1u);
    // Four devices mean four users. An attempt that finds no device must give back its use, or the
    // system would outlive the last device.
    EXPECT_EQ(CVoskDirectInputDevice::GetSystemUsers(), 4u);
    EXPECT_EQ(Keyboard()->GetControls().GetSize(), 106u);
    EXPECT_EQ(Mouse()->GetControls().GetSize(), 14u);
    // Seven axes and directions come first, with ids 0 to 6, then 32 buttons with ids 7 to 38,
    // which makes 39.
    EXPECT_EQ(Joystick()->GetControls().GetSize(), 39u);
    manager.Shutdown();
    EXPECT_EQ(script.uiLiveSystems, 0u);
    EXPECT_EQ(CVoskDirectInputDevice::GetSystem(), nullptr);
    EXPECT_FALSE(keyboard.bAcquired);
}

TEST_F(InputDevicesTest, NoDevicesAttached)
{
    Start();
    EXPECT_EQ(manager.GetDeviceCount(), 0u);
    // Without devices nothing keeps the shared system alive. The frame that follows must cope with
    // an empty device list.
    EXPECT_EQ(script.uiLiveSystems, 0u);
    Frame(0.01f);
}

TEST_F(InputDevicesTest, KeyboardKeysAndText)
{
    CInputScript::Device& keys = script.AddKeyboard();
    Start();
    CVoskKeyboardDevice* keyboard = Keyboard();

    keys.SetKey(kScanA, true);
    Frame(0.01f);
    EXPECT_EQ(keyboard->GetControlValue(KEYB_A), 1.0f);
    ASSERT_EQ(keyboard->GetChangedControls().GetSize(), 1u);
    EXPECT_EQ(keyboard->GetChangedControls()[0]->GetId(), KEYB_A);
    EXPECT_EQ(keyboard->TranslateKey(KEYB_A), 'a');

    // Either Shift key alone is enough. The shift state comes from the last frame, so both
    // pressing and letting go need a Frame before TranslateKey shows the change.
    for (std::uint8_t shift : {kScanLeftShift, kScanRightShift}) {
        keys.SetKey(shift, true);
        Frame(0.02f);
        EXPECT_TRUE(keyboard->IsShiftDown());
        EXPECT_EQ(keyboard->TranslateKey(KEYB_A), 'A');
        EXPECT_EQ(keyboard->TranslateKey(KEYB_1), '!');
        // Shift let go: the next key is small again.
        keys.SetKey(shift, false);
        Frame(0.03f);
        EXPECT_EQ(keyboard->TranslateKey(KEYB_A), 'a');
    }
    // Keys that produce no text give 0, and so do ids outside the table. KEYB_COUNT is the first
    // id past its end.
    EXPECT_EQ(keyboard->TranslateKey(KEYB_F1), 0);
    EXPECT_EQ(keyboard->TranslateKey(KEYB_SPACE), ' ');
    EXPECT_EQ(keyboard->TranslateKey(-1), 0);
    EXPECT_EQ(keyboard->TranslateKey(KEYB_COUNT), 0);

    keys.SetKey(kScanA, false);
    Frame(0.04f);
    EXPECT_TRUE(keyboard->GetKeyControl(KEYB_A)->IsNewlyReleased());

    keyboard->SetExclusive(&window);
    EXPECT_EQ(keys.uiCoopFlags, INPUT_COOP_EXCLUSIVE | INPUT_COOP_FOREGROUND);
    // DirectInput changes the cooperative level only while a device is unacquired, so this checks
    // that the keyboard was acquired again after the switch.
    EXPECT_TRUE(keys.bAcquired);
    keyboard->SetNonExclusive(&window);
    EXPECT_EQ(keys.uiCoopFlags, INPUT_COOP_NONEXCLUSIVE | INPUT_COOP_FOREGROUND);
}

// Saved presets, the menus' bindings and the cheat keys store these ids as
// numbers: they must keep their places in the table.
TEST(InputNamesTest, KeysTheMenusStoreKeepTheirNumbers)
{
    // The right-hand numbers are written out on purpose. A key inserted before KEYB_A would turn
    // its 29 into 30, and stored bindings would then mean other keys.
    const std::pair<int, int> ids[] = {
        {KEYB_ESC, 0},     {KEYB_1, 1},       {KEYB_0, 10},        {KEYB_MINUS, 11},    {KEYB_EQUALS, 12},
        {KEYB_BACK, 13},   {KEYB_TAB, 14},    {KEYB_RETURN, 27},   {KEYB_LCONTROL, 28}, {KEYB_A, 29},
        {KEYB_LSHIFT, 41}, {KEYB_RSHIFT, 53}, {KEYB_LALT, 55},     {KEYB_SPACE, 56},    {KEYB_F1, 58},
        {KEYB_F6, 63},     {KEYB_ENTER, 88},  {KEYB_RCONTROL, 89}, {KEYB_RALT, 92},     {KEYB_HOME, 93},
        {KEYB_UP, 94},     {KEYB_LEFT, 96},   {KEYB_RIGHT, 97},    {KEYB_DOWN, 99},
    };
    for (const auto& [id, number] : ids)
        EXPECT_EQ(id, number);
}

TEST(InputNamesTest, EveryKeyHasANameAndAScanCode)
{
    const CTKeyboardIDPairList& keys = CTKeyboardIDPairList::Get();
    ASSERT_EQ(keys.GetSize(), 106u);
    // A set drops duplicates, so a size of 106 proves that no two keys share a scan code. The
    // check for 0 finds keys without one.
    std::set<std::uint8_t> scans;
    for (std::int32_t id = 0; id < KEYB_COUNT; ++id) {
        // An id is also the key's index in the list, so the order of the entries matters.
        EXPECT_EQ(keys.GetAt(id)->GetId(), id);
        EXPECT_EQ(keys.GetAt(id)->GetName().GetChars()[0], 'K');
        scans.insert(VoskKeyScanCode(id));
    }
    EXPECT_EQ(scans.size(), 106u);
    EXPECT_EQ(scans.count(0), 0u);

    struct Named {
        const CVoskIntPairList& list;
        const char* name;
        std::int32_t id;
    };
    // The lower-case "keyb_apps" shows that lookup ignores case. BUTTON26 is id 32 because button
    // ids start at 7: 7 + 25 = 32.
    const Named cases[] = {
        {keys, "KEYB_ESC", KEYB_ESC},
        {keys, "keyb_apps", KEYB_APPS},
        {keys, "KEYB_SPACE", 56},
        {CTMouseIDPairList::Get(), "WHEEL_DO", MOUSE_WHEEL_DOWN},
        {CTJoystickIDPairList::Get(), "BUTTON26", 32},
        {CTJoystickIDPairList::Get(), "DOWN", JOY_DOWN},
        {CTDeviceIDPairList::Get(), "Joystick", VOSK_DEVICE_JOYSTICK},
        {AppDataType::CInputActionPairList::Get(), "HandBrake", INPUT_ACTION_HAND_BRAKE},
        {AppDataType::COutputActionPairList::Get(), "Spring", 4},
        {AppDataType::CBindingTypePairList::Get(), "AnalogSimulated", 1},
    };
    for (const Named& c : cases) {
        const std::int32_t at = c.list.FindIndexByName(c.name);
        // FindIndexByName returns a position, negative when the name is unknown. The test must
        // stop here, before that value is used as an index.
        ASSERT_GE(at, 0) << c.name;
        EXPECT_EQ(c.list.GetAt(at)->GetId(), c.id) << c.name;
    }
    // The names end at BUTTON26, although the device has controls for 32 buttons.
    EXPECT_LT(CTJoystickIDPairList::Get().FindIndexByName("BUTTON27"), 0);
    EXPECT_EQ(VoskKeyScanCode(KEYB_APPS), 0xDD);
    EXPECT_EQ(VoskKeyScanCode(KEYB_F13), 0x64);
}

// A held key with repeat on reads pressed in its first frame, then not until
// the device's delay has run out, then once every interval.
TEST_F(InputDevicesTest, HeldKeyRepeatsWithTheDevicesTimes)
{
    CInputScript::Device& keys = script.AddKeyboard();
    Start();
    CVoskKeyboardDevice* keyboard = Keyboard();
    keyboard->GetKeyControl(KEYB_A)->SetRepeat(true);
    // Set on the device, the times reach its keys. One is checked on KEYB_A and the other on
    // KEYB_DOWN, which has no repeat turned on here.
    keyboard->SetRepeatTimes(0.5f, 0.2f);
    EXPECT_FLOAT_EQ(keyboard->GetKeyControl(KEYB_A)->GetRepeatDelay(), 0.5f);
    EXPECT_FLOAT_EQ(keyboard->GetKeyControl(KEYB_DOWN)->GetRepeatInterval(), 0.2f);

    keys.SetKey(kScanA, true);
    std::vector<float> pressedAt;
    for (int frame = 1; frame <= 100; ++frame) {
        const float time = frame * 0.01f;
        Frame(time);
        // The key stays down throughout, yet its value reads 0 between pulses. That is what makes
        // a repeat look like a new press.
        if (keyboard->GetControlValue(KEYB_A) > 0.5f)
            pressedAt.push_back(time);
    }
    // First frame, then past 0.5 s of holding, then every 0.2 s.
    ASSERT_EQ(pressedAt.size(), 4u);
    EXPECT_NEAR(pressedAt[0], 0.01f, 1e-4f);
    // Holding is counted from the first frame at 0.01 s and must exceed 0.5 s, so the second pulse
    // comes at about 0.52. The others follow near 0.72 and 0.92, and a fifth would fall after the
    // last frame at 1.0 s. The tolerance allows for one frame of rounding.
    EXPECT_NEAR(pressedAt[1], 0.52f, 0.011f);
    EXPECT_NEAR(pressedAt[2] - pressedAt[1], 0.2f, 0.011f);
    EXPECT_NEAR(pressedAt[3] - pressedAt[2], 0.2f, 0.011f);
}

TEST_F(InputDevicesTest, MouseMovesPositionAndDirections)
{
    CInputScript::Device& mouse = script.AddMouse();
    Start();
    CVoskMouseDevice* device = Mouse();

    mouse.kMouse.lX = 10;
    Frame(0.01f);
    // One count moves the position by 4.5 units, and 500 units are full scale: 10 counts give 45,
    // and 45 / 500 = 0.09.
    EXPECT_EQ(device->GetPositionX(), 45);
    EXPECT_FLOAT_EQ(device->GetControlValue(MOUSE_X_MOVE), 0.09f);
    EXPECT_FLOAT_EQ(device->GetControlValue(MOUSE_RIGHT), 0.09f);
    EXPECT_EQ(device->GetControlValue(MOUSE_LEFT), 0.0f);
    float x = 0;
    float y = 0;
    device->GetPosition(x, y);
    EXPECT_FLOAT_EQ(x, 0.09f);

    // Up on the screen is a negative count and a positive value.
    mouse.kMouse.lY = -20;
    Frame(0.02f);
    EXPECT_FLOAT_EQ(device->GetControlValue(MOUSE_Y_MOVE), 0.18f);
    EXPECT_FLOAT_EQ(device->GetControlValue(MOUSE_UP), 0.18f);
    EXPECT_FLOAT_EQ(device->GetControlValue(MOUSE_Y_POS), 0.18f);
    EXPECT_EQ(device->GetControlValue(MOUSE_X_MOVE), 0.0f); // movement is per frame

    for (int i = 0; i < 5; ++i) {
        // Movement counts for one frame, so it is set anew in each round. 1000 counts would be
        // 4500 units, and the position stops at 500.
        mouse.kMouse.lX = 1000;
        Frame(0.03f + i * 0.01f);
    }
    EXPECT_EQ(device->GetPositionX(), 500);
    device->GetPosition(x, y);
    EXPECT_EQ(x, 1.0f);
    EXPECT_EQ(device->GetControlValue(MOUSE_X_MOVE), 1.0f);

    // The wheel: one frame pressed, released in the next.
    mouse.kMouse.lZ = 120;
    Frame(0.1f);
    EXPECT_TRUE(device->FindControl(MOUSE_WHEEL_UP)->IsNewlyPressed());
    Frame(0.11f);
    EXPECT_TRUE(device->FindControl(MOUSE_WHEEL_UP)->IsNewlyReleased());
    mouse.kMouse.lZ = -120;
    Frame(0.12f);
    EXPECT_EQ(device->GetControlValue(MOUSE_WHEEL_DOWN), 1.0f);

    // DirectInput marks a pressed button by the high bit of its byte.
    mouse.kMouse.rgbButtons[1] = 0x80;
    Frame(0.13f);
    EXPECT_EQ(device->GetControlValue(MOUSE_BUTTON2), 1.0f);
}

// One stick setup and its expected values. rawX is fed to both X and Y, with Y expected to be the
// negative of x. When readable is false, the device refuses to report its range.
struct AxisCase {
    bool readable;
    std::int32_t min;
    std::int32_t max;
    std::int32_t rawX;
    std::int32_t rawZ;
    float x;
    float z;
};

TEST_F(InputDevicesTest, JoystickAxesFromTheirRanges)
{
    const AxisCase cases[] = {
        {true, 0, 65535, 32767, 32767, 0.0f, 0.0f}, // centre
        {true, 0, 65535, 0, 0, -1.0f, -1.0f},       // full left
        {true, 0, 65535, 65535, 65535, 1.0f, 1.0f}, // full right
        {false, 0, 0, 0, 0, 0.0f, 0.0f},            // unreadable: -1000..1000 is set and used
        {false, 0, 0, 667, 667, 1.0f, 0.667f},      // two thirds: X scaled to full, Z not
        {false, 0, 0, -333, -500, -0.4995f, -0.5f}, // scaled by 1.5 below full
        {true, 100, 100, 5000, 5000, 0.0f, 0.0f},   // a range without width reads 0
    };
    for (const AxisCase& c : cases) {
        // Each case gets its own script and manager, because the range is taken when the device is
        // opened.
        CInputScript local;
        InputLayerUseScript(&local);
        CInputScript::Device& stick = local.AddJoystick(3);
        stick.bRangeReadable = c.readable;
        for (int a = 0; a < 3; ++a) {
            stick.aiRangeMin[a] = c.min;
            stick.aiRangeMax[a] = c.max;
        }
        CVoskInputManager m;
        m.Initialize(nullptr, nullptr);
        CVoskJoystickDevice* joystick =
            static_cast<CVoskJoystickDevice*>(m.GetDevice(VOSK_DEVICE_JOYSTICK, 0));
        ASSERT_NE(joystick, nullptr);
        if (!c.readable) {
            std::int32_t min = 0;
            std::int32_t max = 0;
            joystick->GetRange(0, min, max);
            EXPECT_EQ(min, -1000);
            EXPECT_EQ(max, 1000);
            EXPECT_EQ(stick.aiRangeMin[2], -1000); // set on the device too
        }
        stick.kJoystick.lX = c.rawX;
        stick.kJoystick.lY = c.rawX;
        stick.kJoystick.lZ = c.rawZ;
        m.Update(0.01f);
        // X and Y are stretched by 1.5 and clamped: 667 of 1000 gives 1.0005 and reads 1, while
        // -333 gives -0.4995. Z is not stretched, so 667 stays 0.667. The tolerance absorbs the
        // centre 32767, which lies half a unit off the middle of 0 to 65535.
        EXPECT_NEAR(joystick->GetControlValue(JOY_X_AXIS), c.x, 1e-3) << c.rawX;
        EXPECT_NEAR(joystick->GetControlValue(JOY_Y_AXIS), -c.x, 1e-3) << c.rawX; // up is positive
        EXPECT_NEAR(joystick->GetControlValue(JOY_Z_AXIS), c.z, 1e-3) << c.rawZ;
        const float x = joystick->GetControlValue(JOY_X_AXIS);
        // An axis is split into two directions that are not negative, so at most one of a pair is
        // above 0. JOY_DOWN follows x because the raw Y value equals the raw X value and grows
        // downwards.
        EXPECT_NEAR(joystick->GetControlValue(JOY_LEFT), x < 0 ? -x : 0.0f, 1e-6);
        EXPECT_NEAR(joystick->GetControlValue(JOY_RIGHT), x < 0 ? 0.0f : x, 1e-6);
        EXPECT_NEAR(joystick->GetControlValue(JOY_DOWN), x > 0 ? x : 0.0f, 1e-6);
        // Axes and directions report no crossings.
        EXPECT_TRUE(joystick->GetChangedControls().IsEmpty());
        // The manager lets go of its devices while their script still exists. The fixture's script
        // is then put back before the local one goes out of scope.
        m.Shutdown();
        InputLayerUseScript(&script);
    }
}

TEST_F(InputDevicesTest, JoystickButtonsAndDeadZone)
{
    CInputScript::Device& stick = script.AddJoystick(2, 12);
    CInputScript::Device& narrow = script.AddJoystick(1, 4);
    Start();
    stick.kJoystick.rgbButtons[0] = 0x80;
    stick.kJoystick.rgbButtons[31] = 0x80;
    Frame(0.01f);
    CVoskJoystickDevice* joystick = Joystick();
    EXPECT_EQ(joystick->GetControlValue(JOY_BUTTON1), 1.0f);
    EXPECT_EQ(joystick->GetControlValue(JOY_BUTTON1 + 31), 1.0f);
    // The two buttons are the only crossings, as axes do not report any.
    EXPECT_EQ(joystick->GetChangedControls().GetSize(), 2u);
    EXPECT_GT(stick.uiPolls, 0u);

    EXPECT_TRUE(joystick->SetDeadZone(0.25f));
    // DirectInput measures the dead zone in ten-thousandths of the range, so 0.25 becomes 2500.
    EXPECT_EQ(stick.auiDeadZone[0], 2500u);
    EXPECT_EQ(stick.auiDeadZone[1], 2500u);
    EXPECT_EQ(joystick->GetDeadZone(), 0.25f);
    // A one-axis stick cannot take it on Y.
    EXPECT_FALSE(Joystick(1)->SetDeadZone(0.1f));
    EXPECT_STRNE(Joystick(1)->GetLastErrorText(), "");
    // X was set before Y failed and is not rolled back, so a false result can leave the dead zone
    // changed on one axis.
    EXPECT_EQ(narrow.auiDeadZone[0], 1000u);
}

TEST_F(InputDevicesTest, LostFocusAndFailedReadsGiveZeroState)
{
    CInputScript::Device& keys = script.AddKeyboard();
    Start();
    CVoskKeyboardDevice* keyboard = Keyboard();
    keys.SetKey(kScanSpace, true);
    Frame(0.01f);
    EXPECT_EQ(keyboard->GetControlValue(KEYB_SPACE), 1.0f);

    // One failed read: re-acquired and read again in the same frame.
    keys.uiReadFailures = 1;
    Frame(0.02f);
    EXPECT_EQ(keyboard->GetControlValue(KEYB_SPACE), 1.0f);

    // Focus gone: nothing can be acquired, everything reads zero with its edges.
    script.bFocus = false;
    Frame(0.03f);
    EXPECT_EQ(keyboard->GetControlValue(KEYB_SPACE), 0.0f);
    // Reading zero after a 1 makes a normal release, so a key held while focus is lost does not
    // stay stuck.
    EXPECT_TRUE(keyboard->GetKeyControl(KEYB_SPACE)->IsNewlyReleased());
    Frame(0.04f);
    EXPECT_EQ(keyboard->GetControlValue(KEYB_SPACE), 0.0f);

    script.bFocus = true;
    Frame(0.05f);
    // The script still holds the key, so it reads as pressed once the keyboard can be acquired
    // again.
    EXPECT_EQ(keyboard->GetControlValue(KEYB_SPACE), 1.0f);

    // Here focus is present, but the failed read cannot be repaired because acquiring fails too.
    // The frame falls back to zero.
    keys.bAcquireFails = true;
    keys.uiReadFailures = 1;
    Frame(0.06f);
    EXPECT_EQ(keyboard->GetControlValue(KEYB_SPACE), 0.0f);
}

TEST_F(InputDevicesTest, DisabledDeviceIsNotPolled)
{
    CInputScript::Device& stick = script.AddJoystick();
    Start();
    Joystick()->SetEnabled(false);
    stick.kJoystick.rgbButtons[0] = 0x80;
    Frame(0.01f);
    // Disabling stops the hardware access itself, not just the reported value: neither a poll nor
    // a read took place.
    EXPECT_EQ(stick.uiPolls, 0u);
    EXPECT_EQ(stick.uiReads, 0u);
    EXPECT_EQ(Joystick()->GetControlValue(JOY_BUTTON1), 0.0f);
}

} // namespace
