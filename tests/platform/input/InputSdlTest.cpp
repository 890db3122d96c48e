// The SDL input back end, driven by SDL's own injected events and virtual joysticks;
// no display is needed.
#include "platform/input/InputLayer.h"
#include "platform/input/InputScript.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Drives the input layer from the SDL side and checks what comes out of its devices. Keyboard and
// mouse tests push events onto SDL's queue and joystick tests move the controls of a virtual
// joystick, then both read a state block with GetDeviceState and compare single entries. Open
// brings a device to the point where it can be read: format, cooperative level, then acquisition.
// The event queue, the joystick list and the chosen script are shared by the whole process, so
// SetUp and TearDown reset what a test could leave behind.
constexpr std::uint8_t kScanA = 0x1E;
// An index into the key state array, not an SDL scancode: events carry SDL_SCANCODE_UP and the
// press is read at keys[0xC8].
constexpr std::uint8_t kScanUp = 0xC8;

// Owns the system and the test's own joystick handles. Devices live in the test bodies' unique_ptr
// locals, so they are gone before TearDown resets the system they came from.
class InputSdlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The script is looked at when a system is created, so it has to be cleared first; with
        // one still set, the tests would read scripted devices.
        InputLayerUseScript(nullptr);
        system.reset(InputLayerCreateSystem());
        // A fatal failure in SetUp skips the test body, so the tests use the system without
        // checking it again.
        ASSERT_NE(system, nullptr);
    }

    void TearDown() override
    {
        for (SDL_Joystick* j : handles)
            SDL_JoystickClose(j);
        // Counts down because detaching a joystick moves the later ones down an index: with two at
        // 0 and 1, removing 0 first would leave the other at 0, already passed. Real joysticks are
        // left alone.
        for (int i = SDL_NumJoysticks() - 1; i >= 0; --i) {
            if (SDL_JoystickIsVirtual(i))
                SDL_JoystickDetachVirtual(i);
        }
        // Goes last: the tests never start SDL's joystick subsystem themselves, so the system
        // stays alive until the joystick calls above are done.
        system.reset();
    }

    // Returns null without a failure when there is no such device, so callers assert on the
    // result. The checks inside are EXPECTs because a fatal assertion cannot be used in a function
    // that returns a value; a device that fails a step is still handed back.
    std::unique_ptr<CInputLayerDevice> Open(std::uint32_t type, InputDataFormat format,
                                            std::uint32_t index = 0)
    {
        std::unique_ptr<CInputLayerDevice> device(system->OpenDevice(type, index));
        if (device) {
            // The format comes before Acquire, which is refused with INPUT_ERR_NOTINITIALIZED on a
            // scripted device that has none.
            EXPECT_EQ(device->SetDataFormat(format), INPUT_OK);
            EXPECT_EQ(device->SetCooperativeLevel(nullptr, INPUT_COOP_NONEXCLUSIVE | INPUT_COOP_FOREGROUND),
                      INPUT_OK);
            EXPECT_EQ(device->Acquire(), INPUT_OK);
        }
        return device;
    }

    static void Push(const SDL_Event& event)
    {
        // SDL_PushEvent takes a non-const event, so a copy is pushed and the caller can change and
        // reuse its own, as the mouse test does. It returns 1 when queued, 0 when a filter drops
        // the event and a negative value on error.
        SDL_Event copy = event;
        ASSERT_EQ(SDL_PushEvent(&copy), 1);
    }

    // Sets the scancode but leaves keysym.sym and repeat at zero, so a press has to be recognised
    // by scancode alone and counts as a fresh one.
    static void Key(SDL_Scancode scancode, bool down)
    {
        SDL_Event e = {};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = scancode;
        Push(e);
    }

    static void Focus(bool gained)
    {
        SDL_Event e = {};
        e.type = SDL_WINDOWEVENT;
        e.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
        Push(e);
    }

    // Attaches a virtual joystick and keeps a handle to move its controls.
    SDL_Joystick* Attach(SDL_JoystickType type, int axes, int buttons, int hats)
    {
        // This is a device index, which holds only until the joystick list changes, so the
        // joystick is opened at once.
        const int index = SDL_JoystickAttachVirtual(type, axes, buttons, hats);
        EXPECT_GE(index, 0) << SDL_GetError();
        SDL_Joystick* joystick = SDL_JoystickOpen(index);
        handles.push_back(joystick);
        return joystick;
    }

    std::unique_ptr<CInputLayerSystem> system;
    // Handles the tests opened themselves, apart from what the devices hold. TearDown closes each
    // one, so a test that closes a handle early must also take it out of here.
    std::vector<SDL_Joystick*> handles;
};

TEST_F(InputSdlTest, KeyboardFollowsKeyEvents)
{
    // One keyboard is offered, at index 0; index 1 gives null rather than the same keyboard again.
    EXPECT_EQ(system->GetDeviceCount(INPUT_DEVTYPE_KEYBOARD), 1u);
    EXPECT_EQ(system->OpenDevice(INPUT_DEVTYPE_KEYBOARD, 1), nullptr);
    auto keyboard = Open(INPUT_DEVTYPE_KEYBOARD, INPUT_FORMAT_KEYBOARD);
    ASSERT_NE(keyboard, nullptr);
    // The refused format leaves the earlier one in force, since the keyboard-sized reads below
    // still succeed.
    EXPECT_EQ(keyboard->SetDataFormat(INPUT_FORMAT_MOUSE), INPUT_ERR_INVALIDPARAM);

    std::uint8_t keys[INPUT_KEYBOARD_STATE_SIZE];
    Key(SDL_SCANCODE_A, true);
    Key(SDL_SCANCODE_UP, true);
    ASSERT_EQ(keyboard->GetDeviceState(sizeof(keys), keys), INPUT_OK);
    EXPECT_EQ(keys[kScanA], 0x80);
    EXPECT_EQ(keys[kScanUp], 0x80);
    // The array starts uninitialised, so a zero here shows that a read also writes the keys that
    // are up.
    EXPECT_EQ(keys[0x30], 0);
    Key(SDL_SCANCODE_A, false);
    ASSERT_EQ(keyboard->GetDeviceState(sizeof(keys), keys), INPUT_OK);
    EXPECT_EQ(keys[kScanA], 0);
    EXPECT_EQ(keyboard->GetDeviceState(10, keys), INPUT_ERR_INVALIDPARAM);
}

// A quick tap (pressed and released between two frames' reads) shows the key
// down for one read; a held key stays down; auto-repeat adds no press.
TEST_F(InputSdlTest, QuickTapsCountAsOnePress)
{
    auto keyboard = Open(INPUT_DEVTYPE_KEYBOARD, INPUT_FORMAT_KEYBOARD);
    ASSERT_NE(keyboard, nullptr);
    std::uint8_t keys[INPUT_KEYBOARD_STATE_SIZE];
    ASSERT_EQ(keyboard->GetDeviceState(sizeof(keys), keys), INPUT_OK);
    Key(SDL_SCANCODE_A, true);
    Key(SDL_SCANCODE_A, false);
    // Both events are queued before this read, so the key's last state is already up; the press
    // must be remembered until one read has shown it.
    ASSERT_EQ(keyboard->GetDeviceState(sizeof(keys), keys), INPUT_OK);
    EXPECT_EQ(keys[kScanA], 0x80);
    ASSERT_EQ(keyboard->GetDeviceState(sizeof(keys), keys), INPUT_OK);
    EXPECT_EQ(keys[kScanA], 0);

    Key(SDL_SCANCODE_UP, true);
    // Built by hand because Key leaves the repeat field at zero.
    SDL_Event repeat = {};
    repeat.type = SDL_KEYDOWN;
    repeat.key.state = SDL_PRESSED;
    repeat.key.repeat = 1;
    repeat.key.keysym.scancode = SDL_SCANCODE_UP;
    Push(repeat);
    // The first read would show a remembered tap as well; the second shows that the key is held.
    // Had the repeat counted as a new press, an up read would come in between.
    for (int read = 0; read < 2; ++read) {
        ASSERT_EQ(keyboard->GetDeviceState(sizeof(keys), keys), INPUT_OK);
        EXPECT_EQ(keys[kScanUp], 0x80) << read;
    }
    Key(SDL_SCANCODE_UP, false);
    ASSERT_EQ(keyboard->GetDeviceState(sizeof(keys), keys), INPUT_OK);
    EXPECT_EQ(keys[kScanUp], 0);
}

// Two taps of one key, each seen by its own read (a slow frame's read comes
// after the first tap ended, the next after the second), are two presses:
// an up read comes between them, and the second press is not lost in a key
// that seems held. Taps beyond that between two reads count as one more.
TEST_F(InputSdlTest, TapsSeenByConsecutiveReadsStayApart)
{
    auto keyboard = Open(INPUT_DEVTYPE_KEYBOARD, INPUT_FORMAT_KEYBOARD);
    ASSERT_NE(keyboard, nullptr);
    std::uint8_t keys[INPUT_KEYBOARD_STATE_SIZE];
    std::vector<bool> reads;
    // A failed ASSERT only leaves the lambda, and then nothing is added, so the comparison of the
    // whole sequence fails too.
    const auto read = [&] {
        ASSERT_EQ(keyboard->GetDeviceState(sizeof(keys), keys), INPUT_OK);
        reads.push_back(keys[kScanA] == 0x80);
    };
    read();
    Key(SDL_SCANCODE_A, true);
    Key(SDL_SCANCODE_A, false);
    read();
    Key(SDL_SCANCODE_A, true);
    Key(SDL_SCANCODE_A, false);
    read();
    read();
    read();
    // Read 1 comes before any key and read 2 shows the first tap. At read 3 the second tap is
    // waiting, but the last read was down, so an up is given first; read 4 shows the delayed press
    // and read 5 its end.
    EXPECT_EQ(reads, (std::vector<bool>{false, true, false, true, false}));

    // Held, let go and pressed again between two reads, still held.
    reads.clear();
    Key(SDL_SCANCODE_A, true);
    read();
    Key(SDL_SCANCODE_A, false);
    Key(SDL_SCANCODE_A, true);
    read();
    read();
    Key(SDL_SCANCODE_A, false);
    read();
    // The release and new press both fall before read 2, which gives the up; read 3 gives the
    // down, and the last release shows in read 4.
    EXPECT_EQ(reads, (std::vector<bool>{true, false, true, false}));

    // Three taps after a down read: one up read, then one press.
    reads.clear();
    Key(SDL_SCANCODE_A, true);
    read();
    for (int tap = 0; tap < 3; ++tap) {
        Key(SDL_SCANCODE_A, false);
        Key(SDL_SCANCODE_A, true);
    }
    Key(SDL_SCANCODE_A, false);
    read();
    read();
    read();
    // Played out one by one, the three taps would need six reads, up and down in turn. They
    // collapse into one up and one down, and the last read finds the key let go.
    EXPECT_EQ(reads, (std::vector<bool>{true, false, true, false}));
}

TEST_F(InputSdlTest, LostFocusEndsAcquisitionUntilRegained)
{
    auto keyboard = Open(INPUT_DEVTYPE_KEYBOARD, INPUT_FORMAT_KEYBOARD);
    ASSERT_NE(keyboard, nullptr);
    std::uint8_t keys[INPUT_KEYBOARD_STATE_SIZE];
    Key(SDL_SCANCODE_A, true);
    // Queued behind the key press, so the same read meets both and fails instead of reporting the
    // key.
    Focus(false);
    EXPECT_EQ(keyboard->GetDeviceState(sizeof(keys), keys), INPUT_ERR_NOTACQUIRED);
    // A foreground device cannot be acquired while the focus is away, and regaining the focus does
    // not acquire it again: the caller has to call Acquire.
    EXPECT_EQ(keyboard->Acquire(), INPUT_ERR_OTHERAPPHASPRIO);
    Focus(true);
    ASSERT_EQ(keyboard->Acquire(), INPUT_OK);
    ASSERT_EQ(keyboard->GetDeviceState(sizeof(keys), keys), INPUT_OK);
    EXPECT_EQ(keys[kScanA], 0); // what was held went with the focus

    // A short loss between two reads still ends the acquisition once.
    Focus(false);
    Focus(true);
    // The focus is already back when this read runs, yet it still fails, so the caller learns of
    // the gap and acquires again.
    EXPECT_EQ(keyboard->GetDeviceState(sizeof(keys), keys), INPUT_ERR_NOTACQUIRED);
    EXPECT_EQ(keyboard->Acquire(), INPUT_OK);
    EXPECT_EQ(keyboard->GetDeviceState(sizeof(keys), keys), INPUT_OK);
}

TEST_F(InputSdlTest, MouseGathersMovementButtonsAndWheel)
{
    auto mouse = Open(INPUT_DEVTYPE_MOUSE, INPUT_FORMAT_MOUSE);
    ASSERT_NE(mouse, nullptr);
    EXPECT_EQ(mouse->SetRelativeAxisMode(), INPUT_OK);
    SDL_Event e = {};
    e.type = SDL_MOUSEMOTION;
    e.motion.xrel = 3;
    e.motion.yrel = -2;
    Push(e);
    e.motion.xrel = 4;
    e.motion.yrel = 0;
    Push(e);
    // The event is a union, so it is zeroed before its type changes; otherwise the motion values
    // would be read as button fields.
    e = {};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_RIGHT;
    Push(e);
    e = {};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = 1;
    Push(e);

    InputMouseState state;
    ASSERT_EQ(mouse->GetDeviceState(sizeof(state), &state), INPUT_OK);
    // Motion events add up between reads: 3 + 4 = 7 across and -2 + 0 = -2 down. One wheel step
    // counts as 120.
    EXPECT_EQ(state.lX, 7);
    EXPECT_EQ(state.lY, -2);
    EXPECT_EQ(state.lZ, 120);
    EXPECT_EQ(state.rgbButtons[0], 0);
    // SDL numbers the buttons left 1, middle 2, right 3, while the state keeps right at index 1,
    // so the index is not simply the SDL number less one.
    EXPECT_EQ(state.rgbButtons[1], 0x80);

    // Movement is since the previous read; buttons stay until let go.
    ASSERT_EQ(mouse->GetDeviceState(sizeof(state), &state), INPUT_OK);
    EXPECT_EQ(state.lX, 0);
    EXPECT_EQ(state.lZ, 0);
    EXPECT_EQ(state.rgbButtons[1], 0x80);
    e = {};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = 1;
    e.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    Push(e);
    e = {};
    e.type = SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_RIGHT;
    Push(e);
    ASSERT_EQ(mouse->GetDeviceState(sizeof(state), &state), INPUT_OK);
    // A flipped wheel reports its steps with the opposite sign, so y = 1 is turned back into -1
    // step, or -120.
    EXPECT_EQ(state.lZ, -120);
    EXPECT_EQ(state.rgbButtons[1], 0);
}

TEST_F(InputSdlTest, PadIsReadThroughItsMapping)
{
    SDL_Joystick* handle = Attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0);
    ASSERT_EQ(system->GetDeviceCount(INPUT_DEVTYPE_JOYSTICK), 1u);
    EXPECT_EQ(system->OpenDevice(INPUT_DEVTYPE_JOYSTICK, 1), nullptr);
    auto pad = Open(INPUT_DEVTYPE_JOYSTICK, INPUT_FORMAT_JOYSTICK);
    ASSERT_NE(pad, nullptr);
    // Six SDL axes become five because both triggers feed Z; RZ is therefore missing below.
    EXPECT_EQ(pad->GetCaps().uiAxes, 5u);
    std::int32_t min = 0;
    std::int32_t max = 0;
    ASSERT_EQ(pad->GetAxisRange(INPUT_AXIS_X, min, max), INPUT_OK);
    EXPECT_EQ(min, 0);
    EXPECT_EQ(max, 65535);
    EXPECT_EQ(pad->GetAxisRange(INPUT_AXIS_RZ, min, max), INPUT_ERR_OBJECTNOTFOUND);
    // Only Y gets a new range, so the same read checks scaling to -1000..1000 and to the default
    // 0..65535.
    ASSERT_EQ(pad->SetAxisRange(INPUT_AXIS_Y, -1000, 1000), INPUT_OK);

    SDL_JoystickSetVirtualAxis(handle, 0, 32767);  // left stick right
    SDL_JoystickSetVirtualAxis(handle, 1, -32768); // left stick up
    // A trigger uses the whole axis, from -32768 let go to 32767 fully pulled, so an axis left at
    // 0 would count as half pulled.
    SDL_JoystickSetVirtualAxis(handle, 4, -32768); // left trigger let go
    SDL_JoystickSetVirtualAxis(handle, 5, 32767);  // right trigger
    SDL_JoystickSetVirtualButton(handle, 0, 1);    // A
    SDL_JoystickSetVirtualButton(handle, 11, 1);   // up on the pad
    // SDL applies virtual values at its next joystick update, so the pad is polled before its
    // state is read.
    ASSERT_EQ(pad->Poll(), INPUT_OK);
    InputJoystickState state;
    ASSERT_EQ(pad->GetDeviceState(sizeof(state), &state), INPUT_OK);
    EXPECT_EQ(state.lX, 65535);
    EXPECT_EQ(state.lY, -1000);
    EXPECT_GT(state.lZ, 65000); // the triggers share Z
    EXPECT_EQ(state.rgbButtons[0], 0x80);
    EXPECT_EQ(state.rgbButtons[11], 0x80);
    EXPECT_EQ(state.rgbButtons[1], 0);
    // Button 11 shows twice, as a button and as hat angle 0. Zero means up here; a hat at rest
    // reads INPUT_POV_CENTERED.
    EXPECT_EQ(state.rgdwPOV[0], 0u);

    // The dead zone keeps small deflections at the centre.
    ASSERT_EQ(pad->SetDeadZone(INPUT_AXIS_X, 2000), INPUT_OK);
    EXPECT_EQ(pad->SetDeadZone(INPUT_AXIS_X, 20000), INPUT_ERR_INVALIDPARAM);
    // About 15 percent of the full 32767, which lies inside a zone of 2000 counted in
    // ten-thousandths, or 20 percent.
    SDL_JoystickSetVirtualAxis(handle, 0, 5000);
    pad->Poll();
    ASSERT_EQ(pad->GetDeviceState(sizeof(state), &state), INPUT_OK);
    // The middle of 0..65535 is 32767.5, so either neighbour is accepted.
    EXPECT_NEAR(state.lX, 32768, 1);
}

TEST_F(InputSdlTest, PlainJoystickAxesButtonsAndHat)
{
    SDL_Joystick* handle = Attach(SDL_JOYSTICK_TYPE_WHEEL, 2, 40, 1);
    auto wheel = Open(INPUT_DEVTYPE_JOYSTICK, INPUT_FORMAT_JOYSTICK);
    ASSERT_NE(wheel, nullptr);
    EXPECT_EQ(wheel->GetCaps().uiAxes, 2u);
    // Of the 40 buttons attached only 32 are reported, so index 31, pressed below, is the last
    // that can be read.
    EXPECT_EQ(wheel->GetCaps().uiButtons, 32u);
    std::int32_t min = 0;
    std::int32_t max = 0;
    EXPECT_EQ(wheel->GetAxisRange(INPUT_AXIS_Z, min, max), INPUT_ERR_OBJECTNOTFOUND);
    SDL_JoystickSetVirtualAxis(handle, 0, -32768);
    SDL_JoystickSetVirtualButton(handle, 31, 1);
    SDL_JoystickSetVirtualHat(handle, 0, SDL_HAT_LEFTDOWN);
    wheel->Poll();
    InputJoystickState state;
    ASSERT_EQ(wheel->GetDeviceState(sizeof(state), &state), INPUT_OK);
    EXPECT_EQ(state.lX, 0);
    EXPECT_EQ(state.rgbButtons[31], 0x80);
    // Hat angles run clockwise from up in hundredths of a degree: down and left is 225 degrees, or
    // 22500. The joystick has one hat, so the next slot stays centred.
    EXPECT_EQ(state.rgdwPOV[0], 22500u);
    EXPECT_EQ(state.rgdwPOV[1], INPUT_POV_CENTERED);

    // Unplugged: reads fail, which the input code takes as an all-zero frame.
    SDL_JoystickClose(handle);
    // The handle is closed already, and TearDown would close it a second time.
    handles.clear();
    for (int i = SDL_NumJoysticks() - 1; i >= 0; --i) {
        if (SDL_JoystickIsVirtual(i))
            SDL_JoystickDetachVirtual(i);
    }
    EXPECT_NE(wheel->Poll(), INPUT_OK);
    EXPECT_NE(wheel->GetDeviceState(sizeof(state), &state), INPUT_OK);
}

TEST_F(InputSdlTest, KeyTextWithoutALayout)
{
    struct Case {
        std::uint8_t scan;
        bool shift;
        std::uint8_t text;
    };
    // No video back end is started here, so these come without a window system's layout. A text of
    // 0 means the key gives no character, and shift changes 0x02 to '!' but leaves 0x4F at '1'.
    const Case cases[] = {{kScanA, false, 'a'}, {kScanA, true, 'A'}, {0x02, true, '!'},
                          {0x3B, false, 0},     {0x39, true, ' '},   {0x4F, true, '1'},
                          {kScanUp, false, 0},  {0x1C, false, '\r'}};
    for (const Case& c : cases)
        EXPECT_EQ(system->TranslateScanCode(c.scan, c.shift), c.text) << int(c.scan) << " " << c.shift;
}

// With a video back end (the headless one): key text comes from its layout, and an
// exclusive keyboard asks for the window's grab (which takes hold with the focus)
// until it is shared again or the window is closed.
TEST_F(InputSdlTest, WindowGrabAndLayoutText)
{
    // SDL picks its video driver when the subsystem starts, so the hint must come first.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("input", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    {
        // Opened directly because Open would set a null window and a shared level. The enclosing
        // block ends the device after the window is destroyed but before the video subsystem
        // quits.
        std::unique_ptr<CInputLayerDevice> keyboard(system->OpenDevice(INPUT_DEVTYPE_KEYBOARD, 0));
        ASSERT_NE(keyboard, nullptr);
        keyboard->SetDataFormat(INPUT_FORMAT_KEYBOARD);
        keyboard->SetCooperativeLevel(window, INPUT_COOP_EXCLUSIVE | INPUT_COOP_FOREGROUND);
        EXPECT_TRUE(SDL_GetWindowFlags(window) & SDL_WINDOW_KEYBOARD_GRABBED);
        keyboard->SetCooperativeLevel(window, INPUT_COOP_NONEXCLUSIVE | INPUT_COOP_FOREGROUND);
        EXPECT_FALSE(SDL_GetWindowFlags(window) & SDL_WINDOW_KEYBOARD_GRABBED);
        // Takes the grab again so that the window is destroyed while the keyboard is still
        // exclusive.
        keyboard->SetCooperativeLevel(window, INPUT_COOP_EXCLUSIVE | INPUT_COOP_FOREGROUND);
        EXPECT_EQ(system->TranslateScanCode(kScanA, false), 'a');
        EXPECT_EQ(system->TranslateScanCode(kScanA, true), 'A');
        EXPECT_EQ(system->TranslateScanCode(0x0D, true), '+');
        // The window goes first: letting the keyboard go afterwards must not touch it.
        SDL_DestroyWindow(window);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST(InputLayerTest, ScriptReplacesRealDevicesUntilRemoved)
{
    // Declared first so that it outlives the system and the device that read from it.
    CInputScript script;
    script.AddKeyboard().SetKey(kScanA, true);
    InputLayerUseScript(&script);
    std::unique_ptr<CInputLayerSystem> scripted(InputLayerCreateSystem());
    EXPECT_EQ(script.uiLiveSystems, 1u);
    std::unique_ptr<CInputLayerDevice> keyboard(scripted->OpenDevice(INPUT_DEVTYPE_KEYBOARD, 0));
    ASSERT_NE(keyboard, nullptr);
    EXPECT_EQ(keyboard->Acquire(), INPUT_ERR_NOTINITIALIZED);
    keyboard->SetDataFormat(INPUT_FORMAT_KEYBOARD);
    ASSERT_EQ(keyboard->Acquire(), INPUT_OK);
    std::uint8_t keys[INPUT_KEYBOARD_STATE_SIZE];
    ASSERT_EQ(keyboard->GetDeviceState(sizeof(keys), keys), INPUT_OK);
    EXPECT_EQ(keys[kScanA], 0x80);
    // The device goes before its system, and the live count must then be back at zero.
    keyboard.reset();
    scripted.reset();
    EXPECT_EQ(script.uiLiveSystems, 0u);
    // The script is a local, so the input layer must let go of its pointer before the test
    // returns.
    InputLayerUseScript(nullptr);
    // An unknown code gives null rather than a general text, so callers have to check the result
    // before printing it.
    EXPECT_EQ(InputLayerDescribeResult(12345), nullptr);
    EXPECT_NE(InputLayerDescribeResult(INPUT_ERR_NOTACQUIRED), nullptr);
}

} // namespace

namespace {

// What the virtual pad's motors were last asked for.
struct SRumbleRecord {
    int calls = 0;
    Uint16 low = 0;
    Uint16 high = 0;
};

// SDL calls this through the descriptor's Rumble pointer, with the descriptor's userdata as the
// record. Returning 0 tells SDL that the rumble worked.
int SDLCALL RecordRumble(void* userdata, Uint16 low, Uint16 high)
{
    auto* record = static_cast<SRumbleRecord*>(userdata);
    ++record->calls;
    record->low = low;
    record->high = high;
    return 0;
}

// A pad with motors rumbles at the strength asked (both motors), 0 stops it; a
// joystick without motors says it cannot.
TEST_F(InputSdlTest, PadsRumbleAndOthersSaySo)
{
    SRumbleRecord record;
    SDL_VirtualJoystickDesc desc = {};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = 6;
    desc.nbuttons = 15;
    desc.userdata = &record;
    desc.Rumble = RecordRumble;
    // Attach cannot install a callback, so the pad is made from a descriptor. No handle is opened
    // for it, and detaching it is all the cleanup it needs.
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(index, 0) << SDL_GetError();
    auto pad = Open(INPUT_DEVTYPE_JOYSTICK, INPUT_FORMAT_JOYSTICK);
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->Rumble(0.5f, 17), INPUT_OK);
    EXPECT_EQ(record.calls, 1);
    // Half of 65535 is 32767.5, so rounding either way passes.
    EXPECT_NEAR(record.low, 32768, 1);
    EXPECT_EQ(record.high, record.low);
    EXPECT_EQ(pad->Rumble(2.0f, 17), INPUT_OK);
    // Without the limit, 2.0 would ask for 131070, which cut to 16 bits is 65534; the exact
    // comparison tells the two apart.
    EXPECT_EQ(record.low, 65535) << "held to full strength";
    EXPECT_EQ(pad->Rumble(0.0f, 0), INPUT_OK);
    EXPECT_EQ(record.low, 0);
    // The device lets go of the joystick before it is detached. With the pad gone, the wheel
    // attached next is the one Open finds at index 0.
    pad.reset();
    SDL_JoystickDetachVirtual(index);

    Attach(SDL_JOYSTICK_TYPE_WHEEL, 2, 8, 0);
    auto wheel = Open(INPUT_DEVTYPE_JOYSTICK, INPUT_FORMAT_JOYSTICK);
    ASSERT_NE(wheel, nullptr);
    EXPECT_EQ(wheel->Rumble(0.5f, 17), INPUT_ERR_UNSUPPORTED);
    auto keyboard = Open(INPUT_DEVTYPE_KEYBOARD, INPUT_FORMAT_KEYBOARD);
    ASSERT_NE(keyboard, nullptr);
    EXPECT_EQ(keyboard->Rumble(0.5f, 17), INPUT_ERR_UNSUPPORTED);
}

} // namespace
